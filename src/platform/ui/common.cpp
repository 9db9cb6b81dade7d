// Values, descriptions' shorthands, fonts, icons, dialog units and the built-in pictures.

#include "platform/format/picture.h"
#include "platform/format/utf8.h"
#include "platform/ui/application.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/picture.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace platform::ui {

// Converts between values, control descriptions, dialog units and resource names and the forms the
// windows work with. Text and numbers meet in value_text and value_number, which Variable::set
// uses to store a value in the kind its variable holds. The builder functions only fill
// description structs and create no widgets. Formatting goes through one replaceable picture
// codec, and sizes through one pair of base units. Both live in function-local statics created on
// first use, so the application object should exist before the first unit conversion.
std::string value_text(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    double d = std::get<double>(v);
    // Below 9.0e15 every whole double is exact and fits a long long, so 42.0 becomes "42". Larger,
    // fractional and non-finite values take the to_chars path below.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) {
        return std::to_string(static_cast<long long>(d));
    }
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 gives "0.1". It adds no terminator, hence the string is built from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// Never fails: blank text, text that does not start with a number and values out of range all give
// 0. Parsing stops at the first character that does not belong to the number, so " 12 kg" gives
// 12.
double value_number(const Value& v) {
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    const std::string& s = std::get<std::string>(v);
    // Only leading spaces are skipped; a tab in front makes the parse fail and the result 0.
    auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) {
        return 0;
    }
    double d = 0;
    const char* first = s.data() + b;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over here.
    if (*first == '+') {
        ++first;
    }
    auto r = std::from_chars(first, s.data() + s.size(), d);
    return r.ec == std::errc() ? d : 0;
}

void Variable::set(const Value& v) const {
    // A default-constructed Variable has no setter; storing into it does nothing.
    if (!set_) {
        return;
    }
    if (kind_ == Kind::number) {
        set_(Value(value_number(v)));
    } else {
        set_(Value(value_text(v)));
    }
}

Variable Variable::fixed_text(char* data, std::size_t width) {
    Variable v(
        Kind::text,
        [data, width] {
            std::string s(data, width);
            auto n = s.find('\0');
            if (n != std::string::npos) {
                s.resize(n);
            }
            return Value(s);
        },
        [data, width](const Value& v) {
            std::string s = value_text(v);
            std::memset(data, ' ', width);
            std::memcpy(data, s.data(), format::utf8_fit(s, width));
        });
    v.capacity_ = width;
    return v;
}

// Captures the string by reference: it must stay alive and in place as long as the Variable is
// used. Unlike a fixed field, it is neither padded nor cut.
Variable Variable::text(std::string& s) {
    return Variable(
        Kind::text, [&s] { return Value(s); }, [&s](const Value& v) { s = value_text(v); });
}

namespace {
ControlDesc make(ControlKind kind, std::string text = {}, std::vector<ControlDesc> children = {}) {
    ControlDesc c;
    c.kind = kind;
    c.text = std::move(text);
    c.children = std::move(children);
    return c;
}
ControlDesc listing(ControlKind kind, std::vector<ColumnDesc> columns) {
    auto c = make(kind);
    c.columns = std::move(columns);
    return c;
}
} // namespace

ColumnDesc column(std::string header, int width, std::string picture) {
    ColumnDesc c;
    c.header = std::move(header);
    c.width = width;
    c.picture = std::move(picture);
    return c;
}

FontSpec font(std::string name, int points, bool bold) {
    FontSpec f;
    f.name = std::move(name);
    f.points = points;
    f.bold = bold;
    return f;
}

