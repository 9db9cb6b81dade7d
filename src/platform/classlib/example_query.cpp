/*
 * Lets the operator build a filter by filling in one comparison per field, and keeps such queries
 * by name in a settings file. Fields are registered first, and their titles then tie together the
 * window's rows, the conditions and the saved entries. The window collects conditions, has filter
 * check them and turn them into expression text, and stores them in the query only when OK
 * succeeds. Saved queries are always read, changed and written back as a whole list. Values from
 * the settings file are treated as data and become quoted or numeric literals, never expression
 * code.
 */
#include "platform/classlib/example_query.h"

#include "platform/db/layout.h"
#include "platform/expr/expression.h"
#include "platform/expr/value.h"
#include "platform/format/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <utility>

namespace platform::classlib {

namespace {

// Captions are what the operator sees and tokens are what the settings file holds, so a caption
// can be reworded freely while a changed token makes conditions already saved unreadable.
struct OperatorName {
    QueryOperator op;
    std::string_view caption;
    std::string_view token;
};

// The order here is also the order of the rows in the window's operator lists.
constexpr std::array<OperatorName, 8> operator_names = {{
    {QueryOperator::equal, "Equal to", "EQ"},
    {QueryOperator::not_equal, "Not equal to", "NE"},
    {QueryOperator::less, "Less than", "LT"},
    {QueryOperator::less_equal, "Less than or equal to", "LE"},
    {QueryOperator::greater, "Greater than", "GT"},
    {QueryOperator::greater_equal, "Greater than or equal to", "GE"},
    {QueryOperator::begins_with, "Begins with", "BEGINS"},
    {QueryOperator::contains, "Contains", "CONTAINS"},
}};

bool equal_nocase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes its length from the first range alone
    // and would run past a shorter second one. The casts matter too: toupper is undefined for
    // negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Removes spaces only, not tabs or line ends, and returns a view into the caller's text, which
// must outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Whether values of the field are numbers (dates, times, numbers) as the picture reads them.
bool numeric_picture(std::string_view picture) {
    if (picture.empty()) {
        return false;
    }
    // A picture that does not parse is treated as text, like an empty one, so its values are
    // quoted instead of being checked as numbers.
    auto p = format::Picture::parse(picture);
    if (!p) {
        return false;
    }
    auto kind = p.value().kind();
    return kind == format::PictureKind::date || kind == format::PictureKind::time ||
           kind == format::PictureKind::number;
}

// True when the expression starts with UPPER( in any case and something follows those six
// characters. filter uses this to raise the typed value to upper case as well.
bool upper_expression(std::string_view expression) {
    std::string_view e = trim(expression);
    return e.size() > 6 && equal_nocase(e.substr(0, 6), "UPPER(");
}

std::string unsupported_text(std::string_view field) {
    return "The saved QBE column, " + std::string(field) +
           " is not supported. It will be dropped from the query.";
}

constexpr std::string_view unsupported_caption = "Unsupported QBE Column";

// "Query12" -> 12; "Query12.3.Field" -> 12, 3, "Field".
struct EntryName {
    int query = 0;
    int condition = 0;
    std::string part;
};
// Accepts a query's name entry or one of its condition entries and rejects other shapes, so
// unrelated names in the section are skipped. "Query12x", "Query12." and "Query12.3" all give
// nothing.
std::optional<EntryName> parse_entry_name(std::string_view name) {
    // Six is the five letters of "Query" and at least one digit.
    if (name.size() < 6 || !equal_nocase(name.substr(0, 5), "Query")) {
        return std::nullopt;
    }
    name.remove_prefix(5);
    EntryName out;
    auto read_number = [&](int& n) {
        auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
        // Zero and negative numbers are refused, which leaves condition 0 free to mean that the
        // entry holds the query's name. Overflow is reported by from_chars through ec.
        if (ec != std::errc() || n <= 0 || n > 100000) {
            return false;
        }
        // Drops the digits just read, so the next test sees the dot or the end of the name.
        name.remove_prefix(static_cast<std::size_t>(p - name.data()));
        return true;
    };
    if (!read_number(out.query)) {
        return std::nullopt;
    }
    if (name.empty()) {
        return out;
    }
    if (name.front() != '.') {
        return std::nullopt;
    }
    name.remove_prefix(1);
    if (!read_number(out.condition) || name.empty() || name.front() != '.') {
        return std::nullopt;
    }
    name.remove_prefix(1);
    out.part = std::string(name);
    return out;
}

} // namespace

std::string_view operator_caption(QueryOperator op) {
    for (const auto& n : operator_names) {
        if (n.op == op) {
            return n.caption;
        }
    }
    return {};
}

std::string_view operator_token(QueryOperator op) {
    for (const auto& n : operator_names) {
        if (n.op == op) {
            return n.token;
        }
    }
    return {};
}

// An unknown token gives nothing rather than a default, and read_saved then drops the condition
// instead of changing its meaning.
std::optional<QueryOperator> operator_from_token(std::string_view token) {
    for (const auto& n : operator_names) {
        if (equal_nocase(n.token, trim(token))) {
            return n.op;
        }
    }
    return std::nullopt;
}

// Turns the text of a window's operator list back into an operator; gather falls back to equal
// when nothing matches.
std::optional<QueryOperator> operator_from_caption(std::string_view caption) {
    for (const auto& n : operator_names) {
        if (equal_nocase(n.caption, trim(caption))) {
            return n.op;
        }
    }
    return std::nullopt;
}

// --- ExampleQuery ------------------------------------------------------------------------

void ExampleQuery::set_up(std::string family, SettingsFile* settings, bool saved_queries,
                          std::string menu_icon, std::string load_icon) {
    family_ = std::move(family);
    // The pointer is kept as given, so the settings file has to outlive its use by this query.
    settings_ = settings;
    saved_ = saved_queries;
    menu_icon_ = std::move(menu_icon);
    load_icon_ = std::move(load_icon);
}

// The title works as the field's key and is written into saved queries. Changing a title therefore
// makes conditions saved under the old one unsupported. The expression goes into the filter text
// as it stands, so it must be valid there.
void ExampleQuery::add_field(std::string expression, std::string title, std::string picture) {
    fields_.push_back({std::move(expression), std::move(title), std::move(picture)});
}

// With two fields of the same title the first one wins. The pointer leads into fields_, and adding
// another field can make it invalid.
const QueryField* ExampleQuery::field(std::string_view title) const {
    for (const QueryField& f : fields_) {
        if (equal_nocase(trim(f.title), trim(title))) {
            return &f;
        }
    }
    return nullptr;
}

// The family "Orders" gives the section "Orders_SavedQueries", so queries with the same family and
// settings file share their saved list.
std::string ExampleQuery::section() const {
    return family_ + "_SavedQueries";
}

// Stores the conditions unchecked; unknown fields and unreadable numbers come to light when filter
// runs.
void ExampleQuery::set_conditions(std::vector<QueryCondition> conditions) {
    conditions_ = std::move(conditions);
}

void ExampleQuery::notice(std::string_view caption, std::string_view text) const {
    // A notice function, when set, takes the place of the message box.
    if (notice_) {
        notice_(caption, text);
    } else {
        ui::message(text, caption, ui::Icon::exclamation);
    }
}

void ExampleQuery::unsupported(std::string_view field) const {
    // The error reporter is used only when no notice function is set, so a caller that installed
    // one receives this message too.
    if (errors_ != nullptr && !notice_) {
        ErrorFill fill;
        fill.field = std::string(field);
        errors_->report(MessageId::qbe_column_unsupported, fill);
        return;
    }
    notice(unsupported_caption, unsupported_text(field));
}

// Joins the conditions with AND, each in its own brackets: two of them give the form (A = x) AND
// (B > y). No conditions give an empty text and no error. The first bad condition sets the error
// and clears the text, so a partial filter is never returned.
QueryFilter ExampleQuery::filter(const std::vector<QueryCondition>& conditions) const {
    QueryFilter out;
    for (const QueryCondition& c : conditions) {
        const QueryField* f = field(c.field);
        if (f == nullptr) {
            out.error = unsupported_text(c.field);
            out.text.clear();
            return out;
        }
        std::string literal;
        // Begins with and contains compare characters, so even a numeric field gets a quoted
        // literal for them and its value need not be a number.
        bool text_match = c.op == QueryOperator::begins_with || c.op == QueryOperator::contains;
        if (numeric_picture(f->picture) && !text_match) {
            double n = 0;
            if (!expr::parse_number(c.value, n)) {
                out.error = "The value of " + f->title + " is not a valid entry.";
                out.text.clear();
                return out;
            }
            // The literal is written from the parsed number, not from the typed text, so what was
            // typed never reaches the expression directly.
            literal = expr::number_literal(n);
        } else {
            std::string value(db::clip(c.value));
            // The field side is all upper case here, so a value left as "smith" could never equal
            // "SMITH".
            if (upper_expression(f->expression)) {
                value = expr::to_upper(value);
            }
            // Quoting keeps the value a literal whatever characters it holds.
            literal = expr::quote(value);
        }
        std::string condition;
        const std::string& e = f->expression;
        switch (c.op) {
        case QueryOperator::equal:
            condition = e + " = " + literal;
            break;
        case QueryOperator::not_equal:
            condition = e + " <> " + literal;
            break;
        case QueryOperator::less:
            condition = e + " < " + literal;
            break;
        case QueryOperator::less_equal:
            condition = e + " <= " + literal;
            break;
        case QueryOperator::greater:
            condition = e + " > " + literal;
            break;
        case QueryOperator::greater_equal:
            condition = e + " >= " + literal;
            break;
        case QueryOperator::begins_with:
            // INSTRING gives the position of the first match, searching from 1 in steps of 1. A
            // value found at position 1 begins the field; contains below accepts any position
            // above 0.
            condition = "INSTRING(" + literal + ", " + e + ", 1, 1) = 1";
            break;
        case QueryOperator::contains:
            condition = "INSTRING(" + literal + ", " + e + ", 1, 1) > 0";
            break;
        }
        if (!out.text.empty()) {
            out.text += " AND ";
        }
        out.text += "(" + condition + ")";
    }
    return out;
}

// True means OK was accepted and the new conditions are already in place; false leaves the earlier
// ones unchanged.
bool ExampleQuery::run() {
    ExampleQueryWindow window(*this);
    return window.run();
}

std::vector<SavedQuery> ExampleQuery::saved() const {
    return read_saved(std::nullopt);
}

// Gathers the entries by number first and builds the queries afterwards, so their order in the
// section does not matter. Conditions that no longer fit the registered fields are left out. When
// report_for names a query, its dropped conditions are reported; those of other queries go
// silently.
std::vector<SavedQuery> ExampleQuery::read_saved(std::optional<std::string_view> report_for) const {
    std::vector<SavedQuery> out;
    // settings_ is used only past this check. Without saved queries the list is simply empty.
    if (!saved_queries()) {
        return out;
    }
    // Entries as data: names give the structure, nothing is ever evaluated as it stands.
    struct Parts {
        std::string field, op, value;
        bool has_field = false, has_op = false;
    };
    // Ordered maps put Query2 before Query10, which sorting by entry name would not.
    std::map<int, std::string> names;
    std::map<int, std::map<int, Parts>> parts;
    for (const auto& [entry, value] : settings_->entries(section())) {
        auto n = parse_entry_name(entry);
        if (!n) {
            continue;
        }
        if (n->condition == 0) {
            names[n->query] = value;
            continue;
        }
        Parts& p = parts[n->query][n->condition];
        if (equal_nocase(n->part, "Field")) {
            p.field = value;
            p.has_field = true;
        } else if (equal_nocase(n->part, "Op")) {
            p.op = value;
            p.has_op = true;
        } else if (equal_nocase(n->part, "Value")) {
            p.value = value;
        }
    }
    for (const auto& [number, name] : names) {
        SavedQuery q;
        q.name = std::string(trim(name));
        bool report = report_for && equal_nocase(q.name, trim(*report_for));
        // Only numbers that have a name entry are visited, so conditions without one are ignored.
        // The index operator adds an empty set for a name without conditions, and the query is
        // then dropped below.
        for (const auto& [index, p] : parts[number]) {
            (void)index;
            const QueryField* f = p.has_field ? field(p.field) : nullptr;
            auto op = p.has_op ? operator_from_token(p.op) : std::nullopt;
            bool ok = f != nullptr && op.has_value();
            // The same number test as in filter, so a saved value that filter would refuse is
            // dropped at reading.
            if (ok && numeric_picture(f->picture) && *op != QueryOperator::begins_with &&
                *op != QueryOperator::contains) {
                double n = 0;
                ok = expr::parse_number(p.value, n);
            }
            if (!ok) {
                if (report) {
                    unsupported(p.has_field ? p.field : std::string("(unnamed)"));
                }
                continue;
            }
            // Takes the title from the registered field, not the saved spelling, so later
            // comparisons and the next write use the current form.
            q.conditions.push_back({f->title, *op, p.value});
        }
        // A query that lost all its conditions is left out, since loading it would select
        // everything.
        if (!q.name.empty() && !q.conditions.empty()) {
            out.push_back(std::move(q));
        }
    }
    return out;
}

// Numbers the queries and conditions afresh from 1 and writes three entries per condition plus one
// per query. A failure stops the work and is returned as it came.
SettingsResult ExampleQuery::write_saved(const std::vector<SavedQuery>& queries) {
    if (!saved_queries()) {
        return {false, "saved queries are not kept for this query"};
    }
    std::vector<SettingsFile::Entry> entries;
    int i = 0;
    for (const SavedQuery& q : queries) {
        ++i;
        std::string base = "Query" + std::to_string(i);
        entries.emplace_back(base, q.name);
        int j = 0;
        for (const QueryCondition& c : q.conditions) {
            ++j;
            std::string cb = base + "." + std::to_string(j) + ".";
            entries.emplace_back(cb + "Field", c.field);
            entries.emplace_back(cb + "Op", std::string(operator_token(c.op)));
            entries.emplace_back(cb + "Value", c.value);
        }
    }
    // Read before writing, so the list holds the names from the earlier save that may have to go.
    std::vector<SettingsFile::Entry> old = settings_->entries(section());
    // With no queries left there is nothing to put, and the loop below removes the old entries.
    if (!entries.empty()) {
        SettingsResult r = settings_->put(section(), entries);
        if (!r) {
            return r;
        }
    }
    // Erasing comes after writing, so a failed put erases nothing. Take queries A and B with one
    // condition each: removing A writes B as Query1, and the four entries of Query2 are erased
    // here. Left in place, they would bring B back a second time.
    for (const auto& [name, value] : old) {
        (void)value;
        bool kept = std::any_of(entries.begin(), entries.end(),
                                [&](const auto& e) { return equal_nocase(e.first, name); });
        if (!kept) {
            SettingsResult r = settings_->erase(section(), name);
            if (!r) {
                return r;
            }
        }
    }
    return {};
}

// Replaces a query of the same name, ignoring case, in its old position, or adds a new one at the
// end. Since the list comes from read_saved, conditions dropped there also disappear from the
// settings file.
SettingsResult ExampleQuery::save(const SavedQuery& query) {
    std::vector<SavedQuery> all = read_saved(std::nullopt);
    SavedQuery q = query;
    q.name = std::string(trim(q.name));
    auto same = std::find_if(all.begin(), all.end(),
                             [&](const SavedQuery& s) { return equal_nocase(s.name, q.name); });
    if (same != all.end()) {
        *same = q;
    } else {
        all.push_back(q);
    }
    return write_saved(all);
}

SettingsResult ExampleQuery::remove(std::string_view name) {
    std::vector<SavedQuery> all = read_saved(std::nullopt);
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const SavedQuery& s) { return equal_nocase(s.name, name); }),
              all.end());
    return write_saved(all);
}

