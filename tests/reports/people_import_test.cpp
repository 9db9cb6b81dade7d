// The people import from a real "People.CSV" into a real people file in a temporary working
// folder, driven as an operator would: "Import Now" pressed, the people file read back.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/db/file.h"
#include "platform/ui/testing/driver.h"
#include "report_fixture.h"
#include "reports/people_import.h"
#include "shell/globals.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
using classlib_test::WorkFolder;
using ui::testing::Driver;
using namespace reports::import_window;

// Binary mode keeps the line ends as the test spells them, so a "\r\n" case and a "\n" case reach
// the import as different bytes. Truncating matters to the tests that write "People.CSV" more than
// once: nothing of the previous case's text remains.
void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A person as the people file holds it, the fields the import fills, without trailing blanks.
struct Person {
    // The declaration order is a contract: person_of() and the braced value of `all` fill the
    // members by position, in the order of the columns of the import file. In "1001,,,,,Ann,,Lee"
    // the id is column 1, the first name column 6 and the last name column 8.
    std::string id, day_phone, evening_phone, fax, salutation, first, middle, last, suffix, title,
        company, address1, address2, city, state, zip, birth, sex, ssn;
    // Compares all nineteen fields, so a value that lands in the wrong column fails a test even
    // when the expected column is right too.
    bool operator==(const Person&) const = default;
};

// GoogleTest prints a Person through this when a comparison fails; the bars between the fields
// show which column a value landed in.
std::ostream& operator<<(std::ostream& o, const Person& p) {
    return o << "{" << p.id << "|" << p.day_phone << "|" << p.evening_phone << "|" << p.fax << "|"
             << p.salutation << "|" << p.first << "|" << p.middle << "|" << p.last << "|"
             << p.suffix << "|" << p.title << "|" << p.company << "|" << p.address1 << "|"
             << p.address2 << "|" << p.city << "|" << p.state << "|" << p.zip << "|" << p.birth
             << "|" << p.sex << "|" << p.ssn << "}";
}

// The values are listed in Person's member order, not by name, so a field added to one must be
// added at the same place in the other. Each is a string of its own, so the result stays good
// after the record buffer changes.
Person person_of(const data::People& r) {
    auto t = [](const auto& field) { return std::string(data::clipped(field)); };
    return {t(r.idnumber),    t(r.dayphone),      t(r.evephone), t(r.faxnumber),  t(r.salutation),
            t(r.firstname),   t(r.middleinitial), t(r.lastname), t(r.namesuffix), t(r.title),
            t(r.companyname), t(r.address1),      t(r.address2), t(r.city),       t(r.state),
            t(r.zipcode),     t(r.birthdate),     t(r.sex),      t(r.ssnum)};
}

// Leaves the other sixteen fields empty. Comparing an imported person with this one therefore also
// checks that the import put nothing into those fields.
Person named(std::string id, std::string first, std::string last) {
    Person p;
    p.id = std::move(id);
    p.first = std::move(first);
    p.last = std::move(last);
    return p;
}

// A test puts people into the file with add_people(), writes "People.CSV", runs the import through
// import_now() or open_window(), and compares what people() reads back. The helpers open and close
// the people file themselves, so the file is not held open between these steps.
class PeopleImport : public ::testing::Test {
protected:
    void SetUp() override {
        // The data files are set up in here, so this comes before the people file is created. If
        // the creation fails, the fatal assertion in SetUp() keeps the test body from running.
        reports_test::start_program();
        ASSERT_TRUE(data::people_file().create());
    }

    void TearDown() override { reports_test::stop_program(); }

    // Stores the id, first name and last name of each person; other fields set in the list are not
    // written. A failed assertion here ends this helper but not the calling test.
    void add_people(const std::vector<Person>& list) {
        db::File& file = data::people_file();
        ASSERT_TRUE(file.open());
        for (const Person& p : list) {
            // The record buffer is reused for each person, and three fields are assigned below.
            // Clearing it first keeps leftovers of the previous record out of the rest.
            file.clear_record();
            auto& r = file.record_as<data::People>();
            data::assign(r.idnumber, p.id);
            data::assign(r.firstname, p.first);
            data::assign(r.lastname, p.last);
            ASSERT_TRUE(file.add()) << p.id;
        }
        ASSERT_TRUE(file.close());
    }