ControlDesc prompt(std::string text) {
    return make(ControlKind::prompt, std::move(text));
}
ControlDesc string(std::string text) {
    return make(ControlKind::string, std::move(text));
}
ControlDesc entry(std::string picture) {
    auto c = make(ControlKind::entry);
    c.picture = std::move(picture);
    return c;
}
ControlDesc text_box() {
    return make(ControlKind::text);
}
ControlDesc button(std::string text) {
    return make(ControlKind::button, std::move(text));
}
ControlDesc check(std::string text) {
    return make(ControlKind::check, std::move(text));
}
ControlDesc option(std::string text, std::vector<ControlDesc> radios) {
    return make(ControlKind::option, std::move(text), std::move(radios));
}
ControlDesc radio(std::string text, std::string value) {
    auto c = make(ControlKind::radio, std::move(text));
    c.true_value = std::move(value);
    return c;
}
ControlDesc spin(std::string picture) {
    auto c = make(ControlKind::spin);
    c.picture = std::move(picture);
    return c;
}
ControlDesc list(std::vector<ColumnDesc> columns) {
    return listing(ControlKind::list, std::move(columns));
}
ControlDesc drop_list(std::vector<ColumnDesc> columns) {
    return listing(ControlKind::drop_list, std::move(columns));
}
ControlDesc drop_combo(std::string picture, std::vector<ColumnDesc> columns) {
    auto c = listing(ControlKind::drop_combo, std::move(columns));
    c.picture = std::move(picture);
    return c;
}
ControlDesc sheet(std::vector<ControlDesc> tabs) {
    return make(ControlKind::sheet, {}, std::move(tabs));
}
ControlDesc tab(std::string text, std::vector<ControlDesc> controls) {
    return make(ControlKind::tab, std::move(text), std::move(controls));
}
ControlDesc group(std::string text, std::vector<ControlDesc> controls) {
    return make(ControlKind::group, std::move(text), std::move(controls));
}
ControlDesc panel(std::vector<ControlDesc> controls) {
    return make(ControlKind::panel, {}, std::move(controls));
}
ControlDesc box() {
    return make(ControlKind::box);
}
ControlDesc line() {
    return make(ControlKind::line);
}
ControlDesc image(std::string resource) {
    auto c = make(ControlKind::image);
    c.icon = std::move(resource);
    return c;
}
ControlDesc progress() {
    return make(ControlKind::progress);
}
ControlDesc region() {
    return make(ControlKind::region);
}

MenuDesc menu(std::string text, std::vector<MenuDesc> items, std::string help) {
    MenuDesc m;
    m.text = std::move(text);
    m.items = std::move(items);
    m.help = std::move(help);
    return m;
}
// Leaves action at none; the overload below sets an action instead and leaves the key at 0.
MenuDesc item(std::string text, std::string help, KeyCode key) {
    MenuDesc m;
    m.text = std::move(text);
    m.help = std::move(help);
    m.key = key;
    return m;
}
MenuDesc item(std::string text, StandardAction action, std::string help) {
    MenuDesc m;
    m.text = std::move(text);
    m.action = action;
    m.help = std::move(help);
    return m;
}
MenuDesc separator() {
    MenuDesc m;
    m.separator = true;
    return m;
}

std::string_view event_name(EventKind kind) {
    switch (kind) {
    case EventKind::accepted:
        return "Accepted";
    case EventKind::rejected:
        return "Rejected";
    case EventKind::selected:
        return "Selected";
    case EventKind::new_selection:
        return "NewSelection";
    case EventKind::double_click:
        return "DoubleClick";
    case EventKind::mouse_down:
        return "MouseDown";
    case EventKind::mouse_up:
        return "MouseUp";
    case EventKind::scrolled:
        return "Scrolled";
    case EventKind::open_window:
        return "OpenWindow";
    case EventKind::close_window:
        return "CloseWindow";
    case EventKind::timer:
        return "Timer";
    case EventKind::alert_key:
        return "AlertKey";
    case EventKind::gain_focus:
        return "GainFocus";
    case EventKind::lose_focus:
        return "LoseFocus";
    case EventKind::moved:
        return "Moved";
    case EventKind::sized:
        return "Sized";
    case EventKind::maximized:
        return "Maximized";
    case EventKind::iconized:
        return "Iconized";
    case EventKind::restored:
        return "Restored";
    case EventKind::user:
        return "User";
    }
    return "?";
}

// ---- pictures ------------------------------------------------------------------------

