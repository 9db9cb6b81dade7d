#include "platform/classlib/window_resizer.h"

#include <algorithm>
#include <numeric>

namespace platform::classlib {
namespace {

// Controls of one row (or column) that stand this close together move as one.
constexpr int close_gap = 8;

enum class Axis { x, y };

int low(const ui::Rect& r, Axis a) {
    return a == Axis::x ? r.x : r.y;
}
int high(const ui::Rect& r, Axis a) {
    return a == Axis::x ? r.x + r.width : r.y + r.height;
}
Axis other(Axis a) {
    return a == Axis::x ? Axis::y : Axis::x;
}
bool overlap(const ui::Rect& a, const ui::Rect& b, Axis axis) {
    return low(a, axis) < high(b, axis) && low(b, axis) < high(a, axis);
}
bool overlap(const ui::Rect& a, const ui::Rect& b) {
    return overlap(a, b, Axis::x) && overlap(a, b, Axis::y);
}

bool inside(const ui::Rect& inner, const ui::Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// A sheet is a page: it takes the room as the window grows, whatever its tabs hold.
bool shows_more_itself(ui::ControlKind kind) {
    return kind == ui::ControlKind::list || kind == ui::ControlKind::text ||
           kind == ui::ControlKind::region || kind == ui::ControlKind::sheet;
}

bool holds_controls(ui::ControlKind kind) {
    switch (kind) {
    case ui::ControlKind::sheet:
    case ui::ControlKind::tab:
    case ui::ControlKind::group:
    case ui::ControlKind::panel:
    case ui::ControlKind::box:
    case ui::ControlKind::option:
        return true;
    default:
        return false;
    }
}

struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(std::size_t n)
        : parent(n) {
        std::iota(parent.begin(), parent.end(), 0);
    }
    int find(int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); }
    void join(int a, int b) { parent[find(a)] = find(b); }
};

} // namespace

WindowResizer::WindowResizer(const ui::WindowDesc& description)
    : width_(std::max(description.at.width, description.min_width))
    , height_(std::max(description.at.height, description.min_height)) {
    int next = 0;
    for (const ui::ControlDesc& c : description.controls) {
        add(c, -1, -1, next);
    }
    // What holds a control that shows more grows too, and so does a frame drawn around one;
    // holders come before what they hold.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = items_.size(); i-- > 0;) {
            Item& item = items_[i];
            bool more = item.shows_more || shows_more_itself(item.kind);
            if (!more && holds_controls(item.kind)) {
                more = std::any_of(items_.begin(), items_.end(), [&](const Item& o) {
                    return &o != &item && o.siblings == item.siblings && o.shows_more &&
                           inside(o.at, item.at);
                });
            }
            if (more && item.siblings >= 0) {
                Item& holder = items_[static_cast<std::size_t>(item.siblings)];
                changed = changed || !holder.shows_more;
                holder.shows_more = true;
            }
            changed = changed || more != item.shows_more;
            item.shows_more = more;
        }
    }
    std::vector<int> sets{-1};
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (holds_controls(items_[i].kind) && items_[i].kind != ui::ControlKind::sheet) {
            sets.push_back(static_cast<int>(i)); // a sheet holds only its tabs
        }
    }
    for (int s : sets) {
        decide(s);
        separate(s);
    }
}

// Numbers controls as the window does: one number each, depth first, unless given.
void WindowResizer::add(const ui::ControlDesc& c, int holder, int siblings, int& next) {
    ++next;
    Item item;
    item.id = c.id != 0 ? c.id : next;
    item.kind = c.kind;
    item.at = c.at;
    item.holder = holder;
    item.siblings = siblings;
    items_.push_back(item);
    const int self = static_cast<int>(items_.size()) - 1;
    for (const ui::ControlDesc& child : c.children) {
        // A tab has its sheet's place: what it holds grows with the sheet.
        add(child, c.kind == ui::ControlKind::tab ? holder : self, self, next);
    }
}

