// A window's controls by number: their texts, states, colours, places, focus, values, rows
// and pictures.

#include "platform/ui/detail/widgets.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace platform::ui {

using detail::ListTree;
using detail::WindowImpl;

// This lookup by number is the one that nearly every method here starts with; where it finds
// nothing, setters do nothing and getters give a neutral answer.
bool Window::has_control(int control) const {
    return impl_->control(control) != nullptr;
}

// An unknown number answers string, the same as a real static text, so a caller that must tell the
// two apart asks has_control() first.
ControlKind Window::kind(int control) const {
    auto* c = impl_->control(control);
    return c ? c->desc.kind : ControlKind::string;
}

// The comparison is exact and runs over the stored captions in the order of `order`, so with
// duplicates the first one wins. set_text() updates that stored caption and the new text is found
// at once; set_edit_text() called on its own leaves it alone, so what it puts in an edit is not
// found here.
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
    // The length is passed along because a string_view need not end in a zero byte.
    QString t = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    // Stored before the kind is looked at, so find() goes by the new caption even for a kind that
    // the switch below does not draw.
    c->desc.text = std::string(text);
    // A count rather than a flag, so that raised sections can nest. Each way out of the function
    // has to lower it exactly once, including the early return further down.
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
        // A tab's caption is drawn by the sheet that holds it, so the change goes to the parent's
        // widget at this tab's index.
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
        // Lowered before handing over: set_edit_text() raises and lowers the count itself, and the
        // return below skips the lowering at the end.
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
    // The program's text replaces whatever the picture refused, so refusal() goes back to blank.
    // The variable is not touched here.
    c->refused = false;
    ++w.updating;
    if (auto* le = qobject_cast<QLineEdit*>(c->widget)) {
        le->setText(t);
        // Text set by the program must not look typed, so the modified mark is cleared here and in
        // the two other branches.
        le->setModified(false);
    } else if (auto* te = qobject_cast<QPlainTextEdit*>(c->widget)) {
        te->setPlainText(t);
        te->document()->setModified(false);
    } else if (auto* cb = qobject_cast<QComboBox*>(c->widget); cb && cb->isEditable()) {
        cb->setEditText(t);
        // An editable combo has a line edit, which is what the isEditable() test above guarantees;
        // for a plain drop list lineEdit() would be null.
        cb->lineEdit()->setModified(false);
    }
    --w.updating;
}

bool Window::enabled(int control) const {
    auto* c = impl_->control(control);
    if (c == nullptr) {
        return false;
    }
    // With an action, its state is the answer. For the rest it is the control's own flag and not
    // the widget's state: a button greyed because its group was disabled still answers true.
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
    // The flag is kept besides the widget's state, so that enabling a holder later can tell which
    // of its controls were disabled in their own right.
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
        // A child comes on only when its holder does and it is not disabled itself: with button 5
        // disabled inside group 3, enabling group 3 leaves button 5 grey. The child's own flag is
        // not changed. Tabs are passed over, as they are switched through their sheet and not
        // through a widget's state.
        if (auto* k = w.control(child); k && k->widget && k->desc.kind != ControlKind::tab) {
            k->widget->setEnabled(on && !k->disabled);
        }
    }
}

bool Window::hidden(int control) const {
    auto* c = impl_->control(control);
    // A control that does not exist counts as hidden, whereas enabled() answers false for it;
    // either way the caller sees it as not usable.
    return c == nullptr || impl_->control_hidden(*c);
}

void Window::hide(int control, bool on) {
    WindowImpl& w = *impl_;
    auto* c = w.control(control);
    if (c == nullptr) {
        return;
    }
    // Set before apply_visibility() runs. For a control that is neither an action nor a tab,
    // nothing else is done to it in this function.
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
    // The flag is kept for any control with a widget and is what read_only() reports; just the
    // line and multi-line edits have a widget state to switch with it.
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
    // Both colours are replaced together: leaving one out drops the earlier value, so a caller
    // that changes one has to pass the other again, as set_font() does.
    c->desc.colour = text;
    c->desc.background = background;
    // Built from the parent's palette and not the control's own, so a colour set earlier does not
    // linger: with neither colour given the control looks like its surroundings again.
    QPalette p = c->widget->parentWidget() ? c->widget->parentWidget()->palette() : QPalette();
    if (text) {
        // Labels, edits and buttons each draw their text in a different palette role, so all three
        // are set and the kind need not be known.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            p.setColor(role, detail::to_qcolor(*text));
        }
    }
    if (background) {
        p.setColor(QPalette::Window, detail::to_qcolor(*background));
        p.setColor(QPalette::Base, detail::to_qcolor(*background));
    }
    // A label, for one, does not paint its own background; without this the Window colour would
    // not show. It is switched off again when no background is given.
    c->widget->setAutoFillBackground(background.has_value());
    c->widget->setPalette(p);
    c->widget->repaint();
}

