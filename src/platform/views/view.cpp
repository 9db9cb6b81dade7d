/*
 * Reads pages of rows from a record file in key or record order, keeping those the filter accepts.
 * Each read first makes a plan from the ranges the filter puts on the keys: ranges of the order's
 * own key, a skip over its leading values, a small range of another key sorted in memory, or the
 * whole order. Planned ranges may hold more than the filter passes, because the scans test each
 * record again, but they must not hold less. For an optional key the records it leaves out can
 * follow as a second part, read with unkeyed_pass_ set. The filter sees a record through current_,
 * which is set only while an expression is being worked out.
 */
#include "platform/views/view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace platform::views {

namespace {

// Folds only A to Z, whatever the locale; other bytes pass through unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Both texts are clipped first, so what db::clip removes does not count. When one text is the
// start of the other, the shorter sorts first: "Ab" against "abc" gives -1.
int compare_nocase(std::string_view a, std::string_view b) {
    a = db::clip(a);
    b = db::clip(b);
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, because plain char may be signed and bytes from 0x80 up
        // would then sort before the letters.
        const auto x = static_cast<unsigned char>(lower(a[i]));
        const auto y = static_cast<unsigned char>(lower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A component counts as blank when it is the number zero or a text that clips to nothing. in_key
// builds on this to tell which records an optional key leaves out.
bool is_blank(const db::Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v))
        return *n == 0;
    return db::clip(std::get<std::string>(v)).empty();
}

bool is_numeric_type(db::FieldType t) {
    return t != db::FieldType::String && t != db::FieldType::Memo;
}

// Highest byte: a text bound that every text with the given prefix stays below.
constexpr char beyond = '\xff';

} // namespace

// Three-way comparison used for sorting, grouping and finding anchors. Two integers are compared
// exactly; a mixed pair goes through double, so 7 against the text "12" compares 7.0 with 12.0 and
// gives -1.
int compare_values(const db::Value& a, const db::Value& b) {
    const auto* na = std::get_if<std::int64_t>(&a);
    const auto* nb = std::get_if<std::int64_t>(&b);
    if (na && nb)
        return *na < *nb ? -1 : *na > *nb ? 1 : 0;
    if (!na && !nb)
        return compare_nocase(std::get<std::string>(a), std::get<std::string>(b));
    // Mixed kinds: a text reads as its number.
    auto number = [](const db::Value& v) -> double {
        if (const auto* n = std::get_if<std::int64_t>(&v))
            return static_cast<double>(*n);
        double d = 0;
        expr::parse_number(std::get<std::string>(v), d);
        return d;
    };
    const double x = number(a);
    const double y = number(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// How one pass reaches its records. InOrder and SkipScan deliver rows in the order of `key`, while
// Sorted reads some other key and has to sort what it finds. Nothing means that no scan is needed
// at all.
struct View::Plan {
    // SkipScan: the filter bounds the order key's second component but not its first; the
    // segments bound the second component, read once for each leading value.
    enum class Kind { InOrder, Sorted, SkipScan, Nothing } kind = Kind::InOrder;
    int key = db::physical_order;  // the order read through
    std::vector<Segment> segments; // in ascending key order; empty: the whole order
};

namespace {
// Two missing bounds are equal, and a missing one never equals a present one.
bool same_bound(const std::optional<db::KeyBound>& a, const std::optional<db::KeyBound>& b) {
    if (!a || !b)
        return !a && !b;
    return a->inclusive == b->inclusive && a->values == b->values;
}
} // namespace

// Compares entry by entry, so the keys must come in the same sequence. make_plan keeps to that by
// collecting them in rising key number.
bool View::same_ranges(const std::vector<std::pair<int, std::vector<Segment>>>& a,
                       const std::vector<std::pair<int, std::vector<Segment>>>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || a[i].second.size() != b[i].second.size())
            return false;
        for (std::size_t j = 0; j < a[i].second.size(); ++j)
            if (!same_bound(a[i].second[j].low, b[i].second[j].low) ||
                !same_bound(a[i].second[j].high, b[i].second[j].high))
                return false;
    }
    return true;
}

