/*
 * Fills a drop list or combo from a file's view and, when a row is taken, copies fields of its
 * record into other files' records. load() reads the rows, choose() takes one, and
 * reload_if_changed() runs before an accepted control is handled, so that the choice is made among
 * current rows. In a combo, typed text takes the picked row, else the first row that begins with
 * it, else a form that adds a record. Rows here are numbered from 0, the window's selection from
 * 1, with 0 for none.
 */
#include "platform/classlib/drop_list.h"

#include "platform/classlib/row_text.h"
#include "platform/classlib/window_controller_context.h"

#include <algorithm>
#include <stdexcept>

namespace platform::classlib {

namespace {

// An unknown name is refused while the list is being set up, not later when a row is shown or
// copied.
int field_index(const db::File& file, std::string_view name) {
    int f = file.layout().find(name);
    if (f < 0) {
        throw std::invalid_argument("drop list on an unknown field " + std::string(name));
    }
    return f;
}

} // namespace

DropList::DropList(ui::Window& window, int control, db::File& file)
    : window_(window)
    , control_(control)
    , file_(file)
    , view_(file) {}

DropList::~DropList() = default;

void DropList::set_order(views::Order order) {
    view_.set_order(std::move(order));
}

views::FilterStatus DropList::set_filter(std::string_view filter) {
    return view_.set_filter(filter);
}

void DropList::add_column(std::string field) {
    columns_.push_back(field_index(file_, field));
}

void DropList::add_pair(std::string from, db::File& target, std::string to) {
    pairs_.push_back({field_index(file_, from), &target, field_index(target, to)});
}

void DropList::set_initial(std::string field, db::File& target, std::string target_field) {
    initial_field_ = field_index(file_, field);
    initial_target_ = &target;
    initial_target_field_ = field_index(target, target_field);
}

void DropList::fill_row(const views::Row& row, ui::ListRow& out) {
    const db::Layout& layout = file_.layout();
    for (int f : columns_) {
        out.cells.push_back(field_cell(layout, f, row.data()));
    }
}

int DropList::find_position(std::int64_t position) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].position == position) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DropList::load() {
    // The chosen row is remembered by its file position, as its index may change with the new
    // read; 0 stands for none.
    std::int64_t keep = chosen_ >= 0 ? rows_[static_cast<std::size_t>(chosen_)].position : 0;
    std::string typed = window_.kind(control_) == ui::ControlKind::drop_combo
                            ? window_.text(control_)
                            : std::string();
    rows_.clear();
    // Taken before the read, so that a change made during it still makes the next
    // reload_if_changed() read again.
    version_ = file_.version();
    view_.for_each([&](const views::Row& r) {
        rows_.push_back(r);
        return true;
    });
    // The list offers what could be read; the operator is told the rest could not.
    if (auto e = view_.take_read_error()) {
        ErrorFill fill = read_failure_fill(*e);
        if (fill.file.empty()) {
            fill.file = file_.name();
        }
        frame_errors().report(MessageId::retrieval_failed, fill);
    }
    std::vector<ui::ListRow> shown;
    shown.reserve(rows_.size());
    for (const views::Row& r : rows_) {
        ui::ListRow lr;
        fill_row(r, lr);
        shown.push_back(std::move(lr));
    }
    window_.set_rows(control_, std::move(shown));
    chosen_ = keep != 0 ? find_position(keep) : -1;
    // Only the first load looks for the row that matches the target's current value, ignoring
    // case; later loads keep the row chosen since. A blank value matches no row.
    if (!loaded_ && initial_target_ != nullptr) {
        const db::Layout& target = initial_target_->layout();
        std::string want(
            db::clip(field_text(target, initial_target_field_, initial_target_->record())));
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            std::string have = field_text(file_.layout(), initial_field_, rows_[i].data());
            if (!want.empty() && db::equal_nocase(db::clip(have), want)) {
                chosen_ = static_cast<int>(i);
                break;
            }
        }
    }
    loaded_ = true;
    window_.set_selection(control_, chosen_ + 1);
    if (window_.kind(control_) == ui::ControlKind::drop_combo) {
        // Without a chosen row the typed text is put back, so a reload does not wipe an entry in
        // progress.
        if (chosen_ >= 0 && !columns_.empty()) {
            window_.set_edit_text(control_,
                                  field_text(file_.layout(), columns_.front(),
                                             rows_[static_cast<std::size_t>(chosen_)].data()));
        } else {
            window_.set_edit_text(control_, typed);
        }
    }
}

