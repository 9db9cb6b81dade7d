/*
 * Shows one page of a view's rows in a list control and keeps the highlighted row loaded in the
 * file's record buffer. Moves beyond the page, searches and reloads work out new rows and a
 * highlight and hand them to show(), which replaces the page and places the thumb. take_event()
 * turns window events into such moves, or into form calls through ask(), which reloads the list
 * afterwards. The current order supplies the seeker and the thumb scale, whose range is renewed
 * when order, filter or records change. The toolbox has its own thread and reaches the browse by
 * posted events.
 */
#include "platform/classlib/list_browser.h"

#include "platform/classlib/example_query.h"
#include "platform/classlib/row_text.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <variant>

namespace platform::classlib {

namespace {

// Keys the list takes for itself while it has the focus (and gives back when it loses it,
// so that entries keep their own keys).
std::vector<ui::KeyCode> list_keys() {
    namespace k = ui::keys;
    // list_focus() alerts and unalerts from this same list, so it must come out the same each
    // time, or a key would stay taken after the list loses the focus.
    std::vector<ui::KeyCode> keys = {k::up,     k::down, k::page_up,         k::page_down,
                                     k::home,   k::end,  k::ctrl + k::home,  k::ctrl + k::end,
                                     k::insert, k::del,  k::ctrl + k::enter, k::backspace,
                                     ' '};
    for (char c = 'A'; c <= 'Z'; ++c) {
        keys.push_back(k::letter(c));
        keys.push_back(k::shift + k::letter(c));
    }
    for (char c = '0'; c <= '9'; ++c) {
        keys.push_back(c);
    }
    return keys;
}

// The browse's own note to itself, after a window size change.
constexpr std::int64_t refill_event = 0x4c495354; // "LIST"

// Copies the bytes, so the row stays as it is when the record buffer it came from is loaded with
// something else.
views::Row row_of(const void* record, std::size_t size, std::int64_t position) {
    views::Row r;
    const auto* bytes = static_cast<const unsigned char*>(record);
    r.record.assign(bytes, bytes + size);
    r.position = position;
    return r;
}

} // namespace

// --- set-up ------------------------------------------------------------------------------

ListBrowser::ListBrowser(ui::Window& window, int list_control, db::File& file, views::View& view)
    : window_(window)
    , list_(list_control)
    , file_(file)
    , view_(view) {}

ListBrowser::~ListBrowser() {
    // The toolbox thread holds its own reference to this shared state, so it can still read it
    // once the browse is gone. The flag is set before the event is posted, so the thread finds it
    // set when the event wakes it.
    if (toolbox_) {
        toolbox_->browse_gone = true;
        if (toolbox_->window != 0) {
            ui::post(toolbox_->window, ui::Event{ui::EventKind::close_window});
        }
    }
}

void ListBrowser::set_host(FormHost* host, std::int32_t* vcr_request) {
    host_ = host;
    vcr_ = vcr_request;
}

void ListBrowser::set_buttons(const BrowseButtons& buttons) {
    buttons_ = buttons;
}

// Control number 0 stands for a button the browse does not have. Keys, menu items and toolbar
// buttons ask here first, so disabling a button also switches off the other ways to its action.
bool ListBrowser::available(int control) const {
    return control != 0 && window_.has_control(control) && window_.enabled(control);
}

void ListBrowser::add_column(std::string field, std::string header, std::string picture) {
    // A column without a field gets -1, which fill_row() shows as an empty cell. An unknown field
    // throws before either vector grows, so column_fields_ and columns_ keep matching by index.
    int f = field.empty() ? -1 : file_.layout().find(field);
    if (!field.empty() && f < 0) {
        throw std::invalid_argument("list column on an unknown field " + field);
    }
    column_fields_.push_back(f);
    columns_.push_back({std::move(field), std::move(header), std::move(picture)});
}

int ListBrowser::add_order(views::Order order, std::unique_ptr<ListSeeker> seeker,
                           std::unique_ptr<ThumbScale> thumb) {
    orders_.push_back({std::move(order), std::move(seeker), std::move(thumb)});
    // The first order added becomes the view's order at once, but no rows are read until reset(),
    // home() or another move. The index returned counts from 0 and is the one set_order() takes.
    if (orders_.size() == 1) {
        view_.set_order(orders_.front().order);
        order_ = 0;
    }
    return static_cast<int>(orders_.size()) - 1;
}

ListSeeker* ListBrowser::seeker() const {
    return orders_.empty() ? nullptr : orders_[static_cast<std::size_t>(order_)].seeker.get();
}

ThumbScale* ListBrowser::thumb_scale() const {
    return orders_.empty() ? nullptr : orders_[static_cast<std::size_t>(order_)].thumb.get();
}

void ListBrowser::set_order(int index) {
    if (index < 0 || index >= static_cast<int>(orders_.size()) || index == order_) {
        return;
    }
    // current() points into page_, which show() replaces, so the row is copied. After the change
    // of order the list opens again at that same record, wherever the new order puts it.
    std::optional<views::Row> keep;
    if (const views::Row* c = current()) {
        keep = *c;
    }
    order_ = index;
    view_.set_order(orders_[static_cast<std::size_t>(index)].order);
    if (ListSeeker* s = seeker()) {
        s->reset();
    }
    // This measures the ends of the list in the new order, so it has to come after the view has
    // changed and before the page is shown, which places the thumb by that range.
    update_thumb_range();
    if (keep) {
        reload_at(keep->data(), keep->position);
    } else {
        home();
    }
}

views::FilterStatus ListBrowser::set_filter(std::string_view filter) {
    // This filter replaces the program's own one and drops any query on top of it. The page shown
    // is not read again here; reset() does that and renews the thumb range as well.
    own_filter_ = std::string(filter);
    query_filter_.clear();
    views::FilterStatus status = view_.set_filter(own_filter_);
    if (!status.ok) {
        view_error(status.error_text); // the list shows every record
    }
    return status;
}

void ListBrowser::query_fields_from_columns(ExampleQuery& query) const {
    for (const ListColumn& c : columns_) {
        // Columns without a field have nothing to compare and are left out. The header becomes the
        // title, which is the name a query condition uses for its field.
        if (!c.field.empty()) {
            query.add_field(c.field, c.header, c.picture);
        }
    }
}

void ListBrowser::notice(std::string_view caption, std::string_view text) {
    if (notice_) {
        notice_(caption, text);
    } else {
        ui::message(text, caption, ui::Icon::exclamation);
    }
}

// --- pages -------------------------------------------------------------------------------

int ListBrowser::page_size() const {
    // At least one row, even when the window has no room for any: a page size of 0 would make the
    // reads below ask for no rows.
    return std::max(1, window_.visible_rows(list_));
}

// The pointer leads into page_ and is good only until the page is replaced; copy the row to keep
// it longer. Null when the page is empty.
const views::Row* ListBrowser::current() const {
    if (highlight_ < 0 || highlight_ >= static_cast<int>(page_.size())) {
        return nullptr;
    }
    return &page_[static_cast<std::size_t>(highlight_)];
}

void ListBrowser::fill_row(const views::Row& row, BrowseRow& out) {
    const db::Layout& layout = file_.layout();
    out.list.cells.clear();
    for (int f : column_fields_) {
        // The empty cell keeps the cells after it under their own headers.
        if (f < 0) {
            out.list.cells.emplace_back(std::string());
            continue;
        }
        out.list.cells.push_back(field_cell(layout, f, row.data()));
    }
}

void ListBrowser::render() {
    std::vector<ui::ListRow> rows;
    rows.reserve(page_.size());
    for (const views::Row& r : page_) {
        BrowseRow b;
        fill_row(r, b);
        // Icon numbers count from 1: icon 1 takes icons_[0], while 0 or a number past the end
        // leaves the row without one.
        if (b.icon >= 1 && b.icon <= static_cast<int>(icons_.size())) {
            b.list.icon = icons_[static_cast<std::size_t>(b.icon - 1)];
        }
        rows.push_back(std::move(b.list));
    }
    window_.set_rows(list_, std::move(rows));
    // The control counts rows from 1, so highlight 0 is row 1, and the -1 of an empty page becomes
    // 0.
    window_.set_selection(list_, highlight_ + 1);
}

void ListBrowser::load_current() {
    if (const views::Row* c = current()) {
        file_.load(c->data(), c->position);
    }
}

void ListBrowser::moved() {
    // A move resets the seeker, except while locate() or locate_prefix() is showing its result:
    // that move is the seeker's own doing and must not reset it.
    if (!seeking_) {
        if (ListSeeker* s = seeker()) {
            s->reset();
        }
    }
}

// Each new page comes through here. The rows must be in list order; the highlight may be out of
// range and is brought back, so 9 on a page of 4 rows becomes 3.
void ListBrowser::show(std::vector<views::Row> rows, int highlight) {
    if (rows.empty() && !page_.empty() && view_.read_error()) {
        // Nothing could be read: the rows shown stay, and the operator is told why.
        report_read_error();
        return;
    }
    page_ = std::move(rows);
    highlight_ = page_.empty() ? -1 : std::clamp(highlight, 0, static_cast<int>(page_.size()) - 1);
    // One row is asked for on either side of the page to learn whether the list goes on there.
    // place_thumb() uses both answers, so they are found before it is called.
    at_top_ = page_.empty() || view_.before(page_.front(), 1).empty();
    at_bottom_ = page_.empty() || view_.after(page_.back(), 1).empty();
    render();
    load_current();
    moved();
    place_thumb();
    // Comes last because the two probes above read the view as well and may have failed too.
    report_read_error();
}

void ListBrowser::report_read_error() {
    const std::optional<db::LastError> e = view_.take_read_error();
    if (!e) {
        return;
    }
    ErrorFill fill = read_failure_fill(*e);
    if (fill.file.empty()) {
        fill.file = file_.name();
    }
    // The notice hook takes precedence: the reporter is used only when no hook is set.
    if (errors_ != nullptr && !notice_) {
        errors_->report(MessageId::retrieval_failed, fill);
        return;
    }
    const ErrorReporter table; // the standard messages, shown through the notice
    notice(table.find(MessageId::retrieval_failed)->caption,
           table.fill_text(MessageId::retrieval_failed, fill));
}

int ListBrowser::scroll_place() const {
    if (page_.empty()) {
        return 0;
    }
    // Without a scale the thumb knows three places: 0 on the first page, 100 on the last and 50
    // between. A list that fits on one page gives 0.
    if (thumb_scale() == nullptr) {
        return at_top_ ? 0 : at_bottom_ ? 100 : 50;
    }
    // Only the first page puts the thumb at the very top, and only the last at the very
    // bottom, so the track beyond it can always be clicked where the list goes on.
    int place = thumb();
    // For example, a thumb of 0 becomes 1 when rows come before the page, and a thumb of 100
    // becomes 99 when rows follow it.
    if (!at_top_) {
        place = std::max(place, 1);
    }
    if (!at_bottom_) {
        place = std::min(place, 99);
    }
    return place;
}

void ListBrowser::place_thumb() {
    // The last argument is false when the page holds the whole list, so that there is nothing to
    // scroll to.
    window_.set_scroll(list_, scroll_place(), !(at_top_ && at_bottom_));
}

// Moves the page by n rows, down when n is positive and up when negative, without changing its
// length. False when the page is empty, n is 0 or the list has no more rows that way.
bool ListBrowser::scroll_rows(int n) {
    if (page_.empty() || n == 0) {
        return false;
    }
    const std::int64_t keep = current() ? current()->position : 0;
    std::vector<views::Row> rows;
    if (n > 0) {
        auto more = view_.after(page_.back(), static_cast<std::size_t>(n));
        if (more.empty()) {
            return false;
        }
        // On a page of 10, 3 new rows drop 3 old ones and keep 7. With 15 new rows all 10 old ones
        // go, and the first 5 of the new are cut below, leaving the last 10.
        const std::size_t drop = std::min(more.size(), page_.size());
        rows.assign(std::make_move_iterator(page_.begin() + static_cast<std::ptrdiff_t>(drop)),
                    std::make_move_iterator(page_.end()));
        rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
        // page_ has given up its rows by the moves above but still has its old size, which is what
        // counts here. rows can't be empty at this point, so show() does replace page_.
        if (rows.size() > page_.size()) {
            rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(page_.size()));
        }
    } else {
        auto more = view_.before(page_.front(), static_cast<std::size_t>(-n));
        if (more.empty()) {
            return false;
        }
        rows = std::move(more);
        // The mirror case: 3 rows before a page of 10 keep its first 7 rows. With 15 rows before
        // it none are kept, and the resize leaves the 10 farthest up.
        const std::size_t kept = page_.size() - std::min(rows.size(), page_.size());
        rows.insert(rows.end(), std::make_move_iterator(page_.begin()),
                    std::make_move_iterator(page_.begin() + static_cast<std::ptrdiff_t>(kept)));
        if (rows.size() > page_.size()) {
            rows.resize(page_.size());
        }
    }
    // The highlight stays on its record while that is shown, else on the row nearest to it.
    int target = n > 0 ? 0 : static_cast<int>(rows.size()) - 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].position == keep) {
            target = static_cast<int>(i);
            break;
        }
    }
    show(std::move(rows), target);
    return true;
}

