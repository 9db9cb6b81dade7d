// Every write lands on the record its window shows. A browse opens a form on record A; a
// second window (on another thread, or the browse itself before the form opened) reads
// another record B of the same file; then the first form is completed. The record written
// must be A, exactly as the same edit writes it with no other window open, and every other
// record of every data file must be as before, field by field.

#include "booking/browsedates.h"
#include "booking/browsesetup.h"
#include "booking/changeappts.h"
#include "booking/datehistory.h"
#include "booking/masterdate.h"
#include "booking/updateintdate.h"
#include "booking/updatesetup.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/holidays.h"
#include "maintenance/operators.h"
#include "maintenance/people.h"
#include "maintenance/reasons.h"
#include "maintenance/resources.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "shell/gates.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
using cl::Level;
using ui::testing::Driver;
using ui::testing::WindowProbe;

// One value for both sides: make_operators_file sets it as the file's owner, and start_program
// puts it in the environment for the program.
constexpr const char* owner_password = "TESTPW";
// The seeded slots carry this date with the day text "Tue", and the typed dates below are also
// chosen around it, so moving it means changing those too.
const fmt::DaySerial today = fmt::date_from_mdy(1, 2, 2024); // a Tuesday

// Every record of the seven data files: file name -> position -> the record's fields as text.
using Fields = std::vector<std::string>;
using Stored = std::map<std::string, std::map<std::int64_t, Fields>>;

// The table holds the addresses of the access pointers, not their values. It is built before any
// session runs, so each use reads the pointer as it stands at that moment.
cl::FileAccess* const* const data_files[] = {
    &data::DatesAccess,   &data::SetupsAccess,    &data::PeopleAccess,  &data::ResourcesAccess,
    &data::ReasonsAccess, &data::OperatorsAccess, &data::HolidayAccess,
};

// Turns a record into text that can be compared after its file is closed. The index in the result
// is the field's index in the layout, so layout.find gives the place of a named field. Numbers
// become decimal text; a value that is neither a string nor a 64-bit integer would make std::get
// throw.
Fields fields_of(const db::Layout& layout, const void* record) {
    Fields out;
    for (int i = 0; i < static_cast<int>(layout.fields().size()); ++i) {
        const db::Value v = layout.get(i, record);
        const auto* text = std::get_if<std::string>(&v);
        out.push_back(text != nullptr ? *text : std::to_string(std::get<std::int64_t>(v)));
    }
    return out;
}

// "people.tps #2 changed: PEO:TITLE", "dates.tps #7 added" ...
std::vector<std::string> differences(const Stored& before, const Stored& after) {
    // The lines come out in a fixed order: by file name, then for each file the added and changed
    // records by position, then the deleted ones. Two runs with the same effect therefore give
    // equal lists, which the test compares directly. Only files present in the second snapshot are
    // visited; Session::stored enters every file, even one with no records.
    std::vector<std::string> out;
    for (const auto& [file, records] : after) {
        const db::Layout* layout = nullptr;
        // The snapshots hold values but no field names, so the layout is looked up by file name
        // here. A name in the snapshot has to match one of these files, because the layout is
        // needed as soon as a field differs.
        for (db::File& (*data_file)() :
             {data::dates_file, data::setups_file, data::people_file, data::resources_file,
              data::reasons_file, data::operators_file, data::holiday_file}) {
            if (data_file().name() == file) {
                layout = &data_file().layout();
            }
        }
        const auto was = before.find(file);
        for (const auto& [position, fields] : records) {
            const std::string where = file + " #" + std::to_string(position);
            // A record with no earlier state has nothing to be compared with, and the lookups
            // below rely on both the file and the position being there.
            if (was == before.end() || was->second.count(position) == 0) {
                out.push_back(where + " added");
                continue;
            }
            const Fields& old = was->second.at(position);
            std::string changed;
            // Records are matched by position alone, so one stored again at another place shows as
            // added and deleted, not as changed. Only the names of differing fields are listed,
            // never their values: two different wrong values in PEO:TITLE give the same line.
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i] != old[i]) {
                    changed +=
                        (changed.empty() ? "" : ", ") + layout->field(static_cast<int>(i)).name;
                }
            }
            if (!changed.empty()) {
                out.push_back(where + " changed: " + changed);
            }
        }
        if (was != before.end()) {
            // The loop above sees only the positions that still exist, so the vanished ones need
            // this pass over the earlier snapshot.
            for (const auto& [position, fields] : was->second) {
                if (records.count(position) == 0) {
                    out.push_back(file + " #" + std::to_string(position) + " deleted");
                }
            }
        }
    }
    return out;
}

