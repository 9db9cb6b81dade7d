// The delete-all functions over real data files in a temporary working folder, driven
// through their windows as an operator would.

#include "data/files.h"
#include "data/installation.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/delete_all.h"
#include "maintenance/register.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller.h"
#include "platform/db/file.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
using cl::Level;
using ui::testing::Driver;
using Names = std::vector<std::string>;

// The logon that the fixture puts in the environment as the built-in operator; deleting all
// operators keeps the record that has it.
constexpr const char* built_in = "SUPERVISOR";

// Another process that keeps a data file open (shared) until it is released.
class HeldByAnotherProcess {
public:
    // Forks a child that opens the file and reports the outcome on one pipe, then waits on the
    // other. The constructor returns only after the report or the child's end, so held() is
    // settled from then on.
    explicit HeldByAnotherProcess(db::FileDefinition (*definition)()) {
        int ready[2], release[2];
        // When the pipes cannot be made, pid_ stays -1 and held_ false: the caller's check of
        // held() fails and the destructor has nothing to do.
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // The child opens the file itself, so the hold belongs to its process. The file stays
            // open while the child blocks on its read, and _exit then ends it without running the
            // exit handlers or test code copied from the parent.
            db::File file(definition());
            const db::Status s = file.open();
            char c = s.ok() ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 0;
        // The parent has closed its own write end, so a child that dies without reporting gives
        // end of file here, a read of 0, and counts as not held.
        held_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    ~HeldByAnotherProcess() {
        // The byte wakes the child, and waiting for its end makes sure the file is released, and
        // no dead process is left, before the test goes on. A failed pipe or fork leaves pid_ at
        // -1 and is skipped.
        if (pid_ > 0) {
            char c = 'x';
            (void)!::write(release_, &c, 1);
            ::close(release_);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // A copy would release and wait for the same child a second time.
    HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
    HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// A halt ends the process with code 0, which would pass for success: only the Abort test
// expects one.
bool halt_expected = false;

// Brings up the parts of the program that the procedures use, in a working folder of its own for
// each test. The add helpers write records through the program's access objects, the snapshot
// helpers read them back as strings, and start() runs a procedure up to its window. Tests compare
// snapshots taken before and after. The access objects and shell globals are shared by the whole
// process, so TearDown has to undo what SetUp did.
class DeleteAll : public ::testing::Test {
public:
    void SetUp() override {
        // A static local, so the halt hook is installed once for the process however many tests
        // run. When a halt is expected the hook just returns and lets it proceed; otherwise it
        // exits with 1, which the test run cannot mistake for success.
        static const bool guarded = [] {
            platform::runtime::on_halt([] {
                if (!halt_expected) {
                    std::fprintf(stderr, "the program ended unexpectedly\n");
                    ::_exit(1);
                }
            });
            return true;
        }();
        (void)guarded;
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", built_in, 1);
        shell::load_globals();
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        // The file objects take their reporter here. The call is virtual and made from SetUp, not
        // from a constructor, so a derived fixture can put in its own.
        data::datafilesinit(reporter());
        // The window procedures reach the pending requests, the error handler and the settings
        // through this context. It holds pointers to the last two, so TearDown clears it before
        // shutting them down.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
    }
    void TearDown() override {
        // The driver goes first, while the files, settings and error handler that its procedure
        // may use are still up. The reference named driver must not be used after this.
        driver_owner.reset();
        cl::set_frame_context({});
        data::datafileskill();
        data::close_all_files();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        shell::load_globals();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
        ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    }
    // The file objects' reporter: the program's own unless a test records instead.
    virtual cl::ErrorReporter& reporter() { return shell::AppErrors; }

    // Adds a record through the file's access object; `fill` writes the buffer.
    static void add(cl::FileAccess* access, const std::function<void()>& fill) {
        // A failed open returns from this helper only; the test that called it carries on with the
        // failure recorded.
        ASSERT_EQ(access->open(), Level::benign);
        // Blanks the buffer, so fields that fill does not write carry nothing over from the record
        // before.
        access->clear_record();
        fill();
        EXPECT_EQ(access->add(), Level::benign);
        // The file is closed after each record, so no test starts with it open on this thread
        // unless it opens it itself.
        access->close();
    }
    // The last name tells the kinds of slot apart: blank for an open one, a person's name for a
    // booked one, a word such as LUNCH for a marker. The setup argument is the record number of
    // the setup the slot came from, blank when there is none.
    static void add_slot(const char* resource, int date, int time, const char* last,
                         const char* setup = "") {
        add(data::DatesAccess, [&] {
            data::Dates& d = data::dates_record();
            data::assign(d.resourcename, resource);
            data::assign_digits(d.date, date);
            d.time = time;
            data::assign(d.lastname, last);
            data::assign(d.setuprecnumber, setup);
        });
    }
    // Every setup covers days 80000 to 80010, a range that takes in the 80001 used for the slots.
    static void add_setup(const char* resource, const char* number, bool posted) {
        add(data::SetupsAccess, [&] {
            data::Setups& s = data::setups_record();
            data::assign(s.resourcename, resource);
            s.fromdate = 80000;
            s.todate = 80010;
            data::assign(s.recordnumber, number);
            data::assign(s.postedtodatefile, posted ? "Y" : "N");
        });
    }
    static void add_person(const char* id, const char* last) {
        add(data::PeopleAccess, [&] {
            data::assign(data::people_record().idnumber, id);
            data::assign(data::people_record().lastname, last);
        });
    }
    static void add_reason(const char* reason) {
        add(data::ReasonsAccess, [&] { data::assign(data::reasons_record().reason, reason); });
    }
    static void add_resource(const char* name) {
        add(data::ResourcesAccess, [&] { data::assign(data::resources_record().name, name); });
    }
    static void add_operator(const char* logon) {
        // The operators file is never created by opening it.
        if (!std::filesystem::exists(data::operators_file().path())) {
            // Only the first operator of a test creates the file; later calls find it there and
            // add to it.
            ASSERT_TRUE(data::operators_file().create());
        }
        add(data::OperatorsAccess, [&] {
            data::assign(data::operators_record().operatorlogonname, logon);
            data::assign(data::operators_record().operatorrealname, "Someone");
        });
    }
    // Two records in every file but the operators file, which holds the built-in one and
    // another.
    static void fill_every_file() {
        // Record number 1 is the link that the open slot and the marker below carry, so one posted
        // setup has slots of its own and the other has none.
        add_setup("Dr. Ames", "1", true);
        add_setup("Dr. Bell", "2", false);
        add_slot("Dr. Ames", 80001, 900, "", "1");       // open
        add_slot("Dr. Ames", 80001, 1000, "Smith", "");  // booked
        add_slot("Dr. Ames", 80001, 1100, "LUNCH", "1"); // marker
        add_person("1", "Smith");
        add_person("2", "Jones");
        add_reason("Checkup");
        add_reason("Cleaning");
        add_resource("Dr. Ames");
        add_resource("Dr. Bell");
        add_operator(built_in);
        add_operator("clerk");
    }

    // Every record of a file in record order, as `text` reads each.
    template <class R>
    static Names stored(cl::FileAccess* access, std::string (*text)(const R&)) {
        // Reads through the same access object that the procedures use and closes it again, so a
        // snapshot leaves nothing open. The open is checked with EXPECT because the fatal form
        // cannot be used in a function that returns a value.
        Names out;
        EXPECT_EQ(access->open(), Level::benign);
        access->file().scan({}, [&](const void* r, std::int64_t) {
            out.push_back(text(*static_cast<const R*>(r)));
            return true;
        });
        access->close();
        return out;
    }
    // Writes each slot as last name, @, time, #, setup number: the booked one reads Smith@1000#
    // and the open one @900#1. A lost link shows up as plainly as a lost record.
    static Names slots() {
        return stored<data::Dates>(data::DatesAccess, [](const data::Dates& d) {
            return std::string(data::clipped(d.lastname)) + "@" + std::to_string(d.time) + "#" +
                   std::string(data::clipped(d.setuprecnumber));
        });
    }
    // Record number and posted flag, so a posted setup numbered 1 reads 1:Y.
    static Names setups() {
        return stored<data::Setups>(data::SetupsAccess, [](const data::Setups& s) {
            return std::string(data::clipped(s.recordnumber)) + ":" +
                   std::string(data::clipped(s.postedtodatefile));
        });
    }
    static Names people() {
        return stored<data::People>(data::PeopleAccess, [](const data::People& p) {
            return std::string(data::clipped(p.lastname));
        });
    }
    static Names reasons() {
        return stored<data::Reasons>(data::ReasonsAccess, [](const data::Reasons& r) {
            return std::string(data::clipped(r.reason));
        });
    }
    static Names resources() {
        return stored<data::Resources>(data::ResourcesAccess, [](const data::Resources& r) {
            return std::string(data::clipped(r.name));
        });
    }
    static Names operators() {
        return stored<data::Operators>(data::OperatorsAccess, [](const data::Operators& o) {
            return std::string(data::clipped(o.operatorlogonname));
        });
    }
    // Every file's records, slots first.
    static std::vector<Names> every_file() {
        // The order is fixed: MemberCase::emptied is an index into this list, with slots at 0 and
        // operators at 5.
        return {slots(), setups(), people(), reasons(), resources(), operators()};
    }

    // Starts the procedure on its own thread, as the administrative menu does.
    void start(const std::function<void()>& procedure) {
        // The procedure is captured by value, because its thread goes on after start() has
        // returned. Files are open per thread, so the closing call belongs at the end of this
        // thread and not in the test.
        driver.start([procedure] {
            procedure();
            data::close_all_files();
        });
        // Lets the procedure reach its window, so the caller can look for it straight away.
        driver.run();
    }

    classlib_test::WorkFolder folder;
    // Held by pointer so that TearDown can end the driver before the fixture's other members are
    // destroyed.
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    Driver& driver = *driver_owner;
};

// --- the members ---------------------------------------------------------------------------

struct MemberCase {
    // Serves as the name registered for the menu, the settings section that holds the window's
    // position, and the suffix of the test name.
    const char* procedure;
    std::function<void()> run;
    const char* title;
    // The text lines in the order shown, the two closing ones included. Their number also fixes
    // the numbers of the buttons and the status field.
    Names lines;
    int emptied; // which of every_file() it empties
    // Reads only the file this member empties, for tests that do not need all six.
    Names (*contents)();
    // Lets another process open the same file without using this program's access objects.
    db::FileDefinition (*definition)();
    // Without this a failing test would print the parameter as raw bytes.
    friend void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.procedure; }
};

const Names closing = {"Press the OK button to proceed, or the", "Cancel button to abort."};

// Appends the two lines that every window ends with: three lines of its own make five, and the
// five of the operators window make seven, which are the counts passed to ok_button in the tests
// below.
Names with_closing(Names lines) {
    lines.insert(lines.end(), closing.begin(), closing.end());
    return lines;
}

// One row for each delete-all procedure, in the order of every_file(). The operators row must stay
// last, because the suite for files in use leaves it out by position.
const std::vector<MemberCase>& members() {
    static const std::vector<MemberCase> cases = {
        {"cleanints1", maintenance::cleanints1, "Delete ALL Appointment Records",
         with_closing({"This procedure deletes all the appoint-",
                       "ments. It resets the file so that new",
                       "setups (for new dates) may be done."}),
         0, DeleteAll::slots, data::dates_definition},
        {"cleansetup", maintenance::cleansetup, "Delete ALL Resource Setup  Records",
         with_closing({"This procedure deletes all the Resource",
                       "setup records.  It resets the file so that",
                       "new resource setups may be done."}),
         1, DeleteAll::setups, data::setups_definition},
        {"cleanpeople", maintenance::cleanpeople, "Delete ALL People Records",
         with_closing({"This procedure deletes all the People",
                       "records.  It resets the file so that it is", "completely EMPTY."}),
         2, DeleteAll::people, data::people_definition},
        {"cleanreason", maintenance::cleanreason, "Delete ALL REASON Records",
         with_closing({"This procedure deletes all the Reasons",
                       "records.  It resets the file so that it is", "completely EMPTY."}),
         3, DeleteAll::reasons, data::reasons_definition},
        {"clearresources", maintenance::clearresources, "Delete ALL Resource Names  Records",
         with_closing({"This procedure deletes all the Resource",
                       "Names records.  It resets the file so that",
                       "new resource names may be entered."}),
         4, DeleteAll::resources, data::resources_definition},
        {"cleanopid", maintenance::cleanopid, "Delete ALL Operator ID's",
         with_closing({"This procedure deletes all the operator",
                       "log in ID's.  It resets the file so that ALL", "new ID's may be entered.",
                       "Remember that individual OP ID's may",
                       "be deleted from the entry form. This will delete ALL."}),
         5, DeleteAll::operators, data::operators_definition},
    };
    return cases;
}

// Runs each test once for every row. The controls after the text shift with the number of lines,
// so their numbers are worked out from the row and not written as constants.
class Members : public DeleteAll, public ::testing::WithParamInterface<MemberCase> {
protected:
    void SetUp() override {
        // The base set-up comes first, since it readies the file objects. Only the operators row
        // then needs its file created, so that tests which add no operator still have one to open.
        DeleteAll::SetUp();
        // The operators file is never created by opening it.
        if (GetParam().emptied == 5) {
            ASSERT_TRUE(data::operators_file().create());
        }
    }
    int ok() const { return maintenance::delete_all::ok_button(lines()); }
    int cancel() const { return maintenance::delete_all::cancel_button(lines()); }
    int status() const { return maintenance::delete_all::status_entry(lines()); }
    int lines() const { return static_cast<int>(GetParam().lines.size()); }
};

TEST_P(Members, OkEmptiesOnlyItsOwnFileAtOnceAndSilently) {
    const MemberCase& c = GetParam();
    fill_every_file();
    // The expected state is the snapshot itself with one entry replaced, so a change to any of the
    // other five files fails the test too.
    std::vector<Names> expected = every_file();
    // The operators file keeps the built-in operator.
    expected[static_cast<std::size_t>(c.emptied)] = c.emptied == 5 ? Names{built_in} : Names{};

    start(c.run);
    auto w = driver.window(c.title);
    // Text lines are controls 1 and up, while the vector counts from 0.
    for (int i = 0; i < lines(); ++i)
        EXPECT_EQ(w.text(i + 1), c.lines[static_cast<std::size_t>(i)]) << "line " << i + 1;
    EXPECT_EQ(w.text(ok()), "OK");
    EXPECT_EQ(w.text(cancel()), "Cancel");
    // The status field must hold nothing but spaces before OK is pressed; an empty string passes
    // as well.
    EXPECT_EQ(w.text(status()).find_first_not_of(' '), std::string::npos) << w.text(status());

    w.press(ok());
    EXPECT_FALSE(driver.has_window(c.title));
    // The streamed text is evaluated only on failure, that is, when there is a box to read.
    EXPECT_FALSE(driver.box()) << driver.box()->caption << ": " << driver.box()->text;
    EXPECT_EQ(every_file(), expected);
}

TEST_P(Members, CancelOrTheCloseBoxLeavesEveryFileAsItWas) {
    const MemberCase& c = GetParam();
    fill_every_file();
    const std::vector<Names> before = every_file();
    // Both ways out are compared with the same snapshot, and the second pass also shows that the
    // procedure can be started again after it has ended.
    for (bool close_box : {false, true}) {
        start(c.run);
        auto w = driver.window(c.title);
        if (close_box)
            w.close();
        else
            w.press(cancel());
        EXPECT_FALSE(driver.has_window(c.title)) << "close box " << close_box;
        EXPECT_FALSE(driver.box());
        EXPECT_EQ(every_file(), before) << "close box " << close_box;
    }
}

TEST_P(Members, AnAlreadyEmptyFileEmptiesSilently) {
    const MemberCase& c = GetParam();
    // This read opens the file before the procedure does, so for every member but the operators it
    // is also what creates it.
    EXPECT_EQ(c.contents(), Names{});
    start(c.run);
    driver.window(c.title).press(ok());
    EXPECT_FALSE(driver.has_window(c.title));
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(c.contents(), Names{});
}

TEST_P(Members, PositionIsKeptUnderTheProcedureName) {
    const MemberCase& c = GetParam();
    start(c.run);
    driver.window(c.title).press(cancel());
    // Cancelling is enough for the settings to gain entries in the section named after the
    // procedure; nothing has to be deleted.
    EXPECT_FALSE(shell::AppSettings.entries(c.procedure).empty());
}

// A file another process has open cannot be opened exclusively: the stop box tells the
// driver's text while "Please Wait..." shows, and Ignore closes with every record kept.
// The members that empty their file (the operators file is not opened exclusively).
class Emptying : public Members {};

TEST_P(Emptying, AFileInUseElsewhereShowsTheStopBoxAndIgnoreKeepsItsRecords) {
    const MemberCase& c = GetParam();
    fill_every_file();
    const std::vector<Names> before = every_file();
    // Started after the snapshot, when this process has closed the file again, and kept until the
    // end of the test.
    HeldByAnotherProcess other(c.definition);
    // Without a real hold the procedure would empty the file and the checks below would mislead,
    // so the test stops here.
    ASSERT_TRUE(other.held());

    start(c.run);
    auto w = driver.window(c.title);
    w.press(ok());
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Stop");
    EXPECT_EQ(driver.box()->icon, ui::Icon::stop);
    EXPECT_EQ(driver.box()->buttons, ui::buttons::abort | ui::buttons::ignore);
    EXPECT_EQ(driver.box()->default_button, ui::buttons::abort);
    EXPECT_EQ(driver.box()->text, "File Not Open");
    // Only the first 14 characters, the length of the message, are compared, which leaves out
    // whatever follows it in the field.
    EXPECT_EQ(w.text(status()).substr(0, 14), "Please Wait...");

    driver.answer(ui::buttons::ignore);
    EXPECT_FALSE(driver.has_window(c.title));
    EXPECT_FALSE(driver.box());
    // The other process still has the file open here. Its open is shared, so reading works where
    // the exclusive open was refused.
    EXPECT_EQ(every_file(), before);
}

// Test names must be unique and made of letters, digits or underscores, which the procedure names
// are.
std::string member_name(const ::testing::TestParamInfo<MemberCase>& info) {
    return info.param.procedure;
}
INSTANTIATE_TEST_SUITE_P(EveryMember, Members, ::testing::ValuesIn(members()), member_name);
// Stopping one short of the end drops the operators row, the last in the table.
INSTANTIATE_TEST_SUITE_P(EveryEmptyingMember, Emptying,
                         ::testing::ValuesIn(members().begin(), members().end() - 1), member_name);

// --- what emptying one file leaves in the others ---------------------------------------------

TEST_F(DeleteAll, SlotsGoOpenBookedAndMarkerAlikeAndPostedSetupsStayPosted) {
    fill_every_file();
    const Names setups_before = setups();
    ASSERT_EQ(setups_before, (Names{"1:Y", "2:N"}));
    start(maintenance::cleanints1);
    // Five lines of text: three of the window's own and the two closing ones.
    driver.window("Delete ALL Appointment Records").press(maintenance::delete_all::ok_button(5));
    EXPECT_EQ(slots(), Names{});
    EXPECT_EQ(setups(), setups_before);
}

// The reverse case: the slots at 900 and 1100 keep the number 1 after the setup it refers to has
// been deleted.
TEST_F(DeleteAll, EmptyingTheSetupsLeavesTheirSlotsWithTheirLinks) {
    fill_every_file();
    const Names slots_before = slots();
    ASSERT_EQ(slots_before, (Names{"@900#1", "Smith@1000#", "LUNCH@1100#1"}));
    start(maintenance::cleansetup);
    driver.window("Delete ALL Resource Setup  Records")
        .press(maintenance::delete_all::ok_button(5));
    EXPECT_EQ(setups(), Names{});
    EXPECT_EQ(slots(), slots_before);
}

TEST_F(DeleteAll, AnotherThreadOfTheProgramHavingTheFileOpenDoesNotStopTheEmpty) {
    fill_every_file();
    // The frame keeps the slots file open on its own thread.
    ASSERT_EQ(data::DatesAccess->open(), Level::benign);
    start(maintenance::cleanints1);
    driver.window("Delete ALL Appointment Records").press(maintenance::delete_all::ok_button(5));
    EXPECT_FALSE(driver.box());
    // Closes the test's own open first, because slots() opens and closes the same access object.
    data::DatesAccess->close();
    EXPECT_EQ(slots(), Names{});
}

// Goes through the registered names instead of calling the functions, so a member that is missing
// or registered under another member's name fails here.
TEST_F(DeleteAll, TheMenuStartsEachMemberByItsName) {
    // The operators file has to exist before its member can open it, and adding an operator
    // creates it.
    add_operator(built_in);
    // Starts from an empty list, so every procedure found below comes from the maintenance
    // registration.
    shell::clear_procedures();
    maintenance::register_procedures();
    for (const MemberCase& c : members()) {
        shell::start_procedure(c.procedure, 25000);
        driver.run();
        ASSERT_TRUE(driver.has_window(c.title)) << c.procedure;
        // Each window is closed without pressing OK, so the next member starts with the files
        // untouched.
        driver.window(c.title).close();
    }
    shell::clear_procedures();
}

// --- the built-in operator -------------------------------------------------------------------

struct OperatorCase {
    const char* label;
    // Logons in the order they are added, which is also the order they are read back in.
    Names before;
    Names after;
    friend void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.label; }
};

class BuiltInOperator : public DeleteAll, public ::testing::WithParamInterface<OperatorCase> {};

// Adds the logons, deletes all and compares what is left. These cases need only the operators
// file, so they stand on the plain fixture and not on the table of members.
TEST_P(BuiltInOperator, IsTheOnlyRecordKeptByExactLogon) {
    for (const std::string& logon : GetParam().before)
        add_operator(logon.c_str());
    start(maintenance::cleanopid);
    driver.window("Delete ALL Operator ID's").press(maintenance::delete_all::ok_button(7));
    EXPECT_FALSE(driver.has_window("Delete ALL Operator ID's"));
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(operators(), GetParam().after);
}

// The near misses set the rule: Supervisor differs only in letter case, SUPERVISORS is one letter
// longer and SUPERVISO one shorter, and all three are deleted. The match is on the whole logon,
// and when no record matches the file ends up empty.
INSTANTIATE_TEST_SUITE_P(
    Logons, BuiltInOperator,
    ::testing::Values(
        OperatorCase{"KeptAmongOthers", {"clerk", built_in, "nurse", "desk"}, {built_in}},
        OperatorCase{"FirstAndLast", {built_in, "a", "b", "c", "d", "e"}, {built_in}},
        OperatorCase{"LetterCaseDiffers", {"Supervisor", "clerk"}, {}},
        OperatorCase{"LongerOrShorter", {"SUPERVISORS", "SUPERVISO", built_in}, {built_in}},
        OperatorCase{"NoBuiltInLeavesTheFileEmpty", {"supervisor", "clerk"}, {}},
        OperatorCase{"OnlyTheBuiltIn", {built_in}, {built_in}}),
    [](const auto& info) { return std::string(info.param.label); });

// Deleting works on the file alone. The shell's globals still name the clerk afterwards, although
// the clerk's record has gone.
TEST_F(DeleteAll, TheLoggedOnOperatorIsDeletedButStaysLoggedOn) {
    add_operator(built_in);
    add_operator("clerk");
    shell::assign(shell::OperatorLogon, "clerk");
    shell::assign(shell::OperatorRealName, "Someone");
    start(maintenance::cleanopid);
    driver.window("Delete ALL Operator ID's").press(maintenance::delete_all::ok_button(7));
    EXPECT_EQ(operators(), Names{built_in});
    EXPECT_EQ(shell::clipped(shell::OperatorLogon), "clerk");
    EXPECT_EQ(shell::clipped(shell::OperatorRealName), "Someone");
}

// With no built-in logon to be had, the procedure cannot tell which record to keep, so it shows a
// box and deletes nothing. The installation path is pointed at a file that does not exist, so the
// logon cannot come from there either.
TEST_F(DeleteAll, WithoutTheBuiltInLogonSettingNoOperatorIsDeleted) {
    add_operator(built_in);
    add_operator("clerk");
    ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    ::setenv("HALVORIN_INSTALLATION", "/nonexistent/halvorin-installation.ini", 1);
    start(maintenance::cleanopid);
    driver.window("Delete ALL Operator ID's").press(maintenance::delete_all::ok_button(7));
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, maintenance::delete_all::no_built_in_caption);
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.has_window("Delete ALL Operator ID's"));
    EXPECT_EQ(operators(), (Names{built_in, "clerk"}));
    ::unsetenv("HALVORIN_INSTALLATION");
}

