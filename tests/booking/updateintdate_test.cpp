// The booking form and the booking stamp on real data files in a temporary working folder,
// driven through the windows as an operator would.

#include "booking/updateintdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/people.h"
#include "maintenance/reasons.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn below, so the booker
// process inherits this process's environment, including the operators file password that SetUp
// puts there.
extern char** environ;

namespace {

using namespace halvorin;
using namespace halvorin::data;
using classlib_test::WorkFolder;
using platform::classlib::Level;
namespace cl = platform::classlib;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace bf = booking::booking_form;

// SetUp fixes the clock to this date and the time on the next line, so the stamps expected below,
// such as "12/24/26 14:30:05", can be written out as literals. The date falls on a Thursday, which
// is why open_slot stores "Thu" as the day.
const fmt::DaySerial christmas_eve = fmt::date_from_mdy(12, 24, 2026);
const fmt::StandardTime half_past_two = fmt::time_from_hms(14, 30, 5);
const fmt::StandardTime nine = fmt::time_from_hms(9, 0);
// A step to add to a time, unlike its neighbours, which time_from_hms builds. Tests add it to nine
// so that their extra slots differ in time from the slot SetUp adds.
const fmt::StandardTime minute = 6000;
const fmt::StandardTime quarter_hour = fmt::time_from_hms(0, 15);
const fmt::StandardTime half_hour = fmt::time_from_hms(0, 30);

// Takes the field as an array reference so that its size N is deduced and clipped sees the whole
// field. The blank padding at the end is dropped, so a blank field compares equal to "".
template <std::size_t N>
std::string str(const char (&field)[N]) {
    return std::string(clipped(field));
}
// Keeps all N bytes, padding included. Tests use it where the fill matters too: a four-letter
// salutation in a 20-byte field has to compare equal to the text plus 16 blanks.
template <std::size_t N>
std::string raw(const char (&field)[N]) {
    return std::string(field, N);
}

Dates blank_slot() {
    Dates s;
    // The record is declared without an initializer, so the layout's clear has to run before any
    // field is read or the record is copied.
    dates_layout().clear(&s);
    return s;
}

// Builds the state that counts as open here: a link in setuprecnumber, with the last name, booked
// marker and holdnumber left blank. Booking moves the link to holdnumber, so passing an empty link
// gives a slot that has nothing to park.
Dates open_slot(fmt::StandardTime time, std::string_view link) {
    Dates s = blank_slot();
    assign(s.resourcename, "Dr. Lind");
    assign_digits(s.date, christmas_eve);
    s.time = time;
    assign(s.day, "Thu");
    assign(s.setuprecnumber, link);
    return s;
}

namespace pf = maintenance::people_form;
namespace rf = maintenance::reasons_form;
constexpr const char* add_person_title = "Record Will Be Added  (New)";
constexpr const char* add_reason_title = "Adding a Reasons Record";

// Gives each test its own data files, a fixed clock, five people, two reasons and one open slot. A
// test starts the form through start_form, works its window through the driver, and then compares
// the Call it filled and the stored slot with what it expects. The files, the frame context and
// the clock are shared beyond the fixture object, so TearDown has to undo them in order.
class Booking : public ::testing::Test {
protected:
    // The order matters: the password is in the environment and the reporter and settings are
    // ready before the frame context points at them and datafilesinit receives the reporter. The
    // files can be opened only after that, and the records are added last. A fatal failure in
    // SetUp itself makes GoogleTest skip the test body.
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        errors.set_up();
        settings.set_up((folder.path() / "halvorin.ini").string());
        // The lambda calls the accessors each time it is asked, so the references are fetched at
        // the moment of use and not when the context is set. The two pointers refer to fixture
        // members, so the context must not outlive the fixture.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &errors, &settings});
        datafilesinit(errors);
        shell::load_globals();
        shell::assign(shell::OperatorRealName, "Pat Booker");
        fmt::set_fixed_clock(christmas_eve, half_past_two);
        ASSERT_EQ(DatesAccess->open(), Level::benign);
        ASSERT_EQ(PeopleAccess->open(), Level::benign);
        ASSERT_EQ(ReasonsAccess->open(), Level::benign);
        // The order of last names fixes the numbers that tests pass to pick: 1 is Adams, 2 and 3
        // are the two Smiths, 4 is Young. The Smiths have no identity number, so only their other
        // fields tell them apart.
        add_person("Adams", "Ann", "A", "", "Ms.", "Notes of Ann");
        add_person("Smith", "Adam", "B", "", "Mr.", "");
        add_person("Smith", "John", "C", "", "Dr.", "");
        // The notes are 300 characters long on purpose: the slot's memo holds 255, so choosing
        // this person exercises the cut.
        add_person("Young", "Yvonne", "D", "Y-1", "Mrs.", std::string(300, 'n'));
        add_person("", "Nolast", "", "", "", ""); // not offered: no last name
        add_reason("Checkup", "A yearly look");
        add_reason("Filling", "A tooth filled");
        // Remembers the record position, which is how the tests find this slot again through
        // start_form and stored.
        slot_at = add_slot(open_slot(nine, "L-100"));
    }
    // Windows are closed and the driver is run before the files go away, so a form that a failed
    // test left open can finish while its files still exist.
    void TearDown() override {
        for (const std::string& title : driver.titles())
            driver.window(title).close();
        driver.run();
        datafileskill();
        close_all_files();
        // The context holds pointers to errors and settings, which are destroyed with the fixture
        // right after this, so it is replaced by an empty one.
        cl::set_frame_context({});
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Fills the shared people buffer and adds it as a new record. The arguments vary per person
    // and the rest are constants, so a test can tell copied fields by known values. The assertion
    // at the end leaves only this helper when it fails; the caller carries on with the failure
    // recorded.
    void add_person(std::string_view last, std::string_view first, std::string_view middle,
                    std::string_view id, std::string_view salutation, std::string_view notes) {
        people_file().clear_record();
        People& p = people_record();
        assign(p.lastname, last);
        assign(p.firstname, first);
        assign(p.middleinitial, middle);
        assign(p.idnumber, id);
        assign(p.salutation, salutation);
        assign(p.notes, notes);
        // The count is taken before the add, so numbers follow the order of adding: the first
        // person gets 1000, and the fourth, with three records already there, gets (555)010-1003.
        assign(p.dayphone, "(555)010-" + std::to_string(1000 + people_file().records()));
        assign(p.address1, std::string(first) + " Road 1");
        assign(p.city, "Lakeside");
        assign(p.state, "MN");
        assign(p.zipcode, "55001");
        assign(p.ssnum, "123-45-6789");
        assign(p.resourceused, "Dr. Old");
        p.datelastappointment = fmt::date_from_mdy(6, 1, 2026);
        ASSERT_EQ(PeopleAccess->add(), Level::benign);
    }
    void add_reason(std::string_view reason, std::string_view description) {
        reasons_file().clear_record();
        assign(reasons_record().reason, reason);
        assign(reasons_record().description, description);
        ASSERT_EQ(ReasonsAccess->add(), Level::benign);
    }
    // Copies the whole slot over the shared record buffer, adds it and returns its position. The
    // check is EXPECT because ASSERT needs a function that returns void, so after a failed add the
    // position returned is not to be relied on.
    std::int64_t add_slot(const Dates& slot) {
        dates_record() = slot;
        EXPECT_EQ(DatesAccess->add(), Level::benign);
        return dates_file().position();
    }

    // A browse standing in for the open-slot browses: the slot read into this thread's
    // buffer, the request handed over, the response and navigation request kept.
    struct Call {
        // Stays empty until the form procedure has returned, so an empty response tells a test
        // that the form is still open. After that it holds 1 for a completed request and 2 for a
        // cancelled one.
        std::optional<int> response;
        std::int32_t vcr = 0;
    };
    // Position and request are captured by value because this function returns while the form is
    // still open. The Call is captured by reference, so it must outlive the form. The default
    // request, 2, is the change request.
    void start_form(Call& call, std::int64_t position, std::uint8_t request = 2) {
        driver.start([&call, position, request] {
            // The relations are opened and the slot is read inside the started procedure, because
            // the form works on the record buffer and pending request of the thread it runs on.
            // Reading the slot on the test's own thread would leave the form without it.
            DatesRelations->open();
            dates_file().get_at(position);
            shell::PendingRequest() = request;
            booking::Updateintdate();
            call.response = shell::PendingResponse();
            call.vcr = shell::PendingVcrRequest();
            DatesRelations->close();
        });
        // Lets the started procedure go on until it waits for the operator, so the caller can look
        // up the window or message box straight away.
        driver.run();
    }
    // The form just opened (change requests leave its title empty).
    ui::testing::WindowProbe open_form(Call& call, std::int64_t position) {
        start_form(call, position);
        return driver.window("");
    }

    // Reads one record from the file, starting at the position, and returns a copy, or nothing
    // when the slot is gone. The slot under test is thus read from the file and not from a form's
    // buffer.
    std::optional<Dates> stored(std::int64_t position) {
        std::optional<Dates> out;
        db::ScanSpec reading;
        reading.from = db::Anchor{{}, position, true};
        reading.limit = 1;
        dates_file().scan(reading, [&](const void* r, std::int64_t at) {
            // With the slot deleted, a scan from its position may come upon another record;
            // comparing positions keeps that one from being taken for the slot.
            if (at == position)
                out = *static_cast<const Dates*>(r);
            return false;
        });
        return out;
    }
    // Copies each record as plain bytes, so comparing two results notices a change in any field,
    // padding included. R has to be the record type of the file passed in, since its size decides
    // how many bytes are read.
    template <class R>
    std::vector<std::vector<char>> all_records(db::File& f) {
        std::vector<std::vector<char>> out;
        f.scan({}, [&](const void* r, std::int64_t) {
            const auto* p = static_cast<const char*>(r);
            out.emplace_back(p, p + sizeof(R));
            return true;
        });
        return out;
    }
    // Lists the file itself, so it includes the person without a last name whom the form does not
    // offer. After SetUp it returns five names while the combo lists four.
    std::vector<std::string> people_names() {
        std::vector<std::string> out;
        people_file().scan({}, [&](const void* r, std::int64_t) {
            const auto& p = *static_cast<const People*>(r);
            out.push_back(str(p.lastname) + "," + str(p.firstname));
            return true;
        });
        return out;
    }
    // Takes the first column of each row, which in both combos is the text the operator chooses
    // by.
    std::vector<std::string> listed(ui::testing::WindowProbe& w, int combo) {
        std::vector<std::string> out;
        for (const auto& row : w.rows(combo))
            out.push_back(row.at(0));
        return out;
    }
    // Sends an accepted event for a control straight to the window, as the toolbar would, because
    // toolbar buttons are not controls of the form and cannot be pressed through its probe.
    void post(ui::testing::WindowProbe& w, int control) {
        ui::post(w.handle(), ui::Event{ui::EventKind::accepted, control});
        driver.run();
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the driver,
    // settings and reporter that work with files in it.
    WorkFolder folder;
    cl::ErrorReporter errors;
    cl::SettingsFile settings;
    ui::testing::Driver driver;
    std::int64_t slot_at = 0;
};

// --- the stamp ---------------------------------------------------------------------------

TEST_F(Booking, StampBooksTheSlotAndParksTheLinkOnce) {
    struct Case {
        const char* what;
        const char* lastname;
        const char* link;
        const char* hold;
        const char* booked_after;
        const char* link_after;
        const char* hold_after;
        const char* opid_after;
    };
    // The third row guards the parked link: its setuprecnumber is already blank, so moving it
    // unconditionally would wipe the L-100 in holdnumber. The first row shows that a blank last
    // name stops the stamp before it touches the operator, which stays "Someone".
    const Case cases[] = {
        {"a blank last name does nothing", "", "L-100", "", "", "L-100", "", "Someone"},
        {"a booking", "Smith", "L-100", "", "Y", "", "L-100", "Pat Booker"},
        {"a second stamp keeps the parked link", "Smith", "", "L-100", "Y", "", "L-100",
         "Pat Booker"},
        {"a marker without a link", "Smith", "", "", "Y", "", "", "Pat Booker"},
    };
    for (const Case& c : cases) {
        // A reference to the shared buffer, not a copy: stampbooking takes no arguments and works
        // on that buffer, so its changes are visible through s.
        Dates& s = dates_record();
        s = open_slot(nine, c.link);
        assign(s.lastname, c.lastname);
        assign(s.holdnumber, c.hold);
        assign(s.opid, "Someone");
        booking::stampbooking();
        EXPECT_EQ(str(s.booked), c.booked_after) << c.what;
        EXPECT_EQ(str(s.setuprecnumber), c.link_after) << c.what;
        EXPECT_EQ(str(s.holdnumber), c.hold_after) << c.what;
        // Compared over the full 30 bytes, so leftovers of a longer earlier value would show. "Pat
        // Booker" has 10 characters and must be followed by 20 blanks.
        EXPECT_EQ(raw(s.opid),
                  std::string(c.opid_after) + std::string(30 - std::strlen(c.opid_after), ' '))
            << c.what;
    }
}

TEST_F(Booking, MemoStampGivesDateTimeAndOperator) {
    EXPECT_EQ(booking::memo_stamp(), "12/24/26 14:30:05, By:Pat Booker:");
    fmt::set_fixed_clock(fmt::date_from_mdy(1, 2, 2027), fmt::time_from_hms(9, 5, 3));
    shell::assign(shell::OperatorRealName, "Lee");
    // The month and the hour are padded with a blank, the other parts with a zero. The two blanks
    // before 9:05:03 are therefore the separator and the hour's padding.
    EXPECT_EQ(booking::memo_stamp(), " 1/02/27  9:05:03, By:Lee:");
}

// --- opening, the delete request ----------------------------------------------------------

TEST_F(Booking, OpensOnTheReasonWithAnEmptyTitleAndBlankPersonForAnOpenSlot) {
    people_file().get_at(1); // whatever the shared people buffer holds stays out of sight
    Call call;
    auto w = open_form(call, slot_at);
    EXPECT_EQ(w.title(), "");
    EXPECT_EQ(w.focused(), bf::reason_combo);
    EXPECT_EQ(listed(w, bf::lastname_combo),
              (std::vector<std::string>{"Adams", "Smith", "Smith", "Young"}));
    // Selections count from 1, so 0 means that no person is chosen. The open slot has no last name
    // to match against the list.
    EXPECT_EQ(w.selection(bf::lastname_combo), 0);
    EXPECT_EQ(w.text(bf::lastname_combo), "");
    EXPECT_EQ(w.text(bf::salutation_entry), "");
    EXPECT_EQ(w.text(bf::date_entry), "12/24/2026");
    EXPECT_EQ(w.text(bf::time_entry), "09:00AM");
    EXPECT_EQ(w.text(bf::resource_entry), "Dr. Lind");
    EXPECT_TRUE(w.read_only(bf::date_entry));
    EXPECT_EQ(listed(w, bf::reason_combo), (std::vector<std::string>{"Checkup", "Filling"}));
    driver.screenshot("booking-form-open");
    w.press(bf::cancel_button);
    EXPECT_EQ(call.response, 2);
    EXPECT_EQ(settings.get("Updateintdate", "Maximize"), "No") << "its geometry is kept";
}

TEST_F(Booking, InsertRequestShowsItsActionAsTheTitle) {
    Call call;
    // Uses start_form and looks the window up by its title, because open_form expects the empty
    // title of a change request.
    start_form(call, slot_at, cl::requests::insert);
    ASSERT_TRUE(driver.has_window("Adding an appointment record"));
    driver.window("Adding an appointment record").press(bf::cancel_button);
    EXPECT_EQ(call.response, 2);
    // Still the one slot from SetUp: a cancelled insert must leave no record behind.
    EXPECT_EQ(dates_file().records(), 1);
}

TEST_F(Booking, DeleteRequestAsksAndNeverOpensTheForm) {
    // No has to come first: the Yes pass deletes the slot, and the No pass needs it to be there
    // still.
    for (ui::Buttons answer : {ui::buttons::no, ui::buttons::yes}) {
        Call call;
        start_form(call, slot_at, cl::requests::erase);
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Confirm Delete");
        EXPECT_EQ(driver.box()->text, "Are you sure you want to delete the highlighted record?");
        EXPECT_EQ(driver.box()->buttons, ui::buttons::yes | ui::buttons::no);
        EXPECT_FALSE(driver.has_window("")) << "the form is never shown";
        EXPECT_FALSE(driver.has_window(bf::title));
        driver.answer(answer);
        if (answer == ui::buttons::no) {
            EXPECT_EQ(call.response, 2);
            EXPECT_TRUE(stored(slot_at));
        } else {
            EXPECT_EQ(call.response, 1);
            EXPECT_FALSE(stored(slot_at));
        }
    }
}

// --- choosing the person -------------------------------------------------------------------

TEST_F(Booking, ChoosingAPersonCopiesThePairsAndOkBooksTheSlot) {
    // Taken before the form opens, so the comparison at the end covers picking the person as well
    // as saving.
    const auto people_before = all_records<People>(people_file());
    Call call;
    auto w = open_form(call, slot_at);
    w.pick(bf::lastname_combo, 4); // Young: salutation "Mrs.", 300 characters of notes
    EXPECT_EQ(w.text(bf::firstname_entry), "Yvonne");
    EXPECT_EQ(w.text(bf::salutation_entry), "Mrs.");
    EXPECT_EQ(w.text(bf::lastdate_entry), " 6/01/2026");
    w.pick(bf::reason_combo, 2);
    driver.screenshot("booking-form-person");
    w.press(bf::ok_button);
    EXPECT_EQ(call.response, 1);
    // OK leaves no navigation request behind; a toolbar button would have left its own number
    // here.
    EXPECT_EQ(call.vcr, 0);
    auto s = stored(slot_at);
    ASSERT_TRUE(s);
    EXPECT_EQ(str(s->lastname), "Young");
    EXPECT_EQ(str(s->firstname), "Yvonne");
    EXPECT_EQ(str(s->middleinit), "D");
    EXPECT_EQ(str(s->idnum), "Y-1");
    EXPECT_EQ(str(s->dayphone), "(555)010-1003");
    EXPECT_EQ(str(s->address1), "Yvonne Road 1");
    EXPECT_EQ(str(s->city), "Lakeside");
    EXPECT_EQ(str(s->state), "MN");
    EXPECT_EQ(str(s->zipcode), "55001");
    EXPECT_EQ(raw(s->salutation), "Mrs." + std::string(16, ' '));
    EXPECT_EQ(str(s->ssnum), "123-45-6789");
    EXPECT_EQ(str(s->resourceused), "Dr. Old");
    // Comes from the person's datelastappointment, which add_person sets to the same date for
    // everyone, and not from the date of the slot.
    EXPECT_EQ(s->lastdate, fmt::date_from_mdy(6, 1, 2026));
    EXPECT_EQ(raw(s->memo), std::string(255, 'n')) << "notes cut to the memo's 255";
    EXPECT_EQ(str(s->reason), "Filling");
    EXPECT_EQ(str(s->booked), "Y");
    // The link has moved: it is found in holdnumber, and setuprecnumber, checked next, is blank.
    EXPECT_EQ(str(s->holdnumber), "L-100");
    EXPECT_EQ(str(s->setuprecnumber), "");
    EXPECT_EQ(str(s->opid), "Pat Booker");
    EXPECT_EQ(all_records<People>(people_file()), people_before)
        << "a booking never changes the people file";
}

TEST_F(Booking, ThePickedOneOfTwoPeopleSharingALastNameIsBooked) {
    Call call;
    auto w = open_form(call, slot_at);
    // Entry 2 has the same last name, so a lookup by last name alone would land on that one. The
    // first name, middle initial and salutation checked below tell the two apart.
    w.pick(bf::lastname_combo, 3); // the second Smith, John; no identity numbers
    EXPECT_EQ(w.text(bf::firstname_entry), "John");
    // Leaving the entry again with its text unchanged, and the refreshes, keep John.
    w.type(bf::lastname_combo, "Smith");
    EXPECT_EQ(w.text(bf::firstname_entry), "John");
    w.press(bf::ok_button);
    auto s = stored(slot_at);
    ASSERT_TRUE(s);
    EXPECT_EQ(str(s->firstname), "John");
    EXPECT_EQ(str(s->middleinit), "C");
    EXPECT_EQ(raw(s->salutation), "Dr." + std::string(17, ' '));
}

TEST_F(Booking, ReopeningABookedSlotChoosesItsOwnPersonAmongNamesakes) {
    // One minute after nine, to keep it apart from the slot SetUp added, and without a link, as a
    // booked slot has none left.
    Dates booked = open_slot(nine + minute, "");
    assign(booked.lastname, "Smith");
    assign(booked.firstname, "John");
    assign(booked.middleinit, "C");
    const std::int64_t at = add_slot(booked);
    Call call;
    auto w = open_form(call, at);
    // Entry 2 shares the last name, so the form must have used more of the slot than that. The
    // slot has no identity number, which leaves the first name and middle initial to decide.
    EXPECT_EQ(w.selection(bf::lastname_combo), 3);
    EXPECT_EQ(w.text(bf::lastname_combo), "Smith");
    EXPECT_EQ(w.text(bf::salutation_entry), "Dr.");
    w.press(bf::cancel_button);
}

TEST_F(Booking, TypedPersonEntriesReachTheSlot) {
    const auto people_before = all_records<People>(people_file());
    Call call;
    auto w = open_form(call, slot_at);
    // The person is picked before anything is typed, because picking copies that person's fields
    // into the entries and would replace earlier typing.
    w.pick(bf::lastname_combo, 1);
    w.type(bf::salutation_entry, "Prof.");
    w.type(bf::address1_entry, "New Street 9");
    w.type(bf::address2_entry, "Flat 2");
    w.type(bf::city_entry, "Hilltop");
    w.type(bf::state_entry, "WI");
    w.type(bf::zipcode_entry, "54000");
    w.type(bf::dayphone_entry, "5550102000");
    w.type(bf::evephone_entry, "5550103000");
    w.type(bf::companyname_entry, "Acme");
    w.type(bf::firstname_entry, "Annie");
    w.press(bf::ok_button);
    auto s = stored(slot_at);
    ASSERT_TRUE(s);
    EXPECT_EQ(str(s->lastname), "Adams");
    EXPECT_EQ(str(s->firstname), "Annie");
    EXPECT_EQ(str(s->salutation), "Prof.");
    EXPECT_EQ(str(s->address1), "New Street 9");
    EXPECT_EQ(str(s->address2), "Flat 2");
    EXPECT_EQ(str(s->city), "Hilltop");
    EXPECT_EQ(str(s->state), "WI");
    EXPECT_EQ(str(s->zipcode), "54000");
    // Ten plain digits were typed; the entry's pattern adds the brackets and the dash before the
    // value is stored.
    EXPECT_EQ(str(s->dayphone), "(555)010-2000");
    EXPECT_EQ(str(s->evephone), "(555)010-3000");
    EXPECT_EQ(str(s->companyname), "Acme");
    EXPECT_EQ(all_records<People>(people_file()), people_before);
}

TEST_F(Booking, OkWithoutAPersonWritesTheTypedFieldsButDoesNotBook) {
    Call call;
    auto w = open_form(call, slot_at);
    w.type(bf::companyname_entry, "Acme");
    w.press(bf::ok_button);
    EXPECT_EQ(call.response, 1);
    auto s = stored(slot_at);
    ASSERT_TRUE(s);
    EXPECT_EQ(str(s->companyname), "Acme");
    // The stamp does nothing while the last name is blank, so the marker and operator stay empty
    // and the link stays in setuprecnumber, although the record itself is written.
    EXPECT_EQ(str(s->booked), "");
    EXPECT_EQ(str(s->opid), "");
    EXPECT_EQ(str(s->setuprecnumber), "L-100");
}

// --- what the form takes ---------------------------------------------------------------------

// Each entry and the memo take no more than their fields hold, in the bytes of UTF-8 the files
// store, also where the picture is wider than the field.
TEST_F(Booking, EntriesAndTheMemoTakeNoMoreThanTheirFieldsHold) {
    std::string euros;
    for (int i = 0; i < 100; ++i)
        euros += "€"; // 300 bytes
    struct Case {
        const char* name;
        int control;
        std::string typed;
        std::string kept;
        // Picks the slot field that belongs to the control, so the same row can check the entry on
        // screen and then the stored record. The lambdas capture nothing and therefore convert to
        // plain function pointers.
        std::string (*field)(const Dates& slot);
    };
    // Lengths are in bytes, not characters. "François-Xavier Dup" has 19 characters but fills 20
    // bytes, as the "ç" takes two. In the memo each "€" takes three bytes, so 255 bytes hold
    // exactly 85 of them. "Chef de réception" takes 18 bytes, which leaves two.
    const Case cases[] = {
        {"first name, @s37 on 20 bytes", bf::firstname_entry, "François-Xavier Dupré",
         "François-Xavier Dup", [](const Dates& s) { return str(s.firstname); }},
        {"company", bf::companyname_entry, "Société Générale d’Équipements Médicaux",
         "Société Générale d’Équipemen", [](const Dates& s) { return str(s.companyname); }},
        {"account number in capitals", bf::acctnum_entry, "äöü-éè-123456", "ÄÖÜ-ÉÈ-12",
         [](const Dates& s) { return str(s.acctnum); }},
        {"memo", bf::memo_box, euros, euros.substr(0, 255),
         [](const Dates& s) { return str(s.memo); }},
        // Keys past the end are refused one by one: the "€" needs three bytes where two are
        // left, the "s" after it fits.
        {"title, key by key", bf::title_entry, "Chef de réception€s", "Chef de réceptions",
         [](const Dates& s) { return str(s.title); }},
    };
    Call call;
    auto w = open_form(call, slot_at);
    // All rows share one form and are saved by a single OK, so a limit must hold on its own
    // control without disturbing the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.type(c.control, c.typed);
        EXPECT_EQ(w.text(c.control), c.kept);
    }
    w.press(bf::ok_button);
    EXPECT_EQ(call.response, 1);
    const auto s = stored(slot_at);
    ASSERT_TRUE(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.field(*s), c.kept);
    }
}

