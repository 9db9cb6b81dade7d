#pragma once
// Report layouts: bands of items placed in thousandths of an inch.
//
// A layout is plain data written by the report procedures as tables. The engine (engine.h)
// fills it record by record; nothing here paints.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::report {

// Every position and size of a layout and of its pages is in thousandths of an inch.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int width = 0;
    int height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// A letter-size sheet, the paper every layout of the program uses.
inline constexpr Size letter_paper{8500, 11000};

struct Font {
    std::string family = "Arial";
    int points = 10;
    bool bold = false;

    friend bool operator==(const Font&, const Font&) = default;
};

// A field's value as the caller hands it over: text, a whole number (day serials, standard
// times, counts) or a decimal. Empty stands for a field the record does not have.
using Value = std::variant<std::monostate, std::string, std::int64_t, double>;

// Reads a field of the record being printed, by the name the layout gives (e.g. "DAT:TIME").
using FieldSource = std::function<Value(std::string_view field)>;

// Turns a value into text through a picture ("@t03", "@s30", "@pPage <<<#p"). Reports pass
// the format layer's picture formatting; plain_format() stands in when none is given.
using Formatter = std::function<std::string(const Value& value, std::string_view picture)>;

// A computed variable: worked out from the record when it is added (name lines, card numbers).
using Computation = std::function<Value(const FieldSource& record)>;

enum class ItemKind {
    Text,       // static text
    Field,      // a field of the record through a picture
    Variable,   // a computed value through a picture
    PageNumber, // the page's number through a picture
    Box,        // a rectangle's outline
    Line,       // from (x, y) by (width, height); either may be negative
    CheckBox,   // a square ticked when a field holds the ticked value, with a label
    TextBox,    // text wrapped in its rectangle, cut where it no longer fits
};

enum class Align { Left, Center, Right };

// What an item changes of the layout's default font.
struct FontChange {
    std::optional<std::string> family;
    std::optional<int> points;
    std::optional<bool> bold;

    Font applied_to(Font base) const;
};

struct Item {
    ItemKind kind = ItemKind::Text;
    Rect rect;           // a width or height of 0 means the text's own size
    std::string text;    // static text, check-box label
    std::string field;   // Field, CheckBox, and a TextBox that shows a field
    std::string picture; // Field, Variable, PageNumber; empty shows the value as it is
    FontChange font;     // nothing set: the layout's default font
    Align align = Align::Left;
    std::string ticked_value = "Y"; // CheckBox
    Computation compute;            // Variable

    // Modifiers for writing layouts as tables.
    Item with_font(Font f) const;
    Item sized(int points) const;
    Item bold() const;
    Item aligned(Align a) const;
};

// Item makers. A rect given as {x, y} leaves the size to the text.
Item text(Rect rect, std::string text);
Item field(std::string name, std::string picture, Rect rect);
Item variable(Computation compute, std::string picture, Rect rect);
Item page_number(std::string picture, Rect rect);
Item box(Rect rect);
Item line(int x, int y, int dx, int dy);
Item check_box(std::string field, std::string label, Rect rect, std::string ticked_value = "Y");
Item text_box(std::string field, Rect rect);
Item static_text_box(std::string text, Rect rect);

struct Band {
    int height = 0;
    std::vector<Item> items;
    // The band stays on the page of the bands printed just before it (this many of them).
    int keep_with_previous = 0;
};

// The page header and footer: a band at a fixed place of every page.
struct PageArea {
    Rect rect;
    std::vector<Item> items;
};

// A break on a field: the footer prints whenever the field's value changes and after the
// last record; the header before the first record of each group.
struct Group {
    std::string field;
    std::optional<Band> header;
    std::optional<Band> footer;
    // Ends the page after the group's footer; page numbers run on.
    bool page_break_after = false;
};

struct Layout {
    std::string job_title;
    Size paper = letter_paper;
    Font default_font;
    Rect body;
    std::optional<PageArea> header;
    std::optional<PageArea> footer;
    std::vector<Band> details; // add_record prints details[0] unless told otherwise
    std::vector<Group> groups; // outermost first
};

} // namespace platform::report
