/*
 * Compiles filter texts against a table of named values, then checks what they give when
 * evaluated, how malformed ones are refused and which bounds can be drawn from them. Apart from
 * the clock test at the end, the tests share a Fixture type whose fields stand for the current
 * record: a test sets fields, compiles a text against the fixture's names, and the getters read
 * the fields when the expression runs. Most language rules sit in one table of filter, setup and
 * expected verdict, run as a parameterized suite. The tests after it cover error order, quoting,
 * size limits and field bounds.
 */
#include "platform/expr/expression.h"
#include "platform/format/clock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::expr::compile;
using platform::expr::NameTable;
using platform::expr::Value;

constexpr int today = 82000;

// Cuts as well as fills: a text longer than width loses its end, so a test value has to fit the
// width registered for its name.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// A slot, a setup, a person and a reason as their records bind them: blank-padded texts,
// DAT:DATE as day-serial digits, dates and times as numbers.
struct Fixture {
    // Strings without an initializer bind as all blanks, so an untouched Fixture is an unbooked
    // slot dated today.
    std::string last_name, first_name, resource, day = "Mon", reason, idnum, booked, company;
    std::string person_last, person_zip, key_reason;
    int date = today;
    double time = 2880001;
    double to_date = today;
    double flt_dates = today;
    NameTable names;

    // The getters hold pointers into this object and run at evaluation time. A field changed after
    // compiling is therefore seen by the next match, but a copied Fixture would still read the
    // fields of the original.
    Fixture() {
        auto text = [this](const char* name, std::string* field, std::size_t width) {
            names.add(name, [field, width] { return Value::text(padded(*field, width)); });
        };
        text("DAT:LASTNAME", &last_name, 25);
        text("DAT:FIRSTNAME", &first_name, 20);
        text("DAT:RESOURCENAME", &resource, 30);
        text("DAT:DAY", &day, 3);
        text("DAT:REASON", &reason, 30);
        text("DAT:IDNUM", &idnum, 14);
        text("DAT:BOOKED", &booked, 1);
        text("DAT:COMPANYNAME", &company, 35);
        text("PEO:LASTNAME", &person_last, 25);
        text("PEO:ZIPCODE", &person_zip, 10);
        text("KEY:REASON", &key_reason, 30);
        // A date of 0 binds as ten blanks rather than as the digit 0; 82000 binds as its five
        // digits and five blanks. This is a text, so comparing it with today() exercises the
        // text-with-number rule.
        names.add("DAT:DATE", [this] {
            return Value::text(padded(date == 0 ? "" : std::to_string(date), 10));
        });
        names.add("DAT:TIME", [this] { return Value::number(time); });
        names.add("SET:TODATE", [this] { return Value::number(to_date); });
        // Registered with a further argument, false, which the record fields leave at its default.
        // The FieldRange test accepts FltDates as a bound but refuses DAT:TIME as one.
        names.add(
            "FltDates", [this] { return Value::number(flt_dates); }, false);
        names.set_today([] { return today; });
    }

    // 1 true, 0 false, -1 did not compile.
    int verdict(const std::string& text) const {
        // Keeping a failed compile apart from a failed match stops a misspelt filter from passing
        // as an expected 0. A runtime error does count as 0, since matches reports it as no match.
        auto r = compile(text, names);
        if (!r.ok())
            return -1;
        return r.expression().matches(names) ? 1 : 0;
    }
};

// One row of the table. The setup is a plain function pointer that changes a fresh Fixture, so
// rows cannot affect each other.
struct Case {
    const char* expression;
    void (*setup)(Fixture&);
    int expected;
};