// Passing the name on makes read_saved report the conditions it drops from this query. If the name
// is missing or no condition is left, the result is false and the current conditions stay.
bool ExampleQuery::load(std::string_view name) {
    for (SavedQuery& q : read_saved(name)) {
        if (equal_nocase(q.name, trim(name))) {
            conditions_ = std::move(q.conditions);
            return true;
        }
    }
    return false;
}

// --- ExampleQueryWindow ------------------------------------------------------------------

ExampleQueryWindow::ExampleQueryWindow(ExampleQuery& query)
    : query_(query) {}

// Edits local copies and touches the query's conditions only on a successful OK. Save writes to
// the settings file at once, so a later Cancel does not undo it.
bool ExampleQueryWindow::run() {
    const auto& fields = query_.fields();
    const std::size_t n = fields.size();
    // Both vectors get their full size before controls are bound to their elements; growing them
    // later would move the strings the window writes to.
    std::vector<std::string> ops(n, std::string(operator_caption(QueryOperator::equal)));
    std::vector<std::string> values(n);
    std::string name;
    for (std::size_t i = 0; i < n; ++i) {
        // A row can show one condition, so the first one for the field is taken. After OK the
        // query holds at most one condition per field.
        for (const QueryCondition& c : query_.conditions()) {
            if (equal_nocase(trim(c.field), trim(fields[i].title))) {
                ops[i] = std::string(operator_caption(c.op));
                values[i] = c.value;
                break;
            }
        }
    }

    ui::WindowDesc desc;
    desc.title = std::string(title);
    desc.kind = ui::WindowKind::dialog;
    int y = 4;
    for (std::size_t i = 0; i < n; ++i) {
        // A field without a picture gets a text entry, in line with numeric_picture, which treats
        // it as text.
        std::string picture = fields[i].picture.empty() ? "@s255" : fields[i].picture;
        desc.controls.push_back(ui::prompt(fields[i].title).at_(4, y + 2, 80, 10));
        desc.controls.push_back(ui::drop_list({ui::column("", 100)})
                                    .at_(88, y, 100, 12)
                                    .use_(ui::Variable::text(ops[i]))
                                    .drop_(8));
        desc.controls.push_back(
            ui::entry(picture).at_(192, y, 120, 12).use_(ui::Variable::text(values[i])));
        y += 16;
    }
    // Controls are numbered from 1 in the order they are added, three to a field: prompt, list,
    // entry. With two fields the rows take 1 to 6, the name prompt is 7, its entry 8, and the
    // buttons 9 to 12. Adding or moving a control means changing these sums and those in the
    // loops.
    const int name_prompt = static_cast<int>(3 * n + 1);
    const int name_entry = name_prompt + 1;
    const int ok = name_prompt + 2, clear = ok + 1, save = ok + 2, cancel = ok + 3;
    y += 4;
    desc.controls.push_back(ui::prompt("Query &name:").at_(4, y + 2, 80, 10));
    desc.controls.push_back(ui::entry("@s40").at_(88, y, 160, 12).use_(ui::Variable::text(name)));
    y += 18;
    desc.controls.push_back(ui::button("OK").at_(88, y, 50, 14).default_());
    desc.controls.push_back(ui::button("C&lear").at_(142, y, 50, 14));
    desc.controls.push_back(ui::button(query_.saved_queries() ? "&Save" : "&Save")
                                .at_(196, y, 50, 14)
                                .disabled_(!query_.saved_queries()));
    desc.controls.push_back(ui::button("Cancel").at_(250, y, 50, 14));
    desc.at = {0, 0, 320, y + 20};

    ui::Window window(desc);
    window.open();
    std::vector<ui::ListRow> op_rows;
    for (const auto& o : operator_names) {
        op_rows.push_back({{ui::Value(std::string(o.caption))}, {}});
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The second control of each row is its operator list, so field 0 uses control 2 and field
        // 1 control 5.
        window.set_rows(static_cast<int>(3 * i + 2), op_rows);
    }
    window.display();

    // The conditions the window shows; nothing when a value cannot be read.
    auto gather = [&]() -> std::optional<std::vector<QueryCondition>> {
        std::vector<QueryCondition> out;
        for (std::size_t i = 0; i < n; ++i) {
            int entry = static_cast<int>(3 * i + 3);
            // Brings the chosen operator into ops before it is read below.
            window.update(static_cast<int>(3 * i + 2));
            // A blank entry means no condition on the field, whatever its operator list shows. The
            // test uses the window's text, because values may still hold what was there before.
            if (trim(window.text(entry)).empty()) {
                continue;
            }
            // A failed update means the text does not fit the picture. The entry is selected for
            // correction, and the empty result tells the caller to keep the window open.
            if (!window.update(entry)) {
                query_.notice(title, "The value of " + fields[i].title + " is not a valid entry.");
                window.select(entry);
                return std::nullopt;
            }
            QueryCondition c;
            c.field = fields[i].title;
            c.op = operator_from_caption(ops[i]).value_or(QueryOperator::equal);
            c.value = values[i];
            out.push_back(std::move(c));
        }
        return out;
    };

    bool completed = false;
    while (auto e = window.next_event()) {
        if (e->kind == ui::EventKind::close_window) {
            break;
        }
        if (e->kind != ui::EventKind::accepted) {
            continue;
        }
        if (e->control == ok) {
            auto conditions = gather();
            if (!conditions) {
                continue;
            }
            // A trial run whose text is not used: it finds values that the window accepted but
            // filter refuses, before the query is changed.
            QueryFilter f = query_.filter(*conditions);
            if (!f.ok()) {
                query_.notice(title, f.error);
                continue;
            }
            // An empty list is accepted too, so OK with blank rows removes the earlier conditions.
            query_.set_conditions(std::move(*conditions));
            completed = true;
            break;
        }
        if (e->control == cancel) {
            break;
        }
        if (e->control == clear) {
            // Resets the variables and then redraws from them. The query itself keeps its
            // conditions until OK, and the name entry is left alone.
            for (std::size_t i = 0; i < n; ++i) {
                ops[i] = std::string(operator_caption(QueryOperator::equal));
                values[i].clear();
            }
            window.display();
            continue;
        }
        if (e->control == save) {
            // The name is brought in first, since the test below reads the variable and not the
            // entry.
            window.update(name_entry);
            auto conditions = gather();
            if (!conditions) {
                continue;
            }
            if (trim(name).empty() || conditions->empty()) {
                query_.notice(title, "Fill in a condition and a name to save the query under.");
                continue;
            }
            // Keeps the window open and leaves the query's current conditions alone, so the
            // operator can save and then still press OK to use them.
            SettingsResult r = query_.save({name, *conditions});
            if (!r) {
                query_.notice(title, "The query could not be saved: " + r.error);
            }
        }
    }
    window.close();
    // Still false after Cancel, a closed window or the end of the events, so the caller can tell
    // that nothing was changed in the query's conditions.
    return completed;
}

} // namespace platform::classlib
