// Windows built from their descriptions: the frame, a child window or a window of its own,
// its controls in description order, its menus and its toolbar.

#include "platform/ui/detail/build.h"

#include "platform/ui/application.h"
#include "platform/ui/detail/binding.h"
#include "platform/ui/detail/placement.h"
#include "platform/ui/detail/standard_actions.h"
#include "platform/ui/detail/widgets.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/picture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <memory>

namespace platform::ui::detail {

namespace {

// An edit whose text goes into its field as typed (a text picture, or none) takes no more
// than the field holds: its bytes, 0 for no limit. Other pictures turn what is typed into
// what is stored.
int stored_text_bytes(const ControlDesc& desc) {
    // The letter after the picture's first character decides, in either case: "@s30" is a text
    // picture, "@n8" is not. A field with a capacity of 20 behind "@s30" gives 20, behind "@n8" it
    // gives 0.
    const bool text_picture =
        desc.picture.empty() ||
        (desc.picture.size() > 1 && (desc.picture[1] == 's' || desc.picture[1] == 'S'));
    return text_picture && desc.use && desc.use.capacity() > 0
               ? static_cast<int>(desc.use.capacity())
               : 0;
}

// What a person does to a control comes to its window as `event`; what the program does to
// it (while the window is updating) posts nothing.
auto poster(WindowImpl* wp, Event event, bool pull = false) {
    // The event is copied into the handler, and the window is tested when the signal arrives, not
    // when the handler is made. With `pull` set, the request to read the control goes along with
    // the event.
    return [wp, event, pull] {
        if (!wp->updating) {
            wp->post(event, pull);
        }
    };
}

// Leaving an edit whose text was changed accepts it.
void accept_when_left(WindowImpl* wp, int id, QLineEdit* le) {
    // Qt emits editingFinished both for Return and for loss of focus, so the modified mark decides
    // whether there is anything to accept.
    QObject::connect(le, &QLineEdit::editingFinished, le, [wp, id, le] {
        if (wp->updating || !le->isModified()) {
            return;
        }
        // Cleared before posting, so that a second editingFinished for the same text posts nothing
        // more.
        le->setModified(false);
        wp->post(Event{EventKind::accepted, id}, true);
    });
}

// What is typed takes the form the field keeps: in capitals, with capital initials, within
// so many bytes (0: any).
void shape_typing(QLineEdit* le, bool upper, bool capitalise, int bytes) {
    // An edit with no rule to apply gets no handler at all.
    if (!upper && !capitalise && bytes <= 0) {
        return;
    }
    // textEdited comes from typing and not from setText, so the correction below does not call
    // this handler again.
    QObject::connect(le, &QLineEdit::textEdited, le,
                     [le, upper, capitalise, bytes](const QString& t) {
                         QString n = t;
                         if (upper) {
                             n = n.toUpper();
                         }
                         if (capitalise) {
                             n = capitalise_words(n);
                         }
                         int pos = le->cursorPosition();
                         // The limit comes after the changes of case because upper-casing can
                         // change the length of a text; what counts is the text that is finally
                         // kept.
                         if (bytes > 0) {
                             n = fit_bytes(n, pos, bytes);
                         }
                         if (n != t) {
                             le->setText(n);
                             le->setCursorPosition(pos);
                             // setText clears the modified mark. Without setting it again,
                             // accept_when_left would take the corrected text for untouched and
                             // never post its acceptance.
                             le->setModified(true);
                         }
                     });
}

// Turns descriptions into widgets and records for one window. The two counters supply ids where
// the description gives none: controls get positive numbers and menus negative ones, so the two
// sets of supplied ids cannot meet.
struct Builder {
    WindowImpl& w;
    int next = 0;
    int next_menu = 0;

