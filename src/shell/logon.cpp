/*
 * Asks for the operator's password and, on an exact match, copies the operator's name and
 * administrator flag into the shared state. The work is split over two events: accepting the entry
 * looks the text up and leaves the found record in this thread's buffer, and pressing OK compares
 * the text with that buffer. OK makes no lookup of its own, so it depends on what the entry left
 * behind. The caller learns the outcome from the operator state, not from a return value.
 */
#include "shell/logon.h"

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/window_controller.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "shell/globals.h"

#include <utility>

namespace halvorin::shell {

namespace {

namespace cl = platform::classlib;
namespace ui = platform::ui;
using cl::Level;
using namespace logon_controls;

constexpr std::string_view refused_text =
    "Incorrect password. Access denied. Use \"Ignore\" to retry.";

ui::WindowDesc logon_description() {
    ui::WindowDesc d;
    d.title = std::string(logon_title);
    d.kind = ui::WindowKind::dialog;
    d.at = {0, 0, 185, 52};
    d.font = ui::font("MS Sans Serif", 8);
    // The order fixes the control numbers: the entry is third and Cancel fourth, as in
    // logon_controls, so a control added in between shifts those constants. The picture @S20
    // agrees with the 20 characters of OperatorLogon, which the entry edits directly.
    d.controls = {
        ui::button("&OK").at_(134, 6, 45, 14),
        ui::prompt("Operator Password:").at_(6, 8, 90, 12).font_(ui::font("Arial", 10, true)),
        ui::entry("@S20")
            .at_(6, 24, 118, 12)
            .use_(ui::Variable::text(OperatorLogon))
            .password_()
            .hint_("Enter Your Operator Password")
            .tip_("Be sure your cursor is in box before typing.\n"
                  "If you enter an incorrect password, choose\n"
                  "ignore, and re-enter the correct password.\n"
                  "Be sure to type the correct case of the letters."),
        ui::button("&Cancel").at_(134, 26, 45, 14),
    };
    return d;
}

data::Operators& operator_buffer() {
    return data::operators_record();
}

// The typed text against the logon in this thread's buffer: exact, trailing blanks ignored.
bool typed_matches_buffer() {
    return clipped(OperatorLogon) == data::clipped(operator_buffer().operatorlogonname);
}

void log_on_from_buffer() {
    const data::Operators& op = operator_buffer();
    // The name is cut or padded to 20 characters. A blank name in the record would still count as
    // nobody logged on.
    assign(OperatorRealName, data::clipped(op.operatorrealname));
    OperatorAdmin[0] = op.admin[0];
}

class LogonController final : public cl::WindowController {
public:
    explicit LogonController(ui::Window& window)
        : WindowController(window, "hvsplash") {}

    Level setup() override {
        // OK closes with the same response as Cancel, so the response does not tell whether the
        // logon succeeded.
        add_close_button(ok_button, cl::responses::cancelled);
        add_close_button(cancel_button, cl::responses::cancelled);
        use_file(*data::OperatorsRelations);
        return WindowController::setup();
    }

    Level on_accepted(int control) override {
        if (control == password_entry) {
            return password_accepted();
        }
        if (control == ok_button) {
            if (!typed_matches_buffer()) {
                ui::stop(refused_text); // Abort ends the program here
            }
            // Reached after a match or after Ignore in the stop box. The test is repeated so that
            // Ignore goes on to close the window without logging anyone on.
            if (typed_matches_buffer()) {
                log_on_from_buffer();
            }
        }
        return WindowController::on_accepted(control);
    }

    Level on_rejected(int control) override {
        if (control == password_entry) {
            if (!typed_matches_buffer()) {
                ui::stop(refused_text);
            }
            // Puts the operator back on the entry after a rejected text, whether or not the stop
            // box was shown.
            window().select(password_entry);
        }
        return WindowController::on_rejected(control);
    }

    // No form is opened for a failed lookup: the operator sees the wrong-password message instead.
    // That message sets no response, so the value returned is whatever the request state already
    // held.
    std::uint8_t call_form(int number, std::uint8_t form_request) override {
        WindowController::call_form(number, form_request);
        cl::request_state().request = form_request;
        badpasswordmsg();
        return cl::request_state().response;
    }

private:
    Level password_accepted() {
        // A second accept of the text an earlier lookup found logs the operator on already.
        if (typed_matches_buffer()) {
            log_on_from_buffer();
        }
        // Anything but benign from the base class ends the handling before the lookup, and the
        // buffer stays as it was.
        if (Level l = WindowController::on_accepted(password_entry); l != Level::benign) {
            return l;
        }
        const std::string_view typed = clipped(OperatorLogon);
        // A blank entry skips the lookup and leaves the buffer alone.
        if (!typed.empty()) {
            data::Operators& op = operator_buffer();
            data::assign(op.operatorlogonname, typed);
            // The key ignores letter case but the test at OK does not. With "Abc" stored and "abc"
            // typed, the record is found and no message appears here, yet the buffer now holds
            // "Abc" and OK refuses the text.
            if (data::OperatorsAccess->attempt_get(data::OPI_OPID) != Level::benign) {
                // Nobody is found any more, so OK cannot log on with this text.
                data::OperatorsAccess->clear_record();
                if (call_form(1, cl::requests::select) != cl::responses::completed) {
                    window().select(password_entry);
                    return Level::notice;
                }
            }
        }
        return Level::benign; // the window is refreshed after every accepted entry
    }
};

bool& logon_opened() {
    static bool opened = false;
    return opened;
}

} // namespace

void badpasswordmsg() {
    ui::message("You have entered an incorrect password.|Please try again.", "Incorrect Password");
}

void logon_window() {
    // The controller keeps a reference to the window, so the window is declared first and
    // destroyed last.
    ui::Window window(logon_description());
    LogonController controller(window);
    controller.run();
}

void hvsplash() {
    // The flag is set before the window opens, so a second call made while it is still open
    // returns at once too.
    if (std::exchange(logon_opened(), true)) {
        return;
    }
    logon_window();
}

} // namespace halvorin::shell
