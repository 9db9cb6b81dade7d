/*
 * Runs one window procedure from set-up through its event loop to teardown, and carries a form's
 * record through insert, change or delete. execute() calls setup(), run_events() and teardown();
 * teardown also runs after a set-up that stopped early, so flags and lists record how far set-up
 * got. An accepted OK button only raises a flag during dispatch, and handle_event starts the
 * completion pass once the handlers have returned. shown_ keeps the identity of the record the
 * form stands for, and copy_ the bytes that later edits are compared with.
 */
#include "platform/classlib/window_controller.h"

#include "platform/runtime/runtime.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::classlib {
namespace {

// A one-shot flag: setup() takes and clears it in one step, whatever the request is, so it never
// reaches a second window.
struct KeepInsert {
    bool keep = false;
};

// The record each form saved last, by procedure: what "Previous value" recalls.
std::map<std::string, std::vector<char>>& histories() {
    // Shared by all controllers and keyed by procedure name, so a form opened again finds what its
    // earlier run saved.
    static std::map<std::string, std::vector<char>> h;
    return h;
}

std::vector<char> buffer_bytes(db::File& file) {
    const auto* p = static_cast<const char*>(file.record());
    return std::vector<char>(p, p + file.layout().record_size());
}

// Copies the shorter of the two lengths: 80 saved bytes put into a 100-byte record leave the last
// 20 as they were. The file's identity is not touched, so callers that move between records set it
// separately.
void put_bytes(db::File& file, const std::vector<char>& bytes) {
    std::memcpy(file.record(), bytes.data(), std::min(bytes.size(), file.layout().record_size()));
}

// Kinds not listed here are skipped by the completion pass even when they are bound.
bool edits_a_field(ui::ControlKind kind) {
    switch (kind) {
    case ui::ControlKind::entry:
    case ui::ControlKind::text:
    case ui::ControlKind::check:
    case ui::ControlKind::option:
    case ui::ControlKind::spin:
    case ui::ControlKind::drop_list:
    case ui::ControlKind::drop_combo:
        return true;
    default:
        return false;
    }
}

} // namespace

void keep_record_for_next_insert() {
    runtime::local<KeepInsert>().keep = true;
}

// --- geometry ------------------------------------------------------------------------------

void save_window_geometry(SettingsFile& settings, std::string_view section, ui::Window& window) {
    WindowGeometry g;
    // The normal rectangle is saved beside the maximized flag, so restoring can place the window
    // first and maximize it afterwards.
    ui::Rect r = window.normal_geometry();
    g.x = r.x;
    g.y = r.y;
    g.width = r.width;
    g.height = r.height;
    g.maximized = window.keeps_maximized();
    g.iconized = window.iconized();
    g.resizable = window.resizable();
    save_geometry(settings, section, g);
}

bool restore_window_geometry(const SettingsFile& settings, std::string_view section,
                             ui::Window& window) {
    // Starts from the window's present place and size, so g holds usable values before the
    // settings are read into it.
    WindowGeometry g;
    ui::Rect r = window.geometry();
    g.x = r.x;
    g.y = r.y;
    g.width = r.width;
    g.height = r.height;
    g.resizable = window.resizable();
    if (!restore_geometry(settings, section, g)) {
        return false;
    }
    // Only entries that are there move the window: a round trip through pixels could
    // shift it by a unit.
    if (settings.get(section, "XPos")) {
        // A window of fixed size gets 0 for width and height, so a size left in the settings is
        // not applied to it.
        window.set_geometry({g.x, g.y, g.resizable ? g.width : 0, g.resizable ? g.height : 0});
    }
    if (g.maximized) {
        window.maximize();
    }
    return true;
}

// --- WindowController ----------------------------------------------------------------------

WindowController::WindowController(ui::Window& window, std::string procedure)
    : window_(window)
    , procedure_(std::move(procedure)) {}

// teardown() clears pushed_ after popping, so the name is popped here only when teardown did not
// get that far, and never twice.
WindowController::~WindowController() {
    toolbar_.detach();
    // A thread ended at program end unwinds without its teardown.
    if (pushed_ && errors != nullptr) {
        errors->pop_procedure();
    }
}

// Only registers the file; setup() takes the bytes. A file added after that keeps saved false and
// is not put back on cancel, so register it before calling the base setup().
void WindowController::add_update_file(db::File& file) {
    SavedBuffer b;
    b.file = &file;
    update_files_.push_back(std::move(b));
}