void ListBrowser::scroll(ui::KeyCode how, std::int64_t amount) {
    // The limit lets the amount fit an int and keeps the page loop below to 1000 rounds at most.
    // For the thumb the amount is a percentage.
    const int steps = static_cast<int>(std::clamp<std::int64_t>(amount, -1000, 1000));
    switch (how) {
    case ui::scroll::rows:
        scroll_rows(steps);
        break;
    case ui::scroll::pages:
        for (int i = 0; i < std::abs(steps); ++i) {
            if (steps > 0) {
                page_down();
            } else {
                page_up();
            }
        }
        break;
    case ui::scroll::thumb:
        if (thumb_scale() != nullptr) {
            move_to_thumb(steps);
        } else if (steps <= 0) {
            home(); // without a scale only the ends of the bar have a place
        } else if (steps >= 100) {
            end();
        }
        break;
    case ui::scroll::top:
        home();
        break;
    case ui::scroll::bottom:
        end();
        break;
    default:
        break;
    }
}

// `rows` begin with the target row; a short page is filled up with the rows before it.
void ListBrowser::show_from(std::vector<views::Row> rows) {
    // Nothing at or after the wanted place means it lies past the last row, so the end of the list
    // is shown.
    if (rows.empty()) {
        end();
        return;
    }
    const std::size_t n = static_cast<std::size_t>(page_size());
    int target = 0;
    // With room for 10 rows and 4 found, 6 rows are read from before them and the target is at
    // index 6. If the list has only 2 rows before them, the page stays at 6 rows and the target is
    // at index 2.
    if (rows.size() < n) {
        auto before = view_.before(rows.front(), n - rows.size());
        target = static_cast<int>(before.size());
        before.insert(before.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        rows = std::move(before);
    }
    show(std::move(rows), target);
}

void ListBrowser::update_thumb_range() {
    ThumbScale* scale = thumb_scale();
    if (scale == nullptr) {
        return;
    }
    int f = file_.layout().find(scale->field());
    // A scale on a field the file does not have keeps the range it had.
    if (f < 0) {
        return;
    }
    // The list's own ends: the first row, and the last in the order's key.
    auto first = view_.first(1);
    auto last = view_.last_in_key(1);
    // Number and text scales take different kinds of ends; a scale of another type is left alone.
    // An empty list gives a range of 0 to 0, or two empty texts.
    if (auto* numbers = dynamic_cast<NumberThumbScale*>(scale)) {
        if (first.empty() || last.empty()) {
            numbers->set_range(0, 0);
            return;
        }
        auto number = [&](const views::Row& r) {
            db::Value v = file_.layout().get(f, r.data());
            // A value not stored as an integer comes as text and is turned into a number by the
            // evaluator's own conversion.
            if (const auto* n = std::get_if<std::int64_t>(&v)) {
                return static_cast<double>(*n);
            }
            expr::Value t = expr::Value::text(std::get<std::string>(v));
            return t.as_number();
        };
        numbers->set_range(number(first.front()), number(last.front()));
    } else if (auto* texts = dynamic_cast<TextThumbScale*>(scale)) {
        if (first.empty() || last.empty()) {
            texts->set_range("", "");
            return;
        }
        texts->set_range(field_text(file_.layout(), f, first.front().data()),
                         field_text(file_.layout(), f, last.front().data()));
    }
}

void ListBrowser::reset() {
    // The range comes first, because home() places the thumb by it.
    update_thumb_range();
    home();
}

void ListBrowser::home() {
    show(view_.first(static_cast<std::size_t>(page_size())), 0);
}

void ListBrowser::end() {
    auto rows = view_.last(static_cast<std::size_t>(page_size()));
    int last = static_cast<int>(rows.size()) - 1;
    show(std::move(rows), last);
}

bool ListBrowser::down() {
    if (page_.empty()) {
        return false;
    }
    // Inside the page only the highlight moves and no page is read. The steps are the ones show()
    // takes after drawing, so buffer, seeker and thumb stay in line with the highlight.
    if (highlight_ < static_cast<int>(page_.size()) - 1) {
        ++highlight_;
        window_.set_selection(list_, highlight_ + 1);
        load_current();
        moved();
        place_thumb();
        return true;
    }
    auto next = view_.after(page_.back(), 1);
    if (next.empty()) {
        return false;
    }
    // At the last row the page slides by one: of 10 rows the first goes, the next row of the list
    // is added, and the highlight stays at index 9.
    std::vector<views::Row> rows(std::make_move_iterator(page_.begin() + 1),
                                 std::make_move_iterator(page_.end()));
    rows.push_back(std::move(next.front()));
    show(std::move(rows), static_cast<int>(page_.size()) - 1);
    return true;
}

bool ListBrowser::up() {
    if (page_.empty()) {
        return false;
    }
    if (highlight_ > 0) {
        --highlight_;
        window_.set_selection(list_, highlight_ + 1);
        load_current();
        moved();
        place_thumb();
        return true;
    }
    // The page slides the other way here: the row before it comes in at the top, the last row
    // goes, and the highlight stays at index 0.
    auto prior = view_.before(page_.front(), 1);
    if (prior.empty()) {
        return false;
    }
    std::vector<views::Row> rows;
    rows.push_back(std::move(prior.front()));
    rows.insert(rows.end(), std::make_move_iterator(page_.begin()),
                std::make_move_iterator(page_.end() - 1));
    show(std::move(rows), 0);
    return true;
}

void ListBrowser::page_down() {
    if (page_.empty()) {
        home();
        return;
    }
    const std::size_t n = static_cast<std::size_t>(page_size());
    auto next = view_.after(page_.back(), n);
    // A full page was found, so the highlight keeps its place on the page: index 4 stays index 4.
    if (next.size() == n) {
        show(std::move(next), highlight_);
        return;
    }
    // The last page: the rows that end the list, the last one highlighted.
    std::vector<views::Row> rows = page_;
    rows.insert(rows.end(), std::make_move_iterator(next.begin()),
                std::make_move_iterator(next.end()));
    // With 10 rows shown and 3 more found, the 13 are cut to the last 10. With none found the same
    // rows are shown again and the highlight goes to the last one.
    if (rows.size() > n) {
        rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(n));
    }
    int last = static_cast<int>(rows.size()) - 1;
    show(std::move(rows), last);
}