TEST_F(Booking, NotesLongerThanTheMemoAreCutBeforeAWholeCharacter) {
    // The 255th byte would be the first of an "é".
    add_person("Zed", "Zoe", "", "Z-1", "", std::string(254, 'n') + "é and more");
    Call call;
    auto w = open_form(call, slot_at);
    // The new last name sorts after the four offered from SetUp, which makes it entry 5. It was
    // added before the form opened, so the list already has it.
    w.pick(bf::lastname_combo, 5);
    ASSERT_EQ(w.text(bf::lastname_combo), "Zed");
    w.press(bf::ok_button);
    const auto s = stored(slot_at);
    ASSERT_TRUE(s);
    // The "é" needs bytes 255 and 256 and only the first would fit, so it is dropped whole and the
    // last memo byte is a padding blank, not half a character.
    EXPECT_EQ(raw(s->memo), std::string(254, 'n') + " ");
}

// OK pressed while a pattern entry holds what it cannot take: the operator is told once, the
// typed text and the focus stay, and the slot is not written.
TEST_F(Booking, OkWithARefusedFaxNumberTellsOnceAndWritesNothing) {
    const auto before = stored(slot_at);
    Call call;
    auto w = open_form(call, slot_at);
    w.pick(bf::lastname_combo, 1);
    // The keys are sent one by one and the entry is not left before OK, so OK itself is what meets
    // the refused text.
    w.focus(bf::faxnumber_entry);
    for (const char c : std::string("555-CALL"))
        w.key(ui::keys::letter(c));
    ASSERT_EQ(w.text(bf::faxnumber_entry), "555-call");
    w.press(bf::ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, cl::refused_entry_caption);
    EXPECT_EQ(driver.box()->text,
              "\"555-call\" holds characters that are not digits. Type 10 digits, as "
              "(###) ###-####.");
    driver.answer(ui::buttons::ok);
    // A second box here would mean that OK had gone on to check the entry again after the operator
    // answered.
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(call.response);
    EXPECT_EQ(w.text(bf::faxnumber_entry), "555-call");
    // A person had been picked before OK, so an unintended write would show up as a last name in
    // the stored slot.
    EXPECT_EQ(raw(stored(slot_at)->lastname), raw(before->lastname));
    // Put right, the booking goes through.
    w.type(bf::faxnumber_entry, "555 222 3333");
    w.press(bf::ok_button);
    EXPECT_EQ(call.response, 1);
    EXPECT_EQ(str(stored(slot_at)->faxnumber), "(555) 222-3333");
    EXPECT_EQ(str(stored(slot_at)->lastname), "Adams");
}

