#include "booking/masterdate.h"

#include "booking/slot_lists.h"
#include "booking/updateintdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/record_form.h"
#include "platform/classlib/drop_list.h"
#include "platform/classlib/list_browser.h"
#include "platform/classlib/list_browser_companion.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_resizer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"
#include "shell/procedures.h"

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorin::booking {

namespace {

namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;

// --- the browse -------------------------------------------------------------------------

ui::WindowDesc browse_description() {
    ui::WindowDesc d =
        maintenance::child_window(master_window::title, master_window::procedure, 404, 186);
    using ui::Align;
    auto left = [](std::string header, int width, std::string picture) {
        return ui::column(std::move(header), width, std::move(picture)).indent_(2, 2);
    };
    auto centred = [](std::string header, int width, std::string picture, Align data) {
        return ui::column(std::move(header), width, std::move(picture))
            .align_(Align::centre, data)
            .indent_(0, 2);
    };
    d.controls = {
        ui::list({left("Resource Name", 80, "@s30"), centred("Date", 49, "@D02", Align::right),
                  centred("Time", 37, "@t03", Align::right), centred("Day", 19, "@s3", Align::left),
                  left("LASTNAME", 80, "@s25"), left("FIRSTNAME", 80, "@s20"),
                  left("Acct Num", 60, "@s14"), left("KEYWORDDESCRIPTION", 80, "@s30"),
                  centred("IDNUMBER", 64, "@n-14", Align::right)})
            .icons_()
            .at_(8, 20, 388, 118),
        ui::button("&Insert").at_(258, 142, 42, 14),
        ui::button("&Change").at_(304, 142, 42, 14),
        ui::button("&Delete").at_(350, 142, 42, 14),
        ui::sheet({ui::tab("All Dates", {})}).at_(4, 4, 396, 156),
        ui::button("Close").at_(304, 166, 42, 14),
        ui::button("Help").at_(350, 166, 42, 14),
    };
    return d;
}

class MasterBrowse : public cl::WindowController {
public:
    MasterBrowse(ui::Window& window, SlotIconList& list, cl::ListBrowserCompanion& companion,
                 cl::WindowResizer& resizer)
        : WindowController(window, master_window::procedure)
        , list_(list)
        , companion_(companion)
        , resizer_(resizer)
        , stale_(
              list,
              {master_window::stale_caption, master_window::stale_changed,
               master_window::stale_deleted, master_window::stale_changed},
              {master_window::list, master_window::change_button, master_window::delete_button}) {}

    Level setup() override {
        first_field = master_window::list;
        add_close_button(master_window::close_button, cl::responses::cancelled);
        add_update_file(*data::DatesAccess);
        // The slots file's relation registers the setups file for use.
        use_file(*data::DatesRelations);
        add_companion(companion_);
        add_companion(resizer_);
        return WindowController::setup();
    }

    void after_open() override { data::SetupsAccess->use_file(); }

    // Every update goes to the complete-access form, whatever form number is asked for; a
    // row that is no longer as listed never reaches it.
    std::uint8_t call_form(int, std::uint8_t form_request) override {
        if (form_request == cl::requests::change || form_request == cl::requests::erase) {
            if (stale_.refuses_row()) {
                list_.reload();
                return cl::responses::cancelled;
            }
        }
        return WindowController::call_form(1, form_request);
    }

    Level dispatch_event(const ui::Event& event) override {
        if (stale_.stops_event(window(), event)) {
            return Level::notice;
        }
        return WindowController::dispatch_event(event);
    }

private:
    SlotIconList& list_;
    cl::ListBrowserCompanion& companion_;
    cl::WindowResizer& resizer_;
    StaleRowGuard stale_;
};

// --- the form ---------------------------------------------------------------------------

ui::WindowDesc form_description(data::Dates& s, data::People& p) {
    return slot_form_description(s, p, {master_form::title, master_form::procedure, true, 8});
}

// The row of the slot's own person: same last name (letter case aside), the identity number
// deciding among people who share it, else the first in file order. A blank name: nobody.
int row_of_slot_person(const cl::DropList& list, const data::Dates& slot) {
    const std::string_view last = data::clipped(slot.lastname);
    if (last.empty()) {
        return -1;
    }
    int first = -1;
    const auto& rows = list.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto* p = static_cast<const data::People*>(rows[i].data());
        if (!db::equal_nocase(data::clipped(p->lastname), last)) {
            continue;
        }
        if (!data::is_blank(slot.idnum) &&
            db::equal_nocase(data::clipped(p->idnumber), data::clipped(slot.idnum))) {
            return static_cast<int>(i);
        }
        if (first < 0) {
            first = static_cast<int>(i);
        }
    }
    return first;
}

// Kept apart from the other slot forms' records.
SlotFieldHistory& field_history() {
    static SlotFieldHistory h;
    return h;
}

class MasterForm : public cl::WindowController {
public:
    MasterForm(ui::Window& window, cl::WindowResizer& resizer, FormList& person, FormList& reason)
        : WindowController(window, master_form::procedure)
        , resizer_(resizer)
        , person_(person)
        , reason_(reason) {}

    Level setup() override {
        using namespace master_form;
        first_field = date_entry;
        add_update_file(*data::DatesAccess);
        history_key = ui::keys::ctrl + ui::keys::apostrophe;
        add_history_fields(std::vector<int>(std::begin(recalled), std::end(recalled)));
        add_close_button(cancel_button, cl::responses::cancelled);
        use_file(*data::DatesRelations);
        use_file(*data::PeopleRelations);
        use_file(*data::ReasonsRelations);
        set_primary(*data::DatesRelations, ok_button);
        field_history().start();
        add_companion(resizer_);
        add_companion(person_);
        add_companion(reason_);
        return WindowController::setup();
    }

    Level run_events() override {
        window().set_title(request == cl::requests::insert ? master_form::insert_title : "");
        return WindowController::run_events();
    }

    Level on_accepted(int control) override {
        Level l = WindowController::on_accepted(control);
        if (control == master_form::help_button) {
            ui::show_help(window().help_topic());
            return Level::notice;
        }
        if (control == master_form::ok_button && !in_completion_pass() && !completed()) {
            // Before the pass accepts the controls.
            stampbooking();
            refresh();
        }
        return l;
    }

    Level on_completed() override {
        if (request == cl::requests::insert || request == cl::requests::change) {
            // The toolbar's navigation buttons complete without OK: they book all the same.
            // A second stamp keeps the parked link.
            stampbooking();
            field_history().take();
        }
        return WindowController::on_completed();
    }

    Level recall_field(int control) override {
        return field_history().recall(window(), recalled, control) ? Level::notice : Level::benign;
    }

private:
    static constexpr int recalled[] = {
        master_form::firstname_entry, master_form::middleinit_entry,
        master_form::lastdate_entry,  master_form::acctnum_entry,
        master_form::ssnum_entry,     master_form::resourceused_entry,
        master_form::date_entry,      master_form::day_entry,
        master_form::reason_list,     master_form::time_entry,
        master_form::duration_entry,  master_form::resource_entry};

    cl::WindowResizer& resizer_;
    FormList& person_;
    FormList& reason_;
};

} // namespace