// Stores one record through the program's own access object. The caller names R, which must be the
// record type of that access. The buffer is cleared before fill runs, so fields that fill leaves
// alone do not keep values from the record added before. A failed open returns from this function
// only, and the seeding goes on with the failure recorded.
template <class R>
void add(cl::FileAccess* access, const std::function<void(R&)>& fill) {
    ASSERT_EQ(access->open(), Level::benign);
    access->clear_record();
    fill(access->record_as<R>());
    EXPECT_EQ(access->add(), Level::benign);
    access->close();
}

// The program's shared state around the data files in the current folder.
void start_program() {
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", owner_password, 1);
    shell::load_globals();
    shell::AppErrors.set_up();
    shell::AppSettings.set_up("halvorin.ini");
    data::datafilesinit(shell::AppErrors);
}

// Undoes start_program from the data files back to the error handler: datafilesinit was given
// AppErrors, so the data layer is taken down while that still stands.
void stop_program() {
    data::datafileskill();
    data::close_all_files();
    shell::AppSettings.shut_down();
    shell::AppErrors.shut_down();
    shell::load_globals();
    ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
}

// The data files with three records each, made once and copied into every session's folder.
class Seeded {
public:
    // The static is built on the first call, which comes from the first Session, and later
    // sessions reuse the same files. Sessions work on copies, so no test changes what the next one
    // starts from.
    static const std::filesystem::path& folder() {
        static Seeded seeded;
        return seeded.folder_.path();
    }

private:
    // The operators file is made directly, before the program state exists; the others are written
    // through the access objects once start_program has run. stop_program closes them all before
    // the first session copies them.
    Seeded() {
        make_operators_file();
        start_program();
        seed();
        stop_program();
        // The first caller is a Session whose own folder is already in place, so this goes back to
        // that session's folder. Without it the first session would go on working in the seed
        // folder.
        std::filesystem::current_path(test_folder_);
    }

