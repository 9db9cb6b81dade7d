// Windows: widgets built from descriptions, kept in step with the bound variables.

#include "platform/ui/window.h"

#include "platform/ui/application.h"
#include "platform/ui/detail/widgets.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

namespace platform::ui {

namespace detail {

namespace {

std::map<WindowHandle, WindowImpl*>& registry() {
    static std::map<WindowHandle, WindowImpl*> windows;
    return windows;
}
WindowHandle next_handle = 0;
QPointer<QWidget> default_icon_holder; // unused; the icon lives on the application

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) {
        s.pop_back();
    }
    return s;
}

Qt::Alignment to_qt(Align a) {
    switch (a) {
    case Align::centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::right:
    case Align::decimal:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Align::left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QString capitalise_words(const QString& s) {
    QString r = s;
    bool start = true;
    for (auto& ch : r) {
        if (ch.isLetter()) {
            if (start) {
                ch = ch.toUpper();
            }
            start = false;
        } else {
            start = ch.isSpace();
        }
    }
    return r;
}

bool numeric_picture(std::string_view picture) {
    return picture.size() > 1 && picture[0] == '@' && (picture[1] == 'n' || picture[1] == 'N');
}

std::string ltrim(std::string s) {
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    return s;
}

// An edit whose text goes into its field as typed (a text picture, or none) takes no more
// than the field holds; other pictures turn what is typed into what is stored.
bool edits_stored_text(const ControlDesc& desc) {
    const bool text_picture =
        desc.picture.empty() ||
        (desc.picture.size() > 1 && (desc.picture[1] == 's' || desc.picture[1] == 'S'));
    return text_picture && desc.use && desc.use.capacity() > 0;
}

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

WindowImpl* find_window(WindowHandle handle) {
    auto it = registry().find(handle);
    return it == registry().end() ? nullptr : it->second;
}

std::vector<WindowImpl*> all_windows() {
    std::vector<WindowImpl*> v;
    for (auto& [h, w] : registry()) {
        v.push_back(w);
    }
    return v;
}

std::vector<WindowImpl*> windows_of(runtime::ThreadId thread) {
    std::vector<WindowImpl*> v;
    for (auto& [h, w] : registry()) {
        if (w->owner == thread && w->opened && !w->closed) {
            v.push_back(w);
        }
    }
    return v;
}

WindowImpl* frame_window() {
    for (auto& [h, w] : registry()) {
        if (w->desc.kind == WindowKind::frame && !w->closed) {
            return w;
        }
    }
    return nullptr;
}

WindowImpl* window_of(const QObject* object, int* control) {
    int found_control = 0;
    for (const QObject* o = object; o != nullptr; o = o->parent()) {
        if (found_control == 0) {
            QVariant c = o->property("hv_control");
            if (c.isValid()) {
                found_control = c.toInt();
            }
        }
        QVariant h = o->property("hv_window");
        if (h.isValid()) {
            if (control != nullptr) {
                *control = found_control;
            }
            return find_window(h.toULongLong());
        }
    }
    return nullptr;
}

void WindowImpl::post(const Event& e, bool pull_first) {
    if (closed || closing_children) {
        return;
    }
    if (e.kind == EventKind::timer) {
        if (timer_pending) {
            return;
        }
        timer_pending = true;
    }
    queue.push_back(Queued{e, pull_first});
    runtime::wake(owner);
    wake_scheduler();
}

ControlImpl* WindowImpl::control(int id) {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
}

const ControlImpl* WindowImpl::control(int id) const {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
}

QWidget* WindowImpl::dialog_parent() const {
    if (WindowImpl* f = frame_window()) {
        return f->main;
    }
    return nullptr;
}

void WindowImpl::set_blocked(bool on) {
    const bool was_blocked = blocked > 0;
    if (on && !was_blocked && top && desc.kind != WindowKind::frame) {
        // Disabling takes the focus away; it comes back to this control afterwards.
        QWidget* f = QApplication::focusWidget();
        saved_focus = (f && top->isAncestorOf(f)) ? f : top->focusWidget();
    }
    blocked += on ? 1 : -1;
    bool enable = blocked <= 0;
    if (desc.kind == WindowKind::frame) {
        // Disabling the main window would disable every dialog parented to it.
        if (menubar) {
            menubar->setEnabled(enable);
        }
        if (toolbar) {
            toolbar->setEnabled(enable);
        }
    } else if (top) {
        top->setEnabled(enable);
        if (enable && was_blocked) {
            if (saved_focus && saved_focus->isVisible() && saved_focus->isEnabled() &&
                top->isAncestorOf(saved_focus)) {
                saved_focus->setFocus(Qt::OtherFocusReason);
            }
            saved_focus = nullptr;
        }
    }
}

void activate_window(WindowImpl& w) {
    if (w.sub) {
        if (WindowImpl* f = frame_window(); f && f->mdi) {
            if (!f->main->isActiveWindow()) {
                give_keyboard(f->main);
            }
            f->mdi->setActiveSubWindow(w.sub);
        }
    } else if (w.top) {
        give_keyboard(w.top);
    }
}

bool WindowImpl::effectively_visible(const ControlImpl& c) const {
    if (c.hidden) {
        return false;
    }
    if (c.parent == 0) {
        return true;
    }
    const ControlImpl* p = control(c.parent);
    if (p == nullptr) {
        return true;
    }
    if (p->desc.kind == ControlKind::tab) {
        const ControlImpl* s = control(p->parent);
        if (s != nullptr && s->widget) {
            auto* tabs = static_cast<QTabWidget*>(s->widget.data());
            if (tabs->currentIndex() != p->tab_index) {
                return false;
            }
        }
    }
    return effectively_visible(*p);
}

void WindowImpl::apply_visibility() {
    for (auto& [id, c] : controls) {
        if (c.widget && c.desc.kind != ControlKind::tab &&
            c.desc.kind != ControlKind::tool_prompt && c.desc.kind != ControlKind::menu) {
            c.widget->setVisible(effectively_visible(c));
        }
    }
}

int WindowImpl::default_button() const {
    for (int id : order) {
        const ControlImpl* c = control(id);
        if (c && c->desc.kind == ControlKind::button && c->desc.default_button && c->widget &&
            c->widget->isEnabled() && effectively_visible(*c)) {
            return id;
        }
    }
    return 0;
}

int arranging = 0;

void WindowImpl::note_normal_place() {
    // A place given while maximized stands until the window is restored to it.
    if (!top || normal_pending ||
        (top->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        return;
    }
    normal_place = top->geometry();
    normal_client = surface ? surface->size() : top->size();
}

namespace {

// `r` moved into `area` as far as it fits, its top left corner first.
QRect pulled_into(QRect r, const QRect& area) {
    int x = r.width() <= area.width() ? std::clamp(r.x(), area.left(), area.right() - r.width() + 1)
                                      : area.left();
    int y = r.height() <= area.height()
                ? std::clamp(r.y(), area.top(), area.bottom() - r.height() + 1)
                : area.top();
    r.moveTo(x, y);
    return r;
}

QMargins decoration(const QWidget* w) {
    if (w == nullptr) {
        return {};
    }
    QRect f = w->frameGeometry();
    QRect g = w->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

} // namespace

QRect on_screen(QRect place, const QWidget* window) {
    QScreen* screen = QGuiApplication::screenAt(place.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return place;
    }
    // A window just shown does not know its decoration yet; the frame's is the same kind.
    QMargins m = decoration(window);
    if (m.isNull()) {
        if (WindowImpl* f = frame_window(); f && f->main) {
            m = decoration(f->main);
        }
    }
    return pulled_into(place, screen->availableGeometry().marginsRemoved(m));
}

void WindowImpl::settle_on_screen() {
    if (!placing || sub || !top || desc.kind == WindowKind::frame || decoration(top).isNull()) {
        return;
    }
    placing = false;
    QRect now = top->geometry();
    QRect wanted = on_screen(now, top);
    if (wanted != now) {
        QPointer<QWidget> t = top;
        QTimer::singleShot(0, t, [t, wanted] {
            if (t) {
                t->setGeometry(wanted);
            }
        });
    }
}

void WindowImpl::tick() {
    post(Event{EventKind::timer});
}

std::string WindowImpl::widget_text(const ControlImpl& c) const {
    QWidget* w = c.widget;
    switch (c.desc.kind) {
    case ControlKind::prompt:
    case ControlKind::string:
    case ControlKind::tool_prompt:
        return w ? static_cast<QLabel*>(w)->text().toStdString() : std::string();
    case ControlKind::entry:
        return w ? static_cast<QLineEdit*>(w)->text().toStdString() : "";
    case ControlKind::text:
        return w ? static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString() : "";
    case ControlKind::button:
    case ControlKind::check:
    case ControlKind::radio:
        return w ? static_cast<QAbstractButton*>(w)->text().toStdString() : "";
    case ControlKind::group:
        return w ? static_cast<QGroupBox*>(w)->title().toStdString() : "";
    case ControlKind::spin:
        return w ? static_cast<QAbstractSpinBox*>(w)->text().toStdString() : "";
    case ControlKind::drop_list:
    case ControlKind::drop_combo:
        return w ? static_cast<QComboBox*>(w)->currentText().toStdString() : "";
    case ControlKind::tab: {
        const ControlImpl* s = control(c.parent);
        if (s && s->widget) {
            return static_cast<QTabWidget*>(s->widget.data())->tabText(c.tab_index).toStdString();
        }
        return c.desc.text;
    }
    case ControlKind::sheet: {
        auto* tabs = static_cast<QTabWidget*>(w);
        return tabs ? tabs->tabText(tabs->currentIndex()).toStdString() : "";
    }
    case ControlKind::list: {
        auto* tree = static_cast<QTreeWidget*>(w);
        if (tree && tree->currentItem()) {
            QStringList cells;
            for (int i = 0; i < tree->columnCount(); ++i) {
                cells << tree->currentItem()->text(i);
            }
            return cells.join('\t').toStdString();
        }
        return "";
    }
    case ControlKind::progress:
        return w ? std::to_string(static_cast<QProgressBar*>(w)->value()) : "";
    case ControlKind::menu:
        return c.menu ? c.menu->title().toStdString() : c.menu_desc.text;
    case ControlKind::menu_item:
    case ControlKind::tool_button:
        return c.action ? c.action->text().toStdString() : "";
    default:
        return c.desc.text;
    }
}

void WindowImpl::fill_rows(ControlImpl& c) {
    ++updating;
    if (c.desc.kind == ControlKind::list) {
        auto* tree = static_cast<QTreeWidget*>(c.widget.data());
        int current = tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) : -1;
        tree->clear();
        QList<QTreeWidgetItem*> items;
        for (const ListRow& row : c.rows) {
            auto* item = new QTreeWidgetItem;
            for (std::size_t i = 0; i < c.desc.columns.size(); ++i) {
                const ColumnDesc& col = c.desc.columns[i];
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
            int r = std::clamp(current, 0, static_cast<int>(c.rows.size()) - 1);
            tree->setCurrentItem(tree->topLevelItem(r));
        }
    } else {
        auto* combo = static_cast<QComboBox*>(c.widget.data());
        auto* model = static_cast<QStandardItemModel*>(combo->model());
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
            if (cells.isEmpty()) {
                cells << new QStandardItem;
            }
            model->appendRow(cells);
        }
        if (combo->isEditable()) {
            combo->setCurrentIndex(-1);
            combo->setEditText(edit);
        } else if (!c.rows.empty()) {
            combo->setCurrentIndex(std::clamp(current, 0, static_cast<int>(c.rows.size()) - 1));
        }
    }
    --updating;
}

QSize text_size(const QFont& font, const QString& text) {
    // Its lines in the font, each the font's height, without a label's own margins.
    const QFontMetrics m(font);
    const QStringList lines = text.split('\n');
    int width = 0;
    for (const QString& line : lines) {
        width = std::max(width, m.horizontalAdvance(line));
    }
    return {width, static_cast<int>(lines.size()) * m.height()};
}

void WindowImpl::place(ControlImpl& c) {
    QWidget* widget = c.widget;
    if (widget == nullptr || c.desc.kind == ControlKind::tab ||
        c.desc.kind == ControlKind::tool_prompt || c.desc.kind == ControlKind::menu) {
        return;
    }
    const Rect& at = c.desc.at;
    QRect r = base.pixels(at);
    if (c.desc.kind == ControlKind::line) {
        bool across = std::abs(at.width) >= std::abs(at.height);
        widget->setGeometry(across ? QRect(r.x(), r.y() - 1, std::max(2, r.width()), 3)
                                   : QRect(r.x() - 1, r.y(), 3, std::max(2, r.height())));
        return;
    }
    if (at.width <= 0 || at.height <= 0) {
        auto* label = qobject_cast<QLabel*>(widget);
        const QSize natural =
            label != nullptr ? text_size(label->font(), label->text()) : widget->sizeHint();
        if (at.width <= 0) {
            r.setWidth(natural.width());
        }
        if (at.height <= 0) {
            r.setHeight(natural.height());
        }
    }
    widget->setGeometry(r);
}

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
            text.prepend((starts ? QString::fromStdString(col.group) : QString()) + '\n');
        }
        head->setText(n, text);
        head->setTextAlignment(n, to_qt(col.header_align));
    }
    // A width in units is room for text: the cell's own padding comes on top of it, and a
    // column is never narrower than its header.
    const int padding =
        2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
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
        if (!col.hidden && !tree->isHeaderHidden()) {
            width = std::max(width, tree->header()->sectionSizeHint(n));
        }
        tree->setColumnWidth(n, width);
    }
}

