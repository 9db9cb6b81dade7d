#pragma once
// Pieces the slot browses and slot forms share:
//
//     SlotIconList list(window, control, file, view);  // marked icon booked, open folder open
//     StaleRowGuard guard(list, texts, controls);      // no row that changed reaches a form
//     FormList companion(drop_list, first_load);       // a form's drop list, out of completion
//     SlotFieldHistory history;                        // the Ctrl+' record of one form

#include "platform/classlib/drop_list.h"
#include "platform/classlib/drop_list_companion.h"
#include "platform/classlib/list_browser.h"
#include "platform/classlib/window_controller.h"
#include "platform/ui/description.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace halvorin::data {
struct Dates;
struct People;
} // namespace halvorin::data

namespace halvorin::booking {

// A list of slot rows: the marked icon (1) for a booked slot, the open folder (2) otherwise.
class SlotIconList : public platform::classlib::ListBrowser {
public:
    using ListBrowser::ListBrowser;

protected:
    void fill_row(const platform::views::Row& row, platform::classlib::BrowseRow& out) override;
};

// The highlighted row against its slot as the file holds it now, re-read by position;
// unreadable when the file could not be read (the browse reports why).
enum class SlotRowState { as_listed, booked, changed, gone, unreadable };
SlotRowState highlighted_row_state(platform::classlib::ListBrowser& list);

// Keeps a highlighted row that another station changed or deleted from reaching the form:
// the operator is told with the browse's own texts.
class StaleRowGuard {
public:
    struct Texts {
        std::string_view caption;
        std::string_view changed;
        std::string_view gone;
        std::string_view booked; // a slot booked meanwhile
    };
    // The controls with which the list hands its row over; delete_button 0: no deleting.
    struct Controls {
        int list = 0;
        int change_button = 0;
        int delete_button = 0;
    };

    StaleRowGuard(platform::classlib::ListBrowser& list, Texts texts, Controls controls);

    // True when the highlighted row is no longer as listed; the message has been shown.
    bool refuses_row();

    // For the controller's dispatch_event, before the list acts: true when the event asks
    // for a row that is no longer as listed; the operator has been told, the list reloaded
    // and selected.
    bool stops_event(platform::ui::Window& window, const platform::ui::Event& event);

private:
    bool asks_for_update(const platform::ui::Event& e) const;

    platform::classlib::ListBrowser& list_;
    Texts texts_;
    Controls controls_;
    bool list_focused_ = false; // as the list itself keeps it
};

// A drop list of a slot form: filled when the window opens, then `first_load` shows its
// initial row. It stays out of the completion pass, so the slot keeps what the form shows
// even when the people or reasons file changed meanwhile.
class FormList : public platform::classlib::DropListCompanion {
public:
    FormList(platform::classlib::DropList& list, std::function<void()> first_load);

    void after_open(platform::classlib::WindowController& controller) override;
    platform::classlib::Level take_event(platform::classlib::WindowController& controller,
                                         const platform::ui::Event& event) override;
    // A reload forgets a row that was only shown, never chosen: show it again.
    void refresh(platform::classlib::WindowController& controller) override;
    // The row highlighted without being copied; 0 for none.
    void show_position(std::int64_t position) { shown_ = position; }

private:
    platform::classlib::DropList& list_;
    std::function<void()> first_load_;
    std::int64_t shown_ = 0;
};

// The slot record Ctrl+' recalls from. A form keeps one for the whole run and every thread:
// cleared when the form first opens, taken at each completion before the write, so that a
// write the file refuses still leaves what was typed to recall.
class SlotFieldHistory {
public:
    // At set-up: a cleared record the first time.
    void start();
    // At completion: keeps the slots buffer as it is now.
    void take();
    // Shows the kept value in `control` and reads it into the live buffer, so that the
    // control's own binding and picture decide what is copied. False when `control` is not
    // one of `recalled`.
    bool recall(platform::ui::Window& window, std::span<const int> recalled, int control);

private:
    std::mutex lock_;
    std::vector<char> record_;
};

// The window of the history and complete-access forms: one layout; the complete-access form
// adds the duration entry after the time and drops a longer person list.
struct SlotFormLook {
    const char* title;
    const char* help_topic;
    bool with_duration;
    int person_rows;
};
platform::ui::WindowDesc slot_form_description(data::Dates& s, data::People& p,
                                               const SlotFormLook& look);

} // namespace halvorin::booking
