// Widgets the layer paints itself: surfaces, drawn text, pictures, the frame's background.

#include "platform/ui/detail/widgets.h"

#include "platform/ui/application.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/event.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <qdrawutil.h>

namespace platform::ui::detail {

// Paints the SVG found for `resource` into `target` without distortion, and paints nothing when no
// file is found. PictureLabel and FrameArea both draw through it. The file is read again on each
// call, so the result is sharp at any size.
void render_picture(QPainter& painter, const std::string& resource, const QRectF& target) {
    QString path = resource_file(resource, {"pictures", "icons"});
    if (path.isEmpty()) {
        return;
    }
    QSvgRenderer renderer(path);
    QSizeF natural = renderer.defaultSize();
    QRectF r = target;
    // The renderer would stretch the picture to whatever rectangle it gets, so the proportions are
    // worked out here. A natural size of 64x32 in a 100x100 target becomes 100x50, with 25 pixels
    // free above and below. A picture with no usable size fills the whole target.
    if (natural.width() > 0 && natural.height() > 0) {
        QSizeF fitted = natural.scaled(target.size(), Qt::KeepAspectRatio);
        r = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    renderer.render(&painter, r);
}

// --- ListTree ------------------------------------------------------------------------------

class ListTree::Bar : public QScrollBar {
public:
    explicit Bar(ListTree* list)
        : QScrollBar(Qt::Vertical, list)
        , list_(list) {}

protected:
    // The wheel scrolls rows here too, not a share of the thumb's range.
    void wheelEvent(QWheelEvent* event) override { list_->wheel(event); }

private:
    // Not owned: the list is this bar's Qt parent and deletes it.
    ListTree* list_;
};

ListTree::ListTree(QWidget* parent)
    : QTreeWidget(parent)
    , bar_(new Bar(this)) {
    // The tree's own vertical bar stays off, because it would scroll only the rows now loaded.
    // `bar_` stands in for it with a fixed range of 0 to 100, a place in the whole list rather
    // than a row number.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->setRange(0, 100);
    bar_->setSingleStep(1);
    bar_->setPageStep(10);
    bar_->setEnabled(false);
    // This signal comes after the slider position has moved but before the value follows it. The
    // handler can therefore turn the action into a request and still undo the move.
    QObject::connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            ask(scroll::rows, 1);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            ask(scroll::rows, -1);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            ask(scroll::pages, 1);
            break;
        case QAbstractSlider::SliderPageStepSub:
            ask(scroll::pages, -1);
            break;
        case QAbstractSlider::SliderToMinimum:
            ask(scroll::top, 0);
            break;
        case QAbstractSlider::SliderToMaximum:
            ask(scroll::bottom, 0);
            break;
        case QAbstractSlider::SliderMove:
            ask(scroll::thumb, bar_->sliderPosition());
            // Returning here skips the reset below, which would pull the thumb back from under the
            // mouse.
            return; // the thumb follows the mouse
        default:
            return;
        }
        // The thumb moves when the program has moved the list and placed it.
        bar_->setSliderPosition(bar_->value());
    });
    QObject::connect(bar_, &QAbstractSlider::valueChanged, this, [this](int value) {
        // `showing_` is set while show_thumb places the bar, so the program's own placing is not
        // taken for a request. A drag has already been reported by SliderMove above.
        if (!showing_ && !bar_->isSliderDown()) {
            ask(scroll::thumb, value); // "Scroll Here" of the bar's own menu
        }
    });
    // Places that arrived during the drag were only remembered in `thumb_`; the last of them is
    // applied now. Qt has already cleared the slider-down state at this point, so show_thumb does
    // not return early.
    QObject::connect(bar_, &QAbstractSlider::sliderReleased, this,
                     [this] { show_thumb(thumb_, bar_->isEnabled()); });
}

