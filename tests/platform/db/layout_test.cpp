/*
 * Reads and writes the fields of a plain struct through a table of named fields. The first two
 * tests share the layout from support.h: a name is looked up once, and the index it gives then
 * drives the gets, sets and compares on a raw record. The last test builds small tables that have
 * to be refused.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace platform::db;
using dbtest::Slot;

TEST(DbLayout, FieldTableDescribesTheStruct) {
    const Layout& l = dbtest::slot_layout();
    EXPECT_EQ(l.record_size(), sizeof(Slot));
    int date = l.find("dat:date");
    ASSERT_GE(date, 0);
    EXPECT_EQ(l.field(date).offset, offsetof(Slot, date));
    EXPECT_EQ(l.field(date).size, 10u);
    // The prefix may be left out of a name, and letter case does not count.
    EXPECT_EQ(l.find("LASTDATE"), l.find("DAT:LASTDATE"));
    EXPECT_EQ(l.find("DAT:NOSUCH"), -1);
    EXPECT_EQ(l.field(l.find("DAT:MEMO")).type, FieldType::Memo);
}

TEST(DbLayout, ClearGetAndSet) {
    const Layout& l = dbtest::slot_layout();
    Slot s;
    // Starts from junk in each byte, so the blanks and zeros below can only come from clear().
    std::memset(&s, 'x', sizeof s);
    l.clear(&s);
    EXPECT_EQ(std::string(s.lastname, sizeof s.lastname), std::string(25, ' '));
    EXPECT_EQ(s.time, 0);
    EXPECT_EQ(s.number, 0);

    int last = l.find("DAT:LASTNAME"), time = l.find("DAT:TIME"), number = l.find("DAT:NUMBER");
    l.set(last, &s, Value(std::string("Smith   ")));
    EXPECT_EQ(l.text(last, &s), "Smith");
    l.set_text(last, &s, std::string(40, 'a')); // cut to the width
    EXPECT_EQ(l.text(last, &s).size(), 25u);
    l.set(time, &s, Value(std::int64_t{2880001}));
    EXPECT_EQ(std::get<std::int64_t>(l.get(time, &s)), 2880001);
    // The leading blank is skipped, and 300 - 256 = 44 is what stays in the byte.
    l.set_text(number, &s, " 300"); // wraps like the byte it is
    EXPECT_EQ(l.number(number, &s), 300 % 256);
    // A number set in a text field becomes digits from the left, five here, then blanks up to the
    // width of 10.
    l.set_number(l.find("DAT:DATE"), &s, 72687);
    EXPECT_EQ(std::string(s.date, 10), "72687     ");

    // A NUL ends a text, so a C string copied in compares like the blank-padded text.
    Slot t = s;
    // Behind the NUL lie zz and 17 letters a left by the earlier set_text, and the compare must
    // ignore them.
    std::memcpy(t.lastname, "Smith\0zz", 8);
    l.set_text(last, &s, "Smith");
    EXPECT_TRUE(l.same(last, &s, &t));
}

TEST(DbLayout, RefusesBadTables) {
    struct R {
        char a[4];
        char b[4];
    };
    // Names that differ only in case count as duplicates.
    EXPECT_THROW(make_layout<R>("X", {string_field("X:A", &R::a), string_field("x:a", &R::b)}),
                 std::invalid_argument);
    EXPECT_THROW(make_layout<R>("X", {string_field("Y:A", &R::a)}), std::invalid_argument);
    EXPECT_THROW(make_layout<R>("X", {string_field("X:A B", &R::a)}), std::invalid_argument);
    EXPECT_THROW(make_layout<R>("X", {string_field("X:A\"", &R::a)}), std::invalid_argument);
    // R is 8 bytes long, so 9 lies outside the record.
    EXPECT_THROW(make_layout<R>("X", {Field{"X:A", FieldType::String, 9, 0}}),
                 std::invalid_argument);
}

} // namespace
