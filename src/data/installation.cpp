/*
 * Looks up installation settings, trying the environment before the settings file, and compares
 * logons with the built-in one. The file is set up anew on each lookup that reaches it; nothing is
 * cached here.
 */
#include "data/installation.h"

#include "platform/classlib/settings_file.h"

#include <cstdlib>

namespace halvorin::data {

namespace {

// Returns a view into the argument, so the caller's text must outlive it. All blanks give an empty
// view.
std::string_view clip(std::string_view s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

std::optional<std::string> environment(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to empty text counts as missing, so the lookup falls through to the next
    // source.
    if (!v || !*v)
        return std::nullopt;
    return std::string(v);
}

} // namespace

std::filesystem::path installation_file() {
    if (auto named = environment("HALVORIN_INSTALLATION"))
        return *named;
    std::filesystem::path base;
    if (auto config = environment("XDG_CONFIG_HOME"))
        base = *config;
    else if (auto home = environment("HOME"))
        base = std::filesystem::path(*home) / ".config";
    else
        base = ".";
    return base / "halvorin" / "installation.ini";
}

std::optional<std::string> installation_setting(std::string_view name) {
    if (name == "OperatorsFilePassword") {
        if (auto v = environment(operators_password_variable))
            return v;
    } else if (name == "BuiltInOperatorLogon") {
        if (auto v = environment(built_in_logon_variable))
            return v;
    }
    platform::classlib::SettingsFile file;
    file.set_up(installation_file().string());
    return file.get(installation_section, name);
}

std::string OperatorsFilePassword() {
    return installation_setting("OperatorsFilePassword").value_or(std::string());
}

std::string BuiltInOperatorLogon() {
    return installation_setting("BuiltInOperatorLogon").value_or(std::string());
}

bool is_built_in_operator_logon(std::string_view logon) {
    const std::string built_in = BuiltInOperatorLogon();
    // Without the empty test, a blank logon would match a missing setting.
    return !clip(built_in).empty() && clip(built_in) == clip(logon);
}

} // namespace halvorin::data
