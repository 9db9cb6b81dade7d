/*
 * Turns keys typed in a list, or an accepted entry, into moves of a ListBrowser. The base class
 * reacts to nothing, and a derived seeker overrides the one handler it needs. The result tells the
 * caller whether the key or event was used up.
 */
#include "platform/classlib/seekers.h"

#include "platform/classlib/list_browser.h"
#include "platform/ui/picture.h"

#include <string>

namespace platform::classlib {

char ListSeeker::typed_char(ui::KeyCode key) {
    // Only the shift bit is removed, so shift with A still gives 'A' and shift with 1 gives '1'.
    ui::KeyCode bare = key & ~ui::keys::shift;
    if ((bare >= 'A' && bare <= 'Z') || (bare >= '0' && bare <= '9') || bare == ' ') {
        return static_cast<char>(bare);
    }
    return 0;
}

bool ListSeeker::on_list_key(ListBrowser&, ui::KeyCode) {
    return false;
}
bool ListSeeker::on_event(ListBrowser&, const ui::Event&) {
    return false;
}

bool FirstCharSeeker::on_list_key(ListBrowser& browser, ui::KeyCode key) {
    char c = typed_char(key);
    if (c == 0) {
        return false;
    }
    browser.locate_prefix(field(), std::string(1, c));
    return true;
}

bool IncrementalSeeker::on_list_key(ListBrowser& browser, ui::KeyCode key) {
    if (key == ui::keys::backspace) {
        // Backspace on empty text is still taken and sends the list to its first row.
        if (!text_.empty()) {
            text_.pop_back();
        }
    } else if (char c = typed_char(key)) {
        text_ += c;
    } else {
        return false;
    }
    // Moving the list can call reset(), which clears text_, so a copy is put back afterwards.
    // After S and M the text is SM, and a backspace leaves S.
    std::string keep = text_;
    if (text_.empty()) {
        browser.home();
    } else {
        browser.locate(db::Value(text_));
    }
    text_ = keep; // the move must not start the text afresh
    return true;
}

EntrySeeker::EntrySeeker(std::string field, int entry_control, std::string picture)
    : ListSeeker(std::move(field))
    , entry_(entry_control)
    , picture_(std::move(picture)) {}

bool EntrySeeker::on_event(ListBrowser& browser, const ui::Event& event) {
    if (event.kind != ui::EventKind::accepted || event.control != entry_) {
        return false;
    }
    const db::Layout& layout = browser.file().layout();
    int f = layout.find(field());
    // A field the layout does not know is treated as text.
    bool text_field = f < 0 || layout.is_text(f);
    std::string typed = browser.window().text(entry_);
    auto value = ui::picture_codec().deformat(
        picture_, typed, text_field ? ui::Variable::Kind::text : ui::Variable::Kind::number);
    if (!value) {
        return false; // the entry reports it as rejected
    }
    std::string text = ui::value_text(*value);
    // For a number field 0 counts as blank and leads to the first row, just as empty text does.
    if (db::clip(text).empty() || (!text_field && ui::value_number(*value) == 0)) {
        browser.home();
    } else if (text_field) {
        browser.locate(db::Value(std::string(db::clip(text))));
    } else {
        browser.locate(db::Value(static_cast<std::int64_t>(ui::value_number(*value))));
    }
    return false; // the controller's own handling of the entry is not ours to stop
}

} // namespace platform::classlib