// Leaves the defaults alone: blank names, date and report date both today.
void open_slot(Fixture&) {}
void booked_slot(Fixture& f) {
    f.last_name = "Smith";
    f.first_name = "Ann";
    f.booked = "Y";
}
void past_slot(Fixture& f) {
    f.date = today - 1;
}
void future_slot(Fixture& f) {
    f.date = today + 30;
}
// The blank date must fail "on or after today": against a number it counts as 0, as the row '' = 0
// shows, and 0 is less than 82000.
void undated_slot(Fixture& f) {
    f.date = 0;
}
// Stays booked and dated today while the report date moves on a day, so a row that expects 0 fails
// on the date and not on the name.
void other_day(Fixture& f) {
    booked_slot(f);
    f.flt_dates = today + 1;
}
void past_setup(Fixture& f) {
    f.to_date = today - 1;
}
void person(Fixture& f) {
    f.person_last = "Smithers";
    f.person_zip = "02134";
}
void resource(Fixture& f) {
    f.resource = "Dr. Smith";
}
// Sets KEY:REASON; DAT:REASON stays blank.
void reason(Fixture& f) {
    f.key_reason = "Checkup";
}

class ExpressionTable : public ::testing::TestWithParam<Case> {};

TEST_P(ExpressionTable, GivesItsResult) {
    const Case& c = GetParam();
    Fixture f;
    c.setup(f);
    // The filter is streamed because the generated test names carry just an index, which would not
    // tell which row failed.
    EXPECT_EQ(f.verdict(c.expression), c.expected) << c.expression;
}