int picture_width(std::string_view picture) {
    if (picture.size() < 2 || picture[0] != '@') {
        return 0;
    }
    std::size_t i = 2;
    // Skips sign, underscore and zero markers ahead of the width, so "@n_08" gives 8.
    while (i < picture.size() && (picture[i] == '-' || picture[i] == '_' || picture[i] == '0')) {
        ++i;
    }
    int n = 0;
    while (i < picture.size() && picture[i] >= '0' && picture[i] <= '9') {
        n = n * 10 + (picture[i] - '0');
        ++i;
    }
    return n;
}

namespace {

class LibraryCodec final : public PictureCodec {
public:
    std::string format(std::string_view picture, const Value& value) const override {
        const format::Picture* p = parsed(picture);
        if (p == nullptr) {
            return value_text(value);
        }
        if (const auto* s = std::get_if<std::string>(&value)) {
            return p->format_text(*s);
        }
        return p->format(std::get<double>(value));
    }
    std::optional<Value> deformat(std::string_view picture, std::string_view text,
                                  Variable::Kind target) const override {
        const format::Picture* p = parsed(picture);
        if (p == nullptr) {
            return Value(std::string(text));
        }
        if (target == Variable::Kind::number) {
            auto v = p->deformat(text);
            return v ? std::optional<Value>(Value(v.value())) : std::nullopt;
        }
        auto v = p->deformat_text(text);
        return v ? std::optional<Value>(Value(v.value())) : std::nullopt;
    }
    std::string refusal(std::string_view picture, std::string_view text,
                        Variable::Kind target) const override {
        const format::Picture* p = parsed(picture);
        if (p == nullptr) {
            return {};
        }
        if (target == Variable::Kind::number) {
            auto v = p->deformat(text);
            return v ? std::string() : v.error();
        }
        auto v = p->deformat_text(text);
        return v ? std::string() : v.error();
    }

private:
    // Descriptions use a few dozen pictures; each is parsed once.
    const format::Picture* parsed(std::string_view picture) const {
        std::string key(picture);
        auto it = cache_.find(key);
        if (it == cache_.end()) {
            auto p = format::Picture::parse(picture);
            // A failed parse is stored as nullopt, so a bad picture is not parsed again at each
            // call.
            it = cache_.emplace(key, p ? std::optional<format::Picture>(p.value()) : std::nullopt)
                     .first;
        }
        return it->second ? &*it->second : nullptr;
    }
    // Mutable because the const format and deformat calls fill it.
    mutable std::map<std::string, std::optional<format::Picture>> cache_;
};

// Returns a reference to the shared pointer itself, which lets set_picture_codec replace the codec
// in place.
std::shared_ptr<const PictureCodec>& codec_slot() {
    static std::shared_ptr<const PictureCodec> codec = std::make_shared<LibraryCodec>();
    return codec;
}

} // namespace

// Passing null restores the built-in codec, as a new object with an empty cache.
void set_picture_codec(std::shared_ptr<const PictureCodec> codec) {
    codec_slot() = codec ? std::move(codec) : std::make_shared<LibraryCodec>();
}

// The reference does not keep the codec alive; after set_picture_codec it is valid only if someone
// else still owns the old one.
const PictureCodec& picture_codec() {
    return *codec_slot();
}

// ---- dialog units ----------------------------------------------------------------------

namespace {
// Descriptions that name no font are laid out in the dialog font.
const detail::DialogBase& default_base() {
    static detail::DialogBase base = [] {
        if (QApplication::instance() == nullptr) {
            return detail::DialogBase{};
        }
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPointSize(8);
        return detail::dialog_base(f);
    }();
    return base;
}
} // namespace

int units_to_pixels_x(int units) {
    return default_base().x_pixels(units);
}
int units_to_pixels_y(int units) {
    return default_base().y_pixels(units);
}
int pixels_to_units_x(int pixels) {
    return default_base().x_units(pixels);
}
int pixels_to_units_y(int pixels) {
    return default_base().y_units(pixels);
}

} // namespace platform::ui

