#pragma once
// ReportController: the window controller of reports and batch processes. Its window is the
// small progress window; on its timer it runs a BatchProcess a slice at a time, a number of
// records per tick adapted to the time a tick takes, and shows the percentage done. At the
// end a report's pages go to its PreviewWindow.
//
//   class ListHolidays : public classlib::ReportController {
//       classlib::Level setup() override {
//           add_close_button(progress::cancel, classlib::responses::cancelled);
//           use_file(holidays_);
//           process_.set_up(view_, holidays_);          // a view of the holidays file
//           process_.set_step(date_scale_);             // NumberThumbScale on HOL:DATE
//           set_process(process_, progress::bar, progress::lower, ui::Variable::number(pct_));
//           set_report(engine_, &preview_);
//           preview_.set_settings(classlib::frame_context().settings);
//           preview_.allow_zoom();
//           Level level = ReportController::setup(); // the frame's steps, window opened
//           holidays_.access().file().send("QUICKSCAN=on");
//           return level;
//       }
//   };
//
// The pass: after_open() opens the process (overrides set a run-time filter first); each
// timer tick calls read_next() and, for each record, the process's on_record(); before the
// first record open_output() starts the report (overrides replace static texts after it).
// When the view has no more records a report is finished and previewed and the window closes
// with completed; with no record at all "No Records" is shown and it closes cancelled.
// Cancel (a close button registered with cancelled) stops the pass: no preview.

#include "platform/classlib/batch_process.h"
#include "platform/classlib/window_controller.h"
#include "platform/report/engine.h"
#include "platform/ui/description.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::classlib {

class PreviewWindow;

// The standard progress window: title "Progress...", 142 x 59 dialog units, an upper text
// line, the bar, the lower text line (the percentage text) and "Cancel".
namespace progress {
inline constexpr int upper = 1;
inline constexpr int bar = 2;
inline constexpr int lower = 3;
inline constexpr int cancel = 4;
} // namespace progress
// `percent`: the procedure's byte the bar is bound to (none: unbound).
ui::WindowDesc progress_window(ui::Variable percent = {});

// The notice shown when a pass finds nothing.
inline constexpr std::string_view no_records_caption = "No Records";
inline constexpr std::string_view no_records_text = "There are no records available to process.";

class ReportController : public WindowController {
public:
    ReportController(ui::Window& window, std::string procedure);
    ~ReportController() override;

    // --- set-up, before the base setup() --------------------------------------------
    // The process and where its progress shows: the bar's control, the percentage text's
    // control (0: none each) and the variable the bar is bound to, if any.
    void set_process(BatchProcess& process, int progress_bar = 0, int progress_text = 0,
                     ui::Variable percent = {});
    // A report: its pages are made record by record and, when a preview is given, shown
    // there at the end.
    void set_report(report::Engine& report, PreviewWindow* preview = nullptr);
    // Hundredths of a second between ticks (default 1).
    void set_tick(int hundredths);

    BatchProcess* process() { return process_; }
    report::Engine* report() { return report_; }
    PreviewWindow* preview() { return preview_; }

    // --- the pass -------------------------------------------------------------------
    // The window has opened: the base opens the process and starts the timer.
    void after_open() override;
    // The next record into the file's buffer: benign, or notice (no more this tick or at
    // all). Overrides may set the view's filter while nothing was processed yet.
    virtual Level read_next();
    // A first record was found: the base starts the report. Anything but benign stops
    // the pass cancelled.
    virtual Level open_output();
    // Prints the report's detail band for the record in the buffer (on_record overrides).
    void print(std::size_t detail = 0);
    // Static report texts replaced from now on (a header's date stamp).
    int replace_text(std::string_view current, std::string_view replacement);

    // One tick's slice of the pass (the timer's work; tests may call it).
    void take_tick();
    bool pass_running() const { return running_; }
    bool output_opened() const { return output_open_; }
    int records_per_tick() const { return pacer_.batch(); }

    Level setup() override;
    Level teardown() override;
    Level on_window_event(const ui::Event& event) override;
    void close_with(std::uint8_t response) override;

protected:
    // The percentage the window shows: the process's by default. A controller with work of
    // its own beside the pass counts it in here and calls show_progress() as it goes on.
    virtual int progress_percent() const;
    // Shows the percentage at once, when it changed.
    void show_progress();

private:
    void end_of_pass();
    void stop_pass();

    BatchProcess* process_ = nullptr;
    int bar_ = 0;
    int text_ = 0;
    ui::Variable percent_;
    report::Engine* report_ = nullptr;
    PreviewWindow* preview_ = nullptr;
    int tick_ = 1;
    TickPacer pacer_;
    bool running_ = false;
    bool output_open_ = false;
    int shown_percent_ = -1;
};

} // namespace platform::classlib