// --- memo stamp, duration notice -----------------------------------------------------------

TEST_F(Booking, BlankMemoGetsTheStampWhenFocusedAndANoteBelowIt) {
    Call call;
    auto w = open_form(call, slot_at);
    w.focus(bf::memo_box);
    EXPECT_EQ(w.text(bf::memo_box), "12/24/26 14:30:05, By:Pat Booker:\n");
    // The probe's type replaces the whole text, so the stamp is read back and put in front of the
    // note.
    w.type(bf::memo_box, w.text(bf::memo_box) + "Bring X-rays");
    w.press(bf::ok_button);
    auto s = stored(slot_at);
    ASSERT_TRUE(s);
    EXPECT_EQ(str(s->memo), "12/24/26 14:30:05, By:Pat Booker:\nBring X-rays");
}

TEST_F(Booking, MemoThatHoldsTextGetsNoStamp) {
    Call call;
    auto w = open_form(call, slot_at);
    // Has to happen before the memo gets the focus: the copied notes are what makes it non-blank
    // at that moment.
    w.pick(bf::lastname_combo, 1); // Ann's notes are copied into the memo
    w.focus(bf::memo_box);
    EXPECT_EQ(w.text(bf::memo_box), "Notes of Ann");
    w.press(bf::ok_button);
    EXPECT_EQ(str(stored(slot_at)->memo), "Notes of Ann");
}

