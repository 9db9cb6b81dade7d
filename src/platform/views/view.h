#pragma once
// Record views: the filtered, ordered reads of one data file that browses, drop lists,
// reports and processes list from.
//
// A view has an order (a key, a key and further fields, or record order), a filter
// expression over the file's fields and bound names, and reads pages of rows forward or
// backward from a row, from the start or end, or from key values (locators). Nothing stays
// open between two reads: a page is read again from its anchor row each time.
//
// Cost: where the filter fixes or bounds the leading field of a key, the view reads only
// that key range; through the order's own key it reads in order, through another key it
// reads the range and sorts it (when the range is small enough; the sizes are counted
// again only when the bounds change or a sorted range is found grown). Where the filter
// bounds only the order key's second field, the view reads that range under each leading
// value in turn, seeking from one leading value to the next. The whole filter is still
// evaluated on every record read. A view in the order of an optional key lists only the
// records that are in that key, unless the order asks for the others after them.

#include "platform/db/file.h"
#include "platform/expr/binding.h"
#include "platform/expr/expression.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::views {

struct Order {
    int key = db::physical_order;     // a key's index in the file, or record order
    std::vector<std::string> then_by; // further fields after the key's, e.g. "DAT:RESOURCENAME"
    // An optional key: the records it leaves out are listed too, after the others and in
    // record order.
    bool unkeyed_last = false;
};

struct Row {
    std::vector<unsigned char> record; // the record as the file's layout describes it
    std::int64_t position = 0;         // its position in the file
    const void* data() const { return record.data(); }
};

// What a filter that does not compile leaves: a browse lists without the filter (and says
// so), a report or process that selects by the filter reads nothing.
enum class OnFilterError { ListUnfiltered, Stop };

struct FilterStatus {
    bool ok = true;
    std::string error_text; // for "View Open Error": the reason and where in the text
};

class View {
public:
    // `file` must outlive the view and be open for the threads that read through it.
    explicit View(db::File& file, Order order = {});
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Throws std::invalid_argument for a key index or a field name the file does not have.
    void set_order(Order order);
    const Order& order() const { return order_; }

    // Names that are not fields of the file (bound globals such as FltDates, TODAY's
    // source); looked up after the fields. Must outlive the view. Set before the filter.
    void bind(const expr::Binding* names);

    // Empty text: no filter. A text that does not compile is reported; with ListUnfiltered
    // the view then lists every record, with Stop it reads nothing until a filter compiles.
    FilterStatus set_filter(std::string_view text,
                            OnFilterError on_error = OnFilterError::ListUnfiltered);
    // The filter as given (also when it failed to compile).
    const std::string& filter_text() const { return filter_text_; }
    bool stopped() const { return stopped_; }

    // Pages, each in view order (ascending), at most `n` rows.
    std::vector<Row> first(std::size_t n);
    std::vector<Row> last(std::size_t n);
    std::vector<Row> after(const Row& row, std::size_t n);
    std::vector<Row> before(const Row& row, std::size_t n);
    // From the row itself (when it passes) on: a page read again from its top row.
    std::vector<Row> from_row(const Row& row, std::size_t n);
    // From the first row at or after these values of the order key's leading components
    // (letter case ignored): a locator's move. In record order: at or after a position.
    std::vector<Row> from_key(const std::vector<db::Value>& leading, std::size_t n);
    std::vector<Row> from_position(std::int64_t position, std::size_t n);

    // Whether the record is one that the order's key leaves out, listed after the others.
    bool unkeyed(const void* record) const;
    // The last rows of the order's key itself, before the records it leaves out.
    std::vector<Row> last_in_key(std::size_t n);

    // The row's record as the file holds it now; nothing when it was deleted.
    std::optional<Row> reread(const Row& row);
    // Whether a record passes the filter (true without a filter).
    bool accepts(const void* record) const;

    // Every row in order; `visit` returns false to stop. Returns the rows visited.
    std::size_t for_each(const std::function<bool(const Row&)>& visit);

    // Records read from the file since the view was made (filtered out ones included).
    std::uint64_t records_read() const { return records_read_; }

    // A read that fails (a damaged file, a lock held past the lock recovery time) returns
    // the rows read before the failure. The first failure since the last take is kept here,
    // with the file's name and the driver's error, for the caller to report.
    const std::optional<db::LastError>& read_error() const { return read_error_; }
    std::optional<db::LastError> take_read_error() { return std::exchange(read_error_, {}); }

    // A range read through a key other than the order's is sorted in memory only up to
    // this many records (every page reads it again); a larger one is read in order instead.
    static constexpr std::int64_t sort_limit = 10000;

    struct Plan;

private:
    struct Segment {
        std::optional<db::KeyBound> low;
        std::optional<db::KeyBound> high;
    };

    Plan make_plan();
    std::optional<std::vector<Segment>> segments_for(int key, std::size_t component);
    std::optional<db::Value> leading_value(int key, const std::optional<db::Value>& start,
                                           bool inclusive, bool backward);
    static Segment under(const db::Value& leading, const Segment& segment);
    static bool same_ranges(const std::vector<std::pair<int, std::vector<Segment>>>& a,
                            const std::vector<std::pair<int, std::vector<Segment>>>& b);
    // From `anchor` (past it, or at it when `inclusive`) in the reading's direction.
    std::vector<Row> read(const std::optional<Row>& anchor, bool backward, std::size_t n,
                          const std::optional<std::vector<db::Value>>& leading = {},
                          bool inclusive = false);
    // One part of the order: the key's records, or (in the unkeyed pass) those it leaves out.
    std::vector<Row> read_part(const std::optional<Row>& anchor, bool backward, std::size_t n,
                               const std::optional<std::vector<db::Value>>& leading,
                               bool inclusive);
    std::vector<Row> read_sorted(const Plan& plan, const std::optional<Row>& anchor, bool backward,
                                 std::size_t n,
                                 const std::optional<std::vector<db::Value>>& leading,
                                 bool inclusive);
    bool in_key(const void* record) const;       // in the order's key (always for a key
                                                 // that is not optional)
    bool in_order_key(const void* record) const; // belongs to the part being read
    bool lists_unkeyed() const;
    int scan_key() const; // the order the part being read goes by
    int compare_rows(const void* a, std::int64_t pa, const void* b, std::int64_t pb) const;
    // The order key's values, then the further fields'.
    std::vector<db::Value> sort_key(const void* record) const;
    Row make_row(const void* record, std::int64_t position) const;
    // Scans and counts through the file, keeping the first failure.
    std::size_t scan_file(const db::ScanSpec& reading, const db::RecordVisitor& visit);
    std::int64_t count_file(const db::ScanSpec& reading);
    void note_failure();

    db::File& file_;
    Order order_;
    std::vector<int> then_by_fields_;
    expr::NameTable fields_;
    const expr::Binding* globals_ = nullptr;
    mutable const void* current_ = nullptr;
    std::optional<expr::Expression> filter_;
    std::string filter_text_;
    bool stopped_ = false;
    std::uint64_t records_read_ = 0;
    std::optional<db::LastError> read_error_;
    // The ranges of other keys last counted for a sorted read, and the key chosen
    // (physical_order: none small enough).
    struct SortChoice {
        std::vector<std::pair<int, std::vector<Segment>>> ranges;
        int key = db::physical_order;
    };
    std::optional<SortChoice> sort_choices_[2]; // the key's part, the unkeyed part
    bool unkeyed_pass_ = false;
};

// Orders two key or field values as keys do: numbers by value, texts without regard to
// letter case and without trailing blanks.
int compare_values(const db::Value& a, const db::Value& b);

} // namespace platform::views
