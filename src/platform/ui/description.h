#pragma once
// Window descriptions: what a window procedure declares about its window, in dialog units.
//
// A description lists the window's controls in order. Controls are numbered 1, 2, 3 ... in
// that order, depth first through groups, sheets and tabs; menu items get -1, -2, ... in
// menu order; toolbar buttons and prompts carry the numbers the description gives them.
// A control that edits a variable is bound to it through a Variable and shows it through
// its picture.

#include "platform/ui/keys.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::ui {

// A value as pictures see it: text, or a number (day serials, standard times, counts).
using Value = std::variant<std::string, double>;

std::string value_text(const Value& v); // numbers as decimal digits, integers without a point
double value_number(const Value& v);    // text parsed as a number, 0 when it is none

// A bound variable: how a control reads and writes the program's storage.
class Variable {
public:
    enum class Kind { text, number };

    Variable() = default;
    Variable(Kind kind, std::function<Value()> get, std::function<void(const Value&)> set)
        : kind_(kind)
        , get_(std::move(get))
        , set_(std::move(set)) {}

    // Fixed-width, blank-padded text (record fields).
    template <std::size_t N>
    static Variable text(std::array<char, N>& field) {
        return fixed_text(field.data(), N);
    }
    template <std::size_t N>
    static Variable text(char (&field)[N]) {
        return fixed_text(field, N);
    }
    static Variable fixed_text(char* data, std::size_t width);
    static Variable text(std::string& s);
    template <class T>
    requires std::integral<T> || std::floating_point<T>
    static Variable number(T& x) {
        return Variable(
            Kind::number, [&x] { return Value(static_cast<double>(x)); },
            [&x](const Value& v) { x = static_cast<T>(value_number(v)); });
    }

    explicit operator bool() const { return static_cast<bool>(get_); }
    Kind kind() const { return kind_; }
    // Bytes of UTF-8 text the variable holds: a fixed-width field's width; 0 when any
    // length fits. Edits bound to it take no more.
    std::size_t capacity() const { return capacity_; }
    Value get() const { return get_ ? get_() : Value(std::string()); }
    // Converts between text and number as the variable's kind needs.
    void set(const Value& v) const;

private:
    Kind kind_ = Kind::text;
    std::size_t capacity_ = 0;
    std::function<Value()> get_;
    std::function<void(const Value&)> set_;
};

// Position and size in dialog units. A width or height of 0 means "the control's default".
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Colour&) const = default;
};

// A font as the descriptions name it; mapped once onto the fonts this machine has.
struct FontSpec {
    std::string name; // blank: the window's (or the program's) default
    int points = 0;   // 0: the default size
    bool bold = false;
    bool italic = false;
    std::optional<Colour> colour;
};

FontSpec font(std::string name, int points, bool bold = false);

enum class Align { left, centre, right, decimal };

enum class ControlKind {
    prompt, // static text, with an access key that moves to the next control
    string, // static text, optionally showing a variable through a picture
    entry,  // one-line edit
    text,   // multi-line edit
    button,
    check,      // check box with stored values for ticked and not ticked
    radio,      // an option of an option group; its value is the group's
    option,     // option group: its variable holds the value of the ticked radio
    spin,       // spin box over a range or over fixed choices
    list,       // list with columns
    drop_list,  // drop-down list without typing
    drop_combo, // drop-down list with typed text
    sheet,      // tab widget; its children are tabs
    tab,        // one page of a sheet; its children are its controls
    group,      // a frame with a caption around its children
    panel,      // a sunken frame around its children
    box,        // a plain rectangle
    line,       // a line from (x, y) by (width, height)
    image,      // a picture from the program's resources
    progress,   // progress bar, 0 to 100 unless a range is given
    region,     // an invisible area that reports mouse events
    menu,       // a menu of a menu bar (numbered like its items)
    menu_item,
    tool_button,
    tool_prompt,
};

struct ColumnDesc {
    std::string header;
    int width = 40; // dialog units
    std::string picture = "@s255";
    Align header_align = Align::left;
    Align data_align = Align::left;
    int header_indent = 0; // dialog units
    int data_indent = 0;
    bool resizable = true;
    bool hidden = false;
    bool masked = false; // each character shown as an asterisk
    std::string group;   // a caption shown over adjacent columns of the same group