void WindowController::add_history_fields(std::vector<int> controls) {
    if (controls.empty()) {
        history_all_ = true;
        // Takes the controls bound at the time of the call and replaces fields added before; a
        // list given explicitly is appended instead.
        history_fields_ = window_.bound_controls();
    } else {
        history_fields_.insert(history_fields_.end(), controls.begin(), controls.end());
    }
}

void WindowController::add_close_button(int control, std::uint8_t close_response) {
    close_buttons_[control] = close_response;
}

// Registering a file twice has no effect. A form may call use_file() and then set_primary() with
// the same file, and it is still opened and closed once. Only the pointer is kept, so the object
// must outlive teardown.
void WindowController::use_file(FileRelations& file) {
    if (std::find(files_.begin(), files_.end(), &file) == files_.end()) {
        files_.push_back(&file);
    }
}

void WindowController::set_primary(FileRelations& file, int ok_button) {
    use_file(file);
    primary = &file;
    ok_control = ok_button;
}

// Not owned: the companion must live until teardown is over. The order of adding is the order of
// set-up, events and refresh, and teardown runs it backwards.
void WindowController::add_companion(WindowCompanion& companion) {
    companions_.push_back(&companion);
}

void WindowController::add_form(int number, std::function<void()> form) {
    forms_[number] = std::move(form);
}

// --- set-up and teardown -------------------------------------------------------------------

Level WindowController::setup() {
    if (primary != nullptr) {
        // A buffer all threads share holds this form's record whenever this thread runs.
        hold_ = primary->access().file().hold_record();
    }
    errors = &frame_errors();
    errors->push_procedure(procedure_);
    pushed_ = true;

    RequestRefs state = request_state();
    // Read before the pending request is cleared below; from here on the form works with its own
    // copy in `request`.
    request = state.request;
    keep_primed_ = std::exchange(runtime::local<KeepInsert>().keep, false);

    auto_toolbar = true;
    auto_refresh = true;

    // Points at the pending value itself, so a button number written through it is what the caller
    // finds after the form closes.
    vcr_request = &state.vcr_request;
    if (toolbar_router && auto_toolbar) {
        if (frame_toolbar_ != nullptr) {
            toolbar_.attach_frame(window_, *frame_toolbar_);
        } else {
            toolbar_.attach(window_);
        }
    }
    // A window this one opens starts with a clean request.
    state.request = requests::none;
    state.response = responses::none;

    // Must come before prepare_request(), which may clear or prefill the record; taken later, the
    // copy would not hold the caller's data.
    save_update_buffers();

    // Set before the loop so that a failed open is still cleaned up: if the third of three files
    // fails, opened_files_ holds the first two and teardown closes just those.
    files_opened_ = true;
    for (FileRelations* f : files_) {
        if (f->open() != Level::benign) {
            return Level::fatal;
        }
        opened_files_.push_back(f);
    }

    if (primary != nullptr) {
        // A level other than benign means there is no form to show, for example after an immediate
        // delete; execute() then skips the event loop and `response` already holds the outcome.
        if (prepare_request() != Level::benign) {
            return Level::notice;
        }
    }

    for (WindowCompanion* c : companions_) {
        if (Level l = c->setup(*this); l != Level::benign) {
            return l;
        }
    }

    window_.open();
    // Lets teardown save the geometry; a set-up that stopped earlier leaves the settings as they
    // were.
    opened = true;
    after_open();
    for (WindowCompanion* c : companions_) {
        c->after_open(*this);
    }
    restore_geometry_now();
    for (WindowCompanion* c : companions_) {
        c->after_geometry(*this);
    }
    arm_alerts();
    return Level::benign;
}

Level WindowController::teardown() {
    // Reverse order, and before the files close, so a companion can still use its files and those
    // added before it.
    for (auto it = companions_.rbegin(); it != companions_.rend(); ++it) {
        (*it)->teardown(*this);
    }
    if (files_opened_) {
        for (auto it = opened_files_.rbegin(); it != opened_files_.rend(); ++it) {
            (*it)->close();
        }
        opened_files_.clear();
        files_opened_ = false;
    }
    if (opened) {
        save_geometry_now();
    }
    // After a completed request the buffers keep the new record for the caller. After any other
    // end they get back the bytes and identity they had before set-up.
    if (response != responses::completed) {
        restore_update_buffers();
    }
    // Released after the restore above, which may still write to the primary buffer.
    hold_ = db::RecordHold{};
    toolbar_.detach();
    if (pushed_) {
        errors->pop_procedure();
        pushed_ = false;
    }
    return Level::benign;
}

