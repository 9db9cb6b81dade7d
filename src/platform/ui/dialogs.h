#pragma once
// Message boxes and the other dialogs the program asks of the platform.
//
// Each box is shown without blocking the toolkit: only the asking thread waits, and only its
// own windows are disabled meanwhile, so two threads' boxes can be answered in any order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

enum class Icon { none, exclamation, question, stop, information };

// Buttons, combinable: buttons::yes | buttons::no.
using Buttons = unsigned;
namespace buttons {
inline constexpr Buttons ok = 1;
inline constexpr Buttons yes = 2;
inline constexpr Buttons no = 4;
inline constexpr Buttons abort = 8;
inline constexpr Buttons retry = 16;
inline constexpr Buttons ignore = 32;
inline constexpr Buttons cancel = 64;
inline constexpr Buttons help = 128;
} // namespace buttons

std::string button_name(Buttons button); // "OK", "Yes" ...

// Shows a message box and waits for the answer; returns the button pressed (one bit of
// `choices`). "|" in `text` starts a new line. `default_button` 0 means the first of the
// set. Closing the box with Escape answers Cancel, No or OK, whichever the set has first
// (Help answers nothing: it opens help and the box stays). Called outside a program thread
// it shows nothing and returns the default.
Buttons message(std::string_view text, std::string_view caption = {}, Icon icon = Icon::none,
                Buttons choices = buttons::ok, Buttons default_button = 0,
                std::string_view help_topic = {});

// The stop box: caption "Stop", the stop icon, buttons Abort and Ignore. Abort ends the
// program at once (runtime::halt); Ignore returns.
void stop(std::string_view text);

// The warning sound, for an entry the window refuses.
void beep();

// The printer set-up dialog, on the shared printer the reports use. Waits on a program
// thread; from the root it only shows the dialog. True when the operator confirmed.
bool printer_setup();

// The desktop's file chooser, for a file to write: starts in `folder` with `name` proposed,
// lists the files `filter` names ("PDF files (*.pdf)") and adds `suffix` to a name typed
// without one. Waits on a program thread as a box does; the path chosen, or nothing when the
// operator cancelled (or when called outside a program thread). It does not ask about a file
// that exists already: the caller does.
struct SaveFileChoice {
    std::string caption;
    std::string folder;
    std::string name;
    std::string filter;
    std::string suffix;
};
std::optional<std::string> choose_file_to_save(const SaveFileChoice& choice);

// Help: "halvorin.hlp" is an HTML file with one anchor per topic. Opens (or raises) the help
// window at the topic; a missing or unreadable file gives one message.
void set_help_file(std::string path);
std::string help_file();
void show_help(std::string_view topic = {});
void show_help_search();
void show_help_on_help();

// Starts a program without waiting and without a shell; false when it could not start.
// The variables named in `withheld` are left out of the program's environment.
bool start_program(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& working_folder = {},
                   const std::vector<std::string>& withheld = {});

} // namespace platform::ui
