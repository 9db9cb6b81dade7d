// The test driver: real widgets, real signals, no clock.

#include "platform/ui/testing/driver.h"

#include "platform/ui/application.h"
#include "platform/ui/detail/window_impl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace platform::ui::testing {

using detail::ControlImpl;
using detail::WindowImpl;

namespace {

// Types `text` key by key. A character that is not ASCII comes as the text of its key
// event, as a keyboard layout sends it.
void type_keys(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
            continue;
        }
        QString character(c);
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            character += text.at(++i);
        }
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, character, Qt::NoModifier);
    }
}

WindowImpl& window_or_throw(WindowHandle h) {
    WindowImpl* w = detail::find_window(h);
    if (w == nullptr || w->closed) {
        throw std::runtime_error("the window is closed");
    }
    return *w;
}

ControlImpl& control_or_throw(WindowImpl& w, int id) {
    ControlImpl* c = w.control(id);
    if (c == nullptr) {
        throw std::runtime_error("no control " + std::to_string(id) + " in \"" + w.desc.title +
                                 "\"");
    }
    return *c;
}

void activate(WindowImpl& w) {
    if (w.sub) {
        if (WindowImpl* f = detail::frame_window()) {
            f->main->activateWindow();
            f->mdi->setActiveSubWindow(w.sub);
        }
    } else if (w.top) {
        w.top->activateWindow();
        detail::raise_window(w.top);
    }
    QApplication::processEvents();
}

QWidget* edit_widget(ControlImpl& c) {
    if (auto* cb = qobject_cast<QComboBox*>(c.widget); cb && cb->lineEdit()) {
        return cb->lineEdit();
    }
    return c.widget;
}

BoxInfo info(const detail::BoxRecord& r) {
    BoxInfo b;
    b.caption = r.caption;
    b.text = detail::lines(r.text).toStdString();
    b.icon = r.icon;
    b.buttons = r.choices;
    b.default_button = r.default_button;
    b.thread = r.owner;
    b.popup = r.is_popup;
    b.items = r.items;
    return b;
}

} // namespace

// ---- Driver ------------------------------------------------------------------------------

Driver::Driver() {
    ensure_application();
}

Driver::~Driver() {
    run();
    runtime::cancel_all();
    run();
}

runtime::ThreadId Driver::start(std::function<void()> procedure, std::size_t stack) {
    runtime::ThreadId id = runtime::start(std::move(procedure), stack);
    run();
    return id;
}

void Driver::run() {
    int quiet = 0;
    for (int round = 0; round < 100000 && quiet < 3; ++round) {
        bool work = detail::scheduler_pending();
        QApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        runtime::run_ready();
        if (work || detail::scheduler_pending()) {
            quiet = 0;
        } else {
            ++quiet;
        }
    }
}

void Driver::tick() {
    for (WindowImpl* w : detail::all_windows()) {
        if (w->opened && !w->closed && w->timer_hundredths > 0) {
            w->tick();
        }
    }
    run();
}

std::vector<std::string> Driver::titles() const {
    std::vector<std::string> v;
    for (WindowImpl* w : detail::all_windows()) {
        if (w->opened && !w->closed && w->top) {
            v.push_back(w->top->windowTitle().toStdString());
        }
    }
    return v;
}

bool Driver::has_window(std::string_view title) const {
    for (const auto& t : titles()) {
        if (t == title) {
            return true;
        }
    }
    return false;
}

WindowProbe Driver::window(std::string_view title) {
    auto all = detail::all_windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        WindowImpl* w = *it;
        if (w->opened && !w->closed && w->top && w->top->windowTitle().toStdString() == title) {
            return WindowProbe(*this, w->handle);
        }
    }
    std::string known;
    for (const auto& t : titles()) {
        known += " \"" + t + "\"";
    }
    throw std::runtime_error("no window \"" + std::string(title) + "\"; open:" + known);
}

std::optional<BoxInfo> Driver::box() const {
    auto open = detail::open_boxes();
    if (open.empty()) {
        return std::nullopt;
    }
    return info(*open.back());
}

std::vector<BoxInfo> Driver::boxes() const {
    std::vector<BoxInfo> v;
    for (auto* r : detail::open_boxes()) {
        v.push_back(info(*r));
    }
    return v;
}

void Driver::answer(Buttons button) {
    auto open = detail::open_boxes();
    if (open.empty()) {
        throw std::runtime_error("no box is showing");
    }
    detail::answer_box(*open.back(), button);
    run();
}