// The stored place in dialog units, not one measured from the widget; an unknown number gives an
// empty rectangle.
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

void Window::set_picture(int control, const QImage& picture) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget || c->desc.kind != ControlKind::region) {
        return;
    }
    // The scroll area is made at the first picture and found by its object name afterwards, so
    // later pictures reuse it and the region gets one layout. It is a child of the region's widget
    // and the label is a child of it, so both go when the region does.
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
    // The scroll area does not size its contents by itself, so the label takes the picture's size
    // here; otherwise the scroll range would stay that of the previous picture.
    label->resize(picture.size());
    area->setVisible(!picture.isNull());
    c->widget->update();
}

bool Window::has_picture(int control) const {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return false;
    }
    // Clearing a picture leaves the label in place, so its existence proves nothing; the pixmap
    // has to be looked at too.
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
    // A font without a colour leaves the present colours alone. With one, the stored background is
    // passed back in, because set_colour() would otherwise drop it.
    if (font.colour) {
        set_colour(control, font.colour, c->desc.background);
    }
}

void Window::select(int control) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    // A child window is made the active one in the frame first, so that the focus set below goes
    // to a control of the active child.
    if (impl_->sub) {
        if (auto* f = detail::frame_window()) {
            f->mdi->setActiveSubWindow(impl_->sub);
        }
    }
    QWidget* target = c->widget;
    // In an editable combo the typing happens in its inner line edit, so that takes the focus and
    // has its text selected like any other line edit.
    if (auto* cb = qobject_cast<QComboBox*>(target); cb && cb->lineEdit()) {
        target = cb->lineEdit();
    }
    target->setFocus(Qt::OtherFocusReason);
    if (auto* le = qobject_cast<QLineEdit*>(target)) {
        le->selectAll();
    }
    // Qt moves the focus at once only in the active window. When it has not arrived, the number is
    // recorded and the event posted by hand, so the program still hears of its own select().
    if (QApplication::focusWidget() != target) {
        // Not the active window yet: report it all the same, once.
        impl_->focus_control = control;
        impl_->post(Event{EventKind::selected, control});
    }
}

int Window::focused() const {
    return impl_->focused_control();
}