void ListBrowser::page_up() {
    if (page_.empty()) {
        home();
        return;
    }
    const std::size_t n = static_cast<std::size_t>(page_size());
    auto prior = view_.before(page_.front(), n);
    if (prior.size() == n) {
        show(std::move(prior), highlight_);
        return;
    }
    // Fewer rows than a page come before this one, so the list's first rows are shown: 3 found
    // before a page of 10 are followed by its first 7, with the highlight on the first.
    std::vector<views::Row> rows = std::move(prior);
    rows.insert(rows.end(), page_.begin(), page_.end());
    if (rows.size() > n) {
        rows.resize(n);
    }
    show(std::move(rows), 0);
}

// Moves to the first row at or after the value in the current order. False leaves the page as it
// is, when no row qualifies or when there is neither a key nor a seeker to tell the field.
bool ListBrowser::locate(const db::Value& value) {
    const views::Order& order = view_.order();
    bool keyed = order.key != db::physical_order;
    ListSeeker* s = seeker();
    bool leading = keyed;
    if (keyed && s != nullptr) {
        const auto& fields = file_.key_fields(order.key);
        // The key can be used only if the seeker's field is its first one. In a keyed order
        // without a seeker the value is taken to belong to the key's first field.
        leading = !fields.empty() && fields.front() == file_.layout().find(s->field());
    }
    std::vector<views::Row> rows;
    const std::size_t n = static_cast<std::size_t>(page_size());
    if (leading) {
        rows = view_.from_key({value}, n);
    } else {
        // Not the order's leading field: the first row at or after the value, by reading.
        int f = s ? file_.layout().find(s->field()) : -1;
        if (f < 0) {
            return false;
        }
        std::optional<views::Row> found;
        // Returning false stops the reading at the first match, in the order of the view. A value
        // far down the list therefore costs a read of all the rows before it.
        view_.for_each([&](const views::Row& r) {
            if (views::compare_values(file_.layout().get(f, r.data()), value) >= 0) {
                found = r;
                return false;
            }
            return true;
        });
        if (found) {
            rows = view_.from_row(*found, n);
        }
    }
    if (rows.empty()) {
        return false;
    }
    // seeking_ tells moved() to leave the seeker alone during this one page change.
    seeking_ = true;
    show_from(std::move(rows));
    seeking_ = false;
    return true;
}

