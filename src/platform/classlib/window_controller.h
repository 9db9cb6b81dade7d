#pragma once
// The window procedure frame: every window procedure of the program is a window built from
// its description plus a WindowController whose operations the procedure overrides.
//
// Writing a procedure on it
// -------------------------
// 1. Describe the window (ui::WindowDesc), binding each edit control to a record field.
// 2. Derive a controller. Declare in setup() what the standard steps need, then call the
//    base setup(), which runs them in order: push the procedure name, take PendingRequest
//    into `request`, the base defaults, FIRSTFIELD/VCRREQUEST/ERRORS, attach the toolbar
//    router, clear PendingRequest and PendingResponse, save the update files' buffers,
//    open the files, prepare the request (forms), set up the companions, open the window,
//    restore its geometry, arm the alert keys. teardown() undoes it: companions, files
//    closed, geometry saved, buffers of an abandoned update put back, name popped.
// 3. Run it: `controller.run()` sets up, runs the event loop, tears down, stores the
//    response in PendingResponse and closes the window.
//
//   // A form editing one person; Cancel closes cancelled, OK completes the request.
//   class UpdatePersonForm : public classlib::WindowController {
//   public:
//       UpdatePersonForm(ui::Window& w, classlib::FileRelations& people)
//           : WindowController(w, "UpdatePeople"), people_(people) {}
//       classlib::Level setup() override {
//           first_field = 2;
//           add_update_file(people_.access());
//           history_key = ui::keys::ctrl + ui::keys::apostrophe;
//           add_history_fields();                 // every bound control
//           add_close_button(cancel_button, classlib::responses::cancelled);
//           use_file(people_);
//           set_primary(people_, ok_button);      // prepare_request runs in the base
//           return WindowController::setup();
//       }
//       classlib::Level on_accepted(int control) override {
//           auto level = WindowController::on_accepted(control); // starts the OK pass
//           if (control == ok_button) { /* the form's own OK handling, before the pass */ }
//           return level;
//       }
//   };
//   void UpdatePeople() {
//       ui::Window window(update_people_window());
//       UpdatePersonForm form(window, people_relations());
//       classlib::FormToolbarTarget toolbar(form, help_button);
//       form.toolbar().add_target(toolbar);
//       form.run();
//   }
//
// A browse calls its forms through call_form: register them with add_form(1, UpdatePeople)
// (or override call_form); call_form(1, requests::change) sets PendingRequest, runs the form
// on this thread and returns PendingResponse.
//
// Companions (lists, drop lists, queries, the resizer) derive from WindowCompanion and are
// added with add_companion(): they are set up after the files are opened, get every event
// after the controller's own handling, are refreshed with the window and torn down first.
//
// Other set-up choices: `cancel_action` 0 closes a changed form without asking;
// `delete_action` 2 (default) asks "Confirm Delete" and deletes without showing the form, 4
// deletes without asking, other values show the form and delete on OK; `save_geometry`
// false for the frame and the administrative menu; `toolbar_router` false for progress
// windows; use_frame_toolbar() in the frame. Overrides that end an OK early call
// abandon_completion(). A record-navigation or insert button of the frame's toolbar
// completes a form through complete_from_toolbar() and leaves the button's number in
// PendingVcrRequest; OK and Cancel leave 0 there.
//
// The main program hands the frame its globals once, before the first window:
//   classlib::set_frame_context({[] { return classlib::RequestRefs{PendingRequest(),
//                                          PendingResponse(), PendingVcrRequest()}; },
//                                &AppErrors, &AppSettings});
//
// Events: dispatch_event gives a window event to on_window_event, then by kind to
// on_accepted, on_rejected, on_selected, on_new_selection or (the history key) recall_field,
// then a control's event to on_field_event, then to the companions. A level other than
// benign stops the chain; return Level::notice to end an event's handling early.

#include "platform/classlib/error_reporter.h"
#include "platform/classlib/file_relations.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::classlib {

