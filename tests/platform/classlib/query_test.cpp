/*
 * Tests queries by example: conditions of field, operator and value are turned into filter text,
 * saved in a settings file and loaded again. The fixture fills a small people file, and select()
 * runs a filter through a real view, so the tests compare the names found as well as the text.
 * Saved queries are checked across a reopened settings file and with damaged entries, where
 * unusable conditions are dropped and reported. Those reports go to the notice hook if one is set,
 * otherwise to the error reporter.
 */
#include "platform/classlib/example_query.h"
#include "platform/classlib/settings_file.h"
#include "platform/db/file.h"
#include "platform/views/view.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace db = platform::db;
namespace views = platform::views;
namespace cl = platform::classlib;
using cl::QueryOperator;

// Copied byte for byte into the record buffer of the file, so the layout below has to describe
// exactly these members.
struct Person {
    char last_name[25];
    std::int32_t birth; // day serial
};

const db::Layout& person_layout() {
    // Static because the file definition stores a pointer to it.
    static const db::Layout layout =
        db::make_layout<Person>("PEO", {db::string_field("PEO:LASTNAME", &Person::last_name),
                                        db::date_field("PEO:BIRTH", &Person::birth)});
    return layout;
}

class QueryTest : public ::testing::Test {
protected:
    std::filesystem::path folder;
    std::unique_ptr<db::File> file;
    std::vector<std::pair<std::string, std::string>> notices;
    cl::SettingsFile settings;

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvorin-query-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        db::FileDefinition d;
        d.disk_name = (folder / "people.tps").string();
        d.layout = &person_layout();
        // The key allows equal names and sorts them without regard to case, which fixes the order
        // of the expected lists in this file.
        d.keys = {{"PEO:LASTNAMEKEY", {"PEO:LASTNAME"}, false, "last name"}};
        file = std::make_unique<db::File>(d);
        ASSERT_TRUE(file->create().ok());
        ASSERT_TRUE(file->open().ok());
        // Births go up by 1000 in the order of the list: O'Brien 60000, OBrien 61000, Brien 62000,
        // o'brien jr 63000, Smith 64000, Smithers 65000, Blacksmith 66000 and the last one 67000.
        // The date cases depend on these numbers.
        int birth = 60000;
        for (const char* name : {"O'Brien", "OBrien", "Brien", "o'brien jr", "Smith", "Smithers",
                                 "Blacksmith", "x') OR (1=1"}) {
            Person p;
            // The field is blank padded and has no terminating zero, so it is filled with blanks
            // first and the name is copied over them. A name must fit in the 25 characters.
            std::memset(p.last_name, ' ', sizeof p.last_name);
            std::memcpy(p.last_name, name, std::strlen(name));
            p.birth = birth;
            birth += 1000;
            std::memcpy(file->record(), &p, sizeof p);
            ASSERT_TRUE(file->add().ok());
        }
        settings.set_up((folder / "halvorin.ini").string());
    }
    void TearDown() override {
        // Closes the file before its folder is deleted.
        file.reset();
        std::filesystem::remove_all(folder);
    }

    // Takes null settings for tests that save nothing. The hook holds a pointer to the fixture, so
    // the query must not outlive it.
    void set_up(cl::ExampleQuery& q, cl::SettingsFile* s) {
        q.set_up("BrowsePeople", s);
        q.set_notice([this](std::string_view caption, std::string_view text) {
            notices.emplace_back(caption, text);
        });
        // The last name is offered twice: through UPPER it is compared without regard to case,
        // while "Exact Name" compares it as stored.
        q.add_field("UPPER(Peo:LASTNAME)", "Last Name");
        q.add_field("Peo:Birth", "Birth Date", "@D2B");
        q.add_field("Peo:LastName", "Exact Name", "@s25");
    }

    // The last names the filter selects, in key order.
    std::vector<std::string> select(const std::string& filter) {
        views::View view(*file, views::Order{0, {}});
        // A filter that does not parse is reported as an error here, with its text, rather than
        // being ignored.
        auto status = view.set_filter(filter, views::OnFilterError::Stop);
        EXPECT_TRUE(status.ok) << filter << ": " << status.error_text;
        std::vector<std::string> names;
        view.for_each([&](const views::Row& r) {
            names.emplace_back(person_layout().text(0, r.data()));
            // Returning true asks for the next row; false would end the loop early.
            return true;
        });
        return names;
    }
};

struct OperatorCase {
    // Becomes part of the test name, so it may hold only letters, digits and underscores and must
    // be unique.
    const char* name;
    const char* field;
    QueryOperator op;
    const char* value;
    std::vector<std::string> selected;
};

class QueryOperators : public QueryTest, public ::testing::WithParamInterface<OperatorCase> {};

