/*
 * Tests drop-down controls that fill themselves from one database file and copy fields of the
 * chosen row into the record buffer of another. Before each test the fixture builds small files in
 * a temporary folder; start() then gives the driver a form with its own event loop, which copies
 * the record buffers into fixture members as it goes. The tests type, pick and press in that form
 * and compare those copies. What the form reads while loading, such as the starting booking, must
 * be set before start(), and each test ends by pressing the button that stops the loop.
 */
#include "platform/classlib/drop_list.h"
#include "platform/db/file.h"
#include "platform/ui/testing/driver.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace db = platform::db;
namespace ui = platform::ui;
namespace views = platform::views;
namespace cl = platform::classlib;
using ui::testing::Driver;

// Text fields are blank-padded with no terminator, so a 25-letter name fills last_name completely.
struct Person {
    char last_name[25];
    char id[14];
};
struct Reason {
    char reason[30];
};
// Differs from Person on purpose: the name is 5 bytes shorter and the id is a number, so copying a
// pair has to cut the one and convert the other.
struct Booking {
    char last_name[20];
    std::int32_t id;
    char reason[30];
};

// The layout is a function static because make() stores its address in the file definition, so it
// has to outlive the files.
const db::Layout& person_layout() {
    static const db::Layout l =
        db::make_layout<Person>("PEO", {db::string_field("PEO:LASTNAME", &Person::last_name),
                                        db::string_field("PEO:IDNUMBER", &Person::id)});
    return l;
}
const db::Layout& reason_layout() {
    static const db::Layout l =
        db::make_layout<Reason>("KEY", {db::string_field("KEY:REASON", &Reason::reason)});
    return l;
}
const db::Layout& booking_layout() {
    static const db::Layout l =
        db::make_layout<Booking>("BKG", {db::string_field("BKG:LASTNAME", &Booking::last_name),
                                         db::long_field("BKG:IDNUM", &Booking::id),
                                         db::string_field("BKG:REASON", &Booking::reason)});
    return l;
}

// Blanks the whole field first, then copies at most N bytes: "Lee" in a 25-byte field leaves 22
// blanks, and longer text is cut.
template <std::size_t N>
void set(char (&field)[N], std::string_view text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}
// Takes the length from the array, so trailing blanks stay in the result and the tests can check
// padding exactly.
template <std::size_t N>
std::string raw(const char (&field)[N]) {
    return std::string(field, N);
}

class TestHost : public cl::FormHost {
public:
    // Looked up again on each call, so a test can swap the form while the window is up. With none
    // set, call_form answers 2.
    std::function<int(int, int)> form;
    int call_form(int number, int request) override { return form ? form(number, request) : 2; }
    void close_with(int) override {}
};

class DropTest : public ::testing::Test {
protected:
    // These follow the order in which start() pushes the controls; a control inserted between them
    // shifts the numbers.
    static constexpr int person_combo = 1, reason_list = 2, done = 3;
    std::filesystem::path folder;
    std::unique_ptr<db::File> people, reasons, bookings;
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    Driver& driver = *driver_owner;
    TestHost host;
    // Returned by the combo's completing callback, so a test can switch it while the form runs.
    bool completing = false;
    Booking booking{}; // the form thread's booking buffer after each event
    Person person{};   // and its people buffer
    Booking start_with{};
    int form_calls = 0;