namespace platform::ui::detail {

// Starts from the base and changes only what the spec names. Bold and italic can be added but not
// removed, so a bold base stays bold. The spec's colour is not part of the result.
QFont map_font(const FontSpec& wanted, const QFont& base) {
    QFont f = base;
    if (!wanted.name.empty()) {
        QString name = QString::fromStdString(wanted.name).toLower();
        // Matching is by lower-cased substring, so "Courier New" and "Fixedsys" both become the
        // monospaced family. The first match wins.
        if (name.contains("times")) {
            f.setFamily("Liberation Serif");
        } else if (name.contains("courier") || name.contains("fixed") || name.contains("mono") ||
                   name.contains("terminal")) {
            f.setFamily("Liberation Mono");
        } else {
            f.setFamily("Liberation Sans"); // Arial, MS Sans Serif and the rest
        }
    }
    if (wanted.points > 0) {
        f.setPointSize(wanted.points);
    }
    if (wanted.bold) {
        f.setBold(true);
    }
    if (wanted.italic) {
        f.setItalic(true);
    }
    return f;
}

DialogBase dialog_base(const QFont& font) {
    // As the units are defined: the average width of the 52 letters and the height of the
    // font, both as the font is drawn on the screen.
    QFontMetricsF m(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    DialogBase b;
    b.x = std::max(1.0, m.horizontalAdvance(alphabet) / alphabet.size());
    b.y = std::max(1.0, m.height());
    return b;
}

int DialogBase::x_pixels(int units) const {
    return static_cast<int>(std::lround(units * x / 4.0));
}
int DialogBase::y_pixels(int units) const {
    return static_cast<int>(std::lround(units * y / 8.0));
}
int DialogBase::x_units(int pixels) const {
    return static_cast<int>(std::lround(pixels * 4.0 / x));
}
int DialogBase::y_units(int pixels) const {
    return static_cast<int>(std::lround(pixels * 8.0 / y));
}
QRect DialogBase::pixels(const Rect& r) const {
    // Both edges from the units, so that controls placed edge to edge stay edge to edge.
    const int left = x_pixels(r.x);
    const int top = y_pixels(r.y);
    return QRect(left, top, x_pixels(r.x + r.width) - left, y_pixels(r.y + r.height) - top);
}

QColor to_qcolor(Colour c) {
    return QColor(c.red, c.green, c.blue);
}

int bare_key(KeyCode key) {
    return key & ~(keys::shift | keys::ctrl | keys::alt);
}

Qt::KeyboardModifiers modifiers_of(KeyCode key) {
    Qt::KeyboardModifiers mods;
    if (key & keys::shift) {
        mods |= Qt::ShiftModifier;
    }
    if (key & keys::ctrl) {
        mods |= Qt::ControlModifier;
    }
    if (key & keys::alt) {
        mods |= Qt::AltModifier;
    }
    return mods;
}

Qt::Alignment to_qt(Align a) {
    switch (a) {
    case Align::centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::right:
    case Align::decimal:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Align::left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QString resource_file(std::string_view resource, std::initializer_list<const char*> folders) {
    QString name = QString::fromUtf8(resource.data(), static_cast<int>(resource.size()));
    if (name.startsWith('~')) {
        name.remove(0, 1);
    }
    name = name.toLower();
    int dot = name.lastIndexOf('.');
    if (dot > 0) {
        name.truncate(dot);
    }
    for (const char* folder : folders) {
        QString path =
            QStringLiteral(":/halvorin/%1/%2.svg").arg(QString::fromLatin1(folder), name);
        if (QFile::exists(path)) {
            return path;
        }
    }
    return {};
}

QIcon load_icon(std::string_view resource) {
    if (resource.empty()) {
        return {};
    }
    QString path = resource_file(resource, {"icons", "pictures"});
    if (!path.isEmpty()) {
        return QIcon(path);
    }
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QPixmap load_picture(std::string_view resource) {
    if (resource.empty()) {
        return {};
    }
    QString path = resource_file(resource, {"pictures", "icons"});
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

// No translation is needed, as Qt also reads "&" as the access key mark and a tab as the start of
// the right-hand column.
QString menu_text(const std::string& text) {
    return QString::fromStdString(text);
}

QString lines(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    // Each bar becomes a line break, so "One|Two" shows on two lines; a literal bar cannot be
    // shown through this function.
    s.replace('|', '\n');
    return s;
}

} // namespace platform::ui::detail
