/*
 * Shows a confirmation window for one data file and, on OK, deletes that file's records. Each
 * public function passes a fixed Member to run, which builds the window from it and hands both to
 * a controller. OK puts a wait text in the status buffer, redraws and calls the virtual
 * delete_records: the base version empties the file in one step, while the operators version
 * erases record by record inside a transaction. The status buffer belongs to run and is shared by
 * the window's entry and the controller. Control numbers are computed from the count of text
 * lines, so the description and the controller must use the same list.
 */
#include "maintenance/delete_all.h"

#include "data/files.h"
#include "data/installation.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/window_controller.h"
#include "platform/db/error.h"
#include "platform/db/file.h"
#include "platform/ui/description.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

#include <string>
#include <vector>

namespace halvorin::maintenance {

namespace {

namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
using cl::Level;

constexpr const char* closing_first = "Press the OK button to proceed, or the";
constexpr const char* closing_second = "Cancel button to abort.";

// What sets one window apart from the next. The file is held as a function, so it is looked up
// when OK is handled and not when the Member is built.
struct Member {
    const char* procedure;
    const char* title;
    int height;
    std::vector<std::string> lines; // above the closing two
    db::File& (*file)();
};

// Built on the first call and kept until the program ends, which the controller relies on because
// it stores only a reference. The other Member functions work the same way.
const Member& slots_member() {
    static const Member m{"cleanints1",
                          "Delete ALL Appointment Records",
                          92,
                          {"This procedure deletes all the appoint-",
                           "ments. It resets the file so that new",
                           "setups (for new dates) may be done."},
                          data::dates_file};
    return m;
}

const Member& setups_member() {
    static const Member m{"cleansetup",
                          "Delete ALL Resource Setup  Records",
                          92,
                          {"This procedure deletes all the Resource",
                           "setup records.  It resets the file so that",
                           "new resource setups may be done."},
                          data::setups_file};
    return m;
}

const Member& operators_member() {
    static const Member m{"cleanopid",
                          "Delete ALL Operator ID's",
                          97,
                          {"This procedure deletes all the operator",
                           "log in ID's.  It resets the file so that ALL",
                           "new ID's may be entered.", "Remember that individual OP ID's may",
                           "be deleted from the entry form. This will delete ALL."},
                          data::operators_file};
    return m;
}

const Member& people_member() {
    static const Member m{"cleanpeople",
                          "Delete ALL People Records",
                          92,
                          {"This procedure deletes all the People",
                           "records.  It resets the file so that it is", "completely EMPTY."},
                          data::people_file};
    return m;
}

const Member& reasons_member() {
    static const Member m{"cleanreason",
                          "Delete ALL REASON Records",
                          92,
                          {"This procedure deletes all the Reasons",
                           "records.  It resets the file so that it is", "completely EMPTY."},
                          data::reasons_file};
    return m;
}

const Member& resources_member() {
    static const Member m{"clearresources",
                          "Delete ALL Resource Names  Records",
                          92,
                          {"This procedure deletes all the Resource",
                           "Names records.  It resets the file so that",
                           "new resource names may be entered."},
                          data::resources_file};
    return m;
}

// Both the description and the controller's line count come from here, so the closing two lines
// are always counted: three own lines give five in all.
std::vector<std::string> text_lines(const Member& m) {
    std::vector<std::string> lines = m.lines;
    lines.push_back(closing_first);
    lines.push_back(closing_second);
    return lines;
}

// The controls are added in the order that ok_button, cancel_button and status_entry assume: text
// lines, OK, Cancel, entry. With five lines they are numbered 6, 7 and 8; inserting a control
// among them would shift those numbers.
ui::WindowDesc description(const Member& m, char (&status)[20]) {
    ui::WindowDesc d;
    d.title = m.title;
    d.kind = ui::WindowKind::dialog;
    d.at = {0, 0, 185, m.height};
    d.font = ui::font("MS Sans Serif", 8);
    const std::vector<std::string> lines = text_lines(m);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first four lines land at 4, 13, 22 and 31 and end at x = 130, short of the buttons
        // at 134. The fifth lands at 40, below Cancel's lower edge at 36, and may reach x = 180.
        const int y = 4 + static_cast<int>(i) * 9;
        // Lines beside the buttons stop short of them; the ones below may run wider.
        const int width = y < 40 ? 126 : 176;
        d.controls.push_back(ui::string(lines[i]).at_(4, y, width, 9));
    }
    d.controls.push_back(ui::button("OK").at_(134, 4, 45, 14).hint_(delete_all::ok_hint));
    d.controls.push_back(ui::button("Cancel").at_(134, 22, 45, 14).hint_(delete_all::cancel_hint));
    // Placed from the bottom edge, so a taller window moves it down: a height of 92 puts it at 76,
    // and 97 at 81. The entry is bound to the caller's buffer, which must outlive the window.
    d.controls.push_back(
        ui::entry("@s20").at_(4, m.height - 16, 90, 12).use_(ui::Variable::text(status)));
    return d;
}

class DeleteAllWindow : public cl::WindowController {
public:
    DeleteAllWindow(ui::Window& window, const Member& member, char (&status)[20])
        : WindowController(window, member.procedure)
        , member_(member)
        , status_(status)
        , lines_(static_cast<int>(text_lines(member).size())) {}

    // Cancel is registered as a close button with its own response, so on_accepted needs no branch
    // for it.
    Level setup() override {
        first_field = 1;
        add_close_button(delete_all::cancel_button(lines_), cl::responses::cancelled);
        return WindowController::setup();
    }

