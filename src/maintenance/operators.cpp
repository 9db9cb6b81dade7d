#include "maintenance/operators.h"

#include "data/files.h"
#include "data/installation.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/record_browse.h"
#include "maintenance/record_form.h"
#include "platform/classlib/browse_setup.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "shell/procedures.h"

#include <cstring>

namespace halvorin::maintenance {

namespace cl = platform::classlib;
namespace ui = platform::ui;
using cl::Level;

namespace {

// The guard needs no more than this; the runtime rounds it up to its own minimum.
constexpr std::size_t guard_stack = 25000;

ui::WindowDesc browse_description() {
    using namespace opid_browse;
    ui::WindowDesc d = child_window(title, "Browse Opid", 328, 191);
    d.icon = "Clkcal.ico";
    d.controls = {
        ui::list({ui::column("Operator Password", 80, "@s20")
                      .align_(ui::Align::centre, ui::Align::left)
                      .masked_(),
                  ui::column("Operator Real Name", 95, "@s20").indent_(2, 5),
                  ui::column("Administrative Access?", 4, "@s1").indent_(0, 8)})
            .at_(8, 20, 312, 140),
        ui::button("&Select").at_(8, 170, 42, 14).hidden_(),
        ui::button("&Insert").at_(144, 170, 42, 14).hint_("Adds a new record."),
        ui::button("&Change")
            .at_(188, 170, 42, 14)
            .hint_("Allows Changes to the highlighted record"),
        ui::button("&Delete").at_(232, 170, 42, 14).hint_("Deletes the highlighted record"),
        ui::sheet({ui::tab("Operator ID's", {})}).at_(4, 4, 320, 162),
        ui::button("Close").at_(280, 170, 42, 14).hint_("Close this window"),
        ui::button("Help").at_(52, 170, 42, 14).hidden_(),
    };
    return d;
}

ui::WindowDesc form_description() {
    data::Operators& op = data::operators_record();
    ui::WindowDesc d = child_window(opid_form::title, "Update OPID", 204, 94);
    d.icon = "Clkcal.ico";
    d.controls = {
        ui::sheet({ui::tab("General", {ui::prompt("Operator Log On Password:").at_(10, 25, 92, 10),
                                       ui::entry("@s20")
                                           .at_(104, 24, 88, 11)
                                           .password_()
                                           .use_(ui::Variable::text(op.operatorlogonname)),
                                       ui::prompt("Operator Real Name:").at_(10, 40, 92, 10),
                                       ui::entry("@s20")
                                           .at_(104, 39, 88, 11)
                                           .use_(ui::Variable::text(op.operatorrealname)),
                                       ui::check("Allow Access To ADMINISTRATIVE Functions")
                                           .at_(10, 55, 184, 10)
                                           .values_("Y", "N")
                                           .use_(ui::Variable::text(op.admin))})})
            .at_(4, 4, 196, 70),
        ui::button("OK").at_(108, 77, 44, 14).default_(),
        ui::button("Cancel").at_(156, 77, 44, 14),
        ui::button("Help").at_(60, 77, 44, 14).hidden_(),
    };
    return d;
}

// The logon is a fixed field of 20 characters, so it is clipped before the comparison. Taking the
// array by reference fixes the size: a plain pointer or a field of another length does not
// compile.
bool built_in(const char (&logon)[20]) {
    return data::is_built_in_operator_logon(data::clipped(logon));
}

class OpidBrowse : public RecordBrowse {
public:
    OpidBrowse(ui::Window& window, cl::BrowseParts<>& parts)
        : RecordBrowse(window, "BrowseOpid", *data::OperatorsRelations, parts,
                       {opid_browse::list, opid_browse::close_button}) {
        add_form(1, UpdateOPID);
    }

    Level on_accepted(int control) override {
        if (control != opid_browse::delete_button) {
            return RecordBrowse::on_accepted(control);
        }
        const bool protected_row = built_in(data::operators_record().operatorlogonname);
        if (protected_row) {
            refuse();
        }
        Level level = RecordBrowse::on_accepted(control);
        sync_from_view();
        shell::start_procedure("builtinoperatorguard", guard_stack);
        refresh();
        // The list's own handling makes the delete request; the built-in record gets none.
        return protected_row ? Level::notice : level;
    }

