#include "reports/usersel.h"

#include "data/files.h"
#include "data/records.h"
#include "maintenance/query_browse.h"
#include "maintenance/record_form.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/format/clock.h"
#include "platform/format/picture.h"
#include "platform/ui/window.h"
#include "reports/listings.h"
#include "reports/report_browse.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <memory>
#include <string>
#include <utility>

namespace halvorin::reports {

namespace {

namespace cl = platform::classlib;
namespace fmt = platform::format;
namespace rp = platform::report;
namespace ui = platform::ui;
using cl::Level;

// The function-local static is created on first use and is the single observer that
// set_usersel_document_observer() replaces and the page sink in SelectedReport::setup() reads.
// Until one is set it is an empty std::function, which tests as false and is not called.
SelectedObserver& document_observer() {
    static SelectedObserver observer;
    return observer;
}

// The width divides into four columns of 1500, so the vertical rules in header and details stand
// at 1500, 3000 and 4500. Changing it means moving those rules and the fields between them.
constexpr int page_width = 6000;
// Leaves 5 units below the rule that closes each band at 1360. The body is 6375 high, so four
// whole bands fit on a page (4 x 1365 = 5460) and a fifth would need 6825.
constexpr int band_height = 1365;
constexpr std::string_view program_name = "Halvorin Appointment Book";

rp::Item heading(int x, int y, std::string text) {
    return rp::text({x, y}, std::move(text));
}

// The zero is the horizontal extent, which makes the line vertical; length is measured from y and
// is not an end position.
rp::Item down(int x, int y, int length) {
    return rp::line(x, y, 0, length);
}

// Today in the machine's short date.
std::string short_date_today() {
    // A picture that fails to parse gives an empty string, so the date stamp in the header would
    // then be replaced by nothing and the report would still print.
    auto picture = fmt::Picture::parse("@D17");
    return picture ? picture.value().format(fmt::today()) : std::string();
}

} // namespace

// Header and details are two separate areas that line up only because they use the same column
// positions. Each heading stands in the same column, and in the same order from top to bottom, as
// its field: Last Name, First Name and Reason in the second column sit over the fields at x 1573.
// Moving a field to another column means moving its heading too.
rp::Layout prtselday_layout() {
    rp::Layout l;
    l.default_font = rp::Font{"Arial", 10, false};
    l.body = {1000, 2620, page_width, 6375};
    // The header ends at 1000 + 1365 = 2365, above the body's start at 2620.
    l.header = rp::PageArea{
        {1000, 1000, page_width, 1365},
        {
            rp::text({0, 20, page_width, 220}, "Selected Appointment Data")
                .bold()
                .aligned(rp::Align::Center),
            rp::text({4771, 31}, std::string(date_stamp_text)),
            rp::box({10, 10, page_width, 1360}),
            down(1500, 260, 1360),
            down(3000, 219, 1396),
            down(4500, 260, 1360),
            heading(52, 375, "Resource Name"),
            heading(52, 563, "Date"),
            heading(52, 750, "Time"),
            heading(52, 927, "Day of Week"),
            heading(1583, 375, "Last Name"),
            heading(1594, 583, "First Name"),
            heading(1604, 802, "Reason"),
            heading(3135, 396, "Daytime Phone"),
            heading(3135, 615, "Evening Phone"),
            heading(3125, 833, "Account Number"),
            heading(4625, 344, "Last Appt Date"),
            heading(4625, 552, "Resource Used"),
        },
    };
    // The fields are bound by name, so each must be a name that the dates file offers. The widths
    // that are given stop short of the next rule: the resource name ends at 42 + 1427 = 1469,
    // before the rule at 1500. The last item is the horizontal rule that separates one slot from
    // the next.
    l.details = {rp::Band{band_height,
                          {
                              rp::field("DAT:RESOURCENAME", "@s30", {42, 52, 1427, 208}),
                              rp::field("DAT:DATE", "@D02", {42, 406}),
                              rp::field("DAT:TIME", "@t03", {42, 760}),
                              rp::field("DAT:DAY", "@s3", {42, 1115, 333, 208}),
                              rp::field("DAT:LASTNAME", "@s25", {1573, 42, 1333, 208}),
                              rp::field("DAT:FIRSTNAME", "@s20", {1573, 396, 1344, 208}),
                              rp::field("DAT:REASON", "@s30", {1573, 760, 1344, 208}),
                              rp::field("DAT:DAYPHONE", "@P(###)###-####P", {3115, 42}),
                              rp::field("DAT:EVEPHONE", "@P(###)###-####P", {3104, 385}),
                              rp::field("DAT:ACCTNUM", "@s14", {3094, 740}),
                              rp::field("DAT:LASTDATE", "@d2", {4646, 31}),
                              rp::field("DAT:RESOURCEUSED", "@s30", {4594, 302, 1313, 208}),
                              down(1500, 0, 1360),
                              down(3000, 0, 1360),
                              down(4500, 0, 1360),
                              rp::line(50, 1360, 5900, 0),
                          },
                          0}};
    // The body ends at 2620 + 6375 = 8995, so the footer at 9000 begins just below it. A taller
    // body would run into the page number.
    l.footer = rp::PageArea{
        {1000, 9000, page_width, 219},
        {
            rp::page_number("@pPage <<<#p", {5250, 30, 700, 135}).sized(8),
            rp::text({52, 10, 2781, 208}, std::string(program_name)).sized(8),
        },
    };
    return l;
}

namespace {

// --- prtselday -----------------------------------------------------------------------------

class SelectedReport final : public FilteredReport {
public:
    SelectedReport(ui::Window& window, std::string filter)
        : FilteredReport(window, std::string(prtselday_name), *data::DatesRelations,
                         data::DAT_RESOURCES, "DAT:RESOURCENAME", prtselday_layout(),
                         std::move(filter), &document_observer()) {}

