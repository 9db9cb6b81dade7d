// The operators browse and its form over a real enciphered operators file in a temporary
// working folder, driven through their windows as an operator would.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/operators.h"
#include "maintenance/register.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller.h"
#include "platform/db/file.h"
#include "platform/ui/testing/driver.h"
#include "shell/gates.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace ui = platform::ui;
using ui::testing::Driver;
using Names = std::vector<std::string>;
using namespace maintenance;

// SetUp puts this in the environment for the program, while make_operators_file and stored pass it
// straight to their own File, so all must use the one constant to open the same file.
constexpr const char* owner_password = "TESTPW";
// The operator logon the guard protects unless a case sets another. It must equal the logon of the
// "Installer" record that SetUp seeds, letter for letter, because the comparison is exact.
constexpr const char* built_in_logon = "Gatekeeper";

// Strips blanks from both ends, so "  Nina Nurse  " becomes "Nina Nurse"; blanks inside stay.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // An all-blank string is already empty here and find_first_not_of gives npos, which min brings
    // down to a count of 0.
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    return s;
}

// Base of the tests below: SetUp builds the file and the shell's state, and a test opens the
// browse itself, so it can still change the environment or the file first.
class Operators : public ::testing::Test {
public:
    void SetUp() override {
        // In the fast style the death tests fork the running process instead of starting the test
        // binary again, so the child begins with everything SetUp has prepared.
        GTEST_FLAG_SET(death_test_style, "fast");
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", owner_password, 1);
        ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", built_in_logon, 1);
        // Seeds the file before any of the program's own file handling starts. The order matters,
        // since stored() returns records in it and the expected lists are written in it.
        make_operators_file({{"clerk1", "Carla Clerk", "N"},
                             {built_in_logon, "Installer", "Y"},
                             {"nurse7", "Nina Nurse", "Y"}});
        shell::load_globals();
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        data::datafilesinit(shell::AppErrors);
        // The request, response and VCR request are fetched by a callback at each call, not once
        // here, so a frame gets whatever the shell's functions return at that moment.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        shell::register_access_procedures(); // the real guard
        // Keeps the name and stack size of each procedure start reported by the shell;
        // guard_starts reads them back. The lambda writes into this fixture object.
        shell::set_start_observer([this](const std::string& name, std::size_t stack) {
            starts.emplace_back(name, stack);
        });
    }
    void TearDown() override {
        // The driver goes first, while the procedures, frame context and files it works with are
        // still set up. The driver reference is dead after this line, so nothing below may use it.
        driver_owner.reset();
        shell::clear_procedures();
        cl::set_frame_context({});
        data::datafileskill();
        data::close_all_files();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        shell::load_globals();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
        ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    }

    // One record to seed; admin is the stored flag, "Y" or "N".
    struct Op {
        std::string logon, name, admin;
    };
    // Writes the records through a File of its own, not through the program's file objects, and
    // closes it so that the program finds a finished file on disk.
    static void make_operators_file(const std::vector<Op>& ops) {
        platform::db::File file(data::operators_definition());
        file.set_owner(owner_password);
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.open());
        for (const Op& o : ops) {
            // The reference points at the file's record buffer, which add() writes out. All three
            // fields are assigned on every turn, so no value carries over from the record before.
            auto& op = file.record_as<data::Operators>();
            data::assign(op.operatorlogonname, o.logon);
            data::assign(op.operatorrealname, o.name);
            data::assign(op.admin, o.admin);
            ASSERT_TRUE(file.add());
        }
        file.close();
    }

    // Every operator as logon|name|flag, in record order, read through the owner password.
    static Names stored() {
        // A separate File reads what is really stored, independent of what the browse shows. Tests
        // call it while the browse is still open.
        platform::db::File file(data::operators_definition());
        file.set_owner(owner_password);
        Names out;
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
        // has to return one.
        EXPECT_TRUE(file.open());
        file.scan({}, [&](const void* r, std::int64_t) {
            const auto& op = *static_cast<const data::Operators*>(r);
            out.push_back(std::string(data::clipped(op.operatorlogonname)) + "|" +
                          std::string(data::clipped(op.operatorrealname)) + "|" +
                          std::string(data::clipped(op.admin)));
            // True lets the scan go on to the next record, so the result covers the whole file.
            return true;
        });
        file.close();
        return out;
    }

    // Starts the browse directly and runs the driver until the window is there. The probe is
    // returned with the browse still open, and the caller has to close it or leave it to TearDown.
    ui::testing::WindowProbe open_browse() {
        driver.start(BrowseOpid);
        driver.run();
        return driver.window(opid_browse::title);
    }
    // The browse's row (from 1) that lists `name` as the operator's name.
    int row_of(ui::testing::WindowProbe& b, const std::string& name) {
        // Rows are found by the real name in column 1, since column 0 shows only asterisks. The
        // first match wins, so the names in a test must differ.
        const auto rows = b.rows(opid_browse::list);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (trimmed(rows[i].at(1)) == name)
                return static_cast<int>(i) + 1;
        // Fails the test but still returns, because a value is needed. Rows count from 1, so 0
        // stands for no row.
        ADD_FAILURE() << name << " not listed";
        return 0;
    }
    // Counts the guard's starts so far, from the beginning of the test. Every recorded start, of
    // whatever procedure, must also have asked for a stack of 25000.
    int guard_starts() const {
        int n = 0;
        for (const auto& [name, stack] : starts) {
            EXPECT_EQ(stack, 25000u);
            // The comparison adds 1 for the guard and 0 for any other name.
            n += name == "builtinoperatorguard";
        }
        return n;
    }

    std::vector<std::pair<std::string, std::size_t>> starts;
    classlib_test::WorkFolder folder;
    // Held by pointer so that TearDown can destroy the driver before the rest of the fixture. It
    // must stay declared above the reference, which is initialised from it.
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    Driver& driver = *driver_owner;
};