namespace {
// What a bound control shows for its variable's value now.
QString shown_text(const ControlImpl& c) {
    std::string shown = rtrim(picture_codec().format(c.desc.picture, c.desc.use.get()));
    if (numeric_picture(c.desc.picture)) {
        shown = ltrim(shown); // entries of numbers stand right-aligned instead
    }
    return QString::fromStdString(shown);
}
} // namespace

void WindowImpl::push(ControlImpl& c) {
    if (!c.desc.use || !c.widget) {
        return;
    }
    const Value v = c.desc.use.get();
    if (c.refused && v == c.refused_value) {
        return; // the operator is told why, and puts right what they typed
    }
    c.refused = false;
    ++updating;
    QString text = shown_text(c);
    switch (c.desc.kind) {
    case ControlKind::string:
        static_cast<QLabel*>(c.widget.data())->setText(text);
        if (c.desc.at.width <= 0 || c.desc.at.height <= 0) {
            place(c); // a text without a size takes the size of what it shows now
        }
        break;
    case ControlKind::entry: {
        auto* le = static_cast<QLineEdit*>(c.widget.data());
        if (le->text() != text) {
            le->setText(text);
        }
        le->setModified(false);
        break;
    }
    case ControlKind::text: {
        auto* te = static_cast<QPlainTextEdit*>(c.widget.data());
        if (te->toPlainText() != text) {
            te->setPlainText(text);
        }
        te->document()->setModified(false);
        break;
    }
    case ControlKind::check:
        static_cast<QCheckBox*>(c.widget.data())
            ->setChecked(rtrim(value_text(v)) == rtrim(c.desc.true_value));
        break;
    case ControlKind::option:
        for (int child : c.children) {
            ControlImpl* r = control(child);
            if (r && r->widget) {
                static_cast<QRadioButton*>(r->widget.data())
                    ->setChecked(rtrim(value_text(v)) == rtrim(r->desc.true_value));
            }
        }
        break;
    case ControlKind::spin: {
        auto* sp = static_cast<QSpinBox*>(c.widget.data());
        if (!c.desc.choices.empty()) {
            static_cast<ChoiceSpin*>(sp)->show_text(rtrim(value_text(v)));
        } else {
            sp->setValue(static_cast<int>(std::lround(value_number(v))));
        }
        break;
    }
    case ControlKind::progress:
        static_cast<QProgressBar*>(c.widget.data())
            ->setValue(static_cast<int>(std::lround(value_number(v))));
        break;
    case ControlKind::drop_combo:
        static_cast<QComboBox*>(c.widget.data())->setEditText(text);
        break;
    case ControlKind::drop_list: {
        auto* combo = static_cast<QComboBox*>(c.widget.data());
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).trimmed() == text.trimmed()) {
                combo->setCurrentIndex(i);
                break;
            }
        }
        break;
    }
    case ControlKind::sheet: {
        auto* tabs = static_cast<QTabWidget*>(c.widget.data());
        int n = static_cast<int>(std::lround(value_number(v)));
        if (n >= 1 && n <= tabs->count()) {
            tabs->setCurrentIndex(n - 1);
            apply_visibility();
        }
        break;
    }
    default:
        break;
    }
    --updating;
}

bool WindowImpl::pull(ControlImpl& c) {
    if (!c.desc.use || !c.widget) {
        return true;
    }
    const std::string picture = c.desc.picture;
    auto through_picture = [&](const QString& typed) {
        // Text left as it was shown keeps the value itself: a picture may show less than
        // the value holds (a time's hundredths, a text longer than the picture).
        if (typed == shown_text(c)) {
            c.refused = false;
            return true;
        }
        const std::string text = typed.toStdString();
        std::optional<Value> v = picture_codec().deformat(picture, text, c.desc.use.kind());
        if (!v) {
            c.refused = true;
            c.refusal = picture_codec().refusal(picture, text, c.desc.use.kind());
            c.refused_value = c.desc.use.get();
            return false;
        }
        c.refused = false;
        c.desc.use.set(*v);
        return true;
    };
    switch (c.desc.kind) {
    case ControlKind::entry: {
        auto* le = static_cast<QLineEdit*>(c.widget.data());
        QString typed = le->text();
        if (c.desc.capitalise) {
            typed = capitalise_words(typed);
        }
        if (c.desc.upper) {
            typed = typed.toUpper();
        }
        return through_picture(typed);
    }
    case ControlKind::text:
        return through_picture(static_cast<QPlainTextEdit*>(c.widget.data())->toPlainText());
    case ControlKind::drop_combo:
        return through_picture(static_cast<QComboBox*>(c.widget.data())->currentText());
    case ControlKind::check: {
        bool on = static_cast<QCheckBox*>(c.widget.data())->isChecked();
        c.desc.use.set(Value(on ? c.desc.true_value : c.desc.false_value));
        return true;
    }
    case ControlKind::option:
        for (int child : c.children) {
            ControlImpl* r = control(child);
            if (r && r->widget && static_cast<QRadioButton*>(r->widget.data())->isChecked()) {
                c.desc.use.set(Value(r->desc.true_value));
            }
        }
        return true;
    case ControlKind::spin: {
        if (!c.desc.choices.empty()) {
            c.desc.use.set(Value(static_cast<ChoiceSpin*>(c.widget.data())->held()));
        } else {
            c.desc.use.set(
                Value(static_cast<double>(static_cast<QSpinBox*>(c.widget.data())->value())));
        }
        return true;
    }
    case ControlKind::drop_list: {
        int r = static_cast<QComboBox*>(c.widget.data())->currentIndex();
        if (r >= 0 && r < static_cast<int>(c.rows.size()) && !c.rows[r].cells.empty()) {
            c.desc.use.set(c.rows[r].cells[0]);
        }
        return true;
    }
    case ControlKind::sheet:
        c.desc.use.set(Value(
            static_cast<double>(static_cast<QTabWidget*>(c.widget.data())->currentIndex() + 1)));
        return true;
    default:
        return true;
    }
}

// ---- building ------------------------------------------------------------------------

namespace {

struct Builder {
    WindowImpl& w;
    int next = 0;
    int next_menu = 0;

