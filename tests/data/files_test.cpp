/*
 * Runs the program's data files for real in a work folder and checks their references, keys,
 * messages, cascading deletes and record buffers. A test fills a record buffer and then acts on it
 * through an access or relations object, so the order is: open, fill or read the buffer, then add,
 * put or delete. The global access and relations pointers are only set between datafilesinit and
 * datafileskill, which the fixture calls around each test. The outcome shows in the returned
 * level, in the boxes the reporter collected and in what a scan of the file finds afterwards.
 */
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/expr/binding.h"
#include "platform/format/date.h"
#include "platform/runtime/runtime.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using namespace halvorin::data;
using classlib_test::RecordingReporter;
using classlib_test::WorkFolder;
using platform::classlib::Level;

class DataFiles : public ::testing::Test {
protected:
    // The password goes into the environment before datafilesinit runs. It is the same owner word,
    // TESTPW, that the operators test puts back when it is done.
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        errors.set_up();
        datafilesinit(errors);
    }
    void TearDown() override {
        // From here on the global pointers are null, so nothing later in the teardown may go
        // through them. close_all_files then covers tests that stopped at a failed ASSERT before
        // reaching their own close calls.
        datafileskill();
        close_all_files();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    void add_setup(std::string_view resource, std::string_view link) {
        // Clearing first keeps values of the previously added record out of fields this helper
        // does not assign. The file must already be open. A failed ASSERT in here leaves only the
        // helper; the calling test goes on.
        setups_file().clear_record();
        Setups& s = setups_record();
        assign(s.resourcename, resource);
        assign(s.recordnumber, link);
        assign(s.postedtodatefile, "Y");
        ASSERT_EQ(SetupsAccess->add(), Level::benign);
    }
    // Every slot gets the same date, Monday 2 March 2026, so slots are told apart by resource and
    // time. The link goes to setuprecnumber, the hold number to a separate field, and either may
    // be blank.
    void add_slot(std::string_view resource, int time, std::string_view link,
                  std::string_view lastname = "", std::string_view hold = "") {
        dates_file().clear_record();
        Dates& d = dates_record();
        assign(d.resourcename, resource);
        assign_digits(d.date, platform::format::date_from_mdy(3, 2, 2026));
        d.time = time;
        assign(d.day, "Mon");
        assign(d.setuprecnumber, link);
        assign(d.lastname, lastname);
        assign(d.holdnumber, hold);
        ASSERT_EQ(DatesAccess->add(), Level::benign);
    }
    // Resource names of the slots, in record order.
    std::vector<std::string> slots() {
        std::vector<std::string> out;
        // An empty scan spec walks the file in record order, which is the order the slots were
        // added in. Returning true keeps the scan going to the end.
        dates_file().scan({}, [&](const void* r, std::int64_t) {
            out.emplace_back(clipped(static_cast<const Dates*>(r)->resourcename));
            return true;
        });
        return out;
    }
    // Returns the link numbers rather than the resource names, because both test setups are called
    // "Room" and could not be told apart by name.
    std::vector<std::string> setups() {
        std::vector<std::string> out;
        setups_file().scan({}, [&](const void* r, std::int64_t) {
            out.emplace_back(clipped(static_cast<const Setups*>(r)->recordnumber));
            return true;
        });
        return out;
    }
    // Two setups and their slots: open slots and markers linked, a booked slot unlinked.
    void post_two_setups() {
        // Both files stay open when this returns, so a test that uses it closes both relations
        // itself.
        ASSERT_EQ(SetupsRelations->open(), Level::benign);
        ASSERT_EQ(DatesRelations->open(), Level::benign);
        add_setup("Room", "100");
        add_setup("Room", "200");
        // Three slots carry link "100", one carries "200" and two carry none. Tests compare
        // against this count of six and this order, so a slot added here changes their expected
        // values.
        add_slot("Room", 2880001, "100");
        add_slot("LUNCH:Room", 4320001, "100");
        add_slot("New Year", 1, "100");
        // The booked slot names setup 100 in its hold number only. With setuprecnumber blank,
        // deleting setup 100 must not take it along.
        add_slot("Booked", 3240001, "", "Smith", "100");
        add_slot("Other", 2880001, "200");
        add_slot("Loose", 3600001, "");
    }
    // On success the setup is in this thread's buffer, which is where delete_record, put_record
    // and put take their record from. Call it right before them, since add_setup overwrites the
    // same buffer.
    bool read_setup(std::string_view link) {
        setups_file().clear_record();
        assign(setups_record().recordnumber, link);
        return SetupsAccess->attempt_get(SET_RECNUMBER) == Level::benign;
    }

    // Declared before the reporter, so it is built first and destroyed last, after TearDown has
    // closed the files.
    WorkFolder folder;
    RecordingReporter errors;
};

