#pragma once
// The query browses whose print button runs a report over their filter (the post cards',
// the user-selected report's and the setups listing's): their list columns, their print
// button and the part of their set-up that hands the filter over. Where the controls stand
// and what the buttons say is each browse's own.
//
//     auto setup = report_browse_setup("usersel", "prtselday",
//                                      {list, sheet, query_button, print_button, help_button,
//                                       close_button});
//     setup.list.columns = ...; // then what is the browse's own

#include "maintenance/query_browse.h"
#include "platform/ui/description.h"

#include <string>
#include <vector>

namespace halvorin::reports {

// A list column of texts.
platform::ui::ColumnDesc left_column(std::string header, int width, std::string picture);
// A list column of dates, times or numbers: right-aligned under a centred header.
platform::ui::ColumnDesc right_column(std::string header, int width, std::string picture);

// The list of the browse's rows, over `columns`.
platform::ui::ControlDesc browse_list(std::vector<platform::ui::ColumnDesc> columns);

// The button that prints what the completed query selects.
platform::ui::ControlDesc print_report_button(std::string text);

// The browse's controls that its set-up names, in this order.
struct ReportBrowseControls {
    int list;
    int sheet;
    int query_button;
    int print_button;
    int help_button; // pressed by the toolbar's help
    int close_button;
};

// The set-up that lists in `controls.list`, queries and prints: its print button runs
// `listing` (as registered with maintenance::set_listing) over the browse's filter.
maintenance::QueryBrowseSetup report_browse_setup(std::string procedure, std::string listing,
                                                  const ReportBrowseControls& controls);

} // namespace halvorin::reports
