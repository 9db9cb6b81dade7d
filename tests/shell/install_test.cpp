// The installation command, run as an office would run it.

#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/settings_file.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using classlib_test::WorkFolder;

// The code stays -1 when the command could not be started or did not exit normally, so it cannot
// be mistaken for the tool's success code 0.
struct Outcome {
    int code = -1;
    std::string output;
};

Outcome install(const std::string& folder) {
    Outcome r;
    // The single quotes keep a folder name with spaces in one argument. Standard error is joined
    // to standard output so that the searches for a password or logon cover both streams.
    const std::string command =
        std::string(HALVORIN_INSTALL_TOOL) + " --folder '" + folder + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 256> buffer{};
    // One call stores at most 255 characters, so a longer line arrives in pieces that are joined
    // again here. Reading to the end before pclose lets the tool write all its output without
    // blocking on a full pipe.
    while (std::fgets(buffer.data(), buffer.size(), p))
        r.output += buffer.data();
    const int status = ::pclose(p);
    // pclose gives a wait status, not the exit code, and WEXITSTATUS has a meaning only after
    // WIFEXITED has said yes.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Both bounds are included. An empty string passes, so the callers assert the length first.
bool all_of(const std::string& s, char low, char high) {
    for (char c : s)
        if (c < low || c > high)
            return false;
    return true;
}

// Gives each test its own folder and settings path. The tool is a child process and learns the
// path from the inherited environment, so the variables must be set before install is called.
class Install : public ::testing::Test {
protected:
    void SetUp() override {
        settings = (folder.path() / "conf" / "installation.ini").string();
        ::setenv("HALVORIN_INSTALLATION", settings.c_str(), 1);
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
        ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    }
    // Only the settings path is removed here. Tests that set a password or logon variable unset it
    // themselves straight after the run, before an assertion can leave the test early.
    void TearDown() override { ::unsetenv("HALVORIN_INSTALLATION"); }

    WorkFolder folder;
    std::string settings;
};

TEST_F(Install, WritesSecretSettingsAndSuppliesTheOperatorsFile) {
    const std::string work = (folder.path() / "work").string();
    const Outcome first = install(work);
    ASSERT_EQ(first.code, 0) << first.output;

    struct stat st {};
    ASSERT_EQ(::stat(settings.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    platform::classlib::SettingsFile file;
    file.set_up(settings);
    const std::string password = file.get("Installation", "OperatorsFilePassword").value_or("");
    const std::string logon = file.get("Installation", "BuiltInOperatorLogon").value_or("");
    ASSERT_EQ(password.size(), 6u);
    EXPECT_TRUE(all_of(password, 'A', 'Z'));
    ASSERT_EQ(logon.size(), 10u);
    EXPECT_TRUE(all_of(logon.substr(0, 1), 'A', 'Z'));
    EXPECT_TRUE(all_of(logon.substr(1), 'a', 'z'));
    EXPECT_EQ(first.output.find(password), std::string::npos); // never shown
    EXPECT_NE(first.output.find(logon), std::string::npos);    // shown this once
    EXPECT_NE(first.output.find(settings), std::string::npos);

    // The operators file is the owner's and the group's, like the other data files; it
    // opens only with the password and holds the built-in operator.
    ASSERT_EQ(::stat((work + "/opid.tps").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    platform::db::FileDefinition def = halvorin::data::operators_definition();
    def.disk_name = work + "/opid.tps";
    {
        platform::db::File wrong(def);
        wrong.set_owner("ZZZZZZ");
        EXPECT_EQ(wrong.open().code, platform::db::ErrorCode::UnreadableFile);
    }
    platform::db::File ops(def);
    ops.set_owner(password);
    ASSERT_TRUE(ops.open());
    ops.clear_record();
    auto& op = ops.record_as<halvorin::data::Operators>();
    halvorin::data::assign(op.operatorlogonname, logon);
    ASSERT_TRUE(ops.get(halvorin::data::OPI_OPID));
    EXPECT_EQ(halvorin::data::clipped(op.admin), "Y");
    EXPECT_EQ(ops.records(), 1);
    ops.close();

    // A second run changes nothing and shows no logon.
    const Outcome second = install(work);
    EXPECT_EQ(second.code, 0) << second.output;
    EXPECT_EQ(second.output.find(logon), std::string::npos);
    platform::classlib::SettingsFile again;
    again.set_up(settings);
    EXPECT_EQ(again.get("Installation", "OperatorsFilePassword").value_or(""), password);
}

TEST_F(Install, SettingsFromTheEnvironmentAreUsedAndNotWritten) {
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "QWERTY", 1);
    ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "Startlogon", 1);
    const std::string work = (folder.path() / "work").string();
    const Outcome r = install(work);
    ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    ASSERT_EQ(r.code, 0) << r.output;
    // With both values supplied there is nothing to make, so not even an empty settings file may
    // appear.
    EXPECT_FALSE(std::filesystem::exists(settings));
    platform::db::FileDefinition def = halvorin::data::operators_definition();
    def.disk_name = work + "/opid.tps";
    platform::db::File ops(def);
    // Opening with the supplied text shows that the tool enciphered the file with the
    // environment's password and not with one it made.
    ops.set_owner("QWERTY");
    ASSERT_TRUE(ops.open());
    EXPECT_EQ(ops.records(), 1);
    ops.close();
}

// One value from the environment: only the other is made and written, so the settings file
// never holds a password the operators file was not enciphered with. An empty variable is no
// value, as for the program.
TEST_F(Install, OneValueFromTheEnvironmentIsNotWrittenNorReplaced) {
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "QWERTY", 1);
    ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "", 1);
    const std::string work = (folder.path() / "work").string();
    const Outcome r = install(work);
    ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    ASSERT_EQ(r.code, 0) << r.output;
    platform::classlib::SettingsFile file;
    file.set_up(settings);
    // The missing entry is the point here: a made password in the settings would not match the
    // file, which is enciphered with QWERTY.
    EXPECT_FALSE(file.get("Installation", "OperatorsFilePassword"));
    const std::string logon = file.get("Installation", "BuiltInOperatorLogon").value_or("");
    ASSERT_EQ(logon.size(), 10u);
    EXPECT_EQ(r.output.find("QWERTY"), std::string::npos);

    platform::db::FileDefinition def = halvorin::data::operators_definition();
    def.disk_name = work + "/opid.tps";
    platform::db::File ops(def);
    ops.set_owner("QWERTY");
    ASSERT_TRUE(ops.open()) << platform::db::last_error().text();
    ops.clear_record();
    halvorin::data::assign(ops.record_as<halvorin::data::Operators>().operatorlogonname, logon);
    // Finding the logon read from the settings shows that the made value went into both places and
    // that the empty variable was not used as a logon.
    EXPECT_TRUE(ops.get(halvorin::data::OPI_OPID));
    ops.close();
}

// A name already taken in the working folder is never followed, written over or removed,
// even when it leads nowhere: only a file this run made is ever deleted.
TEST_F(Install, ATakenOperatorsFileNameIsLeftAsItIs) {
    namespace fs = std::filesystem;
    const fs::path work = folder.path() / "work";
    fs::create_directories(work);
    // The targets fail in different ways. Writing through the first link would create
    // elsewhere.tps, because its folder exists; writing through the second would fail, and a
    // clean-up after that failure could take the link away.
    struct Case {
        const char* what;
        fs::path target;
    } cases[] = {
        {"link to a missing file", folder.path() / "elsewhere.tps"},
        {"link into a missing folder", folder.path() / "missing" / "opid.tps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path name = work / "opid.tps";
        // This removes the link of the round before, not its target; in the first round there is
        // nothing to remove and the call simply returns false.
        fs::remove(name);
        fs::create_symlink(c.target, name);
        const Outcome r = install(work.string());
        EXPECT_EQ(r.code, 0) << r.output;
        // symlink_status looks at the link itself. A plain exists would follow it, find no target
        // and report the name as free.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(name))) << r.output;
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(name, ec), c.target);
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.target)));
    }
}