// The operators file enciphered with another password does not open at set-up: with a
// reporter that does not end the program, OK shows the open's error and deletes nothing.
class UnreadableOperators : public DeleteAll {
public:
    // Called from the base SetUp, by which time the member it returns has been constructed.
    cl::ErrorReporter& reporter() override { return recording; }
    classlib_test::RecordingReporter recording;
};

TEST_F(UnreadableOperators, OkShowsThePendingErrorAndDeletesNothing) {
    recording.set_up();
    {
        db::File other(data::operators_definition());
        // Differs from the TESTPW in the environment, so the program's own open of this file must
        // fail.
        other.set_owner("OTHERS");
        ASSERT_TRUE(other.create());
        ASSERT_TRUE(other.open());
        for (const char* logon : {built_in, "clerk"}) {
            other.clear_record();
            data::assign(other.record_as<data::Operators>().operatorlogonname, logon);
            ASSERT_TRUE(other.add());
        }
        // Closed before the procedure starts, so the password is the only thing that can keep the
        // program out.
        ASSERT_TRUE(other.close());
    }
    start(maintenance::cleanopid);
    // The failed open is reported while the procedure starts. The halt that would follow goes to
    // the recorder too, so the procedure lives on and shows its window.
    ASSERT_EQ(recording.captions(), (Names{"File Access Error", "Halt"}));
    auto w = driver.window("Delete ALL Operator ID's");
    w.press(maintenance::delete_all::ok_button(7));
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Stop");
    // OK shows the text of the earlier open's error, not one about the file being in use.
    EXPECT_EQ(driver.box()->text, "Data File Is Unreadable");
    driver.answer(ui::buttons::ignore);
    EXPECT_FALSE(driver.has_window("Delete ALL Operator ID's"));

    db::File other(data::operators_definition());
    // The fixture's own readers would use the wrong password, so the records are counted through a
    // separate file object.
    other.set_owner("OTHERS");
    ASSERT_TRUE(other.open());
    EXPECT_EQ(other.records(), 2);
    ASSERT_TRUE(other.close());
}

// --- Abort ----------------------------------------------------------------------------------

TEST_F(DeleteAll, AbortOnTheStopBoxEndsTheProgramWithCodeZero) {
    // This style starts the test program afresh for the child instead of only forking, which
    // matters because the driver runs a procedure on a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each wrong turn has its own exit code: 4 when the file could not be held, 5 when no stop box
    // came, 3 when Abort returned. The halt is marked as expected only just before Abort, so an
    // earlier one still ends with 1.
    EXPECT_EXIT(
        {
            fill_every_file();
            HeldByAnotherProcess other(data::people_definition);
            if (!other.held())
                std::exit(4);
            start(maintenance::cleanpeople);
            driver.window("Delete ALL People Records").press(maintenance::delete_all::ok_button(5));
            if (!driver.box() || driver.box()->caption != "Stop")
                std::exit(5);
            halt_expected = true;
            driver.answer(ui::buttons::abort);
            std::exit(3); // not reached
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
