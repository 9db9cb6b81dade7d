// The daily schedules over a real slots file in a temporary working folder, driven as an
// operator would: a date typed into the date window, the progress window ticking, the pages
// the preview is given.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/report/render.h"
#include "platform/ui/testing/driver.h"
#include "report_fixture.h"
#include "reports/daily_schedules.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace fmt = platform::format;
namespace rp = platform::report;
namespace ui = platform::ui;
using classlib_test::WorkFolder;
using ui::testing::Driver;
using namespace reports::date_window;
using namespace reports_test;

// The expected header texts "12/18/2026" and "Fri" below belong to this date, so they change with
// it.
const fmt::DaySerial day = fmt::date_from_mdy(12, 18, 2026); // a Friday

struct Slot {
    std::string resource;
    fmt::DaySerial date = day; // 0: the date left blank
    int hour = 9;
    int minute = 0;
    std::string last;
    std::string first;
    std::string kept = "N";
    std::string reason;
    std::string holiday;
    int duration = 30;
    std::string acct;
    std::string ssn;
    std::string day_phone;
    std::string evening_phone;
};

Slot slot(std::string resource, fmt::DaySerial date, int hour, int minute, std::string last,
          std::string first) {
    // Sets what most slots differ in and leaves the rest at the defaults, such as not kept and 30
    // minutes long; tests overwrite single fields afterwards.
    Slot s;
    s.resource = std::move(resource);
    s.date = date;
    s.hour = hour;
    s.minute = minute;
    s.last = std::move(last);
    s.first = std::move(first);
    return s;
}

// Cut to three letters, the form the header is expected to print.
std::string day_name(fmt::DaySerial d) {
    return std::string(fmt::weekday_abbreviation(fmt::weekday_of(d))).substr(0, 3);
}

void add_slots(const std::vector<Slot>& list) {
    platform::db::File& file = data::dates_file();
    // Opens and closes the file itself, so tests call it before a report runs and the report then
    // opens the file on its own. Repeated calls add to what is there.
    ASSERT_TRUE(file.open());
    for (const Slot& s : list) {
        // The file has one record buffer, so without clearing, a slot with a blank date would keep
        // the date and day of the slot written before it.
        file.clear_record();
        auto& r = file.record_as<data::Dates>();
        data::assign(r.resourcename, s.resource);
        if (s.date != 0) {
            data::assign_digits(r.date, s.date);
            data::assign(r.day, day_name(s.date));
        }
        r.time = fmt::time_from_hms(s.hour, s.minute);
        data::assign(r.lastname, s.last);
        data::assign(r.firstname, s.first);
        data::assign(r.keptappt, s.kept);
        data::assign(r.reason, s.reason);
        data::assign(r.holiday, s.holiday);
        data::assign(r.acctnum, s.acct);
        data::assign(r.ssnum, s.ssn);
        data::assign(r.dayphone, s.day_phone);
        data::assign(r.evephone, s.evening_phone);
        // A slot counts as booked when it has a last name, so open slots, lunch and holidays need
        // nothing more than an empty name.
        data::assign(r.booked, s.last.empty() ? "" : "Y");
        r.duration = fmt::time_from_hms(0, s.duration);
        ASSERT_TRUE(file.add()) << s.resource << " " << s.last;
    }
    ASSERT_TRUE(file.close());
}

// `count` booked slots of one resource, a minute apart from 8:00, last names
// "<resource> 1", "<resource> 2" ...
std::vector<Slot> booked(const std::string& resource, int count, fmt::DaySerial date = day) {
    std::vector<Slot> out;
    // Minutes carry over into hours: slot 76 (i = 75) is at 9:15 and slot 300 (i = 299) at 12:59.
    // Times are distinct for one resource, so the printing order is the numbering order.
    for (int i = 0; i < count; ++i) {
        Slot s;
        s.resource = resource;
        s.date = date;
        s.hour = 8 + i / 60;
        s.minute = i % 60;
        s.last = resource + " " + std::to_string(i + 1);
        s.first = "First";
        out.push_back(s);
    }
    return out;
}