    // Creates the file on disk but leaves it closed; callers open it when they need it.
    std::unique_ptr<db::File> make(const char* name, const db::Layout& layout,
                                   std::vector<db::Key> keys) {
        db::FileDefinition d;
        d.disk_name = (folder / name).string();
        d.layout = &layout;
        d.keys = std::move(keys);
        auto f = std::make_unique<db::File>(d);
        EXPECT_TRUE(f->create().ok());
        return f;
    }

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvorin-drop-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so folder is set only
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        people = make("people.tps", person_layout(),
                      {{"PEO:LASTNAMEKEY", {"PEO:LASTNAME"}, false, "last name"}});
        reasons = make("reasons.tps", reason_layout(), {});
        bookings = make("bookings.tps", booking_layout(), {});
        ASSERT_TRUE(people->open().ok());
        // Added out of name order, so the sorted rows (Abcdefghijklmnopqrstuvwxy, Lee, Smith,
        // smithers) can't be mistaken for record order.
        for (auto [name, id] : {std::pair{"Smith", "00123"},
                                {"Lee", "42"},
                                {"Abcdefghijklmnopqrstuvwxy", "7"},
                                {"smithers", "9"}}) {
            Person p;
            set(p.last_name, name);
            set(p.id, id);
            std::memcpy(people->record(), &p, sizeof p);
            ASSERT_TRUE(people->add().ok());
        }
        people->close();
        ASSERT_TRUE(reasons->open().ok());
        for (const char* r : {"Follow-up", "Checkup", "Consultation"}) {
            Reason k;
            set(k.reason, r);
            std::memcpy(reasons->record(), &k, sizeof k);
            ASSERT_TRUE(reasons->add().ok());
        }
        reasons->close();
        // Gives the booking its blank starting values; a test that wants others changes them after
        // this and before start().
        booking_layout().clear(&start_with);
    }
    void TearDown() override {
        // The form code uses the files and the other members, so the driver goes first, then the
        // files, and last the folder that holds them.
        driver_owner.reset();
        people.reset();
        reasons.reset();
        bookings.reset();
        std::filesystem::remove_all(folder);
    }

    // A booking form with a person combo (by last name, adding) and a reason list (record
    // order, initial choice by the booking's reason).
    void start() {
        driver.start([this] {
            ASSERT_TRUE(people->open().ok());
            ASSERT_TRUE(reasons->open().ok());
            // Bookings is never opened here: only its record buffer is used, as the target of the
            // pairs. It is filled before the list loads because the initial row is looked up from
            // it.
            std::memcpy(bookings->record(), &start_with, sizeof start_with);
            ui::WindowDesc d;
            d.title = "Booking";
            d.at = {0, 0, 300, 120};
            // The combo's entry is bound to the name inside the people record buffer, the same
            // bytes the add form later reads.
            auto* p = static_cast<Person*>(people->record());
            d.controls.push_back(ui::drop_combo("@s25", {ui::column("LASTNAME", 100, "@s25")})
                                     .at_(4, 4, 120, 12)
                                     .use_(ui::Variable::text(p->last_name)));
            d.controls.push_back(
                ui::drop_list({ui::column("Reason", 120, "@s30")}).at_(4, 24, 120, 12));
            d.controls.push_back(ui::button("Done").at_(4, 60, 40, 14));
            ui::Window window(d);

            cl::DropCombo combo(window, person_combo, *people, "PEO:LASTNAME");
            combo.set_order(views::Order{0, {}});
            combo.add_column("PEO:LASTNAME");
            combo.add_pair("PEO:LASTNAME", *bookings, "BKG:LASTNAME");
            combo.add_pair("PEO:IDNUMBER", *bookings, "BKG:IDNUM");
            combo.set_add_form(&host, 1);
            combo.set_completing([this] { return completing; });

            cl::DropList list(window, reason_list, *reasons);
            list.add_column("KEY:REASON");
            list.add_pair("KEY:REASON", *bookings, "BKG:REASON");
            list.set_initial("KEY:REASON", *bookings, "BKG:REASON");

            window.open();
            combo.load();
            list.load();
            auto snapshot = [&] {
                std::memcpy(&booking, bookings->record(), sizeof booking);
                std::memcpy(&person, people->record(), sizeof person);
            };
            // Taken once before the loop, so a test can check what loading did before it sends any
            // event.
            snapshot();
            while (auto e = window.next_event()) {
                if (e->kind == ui::EventKind::close_window ||
                    (e->kind == ui::EventKind::accepted && e->control == done)) {
                    break;
                }
                // The list is offered an event only when the combo returns 0 for it.
                if (combo.take_event(*e) == 0) {
                    list.take_event(*e);
                }
                snapshot();
            }
            window.close();
            people->close();
            reasons->close();
        });
        driver.run();
    }
};