    ColumnDesc& align_(Align header_alignment, Align data_alignment) {
        header_align = header_alignment;
        data_align = data_alignment;
        return *this;
    }
    ColumnDesc& indent_(int header_units, int data_units) {
        header_indent = header_units;
        data_indent = data_units;
        return *this;
    }
    ColumnDesc& fixed_() {
        resizable = false;
        return *this;
    }
    ColumnDesc& hidden_() {
        hidden = true;
        return *this;
    }
    ColumnDesc& masked_() {
        masked = true;
        return *this;
    }
    ColumnDesc& group_(std::string caption) {
        group = std::move(caption);
        return *this;
    }
};

ColumnDesc column(std::string header, int width, std::string picture = "@s255");

struct ControlDesc {
    ControlKind kind = ControlKind::string;
    std::string text; // caption; a "&" marks the access key
    Rect at;
    std::string picture; // @S, @N, @D, @T, @P ...; blank: shown as text
    Variable use;
    int id = 0; // 0: numbered in order

    // Entries.
    bool read_only = false;
    bool upper = false;      // typed letters become capitals
    bool capitalise = false; // first letter of each word a capital
    bool overwrite = false;  // typing replaces the character under the cursor
    bool password = false;   // typed characters echo as asterisks
    Align align = Align::left;

    // All controls.
    bool hidden = false;
    bool disabled = false;
    bool skip = false; // left out of the tab order
    std::string tip;   // tooltip; "|" or a newline starts a new line
    std::string hint;  // shown in the status line while the control has the focus
    std::string icon;  // buttons, images: a resource name such as "VCRFIRST.ICO"
    FontSpec font;
    std::optional<Colour> colour;
    std::optional<Colour> background;

    // Buttons.
    bool default_button = false;

    // Check boxes and radios: the values stored for ticked and not ticked.
    std::string true_value = "1";
    std::string false_value = "0";

    // Spin boxes and progress bars: a range, or fixed choices.
    double low = 0, high = 100, step = 1;
    std::vector<std::string> choices;

    // Lists and drop lists.
    std::vector<ColumnDesc> columns;
    bool header = true;
    bool icons = false; // the first column shows each row's icon
    int drop_rows = 5;  // rows shown when a drop list is dropped

    std::vector<ControlDesc> children; // groups, panels, option groups, sheets, tabs

    // Texts that name a list's columns: the left edge follows that column's (from 0), where
    // the list's font and the column widths put it. 0: the text keeps its own place.
    int over_list = 0;
    int over_column = 0;

    // Fluent setters, so a description reads as a list.
    ControlDesc& over_column_(int list, int column) {
        over_list = list;
        over_column = column;
        return *this;
    }
    ControlDesc& at_(int x, int y, int w = 0, int h = 0) {
        at = {x, y, w, h};
        return *this;
    }
    ControlDesc& use_(Variable v) {
        use = std::move(v);
        return *this;
    }
    ControlDesc& picture_(std::string p) {
        picture = std::move(p);
        return *this;
    }
    ControlDesc& id_(int n) {
        id = n;
        return *this;
    }
    ControlDesc& tip_(std::string t) {
        tip = std::move(t);
        return *this;
    }
    ControlDesc& hint_(std::string t) {
        hint = std::move(t);
        return *this;
    }
    ControlDesc& icon_(std::string t) {
        icon = std::move(t);
        return *this;
    }
    ControlDesc& font_(FontSpec f) {
        font = std::move(f);
        return *this;
    }
    ControlDesc& hidden_(bool b = true) {
        hidden = b;
        return *this;
    }
    ControlDesc& disabled_(bool b = true) {
        disabled = b;
        return *this;
    }
    ControlDesc& read_only_(bool b = true) {
        read_only = b;
        return *this;
    }
    ControlDesc& upper_(bool b = true) {
        upper = b;
        return *this;
    }
    ControlDesc& capitalise_(bool b = true) {
        capitalise = b;
        return *this;
    }
    ControlDesc& password_(bool b = true) {
        password = b;
        return *this;
    }
    ControlDesc& overwrite_(bool b = true) {
        overwrite = b;
        return *this;
    }
    ControlDesc& align_(Align a) {
        align = a;
        return *this;
    }
    ControlDesc& default_(bool b = true) {
        default_button = b;
        return *this;
    }
    ControlDesc& values_(std::string ticked, std::string not_ticked) {
        true_value = std::move(ticked);
        false_value = std::move(not_ticked);
        return *this;
    }
    ControlDesc& range_(double lo, double hi, double by = 1) {
        low = lo;
        high = hi;
        step = by;
        return *this;
    }
    ControlDesc& choices_(std::vector<std::string> c) {
        choices = std::move(c);
        return *this;
    }
    ControlDesc& columns_(std::vector<ColumnDesc> c) {
        columns = std::move(c);
        return *this;
    }
    ControlDesc& drop_(int rows) {
        drop_rows = rows;
        return *this;
    }
    ControlDesc& icons_(bool b = true) {
        icons = b;
        return *this;
    }
    ControlDesc& colour_(Colour c) {
        colour = c;
        return *this;
    }
    ControlDesc& children_(std::vector<ControlDesc> c) {
        children = std::move(c);
        return *this;
    }
};

