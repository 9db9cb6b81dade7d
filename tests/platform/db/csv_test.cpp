/*
 * Turns records into lines of comma-separated text and back through one four-field layout, and
 * compares the result with values written out by hand. make puts the expected values into a raw
 * record, and fields_of takes them out again without padding, so the tests compare text and
 * numbers and not bytes. read_all walks a text by handing each offset that decode returns to the
 * next call. No file is opened here: the codec works on strings in memory.
 */
#include "platform/db/csv.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace platform::db;

// The widths decide some results below: b and c hold five bytes, so "toolongvalue" comes back as
// "toolo".
struct Rec {
    char a[20];
    char b[5];
    char c[5];
    std::int32_t n;
};

// Built at the first call and then shared, so the reference stays good for the whole run.
const Layout& rec_layout() {
    static const Layout l =
        make_layout<Rec>("R", {string_field("R:A", &Rec::a), string_field("R:B", &Rec::b),
                               string_field("R:C", &Rec::c), long_field("R:N", &Rec::n)});
    return l;
}

// The defaulted comparison lets a whole vector of records be checked with one EXPECT_EQ.
struct Fields {
    std::string a, b, c;
    std::int64_t n;
    bool operator==(const Fields&) const = default;
};

Fields fields_of(const Rec& r) {
    const Layout& l = rec_layout();
    return {std::string(l.text(0, &r)), std::string(l.text(1, &r)), std::string(l.text(2, &r)),
            l.number(3, &r)};
}

Rec make(const Fields& f) {
    const Layout& l = rec_layout();
    Rec r;
    // The local record starts with indeterminate bytes, so it is cleared before its fields are
    // set.
    l.clear(&r);
    l.set_text(0, &r, f.a);
    l.set_text(1, &r, f.b);
    l.set_text(2, &r, f.c);
    l.set_number(3, &r, f.n);
    return r;
}

std::vector<Fields> read_all(std::string_view text) {
    std::vector<Fields> out;
    std::size_t off = 0;
    while (off < text.size()) {
        // Left uninitialised on purpose of no default: decode has to fill every field, so a line
        // with just "a" still gives blanks and 0 for the rest.
        Rec r;
        std::size_t next = csv::decode(rec_layout(), text, off, &r);
        EXPECT_GT(next, off);
        // EXPECT_GT does not stop the function, so without this break an offset that stands still
        // would loop forever.
        if (next <= off)
            break;
        off = next;
        out.push_back(fields_of(r));
    }
    return out;
}

// Text is quoted even when empty and a quotation mark inside it is doubled, so O"Neil becomes
// "O""Neil", while numbers stand bare.
TEST(DbCsv, WritesQuotedTextAndPlainNumbers) {
    struct Case {
        Fields in;
        std::string line;
    };
    const Case cases[] = {
        {{"Smith", "x", "", 123}, "\"Smith\",\"x\",\"\",123\r\n"},
        {{"  lead", "", "", -7}, "\"  lead\",\"\",\"\",-7\r\n"},
        {{"O\"Neil, Jr.", "a\"b", "", 0}, "\"O\"\"Neil, Jr.\",\"a\"\"b\",\"\",0\r\n"},
        {{"", "", "", 0}, "\"\",\"\",\"\",0\r\n"},
    };
    for (const Case& c : cases) {
        Rec r = make(c.in);
        EXPECT_EQ(csv::encode(rec_layout(), &r), c.line) << c.in.a;
    }
}

