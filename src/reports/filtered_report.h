#pragma once
// The reports a query browse's print button runs over the filter it hands over (the post
// cards, the user-selected report and the file listings): a filter that cannot be evaluated
// stops the report before its first record with a message, and nothing is printed, never
// the unfiltered file.

#include "platform/classlib/previewed_report.h"
#include "platform/classlib/report_controller.h"
#include "platform/ui/window.h"

#include <string>
#include <string_view>
#include <utility>

namespace halvorin::reports {

// The message such a report stops with.
inline constexpr std::string_view listing_filter_caption = "View Open Error";
std::string listing_filter_error_text(std::string_view reason);

class FilteredReport : public platform::classlib::PreviewedReport {
public:
    // Prints the records of `relations`' primary file that `filter` selects, in `key`'s
    // order, the progress stepped by `step_field`'s text, the global names bound for the
    // filter. Tests: `*observer`, when set, sees each finished document.
    FilteredReport(platform::ui::Window& window, std::string procedure,
                   platform::classlib::FileRelations& relations, int key, const char* step_field,
                   platform::report::Layout layout, std::string filter, const Observer* observer);

    platform::classlib::Level read_next() override;
};

// Builds `Report` over a progress window, from the window and `args`, and runs it on the
// calling thread.
template <class Report, class... Args>
void run_in_progress_window(Args&&... args) {
    platform::ui::Window window(platform::classlib::progress_window());
    Report report(window, std::forward<Args>(args)...);
    report.run();
}

} // namespace halvorin::reports