    void apply_common(ControlImpl& c, QWidget* widget) {
        const ControlDesc& d = c.desc;
        widget->setProperty("hv_control", c.id);
        if (!d.font.name.empty() || d.font.points > 0 || d.font.bold || d.font.italic) {
            widget->setFont(map_font(d.font, w.font));
        }
        c.widget = widget;
        if (d.kind == ControlKind::list) {
            w.fit_columns(c);
        }
        w.place(c);
        std::optional<Colour> fg = d.colour ? d.colour : d.font.colour;
        if (fg || d.background) {
            QPalette p = widget->palette();
            if (fg) {
                p.setColor(QPalette::WindowText, to_qcolor(*fg));
                p.setColor(QPalette::Text, to_qcolor(*fg));
                p.setColor(QPalette::ButtonText, to_qcolor(*fg));
            }
            if (d.background) {
                p.setColor(QPalette::Window, to_qcolor(*d.background));
                p.setColor(QPalette::Base, to_qcolor(*d.background));
                widget->setAutoFillBackground(true);
            }
            widget->setPalette(p);
        }
        if (!d.tip.empty()) {
            widget->setToolTip(lines(d.tip));
        }
        if (d.disabled) {
            widget->setEnabled(false);
        }
        if (d.skip) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        c.hidden = d.hidden;
        c.disabled = d.disabled;
        widget->installEventFilter(qApp); // the application filter sees it anyway
    }

    void build(const ControlDesc& desc, int parent) {
        ++next;
        int id = desc.id != 0 ? desc.id : next;
        ControlImpl& c = w.controls[id];
        c.id = id;
        c.desc = desc;
        c.desc.children.clear();
        c.parent = parent;
        w.order.push_back(id);
        if (parent != 0) {
            w.control(parent)->children.push_back(id);
        }
        QWidget* surface = w.surface;
        WindowImpl* wp = &w;
        QWidget* widget = nullptr;
        switch (desc.kind) {
        case ControlKind::prompt:
        case ControlKind::string: {
            auto* l = new QLabel(QString::fromStdString(desc.text), surface);
            l->setTextFormat(Qt::PlainText);
            if (desc.kind == ControlKind::string) {
                l->setTextFormat(Qt::PlainText);
            }
            l->setAlignment((to_qt(desc.align) & ~Qt::AlignVCenter) | Qt::AlignTop);
            l->setWordWrap(desc.at.height > 12);
            widget = l;
            break;
        }
        case ControlKind::entry: {
            auto* le = new QLineEdit(surface);
            int width = picture_width(desc.picture);
            char k =
                desc.picture.size() > 1 ? static_cast<char>(std::tolower(desc.picture[1])) : 's';
            if (k == 's' && width > 0) {
                le->setMaxLength(width);
            }
            const int bytes = edits_stored_text(desc) ? static_cast<int>(desc.use.capacity()) : 0;
            le->setReadOnly(desc.read_only);
            le->setAlignment(to_qt(numeric_picture(desc.picture) && desc.align == Align::left
                                       ? Align::right
                                       : desc.align));
            if (desc.password) {
                le->setEchoMode(QLineEdit::Password);
                le->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
            }
            le->setProperty("hv_overwrite", desc.overwrite);
            QObject::connect(le, &QLineEdit::textEdited, le, [le, desc, bytes](const QString& t) {
                QString n = t;
                if (desc.upper) {
                    n = n.toUpper();
                }
                if (desc.capitalise) {
                    n = capitalise_words(n);
                }
                int pos = le->cursorPosition();
                if (bytes > 0) {
                    n = fit_bytes(n, pos, bytes);
                }
                if (n != t) {
                    le->setText(n);
                    le->setCursorPosition(pos);
                    le->setModified(true);
                }
            });
            QObject::connect(le, &QLineEdit::returnPressed, le, [wp, id, le] {
                if (wp->updating) {
                    return;
                }
                le->setModified(false);
                wp->post(Event{EventKind::accepted, id}, true);
                if (int b = wp->default_button()) {
                    wp->post(Event{EventKind::accepted, b});
                }
            });
            QObject::connect(le, &QLineEdit::editingFinished, le, [wp, id, le] {
                if (wp->updating || !le->isModified()) {
                    return;
                }
                le->setModified(false);
                wp->post(Event{EventKind::accepted, id}, true);
            });
            widget = le;
            break;
        }
        case ControlKind::text: {
            auto* te = new QPlainTextEdit(surface);
            if (edits_stored_text(desc)) {
                limit_bytes(te, static_cast<int>(desc.use.capacity()));
            }
            te->setReadOnly(desc.read_only);
            te->setTabChangesFocus(true);
            widget = te;
            break;
        }
        case ControlKind::button: {
            auto* b = new QPushButton(QString::fromStdString(desc.text), surface);
            if (!desc.icon.empty()) {
                b->setIcon(load_icon(desc.icon));
            }
            b->setDefault(desc.default_button);
            b->setAutoDefault(false);
            QObject::connect(b, &QPushButton::clicked, b, [wp, id] {
                if (!wp->updating) {
                    wp->post(Event{EventKind::accepted, id});
                }
            });
            widget = b;
            break;
        }
        case ControlKind::check: {
            auto* b = new QCheckBox(QString::fromStdString(desc.text), surface);
            QObject::connect(b, &QCheckBox::clicked, b, [wp, id] {
                if (!wp->updating) {
                    wp->post(Event{EventKind::accepted, id}, true);
                }
            });
            widget = b;
            break;
        }
        case ControlKind::option: {
            QGroupBox* g = nullptr;
            if (desc.text.empty()) {
                g = new QGroupBox(surface);
                g->setFlat(true);
                g->setStyleSheet(QStringLiteral("QGroupBox{border:0}"));
            } else {
                g = new GroupFrame(QString::fromStdString(desc.text), surface);
            }
            widget = g;
            break;
        }
        case ControlKind::radio: {
            auto* r = new QRadioButton(QString::fromStdString(desc.text), surface);
            r->setAutoExclusive(false); // the option group keeps them exclusive
            QObject::connect(r, &QRadioButton::clicked, r, [wp, id, parent] {
                if (wp->updating) {
                    return;
                }
                ControlImpl* opt = wp->control(parent);
                if (opt) {
                    ++wp->updating;
                    for (int sib : opt->children) {
                        ControlImpl* s = wp->control(sib);
                        if (s && s->widget) {
                            static_cast<QRadioButton*>(s->widget.data())->setChecked(sib == id);
                        }
                    }
                    --wp->updating;
                    wp->post(Event{EventKind::accepted, parent}, true);
                }
            });
            widget = r;
            break;
        }
        case ControlKind::spin: {
            QSpinBox* sp = nullptr;
            if (!desc.choices.empty()) {
                sp = new ChoiceSpin(desc.choices, surface);
            } else {
                sp = new QSpinBox(surface);
                sp->setRange(static_cast<int>(desc.low), static_cast<int>(desc.high));
                sp->setSingleStep(std::max(1, static_cast<int>(desc.step)));
            }
            sp->setAlignment(to_qt(desc.align));
            QObject::connect(sp, &QSpinBox::valueChanged, sp, [wp, id] {
                if (!wp->updating) {
                    wp->post(Event{EventKind::accepted, id}, true);
                }
            });
            widget = sp;
            break;
        }
        case ControlKind::list: {
            auto* tree = new ListTree(surface);
            tree->setHeader(new ListHeader(tree));
            tree->setItemDelegate(new CellIndents(tree));
            tree->setRootIsDecorated(false);
            tree->setUniformRowHeights(true);
            tree->setAllColumnsShowFocus(true);
            tree->setSelectionMode(QAbstractItemView::SingleSelection);
            tree->setColumnCount(static_cast<int>(desc.columns.size()));
            tree->setHeaderHidden(!desc.header);
            // The header item sets the column count; fit_columns gives it its final texts.
            auto* head = new QTreeWidgetItem;
            for (std::size_t i = 0; i < desc.columns.size(); ++i) {
                head->setText(static_cast<int>(i), QString::fromStdString(desc.columns[i].header));
            }
            tree->setHeaderItem(head);
            for (std::size_t i = 0; i < desc.columns.size(); ++i) {
                const ColumnDesc& col = desc.columns[i];
                int n = static_cast<int>(i);
                tree->header()->setSectionResizeMode(n, col.resizable ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
                tree->setColumnHidden(n, col.hidden);
            }
            tree->header()->setStretchLastSection(false);
            QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [wp, id] {
                if (!wp->updating) {
                    wp->post(Event{EventKind::new_selection, id});
                }
            });
            QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [wp, id] {
                if (!wp->updating) {
                    wp->post(Event{EventKind::double_click, id, keys::mouse_left});
                }
            });
            tree->set_ask([wp, id](int how, int amount) {
                if (wp->updating) {
                    return;
                }
                // While the thumb is dragged only its latest place counts.
                if (how == scroll::thumb && !wp->queue.empty()) {
                    Event& last = wp->queue.back().event;
                    if (last.kind == EventKind::scrolled && last.control == id &&
                        last.key == scroll::thumb) {
                        last.data = amount;
                        return;
                    }
                }
                wp->post(Event{EventKind::scrolled, id, how, amount});
            });
            widget = tree;
            break;
        }
        case ControlKind::drop_list:
        case ControlKind::drop_combo: {
            auto* combo = new DropBox(surface);
            auto* model = new QStandardItemModel(0, std::max<int>(1, desc.columns.size()), combo);
            combo->setModel(model);
            if (desc.columns.size() > 1) {
                auto* view = new QTreeView(combo);
                view->setRootIsDecorated(false);
                view->setHeaderHidden(true);
                view->setAllColumnsShowFocus(true);
                combo->setView(view);
                for (std::size_t i = 0; i < desc.columns.size(); ++i) {
                    view->setColumnWidth(static_cast<int>(i),
                                         w.base.x_pixels(desc.columns[i].width));
                    view->setColumnHidden(static_cast<int>(i), desc.columns[i].hidden);
                }
            }
            combo->setMaxVisibleItems(std::max(1, desc.drop_rows));
            combo->setEditable(desc.kind == ControlKind::drop_combo);
            if (combo->isEditable()) {
                combo->setInsertPolicy(QComboBox::NoInsert);
                combo->lineEdit()->setProperty("hv_control", id);
                int width = picture_width(desc.picture);
                if (width > 0) {
                    combo->lineEdit()->setMaxLength(width);
                }
                QLineEdit* le = combo->lineEdit();
                const int bytes =
                    edits_stored_text(desc) ? static_cast<int>(desc.use.capacity()) : 0;
                QObject::connect(le, &QLineEdit::editingFinished, le, [wp, id, le] {
                    if (wp->updating || !le->isModified()) {
                        return;
                    }
                    le->setModified(false);
                    wp->post(Event{EventKind::accepted, id}, true);
                });
                if (desc.upper || bytes > 0) {
                    const bool upper = desc.upper;
                    QObject::connect(le, &QLineEdit::textEdited, le,
                                     [le, upper, bytes](const QString& t) {
                                         QString n = upper ? t.toUpper() : t;
                                         int pos = le->cursorPosition();
                                         if (bytes > 0) {
                                             n = fit_bytes(n, pos, bytes);
                                         }
                                         if (n != t) {
                                             le->setText(n);
                                             le->setCursorPosition(pos);
                                             le->setModified(true);
                                         }
                                     });
                }
            }
            QObject::connect(combo, &QComboBox::activated, combo, [wp, id, combo](int row) {
                if (wp->updating) {
                    return;
                }
                ControlImpl* self = wp->control(id);
                if (combo->isEditable() && self && row >= 0 &&
                    row < static_cast<int>(self->rows.size())) {
                    ++wp->updating;
                    combo->setEditText(combo->itemText(row).trimmed());
                    combo->lineEdit()->setModified(false);
                    --wp->updating;
                }
                wp->post(Event{EventKind::new_selection, id});
                wp->post(Event{EventKind::accepted, id}, true);
            });
            widget = combo;
            break;
        }
        case ControlKind::sheet: {
            auto* tabs = new QTabWidget(surface);
            QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [wp, id] {
                wp->apply_visibility();
                if (!wp->updating) {
                    wp->post(Event{EventKind::new_selection, id});
                }
            });
            widget = tabs;
            break;
        }
        case ControlKind::tab: {
            ControlImpl* s = w.control(parent);
            if (s && s->widget && s->desc.kind == ControlKind::sheet) {
                auto* tabs = static_cast<QTabWidget*>(s->widget.data());
                auto* page = new QWidget;
                ++w.updating;
                c.tab_index = tabs->addTab(page, QString::fromStdString(desc.text));
                --w.updating;
                page->setProperty("hv_control", id);
                c.widget = page;
            }
            break;
        }
        case ControlKind::group: {
            widget = new GroupFrame(QString::fromStdString(desc.text), surface);
            break;
        }
        case ControlKind::panel: {
            auto* f = new QFrame(surface);
            f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            widget = f;
            break;
        }
        case ControlKind::box: {
            auto* f = new QFrame(surface);
            f->setFrameStyle(QFrame::Box | QFrame::Plain);
            widget = f;
            break;
        }
        case ControlKind::line: {
            auto* f = new QFrame(surface);
            f->setFrameStyle((std::abs(desc.at.width) >= std::abs(desc.at.height) ? QFrame::HLine
                                                                                  : QFrame::VLine) |
                             QFrame::Sunken);
            widget = f;
            break;
        }
        case ControlKind::image: {
            auto* l = new PictureLabel(desc.icon, surface);
            widget = l;
            break;
        }
        case ControlKind::progress: {
            auto* p = new QProgressBar(surface);
            p->setRange(static_cast<int>(desc.low), static_cast<int>(desc.high));
            p->setValue(static_cast<int>(desc.low));
            p->setTextVisible(false);
            widget = p;
            break;
        }
        case ControlKind::region: {
            auto* r = new QWidget(surface);
            r->setAttribute(Qt::WA_NoSystemBackground);
            r->setMouseTracking(false);
            widget = r;
            break;
        }
        default:
            break;
        }
        if (widget != nullptr) {
            c.widget = widget;
            apply_common(c, widget);
        } else if (c.widget) {
            c.hidden = desc.hidden;
            c.disabled = desc.disabled;
        }
        for (const ControlDesc& child : desc.children) {
            build(child, id);
        }
        if (desc.kind == ControlKind::sheet && widget != nullptr) {
            // The tab pages stay empty: their controls live on the surface at window positions.
            static_cast<QTabWidget*>(widget)->lower();
        }
        if ((desc.kind == ControlKind::group || desc.kind == ControlKind::panel ||
             desc.kind == ControlKind::box || desc.kind == ControlKind::option) &&
            widget != nullptr) {
            widget->lower();
            if (w.overlay) {
                w.overlay->raise();
            }
        }
    }

    void build_menu(const MenuDesc& m, QWidget* bar_or_menu, bool top_level) {
        if (m.separator) {
            if (auto* menu = qobject_cast<QMenu*>(bar_or_menu)) {
                menu->addSeparator();
            }
            return;
        }
        ++next_menu;
        int id = m.id != 0 ? m.id : -next_menu;
        ControlImpl& c = w.controls[id];
        c.id = id;
        c.menu_desc = m;
        c.menu_desc.items.clear();
        c.desc.text = m.text;
        c.desc.hint = m.help;
        w.order.push_back(id);
        WindowImpl* wp = &w;
        if (!m.items.empty() || top_level) {
            c.desc.kind = ControlKind::menu;
            QMenu* menu = nullptr;
            if (auto* bar = qobject_cast<QMenuBar*>(bar_or_menu)) {
                menu = bar->addMenu(menu_text(m.text));
            } else {
                menu = static_cast<QMenu*>(bar_or_menu)->addMenu(menu_text(m.text));
            }
            menu->menuAction()->setStatusTip(QString::fromStdString(m.help));
            menu->setToolTipsVisible(true);
            menu->setProperty("hv_control", id);
            c.menu = menu;
            c.action = menu->menuAction();
            bool window_list = m.window_list;
            QObject::connect(menu, &QMenu::aboutToShow, menu, [wp, id, menu, window_list] {
                if (window_list) {
                    fill_window_list(menu);
                }
                wp->post(Event{EventKind::selected, id});
            });
            for (const MenuDesc& sub : m.items) {
                build_menu(sub, menu, false);
            }
            if (m.disabled) {
                c.action->setEnabled(false);
            }
            return;
        }
        c.desc.kind = ControlKind::menu_item;
        auto* menu = static_cast<QMenu*>(bar_or_menu);
        QAction* a = menu->addAction(menu_text(m.text));
        a->setStatusTip(QString::fromStdString(m.help));
        a->setProperty("hv_control", id);
        if (m.key != 0) {
            a->setShortcut(QKeySequence(m.key));
            a->setShortcutContext(w.desc.kind == WindowKind::frame
                                      ? Qt::WindowShortcut
                                      : Qt::WidgetWithChildrenShortcut);
            if (w.desc.kind != WindowKind::frame && w.surface) {
                w.surface->addAction(a);
            }
        }
        a->setEnabled(!m.disabled);
        c.action = a;
        StandardAction action = m.action;
        QObject::connect(a, &QAction::triggered, a, [wp, id, action] {
            if (action != StandardAction::none) {
                run_standard_action(*wp, action);
            } else {
                wp->post(Event{EventKind::accepted, id});
            }
        });
    }
};

} // namespace

