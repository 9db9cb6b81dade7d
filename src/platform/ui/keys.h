#pragma once
// Key codes for alert keys and pressed keys. The values are the toolkit's own key codes, so
// that program code can name keys without including a widget header.

namespace platform::ui {

using KeyCode = int;

namespace keys {
inline constexpr KeyCode shift = 0x02000000;
inline constexpr KeyCode ctrl = 0x04000000;
inline constexpr KeyCode alt = 0x08000000;

inline constexpr KeyCode escape = 0x01000000;
inline constexpr KeyCode tab = 0x01000001;
inline constexpr KeyCode backspace = 0x01000003;
inline constexpr KeyCode enter = 0x01000004; // the main Enter (Return) key
inline constexpr KeyCode keypad_enter = 0x01000005;
inline constexpr KeyCode insert = 0x01000006;
inline constexpr KeyCode del = 0x01000007;
inline constexpr KeyCode home = 0x01000010;
inline constexpr KeyCode end = 0x01000011;
inline constexpr KeyCode left = 0x01000012;
inline constexpr KeyCode up = 0x01000013;
inline constexpr KeyCode right = 0x01000014;
inline constexpr KeyCode down = 0x01000015;
inline constexpr KeyCode page_up = 0x01000016;
inline constexpr KeyCode page_down = 0x01000017;
inline constexpr KeyCode f1 = 0x01000030;
inline constexpr KeyCode f(int n) {
    return f1 + n - 1;
} // f(5) is F5
inline constexpr KeyCode apostrophe = 0x27;
// A letter or digit key: letter('A'), with modifiers added: keys::ctrl + keys::letter('C').
inline constexpr KeyCode letter(char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}
} // namespace keys

} // namespace platform::ui

namespace platform::ui::keys {
// Mouse buttons, as the key of mouse events.
inline constexpr KeyCode mouse_left = 0x00100001;
inline constexpr KeyCode mouse_right = 0x00100002;
} // namespace platform::ui::keys
