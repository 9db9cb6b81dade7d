/*
 * Tests the settings file and the window geometry stored in it against real files, each test in a
 * temporary folder of its own. Most tests write through one SettingsFile and then compare the raw
 * text on disk, or what a freshly opened object reads, so that a value held only in memory cannot
 * pass. Several objects on one path stand for successive or simultaneous runs of a program, and
 * one test forks to have two real processes write together. A replacement for write() lets a test
 * make writing fail on demand. The geometry tests at the end run tables of cases through
 * save_geometry and restore_geometry.
 */
#include "platform/classlib/settings_file.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::classlib::SettingsFile;
using platform::classlib::WindowGeometry;

// While set, writes to files (not the standard streams) take nothing and give no reason, as
// a write may on a full or failing device.
std::atomic<bool> writes_take_nothing{false};

// Having the C library's name and signature, this definition takes the place of its write() for
// calls that are linked to it. It passes them on with a direct system call, because calling
// write() here would call this function again.
extern "C" ssize_t write(int fd, const void* data, size_t size) {
    // Returns 0 without touching errno, so the caller sees neither progress nor a reason.
    // Descriptors 0 to 2 are let through so that the test's own output still appears while the
    // flag is set.
    if (writes_take_nothing && fd > 2) {
        return 0;
    }
    return ::syscall(SYS_write, fd, data, size);
}

namespace {

// Each test starts with an empty folder: file_ is only a path, and the file itself appears when a
// test or a SettingsFile writes it.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        file_ = folder_ / "halvorin.ini";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Each call makes a new object that knows nothing but the path, which is how the tests imitate
    // another run or another program.
    SettingsFile open() const {
        SettingsFile settings;
        settings.set_up(file_.string());
        return settings;
    }
    // Replaces the whole content. Binary mode keeps "\r\n" as given, and the temporary stream
    // closes at the end of the statement, so the text is on disk when the method returns.
    void write_file(const std::string& text) const {
        std::ofstream(file_, std::ios::binary) << text;
    }
    // Returns an empty text when the file does not exist, so tests that care about the difference
    // check fs::exists as well.
    std::string read_file() const {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Lists whatever is in the folder, which shows up any temporary or lock file left behind. The
    // order is not defined, so the tests compare it only where a single name is expected.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(SettingsFileTest, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
    SettingsFile settings = open();
    EXPECT_FALSE(fs::exists(file_)); // set-up creates nothing
    EXPECT_EQ(settings.get("Browsedates", "XPos"), std::nullopt);
    EXPECT_TRUE(settings.entries("Browsedates").empty());
    // Erasing an entry that was never there counts as success, and it must not create the file
    // either.
    EXPECT_TRUE(settings.erase("Browsedates", "XPos"));
    EXPECT_FALSE(fs::exists(file_));

    ASSERT_TRUE(settings.put("Browsedates", "XPos", "12"));
    EXPECT_EQ(read_file(), "[Browsedates]\nXPos=12\n");
    EXPECT_EQ(settings.get("Browsedates", "XPos"), "12");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"halvorin.ini"}); // no temp file left
}

TEST_F(SettingsFileTest, NameWithoutFolderIsTakenInTheWorkingFolderAtSetUp) {
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    SettingsFile settings;
    settings.set_up("halvorin.ini");
    // The process leaves the folder before the first write. If the name were resolved only when
    // writing, the file would be created in the former working folder and the checks below would
    // fail.
    fs::current_path(before);
    ASSERT_TRUE(settings.put("Main", "Maximize", "No"));
    EXPECT_EQ(settings.path(), file_);
    EXPECT_EQ(read_file(), "[Main]\nMaximize=No\n");
}