std::string date_text(fmt::DaySerial d) {
    const auto c = fmt::civil_from_serial(d);
    char buffer[16];
    // The year is cast to match the %lld in the format. A date such as 12/18/2026 takes ten
    // characters plus the terminator, which the buffer holds.
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04lld", c.month, c.day,
                  static_cast<long long>(c.year));
    return buffer;
}

// Matches the exact top left corner and returns the first item found, or null. The pointer leads
// into the page, so it may not outlive it.
const rp::PageItem* item_at(const rp::Page& page, int x, int y) {
    for (const rp::PageItem& item : page.items) {
        if (item.rect.x == x && item.rect.y == y) {
            return &item;
        }
    }
    return nullptr;
}

// The texts of a page's items at a place of the detail band: one per printed slot.
std::vector<std::string> column(const rp::Page& page, int band_x, int band_y, int band_height) {
    std::vector<std::string> out;
    std::vector<std::pair<int, std::string>> found;
    for (const rp::PageItem& item : page.items) {
        // The body starts at (1000, 2083) on the page, so subtracting gives places within the
        // detail bands. Bands repeat at a fixed height: in the full form the last name at y 63
        // appears again at 511, 959 and so on, which the remainder test picks out.
        const int x = item.rect.x - 1000;
        const int y = item.rect.y - 2083;
        if (x == band_x && y >= 0 && (y - band_y) % band_height == 0 &&
            item.kind != rp::ItemKind::Line && item.kind != rp::ItemKind::Box) {
            found.emplace_back(y, item.text);
        }
    }
    // Sorting by height gives the order on paper, whatever order the items were added in.
    std::sort(found.begin(), found.end());
    for (auto& f : found) {
        out.push_back(f.second);
    }
    return out;
}

// Header texts: the page header lies at (1000, 1000).
std::string header_text(const rp::Page& page, int x, int y) {
    const rp::PageItem* item = item_at(page, 1000 + x, 1000 + y);
    return item ? item->text : std::string("<none>");
}

std::string footer_text(const rp::Page& page) {
    // The footer begins at 9000, where the body ends: 2083 + 6917.
    const rp::PageItem* item = item_at(page, 1000 + 5250, 9000 + 31);
    return item ? item->text : std::string("<none>");
}

// "Page    3": the footer's picture keeps room for four digits.
std::string page_text(int number) {
    std::string digits = std::to_string(number);
    // Works for numbers of up to four digits, since the padding is 4 minus the number of digits.
    return "Page " + std::string(4 - digits.size(), ' ') + digits;
}

// Positions are relative to their band, not to the page; header_text and column add the band's
// origin. With a table for each form, the same checks run on both.
struct FormPlaces {
    const char* name;
    std::string_view title;
    int resource_x, resource_y; // in the header
    int date_x, date_y;
    int day_x, day_y;
    int last_x, last_y; // in the detail band
    int band_height;
    int per_page; // detail bands that fit the body
};

// The body is 6917 high. 15 bands of 448 take 6720 and a sixteenth would need 7168, so 15 is the
// full page here. The short form below fits 26 bands of 260 (6760) where 27 would need 7020.
const FormPlaces full_form{
    "full form", reports::full_form_title, 3604, 10, 63, 21, 917, 10, 1740, 63, 448, 15};
const FormPlaces short_form{
    "short form", reports::short_form_title, 3594, 406, 73, 417, 896, 396, 1052, 31, 260, 26};

class DailySchedules : public ReportTest<> {
protected:
    void SetUp() override {
        reports_test::start_program();
        ASSERT_TRUE(data::dates_file().create());
        // Collects the finished documents so that tests can look at pages directly. The callback
        // captures the fixture, so TearDown replaces it with an empty one before the fixture is
        // gone.
        reports::set_daily_document_observer(
            [this](const rp::Document& d) { documents.push_back(d); });
    }

    void TearDown() override {
        reports::set_daily_document_observer({});
        reports_test::stop_program();
    }

    // Opens a date window on a program thread, as the Reports menu does.
    ui::testing::WindowProbe open(const FormPlaces& form) {
        // The title decides which procedure runs, and the same title then finds the window that
        // opened.
        if (form.title == reports::full_form_title) {
            driver.start([] { reports::askdate(); }, 25000);
        } else {
            driver.start([] { reports::ShortForm(); }, 25000);
        }
        driver.run();
        return driver.window(form.title);
    }

