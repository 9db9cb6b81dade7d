/*
 * Prints four data files as column listings and opens the browse that selects setups for printing.
 * A ListingKind picks both a row of listing_file, which says what to read and in which key order,
 * and a page layout; Listing hands the two to FilteredReport, which does the reading and printing.
 * The filter comes either from shell::QueryFilterText, through the procedures without an argument,
 * or as an argument to the handlers that register_listings installs, and both ways end in
 * run_listing. One observer, shared by the four listings, is told the listing's name with each
 * finished document.
 */
#include "reports/listings.h"

#include "data/files.h"
#include "data/records.h"
#include "maintenance/query_browse.h"
#include "maintenance/record_form.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/ui/window.h"
#include "reports/report_browse.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvorin::reports {

namespace {

namespace cl = platform::classlib;
namespace rp = platform::report;
namespace ui = platform::ui;
using cl::Level;

// The static inside the function is built at the first call, so the observer can be set from
// another file's start-up code. The reference lets the setter replace it in place.
ListingObserver& document_observer() {
    static ListingObserver observer;
    return observer;
}

// --- layouts -------------------------------------------------------------------------------

constexpr int page_width = 6000;
constexpr std::string_view program_name = "Halvorin Appointment Book";

// Sets both the header and the footer, which are optional parts of a layout. add_box,
// add_to_header and people_layout use the header without testing it, so a listing's layout has to
// start from here. The title is copied into the job title first, because the header text then
// takes it by move.
rp::Layout frame_layout(std::string title, rp::Rect body, int header_height, bool name_footer) {
    rp::Layout l;
    l.job_title = title;
    l.default_font = rp::Font{"Arial", 10, false};
    l.body = body;
    l.header = rp::PageArea{
        {1000, 1000, page_width, header_height},
        {rp::text({0, 20, page_width, 220}, std::move(title)).bold().aligned(rp::Align::Center)},
    };
    // The header starts at 1000 and the footer at 9000, and the caller's body has to fit between
    // them: for the setups it starts at 2080 and is 6917 high, so it ends at 8997.
    l.footer = rp::PageArea{
        {1000, 9000, page_width, 219},
        {rp::page_number("@pPage <<<#p", {5250, 30, 700, 135}).sized(8)},
    };
    if (name_footer) {
        l.footer->items.push_back(rp::text({0, 30}, std::string(program_name)).sized(8));
    }
    return l;
}

rp::Item heading(int x, int y, std::string text) {
    return rp::text({x, y}, std::move(text));
}

// The last two arguments of rp::line are extents and not an end point, so a width of 0 makes the
// line vertical.
rp::Item down(int x, int y, int length) {
    return rp::line(x, y, 0, length);
}

// The header's box and the lines between its columns.
void add_box(rp::Layout& l, rp::Rect box, std::vector<int> columns) {
    l.header->items.push_back(rp::box(box));
    for (int x : columns) {
        // The lines start at the box's top edge and take its height, but their x positions count
        // from the header's left edge and not from the box's.
        l.header->items.push_back(down(x, box.y, box.height));
    }
}

void add_to_header(rp::Layout& l, std::vector<rp::Item> items) {
    for (rp::Item& item : items) {
        l.header->items.push_back(std::move(item));
    }
}

// A detail band: its items, the column lines over its height and the closing rule.
rp::Band band(int height, std::vector<rp::Item> items, std::vector<int> columns, int rule_x,
              int rule_y) {
    for (int x : columns) {
        // A column line covers the whole height of its band, so the lines of successive records
        // join into one unbroken line down the page.
        items.push_back(down(x, 0, height));
    }
    items.push_back(rp::line(rule_x, rule_y, 5900, 0));
    return rp::Band{height, std::move(items), 0};
}

rp::Layout setups_layout() {
    rp::Layout l = frame_layout("Resource Setup Report", {1000, 2080, 6000, 6917}, 1083, true);
    // The box ends at 260 + 820 = 1080, just inside the header height of 1083 given above; a
    // taller box needs a taller header and a lower body.
    add_box(l, {10, 260, page_width, 820}, {2000, 2854, 4000});
    add_to_header(l, {
                         heading(73, 333, "This is the schedule set up for"),
                         heading(73, 542, "the following Resources:"),
                         heading(2052, 354, "From Date"),
                         heading(2052, 542, "To Date"),
                         heading(2917, 354, "Daily Start Time"),
                         heading(2917, 542, "Daily End Time"),
                         heading(2917, 729, "Time Interval"),
                         heading(4052, 333, "Days Eliminated "),
                         heading(4052, 521, "From Schedule"),
                         heading(4052, 844, "Su   Mo   Tu   We   Th   Fr   Sa"),
                     });
    std::vector<rp::Item> items = {
        rp::field("SET:RESOURCENAME", "@s30", {52, 146, 1927, 208}),
        rp::text({73, 396}, "Dates Posted?"),
        rp::field("SET:POSTEDTODATEFILE", "@s1", {1052, 385}),
        rp::field("SET:FROMDATE", "@D02", {2042, 94}),
        rp::field("SET:TODATE", "@D02", {2042, 292}),
        rp::field("SET:DAILYSTARTTIME", "@T03", {2990, 94}),
        rp::field("SET:DAILYENDTIME", "@T03", {2990, 292}),
        rp::field("SET:TIMEINTERVAL", "@T01", {3073, 521}),
    };
    // The header names the days in a single spaced text, so each box is placed by hand near its
    // two letters. The steps are uneven (302, then 344, then 281), which is why the positions are
    // listed and not computed.
    const std::pair<const char*, int> days[] = {
        {"SET:ELIMINATESUNDAY", 4031},   {"SET:ELIMINATEMONDAY", 4333},
        {"SET:ELIMINATETUESDAY", 4677},  {"SET:ELIMINATEWEDNESDAY", 4958},
        {"SET:ELIMINATETHURSDAY", 5229}, {"SET:ELIMINATEFRIDAY", 5479},
        {"SET:ELIMINATESATURDAY", 5750},
    };
    for (const auto& [field, x] : days) {
        items.push_back(rp::check_box(field, "", {x, 94, 208, 208}));
    }
    l.details = {band(823, std::move(items), {2000, 2865, 4000}, 50, 813)};
    return l;
}

rp::Layout reasons_layout() {
    rp::Layout l = frame_layout("Report the Reasons File", {1000, 1540, 6000, 7458}, 542, true);
    add_box(l, {0, 260, page_width, 280}, {3000});
    add_to_header(l, {heading(73, 323, "Reason"), heading(3094, 333, "Partial Description")});
    std::vector<rp::Item> items = {
        rp::field("KEY:REASON", "@s30", {63, 73, 2900, 170}),
        rp::text_box("KEY:DESCRIPTION", {3021, 21, 2948, 677}),
        down(3000, 0, 688),
    };
    // Built without band(), because the column line and the closing rule both end at 688 while the
    // band is 760 high. That leaves a gap of 72 between two records.
    l.details = {rp::Band{760, std::move(items), 0}};
    l.details[0].items.push_back(rp::line(115, 688, 5900, 0));
    return l;
}

// One table feeds both the header and the detail band, so a heading and its field stay in the same
// column. "CITY", for instance, is in the third row at index 1: its heading goes to x 1563, y 854
// in the header and its field to x 1573, y 406 in the band.
rp::Layout people_layout() {
    rp::Layout l = frame_layout("Report the People File", {1000, 2440, 6000, 6563}, 1438, false);
    add_box(l, {21, 271, page_width, 1180}, {1500, 3000, 4500});
    struct Cell {
        const char* heading;
        // Counts from the top of the header, whereas field_y counts from the top of the detail
        // band.
        int heading_y;
        const char* field;
        const char* picture;
        int field_y;
    };
    // Row by row, four columns each; a null heading leaves the cell empty.
    const Cell grid[5][4] = {
        {{"Salutation", 490, "PEO:SALUTATION", "@s5", 42},
         {"FIRSTNAME", 490, "PEO:FIRSTNAME", "@s20", 42},
         {"MIDDLEINITIAL", 490, "PEO:MIDDLEINITIAL", "@s1", 42},
         {"LASTNAME", 490, "PEO:LASTNAME", "@s25", 42}},
        {{"NAMESUFFIX", 667, "PEO:NAMESUFFIX", "@s4", 219},
         {"Company Name", 667, "PEO:COMPANYNAME", "@s35", 219},
         {"Title", 667, "PEO:TITLE", "@s20", 219},
         {"ADDRESS1", 667, "PEO:ADDRESS1", "@s35", 219}},
        {{"ADDRESS2", 854, "PEO:ADDRESS2", "@s35", 406},
         {"CITY", 854, "PEO:CITY", "@s25", 406},
         {"STATE", 854, "PEO:STATE", "@s2", 406},
         {"ZIPCODE", 854, "PEO:ZIPCODE", "@s10", 406}},
        {{"Day Phone", 1052, "PEO:DAYPHONE", "@P(###)###-####P", 594},
         {"Eve Phone", 1052, "PEO:EVEPHONE", "@P(###)###-####P", 594},
         {"Fax Number", 1052, "PEO:FAXNUMBER", "@p(###) ###-####p", 594},
         {nullptr, 0, nullptr, nullptr, 0}},
        {{"Birth Date", 1229, "PEO:BIRTHDATE", "@s20", 760},
         {"SEX", 1229, "PEO:SEX", "@s1", 760},
         {"SS Num", 1229, "PEO:SSNUM", "@p###-##-####p", 760},
         {"IDNUMBER", 1219, "PEO:IDNUMBER", "@s14", 792}},
    };
    const int heading_x[4] = {50, 1563, 3063, 4552};
    const int field_x[4] = {42, 1573, 3073, 4542};
    std::vector<rp::Item> items;
    for (const auto& row : grid) {
        for (int c = 0; c < 4; ++c) {
            const Cell& cell = row[c];
            // The empty cell has a null field and picture too, so this one test skips both items.
            if (cell.heading == nullptr) {
                continue;
            }
            l.header->items.push_back(
                rp::text({heading_x[c], cell.heading_y, 1400, 170}, cell.heading));
            items.push_back(
                rp::field(cell.field, cell.picture, {field_x[c], cell.field_y, 1400, 170}));
        }
    }
    l.details = {band(1177, std::move(items), {1500, 3000, 4500}, 50, 1180)};
    return l;
}

// The last column stacks the two lunch times under one heading, the start at 31 and the end at
// 250. The end reaches down to 250 + 170 = 420, which leaves room for the rule at 448 in a band of
// 458.
rp::Layout resources_layout() {
    rp::Layout l = frame_layout("Report the Resources File", {1000, 1720, 6000, 7281}, 719, false);
    add_box(l, {0, 260, page_width, 460}, {1500, 3000, 4500});
    add_to_header(l, {
                         heading(50, 310, "Name"),
                         heading(1573, 292, "Type"),
                         heading(1550, 310, ""),
                         heading(3050, 310, "General Purpose"),
                         heading(4550, 310, "Lunch Hour"),
                     });
    // The lunch fields are texts of standard-time digits; the time picture reads them so.
    std::vector<rp::Item> items = {
        rp::field("RES:NAME", "@s20", {50, 50, 1400, 170}),
        rp::field("RES:TYPEOFRESOURCE", "@s20", {1550, 50, 1400, 170}),
        rp::field("RES:GENERALPURPOSE", "@s20", {3050, 50, 1400, 170}),
        rp::field("RES:LUNCHHOURSTART", "@T3-", {4552, 31, 1400, 170}),
        rp::field("RES:LUNCHHOUREND", "@T3-", {4552, 250, 1400, 170}),
    };
    l.details = {band(458, std::move(items), {1500, 3000, 4500}, 50, 448)};
    return l;
}

// --- the listings --------------------------------------------------------------------------

struct ListingFile {
    std::string_view name;
    // A function and not the pointer itself, so the relations variable is read only when a listing
    // is built. Asking for a listing's name does not touch it.
    cl::FileRelations* (*relations)();
    int key;
    const char* step_field;
};

// The last kind leaves the switch and is returned below it, so any value without a case is treated
// as the resources. A new kind needs a case here and in listing_layout, and a place in
// register_listings' loop.
ListingFile listing_file(ListingKind kind) {
    switch (kind) {
    case ListingKind::setups:
        return {"prtsetups", [] { return data::SetupsRelations; }, data::SET_RESOURCE_NAME_SETUPS,
                "SET:RESOURCENAME"};
    case ListingKind::reasons:
        return {"printreasons", [] { return data::ReasonsRelations; }, data::KEY_REASON_KEY,
                "KEY:REASON"};
    case ListingKind::people:
        return {"PrintPeopleProfile", [] { return data::PeopleRelations; }, data::PEO_LASTNAMEKEY,
                "PEO:LASTNAME"};
    case ListingKind::resources:
        break;
    }
    return {"printresources", [] { return data::ResourcesRelations; }, data::RES_RESOURCES,
            "RES:NAME"};
}

class Listing final : public FilteredReport {
public:
    // Delegates so that listing_file is called once and its result can serve several initializers.
    Listing(ui::Window& window, ListingKind kind, std::string filter)
        : Listing(window, kind, listing_file(kind), std::move(filter)) {}

private:
    // The base class is built before named_observer_, so during construction it can do no more
    // than keep the pointer; the observer may be called only once the Listing is complete.
    Listing(ui::Window& window, ListingKind kind, const ListingFile& file, std::string filter)
        : FilteredReport(window, std::string(file.name), *file.relations(), file.key,
                         file.step_field, listing_layout(kind), std::move(filter), &named_observer_)
        , name_(file.name) {
        if (kind == ListingKind::setups) {
            // The setups' related file.
            quick_scan(data::dates_file());
        }
    }