// Gives each field a name the filter can use. The bindings capture `this` and read whatever record
// current_ points at when they are called, so they can be evaluated only while current_ is set.
View::View(db::File& file, Order order)
    : file_(file) {
    const db::Layout& layout = file_.layout();
    for (int i = 0; i < static_cast<int>(layout.fields().size()); ++i) {
        const db::Field& f = layout.field(i);
        if (is_numeric_type(f.type)) {
            fields_.add(f.name, [this, i] {
                return expr::Value::number(static_cast<double>(file_.layout().number(i, current_)));
            });
        } else {
            // Blank padded to the width, as the record holds it.
            const std::size_t width = f.size;
            fields_.add(f.name, [this, i, width] {
                // A field five bytes wide holding "AB" is seen by the filter as "AB" and three
                // blanks. A text already at full width is left as it is.
                std::string text(file_.layout().text(i, current_));
                if (text.size() < width)
                    text.resize(width, ' ');
                return expr::Value::text(std::move(text));
            });
        }
    }
    set_order(std::move(order));
}

View::~View() = default;

// Every name is looked up before a member changes, so an exception leaves the previous order in
// place.
void View::set_order(Order order) {
    if (order.key != db::physical_order && (order.key < 0 || order.key >= file_.key_count()))
        throw std::invalid_argument("View order: no such key");
    std::vector<int> then_by;
    for (const auto& name : order.then_by) {
        const int index = file_.layout().find(name);
        if (index < 0)
            throw std::invalid_argument("View order: no field " + name);
        then_by.push_back(index);
    }
    order_ = std::move(order);
    then_by_fields_ = std::move(then_by);
    // Slot 0 belongs to the keyed pass and slot 1 to the unkeyed pass. Both choices were made
    // under the old order and have to be made again.
    sort_choices_[0].reset();
    sort_choices_[1].reset();
}

// Filters are compiled and evaluated against fields_, so chaining the names there is what lets a
// filter see them.
void View::bind(const expr::Binding* names) {
    globals_ = names;
    fields_.chain(names);
}

// The old filter is gone before the new text is compiled. After an error there is therefore no
// filter: with Stop the plans yield nothing, otherwise reads run unfiltered. The sort choices can
// stay, since make_plan compares their ranges before using them.
FilterStatus View::set_filter(std::string_view text, OnFilterError on_error) {
    filter_text_ = std::string(text);
    filter_.reset();
    stopped_ = false;
    if (expr::clip(text).find_first_not_of(" \t\r\n") == std::string_view::npos)
        return {};
    auto result = expr::compile(text, fields_);
    if (result.ok()) {
        filter_.emplace(result.take());
        return {};
    }
    stopped_ = on_error == OnFilterError::Stop;
    return {false, result.error_text()};
}

// Sets current_ just for the evaluation and clears it afterwards, so no pointer to a scanned
// record is left behind in the view.
bool View::accepts(const void* record) const {
    if (!filter_)
        return true;
    current_ = record;
    const bool pass = filter_->matches(fields_);
    current_ = nullptr;
    return pass;
}

// An optional key leaves a record out only when all its components are blank: (0, "") is out, (0,
// "A") is in. Other keys, and record order, hold every record.
bool View::in_key(const void* record) const {
    if (order_.key == db::physical_order || !file_.key(order_.key).optional)
        return true;
    for (const auto& v : file_.key_values(order_.key, record))
        if (!is_blank(v))
            return true;
    return false;
}

// In the keyed pass this keeps the records the key holds, in the unkeyed pass exactly the others.
// The test matters when a pass reads through another key or in record order, where both kinds can
// turn up.
bool View::in_order_key(const void* record) const {
    return in_key(record) != unkeyed_pass_;
}

// With record order or a key that is not optional nothing is left out, so there is no second part
// to list.
bool View::lists_unkeyed() const {
    return order_.unkeyed_last && order_.key != db::physical_order &&
           file_.key(order_.key).optional;
}

bool View::unkeyed(const void* record) const {
    return lists_unkeyed() && !in_key(record);
}

// The records left out of the key cannot be reached through it, so the unkeyed pass goes by record
// order while order_.key stays as it was.
int View::scan_key() const {
    return unkeyed_pass_ ? db::physical_order : order_.key;
}