TEST_F(SettingsFileTest, ValuesKeepTheirTextExactly) {
    const std::vector<std::string> values = {
        "",
        "plain text",
        " leading blank",
        "trailing blank ",
        "  both  ",
        "\t tab and blank",
        "\"quoted\"",
        "\"",
        "middle \" quote",
        "back\\slash \\n not an escape",
        "two\nlines",
        "cr\r\nlf",
        "bell\x07 and \x7f",
        "a = b = c",
        "; not a comment",
        "[not a header]",
        "d\xC3\xA9j\xC3\xA0 vu",
        "(dat:lastname = '' and dat:date = > today())",
    };
    {
        // The writing object ends with this block, so the comparison below rests on the file
        // alone.
        SettingsFile settings = open();
        for (std::size_t i = 0; i < values.size(); ++i) {
            ASSERT_TRUE(settings.put("Values", "V" + std::to_string(i), values[i]));
        }
    }
    SettingsFile fresh = open();
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(fresh.get("Values", "V" + std::to_string(i)), values[i]) << "value " << i;
    }
    // Values that need no quoting are written as they stand, and every entry is one line.
    const std::string text = read_file();
    EXPECT_NE(text.find("\nV1=plain text\n"), std::string::npos) << text;
    // The quotes protect the leading blank, since blanks around an unquoted value are dropped on
    // reading.
    EXPECT_NE(text.find("\nV2=\" leading blank\"\n"), std::string::npos) << text;
    // Only the first "=" divides the name from the value; the later ones belong to the value and
    // need no quoting.
    EXPECT_NE(text.find("\nV13=a = b = c\n"), std::string::npos) << text;
    // One header line and 18 entries make 19 line ends. Two of the values contain line breaks, so
    // these must be stored in escaped form and not as real ones.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + static_cast<long>(values.size()));
}

TEST_F(SettingsFileTest, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
    SettingsFile settings = open();
    ASSERT_TRUE(settings.put("Browsedates", "XPos", "1"));
    // Finds the entry written above in spite of the different letters and changes its value. A
    // comparison by exact case would add a second section and a second entry.
    ASSERT_TRUE(settings.put("BROWSEDATES", "xpos", "2"));
    ASSERT_TRUE(settings.put("browsedates", "YPos", "3"));
    EXPECT_EQ(settings.get("bRoWsEdAtEs", "XPOS"), "2");
    EXPECT_EQ(read_file(), "[Browsedates]\nXPos=2\nYPos=3\n");
    EXPECT_EQ(settings.sections_written(), std::vector<std::string>{"Browsedates"});
}