void Driver::answer(std::string_view caption, Buttons button) {
    auto open = detail::open_boxes();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if ((*it)->caption == caption) {
            detail::answer_box(**it, button);
            run();
            return;
        }
    }
    throw std::runtime_error("no box \"" + std::string(caption) + "\" is showing");
}

void Driver::choose(int item) {
    auto open = detail::open_boxes();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if ((*it)->is_popup) {
            detail::answer_popup(**it, item);
            run();
            return;
        }
    }
    throw std::runtime_error("no pop-up menu is showing");
}

bool Driver::help_showing() const {
    return detail::help_widget() != nullptr;
}
std::string Driver::help_topic() const {
    return detail::help_topic_shown();
}

namespace {
QListWidget* help_contents_list() {
    QWidget* help = detail::help_widget();
    if (help == nullptr) {
        throw std::runtime_error("the help window is not showing");
    }
    auto* list = help->findChild<QListWidget*>(QStringLiteral("help-contents"));
    if (list == nullptr) {
        throw std::runtime_error("the help window has no contents list");
    }
    return list;
}
} // namespace

std::vector<std::string> Driver::help_contents() const {
    std::vector<std::string> out;
    QListWidget* list = help_contents_list();
    for (int i = 0; i < list->count(); ++i) {
        out.push_back(list->item(i)->text().toStdString());
    }
    return out;
}

void Driver::help_choose(std::string_view entry) {
    QListWidget* list = help_contents_list();
    const auto found = list->findItems(
        QString::fromUtf8(entry.data(), static_cast<int>(entry.size())), Qt::MatchExactly);
    if (found.isEmpty()) {
        throw std::runtime_error("the help contents list no entry \"" + std::string(entry) + "\"");
    }
    list->scrollToItem(found.front());
    const QRect place = list->visualItemRect(found.front());
    if (!list->isVisible() || place.isEmpty() ||
        !list->viewport()->rect().contains(place.center())) {
        throw std::runtime_error("the help contents entry \"" + std::string(entry) +
                                 "\" cannot be clicked");
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    run();
}

std::string Driver::screenshot(std::string_view name) const {
    QByteArray out = qgetenv("HALVORIN_TEST_OUTPUT");
    QString folder =
        out.isEmpty() ? QDir::tempPath() + "/halvorin-test-output" : QString::fromLocal8Bit(out);
    QDir().mkpath(folder);
    QString path =
        folder + "/" + QString::fromUtf8(name.data(), static_cast<int>(name.size())) + ".png";
    // Compose the visible top-level windows at their places, oldest at the bottom.
    QList<QWidget*> tops;
    QRect desk;
    WindowImpl* frame = detail::frame_window();
    if (frame && frame->main && frame->main->isVisible()) {
        tops << frame->main;
    }
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t->isVisible() && !tops.contains(t) && !t->windowFlags().testFlag(Qt::ToolTip)) {
            tops << t;
        }
    }
    for (QWidget* t : tops) {
        desk |= t->frameGeometry().adjusted(-1, -23, 1, 1); // with the title bar drawn below
    }
    if (desk.isEmpty()) {
        return {};
    }
    QImage image(desk.size(), QImage::Format_ARGB32);
    image.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter p(&image);
    for (QWidget* t : tops) {
        QPixmap shot = t->grab();
        QPoint at = t->geometry().topLeft() - desk.topLeft();
        // A simple title bar, as a window manager would draw one.
        QRect bar(at.x(), at.y() - 22, shot.width(), 22);
        {
            p.fillRect(bar, QColor(0x2b, 0x57, 0x97));
            p.setPen(Qt::white);
            QFont f = QApplication::font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(bar.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       t->windowTitle());
        }
        p.drawPixmap(at, shot);
        p.setPen(QColor(0x20, 0x20, 0x20));
        p.drawRect(QRect(at - QPoint(1, 23), shot.size() + QSize(1, 23)));
    }
    p.end();
    image.save(path);
    return path.toStdString();
}

// ---- WindowProbe -------------------------------------------------------------------------

bool WindowProbe::is_open() const {
    WindowImpl* w = detail::find_window(handle_);
    return w && w->opened && !w->closed;
}

std::string WindowProbe::title() const {
    WindowImpl& w = window_or_throw(handle_);
    return w.top ? w.top->windowTitle().toStdString() : w.desc.title;
}

runtime::ThreadId WindowProbe::thread() const {
    return window_or_throw(handle_).owner;
}

bool WindowProbe::accepts_input() const {
    return window_or_throw(handle_).blocked <= 0;
}

bool WindowProbe::is_active() const {
    WindowImpl& w = window_or_throw(handle_);
    if (w.sub) {
        return active_child() == handle_;
    }
    return w.top && w.top->isActiveWindow();
}