bool DropList::reload_if_changed() {
    if (!loaded_ || file_.version() == version_) {
        return false;
    }
    const bool combo = window_.kind(control_) == ui::ControlKind::drop_combo;
    const std::string typed = combo ? window_.text(control_) : std::string();
    // The row marked in the window can differ from chosen_ while the operator is still picking, so
    // it is carried across load() separately.
    const int shown = window_.selection(control_) - 1;
    const std::int64_t at = shown >= 0 && shown < static_cast<int>(rows_.size())
                                ? rows_[static_cast<std::size_t>(shown)].position
                                : 0;
    load();
    if (int row = at != 0 ? find_position(at) : -1; row >= 0 && row != chosen_) {
        window_.set_selection(control_, row + 1); // picked, not yet taken
    }
    // load() may have put the chosen row's text in the entry. What was typed must win, because
    // accept_text() is given the entry's text next.
    if (combo) {
        window_.set_edit_text(control_, typed);
    }
    return true;
}

bool DropList::choose(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return false;
    }
    // The row is read again so that the copy uses the record as it is now, not as it was when the
    // list was filled.
    auto fresh = view_.reread(rows_[static_cast<std::size_t>(row)]);
    if (!fresh) {
        load(); // gone since the list was read
        return false;
    }
    rows_[static_cast<std::size_t>(row)] = *fresh;
    file_.load(fresh->data(), fresh->position);
    const db::Layout& from = file_.layout();
    for (const Pair& p : pairs_) {
        // Layout::set cuts or pads a text to the target's width.
        p.target->layout().set(p.to, p.target->record(), from.get(p.from, fresh->data()));
    }
    chosen_ = row;
    window_.set_selection(control_, row + 1);
    if (window_.kind(control_) == ui::ControlKind::drop_combo && !columns_.empty()) {
        window_.set_edit_text(control_, field_text(from, columns_.front(), fresh->data()));
    }
    return true;
}

int DropList::take_event(const ui::Event& e) {
    if (e.kind == ui::EventKind::accepted && e.control == control_) {
        reload_if_changed();
        // The selection is read after the reload, which may have moved it. With nothing selected
        // this passes -1, which choose() refuses.
        choose(window_.selection(control_) - 1);
        return 5;
    }
    return 0;
}

DropCombo::DropCombo(ui::Window& window, int control, db::File& file, std::string entry_field)
    : DropList(window, control, file)
    , entry_field_(field_index(file, entry_field)) {}

// A null host or form number 0 switches adding off.
void DropCombo::set_add_form(FormHost* host, int form_number) {
    host_ = host;
    form_ = form_number;
}

int DropCombo::accept_text(std::string_view typed) {
    std::string text(db::clip(typed));
    while (!text.empty() && text.front() == ' ') {
        text.erase(text.begin());
    }
    if (text.empty()) {
        return -1;
    }
    const db::Layout& layout = file().layout();
    const auto& all = rows();
    // The row the operator picked, when it still shows what is typed.
    int picked = window().selection(control()) - 1;
    // Several rows may show the same text; this takes the one picked rather than the first that
    // matches.
    if (picked >= 0 && picked < static_cast<int>(all.size()) &&
        db::equal_nocase(db::clip(field_text(layout, entry_field_,
                                             all[static_cast<std::size_t>(picked)].data())),
                         text)) {
        return choose(picked) ? picked : -1;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (begins_nocase(field_text(layout, entry_field_, all[i].data()), text)) {
            // choose() reloads the rows when the record is gone, so the search must not go on
            // after it.
            return choose(static_cast<int>(i)) ? static_cast<int>(i) : -1;
        }
    }
    if (host_ == nullptr || form_ == 0) {
        return -1;
    }
    // The add action: a fresh record that already holds the typed text.
    file().clear_record();
    // Must come after clear_record(), which would wipe the text, and before the form is called.
    layout.set_text(entry_field_, file().record(), text);
    int response = host_->call_form(form_, request::insert);
    if (response != response::completed) {
        return -1;
    }
    std::int64_t added = file().position();
    load();
    // Looked up by position, not by text, as the name may have been changed in the form. A new
    // record that the view's filter leaves out gives -1, which choose() refuses.
    int row = find_position(added);
    return choose(row) ? row : -1;
}

int DropCombo::take_event(const ui::Event& e) {
    if (e.control != control() ||
        (e.kind != ui::EventKind::accepted && e.kind != ui::EventKind::new_selection)) {
        return 0;
    }
    if (completing_ && completing_()) {
        return 0; // the completion pass: no lookup, no copy, no add form
    }
    if (e.kind == ui::EventKind::new_selection) {
        return 5; // the accepted event that follows a picked row does the work
    }
    // A person added elsewhere meanwhile is found, not added a second time.
    reload_if_changed();
    accept_text(window().text(control()));
    return 5;
}

} // namespace platform::classlib
