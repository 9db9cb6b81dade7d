/*
 * Turns a record into one line of comma-separated text and back, with the layout supplying the
 * fields and their kinds. decode takes the whole text and an offset and returns where the next
 * record starts, so a caller walks a file by feeding each result back in until it reaches
 * text.size(). Nothing is kept between calls. Malformed input does not stop decode; an unclosed
 * quotation mark is only told through `unclosed`, and the caller decides what to do.
 */
#include "platform/db/csv.h"

#include <algorithm>

namespace platform::db::csv {

namespace {
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
} // namespace

std::string encode(const Layout& layout, const void* record) {
    std::string line;
    const auto& fields = layout.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int f = static_cast<int>(i);
        if (i > 0)
            line += ',';
        if (layout.is_text(f)) {
            line += '"';
            for (char c : layout.text(f, record)) {
                if (c == '"')
                    line += '"';
                line += c;
            }
            line += '"';
        } else {
            line += std::to_string(layout.number(f, record));
        }
    }
    line += "\r\n";
    return line;
}

std::size_t line_at(std::string_view text, std::size_t offset) {
    // substr cuts the length to fit, so an offset past the end counts the line ends of the whole
    // text.
    const std::string_view before = text.substr(0, offset);
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

std::size_t decode(const Layout& layout, std::string_view text, std::size_t offset, void* record,
                   std::size_t* unclosed) {
    layout.clear(record);
    if (unclosed != nullptr)
        *unclosed = std::string_view::npos;
    const std::size_t n = text.size();
    std::size_t pos = offset;
    if (pos == 0 && text.substr(0, byte_order_mark.size()) == byte_order_mark)
        pos = byte_order_mark.size();
    if (pos >= n)
        return n;
    const std::size_t field_count = layout.fields().size();
    std::string value;
    // No bound on `field`: the loop ends only at a line feed or the end of the text, so surplus
    // fields are read past and not stored.
    for (std::size_t field = 0;; ++field) {
        while (pos < n && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r'))
            ++pos;
        if (pos >= n)
            return n;
        // Reached by an empty line or after a trailing comma. An empty line thus counts as a
        // record with its fields left cleared.
        if (text[pos] == '\n')
            return pos + 1;
        value.clear();
        if (text[pos] == '"') {
            const std::size_t opened = pos;
            bool closed = false;
            ++pos;
            while (pos < n) {
                if (text[pos] == '"') {
                    // A doubled mark is one character of the value: "a""b" gives a"b.
                    if (pos + 1 < n && text[pos + 1] == '"') {
                        value += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                value += text[pos++];
            }
            if (!closed && unclosed != nullptr && *unclosed == std::string_view::npos)
                *unclosed = opened;
            while (pos < n && text[pos] != ',' && text[pos] != '\n')
                ++pos;
        } else {
            std::size_t start = pos;
            while (pos < n && text[pos] != ',' && text[pos] != '\n')
                ++pos;
            std::size_t end = pos;
            if (end > start && text[end - 1] == '\r')
                --end;
            value.assign(text.substr(start, end - start));
        }
        if (field < field_count)
            layout.set_text(static_cast<int>(field), record, value);
        if (pos >= n)
            return n;
        if (text[pos] == '\n')
            return pos + 1;
        ++pos; // the comma
    }
}

} // namespace platform::db::csv