// The position settles ties, so two different records never compare equal. Paging relies on this:
// a result of 0 means the anchor's own row.
int View::compare_rows(const void* a, std::int64_t pa, const void* b, std::int64_t pb) const {
    const auto ka = sort_key(a);
    const auto kb = sort_key(b);
    for (std::size_t i = 0; i < ka.size() && i < kb.size(); ++i)
        if (int c = compare_values(ka[i], kb[i]))
            return c;
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

std::size_t View::scan_file(const db::ScanSpec& reading, const db::RecordVisitor& visit) {
    const std::size_t visited = file_.scan(reading, visit);
    note_failure();
    return visited;
}

std::int64_t View::count_file(const db::ScanSpec& reading) {
    const std::int64_t n = file_.count(reading);
    note_failure();
    return n;
}

// Has to run straight after the file call, before another one can replace the last error. The
// first failure is kept and later ones do not overwrite it.
void View::note_failure() {
    const db::LastError& e = db::last_error();
    if (e.code != db::ErrorCode::None && !read_error_)
        read_error_ = e;
}

// The bytes are copied, so the row stays usable after the scan has moved on from `record`.
Row View::make_row(const void* record, std::int64_t position) const {
    Row row;
    const auto* bytes = static_cast<const unsigned char*>(record);
    row.record.assign(bytes, bytes + file_.layout().record_size());
    row.position = position;
    return row;
}

// The ranges of the key's component `component` outside which the filter passes no record
// (as bounds on that component alone), or nothing when the filter does not bound it. An
// empty list: no record can pass.
std::optional<std::vector<View::Segment>> View::segments_for(int key, std::size_t component) {
    // Dereferences filter_ further down, so a filter must be set; make_plan returns before calling
    // this when there is none.
    const db::Key& k = file_.key(key);
    const db::Layout& layout = file_.layout();
    if (component >= k.components.size())
        return std::nullopt;
    const int field = layout.find(k.components[component]);
    if (field < 0)
        return std::nullopt;
    // The field's kind is read from a blank record; no record is needed for the bounds.
    std::vector<unsigned char> blank(layout.record_size());
    layout.clear(blank.data());
    // The field bindings read through current_, so it must point at a whole record while the range
    // is worked out.
    current_ = blank.data();
    auto range = expr::field_range(*filter_, layout.field(field).name, fields_);
    current_ = nullptr;
    if (!range)
        return std::nullopt;
    if (range->empty)
        return std::vector<Segment>{};

    // Three cases follow: a text field compared as text, a numeric field, and a text field
    // compared as a number.
    const bool text_field = !is_numeric_type(layout.field(field).type);
    if (text_field && !range->numeric) {
        // Texts: only an equality narrows. Keys ignore case, so the range holds every
        // spelling of the value; the filter then keeps the exact one.
        if (!range->lower || !range->upper || !range->lower->inclusive || !range->upper->inclusive)
            return std::nullopt;
        // Both bounds are clipped before they are compared, so blanks at the end do not turn an
        // equality into a range.
        const std::string value(expr::clip(range->lower->value.raw_text()));
        if (value != expr::clip(range->upper->value.raw_text()))
            return std::nullopt;
        // A blank value would miss the records left out of an optional key.
        if (value.empty() && k.optional)
            return std::nullopt;
        return std::vector<Segment>{{db::KeyBound{{value}, true}, db::KeyBound{{value}, true}}};
    }

    if (!text_field) {
        // Numbers: whole-number bounds around the range.
        std::optional<db::KeyBound> low;
        std::optional<db::KeyBound> high;
        // Infinities stand for the open sides, so the zero test below also works when only one
        // bound is given.
        double lo = -INFINITY;
        double hi = INFINITY;
        if (range->lower) {
            lo = range->lower->value.as_number();
            // Rounded outwards and made inclusive: a filter asking for more than 5.5 reads from 5,
            // and the filter then rejects the 5. The clamp holds very low bounds within 64 bits.
            low = db::KeyBound{{static_cast<std::int64_t>(std::floor(std::max(lo, -9e18)))}, true};
        }
        if (range->upper) {
            hi = range->upper->value.as_number();
            high = db::KeyBound{{static_cast<std::int64_t>(std::ceil(std::min(hi, 9e18)))}, true};
        }
        // A record whose components are all blank is not in an optional key. With a range of -3 to
        // 10 such a record could pass the filter and yet be missed, so the key is not used; 1 to
        // 10 is fine.
        if (k.optional && lo <= 0 && hi >= 0)
            return std::nullopt; // zero is left out of the key
        return std::vector<Segment>{{low, high}};
    }

    // A text of digits compared as a number (DAT:DATE). The canonical digits of numbers
    // with as many digits as the lower bound sort by value; texts that spell a number
    // otherwise (leading blanks, zeros, a sign) all sort before "1" and are read as well.
    if (!range->lower)
        return std::nullopt;
    const double lo = range->lower->value.as_number();
    // Written as a negation so that a value that is not a number is refused too. From 1 up, the
    // digit text never starts with a zero.
    if (!(lo >= 1) || lo > 1e15)
        return std::nullopt;
    const auto lo_whole = static_cast<long long>(std::floor(lo));
    const std::string lo_text = std::to_string(lo_whole);
    std::optional<db::KeyBound> high;
    if (range->upper) {
        const double hi = range->upper->value.as_number();
        if (!(hi >= lo) || hi > 1e15)
            return std::vector<Segment>{};
        const std::string hi_text = std::to_string(static_cast<long long>(std::floor(hi)));
        // Between bounds of different lengths the digit texts do not sort by value.
        if (hi_text.size() != lo_text.size())
            return std::nullopt;
        // The added byte takes in texts that go on after the digits. A range from 79990.5 to
        // 80010.2 becomes "79990" up to "80010" plus that byte.
        high = db::KeyBound{{hi_text + beyond}, true};
    }
    // Open upwards, the range reaches numbers with more digits only where their texts
    // sort after the bound: serials of six digits lie beyond the year 2074, where the
    // key's digit order stops being date order anyway.
    Segment odd{std::nullopt, db::KeyBound{{std::string("1")}, false}};
    Segment main{db::KeyBound{{lo_text}, true}, high};
    // Ascending, as the plan requires, and without overlap: the first segment stops short of "1",
    // while the second starts with a digit from 1 to 9.
    return std::vector<Segment>{odd, main};
}

// Tries the cheapest way first. Ranges on the order's own key give rows already in order, so they
// are preferred to sorting another key's range; if nothing narrows the read, the whole order is
// scanned and filtered.
View::Plan View::make_plan() {
    Plan plan;
    const int order_key = scan_key();
    plan.key = order_key;
    if (stopped_) {
        plan.kind = Plan::Kind::Nothing;
        return plan;
    }
    if (!filter_)
        return plan;
    if (order_key != db::physical_order) {
        if (auto segments = segments_for(order_key, 0)) {
            // An empty list from segments_for means no record, but an empty list in a plan means
            // the whole order. The kind must therefore be set to Nothing here.
            if (segments->empty())
                plan.kind = Plan::Kind::Nothing;
            plan.segments = std::move(*segments);
            return plan;
        }
    }
    // The order key's second field: read under each leading value, which seeks from one
    // to the next; no range needs counting.
    if (order_key != db::physical_order) {
        if (auto segments = segments_for(order_key, 1)) {
            plan.kind = segments->empty() ? Plan::Kind::Nothing : Plan::Kind::SkipScan;
            plan.segments = std::move(*segments);
            return plan;
        }
    }
    // Another key whose leading field the filter bounds: read that range and sort it,
    // when it is small enough.
    std::vector<std::pair<int, std::vector<Segment>>> ranges;
    for (int key = 0; key < file_.key_count(); ++key) {
        // In the unkeyed pass order_key is record order, so the order's own key is not skipped and
        // is a candidate like the rest.
        if (key == order_key)
            continue;
        auto segments = segments_for(key, 0);
        if (!segments)
            continue;
        // If one key shows that no record can pass the filter, that holds for every order, so
        // planning ends here.
        if (segments->empty()) {
            plan.kind = Plan::Kind::Nothing;
            return plan;
        }
        ranges.emplace_back(key, std::move(*segments));
    }
    // Counting the ranges costs a walk of each; while the bounds stay the same the last
    // choice holds (a sorted read that finds its range grown past the limit drops it).
    std::optional<SortChoice>& sort_choice = sort_choices_[unkeyed_pass_ ? 1 : 0];
    if (!sort_choice || !same_ranges(sort_choice->ranges, ranges)) {
        std::optional<std::size_t> best;
        std::int64_t best_count = 0;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            std::int64_t count = 0;
            for (const auto& s : ranges[i].second) {
                db::ScanSpec reading;
                reading.order = ranges[i].first;
                reading.low = s.low;
                reading.high = s.high;
                const std::int64_t c = count_file(reading);
                // A negative count is treated like one that is too large. Setting the total just
                // over the limit rules the key out and saves counting its other segments.
                if (c < 0 || count + c > sort_limit) {
                    count = sort_limit + 1;
                    break;
                }
                count += c;
            }
            // On equal counts the lower key number stays, because only a strictly smaller range
            // replaces it.
            if (count <= sort_limit && (!best || count < best_count)) {
                best = i;
                best_count = count;
            }
        }
        // Record order stands for "no range small enough". That outcome is remembered too, so
        // large ranges are not counted again on each page. The ranges are copied because the loop
        // below moves from them.
        sort_choice = SortChoice{ranges, best ? ranges[*best].first : db::physical_order};
    }
    if (sort_choice->key != db::physical_order) {
        for (auto& [key, segments] : ranges)
            if (key == sort_choice->key)
                return Plan{Plan::Kind::Sorted, key, std::move(segments)};
    }
    return plan;
}

