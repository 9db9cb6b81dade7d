/*
 * Turns a layout font into an installed Qt font and measures and wraps text in thousandths of an
 * inch. Measurements go through cached metrics built from the same font the painter uses, so
 * layout and painting agree. When no GUI application exists, both measures fall back to estimates
 * from the point size. Wrapping relies on those measures alone, so it works in either mode, though
 * its breaks may differ between them.
 */
#include "platform/report/fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace platform::report {
namespace {

// Folds only the ASCII letters, so the result does not depend on the locale; bytes of other
// characters must match exactly.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The cast also gives null when there is no application object or only a QCoreApplication, so both
// cases use the estimates.
bool have_gui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

const QFontMetricsF& metrics(const Font& font) {
    using Key = std::tuple<std::string, int, bool>;
    // Entries are never erased and map nodes do not move on insertion, so returned references and
    // the two remembered pointers stay valid.
    static std::map<Key, QFontMetricsF> cache;
    // Text boxes measure word after word in one font.
    static const Key* last_key = nullptr;
    static const QFontMetricsF* last = nullptr;
    if (last && std::get<0>(*last_key) == font.family && std::get<1>(*last_key) == font.points &&
        std::get<2>(*last_key) == font.bold)
        return *last;
    Key key{font.family, font.points, font.bold};
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, QFontMetricsF(qt_font(font))).first;
    last_key = &it->first;
    last = &it->second;
    return it->second;
}

// A point is 1/72 inch: 10 points give 10 * 1000 / 72, about 138.9 units.
double points_to_units(int points) {
    return points * 1000.0 / 72.0;
}

} // namespace

QString font_family(std::string_view family) {
    if (same_name(family, "Arial") || same_name(family, "MS Sans Serif") ||
        same_name(family, "Helvetica"))
        return QStringLiteral("Liberation Sans");
    if (same_name(family, "Times New Roman") || same_name(family, "Times"))
        return QStringLiteral("Liberation Serif");
    if (same_name(family, "Courier New") || same_name(family, "Courier"))
        return QStringLiteral("Liberation Mono");
    // Unrecognised families pass through unchanged, leaving Qt to find a match.
    return QString::fromUtf8(family.data(), qsizetype(family.size()));
}

QFont qt_font(const Font& font) {
    QFont f(font_family(font.family));
    // Sized in pixels of a thousandth of an inch: the painter draws in those units.
    f.setPixelSize(
        std::max(1, int(std::lround(points_to_units(font.points > 0 ? font.points : 10)))));
    f.setBold(font.bold);
    // Unhinted glyphs keep the same widths at every zoom and on paper.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

int line_spacing(const Font& font) {
    // The estimate takes a line as 1.15 times the font size: 10 points give 138.9 * 1.15, rounded
    // to 160.
    if (!have_gui())
        return int(std::lround(points_to_units(font.points) * 1.15));
    return int(std::lround(metrics(font).lineSpacing()));
}

int text_width(const Font& font, std::string_view text) {
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Each UTF-16 unit counts as half the font size, so four letters at 10 points come to 278.
    if (!have_gui())
        return int(std::lround(points_to_units(font.points) * 0.5 * s.size()));
    return int(std::lround(metrics(font).horizontalAdvance(s)));
}

std::vector<std::string> fit_lines(std::string_view text, const Font& font, int width, int height) {
    std::size_t max_lines = std::size_t(-1);
    if (height > 0) {
        // The minimum of 1 keeps the division below from dividing by zero. With a spacing of 160,
        // a height of 500 allows 3 lines and a height of 100 allows none.
        int spacing = std::max(1, line_spacing(font));
        max_lines = std::size_t(height / spacing);
    }
    std::vector<std::string> lines;
    auto fits = [&](std::string_view s) { return width <= 0 || text_width(font, s) <= width; };
    // Trims trailing blanks and stores the line even if that leaves it empty. False means the box
    // is now full and the caller must stop.
    auto push = [&](std::string s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        lines.push_back(std::move(s));
        return lines.size() < max_lines;
    };
    if (max_lines == 0)
        return lines;

    std::size_t start = 0;
    // The comparison includes the end position, so empty text or text after a final newline still
    // yields one empty paragraph.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.remove_suffix(1);

        std::string current;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            // The next word with the blanks before it.
            std::size_t word_end = i;
            while (word_end < paragraph.size() && paragraph[word_end] == ' ')
                ++word_end;
            while (word_end < paragraph.size() && paragraph[word_end] != ' ')
                ++word_end;
            std::string candidate = current + std::string(paragraph.substr(i, word_end - i));
            if (fits(candidate)) {
                current = std::move(candidate);
                i = word_end;
                continue;
            }
            // The line ends before this word. The index stays on the word, so the next round tries
            // it again on an empty line; the blanks at the break are dropped, while those opening
            // a paragraph are kept.
            if (!current.empty()) {
                if (!push(std::move(current)))
                    return lines;
                current.clear();
                while (i < paragraph.size() && paragraph[i] == ' ')
                    ++i;
                continue;
            }
            // A word wider than the box: as many characters as fit, at least one (whole
            // UTF-8 sequences only).
            auto advance = [&](std::size_t k) {
                ++k;
                while (k < paragraph.size() &&
                       (static_cast<unsigned char>(paragraph[k]) & 0xC0) == 0x80)
                    ++k;
                return k;
            };
            std::size_t cut = i;
            for (std::size_t next = advance(i);
                 next <= word_end && fits(paragraph.substr(i, next - i)); next = advance(next))
                cut = next;
            // Taking one character even when it is too wide moves the index on, so the loop ends
            // for any width.
            if (cut == i)
                cut = advance(i);
            if (!push(std::string(paragraph.substr(i, cut - i))))
                return lines;
            i = cut;
        }
        // Stores the paragraph's last line; an empty paragraph becomes a blank line here and uses
        // up height.
        if (!push(std::move(current)))
            return lines;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // Blank lines at the end print nothing.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace platform::report