    std::string_view name_;
    // The lambda holds `this`, so a Listing has to stay where it was built. The shared observer is
    // looked up at each call, and an empty one is skipped because calling an empty std::function
    // throws.
    const cl::PreviewedReport::Observer named_observer_ = [this](const rp::Document& document) {
        if (document_observer()) {
            document_observer()(name_, document);
        }
    };
};

// --- setsels -------------------------------------------------------------------------------

ui::WindowDesc setsels_description() {
    ui::WindowDesc d =
        maintenance::child_window(std::string(setsels_window::title), "setsels", 358, 188);
    // Every column is as wide.
    auto left = [](std::string header, std::string picture) {
        return left_column(std::move(header), 80, std::move(picture));
    };
    auto right = [](std::string header, std::string picture) {
        return right_column(std::move(header), 80, std::move(picture));
    };
    // The order has to agree with the numbers in setsels_window: the list is 1, the sheet 2, its
    // tab 3 and the buttons 4 to 7. Adding or moving a control means changing the enum as well.
    d.controls = {
        browse_list({left("Resource Name", "@s30"), right("From Date", "@D02"),
                     right("To Date", "@D02"), right("Daily Start Time", "@T03"),
                     right("Daily End Time", "@T03")})
            .at_(8, 20, 342, 143), // inside the sheet's border, not on it
        ui::sheet({ui::tab("Resources By Name", {})}).at_(4, 4, 350, 162),
        ui::button("Select Data First").at_(39, 170, 102, 14),
        print_report_button("Then Print Report").at_(153, 170, 79, 17),
        ui::button("Close").at_(260, 170, 45, 14),
        ui::button("Help").at_(309, 170, 45, 14),
    };
    return d;
}

} // namespace