// Some rows tell two readings apart. Dat:Date > 9999 holds as numbers, while as texts "82000"
// sorts before "9999". LEN(Dat:LastName) is 25 because the padding counts. 1 + 2 & 'x' = '3x'
// needs + to bind tighter than &, and & tighter than =. SUB with -2 starts two characters from the
// end and stops where the text does. INSTRING takes step and start after the texts: step 2 looks
// at places 1 and 3 of 'xxab', step -1 from 6 walks back to the b at 5, and step 0 finds nothing.
const Case filters[] = {
    // Open-slot browses: blank last name, today or later; "= >" is >=.
    {"(dat:lastname = '' and dat:date = > today())", open_slot, 1},
    {"(dat:lastname = '' and dat:date = > today())", booked_slot, 0},
    {"(dat:lastname = '' and dat:date = > today())", past_slot, 0},
    {"(dat:lastname = '' and dat:date = > today())", future_slot, 1},
    {"(dat:lastname = '' and dat:date = > today())", undated_slot, 0},
    // Booked appointments browse.
    {"(dat:lastname > '' and dat:date = > today())", booked_slot, 1},
    {"(dat:lastname > '' and dat:date = > today())", open_slot, 0},
    // Setups browse: "=>" is >= too.
    {"(set:todate => today())", open_slot, 1},
    {"(set:todate => today())", past_setup, 0},
    // Daily schedules: the bound report date, matched whatever its letter case.
    {"dat:lastname > '' and dat:date = FLTDates", booked_slot, 1},
    {"dat:lastname > '' and dat:date = FLTDates", other_day, 0},
    {"dat:lastname > '' and dat:date = FLTDates", open_slot, 0},
    // Export, post cards.
    {"dat:date => today() and dat:lastname > ''", booked_slot, 1},
    {"dat:date => today() and dat:lastname > ''", past_slot, 0},
    {"(dat:lastname > '')", booked_slot, 1},
    {"dat:lastname >'' ", booked_slot, 1},
    {"dat:lastname >'' ", open_slot, 0},
    {"peo:lastname > ''", person, 1},
    {"peo:lastname > ''", open_slot, 0},
    // Query-by-example conditions: UPPER on texts and on numbers, INSTRING for contains.
    {"UPPER(Dat:Date) = 82000", open_slot, 1},
    {"UPPER(Dat:Date) = 82001", open_slot, 0},
    {"UPPER(Dat:Time) = 2880001", open_slot, 1},
    {"UPPER(Dat:Time) >= 2880002", open_slot, 0},
    {"UPPER(Dat:ResourceName) = 'DR. SMITH'", resource, 1},
    {"UPPER(Dat:ResourceName) = 'Dr. Smith'", resource, 0},
    {"UPPER(Dat:Day) ~= 'MON'", open_slot, 0},
    {"UPPER(Dat:Day) <> 'TUE'", open_slot, 1},
    {"INSTRING('MITH', UPPER(Peo:LASTNAME), 1, 1)", person, 1},
    {"INSTRING('JONES', UPPER(Peo:LASTNAME), 1, 1)", person, 0},
    {"INSTRING('SMI', UPPER(Peo:LASTNAME), 1, 1) = 1", person, 1},
    {"SUB(UPPER(Peo:LASTNAME), 1, 3) = 'SMI'", person, 1},
    {"UPPER(Peo:ZIPCODE) = '02134'", person, 1},
    {"UPPER(Peo:ZIPCODE) < '1'", person, 1},
    {"Key:Reason = 'Checkup'", reason, 1},
    {"UPPER(Dat:LastName) = 'SMITH' AND UPPER(Dat:FirstName) = 'ANN'", booked_slot, 1},
    {"UPPER(Dat:LastName) = 'SMITH' OR UPPER(Dat:Booked) = 'Y'", open_slot, 0},
    {"~(Dat:Booked = 'Y')", open_slot, 1},
    {"NOT Dat:Booked = 'Y'", booked_slot, 0},
    // Comparison rules: trailing blanks ignored, case kept, text with number as numbers.
    {"'abc  ' = 'abc'", open_slot, 1},
    {"'abc' = 'ABC'", open_slot, 0},
    {"' abc' = 'abc'", open_slot, 0},
    {"' 5 ' = 5", open_slot, 1},
    {"'10' > 9", open_slot, 1},
    {"'10' > '9'", open_slot, 0},
    {"Dat:Date > 9999", open_slot, 1},
    {"'' = 0", open_slot, 1},
    // Spellings of the comparisons.
    {"Dat:Time =< 2880001", open_slot, 1},
    {"Dat:Time = < 2880000", open_slot, 0},
    {"Dat:Time <= 2880001", open_slot, 1},
    {"Dat:Time >= 2880001", open_slot, 1},
    {"Dat:Time < 2880001", open_slot, 0},
    {"Dat:Time > 2880000", open_slot, 1},
    // Concatenation, functions and arithmetic.
    {"CLIP(Dat:FirstName) & ' ' & CLIP(Dat:LastName) = 'Ann Smith'", booked_slot, 1},
    {"LEN(CLIP(Dat:LastName)) = 5", booked_slot, 1},
    {"LEN(Dat:LastName) = 25", booked_slot, 1},
    {"Dat:Date + 1 = 82001", open_slot, 1},
    {"(2 + 3) * 4 = 20 and 10 % 3 = 1 and 2 ^ 10 = 1024 and 7 / 2 = 3.5", open_slot, 1},
    {"-Dat:Time < 0 and --1 = 1", open_slot, 1},
    {"1 + 2 & 'x' = '3x'", open_slot, 1},
    {"SUB('abcdef', -2, 5) = 'ef' and SUB('abc', 5, 1) = ''", open_slot, 1},
    {"INSTRING('b', 'abcabc', -1, 6) = 5 and INSTRING('b', 'abc', 0) = 0", open_slot, 1},
    {"INSTRING('ab', 'xxab', 2) = 3", open_slot, 1},
    {"today() = 82000 and TODAY() - 1 < FltDates", open_slot, 1},
    // A runtime error is no match, never a crash.
    {"1 / 0 = 0", open_slot, 0},
    {"NOT (1 % 0 = 0)", open_slot, 0},
};

// Each row becomes a test of its own, so one failure does not hide the rows after it.
INSTANTIATE_TEST_SUITE_P(Filters, ExpressionTable, ::testing::ValuesIn(filters));

