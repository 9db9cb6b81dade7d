#include "booking/updateintdate.h"

#include "booking/slot_form.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/people.h"
#include "maintenance/reasons.h"
#include "maintenance/record_form.h"
#include "platform/classlib/drop_list.h"
#include "platform/classlib/drop_list_companion.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_resizer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace halvorin::booking {

namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;

namespace {

// What choosing a person copies into the slot, in this order.
constexpr std::pair<const char*, const char*> person_pairs[] = {
    {"PEO:LASTNAME", "DAT:LASTNAME"},
    {"PEO:FIRSTNAME", "DAT:FIRSTNAME"},
    {"PEO:MIDDLEINITIAL", "DAT:MIDDLEINIT"},
    {"PEO:IDNUMBER", "DAT:IDNUM"},
    {"PEO:DAYPHONE", "DAT:DAYPHONE"},
    {"PEO:EVEPHONE", "DAT:EVEPHONE"},
    {"PEO:DATELASTAPPOINTMENT", "DAT:LASTDATE"},
    {"PEO:RESOURCEUSED", "DAT:RESOURCEUSED"},
    {"PEO:ADDRESS1", "DAT:ADDRESS1"},
    {"PEO:ADDRESS2", "DAT:ADDRESS2"},
    {"PEO:CITY", "DAT:CITY"},
    {"PEO:STATE", "DAT:STATE"},
    {"PEO:ZIPCODE", "DAT:ZIPCODE"},
    {"PEO:SALUTATION", "DAT:SALUTATION"},
    {"PEO:SSNUM", "DAT:SSNUM"},
    {"PEO:NOTES", "DAT:MEMO"},
};

// The last-name combo edits the form's own copy of the name: the people buffer belongs to
// every thread, and the slot's own last name is what an opened slot shows.
struct LastNameText {
    char text[25];
};

ui::WindowDesc form_description(data::Dates& s, data::Reasons& r, LastNameText& last) {
    using ui::Variable;
    ui::WindowDesc d = maintenance::child_window(booking_form::title, "", 376, 220);
    d.icon = "Clkcal.ico";
    constexpr int px = 10, ex = 66, rpx = 190, rex = 240;
    auto row = [](int n) { return 22 + 13 * n; };
    d.controls = {
        ui::sheet(
            {ui::tab(
                "General",
                {
                    ui::prompt("Reason:").at_(px, row(0) + 1, 50, 10),
                    ui::drop_combo("@s30", {ui::column("Reason", 120, "@s30"),
                                            ui::column("Description", 1020, "@s255")})
                        .at_(ex, row(0), 120, 11)
                        .drop_(5)
                        .use_(Variable::text(r.reason)),
                    ui::prompt("Last Name:").at_(px, row(1) + 1, 50, 10),
                    ui::drop_combo("@s25", {ui::column("LASTNAME", 100, "@s25")})
                        .at_(ex, row(1), 120, 11)
                        .drop_(5)
                        .use_(Variable::text(last.text)),
                    ui::prompt(" &First Name:").at_(px, row(2) + 1, 50, 10),
                    ui::entry("@s37").at_(ex, row(2), 120, 11).use_(Variable::text(s.firstname)),
                    ui::prompt(" Middle Init:").at_(px, row(3) + 1, 50, 10),
                    ui::entry("@s1")
                        .at_(ex, row(3), 14, 11)
                        .upper_()
                        .use_(Variable::text(s.middleinit)),
                    ui::prompt("Salutation:").at_(px, row(4) + 1, 50, 10),
                    ui::entry("@s20").at_(ex, row(4), 80, 11).use_(Variable::text(s.salutation)),
                    ui::prompt("Company Name:").at_(px, row(5) + 1, 54, 10),
                    ui::entry("@s35").at_(ex, row(5), 120, 11).use_(Variable::text(s.companyname)),
                    ui::prompt("Title:").at_(px, row(6) + 1, 50, 10),
                    ui::entry("@s20").at_(ex, row(6), 80, 11).use_(Variable::text(s.title)),
                    ui::prompt("Address1:").at_(px, row(7) + 1, 50, 10),
                    ui::entry("@s35").at_(ex, row(7), 120, 11).use_(Variable::text(s.address1)),
                    ui::prompt("Address2:").at_(px, row(8) + 1, 50, 10),
                    ui::entry("@s35").at_(ex, row(8), 120, 11).use_(Variable::text(s.address2)),
                    ui::prompt("City:").at_(px, row(9) + 1, 50, 10),
                    ui::entry("@s25").at_(ex, row(9), 100, 11).use_(Variable::text(s.city)),
                    ui::prompt("State:").at_(px, row(10) + 1, 50, 10),
                    ui::entry("@s2").at_(ex, row(10), 16, 11).use_(Variable::text(s.state)),
                    ui::prompt("Zipcode:").at_(px, row(11) + 1, 50, 10),
                    ui::entry("@s10").at_(ex, row(11), 50, 11).use_(Variable::text(s.zipcode)),
                    ui::prompt("Day Phone:").at_(rpx, row(0) + 1, 48, 10),
                    ui::entry("@P(###)###-####P")
                        .at_(rex, row(0), 64, 11)
                        .use_(Variable::text(s.dayphone)),
                    ui::prompt("Eve Phone:").at_(rpx, row(1) + 1, 48, 10),
                    ui::entry("@P(###)###-####P")
                        .at_(rex, row(1), 64, 11)
                        .use_(Variable::text(s.evephone)),
                    ui::prompt("Fax Number:").at_(rpx, row(2) + 1, 48, 10),
                    ui::entry("@p(###) ###-####p")
                        .at_(rex, row(2), 64, 11)
                        .use_(Variable::text(s.faxnumber)),
                    ui::prompt("&Acct Num:").at_(rpx, row(3) + 1, 48, 10),
                    ui::entry("@s14")
                        .at_(rex, row(3), 64, 11)
                        .upper_()
                        .use_(Variable::text(s.acctnum)),
                    ui::prompt("&SS#:").at_(rpx, row(4) + 1, 48, 10),
                    ui::entry("@p###-##-####p")
                        .at_(rex, row(4), 56, 11)
                        .use_(Variable::text(s.ssnum)),
                    ui::prompt("&Date:").at_(rpx, row(5) + 1, 48, 10),
                    ui::entry("@d2")
                        .at_(rex, row(5), 50, 11)
                        .read_only_()
                        .hint_("This field cannot be changed.")
                        .use_(Variable::text(s.date)),
                    ui::entry("@s3")
                        .at_(rex + 54, row(5), 22, 11)
                        .read_only_()
                        .use_(Variable::text(s.day)),
                    ui::prompt("Memo:").at_(rpx, row(9) + 1, 48, 10),
                    ui::text_box()
                        .at_(rex, row(9), 124, 36)
                        .hint_("Add comments or memos as needed.")
                        .use_(Variable::text(s.memo)),
                    ui::prompt("&Time:").at_(rpx, row(6) + 1, 48, 10),
                    ui::entry("@t03")
                        .at_(rex, row(6), 40, 11)
                        .read_only_()
                        .use_(Variable::number(s.time)),
                    ui::prompt("For:").at_(rex + 46, row(6) + 1, 16, 10),
                    ui::entry("@T1")
                        .at_(rex + 62, row(6), 30, 11)
                        .use_(Variable::number(s.duration)),
                    ui::prompt("&Resource:").at_(rpx, row(7) + 1, 48, 10),
                    ui::entry("@s30")
                        .at_(rex, row(7), 124, 11)
                        .read_only_()
                        .use_(Variable::text(s.resourcename)),
                })})
            .at_(4, 4, 368, 176),
        ui::button("OK").at_(228, 186, 44, 14).default_(),
        ui::button("Cancel").at_(276, 186, 44, 14),
        ui::button("Help").at_(324, 186, 44, 14),
        ui::prompt("Last Appt:").at_(6, 189, 38, 10),
        ui::entry("@d2").at_(44, 188, 48, 11).read_only_().use_(Variable::number(s.lastdate)),
        ui::prompt("Resource").at_(98, 189, 34, 10),
        ui::entry("@s30").at_(132, 188, 90, 11).read_only_().use_(Variable::text(s.resourceused)),
    };
    return d;
}

// A combo of the form: a cancelled add form leaves its entry empty and selected again; the
// person combo chooses the slot's own person when its list is first loaded.
class FormCombo : public cl::DropListCompanion {
public:
    FormCombo(cl::DropCombo& combo, int add_form, std::function<void()> first_load = {})
        : DropListCompanion(combo, add_form)
        , combo_(combo)
        , first_load_(std::move(first_load)) {}