    // The people in record order, or in a key's order.
    std::vector<Person> people(int order = db::physical_order) {
        std::vector<Person> out;
        db::File& file = data::people_file();
        // Non-fatal on purpose of the language: GoogleTest's ASSERT macros need a function that
        // returns void, and this one returns the list.
        EXPECT_TRUE(file.open());
        db::ScanSpec reading;
        reading.order = order;
        // Each record is turned into a Person inside the callback, so no pointer into the scan's
        // buffer is kept after it returns.
        file.scan(reading, [&](const void* record, std::int64_t) {
            out.push_back(person_of(*static_cast<const data::People*>(record)));
            return true;
        });
        EXPECT_TRUE(file.close());
        return out;
    }

    // Starts the import procedure as a program thread and runs it until its window is up. The
    // status line must still be empty here; its text appears once "Import Now" is pressed.
    ui::testing::WindowProbe open_window() {
        driver.start([] { reports::preimportpeople(); }, 25000);
        driver.run();
        auto w = driver.window(reports::import_window_title);
        EXPECT_EQ(w.text(status_entry), "");
        return w;
    }

    // When this returns, the import has either finished or stopped at a message box, so the tests
    // look at driver.box() directly afterwards.
    void import_now() { open_window().press(import_button); }

    // Members are built in this order and destroyed in reverse, so the working folder is there
    // before the driver and outlives it.
    WorkFolder folder;
    Driver driver;
};

// The lines of all cases go into one file and one import. The order of the cases is therefore also
// the order in which the new people are expected in the people file.
TEST_F(PeopleImport, EachLineBecomesAPersonAsTheDriverReadsIt) {
    struct Case {
        const char* name;
        std::string line;
        Person expected;
    };
    Person all;
    all = {"1001",   "5551234567", "5557654321", "5550001111", "Mr.",        "John",  "Q",
           "Public", "Jr.",        "Manager",    "Acme",       "12 Main St", "Apt 4", "Springfield",
           "IL",     "62701",      "01/05/1999", "M",          "123-45-6789"};
    Person quoted = named("1002", "Ann", "Lee");
    quoted.company = "Acme, Inc.";
    // Inside a quoted field a doubled quotation mark stands for one, so "Say ""Hi""" in the file
    // becomes Say "Hi" in the record.
    quoted.title = "Say \"Hi\"";
    Person salutation = named("1003", "Al", "Cut");
    salutation.salutation = "Rever";
    Person few = named("1004", "", "");
    // The line "1004,555" ends after two columns; the seventeen columns that are not there must
    // come out blank.
    few.day_phone = "555";
    Person gaps = named("1005", "Bo", "Gap");
    // Blanks and tabs in front of a value are dropped: " 1006" gives 1006, "\tTab" gives Tab, and
    // a column holding just a tab gives an empty field.
    Person blanks_before = named("1006", "Cy", "Tab");
    // The line carries 30 letters and the last name keeps 25; a value that is too long is
    // shortened without a message.
    Person long_name = named("1007", "Di", std::string(25, 'L'));
    Person after_quote = named("1008", "Ed", "Lee");
    Person beyond = named("1009", "Fay", "Far");
    // The number sits in column 19, the last one that is read. "extra" and "more" are columns 20
    // and 21 and must not disturb it.
    beyond.ssn = "999-99-9999";
    // An empty line is not skipped: it adds a person whose fields are all blank, which is why its
    // expected value is Person{}.
    const Case cases[] = {
        {"all nineteen fields",
         "1001,5551234567,5557654321,5550001111,Mr.,John,Q,Public,Jr.,Manager,Acme,12 Main St,"
         "Apt 4,Springfield,IL,62701,01/05/1999,M,123-45-6789\r\n",
         all},
        {"quoted comma and doubled quotation mark",
         "\"1002\",,,,,\"Ann\",,\"Lee\",,\"Say \"\"Hi\"\"\",\"Acme, Inc.\"\r\n", quoted},
        {"salutation cut to five", "1003,,,,Reverend,Al,,Cut\r\n", salutation},
        {"fewer fields", "1004,555\r\n", few},
        {"empty fields", "1005,,,,,Bo,,Gap,,,,,,,,,,,\r\n", gaps},
        {"blanks and tabs before fields", " 1006,\t,,,, Cy,,\tTab\r\n", blanks_before},
        {"long value cut", "1007,,,,,Di,," + std::string(30, 'L') + "\r\n", long_name},
        {"text after the closing mark skipped", "1008,,,,,Ed,,\"Lee\"xyz,\r\n", after_quote},
        {"fields past the nineteenth ignored",
         "1009,,,,,Fay,,Far,,,,,,,,,,,999-99-9999,extra,more\r\n", beyond},
        {"empty line", "\r\n", Person{}},
    };
    std::string csv;
    std::vector<Person> expected;
    for (const Case& c : cases) {
        csv += c.line;
        expected.push_back(c.expected);
    }
    write_file("People.CSV", csv);
    add_people({named("1", "Old", "Person")});
    // The person added before the import is the first record, so the expected list gets it at the
    // front. From here on got[i] belongs to cases[i - 1].
    expected.insert(expected.begin(), named("1", "Old", "Person"));

    import_now();
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(reports::import_window_title));
    const auto got = people();
    // Fatal, because the loop below uses the index of `got` for `expected` and `cases` as well.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "existing person" : cases[i - 1].name);
        EXPECT_EQ(got[i], expected[i]);
    }
    // The new people are in the last-name key at once.
    const auto by_name = people(data::PEO_LASTNAMEKEY);
    ASSERT_FALSE(by_name.empty());
    // Person 1004 and the empty line have blank last names, yet "Cut" comes first: blank names do
    // not lead this key's order.
    EXPECT_EQ(by_name.front().last, "Cut");
}