int WindowProbe::find(std::string_view text) const {
    WindowImpl& w = window_or_throw(handle_);
    for (int id : w.order) {
        const ControlImpl& c = w.controls.at(id);
        std::string t = c.desc.kind == ControlKind::menu || c.desc.kind == ControlKind::menu_item
                            ? c.menu_desc.text
                            : c.desc.text;
        if (t == text) {
            return id;
        }
    }
    return 0;
}

std::string WindowProbe::text(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    return w.widget_text(control_or_throw(w, control));
}

double WindowProbe::value(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    control_or_throw(w, control);
    // Read through a Window-less path: the widgets themselves.
    ControlImpl& c = *w.control(control);
    if (auto* b = qobject_cast<QAbstractButton*>(c.widget)) {
        return b->isChecked() ? 1 : 0;
    }
    if (auto* t = qobject_cast<QTabWidget*>(c.widget)) {
        return t->currentIndex() + 1;
    }
    if (auto* s = qobject_cast<QSpinBox*>(c.widget)) {
        return s->value();
    }
    if (auto* p = qobject_cast<QProgressBar*>(c.widget)) {
        return p->value();
    }
    if (c.desc.kind == ControlKind::option) {
        int n = 0;
        for (int child : c.children) {
            ++n;
            if (auto* r = w.control(child);
                r && r->widget && static_cast<QAbstractButton*>(r->widget.data())->isChecked()) {
                return n;
            }
        }
        return 0;
    }
    return selection(control);
}

bool WindowProbe::enabled(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    if (c.action) {
        return c.action->isEnabled();
    }
    if (c.desc.kind == ControlKind::tab) {
        return !c.disabled;
    }
    return c.widget && c.widget->isEnabledTo(w.top);
}

bool WindowProbe::hidden(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    if (c.action) {
        return !c.action->isVisible();
    }
    return !w.effectively_visible(c);
}

bool WindowProbe::read_only(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    if (auto* le = qobject_cast<QLineEdit*>(c.widget)) {
        return le->isReadOnly();
    }
    if (auto* te = qobject_cast<QPlainTextEdit*>(c.widget)) {
        return te->isReadOnly();
    }
    return false;
}

std::vector<std::vector<std::string>> WindowProbe::rows(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    std::vector<std::vector<std::string>> v;
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            std::vector<std::string> cells;
            for (int k = 0; k < tree->columnCount(); ++k) {
                cells.push_back(tree->topLevelItem(r)->text(k).toStdString());
            }
            v.push_back(cells);
        }
    } else if (auto* cb = qobject_cast<QComboBox*>(c.widget)) {
        for (int r = 0; r < cb->model()->rowCount(); ++r) {
            std::vector<std::string> cells;
            for (int k = 0; k < cb->model()->columnCount(); ++k) {
                cells.push_back(cb->model()->index(r, k).data().toString().toStdString());
            }
            v.push_back(cells);
        }
    }
    return v;
}

std::vector<std::string> WindowProbe::row_icons(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    std::vector<std::string> v;
    auto* tree = qobject_cast<QTreeWidget*>(c.widget);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        bool has = tree && static_cast<int>(r) < tree->topLevelItemCount() &&
                   !tree->topLevelItem(static_cast<int>(r))->icon(0).isNull();
        v.push_back(has ? c.rows[r].icon : std::string());
    }
    return v;
}

std::vector<std::string> WindowProbe::headers(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    std::vector<std::string> v;
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        for (int k = 0; k < tree->columnCount(); ++k) {
            v.push_back(tree->headerItem()->text(k).toStdString());
        }
    }
    return v;
}

int WindowProbe::selection(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        return tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) + 1 : 0;
    }
    if (auto* cb = qobject_cast<QComboBox*>(c.widget)) {
        return cb->currentIndex() + 1;
    }
    return 0;
}

int WindowProbe::focused() const {
    WindowImpl& w = window_or_throw(handle_);
    int id = 0;
    QWidget* f = QApplication::focusWidget();
    if (f && detail::window_of(f, &id) == &w) {
        return id;
    }
    return 0;
}

std::string WindowProbe::tip(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    if (c.action) {
        return c.action->toolTip().toStdString();
    }
    return c.widget ? c.widget->toolTip().toStdString() : std::string();
}

std::string WindowProbe::status_text() const {
    WindowImpl* f = detail::frame_window();
    return f && f->status ? f->status->currentMessage().toStdString() : std::string();
}