// Called to show where the list stands: `place` runs from 0 to 100, and a list that does not
// scroll gets a disabled bar with its thumb at the top.
void ListTree::show_thumb(int place, bool scrolls) {
    thumb_ = place;
    if (bar_->isSliderDown()) {
        return; // placed when the person lets go of it
    }
    showing_ = true;
    bar_->setEnabled(scrolls);
    bar_->setValue(scrolls ? place : 0);
    showing_ = false;
}

// Tells how many whole rows fit the list, never less than 1. The row height is measured once and
// kept in `row_height_`, where 0 means not yet known. `icons` matters only when an empty list is
// measured, since an icon can make a row higher.
int ListTree::fitting_rows(bool icons) {
    if (row_height_ == 0) {
        // Rows are all as high as the first (uniform heights): a probe row in the empty list,
        // so that a page never holds a row that does not fit.
        int row = 0;
        if (topLevelItemCount() > 0) {
            row = visualItemRect(topLevelItem(0)).height();
        } else {
            // The probe must not reach listeners as a real row, so the tree's signals are blocked
            // until it is gone. The earlier state is put back rather than plain `false`, in case a
            // caller had blocked them already.
            const bool was = blockSignals(true);
            auto* probe = new QTreeWidgetItem(QStringList(QStringLiteral("Xg")));
            if (icons) {
                probe->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
            }
            addTopLevelItem(probe);
            row = visualItemRect(probe).height();
            // Deleting a tree item also takes it out of its tree.
            delete probe;
            blockSignals(was);
        }
        row_height_ = row > 0 ? row : fontMetrics().height() + 2;
    }
    int height = viewport()->height();
    if (!isVisible()) {
        // Not laid out yet: the frame and the header are all that is known.
        height = this->height() - 2 * frameWidth() -
                 (header()->isHidden() ? 0 : header()->sizeHint().height());
    }
    // Division drops a partly visible row: 205 pixels with rows of 20 give 10. A list lower than
    // one row still gives 1.
    return std::max(1, height / row_height_);
}

void ListTree::changeEvent(QEvent* event) {
    // A new font or style can change the row height, so the next fitting_rows call has to measure
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        row_height_ = 0;
    }
    QTreeWidget::changeEvent(event);
}

// Makes room for `bar_` beside the rows. The base class runs first because it lays out the header
// and sets margins of its own, which leave no room on the right; the margins set here must come
// after it.
void ListTree::updateGeometries() {
    if (laying_out_) {
        return; // the margins below lay the children out again
    }
    laying_out_ = true;
    QTreeWidget::updateGeometries();
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar_);
    const int head = header()->isHidden() ? 0 : header()->height();
    setViewportMargins(0, head, width, 0);
    const QRect rows = viewport()->geometry();
    if (!header()->isHidden()) {
        header()->setGeometry(rows.left(), rows.top() - head, rows.width(), head);
    }
    // The bar starts level with the header and covers its height too. QRect::right() is the last
    // pixel inside, so one more is the first column past the rows.
    bar_->setGeometry(rows.right() + 1, rows.top() - head, width, rows.height() + head);
    laying_out_ = false;
}

void ListTree::wheelEvent(QWheelEvent* event) {
    wheel(event);
}

// Shared by the list and its bar, so both feed the same remainder in `wheel_turn_`.
void ListTree::wheel(QWheelEvent* event) {
    const QPoint turn = event->angleDelta();
    if (turn.y() == 0) {
        QTreeWidget::wheelEvent(event); // sideways: the columns
        return;
    }
    // Qt reports 120 units for one notch, and fine wheels or touchpads send less at a time. Three
    // turns of 50 add up to 150: one notch is sent and 30 is kept for the next event.
    wheel_turn_ += turn.y();
    const int notches = wheel_turn_ / 120;
    wheel_turn_ -= notches * 120;
    if (notches != 0) {
        // A positive turn is away from the person, which means up, while a positive amount asks
        // for rows further down; hence the minus sign.
        ask(scroll::rows, -notches * QApplication::wheelScrollLines());
    }
    // Accepted even when no full notch has been reached, so that the turn does not pass on to a
    // parent widget.
    event->accept();
}