// Real files as editors and spreadsheets write them: what lands in the people file, or the
// message that says which line (as an editor counts lines) kept the file out.
TEST_F(PeopleImport, RealFilesAreReadWholeOrRefusedNamingTheLine) {
    struct Case {
        const char* name;
        std::string csv;
        std::vector<Person> imported; // after the person already in the file
        std::string told;             // blank: no message
    };
    Person ann = named("1001", "Ann", "Lee");
    Person bo = named("1002", "Bo", "Ray");
    Person cy = named("1003", "Cy", "Kim");
    Person ann_crlf = ann;
    // A line break inside quotation marks is part of the value and keeps its bytes, so the CR LF
    // file and the LF file give two different addresses.
    ann_crlf.address1 = "12 Main St\r\nApt 4";
    ann_crlf.city = "Springfield";
    Person ann_lf = ann_crlf;
    ann_lf.address1 = "12 Main St\nApt 4";
    // The last name holds 25 bytes. Byte 25 would be the first half of the two-byte "é", so the
    // cut falls back to 24 rather than leave a broken character.
    Person cut = named("1004", "Di", std::string(24, 'x'));
    const std::string bom = "\xEF\xBB\xBF";
    const std::string unclosed =
        " of People.CSV opens a quotation mark that is never closed, so the rest of the file "
        "would be one field. Close the quotation mark and import the file again.";
    const Case cases[] = {
        {"byte-order mark", bom + "1001,,,,,Ann,,Lee\r\n1002,,,,,Bo,,Ray\r\n", {ann, bo}, ""},
        {"byte-order mark before a quoted field", bom + "\"1001\",,,,,Ann,,Lee\r\n", {ann}, ""},
        {"CR LF line ends", "1001,,,,,Ann,,Lee\r\n1002,,,,,Bo,,Ray\r\n", {ann, bo}, ""},
        {"LF line ends", "1001,,,,,Ann,,Lee\n1002,,,,,Bo,,Ray\n", {ann, bo}, ""},
        {"no line end after the last line", "1001,,,,,Ann,,Lee\n1002,,,,,Bo,,Ray", {ann, bo}, ""},
        {"quoted line break, CR LF",
         "1001,,,,,Ann,,Lee,,,,\"12 Main St\r\nApt 4\",,Springfield\r\n1002,,,,,Bo,,Ray\r\n",
         {ann_crlf, bo},
         ""},
        {"quoted line break, LF",
         "1001,,,,,Ann,,Lee,,,,\"12 Main St\nApt 4\",,Springfield\n1002,,,,,Bo,,Ray\n",
         {ann_lf, bo},
         ""},
        // 24 letters and an "é" are 26 bytes: the last name keeps the letters.
        {"long value cut before a whole character",
         "1004,,,,,Di,," + std::string(24, 'x') + "é\n",
         {cut},
         ""},
        {"unclosed quotation mark at the start",
         "\"1001,,,,,Ann,,Lee\r\n1002,,,,,Bo,,Ray\r\n1003,,,,,Cy,,Kim\r\n",
         {},
         "Line 1" + unclosed},
        {"unclosed quotation mark in the middle",
         "1001,,,,,Ann,,Lee\r\n1002,,,,,\"Bo,,Ray\r\n1003,,,,,Cy,,Kim\r\n",
         {},
         "Line 2" + unclosed},
        {"unclosed quotation mark at the end",
         "1001,,,,,Ann,,Lee\n1002,,,,,Bo,,Ray\n1003,,,,,Cy,,\"Kim",
         {},
         "Line 3" + unclosed},
        // A quoted line break is two lines for the editor the operator opens the file in.
        {"unclosed quotation mark after a quoted line break",
         "1001,,,,,Ann,,Lee,,,,\"12 Main St\r\nApt 4\",,Springfield\r\n1002,,,,,Bo,,\"Ray\r\n",
         {},
         "Line 3" + unclosed},
        {"duplicate identity number after a quoted line break",
         "1001,,,,,Ann,,Lee,,,,\"12 Main St\nApt 4\",,Springfield\n1002,,,,,Bo,,Ray\n"
         "1001,,,,,Cy,,Kim\n",
         {},
         "Line 4 of People.CSV has the identity number 1001,"},
        {"text that is not UTF-8",
         "1001,,,,,Ann,,Lee\r\n1002,,,,,Ren\xE9,,Ray\r\n",
         {},
         "Line 2 of People.CSV holds characters that are not UTF-8 text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh people file for each case. Without it the people of earlier cases would still be
        // there, and 1001, which most of these files carry, would be refused as a duplicate.
        data::people_file().close_all();
        ASSERT_TRUE(data::people_file().create());
        add_people({named("1", "Old", "Person")});
        write_file("People.CSV", c.csv);
        import_now();
        if (c.told.empty()) {
            // The streamed text is evaluated when the expectation fails, that is, when there is a
            // box to read it from.
            EXPECT_FALSE(driver.box()) << driver.box()->text;
        } else {
            ASSERT_TRUE(driver.box());
            EXPECT_EQ(driver.box()->caption, reports::import_error_caption);
            EXPECT_NE(driver.box()->text.find(c.told), std::string::npos) << driver.box()->text;
            EXPECT_NE(driver.box()->text.find("Nothing was imported"), std::string::npos);
            // The import waits at its box; answering it lets the procedure end, and then the
            // window can be gone as checked below.
            driver.answer(ui::buttons::ok);
        }
        EXPECT_FALSE(driver.has_window(reports::import_window_title));
        std::vector<Person> expected{named("1", "Old", "Person")};
        expected.insert(expected.end(), c.imported.begin(), c.imported.end());
        EXPECT_EQ(people(), expected);
    }
}

TEST_F(PeopleImport, FieldsTheImportDoesNotSetAreBlank) {
    // The qualifier is needed: inside this test the bare name PeopleImport means the test fixture,
    // not the import record.
    data::PeopleImport line;
    data::people_import_layout().clear(&line);
    data::assign(line.birthdate, "1999-01-05");
    data::People person;
    // The record starts full of letters, and the two numbers below start at 77, so a blank or zero
    // found afterwards must have been put there by fill_person().
    std::memset(&person, 'x', sizeof person);
    person.datelastappointment = 77;
    person.holddla = 77;
    reports::fill_person(line, person);
    // Compares the full width of the field instead of the clipped text: 10 characters of date and
    // 10 blanks fill its 20 bytes. The date is taken over as written, without changing its format.
    EXPECT_EQ(std::string(person.birthdate, sizeof person.birthdate),
              "1999-01-05" + std::string(10, ' '));
    EXPECT_EQ(person.datelastappointment, 0);
    EXPECT_EQ(person.holddla, 0);
    EXPECT_TRUE(data::is_blank(person.resourceused));
    EXPECT_TRUE(data::is_blank(person.holdres));
    EXPECT_TRUE(data::is_blank(person.notes));
}

TEST_F(PeopleImport, AMissingFileIsCreatedAndImportsNothing) {
    add_people({named("1", "Old", "Person")});
    import_now();
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(reports::import_window_title));
    EXPECT_TRUE(folder.has("People.CSV"));
    EXPECT_EQ(people(), std::vector<Person>{named("1", "Old", "Person")});
}