TEST_F(DataFiles, InitSetsEveryReferenceAndKillClearsThem) {
    // The list copies the pointer values as they are now, after SetUp. It would not follow the
    // later change to null, so the checks after datafileskill name the globals again.
    const std::vector<const void*> refs = {DatesAccess,
                                           DatesRelations,
                                           SetupsAccess,
                                           SetupsRelations,
                                           PeopleAccess,
                                           PeopleRelations,
                                           ResourcesAccess,
                                           ResourcesRelations,
                                           ReasonsAccess,
                                           ReasonsRelations,
                                           OperatorsAccess,
                                           OperatorsRelations,
                                           HolidayAccess,
                                           HolidayRelations,
                                           AppointmentsExportAccess,
                                           AppointmentsExportRelations,
                                           PeopleImportAccess,
                                           PeopleImportRelations};
    for (const void* r : refs)
        EXPECT_NE(r, nullptr);
    datafileskill();
    EXPECT_EQ(DatesAccess, nullptr);
    EXPECT_EQ(DatesRelations, nullptr);
    EXPECT_EQ(OperatorsAccess, nullptr);
    EXPECT_EQ(PeopleImportRelations, nullptr);
    datafilesinit(errors); // for TearDown
}

TEST_F(DataFiles, MissingFilesAreCreatedButNeverTheOperatorsFile) {
    struct Case {
        FileRelations* relations;
        std::string disk_name;
    };
    const Case cases[] = {
        {DatesRelations, "dates.tps"},
        {SetupsRelations, "RSetup.tps"},
        {PeopleRelations, "people.tps"},
        {ResourcesRelations, "resources.tps"},
        {ReasonsRelations, "reasons.tps"},
        {HolidayRelations, "HOLIDAY.TPS"},
        {AppointmentsExportRelations, "appts.csv"},
        {PeopleImportRelations, "People.CSV"},
    };
    // Each file is closed again before the next is opened. The name must match with its extension,
    // which is why a bare "HOLIDAY" is checked to be absent below.
    for (const Case& c : cases) {
        EXPECT_EQ(c.relations->open(), Level::benign) << c.disk_name;
        EXPECT_TRUE(folder.has(c.disk_name)) << c.disk_name;
        c.relations->close();
    }
    EXPECT_TRUE(errors.boxes.empty());
    EXPECT_FALSE(folder.has("HOLIDAY"));

    // The reporter is still empty here, so both captions come from this one open: first the access
    // error, then the halt that a fatal level brings.
    EXPECT_EQ(OperatorsRelations->open(), Level::fatal);
    EXPECT_FALSE(folder.has("opid.tps"));
    ASSERT_EQ(errors.captions(), (std::vector<std::string>{"File Access Error", "Halt"}));
    EXPECT_EQ(errors.boxes[0].text, "File (opid.tps) could not be opened.  Error: File Not "
                                    "Found.  Press OK to end this application");
}