TEST_P(QueryOperators, SelectExactlyWhatTheOperatorAsked) {
    const OperatorCase& c = GetParam();
    cl::ExampleQuery q;
    set_up(q, nullptr);
    // The conditions are passed in directly; nothing is stored in the query object.
    cl::QueryFilter f = q.filter({{c.field, c.op, c.value}});
    ASSERT_TRUE(f.ok()) << f.error;
    EXPECT_EQ(select(f.text), c.selected) << f.text;
}

// The selected names are listed in key order, where case does not count and the apostrophe sorts
// before letters: O'Brien, o'brien jr, OBrien.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryOperators,
    ::testing::Values(
        OperatorCase{"EqualsWithAQuote", "Last Name", QueryOperator::equal, "O'Brien", {"O'Brien"}},
        OperatorCase{
            "EqualsIgnoresTrailingBlanks", "last name", QueryOperator::equal, "smith  ", {"Smith"}},
        OperatorCase{"BeginsWithAQuote",
                     "Last Name",
                     QueryOperator::begins_with,
                     "o'b",
                     {"O'Brien", "o'brien jr"}},
        OperatorCase{"Contains",
                     "Last Name",
                     QueryOperator::contains,
                     "smith",
                     {"Blacksmith", "Smith", "Smithers"}},
        OperatorCase{
            "NotEqual",
            "Exact Name",
            QueryOperator::not_equal,
            "Smith",
            {"Blacksmith", "Brien", "O'Brien", "o'brien jr", "OBrien", "Smithers", "x') OR (1=1"}},
        OperatorCase{"TypedSyntaxStaysAValue",
                     "Exact Name",
                     QueryOperator::equal,
                     "x') OR (1=1",
                     {"x') OR (1=1"}},
        OperatorCase{
            "DateLessThan", "Birth Date", QueryOperator::less, "62000", {"O'Brien", "OBrien"}},
        OperatorCase{"DateAtOrAfter",
                     "Birth Date",
                     QueryOperator::greater_equal,
                     "66000",
                     {"Blacksmith", "x') OR (1=1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryTest, ConditionsJoinWithAndAndBadValuesAreRefused) {
    cl::ExampleQuery q;
    set_up(q, nullptr);
    cl::QueryFilter f = q.filter({{"Last Name", QueryOperator::begins_with, "O"},
                                  {"Birth Date", QueryOperator::greater, "60000"}});
    ASSERT_TRUE(f.ok());
    // INSTRING gives the position of the match, so "= 1" means begins with. Three names start with
    // O, but O'Brien was born on exactly 60000 and "greater" leaves it out.
    EXPECT_EQ(f.text, "(INSTRING('O', UPPER(Peo:LASTNAME), 1, 1) = 1) AND (Peo:Birth > 60000)");
    EXPECT_EQ(select(f.text), (std::vector<std::string>{"o'brien jr", "OBrien"}));

    // Text that is not a date is refused instead of being put into the filter.
    EXPECT_FALSE(q.filter({{"Birth Date", QueryOperator::equal, "soon"}}).ok());
    cl::QueryFilter unknown = q.filter({{"Shoe Size", QueryOperator::equal, "9"}});
    EXPECT_FALSE(unknown.ok());
    EXPECT_EQ(
        unknown.error,
        "The saved QBE column, Shoe Size is not supported. It will be dropped from the query.");
}

TEST_F(QueryTest, ASavedQueryComesBackAfterARestart) {
    {
        // The inner block ends the life of the first query object, so what is loaded later can
        // only come from the settings.
        cl::ExampleQuery q;
        set_up(q, &settings);
        ASSERT_TRUE(q.save({"Irish",
                            {{"Last Name", QueryOperator::begins_with, "O'B"},
                             {"Birth Date", QueryOperator::less, "70000"}}}));
        ASSERT_TRUE(q.save({"Smiths", {{"Last Name", QueryOperator::contains, "SMITH"}}}));
        // Saving under a name that exists replaces that query.
        ASSERT_TRUE(q.save({"smiths", {{"Last Name", QueryOperator::equal, "Smith"}}}));
        ASSERT_TRUE(settings.shut_down());
    }
    // A second settings object on the same path reads what was written to disk, as a new start of
    // the program would.
    cl::SettingsFile restarted;
    restarted.set_up((folder / "halvorin.ini").string());
    cl::ExampleQuery q;
    set_up(q, &restarted);
    auto saved = q.saved();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, "Irish");
    EXPECT_EQ(saved[1].name, "smiths");
    ASSERT_TRUE(q.load("IRISH"));
    ASSERT_EQ(q.conditions().size(), 2u);
    EXPECT_EQ(q.conditions()[0].value, "O'B");
    EXPECT_EQ(q.conditions()[1].op, QueryOperator::less);
    // All births lie below 70000, so the name decides: OBrien has no quote after the O and is left
    // out.
    EXPECT_EQ(select(q.filter().text), (std::vector<std::string>{"O'Brien", "o'brien jr"}));
    EXPECT_TRUE(notices.empty());

    // Stored as entries of field, operator and value, never as filter text.
    auto entries = restarted.entries(q.section());
    bool any_filter_text = false;
    for (const auto& [name, value] : entries) {
        // INSTRING is what the begins-with condition would turn into, so it would show up if
        // filter text had been stored.
        any_filter_text = any_filter_text || value.find("INSTRING") != std::string::npos;
    }
    EXPECT_FALSE(any_filter_text);
    EXPECT_EQ(restarted.get(q.section(), "Query1.1.Op"), "BEGINS");

    ASSERT_TRUE(q.remove("Irish"));
    ASSERT_EQ(q.saved().size(), 1u);
    // The remaining query moves up to number 1, which leaves no gap in the numbering and nothing
    // under Query2.
    EXPECT_FALSE(restarted.get(q.section(), "Query2").has_value());
}

TEST_F(QueryTest, AMalformedSavedQueryIsDroppedWithANotice) {
    {
        // The stream is closed at the end of the block, so the text is on disk before the query
        // reads the settings.
        std::ofstream ini(folder / "halvorin.ini");
        // Query1 mixes an unknown column, a usable condition and an unknown operator. Query2 has a
        // value that is no date, Query3 has no name, and Queryx has no number.
        ini << "[BrowsePeople_SavedQueries]\n"
               "Query1=Mixed\n"
               "Query1.1.Field=Shoe Size\n"
               "Query1.1.Op=EQ\n"
               "Query1.1.Value=9\n"
               "Query1.2.Field=Last Name\n"
               "Query1.2.Op=BEGINS\n"
               "Query1.2.Value=SMI\n"
               "Query1.3.Field=Last Name\n"
               "Query1.3.Op=1=1) OR (\n"
               "Query1.3.Value=x\n"
               "Query2=Nothing left\n"
               "Query2.1.Field=Birth Date\n"
               "Query2.1.Op=LT\n"
               "Query2.1.Value=') OR ('\n"
               "Query3.1.Field=Last Name\n"
               "Queryx=junk\n";
    }
    cl::ExampleQuery q;
    set_up(q, &settings);
    auto names = q.saved(); // listing names nags nobody
    // Query2 is named but has no usable condition, so it is not listed either.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].name, "Mixed");
    EXPECT_TRUE(notices.empty());

    ASSERT_TRUE(q.load("Mixed"));
    // Two of the three conditions are dropped, each with its own notice, and the one left still
    // makes a working query.
    ASSERT_EQ(q.conditions().size(), 1u);
    EXPECT_EQ(q.conditions()[0].field, "Last Name");
    EXPECT_EQ(select(q.filter().text), (std::vector<std::string>{"Smith", "Smithers"}));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].first, "Unsupported QBE Column");
    EXPECT_EQ(
        notices[0].second,
        "The saved QBE column, Shoe Size is not supported. It will be dropped from the query.");

    // Cleared so that the count below covers only the next load.
    notices.clear();
    EXPECT_FALSE(q.load("Nothing left")) << "no usable condition: the query is dropped";
    EXPECT_EQ(notices.size(), 1u);
}

