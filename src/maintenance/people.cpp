/*
 * Builds the people browse and the people form and runs each on the calling thread. BrowsePeople
 * gives run_query_browse a window description and a setup that ties columns, key, query fields and
 * buttons to control numbers, and names UpdatePeople as the browse's form. The form's entries are
 * bound straight to the record from data::people_record(), which form_title and PeopleForm read as
 * well. The order of the controls in both descriptions must agree with the numbers in the header.
 */
#include "maintenance/people.h"

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/memo_stamp.h"
#include "maintenance/query_browse.h"
#include "maintenance/record_form.h"
#include "platform/ui/window.h"

#include <algorithm>

namespace halvorin::maintenance {

namespace cl = platform::classlib;
namespace ui = platform::ui;
using cl::Level;

namespace {

using ui::Variable;

// Controls stand in the order of the people_browse numbers, a tab counting right after its sheet:
// list 1, Print Profile 2, sheet 6, its tab 7, Close 8. A control put in between shifts the later
// ones, so the enum must change with it.
ui::WindowDesc browse_description() {
    using namespace people_browse;
    ui::WindowDesc d = child_window(title, "Browse People", 365, 189);
    auto col = [](std::string header, int width, std::string picture) {
        return ui::column(std::move(header), width, std::move(picture)).indent_(0, 2);
    };
    d.controls = {
        ui::list({col("", 16, "@s20"), col("FIRST NAME", 80, "@s20"), col("LAST NAME", 80, "@s25"),
                  col("Day Phone", 60, "@P(###)###-####P"),
                  col("Eve Phone", 60, "@P(###)###-####P")})
            .at_(8, 20, 349, 128),
        ui::button("Print Profile")
            .at_(66, 154, 62, 14)
            .icon_("PRINT.ICO")
            .hint_("Left click to print completed query"),
        ui::button("&Insert").at_(222, 154, 42, 14),
        ui::button("&Change").at_(266, 154, 42, 14),
        ui::button("&Delete").at_(310, 154, 42, 14),
        ui::sheet({ui::tab("People By Last Name", {})}).at_(4, 4, 357, 146),
        ui::button("Close").at_(266, 171, 42, 14),
        ui::button("Help").at_(310, 171, 42, 14),
        ui::button("&Select Data").at_(4, 154, 60, 14),
    };
    return d;
}

// A prompt takes a number just before its entry, so the General entries are even: sheet 1, tab 2,
// prompt 3, IDNUMBER 4. The group takes 35 itself, which makes the entries inside it odd, from
// Birth Date at 37.
ui::WindowDesc form_description() {
    data::People& p = data::people_record();
    ui::WindowDesc d = child_window(people_form::title, "Update People", 364, 195);

    // Two columns of prompt and entry on the General tab.
    auto left = [](int row) { return 22 + row * 12; };
    // Pushes the prompt first, as the numbering expects. The prompt ends two units short of the
    // entry: from x 10 to an entry at 64 it is 52 wide. Row 7 starts at 22 + 7 * 12 = 106 and ends
    // at 117, just above the group at 122.
    auto pair = [](std::vector<ui::ControlDesc>& out, std::string prompt, int x, int y, int entry_x,
                   ui::ControlDesc control, int width) {
        out.push_back(ui::prompt(std::move(prompt)).at_(x, y + 1, entry_x - x - 2, 10));
        out.push_back(std::move(control.at_(entry_x, y, width, 11)));
    };
    std::vector<ui::ControlDesc> general;
    const int lx = 10, le = 64, rx = 184, re = 238;
    pair(general, "IDNUMBER:", lx, left(0), le, ui::entry("@s20").use_(Variable::text(p.idnumber)),
         80);
    pair(general, "Day Phone:", lx, left(1), le,
         ui::entry("@P(###) ###-####P").use_(Variable::text(p.dayphone)), 64);
    pair(general, "Eve Phone:", lx, left(2), le,
         ui::entry("@P(###) ###-####P").use_(Variable::text(p.evephone)), 64);
    pair(general, "Salutation", lx, left(3), le,
         ui::spin("@s5")
             .choices_({"Mr.", "Mrs.", "Miss", "Ms.", "Dr.", "Hon."})
             .use_(Variable::text(p.salutation)),
         40);
    pair(general, "First Name", lx, left(4), le,
         ui::entry("@s20").use_(Variable::text(p.firstname)), 90);
    pair(general, "Middle Initial", lx, left(5), le,
         ui::entry("@s1").use_(Variable::text(p.middleinitial)), 14);
    pair(general, "Last Name", lx, left(6), le, ui::entry("@s25").use_(Variable::text(p.lastname)),
         108);
    pair(general, "Name Suffix", lx, left(7), le,
         ui::entry("@s4").use_(Variable::text(p.namesuffix)), 24);
    pair(general, "Company Name:", rx, left(0), re,
         ui::entry("@s35").use_(Variable::text(p.companyname)), 116);
    pair(general, "Title:", rx, left(1), re, ui::entry("@s20").use_(Variable::text(p.title)), 90);
    pair(general, "ADDRESS1:", rx, left(2), re, ui::entry("@s35").use_(Variable::text(p.address1)),
         116);
    // Pushed between ADDRESS1 and ADDRESS2 though it is drawn below ZIPCODE: the push order gives
    // it 26 and ADDRESS2 28, as in people_form. Sorting these calls by row would break those
    // numbers.
    pair(general, "Fax Number:", rx, left(7), re,
         ui::entry("@p(###) ###-####p").use_(Variable::text(p.faxnumber)), 64);
    pair(general, "ADDRESS2:", rx, left(3), re, ui::entry("@s35").use_(Variable::text(p.address2)),
         116);
    pair(general, "CITY:", rx, left(4), re, ui::entry("@s25").use_(Variable::text(p.city)), 100);
    pair(general, "STATE:", rx, left(5), re, ui::entry("@s2").use_(Variable::text(p.state)), 18);
    pair(general, "ZIPCODE:", rx, left(6), re, ui::entry("@s10").use_(Variable::text(p.zipcode)),
         48);

    std::vector<ui::ControlDesc> optional;
    const int oy = 132, oy2 = 146;
    pair(optional, "Birth Date:", 10, oy, 50,
         ui::entry("@s20")
             .use_(Variable::text(p.birthdate))
             .hint_("Date of Birth (optional information)"),
         70);
    pair(optional, "Sex:", 126, oy, 144,
         ui::spin("@s1").choices_({"M", "F"}).use_(Variable::text(p.sex)), 24);
    pair(optional, "&Social Security Number:", 176, oy, 270,
         ui::entry("@p###-##-####p").use_(Variable::text(p.ssnum)), 56);
    pair(optional, "Date of Last Appointment:", 10, oy2, 100,
         ui::entry("@d17").use_(Variable::number(p.datelastappointment)), 50);
    pair(optional, "Resource Used:", 176, oy2, 234,
         ui::entry("@s30").use_(Variable::text(p.resourceused)).hint_("Name of resource."), 116);
    // The group must join after the last General pair, so that it and its contents take 35 to 45
    // and the notes tab follows at 46.
    general.push_back(ui::group("OPTIONAL DATA:", std::move(optional)).at_(6, 122, 350, 40));

    // The two name entries are bound to the same fields as those on the General tab.
    std::vector<ui::ControlDesc> notes = {
        ui::text_box().at_(10, 24, 236, 138).use_(Variable::text(p.notes)),
        ui::entry("@s20").at_(252, 24, 100, 11).use_(Variable::text(p.firstname)),
        ui::entry("@s25").at_(252, 40, 100, 11).use_(Variable::text(p.lastname)),
    };

    d.controls = {
        ui::sheet({ui::tab("General", std::move(general)), ui::tab(" Notes ", std::move(notes))})
            .at_(4, 4, 356, 166),
        ui::button("OK").at_(218, 176, 44, 14).default_(),
        ui::button("Cancel").at_(266, 176, 44, 14),
        ui::button("Help").at_(314, 176, 44, 14),
    };
    return d;
}

// RecordForm calls this on the open-window event, so the title shows the last name as it was then,
// not as typed later. The empty string for other requests keeps the description's title.
std::string form_title(std::uint8_t request) {
    const data::People& p = data::people_record();
    switch (request) {
    case cl::requests::insert:
        return "Record Will Be Added  (New)";
    case cl::requests::change:
        // The stored name with all its blanks, as the field holds it.
        return "Record Will Be Changed  (" + std::string(p.lastname, sizeof p.lastname) + ")";
    default:
        return {};
    }
}

class PeopleForm final : public RecordForm {
public:
    PeopleForm(ui::Window& window, cl::WindowResizer& resizer)
        : RecordForm(window, resizer, "UpdatePeople", *data::PeopleRelations,
                     {people_form::id_entry, people_form::ok_button, people_form::cancel_button,
                      people_form::help_button},
                     form_title) {}