TEST_F(DataFiles, TheHolidaysFileIsNamedHolidayInMessages) {
    EXPECT_EQ(HolidayAccess->name(), "Holiday");
    // The returned level is not looked at; the box is the result. Its text must use name(),
    // "Holiday", and not the disk name HOLIDAY.TPS.
    HolidayAccess->attempt_get(HOL_DATES); // no open registered on this thread
    ASSERT_FALSE(errors.boxes.empty());
    EXPECT_EQ(errors.boxes[0].caption, "File Usage Error");
    EXPECT_EQ(errors.boxes[0].text,
              "Attempt to use file (Holiday) before it was opened  Press OK to end this "
              "application");
}

TEST_F(DataFiles, OperatorsFileIsEncipheredAndItsKeyIgnoresCase) {
    // Opening never creates this file, so the test has to create it explicitly first.
    ASSERT_TRUE(operators_file().create());
    ASSERT_EQ(OperatorsRelations->open(), Level::benign);
    operators_file().clear_record();
    assign(operators_record().operatorlogonname, "abc");
    assign(operators_record().operatorrealname, "Pat Doe");
    assign(operators_record().admin, "N");
    ASSERT_EQ(OperatorsAccess->add(), Level::benign);

    // Without this clear, "Pat Doe" would still be in the buffer from the add, and the check below
    // would pass even if the lookup had read nothing.
    operators_file().clear_record();
    assign(operators_record().operatorlogonname, "ABC");
    EXPECT_EQ(OperatorsAccess->attempt_get(OPI_OPID), Level::benign);
    EXPECT_EQ(clipped(operators_record().operatorrealname), "Pat Doe");
    // The lookup ignores case but the record is returned as stored: asking for "ABC" brings back
    // "abc".
    EXPECT_EQ(clipped(operators_record().operatorlogonname), "abc");
    OperatorsRelations->close();

    // Reads the raw bytes from disk, after the close, and looks for the real name in plain text.
    std::ifstream in("opid.tps", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("Pat Doe"), std::string::npos);

    // Another owner password cannot read it.
    operators_file().set_owner("OTHERS");
    EXPECT_EQ(OperatorsRelations->open(), Level::fatal);
    EXPECT_EQ(errors.captions().front(), "File Access Error");
    EXPECT_NE(errors.boxes[0].text.find("File (opid.tps) could not be opened."), std::string::npos);
    // Puts the owner back, so the file object does not go on with "OTHERS" after this test.
    operators_file().set_owner("TESTPW");
}

TEST_F(DataFiles, ASlotDateHoldsTheDaySerialAsDigits) {
    Dates d;
    // A local record starts with indeterminate bytes, so the layout clears it before a field is
    // assigned.
    dates_layout().clear(&d);
    assign_digits(d.date, platform::format::date_from_mdy(1, 1, 2000));
    // Compares the full width of the field, not a terminated string: five digits followed by five
    // blanks make ten characters.
    EXPECT_EQ(std::string(d.date, sizeof d.date), "72687     ");
    EXPECT_EQ(digits_value(d.date), 72687);
}

TEST_F(DataFiles, DeletingASetupDeletesItsLinkedSlotsOnly) {
    post_two_setups();
    ASSERT_TRUE(read_setup("100"));
    // The cascade takes "Room", "LUNCH:Room" and "New Year", the three slots linked to "100".
    // "Other" belongs to setup 200, and the remaining two have a blank link.
    EXPECT_EQ(SetupsRelations->delete_record(), Level::benign);
    EXPECT_EQ(setups(), std::vector<std::string>{"200"});
    EXPECT_EQ(slots(), (std::vector<std::string>{"Booked", "Other", "Loose"}));
    EXPECT_TRUE(errors.boxes.empty());
    SetupsRelations->close();
    DatesRelations->close();
}