// A reporter that records its boxes instead of showing them.
class RecordingReporter : public cl::ErrorReporter {
public:
    std::vector<cl::BoxRequest> boxes;

protected:
    // The return value is the answer to the box, so a question would be taken as accepted.
    bool show_box(const cl::BoxRequest& box) override {
        boxes.push_back(box);
        return true;
    }
};

TEST_F(QueryTest, WithoutANoticeHookTheReporterShowsTheTableMessage) {
    {
        std::ofstream ini(folder / "halvorin.ini");
        ini << "[BrowsePeople_SavedQueries]\n"
               "Query1=Old\n"
               "Query1.1.Field=Fax Number\n"
               "Query1.1.Op=EQ\n"
               "Query1.1.Value=1\n"
               "Query1.2.Field=Last Name\n"
               "Query1.2.Op=EQ\n"
               "Query1.2.Value=Lee\n";
    }
    RecordingReporter errors;
    errors.set_up();
    cl::ExampleQuery q;
    // Set up by hand because the fixture's helper installs a notice hook, and then the reporter
    // would not be asked.
    q.set_up("BrowsePeople", &settings);
    q.set_errors(&errors);
    q.add_field("UPPER(Peo:LASTNAME)", "Last Name");
    // Losing one condition does not fail the load as long as another remains.
    ASSERT_TRUE(q.load("Old"));
    ASSERT_EQ(errors.boxes.size(), 1u);
    EXPECT_EQ(errors.boxes[0].caption, "Unsupported QBE Column");
    EXPECT_EQ(
        errors.boxes[0].text,
        "The saved QBE column, Fax Number is not supported. It will be dropped from the query.");
    // The value "Lee" is turned to upper case because its field is wrapped in UPPER; otherwise the
    // two sides could never be equal.
    EXPECT_EQ(q.filter().text, "(UPPER(Peo:LASTNAME) = 'LEE')");
}

} // namespace