// Widths count bytes, but a character is not split: three two-byte letters need six bytes, so a
// field of five keeps two of them, four bytes in all.
TEST(DbCsv, ReadsTheAwkwardCases) {
    struct Case {
        std::string text;
        std::vector<Fields> records;
    };
    const Case cases[] = {
        {"\"a\",\"b\",\"c\",1\r\n", {{"a", "b", "c", 1}}},
        {"a,b,c,2\n", {{"a", "b", "c", 2}}},           // LF line ends
        {" \t\"x,y\",  z\r\n", {{"x,y", "z", "", 0}}}, // blanks before a field
        {"\"he said \"\"hi\"\"\",b\r\n", {{"he said \"hi\"", "b", "", 0}}},
        {"\"abc\"junk,def\r\n", {{"abc", "def", "", 0}}},   // text after the quote
        {"a,toolongvalue,c\r\n", {{"a", "toolo", "c", 0}}}, // cut to the width
        {"a,,c\r\n", {{"a", "", "c", 0}}},                  // empty field
        {"a\r\n", {{"a", "", "", 0}}},                      // missing fields
        {"\"two\r\nlines\",b\r\nnext\r\n", {{"two\r\nlines", "b", "", 0}, {"next", "", "", 0}}},
        {"\"never closed,x\r\nmore", {{"never closed,x\r\nmore", "", "", 0}}},
        {"a,b,c,4,e,f,g\r\n", {{"a", "b", "c", 4}}}, // extra fields ignored
        {"a\r\n\r\nb", {{"a", "", "", 0}, {"", "", "", 0}, {"b", "", "", 0}}}, // empty line
        {"x,y,z, 00123\r\nx,y,z,12AB\r\nx,y,z,-5\r\n",
         {{"x", "y", "z", 123}, {"x", "y", "z", 12}, {"x", "y", "z", -5}}},
        {"", {}},
        {"\"", {{"", "", "", 0}}},
        {"\xEF\xBB\xBF\"a\",b\r\n", {{"a", "b", "", 0}}}, // a byte-order mark
        {"a\r\n\xEF\xBB\xBF"
         "b\r\n",
         {{"a", "", "", 0},
          {"\xEF\xBB\xBF"
           "b",
           "", "", 0}}}, // at the start only
        {"a,\xC3\xA9\xC3\xA9\xC3\xA9,c\r\n",
         {{"a", "\xC3\xA9\xC3\xA9", "c", 0}}}, // whole characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_all(c.text), c.records) << c.text;
}

TEST(DbCsv, TellsWhereAQuotationMarkIsNeverClosedAndOnWhichLine) {
    struct Case {
        std::string text;
        std::size_t offset;   // of the record read
        std::size_t unclosed; // npos: none
        std::size_t line;     // of the unclosed mark, as an editor counts
    };
    constexpr std::size_t none = std::string_view::npos;
    const Case cases[] = {
        {"\"a\",b\r\n", 0, none, 0},
        {"\"\",\"\"\r\n", 0, none, 0},
        {"\"never closed,x\r\nmore", 0, 0, 1},
        {"a\r\nb,c,\"d\r\ne\r\n", 3, 7, 2},
        {"\"two\r\nlines\",b\r\n\"three", 16, 16, 3},
        {"\"", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Rec r;
        // Starts as 0, not npos, so the cases without an open mark show that decode writes the
        // result there too.
        std::size_t unclosed = 0;
        csv::decode(rec_layout(), c.text, c.offset, &r, &unclosed);
        EXPECT_EQ(unclosed, c.unclosed);
        if (c.unclosed != none) {
            EXPECT_EQ(csv::line_at(c.text, unclosed), c.line);
        }
    }
}

// Twenty letters fill the first field to its last byte, which leaves no room for a terminator.
TEST(DbCsv, RoundTrip) {
    const std::vector<Fields> records = {
        {"plain", "b", "c", 1},
        {"comma, inside", "\"", "\"\"", -2147483647},
        {"line\r\nbreak", "", "", 0},
        {std::string(20, 'w'), "12345", "", 42},
        {"", "", "", 0},
        {"  leading", "tab\t", "", 5},
    };
    std::string text;
    for (const Fields& f : records) {
        Rec r = make(f);
        text += csv::encode(rec_layout(), &r);
    }
    EXPECT_EQ(read_all(text), records);
}

TEST(DbCsv, NeverReadsPastTheText) {
    // The view ends inside a quoted field; the bytes after it must not be read.
    std::string storage = "\"abc\"\"def\"ghi";
    std::string_view cut(storage.data(), 8); // "abc""de
    Rec r;
    EXPECT_EQ(csv::decode(rec_layout(), cut, 0, &r), cut.size());
    EXPECT_EQ(fields_of(r).a, "abc\"de");
    // A start beyond the end gives the text's size as well, so a caller's loop ends.
    EXPECT_EQ(csv::decode(rec_layout(), cut, 100, &r), cut.size());
}

} // namespace
