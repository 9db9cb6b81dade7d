/*
 * Appends the lines of the import file to the people file inside one transaction, started by a
 * button of a small window. import_people saves the shared people buffer, reads and checks line by
 * line, and keeps the first failure as text; a non-empty text means rollback. Only after the
 * transaction has ended does it restore the buffer, rebuild the last-name key and show messages.
 * preimportpeople owns the status text, which the window displays and ImportWindow writes.
 */
#include "reports/people_import.h"

#include "data/files.h"
#include "data/text.h"
#include "platform/classlib/window_controller.h"
#include "platform/db/error.h"
#include "platform/db/file.h"
#include "platform/format/utf8.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace halvorin::reports {

namespace {

namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
using cl::Level;
using namespace import_window;

// The status entry is bound to the caller's array, which therefore has to outlive the window. Its
// 25 bytes are just what import_status_text needs.
ui::WindowDesc import_window_description(char (&status)[25]) {
    ui::WindowDesc d;
    d.title = std::string(import_window_title);
    d.help_topic = std::string(import_help_topic);
    d.kind = ui::WindowKind::child;
    d.at = {0, 0, 235, 140};
    d.font = ui::font("MS Sans Serif", 8);
    const char* lines[] = {
        "The file called people.csv*  will be imported into",
        "the People data file, when you press the button",
        "\"Import Now.\"  The data wil be added onto the ",
        "current data, so be careful to do it only once.",
        "You can check your results, by closing this window,",
        "and choosing the Set Up menu item, then browse",
        "the People File.",
    };
    int y = 9;
    for (const char* line : lines) {
        d.controls.push_back(ui::string(line).at_(16, y));
        y += 13;
    }
    d.controls.push_back(
        ui::string("*The People.CSV  file should be in the same directory where you").at_(15, 114));
    d.controls.push_back(ui::string("installed the Halvorin Program.").at_(15, 122));
    d.controls.push_back(ui::entry("@s25").at_(101, 89, 129, 10).use_(ui::Variable::text(status)));
    d.controls.push_back(ui::button("Import Now").at_(185, 6, 45, 14));
    d.controls.push_back(ui::button("Help").at_(185, 26, 45, 14));
    d.controls.push_back(ui::button("Cancel").at_(185, 46, 45, 14));
    return d;
}

// The detail comes from the database's last error and not from `status`, so call this before
// another file operation can replace that error.
std::string failure_text(const db::Status& status) {
    const db::LastError& e = db::last_error();
    std::string text(status.text());
    if (!e.detail.empty()) {
        text += " (" + e.detail + ")";
    }
    return text;
}

std::string read_failure(const db::Status& status, std::int64_t line) {
    if (status.code == db::ErrorCode::MalformedRecord) {
        return "Line " + std::to_string(line) +
               " of People.CSV opens a quotation mark that is never closed, so the rest of the "
               "file would be one field. Close the quotation mark and import the file again.";
    }
    return "People.CSV cannot be read: " + failure_text(status) + ".";
}

// Every field of the line is well-formed UTF-8, as the program stores text.
bool is_text(const data::PeopleImport& line) {
    // Stops at the first field that fails. The caller learns only that the line is bad, not which
    // field.
    const db::Layout& layout = data::people_import_layout();
    for (int f = 0; f < static_cast<int>(layout.fields().size()); ++f) {
        if (!platform::format::is_utf8(layout.text(f, &line))) {
            return false;
        }
    }
    return true;
}

// Only for failures that left nothing behind, because the added sentence promises that.
void tell(const std::string& text) {
    ui::message(text + "|Nothing was imported; the People file is as it was.", import_error_caption,
                ui::Icon::exclamation);
}

// Every line of the import file into the people file, in one transaction: the people file
// gets all of them or none. Leaves the shared people buffer as it found it, since other
// windows may be showing the record in it.
void import_people() {
    db::File& source = data::people_import_file();
    db::File& people = data::people_file();
    if (!people.is_open()) {
        data::PeopleAccess->use_file();
    }
    if (!source.is_open()) {
        data::PeopleImportAccess->use_file();
    }
    // The loop below clears and refills this buffer for each person, so the bytes and the file
    // position are copied before the first change.
    const std::size_t size = people.layout().record_size();
    std::vector<unsigned char> saved(size);
    std::memcpy(saved.data(), people.record(), size);
    const std::int64_t saved_position = people.position();

    // No box may wait while the transaction is open: the reason is told after it ended.
    std::string failure;
    {
        db::Transaction transaction;
        // Only the people file joins the transaction, as the import file is merely read.
        if (db::Status s = transaction.begin({&people}); !s) {
            failure = "The People file cannot be written: " + failure_text(s) + ".";
        } else {
            (void)source.set(db::physical_order);
            // The failure text doubles as the stop signal: a failed append has no break and ends
            // the loop through this test. An import file that is already at its end goes straight
            // to the commit with nothing added.
            while (failure.empty() && !source.eof()) {
                if (db::Status s = source.next(); !s) {
                    failure = read_failure(s, source.line());
                    break;
                }
                // Lines as an editor numbers them: a quoted line break starts a new one.
                const std::string line = "Line " + std::to_string(source.line()) + " of People.CSV";
                // Tested on the line as it was read, before fill_person cuts fields to their
                // target widths.
                if (!is_text(data::people_import_record())) {
                    failure = line + " holds characters that are not UTF-8 text. Save the file as "
                                     "UTF-8 and import it again.";
                    break;
                }
                // Without this, values of the previous line, or of the record another window is
                // showing, could stay in fields that are not filled.
                people.clear_record();
                auto& person = people.record_as<data::People>();
                fill_person(data::people_import_record(), person);
                if (db::Status s = people.append(); !s) {
                    failure = line + " ";
                    if (s.code == db::ErrorCode::DuplicateKey) {
                        failure += "has the identity number " +
                                   std::string(data::clipped(person.idnumber)) +
                                   ", which is already in the People file or on an earlier line.";
                    } else {
                        failure += "cannot be added: " + failure_text(s) + ".";
                    }
                }
            }
            if (!failure.empty()) {
                (void)transaction.rollback();
            } else if (db::Status s = transaction.commit(); !s) {
                // A failed commit is reported like a bad line, so it also reaches tell() at the
                // end.
                failure = "The People file cannot be written: " + failure_text(s) + ".";
            }
        }
    }
    // Needed after success and failure alike, since either way the loop may have overwritten the
    // buffer.
    people.load(saved.data(), saved_position);
    (void)people.flush();
    // The other keys are kept up to date by every add.
    if (db::Status s = people.build_key(data::PEO_LASTNAMEKEY); !s) {
        // Has its own message and does not go through `failure`: the people may already be
        // committed by now, and tell() would say that nothing was imported.
        ui::message("The last-name key of the People file could not be built: " + failure_text(s) +
                        ".",
                    import_error_caption, ui::Icon::exclamation);
    }
    if (!failure.empty()) {
        tell(failure);
    }
}

class ImportWindow final : public cl::WindowController {
public:
    ImportWindow(ui::Window& window, char (&status)[25])
        : WindowController(window, "preimportpeople")
        , status_(status) {}