TEST_F(Booking, DurationNoticeOnlyWhenADurationIsIncreased) {
    struct Case {
        const char* what;
        fmt::StandardTime before;
        const char* typed;
        fmt::StandardTime after;
        bool notice;
    };
    // The first row goes from nothing to half an hour, which is an increase in number but gives no
    // notice, since there was no duration before. Only a rise from a duration already set, a
    // quarter to half an hour, does.
    const Case cases[] = {
        {"no duration before", 0, "0:30", half_hour, false},
        {"lowered", half_hour, "0:15", quarter_hour, false},
        {"raised", quarter_hour, "0:30", half_hour, true},
    };
    for (const Case& c : cases) {
        // The address difference is the row's index, so the three slots lie at 9:01, 9:02 and
        // 9:03. Each row needs its own slot because the one before has been saved.
        Dates slot = open_slot(nine + minute * static_cast<int>(1 + (&c - cases)), "");
        slot.duration = c.before;
        const std::int64_t at = add_slot(slot);
        Call call;
        auto w = open_form(call, at);
        w.type(bf::duration_entry, c.typed);
        // The notice is already due when the entry has been typed, before OK. Asserted, because
        // answering a box that is not there would make the rest of the row meaningless.
        ASSERT_EQ(driver.box().has_value(), c.notice) << c.what;
        if (c.notice) {
            EXPECT_EQ(driver.box()->caption, "NOTICE");
            EXPECT_EQ(driver.box()->text, bf::increased_text);
            EXPECT_EQ(driver.box()->buttons, ui::buttons::ok);
            EXPECT_EQ(driver.box()->icon, ui::Icon::none);
            driver.answer(ui::buttons::ok);
        }
        w.press(bf::ok_button);
        if (c.notice) {
            ASSERT_TRUE(driver.box()) << "OK's pass repeats it while the duration is higher";
            driver.answer(ui::buttons::ok);
        }
        EXPECT_EQ(call.response, 1) << c.what;
        EXPECT_EQ(stored(at)->duration, c.after) << c.what;
    }
}