std::vector<std::string> WindowProbe::drawn_texts() const {
    WindowImpl& w = window_or_throw(handle_);
    std::vector<std::string> v;
    for (const auto& d : w.drawn) {
        v.push_back(d.text.toStdString());
    }
    return v;
}

std::vector<std::string> WindowProbe::menu_items(int menu) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, menu);
    std::vector<std::string> v;
    if (c.menu) {
        emit c.menu->aboutToShow();
        for (QAction* a : c.menu->actions()) {
            if (!a->isSeparator()) {
                v.push_back(a->text().toStdString());
            }
        }
    }
    return v;
}

void WindowProbe::focus(int control) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    activate(w);
    if (QWidget* e = edit_widget(c)) {
        e->setFocus(Qt::TabFocusReason);
    }
    driver_->run();
}

void WindowProbe::type(int control, std::string_view text) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    activate(w);
    QWidget* e = edit_widget(c);
    QString t = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    if (e) {
        e->setFocus(Qt::TabFocusReason);
    }
    driver_->run();
    if (auto* le = qobject_cast<QLineEdit*>(e)) {
        le->selectAll();
        QTest::keyClick(le, Qt::Key_Delete);
        type_keys(le, t);
        // Leaving the control, as a Tab or a click elsewhere does.
        emit le->editingFinished();
    } else if (auto* te = qobject_cast<QPlainTextEdit*>(e)) {
        te->selectAll();
        QTest::keyClick(te, Qt::Key_Delete);
        te->insertPlainText(t);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(te, &out);
    } else if (auto* sp = qobject_cast<QSpinBox*>(e)) {
        sp->selectAll();
        type_keys(sp, t);
        sp->interpretText();
    } else {
        throw std::runtime_error("control " + std::to_string(control) + " takes no typing");
    }
    driver_->run();
}

void WindowProbe::type_enter(int control, std::string_view text) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    activate(w);
    QWidget* e = edit_widget(c);
    auto* le = qobject_cast<QLineEdit*>(e);
    if (le == nullptr) {
        throw std::runtime_error("control " + std::to_string(control) + " is not an entry");
    }
    le->setFocus(Qt::TabFocusReason);
    driver_->run();
    le->selectAll();
    QTest::keyClick(le, Qt::Key_Delete);
    type_keys(le, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    QTest::keyClick(le, Qt::Key_Return);
    driver_->run();
}

void WindowProbe::press(int control) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    auto* b = qobject_cast<QAbstractButton*>(c.widget);
    if (b == nullptr) {
        throw std::runtime_error("control " + std::to_string(control) + " is not a button");
    }
    activate(w);
    if (b->isEnabled() && b->isVisible()) {
        QTest::mouseClick(b, Qt::LeftButton);
    }
    driver_->run();
}

void WindowProbe::key(KeyCode key) {
    WindowImpl& w = window_or_throw(handle_);
    activate(w);
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || detail::window_of(target) != &w) {
        target = w.surface ? static_cast<QWidget*>(w.surface.data()) : w.top.data();
    }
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
    auto k = static_cast<Qt::Key>(key & ~(keys::shift | keys::ctrl | keys::alt));
    QTest::keyClick(target, k, mods);
    driver_->run();
}

void WindowProbe::menu(int item) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, item);
    if (c.action == nullptr) {
        throw std::runtime_error("control " + std::to_string(item) + " is not a menu item");
    }
    activate(w);
    // Opening the menus on the way, as a person does.
    std::vector<QMenu*> path;
    for (QObject* o = c.action->parent(); o; o = o->parent()) {
        if (auto* m = qobject_cast<QMenu*>(o)) {
            path.insert(path.begin(), m);
        }
    }
    for (QMenu* m : path) {
        emit m->aboutToShow();
    }
    driver_->run();
    if (c.action->isEnabled() && c.action->isVisible()) {
        c.action->trigger();
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        emit(*it)->aboutToHide();
    }
    driver_->run();
}

void WindowProbe::highlight(int item) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, item);
    if (c.action == nullptr) {
        throw std::runtime_error("control " + std::to_string(item) + " is not a menu item");
    }
    WindowImpl* f = detail::frame_window();
    QWidget* bar = (f && f->main) ? static_cast<QWidget*>(f->main) : w.top.data();
    c.action->showStatusText(w.sub ? static_cast<QWidget*>(w.sub.data()) : bar);
    driver_->run();
}

void WindowProbe::menu(std::string_view text) {
    int id = find(text);
    if (id == 0) {
        throw std::runtime_error("no menu item \"" + std::string(text) + "\"");
    }
    menu(id);
}

