// The window procedure frame: a small person form over a real data file, driven as an
// operator would; geometry in the settings file; the request protocol between threads.

#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_controller_hosts.h"
#include "platform/classlib/window_resizer.h"
#include "platform/ui/testing/driver.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
using cl::Level;
using ui::testing::Driver;

namespace {

// The fields are fixed-width and blank-padded, with no terminating zero, so code here reads them
// through TEXT and writes them through SET. The widths 10, 20 and 20 match the pictures @s10 and
// @s20 in person_form; change both together.
struct Person {
    char id[10];
    char name[20];
    char city[20];
};

// The layout is built once, on the first call, and lives until the program ends. SetUp stores its
// address in the file definition, so a local or a temporary would leave that pointer dangling.
const db::Layout& person_layout() {
    static const db::Layout layout =
        db::make_layout<Person>("PER", {db::string_field("PER:ID", &Person::id),
                                        db::string_field("PER:NAME", &Person::name),
                                        db::string_field("PER:CITY", &Person::city)});
    return layout;
}

// Blanks go in first, so a short text needs no further padding: "1" in a field of 10 becomes '1'
// and nine blanks. A longer text is cut at the width, and the copy never runs past the field.
void set(char* field, std::size_t width, std::string_view text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}
// This has to be a macro: sizeof must see the array member itself to give its width. Passed
// through a function as a char*, the field would give the size of a pointer instead.
#define SET(field, text) set(field, sizeof(field), text)

std::string text(const char* field, std::size_t width) {
    std::string s(field, width);
    // For a field of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole string is erased and the result is empty. For "Abe" and 17 blanks it returns 2, and
    // erasing starts at 3.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}
#define TEXT(field) text(field, sizeof(field))

// Control numbers of the person form.
enum : int {
    // The numbers count the controls of person_form from 1, in the order they are listed there. A
    // control put into that list anywhere but at the end shifts the numbers after it, and the
    // event names such as "pass 4" that the tests compare.
    id_prompt = 1,
    id_entry = 2,
    name_prompt = 3,
    name_entry = 4,
    city_entry = 5,
    unbound_entry = 6,
    ok_button = 7,
    cancel_button = 8,
    help_button = 9,
};

// The tests also look windows up by this title, so it must match what the driver searches for.
constexpr const char* form_title = "Update Person";
// PersonForm takes this as its history_key, and the tests send the same key to a focused entry to
// recall an earlier value.
constexpr ui::KeyCode recall_key = ui::keys::ctrl + ui::keys::apostrophe;

// Everything a test needs: a temporary folder with the data file and the settings file,
// the file objects and the reporter, handed to the frame as the program would.
class FrameTest : public ::testing::Test {
protected:
    std::filesystem::path folder;
    // The order of the members matters because they are destroyed in reverse: relations goes
    // before access, and access before errors and the file it was set up on.
    std::unique_ptr<db::File> file;
    cl::ErrorReporter errors;
    cl::SettingsFile settings;
    cl::FileAccess access;
    cl::FileRelations relations;
    Driver driver;

    void SetUp() override {
        // The process id and the test name keep test programs that run at the same time, and the
        // tests within one program, out of each other's files. A folder left by an earlier run
        // under the same name is removed before the new one is made.
        folder = std::filesystem::temp_directory_path() /
                 ("wc-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        db::FileDefinition def;
        def.disk_name = (folder / "people.tps").string();
        def.display_name = "people.tps";
        def.layout = &person_layout();
        // The duplicate key test depends on this key refusing a second record with the same id.
        // The last string is the name that the message to the operator shows for the key.
        def.keys = {{"PER:IDKEY", {"PER:ID"}, true, "Per:IdKey"}};
        file = std::make_unique<db::File>(def);
        ASSERT_TRUE(file->create());
        errors.set_up();
        settings.set_up((folder / "halvorin.ini").string());
        // The set-up goes from the bottom up: access needs the created file and the reporter, and
        // relations needs access.
        access.set_up(*file, errors);
        relations.set_up(access, false);
        // The empty first member supplies no request state of the program's own, so the tests use
        // cl::request_state(). The context holds the addresses of errors and settings, which
        // belong to this fixture.
        cl::set_frame_context({{}, &errors, &settings});
    }

    void TearDown() override {
        // The context is replaced before the fixture's members are destroyed, so it does not keep
        // pointing at the reporter and the settings of a finished test.
        cl::set_frame_context({});
        std::filesystem::remove_all(folder);
    }

    // Adds a record from the root, outside any window.
    void add(std::string_view id, std::string_view name, std::string_view city = "") {
        // A failed ASSERT returns from this helper only: the test is marked as failed, but its
        // next statement still runs.
        ASSERT_TRUE(file->open());
        auto& p = file->record_as<Person>();
        SET(p.id, id);
        SET(p.name, name);
        SET(p.city, city);
        ASSERT_TRUE(file->add());
        file->close();
    }

    // The stored records, "id name city" each.
    void empty() {
        // Tests that loop over several cases share one file and call this first, so that the
        // records left by one case do not count in the next.
        ASSERT_TRUE(file->open());
        ASSERT_TRUE(file->empty());
        file->close();
    }

    // The text comes from a scan of the file, so it shows what was stored and not what a form
    // holds in its buffer. Blanks join the three fields, so a person without a city ends in a
    // blank, as in "1 Abe ".
    std::vector<std::string> records() {
        std::vector<std::string> out;
        EXPECT_TRUE(file->open());
        file->scan({}, [&](const void* r, std::int64_t) {
            const auto* p = static_cast<const Person*>(r);
            out.push_back(TEXT(p->id) + " " + TEXT(p->name) + " " + TEXT(p->city));
            // Returning true lets the scan go on to the next record.
            return true;
        });
        file->close();
        return out;
    }

    std::optional<std::string> entry(std::string_view section, std::string_view name) {
        return settings.get(section, name);
    }
};

// The entries are bound to the calling thread's record buffer.
ui::WindowDesc person_form(Person& p, ui::WindowKind kind = ui::WindowKind::dialog) {
    ui::WindowDesc d;
    d.title = form_title;
    d.kind = kind;
    // The width and height equal the minimum size set below, so the form opens at its smallest.
    d.at = {20, 20, 200, 90};
    d.resizable = true;
    d.min_width = 200;
    d.min_height = 90;
    // Three entries are bound straight to fields of p, so p must outlive the window made from this
    // description. The fourth entry has no variable on purpose: the completion pass test types
    // into it and expects it to take no part.
    d.controls = {
        ui::prompt("&Id:").at_(4, 6, 30, 10),
        ui::entry("@s10").at_(40, 4, 60, 12).use_(ui::Variable::text(p.id)),
        ui::prompt("&Name:").at_(4, 22, 30, 10),
        ui::entry("@s20").at_(40, 20, 100, 12).use_(ui::Variable::text(p.name)),
        ui::entry("@s20").at_(40, 36, 100, 12).use_(ui::Variable::text(p.city)),
        ui::entry("@s20").at_(40, 52, 100, 12),
        ui::button("OK").at_(40, 70, 40, 14).default_(),
        ui::button("Cancel").at_(90, 70, 40, 14),
        ui::button("Help").at_(140, 70, 40, 14),
    };
    return d;
}

// A companion that can refuse the set-up and records what it sees.
struct Probe : cl::WindowCompanion {
    // When set, setup answers with a fatal level, which the failing set-up test uses to get a form
    // that ends without ever being shown.
    bool refuse = false;
    // The log may be null, in which case nothing is recorded. PersonForm points it at the events
    // of its FormLog, so entries of the form and of the companion stand in one list in the order
    // they happened.
    std::vector<std::string>* log = nullptr;
    Level setup(cl::WindowController&) override { return refuse ? Level::fatal : Level::benign; }
    void refresh(cl::WindowController&) override {
        if (log) {
            log->push_back("refresh");
        }
    }
    Level take_event(cl::WindowController& c, const ui::Event& e) override {
        // Accepted events also arrive when the operator simply leaves an entry; only those of the
        // completion pass are logged.
        if (log && e.kind == ui::EventKind::accepted && c.in_completion_pass()) {
            log->push_back("companion " + std::to_string(e.control));
        }
        return Level::benign;
    }
};

struct FormOptions {
    bool fail_setup = false;
    // With 3, cancelling a changed form asks whether to save, with yes, no and cancel as answers.
    // With 0 the form closes and drops the changes without a question.
    int cancel_action = 3;
    // With 2 the form stays hidden and a message asks for confirmation. With 4 the record is
    // deleted at once, and with 1 the form opens and its OK button deletes.
    int delete_action = 2;
    // This decides whether the form gets a recall key and history fields, which changes what
    // happens when another station has altered the record: with history the stored values are
    // shown, without it the typed ones stay.
    bool history = true;
};

// What one call of the form saw, for the test to read.
struct FormLog {
    // The first three fields are filled in after_open, so they keep these values when the form is
    // never opened.
    std::uint8_t request = 0;
    std::string procedure;
    std::size_t depth = 0;
    std::vector<std::string> events;
};

// The controller keeps references to the relations and the log, so both must outlive it; the
// options are copied. The companion is a member, so it lives as long as the form it is registered
// with.
class PersonForm : public cl::WindowController {
public:
    PersonForm(ui::Window& w, cl::FileRelations& people, FormOptions options, FormLog& log)
        : WindowController(w, "UpdatePerson")
        , people_(people)
        , options_(options)
        , log_(log) {
        // The companion is configured here because setup() registers it and then hands over to the
        // base class, where its answer takes effect.
        probe_.refuse = options.fail_setup;
        probe_.log = &log.events;
    }
    // The base setup is called last so that it finds the file, the buttons, the actions and the
    // companion already registered. Its level is passed on unchanged, so a refusal reaches the
    // caller.
    Level setup() override {
        add_update_file(people_.access());
        if (options_.history) {
            // Without this key and the fields the form offers no recall, and the message about a
            // changed record leaves out the hint on how to get the typed values back.
            history_key = recall_key;
            add_history_fields();
        }
        add_close_button(cancel_button, cl::responses::cancelled);
        set_primary(people_, ok_button);
        cancel_action = options_.cancel_action;
        delete_action = options_.delete_action;
        first_field = id_entry;
        add_companion(probe_);
        return WindowController::setup();
    }
    void after_open() override {
        // These are copied while the form is open. Once it has returned, the request and the
        // procedure name on top of the stack are no longer those of this form.
        log_.request = request;
        log_.procedure = errors->procedure();
        log_.depth = errors->procedure_depth();
    }
    Level on_accepted(int control) override {
        // The base class handles the event first, and the log entry follows. The OK button starts
        // the pass only after this method has returned, which is why "own OK" comes before the
        // first "pass" entry.
        Level l = WindowController::on_accepted(control);
        // The pass is tested first because it sends accepted events for the entries, and these
        // must not be taken for the operator's own actions.
        if (in_completion_pass()) {
            log_.events.push_back("pass " + std::to_string(control));
            // If this call had any effect, the companion would add "refresh" to the log, and the
            // exact list compared in the completion pass test would no longer match.
            refresh(); // does nothing while the pass runs
        } else if (control == ok_button) {
            log_.events.push_back("own OK");
        } else if (control == help_button) {
            log_.events.push_back("help");
        }
        return l;
    }

private:
    cl::FileRelations& people_;
    FormOptions options_;
    FormLog& log_;
    Probe probe_;
};

void update_person(cl::FileRelations& people, FormOptions options, FormLog& log,
                   ui::WindowKind kind = ui::WindowKind::dialog) {
    // The entries are bound to the record buffer of the thread that runs this function, so it must
    // be called on the thread that loaded the record. The window, form and target are locals, and
    // run() returns only when the form is done, so they last as long as events arrive.
    ui::Window window(person_form(people.access().record_as<Person>(), kind));
    PersonForm form(window, people, options, log);
    cl::FormToolbarTarget target(form, help_button);
    form.toolbar().add_target(target);
    form.run();
}

// What a caller of the form got back.
struct CallResult {
    std::uint8_t response = 0;
    // No form is expected to leave -1 here, so a 0 in a test proves that the frame wrote the
    // value.
    std::int32_t vcr = -1;
    std::string buffer_name;
    // Set as the very last step of the caller, so a test that finds it true knows that the form
    // has ended and the other fields are filled.
    bool done = false;
};

// A caller on its own thread: loads the record with `id` (or clears the buffer for an
// insert), hands the request over and reads the response, as a browse does.
void call(cl::FileRelations& people, std::uint8_t request, std::string id, FormOptions options,
          FormLog& log, CallResult& result, ui::WindowKind kind = ui::WindowKind::dialog) {
    cl::FileAccess& a = people.access();
    a.open();
    // Clearing the buffer first leaves a blank record for an insert. For other requests only the
    // id is filled in, and get(0) then reads the rest through the first key, PER:IDKEY.
    a.clear_record();
    if (!id.empty()) {
        SET(a.record_as<Person>().id, id);
        a.get(0);
    }
    // The request is set last before the form runs, and the response is read on the same thread
    // right after it, because each thread has its own request state.
    cl::request_state().request = request;
    update_person(people, options, log, kind);
    result.response = cl::request_state().response;
    result.vcr = cl::request_state().vcr_request;
    // The name is taken before the file is closed. It shows whether an abandoned update put the
    // old values back into the caller's buffer.
    result.buffer_name = TEXT(a.record_as<Person>().name);
    a.close();
    result.done = true;
}

// --- the request protocol --------------------------------------------------------------

TEST_F(FrameTest, DeleteWithTheDefaultActionOnlyAsksAndDeletesOnYes) {
    struct Case {
        ui::Buttons answer;
        std::uint8_t response;
        std::vector<std::string> left;
    };
    // Yes deletes record 1 and leaves "2 Bea "; no leaves both records and reports the request as
    // cancelled.
    for (const Case& c : {Case{ui::buttons::yes, cl::responses::completed, {"2 Bea "}},
                          Case{ui::buttons::no, cl::responses::cancelled, {"1 Abe ", "2 Bea "}}}) {
        empty();
        add("1", "Abe");
        add("2", "Bea");
        FormLog log;
        CallResult result;
        // The thread captures log and result by reference. Both are declared before it starts, and
        // the check of result.done makes sure that it has finished with them before they go out of
        // scope.
        driver.start([&] { call(relations, cl::requests::erase, "1", {}, log, result); });
        driver.run();
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Confirm Delete");
        EXPECT_EQ(driver.box()->text, "Are you sure you want to delete the highlighted record?");
        EXPECT_FALSE(driver.has_window(form_title)); // the form is never shown
        driver.answer(c.answer);
        ASSERT_TRUE(result.done);
        EXPECT_FALSE(driver.box());
        EXPECT_EQ(result.response, c.response);
        EXPECT_EQ(records(), c.left);
    }
}

TEST_F(FrameTest, OtherDeleteActionsDeleteWithoutAskingOrFromTheOpenForm) {
    add("1", "Abe");
    add("2", "Bea");
    FormLog log;
    CallResult silent, shown;
    FormOptions at_once;
    // With this action neither a message nor a form appears, so the call is already done after the
    // first run of the driver.
    at_once.delete_action = 4;
    driver.start([&] { call(relations, cl::requests::erase, "1", at_once, log, silent); });
    driver.run();
    ASSERT_TRUE(silent.done);
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(silent.response, cl::responses::completed);
    EXPECT_EQ(records(), std::vector<std::string>{"2 Bea "});

    FormOptions on_ok;
    on_ok.delete_action = 1;
    driver.start([&] { call(relations, cl::requests::erase, "2", on_ok, log, shown); });
    driver.run();
    auto form = driver.window(form_title);
    EXPECT_EQ(form.text(name_entry), "Bea");
    // Opening the form deletes nothing: the record is still stored until OK is pressed.
    EXPECT_EQ(records(), std::vector<std::string>{"2 Bea "});
    form.press(ok_button);
    ASSERT_TRUE(shown.done);
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(shown.response, cl::responses::completed);
    EXPECT_TRUE(records().empty());
}

TEST_F(FrameTest, CancelOnAnUnchangedFormReturnsCancelledWithoutAQuestion) {
    add("1", "Abe");
    FormLog log;
    CallResult result;
    driver.start([&] { call(relations, cl::requests::change, "1", {}, log, result); });
    driver.run();
    auto form = driver.window(form_title);
    EXPECT_EQ(form.text(name_entry), "Abe");
    EXPECT_EQ(form.focused(), id_entry); // FIRSTFIELD
    form.press(cancel_button);
    EXPECT_FALSE(driver.box());
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.response, cl::responses::cancelled);
    // CallResult starts with -1, so 0 means that the frame reset the value, and the caller is not
    // asked to move to another record.
    EXPECT_EQ(result.vcr, 0);
    EXPECT_EQ(log.request, cl::requests::change);
}

TEST_F(FrameTest, CancelOnAChangedFormAsksToSaveTheRecord) {
    struct Case {
        ui::Buttons answer;
        bool open_after;
        std::uint8_t response;
        std::string stored;
        std::string caller_buffer;
    };
    // Yes stores "Cyd" and leaves it in the caller's buffer, while no restores "Abe" in both
    // places. For cancel the form stays open, so the response 0 and the empty buffer text are
    // placeholders that are never compared.
    for (const Case& c : {Case{ui::buttons::yes, false, cl::responses::completed, "1 Cyd ", "Cyd"},
                          Case{ui::buttons::no, false, cl::responses::cancelled, "1 Abe ", "Abe"},
                          Case{ui::buttons::cancel, true, 0, "1 Abe ", ""}}) {
        empty();
        add("1", "Abe");
        FormLog log;
        CallResult result;
        driver.start([&] { call(relations, cl::requests::change, "1", {}, log, result); });
        driver.run();
        auto form = driver.window(form_title);
        form.type(name_entry, "Cyd");
        form.press(cancel_button);
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Save Record");
        EXPECT_EQ(driver.box()->text, "Do you want to save the changes to this record?");
        EXPECT_EQ(driver.box()->buttons, ui::buttons::yes | ui::buttons::no | ui::buttons::cancel);
        // Cancel is the default, so answering without choosing neither saves nor loses the typing.
        EXPECT_EQ(driver.box()->default_button, ui::buttons::cancel);
        driver.answer(c.answer);
        EXPECT_EQ(driver.has_window(form_title), c.open_after);
        EXPECT_EQ(records(), std::vector<std::string>{c.stored});
        if (c.open_after) {
            EXPECT_FALSE(result.done);
            // Yes saves from here as OK does, without a further question.
            driver.window(form_title).press(ok_button);
            EXPECT_EQ(records(), std::vector<std::string>{"1 Cyd "});
        }
        ASSERT_TRUE(result.done);
        if (!c.open_after) {
            EXPECT_EQ(result.response, c.response);
            // An abandoned update puts the caller's buffer back.
            EXPECT_EQ(result.buffer_name, c.caller_buffer);
        }
    }
}

TEST_F(FrameTest, TextTypedButNotYetLeftCountsAsAChangeOnClosing) {
    add("1", "Abe");
    FormLog log;
    CallResult result;
    driver.start([&] { call(relations, cl::requests::change, "1", {}, log, result); });
    driver.run();
    auto form = driver.window(form_title);
    form.focus(city_entry);
    // The key goes into the city entry and the focus stays there, so the entry has not been
    // accepted when the window closes. The frame has to take the pending text into account itself;
    // otherwise it would see an unchanged record and close without asking.
    form.key(ui::keys::letter('X'));
    form.close();
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Save Record");
    driver.answer(ui::buttons::no);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.response, cl::responses::cancelled);
    EXPECT_EQ(records(), std::vector<std::string>{"1 Abe "});
    EXPECT_EQ(result.buffer_name, "Abe");
}

TEST_F(FrameTest, CancelActionZeroClosesAChangedFormWithoutAsking) {
    add("1", "Abe");
    FormLog log;
    CallResult result;
    FormOptions options;
    options.cancel_action = 0;
    driver.start([&] { call(relations, cl::requests::change, "1", options, log, result); });
    driver.run();
    auto form = driver.window(form_title);
    form.type(name_entry, "Cyd");
    form.close(); // the close box
    EXPECT_FALSE(driver.box());
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.response, cl::responses::cancelled);
    EXPECT_EQ(records(), std::vector<std::string>{"1 Abe "});
    // Dropping the changes without a question still has to undo them in the buffer, where the
    // typed "Cyd" would otherwise remain for the caller.
    EXPECT_EQ(result.buffer_name, "Abe");
}