// The order key's first leading value at or after (backward: at or before) `start`, or the
// first (last) one; strictly past it when not `inclusive`.
std::optional<db::Value> View::leading_value(int key, const std::optional<db::Value>& start,
                                             bool inclusive, bool backward) {
    // Finds one entry through the key without asking the filter, so the value returned may have no
    // passing row under it. The bound holds just the first component, so an exclusive one steps
    // past all entries that share the value.
    db::ScanSpec reading;
    reading.order = key;
    reading.backward = backward;
    reading.limit = 1;
    if (start) {
        db::KeyBound bound{{*start}, inclusive};
        if (backward)
            reading.high = std::move(bound);
        else
            reading.low = std::move(bound);
    }
    std::optional<db::Value> found;
    scan_file(reading, [&](const void* record, std::int64_t) {
        ++records_read_;
        found = file_.key_values(key, record).front();
        return false;
    });
    return found;
}

// Returns up to n rows next to the anchor, in view order even when reading backward. With a second
// part the keyed rows come first: if n is 10 and they supply 7, the unkeyed pass is asked for 3.
std::vector<Row> View::read(const std::optional<Row>& anchor, bool backward, std::size_t n,
                            const std::optional<std::vector<db::Value>>& leading, bool inclusive) {
    if (!lists_unkeyed())
        return read_part(anchor, backward, n, leading, inclusive);
    // The key's own records, then those it leaves out, in record order.
    const bool from_unkeyed = anchor && !in_key(anchor->data());
    auto unkeyed_part = [&](const std::optional<Row>& from, std::size_t count) {
        unkeyed_pass_ = true;
        // Clears the flag even when read_part throws; left set, it would make later reads list the
        // wrong part.
        struct Back {
            bool& pass;
            ~Back() { pass = false; }
        } back{unkeyed_pass_};
        return read_part(from, backward, count, std::nullopt, inclusive);
    };
    std::vector<Row> rows;
    if (!backward) {
        // An anchor in the unkeyed part has all keyed rows before it, so going forward there are
        // none left to read.
        if (!from_unkeyed)
            rows = read_part(anchor, false, n, leading, inclusive);
        if (rows.size() < n) {
            // A keyed anchor means nothing within the unkeyed part, which is then read from its
            // start.
            auto more = unkeyed_part(from_unkeyed ? anchor : std::nullopt, n - rows.size());
            rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                        std::make_move_iterator(more.end()));
        }
        return rows;
    }
    // Going backward from a keyed anchor, no unkeyed row can come before it, so that part is
    // skipped.
    if (!anchor || from_unkeyed)
        rows = unkeyed_part(anchor, n);
    if (rows.size() < n) {
        auto keyed = read_part(from_unkeyed ? std::nullopt : anchor, true, n - rows.size(),
                               std::nullopt, inclusive);
        // The keyed rows come before the unkeyed ones already collected, so they go in front.
        rows.insert(rows.begin(), std::make_move_iterator(keyed.begin()),
                    std::make_move_iterator(keyed.end()));
    }
    return rows;
}

