#include "reports/filtered_report.h"

#include "platform/ui/dialogs.h"

namespace halvorin::reports {

namespace cl = platform::classlib;

std::string listing_filter_error_text(std::string_view reason) {
    return "Error: (" + std::string(reason) +
           ") attempting to open the current VIEW. Nothing was printed.";
}

cl::Level FilteredReport::read_next() {
    if (pass().records_delivered() == 0 && !pass().filter_status().ok) {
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