    // The gtest ASSERT macros return from the function around them and need it to return void, so
    // they could not stand in the constructor itself. The logons are added in alphabetical order,
    // which makes the order of storing and the order by logon the same.
    static void make_operators_file() {
        db::File file(data::operators_definition());
        file.set_owner(owner_password);
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.open());
        for (auto [logon, name] : {std::pair{"alpha1", "Alice Alpha"},
                                   {"bravo2", "Bert Bravo"},
                                   {"charlie3", "Cleo Charlie"}}) {
            // The buffer is not cleared between passes; the same three fields are set each time,
            // so none of them keeps the previous operator's value.
            auto& op = file.record_as<data::Operators>();
            data::assign(op.operatorlogonname, logon);
            data::assign(op.operatorrealname, name);
            data::assign(op.admin, "N");
            ASSERT_TRUE(file.add());
        }
        file.close();
    }

    static void seed() {
        using namespace data;
        // The three people differ in nearly every field, so a value of B that ends up in A's
        // record shows as a changed field. Fields that are equal for all of them, such as the
        // salutation, could not reveal that.
        struct Person {
            const char *id, *first, *last, *title, *city, *hold_resource, *notes;
            int held_days;
        };
        for (const Person& p :
             {Person{"101", "Ann", "Adams", "Clerk", "Akron", "Room 1", "about Ann", 30},
              Person{"102", "Bob", "Baker", "Buyer", "Boston", "Room 2", "about Bob", 60},
              Person{"103", "Cy", "Clark", "Cook", "Camden", "Room 3", "about Cy", 90}}) {
            add<People>(PeopleAccess, [&](People& r) {
                assign(r.idnumber, p.id);
                assign(r.firstname, p.first);
                assign(r.lastname, p.last);
                assign(r.title, p.title);
                assign(r.city, p.city);
                assign(r.salutation, "Mr.");
                assign(r.sex, "M");
                assign(r.notes, p.notes);
                assign(r.resourceused, "Dr. Adams");
                // For Ann, with 30 held days, the last appointment is 15 days back and the held
                // date 30 days back; for Cy, with 90, they are 45 and 90. Each of the two fields
                // thus differs from person to person.
                r.datelastappointment = today - p.held_days / 2;
                r.holddla = today - p.held_days;
                assign(r.holdres, p.hold_resource);
            });
        }
        for (auto [reason, text] : {std::pair{"Checkup", "a yearly look"},
                                    {"Follow-up", "after a visit"},
                                    {"Review", "of the results"}}) {
            add<Reasons>(ReasonsAccess, [&](Reasons& r) {
                assign(r.reason, reason);
                assign(r.description, text);
            });
        }
        for (auto [name, type] :
             {std::pair{"Dr. Adams", "Doctor"}, {"Dr. Baker", "Dentist"}, {"Dr. Clark", "Nurse"}}) {
            add<Resources>(ResourcesAccess, [&](Resources& r) {
                assign(r.name, name);
                assign(r.typeofresource, type);
                assign(r.generalpurpose, "Patients");
            });
        }
        for (auto [name, days] :
             {std::pair{"Founders Day", 10}, {"Harvest Day", 20}, {"Winter Day", 30}}) {
            add<Holiday>(HolidayAccess, [&](Holiday& h) {
                assign(h.name, name);
                // The holidays fall on 12 January, 22 January and 1 February 2024, clear of 4 and
                // 5 January, the days the inserted setup covers.
                h.date = today + days;
            });
        }
        for (const char* resource : {"Dr. Adams", "Dr. Baker", "Dr. Clark"}) {
            add<Setups>(SetupsAccess, [&](Setups& s) {
                assign(s.resourcename, resource);
                // Runs from 9 to 13 January 2024. The change case types 01/31/2024 as the end,
                // which is later than both dates and so a real edit of a valid range.
                s.fromdate = today + 7;
                s.todate = today + 11;
                s.dailystarttime = fmt::time_from_hms(8, 0);
                s.dailyendtime = fmt::time_from_hms(17, 0);
                s.timeinterval = fmt::time_from_hms(1, 0);
                for (char* flag : {s.eliminatesunday, s.eliminatemonday, s.eliminatetuesday,
                                   s.eliminatewednesday, s.eliminatethursday, s.eliminatefriday,
                                   s.eliminatesaturday}) {
                    flag[0] = 'N';
                }
                assign(s.post_this, "N");
            });
        }
        // Three open slots, then three booked ones, of one day.
        const char* booked[] = {"", "", "", "Adams", "Baker", "Clark"};
        // The slots start at 8:00, 9:00 and so on to 13:00 and take positions 1 to 6 of dates.tps.
        // The insert cases count on this: their first new slot must be #7.
        for (int i = 0; i < 6; ++i) {
            add<Dates>(DatesAccess, [&](Dates& d) {
                assign(d.resourcename, "Dr. Adams");
                assign_digits(d.date, today);
                d.time = fmt::time_from_hms(8 + i, 0);
                assign(d.day, "Tue");
                d.duration = fmt::time_from_hms(1, 0);
                assign(d.lastname, booked[i]);
                assign(d.memo, "slot memo");
                // The link to the setup sits in a different field by state: a booked slot keeps it
                // in holdnumber, an open one in setuprecnumber.
                if (booked[i][0] != '\0') {
                    assign(d.booked, "Y");
                    assign(d.holdnumber, "LINK-A");
                    assign(d.reason, "Checkup");
                    assign(d.city, "Dayton");
                } else {
                    assign(d.setuprecnumber, "LINK-A");
                }
            });
        }
    }

    // Must stay declared before folder_: members are initialised in that order, and this one has
    // to record the current path before the seeding folder is made.
    std::filesystem::path test_folder_ = std::filesystem::current_path();
    classlib_test::WorkFolder folder_; // the seeding works in it
};

