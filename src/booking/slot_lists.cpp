#include "booking/slot_lists.h"

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace halvorin::booking {

namespace cl = platform::classlib;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;

// --- SlotIconList ----------------------------------------------------------------------------

void SlotIconList::fill_row(const views::Row& row, cl::BrowseRow& out) {
    ListBrowser::fill_row(row, out);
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

StaleRowGuard::StaleRowGuard(cl::ListBrowser& list, Texts texts, Controls controls)
    : list_(list)
    , texts_(texts)
    , controls_(controls) {}

bool StaleRowGuard::refuses_row() {
    std::string_view text;
    switch (highlighted_row_state(list_)) {
    case SlotRowState::as_listed:
        return false;
    case SlotRowState::unreadable:
        return true; // the reload that follows shows the read failure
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
    if (!asks_for_update(event) || !refuses_row()) {
        return false;
    }
    list_.reload();
    window.select(controls_.list);
    return true;
}

bool StaleRowGuard::asks_for_update(const ui::Event& e) const {
    namespace k = ui::keys;
    namespace tb = cl::toolbar_button;
    const bool can_delete = controls_.delete_button != 0;
    switch (e.kind) {
    case ui::EventKind::accepted:
        return e.control == controls_.change_button || e.control == tb::change ||
               (can_delete && (e.control == controls_.delete_button || e.control == tb::erase));
    case ui::EventKind::double_click:
        return e.control == controls_.list;
    case ui::EventKind::alert_key:
        return list_focused_ && (e.key == k::ctrl + k::enter || (can_delete && e.key == k::del));
    default:
        return false;
    }
}

// --- FormList --------------------------------------------------------------------------------

FormList::FormList(cl::DropList& list, std::function<void()> first_load)
    : DropListCompanion(list)
    , list_(list)
    , first_load_(std::move(first_load)) {}

void FormList::after_open(cl::WindowController& controller) {
    DropListCompanion::after_open(controller);
    first_load_();
}

Level FormList::take_event(cl::WindowController& controller, const ui::Event& event) {
    if (controller.in_completion_pass()) {
        return Level::benign;
    }
    return DropListCompanion::take_event(controller, event);
}

void FormList::refresh(cl::WindowController& controller) {
    DropListCompanion::refresh(controller);
    if (list_.chosen() >= 0 || shown_ == 0) {
        return;
    }
    const auto& rows = list_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].position == shown_) {
            controller.window().set_selection(list_.control(), static_cast<int>(i) + 1);
        }
    }
}

// --- SlotFieldHistory ------------------------------------------------------------------------

void SlotFieldHistory::start() {
    std::lock_guard<std::mutex> guard(lock_);
    if (record_.empty()) {
        record_.resize(data::dates_layout().record_size());
        data::dates_layout().clear(record_.data());
    }
}

void SlotFieldHistory::take() {
    std::lock_guard<std::mutex> guard(lock_);
    const auto* p = static_cast<const char*>(data::dates_file().record());
    std::copy(p, p + record_.size(), record_.begin());
}

bool SlotFieldHistory::recall(ui::Window& window, std::span<const int> recalled, int control) {
    if (std::find(recalled.begin(), recalled.end(), control) == recalled.end()) {
        return false;
    }
    platform::db::File& f = data::dates_file();
    auto* live = static_cast<char*>(f.record());
    std::vector<char> now(live, live + f.layout().record_size());
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::copy(record_.begin(), record_.end(), live);
    }
    window.display(control);
    std::copy(now.begin(), now.end(), live);
    window.update(control);
    window.display(control);
    return true;
}

ui::WindowDesc slot_form_description(data::Dates& s, data::People& p, const SlotFormLook& look) {
    using ui::Align;
    using ui::Variable;
    ui::WindowDesc d;
    d.title = look.title;
    d.kind = ui::WindowKind::child;
    d.at = {0, 0, 376, 222};
    d.icon = "Clkcal.ico";
    d.font = ui::font("MS Sans Serif", 8);
    d.help_topic = look.help_topic;
    d.resizable = true;
    d.min_width = 376;
    d.min_height = 222;
    constexpr int px = 10, ex = 62, rpx = 190, rex = 240;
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
    if (look.with_duration) {
        general.insert(
            general.end(),
            {
                ui::prompt("For:").at_(rex + 46, row(1) + 1, 16, 10),
                ui::entry("@T1").at_(rex + 62, row(1), 30, 11).use_(Variable::number(s.duration)),
            });
    }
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

} // namespace halvorin::booking
