// The schedule export over a real slots file in a temporary working folder, driven as an
// operator would: "Export File" pressed, the progress window ticking, the bytes of
// "appts.csv" read back.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/db/csv.h"
#include "platform/db/file.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "report_fixture.h"
#include "reports/schedule_export.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace fmt = platform::format;
namespace ui = platform::ui;
using classlib_test::WorkFolder;
using ui::testing::Driver;
using namespace reports::export_window;
using reports_test::ManualTimers;

// The day the fixture pins the clock to, a Tuesday. Cases place slots around it: `today - 1` is
// already past for the export, and `today + 15` is written as " 1/20/1999" with the weekday "Wed".
const fmt::DaySerial today = fmt::date_from_mdy(1, 5, 1999);

// Reads in binary, so CR LF pairs come back exactly as they lie on disk. A file that does not
// exist gives an empty string, the same as an empty file, so a test that must tell the two apart
// also asks `folder.has()`.
std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream is closed when the function returns, so the export
// started next finds the bytes on disk.
void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The defaults describe an open slot: today at 8:00 in "Room 2", half an hour long, with nobody's
// name in it. An empty `last` is what makes a slot open, since fill() derives the booked mark from
// it.
struct Slot {
    std::string resource = "Room 2";
    fmt::DaySerial date = today; // 0: blank
    int hour = 8, minute = 0;
    std::string last, first;
    int duration = 30; // minutes
    std::string holiday;
};

// A name turns the default slot into a booked one. Passing 0 as the date gives a booked slot whose
// date stays blank.
Slot booked(std::string last, fmt::DaySerial date = today) {
    Slot s;
    s.last = std::move(last);
    s.first = "Lou";
    s.date = date;
    return s;
}

// Expects a record that has just been cleared: it leaves the fields `Slot` does not know
// untouched, and with a zero date it also skips the date and the weekday.
void fill(data::Dates& r, const Slot& s) {
    data::assign(r.resourcename, s.resource);
    if (s.date != 0) {
        data::assign_digits(r.date, s.date);
        data::assign(r.day, std::string(fmt::weekday_abbreviation(fmt::weekday_of(s.date))));
    }
    r.time = fmt::time_from_hms(s.hour, s.minute);
    data::assign(r.lastname, s.last);
    data::assign(r.firstname, s.first);
    data::assign(r.holiday, s.holiday);
    data::assign(r.booked, s.last.empty() ? "" : "Y");
    // Minutes are split into hours and minutes, so 90 becomes 1:30. Zero bypasses the conversion
    // because a raw 0 is the value the export writes as an empty field.
    r.duration = s.duration ? fmt::time_from_hms(s.duration / 60, s.duration % 60) : 0;
}

// The fields of one line as the file holds them (quotes kept, doubled marks as written).
std::vector<std::string> split_line(const std::string& line) {
    // Starting with one empty field makes the count one more than the number of separators: 23
    // commas outside quotation marks give 24 fields.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            // A doubled mark flips the state twice and so leaves it unchanged. In "O""Neil" the
            // state goes on, off, on, off, and a comma after the last mark separates again. The
            // mark itself is still appended below.
            quoted = !quoted;
        }
        // A comma between quotation marks falls through to the next branch and stays part of its
        // field, so "Checkup, annual" remains one field.
        if (c == ',' && !quoted) {
            out.emplace_back();
        } else if (c != '\r' && c != '\n') {
            out.back() += c;
        }
    }
    return out;
}

// Only CR LF ends a line. An empty text gives no lines at all, which the cancel test relies on,
// and a text ending in CR LF gives no empty last entry.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // A tail without its line end is kept and marked, so it shows up in a failure message
            // instead of passing for a complete line.
            out.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// --- conversions ---------------------------------------------------------------------------

