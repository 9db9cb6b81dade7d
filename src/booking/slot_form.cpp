/*
 * Runs the form for a single slot, in the variant that a SlotFormKind describes. run_slot_form
 * binds the window to the thread's slots and people buffers, attaches the drop lists for person
 * and reason, and hands control to SlotForm until the window closes. Choosing a person copies
 * fields from the people buffer into the slot; on completion of an insert or change the slot is
 * kept in a SlotFieldHistory, from which single fields can be recalled in a later opening. The
 * caller must have the slot in the buffer beforehand.
 */
#include "booking/slot_form.h"

#include "booking/updateintdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/record_form.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_resizer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace halvorin::booking {

namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
using cl::Level;

// --- the slot's own person -------------------------------------------------------------------

int row_of_slot_person(const cl::DropList& list, const data::Dates& slot, PersonMatch match) {
    // Finds the row by last name and uses the other fields only to choose between namesakes.
    // Returns a row counted from 0, or -1 when the slot has no last name or no row shares it.
    const std::string_view last = data::clipped(slot.lastname);
    if (last.empty()) {
        return -1;
    }
    int best = -1;
    int best_score = -1;
    const auto& rows = list.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Zeroed first and filled with no more bytes than the row holds, so a shorter row leaves
        // its remaining fields empty.
        data::People p{};
        std::memcpy(&p, rows[i].data(), std::min(sizeof p, rows[i].record.size()));
        if (!db::equal_nocase(data::clipped(p.lastname), last)) {
            continue;
        }
        // Suppose the weights were 4 for the ID number, 2 for the first name and 1 for the
        // initial: a row that matches only the ID number scores 4 and beats a namesake with the
        // same first name and initial, who scores 3.
        int score = 0;
        // Without the test for blank, a slot without an ID number would match each person who has
        // none either.
        if (!data::is_blank(slot.idnum) &&
            db::equal_nocase(data::clipped(p.idnumber), data::clipped(slot.idnum))) {
            score += match.idnumber;
        }
        if (db::equal_nocase(data::clipped(p.firstname), data::clipped(slot.firstname))) {
            score += match.firstname;
        }
        if (db::equal_nocase(data::clipped(p.middleinitial), data::clipped(slot.middleinit))) {
            score += match.middleinitial;
        }
        // best_score starts at -1, so a row that shares nothing but the last name, with score 0,
        // is still accepted. Strictly greater means that the first of several equal rows is kept.
        if (score > best_score) {
            best = static_cast<int>(i);
            best_score = score;
        }
    }
    return best;
}

// --- FormList --------------------------------------------------------------------------------

FormList::FormList(cl::DropList& list, std::function<void()> first_load)
    : DropListCompanion(list)
    , list_(list)
    , first_load_(std::move(first_load)) {}

void FormList::after_open(cl::WindowController& controller) {
    // The base class goes first because first_load_ works with the rows and the current choice of
    // the list.
    DropListCompanion::after_open(controller);
    first_load_();
}

Level FormList::take_event(cl::WindowController& controller, const ui::Event& event) {
    // While the form completes, its controls are accepted once more. Returning before the base
    // class sees the event keeps that from choosing a row again and copying it over what the
    // operator entered.
    if (controller.in_completion_pass()) {
        return Level::benign;
    }
    return DropListCompanion::take_event(controller, event);
}

// shown_ is the file position of a person who is displayed but not chosen, 0 for nobody. Looking
// the row up by position rather than by name finds the right one among people who share a last
// name. A row that was really chosen takes precedence, and the base class runs first so that the
// selection made here stands.
void FormList::refresh(cl::WindowController& controller) {
    DropListCompanion::refresh(controller);
    if (list_.chosen() >= 0 || shown_ == 0) {
        return;
    }
    const auto& rows = list_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].position == shown_) {
            // Rows count from 0 but selections from 1, so row 3 is selected as 4.
            controller.window().set_selection(list_.control(), static_cast<int>(i) + 1);
        }
    }
}