// --- cancel and the add actions -------------------------------------------------------------

TEST_F(Booking, CancelLeavesTheSlotButPeopleAndReasonsAddedStayAdded) {
    const Dates before = *stored(slot_at);
    Call call;
    auto w = open_form(call, slot_at);
    // No person has this last name, so completing the entry opens the people form in place of
    // choosing someone.
    w.type(bf::lastname_combo, "Newman");
    ASSERT_TRUE(driver.has_window(add_person_title)) << "the people form opened";
    auto p = driver.window(add_person_title);
    EXPECT_EQ(p.text(pf::lastname_entry), "Newman") << "primed with the typed text";
    p.type(pf::firstname_entry, "Nora");
    p.press(pf::ok_button);
    EXPECT_FALSE(driver.has_window(add_person_title));
    EXPECT_EQ(w.text(bf::lastname_combo), "Newman");
    EXPECT_EQ(w.text(bf::firstname_entry), "Nora") << "the new person is chosen and copied";

    w.type(bf::reason_combo, "X-ray");
    ASSERT_TRUE(driver.has_window(add_reason_title));
    auto r = driver.window(add_reason_title);
    EXPECT_EQ(r.text(rf::reason_entry), "X-ray");
    r.press(rf::ok_button);
    EXPECT_EQ(w.text(bf::reason_combo), "X-ray");

    // The two add forms have written their records by now. Cancelling therefore drops the changes
    // to the slot, but both additions remain, as the checks below show.
    w.press(bf::cancel_button);
    EXPECT_EQ(call.response, 2);
    EXPECT_FALSE(driver.box()) << "closing asks nothing";
    const auto after = stored(slot_at);
    ASSERT_TRUE(after);
    EXPECT_TRUE(dates_layout().same_record(&before, &*after));
    const auto names = people_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "Newman,Nora"), names.end());
    // The buffer is emptied and only the key field filled, so the lookup finds the reason by its
    // key and not through anything an earlier add left there.
    reasons_record() = Reasons{};
    assign(reasons_record().reason, "X-ray");
    EXPECT_EQ(ReasonsAccess->attempt_get(KEY_REASON_KEY), Level::benign);
}

