/*
 * Lays records out as pages in two stages. The constructor compiles the layout, giving items that
 * print a value a slot in a snapshot; add_record then takes a snapshot of the record, compares its
 * group fields with the previous one and places footers, headers and the detail band in that
 * order. A placed band just waits in the open list with its snapshot, so it can still move to the
 * next page. close_page turns the waiting bands into page items, which is why a run has to end
 * with finish for its last page to appear.
 */
#include "platform/report/engine.h"

#include "platform/report/fonts.h"
#include "platform/report/pictures.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace platform::report {
namespace {

// The values a record had when it was added: one per field name the layout reads and one
// per computed variable. Bands printed later (footers, headers of a page that breaks on the
// next record) read the record they belong to from here.
struct Snapshot {
    std::vector<Value> fields;
    std::vector<Value> computed;

    const Value& of(const Item& item, int slot) const {
        // Static, because the function returns a reference that must outlive the call.
        static const Value none;
        if (slot < 0)
            return none;
        // Slots of the two tables overlap, so a slot means nothing without the item's kind.
        return item.kind == ItemKind::Variable ? computed[std::size_t(slot)]
                                               : fields[std::size_t(slot)];
    }
};
using SnapshotPtr = std::shared_ptr<const Snapshot>;

struct Compiled {
    // Points into the State's own layout, whose item vectors must stay where they are once
    // compiled.
    const std::vector<Item>* items = nullptr;
    // Per item: where its value lies in a snapshot (fields, or computed for a Variable), or -1.
    std::vector<int> item_slots;
    int height = 0;
    // How many bands directly before this one should share its page; 0 lets it break alone.
    int keep = 0;
    bool empty = true; // nothing prints: blank space only
};

struct Placed {
    const Compiled* band = nullptr;
    // Shared by the bands of one record, and kept alive until the page that prints them closes.
    SnapshotPtr values;
    int y = 0; // from the top of the body
};

void trim_right(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
}

// Folds ASCII letters only; other bytes compare as they are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_text(std::string a, std::string b) {
    trim_right(a);
    trim_right(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Break values compare like the keys that order the records: trailing blanks and letter
// case do not count, numbers compare as numbers.
bool same_group_value(const Value& a, const Value& b) {
    if (a.index() == b.index()) {
        if (const auto* s = std::get_if<std::string>(&a))
            return same_text(*s, std::get<std::string>(b));
        return a == b;
    }
    // Values of different types meet as text: the integer 5 and the text "5 " become "5" and "5 ",
    // which match once trimmed.
    return same_text(value_text(a), value_text(b));
}

} // namespace

std::string value_text(const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) {
        char buffer[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double (2.0 gives "2"), which fits the buffer with room to spare.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
        // No terminating NUL is written, so the length comes from result.ptr.
        return std::string(buffer, result.ptr);
    }
    return {};
}

// Lives behind the Engine's pointer and keeps its address when an Engine is moved, which the
// pointers from compiled bands into the layout rely on.
struct Engine::State {
    Layout layout;
    Formatter formatter;

    // The index of a name is its field slot, both here and in a snapshot's fields.
    std::vector<std::string> field_names;
    std::vector<const Computation*> computed;
    std::vector<int> group_slots;
    std::optional<Compiled> header;
    std::optional<Compiled> footer;
    std::vector<Compiled> details;
    std::vector<std::optional<Compiled>> group_headers;
    std::vector<std::optional<Compiled>> group_footers;

    bool running = false;
    std::size_t records = 0;
    std::vector<Page> pages;
    std::vector<Placed> open; // bands of the page being filled; empty while no page is open
    // Height taken by the open bands, and so also the y of the next one.
    int used = 0;
    // Set by close_groups, acted on by place when the next band that is no group footer arrives.
    bool break_pending = false;
    // Snapshot of the latest record, null before the first. Group footers print from it, and the
    // next record's group values are compared with it.
    SnapshotPtr last;

    State(Layout l, Formatter f)
        : layout(std::move(l))
        , formatter(std::move(f)) {
        if (!formatter)
            formatter = picture_formatter();
        // Must come after the layout has been moved into its member, since it stores pointers into
        // it.
        compile();
    }