    void close_preview() {
        ASSERT_TRUE(driver.has_window(cl::preview_title));
        driver.window(cl::preview_title).press(cl::preview::close);
    }

    // Types the date, runs the report to its end and leaves the preview; the document shown.
    std::optional<rp::Document> print_date(ui::testing::WindowProbe& w, const std::string& date) {
        // The count before the run tells a new document from one left by an earlier run. When
        // nothing was printed the result is empty and the message box, if there is one, is left
        // for the caller to answer.
        const std::size_t before = documents.size();
        w.type(date_entry, date);
        tick_to_end();
        if (driver.has_window(cl::preview_title)) {
            close_preview();
        }
        if (documents.size() == before) {
            return std::nullopt;
        }
        return documents.back();
    }
};

TEST_F(DailySchedules, OnlySlotsBookedOnTheDatePrint) {
    // One slot that must print, then one of each kind that must not: the neighbouring days, an
    // open slot, a lunch, a holiday and a booked slot without a date. The holiday is in another
    // room, so printing it would also add a second page.
    Slot on_date = slot("Dr. Alvarez", day, 9, 0, "Booked", "Bea");
    on_date.reason = "Annual checkup";
    on_date.acct = "AC-1001";
    on_date.ssn = "123-45-6789";
    on_date.day_phone = "(555)123-4567";
    on_date.evening_phone = "(555)765-4321";
    Slot day_before = slot("Dr. Alvarez", day - 1, 10, 0, "DayBefore", "Dan");
    Slot day_after = slot("Dr. Alvarez", day + 1, 10, 0, "DayAfter", "Dora");
    Slot open_slot = slot("Dr. Alvarez", day, 10, 0, "", "");
    Slot lunch = slot("Dr. Alvarez", day, 12, 0, "", "");
    lunch.duration = 0;
    Slot holiday = slot("Room 2", day, 8, 0, "", "");
    holiday.holiday = "Y";
    Slot no_date = slot("Dr. Alvarez", 0, 11, 0, "NoDate", "Ned");
    add_slots({day_before, open_slot, on_date, lunch, holiday, day_after, no_date});

    // Both forms read the same slots. The loop prints one document for each, so documents[0] is
    // the full form and documents[1] the short one in the checks after it.
    for (const FormPlaces* form : {&full_form, &short_form}) {
        SCOPED_TRACE(form->name);
        auto w = open(*form);
        auto doc = print_date(w, date_text(day));
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->title, "Daily Schedules");
        ASSERT_EQ(doc->pages.size(), 1u);
        const rp::Page& page = doc->pages[0];
        EXPECT_EQ(column(page, form->last_x, form->last_y, form->band_height),
                  std::vector<std::string>{"Booked"});
        EXPECT_EQ(header_text(page, form->resource_x, form->resource_y), "Dr. Alvarez");
        EXPECT_EQ(header_text(page, form->date_x, form->date_y), "12/18/2026");
        EXPECT_EQ(header_text(page, form->day_x, form->day_y), "Fri");
        EXPECT_EQ(footer_text(page), page_text(1));
        // The entry is blank again and the window waits for the next date.
        EXPECT_TRUE(w.is_open());
        EXPECT_EQ(w.text(date_entry), "");
        // The global report date must be back to zero as soon as the report ends, not first when
        // the window closes.
        EXPECT_EQ(shell::FltDates, 0);
        w.press(close_button);
        EXPECT_FALSE(driver.has_window(form->title));
    }

    // The full form's columns of the slot.
    const rp::Page& page = documents[0].pages[0];
    // Looks within the first detail band, which starts at the top of the body, so the places are
    // those of the form's design.
    auto detail = [&](int x, int y) {
        const rp::PageItem* item = item_at(page, 1000 + x, 2083 + y);
        return item ? item->text : std::string("<none>");
    };
    EXPECT_EQ(detail(83, 31), "09:00AM");
    EXPECT_EQ(detail(83, 219), "Annual checkup");
    EXPECT_EQ(detail(1740, 250), "Bea");
    EXPECT_EQ(detail(3073, 31), "AC-1001");
    EXPECT_EQ(detail(3146, 208), "123-45-6789");
    EXPECT_EQ(detail(4615, 31), "(555)123-4567");
    EXPECT_EQ(detail(4615, 219), "(555)765-4321");
    // The short form: time and names.
    const rp::Page& brief = documents[1].pages[0];
    const rp::PageItem* time = item_at(brief, 1000 + 52, 2083 + 31);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text, "09:00AM");
    const rp::PageItem* first = item_at(brief, 1000 + 2333, 2083 + 31);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "Bea");
}