// Carries out the plan for one part. Rows are collected in the direction of the scan, nearest to
// the anchor first, and a backward result is turned round at the end.
std::vector<Row> View::read_part(const std::optional<Row>& anchor, bool backward, std::size_t n,
                                 const std::optional<std::vector<db::Value>>& leading,
                                 bool inclusive) {
    std::vector<Row> rows;
    if (n == 0)
        return rows;
    const Plan plan = make_plan();
    if (plan.kind == Plan::Kind::Nothing)
        return rows;
    if (plan.kind == Plan::Kind::Sorted)
        return read_sorted(plan, anchor, backward, n, leading, inclusive);

    std::vector<Segment> segments = plan.segments;
    // One segment without bounds stands for the whole order, so the loops below need no special
    // case.
    if (segments.empty())
        segments.push_back({});
    if (backward)
        std::reverse(segments.begin(), segments.end());
    const bool skip = plan.kind == Plan::Kind::SkipScan;

    const bool keyed = scan_key() != db::physical_order;
    // The key alone does not settle the order of rows with equal key values when further fields
    // are given. Such rows are gathered as a group and sorted before they are handed on.
    const bool grouped = keyed && !then_by_fields_.empty();
    std::vector<Row> group; // rows of equal key values, sorted by the further fields
    std::vector<db::Value> group_key;

    // Needed for grouped reads. They start from the anchor's key values and not from its position,
    // so rows on the wrong side of the anchor can turn up again and must be dropped.
    auto beyond_anchor = [&](const Row& r) {
        if (!anchor)
            return true;
        const int c = compare_rows(r.data(), r.position, anchor->data(), anchor->position);
        if (inclusive && c == 0)
            return true;
        return backward ? c < 0 : c > 0;
    };
    // Sorts the group in the reading direction, then takes what lies past the anchor until n is
    // reached. For a group A, B, C with anchor B, a forward read keeps only C.
    auto flush = [&] {
        std::sort(group.begin(), group.end(), [&](const Row& a, const Row& b) {
            const int c = compare_rows(a.data(), a.position, b.data(), b.position);
            return backward ? c > 0 : c < 0;
        });
        for (auto& r : group)
            if (rows.size() < n && beyond_anchor(r))
                rows.push_back(std::move(r));
        group.clear();
    };

    auto read_segment = [&](const Segment& segment, bool from_anchor) {
        db::ScanSpec reading;
        reading.order = plan.key;
        reading.backward = backward;
        reading.low = segment.low;
        reading.high = segment.high;
        reading.outside_of = unkeyed_pass_ ? order_.key : -1;
        if (from_anchor && leading) {
            reading.from = db::Anchor{*leading, 0, true};
        } else if (from_anchor && anchor) {
            if (!keyed)
                reading.from = db::Anchor{{}, anchor->position, inclusive};
            else if (grouped)
                reading.from = db::Anchor{file_.key_values(plan.key, anchor->data()), 0, true};
            else
                reading.from = db::Anchor{file_.key_values(plan.key, anchor->data()),
                                          anchor->position, inclusive};
        }
        scan_file(reading, [&](const void* record, std::int64_t position) {
            ++records_read_;
            // A rejected record does not count towards n, so the scan goes on until n rows pass or
            // the range ends.
            if (!accepts(record) || !in_order_key(record))
                return true;
            if (!grouped) {
                // The engine starts past the anchor itself.
                rows.push_back(make_row(record, position));
                return rows.size() < n;
            }
            auto key = file_.key_values(plan.key, record);
            if (!group.empty()) {
                bool same = key.size() == group_key.size();
                for (std::size_t i = 0; same && i < key.size(); ++i)
                    same = compare_values(key[i], group_key[i]) == 0;
                // A change of key closes the group. If that fills the page, the scan stops and the
                // current record is dropped, as it belongs to a later page.
                if (!same) {
                    flush();
                    if (rows.size() >= n)
                        return false;
                }
            }
            if (group.empty())
                group_key = std::move(key);
            group.push_back(make_row(record, position));
            return true;
        });
        // No further record arrives to close the last group. Segments do not overlap, so a group
        // never runs on into the next one.
        if (grouped)
            flush();
    };

    if (!skip) {
        for (const auto& segment : segments) {
            if (rows.size() >= n)
                break;
            // The anchor may lie in any of the segments, so it is passed to each of them.
            read_segment(segment, true);
        }
    } else {
        // For each leading value in turn: its records whose second component lies in the
        // segments, then a seek past it to the next leading value.
        std::optional<db::Value> start;
        if (leading)
            start = leading->front();
        else if (anchor)
            start = file_.key_values(plan.key, anchor->data()).front();
        // Inclusive, because the anchor's own leading value may still have rows beyond the anchor.
        auto value = leading_value(plan.key, start, true, backward);
        bool from_anchor = true;
        while (value && rows.size() < n) {
            for (const auto& segment : segments) {
                if (rows.size() >= n)
                    break;
                read_segment(under(*value, segment), from_anchor);
            }
            // Later leading values lie wholly past the anchor, so they are read from their own
            // start.
            from_anchor = false;
            // A full page needs no further seek.
            if (rows.size() < n)
                value = leading_value(plan.key, value, false, backward);
        }
    }
    if (backward)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

// A segment of the second component under one leading value.
View::Segment View::under(const db::Value& leading, const Segment& segment) {
    // Puts the leading value in front of the bound: 5 with a bound of 10 becomes (5, 10). An open
    // side becomes (5) inclusive, which keeps the scan from running into a neighbouring leading
    // value.
    auto bound = [&](const std::optional<db::KeyBound>& b) {
        if (!b)
            return db::KeyBound{{leading}, true};
        db::KeyBound joined{{leading}, b->inclusive};
        joined.values.insert(joined.values.end(), b->values.begin(), b->values.end());
        return joined;
    };
    return {bound(segment.low), bound(segment.high)};
}

// Order key values first, then the further fields. compare_rows and read_sorted both use it, so an
// anchor from one kind of plan still fits when a later page is read by another.
std::vector<db::Value> View::sort_key(const void* record) const {
    std::vector<db::Value> key;
    if (unkeyed_pass_)
        return key; // record order
    if (order_.key != db::physical_order)
        key = file_.key_values(order_.key, record);
    for (int f : then_by_fields_)
        key.push_back(file_.layout().get(f, record));
    return key;
}

namespace {
// The same ordering as compare_rows, but on keys taken out beforehand, so sorting does not extract
// them again for each comparison.
int compare_keys(const std::vector<db::Value>& a, std::int64_t pa, const std::vector<db::Value>& b,
                 std::int64_t pb) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (int c = compare_values(a[i], b[i]))
            return c;
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}
} // namespace

