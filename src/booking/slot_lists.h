#pragma once
// Pieces the slot browses share:
//
//     SlotIconList list(window, control, file, view);  // marked icon booked, open folder open
//     StaleRowGuard guard(list, texts, controls);      // no row that changed reaches a form
//     SlotBrowse browse(window, list, setup, companions); // a browse whose updates go to form 1
//     run_slot_browse(description, list_setup, setup, form); // such a browse over the slots

#include "platform/classlib/browse_setup.h"
#include "platform/classlib/list_browser.h"
#include "platform/classlib/window_controller.h"
#include "platform/ui/description.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::booking {

// A list of slot rows: the marked icon (1) for a booked slot, the open folder (2) otherwise.
class SlotIconList : public platform::classlib::ListBrowser {
public:
    SlotIconList(platform::ui::Window& window, int list_control, platform::db::File& file,
                 platform::views::View& view);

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
    bool refuses(SlotRowState state);
    bool asks_for_update(const platform::ui::Event& e) const;

    platform::classlib::ListBrowser& list_;
    Texts texts_;
    Controls controls_;
    bool list_focused_ = false; // as the list itself keeps it
};

// The controller of a slot browse: its every update goes to form 1, whatever form number is
// asked for, and a row that another station changed or deleted never reaches it.
class SlotBrowse : public platform::classlib::WindowController {
public:
    struct Setup {
        std::string procedure;
        int first_field = 0;
        int close_button = 0;
        StaleRowGuard::Texts stale_texts;
        StaleRowGuard::Controls stale_controls;
        // The setups file is made available beside the slots file's relation.
        bool uses_setups = false;
    };
    // `companions`: the list's, the resizer and any others, in the order they take events.
    SlotBrowse(platform::ui::Window& window, SlotIconList& list, Setup setup,
               std::vector<platform::classlib::WindowCompanion*> companions);

    platform::classlib::Level setup() override;
    void after_open() override;
    std::uint8_t call_form(int number, std::uint8_t form_request) override;
    platform::classlib::Level dispatch_event(const platform::ui::Event& event) override;

protected:
    SlotIconList& list() { return list_; }

private:
    SlotIconList& list_;
    Setup setup_;
    std::vector<platform::classlib::WindowCompanion*> companions_;
    StaleRowGuard stale_;
};

// Opens `description` with its list over the slots file as `list` describes, its resizer and
// the list's companion, and runs a slot browse whose updates go to `form`.
void run_slot_browse(const platform::ui::WindowDesc& description,
                     const platform::classlib::BrowseSetup& list, SlotBrowse::Setup setup,
                     std::function<void()> form);

} // namespace halvorin::booking