TEST_F(DailySchedules, ABlankOrUnreadableDateFindsNothing) {
    // A booked slot whose date is blank must not pass for date 0.
    add_slots({slot("Dr. Alvarez", 0, 11, 0, "NoDate", "Ned"),
               slot("Dr. Alvarez", day, 9, 0, "Booked", "Bea")});
    struct Case {
        const char* name;
        const FormPlaces* form;
        std::string typed;
    };
    for (const Case& c :
         {Case{"blank, full", &full_form, ""}, Case{"blank, short", &short_form, ""},
          Case{"no date, full", &full_form, "13/45/2026"},
          Case{"not a date, short", &short_form, "soon"}}) {
        SCOPED_TRACE(c.name);
        auto w = open(*c.form);
        // Enter accepts the entry also when nothing was typed.
        w.type_enter(date_entry, c.typed);
        tick_to_end();
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "No Records");
        EXPECT_EQ(driver.box()->text, "There are no records available to process.");
        // The box must be answered before anything else can be done with the window. The valid
        // date afterwards shows that the failed run left no state behind.
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.has_window(cl::preview_title));
        EXPECT_FALSE(driver.has_window(progress_title));
        EXPECT_EQ(shell::FltDates, 0);
        EXPECT_EQ(w.text(date_entry), "");
        // The window takes the next date.
        auto doc = print_date(w, date_text(day));
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->pages.size(), 1u);
        EXPECT_EQ(column(doc->pages[0], c.form->last_x, c.form->last_y, c.form->band_height),
                  std::vector<std::string>{"Booked"});
        w.press(close_button);
    }
    // One document for each of the four cases, from the valid date. The runs without records must
    // not publish an empty one.
    EXPECT_TRUE(documents.size() == 4u);
}

TEST_F(DailySchedules, EachResourceOnItsOwnPagesNumberedThroughTheReport) {
    // Written out of order; printed by resource name, then time.
    std::vector<Slot> list;
    for (const char* resource : {"Gamma", "Alpha", "Beta"}) {
        auto some = booked(resource, 3);
        // Times are reversed within a resource and the resources come as Gamma, Alpha, Beta, so a
        // report that printed in record order would fail on both counts.
        std::reverse(some.begin(), some.end());
        list.insert(list.end(), some.begin(), some.end());
    }
    add_slots(list);
    for (const FormPlaces* form : {&full_form, &short_form}) {
        SCOPED_TRACE(form->name);
        auto w = open(*form);
        auto doc = print_date(w, date_text(day));
        ASSERT_TRUE(doc);
        // Three slots would easily fit together on one page, so three pages mean that a change of
        // resource starts a new one. The page number goes on from 1 to 3 and does not start again.
        ASSERT_EQ(doc->pages.size(), 3u);
        const char* names[] = {"Alpha", "Beta", "Gamma"};
        for (int p = 0; p < 3; ++p) {
            const rp::Page& page = doc->pages[static_cast<std::size_t>(p)];
            const std::string name = names[p];
            EXPECT_EQ(page.number, p + 1);
            EXPECT_EQ(footer_text(page), page_text(p + 1));
            EXPECT_EQ(header_text(page, form->resource_x, form->resource_y), name);
            EXPECT_EQ(column(page, form->last_x, form->last_y, form->band_height),
                      (std::vector<std::string>{name + " 1", name + " 2", name + " 3"}));
        }
        w.press(close_button);
    }
}