// When several parts would fail, the leftmost one decides the message. In the first row the
// division in argument one wins over the overflow in argument three. The last row shows an error
// passing through minus, UPPER and =, and then through OR although its right side is true.
TEST(Evaluation, TheFirstFailingArgumentGivesTheError) {
    Fixture f;
    const std::pair<const char*, const char*> cases[] = {
        {"SUB(1 / 0, 1, 2 ^ 99999)", "Division by zero"},
        {"2 ^ 99999 & (1 % 0)", "Number out of range"},
        {"INSTRING('a', 'abc', 1, 1 / 0)", "Division by zero"},
        {"UPPER(-(2 ^ 99999)) = 'X' OR 1", "Number out of range"},
    };
    for (const auto& [text, message] : cases) {
        auto r = compile(text, f.names);
        // Operations on constants that must fail still compile; the error appears when they are
        // evaluated.
        ASSERT_TRUE(r.ok()) << text;
        // Calls evaluate instead of matches, because matches would turn the error into a plain
        // false and lose its message.
        const Value v = r.expression().evaluate(f.names);
        EXPECT_TRUE(v.is_error()) << text;
        EXPECT_EQ(v.raw_text(), message) << text;
    }
}

TEST(Escaping, QuotedValueStaysOneValue) {
    Fixture f;
    using platform::expr::quote;
    EXPECT_EQ(quote("O'Brien"), "'O''Brien'");

    f.person_last = "O'Brien";
    EXPECT_EQ(f.verdict("UPPER(Peo:LASTNAME) = " + quote("O'BRIEN")), 1);
    // The quoted argument is '''BR': an opening quote, a doubled one for the apostrophe, then the
    // text and the closing quote. It is found at place 2 of O'BRIEN, and a place other than 0
    // counts as true.
    EXPECT_EQ(f.verdict("INSTRING(" + quote("'BR") + ", UPPER(Peo:LASTNAME), 1, 1)"), 1);

    // An attempt to widen the query selects only a person of exactly that name.
    const std::string hostile = "x' OR 'a'='a";
    f.person_last = "Smith";
    // With its apostrophes left single, the value would turn the filter into Peo:LastName = 'x' OR
    // 'a'='a', which is true whatever the name is.
    EXPECT_EQ(f.verdict("Peo:LastName = " + quote(hostile)), 0);
    f.person_last = hostile;
    EXPECT_EQ(f.verdict("Peo:LastName = " + quote(hostile)), 1);

    // Every byte round-trips; a NUL, which would cut a stored filter short, is dropped.
    for (std::string value : {std::string(""), std::string("''"), std::string("a'"),
                              std::string("')) OR ((1"), std::string("x\0y", 3)}) {
        auto r = compile(quote(value), f.names);
        ASSERT_TRUE(r.ok()) << value;
        std::string expected;
        // The sample with a NUL is built with an explicit length of 3, as the literal would
        // otherwise end at the NUL; what is expected back from it is "xy".
        for (char c : value)
            if (c != '\0')
                expected += c;
        EXPECT_EQ(r.expression().evaluate(f.names).raw_text(), expected);
    }
}

TEST(Escaping, NumberLiteralsReadBack) {
    Fixture f;
    for (double n : {0.0, 72687.0, -5.0, 1.5, 1e20, -0.25, 1e-7}) {
        // Multiplying by 1 makes the literal an operand inside a larger expression, so a sign or a
        // very large or small value has to be written in a form the compiler reads there.
        auto r = compile(platform::expr::number_literal(n) + " * 1", f.names);
        ASSERT_TRUE(r.ok()) << n;
        EXPECT_DOUBLE_EQ(r.expression().evaluate(f.names).as_number(), n);
    }
}

