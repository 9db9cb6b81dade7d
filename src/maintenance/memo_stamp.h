#pragma once
// The stamp a blank memo (a slot's memo, a person's notes) gets when it receives the focus:
//
//     stamp_blank_memo(window(), record.memo); // in the form's on_selected for the memo box

#include "data/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"

#include <cstddef>
#include <string>

namespace halvorin::maintenance {

// The date (@D1), a blank, the time (@T4), ", By:", the logged-on operator's name, ":".
std::string memo_stamp();

// Puts the stamp into `memo` when it is blank and shows it; the operator goes on typing on
// the line below the stamp.
template <std::size_t N>
void stamp_blank_memo(platform::ui::Window& window, char (&memo)[N]) {
    if (!data::is_blank(memo)) {
        return;
    }
    data::assign(memo, memo_stamp());
    window.display();
    window.press_key(platform::ui::keys::end);
    window.press_key(platform::ui::keys::enter);
}

} // namespace halvorin::maintenance