TEST_F(DailySchedules, LongResourcesContinueUnderTheirHeaderWithoutBlankPages) {
    for (const FormPlaces* form : {&full_form, &short_form}) {
        SCOPED_TRACE(form->name);
        // The number of slots depends on the form, so the second round starts with a newly created
        // file. It is closed everywhere first, because reports and tests share the same file
        // object.
        data::dates_file().close_all();
        ASSERT_TRUE(data::dates_file().create());
        const int n = form->per_page;
        // Alpha fills its page exactly, Beta runs over onto a second page, Gamma (the last)
        // fills its page exactly.
        std::vector<Slot> list = booked("Alpha", n);
        // For the full form this makes 15, 18 and 15 slots, for the short form 26, 29 and 26. A
        // page filled exactly is the case where a page break that comes too early or twice would
        // add an empty page.
        auto beta = booked("Beta", n + 3);
        auto gamma = booked("Gamma", n);
        list.insert(list.end(), beta.begin(), beta.end());
        list.insert(list.end(), gamma.begin(), gamma.end());
        add_slots(list);

        auto w = open(*form);
        w.type(date_entry, date_text(day));
        // The bar moves by resource name while the pass runs.
        driver.tick();
        ASSERT_TRUE(driver.has_window(progress_title));
        auto progress = driver.window(progress_title);
        // The first ticks may pass before the bar moves, so a few more are allowed, but not so
        // many that the report could finish unnoticed: the preview must still be closed
        // afterwards.
        for (int i = 0; i < 5 && progress.value(cl::progress::bar) == 0; ++i) {
            driver.tick();
        }
        ASSERT_FALSE(driver.has_window(cl::preview_title));
        EXPECT_GT(progress.value(cl::progress::bar), 0);
        EXPECT_LT(progress.value(cl::progress::bar), 100);
        EXPECT_EQ(progress.text(cl::progress::upper), "");
        const std::string lower = progress.text(cl::progress::lower);
        EXPECT_NE(lower.find("% Completed"), std::string::npos) << lower;
        tick_to_end();
        close_preview();
        ASSERT_FALSE(documents.empty());
        const rp::Document* doc = &documents.back();
        ASSERT_EQ(doc->pages.size(), 4u);
        // Four pages with these counts rule out a blank page after Alpha and after the last slot
        // of Gamma. For the full form the third page holds Beta 16 to Beta 18.
        const std::vector<std::pair<std::string, int>> expected = {
            {"Alpha", n}, {"Beta", n}, {"Beta", 3}, {"Gamma", n}};
        // Counts on from the first Beta page to the second, so a slot lost or printed twice at the
        // page break is noticed.
        int beta_seen = 0;
        for (std::size_t p = 0; p < expected.size(); ++p) {
            SCOPED_TRACE(p + 1);
            const rp::Page& page = doc->pages[p];
            EXPECT_EQ(page.number, static_cast<int>(p) + 1);
            EXPECT_EQ(footer_text(page), page_text(p + 1));
            const auto& [name, rows] = expected[p];
            EXPECT_EQ(header_text(page, form->resource_x, form->resource_y), name);
            auto lasts = column(page, form->last_x, form->last_y, form->band_height);
            ASSERT_EQ(static_cast<int>(lasts.size()), rows);
            for (int r = 0; r < rows; ++r) {
                const int number = name == "Beta" ? ++beta_seen : r + 1;
                EXPECT_EQ(lasts[static_cast<std::size_t>(r)], name + " " + std::to_string(number));
            }
            // Nothing printed below the body.
            for (const rp::PageItem& item : page.items) {
                // Only items that start in the body are measured. Their lower edge may reach 9000,
                // where the footer begins; a negative height counts as zero.
                if (item.rect.y >= 2083 && item.rect.y < 9000) {
                    EXPECT_LE(item.rect.y + std::max(0, item.rect.height), 2083 + 6917);
                }
            }
        }
        w.press(close_button);
    }
}

