/*
 * Shows the slots in several orders, with searching, and opens a form to insert, change or delete
 * one. Almost all of it is description: DateHistory fills in the tables for run_slot_browse, and
 * form_kind does the same for run_slot_form, which hold the shared behaviour. The browse receives
 * Updateintdate1 as its form procedure, and that is the link between the two halves. No filter is
 * set here, so the setup itself does not limit the list to booked or coming slots.
 */
#include "booking/datehistory.h"

#include "booking/slot_form.h"
#include "booking/slot_lists.h"
#include "data/files.h"
#include "data/records.h"
#include "maintenance/record_form.h"
#include "platform/classlib/browse_setup.h"
#include "platform/ui/window.h"
#include "shell/procedures.h"

#include <string>
#include <utility>

namespace halvorin::booking {

namespace {

namespace cl = platform::classlib;
namespace ui = platform::ui;

// --- the history browse ----------------------------------------------------------------

ui::WindowDesc browse_description() {
    ui::WindowDesc d = maintenance::child_window(date_history_window::title,
                                                 date_history_window::procedure, 358, 186);
    using ui::Align;
    // Dates and times get a centred heading over right-aligned values, kept 2 units off the right
    // edge. The text columns made by the other helper keep the default alignment, with 2 units on
    // both sides.
    auto right = [](std::string header, int width, std::string picture) {
        return ui::column(std::move(header), width, std::move(picture))
            .align_(Align::centre, Align::right)
            .indent_(0, 2);
    };
    auto left = [](std::string header, int width, std::string picture) {
        return ui::column(std::move(header), width, std::move(picture)).indent_(2, 2);
    };
    // The list stands beside the sheet, not inside a tab. The four tabs are therefore empty, and
    // the one list serves them all.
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

// --- the history form ------------------------------------------------------------------

constexpr int recalled[] = {
    date_history_form::firstname_entry, date_history_form::middleinit_entry,
    date_history_form::lastdate_entry,  date_history_form::acctnum_entry,
    date_history_form::ssnum_entry,     date_history_form::resourceused_entry,
    date_history_form::date_entry,      date_history_form::day_entry,
    date_history_form::reason_list,     date_history_form::time_entry,
    date_history_form::resource_entry};

// Describes the form once, on the first call, and returns the same object each time. The values
// are matched to SlotFormKind by position: the two flags near the end are both bool, so swapping
// them would still compile and change how the form behaves.
const SlotFormKind& form_kind() {
    using namespace date_history_form;
    // Static because kind, itself static, keeps its address. Entries remembered in it also last
    // from one opening of the form to the next.
    static SlotFieldHistory history;
    // The slot's person is found by the identity number and the names, and taken on opening
    // as if chosen; the form books only through OK.
    static const SlotFormKind kind{
        {title, procedure, false, 5},
        insert_title,
        {date_entry, reason_list, lastname_list, ok_button, cancel_button, help_button},
        recalled,
        {},
        by_id_and_names,
        true,
        false,
        &history};
    return kind;
}

} // namespace

void DateHistory() {
    using namespace date_history_window;
    // The date and the setup link hold digits: over letters every row would stand at the top.
    constexpr auto digits = cl::TextThumbScale::Alphabet::digits;
    cl::BrowseSetup setup;
    setup.list = list;
    // Five fields in the order of the five columns in browse_description: date, time, resource,
    // last name, first name.
    for (const char* field :
         {"DAT:DATE", "DAT:TIME", "DAT:RESOURCENAME", "DAT:LASTNAME", "DAT:FIRSTNAME"}) {
        setup.columns.push_back({field});
    }
    // The orders on resource and last name give no alphabet and take the default, as those fields
    // hold names. The date and the setup link ask for digits.
    setup.orders = {
        {{data::DAT_OPENDATES, {}}, "DAT:DATE", "DAT:DATE", digits},
        {{data::DAT_RESOURCES, {}}, "DAT:RESOURCENAME", "DAT:RESOURCENAME"},
        // Booked slots carry no setup link: they follow the linked ones.
        {{data::DAT_RECNUMBER, {}, true}, "", "DAT:SETUPRECNUMBER", digits},
        {{data::DAT_PEOPLE, {}}, "DAT:LASTNAME", "DAT:LASTNAME"},
    };
    setup.sheet = sheet;
    setup.buttons.insert = insert_button;
    setup.buttons.change = change_button;
    setup.buttons.erase = delete_button;
    setup.buttons.query = query_button;
    setup.buttons.help = help_button;
    setup.help_button = help_button;
    // The search offers more than the list shows: day, reason, company, ID number and the booked
    // mark have no column. Text fields are compared in upper case, while the date is used as it is
    // stored.
    setup.query = {procedure,
                   {{"UPPER(Dat:ResourceName)", "Resource Name", "@s30"},
                    {"Dat:Date", "Date", "@D2B"},
                    {"UPPER(Dat:Time)", "Time", "@T3B"},
                    {"UPPER(Dat:Day)", "Day of Week"},
                    {"UPPER(Dat:Reason)", "Reason", "@s30"},
                    {"UPPER(Dat:LastName)", "Last Name", "@s20"},
                    {"UPPER(Dat:FirstName)", "First Name", "@s20"},
                    {"UPPER(Dat:CompanyName)", "Company Name", "@s30"},
                    {"UPPER(Dat:IDNUM)", "ID Number", "@s20"},
                    {"UPPER(Dat:Booked)", "Booked (Y/N)"}}};

    // The setup must be complete by this call. The message texts cover a slot that was changed or
    // deleted after the list was read.
    run_slot_browse(browse_description(), setup,
                    {procedure,
                     list,
                     close_button,
                     {stale_caption, stale_changed, stale_deleted, stale_changed},
                     {list, change_button, delete_button}},
                    Updateintdate1);
}

// Takes no arguments, so that it can be passed to the browse as a plain procedure.
void Updateintdate1() {
    run_slot_form(form_kind());
}

void register_date_history() {
    shell::register_procedure(date_history_window::procedure, DateHistory);
}

} // namespace halvorin::booking