TEST_F(SettingsFileTest, HandEditedFileIsReadTolerantlyAndNothingIsLostOnRewrite) {
    const std::string original = "\xEF\xBB\xBF"
                                 "stray=before any section\r\n"
                                 "; a comment\r\n"
                                 "[Browsedates]\r\n"
                                 "  XPos = 10  \r\n"
                                 "garbage line without equals\r\n"
                                 "=no name\r\n"
                                 "Width=\"bad \\q escape\"\r\n"
                                 "XPos=99\r\n"
                                 "[Broken header\r\n"
                                 "Hidden=1\r\n"
                                 "[ Other ] \r\n"
                                 "# another comment\r\n"
                                 "Name=\"  padded  \"\r\n"
                                 "[Browsedates]\r\n"
                                 "Height=300";
    write_file(original);
    SettingsFile settings = open();
    EXPECT_EQ(settings.get("Browsedates", "XPos"), "10"); // the first of duplicates
    // An unknown escape makes the entry unreadable as a whole: get() returns no value rather than
    // the raw or half-decoded text.
    EXPECT_EQ(settings.get("Browsedates", "Width"), std::nullopt);
    EXPECT_EQ(settings.get("Browsedates", "Height"), "300"); // a repeated section continues it
    EXPECT_EQ(settings.get("Broken header", "Hidden"), std::nullopt);
    // A header without its closing bracket still ends the section before it. Hidden therefore
    // belongs to no section, neither to the broken one nor to Browsedates.
    EXPECT_EQ(settings.get("Browsedates", "Hidden"), std::nullopt);
    // Blanks inside the brackets and after them are not part of the section's name, while blanks
    // inside a quoted value are kept.
    EXPECT_EQ(settings.get("Other", "Name"), "  padded  ");
    EXPECT_EQ(settings.get("", "stray"), std::nullopt);

    ASSERT_TRUE(settings.put("Browsedates", "YPos", "20"));
    ASSERT_TRUE(settings.put("Browsedates", "XPos", "11"));
    const std::string text = read_file();
    // Each line is looked for with a plain "\n" at its end, so the rewrite has turned "\r\n" into
    // "\n". It also ended the last line, Height=300, which had no line end in the original.
    for (const char* kept :
         {"stray=before any section\n", "; a comment\n", "garbage line without equals\n",
          "=no name\n", "Width=\"bad \\q escape\"\n", "XPos=99\n", "[Broken header\nHidden=1\n",
          "# another comment\n", "Height=300\n"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " missing from\n" << text;
    }
    // The first XPos is changed where it stands and loses the blanks around it; the line after it
    // has not moved.
    EXPECT_NE(text.find("[Browsedates]\nXPos=11\ngarbage"), std::string::npos) << text;
    // A new entry goes to the end of the section's first block, after the duplicate XPos=99, and
    // not to the repeated [Browsedates] further down.
    EXPECT_NE(text.find("XPos=99\nYPos=20\n[Broken header"), std::string::npos) << text;
    EXPECT_EQ(settings.get("Browsedates", "XPos"), "11");
    EXPECT_EQ(settings.get("Browsedates", "YPos"), "20");
}

// Both objects are opened before anything is written. Each put therefore has to start from what is
// on disk at that moment; one working from what it saw at set-up would wipe out the other's
// entries.
TEST_F(SettingsFileTest, TwoObjectsOnOneFileKeepEachOthersEntries) {
    SettingsFile first = open();
    SettingsFile second = open();
    ASSERT_TRUE(first.put("Browsedates", "XPos", "1"));
    ASSERT_TRUE(second.put("Browsedates", "YPos", "2"));
    ASSERT_TRUE(second.put("BrowsePeople", "XPos", "5"));
    ASSERT_TRUE(first.put("Browsedates", "XPos", "3"));
    ASSERT_TRUE(second.put("Browsedates", "XPos", "4")); // the later write wins
    // Both objects must give the latest values, including those written by the other after this
    // one was opened.
    for (const SettingsFile* s : {&first, &second}) {
        EXPECT_EQ(s->get("Browsedates", "XPos"), "4");
        EXPECT_EQ(s->get("Browsedates", "YPos"), "2");
        EXPECT_EQ(s->get("BrowsePeople", "XPos"), "5");
    }
}

TEST_F(SettingsFileTest, SectorsListTheWrittenSectionsAcrossRuns) {
    {
        SettingsFile settings = open();
        ASSERT_TRUE(settings.shut_down()); // nothing written: no file made
        EXPECT_FALSE(fs::exists(file_));
    }
    {
        SettingsFile settings = open();
        ASSERT_TRUE(settings.put("Browsedates", "Maximize", "No"));
        ASSERT_TRUE(settings.put("_PreviewWindow_", "Maximize", "Yes"));
        // The same section in other letters must not be listed twice, so the stored list below
        // names Browsedates once.
        ASSERT_TRUE(settings.put("browsedates", "XPos", "3"));
        ASSERT_TRUE(settings.shut_down());
        EXPECT_TRUE(settings.sections_written().empty()); // the list is dropped
    }
    SettingsFile settings = open();
    // shut_down() stores the names of the written sections in this reserved section, separated by
    // commas.
    EXPECT_EQ(settings.get("__Dont_Touch_Me__", "Sectors"), "Browsedates,_PreviewWindow_");
    // This object has written nothing yet; the names come from the list the earlier run stored in
    // the file.
    EXPECT_EQ(settings.sections_written(),
              (std::vector<std::string>{"Browsedates", "_PreviewWindow_"}));

    // Another object on the file adds a section meanwhile; neither list loses a name.
    SettingsFile other = open();
    ASSERT_TRUE(other.put("BrowsePeople", "Maximize", "No"));
    ASSERT_TRUE(other.shut_down());
    // By now the other object has stored its own longer list. Shutting down must merge with the
    // file as it is, which is why BrowsePeople stands before Updateintdate in the result.
    ASSERT_TRUE(settings.put("Updateintdate", "Maximize", "No"));
    ASSERT_TRUE(settings.erase("Browsedates", "XPos"));
    ASSERT_TRUE(settings.shut_down());
    EXPECT_EQ(open().get("__Dont_Touch_Me__", "Sectors"),
              "Browsedates,_PreviewWindow_,BrowsePeople,Updateintdate");
    // Erasing an entry does not take its section off the list: Browsedates is still named there
    // although its XPos is gone.
    EXPECT_EQ(open().get("Browsedates", "XPos"), std::nullopt);
}

// A run that wrote no section leaves the file as it found it, whatever others wrote meanwhile.
TEST_F(SettingsFileTest, ShutDownWithoutWrittenSectionsLeavesTheFileAsItIs) {
    // In the first pass the file holds only the other object's section, in the second its stored
    // list as well. The idle object must leave both forms alone.
    for (const bool other_shuts_down : {false, true}) {
        SCOPED_TRACE(other_shuts_down ? "other shut down" : "other still running");
        fs::remove(file_);
        SettingsFile idle = open();
        SettingsFile other = open();
        ASSERT_TRUE(other.put("BrowsePeople", "Maximize", "No"));
        if (other_shuts_down) {
            ASSERT_TRUE(other.shut_down());
        }
        const std::string before = read_file();
        ASSERT_TRUE(idle.shut_down());
        EXPECT_EQ(read_file(), before);
    }
    // The list has stray blanks and a name twice. Any rewriting would be likely to tidy it, so
    // comparing the whole text shows whether shut_down() wrote at all.
    write_file("[__Dont_Touch_Me__]\nSectors=Browsedates , Browsedates\n[Browsedates]\nXPos=3\n");
    const std::string before = read_file();
    ASSERT_TRUE(open().shut_down());
    EXPECT_EQ(read_file(), before);
}

TEST_F(SettingsFileTest, AWriteThatTakesNothingIsReportedAndLosesNothing) {
    write_file("[Browsedates]\nXPos=3\n");
    SettingsFile settings = open();
    // Set after the file is prepared and cleared before the first check, so that only the put
    // meets the failing writes.
    writes_take_nothing = true;
    // With errno at 0, a message built from it would give the text for "no error" as the reason.
    // The check on strerror(0) below makes sure that the message does not.
    errno = 0;
    const auto result = settings.put("Browsedates", "YPos", "4");
    writes_take_nothing = false;
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("cannot write"), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find(std::strerror(0)), std::string::npos) << result.error;
    // The old content is whole because a failed write never reaches the real file, and the folder
    // listing shows that no partly written one stays beside it.
    EXPECT_EQ(read_file(), "[Browsedates]\nXPos=3\n");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"halvorin.ini"});
}

