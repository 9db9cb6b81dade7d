/*
 * Checks two functions on raw bytes: utf8_prefix, which shortens text to a byte width, and
 * is_utf8, which says whether text is well formed. Each test walks a table of cases and names the
 * current row through SCOPED_TRACE, so one failing row does not hide the rest.
 */
#include "platform/format/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace platform::format {
namespace {

TEST(Utf8, ACutEndsOnACharacterBoundary) {
    struct Case {
        const char* name;
        std::string text;
        // The width counts bytes, not characters: "Ren" plus e_acute is four characters but needs
        // 5.
        std::size_t bytes;
        std::string kept;
    };
    const std::string e_acute = "\xC3\xA9";      // 2 bytes
    const std::string euro = "\xE2\x82\xAC";     // 3 bytes
    const std::string face = "\xF0\x9F\x98\x80"; // 4 bytes
    // A cut inside a character drops that character whole. For "ab" plus euro at 4, the cut would
    // fall before the euro's last byte, so only the 2 bytes of "ab" remain.
    const Case cases[] = {
        {"plain text", "Smithson", 5, "Smith"},
        {"shorter than the width", "Smith", 25, "Smith"},
        {"exactly on a boundary", "Ren" + e_acute, 5, "Ren" + e_acute},
        {"inside a two-byte character", "Ren" + e_acute, 4, "Ren"},
        {"inside a three-byte character, first byte kept", "ab" + euro, 3, "ab"},
        {"inside a three-byte character, two bytes kept", "ab" + euro, 4, "ab"},
        {"inside a four-byte character", "x" + face + "y", 4, "x"},
        {"after a four-byte character", "x" + face + "y", 5, "x" + face},
        {"nothing fits", e_acute, 1, ""},
        {"width zero", "abc", 0, ""},
        // Bytes that are no UTF-8 are cut where they stand.
        {"a run of stray continuation bytes", "a\x80\x80\x80\x80\x80", 4, "a\x80\x80\x80"},
        {"a single-byte character set", "caf\xE9s", 4, "caf\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_prefix(c.text, c.bytes), c.kept);
    }
}

TEST(Utf8, TellsWellFormedTextFromBrokenBytes) {
    struct Case {
        std::string text;
        bool utf8;
    };
    // The overlong, surrogate and past-the-end rows have a lead byte with the right number of
    // continuation bytes, so counting bytes alone would wrongly accept them.
    const Case cases[] = {
        {"", true},
        {"Smith", true},
        {"Ren\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"Ren\xC3", false},          // cut after the first byte
        {"\xA9", false},             // a lone continuation byte
        {"caf\xE9", false},          // a single-byte character set
        {"\xC0\xAF", false},         // an overlong form of "/"
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xE2\x82", false},         // three-byte character cut short
    };
    for (const Case& c : cases) {
        // Rows have no name here, so the text itself is the label; PrintToString escapes bytes
        // that could not be printed.
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(is_utf8(c.text), c.utf8);
    }
}

} // namespace
} // namespace platform::format
