#pragma once
// The installation's settings: values an office sets when it installs the program, kept out
// of the code. `OperatorsFilePassword` (six capital letters) enciphers the operators file;
// `BuiltInOperatorLogon` (ten letters) is the logon of the operator record that the operators
// functions protect. Both are secrets: never shown, logged or written anywhere else.
//
// Where they come from, first found wins:
//   1. the environment: HALVORIN_OPERATORS_FILE_PASSWORD, HALVORIN_BUILT_IN_OPERATOR_LOGON;
//   2. the installation settings file named by HALVORIN_INSTALLATION, or else
//      $XDG_CONFIG_HOME/halvorin/installation.ini (~/.config/... without XDG_CONFIG_HOME),
//      section [Installation], entries OperatorsFilePassword and BuiltInOperatorLogon.
//      The file is created readable by its owner only (see halvorin-install).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorin::data {

inline constexpr std::string_view installation_section = "Installation";

// The installation settings file this process reads.
std::filesystem::path installation_file();

// An installation setting by its entry name ("OperatorsFilePassword" ...); nothing when
// neither the environment nor the file has it.
std::optional<std::string> installation_setting(std::string_view name);

// The environment variables that may hold the secret settings; kept from programs the
// program starts.
inline constexpr const char* operators_password_variable = "HALVORIN_OPERATORS_FILE_PASSWORD";
inline constexpr const char* built_in_logon_variable = "HALVORIN_BUILT_IN_OPERATOR_LOGON";

// The two settings the data files and the operators functions use; empty when not set.
std::string OperatorsFilePassword();
std::string BuiltInOperatorLogon();

// Compares a logon with `BuiltInOperatorLogon`: exact, letter case included, trailing blanks
// ignored. False when the setting is missing.
bool is_built_in_operator_logon(std::string_view logon);

} // namespace halvorin::data
