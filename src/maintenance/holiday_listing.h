#pragma once
// The holiday listing: every holiday of the file in date order, one line each, through the
// print preview. It takes no filter, whatever the browse that runs it shows.
//
//     maintenance::printholidays(); // on the calling thread, until its windows close

#include "platform/report/layout.h"
#include "platform/report/page.h"

#include <functional>

namespace halvorin::maintenance {

inline constexpr const char* holiday_listing_title = "Report the Holiday File";

// The report procedure. PendingResponse: 1 shown in the preview, 2 cancelled or nothing
// to list.
void printholidays();

platform::report::Layout holiday_listing_layout();

// Tests: sees the finished listing just before its preview opens.
using HolidayListingObserver = std::function<void(const platform::report::Document&)>;
void set_holiday_listing_observer(HolidayListingObserver observer);

} // namespace halvorin::maintenance
