#include "booking/slot_lists.h"

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"

#include <optional>
#include <utility>

namespace halvorin::booking {

namespace cl = platform::classlib;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;

// --- SlotIconList ----------------------------------------------------------------------------

SlotIconList::SlotIconList(ui::Window& window, int list_control, platform::db::File& file,
                           views::View& view)
    : ListBrowser(window, list_control, file, view) {
    set_icons({"~mark.ico", "~openfold.ico"});
}

void SlotIconList::fill_row(const views::Row& row, cl::BrowseRow& out) {
    // The base fills the row first; the icon is set afterwards so that it has the last word.
    ListBrowser::fill_row(row, out);
    // The cast is unchecked, so the view behind this list must deliver rows whose data is a Dates
    // record.
    const auto* slot = static_cast<const data::Dates*>(row.data());
    out.icon = data::is_blank(slot->lastname) ? 2 : 1;
}

// --- the stale-row check ---------------------------------------------------------------------

SlotRowState highlighted_row_state(cl::ListBrowser& list) {
    const views::Row* row = list.current();
    if (row == nullptr) {
        return SlotRowState::as_listed; // nothing to hand over
    }
    std::optional<views::Row> now = list.view().reread(*row);
    if (!now) {
        return list.view().read_error() ? SlotRowState::unreadable : SlotRowState::gone;
    }
    if (data::dates_layout().same_record(row->data(), now->data())) {
        return SlotRowState::as_listed;
    }
    const auto* slot = static_cast<const data::Dates*>(now->data());
    return data::is_blank(slot->lastname) ? SlotRowState::changed : SlotRowState::booked;
}

// The list is held by reference and the texts as string views, so the list and the characters
// behind the texts must outlive the guard.
StaleRowGuard::StaleRowGuard(cl::ListBrowser& list, Texts texts, Controls controls)
    : list_(list)
    , texts_(texts)
    , controls_(controls) {}

bool StaleRowGuard::refuses_row() {
    return refuses(highlighted_row_state(list_));
}

bool StaleRowGuard::refuses(SlotRowState state) {
    std::string_view text;
    switch (state) {
    case SlotRowState::as_listed:
        return false;
    case SlotRowState::unreadable:
        return true; // the failed read has said why
    case SlotRowState::gone:
        text = texts_.gone;
        break;
    case SlotRowState::booked:
        text = texts_.booked;
        break;
    case SlotRowState::changed:
        text = texts_.changed;
        break;
    }
    ui::message(text, texts_.caption, ui::Icon::exclamation);
    return true;
}

bool StaleRowGuard::stops_event(ui::Window& window, const ui::Event& event) {
    if (event.kind == ui::EventKind::selected) {
        list_focused_ = event.control == controls_.list;
    }
    // Caught before the list re-reads a vanished row and reloads without a word.
    if (!asks_for_update(event)) {
        return false;
    }
    const SlotRowState state = highlighted_row_state(list_);
    if (!refuses(state)) {
        return false;
    }
    // A file that cannot be read now would only fail and be reported again: the list keeps
    // what it shows.
    if (state != SlotRowState::unreadable) {
        list_.reload();
    }
    window.select(controls_.list);
    return true;
}

bool StaleRowGuard::asks_for_update(const ui::Event& e) const {
    namespace k = ui::keys;
    namespace tb = cl::toolbar_button;
    // Without a delete button, the toolbar's erase and the Del key are left alone too, and a
    // control number of 0 in an event cannot match the unset button.
    const bool can_delete = controls_.delete_button != 0;
    switch (e.kind) {
    case ui::EventKind::accepted:
        return e.control == controls_.change_button || e.control == tb::change ||
               (can_delete && (e.control == controls_.delete_button || e.control == tb::erase));
    case ui::EventKind::double_click:
        return e.control == controls_.list;
    case ui::EventKind::alert_key:
        // The keys count only while the list has the focus; Del pressed in an entry field, for
        // instance, must not trigger a re-read and a message.
        return list_focused_ && (e.key == k::ctrl + k::enter || (can_delete && e.key == k::del));
    default:
        return false;
    }
}

// --- SlotBrowse ------------------------------------------------------------------------------

SlotBrowse::SlotBrowse(ui::Window& window, SlotIconList& list, Setup setup,
                       std::vector<cl::WindowCompanion*> companions)
    : WindowController(window, setup.procedure)
    , list_(list)
    , setup_(std::move(setup))
    , companions_(std::move(companions))
    , stale_(list, setup_.stale_texts, setup_.stale_controls) {}

Level SlotBrowse::setup() {
    first_field = setup_.first_field;
    add_close_button(setup_.close_button, cl::responses::cancelled);
    add_update_file(*data::DatesAccess);
    // The slots file's relation registers the setups file for use.
    use_file(*data::DatesRelations);
    for (cl::WindowCompanion* c : companions_) {
        add_companion(*c);
    }
    return WindowController::setup();
}

void SlotBrowse::after_open() {
    if (setup_.uses_setups) {
        data::SetupsAccess->use_file();
    }
}

std::uint8_t SlotBrowse::call_form(int, std::uint8_t form_request) {
    if (form_request == cl::requests::change || form_request == cl::requests::erase) {
        if (stale_.refuses_row()) {
            return cl::responses::cancelled; // the list reloads
        }
    }
    return WindowController::call_form(1, form_request);
}

Level SlotBrowse::dispatch_event(const ui::Event& event) {
    if (stale_.stops_event(window(), event)) {
        return Level::notice;
    }
    return WindowController::dispatch_event(event);
}

void run_slot_browse(const ui::WindowDesc& description, const cl::BrowseSetup& list,
                     SlotBrowse::Setup setup, std::function<void()> form) {
    ui::Window window(description);
    cl::BrowseParts<SlotIconList> parts(window, description, data::dates_file(), list);
    SlotBrowse browse(window, parts.list, std::move(setup), {&parts.companion, &parts.resizer});
    browse.add_form(1, std::move(form));
    browse.run();
}

} // namespace halvorin::booking