void fill_window_list(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        if (a->property("hv_window_entry").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    }
    WindowImpl* f = frame_window();
    if (f == nullptr || !f->mdi) {
        return;
    }
    auto subs = f->mdi->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty()) {
        return;
    }
    QAction* sep = menu->addSeparator();
    sep->setProperty("hv_window_entry", true);
    int n = 0;
    for (QMdiSubWindow* s : subs) {
        if (!s->isVisible()) {
            continue;
        }
        ++n;
        QString text = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(s->windowTitle())
                              : QStringLiteral("%1 %2").arg(n).arg(s->windowTitle());
        QAction* a = menu->addAction(text);
        a->setProperty("hv_window_entry", true);
        a->setCheckable(true);
        a->setChecked(s == f->mdi->activeSubWindow());
        QPointer<QMdiSubWindow> target = s;
        QPointer<QMdiArea> area = f->mdi;
        QObject::connect(a, &QAction::triggered, a, [target, area] {
            if (target && area) {
                if (target->isMinimized()) {
                    target->showNormal();
                }
                area->setActiveSubWindow(target);
            }
        });
    }
}

void arrange_icons(QMdiArea* area) {
    int x = 0;
    int bottom = area->viewport()->height();
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        if (s->isMinimized() && s->isVisible()) {
            QSize size = s->size();
            if (x + size.width() > area->viewport()->width() && x > 0) {
                x = 0;
                bottom -= size.height();
            }
            s->move(x, bottom - size.height());
            x += size.width();
        }
    }
}

void run_standard_action(WindowImpl& w, StandardAction action) {
    WindowImpl* f = frame_window();
    QWidget* focus = QApplication::focusWidget();
    auto on_focus = [focus](auto&& fn) {
        if (auto* le = qobject_cast<QLineEdit*>(focus)) {
            fn(le);
        } else if (auto* te = qobject_cast<QPlainTextEdit*>(focus)) {
            fn(te);
        } else if (auto* cb = qobject_cast<QComboBox*>(focus); cb && cb->lineEdit()) {
            fn(cb->lineEdit());
        }
    };
    switch (action) {
    case StandardAction::none:
        break;
    case StandardAction::print_setup:
        printer_setup();
        break;
    case StandardAction::close_window:
        w.post(Event{EventKind::close_window});
        break;
    case StandardAction::cut:
        on_focus([](auto* e) { e->cut(); });
        break;
    case StandardAction::copy:
        on_focus([](auto* e) { e->copy(); });
        break;
    case StandardAction::paste:
        on_focus([](auto* e) { e->paste(); });
        break;
    case StandardAction::tile:
        if (f && f->mdi) {
            f->mdi->tileSubWindows();
        }
        break;
    case StandardAction::cascade:
        if (f && f->mdi) {
            f->mdi->cascadeSubWindows();
        }
        break;
    case StandardAction::arrange_icons:
        if (f && f->mdi) {
            arrange_icons(f->mdi);
        }
        break;
    case StandardAction::help_contents:
        show_help();
        break;
    case StandardAction::help_search:
        show_help_search();
        break;
    case StandardAction::help_on_help:
        show_help_on_help();
        break;
    }
}

} // namespace detail

