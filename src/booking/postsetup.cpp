/*
 * Turns the setup in the thread's record buffer into slot records, in two stages. The first
 * checks, asks, reads the holidays and the keys already taken, and works out in memory which slots
 * to write; it can stop at any step with nothing to undo. The second writes the slots and the
 * stamped setup in one transaction, and a failure there rolls back and restores the setup buffer
 * before it is reported. Progress reaches the operator through the shell globals PostingStatus and
 * PostingNotice, which the form shows.
 */
#include "booking/postsetup.h"

#include "booking/slot_plan.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/db/file.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/number.h"
#include "platform/ui/dialogs.h"
#include "shell/globals.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

namespace halvorin::booking {

namespace {

namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
using namespace halvorin::data;

// Where the notice is drawn: the place of the setup form's post box.
constexpr int notice_x = 113;
constexpr int notice_y = 180;

constexpr std::string_view confirm_text = "Are you sure you wish to post?";
constexpr std::string_view confirm_caption = "Posting Confirmation";
constexpr std::string_view duplicate_text = "There are duplicate dates and times for this setup.";
constexpr std::string_view duplicate_caption = "CONTINUE??";
constexpr std::string_view refused_caption = "Setup Not Posted";
constexpr std::string_view failed_caption = "Posting Failed";
constexpr std::string_view please_wait = "Please Wait...";
constexpr std::string_view completed = "Posting completed";
constexpr std::string_view done = "Done";

void show_status(ui::Window& form, std::string_view status) {
    shell::assign(shell::PostingStatus, status);
    form.display();
}

// Draws whatever PostingNotice holds at that moment. show_completed sets the text first, while
// postsetup draws the text it finds there.
void draw_notice(ui::Window& form) {
    form.draw_text(notice_x, notice_y, shell::clipped(shell::PostingNotice));
}

// The end texts of a posting, also of one that was left out.
void show_completed(ui::Window& form) {
    // The earlier notice goes first because the closing text is drawn at the same point.
    clearpleasewait(form);
    shell::assign(shell::PostingNotice, completed);
    draw_notice(form);
    show_status(form, done);
}

// Opens a file for the calling thread unless it already has it open, trying the modes in
// turn; closes on destruction only what it opened itself.
class ThreadOpen {
public:
    explicit ThreadOpen(db::File& file)
        : file_(file) {}
    ~ThreadOpen() {
        if (opened_)
            file_.close();
    }
    // A copy would close the same file a second time.
    ThreadOpen(const ThreadOpen&) = delete;
    ThreadOpen& operator=(const ThreadOpen&) = delete;