TEST_F(SettingsFileTest, BadNamesAndUnusableFilesAreRefusedWithoutLoss) {
    SettingsFile settings = open();
    // Each of these names would be misread once in the file: "]" ends a header, "," divides the
    // list of sections, "=" ends an entry's name, ";" begins a comment, and outer blanks are
    // dropped on reading.
    for (const auto& [section, entry] : std::vector<std::pair<std::string, std::string>>{
             {"", "X"},
             {"A]B", "X"},
             {"A,B", "X"},
             {" Lead", "X"},
             {"Line\nBreak", "X"},
             {"S", ""},
             {"S", "A=B"},
             {"S", ";X"},
             {"S", "X "},
         }) {
        const auto result = settings.put(section, entry, "v");
        EXPECT_FALSE(result) << "[" << section << "] " << entry;
        EXPECT_FALSE(result.error.empty());
    }
    // The names are checked before anything is written, so nine refused puts have not created even
    // an empty file.
    EXPECT_FALSE(fs::exists(file_));

    // The file's name taken by a folder: cannot be read, so it is never replaced.
    fs::create_directory(file_);
    // Gives the folder some content, so the test can see that it is still the same folder and not
    // one removed and made again.
    fs::create_directory(file_ / "inside");
    const auto result = settings.put("S", "X", "v");
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("halvorin.ini"), std::string::npos) << result.error;
    EXPECT_TRUE(fs::is_directory(file_ / "inside"));
    EXPECT_EQ(folder_names(), std::vector<std::string>{"halvorin.ini"});

    // A folder that does not exist.
    SettingsFile nowhere;
    nowhere.set_up((folder_ / "missing" / "halvorin.ini").string());
    EXPECT_FALSE(nowhere.put("S", "X", "v"));
    // Reading reports no error: a file that cannot be reached looks the same as a missing entry.
    // Only put() tells the two apart.
    EXPECT_EQ(nowhere.get("S", "X"), std::nullopt);

    // Without set_up() the object has no file to write to, so put() has to fail rather than choose
    // a place itself.
    SettingsFile never_set_up;
    EXPECT_FALSE(never_set_up.put("S", "X", "v"));
}

