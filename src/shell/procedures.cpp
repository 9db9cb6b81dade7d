/*
 * Keeps one process-wide table from names to callables and runs an entry on the calling thread or
 * on a new one. A new thread carries just the name and looks it up when it runs, so a registration
 * replaced in between takes effect and an unknown name is reported from that thread. The table has
 * no lock: registrations must be finished before threads start looking names up.
 */
#include "shell/procedures.h"

#include "platform/classlib/error_reporter.h"
#include "platform/classlib/window_controller_context.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace halvorin::shell {

namespace {

struct NoCase {
    // Orders by lower-cased bytes, so "BROWSEDATES" finds "Browsedates"; unsigned char keeps
    // tolower's argument in range.
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    }
};

struct Registry {
    std::map<std::string, Procedure, NoCase> procedures;
    StartObserver observer;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void register_procedure(std::string_view name, Procedure procedure) {
    registry().procedures[std::string(name)] = std::move(procedure);
}

bool procedure_registered(std::string_view name) {
    return registry().procedures.count(std::string(name)) != 0;
}

bool run_procedure(std::string_view name) {
    const auto& procedures = registry().procedures;
    auto it = procedures.find(std::string(name));
    // A name registered with an empty function is reported like an unknown one, although
    // procedure_registered says true for it.
    if (it == procedures.end() || !it->second) {
        platform::classlib::ErrorFill fill;
        fill.message = std::string(name);
        platform::classlib::frame_errors().report(
            platform::classlib::MessageId::procedure_undefined, fill);
        return false;
    }
    // A copy: the procedure may outlive a later registration under its name.
    Procedure procedure = it->second;
    procedure();
    return true;
}

platform::runtime::ThreadId start_procedure(std::string_view name, std::size_t stack) {
    std::string procedure(name);
    if (const StartObserver& observer = registry().observer) {
        observer(procedure, stack);
    }
    return platform::runtime::start([procedure] { run_procedure(procedure); }, stack);
}

void set_start_observer(StartObserver observer) {
    registry().observer = std::move(observer);
}

void clear_procedures() {
    registry().procedures.clear();
    registry().observer = nullptr;
}

} // namespace halvorin::shell