// --- SlotFieldHistory ------------------------------------------------------------------------

void SlotFieldHistory::start() {
    // Called at each opening, but only the first makes the record. It must come before take, which
    // copies as many bytes as record_ holds and so would keep nothing while it is empty. A recall
    // before the first completed form gives the cleared values.
    std::lock_guard<std::mutex> guard(lock_);
    if (record_.empty()) {
        record_.resize(data::dates_layout().record_size());
        data::dates_layout().clear(record_.data());
    }
}

void SlotFieldHistory::take() {
    // The history is shared by all forms of its kind, which may run on different threads, hence
    // the lock. The live buffer belongs to the calling thread and needs none.
    std::lock_guard<std::mutex> guard(lock_);
    const auto* p = static_cast<const char*>(data::dates_file().record());
    std::copy(p, p + record_.size(), record_.begin());
}

// Brings back one field by way of the screen. The whole remembered record is put into the live
// buffer for a moment, the control displays its field from there, and the buffer is restored;
// update then moves just that control's text into the slot. If the history holds another date and
// another reason, recalling the date leaves the reason alone. Returns false for a control that is
// not in the list, with nothing touched.
bool SlotFieldHistory::recall(ui::Window& window, std::span<const int> recalled, int control) {
    if (std::find(recalled.begin(), recalled.end(), control) == recalled.end()) {
        return false;
    }
    platform::db::File& f = data::dates_file();
    auto* live = static_cast<char*>(f.record());
    // A copy of the current entries, without which recalling one field would replace all the
    // others.
    std::vector<char> now(live, live + f.layout().record_size());
    {
        // The lock covers only the copy, so it is not held during the window calls.
        std::lock_guard<std::mutex> guard(lock_);
        std::copy(record_.begin(), record_.end(), live);
    }
    window.display(control);
    // Has to stand between display and update: earlier, the control would show the current value;
    // later, the restore would wipe out the recalled one.
    std::copy(now.begin(), now.end(), live);
    window.update(control);
    window.display(control);
    return true;
}