// Two programs writing at once, each into a section of its own and into one they share:
// every put that said it succeeded is in the file afterwards.
TEST_F(SettingsFileTest, TwoProcessesWritingAtOnceKeepEveryEntryTheyWrote) {
    // Each process makes two puts per turn, so up to 600 puts compete for the one file. Fewer
    // turns would make it less likely that the two really meet.
    constexpr int puts = 150;
    // Opens its own SettingsFile, so after the fork the two processes share nothing but the file.
    // The name keeps their entries apart in the section Shared: Parent0 beside Child0.
    auto writer = [&](const std::string& name) {
        SettingsFile settings = open();
        int failed = 0;
        for (int i = 0; i < puts; ++i) {
            const std::string value = name + std::to_string(i);
            // If the first put fails the second is not tried, so failed counts turns and not
            // single puts.
            if (!settings.put(name, "E" + std::to_string(i), value) ||
                !settings.put("Shared", name + std::to_string(i), value)) {
                ++failed;
            }
        }
        return failed;
    };
    pid_t pid = ::fork();
    // The child leaves through _exit, with 1 if any turn failed. A normal return would carry it on
    // into the checks, the removal of the folder and the remaining tests, all of which belong to
    // the parent.
    if (pid == 0) {
        ::_exit(writer("Child") == 0 ? 0 : 1);
    }
    // The parent writes before it waits for the child; waiting first would put the two runs one
    // after the other and test nothing.
    const int failed_here = writer("Parent");
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(failed_here, 0);
    // WIFEXITED is needed as well, because a child ended by a signal has no exit status to read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    SettingsFile settings = open();
    int missing = 0;
    for (const std::string name : {"Parent", "Child"}) {
        for (int i = 0; i < puts; ++i) {
            const std::string value = name + std::to_string(i);
            // The comparison gives 1 both for an entry that is absent and for one with the wrong
            // value, so missing adds up either kind of loss.
            missing += settings.get(name, "E" + std::to_string(i)) != value;
            missing += settings.get("Shared", name + std::to_string(i)) != value;
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"halvorin.ini"});
}