// Benign means the form is to be shown, notice that the request is already dealt with.
Level WindowController::prepare_request() {
    if (primary == nullptr) {
        return Level::benign;
    }
    db::File& f = primary->access().file();
    switch (request) {
    case requests::insert:
        if (!keep_primed_) {
            primary->access().clear_record();
        }
        // A new record, whichever row the caller's buffer was read at last.
        f.set_identity({});
        shown_ = {};
        // Prefilled values go in before the copy is taken, so they do not count as changes:
        // cancelling an untouched insert asks nothing.
        prefill_fields();
        take_copy();
        return Level::benign;
    case requests::erase:
        if (delete_action == 2 || delete_action == 4) {
            // Deleted at once, without showing the form; asked first with 2.
            response = primary->delete_record(delete_action == 2) == Level::benign
                           ? responses::completed
                           : responses::cancelled;
            return Level::notice;
        }
        shown_ = f.identity();
        take_copy();
        return Level::benign;
    default:
        shown_ = f.identity();
        take_copy();
        return Level::benign;
    }
}

void WindowController::aim_at_shown_record() {
    if (primary != nullptr) {
        primary->access().file().set_identity(shown_);
    }
}

// Without the switch to change, a later OK would add the record a second time.
void WindowController::take_stored_record() {
    if (primary == nullptr) {
        return;
    }
    shown_ = primary->access().file().identity();
    if (request == requests::insert) {
        request = requests::change;
    }
}

void WindowController::arm_alerts() {
    if (history_key != 0) {
        window_.alert(history_key);
    }
}

std::uint8_t WindowController::execute() {
    if (setup() == Level::benign) {
        run_events();
    }
    teardown();
    // A window that never set a response counts as cancelled, including one whose set-up failed.
    return response != responses::none ? response : responses::cancelled;
}

std::uint8_t WindowController::run() {
    std::uint8_t result = execute();
    // Written after teardown, since set-up cleared the pending response and forms called meanwhile
    // used the same variable. The window closes last because the geometry is saved only while it
    // is open.
    request_state().response = result;
    window_.close();
    return result;
}

// An unknown number returns none and leaves the pending request alone. Otherwise the form runs to
// its end before the response is read.
std::uint8_t WindowController::call_form(int number, std::uint8_t form_request) {
    auto it = forms_.find(number);
    if (it == forms_.end()) {
        return responses::none;
    }
    request_state().request = form_request;
    it->second();
    return request_state().response;
}

// --- events ------------------------------------------------------------------------------

Level WindowController::run_events() {
    while (!closing_) {
        std::optional<ui::Event> e = window_.next_event();
        if (!e) {
            break;
        }
        if (handle_event(*e) == Level::fatal) {
            break;
        }
    }
    return Level::benign;
}

Level WindowController::handle_event(const ui::Event& event) {
    // Once the entry is accepted the told refusal is forgotten, so the same wrong text typed again
    // later is explained again.
    if (event.kind == ui::EventKind::accepted) {
        told_refusals_.erase(event.control);
    }
    Level l = dispatch_event(event);
    if (completion_requested_) {
        // The OK pass runs after the form's own handling of OK has returned.
        completion_requested_ = false;
        // The exchange stands first so that abandon_ is cleared even when the window is already
        // closing.
        if (!std::exchange(abandon_, false) && !closing_) {
            if (vcr_request != nullptr) {
                *vcr_request = 0;
            }
            complete();
        }
    } else if (auto_refresh && event.kind == ui::EventKind::accepted && event.control != 0 &&
               !toolbar_button::is_button(event.control) && !closing_) {
        // Shows what the handlers changed in the record. Skipped after OK, where the form closes
        // or has to keep its state, and for toolbar buttons.
        refresh();
    }
    return l;
}