TEST(ScheduleExportRecord, FieldsAreConvertedAndWrittenAsTheFileHoldsThem) {
    // Each case changes a single field of a blank record and names the one field of the written
    // line to look at. `set` is a plain function pointer, so the lambdas cannot capture; they can
    // still use `today` because it has static storage.
    struct Case {
        const char* name;
        void (*set)(data::Dates&);
        int field; // from 1, in the export's order
        std::string written;
    };
    // Expected texts include the quotation marks. The id (field 11) is the one written as a bare
    // number: leading digits count ("12AB" gives 12), a fraction is dropped, text without a number
    // gives 0, and values beyond 32 bits stop at the nearest limit, so 99999999999999 becomes
    // 2147483647.
    const Case cases[] = {
        {"date before October", [](data::Dates& r) { data::assign_digits(r.date, today); }, 2,
         "\" 1/05/1999\""},
        {"two-digit month",
         [](data::Dates& r) { data::assign_digits(r.date, fmt::date_from_mdy(10, 31, 2026)); }, 2,
         "\"10/31/2026\""},
        {"blank date", [](data::Dates& r) { data::blank(r.date); }, 2, "\"\""},
        {"morning", [](data::Dates& r) { r.time = fmt::time_from_hms(9, 5); }, 3, "\" 9:05AM\""},
        {"noon", [](data::Dates& r) { r.time = fmt::time_from_hms(12, 0); }, 3, "\"12:00PM\""},
        {"after midnight", [](data::Dates& r) { r.time = fmt::time_from_hms(0, 30); }, 3,
         "\"12:30AM\""},
        {"afternoon", [](data::Dates& r) { r.time = fmt::time_from_hms(13, 45); }, 3,
         "\" 1:45PM\""},
        {"no time", [](data::Dates& r) { r.time = 0; }, 3, "\"\""},
        {"half hour", [](data::Dates& r) { r.duration = fmt::time_from_hms(0, 30); }, 8,
         "\" 0:30\""},
        {"hour and a half", [](data::Dates& r) { r.duration = fmt::time_from_hms(1, 30); }, 8,
         "\" 1:30\""},
        {"no duration", [](data::Dates& r) { r.duration = 0; }, 8, "\"\""},
        {"id with leading zeros", [](data::Dates& r) { data::assign(r.idnum, "00123"); }, 11,
         "123"},
        {"id not a number", [](data::Dates& r) { data::assign(r.idnum, "A12"); }, 11, "0"},
        {"id with letters after", [](data::Dates& r) { data::assign(r.idnum, "12AB"); }, 11, "12"},
        {"negative id", [](data::Dates& r) { data::assign(r.idnum, "  -45"); }, 11, "-45"},
        {"id with a fraction", [](data::Dates& r) { data::assign(r.idnum, "7.9"); }, 11, "7"},
        {"id past 32 bits", [](data::Dates& r) { data::assign(r.idnum, "99999999999999"); }, 11,
         "2147483647"},
        {"id below 32 bits", [](data::Dates& r) { data::assign(r.idnum, "-99999999999"); }, 11,
         "-2147483648"},
        {"blank id", [](data::Dates& r) { data::blank(r.idnum); }, 11, "0"},
        {"social-security number", [](data::Dates& r) { data::assign(r.ssnum, "123-45-6789"); }, 24,
         "\"123456789\""},
        {"last date", [](data::Dates& r) { r.lastdate = fmt::date_from_mdy(3, 7, 2025); }, 22,
         "\" 3/07/2025\""},
        {"no last date", [](data::Dates& r) { r.lastdate = 0; }, 22, "\"\""},
        {"quotation mark doubled", [](data::Dates& r) { data::assign(r.lastname, "O\"Neil"); }, 7,
         "\"O\"\"Neil\""},
        {"comma inside", [](data::Dates& r) { data::assign(r.reason, "Checkup, annual"); }, 10,
         "\"Checkup, annual\""},
        {"leading blanks stay", [](data::Dates& r) { data::assign(r.firstname, "  Al"); }, 5,
         "\"  Al\""},
        {"full width kept",
         [](data::Dates& r) { data::assign(r.resourcename, std::string(30, 'R')); }, 1,
         "\"" + std::string(30, 'R') + "\""},
        {"operator", [](data::Dates& r) { data::assign(r.opid, "Ann Operator"); }, 12,
         "\"Ann Operator\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data::Dates slot;
        // The record is brought to its blank state through its layout first, so each field a case
        // does not set has a defined value when the line is encoded.
        data::dates_layout().clear(&slot);
        c.set(slot);
        data::AppointmentsExport out;
        reports::fill_export_record(slot, out);
        const std::string line =
            platform::db::csv::encode(data::appointments_export_layout(), &out);
        const auto fields = split_line(line);
        // Must stop the test on failure, because the next line indexes into `fields`. The comma
        // case also depends on it: an unquoted comma would make 25 fields.
        ASSERT_EQ(fields.size(), 24u) << line;
        EXPECT_EQ(fields[static_cast<std::size_t>(c.field - 1)], c.written) << line;
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    }
}

// --- the windows ---------------------------------------------------------------------------

class ScheduleExport : public ::testing::Test {
protected:
    // The clock is fixed before the program starts, so that "from today" means the same day on
    // each run. The slots file can be created only after start_program() has set up the data
    // files.
    void SetUp() override {
        fmt::set_fixed_clock(today, fmt::time_from_hms(10, 0));
        reports_test::start_program();
        ASSERT_TRUE(data::dates_file().create());
    }

    // Runs while the driver and the working folder still exist, since members are destroyed after
    // it. The system clock comes back last, so later tests do not inherit the fixed day.
    void TearDown() override {
        reports_test::stop_program();
        fmt::use_system_clock();
    }

    // Adds the slots in the order given, which becomes the record order the export is checked
    // against. The file is closed again before the export is started.
    void add_slots(const std::vector<Slot>& list) {
        auto& file = data::dates_file();
        ASSERT_TRUE(file.open());
        platform::db::Transaction together; // one commit for all of them
        ASSERT_TRUE(together.begin({&file}));
        for (const Slot& s : list) {
            // Without this a slot would inherit what the previous one left in the buffer, such as
            // its date when its own is 0.
            file.clear_record();
            fill(file.record_as<data::Dates>(), s);
            ASSERT_TRUE(file.add()) << s.last;
        }
        ASSERT_TRUE(together.commit());
        ASSERT_TRUE(file.close());
    }

    // Opens the export window as the administrative menu does and presses "Export File".
    void press_export() {
        // Leaves the test right after the press. Either the progress window is up with no slice
        // run yet, or a box already reports that the export could not start; the tests tick or
        // answer from there.
        driver.start([] { reports::WindowExportFile(); }, 25000);
        driver.run();
        auto w = driver.window(reports::export_window_title);
        EXPECT_EQ(w.focused(), export_button);
        EXPECT_EQ(w.text(destination), "APPTS.CSV, in halvorin folder");
        w.press(export_button);
    }

    // Ticks until the progress window is gone or a box waits for an answer. The limit of 10000
    // ends the loop for an export that never finishes, so that the checks after it fail instead of
    // the test hanging.
    void tick_to_end() {
        for (int i = 0;
             i < 10000 && driver.has_window(reports::export_progress_title) && !driver.box(); ++i) {
            driver.tick();
        }
    }

    // Besides the windows, the staging file must be gone: the export writes "appts.csv.tmp" first,
    // and nothing of it may stay behind, whether the run finished or was cancelled.
    void expect_all_closed() {
        EXPECT_FALSE(driver.has_window(reports::export_progress_title));
        EXPECT_FALSE(driver.has_window(reports::export_window_title));
        EXPECT_FALSE(folder.has("appts.csv.tmp"));
    }

    // Declared first and therefore destroyed last, so the folder outlives the driver and its
    // windows.
    WorkFolder folder;
    Driver driver;
    ManualTimers timers;
};

TEST_F(ScheduleExport, BookedSlotsFromTodayInRecordOrderReplaceThePreviousFile) {
    // Old content that must not survive: the comparison at the end covers the complete file, so a
    // line left over or appended to would show.
    write_file("appts.csv", "\"old\",\"export\"\r\n");
    Slot full = booked("O\"Neil");
    full.resource = "Dr. Alvarez";
    full.hour = 9;
    full.minute = 5;
    Slot later = booked("Later", today + 15);
    // This slot, the lunch slot and the holiday marker have no last name and so are not booked.
    // Together with yesterday's slot and the one without a date they must stay out of the export.
    Slot open_today;
    Slot lunch;
    lunch.hour = 12;
    lunch.duration = 0;
    Slot holiday_marker;
    holiday_marker.holiday = "Y";
    holiday_marker.hour = 7;
    Slot no_date = booked("NoDate", 0);
    add_slots({booked("Yesterday", today - 1), later, open_today, lunch, holiday_marker, no_date});
    // The full slot comes last in record order, after one dated later.
    auto& file = data::dates_file();
    // Added by hand rather than through add_slots(), because it sets many fields that `Slot` does
    // not carry. It comes after the others in the file although its date is earlier than that of
    // "Later".
    ASSERT_TRUE(file.open());
    file.clear_record();
    auto& r = file.record_as<data::Dates>();
    fill(r, full);
    data::assign(r.firstname, "Bea");
    data::assign(r.middleinit, "Q");
    // The company name, the fax number and the memo below are filled in although they appear
    // nowhere in the expected bytes. A field exported by mistake would therefore show up with a
    // value.
    data::assign(r.companyname, "Acme");
    data::assign(r.faxnumber, "5559999999");
    data::assign(r.acctnum, "AC-1001");
    data::assign(r.reason, "Checkup, annual");
    data::assign(r.idnum, "00123");
    data::assign(r.opid, "Ann Operator");
    data::assign(r.address1, "12 Main St");
    data::assign(r.city, "Springfield");
    data::assign(r.state, "IL");
    data::assign(r.zipcode, "62701");
    data::assign(r.salutation, "Ms.");
    data::assign(r.dayphone, "5551234567");
    data::assign(r.keptappt, "Y");
    data::assign(r.resourceused, "Dr. Alvarez");
    data::assign(r.ssnum, "123-45-6789");
    data::assign(r.memo, "not exported");
    ASSERT_TRUE(file.add());
    ASSERT_TRUE(file.close());

    press_export();
    ASSERT_TRUE(driver.has_window(reports::export_progress_title));
    auto progress = driver.window(reports::export_progress_title);
    EXPECT_EQ(progress.text(cl::progress::upper), "Copying data to ASCII file");
    EXPECT_EQ(progress.text(cl::progress::lower), "0% Completed");
    tick_to_end();
    EXPECT_FALSE(driver.box());
    expect_all_closed();
    // Compares the file byte for byte. The line for 1/20 stands before the one for 1/05 because
    // record order counts, not the date. Unset texts are written as "", while the unset id is a
    // bare 0.
    EXPECT_EQ(read_file("appts.csv"),
              "\"Room 2\",\" 1/20/1999\",\" 8:00AM\",\"Wed\",\"Lou\",\"\",\"Later\",\" 0:30\","
              "\"\",\"\",0,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
              "\"Dr. Alvarez\",\" 1/05/1999\",\" 9:05AM\",\"Tue\",\"Bea\",\"Q\",\"O\"\"Neil\","
              "\" 0:30\",\"AC-1001\",\"Checkup, annual\",123,\"Ann Operator\",\"12 Main St\",\"\","
              "\"Springfield\",\"IL\",\"62701\",\"Ms.\",\"5551234567\",\"\",\"Y\",\"\","
              "\"Dr. Alvarez\",\"123456789\"\r\n");
}

TEST_F(ScheduleExport, NothingToExportLeavesAnEmptyFile) {
    struct Case {
        const char* name;
        std::vector<Slot> list;
    };
    Slot open_slot;
    Slot later_open_slot;
    later_open_slot.hour = 9;
    const Case cases[] = {
        {"no slots", {}},
        {"booked only before today", {booked("Yesterday", today - 1), booked("Long ago", 1000)}},
        {"only open slots today", {open_slot, later_open_slot}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a newly created slots file, with the handles of the previous round
        // closed first; otherwise earlier slots would count in this case too.
        data::dates_file().close_all();
        ASSERT_TRUE(data::dates_file().create());
        add_slots(c.list);
        write_file("appts.csv", "\"old\"\r\n");
        press_export();
        tick_to_end();
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "No Records");
        EXPECT_EQ(driver.box()->text, "There are no records available to process.");
        driver.answer(ui::buttons::ok);
        expect_all_closed();
        // Checked apart from the content, because read_file() would also return an empty string
        // for a missing file. The old line must be gone even though there was nothing to export.
        EXPECT_TRUE(folder.has("appts.csv"));
        EXPECT_EQ(read_file("appts.csv"), "");
    }
}

TEST_F(ScheduleExport, CancelKeepsTheWholeLinesWrittenSoFar) {
    std::vector<Slot> list;
    // Enough slots that a single tick cannot finish them. The names are numbered in record order,
    // so a line's position tells which slot it must hold.
    for (int i = 0; i < 400; ++i) {
        list.push_back(booked("Person " + std::to_string(i + 1)));
        list.back().resource = "Room " + std::to_string(i + 1);
    }
    add_slots(list);
    struct Case {
        const char* name;
        int ticks;
    };
    // Cancelling before any tick must leave an empty file, and cancelling after one tick must
    // leave between 1 and 399 lines. In both rounds the old content is replaced.
    for (const Case& c : {Case{"at once", 0}, Case{"after a tick", 1}}) {
        SCOPED_TRACE(c.name);
        write_file("appts.csv", "\"old\"\r\n");
        press_export();
        for (int i = 0; i < c.ticks; ++i) {
            driver.tick();
        }
        ASSERT_TRUE(driver.has_window(reports::export_progress_title));
        driver.window(reports::export_progress_title).press(cl::progress::cancel);
        EXPECT_FALSE(driver.box());
        expect_all_closed();
        const auto lines = lines_of(read_file("appts.csv"));
        if (c.ticks == 0) {
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_GT(lines.size(), 0u);
            EXPECT_LT(lines.size(), 400u);
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto fields = split_line(lines[i]);
            ASSERT_EQ(fields.size(), 24u) << lines[i];
            EXPECT_EQ(fields[6], "\"Person " + std::to_string(i + 1) + "\"");
        }
    }
}

TEST_F(ScheduleExport, AnExportThatCannotBeWrittenIsReported) {
    add_slots({booked("Today")});
    struct Case {
        const char* name;
        const char* blocked; // a folder standing where a file must be written
        // A blocked staging file is reported at the press, before any tick. A blocked export file
        // is noticed only once the copying is done, so that case has to be ticked to its end.
        bool ticks;
    };
    for (const Case& c :
         {Case{"staging file", "appts.csv.tmp", false}, Case{"export file", "appts.csv", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path() / "appts.csv");
        std::filesystem::remove_all(folder.path() / "appts.csv.tmp");
        // The folder gets something inside, because an empty one could be removed or replaced by a
        // simple file operation and would then not block the export.
        std::filesystem::create_directories(folder.path() / c.blocked / "inside");
        press_export();
        if (c.ticks) {
            tick_to_end();
        }
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Export Error");
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.has_window(reports::export_progress_title));
        EXPECT_FALSE(driver.has_window(reports::export_window_title));
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / c.blocked));
        // The blocking folder goes before the last check, since in the first case it bears the
        // staging file's own name.
        std::filesystem::remove_all(folder.path() / c.blocked);
        EXPECT_FALSE(folder.has("appts.csv.tmp"));
    }
}