TEST_F(Booking, ACancelledAddFormEmptiesTheEntry) {
    Call call;
    auto w = open_form(call, slot_at);
    w.type(bf::lastname_combo, "Nobody");
    ASSERT_TRUE(driver.has_window(add_person_title));
    driver.window(add_person_title).press(pf::cancel_button);
    EXPECT_EQ(w.text(bf::lastname_combo), "");
    w.press(bf::ok_button);
    // OK still completes the form, but with the entry emptied the slot is saved without a name and
    // stays unbooked.
    EXPECT_EQ(str(stored(slot_at)->lastname), "");
    // The five people from SetUp, one of them without a last name: the cancelled form added none.
    EXPECT_EQ(people_names().size(), 5u);
}

// --- the toolbar ----------------------------------------------------------------------------

TEST_F(Booking, ToolbarNavigationCompletesAndStampsTheSlot) {
    Call call;
    auto w = open_form(call, slot_at);
    w.pick(bf::lastname_combo, 2);
    post(w, cl::toolbar_button::down);
    EXPECT_EQ(call.response, 1);
    // The button comes back as the navigation request, so the calling browse can move on after the
    // save. Apart from that the form completes just as OK does, stamp included.
    EXPECT_EQ(call.vcr, cl::toolbar_button::down);
    auto s = stored(slot_at);
    ASSERT_TRUE(s);
    EXPECT_EQ(str(s->lastname), "Smith");
    EXPECT_EQ(str(s->booked), "Y");
    EXPECT_EQ(str(s->holdnumber), "L-100");
    EXPECT_EQ(str(s->setuprecnumber), "");
    EXPECT_EQ(str(s->opid), "Pat Booker");
}