    void after_open(cl::WindowController& controller) override {
        // The base call goes first: first_load searches the combo's rows, which must be loaded by
        // then.
        DropListCompanion::after_open(controller);
        if (first_load_) {
            first_load_();
        }
    }
    Level take_event(cl::WindowController& controller, const ui::Event& event) override {
        // The flag is raised by call_form when the base class opens the add form while handling
        // this event. It is cleared first and taken back afterwards, so a cancelled form resets
        // the entry once and an earlier result cannot leak into this event.
        add_cancelled_ = false;
        Level l = DropListCompanion::take_event(controller, event);
        if (std::exchange(add_cancelled_, false)) {
            ui::Window& w = combo_.window();
            w.set_edit_text(combo_.control(), "");
            w.update(combo_.control()); // the bound text too, or a refresh would bring it back
            w.select(combo_.control());
        }
        return l;
    }
    // An answer other than completed counts as cancelled, including no answer at all. The response
    // is passed on unchanged; the entry is reset later in take_event, after the base class has
    // finished with the event.
    int call_form(int number, int request) override {
        int r = DropListCompanion::call_form(number, request);
        add_cancelled_ = r != cl::responses::completed;
        return r;
    }

private:
    cl::DropCombo& combo_;
    std::function<void()> first_load_;
    bool add_cancelled_ = false;
};

class BookingForm : public cl::WindowController {
public:
    BookingForm(ui::Window& window, cl::WindowResizer& resizer, FormCombo& person,
                FormCombo& reason)
        : WindowController(window, booking_form::procedure)
        , resizer_(resizer)
        , person_(person)
        , reason_(reason) {}