bool ListBrowser::locate_prefix(std::string_view field, std::string_view prefix) {
    const db::Layout& layout = file_.layout();
    int f = layout.find(field);
    if (f < 0) {
        return false;
    }
    const views::Order& order = view_.order();
    const std::size_t n = static_cast<std::size_t>(page_size());
    std::vector<views::Row> rows;
    // The key serves only when the field is text and leads the order's key. Otherwise the rows are
    // read one by one from the start.
    bool leading = order.key != db::physical_order && layout.is_text(f) &&
                   !file_.key_fields(order.key).empty() && file_.key_fields(order.key).front() == f;
    if (leading) {
        rows = view_.from_key({db::Value(std::string(prefix))}, n);
        // The key search answers with the next row when none matches, so the row has to be tested:
        // a search for SM may land on SNOW, which is no match, and the list stays where it is.
        if (rows.empty() || !begins_nocase(field_text(layout, f, rows.front().data()), prefix)) {
            return false;
        }
    } else {
        std::optional<views::Row> found;
        view_.for_each([&](const views::Row& r) {
            if (begins_nocase(field_text(layout, f, r.data()), prefix)) {
                found = r;
                return false;
            }
            return true;
        });
        if (!found) {
            return false;
        }
        rows = view_.from_row(*found, n);
    }
    seeking_ = true;
    show_from(std::move(rows));
    seeking_ = false;
    return true;
}