    // Applies what the kinds have in common, once the widget exists. Tab pages do not come through
    // here, since the sheet places and paints them.
    void apply_common(ControlImpl& c, QWidget* widget) {
        const ControlDesc& d = c.desc;
        widget->setProperty("hv_control", c.id);
        // A widget without a font of its own keeps the one inherited from the surface; a partly
        // described font is completed from the window's font.
        if (!d.font.name.empty() || d.font.points > 0 || d.font.bold || d.font.italic) {
            widget->setFont(map_font(d.font, w.font));
        }
        c.widget = widget;
        if (d.kind == ControlKind::list) {
            w.fit_columns(c);
        }
        w.place(c);
        // The control's own colour wins over the colour that comes with its font.
        std::optional<Colour> fg = d.colour ? d.colour : d.font.colour;
        if (fg || d.background) {
            QPalette p = widget->palette();
            if (fg) {
                // Widgets draw their text with different palette roles: labels with WindowText,
                // edits and lists with Text, buttons with ButtonText. Setting all three spares a
                // choice by kind.
                p.setColor(QPalette::WindowText, to_qcolor(*fg));
                p.setColor(QPalette::Text, to_qcolor(*fg));
                p.setColor(QPalette::ButtonText, to_qcolor(*fg));
            }
            if (d.background) {
                p.setColor(QPalette::Window, to_qcolor(*d.background));
                p.setColor(QPalette::Base, to_qcolor(*d.background));
                // A plain child widget does not paint its Window colour unless it is told to fill
                // its background.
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
            // Takes the control out of the Tab order while a click can still give it the focus.
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        // These are only noted here for the hidden state; build_window calls apply_visibility once
        // all controls exist.
        c.hidden = d.hidden;
        c.disabled = d.disabled;
        widget->installEventFilter(qApp); // the application filter sees it anyway
    }

    // Makes one control and then, by recursion, its children. The record is entered first, the
    // widget is chosen by kind, and the stacking is settled after the children are there.
    void build(const ControlDesc& desc, int parent) {
        ++next;
        // The counter moves on for controls with an id of their own too, so a control without one
        // gets its place in the description: the third control gets 3.
        int id = desc.id != 0 ? desc.id : next;
        ControlImpl& c = w.controls[id];
        c.id = id;
        c.desc = desc;
        // The tree is kept as ids in the records' children lists, so the copied description need
        // not carry the nested ones. The loop further down reads the caller's description, which
        // still has them.
        c.desc.children.clear();
        c.parent = parent;
        w.order.push_back(id);
        // Parent 0 stands for a control directly on the window. Another parent is sure to be
        // found, as it is entered before its children are built.
        if (parent != 0) {
            w.control(parent)->children.push_back(id);
        }
        // Widgets are made on the window's surface, whatever control they belong to in the
        // description. Parenthood is kept in the records, and it is why stacking and radio
        // exclusion need care below.
        QWidget* surface = w.surface;
        // The handlers copy this pointer. They outlive the builder, which is gone when
        // build_window returns, so they must not reach the window through it.
        WindowImpl* wp = &w;
        QWidget* widget = nullptr;
        switch (desc.kind) {
        case ControlKind::prompt:
        case ControlKind::string: {
            auto* l = new QLabel(QString::fromStdString(desc.text), surface);
            // Keeps Qt from taking a text such as "<b>" for rich text.
            l->setTextFormat(Qt::PlainText);
            if (desc.kind == ControlKind::string) {
                l->setTextFormat(Qt::PlainText);
            }
            // The vertical centring is swapped for the top edge, while the horizontal part of the
            // alignment stays.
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
            // This limit counts characters, while the one handed to shape_typing counts bytes of
            // the field. A text with letters of several bytes can reach the second before the
            // first, so both are set.
            if (k == 's' && width > 0) {
                le->setMaxLength(width);
            }
            le->setReadOnly(desc.read_only);
            // A number picture with the left alignment is shown at the right; other alignments are
            // kept as described.
            le->setAlignment(to_qt(numeric_picture(desc.picture) && desc.align == Align::left
                                       ? Align::right
                                       : desc.align));
            if (desc.password) {
                le->setEchoMode(QLineEdit::Password);
                le->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
            }
            le->setProperty("hv_overwrite", desc.overwrite);
            shape_typing(le, desc.upper, desc.capitalise, stored_text_bytes(desc));
            // Return accepts the entry even when its text was not changed, unlike leaving it.
            QObject::connect(le, &QLineEdit::returnPressed, le, [wp, id, le] {
                if (wp->updating) {
                    return;
                }
                // Qt emits editingFinished right after returnPressed. With the mark cleared,
                // accept_when_left stays quiet and the entry is accepted once.
                le->setModified(false);
                wp->post(Event{EventKind::accepted, id}, true);
                // The entry's event is posted ahead of the default button's, so that the window
                // meets the typed value before the button. An id of 0 means that there is no
                // default button.
                if (int b = wp->default_button()) {
                    wp->post(Event{EventKind::accepted, b});
                }
            });
            accept_when_left(wp, id, le);
            widget = le;
            break;
        }
        case ControlKind::text: {
            auto* te = new QPlainTextEdit(surface);
            if (const int bytes = stored_text_bytes(desc); bytes > 0) {
                limit_bytes(te, bytes);
            }
            te->setReadOnly(desc.read_only);
            // Tab goes to the next control instead of putting a tab character into the text.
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
            // In a dialog Qt would otherwise let any push button that has the focus act as the
            // default one. This leaves the described default button in that place.
            b->setAutoDefault(false);
            // A button has no value to read, so its event asks for no pull.
            QObject::connect(b, &QPushButton::clicked, b,
                             poster(wp, Event{EventKind::accepted, id}));
            widget = b;
            break;
        }
        case ControlKind::check: {
            auto* b = new QCheckBox(QString::fromStdString(desc.text), surface);
            // Here the new state must reach the variable, hence the pull. clicked does not come
            // from setChecked, so showing a value raises no event.
            QObject::connect(b, &QCheckBox::clicked, b,
                             poster(wp, Event{EventKind::accepted, id}, true));
            widget = b;
            break;
        }
        case ControlKind::option: {
            QGroupBox* g = nullptr;
            // An option without a text still needs a box to carry its id and its place, but shows
            // no border or title.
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
            // All radios share the surface as their Qt parent, so Qt's own exclusion would clear
            // the radios of other options on the same window as well.
            r->setAutoExclusive(false); // the option group keeps them exclusive
            QObject::connect(r, &QRadioButton::clicked, r, [wp, id, parent] {
                if (wp->updating) {
                    return;
                }
                ControlImpl* opt = wp->control(parent);
                if (opt) {
                    // The siblings are set by hand, quietly. Since Qt would let a click uncheck a
                    // checked radio here, this loop also puts the clicked one back on.
                    ++wp->updating;
                    for (int sib : opt->children) {
                        ControlImpl* s = wp->control(sib);
                        if (s && s->widget) {
                            static_cast<QRadioButton*>(s->widget.data())->setChecked(sib == id);
                        }
                    }
                    --wp->updating;
                    // The event names the option and not the radio, because the option is bound to
                    // the variable and pull looks through its radios from there.
                    wp->post(Event{EventKind::accepted, parent}, true);
                }
            });
            widget = r;
            break;
        }
        case ControlKind::spin: {
            QSpinBox* sp = nullptr;
            // push and pull choose their cast by this same test, so the three must stay in step.
            if (!desc.choices.empty()) {
                sp = new ChoiceSpin(desc.choices, surface);
            } else {
                sp = new QSpinBox(surface);
                sp->setRange(static_cast<int>(desc.low), static_cast<int>(desc.high));
                // A step below 1 would be cut to 0 and the arrows would do nothing; 0.5 becomes 1.
                sp->setSingleStep(std::max(1, static_cast<int>(desc.step)));
            }
            sp->setAlignment(to_qt(desc.align));
            // Unlike clicked, valueChanged also comes when the program sets the value, so the test
            // for updating in poster is what keeps push quiet. The connection is made after the
            // range is set, which may move the value too.
            QObject::connect(sp, &QSpinBox::valueChanged, sp,
                             poster(wp, Event{EventKind::accepted, id}, true));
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
                // The modes belong to header sections, which exist once the column count is set,
                // so this loop has to come after it.
                tree->header()->setSectionResizeMode(n, col.resizable ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
                tree->setColumnHidden(n, col.hidden);
            }
            // Qt would widen the last column to fill the list; this lets it keep its own width.
            tree->header()->setStretchLastSection(false);
            QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                             poster(wp, Event{EventKind::new_selection, id}));
            QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree,
                             poster(wp, Event{EventKind::double_click, id, keys::mouse_left}));
            // The list asks for a scroll and the window gets it as an event, with the way of
            // scrolling as key and the amount as data.
            tree->set_ask([wp, id](int how, int amount) {
                if (wp->updating) {
                    return;
                }
                // While the thumb is dragged only its latest place counts.
                if (how == scroll::thumb && !wp->queue.empty()) {
                    Event& last = wp->queue.back().event;
                    // Only the newest queued event is looked at, so a scroll never moves ahead of
                    // another event. Thumb places 10, 20 and 30 coming in a row leave one event
                    // with 30; with a key event after the 10, the 20 starts an event of its own.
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
            // A description without columns still gets one, as the combo needs a column to show
            // its rows.
            auto* model = new QStandardItemModel(0, std::max<int>(1, desc.columns.size()), combo);
            combo->setModel(model);
            // The usual popup list shows a single column, so several columns call for a tree view,
            // stripped of its header and branch marks.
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
                // Otherwise Qt would add a typed text as a new row on Return, and the combo's rows
                // would no longer match the record's rows by index.
                combo->setInsertPolicy(QComboBox::NoInsert);
                // The line edit is a widget of its own inside the combo, so it needs the id as
                // well. It exists only after setEditable, which is why the test comes first.
                combo->lineEdit()->setProperty("hv_control", id);
                int width = picture_width(desc.picture);
                if (width > 0) {
                    combo->lineEdit()->setMaxLength(width);
                }
                QLineEdit* le = combo->lineEdit();
                accept_when_left(wp, id, le);
                // Capital initials are an entry's only, as it is read too.
                shape_typing(le, desc.upper, false, stored_text_bytes(desc));
            }
            // activated comes from a choice made by a person, also when the same row is chosen
            // again.
            QObject::connect(combo, &QComboBox::activated, combo, [wp, id, combo](int row) {
                if (wp->updating) {
                    return;
                }
                ControlImpl* self = wp->control(id);
                // The chosen row's text replaces the edit's text without its padding. Clearing the
                // modified mark keeps a later leaving of the edit from accepting the same choice
                // twice.
                if (combo->isEditable() && self && row >= 0 &&
                    row < static_cast<int>(self->rows.size())) {
                    ++wp->updating;
                    combo->setEditText(combo->itemText(row).trimmed());
                    combo->lineEdit()->setModified(false);
                    --wp->updating;
                }
                // The selection is announced first, and the acceptance, which also reads the
                // value, follows.
                wp->post(Event{EventKind::new_selection, id});
                wp->post(Event{EventKind::accepted, id}, true);
            });
            widget = combo;
            break;
        }
        case ControlKind::sheet: {
            auto* tabs = new QTabWidget(surface);
            QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [wp, id] {
                // The visibility follows the tab even while the window is updating, because push
                // can change the tab too and the controls shown must match it. The event is left
                // to changes made by a person.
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
            // A tab has a page only inside a sheet; under any other parent it stays a record
            // without a widget.
            if (s && s->widget && s->desc.kind == ControlKind::sheet) {
                auto* tabs = static_cast<QTabWidget*>(s->widget.data());
                auto* page = new QWidget;
                // The first page added becomes current and emits currentChanged, which must not
                // reach the window as a selection.
                ++w.updating;
                c.tab_index = tabs->addTab(page, QString::fromStdString(desc.text));
                --w.updating;
                page->setProperty("hv_control", id);
                // The local widget pointer stays null, so the common settings are skipped: the tab
                // widget decides the page's place.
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
            // The longer side gives the direction. The sizes are taken without their sign, so -50
            // by 2 is still a horizontal line.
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
            // Nothing is painted behind the region, so what lies under it on the surface stays
            // visible.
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
            // For a tab page, which did not go through apply_common, the two states are noted
            // here.
            c.hidden = desc.hidden;
            c.disabled = desc.disabled;
        }
        // The children come after the widget is stored, because a tab looks up the widget of its
        // sheet while it is built.
        for (const ControlDesc& child : desc.children) {
            build(child, id);
        }
        if (desc.kind == ControlKind::sheet && widget != nullptr) {
            // The tab pages stay empty: their controls live on the surface at window positions.
            static_cast<QTabWidget*>(widget)->lower();
        }
        // These containers share the surface with what they enclose and would otherwise cover it.
        // Lowering after the children are built also gets nesting right: an inner group goes down
        // first, then the outer one goes below it.
        if ((desc.kind == ControlKind::group || desc.kind == ControlKind::panel ||
             desc.kind == ControlKind::box || desc.kind == ControlKind::option) &&
            widget != nullptr) {
            widget->lower();
            if (w.overlay) {
                w.overlay->raise();
            }
        }
    }

    // Adds one menu entry and, by recursion, what is below it. The widget passed in must be a menu
    // bar or a menu, since the casts below rest on that.
    void build_menu(const MenuDesc& m, QWidget* bar_or_menu, bool top_level) {
        if (m.separator) {
            // A separator directly on the menu bar is dropped. It returns before the counter
            // moves, so separators use up no id.
            if (auto* menu = qobject_cast<QMenu*>(bar_or_menu)) {
                menu->addSeparator();
            }
            return;
        }
        ++next_menu;
        // Menu entries without an id get -1, -2 and so on.
        int id = m.id != 0 ? m.id : -next_menu;
        ControlImpl& c = w.controls[id];
        c.id = id;
        c.menu_desc = m;
        c.menu_desc.items.clear();
        // The text and help are also put where controls keep theirs, so that a record can be read
        // alike for both.
        c.desc.text = m.text;
        c.desc.hint = m.help;
        w.order.push_back(id);
        WindowImpl* wp = &w;
        // An entry on the bar becomes a menu even when it has no items.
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
            // The window list is filled each time just before the menu opens, so it shows the
            // windows of that moment; the event follows.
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
            // On a frame the key works throughout its window. Elsewhere it works while the focus
            // is within a widget that has the action, so it does not compete with the same key in
            // another child window.
            a->setShortcut(QKeySequence(m.key));
            a->setShortcutContext(w.desc.kind == WindowKind::frame
                                      ? Qt::WindowShortcut
                                      : Qt::WidgetWithChildrenShortcut);
            if (w.desc.kind != WindowKind::frame && w.surface) {
                // The menu alone would not do for such a key: the action must belong to the
                // surface for the controls there to trigger it.
                w.surface->addAction(a);
            }
        }
        a->setEnabled(!m.disabled);
        c.action = a;
        StandardAction action = m.action;
        // A standard action is run at once and posts no event; any other item leaves its handling
        // to the window as an accepted event.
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

// Builds the outer widgets by kind, then controls, menus and toolbar, and at last the links that
// need all of them: prompts to their controls, visibility and stacking. A frame gets its area for
// child windows, any other window a container with a surface.
void build_window(WindowImpl& w, const WindowDesc& description) {
    WindowImpl* frame = frame_window();
    QWidget* container = nullptr;
    QSize client(w.base.x_pixels(description.at.width), w.base.y_pixels(description.at.height));
    if (description.kind == WindowKind::frame) {
        auto* main = new QMainWindow;
        w.main = main;
        auto* area = new FrameArea(description.background);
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
        // The handler must remember the last active window between calls. It is shared because a
        // non-mutable lambda cannot change its own copies, and the QPointer inside becomes null if
        // that window is deleted.
        auto previous = std::make_shared<QPointer<QMdiSubWindow>>();
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [previous](QMdiSubWindow* s) {
            // The old window is told that it loses the focus before the new one gains it.
            // Activation of the same window again sends it no loss.
            if (*previous && previous->data() != s) {
                if (WindowImpl* old = window_of(previous->data()->widget())) {
                    drop_status(old);
                    old->post(Event{EventKind::lose_focus});
                }
            }
            *previous = s;
            // Qt reports null when no child window is active. The remembered window is then null
            // as well, so nothing loses the focus twice.
            if (s == nullptr) {
                return;
            }
            if (WindowImpl* child = window_of(s->widget())) {
                child->post(Event{EventKind::gain_focus});
                // The title is put right after Qt has finished the activation. Giving the
                // subwindow as context drops the call if it is deleted before then.
                QTimer::singleShot(0, s, [s] {
                    if (WindowImpl* shown = window_of(s->widget())) {
                        keep_frame_title(*shown);
                    }
                });
            }
        });
    } else {
        // The container stacks the menu bar, an optional toolbar and the surface. The controls
        // live on the surface, so their positions do not depend on the bars above it.
        container = new QWidget;
        auto* layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* surface = new Surface(description.wallpaper, container);
        w.surface = surface;
        surface->setFont(w.font);
        container->setFont(w.font);
        if (!description.menus.empty()) {
            w.menubar = new QMenuBar(container);
            // Set explicitly, since the bar would otherwise take over the window's font from the
            // container.
            w.menubar->setFont(QApplication::font());
            layout->setMenuBar(w.menubar);
        }
        layout->addWidget(surface);
        w.overlay = new Overlay(&w, surface);
        surface->resized = [wp = &w] { wp->apply_layout(); };
        // If either side is zero or less, both are replaced: 400 by 0 becomes 300 by 200.
        QSize designed = client.isEmpty() ? QSize(300, 200) : client;
        if (description.resizable) {
            QSize min(w.base.x_pixels(description.min_width),
                      w.base.y_pixels(description.min_height));
            surface->setMinimumSize(min);
            surface->resize(designed);
            // The layout asks the surface for its preferred size, so the hint makes the window
            // open as designed, while the minimum set above still lets it shrink.
            surface->setSizeHint(designed);
        } else {
            surface->setFixedSize(designed);
        }
        container->setProperty("hv_window", QVariant::fromValue<qulonglong>(w.handle));
        // A child window without a frame to hold it falls through to the branch for separate
        // windows.
        if (description.kind == WindowKind::child && frame != nullptr && frame->mdi) {
            auto* sub = new QMdiSubWindow;
            sub->setWidget(container);
            // Closing hides the subwindow and keeps the object, so the pointers stored in the
            // record stay good.
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
            // A resizable child can be maximized even when its description does not ask for the
            // box.
            if (description.resizable || description.maximize_box) {
                flags |= Qt::WindowMaximizeButtonHint;
            }
            sub->setWindowFlags(flags);
            if (!description.resizable) {
                // Ties the subwindow to the size of its content, so the fixed surface inside also
                // fixes the outer window.
                sub->layout()->setSizeConstraint(QLayout::SetFixedSize);
            }
            frame->mdi->addSubWindow(sub);
            sub->setProperty("hv_window", QVariant::fromValue<qulonglong>(w.handle));
            w.sub = sub;
            w.top = sub;
            QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                             [&w](Qt::WindowStates old, Qt::WindowStates now) {
                                 // Only the step into the maximized state counts, not other
                                 // changes while maximized. When the program is arranging windows
                                 // the mark is left alone, since the state is then not the
                                 // window's own choice.
                                 if ((now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized) &&
                                     arranging == 0) {
                                     w.joined_maximized = false; // maximized for itself
                                 }
                                 if (now & Qt::WindowMaximized) {
                                     QTimer::singleShot(0, w.sub, [&w] { keep_frame_title(w); });
                                 }
                                 if (!(now & (Qt::WindowMaximized | Qt::WindowMinimized))) {
                                     // A place set aside while the window was maximized or
                                     // minimized is used on its return to normal. The mark is
                                     // cleared before the move, and the resulting place is noted
                                     // afterwards.
                                     if (w.normal_pending) {
                                         w.normal_pending = false;
                                         w.sub->setGeometry(w.normal_place);
                                     }
                                     w.note_normal_place();
                                 }
                             });
        } else {
            // As a dialog of the frame's main window it stays above the frame; with no frame it
            // has no parent.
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
    // The outermost widget carries the handle as well; for a frame this is the one place where it
    // is set.
    w.top->setProperty("hv_window", QVariant::fromValue<qulonglong>(w.handle));
    w.top->setWindowTitle(QString::fromStdString(description.title));
    if (!description.icon.empty()) {
        w.top->setWindowIcon(load_icon(description.icon));
    }

    // One builder serves all controls and menus, because its counters must run on across them to
    // keep supplied ids distinct.
    Builder b{w};
    for (const ControlDesc& c : description.controls) {
        b.build(c, 0);
    }
    for (const MenuDesc& m : description.menus) {
        // The bar exists whenever there are menus: a frame has one from its main window, and other
        // windows made theirs above.
        b.build_menu(m, w.menubar, true);
    }
    if (!description.toolbar.buttons.empty() || !description.toolbar.prompts.empty()) {
        QToolBar* bar = nullptr;
        if (w.main) {
            bar = w.main->addToolBar(QStringLiteral("Toolbar"));
        } else {
            bar = new QToolBar(container);
            // Position 0 puts the toolbar over the surface, which is already in the layout.
            static_cast<QVBoxLayout*>(container->layout())->insertWidget(0, bar);
        }
        bar->setMovable(false);
        bar->setFloatable(false);
        // Each side is raised to 18 by itself: if the units come to 24 by 20 pixels, 20 by 16 is
        // left and the icons are 20 by 18.
        bar->setIconSize(
            QSize(units_to_pixels_x(16) - 4, units_to_pixels_y(14) - 4).expandedTo(QSize(18, 18)));
        w.toolbar = bar;
        WindowImpl* wp = &w;
        for (const ToolButtonDesc& t : description.toolbar.buttons) {
            QAction* a = bar->addAction(load_icon(t.icon), QString::fromStdString(t.tip));
            a->setToolTip(QString::fromStdString(t.tip));
            a->setStatusTip(QString::fromStdString(t.tip));
            int id = t.id;
            a->setProperty("hv_control", id);
            // Tool buttons are entered among the controls with an action and no widget, so code
            // that walks the records must allow for a null widget.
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
            // The spacer takes up the free width and so pushes the prompts to the right end of the
            // bar.
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            bar->addWidget(spacer);
            auto* box = new QWidget(bar);
            auto* vl = new QVBoxLayout(box);
            vl->setContentsMargins(6, 0, 8, 0);
            vl->setSpacing(0);
            // The description gives ids alone, so the labels start without text and are found
            // through their records.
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
        ControlImpl& c = w.controls[w.order[i]];
        if (c.desc.kind != ControlKind::prompt || !c.widget) {
            continue;
        }
        // The search runs in the order of building and takes the first widget that can have the
        // focus: for a prompt, a string and an entry, the entry. Menus and tool buttons are passed
        // over, as they have no widget.
        for (std::size_t j = i + 1; j < w.order.size(); ++j) {
            ControlImpl& next = w.controls[w.order[j]];
            if (next.widget && next.widget->focusPolicy() != Qt::NoFocus &&
                next.desc.kind != ControlKind::tab) {
                static_cast<QLabel*>(c.widget.data())->setBuddy(next.widget);
                break;
            }
        }
    }
    // Hidden states and tabs can be settled only now, when every record and widget is in place.
    w.apply_visibility();
    if (w.overlay) {
        // Widgets made after the overlay are stacked above it, so it is brought back to the top at
        // the end.
        w.overlay->raise();
    }
}

} // namespace platform::ui::detail
