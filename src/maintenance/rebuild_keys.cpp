#include "maintenance/rebuild_keys.h"

#include "data/files.h"
#include "data/records.h"
#include "platform/classlib/batch_process.h"
#include "platform/classlib/report_controller.h"
#include "platform/db/file.h"
#include "platform/ui/description.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"

#include <cstdint>

namespace halvorin::maintenance {

namespace {

namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;

struct Member {
    const char* procedure;
    cl::FileRelations* const* relations; // set once the file objects are set up
    db::File& (*file)();
    int order;
};

class RebuildKeys final : public cl::ReportController {
public:
    RebuildKeys(ui::Window& window, const Member& member, std::uint8_t& percent)
        : ReportController(window, member.procedure)
        , member_(member)
        , view_(member.file(), views::Order{member.order, {}})
        , percent_(percent) {}

    Level setup() override {
        first_field = 1;
        cl::FileRelations& relations = **member_.relations;
        use_file(relations);
        pass_.set_up(view_, relations);
        set_process(pass_, cl::progress::bar, cl::progress::lower, ui::Variable::number(percent_));
        add_close_button(cl::progress::cancel, cl::responses::cancelled);
        const Level level = ReportController::setup();
        if (window().is_open()) {
            window().set_title(rebuild_keys::title);
            window().set_text(cl::progress::lower, "0% Completed");
            window().set_text(cl::progress::upper, rebuild_keys::rebuilding);
            (void)member_.file().send("QUICKSCAN=on");
            window().display();
            // One build per pass, before its first read: a pass in key order then finds
            // every record even where that key had lost some, and the keys agree with the
            // records however the pass ends. A duplicate leaves the keys as they were;
            // nobody is told. Any other failure (a damaged file, a lock held too long) means
            // the keys were not rebuilt, and the operator is told so.
            const db::Status built = member_.file().build_keys();
            if (!built && built.code != db::ErrorCode::DuplicateKey) {
                errors->report(cl::MessageId::retrieval_failed,
                               cl::read_failure_fill(db::last_error()));
                close_with(cl::responses::cancelled);
            }
        }
        return level;
    }

private:
    const Member& member_;
    views::View view_;
    cl::BatchProcess pass_;
    std::uint8_t& percent_;
};

void run(const Member& member) {
    std::uint8_t percent = 0;
    ui::Window window(cl::progress_window(ui::Variable::number(percent)));
    RebuildKeys controller(window, member, percent);
    controller.run();
}

} // namespace

void builddate() {
    static const Member m{"builddate", &data::DatesRelations, data::dates_file, db::physical_order};
    run(m);
}

void buildsetup() {
    static const Member m{"buildsetup", &data::SetupsRelations, data::setups_file,
                          db::physical_order};
    run(m);
}

void buildresnames() {
    static const Member m{"buildresnames", &data::ResourcesRelations, data::resources_file,
                          data::RES_RESOURCES};
    run(m);
}

void buildpeople() {
    static const Member m{"buildpeople", &data::PeopleRelations, data::people_file,
                          db::physical_order};
    run(m);
}

void buildreasons() {
    static const Member m{"buildreasons", &data::ReasonsRelations, data::reasons_file,
                          db::physical_order};
    run(m);
}

void buildholiday() {
    static const Member m{"buildholiday", &data::HolidayRelations, data::holiday_file,
                          db::physical_order};
    run(m);
}

} // namespace halvorin::maintenance
