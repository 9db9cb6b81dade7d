#include "booking/datehistory.h"

#include "booking/slot_lists.h"
#include "booking/updateintdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/record_form.h"
#include "platform/classlib/drop_list.h"
#include "platform/classlib/example_query.h"
#include "platform/classlib/list_browser.h"
#include "platform/classlib/list_browser_companion.h"
#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_resizer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"
#include "shell/procedures.h"

#include <algorithm>
#include <cstring>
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

// --- the history browse ----------------------------------------------------------------

ui::WindowDesc browse_description() {
    ui::WindowDesc d = maintenance::child_window(date_history_window::title,
                                                 date_history_window::procedure, 358, 186);
    using ui::Align;
    auto right = [](std::string header, int width, std::string picture) {
        return ui::column(std::move(header), width, std::move(picture))
            .align_(Align::centre, Align::right)
            .indent_(0, 2);
    };
    auto left = [](std::string header, int width, std::string picture) {
        return ui::column(std::move(header), width, std::move(picture)).indent_(2, 2);
    };
    d.controls = {
        ui::button("Find By...").at_(8, 4, 50, 14),
        ui::list({right("Date", 60, "@d2"), right("Time", 42, "@t03"),
                  left("Resource Name", 80, "@s30"), left("LASTNAME", 80, "@s25"),
                  left("FIRSTNAME", 80, "@s20")})
            .icons_()
            .at_(8, 40, 342, 98),
        ui::button("&Insert").at_(212, 142, 42, 14),
        ui::button("&Change").at_(258, 142, 42, 14),
        ui::button("&Delete").at_(304, 142, 42, 14),
        ui::sheet({ui::tab(" By Dates", {}), ui::tab("By Resources", {}),
                   ui::tab("By Appointment Name", {}), ui::tab("Record Number Order", {})})
            .at_(4, 22, 350, 138),
        ui::button("Close").at_(258, 166, 42, 14),
        ui::button("Help").at_(304, 166, 42, 14),
    };
    return d;
}

class HistoryBrowse : public cl::WindowController {
public:
    HistoryBrowse(ui::Window& window, SlotIconList& list, cl::ListBrowserCompanion& companion,
                  cl::WindowResizer& resizer)
        : WindowController(window, date_history_window::procedure)
        , list_(list)
        , companion_(companion)
        , resizer_(resizer)
        , stale_(list,
                 {date_history_window::stale_caption, date_history_window::stale_changed,
                  date_history_window::stale_deleted, date_history_window::stale_changed},
                 {date_history_window::list, date_history_window::change_button,
                  date_history_window::delete_button}) {}

    Level setup() override {
        first_field = date_history_window::list;
        add_close_button(date_history_window::close_button, cl::responses::cancelled);
        add_update_file(*data::DatesAccess);
        use_file(*data::DatesRelations);
        add_companion(companion_);
        add_companion(resizer_);
        return WindowController::setup();
    }

    // Every update goes to the history form, whatever form number is asked for; a row that
    // is no longer as listed never reaches it.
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

// --- the history form ------------------------------------------------------------------

ui::WindowDesc form_description(data::Dates& s, data::People& p) {
    return slot_form_description(
        s, p, {date_history_form::title, date_history_form::procedure, false, 5});
}

// The row of the slot's own person: the last name must match (letter case aside); among
// people who share it, the identity number, first name and middle initial decide, the
// first in file order winning a tie. A blank last name matches nobody.
int row_of_slot_person(const cl::DropList& list, const data::Dates& slot) {
    const std::string_view last = data::clipped(slot.lastname);
    if (last.empty()) {
        return -1;
    }
    int best = -1;
    int best_score = -1;
    const auto& rows = list.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        data::People p{};
        std::memcpy(&p, rows[i].data(), std::min(sizeof p, rows[i].record.size()));
        if (!db::equal_nocase(data::clipped(p.lastname), last)) {
            continue;
        }
        int score = 0;
        if (!data::is_blank(slot.idnum) &&
            db::equal_nocase(data::clipped(p.idnumber), data::clipped(slot.idnum))) {
            score += 4;
        }
        if (db::equal_nocase(data::clipped(p.firstname), data::clipped(slot.firstname))) {
            score += 2;
        }
        if (db::equal_nocase(data::clipped(p.middleinitial), data::clipped(slot.middleinit))) {
            score += 1;
        }
        if (score > best_score) {
            best = static_cast<int>(i);
            best_score = score;
        }
    }
    return best;
}