bool ListBrowser::move_to_thumb(int percent) {
    ThumbScale* t = thumb_scale();
    if (t == nullptr) {
        return false;
    }
    // The two ends go straight to the first and last page and need no value from the scale.
    if (percent <= 0) {
        home();
        return true;
    }
    if (percent >= 100) {
        end();
        return true;
    }
    // No row at or after the value means that the place asked for is beyond the last one found by
    // it, so the end is shown.
    if (!locate(t->value_at(percent))) {
        end();
    }
    return true;
}

int ListBrowser::thumb() const {
    const views::Row* c = current();
    ThumbScale* t = thumb_scale();
    // With no highlighted row or no scale the answer is 0; scroll_place() handles the missing
    // scale before it asks.
    if (c == nullptr || t == nullptr) {
        return 0;
    }
    if (view_.unkeyed(c->data())) {
        return 100; // the records the order's key leaves out come last
    }
    return t->percent(file_.layout(), c->data());
}

void ListBrowser::reload() {
    if (page_.empty()) {
        home();
        return;
    }
    const std::size_t n = static_cast<std::size_t>(page_size());
    // The record's position, not its index, identifies it, since rows above it may have come or
    // gone since the page was read.
    std::int64_t keep = page_[static_cast<std::size_t>(std::max(0, highlight_))].position;
    int keep_index = highlight_;
    const views::Row& top = page_.front();
    auto rows = view_.from_row(top, n);
    // If 9 rows are left from the old top on a page of 10, one is read from before it, and the
    // fallback index moves along with it, from 4 to 5.
    if (rows.size() < n && !rows.empty()) {
        auto before = view_.before(rows.front(), n - rows.size());
        keep_index += static_cast<int>(before.size());
        before.insert(before.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        rows = std::move(before);
    }
    if (rows.empty()) {
        end();
        return;
    }
    int target = keep_index;
    // When the highlighted record is still there the highlight follows it. When it was deleted the
    // index decides: with index 4 gone, the row that was at 5 now stands at 4 and gets the
    // highlight.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].position == keep) {
            target = static_cast<int>(i);
            break;
        }
    }
    show(std::move(rows), target);
}

void ListBrowser::reload_at(const void* record, std::int64_t position) {
    // row_of() copies the record before the view reads anything, so the file's own buffer may be
    // passed in, as ask() does.
    auto rows = view_.from_row(row_of(record, file_.layout().record_size(), position),
                               static_cast<std::size_t>(page_size()));
    show_from(std::move(rows));
}

// --- requests ----------------------------------------------------------------------------

int ListBrowser::ask(int req) {
    // There is no form to call without a host, so the answer is 0 and nothing changes.
    if (host_ == nullptr) {
        return 0;
    }
    int response = 0;
    bool written = false;
    // One round for each form call. The form may leave a toolbar button in *vcr_, which asks for a
    // move and then the form again on the row reached; without one the loop ends.
    for (;;) {
        if (req == request::insert) {
            file_.clear_record();
        } else {
            const views::Row* c = current();
            if (c == nullptr) {
                break;
            }
            // The form shows the record as the file holds it now.
            auto fresh = view_.reread(*c);
            // The record has gone since the page was read: the list is renewed and the form is not
            // called. The answer is that of the round before, or 0 in the first round.
            if (!fresh) {
                reload();
                return response;
            }
            file_.load(fresh->data(), fresh->position);
        }
        if (vcr_ != nullptr) {
            *vcr_ = 0;
        }
        response = host_->call_form(form_, req);
        bool done = response == response::completed;
        // A completed delete leaves no record to go back to, so it does not count as written and
        // the list is reloaded around its old place.
        written = done && req != request::erase;
        std::int32_t nav = vcr_ != nullptr ? *vcr_ : 0;
        // Cleared both before and after the call, so that one round's button can't be taken for
        // the next one's.
        if (vcr_ != nullptr) {
            *vcr_ = 0;
        }
        if (nav == 0) {
            break;
        }
        // An insert needs no row to start from, so the next round begins with a cleared buffer and
        // without moving in the list.
        if (nav == toolbar::insert) {
            req = request::insert;
            continue;
        }
        // Show the record just written before moving from it.
        const std::int64_t from = file_.position();
        const bool kept = done && req != request::erase;
        if (kept) {
            reload_at(file_.record(), from);
        } else {
            reload();
        }
        // A written record the filter no longer passes has left the list: the row now
        // highlighted is already the next one.
        const bool left = kept && (current() == nullptr || current()->position != from);
        const std::int64_t was = current() ? current()->position : 0;
        bool moved_on = false;
        // With rows A, B and C, a change to A that drops it from the filter leaves the highlight
        // on B. Stepping down from there would skip B, so the step is left out.
        if (nav == toolbar::down && left) {
            moved_on = current() != nullptr;
        } else {
            (void)toolbar_move(nav);
            // toolbar_move() answers true even at the end of the list, so a move is told by the
            // change of position.
            moved_on = current() != nullptr && current()->position != was;
        }
        if (!moved_on) {
            break; // nowhere to move: the list stays as reloaded
        }
        if (req == request::insert) {
            req = request::change; // a moved-to row is a stored record
        }
    }
    update_thumb_range(); // the form may have added past either end
    // The record just written may now belong elsewhere in the order, so the list opens at its new
    // place; otherwise it stays around the old one.
    if (written) {
        reload_at(file_.record(), file_.position());
    } else {
        reload();
    }
    window_.select(list_);
    return response;
}

