/*
 * Turns the description of a browse into calls on its list and query. Columns, icons, orders,
 * filter, sheet and buttons go to the list first. The query comes last, as it may take its fields
 * from the columns already added.
 */
#include "platform/classlib/browse_setup.h"

#include "platform/classlib/window_controller_context.h"

#include <utility>

namespace platform::classlib {

void set_up_browse(ListBrowser& list, ExampleQuery& query, const BrowseSetup& setup) {
    for (const BrowseSetup::Column& c : setup.columns) {
        list.add_column(c.field, c.header, c.picture);
    }
    if (!setup.icons.empty()) {
        list.set_icons(setup.icons);
    }
    for (const BrowseSetup::Order& o : setup.orders) {
        std::unique_ptr<ListSeeker> seeker;
        // A factory wins over the plain field name; with neither, the pointer stays null and the
        // order is added without a seeker. The thumb scale is chosen the same way.
        if (o.seeker) {
            seeker = o.seeker();
        } else if (!o.locator.empty()) {
            seeker = std::make_unique<FirstCharSeeker>(o.locator);
        }
        std::unique_ptr<ThumbScale> scale;
        if (o.scale) {
            scale = o.scale();
        } else if (!o.thumb.empty()) {
            scale = std::make_unique<TextThumbScale>(o.thumb, o.alphabet);
        }
        list.add_order(o.order, std::move(seeker), std::move(scale));
    }
    if (!setup.filter.empty()) {
        list.set_filter(setup.filter);
    }
    list.set_sheet(setup.sheet);
    list.set_buttons(setup.buttons);
    if (setup.query.family.empty()) {
        return;
    }
    query.set_up(setup.query.family, frame_context().settings, true, "QkQBE.ico", "QkLoad.ico");
    if (setup.query.fields.empty()) {
        list.query_fields_from_columns(query);
    }
    for (const QueryField& f : setup.query.fields) {
        query.add_field(f.expression, f.title, f.picture);
    }
    list.set_query(&query);
}

} // namespace platform::classlib
