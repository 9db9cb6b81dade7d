/*
 * Runs a listing report over one file in key order, selecting by a filter text that may use the
 * shell's global names. A filter that does not compile ends the run at the first read, with a
 * message and a cancelled response, instead of printing an unfiltered list.
 */
#include "reports/filtered_report.h"

#include "platform/classlib/thumb_scale.h"
#include "platform/ui/dialogs.h"
#include "shell/globals.h"

#include <memory>
#include <utility>

namespace halvorin::reports {

namespace cl = platform::classlib;

std::string listing_filter_error_text(std::string_view reason) {
    return "Error: (" + std::string(reason) +
           ") attempting to open the current VIEW. Nothing was printed.";
}

FilteredReport::FilteredReport(platform::ui::Window& window, std::string procedure,
                               cl::FileRelations& relations, int key, const char* step_field,
                               platform::report::Layout layout, std::string filter,
                               const Observer* observer)
    : PreviewedReport(window, std::move(procedure), relations, key,
                      std::make_unique<cl::TextThumbScale>(
                          step_field, cl::TextThumbScale::Alphabet::letters_and_digits),
                      std::move(layout)) {
    // The global names go in before the filter, whose text may refer to them.
    bind(&shell::global_names());
    set_filter(std::move(filter));
    observe(observer);
}

cl::Level FilteredReport::read_next() {
    // The count of 0 limits this test to the time before any record is delivered.
    if (pass().records_delivered() == 0 && !pass().filter_status().ok) {
        // The text is copied before the pass is finished, so the message does not depend on what
        // finish leaves in the status.
        const std::string reason = pass().filter_status().error_text;
        pass().finish();
        platform::ui::message(listing_filter_error_text(reason), listing_filter_caption,
                              platform::ui::Icon::exclamation);
        close_with(cl::responses::cancelled);
        return cl::Level::notice;
    }
    return PreviewedReport::read_next();
}

} // namespace halvorin::reports