// The ListingFile is a temporary, but its name is a view of a string literal, so the result stays
// valid.
std::string_view listing_name(ListingKind kind) {
    return listing_file(kind).name;
}

// Builds a new layout at each call. Its fallback is the same as listing_file's, so name, data and
// layout always belong together.
rp::Layout listing_layout(ListingKind kind) {
    switch (kind) {
    case ListingKind::setups:
        return setups_layout();
    case ListingKind::reasons:
        return reasons_layout();
    case ListingKind::people:
        return people_layout();
    case ListingKind::resources:
        break;
    }
    return resources_layout();
}

// Returns when the report has ended. Listing takes its own copy of the filter, so a later change
// to the caller's string does not reach a running report. An empty filter is passed on as it is.
void run_listing(ListingKind kind, const std::string& filter) {
    run_in_progress_window<Listing>(kind, filter);
}

// Like the three procedures below, it reads the shared filter at the moment of the call, so the
// filter has to be stored there first.
void prtsetups() {
    run_listing(ListingKind::setups, shell::QueryFilterText);
}

void printreasons() {
    run_listing(ListingKind::reasons, shell::QueryFilterText);
}

void PrintPeopleProfile() {
    run_listing(ListingKind::people, shell::QueryFilterText);
}

void printresources() {
    run_listing(ListingKind::resources, shell::QueryFilterText);
}

