// The people, reasons and resources browses and forms over real data files in a temporary
// working folder, driven through their windows as an operator would.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/people.h"
#include "maintenance/query_browse.h"
#include "maintenance/reasons.h"
#include "maintenance/register.h"
#include "maintenance/resources.h"
#include "platform/classlib/drop_list_companion.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/classlib/window_controller.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "platform/views/view.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace ui = platform::ui;
namespace views = platform::views;
namespace fmt = platform::format;
using cl::Level;
using ui::testing::Driver;
using Names = std::vector<std::string>;

// Strips blanks (the space character alone, not tabs or line breaks) from both ends, so that a
// padded list cell or field can be compared with a plain literal: "  Adams   " gives "Adams".
// Blanks inside the text stay, and a text of nothing but blanks comes back empty.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// The control with the focus once the window is active again, as it is when the window
// manager gives the activation back after a box closed.
int focus_when_active(ui::testing::WindowProbe& w) {
    // The window is found again by its title among the visible top-level widgets, because the
    // probe gives a title and not the widget itself. The focus is read after the activation; read
    // earlier, while a message box has just gone, it could describe a window that is not active
    // yet.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle().toStdString() == w.title())
            QApplication::setActiveWindow(top);
    }
    return w.focused();
}

// The shared fixture. SetUp builds the globals, error and settings objects, data files and frame
// context that the forms run on, and TearDown takes them apart again. The helpers seed files,
// start a form and read back what was stored. They are public because the parameter tables further
// down hold plain functions and lambdas that reach them through a Maintenance&.
class Maintenance : public ::testing::Test {
public:
    // The order counts. The environment variable is set before the globals are loaded and the
    // files set up, and the error and settings objects are set up before the file setup and the
    // frame context are given references or pointers to them.
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        shell::load_globals();
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        data::datafilesinit(shell::AppErrors);
        // The frame gets a function that calls the three accessors when it is invoked, rather than
        // references bound once here. The error and settings objects are passed by address and
        // must stay set up until the context is emptied in TearDown.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        // The three listings are replaced by recorders, so that pressing Print leaves an entry in
        // `printed` to look at. `name` points to a string literal and can be captured as it is;
        // `this` ties the recorders to the running test, so they have to be taken out before the
        // fixture goes.
        for (const char* name : {"PrintPeopleProfile", "printreasons", "printresources"}) {
            maintenance::set_listing(name, [this, name](const std::string& filter) {
                // The filter is copied into a string of its own, so that a later change to the
                // global filter text does not alter what was recorded.
                printed.push_back({name, filter});
            });
        }
    }
    // Undoes SetUp, starting with the driver, so that it is gone before the files, settings and
    // error objects that its windows work with. `driver` refers to the object destroyed here and
    // must not be used after the first line.
    void TearDown() override {
        driver_owner.reset();
        // An empty function replaces each recorder, since the recorders hold the address of this
        // fixture.
        for (const char* name : {"PrintPeopleProfile", "printreasons", "printresources"})
            maintenance::set_listing(name, {});
        // A test may have fixed the clock; put back here, the setting does not reach the next test
        // even when an assertion ended this one early.
        fmt::use_system_clock();
        // The empty context goes in before the settings and error objects are shut down, because
        // the old one held pointers to both.
        cl::set_frame_context({});
        data::datafileskill();
        data::close_all_files();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        shell::load_globals();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Adds one person straight through the file layer, without a form, and closes the file again
    // so that the form under test opens it itself. A failed ASSERT in here leaves this helper
    // only; the calling test runs on with the failure recorded.
    void add_person(std::string_view id, std::string_view first, std::string_view last,
                    std::string_view zip = "") {
        ASSERT_EQ(data::PeopleRelations->open(), Level::benign);
        // The record buffer is shared by all who use the file, so it is cleared before the fields
        // are set; otherwise a field not assigned here, such as the notes, could carry over from
        // the record handled before.
        data::people_file().clear_record();
        data::People& p = data::people_record();
        data::assign(p.idnumber, id);
        data::assign(p.firstname, first);
        data::assign(p.lastname, last);
        data::assign(p.zipcode, zip);
        // An EXPECT and not an ASSERT, so that the file is closed below even when the add fails.
        EXPECT_EQ(data::PeopleAccess->add(), Level::benign);
        data::PeopleRelations->close();
    }
    // Works as add_person does. Reasons may repeat, so the same text can be added twice.
    void add_reason(std::string_view reason, std::string_view description = "") {
        ASSERT_EQ(data::ReasonsRelations->open(), Level::benign);
        data::reasons_file().clear_record();
        data::assign(data::reasons_record().reason, reason);
        data::assign(data::reasons_record().description, description);
        EXPECT_EQ(data::ReasonsAccess->add(), Level::benign);
        data::ReasonsRelations->close();
    }
    // Works as add_person does, but the name has a unique key that takes no account of capitals: a
    // second "Room A", or "ROOM a", would not go in. Seeds must therefore use different names.
    void add_resource(std::string_view name, std::string_view type = "") {
        ASSERT_EQ(data::ResourcesRelations->open(), Level::benign);
        data::resources_file().clear_record();
        data::assign(data::resources_record().name, name);
        data::assign(data::resources_record().typeofresource, type);
        EXPECT_EQ(data::ResourcesAccess->add(), Level::benign);
        data::ResourcesRelations->close();
    }

    // Every record of a file, in record order, as `text` reads each.
    template <class R>
    std::vector<std::string> stored(cl::FileAccess* access,
                                    const std::function<std::string(const R&)>& text) {
        // The texts are built while the scan stands on each record, so the result stays valid
        // after the file is closed. R must be the record type of the file behind `access`: the
        // scan hands over an untyped pointer and the cast below checks nothing.
        std::vector<std::string> out;
        EXPECT_EQ(access->open(), Level::benign);
        access->file().scan({}, [&](const void* r, std::int64_t) {
            out.push_back(text(*static_cast<const R*>(r)));
            // True asks the scan to go on to the next record.
            return true;
        });
        access->close();
        return out;
    }
    // Gives "number/last name" for each person, in the order the records were added. A person
    // without a number shows as "/Smith", so tests that leave the number blank expect a leading
    // slash.
    Names people_ids() {
        return stored<data::People>(data::PeopleAccess, [](const data::People& p) {
            return std::string(data::clipped(p.idnumber)) + "/" +
                   std::string(data::clipped(p.lastname));
        });
    }
    Names reasons() {
        return stored<data::Reasons>(data::ReasonsAccess, [](const data::Reasons& r) {
            return std::string(data::clipped(r.reason));
        });
    }
    // Name|lunch start|lunch end, as stored (the full width of the lunch fields).
    Names resources() {
        // The name is clipped but the two lunch fields are taken at their full eight characters,
        // so that padding is compared too: a resource with lunch from noon to one reads
        // "Room|4320001 |4680001 ".
        return stored<data::Resources>(data::ResourcesAccess, [](const data::Resources& r) {
            return std::string(data::clipped(r.name)) + "|" +
                   std::string(r.lunchhourstart, sizeof r.lunchhourstart) + "|" +
                   std::string(r.lunchhourend, sizeof r.lunchhourend);
        });
    }

    // Runs a form on its own thread with a request, the record read first by `read`.
    void start_form(std::function<void()> form, std::uint8_t request,
                    std::function<void()> read = {}) {
        // Both functions are captured by value because the form is still open, on its own thread,
        // when start_form returns and its parameters are gone.
        driver.start([form, request, read] {
            if (read)
                read();
            // The request is set after the read and directly before the form is called, so nothing
            // the read does can come between the request and the form that takes it.
            shell::PendingRequest() = request;
            form();
            // The read functions passed in open a file and leave it open for the form; this closes
            // it once the form has returned.
            data::close_all_files();
        });
        driver.run();
    }

    struct Printed {
        std::string listing;
        std::string filter;
    };
    // One entry for each listing started, in order, filled by the recorders that SetUp installs.
    std::vector<Printed> printed;
    // Declared before the driver, so it is made first and destroyed last: the working folder
    // outlasts the windows and the files opened in it.
    classlib_test::WorkFolder folder;
    // Held by pointer so that TearDown can destroy the driver at a chosen moment. As a plain
    // member it would last until after TearDown had shut down everything under it.
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    // A shorthand for the tests. It is initialised from driver_owner and so has to be declared
    // after it.
    Driver& driver = *driver_owner;
};

// --- the people form's notes stamp and title ---------------------------------------------

constexpr const char* insert_title = "Record Will Be Added  (New)";

// One row of the stamp table. An equal notes_before and notes_after means that entering the box
// must change nothing. PrintTo makes the test framework show the label instead of the raw bytes of
// the struct.
struct StampCase {
    const char* label;
    const char* operator_name;
    const char* notes_before; // what the notes hold when the box is entered
    const char* notes_after;
    friend void PrintTo(const StampCase& c, std::ostream* os) { *os << c.label; }
};