TEST_F(FrameTest, AFormWhoseSetUpFailsReturnsCancelledUnshownAndGivesItsFilesBack) {
    add("1", "Abe");
    FormLog log;
    CallResult result;
    FormOptions options;
    options.fail_setup = true;
    // The starting values -1 and "?" differ from the expected 0 and empty text, so the checks
    // cannot pass unless the thread has really set them.
    int opens_after = -1;
    std::string top_after = "?";
    driver.start([&] {
        call(relations, cl::requests::change, "1", options, log, result);
        // Both are read on the form's thread after call() has closed its own use of the file. A
        // count of 0 therefore shows that the refused form left nothing open, and the empty name
        // shows that it was taken off the stack.
        opens_after = access.open_count();
        top_after = errors.procedure();
    });
    driver.run();
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.response, cl::responses::cancelled);
    EXPECT_TRUE(driver.titles().empty());
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(opens_after, 0);
    EXPECT_EQ(top_after, "");
}

TEST_F(FrameTest, TwoThreadsKeepTwoRequestStates) {
    add("1", "Abe");
    FormLog log_a, log_b;
    CallResult result_a, result_b;
    // Both threads use the same relations and the same file object, but each has its own record
    // buffer and its own request state.
    driver.start([&] { call(relations, cl::requests::change, "1", {}, log_a, result_a); });
    driver.start([&] { call(relations, cl::requests::insert, "", {}, log_b, result_b); });
    driver.run();
    EXPECT_EQ(log_a.request, cl::requests::change);
    EXPECT_EQ(log_b.request, cl::requests::insert);
    auto forms = driver.titles();
    ASSERT_EQ(forms.size(), 2u);
    // The insert form (newest) completes; the change form is left alone.
    auto insert_form = driver.window(form_title);
    insert_form.type(id_entry, "7");
    insert_form.type(name_entry, "Gus");
    insert_form.press(ok_button);
    ASSERT_TRUE(result_b.done);
    EXPECT_FALSE(result_a.done);
    EXPECT_EQ(result_b.response, cl::responses::completed);
    // Both windows have the same title and the driver finds the newest one. With the insert form
    // gone, the same search now gives the change form, still showing "Abe" although "Gus" was
    // typed on the other thread.
    auto change_form = driver.window(form_title);
    EXPECT_EQ(change_form.text(name_entry), "Abe");
    change_form.press(cancel_button);
    ASSERT_TRUE(result_a.done);
    EXPECT_EQ(result_a.response, cl::responses::cancelled);
    EXPECT_EQ(records(), (std::vector<std::string>{"1 Abe ", "7 Gus "}));
}

