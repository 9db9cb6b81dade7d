/*
 * Turns one record into a line of comma-separated text and back, with the layout telling the kind
 * and content of each field. encode builds a whole line, while decode consumes one record and
 * returns where the next begins, so a caller walks a file by passing each result back in until it
 * reaches the size of the text. Nothing is kept between calls.
 */
#include "platform/db/csv.h"

namespace platform::db::csv {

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

std::size_t decode(const Layout& layout, std::string_view text, std::size_t offset, void* record) {
    layout.clear(record);
    const std::size_t n = text.size();
    std::size_t pos = offset;
    if (pos >= n)
        return n;
    const std::size_t field_count = layout.fields().size();
    std::string value;
    for (std::size_t field = 0;; ++field) {
        // Skipping the CR here lets a line that ends in a comma and CR LF stop at the LF below,
        // with its last field left blank.
        while (pos < n && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r'))
            ++pos;
        if (pos >= n)
            return n;
        if (text[pos] == '\n')
            return pos + 1;
        value.clear();
        if (text[pos] == '"') {
            ++pos;
            while (pos < n) {
                if (text[pos] == '"') {
                    if (pos + 1 < n && text[pos + 1] == '"') {
                        value += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                value += text[pos++];
            }
            while (pos < n && text[pos] != ',' && text[pos] != '\n')
                ++pos;
        } else {
            std::size_t start = pos;
            while (pos < n && text[pos] != ',' && text[pos] != '\n')
                ++pos;
            std::size_t end = pos;
            // The last unquoted field of a CR LF line would otherwise keep the CR.
            if (end > start && text[end - 1] == '\r')
                --end;
            value.assign(text.substr(start, end - start));
        }
        // Surplus fields are still scanned, so the returned offset lands on the next line.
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
