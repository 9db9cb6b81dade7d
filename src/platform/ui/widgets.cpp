// Widgets the layer paints itself: surfaces, drawn text, pictures, the frame's background.

#include "platform/ui/detail/widgets.h"

#include "platform/ui/application.h"
#include "platform/ui/detail/window_impl.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <qdrawutil.h>

namespace platform::ui::detail {

namespace {
QString picture_path(const std::string& resource) {
    QString name = QString::fromStdString(resource);
    if (name.startsWith('~')) {
        name.remove(0, 1);
    }
    name = name.toLower();
    int dot = name.lastIndexOf('.');
    if (dot > 0) {
        name.truncate(dot);
    }
    for (const char* folder : {"pictures", "icons"}) {
        QString path =
            QStringLiteral(":/halvorin/%1/%2.svg").arg(QString::fromLatin1(folder), name);
        if (QFile::exists(path)) {
            return path;
        }
    }
    return {};
}
} // namespace

void render_picture(QPainter& painter, const std::string& resource, const QRectF& target) {
    QString path = picture_path(resource);
    if (path.isEmpty()) {
        return;
    }
    QSvgRenderer renderer(path);
    QSizeF natural = renderer.defaultSize();
    QRectF r = target;
    if (natural.width() > 0 && natural.height() > 0) {
        QSizeF fitted = natural.scaled(target.size(), Qt::KeepAspectRatio);
        r = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    renderer.render(&painter, r);
}

Surface::Surface(const std::string& wallpaper, QWidget* parent)
    : QWidget(parent) {
    if (!wallpaper.empty()) {
        QString path = picture_path(wallpaper);
        if (!path.isEmpty()) {
            QSvgRenderer renderer(path);
            QSize size = renderer.defaultSize();
            if (size.isEmpty()) {
                size = QSize(64, 64);
            }
            wallpaper_ = QPixmap(size);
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
        text = QRect(inset, 0, m.horizontalAdvance(QString(caption).remove('&')) + 4, m.height());
    }
    // An etched line: the style's own group frame would keep a caption's height above it.
    p.save();
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(text)));
    qDrawShadeRect(&p, rect().adjusted(0, m.height() / 2, 0, 0), palette(), true, 1, 0);
    p.restore();
    if (!text.isEmpty()) {
        style()->drawItemText(&p, text, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                              isEnabled(), caption, QPalette::WindowText);
    }
}

ListHeader::ListHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent) {}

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
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QStyleOptionHeader label = opt;
    label.rect =
        style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this).adjusted(indent, 0, 0, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
}

QSize ListHeader::sectionSizeFromContents(int logical) const {
    QSize size = QHeaderView::sectionSizeFromContents(logical);
    if (logical >= 0 && logical < static_cast<int>(indents.size())) {
        size.rwidth() += indents[logical];
    }
    return size;
}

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
    o.text = text;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &o, widget)
                  .adjusted(margin, 0, -margin, 0);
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

ChoiceSpin::ChoiceSpin(std::vector<std::string> choices, QWidget* parent)
    : QSpinBox(parent)
    , choices_(std::move(choices)) {
    setRange(0, std::max(0, static_cast<int>(choices_.size()) - 1));
    setWrapping(false);
}

QString ChoiceSpin::textFromValue(int value) const {
    if (value >= 0 && value < static_cast<int>(choices_.size())) {
        return QString::fromStdString(choices_[value]);
    }
    return {};
}

int ChoiceSpin::valueFromText(const QString& text) const {
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        if (QString::fromStdString(choices_[i]).compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return value();
}

QValidator::State ChoiceSpin::validate(QString& text, int&) const {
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

PictureLabel::PictureLabel(const std::string& resource, QWidget* parent)
    : QLabel(parent)
    , resource_(resource) {}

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
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    QRectF area = viewport()->rect();
    QSizeF size(std::min(area.width() * 0.6, 520.0), std::min(area.height() * 0.6, 300.0));
    render_picture(p, background_,
                   QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size));
}

} // namespace platform::ui::detail
