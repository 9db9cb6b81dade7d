#pragma once
// What the maintenance browses share: a window whose list and resizer are its companions,
// "Close" closing cancelled and a first field (the list, unless the browse names another).
//
//     run_record_browse<MyBrowse>(description, file, setup, more...);
//     // builds MyBrowse(window, parts, more...), runs it on the calling thread and closes it

#include "platform/classlib/browse_setup.h"
#include "platform/classlib/file_relations.h"
#include "platform/classlib/window_controller.h"
#include "platform/db/file.h"
#include "platform/ui/description.h"
#include "platform/ui/window.h"

#include <string>
#include <utility>

namespace halvorin::maintenance {

class RecordBrowse : public platform::classlib::WindowController {
public:
    struct Controls {
        int first_field = 0;
        int close_button = 0;
    };

    RecordBrowse(platform::ui::Window& window, std::string procedure,
                 platform::classlib::FileRelations& file, platform::classlib::BrowseParts<>& parts,
                 Controls controls);

    platform::classlib::Level setup() override;

protected:
    platform::classlib::ListBrowser& browser() { return parts_.list; }

private:
    platform::classlib::FileRelations& file_;
    platform::classlib::BrowseParts<>& parts_;
    Controls controls_;
};

template <class Browse, class... More>
void run_record_browse(const platform::ui::WindowDesc& description, platform::db::File& file,
                       const platform::classlib::BrowseSetup& setup, More&&... more) {
    platform::ui::Window window(description);
    platform::classlib::BrowseParts<> parts(window, description, file, setup);
    Browse browse(window, parts, std::forward<More>(more)...);
    browse.run();
}

} // namespace halvorin::maintenance
