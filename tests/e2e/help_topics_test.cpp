// The help file "halvorin.hlp" holds a topic for every help topic the windows ask for, each
// anchor once, and its links lead to topics that are there. A topic the code asks for that
// the file lacks only shows up when an operator presses F1, so it is checked here.

#include "booking/browsesetup.h"
#include "booking/changeappts.h"
#include "booking/datehistory.h"
#include "booking/masterdate.h"
#include "booking/updateintdate.h"
#include "booking/updatesetup.h"
#include "reports/daily_schedules.h"
#include "reports/people_import.h"
#include "reports/postcards.h"
#include "reports/schedule_export.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace booking = halvorin::booking;
namespace reports = halvorin::reports;

// The topic is compared with the help file's anchors; used_by only goes into the failure message,
// to show where to look.
struct UsedTopic {
    std::string topic;
    const char* used_by;
};

// Every topic the windows' F1 key and Help buttons open, with the file that uses it.
const std::vector<UsedTopic>& used_topics() {
    static const std::vector<UsedTopic> topics = {
        {"Halvorin Administrative Menu", "src/shell/adminmenu.cpp"},
        {"Browsedates", "src/booking/browsedates.cpp"},
        {"OpenResources", "src/booking/browsedates.cpp"},
        {booking::booking_form::procedure, "src/booking/updateintdate.cpp (form procedure)"},
        {booking::changeappts_window::procedure, "src/booking/changeappts.cpp"},
        {booking::chgappt2_form::procedure, "src/booking/changeappts.cpp"},
        {booking::erasedata_window::procedure, "src/booking/changeappts.cpp"},
        {booking::date_history_window::procedure, "src/booking/datehistory.cpp"},
        {booking::date_history_form::procedure, "src/booking/datehistory.cpp"},
        {booking::master_window::procedure, "src/booking/masterdate.cpp"},
        {booking::master_form::procedure, "src/booking/masterdate.cpp"},
        {booking::setup_browse::procedure, "src/booking/browsesetup.cpp"},
        {booking::setup_form::procedure, "src/booking/updatesetup.cpp"},
        {"Browse Opid", "src/maintenance/operators.cpp"},
        {"Update OPID", "src/maintenance/operators.cpp"},
        {"Browse People", "src/maintenance/people.cpp"},
        {"Update People", "src/maintenance/people.cpp"},
        {"Browse Reasons", "src/maintenance/reasons.cpp"},
        {"Update Reasons", "src/maintenance/reasons.cpp"},
        {"updateresources", "src/maintenance/resources.cpp"},
        {"updresfile", "src/maintenance/resources.cpp"},
        {std::string(reports::export_help_topic), "src/reports/schedule_export.cpp"},
        {std::string(reports::import_help_topic), "src/reports/people_import.cpp"},
        {std::string(reports::short_form_help_topic), "src/reports/daily_schedules.cpp"},
        {"usersel", "src/reports/usersel.cpp"},
        {"setsels", "src/reports/listings.cpp"},
        {"prepostcards", "src/reports/postcards.cpp"},
        {std::string(reports::prepostcards_window::help_button_topic),
         "src/reports/postcards.cpp (Help button)"},
    };
    return topics;
}

std::string read_all(const std::filesystem::path& path) {
    // A path that cannot be opened gives an empty string rather than an error, so the fixture
    // tests for empty. Binary mode leaves line ends as they are in the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Anchor {
    std::string name;
    // Offset of the tag's opening "<" in the whole text, used to cut the help file into topics.
    std::size_t at;
};

// The same rule the help window uses: a topic starts at each <a ... name="TOPIC">.
std::vector<Anchor> anchors_of(const std::string& html) {
    // Case is ignored for the tag and the attribute, but the captured name keeps its own: <A
    // NAME="Contents"> yields "Contents". An empty name does not match, as at least one character
    // is required.
    static const std::regex anchor(R"re(<a\s+[^>]*name\s*=\s*"([^"]+)"[^>]*>)re",
                                   std::regex::icase);
    std::vector<Anchor> out;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), anchor);
         it != std::sregex_iterator(); ++it) {
        // position() counts from the start of the whole text for later matches too, so the anchors
        // come out in rising order of offset.
        out.push_back({(*it)[1].str(), static_cast<std::size_t>(it->position())});
    }
    return out;
}

class HelpFile : public ::testing::Test {
protected:
    // Runs before each test and reads the file anew. If an ASSERT fails here the test body is
    // skipped, so tests may use anchors_.front() without checking for an empty list.
    void SetUp() override {
        html_ = read_all(HALVORIN_HELP_FILE);
        ASSERT_FALSE(html_.empty()) << "cannot read " << HALVORIN_HELP_FILE;
        anchors_ = anchors_of(html_);
        ASSERT_FALSE(anchors_.empty());
    }