TEST_F(DailySchedules, ReportDateIsZeroAfterEveryEnd) {
    // 300 slots keep the pass busy for more than one tick, so there is a running report to cancel
    // further down.
    add_slots(booked("Alpha", 300));
    for (const FormPlaces* form : {&full_form, &short_form}) {
        SCOPED_TRACE(form->name);
        auto w = open(*form);

        // Completed.
        auto doc = print_date(w, date_text(day));
        ASSERT_TRUE(doc);
        EXPECT_EQ(shell::FltDates, 0);

        // Cancelled while the pass runs.
        w.type(date_entry, date_text(day));
        ASSERT_TRUE(driver.has_window(progress_title));
        driver.tick();
        ASSERT_TRUE(driver.has_window(progress_title));
        // The date must be set while the report runs; otherwise the zero after the cancel would
        // prove nothing.
        EXPECT_EQ(shell::FltDates, day);
        driver.window(progress_title).press(cl::progress::cancel);
        EXPECT_FALSE(driver.has_window(progress_title));
        EXPECT_FALSE(driver.has_window(cl::preview_title));
        EXPECT_EQ(shell::FltDates, 0);

        // Nothing on the date.
        w.type(date_entry, date_text(day + 7));
        tick_to_end();
        ASSERT_TRUE(driver.box());
        driver.answer(ui::buttons::ok);
        EXPECT_EQ(shell::FltDates, 0);

        // Close.
        shell::FltDates = day;
        w.press(close_button);
        EXPECT_FALSE(driver.has_window(form->title));
        EXPECT_EQ(shell::FltDates, 0);
    }
}

TEST_F(DailySchedules, ARunningReportKeepsItsDate) {
    const fmt::DaySerial other_day = day + 3;
    // Two calls are needed for two days, since booked gives one date to its whole list. The 300
    // slots keep the first report running while the second one starts and ends.
    add_slots(booked("Alpha", 300));
    add_slots(booked("Beta", 2, other_day));

    auto full = open(full_form);
    full.type(date_entry, date_text(day));
    ASSERT_TRUE(driver.has_window(progress_title));
    driver.tick(); // the first slice of the day

    // Another date window prints another day to its end meanwhile, and is closed.
    auto brief = open(short_form);
    auto other = print_date(brief, date_text(other_day));
    ASSERT_TRUE(other);
    ASSERT_EQ(other->pages.size(), 1u);
    EXPECT_EQ(header_text(other->pages[0], short_form.resource_x, short_form.resource_y), "Beta");
    brief.press(close_button);
    EXPECT_EQ(shell::FltDates, 0);

    // The first report still prints its own day, all of it.
    ASSERT_TRUE(driver.has_window(progress_title));
    tick_to_end();
    close_preview();
    // Documents are in the order the reports finished: the short form first, then the full form
    // that was started before it.
    ASSERT_EQ(documents.size(), 2u);
    const rp::Document& doc = documents[1];
    int rows = 0;
    for (const rp::Page& page : doc.pages) {
        EXPECT_EQ(header_text(page, full_form.resource_x, full_form.resource_y), "Alpha");
        EXPECT_EQ(header_text(page, full_form.date_x, full_form.date_y), "12/18/2026");
        rows += static_cast<int>(
            column(page, full_form.last_x, full_form.last_y, full_form.band_height).size());
    }
    EXPECT_EQ(rows, 300);
    EXPECT_EQ(doc.pages.size(), 20u); // 15 a page
}