// The program's own per-thread request state, as the main program hands it over.
struct ProgramRequestState {
    // The names and types match what the lambda in the next test hands over as references, so the
    // frame reads and writes these fields directly.
    std::uint8_t request = 0, response = 0;
    std::int32_t vcr = 0;
};

TEST_F(FrameTest, TheFrameUsesTheRequestStateTheProgramHandsOver) {
    // This replaces the context from SetUp. The lambda is called by the frame and looks the state
    // up through runtime::local, so the references it returns belong to the thread that asks.
    cl::set_frame_context({[] {
                               auto& s = platform::runtime::local<ProgramRequestState>();
                               return cl::RequestRefs{s.request, s.response, s.vcr};
                           },
                           &errors, &settings});
    add("1", "Abe");
    FormLog log;
    ProgramRequestState after;
    driver.start([&] {
        auto& s = platform::runtime::local<ProgramRequestState>();
        access.open();
        SET(access.record_as<Person>().id, "1");
        access.get(0);
        s.request = cl::requests::change;
        // The 77 stands for a value left over from earlier work. The check for 0 at the end shows
        // that the frame clears it.
        s.vcr = 77;
        update_person(relations, {}, log);
        // The copy is taken on the form's thread, because the test's own thread would look up a
        // different instance of the state.
        after = s;
        access.close();
    });
    driver.run();
    EXPECT_EQ(log.request, cl::requests::change);
    driver.window(form_title).press(cancel_button);
    EXPECT_EQ(after.request, cl::requests::none); // cleared for the windows the form opens
    EXPECT_EQ(after.response, cl::responses::cancelled);
    EXPECT_EQ(after.vcr, 0);
}