    int field_slot(const std::string& name) {
        // Names that differ just in case or trailing blanks share a slot, and the record is asked
        // for the value under the spelling met first.
        auto it = std::find_if(field_names.begin(), field_names.end(),
                               [&](const std::string& known) { return same_text(known, name); });
        if (it != field_names.end())
            return int(it - field_names.begin());
        field_names.push_back(name);
        return int(field_names.size() - 1);
    }

    Compiled compile_items(const std::vector<Item>& items, int height, int keep) {
        Compiled c;
        c.items = &items;
        // A negative height counts as 0, so placing a band cannot shrink the used height.
        c.height = std::max(0, height);
        c.keep = std::max(0, keep);
        c.item_slots.assign(items.size(), -1);
        c.empty = items.empty();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            switch (item.kind) {
            case ItemKind::Field:
            case ItemKind::CheckBox:
                c.item_slots[i] = field_slot(item.field);
                break;
            case ItemKind::TextBox:
                // Without a field the slot stays -1, which tells emit_band to print the item's own
                // text.
                if (!item.field.empty())
                    c.item_slots[i] = field_slot(item.field);
                break;
            case ItemKind::Variable:
                c.item_slots[i] = int(computed.size());
                computed.push_back(&item.compute);
                break;
            default:
                break;
            }
        }
        return c;
    }

    void compile() {
        if (layout.header)
            header = compile_items(layout.header->items, layout.header->rect.height, 0);
        if (layout.footer)
            footer = compile_items(layout.footer->items, layout.footer->rect.height, 0);
        for (const Band& band : layout.details)
            details.push_back(compile_items(band.items, band.height, band.keep_with_previous));
        group_headers.resize(layout.groups.size());
        group_footers.resize(layout.groups.size());
        for (std::size_t g = 0; g < layout.groups.size(); ++g) {
            const Group& group = layout.groups[g];
            // The group field gets a slot even if no item prints it, because add_record looks for
            // breaks in the snapshots.
            group_slots.push_back(field_slot(group.field));
            if (group.header)
                group_headers[g] = compile_items(group.header->items, group.header->height,
                                                 group.header->keep_with_previous);
            if (group.footer)
                group_footers[g] = compile_items(group.footer->items, group.footer->height,
                                                 group.footer->keep_with_previous);
        }
    }

    SnapshotPtr snapshot(const FieldSource& record) const {
        auto values = std::make_shared<Snapshot>();
        values->fields.resize(field_names.size());
        values->computed.resize(computed.size());
        if (record) {
            for (std::size_t k = 0; k < field_names.size(); ++k)
                values->fields[k] = record(field_names[k]);
        }
        const FieldSource none = [](std::string_view) { return Value{}; };
        // Computations run once per record for the whole layout, including those in bands this
        // record does not print.
        for (std::size_t k = 0; k < computed.size(); ++k) {
            if (*computed[k])
                values->computed[k] = (*computed[k])(record ? record : none);
        }
        return values;
    }

    std::string format(const Value& value, const std::string& picture) const {
        std::string text = picture.empty() ? value_text(value) : formatter(value, picture);
        trim_right(text);
        return text;
    }

    void emit_band(const Compiled& band, int ox, int oy, const Snapshot& values, Page& page) const {
        for (std::size_t i = 0; i < band.items->size(); ++i) {
            const Item& item = (*band.items)[i];
            const int slot = band.item_slots[i];
            const Value& value = values.of(item, slot);
            PageItem out;
            out.kind = item.kind;
            out.rect = Rect{ox + item.rect.x, oy + item.rect.y, item.rect.width, item.rect.height};
            out.font = item.font.applied_to(layout.default_font);
            out.align = item.align;
            switch (item.kind) {
            case ItemKind::Text:
                out.text = item.text;
                trim_right(out.text);
                break;
            case ItemKind::Field:
            case ItemKind::Variable:
                out.text = format(value, item.picture);
                break;
            // Relies on close_page having numbered the page before it emits bands.
            case ItemKind::PageNumber:
                out.text = format(Value{std::int64_t(page.number)}, item.picture);
                break;
            case ItemKind::CheckBox: {
                out.text = item.text;
                trim_right(out.text);
                std::string held = value_text(value);
                std::string ticked = item.ticked_value;
                trim_right(held);
                trim_right(ticked);
                // A blank ticked value leaves the box unchecked, even when the field is blank too.
                // Unlike group values, letter case counts here.
                out.checked = !ticked.empty() && held == ticked;
                break;
            }
            case ItemKind::TextBox: {
                std::string source = slot >= 0 ? format(value, item.picture) : item.text;
                out.lines = fit_lines(source, out.font, item.rect.width, item.rect.height);
                for (std::size_t k = 0; k < out.lines.size(); ++k) {
                    if (k > 0)
                        out.text += '\n';
                    out.text += out.lines[k];
                }
                break;
            }
            case ItemKind::Box:
            case ItemKind::Line:
                break;
            }
            page.items.push_back(std::move(out));
        }
    }