bool ListBrowser::select_current() {
    const views::Row* c = current();
    if (c == nullptr || host_ == nullptr) {
        return false;
    }
    // The caller finds the record in the file's buffer as it is stored now. If it can no longer be
    // read, the copy shown in the list is loaded in its place.
    if (auto fresh = view_.reread(*c)) {
        file_.load(fresh->data(), fresh->position);
    } else {
        load_current();
    }
    // The buffer has to be loaded before this, since closing hands control back to whoever asked
    // for the selection.
    host_->close_with(response::completed);
    return true;
}

void ListBrowser::view_error(const std::string& error_text) {
    if (errors_ != nullptr && !notice_) {
        ErrorFill fill;
        fill.error_text = error_text;
        errors_->report(MessageId::view_open_failed, fill);
        return;
    }
    notice("View Open Error", "Error: (" + error_text +
                                  ") attempting to open the current VIEW. Filter and Range "
                                  "Limits ignored.");
}

void ListBrowser::apply_filter() {
    std::string text = own_filter_;
    // The query adds to the program's own filter and does not replace it: both must pass, and with
    // no own filter the query stands alone.
    if (!query_filter_.empty()) {
        text = text.empty() ? query_filter_ : text + " AND " + query_filter_;
    }
    views::FilterStatus status = view_.set_filter(text);
    // A query the view refuses is reported and dropped, and the own filter is put back, so the
    // list never stays on half of a filter.
    if (!status.ok && !query_filter_.empty()) {
        view_error(status.error_text);
        query_filter_.clear();
        view_.set_filter(own_filter_);
    }
    update_thumb_range();
    home();
}

bool ListBrowser::apply_query() {
    if (query_ == nullptr) {
        return false;
    }
    QueryFilter f = query_->filter();
    // Conditions that make no filter leave the list and the query filter in force untouched.
    if (!f.ok()) {
        notice("Query", f.error);
        return false;
    }
    // The parentheses keep the query's conditions together behind the AND that apply_filter() may
    // put before them. A query without conditions clears the query filter and brings back the rows
    // it held off.
    query_filter_ = f.text.empty() ? std::string() : "(" + f.text + ")";
    apply_filter();
    return true;
}

bool ListBrowser::run_query() {
    // A cancelled query window leaves the list as it was.
    if (query_ == nullptr || !query_->run()) {
        return false;
    }
    return apply_query();
}

// --- menu and toolbox --------------------------------------------------------------------

int ListBrowser::popup_menu() {
    struct Item {
        std::string text;
        std::function<void()> act;
    };
    std::vector<Item> items;
    // A chosen item posts the event the button itself would send, so it runs through take_event()
    // later, like a press, and not from inside the menu.
    auto press = [this](int control) {
        return [this, control] { window_.post(ui::Event{ui::EventKind::accepted, control}); };
    };
    if (available(buttons_.insert)) {
        items.push_back({"&Insert", press(buttons_.insert)});
    }
    if (available(buttons_.change)) {
        items.push_back({"&Change", press(buttons_.change)});
    }
    if (available(buttons_.erase)) {
        items.push_back({"&Delete", press(buttons_.erase)});
    }
    if (available(buttons_.print)) {
        items.push_back({"&Print", press(buttons_.print)});
    }
    if (available(buttons_.query)) {
        items.push_back({"-", {}});
        items.push_back({"&Query", press(buttons_.query)});
        if (query_ != nullptr && query_->saved_queries()) {
            for (const SavedQuery& q : query_->saved()) {
                std::string shown;
                for (char c : q.name) {
                    shown += c;
                    if (c == '&') {
                        shown += '&'; // a name's "&" is shown, not an access key
                    }
                }
                // The action gets its own copy of the name, since the list of saved queries is
                // gone by the time it runs. The doubled & is for display and must not go into the
                // lookup.
                std::string name = q.name;
                items.push_back({"Load Query " + shown, [this, name] {
                                     if (query_->load(name)) {
                                         apply_query();
                                     }
                                 }});
            }
        }
    }
    if (available(buttons_.select) && request_ == request::select) {
        items.push_back({"&Select", press(buttons_.select)});
    }
    if (available(buttons_.toolbox)) {
        items.push_back({"-", {}});
        items.push_back({"&Toolbox", [this] { open_toolbox(); }});
    }
    if (items.empty()) {
        return 0;
    }
    std::vector<std::string> texts;
    for (const Item& i : items) {
        texts.push_back(i.text);
    }
    // The menu numbers its items from 1, separators left out.
    int chosen = window_.popup(texts);
    // With the items Insert, separator and Query, a choice of 2 is Query: the separator is passed
    // over without raising n. A choice of 0 matches nothing, since the first item counted is 1.
    int n = 0;
    for (const Item& i : items) {
        if (i.text != "-" && ++n == chosen) {
            i.act();
            break;
        }
    }
    return chosen;
}