TEST_F(ScheduleExport, CancelInTheExportWindowExportsNothing) {
    add_slots({booked("Today")});
    write_file("appts.csv", "\"old\"\r\n");
    // Started directly instead of through press_export(), because here the window has to stay open
    // with nothing pressed.
    driver.start([] { reports::WindowExportFile(); }, 25000);
    driver.run();
    write_file("halvorin.hlp", "<html><body><h1><a name=\"Exporting Data\">Exporting Data</a>"
                               "</h1></body></html>");
    ui::set_help_file((folder.path() / "halvorin.hlp").string());
    driver.window(reports::export_window_title).press(help_button);
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(driver.help_showing());
    EXPECT_EQ(driver.help_topic(), "Exporting Data");
    // The help file setting is program-wide, so the path into this test's temporary folder is
    // replaced before the test ends.
    ui::set_help_file("halvorin.hlp");
    driver.window(reports::export_window_title).press(cancel_button);
    expect_all_closed();
    EXPECT_EQ(read_file("appts.csv"), "\"old\"\r\n");
}

TEST_F(ScheduleExport, RegisteredUnderTheMenuName) {
    // Emptied first, so that the names found below can only come from this registration, and
    // emptied again at the end for the tests that follow.
    shell::clear_procedures();
    reports::register_exchange_procedures();
    EXPECT_TRUE(shell::procedure_registered("WindowExportFile"));
    EXPECT_TRUE(shell::procedure_registered("preimportpeople"));
    shell::clear_procedures();
}

} // namespace