using detail::ListTree;
using detail::WindowImpl;

// ---- Window ----------------------------------------------------------------------------

Window::Window(const WindowDesc& description)
    : impl_(std::make_unique<WindowImpl>()) {
    ensure_application();
    WindowImpl& w = *impl_;
    w.handle = ++detail::next_handle;
    w.owner = runtime::current_thread();
    w.desc = description;
    w.desc.controls.clear();
    w.desc.menus.clear();
    w.font = detail::map_font(description.font, QApplication::font());
    w.base = detail::dialog_base(w.font);
    detail::registry()[w.handle] = &w;

    WindowImpl* frame = detail::frame_window();
    QWidget* container = nullptr;
    QSize client(w.base.x_pixels(description.at.width), w.base.y_pixels(description.at.height));
    if (description.kind == WindowKind::frame) {
        auto* main = new QMainWindow;
        w.main = main;
        auto* area = new detail::FrameArea(description.background);
        w.mdi = area;
        main->setCentralWidget(area);
        w.menubar = main->menuBar();
        w.status = main->statusBar();
        // The frame's own font is for its own texts (the toolbar prompts); child windows and
        // menus keep theirs.
        if (client.width() > 0 && client.height() > 0) {
            main->resize(client);
        } else {
            main->resize(960, 680);
        }
        w.top = main;
        auto previous = std::make_shared<QPointer<QMdiSubWindow>>();
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [previous](QMdiSubWindow* s) {
            if (*previous && previous->data() != s) {
                if (WindowImpl* old = detail::window_of(previous->data()->widget())) {
                    detail::drop_status(old);
                    old->post(Event{EventKind::lose_focus});
                }
            }
            *previous = s;
            if (s == nullptr) {
                return;
            }
            if (WindowImpl* child = detail::window_of(s->widget())) {
                child->post(Event{EventKind::gain_focus});
            }
        });
    } else {
        container = new QWidget;
        auto* layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* surface = new detail::Surface(description.wallpaper, container);
        w.surface = surface;
        surface->setFont(w.font);
        container->setFont(w.font);
        if (!description.menus.empty()) {
            w.menubar = new QMenuBar(container);
            w.menubar->setFont(QApplication::font());
            layout->setMenuBar(w.menubar);
        }
        layout->addWidget(surface);
        w.overlay = new detail::Overlay(&w, surface);
        surface->resized = [wp = &w] { wp->apply_layout(); };
        QSize designed = client.isEmpty() ? QSize(300, 200) : client;
        if (description.resizable) {
            QSize min(w.base.x_pixels(description.min_width),
                      w.base.y_pixels(description.min_height));
            surface->setMinimumSize(min);
            surface->resize(designed);
            surface->setSizeHint(designed);
        } else {
            surface->setFixedSize(designed);
        }
        container->setProperty("hv_window", QVariant::fromValue<qulonglong>(w.handle));
        if (description.kind == WindowKind::child && frame != nullptr && frame->mdi) {
            auto* sub = new QMdiSubWindow;
            sub->setWidget(container);
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
            if (description.resizable || description.maximize_box) {
                flags |= Qt::WindowMaximizeButtonHint;
            }
            sub->setWindowFlags(flags);
            if (!description.resizable) {
                sub->layout()->setSizeConstraint(QLayout::SetFixedSize);
            }
            frame->mdi->addSubWindow(sub);
            sub->setProperty("hv_window", QVariant::fromValue<qulonglong>(w.handle));
            w.sub = sub;
            w.top = sub;
            QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                             [&w](Qt::WindowStates old, Qt::WindowStates now) {
                                 if ((now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized) &&
                                     detail::arranging == 0) {
                                     w.joined_maximized = false; // maximized for itself
                                 }
                                 if (!(now & (Qt::WindowMaximized | Qt::WindowMinimized))) {
                                     if (w.normal_pending) {
                                         w.normal_pending = false;
                                         w.sub->setGeometry(w.normal_place);
                                     }
                                     w.note_normal_place();
                                 }
                             });
        } else {
            container->setParent(
                frame ? frame->main.data() : nullptr,
                Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                    Qt::WindowCloseButtonHint |
                    (description.maximize_box ? Qt::WindowMaximizeButtonHint : Qt::WindowType(0)));
            if (!description.resizable) {
                layout->setSizeConstraint(QLayout::SetFixedSize);
            }
            w.top = container;
        }
    }
    w.top->setProperty("hv_window", QVariant::fromValue<qulonglong>(w.handle));
    w.top->setWindowTitle(QString::fromStdString(description.title));
    if (!description.icon.empty()) {
        w.top->setWindowIcon(detail::load_icon(description.icon));
    }

    detail::Builder b{w};
    for (const ControlDesc& c : description.controls) {
        b.build(c, 0);
    }
    for (const MenuDesc& m : description.menus) {
        b.build_menu(m, w.menubar, true);
    }
    if (!description.toolbar.buttons.empty() || !description.toolbar.prompts.empty()) {
        QToolBar* bar = nullptr;
        if (w.main) {
            bar = w.main->addToolBar(QStringLiteral("Toolbar"));
        } else {
            bar = new QToolBar(container);
            static_cast<QVBoxLayout*>(container->layout())->insertWidget(0, bar);
        }
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(
            QSize(units_to_pixels_x(16) - 4, units_to_pixels_y(14) - 4).expandedTo(QSize(18, 18)));
        w.toolbar = bar;
        WindowImpl* wp = &w;
        for (const ToolButtonDesc& t : description.toolbar.buttons) {
            QAction* a = bar->addAction(detail::load_icon(t.icon), QString::fromStdString(t.tip));
            a->setToolTip(QString::fromStdString(t.tip));
            a->setStatusTip(QString::fromStdString(t.tip));
            int id = t.id;
            a->setProperty("hv_control", id);
            auto& c = w.controls[id];
            c.id = id;
            c.desc.kind = ControlKind::tool_button;
            c.desc.text = t.tip;
            c.desc.icon = t.icon;
            c.action = a;
            w.order.push_back(id);
            QObject::connect(a, &QAction::triggered, a, [wp, id] {
                wp->post(Event{EventKind::accepted, id});
            });
        }
        if (!description.toolbar.prompts.empty()) {
            auto* spacer = new QWidget(bar);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            bar->addWidget(spacer);
            auto* box = new QWidget(bar);
            auto* vl = new QVBoxLayout(box);
            vl->setContentsMargins(6, 0, 8, 0);
            vl->setSpacing(0);
            for (int id : description.toolbar.prompts) {
                auto* l = new QLabel(box);
                l->setFont(w.font);
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                l->setProperty("hv_control", id);
                vl->addWidget(l);
                auto& c = w.controls[id];
                c.id = id;
                c.desc.kind = ControlKind::tool_prompt;
                c.widget = l;
                w.order.push_back(id);
            }
            bar->addWidget(box);
        }
    }
    // A prompt's access key moves to the control after it.
    for (std::size_t i = 0; i < w.order.size(); ++i) {
        detail::ControlImpl& c = w.controls[w.order[i]];
        if (c.desc.kind != ControlKind::prompt || !c.widget) {
            continue;
        }
        for (std::size_t j = i + 1; j < w.order.size(); ++j) {
            detail::ControlImpl& next = w.controls[w.order[j]];
            if (next.widget && next.widget->focusPolicy() != Qt::NoFocus &&
                next.desc.kind != ControlKind::tab) {
                static_cast<QLabel*>(c.widget.data())->setBuddy(next.widget);
                break;
            }
        }
    }
    w.apply_visibility();
    if (w.overlay) {
        w.overlay->raise();
    }
    w.timer = new QTimer(w.top.data());
    WindowImpl* wp = &w;
    QObject::connect(w.timer.data(), &QTimer::timeout, w.timer.data(), [wp] { wp->tick(); });
    if (description.timer > 0) {
        set_timer(description.timer);
    }
}

Window::~Window() {
    close();
    detail::registry().erase(impl_->handle);
}

WindowHandle Window::handle() const {
    return impl_->handle;
}
runtime::ThreadId Window::owner() const {
    return impl_->owner;
}

void Window::open() {
    WindowImpl& w = *impl_;
    if (w.opened || w.closed) {
        return;
    }
    for (WindowImpl* other : detail::windows_of(w.owner)) {
        if (other->handle < w.handle) {
            other->set_blocked(true);
        }
    }
    w.opened = true;
    display();
    if (w.desc.kind == WindowKind::frame) {
        // Placed by us, the frame knows where it is before a window manager tells it, and
        // the windows it starts with can be placed over it.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), w.main->size());
            r.moveCenter(screen->availableGeometry().center());
            w.main->move(detail::on_screen(r, w.main).topLeft());
        }
        w.main->show();
    } else if (w.sub) {
        w.sub->adjustSize();
        if (w.desc.at.x > 0 || w.desc.at.y > 0) {
            w.sub->move(w.base.x_pixels(w.desc.at.x), w.base.y_pixels(w.desc.at.y));
        }
        w.note_normal_place();
        // Opened while another child is maximized, it is maximized too; that is the frame's
        // mode, not its own.
        ++detail::arranging;
        w.sub->show();
        if (WindowImpl* f = detail::frame_window()) {
            f->mdi->setActiveSubWindow(w.sub);
        }
        --detail::arranging;
        w.joined_maximized = w.sub->isMaximized();
    } else {
        // adjustSize() caps a window at 2/3 of the screen; the designed size holds.
        w.top->resize(w.top->sizeHint());
        QRect place(w.top->geometry().topLeft(), w.top->size());
        if (w.desc.at.x > 0 || w.desc.at.y > 0) {
            QWidget* p = w.top->parentWidget();
            QPoint origin = p ? p->geometry().topLeft() : QPoint(0, 0);
            place.moveTopLeft(origin +
                              QPoint(w.base.x_pixels(w.desc.at.x), w.base.y_pixels(w.desc.at.y)));
        } else if (QWidget* p = w.top->parentWidget()) {
            place.setSize(w.top->sizeHint().expandedTo(w.top->size()));
            place.moveCenter(p->geometry().center());
        }
        // On a whole dialog unit, so that the place it is closed at reopens it there.
        place = detail::on_screen(place, w.top);
        place.moveTopLeft({w.base.x_pixels(w.base.x_units(place.x())),
                           w.base.y_pixels(w.base.y_units(place.y()))});
        w.top->setGeometry(place);
        w.placing = true;
        w.top->show();
        detail::raise_window(w.top);
        w.top->activateWindow();
    }
    if (w.desc.maximize) {
        maximize();
    } else if (w.desc.iconize) {
        iconize();
    }
    if (w.surface) {
        w.reported_size = w.surface->size();
    }
    w.announced = true;
    w.post(Event{EventKind::open_window});
}

