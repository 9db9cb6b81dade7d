// Where windows and controls stand: controls at their places in dialog units, windows kept
// on the screen, and the place a window keeps for when it is no longer maximized.

#include "platform/ui/detail/placement.h"

#include "platform/ui/detail/window_impl.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace platform::ui::detail {

// Converts places in dialog units to widget geometry and keeps window rectangles on the screen.
// place() sets a control's geometry from `desc.at`; move_control() changes that place and carries
// nested controls along, and apply_layout() feeds it from the surface's current size. Placing a
// list also places the texts over it, through place_texts_over(). For windows, on_screen()
// computes a rectangle that leaves room for the decoration, and settle_on_screen() applies it once
// the decoration is known.
int arranging = 0;

// Records geometry only while the window is neither maximized nor minimized, so those sizes never
// replace the one to return to.
void WindowImpl::note_normal_place() {
    // A place given while maximized stands until the window is restored to it.
    if (!top || normal_pending ||
        (top->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        return;
    }
    normal_place = top->geometry();
    normal_client = surface ? surface->size() : top->size();
}

// `r` moved into `area` as far as it fits, its top left corner first.
QRect pulled_into(QRect r, const QRect& area) {
    // QRect's right() is left + width - 1, hence the + 1: in an area from 0 to 799, a width of 300
    // allows x up to 500. A rectangle too wide starts at the left edge and runs over on the right.
    int x = r.width() <= area.width() ? std::clamp(r.x(), area.left(), area.right() - r.width() + 1)
                                      : area.left();
    int y = r.height() <= area.height()
                ? std::clamp(r.y(), area.top(), area.bottom() - r.height() + 1)
                : area.top();
    r.moveTo(x, y);
    return r;
}

namespace {

// Frame minus client on each side: a frame starting at x 100 with its client at 108 gives a left
// margin of 8. All four are zero while the two rectangles coincide.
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
    // The centre decides the screen; if it lies on none, the primary screen is used, and with no
    // screen at all the place is returned unchanged.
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
    // The area shrinks by the decoration because `place` is the client's rectangle: a 30 pixel
    // caption keeps the client's top at least 30 below the area's top.
    return pulled_into(place, screen->availableGeometry().marginsRemoved(m));
}

// While the decoration is still null this returns with `placing` set, so a later call can try
// again. Once it is known the flag is cleared and the correction is not repeated.
void WindowImpl::settle_on_screen() {
    if (!placing || sub || !top || desc.kind == WindowKind::frame || decoration(top).isNull()) {
        return;
    }
    placing = false;
    QRect now = top->geometry();
    QRect wanted = on_screen(now, top);
    if (wanted != now) {
        QPointer<QWidget> t = top;
        // The move waits for the event loop instead of running inside the current call; if the
        // window is gone by then, nothing happens.
        QTimer::singleShot(0, t, [t, wanted] {
            if (t) {
                t->setGeometry(wanted);
            }
        });
    }
}

QSize text_size(const QFont& font, const QString& text) {
    // Its lines in the font, each the font's height, without a label's own margins.
    const QFontMetrics m(font);
    // An empty text still splits into one line, giving width 0 and the height of one line.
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
        // The longer side gives the direction. The widget is 3 pixels thick around the coordinate,
        // so a line across at y 40 covers 39 to 41, and it is at least 2 long.
        bool across = std::abs(at.width) >= std::abs(at.height);
        widget->setGeometry(across ? QRect(r.x(), r.y() - 1, std::max(2, r.width()), 3)
                                   : QRect(r.x() - 1, r.y(), 3, std::max(2, r.height())));
        return;
    }
    // A width or height of zero or less asks for the natural size, each on its own: a fixed width
    // can go with a measured height.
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
    // Only x is taken from the column; y and size stay as described. The position passes through
    // global coordinates because the list's viewport and this widget's parent have different
    // origins.
    if (c.desc.over_list != 0) {
        if (const ControlImpl* list = control(c.desc.over_list); list != nullptr) {
            if (auto* tree = qobject_cast<QTreeView*>(list->widget.data());
                tree != nullptr && widget->parentWidget() != nullptr) {
                const int x = tree->header()->sectionViewportPosition(c.desc.over_column);
                r.moveLeft(widget->parentWidget()
                               ->mapFromGlobal(tree->viewport()->mapToGlobal(QPoint(x, 0)))
                               .x());
            }
        }
    }
    widget->setGeometry(r);
    // Done after setGeometry(), since the texts read the list's new position.
    if (c.desc.kind == ControlKind::list) {
        place_texts_over(c.id);
    }
}

void WindowImpl::place_texts_over(int list) {
    for (auto& [id, other] : controls) {
        if (other.desc.over_list == list && other.widget != nullptr) {
            place(other);
        }
    }
}

void WindowImpl::move_control(int id, const Rect& at) {
    ControlImpl* c = control(id);
    if (c == nullptr || c->desc.kind == ControlKind::tab) {
        // A tab has the sheet's place; its controls move with the sheet.
        return;
    }
    // Taken before `at` is overwritten, as the nested controls need the distance moved.
    const int dx = at.x - c->desc.at.x;
    const int dy = at.y - c->desc.at.y;
    c->desc.at = at;
    place(*c);
    if (dx == 0 && dy == 0) {
        return;
    }
    // A work list walks all levels. Moving from (10, 10) to (14, 8) shifts a nested control from
    // (12, 20) to (16, 18), its size unchanged. A tab is not moved itself, but its children are
    // queued before it is skipped.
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
    // Order matters: an inner control listed before its container is shifted again when the
    // container moves, while one listed after it ends at its own listed place.
    for (const auto& [id, at] :
         layout(base.x_units(surface->width()), base.y_units(surface->height()))) {
        const ControlImpl* c = control(id);
        if (c != nullptr && (c->desc.at.x != at.x || c->desc.at.y != at.y ||
                             c->desc.at.width != at.width || c->desc.at.height != at.height)) {
            move_control(id, at);
        }
    }
}

} // namespace platform::ui::detail