// A working folder holding the seeded files; A, B and C are the first, second and third row
// of every browse. The test's own thread keeps every file open, so that reading them all
// before and after costs no open.
class Session {
public:
    // The files are copied before start_program, so the program finds them in place. Only the top
    // level is copied, with copy_file, so the seed folder must hold plain files and no subfolders.
    Session() {
        for (const auto& entry : std::filesystem::directory_iterator(Seeded::folder())) {
            std::filesystem::copy_file(entry.path(), folder_.path() / entry.path().filename());
        }
        start_program();
        // The request variables are given as a function, so they are looked up when it is called
        // and not fixed now. The context also points at AppErrors and AppSettings, which is why
        // the destructor empties it before stop_program shuts those down.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        // No logon takes place in these sessions, so the operator's name is set by hand.
        shell::assign(shell::OperatorRealName, "Pat Admin");
        // With the clock standing still, dates and times the program writes are the same in every
        // run, and records from two separate sessions can be compared field by field.
        fmt::set_fixed_clock(today, fmt::time_from_hms(14, 30));
        // The operators browse starts it after every press of Delete.
        shell::register_procedure("builtinoperatorguard", shell::builtinoperatorguard);
        for (cl::FileAccess* const* a : data_files) {
            EXPECT_EQ((*a)->open(), Level::benign);
        }
        driver_ = std::make_unique<Driver>();
    }
    // The order matters. The driver goes first, so its windows are gone before the procedures, the
    // clock, the frame context and the files they use. The files opened by the constructor are
    // closed in stop_program, while folder_ still exists, as members are destroyed after this
    // body.
    ~Session() {
        driver_.reset();
        shell::clear_procedures();
        fmt::use_system_clock();
        cl::set_frame_context({});
        stop_program();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Driver& driver() { return *driver_; }

    // Indexing by name makes an entry even for an empty file, so deleting a file's last record is
    // still noticed. All values are copied as text, and the snapshot stays usable after the
    // session has ended.
    Stored stored() {
        Stored out;
        for (cl::FileAccess* const* a : data_files) {
            auto& records = out[(*a)->name()];
            db::File& file = (*a)->file();
            file.scan({}, [&](const void* r, std::int64_t position) {
                records[position] = fields_of(file.layout(), r);
                return true;
            });
        }
        return out;
    }

private:
    classlib_test::WorkFolder folder_;
    std::unique_ptr<Driver> driver_;
};

// A browse and its form, as an operator uses them.
struct Family {
    const char* label;
    void (*browse)();
    const char* browse_title;
    int list;
    int change_button; // the browse's button that opens the form on the highlighted row
    int delete_button; // 0: the browse deletes nothing
    int form_cancel;
    int form_ok;
    int edit_control; // what the operator types into the form, and the field it edits
    // Must differ from what row A holds, because the test requires exactly one changed record:
    // "Director" replaces Ann's "Clerk", for example.
    const char* edit_text;
    // The name as the layout spells it; it is searched for in the text that differences returns.
    const char* edit_field;
};

namespace pb = maintenance::people_browse;
namespace pf = maintenance::people_form;
namespace bd = booking::browsedates_window;
namespace bf = booking::booking_form;
namespace sb = booking::setup_browse;
namespace sf = booking::setup_form;

const Family setups{"Setups",          booking::Browsesetup, sb::title,         sb::list,
                    sb::change_button, sb::delete_button,    sf::cancel_button, sf::ok_button,
                    sf::to_entry,      "01/31/2024",         "SET:TODATE"};
const Family people{
    "People",          maintenance::BrowsePeople, pb::title,     pb::list,        pb::change_button,
    pb::delete_button, pf::cancel_button,         pf::ok_button, pf::title_entry, "Director",
    "PEO:TITLE"};
// The booked slots carry the old word "Checkup" as their reason. They must keep it when the reason
// is renamed, since only one record may change.
const Family reasons{"Reasons",
                     maintenance::BrowseReasons,
                     maintenance::reasons_browse::title,
                     maintenance::reasons_browse::list,
                     maintenance::reasons_browse::change_button,
                     maintenance::reasons_browse::delete_button,
                     maintenance::reasons_form::cancel_button,
                     maintenance::reasons_form::ok_button,
                     maintenance::reasons_form::reason_entry,
                     "Checkup, long",
                     "KEY:REASON"};
const Family resources{"Resources",
                       maintenance::updateresources,
                       maintenance::resources_browse::title,
                       maintenance::resources_browse::list,
                       maintenance::resources_browse::change_button,
                       maintenance::resources_browse::delete_button,
                       maintenance::resources_form::cancel_button,
                       maintenance::resources_form::ok_button,
                       maintenance::resources_form::type_entry,
                       "Surgeon",
                       "RES:TYPEOFRESOURCE"};
const Family holidays{"Holidays",
                      maintenance::brwholiday,
                      maintenance::holidays_browse::title,
                      maintenance::holidays_browse::list,
                      maintenance::holidays_browse::change_button,
                      maintenance::holidays_browse::delete_button,
                      maintenance::holidays_form::cancel_button,
                      maintenance::holidays_form::ok_button,
                      maintenance::holidays_form::name_entry,
                      "Moved Day",
                      "HOL:NAME"};
const Family operators{"Operators",
                       maintenance::BrowseOpid,
                       maintenance::opid_browse::title,
                       maintenance::opid_browse::list,
                       maintenance::opid_browse::change_button,
                       maintenance::opid_browse::delete_button,
                       maintenance::opid_form::cancel_button,
                       maintenance::opid_form::ok_button,
                       maintenance::opid_form::name_entry,
                       "Alice Renamed",
                       "OPI:OPERATORREALNAME"};
// Serves twice: as a family of its own, and as the second window that picks a person while a
// people window is open.
const Family booking_form{"Booking",         booking::Browsedates, bd::title,
                          bd::list,          bd::schedule_button,  bd::delete_button,
                          bf::cancel_button, bf::ok_button,        bf::title_entry,
                          "Manager",         "DAT:TITLE"};
// The 0 means there is no Delete button to press, so this family may only be used with
// Work::change.
const Family change_form{"Change",
                         booking::changeappts,
                         booking::changeappts_window::title,
                         booking::changeappts_window::list,
                         booking::changeappts_window::change_button,
                         0,
                         booking::chgappt2_form::cancel_button,
                         booking::chgappt2_form::ok_button,
                         booking::chgappt2_form::city_entry,
                         "Springfield",
                         "DAT:CITY"};
// The seeding leaves DAT:ACCTNUM blank in every slot, so the typed account number is a change
// whichever slot stands in the first row. The same holds for the family below.
const Family history{"History",
                     booking::DateHistory,
                     booking::date_history_window::title,
                     booking::date_history_window::list,
                     booking::date_history_window::change_button,
                     booking::date_history_window::delete_button,
                     booking::date_history_form::cancel_button,
                     booking::date_history_form::ok_button,
                     booking::date_history_form::acctnum_entry,
                     "ACCT-77",
                     "DAT:ACCTNUM"};
const Family complete_access{"CompleteAccess",
                             booking::masterdate,
                             booking::master_window::title,
                             booking::master_window::list,
                             booking::master_window::change_button,
                             booking::master_window::delete_button,
                             booking::master_form::cancel_button,
                             booking::master_form::ok_button,
                             booking::master_form::acctnum_entry,
                             "ACCT-77",
                             "DAT:ACCTNUM"};

// What the operator does, and what the second window does meanwhile.
enum class Work {
    change,        // Change A, type, OK
    erase,         // Delete A; Yes to "Confirm Delete"
    insert_ok,     // a new setup with B highlighted: post it, Yes, then OK
    insert_closed, // the same, then the close box and Yes to "Save Record"
};
// Takes effect only in a run with the second window; the run that serves as the measure replaces
// it with nothing.
enum class Meanwhile {
    nothing,
    change_b_and_cancel, // another thread's browse of the family opens B and cancels
    booking_picks_b,     // another thread's booking form picks person B from its list
};

struct Case {
    const char* label;
    const Family* family;
    Work work;
    Meanwhile meanwhile;
    // gtest finds this by argument-dependent lookup and prints the label instead of the raw bytes
    // of the struct.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }
};

// Both snapshots come from one session: before any window opens, and after the work with all boxes
// answered.
struct Outcome {
    Stored before;
    Stored after;
};

WindowProbe open_browse(Driver& d, const Family& f) {
    d.start(f.browse);
    d.run();
    return d.window(f.browse_title); // the newest of that title: the one just opened
}

// Relies on titles() listing windows in the order they opened, with at least one open. If a form
// failed to appear this yields the browse itself, so callers compare the handles.
WindowProbe newest(Driver& d) {
    return d.window(d.titles().back());
}

// The second window's part: B read on another thread, its form left open or closed.
void second_window(Driver& d, const Family& f, Meanwhile meanwhile) {
    // The form on B is cancelled, so this thread reads B but has nothing to save. The browse stays
    // open behind it. A failed ASSERT leaves only this function, and the work on A continues.
    if (meanwhile == Meanwhile::change_b_and_cancel) {
        WindowProbe browse = open_browse(d, f);
        browse.pick(f.list, 2);
        browse.press(f.change_button);
        WindowProbe form_b = newest(d);
        ASSERT_NE(form_b.handle(), browse.handle()) << "no form on B";
        form_b.press(f.form_cancel);
        EXPECT_FALSE(form_b.is_open());
    } else if (meanwhile == Meanwhile::booking_picks_b) {
        WindowProbe browse = open_browse(d, booking_form);
        browse.pick(bd::list, 1);
        browse.press(bd::schedule_button);
        WindowProbe form = newest(d);
        form.pick(bf::lastname_combo, 2); // Baker
        // Shows that person B really was read into the form before the cancel; without that the
        // case would prove nothing.
        EXPECT_EQ(form.text(bf::firstname_entry), "Bob");
        form.press(bf::cancel_button);
        EXPECT_FALSE(form.is_open());
    }
}

// Gives four slots: 8:00 and 9:00 on each of 4 and 5 January. The 9:00 slot counts because it
// starts before 9:30, although a full hour from there runs past the end.
void fill_new_setup(WindowProbe& form) {
    form.type(sf::resource_combo, "Dr. Baker");
    form.type(sf::from_entry, "01/04/2024");
    form.type(sf::to_entry, "01/05/2024");
    form.type(sf::start_entry, "8:00AM");
    form.type(sf::end_entry, "9:30AM");
    form.type(sf::interval_entry, "01:00");
}

// Each call has a fresh session on the seeded files, so two runs of a case start from equal data.
// Checks in here are EXPECT, not ASSERT, because the function returns a value.
Outcome run(const Case& c, bool with_second_window) {
    Session session;
    Outcome out;
    out.before = session.stored();
    Driver& d = session.driver();
    const Family& f = *c.family;
    const Meanwhile meanwhile = with_second_window ? c.meanwhile : Meanwhile::nothing;
    WindowProbe browse = open_browse(d, f);
    switch (c.work) {
    case Work::change: {
        browse.pick(f.list, 1);
        browse.press(f.change_button);
        WindowProbe form_a = newest(d);
        EXPECT_NE(form_a.handle(), browse.handle()) << "no form on A";
        // The moment is the point of the test: form A is open and has read its record, and B is
        // read before anything is typed or saved in A.
        second_window(d, f, meanwhile);
        form_a.type(f.edit_control, f.edit_text);
        form_a.press(f.form_ok);
        EXPECT_FALSE(form_a.is_open());
        break;
    }
    case Work::erase:
        browse.pick(f.list, 1);
        browse.press(f.delete_button);
        EXPECT_TRUE(d.box());
        // The question waits on A's thread while the second window reads B.
        second_window(d, f, meanwhile);
        d.answer("Confirm Delete", ui::buttons::yes);
        break;
    case Work::insert_ok:
    case Work::insert_closed: {
        // B is highlighted but not opened, so a save that hit the browse's current record instead
        // of the new one would show as a change to setup #2.
        browse.pick(f.list, 2);
        browse.press(sb::insert_button);
        WindowProbe form = d.window(sf::insert_title);
        fill_new_setup(form);
        form.press(sf::post_box);
        EXPECT_EQ(d.box() ? d.box()->caption : "", "Posting Confirmation");
        d.answer(ui::buttons::yes);
        // By now the posting has been confirmed, and the two ways of finishing must both store the
        // setup exactly once.
        if (c.work == Work::insert_ok) {
            form.press(sf::ok_button);
        } else {
            form.close();
            EXPECT_EQ(d.box() ? d.box()->caption : "", "Save Record");
            d.answer(ui::buttons::yes);
        }
        EXPECT_FALSE(form.is_open());
        break;
    }
    }
    // Any box still open is unexpected and counts as a failure. It is answered all the same, so
    // that no window is left waiting on it when the files are read.
    while (d.box()) {
        ADD_FAILURE() << "box left: " << d.box()->caption << ": " << d.box()->text;
        d.answer(d.box()->default_button != 0 ? d.box()->default_button : ui::buttons::ok);
    }
    out.after = session.stored();
    return out;
}

class EveryWrite : public ::testing::TestWithParam<Case> {};

TEST_P(EveryWrite, LandsOnTheRecordTheWindowShows) {
    const Case& c = GetParam();
    if (c.work == Work::insert_ok || c.work == Work::insert_closed) {
        // The new setup is stored once, posted, and its slots carry its link; the setup the
        // browse highlighted, and everything else, stay as they were.
        const Outcome o = run(c, true);
        // The seed has three setups and six slots, so the new setup is #4 and its four slots are
        // #7 to #10.
        const std::vector<std::string> expected = {
            "RSetup.tps #4 added", "dates.tps #7 added",  "dates.tps #8 added",
            "dates.tps #9 added",  "dates.tps #10 added",
        };
        std::vector<std::string> got = differences(o.before, o.after);
        // Both lists are sorted as text, where "#10" comes before "#7"; the order in which
        // differences reports them then plays no part.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = expected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        const auto& setups_now = o.after.at("RSetup.tps");
        ASSERT_EQ(setups_now.count(4), 1u);
        const db::Layout& set = data::setups_file().layout();
        const Fields& added = setups_now.at(4);
        EXPECT_EQ(db::clip(added[set.find("SET:RESOURCENAME")]), "Dr. Baker");
        EXPECT_EQ(added[set.find("SET:POSTEDTODATEFILE")], "Y");
        const std::string link = added[set.find("SET:RECORDNUMBER")];
        // A blank link would equal the blank field of an unlinked slot and let the loop below pass
        // for nothing.
        EXPECT_FALSE(db::clip(link).empty());
        const db::Layout& dat = data::dates_file().layout();
        for (std::int64_t p = 7; p <= 10; ++p) {
            const auto& slots = o.after.at("dates.tps");
            ASSERT_EQ(slots.count(p), 1u);
            // Compared as stored, without clipping, so both fields must hold the same characters,
            // padding included.
            EXPECT_EQ(slots.at(p)[dat.find("DAT:SETUPRECNUMBER")], link) << "slot #" << p;
        }
        return;
    }
    // The same work with no other window open is the measure.
    const Outcome alone = run(c, false);
    const std::vector<std::string> changed = differences(alone.before, alone.after);
    // Also guards changed[0] below.
    ASSERT_EQ(changed.size(), 1u) << ::testing::PrintToString(changed);
    const Outcome both = run(c, true);
    EXPECT_EQ(differences(both.before, both.after), changed);
    // The check before this one compares only positions and field names. Here the stored values
    // are compared across the two sessions, which catches B's value written into the very field of
    // A that was meant to change.
    EXPECT_EQ(differences(alone.after, both.after), std::vector<std::string>{})
        << "the record shown is not written as it is with no other window";
    // A deletion names no field, its line being of the form "people.tps #1 deleted", so this
    // applies to edits only.
    if (c.work == Work::change) {
        // The write is the operator's edit of A.
        EXPECT_NE(changed[0].find(c.family->edit_field), std::string::npos) << changed[0];
    }
}

// The booking form as second window is paired with the people family alone, as it is the people
// file it reads B from. The labels become test names, so they must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Families, EveryWrite,
    ::testing::Values(
        Case{"SetupChange", &setups, Work::change, Meanwhile::change_b_and_cancel},
        Case{"SetupDelete", &setups, Work::erase, Meanwhile::change_b_and_cancel},
        Case{"SetupInsertPostedThenOk", &setups, Work::insert_ok, Meanwhile::nothing},
        Case{"SetupInsertPostedThenClosedWithYes", &setups, Work::insert_closed,
             Meanwhile::nothing},
        Case{"PeopleChange", &people, Work::change, Meanwhile::change_b_and_cancel},
        Case{"PeopleChangeWhileABookingPicksB", &people, Work::change, Meanwhile::booking_picks_b},
        Case{"PeopleDelete", &people, Work::erase, Meanwhile::change_b_and_cancel},
        Case{"PeopleDeleteWhileABookingPicksB", &people, Work::erase, Meanwhile::booking_picks_b},
        Case{"ReasonChange", &reasons, Work::change, Meanwhile::change_b_and_cancel},
        Case{"ReasonDelete", &reasons, Work::erase, Meanwhile::change_b_and_cancel},
        Case{"ResourceChange", &resources, Work::change, Meanwhile::change_b_and_cancel},
        Case{"ResourceDelete", &resources, Work::erase, Meanwhile::change_b_and_cancel},
        Case{"HolidayChange", &holidays, Work::change, Meanwhile::change_b_and_cancel},
        Case{"HolidayDelete", &holidays, Work::erase, Meanwhile::change_b_and_cancel},
        Case{"OperatorChange", &operators, Work::change, Meanwhile::change_b_and_cancel},
        Case{"OperatorDelete", &operators, Work::erase, Meanwhile::change_b_and_cancel},
        Case{"BookingChange", &booking_form, Work::change, Meanwhile::change_b_and_cancel},
        Case{"BookingDelete", &booking_form, Work::erase, Meanwhile::change_b_and_cancel},
        Case{"ChangeFormChange", &change_form, Work::change, Meanwhile::change_b_and_cancel},
        Case{"HistoryChange", &history, Work::change, Meanwhile::change_b_and_cancel},
        Case{"HistoryDelete", &history, Work::erase, Meanwhile::change_b_and_cancel},
        Case{"CompleteAccessChange", &complete_access, Work::change,
             Meanwhile::change_b_and_cancel},
        Case{"CompleteAccessDelete", &complete_access, Work::erase,
             Meanwhile::change_b_and_cancel}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