namespace {

// Windows of other threads that live inside the frame or stand over it.
std::vector<WindowImpl*> dependants_of(const WindowImpl& frame) {
    std::vector<WindowImpl*> v;
    for (WindowImpl* o : detail::all_windows()) {
        if (o != &frame && o->owner != frame.owner && o->opened && !o->closed) {
            v.push_back(o);
        }
    }
    return v;
}

} // namespace

void Window::close() {
    WindowImpl& w = *impl_;
    if (w.closed) {
        return;
    }
    if (w.desc.kind == WindowKind::frame && w.opened &&
        runtime::current_thread() != runtime::root_thread && std::uncaught_exceptions() == 0) {
        // The other threads' windows live in the frame: ask each to close, and keep the frame
        // until they have (a form may still ask whether to save its record).
        w.closing_children = true;
        for (WindowImpl* o : dependants_of(w)) {
            o->post(Event{EventKind::close_window});
        }
        // Boxes of windowless threads (gates) stand over the frame too.
        runtime::wait_until([&w] {
            if (!dependants_of(w).empty()) {
                return false;
            }
            for (const detail::BoxRecord* b : detail::open_boxes()) {
                if (b->owner != w.owner) {
                    return false;
                }
            }
            return true;
        });
    }
    bool was_open = w.opened;
    // The window this thread worked in before this one (a form's caller) comes back to the
    // front when this one had the keyboard, rather than whatever the toolkit would pick.
    WindowImpl* frame = detail::frame_window();
    bool had_keyboard = false;
    if (w.sub) {
        had_keyboard = frame && frame->mdi && frame->mdi->activeSubWindow() == w.sub;
    } else if (w.top && was_open) {
        had_keyboard = w.top->isActiveWindow() || QApplication::activeWindow() == nullptr;
    }
    std::vector<WindowImpl*> callers;
    if (was_open) {
        for (WindowImpl* other : detail::windows_of(w.owner)) {
            if (other->handle < w.handle) { // the ones this window's opening disabled
                callers.push_back(other);
            }
        }
    }
    w.closed = true;
    w.queue.clear();
    if (w.timer) {
        w.timer->stop();
    }
    w.closing = true;
    for (WindowImpl* other : callers) {
        other->set_blocked(false);
    }
    detail::drop_status(&w);
    if (was_open && w.sub && w.sub->isVisible() && w.sub->isMaximized()) {
        // The frame stays in its maximized mode: the window that comes next, the one this
        // one held back first, takes it over while this one still shows maximized.
        QMdiSubWindow* next = nullptr;
        for (WindowImpl* other : detail::windows_of(w.owner)) {
            if (other != &w && other->sub && other->sub->isVisible()) {
                next = other->sub;
            }
        }
        WindowImpl* f = detail::frame_window();
        if (next == nullptr && f && f->mdi) {
            for (QMdiSubWindow* s : f->mdi->subWindowList(QMdiArea::ActivationHistoryOrder)) {
                if (s != w.sub && s->isVisible() && s->isEnabled()) {
                    next = s;
                }
            }
        }
        ++detail::arranging;
        if (next && f && f->mdi) {
            f->mdi->setActiveSubWindow(next);
        }
        if (w.sub->isMaximized()) {
            w.sub->showNormal(); // its buttons leave the frame's menu bar
        }
        --detail::arranging;
    }
    if (had_keyboard) {
        WindowImpl* back = callers.empty() ? nullptr : callers.back();
        if (back != nullptr && (back->sub || back->top)) {
            if (back->sub && w.sub && frame && !frame->main->isActiveWindow()) {
                frame->mdi->setActiveSubWindow(back->sub); // inside the frame only
            } else {
                detail::activate_window(*back);
            }
        } else if (!w.sub && w.top) {
            detail::hand_back_keyboard(w.top);
        }
    }
    if (w.top) {
        w.top->hide();
        if (w.sub) {
            if (WindowImpl* f = detail::frame_window(); f && f->mdi) {
                f->mdi->removeSubWindow(w.sub);
            }
        }
        delete w.top.data();
    }
    for (WindowImpl* f : detail::all_windows()) {
        if (f->closing_children) {
            runtime::wake(f->owner);
        }
    }
    detail::wake_scheduler();
}

bool Window::is_open() const {
    return impl_->opened && !impl_->closed;
}

bool Window::exposed() const {
    if (!is_open() || !impl_->top || !impl_->top->isVisible()) {
        return false;
    }
    const QWindow* shown = impl_->top->window()->windowHandle();
    return shown != nullptr && shown->isExposed();
}
void Window::request_close() {
    impl_->post(Event{EventKind::close_window});
}

std::optional<Event> Window::next_event() {
    WindowImpl& w = *impl_;
    for (;;) {
        if (w.closed) {
            return std::nullopt;
        }
        if (!w.queue.empty()) {
            detail::Queued q = w.queue.front();
            w.queue.pop_front();
            if (q.event.kind == EventKind::timer) {
                w.timer_pending = false;
            }
            if (q.pull) {
                if (detail::ControlImpl* c = w.control(q.event.control)) {
                    if (!w.pull(*c)) {
                        q.event.kind = EventKind::rejected;
                    } else if (c->desc.kind == ControlKind::entry ||
                               c->desc.kind == ControlKind::drop_combo) {
                        w.push(*c); // show the value as the picture writes it
                    }
                }
            }
            return q.event;
        }
        if (runtime::current_thread() == runtime::root_thread) {
            return std::nullopt; // nothing to wait on outside a program thread
        }
        runtime::wait_until([&w] { return w.closed || !w.queue.empty(); });
    }
}

void Window::post(const Event& event) {
    impl_->post(event);
}
bool Window::has_pending_events() const {
    return !impl_->queue.empty();
}

void Window::display(int control) {
    WindowImpl& w = *impl_;
    if (control != 0) {
        if (auto* c = w.control(control)) {
            w.push(*c);
        }
    } else {
        for (int id : w.order) {
            w.push(w.controls[id]);
        }
    }
    if (w.top && w.top->isVisible()) {
        w.top->repaint();
    }
}

bool Window::update(int control) {
    auto* c = impl_->control(control);
    return c == nullptr || impl_->pull(*c);
}

std::string Window::refusal(int control) const {
    const auto* c = impl_->control(control);
    return c != nullptr && c->refused ? c->refusal : std::string();
}

std::string Window::picture(int control) const {
    const auto* c = impl_->control(control);
    return c != nullptr ? c->desc.picture : std::string();
}

std::vector<int> Window::bound_controls() const {
    std::vector<int> v;
    for (int id : impl_->order) {
        if (impl_->controls.at(id).desc.use) {
            v.push_back(id);
        }
    }
    return v;
}

std::string Window::title() const {
    return impl_->top ? impl_->top->windowTitle().toStdString() : impl_->desc.title;
}

void Window::set_title(std::string_view title) {
    impl_->desc.title = std::string(title);
    if (impl_->top) {
        impl_->top->setWindowTitle(QString::fromStdString(impl_->desc.title));
    }
}

void Window::set_icon(std::string_view resource) {
    impl_->desc.icon = std::string(resource);
    if (impl_->top) {
        impl_->top->setWindowIcon(resource.empty() ? QApplication::windowIcon()
                                                   : detail::load_icon(resource));
    }
}

bool Window::has_control(int control) const {
    return impl_->control(control) != nullptr;
}

ControlKind Window::kind(int control) const {
    auto* c = impl_->control(control);
    return c ? c->desc.kind : ControlKind::string;
}

int Window::find(std::string_view text) const {
    for (int id : impl_->order) {
        const auto& c = impl_->controls.at(id);
        if (c.desc.text == text) {
            return id;
        }
    }
    return 0;
}

std::string Window::text(int control) const {
    auto* c = impl_->control(control);
    return c ? impl_->widget_text(*c) : std::string();
}

void Window::set_text(int control, std::string_view text) {
    WindowImpl& w = *impl_;
    auto* c = w.control(control);
    if (c == nullptr) {
        return;
    }
    QString t = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    c->desc.text = std::string(text);
    ++w.updating;
    switch (c->desc.kind) {
    case ControlKind::prompt:
    case ControlKind::string:
    case ControlKind::tool_prompt:
        static_cast<QLabel*>(c->widget.data())->setText(t);
        if (c->widget) {
            w.place(*c); // a text without a size of its own takes its new one
            c->widget->repaint();
        }
        break;
    case ControlKind::button:
    case ControlKind::check:
    case ControlKind::radio:
        static_cast<QAbstractButton*>(c->widget.data())->setText(t);
        break;
    case ControlKind::group:
    case ControlKind::option:
        static_cast<QGroupBox*>(c->widget.data())->setTitle(t);
        break;
    case ControlKind::tab:
        if (auto* s = w.control(c->parent); s && s->widget) {
            static_cast<QTabWidget*>(s->widget.data())->setTabText(c->tab_index, t);
        }
        break;
    case ControlKind::menu:
        if (c->menu) {
            c->menu->setTitle(t);
        }
        break;
    case ControlKind::menu_item:
    case ControlKind::tool_button:
        if (c->action) {
            c->action->setText(t);
        }
        break;
    case ControlKind::entry:
    case ControlKind::text:
    case ControlKind::drop_combo:
        --w.updating;
        set_edit_text(control, text);
        return;
    default:
        break;
    }
    --w.updating;
}

