// A browse and its update form on the real window frame: the request protocol, the
// record-navigation loop through the form's toolbar target, the delete confirmation, and a
// drop combo adding a missing entry through the frame's form call.
#include "platform/classlib/drop_list_companion.h"
#include "platform/classlib/list_browser_companion.h"
#include "platform/classlib/window_controller.h"
#include "platform/ui/testing/driver.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;
using ui::testing::Driver;

namespace {

struct Person {
    char id[10];
    char name[20];
};

const db::Layout& person_layout() {
    // The static object keeps its address for the whole run, which the file definitions need
    // because they hold a pointer to the layout.
    static const db::Layout layout =
        db::make_layout<Person>("PER", {db::string_field("PER:ID", &Person::id),
                                        db::string_field("PER:NAME", &Person::name)});
    return layout;
}

struct Visit {
    char name[20];
};

const db::Layout& visit_layout() {
    static const db::Layout layout =
        db::make_layout<Visit>("VIS", {db::string_field("VIS:NAME", &Visit::name)});
    return layout;
}

// Text longer than the field is cut, and shorter text leaves blanks behind it: "Adams" in a field
// of 20 gives 5 letters and 15 blanks. No terminator is written.
void set(char* field, std::size_t width, std::string_view text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

constexpr const char* browse_title = "Browse Persons";
constexpr const char* form_title = "Update Person";
constexpr const char* visit_title = "Visit";
// These are places in the controls vector of browse_persons(), counted from 1, so adding or moving
// a control there means renumbering here.
enum : int { list = 1, insert_button, change_button, delete_button, close_button };
enum : int { id_entry = 2, name_entry = 4, ok_button = 5, cancel_button = 6 };
enum : int { person_combo = 1, visit_ok = 2 };

// Holds the seeded file, the services the frame needs and the driver, set up anew for each test.
// Bodies given to driver.start() run the windows while the test acts on them from outside, so
// results come back through members such as form_names and visit_seen.
class BrowseFrameTest : public ::testing::Test {
protected:
    std::filesystem::path folder;
    std::unique_ptr<db::File> file;
    std::unique_ptr<db::File> visits;
    cl::ErrorReporter errors;
    cl::SettingsFile settings;
    cl::FileAccess access;
    cl::FileRelations relations;
    // Held by pointer so that TearDown() can end the driver before the file and the folder go; as
    // a plain member it would outlive them.
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    Driver& driver = *driver_owner;
    std::vector<std::string> form_names; // the name each form call showed when it opened
    Visit visit_seen{};

    void SetUp() override {
        // The process id and test name keep test processes that run side by side out of each
        // other's files. The folder is emptied first, as a process id can come round again.
        folder = std::filesystem::temp_directory_path() /
                 ("browse-frame-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        db::FileDefinition def;
        def.disk_name = (folder / "persons.tps").string();
        def.layout = &person_layout();
        // The position in this list is the number used by views::Order: 0 is the id key and 1 the
        // name key, which the browse and the combos sort by.
        def.keys = {{"PER:IDKEY", {"PER:ID"}, true, "Per:IdKey"},
                    {"PER:NAMEKEY", {"PER:NAME"}, false, "Per:NameKey"}};
        file = std::make_unique<db::File>(def);
        ASSERT_TRUE(file->create());
        // The visits file is defined here but not created. A test that writes visits has to call
        // create() itself; one that needs just the record buffer can do without.
        db::FileDefinition vd;
        vd.disk_name = (folder / "visits.tps").string();
        vd.layout = &visit_layout();
        visits = std::make_unique<db::File>(vd);
        // Order matters from here: errors is ready before access takes it, and access before
        // relations takes it. The frame context holds pointers to errors and settings, so it is
        // cleared again in TearDown().
        errors.set_up();
        settings.set_up((folder / "halvorin.ini").string());
        access.set_up(*file, errors);
        relations.set_up(access, false);
        cl::set_frame_context({{}, &errors, &settings});
        ASSERT_TRUE(file->open());
        int id = 1;
        for (const char* name : {"Adams", "Baker", "Clark", "Davis", "Evans"}) {
            auto& p = file->record_as<Person>();
            set(p.id, sizeof p.id, std::to_string(id++));
            set(p.name, sizeof p.name, name);
            ASSERT_TRUE(file->add());
        }
        file->close();
    }
    void TearDown() override {
        // The driver goes first, since a window still running would use the frame context and the
        // file that the next lines take away.
        driver_owner.reset();
        cl::set_frame_context({});
        file.reset();
        std::filesystem::remove_all(folder);
    }

    // Column 1 counts from 0 and is the name. The rows are those the list shows, so this gives the
    // full file just while it fits on one page.
    std::vector<std::string> listed_names() {
        std::vector<std::string> names;
        for (const auto& row : driver.window(browse_title).rows(list)) {
            names.push_back(row.at(1));
        }
        return names;
    }
};

class PersonForm : public cl::WindowController {
public:
    PersonForm(ui::Window& w, cl::FileRelations& people)
        : WindowController(w, "UpdatePerson")
        , people_(people) {}
    // The registrations come before the base class's setup(), which is called last so that it
    // finds them in place. OK is tied to the people file through set_primary, whereas Cancel just
    // closes with a response.
    Level setup() override {
        add_update_file(people_.access());
        add_close_button(cancel_button, cl::responses::cancelled);
        set_primary(people_, ok_button);
        first_field = id_entry;
        return WindowController::setup();
    }

private:
    cl::FileRelations& people_;
};

// Edits whatever record the caller left in the buffer: the entries are bound to the buffer's own
// fields, so nothing is copied in or out. The browse and the combo both come here, and names shows
// how often and with which record.
void update_person(cl::FileRelations& people, std::vector<std::string>& names) {
    auto& p = people.access().record_as<Person>();
    ui::WindowDesc d;
    d.title = form_title;
    d.at = {20, 20, 200, 70};
    d.controls = {
        ui::prompt("&Id:").at_(4, 6, 30, 10),
        ui::entry("@s10").at_(40, 4, 60, 12).use_(ui::Variable::text(p.id)),
        ui::prompt("&Name:").at_(4, 22, 30, 10),
        ui::entry("@s20").at_(40, 20, 100, 12).use_(ui::Variable::text(p.name)),
        ui::button("OK").at_(40, 50, 40, 14).default_(),
        ui::button("Cancel").at_(90, 50, 40, 14),
    };
    // Noted before the window opens, so a name typed later does not show up: the form for "Clark"
    // is logged as "Clark" even when "Clarke" is written. A blank record logs an empty text.
    names.emplace_back(db::clip(std::string_view(p.name, sizeof p.name)));
    ui::Window window(d);
    PersonForm form(window, people);
    cl::FormToolbarTarget target(form);
    form.toolbar().add_target(target);
    form.run();
}

class PersonBrowse : public cl::WindowController {
public:
    // In the constructor the parameter list hides the control number of the same name. In setup()
    // list is the control number again, and list_ the companion.
    PersonBrowse(ui::Window& w, cl::FileRelations& people, cl::ListBrowserCompanion& list,
                 std::vector<std::string>& names)
        : WindowController(w, "BrowsePersons")
        , people_(people)
        , list_(list)
        , names_(names) {}
    Level setup() override {
        add_close_button(close_button, cl::responses::cancelled);
        use_file(people_);
        // The 1 is the number under which the browse calls its form. The lambda captures this,
        // which holds because it runs inside browse.run().
        add_form(1, [this] { update_person(people_, names_); });
        add_companion(list_);
        first_field = list;
        return WindowController::setup();
    }

private:
    cl::FileRelations& people_;
    cl::ListBrowserCompanion& list_;
    std::vector<std::string>& names_;
};

// Later objects keep references to ones declared above them, so the declaration order has to stay:
// window and view, browser, companion, then the frame. run() returns when the browse is over, and
// then they go in reverse.
void browse_persons(db::File& file, cl::FileRelations& people, std::vector<std::string>& names) {
    ui::WindowDesc d;
    d.title = browse_title;
    d.at = {0, 0, 240, 160};
    d.controls = {
        ui::list({ui::column("Id", 40, "@s10"), ui::column("Name", 100, "@s20")})
            .at_(4, 4, 220, 100),
        ui::button("&Insert").at_(4, 120, 40, 14),
        ui::button("&Change").at_(48, 120, 40, 14),
        ui::button("&Delete").at_(92, 120, 40, 14),
        ui::button("Close").at_(136, 120, 40, 14),
    };
    ui::Window window(d);
    views::View view(file);
    cl::ListBrowser browser(window, list, file, view);
    browser.add_column("PER:ID");
    browser.add_column("PER:NAME");
    browser.add_order(views::Order{1, {}}, std::make_unique<cl::FirstCharSeeker>("PER:NAME"));
    browser.set_buttons({insert_button, change_button, delete_button, 0, 0, 0, 0, 0});
    cl::ListBrowserCompanion companion(browser);
    PersonBrowse browse(window, people, companion, names);
    browse.run();
}

TEST_F(BrowseFrameTest, ANavigationButtonOnTheFormMovesTheBrowseAndReopensTheForm) {
    driver.start([this] { browse_persons(*file, relations, form_names); });
    driver.run();
    auto b = driver.window(browse_title);
    EXPECT_EQ(listed_names(),
              (std::vector<std::string>{"Adams", "Baker", "Clark", "Davis", "Evans"}));
    b.pick(list, 2);
    b.press(change_button);
    ASSERT_TRUE(driver.has_window(form_title));
    EXPECT_EQ(driver.window(form_title).text(name_entry), "Baker");

    // "Go to the Next Record" on the form's toolbar.
    ASSERT_TRUE(ui::post(driver.window(form_title).handle(),
                         ui::Event{ui::EventKind::accepted, cl::toolbar::down}));
    // post() just queues the event; run() lets the program work it off. The form for Baker closes,
    // the browse moves to row 3 and calls the form again, so the window looked up next is a new
    // one.
    driver.run();
    ASSERT_TRUE(driver.has_window(form_title));
    EXPECT_EQ(driver.window(form_title).text(name_entry), "Clark");
    auto f = driver.window(form_title);
    f.type(name_entry, "Clarke");
    f.press(ok_button);
    EXPECT_FALSE(driver.has_window(form_title));
    EXPECT_EQ(form_names, (std::vector<std::string>{"Baker", "Clark"}));
    EXPECT_EQ(listed_names(),
              (std::vector<std::string>{"Adams", "Baker", "Clarke", "Davis", "Evans"}));
    EXPECT_EQ(b.selection(list), 3) << "positioned on the record written";
    b.press(close_button);
    EXPECT_FALSE(driver.has_window(browse_title));
}

TEST_F(BrowseFrameTest, InsertOpensABlankFormAndDeleteAsksFirst) {
    driver.start([this] { browse_persons(*file, relations, form_names); });
    driver.run();
    auto b = driver.window(browse_title);
    b.press(insert_button);
    ASSERT_TRUE(driver.has_window(form_title));
    auto f = driver.window(form_title);
    EXPECT_EQ(f.text(name_entry), "");
    f.type(id_entry, "6");
    f.type(name_entry, "Aaron");
    f.press(ok_button);
    EXPECT_FALSE(driver.has_window(form_title));
    // Aaron has the highest id, 6, yet comes first, so the list follows the name key.
    EXPECT_EQ(listed_names().front(), "Aaron");
    EXPECT_EQ(b.selection(list), 1);

    // After the insert the rows are Aaron, Adams, Baker, Clark, Davis, Evans. Once row 5 is
    // deleted, Evans moves up into it and is highlighted.
    b.pick(list, 5); // Davis
    b.focus(list);
    b.key(ui::keys::del);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->text, "Are you sure you want to delete the highlighted record?");
    EXPECT_FALSE(driver.has_window(form_title)) << "the form never shows for a delete";
    driver.answer(ui::buttons::yes);
    EXPECT_EQ(listed_names(),
              (std::vector<std::string>{"Aaron", "Adams", "Baker", "Clark", "Evans"}));
    EXPECT_EQ(b.selection(list), 5) << "the list stays around the deleted row";

    // A first character typed in the list locates, ignoring case.
    b.focus(list);
    b.key(ui::keys::letter('c'));
    EXPECT_EQ(b.selection(list), 4);
    b.press(close_button);
}

// A visit form whose person combo adds a missing person through the frame's form call.
class VisitForm : public cl::WindowController {
public:
    VisitForm(ui::Window& w, cl::FileRelations& people, cl::DropListCompanion& combo,
              std::vector<std::string>& names)
        : WindowController(w, "UpdateVisit")
        , people_(people)
        , combo_(combo)
        , names_(names) {}
    Level setup() override {
        use_file(people_);
        add_form(1, [this] { update_person(people_, names_); });
        add_companion(combo_);
        // OK closes the form without writing, as no primary file is set. That is why this form can
        // run with a visits file that the test does not create.
        add_close_button(visit_ok, cl::responses::completed);
        return WindowController::setup();
    }

private:
    cl::FileRelations& people_;
    cl::DropListCompanion& combo_;
    std::vector<std::string>& names_;
};

TEST_F(BrowseFrameTest, AComboAddsTheTypedPersonThroughTheFormAndChoosesIt) {
    driver.start([this] {
        // The combo's text is PER:NAME in the people buffer itself. Choosing a row copies that
        // name to VIS:NAME in the visits buffer, through the pair added below.
        auto& p = file->record_as<Person>();
        ui::WindowDesc d;
        d.title = visit_title;
        d.at = {0, 0, 200, 60};
        d.controls = {ui::drop_combo("@s20", {ui::column("Name", 100, "@s20")})
                          .at_(4, 4, 120, 12)
                          .use_(ui::Variable::text(p.name)),
                      ui::button("OK").at_(4, 30, 40, 14)};
        ui::Window window(d);
        cl::DropCombo combo(window, person_combo, *file, "PER:NAME");
        combo.set_order(views::Order{1, {}});
        combo.add_column("PER:NAME");
        combo.add_pair("PER:NAME", *visits, "VIS:NAME");
        cl::DropListCompanion companion(combo, 1);
        VisitForm form(window, relations, companion, form_names);
        form.run();
        std::memcpy(&visit_seen, visits->record(), sizeof visit_seen);
    });
    driver.run();
    auto v = driver.window(visit_title);
    EXPECT_EQ(v.rows(person_combo).size(), 5u);
    v.type(person_combo, "Fischer");
    ASSERT_TRUE(driver.has_window(form_title)) << "the add form opened";
    auto f = driver.window(form_title);
    EXPECT_EQ(f.text(name_entry), "Fischer") << "the fresh record holds the typed text";
    EXPECT_EQ(f.text(id_entry), "");
    f.type(id_entry, "9");
    f.press(ok_button);
    EXPECT_FALSE(driver.has_window(form_title));
    EXPECT_EQ(v.rows(person_combo).size(), 6u);
    EXPECT_EQ(v.text(person_combo), "Fischer");
    v.press(visit_ok);
    // The field has no terminator, so just the 7 letters of "Fischer" are compared.
    EXPECT_EQ(std::string(visit_seen.name, 7), "Fischer");
}

// A visit form whose OK pass accepts the combo: the combo must look nothing up then.
class VisitInsertForm : public cl::WindowController {
public:
    VisitInsertForm(ui::Window& w, cl::FileRelations& visits, cl::FileRelations& people,
                    cl::DropListCompanion& combo, std::vector<std::string>& names)
        : WindowController(w, "UpdateVisit")
        , visits_(visits)
        , people_(people)
        , combo_(combo)
        , names_(names) {}
    Level setup() override {
        use_file(people_);
        add_form(1, [this] { update_person(people_, names_); });
        add_companion(combo_);
        set_primary(visits_, visit_ok);
        return WindowController::setup();
    }

private:
    cl::FileRelations& visits_;
    cl::FileRelations& people_;
    cl::DropListCompanion& combo_;
    std::vector<std::string>& names_;
};

TEST_F(BrowseFrameTest, TheComboDoesNothingDuringTheFormsOkPass) {
    ASSERT_TRUE(visits->create());
    cl::FileAccess visit_access;
    cl::FileRelations visit_relations;
    visit_access.set_up(*visits, errors);
    visit_relations.set_up(visit_access, false);
    driver.start([&] {
        // No seeded person is called Zed. If the OK pass looked the name up, it would find nothing
        // and open the add form, which the checks at the end would notice.
        auto& p = file->record_as<Person>();
        set(p.name, sizeof p.name, "Zed"); // shown, never typed: no lookup has run
        auto& v = visits->record_as<Visit>();
        ui::WindowDesc d;
        d.title = visit_title;
        d.at = {0, 0, 200, 60};
        d.controls = {ui::drop_combo("@s20", {ui::column("Name", 100, "@s20")})
                          .at_(4, 4, 120, 12)
                          .use_(ui::Variable::text(p.name)),
                      ui::button("OK").at_(4, 30, 40, 14),
                      ui::entry("@s20").at_(60, 30, 100, 12).use_(ui::Variable::text(v.name))};
        ui::Window window(d);
        cl::DropCombo combo(window, person_combo, *file, "PER:NAME");
        combo.set_order(views::Order{1, {}});
        combo.add_column("PER:NAME");
        combo.add_pair("PER:NAME", *visits, "VIS:NAME");
        cl::DropListCompanion companion(combo, 1);
        // The request is set before the form is built, so that the form runs as an insert and OK
        // adds a visit.
        cl::request_state().request = cl::requests::insert;
        VisitInsertForm form(window, visit_relations, relations, companion, form_names);
        form.run();
    });
    driver.run();
    auto v = driver.window(visit_title);
    v.type(3, "Walk-in");
    v.press(visit_ok);
    EXPECT_FALSE(driver.has_window(form_title)) << "no add form from the OK pass";
    EXPECT_FALSE(driver.has_window(visit_title)) << "the insert completed";
    ASSERT_TRUE(visits->open());
    EXPECT_EQ(visits->records(), 1);
    visits->close();
    // update_person() logs a name before it opens its window, so an empty list shows that it was
    // not called even briefly.
    EXPECT_TRUE(form_names.empty());
}

} // namespace
