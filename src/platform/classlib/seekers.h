#pragma once
// Seekers (locators) of a browse's order: they move the list to the row the operator asks
// for, by a character typed in the list, by text typed in the list one character after
// another, or by the value of an entry when it is accepted.

#include "platform/ui/event.h"
#include "platform/ui/keys.h"

#include <string>

namespace platform::classlib {

class ListBrowser;

class ListSeeker {
public:
    // `field`: the locator field, e.g. "PEO:LASTNAME".
    explicit ListSeeker(std::string field)
        : field_(std::move(field)) {}
    virtual ~ListSeeker() = default;

    const std::string& field() const { return field_; }

    // A character key (letter, digit, blank) or backspace typed while the list has the
    // focus. True when the seeker acted on it.
    virtual bool on_list_key(ListBrowser& browser, ui::KeyCode key);
    // Any event of the window the browse did not take itself. True when the seeker acted.
    virtual bool on_event(ListBrowser& browser, const ui::Event& event);
    // The list moved by other means: typed text starts afresh.
    virtual void reset() {}

    // The character a key types: 'A'..'Z', '0'..'9', ' '; 0 for other keys.
    static char typed_char(ui::KeyCode key);

private:
    std::string field_;
};

// Moves to the first row whose locator field begins with the character typed, ignoring
// letter case; the list stays where it is when no row does.
class FirstCharSeeker : public ListSeeker {
public:
    using ListSeeker::ListSeeker;
    bool on_list_key(ListBrowser& browser, ui::KeyCode key) override;
};

// The incremental locator: each character typed extends the text, backspace takes the last
// one back, and the list moves to the first row at or after the text. Any other move of
// the list starts the text afresh.
class IncrementalSeeker : public ListSeeker {
public:
    using ListSeeker::ListSeeker;
    bool on_list_key(ListBrowser& browser, ui::KeyCode key) override;
    void reset() override { text_.clear(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Locates from an entry when it is accepted: the entry's text, read through its picture,
// moves the list to the first row at or after that value (letter case ignored). Blank text
// goes to the first row.
class EntrySeeker : public ListSeeker {
public:
    EntrySeeker(std::string field, int entry_control, std::string picture);
    bool on_event(ListBrowser& browser, const ui::Event& event) override;
    int entry() const { return entry_; }

private:
    int entry_;
    std::string picture_;
};

} // namespace platform::classlib