void Window::set_edit_text(int control, std::string_view text) {
    WindowImpl& w = *impl_;
    auto* c = w.control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    QString t = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    c->refused = false;
    ++w.updating;
    if (auto* le = qobject_cast<QLineEdit*>(c->widget)) {
        le->setText(t);
        le->setModified(false);
    } else if (auto* te = qobject_cast<QPlainTextEdit*>(c->widget)) {
        te->setPlainText(t);
        te->document()->setModified(false);
    } else if (auto* cb = qobject_cast<QComboBox*>(c->widget); cb && cb->isEditable()) {
        cb->setEditText(t);
        cb->lineEdit()->setModified(false);
    }
    --w.updating;
}

bool Window::enabled(int control) const {
    auto* c = impl_->control(control);
    if (c == nullptr) {
        return false;
    }
    if (c->action) {
        return c->action->isEnabled();
    }
    return !c->disabled;
}

void Window::enable(int control, bool on) {
    WindowImpl& w = *impl_;
    auto* c = w.control(control);
    if (c == nullptr) {
        return;
    }
    c->disabled = !on;
    if (c->action) {
        c->action->setEnabled(on);
    } else if (c->desc.kind == ControlKind::tab) {
        if (auto* s = w.control(c->parent); s && s->widget) {
            static_cast<QTabWidget*>(s->widget.data())->setTabEnabled(c->tab_index, on);
        }
    } else if (c->widget) {
        c->widget->setEnabled(on);
    }
    // Controls inside a group or tab follow it.
    for (int child : c->children) {
        if (auto* k = w.control(child); k && k->widget && k->desc.kind != ControlKind::tab) {
            k->widget->setEnabled(on && !k->disabled);
        }
    }
}

bool Window::hidden(int control) const {
    auto* c = impl_->control(control);
    if (c == nullptr) {
        return true;
    }
    if (c->action) {
        return !c->action->isVisible();
    }
    return !impl_->effectively_visible(*c);
}

void Window::hide(int control, bool on) {
    WindowImpl& w = *impl_;
    auto* c = w.control(control);
    if (c == nullptr) {
        return;
    }
    c->hidden = on;
    if (c->action) {
        c->action->setVisible(!on);
    } else if (c->desc.kind == ControlKind::tab) {
        if (auto* s = w.control(c->parent); s && s->widget) {
            static_cast<QTabWidget*>(s->widget.data())->setTabVisible(c->tab_index, !on);
        }
    }
    w.apply_visibility();
}

bool Window::read_only(int control) const {
    auto* c = impl_->control(control);
    return c && c->desc.read_only;
}

void Window::set_read_only(int control, bool on) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    c->desc.read_only = on;
    if (auto* le = qobject_cast<QLineEdit*>(c->widget)) {
        le->setReadOnly(on);
    } else if (auto* te = qobject_cast<QPlainTextEdit*>(c->widget)) {
        te->setReadOnly(on);
    }
}

void Window::set_colour(int control, std::optional<Colour> text, std::optional<Colour> background) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    c->desc.colour = text;
    c->desc.background = background;
    QPalette p = c->widget->parentWidget() ? c->widget->parentWidget()->palette() : QPalette();
    if (text) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            p.setColor(role, detail::to_qcolor(*text));
        }
    }
    if (background) {
        p.setColor(QPalette::Window, detail::to_qcolor(*background));
        p.setColor(QPalette::Base, detail::to_qcolor(*background));
    }
    c->widget->setAutoFillBackground(background.has_value());
    c->widget->setPalette(p);
    c->widget->repaint();
}

Rect Window::position(int control) const {
    auto* c = impl_->control(control);
    return c ? c->desc.at : Rect{};
}

void Window::set_position(int control, const Rect& at) {
    impl_->move_control(control, at);
}

void Window::set_layout(Layout layout) {
    impl_->layout = std::move(layout);
    impl_->apply_layout();
}

namespace detail {

void WindowImpl::move_control(int id, const Rect& at) {
    ControlImpl* c = control(id);
    if (c == nullptr || c->desc.kind == ControlKind::tab) {
        // A tab has the sheet's place; its controls move with the sheet.
        return;
    }
    const int dx = at.x - c->desc.at.x;
    const int dy = at.y - c->desc.at.y;
    c->desc.at = at;
    place(*c);
    if (dx == 0 && dy == 0) {
        return;
    }
    std::vector<int> inside = c->children;
    while (!inside.empty()) {
        int inner = inside.back();
        inside.pop_back();
        ControlImpl* k = control(inner);
        if (k == nullptr) {
            continue;
        }
        inside.insert(inside.end(), k->children.begin(), k->children.end());
        if (k->desc.kind == ControlKind::tab) {
            continue;
        }
        k->desc.at.x += dx;
        k->desc.at.y += dy;
        place(*k);
    }
}

void WindowImpl::apply_layout() {
    if (!layout || !surface || closed || (top && top->isMinimized())) {
        return;
    }
    for (const auto& [id, at] :
         layout(base.x_units(surface->width()), base.y_units(surface->height()))) {
        const ControlImpl* c = control(id);
        if (c != nullptr && (c->desc.at.x != at.x || c->desc.at.y != at.y ||
                             c->desc.at.width != at.width || c->desc.at.height != at.height)) {
            move_control(id, at);
        }
    }
}

} // namespace detail

void Window::set_picture(int control, const QImage& picture) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget || c->desc.kind != ControlKind::region) {
        return;
    }
    auto* area = c->widget->findChild<QScrollArea*>(QStringLiteral("picture"));
    if (area == nullptr) {
        area = new QScrollArea(c->widget);
        area->setObjectName(QStringLiteral("picture"));
        area->setAlignment(Qt::AlignCenter);
        area->setBackgroundRole(QPalette::Dark);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("picture-label"));
        area->setWidget(label);
        auto* layout = new QVBoxLayout(c->widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
    }
    auto* label = qobject_cast<QLabel*>(area->widget());
    label->setPixmap(QPixmap::fromImage(picture));
    label->resize(picture.size());
    area->setVisible(!picture.isNull());
    c->widget->update();
}

bool Window::has_picture(int control) const {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return false;
    }
    auto* label = c->widget->findChild<QLabel*>(QStringLiteral("picture-label"));
    return label != nullptr && !label->pixmap().isNull();
}

void Window::set_tip(int control, std::string_view tip) {
    auto* c = impl_->control(control);
    if (c == nullptr) {
        return;
    }
    c->desc.tip = std::string(tip);
    if (c->action) {
        c->action->setToolTip(detail::lines(tip));
    } else if (c->widget) {
        c->widget->setToolTip(detail::lines(tip));
    }
}

void Window::set_font(int control, const FontSpec& font) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    c->desc.font = font;
    c->widget->setFont(detail::map_font(font, impl_->font));
    if (font.colour) {
        set_colour(control, font.colour, c->desc.background);
    }
}

void Window::select(int control) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    if (impl_->sub) {
        if (auto* f = detail::frame_window()) {
            f->mdi->setActiveSubWindow(impl_->sub);
        }
    }
    QWidget* target = c->widget;
    if (auto* cb = qobject_cast<QComboBox*>(target); cb && cb->lineEdit()) {
        target = cb->lineEdit();
    }
    target->setFocus(Qt::OtherFocusReason);
    if (auto* le = qobject_cast<QLineEdit*>(target)) {
        le->selectAll();
    }
    if (QApplication::focusWidget() != target) {
        // Not the active window yet: report it all the same, once.
        impl_->focus_control = control;
        impl_->post(Event{EventKind::selected, control});
    }
}

int Window::focused() const {
    QWidget* f = QApplication::focusWidget();
    int id = 0;
    if (f && detail::window_of(f, &id) == impl_.get()) {
        return id;
    }
    return 0;
}

void Window::press_key(KeyCode key) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || detail::window_of(target) != impl_.get()) {
        target = impl_->surface ? impl_->surface.data() : impl_->top.data();
    }
    auto qkey = static_cast<Qt::Key>(key & ~(keys::shift | keys::ctrl | keys::alt));
    Qt::KeyboardModifiers mods;
    if (key & keys::shift) {
        mods |= Qt::ShiftModifier;
    }
    if (key & keys::ctrl) {
        mods |= Qt::ControlModifier;
    }
    if (key & keys::alt) {
        mods |= Qt::AltModifier;
    }
    QString text;
    if (qkey == Qt::Key_Return || qkey == Qt::Key_Enter) {
        text = QStringLiteral("\r");
    } else if (qkey >= 0x20 && qkey < 0x7f && !(mods & Qt::ControlModifier)) {
        text = QChar(qkey);
        if (!(mods & Qt::ShiftModifier)) {
            text = text.toLower();
        }
    }
    QKeyEvent press(QEvent::KeyPress, qkey, mods, text);
    QKeyEvent release(QEvent::KeyRelease, qkey, mods, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

double Window::value(int control) const {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return 0;
    }
    switch (c->desc.kind) {
    case ControlKind::check:
    case ControlKind::radio:
        return static_cast<QAbstractButton*>(c->widget.data())->isChecked() ? 1 : 0;
    case ControlKind::sheet:
        return static_cast<QTabWidget*>(c->widget.data())->currentIndex() + 1;
    case ControlKind::spin:
        return static_cast<QSpinBox*>(c->widget.data())->value();
    case ControlKind::progress:
        return static_cast<QProgressBar*>(c->widget.data())->value();
    case ControlKind::option: {
        int n = 0;
        for (int child : c->children) {
            ++n;
            auto* r = impl_->control(child);
            if (r && r->widget && static_cast<QRadioButton*>(r->widget.data())->isChecked()) {
                return n;
            }
        }
        return 0;
    }
    case ControlKind::list:
    case ControlKind::drop_list:
    case ControlKind::drop_combo:
        return selection(control);
    default:
        return 0;
    }
}