void WindowProbe::toolbar(int button) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, button);
    if (c.action && c.action->isEnabled()) {
        c.action->trigger();
    }
    driver_->run();
}

void WindowProbe::pick(int control, int row) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    activate(w);
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        tree->setFocus(Qt::MouseFocusReason);
        driver_->run();
        if (QTreeWidgetItem* item = tree->topLevelItem(row - 1)) {
            QRect r = tree->visualItemRect(item);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
            if (tree->currentItem() != item) {
                tree->setCurrentItem(item); // scrolled out of view
            }
        }
    } else if (auto* cb = qobject_cast<QComboBox*>(c.widget)) {
        cb->setFocus(Qt::MouseFocusReason);
        driver_->run();
        cb->setCurrentIndex(row - 1);
        emit cb->activated(row - 1);
    } else {
        throw std::runtime_error("control " + std::to_string(control) + " has no rows");
    }
    driver_->run();
}

void WindowProbe::double_click(int control, int row) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    auto* tree = qobject_cast<QTreeWidget*>(c.widget);
    if (tree == nullptr) {
        throw std::runtime_error("control " + std::to_string(control) + " is not a list");
    }
    pick(control, row);
    if (QTreeWidgetItem* item = tree->topLevelItem(row - 1)) {
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                           tree->visualItemRect(item).center());
    }
    driver_->run();
}

void WindowProbe::tab(int sheet, int tab_number) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, sheet);
    auto* tabs = qobject_cast<QTabWidget*>(c.widget);
    if (tabs == nullptr) {
        throw std::runtime_error("control " + std::to_string(sheet) + " is not a sheet");
    }
    activate(w);
    tabs->setCurrentIndex(tab_number - 1);
    driver_->run();
}

void WindowProbe::click(int x, int y, bool right) {
    WindowImpl& w = window_or_throw(handle_);
    if (!w.surface) {
        throw std::runtime_error("the window has no client area");
    }
    activate(w);
    QPoint at(w.base.x_pixels(x), w.base.y_pixels(y));
    QWidget* target = w.surface->childAt(at);
    if (target == nullptr || target == w.overlay) {
        target = w.surface;
    }
    QPoint local = target->mapFrom(w.surface, at);
    QTest::mouseClick(target, right ? Qt::RightButton : Qt::LeftButton, {}, local);
    driver_->run();
}

namespace {
QScrollBar* rows_bar(WindowImpl& w, int list) {
    ControlImpl& c = control_or_throw(w, list);
    auto* tree = dynamic_cast<detail::ListTree*>(c.widget.data());
    if (tree == nullptr) {
        throw std::runtime_error("control " + std::to_string(list) + " is not a list");
    }
    return tree->rows_bar();
}

// A scroll bar a person can use: shown, enabled and of some size.
QScrollBar* usable_bar(WindowImpl& w, int list) {
    QScrollBar* bar = rows_bar(w, list);
    const std::string which = "the scroll bar of list " + std::to_string(list);
    if (!bar->isVisibleTo(w.top) || !w.effectively_visible(*w.control(list))) {
        throw std::runtime_error(which + " is not shown");
    }
    if (bar->width() <= 0 || bar->height() <= 0) {
        throw std::runtime_error(which + " has no size");
    }
    if (!bar->isEnabled()) {
        throw std::runtime_error(which + " is disabled: the list has nowhere to scroll");
    }
    return bar;
}

QRect bar_part(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.subControls = QStyle::SC_All;
    o.orientation = bar->orientation();
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = bar->sliderPosition();
    o.sliderValue = bar->value();
    o.singleStep = bar->singleStep();
    o.pageStep = bar->pageStep();
    o.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, part, bar);
}

void send_mouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button,
                Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}
} // namespace

void WindowProbe::wheel(int list, int notches) {
    WindowImpl& w = window_or_throw(handle_);
    rows_bar(w, list);
    ControlImpl& c = *w.control(list);
    if (!w.effectively_visible(c) || !c.widget->isEnabledTo(w.top)) {
        throw std::runtime_error("list " + std::to_string(list) + " is not shown or disabled");
    }
    activate(w);
    auto* tree = static_cast<QTreeWidget*>(w.control(list)->widget.data());
    QWidget* area = tree->viewport();
    const QPoint at = area->rect().center();
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent e(QPointF(at), QPointF(area->mapToGlobal(at)), QPoint(),
                      QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &e);
        driver_->run();
    }
}

void WindowProbe::scroll_arrow(int list, bool down) {
    WindowImpl& w = window_or_throw(handle_);
    QScrollBar* bar = usable_bar(w, list);
    activate(w);
    QTest::mouseClick(
        bar, Qt::LeftButton, {},
        bar_part(bar, down ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine).center());
    driver_->run();
}