// Reads the planned ranges in full whatever n is, because the first rows in view order are known
// only after sorting. The anchor is found by its sort key, so its record need not be among those
// read.
std::vector<Row> View::read_sorted(const Plan& plan, const std::optional<Row>& anchor,
                                   bool backward, std::size_t n,
                                   const std::optional<std::vector<db::Value>>& leading,
                                   bool inclusive) {
    struct Entry {
        std::vector<db::Value> key;
        Row row;
    };
    std::vector<Entry> all;
    std::int64_t range_size = 0;
    for (const auto& segment : plan.segments) {
        db::ScanSpec reading;
        reading.order = plan.key;
        reading.low = segment.low;
        reading.high = segment.high;
        reading.outside_of = unkeyed_pass_ ? order_.key : -1;
        scan_file(reading, [&](const void* record, std::int64_t position) {
            ++records_read_;
            // Counted before the filter is applied, to match the count make_plan compared with
            // sort_limit.
            ++range_size;
            if (accepts(record) && in_order_key(record))
                all.push_back({sort_key(record), make_row(record, position)});
            return true;
        });
    }
    if (range_size > sort_limit)
        sort_choices_[unkeyed_pass_ ? 1 : 0].reset(); // grown since counted: count again
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return compare_keys(a.key, a.row.position, b.key, b.row.position) < 0;
    });

    // Binary search for the first entry where `before` is false. The predicate must hold for a
    // leading stretch of the sorted entries and for none after it.
    auto index_of = [&](auto&& before) {
        return static_cast<std::size_t>(std::partition_point(all.begin(), all.end(), before) -
                                        all.begin());
    };
    std::size_t begin = 0;
    std::size_t end = all.size();
    if (leading && scan_key() != db::physical_order) {
        // Compares only as many components as were given and answers false on a tie, so the read
        // begins at the first row that matches them.
        begin = index_of([&](const Entry& e) {
            for (std::size_t i = 0; i < leading->size() && i < e.key.size(); ++i)
                if (int c = compare_values(e.key[i], (*leading)[i]))
                    return c < 0;
            return false;
        });
    } else if (leading) {
        // Record order: the leading value is a position.
        const auto* p = std::get_if<std::int64_t>(&leading->front());
        const std::int64_t from = p ? *p : 0;
        begin = index_of([&](const Entry& e) { return e.row.position < from; });
    } else if (anchor) {
        const auto key = sort_key(anchor->data());
        // With rows 10, 20, 30 and anchor 20, an exclusive backward read sets end to 1 and an
        // inclusive one to 2. Forward, begin becomes 2 or 1.
        if (backward)
            end = index_of([&](const Entry& e) {
                const int c = compare_keys(e.key, e.row.position, key, anchor->position);
                return inclusive ? c <= 0 : c < 0;
            });
        else
            begin = index_of([&](const Entry& e) {
                const int c = compare_keys(e.key, e.row.position, key, anchor->position);
                return inclusive ? c < 0 : c <= 0;
            });
    }
    // Keeps the unsigned subtraction below from wrapping.
    if (begin > end)
        begin = end;
    // Takes the n rows nearest the end: with begin 0, end 7 and n 3, rows 4 to 6. They are already
    // in view order, so nothing is reversed here.
    if (backward)
        begin = end - std::min(n, end - begin);
    std::vector<Row> rows;
    for (std::size_t i = begin; i < end && rows.size() < n; ++i)
        rows.push_back(std::move(all[i].row));
    return rows;
}