void WindowResizer::decide(int siblings) {
    std::vector<Item*> members;
    for (Item& item : items_) {
        if (item.siblings == siblings && item.kind != ui::ControlKind::tab) {
            members.push_back(&item);
        }
    }
    ui::Rect room{0, 0, width_, height_};
    if (siblings >= 0) {
        const Item& s = items_[static_cast<std::size_t>(siblings)];
        room = s.kind == ui::ControlKind::tab && s.holder >= 0
                   ? items_[static_cast<std::size_t>(s.holder)].at
                   : s.at;
    }
    auto along = [](Item& item, Axis a) -> Follow& { return a == Axis::x ? item.x : item.y; };
    // A control that shows more grows, unless another one stands wholly beyond it.
    for (Axis a : {Axis::x, Axis::y}) {
        for (Item* g : members) {
            along(*g, a).grows =
                g->shows_more && std::none_of(members.begin(), members.end(), [&](const Item* h) {
                    return h != g && h->shows_more && low(h->at, a) >= high(g->at, a);
                });
        }
    }
    for (Axis a : {Axis::x, Axis::y}) {
        auto follow = [&](Item& item) -> Follow& { return along(item, a); };
        std::vector<Item*> growing;
        for (Item* g : members) {
            if (follow(*g).grows) {
                growing.push_back(g);
            }
        }
        // Beyond a growing control a control moves with it, unless it stands wholly before
        // the control on the other axis, where that one's growth never reaches it; before a
        // growing control it stays. The rest are free.
        const Axis b = other(a);
        enum class Bound { free, stays, moves };
        std::vector<Item*> rest;
        std::vector<Bound> bound;
        for (Item* c : members) {
            if (follow(*c).grows) {
                continue;
            }
            const bool beyond = std::any_of(growing.begin(), growing.end(), [&](Item* g) {
                return low(c->at, a) >= high(g->at, a) &&
                       !(high(c->at, b) <= low(g->at, b) && along(*g, b).grows);
            });
            const bool before = std::any_of(growing.begin(), growing.end(), [&](const Item* g) {
                return high(c->at, a) <= low(g->at, a);
            });
            follow(*c).moves = beyond;
            rest.push_back(c);
            bound.push_back(beyond          ? Bound::moves
                            : before        ? Bound::stays
                            : c->shows_more ? Bound::stays
                                            : Bound::free);
        }
        // A free control goes with the controls close beside it in its row (or column): with
        // those bound to stay or to move, else by where they stand. A frame joins none, or it
        // would chain them all.
        UnionFind groups(rest.size());
        for (std::size_t i = 0; i < rest.size(); ++i) {
            for (std::size_t j = i + 1; j < rest.size(); ++j) {
                if (holds_controls(rest[i]->kind) || holds_controls(rest[j]->kind)) {
                    continue;
                }
                const ui::Rect& p = rest[i]->at;
                const ui::Rect& q = rest[j]->at;
                int gap = std::max(low(q, a) - high(p, a), low(p, a) - high(q, a));
                if (overlap(p, q, other(a)) && gap <= close_gap) {
                    groups.join(static_cast<int>(i), static_cast<int>(j));
                }
            }
        }
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (bound[i] != Bound::free) {
                continue;
            }
            int first = high(room, a);
            int last = low(room, a);
            bool stays = false;
            bool moves = false;
            for (std::size_t j = 0; j < rest.size(); ++j) {
                if (groups.find(static_cast<int>(j)) == groups.find(static_cast<int>(i))) {
                    first = std::min(first, low(rest[j]->at, a));
                    last = std::max(last, high(rest[j]->at, a));
                    stays = stays || bound[j] == Bound::stays;
                    moves = moves || bound[j] == Bound::moves;
                }
            }
            // Under or over a growing control it keeps to that one's nearer edge; elsewhere on
            // the window to the window's nearer edge; inside a sheet or group it keeps its
            // place, as on a page.
            int from = high(room, a);
            int to = low(room, a);
            for (const Item* g : growing) {
                if (low(g->at, a) < last && first < high(g->at, a)) {
                    from = std::min(from, low(g->at, a));
                    to = std::max(to, high(g->at, a));
                }
            }
            if (from > to && siblings < 0) {
                from = low(room, a);
                to = high(room, a);
            }
            // A row that takes most of the room keeps to its start.
            const bool far_edge =
                from <= to && first + last > from + to && 4 * (last - first) <= 3 * (to - from);
            follow(*rest[i]).moves = !stays && (moves || far_edge);
        }
    }
}

