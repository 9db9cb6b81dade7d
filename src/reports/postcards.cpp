/*
 * Prints appointment slots as two-part post cards and opens the browse in which the slots are
 * selected. For each record PostCards first has build_card fill its CardLines and then lets the
 * base class print the band; the layout's variable items read those same CardLines by reference at
 * print time. The print button's handler and postcards() both go through run_postcards, the first
 * with its own filter and the second with shell::QueryFilterText.
 */
#include "reports/postcards.h"

#include "data/files.h"
#include "data/text.h"
#include "maintenance/query_browse.h"
#include "maintenance/record_form.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/format/utf8.h"
#include "platform/ui/window.h"
#include "reports/listings.h"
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

constexpr std::string_view booked_filter = "dat:lastname >'' ";

PostcardsObserver& document_observer() {
    // Lives as long as the program, so PostCards can give its address to the base class; a later
    // change of observer reaches the same object.
    static PostcardsObserver observer;
    return observer;
}

// Cut (never inside a character) or blank-padded to `width` bytes.
std::string fitted(std::string text, std::size_t width) {
    // The cut comes first and may fall short of the width, so the second resize pads. With a width
    // of 20 and a two-byte character in bytes 20 and 21, the text is cut to 19 bytes and gets one
    // blank.
    text.resize(platform::format::utf8_fit(text, width));
    text.resize(width, ' ');
    return text;
}

// Takes the length from the array type, so trailing blanks are kept and no terminating zero is
// needed.
template <std::size_t N>
std::string whole(const char (&field)[N]) {
    return std::string(field, N);
}

// Empty text counts as blank too, since nothing is found in it.
bool blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

void build_card(const data::Dates& slot, CardLines& card) {
    card.name_line = fitted(std::string(data::clipped(slot.salutation)) + " " +
                                std::string(data::clipped(slot.firstname)) + " " +
                                std::string(data::clipped(slot.lastname)),
                            40);
    // The state and zip code keep their whole widths.
    const std::string city_line =
        std::string(data::clipped(slot.city)) + " " + whole(slot.state) + " " + whole(slot.zipcode);
    // Without a second address line the city line moves up, so the card shows no gap:
    // second_address gets the city, state and zip code, and third_address is all blanks. With one,
    // the city line goes to third_address.
    const bool second_line = !data::is_blank(slot.address2);
    card.second_address = fitted(second_line ? whole(slot.address2) : city_line, 45);
    // A blank reason gives a blank line and not a lone "For: ".
    card.reason_line =
        fitted(data::is_blank(slot.reason) ? std::string() : "For: " + whole(slot.reason), 40);
    card.greeting = fitted(std::string(data::clipped(slot.firstname)) + ",", 20);
    // Counts the calls, so build_card has to run exactly once for each card printed.
    ++card.card_number;
    card.third_address = fitted(second_line ? city_line : std::string(), 35);
}

// The layout keeps a reference to `card` and reads it again for each record, so the card has to
// stay alive, at the same address, for as long as the layout is used.
rp::Layout postcards_layout(const CardLines& card) {
    auto text_of = [&card](std::string CardLines::*line) {
        // The member pointer is captured by value because it is a parameter of text_of and gone
        // once that returns; the card is captured by reference so that its current text is read.
        return [&card, line](const rp::FieldSource&) { return rp::Value{card.*line}; };
    };
    auto number = [&card](const rp::FieldSource&) { return rp::Value{card.card_number}; };
    const rp::Font arial12{"Arial", 12, false};
    // These two refer to a local font, which is fine only because they run while the items are
    // being built and are not stored in the layout.
    auto big = [&arial12](rp::Item item) { return item.with_font(arial12); };
    auto bold = [&arial12](rp::Item item) { return item.with_font(arial12).bold(); };

    rp::Layout l;
    l.job_title = "Post Cards";
    l.default_font = rp::Font{"Arial", 10, false};
    // Seven cards of 1313 take 9191 of the 9344 in height, so the eighth starts a new page.
    l.body = {375, 875, 8427, 9344};
    std::vector<rp::Item> items = {
        // The mailing half.
        big(rp::variable(text_of(&CardLines::name_line), "@s40", {104, 188, 2635, 208})),
        rp::variable(number, "@n-6", {3063, 198}).sized(8),
        big(rp::field("DAT:ADDRESS1", "@s35", {104, 469, 2615, 208})),
        big(rp::variable(text_of(&CardLines::second_address), "@s45", {104, 708})),
        big(rp::variable(text_of(&CardLines::third_address), "@s35", {104, 990, 2656, 208})),
        // The message half.
        bold(rp::variable(text_of(&CardLines::greeting), "@s20", {4281, 63})),
        rp::variable(number, "@n-6", {7365, 83}).sized(8),
        bold(rp::text({4271, 292, 2615, 208}, "You have an appointment on:")),
        bold(rp::field("DAT:DAY", "@s3", {4271, 521})),
        bold(rp::field("DAT:DATE", "@D02", {4656, 521})),
        bold(rp::text({5823, 521}, "At:")),
        bold(rp::field("DAT:TIME", "@t03", {6031, 521})),
        bold(rp::text({4271, 792}, "With:")),
        bold(rp::field("DAT:RESOURCENAME", "@s30", {4792, 792, 2417, 240})),
        bold(rp::variable(text_of(&CardLines::reason_line), "@s40", {4271, 1021, 2885, 240})),
    };
    // Each card keeps with the one before, so the cards fill whole pages.
    l.details = {rp::Band{1313, std::move(items), 1}};
    return l;
}