void masterdate() {
    using namespace master_window;
    const ui::WindowDesc description = browse_description();
    ui::Window window(description);
    db::File& file = data::dates_file();
    views::View view(file, views::Order{data::DAT_OPENDATES, {}});
    SlotIconList browser(window, list, file, view);
    for (const char* field : {"DAT:RESOURCENAME", "DAT:DATE", "DAT:TIME", "DAT:DAY", "DAT:LASTNAME",
                              "DAT:FIRSTNAME", "DAT:ACCTNUM", "DAT:REASON", "DAT:IDNUM"}) {
        browser.add_column(field);
    }
    // The date holds digits: over letters every row would stand at the top.
    constexpr auto digits = cl::TextThumbScale::Alphabet::digits;
    browser.set_icons({"~mark.ico", "~openfold.ico"});
    browser.add_order(views::Order{data::DAT_OPENDATES, {}},
                      std::make_unique<cl::FirstCharSeeker>("DAT:DATE"),
                      std::make_unique<cl::TextThumbScale>("DAT:DATE", digits));
    browser.set_sheet(sheet);
    cl::BrowseButtons buttons;
    buttons.insert = insert_button;
    buttons.change = change_button;
    buttons.erase = delete_button;
    buttons.help = help_button;
    browser.set_buttons(buttons);

    cl::ListBrowserCompanion companion(browser, help_button);
    cl::WindowResizer resizer(description);
    MasterBrowse browse(window, browser, companion, resizer);
    browse.add_form(1, UpdateintdateM);
    browse.run();
}