class NotesStamp : public Maintenance, public ::testing::WithParamInterface<StampCase> {};

// Enters the notes twice, at 9:05:03 and at 9:06, and tells the two visits apart by the time in
// the text. The last step saves the form to show that a stamped record is stored like any other.
TEST_P(NotesStamp, IsTakenFromTheClockOnlyIntoBlankNotesAndOnlyOnce) {
    const StampCase& c = GetParam();
    using namespace maintenance::people_form;
    // The arguments run month, day, year, so this is 5 January 1999, which the stamp shows as "
    // 1/05/99" with the month padded to two places.
    fmt::set_fixed_clock(fmt::date_from_mdy(1, 5, 1999), fmt::time_from_hms(9, 5, 3));
    shell::assign(shell::OperatorRealName, c.operator_name);
    // A copy that the lambda can own, since the lambda runs on the form's thread.
    const std::string before = c.notes_before;
    // Does not go through start_form because the insert has to begin with a record that is already
    // filled in. The kept record brings the last name and the notes into the form; nothing is
    // typed for either, and still "/Smith" is expected in the file at the end.
    driver.start([before] {
        data::people_file().clear_record();
        data::assign(data::people_record().lastname, "Smith");
        data::assign(data::people_record().notes, before);
        cl::keep_record_for_next_insert();
        shell::PendingRequest() = cl::requests::insert;
        maintenance::UpdatePeople();
    });
    driver.run();
    auto f = driver.window(insert_title);
    f.tab(sheet, 2);
    f.focus(notes_box);
    // The stamp is looked for in the record itself, right after the focus arrives and long before
    // OK: entering the box is what writes it.
    EXPECT_EQ(std::string(data::clipped(data::people_record().notes)), c.notes_after);
    // Skipped for the row whose notes were not blank, where there is no stamp to type below.
    if (std::string(c.notes_after) != before) {
        // The operator types on the line below the stamp.
        f.key(ui::keys::letter('X'));
        EXPECT_EQ(f.text(notes_box), std::string(c.notes_after) + "\nx");
    }
    // Leaving and entering again a minute later stamps nothing more.
    fmt::set_fixed_clock(fmt::date_from_mdy(1, 5, 1999), fmt::time_from_hms(9, 6, 0));
    // The focus has to leave the box first; without this step the next one would not be a new
    // entry into the notes, and the check for a second stamp would prove nothing.
    f.focus(notes_firstname_entry);
    f.focus(notes_box);
    // The search is for the later time. The first stamp holds "9:05", so finding "9:06" could only
    // mean a second one.
    EXPECT_EQ(data::clipped(data::people_record().notes).find("9:06"), std::string_view::npos);
    f.press(ok_button);
    EXPECT_FALSE(driver.has_window(insert_title));
    Names expected{"/Smith"};
    EXPECT_EQ(people_ids(), expected);
}