TEST_F(FrameTest, TheOkPassAcceptsTheBoundControlsInFieldOrderAfterTheOwnHandling) {
    FormLog log;
    CallResult result;
    driver.start([&] { call(relations, cl::requests::insert, "", {}, log, result); });
    driver.run();
    auto form = driver.window(form_title);
    form.type(id_entry, "5");
    form.type(name_entry, "Eve");
    form.type(unbound_entry, "not stored");
    // Typing has already caused accepted events, so the log is emptied to leave only what pressing
    // OK brings about.
    log.events.clear();
    form.press(ok_button);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.response, cl::responses::completed);
    // Prompts, the entry without a variable and the buttons take no part.
    EXPECT_EQ(log.events, (std::vector<std::string>{"own OK", "pass 2", "companion 2", "pass 4",
                                                    "companion 4", "pass 5", "companion 5"}));
    EXPECT_EQ(records(), std::vector<std::string>{"5 Eve "});
}

TEST_F(FrameTest, AnInsertCanStartFromARecordTheCallerPrimed) {
    FormLog log;
    CallResult result;
    driver.start([&] {
        // As a drop combo adds a missing entry: a fresh record holding the typed text.
        access.open();
        access.clear_record();
        SET(access.record_as<Person>().name, "Typed");
        // This tells the coming insert to start from the buffer as it stands. The name must
        // already be in the buffer and the form must run afterwards; it then opens with "Typed"
        // and needs only an id.
        cl::keep_record_for_next_insert();
        cl::request_state().request = cl::requests::insert;
        update_person(relations, {}, log);
        result.response = cl::request_state().response;
        access.close();
        result.done = true;
    });
    driver.run();
    auto form = driver.window(form_title);
    EXPECT_EQ(form.text(name_entry), "Typed");
    form.type(id_entry, "9");
    form.press(ok_button);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(records(), std::vector<std::string>{"9 Typed "});
}

TEST_F(FrameTest, ADuplicateKeyKeepsTheFormOpenUntilTheKeyIsMended) {
    add("1", "Abe");
    FormLog log;
    CallResult result;
    driver.start([&] { call(relations, cl::requests::insert, "", {}, log, result); });
    driver.run();
    auto form = driver.window(form_title);
    // Record 1 already exists, so the add fails on the key. After the message only the id is typed
    // again, and the stored "2 Dup " proves that the name survived the failed attempt.
    form.type(id_entry, "1");
    form.type(name_entry, "Dup");
    form.press(ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Duplicate Key Error");
    EXPECT_EQ(driver.box()->text,
              "Adding this record creates a duplicate entry for the key: Per:IdKey");
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(driver.has_window(form_title));
    form.type(id_entry, "2");
    form.press(ok_button);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.response, cl::responses::completed);
    EXPECT_EQ(records(), (std::vector<std::string>{"1 Abe ", "2 Dup "}));
}