std::vector<Row> View::first(std::size_t n) {
    return read(std::nullopt, false, n);
}
std::vector<Row> View::last(std::size_t n) {
    return read(std::nullopt, true, n);
}
std::vector<Row> View::after(const Row& row, std::size_t n) {
    return read(row, false, n);
}
std::vector<Row> View::before(const Row& row, std::size_t n) {
    return read(row, true, n);
}
// Like after, but the row itself is included if it is still found and passes the filter.
std::vector<Row> View::from_row(const Row& row, std::size_t n) {
    return read(row, false, n, std::nullopt, true);
}
// Calls read_part directly, so records left out of an optional key do not appear even when the
// order lists them last.
std::vector<Row> View::last_in_key(std::size_t n) {
    return read_part(std::nullopt, true, n, std::nullopt, false);
}

// `leading` may hold fewer values than the key has components. In record order, or with no values,
// the read starts at the first row.
std::vector<Row> View::from_key(const std::vector<db::Value>& leading, std::size_t n) {
    if (order_.key == db::physical_order || leading.empty())
        return first(n);
    return read(std::nullopt, false, n, leading);
}

std::vector<Row> View::from_position(std::int64_t position, std::size_t n) {
    if (order_.key != db::physical_order) {
        // Only the position is known, so the record is fetched to get the key values that after
        // needs. If it is no longer there, reading starts at the beginning.
        auto row = reread(Row{{}, position});
        if (!row)
            return first(n);
        // At the row itself, when it passes, then on.
        auto rows = accepts(row->data()) ? std::vector<Row>{*row} : std::vector<Row>{};
        if (rows.size() < n) {
            auto more = after(*row, n - rows.size());
            for (auto& r : more)
                rows.push_back(std::move(r));
        }
        return rows;
    }
    // In record order the position itself travels as the single leading value.
    return read(std::nullopt, false, n, std::vector<db::Value>{position});
}

