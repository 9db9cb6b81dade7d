#pragma once
// The reports a query browse's print button runs over the filter it hands over (the post
// cards, the user-selected report and the file listings): a filter that cannot be evaluated
// stops the report before its first record with a message, and nothing is printed, never
// the unfiltered file.

#include "platform/classlib/previewed_report.h"

#include <string>
#include <string_view>

namespace halvorin::reports {

// The message such a report stops with.
inline constexpr std::string_view listing_filter_caption = "View Open Error";
std::string listing_filter_error_text(std::string_view reason);

class FilteredReport : public platform::classlib::PreviewedReport {
public:
    using PreviewedReport::PreviewedReport;

    platform::classlib::Level read_next() override;
};

} // namespace halvorin::reports