TEST_F(FrameTest, ARecordChangedByAnotherStationIsShownAndTheOperatorsValuesRecalled) {
    add("1", "Abe", "Oslo");
    FormLog log;
    CallResult result;
    driver.start([&] { call(relations, cl::requests::change, "1", {}, log, result); });
    driver.run();
    auto form = driver.window(form_title);
    // The form now holds Mine and Oslo, having read Abe and Oslo. The steps below store Abe and
    // Bergen, so the record on file no longer matches what the form first read.
    form.type(name_entry, "Mine");
    // Another station changes the record meanwhile.
    ASSERT_TRUE(file->open());
    // This runs on the test's thread and fills that thread's buffer, so the values held by the
    // open form are untouched.
    SET(file->record_as<Person>().id, "1");
    ASSERT_TRUE(file->get(0));
    SET(file->record_as<Person>().city, "Bergen");
    ASSERT_TRUE(file->put());
    file->close();

    // The first OK writes nothing: it replaces the form's values with the stored Abe and Bergen.
    // After "Mine" is recalled, the second OK stores "1 Mine Bergen", which keeps the other
    // station's city.
    form.press(ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Record Was Not Updated");
    EXPECT_EQ(driver.box()->text,
              "This record was changed by another station. Those changes will now be displayed. "
              "Use the Ditto Button or Ctrl+' to recall your changes.");
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(form.text(name_entry), "Abe");
    EXPECT_EQ(form.text(city_entry), "Bergen");
    form.focus(name_entry);
    form.key(recall_key);
    EXPECT_EQ(form.text(name_entry), "Mine");
    form.press(ok_button);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(records(), std::vector<std::string>{"1 Mine Bergen"});
}

TEST_F(FrameTest, WithoutHistoryAChangedRecordKeepsTheTypedValuesForTheNextOk) {
    add("1", "Abe", "Oslo");
    FormLog log;
    CallResult result;
    FormOptions options;
    options.history = false;
    driver.start([&] { call(relations, cl::requests::change, "1", options, log, result); });
    driver.run();
    auto form = driver.window(form_title);
    form.type(name_entry, "Mine");
    ASSERT_TRUE(file->open());
    SET(file->record_as<Person>().id, "1");
    ASSERT_TRUE(file->get(0));
    SET(file->record_as<Person>().city, "Bergen");
    ASSERT_TRUE(file->put());
    file->close();
    form.press(ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->text, "This record was changed by another station.");
    driver.answer(ui::buttons::ok);
    EXPECT_EQ(form.text(name_entry), "Mine");
    EXPECT_EQ(records(), std::vector<std::string>{"1 Abe Bergen"});
    // The form still shows its own values, and this second OK writes the whole record. Oslo, as
    // read at the start, therefore replaces the other station's Bergen, unlike in the case with
    // history.
    form.press(ok_button);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(records(), std::vector<std::string>{"1 Mine Oslo"});
}

// A record another station deleted cannot be shown or written: every OK says so, the typing
// stays, nothing is added back, and Cancel leaves without asking to save.
TEST_F(FrameTest, ARecordDeletedByAnotherStationIsNotWrittenAndTheTypingKept) {
    for (const bool history : {true, false}) {
        SCOPED_TRACE(history ? "with field history" : "without");
        empty();
        add("1", "Abe", "Oslo");
        add("2", "Bea", "Rome");
        FormLog log;
        CallResult result;
        FormOptions options;
        options.history = history;
        driver.start([&] { call(relations, cl::requests::change, "1", options, log, result); });
        driver.run();
        auto form = driver.window(form_title);
        form.type(name_entry, "Mine");
        ASSERT_TRUE(file->open());
        SET(file->record_as<Person>().id, "1");
        ASSERT_TRUE(file->get(0));
        ASSERT_TRUE(file->erase());
        file->close();
        // The second round shows that the first refusal did not turn the next OK into an add: the
        // message is the same and the typing is still there.
        for (int ok = 0; ok < 2; ++ok) {
            form.press(ok_button);
            ASSERT_TRUE(driver.box());
            EXPECT_EQ(driver.box()->caption, "Record Was Not Updated");
            EXPECT_EQ(driver.box()->text,
                      "This record was deleted by another station, so your changes cannot be "
                      "saved.");
            driver.answer(ui::buttons::ok);
            EXPECT_FALSE(result.done);
            EXPECT_EQ(form.text(name_entry), "Mine");
        }
        EXPECT_EQ(records(), std::vector<std::string>{"2 Bea Rome"});
        form.press(cancel_button);
        // The name was changed, yet no question appears, because a yes could not be carried out on
        // a deleted record.
        EXPECT_FALSE(driver.box()) << "nothing is left to save";
        ASSERT_TRUE(result.done);
        EXPECT_EQ(result.response, cl::responses::cancelled);
        EXPECT_EQ(records(), std::vector<std::string>{"2 Bea Rome"});
    }
}

TEST_F(FrameTest, AWriteErrorAsksToTryAgainAndKeepsTheFormOpen) {
    add("1", "Abe");
    ASSERT_TRUE(file->send("Recover=0")); // a held lock fails at once
    FormLog log;
    CallResult result;
    driver.start([&] { call(relations, cl::requests::change, "1", {}, log, result); });
    driver.run();
    auto form = driver.window(form_title);
    form.type(name_entry, "Cyd");
    // Another connection holds the file locked.
    sqlite3* other = nullptr;
    // The data file is opened directly with SQLite as a second connection. Its exclusive
    // transaction keeps the form's connection from writing until the COMMIT below.
    ASSERT_EQ(sqlite3_open_v2(file->path().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    form.press(ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Record Update Error");
    EXPECT_EQ(driver.box()->text,
              "An error was experienced changing this record. Do you want to try to save again?");
    // No gives up only this attempt: the form stays open with the typing in it, and OK can be
    // pressed again.
    driver.answer(ui::buttons::no);
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(driver.has_window(form_title));
    form.press(ok_button);
    driver.answer(ui::buttons::yes); // still locked: asked again
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Record Update Error");
    // The lock must be released before the last yes, because that answer retries the write at
    // once. The stored records are read only after this point as well.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    driver.answer(ui::buttons::yes);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.response, cl::responses::completed);
    EXPECT_EQ(records(), std::vector<std::string>{"1 Cyd "});
}

TEST_F(FrameTest, PreviousValueRecallsAFieldFromTheRecordSavedLast) {
    FormLog log;
    CallResult first, second;
    driver.start([&] { call(relations, cl::requests::insert, "", {}, log, first); });
    driver.run();
    auto form = driver.window(form_title);
    form.type(id_entry, "1");
    form.type(name_entry, "Abe");
    form.type(city_entry, "Oslo");
    form.press(ok_button);
    ASSERT_TRUE(first.done);

    driver.start([&] { call(relations, cl::requests::insert, "", {}, log, second); });
    driver.run();
    auto next = driver.window(form_title);
    // The second insert starts blank; the values of the first one appear only on request.
    EXPECT_EQ(next.text(city_entry), "");
    next.focus(city_entry);
    next.key(recall_key);
    EXPECT_EQ(next.text(city_entry), "Oslo");
    EXPECT_EQ(next.text(name_entry), ""); // only the focused field
    // The toolbar's "Previous value" button does the same.
    next.focus(name_entry);
    // An accepted event with a toolbar button's number stands for pressing that button. Posting
    // only queues it, so the driver has to run before the entry is checked.
    ASSERT_TRUE(
        ui::post(next.handle(), ui::Event{ui::EventKind::accepted, cl::toolbar_button::history}));
    driver.run();
    EXPECT_EQ(next.text(name_entry), "Abe");
    next.type(id_entry, "2");
    next.press(ok_button);
    ASSERT_TRUE(second.done);
    // Only the id was typed for the second record; its name and city both came from the first.
    EXPECT_EQ(records(), (std::vector<std::string>{"1 Abe Oslo", "2 Abe Oslo"}));
}

TEST_F(FrameTest, ANavigationButtonCompletesWithoutTheOwnOkAndLeavesItsRequest) {
    add("1", "Abe");
    FormLog log;
    CallResult result;
    driver.start([&] { call(relations, cl::requests::change, "1", {}, log, result); });
    driver.run();
    auto form = driver.window(form_title);
    form.type(name_entry, "Ned");
    // Only the events caused by the toolbar buttons matter from here on, so the entries made by
    // opening and typing are dropped.
    log.events.clear();
    // A button the form's target does not offer does nothing.
    ui::post(form.handle(), ui::Event{ui::EventKind::accepted, cl::toolbar_button::change});
    driver.run();
    EXPECT_TRUE(driver.has_window(form_title));
    // Down saves the typed name like OK does, but without passing through the form's OK button.
    // The button's number stays behind in the request state for the caller, which can then move to
    // the next record.
    ui::post(form.handle(), ui::Event{ui::EventKind::accepted, cl::toolbar_button::down});
    driver.run();
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.response, cl::responses::completed);
    EXPECT_EQ(result.vcr, cl::toolbar_button::down);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "own OK"), 0);
    EXPECT_EQ(records(), std::vector<std::string>{"1 Ned "});
}

TEST_F(FrameTest, TheFramesToolbarActsOnTheActiveFormAndShowsItsHints) {
    ui::ToolbarDesc buttons;
    // The button numbers run without gaps from insert to help. Each tip contains its own number,
    // so the tests can tell the frame's own tips from those a form supplies: down is "Tip 2008",
    // change is "Tip 2001".
    for (int id = cl::toolbar_button::insert; id <= cl::toolbar_button::help; ++id) {
        buttons.buttons.push_back({id, "INSERT.ICO", "Tip " + std::to_string(id)});
    }
    ui::WindowDesc frame_desc;
    frame_desc.title = "Halvorin";
    frame_desc.kind = ui::WindowKind::frame;
    frame_desc.at = {0, 0, 500, 300};
    frame_desc.toolbar = buttons;
    driver.start([&] {
        ui::Window w(frame_desc);
        cl::WindowController frame(w, "Main");
        // The main window takes no part in the settings file here, so the test leaves no section
        // for it.
        frame.save_geometry = false;
        frame.use_frame_toolbar(frame_desc.toolbar);
        frame.run();
    });
    driver.run();
    auto f = driver.window("Halvorin");
    EXPECT_EQ(f.tip(cl::toolbar_button::down), "Tip 2008");

    add("1", "Abe");
    FormLog log;
    CallResult result;
    driver.start([&] {
        // The child kind places the form inside the frame window. That makes it the active form on
        // which the frame's toolbar acts.
        call(relations, cl::requests::change, "1", {}, log, result, ui::WindowKind::child);
    });
    driver.run();
    ASSERT_TRUE(driver.window(form_title).is_active());
    EXPECT_EQ(f.tip(cl::toolbar_button::down), "Save changes and go to next record");
    EXPECT_EQ(f.tip(cl::toolbar_button::insert), "Save this record and add a new one");
    EXPECT_EQ(f.tip(cl::toolbar_button::change), "Tip 2001"); // not offered: the frame's own

    // The toolbar's help is passed on to help_button, the control named when update_person made
    // the toolbar target, and so reaches on_accepted as an ordinary press.
    f.toolbar(cl::toolbar_button::help);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "help"), 1);
    f.toolbar(cl::toolbar_button::up);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.vcr, cl::toolbar_button::up);
    EXPECT_EQ(result.response, cl::responses::completed);
    EXPECT_EQ(f.tip(cl::toolbar_button::down), "Tip 2008"); // no child: the frame's own again
    // The frame's thread is still in its event loop. Closing the window ends the loop while the
    // objects the thread refers to still exist.
    f.close();
}