void ListTree::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTreeWidget::scrollTo(index, hint);
    // The rows on show are the page the program read: they never move up or down.
    if (verticalScrollBar()->value() != 0) {
        // Only the vertical move is undone; a sideways scroll to the wanted column stays.
        verticalScrollBar()->setValue(0);
    }
}

// The one way out for scroll requests. The list does not move its rows itself: the handler is told
// how to scroll and how far, with positive amounts for down, a place from 0 to 100 for the thumb,
// and 0 for top and bottom. Without a handler the request is dropped.
void ListTree::ask(int how, int amount) {
    if (ask_) {
        ask_(how, amount);
    }
}

// --- Surface -------------------------------------------------------------------------------

Surface::Surface(const std::string& wallpaper, QWidget* parent)
    : QWidget(parent) {
    // The picture is rendered once into a pixmap that paintEvent repeats as tiles. With no name or
    // no file the pixmap stays null and the surface keeps its plain background.
    if (!wallpaper.empty()) {
        QString path = resource_file(wallpaper, {"pictures", "icons"});
        if (!path.isEmpty()) {
            QSvgRenderer renderer(path);
            QSize size = renderer.defaultSize();
            if (size.isEmpty()) {
                size = QSize(64, 64);
            }
            wallpaper_ = QPixmap(size);
            // A new pixmap holds undefined pixels, and the picture need not cover all of them.
            wallpaper_.fill(Qt::transparent);
            QPainter p(&wallpaper_);
            renderer.render(&p);
        }
    }
}

void Surface::paintEvent(QPaintEvent*) {
    if (!wallpaper_.isNull()) {
        QPainter p(this);
        p.drawTiledPixmap(rect(), wallpaper_);
    }
}

void Surface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Overlays are in no layout, so they are stretched over the surface by hand. This comes before
    // the `resized` callback, which thus finds them at the new size.
    for (QObject* child : children()) {
        if (auto* o = dynamic_cast<Overlay*>(child)) {
            o->setGeometry(rect());
        }
    }
    if (resized) {
        resized();
    }
}

Overlay::Overlay(WindowImpl* window, QWidget* surface)
    : QWidget(surface)
    , window_(window) {
    // The overlay lies over the window's controls, so clicks must pass through it, it must not
    // take the focus, and it must not paint a background that would hide them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(surface->rect());
}

void Overlay::paintEvent(QPaintEvent*) {
    if (window_->drawn.empty()) {
        return;
    }
    QPainter p(this);
    QColor back = parentWidget()->palette().color(QPalette::Window);
    for (const DrawnText& d : window_->drawn) {
        p.setFont(d.font);
        QFontMetrics m(d.font);
        // Positions are held in the window's own units and converted at each paint. Texts are
        // painted in list order, so a later one covers an earlier one where they overlap.
        QPoint at(window_->base.x_pixels(d.x), window_->base.y_pixels(d.y));
        QRect box(at, QSize(m.horizontalAdvance(d.text) + 2, m.height()));
        // Opaque, as window text is drawn: it stands out over what lies beneath.
        p.fillRect(box, back);
        p.setPen(d.colour);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, d.text);
    }
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics m(font());
    const QString caption = title();
    QRect text;
    if (!caption.isEmpty()) {
        const int inset = m.averageCharWidth();
        // The `&` only marks the underlined letter and takes no room, so it is left out of the
        // measured width. Without a caption the rectangle stays empty and the line below is
        // unbroken.
        text = QRect(inset, 0, m.horizontalAdvance(QString(caption).remove('&')) + 4, m.height());
    }
    // An etched line: the style's own group frame would keep a caption's height above it.
    p.save();
    // The caption's place is cut out of the clip so that the line does not run through it. The
    // clip must be lifted again before the caption is drawn, or the caption itself would be cut
    // away.
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(text)));
    // The top line runs through the middle of the caption: with a font height of 16 it is drawn 8
    // pixels down.
    qDrawShadeRect(&p, rect().adjusted(0, m.height() / 2, 0, 0), palette(), true, 1, 0);
    p.restore();
    if (!text.isEmpty()) {
        style()->drawItemText(&p, text, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                              isEnabled(), caption, QPalette::WindowText);
    }
}