class WindowController;

// The caption of the box that tells why an entry refused what was typed.
inline constexpr std::string_view refused_entry_caption = "Invalid Entry";

// An object that works alongside a controller (list browser, drop list, query, resizer).
class WindowCompanion {
public:
    virtual ~WindowCompanion() = default;
    // Set-up step 11: after the files are open and the request prepared.
    virtual Level setup(WindowController&) { return Level::benign; }
    // Right after the window opened, before its geometry is restored.
    virtual void after_open(WindowController&) {}
    // After the geometry was restored (the resizer lays out here).
    virtual void after_geometry(WindowController&) {}
    // Every event, after the controller's own handling; a level other than benign stops
    // the companions after it.
    virtual Level take_event(WindowController&, const ui::Event&) { return Level::benign; }
    // The window is refreshed (not during the completion pass).
    virtual void refresh(WindowController&) {}
    // Teardown, before the files are given back.
    virtual void teardown(WindowController&) {}
};

class WindowController {
public:
    // `procedure` names the settings section and the name pushed on the procedure stack.
    WindowController(ui::Window& window, std::string procedure);
    virtual ~WindowController();
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;

    // --- fields the frame sets --------------------------------------------------------
    std::uint8_t request = requests::none;   // REQUEST
    std::uint8_t response = responses::none; // RESPONSE; none until set
    int first_field = 1;                     // FIRSTFIELD; 0: none
    int ok_control = 0;                      // OKCONTROL
    FileRelations* primary = nullptr;        // PRIMARY
    std::int32_t* vcr_request = nullptr;     // VCRREQUEST
    ErrorReporter* errors = nullptr;         // ERRORS
    bool opened = false;                     // OPENED
    int cancel_action = 3;                   // CANCELACTION: 3 ask when changed, 0 never ask
    int insert_action = 2;                   // INSERTACTION: a completed insert closes
    int change_action = 1;                   // CHANGEACTION: a completed change closes
    int delete_action = 2;                   // DELETEACTION: 2 ask and delete, 4 delete, else form
    ui::KeyCode history_key = 0;             // HISTORYKEY
    bool auto_toolbar = false;               // AUTOTOOLBAR (the base set-up sets it)
    bool auto_refresh = false;               // AUTOREFRESH (the base set-up sets it)
    bool save_geometry = true;               // false for the frame and the administrative menu
    bool toolbar_router = true;              // false for progress windows

    // --- operations -------------------------------------------------------------------
    virtual Level run_events();
    virtual Level setup();
    virtual Level teardown();
    virtual void after_open() {}
    virtual void prefill_fields() {}
    virtual Level prepare_request();
    virtual void refresh();
    virtual Level recall_field(int control);
    // Set-up, event loop, teardown; the response, or cancelled when none was set.
    virtual std::uint8_t execute();
    virtual std::uint8_t call_form(int number, std::uint8_t request);
    virtual void arm_alerts();
    virtual void close_with(std::uint8_t response);
    virtual Level on_accepted(int control);
    virtual Level on_completed();
    virtual Level on_close_request();
    virtual Level dispatch_event(const ui::Event& event);
    virtual Level on_field_event(const ui::Event&) { return Level::benign; }
    virtual Level on_new_selection(int) { return Level::benign; }
    // A pattern picture's refusal is shown in a box captioned refused_entry_caption; the
    // control keeps what was typed and gets the focus back.
    virtual Level on_rejected(int control);
    virtual Level on_selected(int) { return Level::benign; }
    virtual Level on_window_event(const ui::Event& event);
    virtual void sync_from_view() {}

    // execute(), then PendingResponse := the result, then the window is closed.
    std::uint8_t run();