// --- call_form and the procedure-name stack ------------------------------------------------

TEST_F(FrameTest, CallFormRunsTheNumberedFormOnThisThreadAndNamesAreStacked) {
    add("1", "Abe");
    FormLog log;
    // The 9s are values that neither call gives, so the later comparisons fail if the thread never
    // sets the variables.
    std::uint8_t got = 0, none = 9;
    std::size_t depth_after = 9;
    ui::WindowDesc browse_desc;
    browse_desc.title = "People";
    browse_desc.at = {0, 0, 120, 40};
    browse_desc.controls = {ui::button("&Change").at_(4, 4, 50, 14)};
    struct Browse : cl::WindowController {
        using WindowController::WindowController;
        std::uint8_t* got = nullptr;
        std::uint8_t* none = nullptr;
        Level on_accepted(int control) override {
            Level l = WindowController::on_accepted(control);
            if (control == 1) {
                // The browse reads record 1 into this thread's buffer before calling the form,
                // because the form edits that same buffer and does not look the record up by
                // itself.
                access->open();
                SET(access->record_as<Person>().id, "1");
                access->get(0);
                *got = call_form(1, cl::requests::change);
                // The browse pieces reach the same call through their host.
                *none = static_cast<std::uint8_t>(
                    cl::ControllerFormHost(*this).call_form(2, cl::requests::change));
                // call_form returns only when the form has closed, so the file stays open
                // throughout the edit and is released here.
                access->close();
            }
            return l;
        }
        // This pointer is set before run(). Inside Browse its name hides the fixture's member of
        // the same name.
        cl::FileAccess* access = nullptr;
    };
    driver.start([&] {
        ui::Window w(browse_desc);
        Browse b(w, "BrowsePeople");
        b.got = &got;
        b.none = &none;
        b.access = &access;
        // Only number 1 is registered. The call with number 2 finds no form and must give
        // responses::none without opening anything.
        b.add_form(1, [&] { update_person(relations, {}, log); });
        b.run();
        // The controller still exists at this point, so a depth of 0 shows that run() itself
        // removes the procedure name and does not leave that to the destructor.
        depth_after = errors.procedure_depth();
    });
    driver.run();
    driver.window("People").press(1);
    EXPECT_EQ(log.procedure, "UpdatePerson");
    // Two names are on the stack while the form is open: BrowsePeople below and UpdatePerson on
    // top.
    EXPECT_EQ(log.depth, 2u);
    EXPECT_EQ(log.request, cl::requests::change);
    driver.window(form_title).type(name_entry, "Bo");
    driver.window(form_title).press(ok_button);
    EXPECT_EQ(got, cl::responses::completed);
    EXPECT_EQ(none, cl::responses::none); // a number with no form does nothing
    EXPECT_EQ(records(), std::vector<std::string>{"1 Bo "});
    driver.window("People").close();
    EXPECT_EQ(depth_after, 0u);
}

