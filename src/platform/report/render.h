#pragma once
// Painting finished pages: on any QPainter (the preview), to a PDF file, to a printer, or to
// an image at a zoom.

#include "platform/report/page.h"

#include <QImage>
#include <QString>
#include <string>

class QPainter;
class QPrinter;

namespace platform::report {

struct Status {
    bool ok = true;
    std::string message; // for the operator when !ok

    explicit operator bool() const { return ok; }
};

// Paints `page` with the sheet's top left corner at the painter's origin, at `dots_per_inch`
// device pixels per inch. The painter's state is left as it was.
void paint_page(QPainter& painter, const Page& page, double dots_per_inch);

// The whole sheet on white, at `zoom_percent` of its size on a screen of `screen_dpi`.
QImage render_image(const Page& page, Size paper, double zoom_percent, double screen_dpi = 96);

// Writes every page to a PDF file titled with the job title. The file appears complete or
// not at all; a document without pages is refused.
Status write_pdf(const Document& document, const QString& path);

// Prints pages first..last (from 1; 0 for last means through the end) on `printer`, whose
// paper is set to the document's and whose page is used from the sheet's corner.
Status print(const Document& document, QPrinter& printer, int first = 1, int last = 0);

} // namespace platform::report
