/*
 * Ties a view, a pass, a report engine and a print preview together for one file. The constructor
 * stores the parts, setup() links them and only then lets the base open the window, and
 * on_record() prints a band for a record as the pass delivers it.
 */
#include "platform/classlib/previewed_report.h"

#include "platform/classlib/window_controller_context.h"

#include <utility>

namespace platform::classlib {

PreviewedReport::PreviewedReport(ui::Window& window, std::string procedure,
                                 FileRelations& relations, int key,
                                 std::unique_ptr<ThumbScale> step, report::Layout layout)
    : ReportController(window, std::move(procedure))
    , relations_(relations)
    , view_(relations.access().file(), views::Order{key, {}})
    , step_(std::move(step))
    , engine_(std::move(layout))
    , pass_(*this) {}

Level PreviewedReport::setup() {
    add_close_button(progress::cancel, responses::cancelled);
    use_file(relations_);
    pass_.set_up(view_, relations_);
    pass_.set_step(*step_);
    set_process(pass_, progress::bar, progress::lower);
    set_report(engine_, &preview_);
    preview_.set_settings(frame_context().settings);
    preview_.allow_zoom();
    preview_.set_page_sink([this](const std::vector<int>&, const std::vector<QImage>&, int) {
        // observed_ keeps a second call of the sink from telling the observer twice.
        if (!observed_ && observer_ != nullptr && *observer_) {
            observed_ = true;
            (*observer_)(preview_.document());
        }
    });

    // The base throws unless the process is already set up, so the linking above has to come
    // first.
    Level level = ReportController::setup();
    if (window().is_open()) {
        window().set_text(progress::upper, "");
        relations_.access().file().send("QUICKSCAN=on");
        for (db::File* f : quick_scans_) {
            f->send("QUICKSCAN=on");
        }
    }
    return level;
}

Level PreviewedReport::on_record() {
    Level level = pass_.standard_step();
    print();
    return level;
}

} // namespace platform::classlib