// --- geometry ------------------------------------------------------------------------------

enum : int { maximize_button = 1, iconize_button = 2, move_button = 3 };

ui::WindowDesc plain_dialog(std::string title, bool resizable = true) {
    // The size of 150 by 60 is also what the restore test expects when it finds no usable
    // settings.
    ui::WindowDesc d;
    d.title = std::move(title);
    d.at = {0, 0, 150, 60};
    d.resizable = resizable;
    d.controls = {ui::button("&Max").at_(4, 4, 40, 14), ui::button("&Icon").at_(50, 4, 40, 14),
                  ui::button("&Move").at_(96, 4, 40, 14)};
    return d;
}

// A dialog whose buttons maximize, iconize or move it; records where it opened.
class GeometryDialog : public cl::WindowController {
public:
    GeometryDialog(ui::Window& w, ui::Rect move_to, ui::Rect* opened_at)
        : WindowController(w, "GeoProc")
        , move_to_(move_to)
        , opened_at_(opened_at) {}
    Level on_window_event(const ui::Event& e) override {
        // The geometry is read when the window opens, after saved values have been applied, so it
        // tells a restored placement from the designed one. The pointer may be null when a test
        // does not need it.
        if (e.kind == ui::EventKind::open_window && opened_at_ != nullptr) {
            *opened_at_ = window().geometry();
        }
        return WindowController::on_window_event(e);
    }
    Level on_accepted(int control) override {
        switch (control) {
        case maximize_button:
            window().maximize();
            break;
        case iconize_button:
            window().iconize();
            break;
        case move_button:
            window().set_geometry(move_to_);
            break;
        }
        return WindowController::on_accepted(control);
    }

private:
    ui::Rect move_to_;
    ui::Rect* opened_at_;
};

void geometry_dialog(std::string title, ui::Rect move_to = {}, ui::Rect* opened_at = nullptr,
                     bool resizable = true) {
    ui::Window w(plain_dialog(std::move(title), resizable));
    GeometryDialog d(w, move_to, opened_at);
    d.run();
}

TEST_F(FrameTest, OpeningAndClosingWritesMaximizeNoAndThePosition) {
    ui::Rect at;
    driver.start([&] { geometry_dialog("Geo", {30, 20, 170, 80}, &at); });
    driver.run();
    // The window is moved before it closes, so the entries checked below can only come from the
    // geometry at closing time, not from the description at 0, 0.
    driver.window("Geo").press(move_button);
    driver.window("Geo").close();
    EXPECT_EQ(entry("GeoProc", "Maximize"), "No");
    EXPECT_EQ(entry("GeoProc", "XPos"), "30");
    EXPECT_EQ(entry("GeoProc", "YPos"), "20");
    EXPECT_EQ(entry("GeoProc", "Width"), "170");
    EXPECT_EQ(entry("GeoProc", "Height"), "80");
}

TEST_F(FrameTest, AWindowThatCannotBeResizedSavesNoSize) {
    driver.start([&] { geometry_dialog("Geo", {}, nullptr, false); });
    driver.run();
    driver.window("Geo").close();
    EXPECT_EQ(entry("GeoProc", "Maximize"), "No");
    // The position is still saved; only the two size entries are left out.
    EXPECT_TRUE(entry("GeoProc", "XPos"));
    EXPECT_FALSE(entry("GeoProc", "Width"));
    EXPECT_FALSE(entry("GeoProc", "Height"));
}

TEST_F(FrameTest, AMaximizedWindowWritesOnlyMaximizeYes) {
    // The position and size are put in beforehand to show that closing a maximized window leaves
    // them alone. They hold the normal placement, which the maximized size would otherwise
    // overwrite.
    settings.put(
        "GeoProc",
        {{"Maximize", "No"}, {"XPos", "11"}, {"YPos", "12"}, {"Width", "160"}, {"Height", "70"}});
    driver.start([&] { geometry_dialog("Geo"); });
    driver.run();
    driver.window("Geo").press(maximize_button);
    driver.window("Geo").close();
    EXPECT_EQ(entry("GeoProc", "Maximize"), "Yes");
    EXPECT_EQ(entry("GeoProc", "XPos"), "11");
    EXPECT_EQ(entry("GeoProc", "YPos"), "12");
    EXPECT_EQ(entry("GeoProc", "Width"), "160");
}

TEST_F(FrameTest, AnIconizedWindowWritesNothing) {
    driver.start([&] { geometry_dialog("Geo"); });
    driver.run();
    driver.window("Geo").press(iconize_button);
    driver.window("Geo").close();
    // The section stays empty, without even a Maximize entry, so an iconized placement cannot
    // affect the next opening.
    EXPECT_TRUE(settings.entries("GeoProc").empty());
}

TEST_F(FrameTest, GeometryIsRestoredOnlyWhenMaximizeIsYesOrNo) {
    struct Case {
        std::vector<cl::SettingsFile::Entry> entries;
        bool restored;
    };
    for (const Case& c :
         {Case{{{"Maximize", "No"},
                {"XPos", "40"},
                {"YPos", "30"},
                {"Width", "180"},
                {"Height", "90"}},
               true},
          Case{{{"XPos", "40"}, {"YPos", "30"}, {"Width", "180"}, {"Height", "90"}}, false},
          Case{{{"Maximize", "Perhaps"}, {"XPos", "40"}, {"YPos", "30"}}, false}}) {
        // The second case has no Maximize entry of its own. Without this line it would find the
        // "No" stored by the first case and be restored after all.
        settings.erase("GeoProc", "Maximize");
        settings.put("GeoProc", c.entries);
        ui::Rect at;
        driver.start([&] { geometry_dialog("Geo", {}, &at); });
        driver.run();
        if (c.restored) {
            EXPECT_EQ(at.x, 40);
            EXPECT_EQ(at.y, 30);
            EXPECT_EQ(at.width, 180);
            EXPECT_EQ(at.height, 90);
        } else {
            EXPECT_EQ(at.width, 150); // as the description places it
            EXPECT_EQ(at.height, 60);
        }
        // An iconized window saves nothing on closing. A normal close would write a fresh
        // "Maximize" and position over the values the case has just used.
        driver.window("Geo").press(iconize_button); // leave the entries as they are
        driver.window("Geo").close();
    }
}

