/*
 * Paints finished pages in layout units and sends them to an image, a PDF or a printer. All three
 * routes go through the same page painter, which scales thousandths of an inch to the device's
 * resolution and hands each item to the drawing helper for its kind. Fonts and line spacing come
 * from the same functions that measure text. The PDF and printer routes share a loop over pages
 * and turn failures into a status with a message.
 */
#include "platform/report/render.h"

#include "platform/report/fonts.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace platform::report {
namespace {

// Thin rules: a hundredth of an inch, never thinner than a device pixel.
constexpr double rule_width = 10.0;
// Side of a check box's square.
constexpr int check_side = 125;

QString qstring(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

int horizontal_flags(Align align) {
    switch (align) {
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

void draw_text(QPainter& painter, const PageItem& item) {
    QString text = qstring(item.text);
    if (text.isEmpty())
        return;
    painter.setFont(qt_font(item.font));
    const Rect& r = item.rect;
    const int spacing = line_spacing(item.font);
    // With no width there is nothing to align within, so the text starts at x whatever its
    // alignment; the huge rectangle only gives it room.
    if (r.width <= 0) {
        // Sized by its text: nothing to clip to.
        painter.drawText(QRectF(r.x, r.y, 1e6, std::max(r.height, spacing)),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         text);
        return;
    }
    // Cut at the sides; a box lower than the line keeps the descenders.
    QRectF box(r.x, r.y, r.width, std::max(r.height, spacing));
    painter.save();
    // Intersecting keeps any clip the caller has already set, and the save and restore confine
    // this one to the item.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawText(box, horizontal_flags(item.align) | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}

void draw_text_box(QPainter& painter, const PageItem& item) {
    if (item.lines.empty())
        return;
    painter.setFont(qt_font(item.font));
    const Rect& r = item.rect;
    const int spacing = line_spacing(item.font);
    painter.save();
    if (r.width > 0 && r.height > 0)
        painter.setClipRect(QRectF(r.x, r.y, r.width, r.height), Qt::IntersectClip);
    double width = r.width > 0 ? r.width : 1e6;
    // The lines were already broken, so each is drawn as a single line at a multiple of the
    // spacing and is not wrapped again.
    for (std::size_t i = 0; i < item.lines.size(); ++i) {
        QRectF line_box(r.x, r.y + double(i) * spacing, width, spacing);
        painter.drawText(line_box,
                         horizontal_flags(item.align) | Qt::AlignTop | Qt::TextSingleLine |
                             Qt::TextDontClip,
                         qstring(item.lines[i]));
    }
    painter.restore();
}

void draw_check_box(QPainter& painter, const PageItem& item) {
    const Rect& r = item.rect;
    // The square shrinks to fit a low rectangle and is centred in a tall one: a height of 100
    // gives a side of 100, a height of 200 keeps 125 and moves it down by 37.5.
    int side = r.height > 0 ? std::min(check_side, r.height) : check_side;
    double top = r.y + (r.height > side ? (r.height - side) / 2.0 : 0.0);
    QRectF square(r.x, top, side, side);
    painter.drawRect(square);
    if (item.checked) {
        // The cross is inset by a fifth of the side, 25 units for a side of 125.
        QRectF inner = square.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomLeft());
    }
    if (!item.text.empty()) {
        // The label is drawn as ordinary text from a copy that keeps the font and alignment. It
        // begins half a side past the square, 187 units from the left for a side of 125, and is
        // centred on the square's middle. A rectangle without width leaves the label unclipped.
        PageItem label = item;
        int spacing = line_spacing(item.font);
        label.rect.x = r.x + side + side / 2;
        label.rect.width = r.width > 0 ? std::max(0, r.width - side - side / 2) : 0;
        label.rect.y = int(std::lround(top + side / 2.0 - spacing / 2.0));
        label.rect.height = spacing;
        draw_text(painter, label);
    }
}

// Expects a painter already begun on the device and 1 <= first <= last <= page count. Beginning
// opens the first sheet, so a new page is requested only from the second one on. A refusal stops
// the loop with the later pages unpainted.
bool paint_pages(QPainter& painter, QPagedPaintDevice& device, const Document& document, int first,
                 int last) {
    const double dpi = device.logicalDpiX();
    for (int n = first; n <= last; ++n) {
        if (n > first && !device.newPage())
            return false;
        paint_page(painter, document.pages[std::size_t(n - 1)], dpi);
    }
    return true;
}

QPageSize page_size(Size paper) {
    return QPageSize(QSizeF(paper.width / 1000.0, paper.height / 1000.0), QPageSize::Inch);
}

} // namespace

void paint_page(QPainter& painter, const Page& page, double dots_per_inch) {
    const double scale = dots_per_inch / 1000.0;
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black);
    // The pen width is in layout units, so one device pixel is 1 / scale. At 96 dpi that is about
    // 10.4 units and wins over the 10 of the rule; at 1200 dpi the rule's 10 units make 12 pixels.
    pen.setWidthF(std::max(rule_width, scale > 0 ? 1.0 / scale : rule_width));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    for (const PageItem& item : page.items) {
        const Rect& r = item.rect;
        switch (item.kind) {
        case ItemKind::Text:
        case ItemKind::Field:
        case ItemKind::Variable:
        case ItemKind::PageNumber:
            draw_text(painter, item);
            break;
        case ItemKind::TextBox:
            draw_text_box(painter, item);
            break;
        case ItemKind::Box:
            // Normalizing turns a negative width or height into the same rectangle measured from
            // its top left corner.
            painter.drawRect(QRectF(r.x, r.y, r.width, r.height).normalized());
            break;
        case ItemKind::Line:
            painter.drawLine(QPointF(r.x, r.y), QPointF(r.x + r.width, r.y + r.height));
            break;
        case ItemKind::CheckBox:
            draw_check_box(painter, item);
            break;
        }
    }
    painter.restore();
}

QImage render_image(const Page& page, Size paper, double zoom_percent, double screen_dpi) {
    // The lower limits keep a tiny or zero zoom from giving an empty image. Letter paper at 100
    // percent and 96 dpi gives 816 by 1056 pixels.
    const double dpi = std::max(1.0, screen_dpi * zoom_percent / 100.0);
    const int width = std::max(1, int(std::ceil(paper.width * dpi / 1000.0)));
    const int height = std::max(1, int(std::ceil(paper.height * dpi / 1000.0)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // A new QImage has undefined pixels, so it must be filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    paint_page(painter, page, dpi);
    painter.end();
    return image;
}

Status write_pdf(const Document& document, const QString& path) {
    if (document.pages.empty())
        return {false, "There are no pages to write."};
    // QSaveFile writes to a temporary file and replaces the target only on commit, so the early
    // returns below leave an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false,
                "Cannot write \"" + path.toStdString() + "\": " + file.errorString().toStdString()};
    {
        // The inner block destroys the painter and then the writer before the commit, so neither
        // still uses the file at that point.
        QPdfWriter writer(&file);
        writer.setTitle(qstring(document.title));
        writer.setCreator(QStringLiteral("Halvorin"));
        writer.setResolution(1200);
        writer.setPageSize(page_size(document.paper));
        // Without margins the painter's origin is the sheet's corner, which the item positions are
        // measured from.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return {false, "Cannot write \"" + path.toStdString() + "\"."};
        }
        bool ok = paint_pages(painter, writer, document, 1, int(document.pages.size()));
        painter.end();
        if (!ok) {
            file.cancelWriting();
            return {false, "Cannot write \"" + path.toStdString() + "\"."};
        }
    }
    if (!file.commit())
        return {false,
                "Cannot write \"" + path.toStdString() + "\": " + file.errorString().toStdString()};
    return {};
}

Status print(const Document& document, QPrinter& printer, int first, int last) {
    const int count = int(document.pages.size());
    if (count == 0)
        return {false, "There are no pages to print."};
    // A last page past the end is cut to the count. Of 5 pages, first 4 and last 0 print pages 4
    // and 5, while first 6 is refused.
    if (last <= 0 || last > count)
        last = count;
    first = std::max(1, first);
    if (first > last)
        return {false, "There are no pages in that range."};
    // The title and page setup are set before the painter begins, because beginning starts the
    // print job.
    printer.setDocName(qstring(document.title));
    printer.setPageSize(page_size(document.paper));
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return {false, "The printer could not be started."};
    bool ok = paint_pages(painter, printer, document, first, last);
    painter.end();
    // Pages sent before the failure may already be printed, unlike the PDF route, which discards a
    // partial result.
    if (!ok)
        return {false, "The printer stopped before the last page."};
    return {};
}

} // namespace platform::report