    Level setup() override {
        using namespace booking_form;
        first_field = reason_combo;
        add_update_file(*data::DatesAccess);
        history_key = ui::keys::ctrl + ui::keys::apostrophe;
        add_history_fields({firstname_entry, middleinit_entry, companyname_entry, title_entry,
                            faxnumber_entry, acctnum_entry, ssnum_entry, date_entry, day_entry,
                            memo_box, time_entry, duration_entry, resource_entry, lastdate_entry,
                            resourceused_entry});
        add_close_button(cancel_button, cl::responses::cancelled);
        use_file(*data::DatesRelations);
        use_file(*data::PeopleRelations);
        use_file(*data::ReasonsRelations);
        set_primary(*data::DatesRelations, ok_button);
        cancel_action = 0;
        // The numbers are the add_form values Updateintdate gives the two combos, and call_form
        // below lets just these two through.
        add_form(1, maintenance::UpdatePeople);
        add_form(2, maintenance::UpdateKeywords);
        add_companion(resizer_);
        add_companion(person_);
        add_companion(reason_);
        return WindowController::setup();
    }

    // Keeps a copy of the record and its file position once the base class has prepared a change,
    // before the operator can edit the buffer. changed_since_read later needs these original
    // bytes. For an insert nothing is kept and read_position_ stays 0.
    Level prepare_request() override {
        Level l = WindowController::prepare_request();
        if (l == Level::benign && request == cl::requests::change) {
            db::File& f = data::dates_file();
            const auto* p = static_cast<const char*>(f.record());
            read_.assign(p, p + f.layout().record_size());
            read_position_ = f.position();
        }
        return l;
    }

    Level run_events() override {
        action_ = request == cl::requests::insert ? "Adding an appointment record" : "";
        window().set_title(action_);
        return WindowController::run_events();
    }

    std::uint8_t call_form(int number, std::uint8_t form_request) override {
        // A form number other than the two registered ones opens nothing and answers with the
        // response already in the request state.
        if (number != 1 && number != 2) {
            return cl::request_state().response;
        }
        return WindowController::call_form(number, form_request);
    }

    Level on_selected(int control) override {
        Level l = WindowController::on_selected(control);
        data::Dates& slot = data::dates_record();
        if (control == booking_form::memo_box) {
            maintenance::stamp_blank_memo(window(), slot.memo);
        }
        if (control == booking_form::duration_entry) {
            previous_duration_ = slot.duration;
        }
        return l;
    }

    Level on_accepted(int control) override {
        Level l = WindowController::on_accepted(control);
        if (control == booking_form::help_button) {
            ui::show_help(window().help_topic());
            return Level::notice;
        }
        // Inside a completion pass, or once the form has completed, the stamp is not repeated
        // here; on_completed has its own call. refresh follows because the stamp changes the
        // record behind the window.
        if (control == booking_form::ok_button && !in_completion_pass() && !completed()) {
            // Before the pass accepts the controls.
            stampbooking();
            refresh();
        }
        // A warning and no refusal: the longer duration stays. Going from 180001 to 360001 shows
        // it; a shorter duration, or one that was 0 before, does not.
        if (control == booking_form::duration_entry && previous_duration_ > 0 &&
            data::dates_record().duration > previous_duration_) {
            ui::message(booking_form::increased_text, booking_form::increased_caption);
        }
        return l;
    }