// An operators file with records, present before a second run, keeps them.
TEST_F(Install, AnExistingOperatorsFileKeepsItsRecords) {
    const std::string work = (folder.path() / "work").string();
    ASSERT_EQ(install(work).code, 0);
    platform::classlib::SettingsFile file;
    file.set_up(settings);
    // The tool made this password, so the test has to read it back before it can open the file.
    const std::string password = file.get("Installation", "OperatorsFilePassword").value_or("");
    platform::db::FileDefinition def = halvorin::data::operators_definition();
    def.disk_name = work + "/opid.tps";
    platform::db::File ops(def);
    ops.set_owner(password);
    ASSERT_TRUE(ops.open());
    ops.clear_record();
    auto& op = ops.record_as<halvorin::data::Operators>();
    halvorin::data::assign(op.operatorlogonname, "Second");
    ASSERT_TRUE(ops.add());
    ops.close();

    const Outcome again = install(work);
    EXPECT_EQ(again.code, 0) << again.output;
    ASSERT_TRUE(ops.open());
    // The built-in operator from the first run and "Second" make two. A file made anew would hold
    // one, and a repeated supply would try to add a third.
    EXPECT_EQ(ops.records(), 2);
    ops.close();
}

// Settings that others may read and that cannot be restricted are a failure, not a success.
TEST_F(Install, SettingsThatCannotBeRestrictedAreReported) {
    ::setenv("HALVORIN_INSTALLATION", "/proc/self/status", 1); // mode 0444, chmod refused
    const Outcome r = install((folder.path() / "work").string());
    EXPECT_NE(r.code, 0) << r.output;
    // The message that claims success must be absent as well, so the tool cannot report both
    // outcomes in one run.
    EXPECT_EQ(r.output.find("readable by its owner only"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("cannot be restricted"), std::string::npos) << r.output;
}

} // namespace