    Level on_selected(int control) override {
        // The base class handles the selection first, and its level is returned whatever happens
        // to the notes. The record's field is passed on, not the control bound to it.
        Level level = RecordForm::on_selected(control);
        if (control == people_form::notes_box) {
            stamp_blank_memo(window(), data::people_record().notes);
        }
        return level;
    }
};

} // namespace

void BrowsePeople() {
    using namespace people_browse;
    // The browse keeps a reference to this local, which must therefore live until run_query_browse
    // returns.
    QueryBrowseSetup setup;
    setup.procedure = "BrowsePeople";
    setup.listing = "PrintPeopleProfile";
    setup.list.list = list;
    // Same order as the five list columns in browse_description; the salutation falls under the
    // blank header.
    setup.list.columns = {{"PEO:SALUTATION"},
                          {"PEO:FIRSTNAME"},
                          {"PEO:LASTNAME"},
                          {"PEO:DAYPHONE"},
                          {"PEO:EVEPHONE"}};
    setup.list.orders = {{{data::PEO_LASTNAMEKEY, {}}, "PEO:LASTNAME", "PEO:LASTNAME"}};
    setup.list.sheet = sheet;
    setup.list.buttons.insert = insert_button;
    setup.list.buttons.change = change_button;
    setup.list.buttons.erase = delete_button;
    setup.list.buttons.print = print_button;
    setup.list.buttons.query = query_button;
    setup.list.buttons.help = help_button;
    // The setup's own help_button stays 0, so QueryBrowse leaves Help to its base class.
    setup.list.help_button = help_button;
    // Reads setup.procedure, which must be set before this line.
    setup.list.query = {setup.procedure,
                        {{"UPPER(Peo:IDNUMBER)", "ID Number"},
                         {"UPPER(Peo:FIRSTNAME)", "First Name"},
                         {"UPPER(Peo:LASTNAME)", "Last Name"},
                         {"UPPER(Peo:ZIPCODE)", "Zip Code", "@s20"},
                         {"UPPER(Peo:SSNUM)", "Social Security Number"}}};
    setup.close_button = close_button;
    setup.form = UpdatePeople;
    run_query_browse(browse_description(), data::people_file(), *data::PeopleRelations, setup);
}

// Neither fetches nor clears a record: the form opens on what the people buffer holds at the call.
void UpdatePeople() {
    run_record_form<PeopleForm>(form_description());
}

} // namespace halvorin::maintenance