    void close_page() {
        // Keeps empty pages out, and front() and back() below need at least one band.
        if (open.empty())
            return;
        Page page;
        page.number = int(pages.size()) + 1;
        if (header)
            emit_band(*header, layout.header->rect.x, layout.header->rect.y, *open.front().values,
                      page);
        for (const Placed& p : open)
            emit_band(*p.band, layout.body.x, layout.body.y + p.y, *p.values, page);
        if (footer)
            emit_band(*footer, layout.footer->rect.x, layout.footer->rect.y, *open.back().values,
                      page);
        pages.push_back(std::move(page));
        open.clear();
        used = 0;
    }

    // Does not check the fit; place decides that beforehand.
    void append(const Compiled& band, SnapshotPtr values) {
        open.push_back(Placed{&band, std::move(values), used});
        used += band.height;
    }

    int body_height() const { return std::max(0, layout.body.height); }

    // Where the page breaks so that `band` keeps its previous bands: the first index of the
    // open page's bands that move on with it, or open.size() when none can. A move must leave
    // a band behind, fit on an empty page and keep every band it carries with its own
    // previous bands; otherwise the band breaks the page alone. So chained bands (every card
    // keeping the one before) fill whole pages and nothing ever moves back and forth.
    std::size_t keep_block_start(const Compiled& band) const {
        // Signed, because n - band.keep goes below zero when the band wants more predecessors than
        // the page holds; the loop then does not run.
        const auto n = std::ptrdiff_t(open.size());
        // Say the body is 100 high and holds A 40, B 30 and C 20, where C keeps 1, and a band of
        // 30 keeping 1 arrives. Starting at C needs 50 but parts C from B; starting at B needs 80
        // and parts nothing, so 1 is returned and A stays behind.
        for (std::ptrdiff_t j = n - band.keep; j >= 1; --j) {
            int height = band.height;
            bool kept = true;
            for (std::ptrdiff_t i = j; i < n; ++i) {
                height += open[std::size_t(i)].band->height;
                if (i - open[std::size_t(i)].band->keep < j)
                    kept = false;
            }
            // An earlier start only adds height, so the search can end here.
            if (height > body_height())
                break;
            if (kept)
                return std::size_t(j);
        }
        return open.size();
    }

    void place(const Compiled& band, const SnapshotPtr& values, bool group_footer) {
        // A group's page break waits for the next group or record, so that the footers of
        // one break stay together and nothing starts a page after the last record.
        if (break_pending && !group_footer) {
            close_page();
            break_pending = false;
        }
        // The first band of a page is taken whatever its height, so one taller than the body still
        // prints.
        if (open.empty() || used + band.height <= body_height()) {
            append(band, values);
            return;
        }
        // Blank space that does not fit is not carried onto a page of its own.
        if (band.empty)
            return;
        std::size_t from = band.keep > 0 ? keep_block_start(band) : open.size();
        // The moving bands must leave the open list before close_page, which prints and then
        // clears whatever is in it. At least one band stays behind, so a page does come out.
        std::vector<Placed> moved(open.begin() + std::ptrdiff_t(from), open.end());
        open.erase(open.begin() + std::ptrdiff_t(from), open.end());
        close_page();
        // Appending again gives the moved bands new positions from the top of the new page.
        for (Placed& p : moved)
            append(*p.band, std::move(p.values));
        // Needs no further check: either keep_block_start has measured the whole block, or the
        // band stands alone on the page.
        append(band, values);
    }