// Shorthands: prompt("&Date:").at_(4, 6) ...
ControlDesc prompt(std::string text);
ControlDesc string(std::string text);
ControlDesc entry(std::string picture);
ControlDesc text_box();
ControlDesc button(std::string text);
ControlDesc check(std::string text);
ControlDesc option(std::string text, std::vector<ControlDesc> radios);
ControlDesc radio(std::string text, std::string value);
ControlDesc spin(std::string picture);
ControlDesc list(std::vector<ColumnDesc> columns);
ControlDesc drop_list(std::vector<ColumnDesc> columns);
ControlDesc drop_combo(std::string picture, std::vector<ColumnDesc> columns);
ControlDesc sheet(std::vector<ControlDesc> tabs);
ControlDesc tab(std::string text, std::vector<ControlDesc> controls);
ControlDesc group(std::string text, std::vector<ControlDesc> controls);
ControlDesc panel(std::vector<ControlDesc> controls = {});
ControlDesc box();
ControlDesc line();
ControlDesc image(std::string resource);
ControlDesc progress();
ControlDesc region();

// Actions the layer carries out itself; the item posts no event.
enum class StandardAction {
    none,
    print_setup,  // the printer set-up dialog
    close_window, // the standard close of the window that holds the menu
    cut,
    copy,
    paste,
    tile,
    cascade,
    arrange_icons,
    help_contents,
    help_search,
    help_on_help,
};

struct MenuDesc {
    std::string text; // "&" marks the access key; text after a tab is shown right-aligned
    std::string help; // status line text while the item is highlighted
    KeyCode key = 0;  // F5 ...
    StandardAction action = StandardAction::none;
    bool separator = false;
    bool disabled = false;
    bool window_list = false; // the menu lists the frame's open child windows at its end
    int id = 0;               // 0: numbered -1, -2 ... in order
    std::vector<MenuDesc> items;
};

MenuDesc menu(std::string text, std::vector<MenuDesc> items, std::string help = {});
MenuDesc item(std::string text, std::string help = {}, KeyCode key = 0);
MenuDesc item(std::string text, StandardAction action, std::string help = {});
MenuDesc separator();

struct ToolButtonDesc {
    int id = 0;
    std::string icon;
    std::string tip;
};

struct ToolbarDesc {
    std::vector<ToolButtonDesc> buttons;
    std::vector<int> prompts; // text prompts at the right end, stacked top to bottom
};

enum class WindowKind {
    frame,  // the multi-document frame; one per program
    child,  // a multi-document child window of the frame
    dialog, // a plain window of its own
};

struct WindowDesc {
    std::string title;
    WindowKind kind = WindowKind::dialog;
    Rect at;          // x, y of 0: placed by the system; width, height: the client area
    std::string icon; // blank: the program-wide default icon
    FontSpec font;
    bool resizable = false;
    bool maximize = false;
    bool iconize = false;
    bool maximize_box = false;
    int min_width = 0, min_height = 0; // dialog units; 0: none
    std::string wallpaper;             // child windows: a picture tiled behind the controls
    std::string background;            // the frame: a picture centred in its client area
    std::string help_topic;
    int timer = 0; // hundredths of a second between timer events; 0: none
    std::vector<ControlDesc> controls;
    std::vector<MenuDesc> menus;
    ToolbarDesc toolbar;
};

} // namespace platform::ui