void WindowProbe::scroll_track(int list, bool down) {
    WindowImpl& w = window_or_throw(handle_);
    QScrollBar* bar = usable_bar(w, list);
    const QRect track =
        bar_part(bar, down ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage);
    if (track.height() <= 0) {
        throw std::runtime_error(std::string("no track ") + (down ? "below" : "above") +
                                 " the thumb of list " + std::to_string(list));
    }
    activate(w);
    QTest::mouseClick(bar, Qt::LeftButton, {}, track.center());
    driver_->run();
}

int WindowProbe::drag_thumb(int list, int place) {
    WindowImpl& w = window_or_throw(handle_);
    QScrollBar* bar = usable_bar(w, list);
    activate(w);
    const QRect groove = bar_part(bar, QStyle::SC_ScrollBarGroove);
    const QRect slider = bar_part(bar, QStyle::SC_ScrollBarSlider);
    const QPoint from = slider.center();
    const int span = groove.height() - slider.height();
    QPoint to(from.x(),
              groove.top() + slider.height() / 2 + span * std::clamp(place, 0, 100) / 100);
    if (place <= 0 || place >= 100) {
        // To an end, a hand goes past it.
        to.ry() += place <= 0 ? -slider.height() : slider.height();
    }
    send_mouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    driver_->run();
    // A few steps on the way, as a hand moves; the list follows meanwhile.
    constexpr int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        send_mouse(bar, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        driver_->run();
    }
    const int dropped = bar->sliderPosition();
    send_mouse(bar, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    driver_->run();
    return dropped;
}

int WindowProbe::thumb(int list) const {
    QScrollBar* bar = rows_bar(window_or_throw(handle_), list);
    return bar->isEnabled() ? bar->value() : -1;
}

void WindowProbe::close() {
    WindowImpl& w = window_or_throw(handle_);
    if (w.top) {
        w.top->close();
    }
    driver_->run();
}

namespace {
class TimerFilter final : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            if (auto* timer = qobject_cast<QTimer*>(receiver)) {
                auto* owner = qobject_cast<QWidget*>(timer->parent());
                return owner != nullptr && owner->isWindow();
            }
        }
        return false;
    }
};
} // namespace

ManualTimers::ManualTimers()
    : filter_(std::make_unique<TimerFilter>()) {
    ensure_application();
    QCoreApplication::instance()->installEventFilter(filter_.get());
}

ManualTimers::~ManualTimers() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(filter_.get());
    }
}

} // namespace platform::ui::testing

// ---- What a window shows ------------------------------------------------------------------

namespace platform::ui::testing {

namespace {

PixelBox box_of(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// The text as drawn: a single "&" marks the access key and is not shown.
QString without_mnemonic(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

bool label_fits(const QLabel* label) {
    const QRect room = label->contentsRect();
    const QFontMetrics m(label->font());
    QString text = label->text();
    if (label->buddy() != nullptr) {
        text = without_mnemonic(text);
    }
    const QRect need =
        label->wordWrap()
            ? m.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text)
            : QRect(QPoint(0, 0), detail::text_size(label->font(), text));
    return need.width() <= room.width() && need.height() <= room.height();
}

bool button_fits(const QAbstractButton* b) {
    const QString text = without_mnemonic(b->text());
    if (text.isEmpty()) {
        return true;
    }
    const QFontMetrics m(b->font());
    int need = m.horizontalAdvance(text);
    if (qobject_cast<const QPushButton*>(b) != nullptr) {
        QStyleOptionButton o;
        o.initFrom(b);
        need += b->style()->pixelMetric(QStyle::PM_ButtonMargin, &o, b) +
                2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, b);
        if (!b->icon().isNull()) {
            need += b->iconSize().width() + 4;
        }
    } else {
        need = b->sizeHint().width(); // indicator, spacing and text
    }
    return need <= b->width() && m.height() <= b->height();
}

void cut_cells(const QTreeWidget* tree, std::vector<std::string>& cut) {
    const QHeaderView* header = tree->header();
    for (int k = 0; k < tree->columnCount(); ++k) {
        if (tree->isColumnHidden(k)) {
            continue;
        }
        const QString caption = tree->headerItem()->text(k).section('\n', -1);
        if (!tree->isHeaderHidden() && header->sectionSize(k) < header->sectionSizeHint(k)) {
            cut.push_back("header " + caption.toStdString());
        }
        QStyleOptionViewItem o;
        o.initFrom(tree);
        o.font = tree->font();
        o.fontMetrics = tree->fontMetrics();
        const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        o.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(icon, icon);
        o.features = QStyleOptionViewItem::HasDisplay;
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            const QModelIndex index = tree->model()->index(r, k);
            const int need = tree->itemDelegate()->sizeHint(o, index).width();
            if (need > header->sectionSize(k)) {
                cut.push_back("cell " + caption.toStdString() + ": " +
                              tree->topLevelItem(r)->text(k).toStdString());
                break;
            }
        }
    }
}

std::vector<std::string> cut_texts(const WindowImpl& w, const ControlImpl& c) {
    std::vector<std::string> cut;
    QWidget* widget = c.widget;
    auto note = [&cut](const QString& text) { cut.push_back(text.toStdString()); };
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (!label->text().isEmpty() && !label_fits(label)) {
            note(label->text());
        }
    } else if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
        if (!button_fits(b)) {
            note(b->text());
        }
    } else if (auto* g = dynamic_cast<detail::GroupFrame*>(widget)) {
        const QFontMetrics m(g->font());
        const QString title = without_mnemonic(g->title());
        if (m.averageCharWidth() + m.horizontalAdvance(title) + 4 > g->width()) {
            note(g->title());
        }
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        const QTabBar* bar = tabs->tabBar();
        const QFontMetrics m(bar->font());
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            const int need = m.horizontalAdvance(without_mnemonic(bar->tabText(i))) + space;
            if (bar->isTabVisible(i) &&
                (bar->tabRect(i).width() < need || bar->tabRect(i).right() >= tabs->width())) {
                note(bar->tabText(i));
            }
        }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        cut_cells(tree, cut);
    }
    (void)w;
    return cut;
}