TEST_F(DropTest, TypedTextChoosesTheFirstRowThatBeginsWithItAndCopiesThePairs) {
    start();
    auto w = driver.window("Booking");
    EXPECT_EQ(w.rows(person_combo).size(), 4u);
    // Both Smith and smithers begin with these letters when case is ignored; Smith sorts first and
    // wins.
    w.type(person_combo, "SMI");
    EXPECT_EQ(raw(booking.last_name), "Smith" + std::string(15, ' ')) << "padded to the width";
    EXPECT_EQ(booking.id, 123) << "a text of digits into a number";
    EXPECT_EQ(w.text(person_combo), "Smith");
    EXPECT_EQ(form_calls, 0);

    w.type(person_combo, "abc");
    EXPECT_EQ(raw(booking.last_name), "Abcdefghijklmnopqrst") << "cut to the width";
    EXPECT_EQ(booking.id, 7);
    // The booking holds only 20 letters of this name, so all 25 can come only from the people
    // record.
    EXPECT_EQ(raw(person.last_name), "Abcdefghijklmnopqrstuvwxy") << "the row re-read";

    w.pick(person_combo, 4); // the rows are in last-name order: smithers last
    EXPECT_EQ(raw(booking.last_name), "smithers" + std::string(12, ' '));
    EXPECT_EQ(booking.id, 9);
    w.press(done);
}

TEST_F(DropTest, ATextNoRowBeginsWithAddsARecordHoldingItAndChoosesIt) {
    // Stands in for the add form: it runs while the combo handles the typed text, finds the name
    // already in the record buffer, fills in the id and adds the record itself.
    host.form = [this](int number, int request) {
        ++form_calls;
        EXPECT_EQ(number, 1);
        EXPECT_EQ(request, cl::request::insert);
        auto* p = static_cast<Person*>(people->record());
        EXPECT_EQ(raw(p->last_name), "Zimmer" + std::string(19, ' '));
        EXPECT_EQ(raw(p->id), std::string(14, ' ')) << "a fresh record";
        set(p->id, "777");
        EXPECT_TRUE(people->add().ok());
        return cl::response::completed;
    };
    start();
    auto w = driver.window("Booking");
    w.type(person_combo, "Zimmer");
    EXPECT_EQ(form_calls, 1);
    EXPECT_EQ(w.rows(person_combo).size(), 5u);
    EXPECT_EQ(w.text(person_combo), "Zimmer");
    EXPECT_EQ(raw(booking.last_name), "Zimmer" + std::string(14, ' '));
    EXPECT_EQ(booking.id, 777);

    // Cancelled: nothing added, nothing copied.
    host.form = [this](int, int) {
        ++form_calls;
        return cl::response::cancelled;
    };
    w.type(person_combo, "Nobody");
    EXPECT_EQ(form_calls, 2);
    EXPECT_EQ(w.rows(person_combo).size(), 5u);
    EXPECT_EQ(raw(booking.last_name), "Zimmer" + std::string(14, ' '));
    w.press(done);
}

TEST_F(DropTest, ComboDoesNothingDuringTheCompletionPass) {
    host.form = [this](int, int) {
        ++form_calls;
        return cl::response::cancelled;
    };
    start();
    auto w = driver.window("Booking");
    completing = true;
    // One text matches a row and the other matches none, so both choosing and adding are shown to
    // be held back.
    w.type(person_combo, "Lee");
    w.type(person_combo, "Unknown");
    EXPECT_EQ(form_calls, 0);
    EXPECT_EQ(raw(booking.last_name), std::string(20, ' '));
    completing = false;
    // The same combo works once the flag is off, which ties the earlier silence to the flag.
    w.type(person_combo, "lee");
    EXPECT_EQ(raw(booking.last_name), "Lee" + std::string(17, ' '));
    w.press(done);
}

TEST_F(DropTest, DropListStartsOnTheMatchingRowAndCopiesTheChosenOne) {
    set(start_with.reason, "CHECKUP");
    start();
    auto w = driver.window("Booking");
    auto rows = w.rows(reason_list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "Follow-up") << "record order";
    // Rows count from 1, and Checkup was added second; it matches CHECKUP although the case
    // differs.
    EXPECT_EQ(w.selection(reason_list), 2) << "the row equal to the booking's reason";
    // The capitals survive, whereas a copy from the row would have left "Checkup".
    EXPECT_EQ(raw(booking.reason), "CHECKUP" + std::string(23, ' ')) << "nothing copied on load";
    w.pick(reason_list, 3);
    EXPECT_EQ(raw(booking.reason), "Consultation" + std::string(18, ' '));
    w.press(done);
}

} // namespace
