/*
 * Supplies the texts, columns, control numbers and field copies for one slot browse and its edit
 * form, and leaves the running of both to run_slot_browse and run_slot_form. The browse receives
 * UpdateintdateM as a plain function, so the two meet only there and in the record buffer and
 * pending request that they share. Start-up code has to call register_masterdate before the
 * procedure can be run by name.
 */
#include "booking/masterdate.h"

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

// --- the browse -------------------------------------------------------------------------

ui::WindowDesc browse_description() {
    // The second argument is the window's help topic, so the registry name of the procedure also
    // selects its help.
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
    // The controls stand in the order of the numbers in master_window, with the tab counted too:
    // list 1, three buttons 2 to 4, sheet 5, tab 6, Close 7, Help 8. Moving one here means moving
    // it there.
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

// --- the form ---------------------------------------------------------------------------

constexpr int recalled[] = {
    master_form::firstname_entry, master_form::middleinit_entry, master_form::lastdate_entry,
    master_form::acctnum_entry,   master_form::ssnum_entry,      master_form::resourceused_entry,
    master_form::date_entry,      master_form::day_entry,        master_form::reason_list,
    master_form::time_entry,      master_form::duration_entry,   master_form::resource_entry};

// The person's full data, beyond the history form's copies.
constexpr std::pair<const char*, const char*> person_copies[] = {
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

// The kind is built once, on the first call, and handed out by reference. Its initialisers are
// positional, so their order has to follow the members of SlotFormKind.
const SlotFormKind& form_kind() {
    using namespace master_form;
    // Static because the kind keeps its address and because recalled values have to outlast a
    // single opening of the form.
    static SlotFieldHistory history;
    // Opening shows the slot's own person and reason without copying them over the slot's
    // data; the frame's toolbar completes the form, booking as OK does.
    static const SlotFormKind kind{
        {title, procedure, true, 8},
        insert_title,
        {date_entry, reason_list, lastname_list, ok_button, cancel_button, help_button},
        recalled,
        person_copies,
        by_id,
        false,
        true,
        &history};
    return kind;
}

} // namespace

void masterdate() {
    using namespace master_window;
    cl::BrowseSetup setup;
    setup.list = list;
    // Same order as the nine list columns in browse_description, since nothing else ties a field
    // to its heading: DAT:REASON comes eighth and so stands under KEYWORDDESCRIPTION.
    for (const char* field : {"DAT:RESOURCENAME", "DAT:DATE", "DAT:TIME", "DAT:DAY", "DAT:LASTNAME",
                              "DAT:FIRSTNAME", "DAT:ACCTNUM", "DAT:REASON", "DAT:IDNUM"}) {
        setup.columns.push_back({field});
    }
    // The date holds digits: over letters every row would stand at the top.
    setup.orders = {
        {{data::DAT_OPENDATES, {}}, "DAT:DATE", "DAT:DATE", cl::TextThumbScale::Alphabet::digits}};
    setup.sheet = sheet;
    setup.buttons.insert = insert_button;
    setup.buttons.change = change_button;
    setup.buttons.erase = delete_button;
    setup.buttons.help = help_button;
    setup.help_button = help_button;

    run_slot_browse(browse_description(), setup,
                    {procedure,
                     list,
                     close_button,
                     {stale_caption, stale_changed, stale_deleted, stale_changed},
                     {list, change_button, delete_button},
                     true},
                    UpdateintdateM);
}

// Expects the slot to work on in this thread's slots record buffer, which is what run_slot_form
// binds its controls to.
void UpdateintdateM() {
    run_slot_form(form_kind());
}

void register_masterdate() {
    shell::register_procedure(master_window::procedure, masterdate);
}

} // namespace halvorin::booking