// --- two operators on one slot --------------------------------------------------------------

TEST_F(Booking, SecondOperatorOnAnotherThreadIsRefusedAndNeverOverwrites) {
    Call first, second;
    auto a = open_form(first, slot_at);
    auto b = open_form(second, slot_at);
    // Both forms have an empty title and were found by it, so this proves that the two probes are
    // different windows and not the first one twice.
    ASSERT_NE(a.handle(), b.handle());
    // Both forms choose a person before either saves, so the second still works from the slot as
    // it was when open.
    b.pick(bf::lastname_combo, 3); // John Smith
    a.pick(bf::lastname_combo, 1); // Ann Adams
    a.press(bf::ok_button);
    EXPECT_EQ(first.response, 1);
    const Dates booked_by_first = *stored(slot_at);
    // OK is tried twice because a refused save could leave the form believing it holds the current
    // record, and the second press would then overwrite the first booking.
    for (int attempt = 0; attempt < 2; ++attempt) {
        b.press(bf::ok_button);
        ASSERT_TRUE(driver.box()) << attempt;
        EXPECT_EQ(driver.box()->caption, "Record Was Not Updated");
        driver.answer(ui::buttons::ok);
        EXPECT_TRUE(b.is_open()) << "the form stays open";
        auto s = stored(slot_at);
        ASSERT_TRUE(s);
        EXPECT_EQ(str(s->lastname), "Adams") << attempt;
        EXPECT_TRUE(dates_layout().same_record(&*s, &booked_by_first)) << attempt;
        EXPECT_EQ(str(s->holdnumber), "L-100") << "the parked link is kept";
    }
    // Toolbar navigation saves too, so it has to meet the same refusal and leave the form open.
    post(b, cl::toolbar_button::down);
    ASSERT_TRUE(driver.box());
    driver.answer(ui::buttons::ok);
    EXPECT_EQ(str(stored(slot_at)->lastname), "Adams");
    b.press(bf::cancel_button);
    EXPECT_EQ(second.response, 2);
    // The refused navigation leaves no request behind: after the cancel the browse sees 0 and does
    // not move.
    EXPECT_EQ(second.vcr, 0);
}