// Kept apart from the other slot forms' records.
SlotFieldHistory& field_history() {
    static SlotFieldHistory h;
    return h;
}

class HistoryForm : public cl::WindowController {
public:
    HistoryForm(ui::Window& window, cl::WindowResizer& resizer, FormList& person, FormList& reason)
        : WindowController(window, date_history_form::procedure)
        , resizer_(resizer)
        , person_(person)
        , reason_(reason) {}

    Level setup() override {
        using namespace date_history_form;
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
        window().set_title(request == cl::requests::insert ? date_history_form::insert_title : "");
        return WindowController::run_events();
    }

    Level on_accepted(int control) override {
        Level l = WindowController::on_accepted(control);
        if (control == date_history_form::help_button) {
            ui::show_help(window().help_topic());
            return Level::notice;
        }
        if (control == date_history_form::ok_button && !in_completion_pass() && !completed()) {
            // Before the pass accepts the controls.
            stampbooking();
            refresh();
        }
        return l;
    }

    Level on_completed() override {
        if (request == cl::requests::insert || request == cl::requests::change) {
            field_history().take();
        }
        return WindowController::on_completed();
    }

    Level recall_field(int control) override {
        return field_history().recall(window(), recalled, control) ? Level::notice : Level::benign;
    }

private:
    static constexpr int recalled[] = {
        date_history_form::firstname_entry, date_history_form::middleinit_entry,
        date_history_form::lastdate_entry,  date_history_form::acctnum_entry,
        date_history_form::ssnum_entry,     date_history_form::resourceused_entry,
        date_history_form::date_entry,      date_history_form::day_entry,
        date_history_form::reason_list,     date_history_form::time_entry,
        date_history_form::resource_entry};

    cl::WindowResizer& resizer_;
    FormList& person_;
    FormList& reason_;
};

} // namespace

void DateHistory() {
    using namespace date_history_window;
    const ui::WindowDesc description = browse_description();
    ui::Window window(description);
    db::File& file = data::dates_file();
    views::View view(file, views::Order{data::DAT_OPENDATES, {}});
    SlotIconList browser(window, list, file, view);
    for (const char* field :
         {"DAT:DATE", "DAT:TIME", "DAT:RESOURCENAME", "DAT:LASTNAME", "DAT:FIRSTNAME"}) {
        browser.add_column(field);
    }
    // The date and the setup link hold digits: over letters every row would stand at the top.
    constexpr auto digits = cl::TextThumbScale::Alphabet::digits;
    browser.set_icons({"~mark.ico", "~openfold.ico"});
    browser.add_order(views::Order{data::DAT_OPENDATES, {}},
                      std::make_unique<cl::FirstCharSeeker>("DAT:DATE"),
                      std::make_unique<cl::TextThumbScale>("DAT:DATE", digits));
    browser.add_order(views::Order{data::DAT_RESOURCES, {}},
                      std::make_unique<cl::FirstCharSeeker>("DAT:RESOURCENAME"),
                      std::make_unique<cl::TextThumbScale>("DAT:RESOURCENAME"));
    // Booked slots carry no setup link: they follow the linked ones.
    browser.add_order(views::Order{data::DAT_RECNUMBER, {}, true}, {},
                      std::make_unique<cl::TextThumbScale>("DAT:SETUPRECNUMBER", digits));
    browser.add_order(views::Order{data::DAT_PEOPLE, {}},
                      std::make_unique<cl::FirstCharSeeker>("DAT:LASTNAME"),
                      std::make_unique<cl::TextThumbScale>("DAT:LASTNAME"));
    browser.set_sheet(sheet);
    cl::BrowseButtons buttons;
    buttons.insert = insert_button;
    buttons.change = change_button;
    buttons.erase = delete_button;
    buttons.query = query_button;
    buttons.help = help_button;
    browser.set_buttons(buttons);

    cl::ExampleQuery query;
    query.set_up(procedure, cl::frame_context().settings, true, "QkQBE.ico", "QkLoad.ico");
    query.add_field("UPPER(Dat:ResourceName)", "Resource Name", "@s30");
    query.add_field("Dat:Date", "Date", "@D2B");
    query.add_field("UPPER(Dat:Time)", "Time", "@T3B");
    query.add_field("UPPER(Dat:Day)", "Day of Week");
    query.add_field("UPPER(Dat:Reason)", "Reason", "@s30");
    query.add_field("UPPER(Dat:LastName)", "Last Name", "@s20");
    query.add_field("UPPER(Dat:FirstName)", "First Name", "@s20");
    query.add_field("UPPER(Dat:CompanyName)", "Company Name", "@s30");
    query.add_field("UPPER(Dat:IDNUM)", "ID Number", "@s20");
    query.add_field("UPPER(Dat:Booked)", "Booked (Y/N)");
    browser.set_query(&query);

    cl::ListBrowserCompanion companion(browser, help_button);
    cl::WindowResizer resizer(description);
    HistoryBrowse browse(window, browser, companion, resizer);
    browse.add_form(1, Updateintdate1);
    browse.run();
}