TEST(Malformed, RefusedWithAReason) {
    Fixture f;
    // Besides broken syntax, the list holds well-formed texts that must be refused at compile
    // time: an unknown name or function, a wrong number of arguments, and a chained comparison
    // such as 1 < 2 < 3.
    const char* bad[] = {"",
                         "   ",
                         "(",
                         ")",
                         "(dat:lastname = ''",
                         "dat:lastname = '')",
                         "dat:lastname = ",
                         "dat:lastname = 'abc",
                         "dat:lastnam = ''",
                         "FOO(1)",
                         "UPPER()",
                         "UPPER(1, 2)",
                         "SUB('a', 1)",
                         "TODAY(1)",
                         "1 2",
                         "dat:lastname = = 1",
                         "1 < 2 < 3",
                         "# = 1",
                         "12abc = 1",
                         "'a' 'b'",
                         "dat:lastname = '' and",
                         "or dat:lastname = ''",
                         "UPPER(Dat:LastName",
                         "UPPER Dat:LastName",
                         "=> 5"};
    for (const char* text : bad) {
        auto r = compile(text, f.names);
        EXPECT_FALSE(r.ok()) << text;
        EXPECT_FALSE(r.error().message.empty()) << text;
    }
    auto r = compile("dat:lastname = '' and dat:nosuch = 1", f.names);
    ASSERT_FALSE(r.ok());
    // The name is reported in capitals however it was typed, and the position counts from 1: the
    // 22 characters up to the blank after "and" put dat:nosuch at 23.
    EXPECT_EQ(r.error_text(), "Unknown name DAT:NOSUCH at 23");
}

// Oversized input has to come back as an ordinary refusal. Parentheses, signs, negations and calls
// each nest in their own way, so each is tried separately.
TEST(Malformed, DeepOrLongInputIsBounded) {
    Fixture f;
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_FALSE(compile(deep, f.names).ok());
    EXPECT_FALSE(compile(std::string(100000, '-') + "1", f.names).ok());
    EXPECT_FALSE(compile(std::string(100000, '~') + "1", f.names).ok());
    std::string calls;
    for (int i = 0; i < 10000; ++i)
        calls += "UPPER(";
    EXPECT_FALSE(compile(calls + "'a'" + std::string(10000, ')'), f.names).ok());

    std::string sum = "1";
    for (int i = 0; i < 100000; ++i)
        sum += "+1";
    // No parentheses here: a flat chain of 100000 additions is refused as well, so a limit on
    // brackets alone would not satisfy this test.
    EXPECT_FALSE(compile(sum, f.names).ok());

    // A query of a few hundred conditions joined by AND is fine.
    std::string chain = "dat:lastname = ''";
    for (int i = 0; i < 300; ++i)
        chain += " AND dat:time > " + std::to_string(i);
    // All 301 conditions hold: the last name is blank, and the time of 2880001 is above the
    // largest limit, 299.
    EXPECT_EQ(f.verdict(chain), 1);
    // Nesting within the limit is fine.
    EXPECT_EQ(f.verdict(std::string(20, '(') + "1 = 1" + std::string(20, ')')), 1);
}

TEST(Compiled, EvaluatesManyRecordsWithTheNamesBoundOnce) {
    Fixture f;
    auto r = compile("(dat:lastname = '' and dat:date = > today())", f.names);
    ASSERT_TRUE(r.ok());
    const auto e = r.take();
    int passed = 0;
    // Runs from 81995 to 82004. Even days are open and odd ones booked, so 81996 and 81998 fail on
    // the date, 82001 and 82003 on the name, and 82000, 82002 and 82004 pass.
    for (int d = today - 5; d < today + 5; ++d) {
        f.date = d;
        f.last_name = d % 2 ? "Booked" : "";
        passed += e.matches(f.names);
    }
    EXPECT_EQ(passed, 3); // today, +2, +4
}

// ---------------------------------------------------------------------------------------
// Analysis for narrowing