TEST_F(DataFiles, AFailedCascadeRollsBothFilesBack) {
    post_two_setups();
    ASSERT_TRUE(read_setup("100"));
    // Another thread changes the setup after this one read it: its delete is refused, after
    // the slots were already deleted inside the transaction.
    platform::runtime::start([&] {
        // The new thread registers its own open and reads into its own setup buffer. This thread's
        // buffer therefore keeps the setup as it was before the change to "Hall", which is what
        // makes the later delete stale.
        SetupsRelations->open();
        read_setup("100");
        assign(setups_record().resourcename, "Hall");
        SetupsAccess->put();
        SetupsRelations->close();
    });
    // Runs the started thread now, so its put is done before the delete below is tried.
    platform::runtime::run_ready();
    EXPECT_EQ(SetupsRelations->delete_record(), Level::notice);
    ASSERT_EQ(errors.captions(), std::vector<std::string>{"Record was not deleted"});
    EXPECT_EQ(errors.boxes[0].text,
              "An error (Record Changed By Another Station) was experienced when deleting a "
              "record from the RSetup.tps file.");
    EXPECT_EQ(setups(), (std::vector<std::string>{"100", "200"}));
    // All six slots are back, and in their old order, although three had been deleted before the
    // setup's own delete was refused.
    EXPECT_EQ(slots(), (std::vector<std::string>{"Room", "LUNCH:Room", "New Year", "Booked",
                                                 "Other", "Loose"}));
    SetupsRelations->close();
    DatesRelations->close();
}

TEST_F(DataFiles, ACascadeThatCannotStartItsTransactionDeletesNothing) {
    post_two_setups();
    ASSERT_TRUE(read_setup("100"));
    {
        // Holds the slots file only until the inner block ends, so the counts below are taken
        // after it is released. The message still names RSetup.tps, the file whose delete was
        // asked for.
        platform::db::Transaction busy; // e.g. a posting writing slots
        ASSERT_TRUE(busy.begin({&dates_file()}));
        EXPECT_EQ(SetupsRelations->delete_record(), Level::notice);
    }
    ASSERT_EQ(errors.captions(), std::vector<std::string>{"Transaction cancelled"});
    EXPECT_EQ(errors.boxes[0].text,
              "Error: (Transaction Error) attempting to frame the transaction on RSetup.tps.");
    EXPECT_EQ(setups().size(), 2u);
    EXPECT_EQ(slots().size(), 6u);
    SetupsRelations->close();
    DatesRelations->close();
}

TEST_F(DataFiles, AskingFirstAndANoDeletesNothing) {
    post_two_setups();
    ASSERT_TRUE(read_setup("100"));
    // Supplies the answer "no" for the one question that delete_record(true) asks. Declining gives
    // Level::cancel, unlike the notice of a failed delete.
    errors.answers = {false};
    EXPECT_EQ(SetupsRelations->delete_record(true), Level::cancel);
    EXPECT_EQ(errors.captions(), std::vector<std::string>{"Confirm Delete"});
    EXPECT_EQ(setups().size(), 2u);
    EXPECT_EQ(slots().size(), 6u);
    SetupsRelations->close();
    DatesRelations->close();
}

TEST_F(DataFiles, ChangingTheSetupLinkLeavesTheSlotsOnTheOldOne) {
    post_two_setups();
    ASSERT_TRUE(read_setup("100"));
    assign(setups_record().recordnumber, "999");
    ASSERT_EQ(SetupsRelations->put_record(), Level::benign);
    EXPECT_EQ(slots().size(), 6u);
    ASSERT_TRUE(read_setup("999"));
    // The cascade looks for slots linked to "999", the setup's present number, and there are none,
    // so all six remain.
    EXPECT_EQ(SetupsRelations->delete_record(), Level::benign);
    EXPECT_EQ(slots().size(), 6u); // the slots still carry "100"
    SetupsRelations->close();
    DatesRelations->close();
}

TEST_F(DataFiles, ABlankLinkIsInNoKeyAndReachedByNoCascade) {
    post_two_setups();
    platform::db::ScanSpec in_key;
    in_key.order = DAT_RECNUMBER;
    // Counting in key order sees three slots with "100" and one with "200", four of the six.
    EXPECT_EQ(dates_file().count(in_key), 4); // the booked and the loose slot are left out
    add_setup("Room", "");
    EXPECT_FALSE(read_setup("")); // an all-blank key finds nothing
    // So read the setup without a link in record order.
    setups_file().set(platform::db::physical_order);
    // Steps past "100" and "200" and stops with the blank setup in the buffer, ready for
    // delete_record. The check after the loop guards against having run off the end instead.
    while (SetupsAccess->next() == Level::benign && !is_blank(setups_record().recordnumber)) {
    }
    ASSERT_TRUE(is_blank(setups_record().recordnumber));
    EXPECT_EQ(SetupsRelations->delete_record(), Level::benign);
    // Two slots have a blank link just like the deleted setup, yet blank does not match blank in
    // the cascade.
    EXPECT_EQ(slots().size(), 6u);
    SetupsRelations->close();
    DatesRelations->close();
}

