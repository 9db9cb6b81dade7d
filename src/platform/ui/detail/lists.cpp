// Lists and drop lists: their rows filled in through the column pictures, their headers and
// column widths measured in the list's font.

#include "platform/ui/detail/binding.h"
#include "platform/ui/detail/widgets.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/picture.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

namespace platform::ui::detail {

namespace {

// Turns a control's rows into widget items and sizes a list's columns. fill_rows() empties the
// tree or the combo's model and rebuilds it from `c.rows`, passing each value through
// format_cell(), with `updating` raised for the whole rebuild. fit_columns() works on lists alone:
// it refills the indents of header and delegate, writes the header texts, then derives each width
// from them. It ends in place_texts_over(), since controls standing over a column follow its edge.
std::string format_cell(const ColumnDesc& col, const Value& v) {
    std::string s = rtrim(picture_codec().format(col.picture, v));
    if (numeric_picture(col.picture)) {
        s = ltrim(s); // the column's alignment places numbers
    }
    if (col.masked) {
        s = std::string(rtrim(s).size(), '*');
    }
    return s;
}

} // namespace

// The selection is kept by row number, not by content, so after a reorder another row may be
// current. `updating` is a counter raised here and lowered at the end; a return added in between
// would leave it raised.
void WindowImpl::fill_rows(ControlImpl& c) {
    ++updating;
    if (c.desc.kind == ControlKind::list) {
        auto* tree = static_cast<QTreeWidget*>(c.widget.data());
        // Read before clear(), which deletes the items; -1 stands for no current row.
        int current = tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) : -1;
        tree->clear();
        QList<QTreeWidgetItem*> items;
        for (const ListRow& row : c.rows) {
            auto* item = new QTreeWidgetItem;
            for (std::size_t i = 0; i < c.desc.columns.size(); ++i) {
                const ColumnDesc& col = c.desc.columns[i];
                // A row with fewer cells than columns is filled up with empty strings; cells
                // beyond the last column are not shown.
                Value v = i < row.cells.size() ? row.cells[i] : Value(std::string());
                QString text = QString::fromStdString(format_cell(col, v));
                item->setText(static_cast<int>(i), text);
                item->setTextAlignment(static_cast<int>(i), to_qt(col.data_align));
            }
            if (c.desc.icons && !row.icon.empty()) {
                item->setIcon(0, load_icon(row.icon));
            }
            items << item;
        }
        tree->addTopLevelItems(items);
        if (!c.rows.empty()) {
            // With row 7 current and 5 rows left, clamp gives row 4; with none current, -1 becomes
            // row 0. The check for empty rows is needed because clamp must not get an upper bound
            // of -1.
            int r = std::clamp(current, 0, static_cast<int>(c.rows.size()) - 1);
            tree->setCurrentItem(tree->topLevelItem(r));
        }
    } else {
        auto* combo = static_cast<QComboBox*>(c.widget.data());
        auto* model = static_cast<QStandardItemModel*>(combo->model());
        // The typed text is saved before the rows go, as removing them can change what the edit
        // field shows.
        QString edit = combo->isEditable() ? combo->currentText() : QString();
        int current = combo->currentIndex();
        model->removeRows(0, model->rowCount());
        for (const ListRow& row : c.rows) {
            QList<QStandardItem*> cells;
            for (std::size_t i = 0; i < c.desc.columns.size(); ++i) {
                Value v = i < row.cells.size() ? row.cells[i] : Value(std::string());
                auto* cell =
                    new QStandardItem(QString::fromStdString(format_cell(c.desc.columns[i], v)));
                cell->setEditable(false);
                cells << cell;
            }
            // A description without columns still gives one blank item per row, so combo indexes
            // keep matching `c.rows`.
            if (cells.isEmpty()) {
                cells << new QStandardItem;
            }
            model->appendRow(cells);
        }
        if (combo->isEditable()) {
            // The index is cleared first because that can also clear the edit field; the saved
            // text goes back last.
            combo->setCurrentIndex(-1);
            combo->setEditText(edit);
        } else if (!c.rows.empty()) {
            combo->setCurrentIndex(std::clamp(current, 0, static_cast<int>(c.rows.size()) - 1));
        }
    }
    --updating;
}

// A drop list fails the cast and is left alone. Both indent lists are emptied first, so a repeated
// call does not append to the old ones and position i stays column i.
void WindowImpl::fit_columns(ControlImpl& c) {
    auto* tree = qobject_cast<QTreeWidget*>(c.widget);
    if (tree == nullptr) {
        return;
    }
    const std::vector<ColumnDesc>& columns = c.desc.columns;
    QTreeWidgetItem* head = tree->headerItem();
    auto* header = dynamic_cast<ListHeader*>(tree->header());
    auto* cells = dynamic_cast<CellIndents*>(tree->itemDelegate());
    if (header != nullptr) {
        header->indents.clear();
    }
    if (cells != nullptr) {
        cells->indents.clear();
    }
    // One grouped column is enough to give every header two lines, which keeps the lower lines
    // level.
    bool grouped = std::any_of(columns.begin(), columns.end(),
                               [](const ColumnDesc& col) { return !col.group.empty(); });
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnDesc& col = columns[i];
        int n = static_cast<int>(i);
        QString text = QString::fromStdString(col.header);
        if (header != nullptr) {
            header->indents.push_back(base.x_pixels(col.header_indent));
        }
        if (cells != nullptr) {
            cells->indents.push_back(base.x_pixels(col.data_indent));
        }
        if (grouped) {
            // A group's caption stands over the first of its columns, on a line above.
            bool starts = !col.group.empty() && (i == 0 || columns[i - 1].group != col.group);
            // With groups A, A, none, A the caption is written over columns 0 and 3; columns 1 and
            // 2 get an empty upper line.
            text.prepend((starts ? QString::fromStdString(col.group) : QString()) + '\n');
        }
        head->setText(n, text);
        head->setTextAlignment(n, to_qt(col.header_align));
    }
    // A width in units is room for text: the cell's own padding comes on top of it, and a
    // column is never narrower than its header.
    const int padding =
        2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    // A second loop, because the header's size hint below depends on the texts set in the first.
    // Example: width 2 with data_indent 3 is measured as 7 units, then the padding is added.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnDesc& col = columns[i];
        int n = static_cast<int>(i);
        // The indent stands inside the width, but leaves at least a character of room.
        int width = base.x_pixels(std::max(col.width, col.data_indent + 4)) + padding;
        if (c.desc.icons && n == 0) {
            width += tree->iconSize().isValid()
                         ? tree->iconSize().width()
                         : tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        }
        // A hidden column, or a list without a visible header, has no header text to make room
        // for.
        if (!col.hidden && !tree->isHeaderHidden()) {
            width = std::max(width, tree->header()->sectionSizeHint(n));
        }
        tree->setColumnWidth(n, width);
    }
    place_texts_over(c.id);
}

} // namespace platform::ui::detail
