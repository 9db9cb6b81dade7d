#include "platform/report/layout.h"

#include <utility>

namespace platform::report {

// Works on its own copy of the base; a part that is not set keeps the base's value.
Font FontChange::applied_to(Font base) const {
    if (family)
        base.family = *family;
    if (points)
        base.points = *points;
    if (bold)
        base.bold = *bold;
    return base;
}

// Sets all three parts, so nothing of the default font shows through afterwards.
Item Item::with_font(Font f) const {
    Item copy = *this;
    copy.font.family = std::move(f.family);
    copy.font.points = f.points;
    copy.font.bold = f.bold;
    return copy;
}

// Only the size is fixed here; family and weight keep following any earlier change or the default.
Item Item::sized(int points) const {
    Item copy = *this;
    copy.font.points = points;
    return copy;
}

Item Item::bold() const {
    Item copy = *this;
    copy.font.bold = true;
    return copy;
}

Item Item::aligned(Align a) const {
    Item copy = *this;
    copy.align = a;
    return copy;
}

namespace {

// An item of `kind` at `rect`; the rest as a fresh Item has it.
Item placed(ItemKind kind, Rect rect) {
    Item item;
    item.kind = kind;
    item.rect = rect;
    return item;
}

} // namespace

Item text(Rect rect, std::string text) {
    Item item = placed(ItemKind::Text, rect);
    item.text = std::move(text);
    return item;
}

Item field(std::string name, std::string picture, Rect rect) {
    Item item = placed(ItemKind::Field, rect);
    item.field = std::move(name);
    item.picture = std::move(picture);
    return item;
}

Item variable(Computation compute, std::string picture, Rect rect) {
    Item item = placed(ItemKind::Variable, rect);
    item.compute = std::move(compute);
    item.picture = std::move(picture);
    return item;
}

Item page_number(std::string picture, Rect rect) {
    Item item = placed(ItemKind::PageNumber, rect);
    item.picture = std::move(picture);
    return item;
}

Item box(Rect rect) {
    return placed(ItemKind::Box, rect);
}

Item line(int x, int y, int dx, int dy) {
    return placed(ItemKind::Line, Rect{x, y, dx, dy});
}

Item check_box(std::string field, std::string label, Rect rect, std::string ticked_value) {
    Item item = placed(ItemKind::CheckBox, rect);
    item.field = std::move(field);
    item.text = std::move(label);
    item.ticked_value = std::move(ticked_value);
    return item;
}

Item text_box(std::string field, Rect rect) {
    Item item = placed(ItemKind::TextBox, rect);
    item.field = std::move(field);
    return item;
}

Item static_text_box(std::string text, Rect rect) {
    Item item = placed(ItemKind::TextBox, rect);
    item.text = std::move(text);
    return item;
}

} // namespace platform::report