    void close_groups(std::size_t from) {
        // Runs from the innermost group outwards: with three groups and from = 1 it visits 2, then
        // 1.
        for (std::size_t g = layout.groups.size(); g-- > from;) {
            if (group_footers[g])
                place(*group_footers[g], last, true);
            // Set after the group's own footer is placed, and whether or not it has one.
            if (layout.groups[g].page_break_after)
                break_pending = true;
        }
    }

    // The layout and compiled bands stay as they are, so texts changed by replace_text carry over
    // into the next run.
    void reset() {
        running = false;
        records = 0;
        pages.clear();
        open.clear();
        used = 0;
        break_pending = false;
        last.reset();
    }
};

Engine::Engine(Layout layout, Formatter formatter)
    : state_(std::make_unique<State>(std::move(layout), std::move(formatter))) {}

// Defined here because unique_ptr needs the complete State to destroy it.
Engine::~Engine() = default;
// A moved-from Engine holds no state; it may only be destroyed or assigned to.
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;

void Engine::begin() {
    state_->reset();
    state_->running = true;
}

void Engine::add_record(const FieldSource& record, std::size_t detail) {
    State& s = *state_;
    // Both checks come before anything is changed, so a call that throws leaves the run as it was.
    if (!s.running)
        throw std::logic_error("report: add_record outside begin() .. finish()");
    if (detail >= s.details.size())
        throw std::out_of_range("report: the layout has no such detail band");
    SnapshotPtr values = s.snapshot(record);

    // The outermost group whose value changed; the group count means none did.
    std::size_t changed = s.layout.groups.size();
    if (!s.last) {
        // The first record opens all groups and has none to close.
        changed = 0;
    } else {
        for (std::size_t g = 0; g < s.layout.groups.size(); ++g) {
            auto slot = std::size_t(s.group_slots[g]);
            if (!same_group_value(s.last->fields[slot], values->fields[slot])) {
                // A change in an outer group also ends the groups inside it. With groups region
                // and city, a new region gives 0 and renews both, while a new city alone gives 1.
                changed = g;
                break;
            }
        }
        // Has to run before s.last is replaced, so that the footers show the record that ended the
        // group.
        s.close_groups(changed);
    }
    for (std::size_t g = changed; g < s.layout.groups.size(); ++g) {
        if (s.group_headers[g])
            s.place(*s.group_headers[g], values, false);
    }
    s.place(s.details[detail], values, false);
    s.last = std::move(values);
    ++s.records;
}

void Engine::finish() {
    State& s = *state_;
    if (!s.running)
        return;
    // A run without records prints no group footers and makes no page.
    if (s.last)
        s.close_groups(0);
    s.close_page();
    // A break asked for by the last groups has nothing left to separate.
    s.break_pending = false;
    s.running = false;
}

bool Engine::running() const {
    return state_->running;
}

int Engine::replace_text(std::string_view current, std::string_view replacement) {
    int count = 0;
    auto visit = [&](std::vector<Item>& items) {
        for (Item& item : items) {
            // A text box bound to a field prints the field's value, so its own text is left alone.
            bool is_static = item.kind == ItemKind::Text ||
                             (item.kind == ItemKind::TextBox && item.field.empty());
            if (is_static && item.text == current) {
                // Changing the text in place keeps the item vectors where the compiled bands
                // expect them. Bands waiting on the open page show the new text too, as they are
                // emitted when it closes.
                item.text = std::string(replacement);
                ++count;
            }
        }
    };
    Layout& l = state_->layout;
    if (l.header)
        visit(l.header->items);
    if (l.footer)
        visit(l.footer->items);
    for (Band& band : l.details)
        visit(band.items);
    for (Group& group : l.groups) {
        if (group.header)
            visit(group.header->items);
        if (group.footer)
            visit(group.footer->items);
    }
    return count;
}

std::size_t Engine::records() const {
    return state_->records;
}

const std::vector<Page>& Engine::pages() const {
    return state_->pages;
}

// Copies the finished pages, so the engine keeps its own.
Document Engine::document() const {
    return Document{state_->layout.job_title, state_->layout.paper, state_->pages};
}

Document Engine::take_document() {
    Document d{state_->layout.job_title, state_->layout.paper, std::move(state_->pages)};
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. Page numbers
    // derive from its size.
    state_->pages.clear();
    return d;
}

const Layout& Engine::layout() const {
    return state_->layout;
}

} // namespace platform::report