void UpdateintdateM() {
    using namespace master_form;
    data::Dates& slot = data::dates_record();
    const ui::WindowDesc description = form_description(slot, data::people_record());
    ui::Window window(description);
    cl::WindowResizer resizer(description);

    cl::DropList person(window, lastname_list, data::people_file());
    person.add_column("PEO:LASTNAME");
    person.add_column("PEO:IDNUMBER");
    constexpr std::pair<const char*, const char*> into_slot[] = {
        {"PEO:LASTNAME", "DAT:LASTNAME"},         {"PEO:FIRSTNAME", "DAT:FIRSTNAME"},
        {"PEO:MIDDLEINITIAL", "DAT:MIDDLEINIT"},  {"PEO:DAYPHONE", "DAT:DAYPHONE"},
        {"PEO:EVEPHONE", "DAT:EVEPHONE"},         {"PEO:DATELASTAPPOINTMENT", "DAT:LASTDATE"},
        {"PEO:RESOURCEUSED", "DAT:RESOURCEUSED"},
    };
    constexpr std::pair<const char*, const char*> into_slot_after_holds[] = {
        {"PEO:ADDRESS1", "DAT:ADDRESS1"},
        {"PEO:ADDRESS2", "DAT:ADDRESS2"},
        {"PEO:CITY", "DAT:CITY"},
        {"PEO:STATE", "DAT:STATE"},
        {"PEO:ZIPCODE", "DAT:ZIPCODE"},
        {"PEO:IDNUMBER", "DAT:IDNUM"},
        {"PEO:SALUTATION", "DAT:SALUTATION"},
        {"PEO:SSNUM", "DAT:SSNUM"},
        {"PEO:NOTES", "DAT:MEMO"},
    };
    for (const auto& [from, to] : into_slot) {
        person.add_pair(from, data::dates_file(), to);
    }
    person.add_pair("PEO:DATELASTAPPOINTMENT", data::people_file(), "PEO:HOLDDLA");
    person.add_pair("PEO:RESOURCEUSED", data::people_file(), "PEO:HOLDRES");
    for (const auto& [from, to] : into_slot_after_holds) {
        person.add_pair(from, data::dates_file(), to);
    }
    FormList person_companion(person, [&] {
        // Opening shows the slot's own person without copying anyone over the slot's data:
        // only a row the operator chooses is copied.
        const int row = row_of_slot_person(person, slot);
        if (row < 0 || !data::people_file().get_at(person.rows()[row].position)) {
            // Nobody's address is shown on a slot whose person is not in the file.
            data::people_file().clear_record();
        } else {
            person_companion.show_position(person.rows()[row].position);
        }
        window.display();
        window.set_selection(lastname_list, row + 1);
    });

    cl::DropList reason(window, reason_list, data::reasons_file());
    reason.add_column("KEY:REASON");
    reason.add_pair("KEY:REASON", data::dates_file(), "DAT:REASON");
    reason.set_initial("KEY:REASON", data::dates_file(), "DAT:REASON");
    FormList reason_companion(reason, [&] {
        // Shown, not copied: the slot keeps its own reason text until a row is chosen.
        window.display(reason_list);
        window.set_selection(reason_list, reason.chosen() + 1);
    });

    MasterForm form(window, resizer, person_companion, reason_companion);
    cl::FormToolbarTarget toolbar(form, help_button, true);
    form.toolbar().add_target(toolbar);
    form.run();
}

void register_masterdate() {
    shell::register_procedure(master_window::procedure, masterdate);
}

} // namespace halvorin::booking