TEST_F(Booking, ASlotDeletedMeanwhileIsNeverWrittenBackAndTheFormSaysWhy) {
    Call call;
    auto w = open_form(call, slot_at);
    w.pick(bf::lastname_combo, 2);
    // Another operator deletes the slot from a browse meanwhile (another thread's buffer).
    ASSERT_TRUE(data::dates_file().get_at(slot_at));
    // Erases the record that get_at just made current in this thread's buffer; the form's own
    // copy, on its thread, is untouched and still looks valid to it.
    ASSERT_TRUE(data::dates_file().erase());
    // The second press checks that the first refusal did not turn the change into an add, which
    // would bring the slot back.
    for (int attempt = 0; attempt < 2; ++attempt) {
        w.press(bf::ok_button);
        ASSERT_TRUE(driver.box()) << attempt;
        EXPECT_EQ(driver.box()->caption, "Record Was Not Updated");
        EXPECT_EQ(driver.box()->text,
                  "This record was deleted by another station, so your changes cannot be saved.");
        driver.answer(ui::buttons::ok);
        EXPECT_TRUE(w.is_open());
        EXPECT_FALSE(stored(slot_at)) << "not added back";
    }
    w.press(bf::cancel_button);
    // Closing may or may not ask something here, so the test accepts both and answers No when a
    // box appears.
    if (driver.box()) {
        driver.answer(ui::buttons::no);
    }
    EXPECT_EQ(call.response, 2);
}

// Another program instance books the slot (tests/booking/updateintdate_booker.cpp) while
// this one has the form open.
int run_other_process(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>(HALVORIN_BOOKER)};
    // By reference, because argv stores pointers into these strings; pointers into loop copies
    // would be dangling once the loop ends.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number directly, so anything but 0 means that there is no child
    // to wait for.
    if (::posix_spawn(&pid, HALVORIN_BOOKER, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code. The -1 keeps that from being read as the 0 that
    // reports a written record.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
// Three strings after the program name make four arguments, which selects the booker's booking
// branch. Adding a person passes four strings, with "person" in second place.
int book_in_other_process(const std::string& folder, std::int64_t position, const char* name) {
    return run_other_process({folder, std::to_string(position), name});
}

TEST_F(Booking, SlotBookedByAnotherProcessIsRefusedAndNeverOverwritten) {
    Call call;
    auto w = open_form(call, slot_at);
    w.pick(bf::lastname_combo, 2);
    // Runs while the form is open with a person chosen. Exit code 0 means that the other process
    // has written its booking, so the slot on disk now differs from the one the form read.
    ASSERT_EQ(book_in_other_process(folder.path().string(), slot_at, "Other"), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        w.press(bf::ok_button);
        ASSERT_TRUE(driver.box()) << attempt;
        EXPECT_EQ(driver.box()->caption, "Record Was Not Updated");
        driver.answer(ui::buttons::ok);
        EXPECT_TRUE(w.is_open());
        auto s = stored(slot_at);
        ASSERT_TRUE(s);
        EXPECT_EQ(str(s->lastname), "Other");
        EXPECT_EQ(str(s->opid), "Station Two");
        // Parked by the other process, which moves the link itself. It would be lost if the
        // refused save had written the form's own version of the slot.
        EXPECT_EQ(str(s->holdnumber), "L-100");
    }
    w.press(bf::cancel_button);
    EXPECT_EQ(call.response, 2);
}

// --- a person added while the form is open -------------------------------------------------

struct AddedElsewhere {
    const char* name;
    bool other_process; // another station; else the people form on another thread
};

// GoogleTest finds this overload through the argument's type and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const AddedElsewhere& a, std::ostream* os) {
    *os << a.name;
}

// Adds the parameter to the same fixture, so both cases start from the SetUp above with its people
// and its open slot.
class PersonAddedElsewhere : public Booking,
                             public ::testing::WithParamInterface<AddedElsewhere> {};

TEST_P(PersonAddedElsewhere, IsOfferedAndTypingTheNameChoosesThatPerson) {
    Call call;
    auto w = open_form(call, slot_at);
    ASSERT_EQ(listed(w, bf::lastname_combo),
              (std::vector<std::string>{"Adams", "Smith", "Smith", "Young"}));
    if (GetParam().other_process) {
        ASSERT_EQ(run_other_process({folder.path().string(), "person", "Quinn", "Quentin"}), 0);
    } else {
        // Runs the people form as a separate procedure with its own pending request, which is set
        // inside the lambda so that it lands on the thread that reads it.
        driver.start([] {
            shell::PendingRequest() = cl::requests::insert;
            maintenance::UpdatePeople();
        });
        auto p = driver.window(add_person_title);
        p.type(pf::lastname_entry, "Quinn");
        p.type(pf::firstname_entry, "Quentin");
        p.press(pf::ok_button);
        ASSERT_FALSE(driver.has_window(add_person_title));
    }
    // Five from SetUp and one new. This is checked before going back to the form, so a failed add
    // is not mistaken for a list that was not refreshed.
    ASSERT_EQ(people_names().size(), 6u);

    // Back in the booking form the list offers the new person ...
    w.focus(bf::lastname_combo);
    EXPECT_EQ(listed(w, bf::lastname_combo),
              (std::vector<std::string>{"Adams", "Quinn", "Smith", "Smith", "Young"}));
    // ... and typing the name chooses that person instead of adding a second record.
    w.type(bf::lastname_combo, "Quinn");
    EXPECT_FALSE(driver.has_window(add_person_title));
    EXPECT_EQ(w.text(bf::firstname_entry), "Quentin");
    w.press(bf::ok_button);
    EXPECT_EQ(call.response, 1);
    EXPECT_EQ(str(stored(slot_at)->lastname), "Quinn");
    // Still six: the typed name was matched to the record added elsewhere, and the form made no
    // second one.
    EXPECT_EQ(people_names().size(), 6u);
}

// The last argument turns each case name into the test's suffix. GoogleTest requires such names to
// be unique and free of blanks, hence spellings like OnAnotherThread.
INSTANTIATE_TEST_SUITE_P(Where, PersonAddedElsewhere,
                         ::testing::Values(AddedElsewhere{"OnAnotherThread", false},
                                           AddedElsewhere{"AtAnotherStation", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
