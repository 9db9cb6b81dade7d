#pragma once
// A browse window's list and what comes with it (its view, query, companion and resizer),
// built from a description of what it lists:
//
//     BrowseSetup setup;                        // columns, orders, buttons, query ...
//     BrowseParts<> parts(window, description, file, setup);
//     MyBrowse browse(window, parts.companion, parts.resizer);
//     browse.run();
//
// The parts live as long as the BrowseParts; the window and the file must outlive it.

#include "platform/classlib/example_query.h"
#include "platform/classlib/list_browser.h"
#include "platform/classlib/list_browser_companion.h"
#include "platform/classlib/seekers.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/classlib/window_resizer.h"
#include "platform/db/file.h"
#include "platform/ui/description.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::classlib {

struct BrowseSetup {
    struct Column {
        std::string field;
        std::string header = {}; // blank: the field's own
        std::string picture = {};
    };
    struct Order {
        views::Order order;
        // A character typed in the list moves to the first row whose `locator` begins with it.
        std::string locator = {};
        // The thumb is placed by a text thumb scale over `thumb` (blank: no thumb scale).
        std::string thumb = {};
        TextThumbScale::Alphabet alphabet = TextThumbScale::Alphabet::letters;
        // Another seeker or thumb scale than those.
        std::function<std::unique_ptr<ListSeeker>()> seeker = {};
        std::function<std::unique_ptr<ThumbScale>()> scale = {};
    };
    struct Query {
        std::string family;             // where the saved queries go; blank: no query
        std::vector<QueryField> fields; // none: the columns'
    };

    int list = 0;
    std::vector<Column> columns;
    std::vector<std::string> icons; // row icon 1 first
    std::vector<Order> orders;      // in tab order
    std::string filter;             // the browse's own
    int sheet = 0;                  // the sheet whose tab chooses the order
    BrowseButtons buttons;
    int help_button = 0; // pressed by the toolbar's help; 0 shows the window's help topic
    Query query;
};

// Sets `list` (and `query`, when the setup has one) up as `setup` describes.
void set_up_browse(ListBrowser& list, ExampleQuery& query, const BrowseSetup& setup);

// `List` is ListBrowser or a class built like it.
template <class List = ListBrowser>
class BrowseParts {
public:
    BrowseParts(ui::Window& window, const ui::WindowDesc& description, db::File& file,
                const BrowseSetup& setup)
        : view(file)
        , list(window, setup.list, file, view)
        , companion(list, setup.help_button)
        , resizer(description) {
        set_up_browse(list, query, setup);
    }

    views::View view;
    List list;
    ExampleQuery query;
    ListBrowserCompanion companion;
    WindowResizer resizer;
};

} // namespace platform::classlib
