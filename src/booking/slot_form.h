#pragma once
// The slot form of the history and the complete-access browses: one slot of this thread's
// slot buffer, its date, day, time and resource editable, the person and the reason chosen
// from plain drop lists of their files, and the booking stamp on OK. What tells the two
// forms apart is handed in as a SlotFormKind.
//
//     booking::run_slot_form(kind);   // answers PendingRequest with PendingResponse
//
// Pieces the booking form shares as well:
//
//     int row = row_of_slot_person(list, slot, match);  // the slot's own person in a list
//     FormList companion(drop_list, first_load);       // a form's drop list, out of completion
//     SlotFieldHistory history;                        // the Ctrl+' record of one form

#include "platform/classlib/drop_list.h"
#include "platform/classlib/drop_list_companion.h"
#include "platform/classlib/window_controller.h"
#include "platform/ui/description.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace halvorin::data {
struct Dates;
struct People;
} // namespace halvorin::data

namespace halvorin::booking {

// How a form finds the slot's own person among the rows of a people list: the last name
// must match (letter case aside; a blank one matches nobody); each of these fields that
// matches as well adds its weight (the identity number only when the slot has one), and the
// first row in list order with the most wins.
struct PersonMatch {
    int idnumber = 0;
    int firstname = 0;
    int middleinitial = 0;
};
// The identity number first, then the first name, then the middle initial.
inline constexpr PersonMatch by_id_and_names{4, 2, 1};
// The identity number, else the first in list order.
inline constexpr PersonMatch by_id{1, 0, 0};
// The row index, -1 for none.
int row_of_slot_person(const platform::classlib::DropList& list, const data::Dates& slot,
                       PersonMatch match);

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

// What tells the history form and the complete-access form apart.
struct SlotFormKind {
    SlotFormLook look; // its help topic is the procedure's name
    const char* insert_title;
    // The controls the form acts on, by their numbers in the description.
    struct Controls {
        int date_entry;
        int reason_list;
        int lastname_list;
        int ok_button;
        int cancel_button;
        int help_button;
    } controls;
    std::span<const int> recalled; // the controls Ctrl+' puts the previous value back in
    // What choosing a person copies into the slot after the hold copies in the people
    // buffer (the names, phones, last appointment and resource used always come first).
    std::span<const std::pair<const char*, const char*>> person_copies;
    PersonMatch match;
    // On opening, the slot's own person and reason are chosen (copied into the slot);
    // otherwise they are only shown, and the slot keeps its own data.
    bool copies_on_open;
    // A form toolbar target: the frame's toolbar buttons complete the form, and every
    // completion books as OK does.
    bool toolbar;
    SlotFieldHistory* history; // kept apart from the other forms'
};

// Runs the form on the slot buffer on the calling thread until it closes.
void run_slot_form(const SlotFormKind& kind);

} // namespace halvorin::booking
