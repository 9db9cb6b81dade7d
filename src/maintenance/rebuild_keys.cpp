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

// Holds the address of the global relations pointer, not its value, so a Member can be filled in
// before that pointer is set; setup follows it when the pass begins. The order decides only how
// the records are read, not which keys are built.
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
        }
        return level;
    }

    // The keys are built one a tick, once the window shows, before the pass reads: a pass in
    // key order then finds every record even where that key had lost some, and the keys
    // agree with the records however the pass ends. Between two keys the window shows how
    // far the build is. A duplicate leaves that key as it was; nobody is told. Any other
    // failure (a damaged file, a lock held too long) means the keys cannot be rebuilt: the
    // operator is told so and the window closes.
    Level read_next() override {
        db::File& file = member_.file();
        if (built_ < file.key_count()) {
            if (!window().exposed() && waited_ < most_ticks_waited) {
                ++waited_;
                return Level::notice;
            }
            const db::Status built = file.build_key(built_++);
            if (!built && built.code != db::ErrorCode::DuplicateKey) {
                errors->report(cl::MessageId::retrieval_failed,
                               cl::read_failure_fill(db::last_error()));
                close_with(cl::responses::cancelled);
                return Level::notice;
            }
            show_progress();
            return Level::notice;
        }
        return ReportController::read_next();
    }

    // Each key a share, the pass over the records the last one.
    int progress_percent() const override {
        const int keys = member_.file().key_count();
        return (built_ * 100 + pass_.percent()) / (keys + 1);
    }

private:
    static constexpr int most_ticks_waited = 100; // for the window to show

    const Member& member_;
    views::View view_;
    cl::BatchProcess pass_;
    std::uint8_t& percent_;
    int built_ = 0;
    int waited_ = 0;
};

// The window and the controller both refer to percent, and the controller to the window, so this
// order of locals lets each outlive its users.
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

// Reads by a key where the others read in physical order, so its pass depends on the build coming
// first.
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
