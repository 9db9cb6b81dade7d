#pragma once
// The operator logon: `hvsplash`, the only place where the operator state (OperatorLogon,
// OperatorRealName, OperatorAdmin) is set.
//
// The typed password is looked up in the operators file by `OPI:OPID`, which ignores letter
// case; only a password typed exactly as stored logs the operator on when OK is pressed. A
// mismatch at OK shows the stop box, whose Abort ends the program (exit code 0, files
// closed, no settings bookkeeping written) and whose Ignore closes the window with nobody
// logged on. The entry echoes asterisks; the typed text stays in OperatorLogon only and is
// never written to the settings file or shown anywhere.
//
// The frame starts hvsplash on a thread of its own when it opens:
//
//     platform::runtime::start([] { halvorin::shell::hvsplash(); });

#include <string_view>

namespace halvorin::shell {

// Control numbers of the logon window, in description order (OK is the first control, so
// it has the focus when the window opens).
namespace logon_controls {
inline constexpr int ok_button = 1;
inline constexpr int password_prompt = 2;
inline constexpr int password_entry = 3;
inline constexpr int cancel_button = 4;
} // namespace logon_controls

// The logon window's title: twelve blanks, then the words.
inline constexpr std::string_view logon_title = "            Enter Your Operator Password";

// The logon window, once per run of the program: any later call returns at once, so that
// after it has closed nobody can log on until the program is started again. Runs on the
// calling program thread and returns when the window closes. Needs the file objects
// (datafilesinit) and the frame context.
void hvsplash();

// The window itself, without the once-per-run rule. Only hvsplash and tests call it.
void logon_window();

// "You have entered an incorrect password.|Please try again." with the caption
// "Incorrect Password", button OK, no icon. Sets no response.
void badpasswordmsg();

} // namespace halvorin::shell