Level WindowController::dispatch_event(const ui::Event& event) {
    if (event.kind == ui::EventKind::user && event.control == toolbar_button::hints_event) {
        toolbar_.take_event(event);
        return Level::notice;
    }
    Level l = Level::benign;
    // Control 0 marks an event of the window itself. It still goes through the switch below, so
    // on_accepted can be called with 0.
    if (event.control == 0) {
        l = on_window_event(event);
        if (l != Level::benign) {
            return l;
        }
    }
    switch (event.kind) {
    case ui::EventKind::accepted:
        l = on_accepted(event.control);
        break;
    case ui::EventKind::rejected:
        l = on_rejected(event.control);
        break;
    case ui::EventKind::selected:
        l = on_selected(event.control);
        break;
    case ui::EventKind::new_selection:
        l = on_new_selection(event.control);
        break;
    case ui::EventKind::alert_key:
        if (history_key != 0 && event.key == history_key) {
            l = recall_field(window_.focused());
        }
        break;
    default:
        break;
    }
    if (l != Level::benign) {
        return l;
    }
    if (event.control != 0) {
        l = on_field_event(event);
        if (l != Level::benign) {
            return l;
        }
    }
    for (WindowCompanion* c : companions_) {
        l = c->take_event(*this, event);
        if (l != Level::benign) {
            return l;
        }
    }
    return Level::benign;
}

Level WindowController::on_rejected(int control) {
    ui::beep();
    const std::string why = window_.refusal(control);
    if (why.empty()) {
        window_.select(control);
        return Level::benign;
    }
    const std::string typed = window_.text(control);
    auto told = told_refusals_.find(control);
    // The reason is shown once for each refused text: leaving the field with "12x" and then
    // pressing OK gives one box, while changing it to "13x" gives another. The beep and the return
    // of focus happen each time.
    if (told == told_refusals_.end() || told->second != typed) {
        told_refusals_[control] = typed;
        ui::message(why, refused_entry_caption);
    }
    window_.select(control);
    return Level::benign;
}

Level WindowController::on_window_event(const ui::Event& event) {
    switch (event.kind) {
    case ui::EventKind::open_window:
        if (first_field != 0 && window_.has_control(first_field)) {
            window_.select(first_field);
        }
        break;
    case ui::EventKind::close_window:
        return on_close_request();
    case ui::EventKind::gain_focus:
        toolbar_.take_event(event);
        break;
    default:
        break;
    }
    return Level::benign;
}

Level WindowController::on_accepted(int control) {
    if (toolbar_button::is_button(control)) {
        // The button ends here even when the focused control has no history; it is not passed on
        // to the router.
        if (control == toolbar_button::history && has_history()) {
            recall_field(window_.focused());
            return Level::notice;
        }
        return toolbar_.attached() ? toolbar_.take_accepted(control) : Level::benign;
    }
    if (auto it = close_buttons_.find(control); it != close_buttons_.end()) {
        close_with(it->second);
        return Level::benign;
    }
    // The pass dispatches accepted events of its own, and in_pass_ keeps those from asking for a
    // second pass.
    if (primary != nullptr && control != 0 && control == ok_control && !in_pass_) {
        completion_requested_ = true;
        // Cleared here, so an override must call this base method first and abandon_completion()
        // after it; an earlier call would be lost.
        abandon_ = false;
    }
    return Level::benign;
}

// Does not set closing_ itself; on_close_request() does that, and for a changed form it may ask
// first.
void WindowController::close_with(std::uint8_t close_response) {
    response = close_response;
    if (close_response == responses::cancelled && toolbar_.attached() && vcr_request != nullptr) {
        *vcr_request = 0;
    }
    window_.request_close();
}

Level WindowController::on_close_request() {
    if (closing_) {
        return Level::benign;
    }
    const bool form = primary != nullptr && !completed_ &&
                      (request == requests::insert || request == requests::change);
    // Text typed into the focused entry counts as a change even though it was not left.
    if (form && cancel_action == 3) {
        if (int f = window_.focused(); f != 0 && takes_part_in_pass(f)) {
            window_.update(f);
        }
    }
    // A record deleted elsewhere cannot be saved, so the question is left out for it.
    if (form && cancel_action == 3 && !record_gone_ && record_changed()) {
        const MessageEntry* entry = errors->find(MessageId::save_record);
        ui::Buttons b = ui::message(
            errors->fill_text(MessageId::save_record),
            entry != nullptr ? entry->caption : std::string(), ui::Icon::question,
            ui::buttons::yes | ui::buttons::no | ui::buttons::cancel, ui::buttons::cancel);
        if (b == ui::buttons::yes) {
            // As OK does: the form's own handling of OK, then the pass.
            if (ok_control != 0) {
                dispatch_event(ui::Event{ui::EventKind::accepted, ok_control});
            } else {
                completion_requested_ = true;
            }
            // The flag is consumed here, so handle_event does not start another pass when this
            // returns.
            if (std::exchange(completion_requested_, false) && !std::exchange(abandon_, false)) {
                if (vcr_request != nullptr) {
                    *vcr_request = 0;
                }
                complete();
            }
            // Whether the form closes depends on complete(): a successful write has set closing_,
            // while a refused field or failed write leaves the form open.
            return Level::notice;
        }
        if (b != ui::buttons::no) {
            return Level::notice; // Cancel: the form stays open
        }
    }
    if (!completed_) {
        // An insert or change form left without completing is always cancelled, whatever its close
        // button registered; other windows keep the response that close_with() set.
        if (response == responses::none || form) {
            response = responses::cancelled;
        }
        if (toolbar_.attached() && vcr_request != nullptr) {
            *vcr_request = 0;
        }
    }
    closing_ = true;
    return Level::benign;
}