// The controls are bound directly to the fields of s and p, so both must outlive the window made
// from this description, and a change to either buffer shows only after a redisplay.
ui::WindowDesc slot_form_description(data::Dates& s, data::People& p, const SlotFormLook& look) {
    using ui::Align;
    using ui::Variable;
    ui::WindowDesc d = maintenance::child_window(look.title, look.help_topic, 376, 222);
    d.icon = "Clkcal.ico";
    // Left edges of prompts and entries: px and ex for the left half, rpx and rex for the right.
    constexpr int px = 10, ex = 62, rpx = 190, rex = 240;
    // Lines are 13 units apart from 22 down: row(0) is 22 and row(11) is 165.
    auto row = [](int n) { return 22 + 13 * n; };
    std::vector<ui::ControlDesc> general = {
        ui::prompt("&Date:").at_(rpx, row(0) + 1, 48, 10),
        ui::entry("@d2").at_(rex, row(0), 50, 11).align_(Align::right).use_(Variable::text(s.date)),
        ui::entry("@s3").at_(rex + 54, row(0), 22, 11).use_(Variable::text(s.day)),
        ui::prompt("&Time:").at_(rpx, row(1) + 1, 48, 10),
        ui::entry("@t03")
            .at_(rex, row(1), 40, 11)
            .align_(Align::right)
            .use_(Variable::number(s.time)),
    };
    // These two controls shift the numbers of all that follow. With them the resource prompt is
    // control 10, as in master_form; without them it would be 8. That is why each kind brings its
    // own control numbers.
    if (look.with_duration) {
        general.insert(
            general.end(),
            {
                ui::prompt("For:").at_(rex + 46, row(1) + 1, 16, 10),
                ui::entry("@T1").at_(rex + 62, row(1), 30, 11).use_(Variable::number(s.duration)),
            });
    }
    // Last name, salutation, address and phones are bound to the people buffer, while first name,
    // initial, account, SS number and memo belong to the slot. The former therefore show whoever
    // is loaded in the people buffer, which has to be loaded or cleared to suit the slot.
    general.insert(
        general.end(),
        {
            ui::prompt("&Resource:").at_(rpx, row(2) + 1, 48, 10),
            ui::entry("@s30").at_(rex, row(2), 124, 11).use_(Variable::text(s.resourcename)),
            ui::prompt("Reason:").at_(px, row(0) + 1, 50, 10),
            ui::drop_list({ui::column(" Reason", 120, "@s30")})
                .at_(ex, row(0), 120, 11)
                .drop_(5)
                .use_(Variable::text(s.reason)),
            ui::prompt("Last Name:").at_(px, row(1) + 1, 50, 10),
            ui::drop_list(
                {ui::column(" LASTNAME", 100, "@s25"), ui::column("", 56, "@s14").hidden_()})
                .at_(ex, row(1), 120, 11)
                .drop_(look.person_rows)
                .use_(Variable::text(p.lastname)),
            ui::prompt(" &First Name:").at_(px, row(2) + 1, 50, 10),
            ui::entry("@s37")
                .at_(ex, row(2), 120, 11)
                .capitalise_()
                .use_(Variable::text(s.firstname)),
            ui::prompt(" Middle Init:").at_(px, row(3) + 1, 50, 10),
            ui::entry("@s1").at_(ex, row(3), 14, 11).upper_().use_(Variable::text(s.middleinit)),
            ui::prompt("Salutation:").at_(px, row(4) + 1, 50, 10),
            ui::entry("@s20").at_(ex, row(4), 80, 11).use_(Variable::text(p.salutation)),
            ui::prompt("Address1:").at_(px, row(5) + 1, 50, 10),
            ui::entry("@s35").at_(ex, row(5), 120, 11).use_(Variable::text(p.address1)),
            ui::prompt("Address2:").at_(px, row(6) + 1, 50, 10),
            ui::entry("@s35").at_(ex, row(6), 120, 11).use_(Variable::text(p.address2)),
            ui::prompt("City:").at_(px, row(7) + 1, 50, 10),
            ui::entry("@s25").at_(ex, row(7), 100, 11).use_(Variable::text(p.city)),
            ui::prompt("State:").at_(px, row(8) + 1, 50, 10),
            ui::entry("@s2").at_(ex, row(8), 16, 11).use_(Variable::text(p.state)),
            ui::prompt("Zipcode:").at_(px, row(9) + 1, 50, 10),
            ui::entry("@s10").at_(ex, row(9), 50, 11).use_(Variable::text(p.zipcode)),
            ui::prompt("Day Phone:").at_(px, row(10) + 1, 50, 10),
            ui::entry("@P(###)###-####P").at_(ex, row(10), 64, 11).use_(Variable::text(p.dayphone)),
            ui::prompt("Eve Phone:").at_(px, row(11) + 1, 50, 10),
            ui::entry("@P(###)###-####P").at_(ex, row(11), 64, 11).use_(Variable::text(p.evephone)),
            ui::prompt("Last Appt:").at_(rpx, row(3) + 1, 48, 10),
            ui::entry("@d2")
                .at_(rex, row(3), 50, 11)
                .align_(Align::right)
                .read_only_()
                .use_(Variable::number(s.lastdate)),
            ui::prompt("&Acct Num:").at_(rpx, row(4) + 1, 48, 10),
            ui::entry("@s14").at_(rex, row(4), 64, 11).upper_().use_(Variable::text(s.acctnum)),
            ui::prompt("&SS#:").at_(rpx, row(5) + 1, 48, 10),
            ui::entry("@p###-##-####p")
                .at_(rex, row(5), 56, 11)
                .align_(Align::right)
                .use_(Variable::text(s.ssnum)),
            ui::prompt("Resource").at_(rpx, row(6) + 1, 48, 10),
            ui::entry("@s30")
                .at_(rex, row(6), 124, 11)
                .read_only_()
                .capitalise_()
                .overwrite_()
                .use_(Variable::text(s.resourceused)),
            ui::prompt("Memo:").at_(rpx, row(7) + 1, 48, 10),
            ui::text_box().at_(rex, row(7), 124, 50).use_(Variable::text(s.memo)),
        });
    d.controls = {
        ui::sheet({ui::tab("General", std::move(general))}).at_(4, 4, 368, 190),
        ui::button("OK").at_(228, 202, 44, 14).default_(),
        ui::button("Cancel").at_(276, 202, 44, 14),
        ui::button("Help").at_(324, 202, 44, 14),
    };
    return d;
}