ListHeader::ListHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent) {}

// Draws a column header whose label stands in by that column's indent. Columns without an entry in
// `indents`, or with 0, are drawn by the base class.
void ListHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    const int indent =
        logical >= 0 && logical < static_cast<int>(indents.size()) ? indents[logical] : 0;
    if (indent <= 0 || !rect.isValid()) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logical);
    opt.rect = rect;
    // Section and label are drawn separately so that only the label moves while the background
    // still fills the whole rectangle.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QStyleOptionHeader label = opt;
    label.rect =
        style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this).adjusted(indent, 0, 0, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
}

QSize ListHeader::sectionSizeFromContents(int logical) const {
    QSize size = QHeaderView::sectionSizeFromContents(logical);
    if (logical >= 0 && logical < static_cast<int>(indents.size())) {
        // Added to the wanted width so that a column sized to its contents has room for the
        // shifted label.
        size.rwidth() += indents[logical];
    }
    return size;
}

// A column past the end of `indents` has no indent, so the vector may be shorter than the number
// of columns.
int CellIndents::indent(int column) const {
    return column >= 0 && column < static_cast<int>(indents.size()) ? indents[column] : 0;
}

void CellIndents::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    const int by = indent(index.column());
    if (by <= 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QWidget* widget = o.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The cell's background, focus and icon as usual; its text then stands in by the indent.
    const QString text = o.text;
    o.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
    // The text is put back before the style is asked for the text's rectangle, which can depend on
    // it.
    o.text = text;
    // The same inset that Qt's styles commonly leave beside item text, so indented cells line up
    // with cells drawn the usual way.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &o, widget)
                  .adjusted(margin, 0, -margin, 0);
    // The indent is taken from the side the text leans on. With an indent of 8, left-aligned text
    // starts 8 pixels further right and right-aligned text ends 8 pixels earlier; centred text
    // stays where it is.
    if (o.displayAlignment & Qt::AlignRight) {
        r.setRight(r.right() - by);
    } else if (!(o.displayAlignment & Qt::AlignHCenter)) {
        r.setLeft(r.left() + by);
    }
    const QPalette::ColorGroup group = !(o.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (o.state & QStyle::State_Active) ? QPalette::Normal
                                                                          : QPalette::Inactive;
    painter->save();
    painter->setFont(o.font);
    painter->setPen(o.palette.color(
        group, (o.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(r, static_cast<int>(o.displayAlignment),
                      o.fontMetrics.elidedText(text, o.textElideMode, r.width()));
    painter->restore();
}

QSize CellIndents::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += indent(index.column());
    return size;
}

// A spin box whose value is an index into `choices_`. The value -1 stands for a text that is no
// choice, kept in `other_`. Three choices give the range -1 to 2.
ChoiceSpin::ChoiceSpin(std::vector<std::string> choices, QWidget* parent)
    : QSpinBox(parent)
    , choices_(std::move(choices)) {
    // The range must be set before the value, since the default minimum of 0 would turn -1 into 0.
    setRange(-1, std::max(0, static_cast<int>(choices_.size()) - 1));
    setWrapping(false);
    setValue(-1);
}

// Shows the program's text. The match is exact, including case, and the first of equal choices
// wins; anything else is kept word for word in `other_`.
void ChoiceSpin::show_text(const std::string& text) {
    int index = -1;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        if (choices_[i] == text) {
            index = static_cast<int>(i);
            break;
        }
    }
    // Set before setValue, because textFromValue reads `other_` when the value is -1.
    other_ = index < 0 ? QString::fromStdString(text) : QString();
    setValue(index);
    // An unchanged value leaves the old text standing.
    lineEdit()->setText(textFromValue(value()));
}

// The counterpart of show_text: gives back the choice at the current index, or the kept text when
// the index names none.
std::string ChoiceSpin::held() const {
    int n = value();
    if (n >= 0 && n < static_cast<int>(choices_.size())) {
        return choices_[static_cast<std::size_t>(n)];
    }
    return other_.toStdString();
}

void ChoiceSpin::stepBy(int steps) {
    // From a text that is no choice, either way leads to the first choice.
    if (value() < 0) {
        setValue(0);
        return;
    }
    // The lower limit of 0 keeps the arrows from stepping back to -1; setValue itself holds the
    // upper end at the last choice.
    setValue(std::max(0, value() + steps));
}

QAbstractSpinBox::StepEnabled ChoiceSpin::stepEnabled() const {
    if (choices_.empty()) {
        return StepNone;
    }
    if (value() < 0) {
        // Both arrows work from a text that is no choice, since stepBy goes to the first choice
        // either way.
        return StepUpEnabled | StepDownEnabled;
    }
    StepEnabled e = StepNone;
    if (value() > 0) {
        e |= StepDownEnabled;
    }
    if (value() < maximum()) {
        e |= StepUpEnabled;
    }
    return e;
}

QString ChoiceSpin::textFromValue(int value) const {
    if (value >= 0 && value < static_cast<int>(choices_.size())) {
        return QString::fromStdString(choices_[value]);
    }
    return other_;
}

// Turns typed text into an index, ignoring case and outer blanks. Unlike show_text, this lets
// "weekly" find a choice "Weekly".
int ChoiceSpin::valueFromText(const QString& text) const {
    if (text.trimmed().isEmpty()) {
        // Clearing the box blanks the field.
        other_.clear();
        return -1;
    }
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        if (QString::fromStdString(choices_[i]).compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    // Text that matches nothing keeps the current value, so a kept text at -1 is not lost.
    return value();
}

// Judges the text at each keystroke. With the choices "Weekly" and "Monthly", "we" is Intermediate
// and typing goes on, "WEEKLY" is Acceptable, and "x" is Invalid, so the key is refused.
QValidator::State ChoiceSpin::validate(QString& text, int&) const {
    if (text.trimmed().isEmpty()) {
        return QValidator::Acceptable;
    }
    // A text the program has put there is no choice, yet it has to be allowed to stand.
    if (value() < 0 && text == other_) {
        return QValidator::Acceptable;
    }
    for (const auto& c : choices_) {
        QString choice = QString::fromStdString(c);
        if (choice.compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
            return QValidator::Acceptable;
        }
        if (choice.startsWith(text.trimmed(), Qt::CaseInsensitive)) {
            return QValidator::Intermediate;
        }
    }
    return QValidator::Invalid;
}

void DropBox::showPopup() {
    // The base class must open the list first: it decides the popup's height and whether it goes
    // above or below. Only the left edge and width are then replaced, to match the box.
    QComboBox::showPopup();
    QWidget* popup = view() ? view()->window() : nullptr;
    if (popup == nullptr || popup == window()) {
        return;
    }
    popup->setGeometry(
        QRect(QPoint(mapToGlobal(QPoint(0, 0)).x(), popup->y()), QSize(width(), popup->height())));
}

namespace {

// UTF-8 bytes of the character that ends at `end` in `text`, and where it starts.
int bytes_before(const QString& text, int end, int& start) {
    // `end` must be at least 1. A character outside the basic plane takes two UTF-16 units and 4
    // bytes in UTF-8; both units are counted together so that a pair is never split.
    start = end - 1;
    const char16_t c = text.at(start).unicode();
    if (QChar::isLowSurrogate(c) && start > 0 && text.at(start - 1).isHighSurrogate()) {
        --start;
        return 4;
    }
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

int utf8_size(const QString& text) {
    return static_cast<int>(text.toUtf8().size());
}

// The start of the run of characters ending at `end` whose removal brings `excess` bytes
// down to nothing (or `floor`, when that is not enough).
int take_back(const QString& text, int end, int floor, int& excess) {
    int at = end;
    // Whole characters are taken, so `excess` can end below zero: removing a 3-byte character for
    // an excess of 1 leaves -2.
    while (excess > 0 && at > floor) {
        int start = 0;
        excess -= bytes_before(text, at, start);
        at = start;
    }
    return at;
}

} // namespace

// Shortens `text` to at most `bytes` bytes of UTF-8, removing first what stands just before the
// cursor, where typing or pasting has put it. With a limit of 5, "abcdefg" and the cursor at 4
// become "abefg" with the cursor at 2.
QString fit_bytes(const QString& text, int& cursor, int bytes) {
    int excess = utf8_size(text) - bytes;
    if (excess <= 0) {
        return text;
    }
    QString fitted = text;
    cursor = std::clamp(cursor, 0, static_cast<int>(fitted.size()));
    const int from = take_back(fitted, cursor, 0, excess);
    fitted.remove(from, cursor - from);
    cursor = from;
    // Too little stood before the cursor, so the rest comes off the end. With a limit of 5,
    // "abcdefg" and the cursor at 1 lose "a" and then "g".
    if (excess > 0) {
        fitted.truncate(take_back(fitted, static_cast<int>(fitted.size()), cursor, excess));
    }
    return fitted;
}

// Keeps what is typed or pasted into `edit` within `bytes` bytes of UTF-8 by taking back the end
// of the new text. With a limit of 10 and 8 bytes present, pasting "12345" leaves only "12" of it.
void limit_bytes(QPlainTextEdit* edit, int bytes) {
    QTextDocument* document = edit->document();
    QObject::connect(document, &QTextDocument::contentsChange, edit,
                     [edit, bytes](int position, int, int added) {
                         const QString text = edit->toPlainText();
                         int excess = utf8_size(text) - bytes;
                         // The removal below raises this signal again, with nothing added, and
                         // that call ends here.
                         if (excess <= 0 || added <= 0) {
                             return;
                         }
                         // The document counts a closing paragraph mark that the plain text lacks,
                         // so the reported end can lie past the text.
                         const int end = std::min(position + added, static_cast<int>(text.size()));
                         // `position` is the floor: text that stood there before this change is
                         // not touched.
                         const int from = take_back(text, end, position, excess);
                         QTextCursor cursor(edit->document());
                         cursor.setPosition(from);
                         cursor.setPosition(end, QTextCursor::KeepAnchor);
                         cursor.removeSelectedText();
                     });
}

PictureLabel::PictureLabel(const std::string& resource, QWidget* parent)
    : QLabel(parent)
    , resource_(resource) {}

// QLabel's own painting is not called, so a text or frame set on the label would not show.
void PictureLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    render_picture(p, resource_, rect());
}

FrameArea::FrameArea(const std::string& background)
    : background_(background) {
    setBackground(QColor(0x80, 0x80, 0x80));
}

void FrameArea::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    if (background_.empty()) {
        return;
    }
    // A scroll area's contents are painted on its viewport, not on the widget itself. The base
    // class has already filled the grey background.
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    QRectF area = viewport()->rect();
    // The picture gets 60 percent of the area, up to 520x300. An area of 1000x400 gives a box of
    // 520x240, centred, and render_picture then fits the picture into it.
    QSizeF size(std::min(area.width() * 0.6, 520.0), std::min(area.height() * 0.6, 300.0));
    render_picture(p, background_,
                   QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size));
}

} // namespace platform::ui::detail