    // started_ lets the deletion run once per window, even if OK is accepted again before the
    // window closes. The base handler still sees every accepted control, OK included.
    Level on_accepted(int control) override {
        if (control == delete_all::ok_button(lines_) && !started_) {
            // The close takes effect once the work below is done and events run again.
            started_ = true;
            window().request_close();
            data::assign(status_, delete_all::please_wait);
            // The work below runs inside this event handler, so the wait text has to be drawn
            // before it starts.
            window().display();
            delete_records();
        }
        return WindowController::on_accepted(control);
    }

protected:
    // The step a derived window replaces; on_accepted has already requested the close and shown
    // the wait text by the time it runs.
    virtual void delete_records() {
        db::File& file = member_.file();
        // A refused open shows as the empty's own failure (the file is not open).
        const bool opened = file.open(db::OpenMode::exclusive()).ok();
        // The result is kept before the close, whose own result is dropped, and is reported only
        // once the file has been given back. A file this call did not open is not closed here.
        const db::Status emptied = file.empty();
        if (opened) {
            (void)file.close();
        }
        if (!emptied) {
            ui::stop(emptied.text());
        }
    }

private:
    const Member& member_;
    char (&status_)[20];
    // Counts the closing two lines as well, as the control-number functions expect.
    int lines_;
    bool started_ = false;
};

// The operators file is open for the window's whole life, as the operators functions
// open it; the use is given back before the window's position is saved.
class OperatorsUse final : public cl::WindowCompanion {
public:
    // The error text is copied at once because it is shown only when OK is pressed, by which time
    // other file calls may have replaced the last error. If no error was recorded, the text for a
    // file that is not open stands in.
    Level setup(cl::WindowController&) override {
        opened_ = data::OperatorsRelations->open(0) == Level::benign;
        if (!opened_) {
            const db::LastError& e = db::last_error();
            error_ = e.code != db::ErrorCode::None
                         ? std::string(e.text())
                         : std::string(db::error_text(db::ErrorCode::FileNotOpen));
        }
        // The window opens either way; OK then reports the failed open.
        return Level::benign;
    }
    void teardown(cl::WindowController&) override { give_back(); }

    bool opened() const { return opened_; }
    const std::string& error() const { return error_; }
    // Can be called repeatedly: the flag is cleared with the first close, so the teardown after a
    // finished deletion does not close the file twice.
    void give_back() {
        if (opened_) {
            data::OperatorsRelations->close();
            opened_ = false;
        }
    }

private:
    bool opened_ = false;
    std::string error_;
};

// Deletes every operator but the built-in one as a whole: a delete that fails leaves every
// record in place.
db::Status delete_other_operators(db::File& file) {
    // If the transaction cannot begin, nothing has been read or erased and the status goes
    // straight back.
    db::Transaction transaction;
    db::Status s = transaction.begin({&file});
    if (!s) {
        return s;
    }
    // Walks the whole file in physical order. An empty file skips the loop and commits; a failed
    // read or erase ends it with the failure in s.
    s = file.set(db::physical_order);
    while (s && !file.eof()) {
        s = file.next();
        if (!s) {
            break;
        }
        // The stored logon is blank-padded, so its trailing blanks are cut before the comparison.
        if (!data::is_built_in_operator_logon(
                data::clipped(file.record_as<data::Operators>().operatorlogonname))) {
            s = file.erase();
        }
    }
    // With records A, built-in and B, a failure erasing B also brings A back. The rollback's own
    // result is dropped so that the caller sees the error that stopped the loop.
    if (!s) {
        (void)transaction.rollback();
        return s;
    }
    return transaction.commit();
}

class DeleteOperatorsWindow final : public DeleteAllWindow {
public:
    using DeleteAllWindow::DeleteAllWindow;

    Level setup() override {
        // Added ahead of the base setup, so the companion is in place when the standard setup
        // runs.
        add_companion(use_);
        return DeleteAllWindow::setup();
    }

protected:
    // Each path gives back the file, if it was opened, before showing a box, so the file is not
    // held while the box waits for an answer.
    void delete_records() override {
        if (!use_.opened()) {
            // Nothing to delete from a file that did not open, whatever the answer.
            ui::stop(use_.error());
            return;
        }
        if (db::clip(data::BuiltInOperatorLogon()).empty()) {
            // Without the setting no record counts as the built-in one, and emptying the
            // file would leave nobody who can log on.
            use_.give_back();
            ui::message(delete_all::no_built_in_text, delete_all::no_built_in_caption,
                        ui::Icon::exclamation);
            return;
        }
        db::File& file = data::operators_file();
        db::Status s = delete_other_operators(file);
        // Flushed whether or not the deletion succeeded. The deletion's error takes precedence; a
        // flush error is reported only when the deletion itself went through.
        const db::Status flushed = file.flush();
        if (s && !flushed) {
            s = flushed;
        }
        use_.give_back();
        if (!s) {
            ui::stop(s.text());
        }
    }

private:
    OperatorsUse use_;
};

// The declaration order matters: the controller refers to the window and the window to status, and
// destruction runs in reverse, so neither outlives what it uses.
template <class Controller>
void run(const Member& member) {
    char status[20];
    data::blank(status);
    ui::Window window(description(member, status));
    Controller controller(window, member, status);
    controller.run();
}

} // namespace

void cleanints1() {
    run<DeleteAllWindow>(slots_member());
}

void cleansetup() {
    run<DeleteAllWindow>(setups_member());
}

// The only function here that runs the operators window, because this file must keep one record.
void cleanopid() {
    run<DeleteOperatorsWindow>(operators_member());
}

void cleanpeople() {
    run<DeleteAllWindow>(people_member());
}

void cleanreason() {
    run<DeleteAllWindow>(reasons_member());
}

void clearresources() {
    run<DeleteAllWindow>(resources_member());
}

} // namespace halvorin::maintenance