void WindowController::refresh() {
    if (in_pass_) {
        return; // a refresh asked for during the pass does nothing
    }
    window_.display();
    for (WindowCompanion* c : companions_) {
        c->refresh(*this);
    }
}

// --- completion ----------------------------------------------------------------------------

bool WindowController::takes_part_in_pass(int control) const {
    return window_.has_control(control) && edits_a_field(window_.kind(control));
}

Level WindowController::complete_from_toolbar(int button) {
    if (primary == nullptr || completed_ || closing_) {
        return Level::notice;
    }
    // Stored before the pass so that handlers can see which button asked. If a field is refused,
    // the value goes back to 0; with button 2008 and a successful write, 2008 stays for the
    // caller.
    if (vcr_request != nullptr) {
        *vcr_request = button;
    }
    Level l = complete();
    if (!completed_ && vcr_request != nullptr) {
        *vcr_request = 0;
    }
    return l;
}

Level WindowController::complete() {
    if (primary == nullptr || completed_) {
        return Level::benign;
    }
    // A delete goes straight to on_completed(), without accepting the fields.
    if (request == requests::insert || request == requests::change) {
        in_pass_ = true;
        abandon_ = false;
        for (int c : window_.bound_controls()) {
            if (!takes_part_in_pass(c)) {
                continue;
            }
            if (!window_.update(c)) {
                // Cleared before the rejection is dispatched, so handlers may refresh the window
                // again.
                in_pass_ = false;
                dispatch_event(ui::Event{ui::EventKind::rejected, c});
                window_.select(c);
                return Level::notice;
            }
            dispatch_event(ui::Event{ui::EventKind::accepted, c});
            // A handler may have abandoned the pass or closed the window; nothing is written then,
            // and the remaining fields are not visited.
            if (std::exchange(abandon_, false) || closing_ || !window_.is_open()) {
                in_pass_ = false;
                return Level::notice;
            }
        }
        in_pass_ = false;
    }
    return on_completed();
}

Level WindowController::on_completed() {
    if (primary == nullptr) {
        return Level::benign;
    }
    // The write comes first: on failure completed_ and closing_ stay false, and the operator can
    // correct the record and press OK again.
    if (Level l = write_record(); l != Level::benign) {
        return l;
    }
    completed_ = true;
    response = responses::completed;
    save_history();
    closing_ = true; // every completed request closes the form
    return Level::benign;
}