// Drops the slots file's resource key behind the program's back, as a damaged file has it.
void drop_resource_key() {
    // The program must let go of the file first, so that its next open looks at the file as it is
    // after the change.
    data::dates_file().close_all();
    sqlite3* db = nullptr;
    // The name is relative and is found because the tests run in their temporary working folder.
    ASSERT_EQ(sqlite3_open("dates.tps", &db), SQLITE_OK);
    char* error = nullptr;
    // An expectation and not an assertion, so the message is freed and the connection closed even
    // when the statement fails. sqlite3_free accepts a null pointer, so the call is right after
    // success as well.
    EXPECT_EQ(sqlite3_exec(db, "DROP INDEX \"DAT_RESOURCES\"", nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST_F(DailySchedules, OnlyTheFullFormRebuildsTheResourceKey) {
    add_slots(booked("Alpha", 2));

    // The full form rebuilds the key before its report opens the file: no complaint.
    drop_resource_key();
    auto w = open(full_form);
    auto doc = print_date(w, date_text(day));
    EXPECT_FALSE(driver.box());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pages.size(), 1u);
    w.press(close_button);

    // The short form runs on the file as it is: the file objects find the key missing.
    drop_resource_key();
    auto s = open(short_form);
    s.type(date_entry, date_text(day));
    // The box is there before the first tick, so the missing key is noticed when the file is
    // opened. Answering it lets the report go on to its preview, without the key having been
    // rebuilt.
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Invalid Key");
    driver.answer(ui::buttons::ok);
    tick_to_end();
    EXPECT_TRUE(driver.has_window(cl::preview_title));
    close_preview();
    s.press(close_button);
}

TEST_F(DailySchedules, KeptApptTickedOnlyForY) {
    std::vector<Slot> list = booked("Alpha", 4);
    // Just the capital letter ticks the box; a blank and a small "y" count as not kept.
    const char* kept[] = {"Y", "N", "", "y"};
    for (int i = 0; i < 4; ++i) {
        list[static_cast<std::size_t>(i)].kept = kept[i];
    }
    add_slots(list);
    auto w = open(short_form);
    auto doc = print_date(w, date_text(day));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pages.size(), 1u);
    // The boxes are collected in the order of the page's items, one for each slot, so their number
    // is checked together with their state.
    std::vector<bool> ticks;
    for (const rp::PageItem& item : doc->pages[0].items) {
        if (item.kind == rp::ItemKind::CheckBox) {
            EXPECT_EQ(item.text, "Kept Appt");
            ticks.push_back(item.checked);
        }
    }
    EXPECT_EQ(ticks, (std::vector<bool>{true, false, false, false}));
}

TEST_F(DailySchedules, DateWindowsAsRegisteredAndTheirButtons) {
    // Written to the working folder, so the Help button has a topic to open and the test needs no
    // installed help.
    std::ofstream("halvorin.hlp")
        << "<html><body><a name=\"Select Date for Daily Schedule Report\"></a>"
           "<h2>Select Date for Daily Schedule Report</h2><p>Type the date.</p></body></html>";
    ui::set_help_file("halvorin.hlp");
    // The registry belongs to the whole program. Emptying it first makes sure the two names come
    // from register_daily_reports, and emptying it at the end keeps them from other tests.
    shell::clear_procedures();
    reports::register_daily_reports();
    EXPECT_TRUE(shell::procedure_registered("askdate"));
    EXPECT_TRUE(shell::procedure_registered("shortform"));

    driver.start([] { shell::run_procedure("askdate"); }, 25000);
    driver.run();
    auto w = driver.window(reports::full_form_title);
    // The focus starts on OK and not on the entry, and pressing OK starts nothing: it is accepting
    // the entry that runs the report.
    EXPECT_EQ(w.focused(), ok_button);
    EXPECT_EQ(w.text(date_prompt), "Enter Date:");
    EXPECT_EQ(w.text(first_text), "After finishing the report");
    EXPECT_EQ(w.text(second_text), "use Close button to exit this window.");
    // OK has no action of its own.
    w.press(ok_button);
    EXPECT_TRUE(w.is_open());
    EXPECT_FALSE(driver.has_window(progress_title));
    // The full form's window has no Help button; the short form's has one, tested below.
    EXPECT_EQ(w.find("Help"), 0);
    driver.screenshot("daily-askdate");
    w.press(close_button);

    // The name is checked as "shortform" above and run as "ShortForm" here, so both spellings must
    // reach the same procedure.
    driver.start([] { shell::run_procedure("ShortForm"); }, 25000);
    driver.run();
    auto s = driver.window(reports::short_form_title);
    EXPECT_EQ(s.text(first_text), "(After finishing the report");
    EXPECT_EQ(s.text(second_text), "use Close button to close this window.)");
    s.press(help_button);
    EXPECT_TRUE(driver.help_showing());
    EXPECT_EQ(driver.help_topic(), reports::short_form_help_topic);
    EXPECT_TRUE(s.is_open());
    s.press(close_button);
    EXPECT_FALSE(driver.has_window(reports::short_form_title));
    shell::clear_procedures();
}

// A day an office would pin on the wall, as PDF (and PNG pictures of its pages) in the test
// output folder.
TEST_F(DailySchedules, ADaysScheduleAsPdf) {
    std::vector<Slot> list;
    struct Booking {
        const char* resource;
        int hour, minute;
        const char* last;
        const char* first;
        const char* reason;
        const char* acct;
        const char* ssn;
        const char* phone;
        const char* evening;
        const char* kept;
    };
    // Five, two and one bookings for three resources, which gives three pages. Some evening phones
    // are blank and both values of the kept mark occur, so the pictures show these cases too.
    const Booking bookings[] = {
        {"Dr. Maria Alvarez", 8, 30, "Henderson", "Paul", "Annual physical", "AC-10231",
         "123-45-6789", "(555)201-3344", "(555)201-9988", "Y"},
        {"Dr. Maria Alvarez", 9, 0, "Okafor", "Grace", "Blood pressure check", "AC-10417",
         "234-56-7890", "(555)310-4421", "", "Y"},
        {"Dr. Maria Alvarez", 9, 30, "Lindqvist", "Erik", "Follow-up visit", "AC-10502",
         "345-67-8901", "(555)412-7781", "(555)412-0032", "N"},
        {"Dr. Maria Alvarez", 11, 0, "Nakamura", "Yuki", "Vaccination", "AC-10588", "456-78-9012",
         "(555)515-6120", "(555)515-6121", "Y"},
        {"Dr. Maria Alvarez", 14, 15, "O'Brien", "Sean", "Lab results review", "AC-10644",
         "567-89-0123", "(555)620-1187", "", "N"},
        {"Physical Therapy Room", 10, 0, "Castillo", "Rosa", "Knee rehabilitation", "AC-20110",
         "678-90-1234", "(555)733-2290", "(555)733-2291", "Y"},
        {"Physical Therapy Room", 13, 0, "Fischer", "Hans", "Back exercises", "AC-20133",
         "789-01-2345", "(555)844-5567", "", "Y"},
        {"X-Ray Suite", 15, 45, "Dubois", "Claire", "Chest X-ray", "AC-30021", "890-12-3456",
         "(555)955-1010", "(555)955-2020", "N"},
    };
    for (const Booking& b : bookings) {
        Slot s = slot(b.resource, day, b.hour, b.minute, b.last, b.first);
        s.reason = b.reason;
        s.acct = b.acct;
        s.ssn = b.ssn;
        s.day_phone = b.phone;
        s.evening_phone = b.evening;
        s.kept = b.kept;
        list.push_back(s);
    }
    // Has no name and so must not print. It falls in the middle of the first resource's day, where
    // a gap would be easy to see in the pictures.
    list.push_back(slot("Dr. Maria Alvarez", day, 12, 0, "", "")); // lunch
    add_slots(list);

    // Without the variable the output goes to the current folder. create_directories does nothing
    // when the folder is already there, so repeated runs write to the same place.
    const char* out = std::getenv("HALVORIN_TEST_OUTPUT");
    const std::filesystem::path folder_out = out ? out : ".";
    std::filesystem::create_directories(folder_out);
    for (const FormPlaces* form : {&full_form, &short_form}) {
        SCOPED_TRACE(form->name);
        auto w = open(*form);
        w.type(date_entry, date_text(day));
        tick_to_end();
        ASSERT_TRUE(driver.has_window(cl::preview_title));
        // Taken while the preview is still open, since the next call closes it.
        driver.screenshot(std::string("daily-preview-") + (form == &full_form ? "full" : "short"));
        close_preview();
        w.press(close_button);
        // The reference is used only within this round; the next report adds to the list and could
        // move its elements.
        const rp::Document& doc = documents.back();
        ASSERT_EQ(doc.pages.size(), 3u);
        const std::string name =
            form == &full_form ? "daily-schedule-full" : "daily-schedule-short";
        const auto pdf = folder_out / (name + ".pdf");
        ASSERT_TRUE(rp::write_pdf(doc, QString::fromStdString(pdf.string())));
        // A rough check that the PDF has content. What the pages say is checked by the other
        // tests, and these files are there to be looked at.
        EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
        for (std::size_t p = 0; p < doc.pages.size(); ++p) {
            QImage image = rp::render_image(doc.pages[p], doc.paper, 100);
            ASSERT_FALSE(image.isNull());
            image.save(QString::fromStdString(
                (folder_out / (name + "-" + std::to_string(p + 1) + ".png")).string()));
        }
    }
}

} // namespace