void Window::press_key(KeyCode key) {
    QWidget* target = QApplication::focusWidget();
    // The focus may be in another window or nowhere; the key then goes to this window's own
    // surface, or to its top widget when it has none.
    if (target == nullptr || detail::window_of(target) != impl_.get()) {
        target = impl_->surface ? impl_->surface.data() : impl_->top.data();
    }
    auto qkey = static_cast<Qt::Key>(detail::bare_key(key));
    Qt::KeyboardModifiers mods = detail::modifiers_of(key);
    QString text;
    if (qkey == Qt::Key_Return || qkey == Qt::Key_Enter) {
        text = QStringLiteral("\r");
    } else if (qkey >= 0x20 && qkey < 0x7f && !(mods & Qt::ControlModifier)) {
        // Qt's codes for these keys are the ASCII ones, with letters in upper case. Key A is 0x41
        // and gives "a", or "A" with Shift. With Ctrl held the text stays empty, so that the key
        // acts as a shortcut and types nothing.
        text = QChar(qkey);
        if (!(mods & Qt::ShiftModifier)) {
            text = text.toLower();
        }
    }
    QKeyEvent press(QEvent::KeyPress, qkey, mods, text);
    QKeyEvent release(QEvent::KeyRelease, qkey, mods, text);
    // Sent and not posted: the press has been handled when this returns, and the release follows
    // it before press_key() ends.
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

double Window::value(int control) const {
    auto* c = impl_->control(control);
    return c ? impl_->control_value(*c) : 0;
}

void Window::set_value(int control, double value) {
    WindowImpl& w = *impl_;
    auto* c = w.control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    // Rounded to the nearest whole number, halves away from zero: 2.5 becomes 3, and 0.4 becomes
    // 0, which unchecks a check box.
    int n = static_cast<int>(std::lround(value));
    ++w.updating;
    switch (c->desc.kind) {
    case ControlKind::check:
    case ControlKind::radio:
        static_cast<QAbstractButton*>(c->widget.data())->setChecked(n != 0);
        break;
    case ControlKind::sheet:
        // Tabs are numbered from 1 and Qt's pages from 0, so value 2 shows page 1.
        static_cast<QTabWidget*>(c->widget.data())->setCurrentIndex(n - 1);
        w.apply_visibility();
        break;
    case ControlKind::spin:
        static_cast<QSpinBox*>(c->widget.data())->setValue(n);
        break;
    case ControlKind::progress:
        static_cast<QProgressBar*>(c->widget.data())->setValue(n);
        // Drawn at once, so that the bar moves even while the program is busy and no paint events
        // are being handled.
        c->widget->repaint();
        break;
    case ControlKind::option: {
        int k = 0;
        for (int child : c->children) {
            // Counted before the widget is tested, so a child without one keeps its number and the
            // later buttons do not shift. With value 2 and three children, the second is checked
            // and the others are not.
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
        // set_selection() keeps its own count, so this one is given back before the call and the
        // return.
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
    // Stored first, because fill_rows() is handed the control and not the rows.
    c->rows = std::move(rows);
    impl_->fill_rows(*c);
    if (impl_->top && impl_->top->isVisible()) {
        c->widget->repaint();
    }
}

const std::vector<ListRow>& Window::rows(int control) const {
    // The result is a reference, so an unknown control needs an empty list that outlives the call.
    // For a known one it refers to the control's own rows, and the next set_rows() replaces what
    // the caller is looking at.
    static const std::vector<ListRow> none;
    auto* c = impl_->control(control);
    return c ? c->rows : none;
}

int Window::selection(int control) const {
    auto* c = impl_->control(control);
    return c ? detail::selected_row(*c) : 0;
}

void Window::set_selection(int control, int row) {
    WindowImpl& w = *impl_;
    auto* c = w.control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    ++w.updating;
    if (auto* tree = qobject_cast<QTreeWidget*>(c->widget)) {
        // Rows count from 1: row 3 is item 2. Row 0, a negative row or one past the end gives a
        // null item, and setting that as current leaves the list with no current row.
        QTreeWidgetItem* item = row >= 1 ? tree->topLevelItem(row - 1) : nullptr;
        tree->setCurrentItem(item);
        if (item) {
            tree->scrollToItem(item);
        }
    } else if (auto* cb = qobject_cast<QComboBox*>(c->widget)) {
        if (cb->isEditable()) {
            // Choosing no row would also empty the edit of an editable combo, so what the operator
            // typed is kept aside and put back when row is below 1.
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
    // Whatever is not a list answers with the row count from its description, not with one
    // measured on the screen.
    return c->desc.drop_rows;
}

void Window::set_scroll(int control, int place, bool scrolls) {
    auto* c = impl_->control(control);
    if (c != nullptr) {
        if (auto* tree = dynamic_cast<ListTree*>(c->widget.data())) {
            // A place outside the bar is held to its ends: 130 becomes 100 and -5 becomes 0.
            tree->show_thumb(std::clamp(place, 0, 100), scrolls);
        }
    }
}

void Window::set_column_header(int control, int column, std::string_view header) {
    auto* c = impl_->control(control);
    if (c == nullptr || !c->widget) {
        return;
    }
    // Columns count from 1, so column 3 is columns[2]; a number outside the description is
    // ignored. The header is stored before fit_columns() runs, which gets the control and not the
    // text.
    if (column >= 1 && column <= static_cast<int>(c->desc.columns.size())) {
        c->desc.columns[column - 1].header = std::string(header);
        impl_->fit_columns(*c);
    }
}

} // namespace platform::ui