// Where a frame has room for what it holds, in its own coordinates.
QRect room_inside(QWidget* widget) {
    if (auto* g = dynamic_cast<detail::GroupFrame*>(widget)) {
        return g->rect().adjusted(2, QFontMetrics(g->font()).height(), -2, -2);
    }
    if (auto* g = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        o.lineWidth = 1;
        return g->title().isEmpty() && g->isFlat()
                   ? g->rect()
                   : g->style()->subControlRect(QStyle::CC_GroupBox, &o,
                                                QStyle::SC_GroupBoxContents, g);
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        QWidget* page = tabs->currentWidget();
        return page ? QRect(page->mapTo(tabs, QPoint(0, 0)), page->size()) : tabs->rect();
    }
    if (auto* frame = qobject_cast<QFrame*>(widget)) {
        return frame->contentsRect();
    }
    return widget->rect();
}

// The group, option group, panel or sheet a control stands in (a tab stands for its sheet).
int holder_of(const WindowImpl& w, const ControlImpl& c) {
    const ControlImpl* p = w.control(c.parent);
    if (p != nullptr && p->desc.kind == ControlKind::tab) {
        return p->parent;
    }
    return c.parent;
}

} // namespace

PixelBox client_area(const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    QWidget* client = w.surface ? static_cast<QWidget*>(w.surface.data()) : w.top.data();
    return client ? PixelBox{0, 0, client->width(), client->height()} : PixelBox{};
}

PixelBox outer_area(const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    if (w.sub) {
        return box_of(w.sub->geometry());
    }
    return w.top ? box_of(w.top->frameGeometry()) : PixelBox{};
}

PixelBox frame_client_area() {
    WindowImpl* f = detail::frame_window();
    return f && f->mdi ? box_of(f->mdi->viewport()->rect()) : PixelBox{};
}

PixelBox screen_area() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? box_of(s->availableGeometry()) : PixelBox{};
}

bool resizable(const WindowProbe& window) {
    return window_or_throw(window.handle()).desc.resizable;
}

bool maximized(const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    return w.top && w.top->isMaximized();
}

bool in_frame(const WindowProbe& window) {
    return window_or_throw(window.handle()).sub != nullptr;
}

int tab_count(const WindowProbe& window, int sheet) {
    WindowImpl& w = window_or_throw(window.handle());
    auto* tabs = qobject_cast<QTabWidget*>(control_or_throw(w, sheet).widget);
    if (tabs == nullptr) {
        return 0;
    }
    int n = 0;
    for (int i = 0; i < tabs->count(); ++i) {
        n += tabs->isTabVisible(i) ? 1 : 0;
    }
    return n;
}