TEST_F(SettingsFileTest, ANewFileIsForItsOwnerAndGroupOnly) {
    // With this mask, asking for 0660 at creation would give only 0640, as 022 removes the group's
    // right to write. The expected 0660 therefore shows that the mode does not depend on the mask.
    const mode_t before = ::umask(022);
    SettingsFile settings = open();
    const bool written = static_cast<bool>(settings.put("S", "X", "1"));
    ::umask(before);
    // Checked only after the mask is put back, since a failed ASSERT leaves the test at once and
    // the mask holds for the whole process.
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(SettingsFileTest, RewriteKeepsTheFilesPermissions) {
    SettingsFile settings = open();
    ASSERT_TRUE(settings.put("S", "X", "1"));
    // 0640 differs from the 0660 a new file gets, so a rewrite that replaces the file without
    // carrying its mode over would be noticed.
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
    ASSERT_TRUE(settings.put("S", "X", "2"));
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// --- geometry ---

using Entries = std::map<std::string, std::string>;

// Puts the entries into a map so that the comparison does not depend on their order in the file.
Entries section_entries(const SettingsFile& settings, const std::string& section) {
    Entries result;
    for (const auto& [name, value] : settings.entries(section)) {
        result[name] = value;
    }
    return result;
}

// In the window's values the first four are x, y, width and height, followed by the flags for
// maximized, iconized and resizable. The entries before and after are those of the whole section.
struct SaveCase {
    const char* what;
    WindowGeometry window;
    Entries before;
    Entries after;
};

TEST_F(SettingsFileTest, SavingGeometry) {
    // These values differ from those of every window below, so an entry that should have been left
    // alone cannot match by chance.
    const Entries old = {
        {"Maximize", "No"}, {"XPos", "1"}, {"YPos", "2"}, {"Width", "3"}, {"Height", "4"}};
    const std::vector<SaveCase> cases = {
        {"normal resizable window writes all five",
         {10, 20, 300, 200, false, false, true},
         {},
         {{"Maximize", "No"}, {"XPos", "10"}, {"YPos", "20"}, {"Width", "300"}, {"Height", "200"}}},
        {"a fixed-size window writes no size",
         {-5, 0, 300, 200, false, false, false},
         {},
         {{"Maximize", "No"}, {"XPos", "-5"}, {"YPos", "0"}}},
        {"maximized writes only Maximize, the old position stays",
         {10, 20, 300, 200, true, false, true},
         old,
         {{"Maximize", "Yes"}, {"XPos", "1"}, {"YPos", "2"}, {"Width", "3"}, {"Height", "4"}}},
        {"iconized writes nothing", {10, 20, 300, 200, false, true, true}, old, old},
        {"iconized into an empty file creates nothing",
         {10, 20, 300, 200, true, true, true},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's file; on the first pass there is none, which is no error.
        fs::remove(file_);
        SettingsFile settings = open();
        for (const auto& [name, value] : c.before) {
            ASSERT_TRUE(settings.put("Browsedates", name, value));
        }
        // Reports success for an iconized window too, although nothing is written. The function is
        // found through the namespace of its arguments, so no using declaration names it.
        ASSERT_TRUE(save_geometry(settings, "Browsedates", c.window));
        EXPECT_EQ(section_entries(settings, "Browsedates"), c.after);
        // An empty section alone would not be enough: saving nothing must not leave an empty file
        // behind either.
        if (c.after.empty()) {
            EXPECT_FALSE(fs::exists(file_));
        } else {
            EXPECT_EQ(settings.sections_written(), std::vector<std::string>{"Browsedates"});
        }
    }
}

// The flag resizable goes into the window before the call, and restored is the result expected
// from restore_geometry.
struct RestoreCase {
    const char* what;
    Entries stored;
    bool resizable;
    bool restored;
    WindowGeometry expected; // from a window at 7, 8, 70 x 80, not maximized
};

TEST_F(SettingsFileTest, RestoringGeometry) {
    const Entries all = {
        {"Maximize", "No"}, {"XPos", "10"}, {"YPos", "20"}, {"Width", "300"}, {"Height", "200"}};
    const std::vector<RestoreCase> cases = {
        {"no section", {}, true, false, {7, 8, 70, 80, false, false, true}},
        {"position and size", all, true, true, {10, 20, 300, 200, false, false, true}},
        {"a fixed-size window keeps its size",
         all,
         false,
         true,
         {10, 20, 70, 80, false, false, false}},
        {"Maximize missing restores nothing",
         {{"XPos", "10"}, {"YPos", "20"}},
         true,
         false,
         {7, 8, 70, 80, false, false, true}},
        {"Maximize neither Yes nor No restores nothing",
         {{"Maximize", "yes"}, {"XPos", "10"}, {"YPos", "20"}},
         true,
         false,
         {7, 8, 70, 80, false, false, true}},
        {"Maximize Yes with a stored position",
         {{"Maximize", "Yes"}, {"XPos", "10"}, {"YPos", "20"}},
         true,
         true,
         {10, 20, 70, 80, true, false, true}},
        {"Maximize Yes without a position",
         {{"Maximize", "Yes"}},
         true,
         true,
         {7, 8, 70, 80, true, false, true}},
        {"trailing blanks after Yes or No are ignored",
         {{"Maximize", "No  "}, {"XPos", "10"}, {"YPos", "20"}},
         true,
         true,
         {10, 20, 70, 80, false, false, true}},
        {"no XPos: position and size stay",
         {{"Maximize", "No"}, {"YPos", "20"}, {"Width", "300"}},
         true,
         true,
         {7, 8, 70, 80, false, false, true}},
        {"numbers read as the runtime reads text",
         {{"Maximize", "No"},
          {"XPos", " -12px"},
          {"YPos", "A12"},
          {"Width", "+40"},
          {"Height", "99999999999"}},
         true,
         true,
         {-12, 0, 40, 2147483647, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file_);
        SettingsFile settings = open();
        for (const auto& [name, value] : c.stored) {
            // Stored in capitals and read back as "Browsedates", so each case also depends on
            // section names ignoring letter case.
            ASSERT_TRUE(settings.put("BROWSEDATES", name, value));
        }
        WindowGeometry window{7, 8, 70, 80, false, false, c.resizable};
        // False means that nothing usable was stored, and the window must then keep all the values
        // it came with.
        EXPECT_EQ(restore_geometry(settings, "Browsedates", window), c.restored);
        // In the last case " -12px" gives -12: leading blanks are skipped and reading stops at the
        // first character that is not a digit. "A12" has no number at its start and gives 0.
        EXPECT_EQ(window.x, c.expected.x);
        EXPECT_EQ(window.y, c.expected.y);
        EXPECT_EQ(window.width, c.expected.width);
        // A number too large for an int stops at the greatest value, so 99999999999 becomes
        // 2147483647 and does not wrap round.
        EXPECT_EQ(window.height, c.expected.height);
        EXPECT_EQ(window.maximized, c.expected.maximized);
    }
}

TEST_F(SettingsFileTest, GeometryRoundTrip) {
    SettingsFile settings = open();
    const WindowGeometry saved{15, 25, 400, 250, false, false, true};
    ASSERT_TRUE(save_geometry(settings, "Updateintdate", saved));
    // The size checks below need this window to be resizable by default, since a fixed-size one
    // would keep its own width and height.
    WindowGeometry restored{};
    // A new object is opened for reading, so the values have made the whole way through the file.
    ASSERT_TRUE(restore_geometry(open(), "Updateintdate", restored));
    EXPECT_EQ(restored.x, 15);
    EXPECT_EQ(restored.y, 25);
    EXPECT_EQ(restored.width, 400);
    EXPECT_EQ(restored.height, 250);
    EXPECT_FALSE(restored.maximized);
}

} // namespace