TEST(FieldRange, FindsTheBoundsOfTheAndChain) {
    Fixture f;
    // The compiled expression is gone once this lambda returns, so the bounds handed back must own
    // their values.
    auto range = [&](const char* text, const char* field = "DAT:DATE") {
        auto r = compile(text, f.names);
        EXPECT_TRUE(r.ok()) << text;
        return platform::expr::field_range(r.expression(), field, f.names);
    };

    auto open = range("(dat:lastname = '' and dat:date = > today())");
    ASSERT_TRUE(open);
    // DAT:DATE is bound as text, but the comparison is with a number, so the bound is numeric.
    EXPECT_TRUE(open->numeric);
    ASSERT_TRUE(open->lower);
    EXPECT_EQ(open->lower->value.as_number(), today);
    EXPECT_TRUE(open->lower->inclusive);
    EXPECT_FALSE(open->upper);
    EXPECT_FALSE(open->empty);

    // Set before the call, because field_range works out the bound's value from the names at that
    // moment.
    f.flt_dates = 81234;
    auto day = range("dat:lastname > '' and dat:date = FLTDates");
    ASSERT_TRUE(day && day->lower && day->upper);
    EXPECT_EQ(day->lower->value.as_number(), 81234);
    EXPECT_EQ(day->upper->value.as_number(), 81234);

    // 7 < dat:date is read from the field's side as dat:date > 7. That is tighter than >= 5 and
    // replaces it, leaving the dates between 7 and 10 with both ends excluded.
    auto window = range("dat:date >= 5 and dat:date < 10 and 7 < dat:date");
    ASSERT_TRUE(window && window->lower && window->upper);
    EXPECT_EQ(window->lower->value.as_number(), 7);
    EXPECT_FALSE(window->lower->inclusive);
    EXPECT_EQ(window->upper->value.as_number(), 10);
    EXPECT_FALSE(window->upper->inclusive);

    auto text = range("dat:resourcename = 'Dr. Smith' and dat:lastname = ''", "Dat:ResourceName");
    ASSERT_TRUE(text && text->lower);
    EXPECT_FALSE(text->numeric);
    EXPECT_EQ(text->lower->value.raw_text(), "Dr. Smith");

    // A query's condition joined to a browse's own filter.
    auto joined = range("(dat:lastname = '' and dat:date = > today()) AND "
                        "(UPPER(Dat:ResourceName) = 'X' and (dat:date < 90000))");
    // The AND chain is followed into nested parentheses on both sides. The UPPER condition
    // concerns another field and adds no bound.
    ASSERT_TRUE(joined && joined->lower && joined->upper);
    EXPECT_EQ(joined->lower->value.as_number(), today);
    EXPECT_EQ(joined->upper->value.as_number(), 90000);

    auto contradiction = range("dat:date = 5 and dat:date = 6");
    ASSERT_TRUE(contradiction);
    // An empty range differs from no range: here no record can match, while no range means that
    // the field cannot be narrowed.
    EXPECT_TRUE(contradiction->empty);

    // Nothing that could drop a record the filter accepts.
    EXPECT_FALSE(range("dat:date = FltDates or dat:lastname = ''"));
    // A range may let through records that the filter later rejects, but must not leave out one
    // that it accepts. Conditions under NOT or OR, inequalities, and fields wrapped in a function
    // therefore give none.
    EXPECT_FALSE(range("not dat:date = 5"));
    EXPECT_FALSE(range("dat:date <> 5"));
    EXPECT_FALSE(range("upper(dat:date) = 5"));
    // DAT:TIME changes with the record, so it offers no fixed limit.
    EXPECT_FALSE(range("dat:date = dat:time"));
    EXPECT_FALSE(range("dat:lastname = ''"));
    EXPECT_FALSE(range("dat:lastname = ''", "DAT:NOSUCH"));
}

} // namespace

namespace {

TEST(Today, ReadsTheProgramClockUnlessBoundOtherwise) {
    platform::format::set_fixed_clock(72687, 1); // 1 January 2000
    NameTable names;
    auto r = compile("today() = 72687", names);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.expression().matches(names));
    // Replaces the source of today after compiling; the same compiled expression must follow it,
    // since today() is read at evaluation.
    names.set_today([] { return 80000; });
    EXPECT_FALSE(r.expression().matches(names));
    // The fixed clock is shared by the whole process, so it is released for whatever test runs
    // next.
    platform::format::use_system_clock();
}

} // namespace