    // Success with opened_ still false means that the file was open before, so the destructor
    // leaves it open for whoever opened it. An empty list of modes gives FileNotOpen.
    db::Status open(std::initializer_list<db::OpenMode> modes) {
        if (file_.is_open())
            return {};
        db::Status s{db::ErrorCode::FileNotOpen, {}};
        for (db::OpenMode mode : modes) {
            s = file_.open(mode);
            if (s) {
                opened_ = true;
                return s;
            }
            // Another mode cannot help when the file does not exist, and stopping here keeps
            // FileNotFound as the result, which postsetup looks for with the holidays.
            if (s.code == db::ErrorCode::FileNotFound)
                break;
        }
        return s;
    }

private:
    db::File& file_;
    bool opened_ = false;
};

// What failed, for the failure message.
struct Failure {
    std::string what;
    std::string file;
};

// Reads the last database error, so it has to run before another database call can replace it. In
// undo(failure_of(dates)) the argument is evaluated first, ahead of the rollback, and the texts
// are copied into the Failure. The file passed in is named only when the error itself names none.
Failure failure_of(const db::File& file) {
    const db::LastError& e = db::last_error();
    std::string what(e.code == db::ErrorCode::None ? std::string_view("Unknown Error") : e.text());
    if (!e.message.empty())
        what += " (" + e.message + ")";
    return {what, e.file.empty() ? file.name() : e.file};
}

// The text promises that nothing was written, so after a transaction has begun this may be reached
// only through undo, which rolls back first.
void report_failure(const Failure& f) {
    ui::message("The setup could not be posted.|Error: " + f.what + " on " + f.file +
                    ".|Nothing was written and the setup is still unposted.",
                failed_caption, ui::Icon::exclamation);
}

SetupPlanInput plan_input(const Setups& setup) {
    SetupPlanInput in;
    in.resource = std::string(clipped(setup.resourcename));
    in.from_date = setup.fromdate;
    in.to_date = setup.todate;
    in.start_time = setup.dailystarttime;
    in.end_time = setup.dailyendtime;
    in.interval = setup.timeinterval;
    // Sunday comes first, and the position in this array becomes the index into in.excluded.
    const char* flags[7] = {setup.eliminatesunday,   setup.eliminatemonday,
                            setup.eliminatetuesday,  setup.eliminatewednesday,
                            setup.eliminatethursday, setup.eliminatefriday,
                            setup.eliminatesaturday};
    // Only a capital Y excludes a day; a blank or any other letter leaves it in.
    for (std::size_t d = 0; d < 7; ++d)
        in.excluded[d] = flags[d][0] == 'Y';
    // The start time alone decides whether there is a lunch break; the end time is converted
    // either way.
    in.has_lunch = !is_blank(setup.lunchtimestart);
    // The explicit length of 8 bounds the read, so the field needs no terminator.
    in.lunch_start = fmt::text_to_real(std::string_view(setup.lunchtimestart, 8));
    in.lunch_end = fmt::text_to_real(std::string_view(setup.lunchtimeend, 8));
    return in;
}

// Holidays by date; of several on one date the first in key order names the day.
std::optional<std::map<std::int32_t, std::string>> read_holidays(db::File& holidays, bool missing) {
    // An empty map means that there are no holidays, while nullopt means that reading failed; the
    // caller stops only on the latter.
    std::map<std::int32_t, std::string> by_date;
    if (missing)
        return by_date;
    db::ScanSpec reading;
    reading.order = HOL_DATES;
    holidays.scan(reading, [&](const void* r, std::int64_t) {
        const auto* h = static_cast<const Holiday*>(r);
        // A record with date 0 carries no date and is passed over. emplace keeps an entry that is
        // already there, which is what lets the first name in key order win.
        if (h->date != 0)
            by_date.emplace(h->date, std::string(clipped(h->name)));
        return true;
    });
    if (db::last_error().code != db::ErrorCode::None)
        return std::nullopt;
    return by_date;
}

// The unique key of a slot as the storage engine compares it: no trailing blanks, ASCII
// letters without regard to case.
std::string folded(std::string_view text) {
    // For a text of blanks alone the search finds nothing and the result is empty. "Ab c  "
    // becomes "AB C": blanks inside the text stay.
    const auto end = text.find_last_not_of(' ');
    std::string s(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The line breaks keep neighbouring parts from running together. Date "80000", time 3600001, day
// "Mon" and resource "Room 1" give 80000, 3600001, MON and ROOM 1, each on its own line. Stored
// and planned slots both go through here, so their keys can be compared as text.
std::string slot_key(std::string_view date, std::int32_t time, std::string_view day,
                     std::string_view resource) {
    return folded(date) + '\n' + std::to_string(time) + '\n' + folded(day) + '\n' +
           folded(resource);
}

// Used for the key that is looked up as well as for the day that is written, so the two cannot
// differ.
std::string_view day_name(std::int32_t date) {
    return fmt::weekday_abbreviation(fmt::weekday_of(date));
}

// The unique keys already in the slots file under the names this plan writes, read in the
// order of DAT:RESOURCES so that only those names' slots are read.
std::optional<std::unordered_set<std::string>> taken_keys(db::File& dates, const SlotPlan& plan) {
    // A set, so that a name shared by many planned slots is scanned once.
    std::set<std::string> names;
    for (const PlannedSlot& s : plan.slots)
        names.insert(s.resource);
    std::unordered_set<std::string> taken;
    for (const std::string& name : names) {
        db::ScanSpec reading;
        reading.order = DAT_RESOURCES;
        // Equal inclusive bounds limit the scan to the slots of this one name.
        reading.low = db::KeyBound{{db::Value(name)}, true};
        reading.high = reading.low;
        dates.scan(reading, [&](const void* r, std::int64_t) {
            const auto* d = static_cast<const Dates*>(r);
            // The views take the whole width of each field, and slot_key drops the trailing
            // blanks.
            taken.insert(slot_key(std::string_view(d->date, sizeof d->date), d->time,
                                  std::string_view(d->day, sizeof d->day),
                                  std::string_view(d->resourcename, sizeof d->resourcename)));
            return true;
        });
        if (db::last_error().code != db::ErrorCode::None)
            return std::nullopt;
    }
    return taken;
}

// Puts the setup buffer back as it was before the posting, with the file's copy of it
// matching the stored record again after a rolled back write.
void restore_setup(db::File& setups, const Setups& saved, std::int64_t saved_position,
                   bool written) {
    // written tells whether the setup record itself had been written before the rollback. If so,
    // it is read again from its old position; with no old position, or when that read fails, the
    // saved copy is loaded instead.
    if (written) {
        if (saved_position == 0 || !setups.get_at(saved_position))
            setups.load(&saved, saved_position);
    }
    // Comes last because get_at fills the buffer with the stored record, which lacks changes the
    // operator made on the form but had not saved.
    std::memcpy(setups.record(), &saved, sizeof saved);
}

} // namespace

void clearpleasewait(ui::Window& form) {
    form.erase(notice_x, notice_y, 1, 1);
}

// setup refers to the live buffer, so stamps assigned to it show on the form and are what
// setups.add or setups.put stores. The ThreadOpen objects are declared before the transaction and
// are therefore destroyed after it, which keeps the files open until it has ended.
PostingResult postsetup(ui::Window& form, bool setup_is_new) {
    PostingResult result;
    db::File& dates = dates_file();
    db::File& setups = setups_file();
    db::File& holidays = holiday_file();
    Setups& setup = setups_record();

    show_status(form, "");
    // Only an N in post_this skips the posting; a blank goes on. The outcome stays at its default,
    // skipped.
    if (clipped(setup.post_this) == "N" || is_blank(setup.resourcename) ||
        !is_blank(setup.postedtodatefile)) {
        show_completed(form);
        return result;
    }

    const SetupPlanInput input = plan_input(setup);
    if (auto why = refuse_reason(input)) {
        ui::message(*why, refused_caption, ui::Icon::exclamation);
        result.outcome = PostingOutcome::refused;
        return result;
    }
    // Any answer other than Yes counts as declining.
    if (ui::message(confirm_text, confirm_caption, ui::Icon::question,
                    ui::buttons::yes | ui::buttons::no) != ui::buttons::yes) {
        result.outcome = PostingOutcome::declined;
        return result;
    }

    show_status(form, please_wait);
    // Common exit for failures. It works on result by reference, then returns a copy, so callers
    // can return its value directly. It undoes nothing, which suffices before the transaction;
    // later failures go through undo.
    auto give_up = [&](const Failure& f) {
        result.outcome = PostingOutcome::failed;
        show_status(form, "");
        report_failure(f);
        return result;
    };
    // The posting asks for the slots file alone, but goes on through a shared open (or the
    // thread's own) when other users have it.
    ThreadOpen dates_open(dates);
    if (!dates_open.open({db::OpenMode::exclusive(), db::OpenMode::shared()}))
        return give_up(failure_of(dates));
    ThreadOpen setups_open(setups);
    if (!setups_open.open({db::OpenMode::shared()}))
        return give_up(failure_of(setups));
    draw_notice(form);

    ThreadOpen holidays_open(holidays);
    // Denying writes is tried first so that the holidays stay still while they are read. The
    // status is not a reason to stop here: a missing file simply counts as no holidays.
    const db::Status holidays_status =
        holidays_open.open({db::OpenMode::deny_write(), db::OpenMode::read_only()});
    const auto holiday_dates =
        read_holidays(holidays, holidays_status.code == db::ErrorCode::FileNotFound);
    if (!holiday_dates)
        return give_up(failure_of(holidays));

    // The planner asks for each date through this callback: a name marks a holiday, nullopt an
    // ordinary day. The answers come from the map, so the file is not read again.
    const SlotPlan plan = plan_slots(input, [&](std::int32_t date) -> std::optional<std::string> {
        auto it = holiday_dates->find(date);
        if (it == holiday_dates->end())
            return std::nullopt;
        return it->second;
    });
    // Has to follow the planning, because the names to look up are taken from the planned slots.
    const auto taken = taken_keys(dates, plan);
    if (!taken)
        return give_up(failure_of(dates));

    // The slot records, each from a cleared record; those whose unique key is taken already
    // are left out, since a unique key must never hold duplicates.
    const std::string link = fmt::number_to_text(std::int64_t{fmt::today()}) +
                             fmt::number_to_text(std::int64_t{fmt::clock_time()});
    dates.clear_record();
    // A copy, not a reference: dates_record() is the live buffer, which the writing loop
    // overwrites.
    const Dates blank_slot = dates_record();
    // Holds pointers into plan.slots, so the plan must stay unchanged until the loop below has
    // ended.
    std::vector<const PlannedSlot*> writes;
    writes.reserve(plan.slots.size());
    for (const PlannedSlot& s : plan.slots) {
        // Built with assign_digits into 10 characters, just as the slot's date is written below,
        // so that the key matches the stored text.
        char date_text[10];
        assign_digits(date_text, s.date);
        if (taken->count(slot_key(std::string_view(date_text, sizeof date_text), s.time,
                                  day_name(s.date), s.resource)))
            ++result.clashes_left_out;
        else
            writes.push_back(&s);
    }
    // The planner has already dropped slots that clash with each other. With 3 keys taken in the
    // file and 2 clashes inside the plan, the total is 5.
    result.clashes_left_out += plan.clashes_within;
    if (result.clashes_left_out > 0)
        ui::message(duplicate_text, duplicate_caption, ui::Icon::question,
                    ui::buttons::yes | ui::buttons::no);

    // From here on nothing asks: the slots and the stamped setup go in one transaction.
    const Setups saved = setup;
    // Saved together with the buffer, before the first write, because restore_setup needs the
    // place where the record stood.
    const std::int64_t saved_position = setups.position();
    bool setup_written = false;
    db::Transaction transaction;
    // The order matters: roll back first, so that restore_setup reads the stored record as it was
    // before the posting, and report last. active() is tested because begin may be what failed.
    // The counts go back to zero as no slot remains.
    auto undo = [&](const Failure& f) {
        if (transaction.active())
            transaction.rollback();
        restore_setup(setups, saved, saved_position, setup_written);
        result.slots_written = 0;
        result.clashes_left_out = 0;
        return give_up(f);
    };
    if (!transaction.begin({&dates, &setups}))
        return undo(failure_of(dates));
    // The link is today's date number followed by the clock number: 80000 and 3600001 give
    // "800003600001". The same text goes into the setup and into each of its slots, which ties
    // them together.
    assign(setup.recordnumber, link);
    for (const PlannedSlot* s : writes) {
        Dates& slot = dates_record();
        // Starts from the cleared record so that the duration or holiday mark of the slot before
        // does not carry over.
        slot = blank_slot;
        assign_digits(slot.date, s->date);
        assign(slot.resourcename, s->resource);
        slot.time = s->time;
        assign(slot.day, day_name(s->date));
        assign(slot.setuprecnumber, link);
        if (s->kind == SlotKind::open)
            slot.duration = input.interval;
        if (s->kind == SlotKind::holiday)
            assign(slot.holiday, "Y");
        // One failed add, for instance because another station took the key since it was looked
        // up, gives up the whole posting.
        if (!dates.add())
            return undo(failure_of(dates));
        if (s->kind == SlotKind::holiday)
            blank(slot.holiday);
        ++result.slots_written;
    }

    setup.setupdate = fmt::today();
    setup.setuptime = fmt::clock_time();
    // This mark is what the check at the top finds, so posting the same setup again is skipped.
    assign(setup.postedtodatefile, "Y");
    assign(setup.setupby, shell::clipped(shell::OperatorRealName));
    const bool adding = setup_is_new;
    if (!(adding ? setups.add() : setups.put()))
        return undo(failure_of(setups));
    // Set only after the setup write succeeded, so that a failing commit makes undo refresh the
    // file's copy, while earlier failures restore the buffer alone.
    setup_written = true;
    if (!transaction.commit())
        return undo(failure_of(dates));

    result.outcome = PostingOutcome::posted;
    // Set only after the commit; after a failure the form must still treat a new setup as new.
    result.setup_added = adding;
    show_completed(form);
    return result;
}

} // namespace halvorin::booking