std::vector<ShownControl> shown_controls(const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    std::vector<ShownControl> out;
    for (int id : w.order) {
        const ControlImpl& c = w.controls.at(id);
        switch (c.desc.kind) {
        case ControlKind::tab:
        case ControlKind::menu:
        case ControlKind::menu_item:
        case ControlKind::tool_button:
        case ControlKind::tool_prompt:
            continue;
        default:
            break;
        }
        if (!c.widget || !w.surface || !w.effectively_visible(c) ||
            !c.widget->isVisibleTo(w.surface)) {
            continue;
        }
        ShownControl s;
        s.control = id;
        s.kind = c.desc.kind;
        s.text = w.widget_text(c);
        const QPoint at = c.widget->mapTo(w.surface, QPoint(0, 0));
        s.box = box_of(QRect(at, c.widget->size()));
        s.inner = box_of(room_inside(c.widget).translated(at));
        s.holder = holder_of(w, c);
        s.cut = cut_texts(w, c);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> cut_box_texts(const Driver&) {
    auto open = detail::open_boxes();
    if (open.empty() || open.back()->is_popup || !open.back()->box) {
        return {};
    }
    QWidget* box = open.back()->box;
    std::vector<std::string> cut;
    // A title bar holds the caption and its buttons in the title font.
    QFont title_font = QApplication::font();
    title_font.setBold(true);
    const int buttons = 3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    if (QFontMetrics(title_font).horizontalAdvance(box->windowTitle()) + buttons + 16 >
        box->width()) {
        cut.push_back("caption " + box->windowTitle().toStdString());
    }
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty() && !label_fits(label)) {
            cut.push_back(label->text().toStdString());
        }
    }
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && !button_fits(b)) {
            cut.push_back(b->text().toStdString());
        }
    }
    return cut;
}

// ---- Sizing a window with the mouse -------------------------------------------------------

void maximize(Driver& driver, const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    if (w.sub) {
        activate(w);
        // The maximize button of the title bar, where the window's style draws it.
        QStyleOptionTitleBar o;
        o.initFrom(w.sub);
        o.subControls = QStyle::SC_All;
        o.titleBarFlags = w.sub->windowFlags();
        o.titleBarState = w.sub->windowState();
        const int border =
            w.sub->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &o, w.sub) ? 0 : 4;
        const int height =
            w.sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, w.sub) - border;
        o.rect = QRect(border, border, w.sub->width() - 2 * border, height);
        const QPoint at =
            w.sub->style()
                ->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarMaxButton, w.sub)
                .center();
        // The pointer over the button tells the window what a click there does; a click
        // the window took for the start of a move is tried again, as a person would.
        for (int attempt = 0; attempt < 2 && !w.sub->isMaximized(); ++attempt) {
            QTest::mouseMove(w.sub, QPoint(w.sub->width() / 2, w.sub->height() / 2));
            QTest::mouseMove(w.sub, at);
            QTest::mouseClick(w.sub, Qt::LeftButton, {}, at);
        }
    } else if (w.top && (w.desc.resizable || w.desc.maximize_box)) {
        w.top->showMaximized(); // a fixed dialog offers no way to maximize it
    }
    driver.run();
}

void restore(Driver& driver, const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    if (w.sub && w.sub->isMaximized()) {
        // A maximized child's buttons stand at the right end of the frame's menu bar.
        WindowImpl* f = detail::frame_window();
        QWidget* corner = f && f->menubar ? f->menubar->cornerWidget(Qt::TopRightCorner) : nullptr;
        if (corner != nullptr) {
            activate(w);
            QStyleOptionComplex o;
            o.initFrom(corner);
            o.subControls =
                QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
            const QPoint at =
                corner->style()
                    ->subControlRect(QStyle::CC_MdiControls, &o, QStyle::SC_MdiNormalButton, f->mdi)
                    .center();
            QTest::mouseMove(corner, at);
            QTest::mouseClick(corner, Qt::LeftButton, {}, at);
        }
    } else if (w.top && w.top->isMaximized()) {
        w.top->showNormal();
    }
    driver.run();
}

void drag_size(Driver& driver, const WindowProbe& window, int dx, int dy) {
    WindowImpl& w = window_or_throw(window.handle());
    if (w.sub) {
        activate(w);
        const QPoint corner(w.sub->width() - 2, w.sub->height() - 2);
        QTest::mouseMove(w.sub, corner);
        QTest::mousePress(w.sub, Qt::LeftButton, {}, corner);
        QTest::mouseMove(w.sub, corner + QPoint(dx, dy));
        QTest::mouseRelease(w.sub, Qt::LeftButton, {}, corner + QPoint(dx, dy));
    } else if (w.top && w.desc.resizable) {
        w.top->resize(w.top->size() + QSize(dx, dy));
    }
    driver.run();
}

} // namespace platform::ui::testing