TEST_F(DataFiles, DuplicateSlotsAreRefusedWithTheKeysDescription) {
    ASSERT_EQ(DatesRelations->open(), Level::benign);
    add_slot("Room", 2880001, "1");
    dates_file().clear_record();
    Dates& d = dates_record();
    // Differs from the first slot in the case of the name and in its blank link, but has the same
    // date and time. That is still a duplicate.
    assign(d.resourcename, "room");
    assign_digits(d.date, platform::format::date_from_mdy(3, 2, 2026));
    d.time = 2880001;
    assign(d.day, "Mon");
    EXPECT_EQ(DatesAccess->add(), Level::notice);
    ASSERT_EQ(errors.captions(), std::vector<std::string>{"Duplicate Key Error"});
    EXPECT_EQ(errors.boxes[0].text,
              "Adding this record creates a duplicate entry for the key: Dat:OpenDates");
    DatesRelations->close();
}

TEST_F(DataFiles, BuffersArePerThreadExceptThePeopleBuffer) {
    assign(dates_record().lastname, "Smith");
    dates_record().time = 2880001;
    assign(people_record().lastname, "Jones");
    // Start values that neither buffer could yield, so a thread that never ran fails the checks.
    std::string slot_name = "unset", person = "unset";
    int slot_time = -1;
    platform::runtime::start([&] {
        slot_name = std::string(dates_record().lastname, sizeof dates_record().lastname);
        slot_time = dates_record().time;
        person = std::string(clipped(people_record().lastname));
        assign(people_record().lastname, "Brown");
    });
    platform::runtime::run_ready();
    // The new thread finds a cleared slot buffer: 25 blanks, the full width of the name, and time
    // zero.
    EXPECT_EQ(slot_name, std::string(25, ' '));
    EXPECT_EQ(slot_time, 0);
    EXPECT_EQ(person, "Jones");
    // The write made in the other thread is seen here because the people buffer is shared, while
    // this thread's slot buffer still holds "Smith".
    EXPECT_EQ(clipped(people_record().lastname), "Brown");
    EXPECT_EQ(clipped(dates_record().lastname), "Smith");
}

TEST_F(DataFiles, MemosAreBoundUnderTheirNames) {
    struct Case {
        FileAccess* access;
        std::string name;
        std::size_t width;
    };
    assign(dates_record().memo, "called twice");
    const Case cases[] = {{DatesAccess, "Dat:Memo", 255},
                          {PeopleAccess, "Peo:NOTES", 1000},
                          {ReasonsAccess, "Key:Description", 1000}};
    for (const Case& c : cases) {
        // A fresh table for each file, so a name can only resolve through the record bound just
        // now.
        platform::expr::NameTable names;
        c.access->bind_record(names);
        auto ref = names.resolve(c.name);
        ASSERT_TRUE(ref) << c.name;
        EXPECT_EQ(names.value(ref->id).raw_text().size(), c.width) << c.name;
    }
    platform::expr::NameTable names;
    DatesAccess->bind_record(names);
    // Bound as "Dat:Memo" and found as "DAT:MEMO", so lookup ignores case. The value has the
    // memo's full width of 255, hence the cut to the 12 characters that were assigned.
    EXPECT_EQ(names.value(names.resolve("DAT:MEMO")->id).raw_text().substr(0, 12), "called twice");
    EXPECT_TRUE(names.resolve("DAT:SETUPRECNUMBER"));
}

} // namespace