void Updateintdate1() {
    using namespace date_history_form;
    data::Dates& slot = data::dates_record();
    const ui::WindowDesc description = form_description(slot, data::people_record());
    ui::Window window(description);
    cl::WindowResizer resizer(description);

    cl::DropList person(window, lastname_list, data::people_file());
    person.add_column("PEO:LASTNAME");
    person.add_column("PEO:IDNUMBER");
    for (const auto& [from, to] :
         {std::pair{"PEO:LASTNAME", "DAT:LASTNAME"}, std::pair{"PEO:FIRSTNAME", "DAT:FIRSTNAME"},
          std::pair{"PEO:MIDDLEINITIAL", "DAT:MIDDLEINIT"},
          std::pair{"PEO:DAYPHONE", "DAT:DAYPHONE"}, std::pair{"PEO:EVEPHONE", "DAT:EVEPHONE"},
          std::pair{"PEO:DATELASTAPPOINTMENT", "DAT:LASTDATE"},
          std::pair{"PEO:RESOURCEUSED", "DAT:RESOURCEUSED"}}) {
        person.add_pair(from, data::dates_file(), to);
    }
    person.add_pair("PEO:DATELASTAPPOINTMENT", data::people_file(), "PEO:HOLDDLA");
    person.add_pair("PEO:RESOURCEUSED", data::people_file(), "PEO:HOLDRES");
    FormList person_companion(person, [&] {
        const int row = row_of_slot_person(person, slot);
        if (row < 0 || !person.choose(row)) {
            // Nobody's address is shown on a slot whose person is not in the file.
            data::people_file().clear_record();
        }
        window.display();
        // Showing the name would pick the first row that holds it.
        window.set_selection(lastname_list, person.chosen() + 1);
    });

    cl::DropList reason(window, reason_list, data::reasons_file());
    reason.add_column("KEY:REASON");
    reason.add_pair("KEY:REASON", data::dates_file(), "DAT:REASON");
    reason.set_initial("KEY:REASON", data::dates_file(), "DAT:REASON");
    FormList reason_companion(reason, [&] {
        if (reason.chosen() >= 0) {
            reason.choose(reason.chosen());
        }
        // The person list already shows its own choice.
        window.display(reason_list);
        window.set_selection(reason_list, reason.chosen() + 1);
    });

    HistoryForm form(window, resizer, person_companion, reason_companion);
    form.run();
}

void register_date_history() {
    shell::register_procedure(date_history_window::procedure, DateHistory);
}

} // namespace halvorin::booking