    Level open_output() override {
        Level level = FilteredReport::open_output();
        if (level == Level::benign) {
            replace_text(date_stamp_text, short_date_today());
        }
        return level;
    }
};

// --- usersel -------------------------------------------------------------------------------

ui::WindowDesc usersel_description() {
    ui::WindowDesc d =
        maintenance::child_window(std::string(usersel_window::title), "usersel", 355, 169);
    d.controls = {
        ui::button("First Select Data").at_(8, 4, 80, 14),
        print_report_button("Then Print Report").at_(94, 2, 80, 17),
        ui::sheet({ui::tab("Date Order",
                           {browse_list(
                                {left_column("Resource Name", 80, "@s30"),
                                 right_column("Date", 53, "@D02"), right_column("Time", 39, "@t03"),
                                 left_column("Day", 19, "@s3"), left_column("LASTNAME", 80, "@s25"),
                                 left_column("FIRSTNAME", 80, "@s20"),
                                 left_column("Acct Num", 60, "@s14"),
                                 left_column("KEYWORDDESCRIPTION", 80, "@s30"),
                                 right_column("IDNUMBER", 64, "@n-14"),
                                 // Carried for the row, not shown.
                                 ui::column("", 0, "@s20").hidden_()})
                                .at_(8, 38, 339, 110)})})
            .at_(4, 22, 347, 130),
        ui::button("Close").at_(256, 153, 45, 14),
        ui::button("Help").at_(305, 153, 45, 14),
    };
    return d;
}

} // namespace

void run_prtselday(const std::string& filter) {
    run_in_progress_window<SelectedReport>(filter);
}

void prtselday() {
    // Copies the shared filter text once, at the start of the run.
    run_prtselday(shell::QueryFilterText);
}

void usersel() {
    using namespace usersel_window;
    maintenance::QueryBrowseSetup setup =
        report_browse_setup("usersel", std::string(prtselday_name),
                            {list, sheet, query_button, print_button, help_button, close_button});
    for (const char* field :
         {"DAT:RESOURCENAME", "DAT:DATE", "DAT:TIME", "DAT:DAY", "DAT:LASTNAME", "DAT:FIRSTNAME",
          "DAT:ACCTNUM", "DAT:REASON", "DAT:IDNUM", "DAT:SETUPRECNUMBER"}) {
        setup.list.columns.push_back({field});
    }
    // The date holds digits: over letters every row would stand at the top.
    setup.list.orders = {
        {{data::DAT_OPENDATES, {}}, "DAT:DATE", "DAT:DATE", cl::TextThumbScale::Alphabet::digits}};
    setup.list.buttons.help = help_button;
    setup.list.query.fields = {{"UPPER(Dat:ResourceName)", "Resource Name"},
                               {"UPPER(Dat:Date)", "Date", "@D02"},
                               {"UPPER(Dat:Time)", "Appointment Time"},
                               {"UPPER(Dat:Day)", "Day of Week (3 letters)"},
                               {"UPPER(Dat:LastName)", "Last Name"},
                               {"UPPER(Dat:FirstName)", "First Name"},
                               {"UPPER(Dat:Reason)", "Reason"}};
    // The query button has the focus when the window opens.
    setup.first_field = query_button;
    maintenance::run_query_browse(usersel_description(), data::dates_file(), *data::DatesRelations,
                                  setup);
}

void register_usersel() {
    shell::register_procedure("usersel", usersel);
    maintenance::set_listing(prtselday_name, run_prtselday);
}

void set_usersel_document_observer(SelectedObserver observer) {
    // Replaces the previous observer; an empty function turns observation off, since the page sink
    // tests it before calling.
    document_observer() = std::move(observer);
}

} // namespace halvorin::reports