    Level setup() override {
        // The import button closes the window too, once its work is done. Both buttons give the
        // cancelled response, so the response does not tell whether an import ran.
        add_close_button(import_button, cl::responses::cancelled);
        add_close_button(cancel_button, cl::responses::cancelled);
        use_file(*data::PeopleImportRelations);
        use_file(*data::PeopleRelations);
        return WindowController::setup();
    }

    Level on_accepted(int control) override {
        if (control == import_button) {
            data::assign(status_, import_status_text);
            // The import runs inside this handler and holds up the window, so the status text has
            // to be drawn before it starts.
            window().display();
            if (db::last_error().code != db::ErrorCode::None) {
                ui::stop(db::last_error().text());
            }
            import_people();
        } else if (control == help_button) {
            ui::show_help(window().help_topic());
        }
        // Comes last, so that the import is over before the base class closes the window.
        return WindowController::on_accepted(control);
    }

private:
    char (&status_)[25];
};

} // namespace

// Trailing blanks are clipped from each source field before assign fits it to the target.
void fill_person(const data::PeopleImport& line, data::People& person) {
    using data::assign;
    using data::clipped;
    assign(person.idnumber, clipped(line.idnumber));
    assign(person.dayphone, clipped(line.dayphone));
    assign(person.evephone, clipped(line.evephone));
    assign(person.faxnumber, clipped(line.fax));
    assign(person.salutation, clipped(line.salutation));
    assign(person.firstname, clipped(line.firstname));
    assign(person.middleinitial, clipped(line.middleinitial));
    assign(person.lastname, clipped(line.lastname));
    assign(person.namesuffix, clipped(line.namesuffix));
    assign(person.title, clipped(line.title));
    assign(person.companyname, clipped(line.company));
    assign(person.address1, clipped(line.address1));
    assign(person.address2, clipped(line.address2));
    assign(person.city, clipped(line.city));
    assign(person.state, clipped(line.state));
    assign(person.zipcode, clipped(line.zipcode));
    assign(person.birthdate, clipped(line.birthdate));
    assign(person.sex, clipped(line.sex));
    assign(person.ssnum, clipped(line.ssnum));
    // Set explicitly so that the result does not depend on what `person` held before the call.
    person.datelastappointment = 0;
    person.holddla = 0;
    data::blank(person.resourceused);
    data::blank(person.holdres);
    data::blank(person.notes);
}

void preimportpeople() {
    // Declared before the window and the controller, which both refer to it, so it is destroyed
    // after them.
    char status[25];
    data::blank(status);
    ui::Window window(import_window_description(status));
    ImportWindow controller(window, status);
    controller.run();
}

} // namespace halvorin::reports
