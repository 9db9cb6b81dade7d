#pragma once
// UTF-8 text cut to a width in bytes. The program stores text as UTF-8 in fixed-width
// fields, so a cut must never leave the first bytes of a character without the rest.
// Header only: the data engine, the windows and the program all cut text this way.

#include <cstddef>
#include <string_view>

namespace platform::format {

constexpr bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The number of bytes of `text` that fit in `bytes` without breaking a character: `bytes`
// itself, or less when it falls inside a character. Bytes that are no UTF-8 are counted as
// they stand.
constexpr std::size_t utf8_fit(std::string_view text, std::size_t bytes) {
    if (bytes >= text.size())
        return text.size();
    std::size_t n = bytes;
    // A character has at most three bytes after its first.
    for (int step = 0; step < 3 && n > 0 && is_utf8_continuation(text[n]); ++step)
        --n;
    if (!is_utf8_continuation(text[n]))
        return n;
    return bytes;
}

// The longest start of `text` of at most `bytes` bytes that ends on a character boundary.
constexpr std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
    return text.substr(0, utf8_fit(text, bytes));
}

// True when `text` is well-formed UTF-8 (no stray continuation byte, no cut or overlong
// sequence, no surrogate, nothing past U+10FFFF).
constexpr bool is_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if (!is_utf8_continuation(text[i + k]))
                return false;
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace platform::format