void ListBrowser::open_toolbox() {
    if (toolbox_ && toolbox_->running) {
        return; // already open, or opening
    }
    // The toolbox runs on a thread of its own, so that it never holds up the browse: each
    // button press is passed to the browse's window as the toolbar's button would be.
    ui::WindowHandle target = window_.handle();
    // Shared by the browse and the toolbox thread, so it lasts until both have let go of it.
    auto handle = std::make_shared<Toolbox>();
    struct Tool {
        int id;
        const char* icon;
        const char* tip;
    };
    static const Tool tools[] = {
        {toolbar::first, "VCRFIRST.ICO", "Go to the First Page"},
        {toolbar::page_up, "VCRPRIOR.ICO", "Go to the Prior Page"},
        {toolbar::up, "VCRUP.ICO", "Go to the Prior Record"},
        {toolbar::locate, "FIND.ICO", "Locate record"},
        {toolbar::down, "VCRDOWN.ICO", "Go to the Next Record"},
        {toolbar::page_down, "VCRNEXT.ICO", "Go to the Next Page"},
        {toolbar::last, "VCRLAST.ICO", "Go to the Last Page"},
        {toolbar::select, "MARK.ICO", "Select This Record"},
        {toolbar::insert, "INSERT.ICO", "Insert a New Record"},
        {toolbar::change, "EDIT.ICO", "Edit This Record"},
        {toolbar::erase, "DELETE.ICO", "Delete This Record"},
        {toolbar::help, "HELP.ICO", "Get Help"},
    };
    ui::WindowDesc desc;
    desc.title = "Browse Actions";
    desc.kind = ui::WindowKind::dialog;
    // Each tool is 16 wide: the 12 buttons start at 2, 18 and so on up to 178, x ends at 194, and
    // the window is 196 wide with a margin of 2 on both sides.
    int x = 2;
    for (const Tool& t : tools) {
        ui::ControlDesc b = ui::button("");
        b.at_(x, 2, 16, 14).icon_(t.icon).tip_(t.tip).id_(t.id);
        desc.controls.push_back(std::move(b));
        x += 16;
    }
    desc.at = {0, 0, x + 2, 18};
    // The thread gets copies and no pointer to the browse, which may end before it does.
    // Everything it wants done goes to the window as an event.
    runtime::ThreadId started = runtime::start([desc, target, handle] {
        ui::Window box(desc);
        handle->window = box.handle();
        box.open();
        while (auto e = box.next_event()) {
            // browse_gone is looked at on every event, so the toolbox ends at the next one even if
            // that is not the close event.
            if (e->kind == ui::EventKind::close_window || handle->browse_gone) {
                break;
            }
            if (e->kind == ui::EventKind::accepted && e->control >= toolbar::insert &&
                e->control <= toolbar::help) {
                if (!ui::post(target, ui::Event{ui::EventKind::accepted, e->control})) {
                    break; // the browse has gone
                }
            }
        }
        box.close();
        // With the window number back at 0 the browse's destructor posts nothing to a window that
        // is closed, and with running false a new toolbox can be opened.
        handle->window = 0;
        handle->running = false;
    });
    if (started != 0) {
        toolbox_ = handle; // the window is filled in once the toolbox thread has made it
    }
}

// A button that is not available is still answered with true: it belongs to the toolbar, so the
// event is used up and goes no further.
bool ListBrowser::toolbar_button(int b) {
    switch (b) {
    case toolbar::insert:
        if (available(buttons_.insert)) {
            ask(request::insert);
        }
        return true;
    case toolbar::change:
        if (available(buttons_.change)) {
            ask(request::change);
        }
        return true;
    case toolbar::erase:
        if (available(buttons_.erase)) {
            ask(request::erase);
        }
        return true;
    case toolbar::select:
        if (available(buttons_.select) && request_ == request::select) {
            select_current();
        }
        return true;
    case toolbar::locate:
        // Locating means going to the seeker's entry field when it has one; with other seekers, or
        // none, the typing is done in the list itself.
        if (auto* e = dynamic_cast<EntrySeeker*>(seeker())) {
            window_.select(e->entry());
        } else {
            window_.select(list_);
        }
        return true;
    case toolbar::help:
        ui::show_help(window_.help_topic());
        return true;
    default:
        return toolbar_move(b);
    }
}

// True means that the button is one of the movement buttons, not that the list moved: at the last
// row the down button is answered with true as well.
bool ListBrowser::toolbar_move(int button) {
    switch (button) {
    case toolbar::down:
        down();
        return true;
    case toolbar::up:
        up();
        return true;
    case toolbar::page_down:
        page_down();
        return true;
    case toolbar::page_up:
        page_up();
        return true;
    case toolbar::first:
        home();
        return true;
    case toolbar::last:
        end();
        return true;
    default:
        return false;
    }
}

// --- events ------------------------------------------------------------------------------