    // --- registration (set-up steps 7 to 11) ------------------------------------------
    void add_update_file(db::File& file);
    void add_update_file(FileAccess& file) { add_update_file(file.file()); }
    // Fields whose previous value can be recalled; no argument: every bound control.
    void add_history_fields(std::vector<int> controls = {});
    void add_close_button(int control, std::uint8_t response);
    void use_file(FileRelations& file);
    void set_primary(FileRelations& file, int ok_button);
    void add_companion(WindowCompanion& companion);
    void add_form(int number, std::function<void()> procedure);
    // The frame: its router forwards the toolbar's buttons and shows the active child's
    // hints (`buttons` holds the frame's own tooltips).
    void use_frame_toolbar(const ui::ToolbarDesc& buttons) { frame_toolbar_ = &buttons; }

    // --- state ------------------------------------------------------------------------
    ui::Window& window() { return window_; }
    const std::string& procedure() const { return procedure_; }
    ToolbarRouter& toolbar() { return toolbar_; }
    bool in_completion_pass() const { return in_pass_; }
    bool completed() const { return completed_; }
    // The record differs from the copy taken when the request was prepared.
    bool record_changed() const;
    bool has_history() const { return !history_fields_.empty(); }
    // Overrides call this from an accepted handler to stop a pending or running OK pass.
    void abandon_completion() { abandon_ = true; }
    // The OK pass and completion as a toolbar navigation or insert button asks it:
    // leaves `button` in PendingVcrRequest and completes without the OK handling.
    Level complete_from_toolbar(int button);
    // Runs the OK pass now (accept every bound control in field order), then completes.
    Level complete();
    // A change writes over the record the form read when its request was prepared, wherever
    // the primary buffer's position has gone since; an insert always adds. This points the
    // buffer at that record, for a write made on the form's behalf (the setup's posting).
    void aim_at_shown_record();
    // The primary buffer was just stored for this form (a posting saved the setup): the
    // request completes from now on as a change of exactly that stored record.
    void take_stored_record();

private:
    Level handle_event(const ui::Event& event);
    Level write_record();
    void save_geometry_now();
    void restore_geometry_now();
    void save_update_buffers();
    void restore_update_buffers();
    void take_copy();
    bool takes_part_in_pass(int control) const;
    void save_history();

    struct SavedBuffer {
        db::File* file = nullptr;
        std::vector<char> bytes;
        db::RecordIdentity identity;
        bool saved = false;
    };

    ui::Window& window_;
    std::string procedure_;
    ToolbarRouter toolbar_;
    bool pushed_ = false;
    bool files_opened_ = false;
    bool closing_ = false;
    bool completion_requested_ = false;
    bool in_pass_ = false;
    bool abandon_ = false;
    // Per control, the refused text the operator was last told about: leaving an entry
    // to press OK tells it once, not once more in the OK pass.
    std::map<int, std::string> told_refusals_;
    bool completed_ = false;
    bool record_gone_ = false; // deleted elsewhere since read: nothing left to save
    bool keep_primed_ = false;
    std::vector<SavedBuffer> update_files_;
    std::vector<int> history_fields_;
    bool history_all_ = false;
    std::map<int, std::uint8_t> close_buttons_;
    std::vector<FileRelations*> files_;
    std::vector<FileRelations*> opened_files_;
    std::vector<WindowCompanion*> companions_;
    std::map<int, std::function<void()>> forms_;
    std::vector<char> copy_;
    db::RecordIdentity shown_;
    db::RecordHold hold_;
    const ui::ToolbarDesc* frame_toolbar_ = nullptr;
};

// Keeps the buffer the caller primed for the next insert request of this thread: the
// form then only prefills its fields instead of clearing the record first (drop combos
// hand a fresh record holding the typed text this way).
void keep_record_for_next_insert();

// Geometry of a window in its settings section, as the frame saves and restores it.
void save_window_geometry(SettingsFile& settings, std::string_view section, ui::Window& window);
bool restore_window_geometry(const SettingsFile& settings, std::string_view section,
                             ui::Window& window);

} // namespace platform::classlib