// Whatever the rules above decided, two controls that were apart stay apart: the later one
// of a pair that would meet moves along with the other.
void WindowResizer::separate(int siblings) {
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].siblings == siblings && items_[i].kind != ui::ControlKind::tab) {
            members.push_back(i);
        }
    }
    for (std::size_t round = 0; round <= members.size(); ++round) {
        const std::vector<ui::Rect> far = rects(width_ + 1000, height_ + 1000);
        bool changed = false;
        for (std::size_t i : members) {
            for (std::size_t j : members) {
                const Item& p = items_[i];
                Item& q = items_[j];
                if (i == j || overlap(p.at, q.at) || !overlap(far[i], far[j])) {
                    continue;
                }
                // q stands after p along an axis on which they were apart.
                for (Axis a : {Axis::x, Axis::y}) {
                    Follow& f = a == Axis::x ? q.x : q.y;
                    if (low(q.at, a) >= high(p.at, a) && !f.moves && !f.grows) {
                        f.moves = true;
                        changed = true;
                        break;
                    }
                }
            }
        }
        if (!changed) {
            break;
        }
    }
}

std::vector<ui::Rect> WindowResizer::rects(int width, int height) const {
    const int grow_x = std::max(0, width - width_);
    const int grow_y = std::max(0, height - height_);
    std::vector<ui::Rect> out(items_.size());
    std::vector<int> shift_x(items_.size()), shift_y(items_.size());
    std::vector<int> more_x(items_.size()), more_y(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const auto h = static_cast<std::size_t>(item.holder);
        const int base_x = item.holder < 0 ? 0 : shift_x[h];
        const int base_y = item.holder < 0 ? 0 : shift_y[h];
        const int room_x = item.holder < 0 ? grow_x : more_x[h];
        const int room_y = item.holder < 0 ? grow_y : more_y[h];
        shift_x[i] = base_x + (item.x.moves ? room_x : 0);
        shift_y[i] = base_y + (item.y.moves ? room_y : 0);
        more_x[i] = item.x.grows ? room_x : 0;
        more_y[i] = item.y.grows ? room_y : 0;
        out[i] = {item.at.x + shift_x[i], item.at.y + shift_y[i], item.at.width + more_x[i],
                  item.at.height + more_y[i]};
    }
    return out;
}

std::map<int, ui::Rect> WindowResizer::layout(int width, int height) const {
    std::map<int, ui::Rect> out;
    for (const auto& [id, at] : places(width, height)) {
        out[id] = at;
    }
    return out;
}

void WindowResizer::after_geometry(WindowController& controller) {
    lay_out(controller.window());
}

Level WindowResizer::take_event(WindowController& controller, const ui::Event& event) {
    switch (event.kind) {
    case ui::EventKind::sized:
    case ui::EventKind::maximized:
    case ui::EventKind::restored:
        lay_out(controller.window());
        break;
    default:
        break;
    }
    return Level::benign;
}

void WindowResizer::lay_out(ui::Window& w, bool keep_size) const {
    if (!w.is_open() || w.iconized()) {
        return;
    }
    ui::Rect g = w.geometry();
    if (keep_size && !w.maximized() && w.resizable() && (g.width < width_ || g.height < height_)) {
        w.set_geometry({g.x, g.y, std::max(g.width, width_), std::max(g.height, height_)});
        g = w.geometry();
    }
    // The window lays itself out at every change of size from now on, also while its thread
    // works in a form it opened.
    auto plan = std::make_shared<const WindowResizer>(*this);
    w.set_layout([plan](int width, int height) { return plan->places(width, height); });
}

std::vector<std::pair<int, ui::Rect>> WindowResizer::places(int width, int height) const {
    // Holders first: placing one carries what it holds along, which is then placed itself.
    const std::vector<ui::Rect> r = rects(width, height);
    std::vector<std::pair<int, ui::Rect>> out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].kind != ui::ControlKind::tab) {
            out.emplace_back(items_[i].id, r[i]);
        }
    }
    return out;
}

void WindowResizer::teardown(WindowController& controller) {
    controller.window().set_layout({});
}

} // namespace platform::classlib