void setsels() {
    using namespace setsels_window;
    // The second name has to be the one under which register_listings files the setups listing,
    // since the print button finds the listing by it.
    maintenance::QueryBrowseSetup setup =
        report_browse_setup("setsels", "prtsetups",
                            {list, sheet, query_button, print_button, help_button, close_button});
    // Column by column the same headers and pictures as in setsels_description, with the field
    // each shows; change the two lists together.
    setup.list.columns = {{"SET:RESOURCENAME", "Resource Name", "@s30"},
                          {"SET:FROMDATE", "From Date", "@D02"},
                          {"SET:TODATE", "To Date", "@D02"},
                          {"SET:DAILYSTARTTIME", "Daily Start Time", "@T03"},
                          {"SET:DAILYENDTIME", "Daily End Time", "@T03"}};
    // This is also the key that listing_file gives for the setups, so the paper follows the order
    // seen in the browse.
    setup.list.orders = {
        {{data::SET_RESOURCE_NAME_SETUPS, {}}, "SET:RESOURCENAME", "SET:RESOURCENAME"}};
    setup.list.buttons.help = help_button;
    maintenance::run_query_browse(setsels_description(), data::setups_file(),
                                  *data::SetupsRelations, setup);
}

void register_listings() {
    shell::register_procedure("setsels", setsels);
    for (ListingKind kind :
         {ListingKind::setups, ListingKind::reasons, ListingKind::people, ListingKind::resources}) {
        // The kind is captured by value because the handler is called long after the loop variable
        // is gone.
        maintenance::set_listing(listing_name(kind),
                                 [kind](const std::string& filter) { run_listing(kind, filter); });
    }
}

// Replaces the observer for all four listings at once; an empty one switches it off.
void set_listing_document_observer(ListingObserver observer) {
    document_observer() = std::move(observer);
}

} // namespace halvorin::reports