namespace {

// --- the report ----------------------------------------------------------------------------

// The card variables come first: the layout's items read them.
struct CardVariables {
    CardLines card_;
};

// Base classes are built in the order listed, before any member. As an ordinary member, card_
// would be constructed after FilteredReport had received a layout that refers to it, so it sits in
// a base of its own.
class PostCards final : private CardVariables, public FilteredReport {
public:
    PostCards(ui::Window& window, const std::string& filter)
        // A blank hand-over keeps the booked slots: never a card for an open slot.
        : FilteredReport(window, "postcards", *data::DatesRelations, data::DAT_PEOPLE,
                         "DAT:LASTNAME", postcards_layout(card_),
                         blank(filter) ? std::string(booked_filter) : filter,
                         &document_observer()) {}

    Level setup() override {
        // Assigns into the existing object, so the layout's references stay good while the lines
        // and the card number start afresh for each run.
        card_ = CardLines{};
        return FilteredReport::setup();
    }

protected:
    Level on_record() override {
        // Has to come before the base class's on_record. Otherwise the address and day fields,
        // read straight from the record, would be printed with the name and greeting of the card
        // before.
        build_card(data::dates_record(), card_);
        return FilteredReport::on_record();
    }
};

// --- prepostcards --------------------------------------------------------------------------

ui::WindowDesc prepostcards_description() {
    ui::WindowDesc d = maintenance::child_window(std::string(prepostcards_window::title),
                                                 "prepostcards", 358, 201);
    d.controls = {
        browse_list({left_column("Resource Name", 80, "@s30"), right_column("Date", 56, "@D02"),
                     right_column("Time", 43, "@t03"), left_column("Day", 20, "@s3"),
                     left_column("LASTNAME", 100, "@s25"), left_column("FIRSTNAME", 80, "@s20"),
                     left_column("Company Name", 80, "@s35")})
            .at_(8, 20, 342, 156),
        ui::sheet({ui::tab("", {})}).at_(4, 4, 350, 176),
        ui::button("First Select Records").at_(8, 183, 90, 14),
        print_report_button("Then Print Labels").at_(104, 182, 90, 17),
        ui::button("Help").at_(256, 183, 45, 14),
        ui::button("Close").at_(305, 183, 45, 14),
    };
    return d;
}

} // namespace

// Both ways in pass through here, so the rule for a blank filter, applied in PostCards'
// constructor, holds for both.
void run_postcards(const std::string& filter) {
    run_in_progress_window<PostCards>(filter);
}

void postcards() {
    run_postcards(shell::QueryFilterText);
}

void prepostcards() {
    using namespace prepostcards_window;
    // "postcards" is the name under which register_postcards files the report, and the print
    // button finds it by that name.
    maintenance::QueryBrowseSetup setup =
        report_browse_setup("prepostcards", "postcards",
                            {list, sheet, query_button, print_button, help_button, close_button});
    // The same columns, headers and pictures as in prepostcards_description, in the same order;
    // change the two together.
    setup.list.columns = {{"DAT:RESOURCENAME", "Resource Name", "@s30"},
                          {"DAT:DATE", "Date", "@D02"},
                          {"DAT:TIME", "Time", "@t03"},
                          {"DAT:DAY", "Day", "@s3"},
                          {"DAT:LASTNAME", "LASTNAME", "@s25"},
                          {"DAT:FIRSTNAME", "FIRSTNAME", "@s20"},
                          {"DAT:COMPANYNAME", "Company Name", "@s35"}};
    // PostCards reads by this key as well, so the cards come out in the order of the browse.
    setup.list.orders = {{{data::DAT_PEOPLE, {}}, "DAT:LASTNAME", "DAT:LASTNAME"}};
    setup.list.filter = std::string(postcards_browse_filter);
    // The query covers more than the list shows: the reason and the identity number can be
    // searched but have no column.
    setup.list.query.fields = {{"UPPER(Dat:ResourceName)", "Resource Name"},
                               {"UPPER(Dat:Date)", "Date", "@D1"},
                               {"UPPER(Dat:Time)", "Time", "@T1"},
                               {"UPPER(Dat:LastName)", "Last Name", "@s20"},
                               {"UPPER(Dat:FirstName)", "First Name"},
                               {"UPPER(Dat:CompanyName)", "Company Name"},
                               {"UPPER(Dat:Reason)", "Reason"},
                               {"UPPER(Dat:IDNUM)", "ID Number"}};
    // The help button opens its own topic, not the window's.
    setup.help_button = help_button;
    setup.help_topic = std::string(help_button_topic);
    maintenance::run_query_browse(prepostcards_description(), data::dates_file(),
                                  *data::DatesRelations, setup);
}

void register_postcards() {
    shell::register_procedure("prepostcards", prepostcards);
    maintenance::set_listing("postcards", run_postcards);
}

void set_postcards_document_observer(PostcardsObserver observer) {
    document_observer() = std::move(observer);
}

} // namespace halvorin::reports