Level WindowController::write_record() {
    FileAccess& access = primary->access();
    db::File& f = access.file();
    ErrorFill fill;
    fill.file = access.name();
    switch (request) {
    case requests::insert: {
        if (access.attempt_add() == Level::benign) {
            shown_ = f.identity();
            return Level::benign;
        }
        const db::LastError& e = db::last_error();
        fill.message = e.message;
        errors->report(e.code == db::ErrorCode::DuplicateKey ? MessageId::duplicate_key
                                                             : MessageId::insert_failed,
                       fill);
        return Level::notice;
    }
    case requests::change:
        // Ends on a successful write, a duplicate key, a change made elsewhere, or when the
        // operator does not choose to retry.
        for (;;) {
            // Each try: the question before it let other threads move the buffer.
            f.set_identity(shown_);
            if (access.attempt_put() == Level::benign) {
                shown_ = f.identity();
                return Level::benign;
            }
            const db::LastError& e = db::last_error();
            fill.message = e.message;
            if (e.code == db::ErrorCode::DuplicateKey) {
                errors->report(MessageId::duplicate_key, fill);
                return Level::notice;
            }
            if (e.code == db::ErrorCode::RecordChanged) {
                // Saved before get_at() reads the stored record over what was typed.
                std::vector<char> mine = buffer_bytes(f);
                const db::Status now = f.get_at(shown_.position);
                if (!now) {
                    // Gone (or unreadable): there is nothing to show, and the typing stays.
                    put_bytes(f, mine);
                    f.set_identity(shown_);
                    record_gone_ = now.code == db::ErrorCode::RecordNotFound;
                    errors->report(record_gone_ ? MessageId::deleted_elsewhere
                                                : MessageId::changed_elsewhere,
                                   fill);
                    return Level::notice;
                }
                // From now on the form stands for the newly read version, so the next OK is
                // checked against that one instead of failing for the same change again.
                shown_ = f.identity();
                if (has_history()) {
                    // Ctrl+' and "Previous value" then bring the operator's values back.
                    histories()[procedure_] = mine;
                    // The stored values just read become the base for comparison, so closing
                    // without further typing asks nothing.
                    take_copy();
                    refresh();
                    errors->report(MessageId::changed_elsewhere_shown, fill);
                } else {
                    // Keep what the operator typed; the next OK writes it over the other
                    // station's change, which the operator has now been told about.
                    put_bytes(f, mine);
                    errors->report(MessageId::changed_elsewhere, fill);
                }
                return Level::notice;
            }
            // Benign means try again; each other level gives up and leaves the form open.
            if (errors->report(MessageId::update_retry, fill) != Level::benign) {
                return Level::notice;
            }
        }
    case requests::erase:
        // The buffer may have moved to another row while the form was open; the delete must hit
        // the record that was shown.
        f.set_identity(shown_);
        return primary->delete_record(false) == Level::benign ? Level::benign : Level::notice;
    default:
        return Level::benign;
    }
}

bool WindowController::record_changed() const {
    // An empty copy means no request was prepared, and there is nothing to compare with.
    if (primary == nullptr || copy_.empty()) {
        return false;
    }
    db::File& f = primary->access().file();
    return !f.layout().same_record(copy_.data(), f.record());
}

void WindowController::take_copy() {
    if (primary != nullptr) {
        copy_ = buffer_bytes(primary->access().file());
    }
}

// --- field history -------------------------------------------------------------------------

void WindowController::save_history() {
    if (has_history() && primary != nullptr) {
        histories()[procedure_] = buffer_bytes(primary->access().file());
    }
}

// Benign means the control has no history and the event may go on to other handlers; notice means
// it was dealt with, even when nothing has been saved yet.
Level WindowController::recall_field(int control) {
    if (primary == nullptr || control == 0 ||
        std::find(history_fields_.begin(), history_fields_.end(), control) ==
            history_fields_.end()) {
        return Level::benign;
    }
    auto it = histories().find(procedure_);
    if (it == histories().end()) {
        return Level::notice;
    }
    // The control shows the saved record's value, then reads it into the live buffer, so
    // that the control's own binding and picture decide what is copied.
    db::File& f = primary->access().file();
    std::vector<char> now = buffer_bytes(f);
    put_bytes(f, it->second);
    window_.display(control);
    // Puts all live fields back while the control still shows the old value; the update then
    // changes this one field. With "Smith" saved and "Jones" live, only this field turns to
    // "Smith".
    put_bytes(f, now);
    window_.update(control);
    window_.display(control);
    return Level::notice;
}

// --- buffers and geometry ------------------------------------------------------------------

void WindowController::save_update_buffers() {
    for (SavedBuffer& b : update_files_) {
        b.bytes = buffer_bytes(*b.file);
        b.identity = b.file->identity();
        b.saved = true;
    }
}

void WindowController::restore_update_buffers() {
    for (SavedBuffer& b : update_files_) {
        if (b.saved) {
            put_bytes(*b.file, b.bytes);
            b.file->set_identity(b.identity);
            // Each saved copy is put back once; a second call does nothing.
            b.saved = false;
        }
    }
}

void WindowController::save_geometry_now() {
    SettingsFile* settings = frame_context().settings;
    // Needs an open window to measure, and does nothing when the program gave the frame no
    // settings file.
    if (save_geometry && settings != nullptr && window_.is_open()) {
        save_window_geometry(*settings, procedure_, window_);
    }
}

void WindowController::restore_geometry_now() {
    SettingsFile* settings = frame_context().settings;
    if (save_geometry && settings != nullptr) {
        restore_window_geometry(*settings, procedure_, window_);
    }
}

} // namespace platform::classlib