// The rows cover both kinds of blank, no text and five spaces, which must give the same stamp.
// Without an operator the name is simply empty between its colons, "By::". In the last row the two
// leading blanks must survive as well, so the notes are kept exactly and not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotesStamp,
    ::testing::Values(
        StampCase{"Empty", "Pat Admin", "", " 1/05/99  9:05:03, By:Pat Admin:"},
        StampCase{"OnlyBlanks", "Pat Admin", "     ", " 1/05/99  9:05:03, By:Pat Admin:"},
        StampCase{"NobodyLoggedOn", "", "", " 1/05/99  9:05:03, By::"},
        StampCase{"AnythingElseIsKept", "Pat Admin", "  seen before", "  seen before"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Maintenance, TheChangeTitleShowsTheStoredLastNameWithAllItsBlanks) {
    add_person("17", "Ann", "Smith");
    start_form(maintenance::UpdatePeople, cl::requests::change, [] {
        // The file stays open for the form that follows on this thread; start_form closes it
        // afterwards. The number is put in the record first because the lookup takes its key value
        // from there.
        data::PeopleRelations->open();
        data::assign(data::people_record().idnumber, "17");
        data::PeopleAccess->get(data::PEO_CUSTOMERNUMBERKEY);
    });
    // The last name field is 25 characters wide: five for "Smith" and 20 blanks. A title built
    // from the clipped name would not be found.
    const std::string title = "Record Will Be Changed  (Smith" + std::string(20, ' ') + ")";
    // The streamed text is worked out only when the assertion fails, so titles() is not asked for
    // in a passing run.
    ASSERT_TRUE(driver.has_window(title)) << "windows: " << driver.titles().back();
    auto f = driver.window(title);
    EXPECT_EQ(f.focused(), maintenance::people_form::id_entry);
    EXPECT_EQ(f.text(maintenance::people_form::lastname_entry), "Smith");
    EXPECT_EQ(f.text(maintenance::people_form::notes_lastname_entry), "Smith");
    f.press(maintenance::people_form::cancel_button);
    EXPECT_FALSE(driver.has_window(title));
}

// The cases run in order over the same two people and build on each other. The third needs person
// 17 still blank after the first has saved the form, and the fourth needs "Prof" to have come
// through the second unharmed.
TEST_F(Maintenance, SpinsShowABlankOrUnlistedFieldAsItIsAndKeepItUntilTheOperatorTurnsThem) {
    using namespace maintenance::people_form;
    add_person("17", "Ann", "Smith");
    add_person("18", "Bea", "Jones");
    {
        // A salutation from before the choices were what they are now.
        ASSERT_EQ(data::PeopleRelations->open(), Level::benign);
        data::assign(data::people_record().idnumber, "18");
        ASSERT_EQ(data::PeopleAccess->get(data::PEO_CUSTOMERNUMBERKEY), Level::benign);
        // Written straight to the file, past the form, since the form's own choices do not include
        // this text.
        data::assign(data::people_record().salutation, "Prof");
        data::assign(data::people_record().sex, "F");
        ASSERT_EQ(data::PeopleAccess->put(), Level::benign);
        data::PeopleRelations->close();
    }
    // Takes the salutation at its full five characters and the single character for the sex, so a
    // blank person 17 reads "17:     | ". A field that was filled with something invisible, or
    // shortened, would show up in the comparison.
    auto salutation_and_sex = [this] {
        return stored<data::People>(data::PeopleAccess, [](const data::People& p) {
            return std::string(data::clipped(p.idnumber)) + ":" +
                   std::string(p.salutation, sizeof p.salutation) + "|" + p.sex[0];
        });
    };
    // The two pairs of shown texts frame `act`: what the spins show when the form opens, and what
    // they show after the operator's step but before OK.
    struct Case {
        const char* id;
        const char* last;
        const char* salutation_shown;
        const char* sex_shown;
        std::function<void(ui::testing::WindowProbe&)> act;
        const char* salutation_shown_after;
        const char* sex_shown_after;
        std::string stored_after;
    };
    // The first two cases change nothing but the first name. That makes the form write the record,
    // and the spin fields have to come through that write as they were.
    const std::vector<Case> cases = {
        {"17", "Smith", "", "", [](auto& f) { f.type(firstname_entry, "Anne"); }, "", "",
         "17:     | "},
        {"18", "Jones", "Prof", "F", [](auto& f) { f.type(firstname_entry, "Beatrix"); }, "Prof",
         "F", "18:Prof |F"},
        // Turning a blank spin either way starts at its first choice.
        {"17", "Smith", "", "",
         [](auto& f) {
             // One Down on the blank sex spin lands on its first choice, "M". On the salutation
             // the first Up lands on the first choice and the second moves on from there to
             // "Mrs.", so the two keys show both the start and a normal turn.
             f.focus(sex_spin);
             f.key(ui::keys::down);
             f.focus(salutation_spin);
             f.key(ui::keys::up);
             f.key(ui::keys::up);
         },
         "Mrs.", "M", "17:Mrs. |M"},
        {"18", "Jones", "Prof", "F", [](auto& f) { f.type(salutation_spin, "Dr."); }, "Dr.", "F",
         "18:Dr.  |F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.salutation_shown_after);
        // The thread's lambda takes a string of its own in place of the pointer held by the case.
        const std::string id = c.id;
        start_form(maintenance::UpdatePeople, cl::requests::change, [id] {
            data::PeopleRelations->open();
            data::assign(data::people_record().idnumber, id);
            data::PeopleAccess->get(data::PEO_CUSTOMERNUMBERKEY);
        });
        // The blanks fill the name up to the field's 25 characters: 25 - 5 = 20 for both "Smith"
        // and "Jones".
        const std::string title = "Record Will Be Changed  (" + std::string(c.last) +
                                  std::string(25 - std::strlen(c.last), ' ') + ")";
        ASSERT_TRUE(driver.has_window(title));
        auto f = driver.window(title);
        EXPECT_EQ(f.text(salutation_spin), c.salutation_shown);
        EXPECT_EQ(f.text(sex_spin), c.sex_shown);
        c.act(f);
        EXPECT_EQ(f.text(salutation_spin), c.salutation_shown_after);
        EXPECT_EQ(f.text(sex_spin), c.sex_shown_after);
        f.press(ok_button);
        EXPECT_FALSE(driver.has_window(title));
        // Both people come back from the file, so the expected text is looked for among them
        // rather than compared with the whole list.
        Names all = salutation_and_sex();
        EXPECT_NE(std::find(all.begin(), all.end(), c.stored_after), all.end())
            << ::testing::PrintToString(all);
    }
}

// --- what the forms take -------------------------------------------------------------------

// Each form's entries and text boxes take no more than their fields hold, counted in the
// bytes of UTF-8 the files store; what lands in the file is what the form showed.
TEST_F(Maintenance, EntriesAndTextBoxesTakeNoMoreThanTheirFieldsHold) {
    using maintenance::UpdateKeywords;
    using maintenance::UpdatePeople;
    using maintenance::updresfile;
    namespace pf = maintenance::people_form;
    namespace rf = maintenance::reasons_form;
    namespace sf = maintenance::resources_form;
    // Each case adds one record to files that keep filling up, and records are read in the order
    // they were added, so the last one belongs to the case just run. back() needs at least one
    // record, which is why this is called after OK has closed the form.
    auto last_person = [this](std::string (*field)(const data::People&)) {
        return stored<data::People>(data::PeopleAccess, field).back();
    };
    auto last_reason = [this](std::string (*field)(const data::Reasons&)) {
        return stored<data::Reasons>(data::ReasonsAccess, field).back();
    };
    auto last_resource = [this](std::string (*field)(const data::Resources&)) {
        return stored<data::Resources>(data::ResourcesAccess, field).back();
    };
    // `typed` goes in and `kept` is expected twice: in the entry while the form is open, and in
    // the file after OK. `stored` is a function because the file must be read after the form has
    // written it.
    struct Case {
        const char* name;
        std::function<void()> form;
        const char* title;
        int tab; // 0: the first
        int control, ok;
        std::string typed;
        std::string kept;
        std::function<std::string()> stored;
    };
    std::string euros, notes_typed;
    // Each sign takes three bytes, so 333 of them make 999. The 334th would end at byte 1,002,
    // past the description's room, and must be refused whole: the cut falls at 999 and not inside
    // a character.
    for (int i = 0; i < 400; ++i)
        euros += "€"; // 1,200 bytes
    // The loop appends 550 letters of two bytes, 1,100 bytes in all. The notes take 1,000 bytes,
    // which is exactly 500 letters, so here the limit falls between two characters.
    for (int i = 0; i < 550; ++i)
        notes_typed += "é"; // 1,100 characters of two bytes
    // The kept texts are counted in bytes, with two for an accented letter and three for the curly
    // apostrophe. "François-Xavier Dup" is 19 characters but 20 bytes, the company's text 28
    // characters but 35 bytes, "Contrôle pré-opératoire gé" 26 characters but 30 bytes, and "Salle
    // de réunion É" 18 characters but 20 bytes. A form that counted characters would let more
    // through in each of these.
    const Case cases[] = {
        // Twenty-four letters and an "é" would need 26 of the last name's 25 bytes.
        {"person's last name", UpdatePeople, insert_title, 0, pf::lastname_entry, pf::ok_button,
         "Wolfeschlegelsteinhausené", "Wolfeschlegelsteinhausen",
         [&] {
             return last_person(
                 [](const data::People& p) { return std::string(data::clipped(p.lastname)); });
         }},
        {"person's first name", UpdatePeople, insert_title, 0, pf::firstname_entry, pf::ok_button,
         "François-Xavier Dupré", "François-Xavier Dup",
         [&] {
             return last_person(
                 [](const data::People& p) { return std::string(data::clipped(p.firstname)); });
         }},
        // Keys past the end are refused one by one: the "€" needs three bytes where two are
        // left, the "s" after it fits.
        {"person's title, key by key", UpdatePeople, insert_title, 0, pf::title_entry,
         pf::ok_button, "Chef de réception€s", "Chef de réceptions",
         [&] {
             return last_person(
                 [](const data::People& p) { return std::string(data::clipped(p.title)); });
         }},
        {"person's company", UpdatePeople, insert_title, 0, pf::companyname_entry, pf::ok_button,
         "Société Générale d’Équipements Médicaux", "Société Générale d’Équipemen",
         [&] {
             return last_person(
                 [](const data::People& p) { return std::string(data::clipped(p.companyname)); });
         }},
        {"person's notes", UpdatePeople, insert_title, 2, pf::notes_box, pf::ok_button, notes_typed,
         notes_typed.substr(0, 1000),
         [&] {
             return last_person(
                 [](const data::People& p) { return std::string(data::clipped(p.notes)); });
         }},
        {"reason", UpdateKeywords, "Adding a Reasons Record", 0, rf::reason_entry, rf::ok_button,
         "Contrôle pré-opératoire généralisé", "Contrôle pré-opératoire gé",
         [&] {
             return last_reason(
                 [](const data::Reasons& r) { return std::string(data::clipped(r.reason)); });
         }},
        {"reason's description", UpdateKeywords, "Adding a Reasons Record", 0, rf::description_box,
         rf::ok_button, euros, euros.substr(0, 999),
         [&] {
             return last_reason(
                 [](const data::Reasons& r) { return std::string(data::clipped(r.description)); });
         }},
        {"resource's name", updresfile, "Adding a Resources Record", 0, sf::name_entry,
         sf::ok_button, "Salle de réunion Étoile", "Salle de réunion É",
         [&] {
             return last_resource(
                 [](const data::Resources& r) { return std::string(data::clipped(r.name)); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_form(c.form, cl::requests::insert);
        ASSERT_TRUE(driver.has_window(c.title));
        auto f = driver.window(c.title);
        // The notes are the one case on another page of the form; the page has to be in front
        // before its box can be typed into.
        if (c.tab != 0)
            f.tab(1, c.tab);
        f.type(c.control, c.typed);
        // Compared before OK: the entry itself has to refuse the surplus, so that the operator
        // sees what will be saved.
        EXPECT_EQ(f.text(c.control), c.kept);
        f.press(c.ok);
        EXPECT_FALSE(driver.has_window(c.title));
        // The same text again, now from the file, so nothing was cut or changed between the entry
        // and the record.
        EXPECT_EQ(c.stored(), c.kept);
    }
}

// A phone, fax or social-security entry refuses what its pattern cannot hold, says what it
// takes, keeps what was typed and keeps the focus; OK then writes nothing until it is put
// right.
TEST_F(Maintenance, PatternEntriesRefuseWhatTheyCannotHoldAndSaySo) {
    namespace pf = maintenance::people_form;
    // `told` is the whole message, `right` the text that puts the entry right, and `stored` the
    // form it takes in the file. `right` comes with various separators or with none, and what is
    // stored must still follow the entry's pattern.
    struct Case {
        const char* name;
        int entry;
        const char* typed;
        const char* told;
        const char* right; // then typed, and what is stored
        const char* stored;
        std::string (*field)(const data::People&);
    };
    // These three capture nothing, so they convert to the plain function pointer that Case::field
    // holds.
    auto day_phone = [](const data::People& p) { return std::string(data::clipped(p.dayphone)); };
    auto fax = [](const data::People& p) { return std::string(data::clipped(p.faxnumber)); };
    auto ssn = [](const data::People& p) { return std::string(data::clipped(p.ssnum)); };
    // Digits are counted without their punctuation: "(555) 123-45678" has 11. Characters that are
    // not digits are reported first: "555-CALL" has too few digits as well, but the message speaks
    // of the letters. The social-security number with a wrong character ends in the letter O, not
    // a zero, a slip that is hard to see on the screen.
    const Case cases[] = {
        {"letters in a phone", pf::dayphone_entry, "555-CALL",
         "\"555-CALL\" holds characters that are not digits. Type 10 digits, as (###) ###-####.",
         "555 123 4567", "(555) 123-4567", day_phone},
        {"eleven digits in a phone", pf::dayphone_entry, "15551234567",
         "\"15551234567\" has 11 digits, more than this entry holds. Type 10 digits, as "
         "(###) ###-####.",
         "5551234567", "(555) 123-4567", day_phone},
        {"seven digits in a phone", pf::dayphone_entry, "123-4567",
         "\"123-4567\" has 7 digits, too few for this entry. Type 10 digits, as (###) ###-####.",
         "(612) 123-4567", "(612) 123-4567", day_phone},
        {"letters in a fax", pf::faxnumber_entry, "FAX 555 0100",
         "\"FAX 555 0100\" holds characters that are not digits. Type 10 digits, as "
         "(###) ###-####.",
         "5550000100", "(555) 000-0100", fax},
        {"too many digits in a fax", pf::faxnumber_entry, "(555) 123-45678",
         "\"(555) 123-45678\" has 11 digits, more than this entry holds. Type 10 digits, as "
         "(###) ###-####.",
         "(555) 123-4567", "(555) 123-4567", fax},
        {"too few digits in a fax", pf::faxnumber_entry, "555",
         "\"555\" has 3 digits, too few for this entry. Type 10 digits, as (###) ###-####.",
         "555-123-4567", "(555) 123-4567", fax},
        {"letters in a social-security number", pf::ssnum_entry, "123-45-678O",
         "\"123-45-678O\" holds characters that are not digits. Type 9 digits, as ###-##-####.",
         "123456780", "123-45-6780", ssn},
        {"too many digits in a social-security number", pf::ssnum_entry, "123-45-67890",
         "\"123-45-67890\" has 10 digits, more than this entry holds. Type 9 digits, as "
         "###-##-####.",
         "123-45-6789", "123-45-6789", ssn},
        {"too few digits in a social-security number", pf::ssnum_entry, "123-45",
         "\"123-45\" has 5 digits, too few for this entry. Type 9 digits, as ###-##-####.",
         "012 34 5678", "012-34-5678", ssn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_form(maintenance::UpdatePeople, cl::requests::insert);
        auto f = driver.window(insert_title);
        f.type(c.entry, c.typed);
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, cl::refused_entry_caption);
        EXPECT_EQ(driver.box()->text, c.told);
        EXPECT_EQ(driver.box()->icon, ui::Icon::none);
        EXPECT_EQ(driver.box()->buttons, ui::buttons::ok);
        driver.answer(ui::buttons::ok);
        // The box took the activation, so the window is made active again before its focus is
        // read.
        EXPECT_EQ(focus_when_active(f), c.entry);
        EXPECT_EQ(f.text(c.entry), c.typed);
        // Another entry accepted refreshes the form; what was typed stays to be put right.
        f.type(pf::lastname_entry, "Kim");
        // Checked a second time because accepting another entry makes the form show its fields
        // again, and the refused text is not yet in any field it could be restored from.
        EXPECT_EQ(f.text(c.entry), c.typed);
        // OK takes nothing while it stands; the operator was told already.
        f.press(pf::ok_button);
        // No second box: the refusal was explained once, when the text was typed, and OK must hold
        // the form open without repeating it.
        EXPECT_FALSE(driver.box());
        ASSERT_TRUE(driver.has_window(insert_title));
        EXPECT_EQ(focus_when_active(f), c.entry);
        // The file is still empty, so the refused OK did not write a record with the phone or
        // number left out.
        EXPECT_EQ(people_ids(), Names{});
        // Typing replaces the refused text as a whole. No box follows, and OK can now close the
        // form and write the record.
        f.type(c.entry, c.right);
        EXPECT_FALSE(driver.box());
        f.press(pf::ok_button);
        EXPECT_FALSE(driver.has_window(insert_title));
        const auto people = stored<data::People>(data::PeopleAccess, c.field);
        EXPECT_EQ(people, Names{c.stored});
        // Next case on an empty file.
        data::people_file().close_all();
        // Creating the file anew empties it, after it has been closed on the line above. Each case
        // relies on that: it expects no people before its good OK and exactly one after it.
        ASSERT_TRUE(data::people_file().create());
    }
}

// --- the add hand-over from a calling form's combo ----------------------------------------

// A calling form with one combo that adds through form 1; notes every form response.
class Caller : public cl::WindowController {
public:
    // Keeps references to the file, the combo's companion and the list of responses, so all three
    // must outlive this object. start_caller sees to that by declaring the companion before the
    // caller and keeping the responses in the fixture.
    Caller(ui::Window& w, cl::FileRelations& file, cl::DropListCompanion& combo,
           std::function<void()> form, std::vector<int>& responses)
        : WindowController(w, "Caller")
        , file_(file)
        , combo_(combo)
        , form_(std::move(form))
        , responses_(responses) {}
    // The file, form, companion and button are registered before the base class sets the window
    // up. The form's number here, 1, has to match the one the companion was built with in
    // start_caller, as that is how the combo's add finds its form.
    Level setup() override {
        use_file(file_);
        add_form(1, form_);
        add_companion(combo_);
        add_close_button(2, cl::responses::completed);
        return WindowController::setup();
    }
    // Hands the call through and returns the response unchanged, so the hand-over runs as it would
    // without the note taken here.
    std::uint8_t call_form(int number, std::uint8_t request) override {
        std::uint8_t r = WindowController::call_form(number, request);
        responses_.push_back(r);
        return r;
    }

private:
    cl::FileRelations& file_;
    cl::DropListCompanion& combo_;
    std::function<void()> form_;
    std::vector<int>& responses_;
};

// One row per form. The relations and the file are given as functions because the table is built
// before a test's SetUp has set the files up; called inside the test, they give what is valid by
// then.
struct AddCase {
    const char* label;
    std::function<void()> form;
    cl::FileRelations* (*relations)();
    // Also serves as the row's identity: stored_names compares this address to pick the right
    // reader.
    platform::db::File& (*file)();
    int key;
    const char* entry_field;
    const char* form_title;
    int typed_entry; // the form's entry that shows the typed text
    int ok, cancel;
    const char* typed;
    const char* arrives; // what the typed entry shows, and what is stored
    friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.label; }
};

class AddHandOver : public Maintenance, public ::testing::WithParamInterface<AddCase> {
protected:
    // Written on the caller's thread by Caller::call_form, one entry for each form that has
    // returned.
    std::vector<int> responses;
    // The variable behind the combo. It belongs to the fixture, so it outlasts the window that is
    // bound to it.
    std::string chosen;

    void start_caller(const AddCase& c) {
        // `c` may be captured by reference because the parameter object lives as long as the test
        // does, unlike the arguments copied in start_form.
        driver.start([this, &c] {
            ui::WindowDesc d;
            d.title = "Caller";
            d.at = {0, 0, 200, 60};
            d.controls = {ui::drop_combo("@s30", {ui::column("", 120, "@s30")})
                              .at_(4, 4, 140, 12)
                              .use_(ui::Variable::text(chosen)),
                          ui::button("OK").at_(4, 30, 40, 14)};
            // The objects below are declared in the order they depend on each other: the combo
            // needs the window and file, the companion the combo, and the caller the companion.
            // They are destroyed the other way round when run() returns, so none is left holding a
            // reference to something already gone.
            ui::Window window(d);
            platform::db::File& file = c.file();
            cl::DropCombo combo(window, 1, file, c.entry_field);
            // The combo's list runs in the order of the key given by the case, and the field
            // looked up and shown is that key's own, such as the last name with the last name key.
            combo.set_order(views::Order{c.key, {}});
            combo.add_column(c.entry_field);
            cl::DropListCompanion companion(combo, 1);
            Caller caller(window, *c.relations(), companion, c.form, responses);
            caller.run();
        });
        driver.run();
    }
    // The readers differ in shape: people come back as "number/last name", reasons as bare text,
    // and resources as a name with lunch times, of which the part before the first bar is kept.
    // The test has to build its expected entry to match.
    Names stored_names(const AddCase& c) {
        if (c.file == &data::people_file)
            return people_ids();
        if (c.file == &data::reasons_file)
            return reasons();
        Names out;
        for (const std::string& r : resources())
            out.push_back(r.substr(0, r.find('|')));
        return out;
    }
};

// Types the same unknown text twice. The first round is cancelled and must leave the file as it
// was; the second must open the form again, which shows that the cancelled round left nothing
// behind that the combo would find.
TEST_P(AddHandOver, FillsInTheTypedTextOkAddsAndCancelAddsNothing) {
    const AddCase& c = GetParam();
    const Names before = stored_names(c);

    start_caller(c);
    driver.window("Caller").type(1, c.typed);
    ASSERT_TRUE(driver.has_window(c.form_title));
    auto f = driver.window(c.form_title);
    EXPECT_EQ(f.text(c.typed_entry), c.arrives);
    f.press(c.cancel);
    EXPECT_FALSE(driver.has_window(c.form_title));
    // The caller must be told of the cancel, not merely see the form close.
    EXPECT_EQ(responses, std::vector<int>{cl::responses::cancelled});
    EXPECT_EQ(stored_names(c), before) << "Cancel adds nothing";

    driver.window("Caller").type(1, c.typed);
    ASSERT_TRUE(driver.has_window(c.form_title));
    driver.window(c.form_title).press(c.ok);
    EXPECT_FALSE(driver.has_window(c.form_title));
    EXPECT_EQ((std::vector<int>{cl::responses::cancelled, cl::responses::completed}), responses);
    Names after = before;
    // The person is added without a number, so the reader puts a bare slash in front of the name;
    // the other two give the text alone. For the resource, `arrives` is already the shortened
    // name.
    after.push_back(c.file == &data::people_file ? std::string("/") + c.arrives : c.arrives);
    EXPECT_EQ(stored_names(c), after);
    EXPECT_EQ(driver.window("Caller").text(1), c.arrives) << "the combo chose the new entry";
    // Control 2 is the caller's close button. Pressing it ends run() and with it the caller's
    // thread.
    driver.window("Caller").press(2);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AddHandOver,
    ::testing::Values(
        AddCase{"People", maintenance::UpdatePeople, [] { return data::PeopleRelations; },
                data::people_file, data::PEO_LASTNAMEKEY, "PEO:LASTNAME", insert_title,
                maintenance::people_form::lastname_entry, maintenance::people_form::ok_button,
                maintenance::people_form::cancel_button, "Fischer", "Fischer"},
        AddCase{"Reasons", maintenance::UpdateKeywords, [] { return data::ReasonsRelations; },
                data::reasons_file, data::KEY_REASON_KEY, "KEY:REASON", "Adding a Reasons Record",
                maintenance::reasons_form::reason_entry, maintenance::reasons_form::ok_button,
                maintenance::reasons_form::cancel_button, "Annual checkup", "Annual checkup"},
        // The resource's name is cut to its field's 20 characters.
        AddCase{"Resources", maintenance::updresfile, [] { return data::ResourcesRelations; },
                data::resources_file, data::RES_RESOURCES, "RES:NAME", "Adding a Resources Record",
                maintenance::resources_form::name_entry, maintenance::resources_form::ok_button,
                maintenance::resources_form::cancel_button, "Conference Room Number Nine",
                "Conference Room Numb"}),
    [](const auto& info) { return std::string(info.param.label); });

// --- query and hand-over over the three browses -------------------------------------------

struct BrowseCase {
    const char* label;
    std::function<void()> browse;
    const char* title;
    const char* listing;
    int list, query_button, print_button, close_button;
    // Used with query_field to work out control numbers in the query window, where each field
    // takes up three controls. The entry of field n is 3 * n + 3, and the button that runs the
    // query comes right after the last field's entry at 3 * fields + 3.
    int query_fields;    // fields of the query window
    int query_field;     // the one filled in (from 0)
    int listed_column;   // the list column that shows the queried field
    const char* query;   // typed into the query window
    Names listed;        // what the query lists, in the browse's order
    const char* locator; // the field the handed filter is checked on
    platform::db::File& (*file)();
    friend void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.label; }
};

// Gives the three browses names that are easy to confuse and offers two ways to read them back:
// the rows a list shows, and the records a filter selects when it is applied directly to the file.
class QueryHandOver : public Maintenance, public ::testing::WithParamInterface<BrowseCase> {
protected:
    void SetUp() override {
        // The base class has to set the files up before anything can be added to them.
        Maintenance::SetUp();
        // People and reasons get the name twice in the same spelling, once in small letters and
        // once without the apostrophe, so a query shows whether it minds capitals and whether the
        // quote is handled.
        for (const char* name : {"O'Brien", "Obrien", "O'Brien", "Adams", "o'brien"}) {
            add_person("", "Pat", name);
            add_reason(name);
        }
        // Resource names are unique whatever their capitals, so the repeated spellings are left
        // out. "O'Brien Annex" takes their place: it begins with the queried name and must not be
        // listed for it.
        for (const char* name : {"O'Brien", "Obrien", "Adams", "O'Brien Annex"})
            add_resource(name);
    }
    // Reads one column of the list in the order shown. A row that lacks the column makes at()
    // throw, which fails the test instead of reading past the row.
    Names listed(ui::testing::WindowProbe& w, int list, int column) {
        Names out;
        for (const auto& row : w.rows(list))
            out.push_back(trimmed(row.at(static_cast<std::size_t>(column))));
        return out;
    }

    // The records of the browse's file the filter selects, by the checked field.
    Names selected_by(const BrowseCase& c, const std::string& filter) {
        // Builds a view of its own on the file, so the handed filter is judged by the records it
        // selects and not by its wording or by what the browse had loaded.
        platform::db::File& file = c.file();
        EXPECT_TRUE(file.open());
        views::View view(file);
        EXPECT_TRUE(view.set_filter(filter, views::OnFilterError::Stop).ok) << filter;
        const int field = file.layout().find(c.locator);
        Names out;
        view.for_each([&](const views::Row& r) {
            out.push_back(trimmed(std::string(file.layout().text(field, r.data()))));
            return true;
        });
        file.close();
        // The view is given no order, so the names are sorted here, and the test sorts the rows
        // from the list in the same way before comparing.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Three stages: Print without a query must explain itself and start nothing, a query must narrow
// the list, and Print must then hand the listing a filter that selects exactly the listed records.
TEST_P(QueryHandOver, NothingPrintsWithoutAQueryAndTheListingGetsWhatIsListed) {
    const BrowseCase& c = GetParam();
    driver.start(c.browse);
    driver.run();
    auto b = driver.window(c.title);
    // Four resources but five people or reasons, as seeded; this confirms that the browse begins
    // with the whole file.
    ASSERT_EQ(b.rows(c.list).size(), c.file == &data::resources_file ? 4u : 5u);

    b.press(c.print_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->text, maintenance::no_query_text);
    EXPECT_EQ(driver.box()->caption, "");
    EXPECT_EQ(driver.box()->icon, ui::Icon::none);
    EXPECT_EQ(driver.box()->buttons, ui::buttons::ok);
    driver.answer(ui::buttons::ok);
    EXPECT_TRUE(printed.empty());

    b.press(c.query_button);
    ASSERT_TRUE(driver.has_window("Query by Example"));
    auto q = driver.window("Query by Example");
    // For the people row this is 3 * 2 + 3 = 9, the last name, and the button on the next line is
    // 3 * 5 + 3 = 18. For reasons the same sums give 3 and 9.
    q.type(3 * c.query_field + 3, c.query);
    q.press(3 * c.query_fields + 3);
    EXPECT_FALSE(driver.has_window("Query by Example"));
    Names shown = listed(b, c.list, c.listed_column);
    EXPECT_EQ(shown, c.listed);

    // Tabbing onto the button hands the filter over already.
    b.focus(c.print_button);
    // A copy, taken while the focus is on the button and before it is pressed, so that the press
    // can be shown to hand over the same text.
    const std::string handed = shell::QueryFilterText;
    EXPECT_FALSE(handed.empty());
    b.press(c.print_button);
    EXPECT_FALSE(driver.box());
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].listing, c.listing);
    EXPECT_EQ(printed[0].filter, handed);
    std::sort(shown.begin(), shown.end());
    // The names selected by the filter must match the rows shown, repeats included: two equal
    // names in the list need two matching records.
    EXPECT_EQ(selected_by(c, printed[0].filter), shown);
    b.press(c.close_button);
    EXPECT_FALSE(driver.has_window(c.title));
}

using namespace maintenance;
// The people rows read "5, 2, 2": five query fields, the third one filled in, and the third list
// column read back, since an untitled column and the first name come before the last name. In the
// last row a quote that ended the value would leave a condition that is true for everybody, and
// the list would show all five people; it must be empty instead, and the filter is still handed to
// the listing.
INSTANTIATE_TEST_SUITE_P(
    Browses, QueryHandOver,
    ::testing::Values(
        // The people query compares in capitals: every spelling of the name is found.
        BrowseCase{"People", BrowsePeople, people_browse::title, "PrintPeopleProfile",
                   people_browse::list, people_browse::query_button, people_browse::print_button,
                   people_browse::close_button, 5, 2, 2, "o'brien",
                   Names{"O'Brien", "O'Brien", "o'brien"}, "PEO:LASTNAME", data::people_file},
        // The reasons and resources queries take the columns' fields as they stand.
        BrowseCase{"Reasons", BrowseReasons, reasons_browse::title, "printreasons",
                   reasons_browse::list, reasons_browse::query_button, reasons_browse::print_button,
                   reasons_browse::close_button, 2, 0, 0, "O'Brien", Names{"O'Brien", "O'Brien"},
                   "KEY:REASON", data::reasons_file},
        BrowseCase{"Resources", updateresources, resources_browse::title, "printresources",
                   resources_browse::list, resources_browse::query_button,
                   resources_browse::print_button, resources_browse::close_button, 3, 0, 0,
                   "O'Brien", Names{"O'Brien"}, "RES:NAME", data::resources_file},
        // A typed quote stays inside the value: it cannot add a condition.
        BrowseCase{"QuoteCannotAddConditions", BrowsePeople, people_browse::title,
                   "PrintPeopleProfile", people_browse::list, people_browse::query_button,
                   people_browse::print_button, people_browse::close_button, 5, 2, 2,
                   "x' OR '1'='1", Names{}, "PEO:LASTNAME", data::people_file}),
    [](const auto& info) { return std::string(info.param.label); });

// --- unique keys: the forms refuse nothing else ------------------------------------------

struct KeyCase {
    const char* label;
    // Runs in the test body, after SetUp, and so can use the fixture's helpers to put the first
    // record in.
    std::function<void(Maintenance&)> seed;
    std::function<void()> form;
    const char* form_title;
    // The first pair is the one looked at again after a refusal, so the entry that causes the
    // clash belongs in front.
    std::vector<std::pair<int, const char*>> typed; // entries and their text
    int ok, cancel;
    bool refused;
    Names (*stored)(Maintenance&);
    Names after;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.label; }
};

class UniqueKeys : public Maintenance, public ::testing::WithParamInterface<KeyCase> {};

// Drops the lunch times and keeps the names. A free function, so that it fits the pointer type of
// KeyCase::stored.
Names resource_names(Maintenance& m) {
    Names out;
    for (const std::string& r : m.resources())
        out.push_back(r.substr(0, r.find('|')));
    return out;
}

// Seeds one record, adds a second through the form and compares the whole file. A refused add must
// leave the file with the seeded record alone; an accepted one adds its record after it.
TEST_P(UniqueKeys, OnlyTheUniqueKeysRefuseAndTheFormStaysOpen) {
    const KeyCase& c = GetParam();
    c.seed(*this);
    start_form(c.form, cl::requests::insert);
    auto f = driver.window(c.form_title);
    for (const auto& [entry, text] : c.typed)
        f.type(entry, text);
    f.press(c.ok);
    if (c.refused) {
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Duplicate Key Error");
        driver.answer(ui::buttons::ok);
        ASSERT_TRUE(driver.has_window(c.form_title)) << "the form stays open";
        // The form must still hold what the operator typed, so that it can be corrected without
        // starting over.
        EXPECT_EQ(driver.window(c.form_title).text(c.typed.front().first), c.typed.front().second);
        driver.window(c.form_title).press(c.cancel);
        // Cancelling a form with typed text may bring up a question first. It is answered when it
        // comes, and "no" keeps the record out of the file.
        if (driver.box())
            driver.answer(ui::buttons::no); // "Save Record": no
    } else {
        EXPECT_FALSE(driver.box());
    }
    EXPECT_FALSE(driver.has_window(c.form_title));
    EXPECT_EQ(c.stored(*this), c.after);
}

// Two rows must be refused, and in both the key differs from the seeded one in capitals alone. The
// other two must pass: blank numbers do not count as duplicates of each other, so people without a
// number can be added freely, and the key on reasons is not unique.
INSTANTIATE_TEST_SUITE_P(
    Forms, UniqueKeys,
    ::testing::Values(KeyCase{
                          "IdNumberDifferingInCase",
                          [](Maintenance& m) { m.add_person("ab-12", "", "Lee"); },
                          UpdatePeople,
                          insert_title,
                          {{people_form::id_entry, "AB-12"}, {people_form::lastname_entry, "Kim"}},
                          people_form::ok_button,
                          people_form::cancel_button,
                          true,
                          [](Maintenance& m) { return m.people_ids(); },
                          Names{"ab-12/Lee"}},
                      KeyCase{"BlankIdNumbers",
                              [](Maintenance& m) { m.add_person("", "", "Lee"); },
                              UpdatePeople,
                              insert_title,
                              {{people_form::lastname_entry, "Kim"}},
                              people_form::ok_button,
                              people_form::cancel_button,
                              false,
                              [](Maintenance& m) { return m.people_ids(); },
                              Names{"/Lee", "/Kim"}},
                      KeyCase{"SameReasonText",
                              [](Maintenance& m) { m.add_reason("Follow-up"); },
                              UpdateKeywords,
                              "Adding a Reasons Record",
                              {{reasons_form::reason_entry, "Follow-up"}},
                              reasons_form::ok_button,
                              reasons_form::cancel_button,
                              false,
                              [](Maintenance& m) { return m.reasons(); },
                              Names{"Follow-up", "Follow-up"}},
                      KeyCase{"ResourceNameDifferingInCase",
                              [](Maintenance& m) { m.add_resource("Room A"); },
                              updresfile,
                              "Adding a Resources Record",
                              {{resources_form::name_entry, "ROOM a"}},
                              resources_form::ok_button,
                              resources_form::cancel_button,
                              true,
                              resource_names,
                              Names{"Room A"}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- lunch times of a resource --------------------------------------------------------------

struct LunchCase {
    // The same text goes into both lunch entries, so one expected value serves for the two fields.
    // `stored` has the padding written out, as the fields are compared at full width.
    const char* label;
    const char* typed;  // into both lunch entries
    const char* stored; // both fields, all 8 characters
    const char* shown;  // both entries, when the form shows the record again
    friend void PrintTo(const LunchCase& c, std::ostream* os) { *os << c.label; }
};

class LunchTimes : public Maintenance, public ::testing::WithParamInterface<LunchCase> {};

// Goes there and back: the first form turns the typed time into stored digits, and a second one,
// opened afresh on the same record, has to turn the digits into the time again.
TEST_P(LunchTimes, GoInAsTheDigitsOfAStandardTimeAndComeBackInThePicture) {
    const LunchCase& c = GetParam();
    using namespace resources_form;
    // A resource that has a lunch hour already, so that emptying an entry is seen.
    ASSERT_EQ(data::ResourcesRelations->open(), Level::benign);
    data::resources_file().clear_record();
    data::assign(data::resources_record().name, "Room");
    // A standard time counts hundredths of a second from midnight, plus one. Noon is 12 * 360,000
    // + 1 = 4320001, and one o'clock, on the next line, is 13 * 360,000 + 1 = 4680001.
    data::assign(data::resources_record().lunchhourstart, "4320001");
    data::assign(data::resources_record().lunchhourend, "4680001");
    ASSERT_EQ(data::ResourcesAccess->add(), Level::benign);
    data::ResourcesRelations->close();
    // Captures nothing and looks the record up by name, so it can be used for both forms; the
    // second reading picks up what the first form wrote.
    auto read_room = [] {
        data::ResourcesRelations->open();
        data::assign(data::resources_record().name, "Room");
        data::ResourcesAccess->get(data::RES_RESOURCES);
    };

    start_form(updresfile, cl::requests::change, read_room);
    auto f = driver.window("Changing a Resources Record");
    f.type(lunch_start_entry, c.typed);
    f.type(lunch_end_entry, c.typed);
    f.press(ok_button);
    EXPECT_FALSE(driver.box());
    // For the noon row this is "Room|4320001 |4320001 ". The emptied row gives eight blanks in
    // each field, although both held a time before.
    const std::string both = std::string("Room|") + c.stored + "|" + c.stored;
    EXPECT_EQ(resources(), Names{both});

    start_form(updresfile, cl::requests::change, read_room);
    auto again = driver.window("Changing a Resources Record");
    EXPECT_EQ(trimmed(again.text(lunch_start_entry)), c.shown);
    EXPECT_EQ(trimmed(again.text(lunch_end_entry)), c.shown);
    // One picture is enough, so a single row takes it; the others would overwrite it.
    if (std::string_view(c.label) == "Noon")
        driver.screenshot("resources-form");
    again.press(cancel_button);
    EXPECT_FALSE(driver.has_window("Changing a Resources Record"));
}

// The added one keeps midnight apart from no time at all: midnight is stored as "1", while an
// emptied entry is stored as blanks. Half past one is 13.5 * 360,000 + 1 = 4860001.
INSTANTIATE_TEST_SUITE_P(Table, LunchTimes,
                         ::testing::Values(LunchCase{"Noon", "12:00PM", "4320001 ", "12:00PM"},
                                           LunchCase{"Midnight", "12:00AM", "1       ", "12:00AM"},
                                           LunchCase{"HalfPastOne", "1:30PM", "4860001 ", "1:30PM"},
                                           LunchCase{"Emptied", "", "        ", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- the browses' other duties ---------------------------------------------------------------

TEST_F(Maintenance, DeleteAsksWithoutTheFormAndTouchesOnlyThePeopleFile) {
    add_person("1", "Ann", "Adams");
    add_person("2", "Bob", "Baker");
    driver.start(BrowsePeople);
    driver.run();
    auto b = driver.window(people_browse::title);
    // Rows count from 1, so this is the second person, and the first one has to remain.
    b.pick(people_browse::list, 2);
    b.press(people_browse::delete_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->text, "Are you sure you want to delete the highlighted record?");
    EXPECT_FALSE(driver.has_window(insert_title));
    // One title means that the browse is the only window, so no form was opened under any other
    // title either.
    EXPECT_EQ(driver.titles().size(), 1u) << "no form opened for the delete";
    driver.answer(ui::buttons::yes);
    // The record is gone from the file itself; the row count below shows that the list was
    // refreshed as well.
    EXPECT_EQ(people_ids(), Names{"1/Adams"});
    EXPECT_EQ(b.rows(people_browse::list).size(), 1u);
    b.press(people_browse::close_button);
}

// The list's pop-up menu: each item does what its button does, chosen by a click or by the
// keys; Escape closes it; a query saved in the query window is loaded from it.
TEST_F(Maintenance, ThePopUpMenuRunsTheBrowsesActionsAndLoadsSavedQueries) {
    using namespace people_browse;
    add_person("1", "Ann", "Adams");
    add_person("2", "Bob", "Baker");
    add_person("3", "Cy", "Cole");
    driver.start(BrowsePeople);
    driver.run();
    auto b = driver.window(title);
    // Reads the last name column anew at each call, so it can be used before and after the list
    // changes.
    auto last_names = [&] {
        Names out;
        for (const auto& row : b.rows(list))
            out.push_back(trimmed(row.at(2)));
        return out;
    };
    ASSERT_EQ(last_names(), (Names{"Adams", "Baker", "Cole"}));

    // A query saved from the query window: last name "cole", under the name "Coles".
    b.press(query_button);
    auto q = driver.window("Query by Example");
    // Control 9 is the entry of the third field, the last name, by the same sum as in the query
    // tests: 3 * 2 + 3.
    q.type(9, "cole");
    q.type(17, "Coles");
    q.press(20); // Save
    q.press(21); // Cancel: the list stays as it was
    EXPECT_EQ(last_names(), (Names{"Adams", "Baker", "Cole"}));

    b.right_click(list, 2);
    // The box is tested first, so `popup` is not read when no box has opened.
    ASSERT_TRUE(driver.box() && driver.box()->popup);
    // The saved query follows the five fixed actions, which makes it item 6. The ampersand stands
    // before the letter that picks the item from the keyboard.
    const Names items{"&Insert", "&Change", "&Delete", "&Print", "&Query", "Load Query Coles"};
    EXPECT_EQ(driver.box()->items, items);

    // Insert, by a click.
    driver.choose(1);
    ASSERT_TRUE(driver.has_window(insert_title));
    driver.window(insert_title).press(people_form::cancel_button);
    EXPECT_TRUE(b.is_active()) << "the browse is in front again";

    // Change, by the keys: Down, Down, Enter on the row clicked.
    b.right_click(list, 2);
    // The first Down goes to Insert and the second to Change: the menu opens with no item marked.
    driver.key(ui::keys::down);
    driver.key(ui::keys::down);
    driver.key(ui::keys::enter);
    // The title shows the last name at its full width, so the blanks are worked out from the size
    // of the field less the five letters of "Baker".
    auto change = driver.window("Record Will Be Changed  (Baker" +
                                std::string(sizeof(data::People::lastname) - 5, ' ') + ")");
    EXPECT_EQ(trimmed(change.text(people_form::lastname_entry)), "Baker");
    change.press(people_form::cancel_button);

    // Delete asks first; No keeps the record.
    b.right_click(list, 3);
    driver.choose(3);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Confirm Delete");
    driver.answer(ui::buttons::no);
    EXPECT_EQ(people_ids(), (Names{"1/Adams", "2/Baker", "3/Cole"}));

    // Escape closes the menu, and the browse takes clicks and keys again.
    b.right_click(list, 1);
    driver.key(ui::keys::escape);
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(b.accepts_input());
    // The right click had put the highlight on row 1, so one Down brings it to row 2. Were the
    // menu still taking the keys, the highlight would not move.
    b.key(ui::keys::down);
    EXPECT_EQ(b.selection(list), 2);
    b.pick(list, 3);
    EXPECT_EQ(b.selection(list), 3);

    // The saved query, from the menu.
    b.right_click(list, 1);
    driver.choose(6);
    EXPECT_EQ(last_names(), Names{"Cole"});
    b.press(close_button);
    EXPECT_FALSE(driver.has_window(title));
}

// Keeps its own sorted copy of the ten thousand people and, after each way of scrolling, compares
// a whole page of the list with it. It also checks where the thumb stands and which person is
// highlighted.
TEST_F(Maintenance, TenThousandPeopleScrollByWheelTrackAndThumbWhichTheLettersPlace) {
    // Random names, appended in one go as an import would.
    struct Person {
        std::string last, first;
    };
    std::vector<Person> people;
    // The fixed seed gives the same names in each run, so a failure can be repeated. The letters
    // are taken with a plain remainder rather than a library distribution, whose results may
    // differ between standard libraries.
    std::mt19937 random(22);
    auto name = [&](std::size_t length) {
        std::string n(1, static_cast<char>('A' + random() % 26));
        while (n.size() < length)
            n += static_cast<char>('a' + random() % 26);
        return n;
    };
    ASSERT_EQ(data::PeopleRelations->open(), Level::benign);
    for (int i = 0; i < 10000; ++i) {
        // Last names have 5 to 9 letters and first names 4 to 7. The items in braces are evaluated
        // from left to right, so the last name draws its numbers first and the sequence stays
        // fixed.
        people.push_back({name(5 + random() % 5), name(4 + random() % 4)});
        data::people_file().clear_record();
        data::People& p = data::people_record();
        // Runs from P100000 to P109999: all of one length and all different, as the unique key on
        // the number requires.
        data::assign(p.idnumber, "P" + std::to_string(100000 + i));
        data::assign(p.lastname, people.back().last);
        data::assign(p.firstname, people.back().first);
        ASSERT_TRUE(data::people_file().append());
    }
    // The records above were appended without their keys, so the keys are built once over the
    // whole file; the browse needs them to list the people in order.
    ASSERT_TRUE(data::people_file().build_keys());
    data::PeopleRelations->close();
    auto upper = [](std::string t) {
        // toupper is undefined for negative values, hence the step through unsigned char.
        for (char& c : t)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return t;
    };
    // Puts the copy in the order the browse uses, last name and then first name without regard to
    // capitals. The stable sort leaves people with the same two names in the order they were
    // added.
    std::stable_sort(people.begin(), people.end(), [&](const Person& a, const Person& b) {
        return std::make_pair(upper(a.last), upper(a.first)) <
               std::make_pair(upper(b.last), upper(b.first));
    });

    driver.start(BrowsePeople);
    auto b = driver.window(people_browse::title);
    constexpr int list = people_browse::list;
    const std::size_t page = b.rows(list).size();
    // The steps below move the highlight to the fourth row and expect it to stay there, so a
    // shorter page would not do.
    ASSERT_GE(page, 5u);
    // Tells whether the list shows exactly one full page beginning with the given person, by both
    // names. from + page must not go past the end of `people`.
    auto shown_from = [&](std::size_t from) {
        const auto rows = b.rows(list);
        if (rows.size() != page)
            return false;
        for (std::size_t i = 0; i < page; ++i)
            if (trimmed(rows[i][2]) != people[from + i].last ||
                trimmed(rows[i][1]) != people[from + i].first)
                return false;
        return true;
    };
    auto highlighted = [&] {
        // The selection counts rows from 1, the vector from 0.
        const auto row = b.rows(list).at(static_cast<std::size_t>(b.selection(list) - 1));
        return trimmed(row[2]);
    };
    // The thumb stands where the letters of the last name place it between the list's first
    // and last names; away from the ends of the list it keeps off the ends of the bar.
    cl::TextThumbScale letters("PEO:LASTNAME");
    letters.set_range(people.front().last, people.back().last);
    auto place = [&](const std::string& last) {
        // 0 and 100 are kept for the two ends of the list, so a place worked out as 0 for a name
        // near the top is expected to show as 1.
        return std::clamp(letters.percent_of_text(last), 1, 99);
    };
    EXPECT_TRUE(shown_from(0));
    EXPECT_EQ(b.thumb(list), 0);

    // Two notches move six rows, and the highlight, which was on the first person, is carried
    // along to person 6 in the top row. One notch back lists from person 3, which leaves person 6
    // in the fourth row.
    b.wheel(list, 2); // three rows a notch
    EXPECT_TRUE(shown_from(6));
    EXPECT_EQ(b.thumb(list), place(highlighted()));
    b.wheel(list, -1);
    EXPECT_TRUE(shown_from(3));
    // The highlight stayed on its person, the fourth row, and keeps that row as it pages.
    b.scroll_track(list, true);
    EXPECT_TRUE(shown_from(3 + page));
    // Person 3 + page is now at the top, and the fourth row below it holds person 6 + page.
    EXPECT_EQ(highlighted(), people[6 + page].last);
    EXPECT_EQ(b.thumb(list), place(people[6 + page].last));

    b.drag_thumb(list, 50);
    // Finds the first person in the sorted copy with the highlighted last name, against which the
    // list's top row is then checked.
    const auto at = std::find_if(people.begin(), people.end(),
                                 [&](const Person& p) { return p.last == highlighted(); });
    ASSERT_NE(at, people.end());
    // The person before this one is read further down, so it must not be the first.
    ASSERT_NE(at, people.begin());
    const auto k = static_cast<std::size_t>(at - people.begin());
    EXPECT_TRUE(shown_from(k)) << "listed from the person the thumb's place finds";
    EXPECT_LT(upper(at[-1].last), upper(at->last)) << "the first of the names at that place";
    // A name rarely falls on 50 exactly, so two points either way are allowed; the thumb itself
    // must then stand at the name's own place, not where it was dropped.
    EXPECT_NEAR(place(at->last), 50, 2);
    EXPECT_EQ(b.thumb(list), place(at->last));
    b.scroll_track(list, false);
    // The track above the thumb goes back one page, so the list now ends just before the person it
    // began with.
    EXPECT_TRUE(shown_from(k - page));

    b.drag_thumb(list, 100);
    // At the far end the last page is shown in full, so it starts one page before the end of the
    // list.
    EXPECT_TRUE(shown_from(people.size() - page));
    EXPECT_EQ(highlighted(), people.back().last);
    EXPECT_EQ(b.thumb(list), 100);
    b.drag_thumb(list, 0);
    EXPECT_TRUE(shown_from(0));
    EXPECT_EQ(b.thumb(list), 0);
    driver.screenshot("people-browse-scrolled");
    b.press(people_browse::close_button);
}

// Two browses are open at once and share the global filter text. The second one overwrites it
// before the first one prints, and the listing must still get the first one's filter at full
// length.
TEST_F(Maintenance, TheListingKeepsItsOwnCopyOfTheWholeFilter) {
    add_person("", "Pat", "O'Brien");
    add_reason("O'Brien");
    driver.start(BrowsePeople);
    driver.start(BrowseReasons);
    driver.run();
    auto people = driver.window(people_browse::title);
    auto reasons = driver.window(reasons_browse::title);

    // A people query whose filter is longer than QueryFilterText holds.
    const std::string quotes(255, '\'');
    people.press(people_browse::query_button);
    auto q = driver.window("Query by Example");
    // Four fields of 255 quotes each make the filter long enough; the entries are found by the
    // usual sum, at controls 3, 6, 9 and 15.
    for (int field : {0, 1, 2, 4})
        q.type(3 * field + 3, quotes);
    q.press(3 * 5 + 3);
    people.focus(people_browse::print_button);
    // The global is filled to its last character, which shows that the filter was cut there.
    // Without this the test would not reach the case it is about.
    ASSERT_EQ(shell::QueryFilterText.size(), shell::query_filter_capacity);
    const std::string people_filter = shell::QueryFilterText;

    // The reasons browse on its own thread hands over its filter meanwhile.
    reasons.press(reasons_browse::query_button);
    auto rq = driver.window("Query by Example");
    rq.type(3, "O'Brien");
    rq.press(9);
    reasons.focus(reasons_browse::print_button);
    // The beginning of the text has changed, so the global now holds the other browse's filter and
    // is of no more use for the people listing.
    EXPECT_NE(shell::QueryFilterText.substr(0, 20), people_filter.substr(0, 20));

    printed.clear();
    people.press(people_browse::print_button);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].listing, "PrintPeopleProfile");
    // Longer than the global can hold, so it cannot have come from there; the next line shows that
    // its beginning is the people filter and not the reasons one.
    EXPECT_GT(printed[0].filter.size(), shell::query_filter_capacity) << "never cut";
    EXPECT_EQ(printed[0].filter.substr(0, shell::query_filter_capacity), people_filter);
    people.press(people_browse::close_button);
    reasons.press(reasons_browse::close_button);
}

TEST_F(Maintenance, TheReasonsBrowseShowsAndQueriesTheDescription) {
    add_reason("Checkup", "Yearly");
    // Longer than the 255 characters the list shows, so that the cut can be seen.
    add_reason("Long", std::string(300, 'd'));
    driver.start(BrowseReasons);
    driver.run();
    auto b = driver.window(reasons_browse::title);
    ASSERT_EQ(b.rows(reasons_browse::list).size(), 2u);
    EXPECT_EQ(b.rows(reasons_browse::list)[1][1], std::string(255, 'd')) << "its first 255";
    EXPECT_TRUE(b.hidden(reasons_browse::select_button));
    b.press(reasons_browse::query_button);
    auto q = driver.window("Query by Example");
    // The description is the second query field: 3 * 1 + 3 = 6. The button at 9 follows from the
    // window's two fields.
    q.type(6, "Yearly");
    q.press(9);
    ASSERT_EQ(b.rows(reasons_browse::list).size(), 1u);
    EXPECT_EQ(b.rows(reasons_browse::list)[0][0], "Checkup");
    driver.screenshot("reasons-browse");
    b.press(reasons_browse::close_button);
}

TEST_F(Maintenance, TheProceduresAreRegisteredUnderTheirNames) {
    // Emptied first, so that the names found below can only come from register_procedures.
    shell::clear_procedures();
    register_procedures();
    for (const char* name : {"BrowsePeople", "UpdatePeople", "BrowseReasons", "UpdateKeywords",
                             "updateresources", "updresfile"})
        EXPECT_TRUE(shell::procedure_registered(name)) << name;
    // Starting one by its name shows that the entry leads to the right window and not merely that
    // the name is known.
    shell::start_procedure("updateresources", 25000);
    driver.run();
    EXPECT_TRUE(driver.has_window(resources_browse::title));
    driver.window(resources_browse::title).press(resources_browse::close_button);
    // The table is shared by the whole program, so it is left empty for the tests that follow.
    shell::clear_procedures();
}

TEST_F(Maintenance, ScreenshotsOfThePeopleBrowseAndForm) {
    add_person("100-200", "Ann", "Adams");
    add_person("100-201", "Robert", "O'Brien");
    add_person("100-202", "Carla", "Castillo");
    ASSERT_EQ(data::PeopleRelations->open(), Level::benign);
    data::assign(data::people_record().idnumber, "100-201");
    // The stored record is read before the fields are set, so that put() writes back the same
    // person with the name and number intact.
    ASSERT_EQ(data::PeopleAccess->get(data::PEO_CUSTOMERNUMBERKEY), Level::benign);
    data::People& p = data::people_record();
    data::assign(p.salutation, "Mr.");
    data::assign(p.dayphone, "(555) 123-4567");
    data::assign(p.evephone, "(555) 765-4321");
    data::assign(p.city, "Springfield");
    data::assign(p.state, "IL");
    data::assign(p.zipcode, "62701");
    data::assign(p.ssnum, "123-45-6789");
    ASSERT_EQ(data::PeopleAccess->put(), Level::benign);
    data::PeopleRelations->close();

    driver.start(BrowsePeople);
    driver.run();
    auto b = driver.window(people_browse::title);
    EXPECT_EQ(b.headers(people_browse::list),
              (Names{"", "FIRST NAME", "LAST NAME", "Day Phone", "Eve Phone"}));
    // The third row is the person added second, because the list runs by last name. The list shows
    // the phone without the blank after the bracket, while the form further down shows it as
    // stored, with the blank.
    EXPECT_EQ(b.rows(people_browse::list).at(2).at(3), "(555)123-4567");
    b.pick(people_browse::list, 3);
    driver.screenshot("people-browse");
    b.press(people_browse::close_button);
    EXPECT_FALSE(driver.has_window(people_browse::title));

    // The form alone: without a frame the driver may stack child windows in any order.
    start_form(UpdatePeople, cl::requests::change, [] {
        data::PeopleRelations->open();
        data::assign(data::people_record().idnumber, "100-201");
        data::PeopleAccess->get(data::PEO_CUSTOMERNUMBERKEY);
    });
    // Seven characters of name and 18 blanks make up the field's 25.
    const std::string title = "Record Will Be Changed  (O'Brien" + std::string(18, ' ') + ")";
    ASSERT_TRUE(driver.has_window(title));
    auto f = driver.window(title);
    EXPECT_EQ(f.text(people_form::dayphone_entry), "(555) 123-4567");
    EXPECT_EQ(f.text(people_form::salutation_spin), "Mr.");
    driver.screenshot("people-form");
    f.tab(people_form::sheet, 2);
    driver.screenshot("people-form-notes");
    f.press(people_form::cancel_button);
}

} // namespace
