#include "reports/report_browse.h"

#include <utility>

namespace halvorin::reports {

namespace ui = platform::ui;

ui::ColumnDesc left_column(std::string header, int width, std::string picture) {
    return ui::column(std::move(header), width, std::move(picture)).indent_(2, 2);
}

ui::ColumnDesc right_column(std::string header, int width, std::string picture) {
    return ui::column(std::move(header), width, std::move(picture))
        .align_(ui::Align::centre, ui::Align::right)
        .indent_(2, 2);
}

ui::ControlDesc browse_list(std::vector<ui::ColumnDesc> columns) {
    return ui::list(std::move(columns)).hint_("Browsing Records");
}

ui::ControlDesc print_report_button(std::string text) {
    return ui::button(std::move(text))
        .icon_("PRINT.ICO")
        .hint_("Left click to print completed query");
}

maintenance::QueryBrowseSetup report_browse_setup(std::string procedure, std::string listing,
                                                  const ReportBrowseControls& controls) {
    maintenance::QueryBrowseSetup setup;
    setup.procedure = std::move(procedure);
    setup.listing = std::move(listing);
    setup.list.list = controls.list;
    setup.list.sheet = controls.sheet;
    setup.list.buttons.query = controls.query_button;
    setup.list.buttons.print = controls.print_button;
    setup.list.help_button = controls.help_button;
    setup.list.query.family = setup.procedure;
    setup.close_button = controls.close_button;
    return setup;
}

} // namespace halvorin::reports