TEST_F(PeopleImport, CancelImportsNothing) {
    // A line that could be imported lies ready, so an unchanged people file is due to Cancel and
    // not to a lack of input.
    write_file("People.CSV", "2,,,,,New,,Person\r\n");
    add_people({named("1", "Old", "Person")});
    auto w = open_window();
    write_file("halvorin.hlp", "<html><body><a name=\"Contents\"></a><h1>Contents</h1>"
                               "<a name=\"preimportpeople\"></a><h2>Importing</h2></body></html>");
    // The help file name is not part of the fixture, so the test sets its usual value again below.
    // The checks in between are non-fatal, so that line is reached even when one fails.
    ui::set_help_file((folder.path() / "halvorin.hlp").string());
    w.press(help_button);
    EXPECT_TRUE(driver.help_showing());
    EXPECT_EQ(driver.help_topic(), reports::import_help_topic) << "its own topic, not the contents";
    ui::set_help_file("halvorin.hlp");
    w.press(cancel_button);
    EXPECT_FALSE(driver.has_window(reports::import_window_title));
    EXPECT_EQ(people(), std::vector<Person>{named("1", "Old", "Person")});
}

TEST_F(PeopleImport, ADuplicateIdentityNumberImportsNothingAndSaysWhichLine) {
    struct Case {
        const char* name;
        std::string csv;
        // The comma after the number is part of the match, so a message about 12 would not pass
        // for one about 1.
        std::string line_and_id; // in the message
    };
    const Case cases[] = {
        {"already in the people file", "2,,,,,Ann,,Lee\r\n1,,,,,Bo,,Dup\r\n3,,,,,Cy,,Lee\r\n",
         "Line 2 of People.CSV has the identity number 1,"},
        {"twice in the import file", "7,,,,,Ann,,Lee\r\n8,,,,,Bo,,Two\r\n7,,,,,Cy,,Lee\r\n",
         "Line 3 of People.CSV has the identity number 7,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data::people_file().close_all();
        ASSERT_TRUE(data::people_file().create());
        add_people({named("1", "Old", "Person")});
        write_file("People.CSV", c.csv);
        import_now();
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, reports::import_error_caption);
        EXPECT_NE(driver.box()->text.find(c.line_and_id), std::string::npos) << driver.box()->text;
        EXPECT_NE(driver.box()->text.find("Nothing was imported"), std::string::npos);
        // The status shows while the import works, up to its end.
        EXPECT_EQ(driver.window(reports::import_window_title).text(status_entry),
                  reports::import_status_text);
        // The box is still up while the status is read above. Once it is answered the import ends
        // and closes its window.
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.has_window(reports::import_window_title));
        EXPECT_EQ(people(), std::vector<Person>{named("1", "Old", "Person")});
        // Reads through the last-name key as well as in record order, so an index entry left by a
        // person who was not kept would be noticed.
        EXPECT_EQ(people(data::PEO_LASTNAMEKEY).size(), 1u);
    }
}