void ListBrowser::list_focus(bool on) {
    // Ignoring a repeat makes sure that each key is taken once and given back once.
    if (on == list_focused_) {
        return;
    }
    list_focused_ = on;
    for (ui::KeyCode k : list_keys()) {
        if (on) {
            window_.alert(k);
        } else {
            window_.unalert(k);
        }
    }
}

bool ListBrowser::list_key(ui::KeyCode key) {
    namespace k = ui::keys;
    switch (key) {
    case k::up:
        up();
        return true;
    case k::down:
        down();
        return true;
    case k::page_up:
        page_up();
        return true;
    case k::page_down:
        page_down();
        return true;
    case k::home:
    case k::ctrl + k::home:
        home();
        return true;
    case k::end:
    case k::ctrl + k::end:
        end();
        return true;
    case k::insert:
        if (available(buttons_.insert)) {
            ask(request::insert);
        }
        return true;
    case k::del:
        if (available(buttons_.erase)) {
            ask(request::erase);
        }
        return true;
    case k::ctrl + k::enter:
        if (available(buttons_.change)) {
            ask(request::change);
        }
        return true;
    default:
        break;
    }
    // Keys not used above go to the seeker, whose answer decides whether the key is used up.
    if (ListSeeker* s = seeker()) {
        return s->on_list_key(*this, key);
    }
    // Without a seeker, typed characters and backspace are swallowed and do nothing; other keys
    // are passed on.
    return ListSeeker::typed_char(key) != 0 || key == k::backspace;
}

bool ListBrowser::button(int control) {
    // Buttons the browse lacks have the number 0 too, so an event for control 0 would match one of
    // them below.
    if (control == 0) {
        return false;
    }
    if (control == buttons_.insert) {
        ask(request::insert);
    } else if (control == buttons_.change) {
        ask(request::change);
    } else if (control == buttons_.erase) {
        ask(request::erase);
    } else if (control == buttons_.select) {
        select_current();
    } else if (control == buttons_.query) {
        run_query();
    } else if (control == buttons_.toolbox) {
        open_toolbox();
    } else if (control == buttons_.help) {
        ui::show_help(window_.help_topic());
    } else {
        return false;
    }
    return true;
}

// The answer is 5 for an event that is used up here and 0 for one that is not. Cases that break
// out of the switch still offer the event to the seeker.
int ListBrowser::take_event(const ui::Event& e) {
    using K = ui::EventKind;
    switch (e.kind) {
    case K::selected:
        list_focus(e.control == list_);
        break;
    case K::new_selection:
        if (e.control == list_) {
            int row = window_.selection(list_) - 1;
            // The control counts from 1, so row 1 is index 0 and no selection is -1. A click on
            // the row already highlighted changes nothing and does not reset the seeker.
            if (row >= 0 && row < static_cast<int>(page_.size()) && row != highlight_) {
                highlight_ = row;
                load_current();
                moved();
                place_thumb();
            }
            return 5;
        }
        if (sheet_ != 0 && e.control == sheet_) {
            // The sheet's tabs count from 1 and the orders from 0: tab 2 is order 1. A tab without
            // an order is ignored by set_order().
            set_order(static_cast<int>(window_.value(sheet_)) - 1);
            return 5;
        }
        break;
    case K::double_click:
        if (e.control == list_) {
            // Selecting has precedence when the browse was opened to select; otherwise a double
            // click opens the record for change.
            if (request_ == request::select && available(buttons_.select)) {
                select_current();
            } else if (available(buttons_.change)) {
                ask(request::change);
            }
            return 5;
        }
        break;
    case K::mouse_down:
        if (e.control == list_ && e.key == ui::keys::mouse_right) {
            // The highlight moves to the clicked row before the menu opens, so that its items act
            // on that row.
            int row = window_.selection(list_) - 1;
            if (row >= 0 && row < static_cast<int>(page_.size()) && row != highlight_) {
                highlight_ = row;
                load_current();
                place_thumb();
            }
            popup_menu();
            return 5;
        }
        break;
    case K::sized:
    case K::maximized:
    case K::restored:
        // The resizer moves the list after this event: the rows are counted once it has.
        if (e.control == 0) {
            window_.post(ui::Event{K::user, list_, 0, refill_event});
        }
        break;
    case K::user:
        if (e.control == list_ && e.data == refill_event) {
            // An empty page needs no refill, and one that already has as many rows as fit is not
            // read again.
            if (!page_.empty() && static_cast<int>(page_.size()) != page_size()) {
                reload(); // as many rows as now fit
            }
            return 5;
        }
        break;
    case K::alert_key:
        // The focus is checked again because alerted keys of other controls can arrive here too.
        if (list_focused_ && list_key(e.key)) {
            return 5;
        }
        break;
    case K::scrolled:
        if (e.control == list_) {
            scroll(e.key, e.data);
            return 5;
        }
        break;
    case K::accepted:
        if (e.control == list_) {
            if (request_ == request::select && available(buttons_.select)) {
                select_current();
            }
            return 5;
        }
        // Control numbers in the toolbar's range are tried first, whether they come from the
        // toolbar or the toolbox; the browse's own buttons follow.
        if (e.control >= toolbar::insert && e.control <= toolbar::help &&
            toolbar_button(e.control)) {
            return 5;
        }
        if (button(e.control)) {
            return 5;
        }
        break;
    default:
        break;
    }
    // The seeker comes last and sees what the list has not used up, changes of focus included.
    if (ListSeeker* s = seeker(); s && s->on_event(*this, e)) {
        return 5;
    }
    return 0;
}

} // namespace platform::classlib