void Window::set_value(int control, double value) {
    WindowImpl& w = *impl_;
    auto* c = w.control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    int n = static_cast<int>(std::lround(value));
    ++w.updating;
    switch (c->desc.kind) {
    case ControlKind::check:
    case ControlKind::radio:
        static_cast<QAbstractButton*>(c->widget.data())->setChecked(n != 0);
        break;
    case ControlKind::sheet:
        static_cast<QTabWidget*>(c->widget.data())->setCurrentIndex(n - 1);
        w.apply_visibility();
        break;
    case ControlKind::spin:
        static_cast<QSpinBox*>(c->widget.data())->setValue(n);
        break;
    case ControlKind::progress:
        static_cast<QProgressBar*>(c->widget.data())->setValue(n);
        c->widget->repaint();
        break;
    case ControlKind::option: {
        int k = 0;
        for (int child : c->children) {
            ++k;
            if (auto* r = w.control(child); r && r->widget) {
                static_cast<QRadioButton*>(r->widget.data())->setChecked(k == n);
            }
        }
        break;
    }
    case ControlKind::list:
    case ControlKind::drop_list:
    case ControlKind::drop_combo:
        --w.updating;
        set_selection(control, n);
        return;
    default:
        break;
    }
    --w.updating;
}

void Window::set_rows(int control, std::vector<ListRow> rows) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget ||
        (c->desc.kind != ControlKind::list && c->desc.kind != ControlKind::drop_list &&
         c->desc.kind != ControlKind::drop_combo)) {
        return;
    }
    c->rows = std::move(rows);
    impl_->fill_rows(*c);
    if (impl_->top && impl_->top->isVisible()) {
        c->widget->repaint();
    }
}

const std::vector<ListRow>& Window::rows(int control) const {
    static const std::vector<ListRow> none;
    auto* c = impl_->control(control);
    return c ? c->rows : none;
}

int Window::selection(int control) const {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return 0;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(c->widget)) {
        return tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) + 1 : 0;
    }
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) {
        return cb->currentIndex() + 1;
    }
    return 0;
}

void Window::set_selection(int control, int row) {
    WindowImpl& w = *impl_;
    auto* c = w.control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    ++w.updating;
    if (auto* tree = qobject_cast<QTreeWidget*>(c->widget)) {
        QTreeWidgetItem* item = row >= 1 ? tree->topLevelItem(row - 1) : nullptr;
        tree->setCurrentItem(item);
        if (item) {
            tree->scrollToItem(item);
        }
    } else if (auto* cb = qobject_cast<QComboBox*>(c->widget)) {
        if (cb->isEditable()) {
            QString edit = cb->currentText();
            cb->setCurrentIndex(row - 1);
            if (row < 1) {
                cb->setEditText(edit);
            }
        } else {
            cb->setCurrentIndex(row - 1);
        }
    }
    --w.updating;
}

int Window::visible_rows(int control) const {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return 0;
    }
    if (auto* tree = dynamic_cast<ListTree*>(c->widget.data())) {
        return tree->fitting_rows(c->desc.icons);
    }
    return c->desc.drop_rows;
}

void Window::set_scroll(int control, int place, bool scrolls) {
    auto* c = impl_->control(control);
    if (c != nullptr) {
        if (auto* tree = dynamic_cast<ListTree*>(c->widget.data())) {
            tree->show_thumb(std::clamp(place, 0, 100), scrolls);
        }
    }
}

void Window::set_column_header(int control, int column, std::string_view header) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    if (column >= 1 && column <= static_cast<int>(c->desc.columns.size())) {
        c->desc.columns[column - 1].header = std::string(header);
        impl_->fit_columns(*c);
    }
}

void Window::draw_text(int x, int y, std::string_view text, std::optional<FontSpec> font) {
    WindowImpl& w = *impl_;
    detail::DrawnText d;
    d.x = x;
    d.y = y;
    d.text = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    d.font = font ? detail::map_font(*font, w.font) : w.font;
    d.colour = font && font->colour ? detail::to_qcolor(*font->colour)
                                    : QApplication::palette().color(QPalette::WindowText);
    // A new text at the same place replaces the old one.
    std::erase_if(w.drawn, [&](const detail::DrawnText& o) { return o.x == x && o.y == y; });
    w.drawn.push_back(d);
    if (w.overlay) {
        w.overlay->raise();
        w.overlay->repaint();
    }
}

void Window::erase(int x, int y, int width, int height) {
    WindowImpl& w = *impl_;
    std::erase_if(w.drawn, [&](const detail::DrawnText& d) {
        return d.x >= x && d.x < x + width && d.y >= y && d.y < y + height;
    });
    if (w.overlay) {
        w.overlay->repaint();
    }
}

int Window::mouse_x() const {
    return impl_->mouse.x();
}
int Window::mouse_y() const {
    return impl_->mouse.y();
}

void Window::alert(KeyCode key) {
    impl_->alerts.insert(key);
}
void Window::unalert(KeyCode key) {
    if (key == 0) {
        impl_->alerts.clear();
    } else {
        impl_->alerts.erase(key);
    }
}

void Window::set_timer(int hundredths) {
    WindowImpl& w = *impl_;
    w.timer_hundredths = std::max(0, hundredths);
    if (!w.timer) {
        return;
    }
    if (w.timer_hundredths == 0) {
        w.timer->stop();
    } else {
        w.timer->start(w.timer_hundredths * 10);
    }
}

int Window::timer() const {
    return impl_->timer_hundredths;
}

Rect Window::geometry() const {
    const WindowImpl& w = *impl_;
    Rect r;
    if (!w.top) {
        return r;
    }
    // A child's place in the frame; a window of its own's client area on the screen, which
    // does not depend on its decoration or on where the frame happens to be.
    QPoint pos = w.sub ? w.top->pos() : w.top->geometry().topLeft();
    r.x = w.base.x_units(pos.x());
    r.y = w.base.y_units(pos.y());
    QSize client = w.surface ? w.surface->size() : (w.mdi ? w.mdi->size() : w.top->size());
    r.width = w.base.x_units(client.width());
    r.height = w.base.y_units(client.height());
    return r;
}

Rect Window::normal_geometry() const {
    const WindowImpl& w = *impl_;
    if (!w.top || !(w.top->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) ||
        w.normal_place.isNull()) {
        return geometry();
    }
    return {w.base.x_units(w.normal_place.x()), w.base.y_units(w.normal_place.y()),
            w.base.x_units(w.normal_client.width()), w.base.y_units(w.normal_client.height())};
}

bool Window::keeps_maximized() const {
    return maximized() && !impl_->joined_maximized;
}

void Window::set_geometry(const Rect& at) {
    WindowImpl& w = *impl_;
    if (!w.top) {
        return;
    }
    QPoint pos(w.base.x_pixels(at.x), w.base.y_pixels(at.y));
    QSize client = w.surface ? w.surface->size() : w.top->size();
    if (at.width > 0 && at.height > 0 && w.desc.resizable && w.surface) {
        client = QSize(w.base.x_pixels(at.width), w.base.y_pixels(at.height))
                     .expandedTo(w.surface->minimumSize());
    }
    if (w.top->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) {
        if (w.sub && !w.normal_place.isNull()) {
            // Kept for when it is restored; moving it now would leave a maximized child
            // without its title bar at that place.
            QSize extra = w.normal_place.size() - w.normal_client;
            w.normal_place = QRect(pos, client + extra);
            w.normal_client = client;
            w.normal_pending = true;
        }
        return;
    }
    QSize extra = w.top->size() - (w.surface ? w.surface->size() : w.top->size());
    QRect place(pos, client + extra);
    if (w.sub) {
        if (WindowImpl* f = detail::frame_window(); f && f->mdi) {
            place = detail::pulled_into(place, f->mdi->viewport()->rect());
        }
        w.top->setGeometry(place);
    } else {
        w.top->setGeometry(detail::on_screen(place, w.top));
        w.placing = true;
    }
}

bool Window::maximized() const {
    return impl_->top && impl_->top->isMaximized();
}
bool Window::iconized() const {
    return impl_->top && impl_->top->isMinimized();
}
void Window::maximize() {
    if (impl_->top) {
        impl_->joined_maximized = false;
        impl_->top->showMaximized();
    }
}
void Window::iconize() {
    if (impl_->top) {
        impl_->top->showMinimized();
    }
}
void Window::restore() {
    if (impl_->top) {
        impl_->top->showNormal();
    }
}
bool Window::resizable() const {
    return impl_->desc.resizable;
}
std::string Window::help_topic() const {
    return impl_->desc.help_topic;
}

void Window::cut() {
    detail::run_standard_action(*impl_, StandardAction::cut);
}
void Window::copy() {
    detail::run_standard_action(*impl_, StandardAction::copy);
}
void Window::paste() {
    detail::run_standard_action(*impl_, StandardAction::paste);
}

bool post(WindowHandle window, const Event& event) {
    WindowImpl* w = detail::find_window(window);
    if (w == nullptr || w->closed) {
        return false;
    }
    w->post(event);
    return true;
}

bool post_to_thread(runtime::ThreadId thread, const Event& event) {
    auto windows = detail::windows_of(thread);
    if (windows.empty()) {
        return false;
    }
    windows.back()->post(event);
    return true;
}

WindowHandle active_child() {
    WindowImpl* f = detail::frame_window();
    if (f == nullptr || !f->mdi) {
        return 0;
    }
    QMdiSubWindow* s = f->mdi->activeSubWindow();
    if (s == nullptr) {
        s = f->mdi->currentSubWindow();
    }
    WindowImpl* w = s ? detail::window_of(s->widget()) : nullptr;
    return w && !w->closed ? w->handle : 0;
}

runtime::ThreadId owner_of(WindowHandle window) {
    WindowImpl* w = detail::find_window(window);
    return w ? w->owner : 0;
}

void set_default_icon(std::string_view resource) {
    ensure_application();
    QApplication::setWindowIcon(detail::load_icon(resource));
}

} // namespace platform::ui