// What stored() gives for the file as SetUp made it. It must follow the list there, and it is the
// expected result wherever nothing may be written.
const Names seeded{"clerk1|Carla Clerk|N", "Gatekeeper|Installer|Y", "nurse7|Nina Nurse|Y"};

// --- delete ---------------------------------------------------------------------------------

struct DeleteCase {
    // Becomes part of the generated test name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* label;
    const char* built_in; // BuiltInOperatorLogon for the case
    const char* row;      // the operator's name on the highlighted row
    // Chooses the branch of the test: a refusal box, or a confirmation that gets the answer below.
    // With a refusal the answer is not used.
    bool refused;
    ui::Buttons answer; // to "Confirm Delete"
    Names after;
    // Makes gtest print the label for a failed case instead of the raw bytes of the struct.
    friend void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.label; }
};

class Delete : public Operators, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(Delete, RefusesOnlyTheBuiltInRecordAndStartsTheGuardOnEveryPress) {
    // SetUp has already set the default logon; the case's own replaces it before the browse opens
    // and the guard starts.
    const DeleteCase& c = GetParam();
    ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", c.built_in, 1);
    auto b = open_browse();
    ASSERT_EQ(b.rows(opid_browse::list).size(), 3u);
    // Picks the row by name, so the case does not depend on how the browse sorts its list.
    b.pick(opid_browse::list, row_of(b, c.row));
    b.press(opid_browse::delete_button);
    // An ASSERT, because the box is dereferenced in both branches.
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.titles().size(), 1u) << "no form window opens for a delete";
    if (c.refused) {
        EXPECT_EQ(driver.box()->text, "The \"Keymarshal\" record cannot be deleted.");
        EXPECT_EQ(driver.box()->caption, "PROGRAM HALTED!");
        EXPECT_EQ(driver.box()->icon, ui::Icon::none);
        EXPECT_EQ(driver.box()->buttons, ui::buttons::ok);
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.box()) << "no confirmation after the refusal";
        // Without a frame nothing activates the window again after the box: do it here.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle().toStdString() == opid_browse::title)
                w->activateWindow();
        // Lets Qt deliver the activation first; the focus is read straight afterwards.
        QApplication::processEvents();
        EXPECT_EQ(b.focused(), opid_browse::close_button);
    } else {
        EXPECT_EQ(driver.box()->text, "Are you sure you want to delete the highlighted record?");
        EXPECT_EQ(driver.box()->caption, "Confirm Delete");
        EXPECT_EQ(driver.box()->buttons, ui::buttons::yes | ui::buttons::no);
        driver.answer(c.answer);
        EXPECT_FALSE(driver.box());
    }
    // The file is checked first, then the list. For "OtherYes" both must drop from three records
    // to two; after a refusal or a No both stay at three.
    EXPECT_EQ(stored(), c.after);
    EXPECT_EQ(b.rows(opid_browse::list).size(), c.after.size()) << "the list is reloaded";
    // One press, one guard, also when the deletion was refused or answered with No.
    EXPECT_EQ(guard_starts(), 1);
    EXPECT_TRUE(driver.has_window(opid_browse::title)) << "the guard's own thread ends nothing";

    // A second press starts a second guard, whatever the row.
    b.pick(opid_browse::list, 1);
    b.press(opid_browse::delete_button);
    // Answers No where it is offered and OK otherwise, so the second press deletes nothing whether
    // row 1 brings a confirmation or a refusal. The loop also clears any box that follows.
    while (driver.box())
        driver.answer(driver.box()->buttons & ui::buttons::no ? ui::buttons::no : ui::buttons::ok);
    // The count runs on from the first press, so 2 means exactly one more start.
    EXPECT_EQ(guard_starts(), 2);
    b.press(opid_browse::close_button);
    EXPECT_FALSE(driver.has_window(opid_browse::title));
}