TEST_F(FrameTest, TwoWindowsOfOneProcedureOnTwoThreadsTheLastClosedWins) {
    driver.start([&] { geometry_dialog("Geo A", {10, 10, 160, 70}); });
    driver.start([&] { geometry_dialog("Geo B", {50, 40, 190, 85}); });
    driver.run();
    driver.window("Geo A").press(move_button);
    driver.window("Geo B").press(move_button);
    // Both windows write to the section GeoProc. B closes first and stores 50; A closes next and
    // replaces it with 10, together with its own width of 160.
    driver.window("Geo B").close();
    EXPECT_EQ(entry("GeoProc", "XPos"), "50");
    driver.window("Geo A").close();
    EXPECT_EQ(entry("GeoProc", "XPos"), "10");
    EXPECT_EQ(entry("GeoProc", "Width"), "160");
}

} // namespace

namespace {

// A resizable dialog with a list and a button; its buttons size the window.
TEST_F(FrameTest, TheResizerLaysTheControlsOutWhenTheWindowIsSized) {
    ui::WindowDesc d;
    d.title = "Sized";
    d.at = {0, 0, 200, 100};
    d.resizable = true;
    // The list leaves 46 units on its right and 26 below it, and both buttons stand right of its
    // edge at 154. These gaps are what the resizer is expected to keep.
    d.controls = {ui::list({ui::column("Name", 80)}).at_(4, 4, 150, 70),
                  ui::button("&Bigger").at_(160, 80, 36, 14),
                  ui::button("&Smaller").at_(160, 60, 36, 14)};
    ui::Window* window = nullptr;
    struct Dialog : cl::WindowController {
        using WindowController::WindowController;
        Level on_accepted(int control) override {
            ui::Rect g = window().geometry();
            if (control == 2) {
                // Growing from 200 by 100 to 300 by 160 adds 100 in width and 60 in height. The
                // list takes up both, going from 150 by 70 to 250 by 130.
                window().set_geometry({g.x, g.y, 300, 160});
            } else if (control == 3) {
                // This asks for less than the designed 200 by 100, to test that the window does
                // not become smaller than that.
                window().set_geometry({g.x, g.y, 120, 50});
            }
            return WindowController::on_accepted(control);
        }
    };
    driver.start([&] {
        ui::Window w(d);
        // The window is a local of the thread, so the test borrows its address to read control
        // positions. The pointer is cleared once run() has returned, before the window is
        // destroyed.
        window = &w;
        Dialog dialog(w, "SizedProc");
        // The resizer is made from the description, which holds the designed positions, and must
        // be registered before run() starts to handle events.
        cl::WindowResizer resizer(d);
        dialog.add_companion(resizer);
        dialog.run();
        window = nullptr;
    });
    driver.run();
    ASSERT_NE(window, nullptr);
    driver.window("Sized").press(2);
    EXPECT_EQ(window->position(1).width, 250);
    EXPECT_EQ(window->position(1).height, 130);
    // Both buttons stand right of the list: they move with its right edge, the lower one
    // with the bottom edge too.
    EXPECT_EQ(window->position(2).x, 260);
    // The button moves from 80 to 140, the full 60 units of extra height. Its width stays at 36,
    // because buttons are moved and not stretched.
    EXPECT_EQ(window->position(2).y, 140);
    EXPECT_EQ(window->position(2).width, 36);
    EXPECT_EQ(window->position(3).x, 260);
    driver.window("Sized").press(3);
    EXPECT_GE(window->geometry().width, 200); // never smaller than designed
    EXPECT_GE(window->geometry().height, 100);
    EXPECT_EQ(window->position(1).width, 150);
    driver.window("Sized").close();
}

// A browse whose thread works in the form it opened is sized all the same (dragged, tiled,
// maximized): it lays itself out at once, not when the form has closed.
TEST_F(FrameTest, AWindowWhoseThreadIsInAFormLaysItselfOutWhenSized) {
    ui::WindowDesc d;
    d.title = "Sized";
    d.at = {0, 0, 200, 100};
    d.resizable = true;
    d.controls = {ui::list({ui::column("Name", 80)}).at_(4, 4, 150, 70),
                  ui::button("&Form").at_(160, 80, 36, 14)};
    ui::Window* window = nullptr;
    struct Dialog : cl::WindowController {
        using WindowController::WindowController;
        Level on_accepted(int control) override {
            if (control == 2) {
                ui::WindowDesc fd;
                fd.title = "Form";
                fd.at = {0, 0, 80, 30};
                fd.controls = {ui::button("OK").at_(4, 4, 40, 14)};
                ui::Window form(fd);
                form.open();
                // The form has an event loop of its own inside on_accepted, so the loop of the
                // outer dialog's run() stands still until this one ends. That is the state in
                // which the resizing has to work.
                while (auto e = form.next_event()) {
                    if (e->kind == ui::EventKind::accepted ||
                        e->kind == ui::EventKind::close_window) {
                        break;
                    }
                }
                form.close();
            }
            return WindowController::on_accepted(control);
        }
    };
    driver.start([&] {
        ui::Window w(d);
        window = &w;
        Dialog dialog(w, "SizedProc");
        cl::WindowResizer resizer(d);
        dialog.add_companion(resizer);
        dialog.run();
        window = nullptr;
    });
    driver.run();
    ASSERT_NE(window, nullptr);
    // From here on the dialog's thread is inside the nested loop, and it stays there until the
    // form's button is pressed near the end of the test.
    driver.window("Sized").press(2);
    ASSERT_TRUE(driver.has_window("Form"));
    ui::testing::drag_size(driver, driver.window("Sized"), 120, 60);
    const ui::Rect list = window->position(1);
    const ui::Rect button = window->position(2);
    EXPECT_GT(list.width, 200);
    EXPECT_GT(list.height, 100);
    // The designed gap is 160 - (4 + 150) = 6. Comparing gaps instead of absolute positions keeps
    // the check independent of the exact size the drag produces.
    EXPECT_EQ(button.x - (list.x + list.width), 6); // still beside the list's right edge
    // As designed, the button ends at 80 + 14 = 94 in a window 100 high, which leaves the same 6
    // units below it.
    EXPECT_EQ(button.y + button.height, window->geometry().height - 6);
    // The form has to go first: only then does on_accepted return, and the dialog's own loop can
    // take the close event that follows.
    driver.window("Form").press(1);
    driver.window("Sized").close();
}

} // namespace