    // Every form number runs the one form. A delete asked another way (pop-up menu, toolbar)
    // is refused for the built-in record just as the button refuses it.
    std::uint8_t call_form(int, std::uint8_t form_request) override {
        if (form_request == cl::requests::erase &&
            built_in(data::operators_record().operatorlogonname)) {
            refuse();
            return cl::responses::cancelled;
        }
        return RecordBrowse::call_form(1, form_request);
    }

    void sync_from_view() override { browser().reload(); }

private:
    // After the message the focus moves to Close, away from the button that was refused.
    void refuse() {
        ui::message(opid_browse::built_in_text, opid_browse::built_in_caption);
        window().select(opid_browse::close_button);
    }
};

// Keeps the logon that the built-in record had when its logon entry last got the focus, and
// puts it back whenever the entry is accepted with another.
class OpidForm : public RecordForm {
public:
    OpidForm(ui::Window& window, cl::WindowResizer& resizer)
        : RecordForm(window, resizer, "UpdateOPID", *data::OperatorsRelations,
                     {opid_form::logon_entry, opid_form::ok_button, opid_form::cancel_button,
                      opid_form::help_button},
                     request_titles(opid_form::title, opid_form::change_title)) {
        std::memset(copy_, ' ', sizeof copy_);
    }

    // Takes the copy before the base handler and before any typing, so it holds the logon as it
    // stood when the entry got the focus.
    Level on_selected(int control) override {
        if (control == opid_form::logon_entry) {
            std::memcpy(copy_, data::operators_record().operatorlogonname, sizeof copy_);
        }
        return RecordForm::on_selected(control);
    }

    // Runs the base first, then tests the remembered logon rather than the record's, since the
    // record may by now hold what was typed.
    Level on_accepted(int control) override {
        Level level = RecordForm::on_accepted(control);
        if (control == opid_form::logon_entry && built_in(copy_)) {
            ui::stop(opid_form::unchangeable_text); // Abort ends the program here
            // Writes back all 20 characters, then redraws the window, because the entry would
            // otherwise go on showing the typed text.
            std::memcpy(data::operators_record().operatorlogonname, copy_, sizeof copy_);
            window().display();
        }
        return level;
    }

    // The key leaves blank logons out, so a blank one would drop the operator from the list.
    Level on_completed() override {
        if ((request == cl::requests::insert || request == cl::requests::change) &&
            data::clipped(data::operators_record().operatorlogonname).empty()) {
            ui::message(opid_form::blank_logon_text, opid_form::blank_logon_caption);
            window().select(opid_form::logon_entry);
            return Level::notice;
        }
        return RecordForm::on_completed();
    }

private:
    // Has the size of the record's logon field and no terminating null, so copy and compare it by
    // length.
    char copy_[20];
};

} // namespace

void BrowseOpid() {
    using namespace opid_browse;
    cl::BrowseSetup setup;
    setup.list = list;
    setup.columns = {{"OPI:OPERATORLOGONNAME", "Operator Password", "@s20"},
                     {"OPI:OPERATORREALNAME", "Operator Real Name", "@s20"},
                     {"OPI:ADMIN", "Administrative Access?", "@s1"}};
    setup.orders = {{{data::OPI_OPID, {}}, "OPI:OPERATORLOGONNAME", "OPI:OPERATORLOGONNAME"}};
    setup.sheet = sheet;
    setup.buttons.select = select_button;
    setup.buttons.insert = insert_button;
    setup.buttons.change = change_button;
    setup.buttons.erase = delete_button;
    setup.buttons.help = help_button;
    setup.help_button = help_button;
    run_record_browse<OpidBrowse>(browse_description(), data::operators_file(), setup);
}

void UpdateOPID() {
    run_record_form<OpidForm>(form_description());
}

} // namespace halvorin::maintenance