TEST_F(PeopleImport, BlankIdentityNumbersAndASecondImportOfNewNumbers) {
    // Blank identity numbers are not in the unique key: any number of them go in.
    write_file("People.CSV", ",,,,,Ann,,Lee\r\n,,,,,Bo,,Lee\r\n");
    import_now();
    EXPECT_FALSE(driver.box());
    // Replaces the first file, so the second import brings in Cy alone; Ann and Bo stay from the
    // first one.
    write_file("People.CSV", ",,,,,Cy,,Lee\r\n");
    import_now();
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(people(), (std::vector<Person>{named("", "Ann", "Lee"), named("", "Bo", "Lee"),
                                             named("", "Cy", "Lee")}));
}

TEST_F(PeopleImport, TheSharedPeopleBufferIsKept) {
    // Another window may be showing the person in the buffer all threads share.
    write_file("People.CSV", "2,,,,,New,,Person\r\n");
    auto& shared = data::people_record();
    data::people_layout().clear(&shared);
    data::assign(shared.lastname, "On Screen");
    import_now();
    EXPECT_EQ(data::clipped(data::people_record().lastname), "On Screen");
    // Shows that the import did add its person, so the buffer was not kept merely because nothing
    // happened.
    EXPECT_EQ(people().size(), 1u);
}

} // namespace