    bool has_anchor(const std::string& name) const {
        // An exact comparison, case included: "browse people" would not find "Browse People".
        return std::any_of(anchors_.begin(), anchors_.end(),
                           [&](const Anchor& a) { return a.name == name; });
    }

    std::string html_;
    std::vector<Anchor> anchors_;
};

TEST_F(HelpFile, EveryTopicTheWindowsUseIsThere) {
    for (const UsedTopic& t : used_topics()) {
        // EXPECT rather than ASSERT, so one run lists all the absent topics.
        EXPECT_TRUE(has_anchor(t.topic)) << "\"" << t.topic << "\", used by " << t.used_by;
    }
}

TEST_F(HelpFile, NoTwoTopicsShareAName) {
    std::map<std::string, int> seen;
    for (const Anchor& a : anchors_) {
        ++seen[a.name];
    }
    for (const auto& [name, count] : seen) {
        EXPECT_EQ(count, 1) << "\"" << name << "\"";
    }
}

// A window without a topic of its own opens the help at its start.
TEST_F(HelpFile, OpensWithTheContentsAndEveryTopicHasText) {
    EXPECT_EQ(anchors_.front().name, "Contents");
    static const std::regex tag("<[^>]*>");
    for (std::size_t i = 0; i < anchors_.size(); ++i) {
        // A topic runs to the next anchor, and the last one to the end of the text. With anchors
        // at 100 and 900, the first body is the 800 characters from 100 on.
        std::size_t end = i + 1 < anchors_.size() ? anchors_[i + 1].at : html_.size();
        std::string body = html_.substr(anchors_[i].at, end - anchors_[i].at);
        // Tags become blanks and all white space is then removed, so the limit of 80 below counts
        // only characters a reader sees, not markup or indentation.
        std::string text = std::regex_replace(body, tag, " ");
        text.erase(
            std::remove_if(text.begin(), text.end(),
                           [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
            text.end());
        EXPECT_GE(text.size(), 80u) << "topic \"" << anchors_[i].name << "\" is nearly empty";
    }
}

// The contents list titles a topic by the heading that opens it; without one it would show
// the anchor, a procedure's name that no operator knows.
TEST_F(HelpFile, EveryTopicOpensWithAHeading) {
    static const std::regex opening(R"re(^<a\s[^>]*>\s*(?:</a>\s*)?<h[1-6][^>]*>)re",
                                    std::regex::icase);
    for (const Anchor& a : anchors_) {
        const std::string start = html_.substr(a.at, 200);
        EXPECT_TRUE(std::regex_search(start, opening))
            << "topic \"" << a.name << "\" starts with: " << start.substr(0, 80);
    }
}

TEST_F(HelpFile, EveryLinkLeadsToATopic) {
    // Looks only at links within the help file, those that start with "#". A bare href="#" matches
    // with an empty name and fails the check, since no anchor has an empty name.
    static const std::regex link(R"re(href\s*=\s*"#([^"]*)")re", std::regex::icase);
    int links = 0;
    for (auto it = std::sregex_iterator(html_.begin(), html_.end(), link);
         it != std::sregex_iterator(); ++it, ++links) {
        EXPECT_TRUE(has_anchor((*it)[1].str())) << "link to \"" << (*it)[1].str() << "\"";
    }
    // Without this, a pattern that no longer matched any link would let the test pass with nothing
    // checked.
    EXPECT_GT(links, 0);
}

// A topic written as a literal in the program's sources must be in the table above, so that
// a window given a new topic cannot go without its page unnoticed.
TEST(HelpTopicsTable, CoversEveryLiteralTopicInTheSources) {
    // A set makes the repeated lookups cheap and absorbs a topic listed for more than one window.
    std::set<std::string> listed;
    for (const UsedTopic& t : used_topics()) {
        listed.insert(t.topic);
    }
    // Matches assignments such as help_topic = "usersel" and help_button_topic = "...", also at
    // the end of a longer name like export_help_topic. Topics given through a constant are not
    // seen here; those rely on the table alone.
    static const std::regex literal(R"re(help_(?:button_)?topic\s*=\s*"([^"]+)")re");
    const std::filesystem::path src = std::filesystem::path(HALVORIN_SOURCE_DIR) / "src";
    int found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) {
            continue;
        }
        const std::string code = read_all(entry.path());
        for (auto it = std::sregex_iterator(code.begin(), code.end(), literal);
             it != std::sregex_iterator(); ++it, ++found) {
            // The check goes one way: a literal absent from the table fails, while a table entry
            // that no source mentions does not.
            EXPECT_TRUE(listed.count((*it)[1].str()))
                << "\"" << (*it)[1].str() << "\" in "
                << std::filesystem::relative(entry.path(), HALVORIN_SOURCE_DIR).string();
        }
    }
    // Guards against passing because the scan matched nothing, for instance after the members were
    // renamed.
    EXPECT_GT(found, 0) << "no help topic found under " << src.string();
}

} // namespace