// --- the form --------------------------------------------------------------------------------

namespace {

// What choosing a person copies into the slot in both forms, before the hold copies.
constexpr std::pair<const char*, const char*> first_person_copies[] = {
    {"PEO:LASTNAME", "DAT:LASTNAME"},         {"PEO:FIRSTNAME", "DAT:FIRSTNAME"},
    {"PEO:MIDDLEINITIAL", "DAT:MIDDLEINIT"},  {"PEO:DAYPHONE", "DAT:DAYPHONE"},
    {"PEO:EVEPHONE", "DAT:EVEPHONE"},         {"PEO:DATELASTAPPOINTMENT", "DAT:LASTDATE"},
    {"PEO:RESOURCEUSED", "DAT:RESOURCEUSED"},
};

class SlotForm : public cl::WindowController {
public:
    // Keeps references only. run_slot_form owns the objects and declares them before the form, so
    // they outlast it.
    SlotForm(ui::Window& window, const SlotFormKind& kind, cl::WindowResizer& resizer,
             FormList& person, FormList& reason)
        : WindowController(window, kind.look.help_topic)
        , kind_(kind)
        , resizer_(resizer)
        , person_(person)
        , reason_(reason) {}

    Level setup() override {
        const SlotFormKind::Controls& c = kind_.controls;
        first_field = c.date_entry;
        add_update_file(*data::DatesAccess);
        history_key = ui::keys::ctrl + ui::keys::apostrophe;
        add_history_fields(std::vector<int>(kind_.recalled.begin(), kind_.recalled.end()));
        add_close_button(c.cancel_button, cl::responses::cancelled);
        use_file(*data::DatesRelations);
        use_file(*data::PeopleRelations);
        use_file(*data::ReasonsRelations);
        set_primary(*data::DatesRelations, c.ok_button);
        // Prepares the history before an event can ask for a recall or a completion can store into
        // it.
        kind_.history->start();
        add_companion(resizer_);
        add_companion(person_);
        add_companion(reason_);
        // The base class comes last, when files, buttons and companions have all been registered.
        return WindowController::setup();
    }

    Level run_events() override {
        window().set_title(request == cl::requests::insert ? kind_.insert_title : "");
        return WindowController::run_events();
    }

    Level on_accepted(int control) override {
        Level l = WindowController::on_accepted(control);
        if (control == kind_.controls.help_button) {
            ui::show_help(window().help_topic());
            return Level::notice;
        }
        // Limited to the operator's own press of OK: the completion pass accepts the button again,
        // and a form that is already complete needs no stamp here.
        if (control == kind_.controls.ok_button && !in_completion_pass() && !completed()) {
            // Before the pass accepts the controls.
            stampbooking();
            // Brings what the stamp changed in the buffers to the screen.
            refresh();
        }
        return l;
    }

    Level on_completed() override {
        // A delete is neither stamped nor remembered.
        if (request == cl::requests::insert || request == cl::requests::change) {
            if (kind_.toolbar) {
                // The toolbar's navigation buttons complete without OK: they book all the
                // same. A second stamp keeps the parked link.
                stampbooking();
            }
            // Taken after the stamp, so the history holds the slot as booked, and before the base
            // class finishes the request, while the buffer still holds the entries.
            kind_.history->take();
        }
        return WindowController::on_completed();
    }