// Fetches a fresh copy by position, without applying the filter.
std::optional<Row> View::reread(const Row& row) {
    std::optional<Row> found;
    db::ScanSpec reading;
    reading.order = db::physical_order;
    reading.from = db::Anchor{{}, row.position, true};
    reading.limit = 1;
    scan_file(reading, [&](const void* record, std::int64_t position) {
        ++records_read_;
        // The scan may deliver the next record when this position is gone, so a different position
        // means not found.
        if (position == row.position)
            found = make_row(record, position);
        return false;
    });
    return found;
}

// Returns how many rows were handed over, counting the one at which `visit` returned false.
std::size_t View::for_each(const std::function<bool(const Row&)>& visit) {
    constexpr std::size_t page = 512;
    std::size_t visited = 0;
    // A sorted range is read once, not once a page.
    if (const Plan plan = make_plan(); plan.kind == Plan::Kind::Sorted && !lists_unkeyed()) {
        // The whole result is held in memory while it is visited. Orders that also list unkeyed
        // records take the paged way, since read_sorted covers only one of the two parts.
        for (const auto& r :
             read_sorted(plan, std::nullopt, false, SIZE_MAX, std::nullopt, false)) {
            ++visited;
            if (!visit(r))
                break;
        }
        return visited;
    }
    auto rows = first(page);
    while (!rows.empty()) {
        for (const auto& r : rows) {
            ++visited;
            if (!visit(r))
                return visited;
        }
        // A short page is the last one: 1100 rows come as 512, 512 and 76. With exactly 1024 rows
        // a third, empty page ends the loop.
        if (rows.size() < page)
            break;
        rows = after(rows.back(), page);
    }
    return visited;
}

} // namespace platform::views