    Level on_completed() override {
        if (request == cl::requests::change || request == cl::requests::insert) {
            // The toolbar's navigation buttons complete without OK: they book all the same.
            stampbooking();
        }
        const SlotSinceRead since =
            request == cl::requests::change ? slot_since_read() : SlotSinceRead::as_read;
        if (since != SlotSinceRead::as_read) {
            const db::LastError& e = db::last_error();
            if (e.code != db::ErrorCode::None) {
                // Not known to be changed: the slot could not be read to tell.
                cl::ErrorFill fill = cl::read_failure_fill(e);
                fill.file = data::DatesAccess->name();
                errors->report(cl::MessageId::retrieval_failed, fill);
                return Level::notice;
            }
            cl::ErrorFill fill;
            fill.file = data::DatesAccess->name();
            errors->report(since == SlotSinceRead::gone ? cl::MessageId::deleted_elsewhere
                                                        : cl::MessageId::changed_elsewhere,
                           fill);
            return Level::notice;
        }
        return WindowController::on_completed();
    }

private:
    // Whether the stored slot is still the one this form read, or was booked or changed by
    // another thread or station, or deleted: this form never writes over another's change.
    enum class SlotSinceRead { as_read, changed, gone };
    SlotSinceRead slot_since_read() {
        if (read_position_ == 0) {
            return SlotSinceRead::as_read;
        }
        db::File& f = data::dates_file();
        std::optional<std::vector<char>> stored;
        db::ScanSpec reading;
        reading.from = db::Anchor{{}, read_position_, true};
        reading.limit = 1;
        f.scan(reading, [&](const void* r, std::int64_t position) {
            if (position == read_position_) {
                const auto* p = static_cast<const char*>(r);
                stored.emplace(p, p + f.layout().record_size());
            }
            return false;
        });
        if (!stored) {
            return SlotSinceRead::gone;
        }
        return f.layout().same_record(stored->data(), read_.data()) ? SlotSinceRead::as_read
                                                                    : SlotSinceRead::changed;
    }

    cl::WindowResizer& resizer_;
    FormCombo& person_;
    FormCombo& reason_;
    std::string action_;
    std::int32_t previous_duration_ = 0;
    std::vector<char> read_;
    std::int64_t read_position_ = 0;
};

} // namespace

void register_booking_form() {
    shell::register_procedure(booking_form::procedure, Updateintdate);
}

// Works on the buffer alone; writing the record is left to the caller. A blank last name means
// nobody was booked, and then nothing in the slot is touched.
void stampbooking() {
    data::Dates& slot = data::dates_record();
    if (data::is_blank(slot.lastname)) {
        return;
    }
    data::assign(slot.booked, "Y");
    // A second stamp finds the link already parked and must not park the blank over it.
    if (!data::is_blank(slot.setuprecnumber)) {
        // The copy length is the size of holdnumber, so setuprecnumber must be at least as long.
        std::memcpy(slot.holdnumber, slot.setuprecnumber, sizeof slot.holdnumber);
        data::blank(slot.setuprecnumber);
    }
    data::assign(slot.opid, shell::clipped(shell::OperatorRealName));
}

void Updateintdate() {
    using namespace booking_form;
    data::Dates& slot = data::dates_record();
    LastNameText last;
    data::assign(last.text, data::clipped(slot.lastname));
    const ui::WindowDesc description = form_description(slot, data::reasons_record(), last);
    ui::Window window(description);
    cl::WindowResizer resizer(description);

    cl::DropCombo person(window, lastname_combo, data::people_file(), "PEO:LASTNAME");
    person.set_order(views::Order{data::PEO_LASTNAMEKEY, {}});
    person.set_filter("peo:lastname > ''");
    person.add_column("PEO:LASTNAME");
    for (const auto& [from, to] : person_pairs) {
        person.add_pair(from, data::dates_file(), to);
    }
    FormCombo person_companion(person, 1, [&] {
        if (int row = row_of_slot_person(person, slot, by_id_and_names);
            row >= 0 && person.choose(row)) {
            window.display();
        }
    });

    cl::DropCombo reason(window, reason_combo, data::reasons_file(), "KEY:REASON");
    reason.set_order(views::Order{data::KEY_REASON_KEY, {}});
    reason.add_column("KEY:REASON");
    reason.add_column("KEY:DESCRIPTION");
    reason.add_pair("KEY:REASON", data::dates_file(), "DAT:REASON");
    reason.set_initial("KEY:REASON", data::dates_file(), "DAT:REASON");
    FormCombo reason_companion(reason, 2);

    BookingForm form(window, resizer, person_companion, reason_companion);
    cl::FormToolbarTarget toolbar(form, help_button, false);
    form.toolbar().add_target(toolbar);
    form.run();
}

} // namespace halvorin::booking