    Level recall_field(int control) override {
        // Notice tells the caller that the field was recalled; benign leaves the key without
        // effect here.
        return kind_.history->recall(window(), kind_.recalled, control) ? Level::notice
                                                                        : Level::benign;
    }

private:
    const SlotFormKind& kind_;
    cl::WindowResizer& resizer_;
    FormList& person_;
    FormList& reason_;
};

} // namespace

// The declarations run from what is used to what uses it: window, lists, companions, form, toolbar
// target. They are destroyed in reverse, so nothing outlives what it refers to.
void run_slot_form(const SlotFormKind& kind) {
    const SlotFormKind::Controls& c = kind.controls;
    data::Dates& slot = data::dates_record();
    const ui::WindowDesc description =
        slot_form_description(slot, data::people_record(), kind.look);
    ui::Window window(description);
    cl::WindowResizer resizer(description);

    cl::DropList person(window, c.lastname_list, data::people_file());
    person.add_column("PEO:LASTNAME");
    // Fills the second column of the drop list, which is hidden.
    person.add_column("PEO:IDNUMBER");
    for (const auto& [from, to] : first_person_copies) {
        person.add_pair(from, data::dates_file(), to);
    }
    // The target here is the people file's own buffer, not the slot, so these two values stay with
    // the person's record.
    person.add_pair("PEO:DATELASTAPPOINTMENT", data::people_file(), "PEO:HOLDDLA");
    person.add_pair("PEO:RESOURCEUSED", data::people_file(), "PEO:HOLDRES");
    for (const auto& [from, to] : kind.person_copies) {
        person.add_pair(from, data::dates_file(), to);
    }
    // The lambda names person_companion, which is still being constructed at this point. That
    // works because it is only stored here and first runs in after_open, once form.run() has
    // opened the window.
    FormList person_companion(person, [&] {
        const int row = row_of_slot_person(person, slot, kind.match);
        if (kind.copies_on_open) {
            // choose runs the copies of all the pairs above, so here the slot takes over the
            // person's current data on opening.
            if (row < 0 || !person.choose(row)) {
                // Nobody's address is shown on a slot whose person is not in the file.
                data::people_file().clear_record();
            }
            window.display();
            // Showing the name would pick the first row that holds it.
            window.set_selection(c.lastname_list, person.chosen() + 1);
            return;
        }
        // Shown without copying anyone over the slot's data: only a row the operator
        // chooses is copied.
        if (row < 0 || !data::people_file().get_at(person.rows()[row].position)) {
            data::people_file().clear_record();
        } else {
            // Remembers the position, so that FormList::refresh can select this person again after
            // later redisplays, although nobody was chosen.
            person_companion.show_position(person.rows()[row].position);
        }
        window.display();
        window.set_selection(c.lastname_list, row + 1);
    });

    cl::DropList reason(window, c.reason_list, data::reasons_file());
    reason.add_column("KEY:REASON");
    reason.add_pair("KEY:REASON", data::dates_file(), "DAT:REASON");
    // Lets the list start from the reason the slot already has; the pair above works the other
    // way, from a chosen row into the slot.
    reason.set_initial("KEY:REASON", data::dates_file(), "DAT:REASON");
    FormList reason_companion(reason, [&] {
        // Otherwise shown, not copied: the slot keeps its own reason text until a row is
        // chosen.
        if (kind.copies_on_open && reason.chosen() >= 0) {
            // Choosing the row that is already current makes its copy take place, which the
            // initial choice alone does not rely on.
            reason.choose(reason.chosen());
        }
        // The person list already shows its own choice.
        window.display(c.reason_list);
        window.set_selection(c.reason_list, reason.chosen() + 1);
    });

    SlotForm form(window, kind, resizer, person_companion, reason_companion);
    // Declared after the form because the target refers to it and must be destroyed first. It
    // stays empty for kinds without toolbar.
    std::optional<cl::FormToolbarTarget> toolbar;
    if (kind.toolbar) {
        toolbar.emplace(form, c.help_button, true);
        form.toolbar().add_target(*toolbar);
    }
    form.run();
}

} // namespace halvorin::booking