// The cases cover the guarded record, another record with each answer, and a configured logon that
// differs from the stored one only by a capital K.
INSTANTIATE_TEST_SUITE_P(
    Rows, Delete,
    ::testing::Values(
        DeleteCase{"BuiltIn", built_in_logon, "Installer", true, 0, seeded},
        DeleteCase{"OtherYes", built_in_logon, "Nina Nurse", false, ui::buttons::yes,
                   Names{"clerk1|Carla Clerk|N", "Gatekeeper|Installer|Y"}},
        DeleteCase{"OtherNo", built_in_logon, "Carla Clerk", false, ui::buttons::no, seeded},
        // The comparison is exact: a logon differing in case is any operator.
        DeleteCase{"DiffersOnlyInCase", "GateKeeper", "Installer", false, ui::buttons::yes,
                   Names{"clerk1|Carla Clerk|N", "nurse7|Nina Nurse|Y"}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- the form and its logon guard -----------------------------------------------------------

using opid_form::admin_check;
using opid_form::logon_entry;
using opid_form::name_entry;

struct FormCase {
    const char* label;
    const char* built_in;
    const char* row; // the operator's name of the row changed; blank: insert
    std::vector<std::pair<int, const char*>> typed;
    int stops_while_typing; // stop boxes (answered Ignore) while typing
    const char* logon_after_typing;
    int stops_on_ok;
    bool refused; // by the unique key, or by the form itself
    Names after;
    const char* refusal_caption = nullptr; // the refusing box's caption, when it matters
    friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.label; }
};

class Form : public Operators, public ::testing::WithParamInterface<FormCase> {
protected:
    // Answers the stop boxes now showing and returns their number. It stops at a box with any
    // other caption and leaves it open, so the key's refusal is still there for the test to
    // answer.
    int ignore_stops() {
        int n = 0;
        while (driver.box() && driver.box()->caption == "Stop") {
            EXPECT_EQ(driver.box()->text, "This record cannot be changed.");
            EXPECT_EQ(driver.box()->icon, ui::Icon::stop);
            EXPECT_EQ(driver.box()->buttons, ui::buttons::abort | ui::buttons::ignore);
            driver.answer(ui::buttons::ignore);
            ++n;
        }
        return n;
    }
};

TEST_P(Form, TheGuardKeepsTheBuiltInLogonAndTheKeyRefusesDuplicates) {
    const FormCase& c = GetParam();
    ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", c.built_in, 1);
    auto b = open_browse();
    const bool insert = std::string(c.row).empty();
    const char* title = insert ? opid_form::title : opid_form::change_title;
    if (insert) {
        b.press(opid_browse::insert_button);
    } else {
        b.pick(opid_browse::list, row_of(b, c.row));
        b.press(opid_browse::change_button);
    }
    ASSERT_TRUE(driver.has_window(title));
    auto f = driver.window(title);
    EXPECT_EQ(f.focused(), opid_form::logon_entry);
    EXPECT_EQ(ignore_stops(), 0) << "opening accepts nothing";

    int stops = 0;
    for (const auto& [entry, text] : c.typed) {
        if (entry == admin_check)
            f.press(entry); // ticks or clears it
        else
            f.type(entry, text);
        stops += ignore_stops();
    }
    EXPECT_EQ(stops, c.stops_while_typing);
    EXPECT_EQ(f.text(opid_form::logon_entry), c.logon_after_typing);

    f.press(opid_form::ok_button);
    EXPECT_EQ(ignore_stops(), c.stops_on_ok);
    if (c.refused) {
        ASSERT_TRUE(driver.box());
        if (c.refusal_caption != nullptr) {
            EXPECT_EQ(driver.box()->caption, c.refusal_caption);
        }
        driver.answer(ui::buttons::ok);
        ASSERT_TRUE(driver.has_window(title)) << "the form stays open";
        if (c.refusal_caption != nullptr) {
            EXPECT_EQ(f.focused(), opid_form::logon_entry) << "back on the logon to type one";
        }
        f.press(opid_form::cancel_button);
        if (driver.box())
            driver.answer(ui::buttons::no); // "Save Record": no
    }
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(title));
    EXPECT_EQ(stored(), c.after);
    EXPECT_EQ(b.rows(opid_browse::list).size(), c.after.size());
    b.press(opid_browse::close_button);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Form,
    ::testing::Values(
        // Leaving the logon alone accepts it only in OK's pass: one stop box, then written.
        FormCase{"BuiltInNameOnly",
                 built_in_logon,
                 "Installer",
                 {{name_entry, "Ivo Installer"}},
                 0,
                 built_in_logon,
                 1,
                 false,
                 {"clerk1|Carla Clerk|N", "Gatekeeper|Ivo Installer|Y", "nurse7|Nina Nurse|Y"}},
        // A new logon typed over the built-in one is put back at once, and again in OK's pass.
        FormCase{"BuiltInNewLogon",
                 built_in_logon,
                 "Installer",
                 {{logon_entry, "takeover"}, {name_entry, "Ivo"}},
                 1,
                 built_in_logon,
                 1,
                 false,
                 {"clerk1|Carla Clerk|N", "Gatekeeper|Ivo|Y", "nurse7|Nina Nurse|Y"}},
        FormCase{"OtherToBuiltInLogon",
                 built_in_logon,
                 "Nina Nurse",
                 {{logon_entry, built_in_logon}},
                 0,
                 built_in_logon,
                 0,
                 true,
                 seeded},
        FormCase{"OtherLogonChanged",
                 built_in_logon,
                 "Nina Nurse",
                 {{logon_entry, "nurse8"}, {admin_check, ""}},
                 0,
                 "nurse8",
                 0,
                 false,
                 {"clerk1|Carla Clerk|N", "Gatekeeper|Installer|Y", "nurse8|Nina Nurse|N"}},
        // A new record's copy is blank: even the built-in logon typed in is no stop.
        FormCase{"InsertWithBuiltInLogon",
                 built_in_logon,
                 "",
                 {{logon_entry, built_in_logon}, {name_entry, "Mallory"}},
                 0,
                 built_in_logon,
                 0,
                 true,
                 seeded},
        FormCase{"InsertDiffersOnlyInCase",
                 built_in_logon,
                 "",
                 {{logon_entry, "CLERK1"}, {name_entry, "Clara"}},
                 0,
                 "CLERK1",
                 0,
                 true,
                 seeded},
        FormCase{"InsertNew",
                 built_in_logon,
                 "",
                 {{logon_entry, "Pat42"}, {name_entry, "Pat Jones"}, {admin_check, ""}},
                 0,
                 "Pat42",
                 0,
                 false,
                 {"clerk1|Carla Clerk|N", "Gatekeeper|Installer|Y", "nurse7|Nina Nurse|Y",
                  "Pat42|Pat Jones|Y"}},
        // A check box left alone still stores its cleared value.
        FormCase{"InsertNotAdmin",
                 built_in_logon,
                 "",
                 {{logon_entry, "Lee9"}, {name_entry, "Lee"}},
                 0,
                 "Lee9",
                 0,
                 false,
                 {"clerk1|Carla Clerk|N", "Gatekeeper|Installer|Y", "nurse7|Nina Nurse|Y",
                  "Lee9|Lee|N"}},
        // A blank logon would leave the key, and the operator could never be listed again.
        FormCase{"InsertWithoutLogon",
                 built_in_logon,
                 "",
                 {{name_entry, "Nobody"}},
                 0,
                 "",
                 0,
                 true,
                 seeded,
                 opid_form::blank_logon_caption},
        FormCase{"LogonErased",
                 built_in_logon,
                 "Carla Clerk",
                 {{logon_entry, ""}},
                 0,
                 "",
                 0,
                 true,
                 seeded,
                 opid_form::blank_logon_caption},
        FormCase{"DiffersOnlyInCaseNotGuarded",
                 "GATEKEEPER",
                 "Installer",
                 {{logon_entry, "Keeper2"}},
                 0,
                 "Keeper2",
                 0,
                 false,
                 {"clerk1|Carla Clerk|N", "Keeper2|Installer|Y", "nurse7|Nina Nurse|Y"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The block runs in a child process, so the end of the program does not end the test run. Code 0
// is the expected end; 3 means that no stop box came or that Abort returned.
TEST_F(Operators, AbortInTheStopBoxEndsTheProgramAndWritesNothing) {
    EXPECT_EXIT(
        {
            auto b = open_browse();
            b.pick(opid_browse::list, row_of(b, "Installer"));
            b.press(opid_browse::change_button);
            auto f = driver.window(opid_form::change_title);
            f.type(name_entry, "Ivo");
            f.press(opid_form::ok_button);
            if (driver.box() && driver.box()->caption == "Stop")
                driver.answer(ui::buttons::abort);
            std::exit(3); // not reached when Abort ends the program
        },
        ::testing::ExitedWithCode(0), "");
    // The child worked on the same folder on disk, so reading the file here shows whether it wrote
    // anything before it ended.
    EXPECT_EQ(stored(), seeded);
}

// --- secrecy of the logon -------------------------------------------------------------------

// Every file under `root` whose bytes hold `secret`.
Names files_holding(const std::filesystem::path& root, const std::string& secret) {
    Names out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file())
            continue;
        // Binary mode keeps the bytes as they are on disk, and the whole file is read into one
        // string, so a match cannot be lost between two blocks.
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.find(secret) != std::string::npos)
            out.push_back(e.path().filename().string());
    }
    return out;
}

TEST_F(Operators, NoLogonIsShownAndNoTypedLogonReachesAnyFileButTheEncipheredOne) {
    // Long and unusual enough not to turn up in a file by chance, and unlike every seeded value.
    // It has 14 characters, so 14 asterisks are expected wherever it is shown.
    const std::string typed = "Zq7SecretLogon";
    ::testing::internal::CaptureStderr();
    auto b = open_browse();
    const auto rows = b.rows(opid_browse::list);
    EXPECT_EQ(rows.size(), 3u);
    // One asterisk for each stored character: 6 for clerk1, 10 for Gatekeeper, 6 for nurse7.
    EXPECT_EQ(rows[0][0], "******");
    EXPECT_EQ(rows[1][0], "**********");
    EXPECT_EQ(rows[2][0], "******");
    EXPECT_EQ(b.headers(opid_browse::list),
              (Names{"Operator Password", "Operator Real Name", "Administrative Access?"}));

    b.press(opid_browse::insert_button);
    auto f = driver.window(opid_form::title);
    f.type(logon_entry, typed);
    f.type(name_entry, "Sam Secret");
    // The entry holds the typed logon unchanged but shows one asterisk per character.
    int entries = 0;
    // Looks through every widget, not just the form's known entry, so a second field holding the
    // logon in the clear would be found as well.
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->text().toStdString() == typed) {
            ++entries;
            EXPECT_EQ(e->echoMode(), QLineEdit::Password);
            EXPECT_EQ(e->displayText().toStdString(), std::string(typed.size(), '*'));
        }
    }
    // Exactly one: none would mean the checks in the loop never ran.
    EXPECT_EQ(entries, 1);
    driver.screenshot("operators-form");
    f.press(opid_form::ok_button);
    EXPECT_FALSE(driver.has_window(opid_form::title));

    // Changed once more through the form, then the browse closes and saves its position.
    b.pick(opid_browse::list, row_of(b, "Sam Secret"));
    b.press(opid_browse::change_button);
    driver.window(opid_form::change_title).press(opid_form::ok_button);
    // Saving the record unchanged must leave the logon's length as it was. row_of counts from 1
    // and the vector from 0, hence the minus 1.
    EXPECT_EQ(
        b.rows(opid_browse::list).at(static_cast<std::size_t>(row_of(b, "Sam Secret")) - 1)[0],
        std::string(typed.size(), '*'));
    driver.screenshot("operators-browse");
    b.press(opid_browse::close_button);
    driver.run();
    // The files are closed and the settings shut down before the folder is searched, so the search
    // sees their final contents. TearDown makes both calls again.
    data::close_all_files();
    shell::AppSettings.shut_down();
    // Ends the capture begun at the top of the test, so the text covers the whole session up to
    // the shutdown.
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(err.find(typed), std::string::npos);
    EXPECT_EQ(err.find(built_in_logon), std::string::npos);
    // Both files must exist before the searches below mean anything: an empty folder would hold no
    // logon either.
    ASSERT_TRUE(folder.has("halvorin.ini")) << "the windows' positions are kept";
    ASSERT_TRUE(folder.has("opid.tps"));
    // Enciphered: not even the opid.tps holds the logon in the clear.
    EXPECT_EQ(files_holding(folder.path(), typed), Names{});
    EXPECT_EQ(files_holding(folder.path(), built_in_logon), Names{});
    // These words open every plain SQLite database file, so their absence shows that the header is
    // enciphered along with the records.
    EXPECT_EQ(files_holding(folder.path(), "SQLite format 3"), Names{});
    std::ifstream ini(folder.path() / "halvorin.ini");
    std::stringstream text;
    text << ini.rdbuf();
    EXPECT_NE(text.str().find("[BrowseOpid]"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("[UpdateOPID]"), std::string::npos) << text.str();
    // The new record was added last and so is the last one in record order. Read with the owner
    // password, it holds the logon as typed and not its asterisks.
    EXPECT_NE(stored().back().find(typed), std::string::npos) << "stored unchanged";
}

// The letter is matched against the stored logon, not the asterisks or the real name: "g" must
// find "Gatekeeper", whose real name is "Installer". "N" for "nurse7" and "g" for "Gatekeeper" try
// the case difference both ways.
TEST_F(Operators, TheListLocatesByTheFirstCharacterOfTheStoredLogonInAnyCase) {
    auto b = open_browse();
    // The keys go to the focused control, so the list must have the focus first.
    b.focus(opid_browse::list);
    b.key(ui::keys::letter('N'));
    EXPECT_EQ(b.selection(opid_browse::list), row_of(b, "Nina Nurse"));
    b.key(ui::keys::letter('g'));
    EXPECT_EQ(b.selection(opid_browse::list), row_of(b, "Installer"));
    EXPECT_TRUE(b.hidden(opid_browse::select_button));
    EXPECT_TRUE(b.hidden(opid_browse::help_button));
    b.press(opid_browse::close_button);
}

TEST_F(Operators, TheBrowseIsRegisteredUnderItsName) {
    // Drops what SetUp registered, so that a "BrowseOpid" found below can only come from
    // register_procedures.
    shell::clear_procedures();
    register_procedures();
    EXPECT_TRUE(shell::procedure_registered("BrowseOpid"));
    // Starts by name through the shell, as open_browse does not, to show that the name leads to
    // the right window. The window is looked for only after the driver has run.
    shell::start_procedure("BrowseOpid", 25000);
    driver.run();
    ASSERT_TRUE(driver.has_window(opid_browse::title));
    driver.window(opid_browse::title).press(opid_browse::close_button);
    EXPECT_FALSE(driver.has_window(opid_browse::title));
}

} // namespace

namespace {

// The file objects' fatal report: one box naming the file, then the program ends.
TEST_F(Operators, AMissingOperatorsFileIsReportedAndNeverCreated) {
    // Takes away the file SetUp made, before the browse is started, so the child's first attempt
    // to use it finds nothing.
    std::filesystem::remove(folder.path() / "opid.tps");
    // The exit code tells the outcomes apart: 5 when no box names the file, 3 when the program
    // goes on after the boxes are answered, 0 when the report ends it as expected.
    EXPECT_EXIT(
        {
            driver.start(BrowseOpid);
            driver.run();
            if (!driver.box() || driver.box()->text.find("opid.tps") == std::string::npos)
                std::exit(5);
            while (driver.box()) // the report, then the runtime's own "Halt" box
                driver.answer(ui::buttons::ok);
            std::exit(3); // not reached when the report ends the program
        },
        ::testing::ExitedWithCode(0), "");
    // Checked in the parent, since a file created by the child would be left in the shared folder.
    EXPECT_FALSE(folder.has("opid.tps"));
}

} // namespace
