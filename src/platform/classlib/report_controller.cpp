/*
 * Runs a batch process from a window's timer, so the window gets its events between slices.
 * set_process() must come before setup(), which throws without it; after_open() then opens the
 * process and starts the timer. Each tick that on_window_event() passes to take_tick() handles
 * records until the slice or the pass is over, and end_of_pass() reports a read error, reports an
 * empty pass or finishes the output. running_ is the shared switch: stop_pass() clears it, and the
 * record loop and the timer handler go by it.
 */
#include "platform/classlib/report_controller.h"

#include "platform/classlib/preview_window.h"
#include "platform/ui/dialogs.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace platform::classlib {

ui::WindowDesc progress_window(ui::Variable percent) {
    ui::WindowDesc d;
    d.title = "Progress...";
    d.kind = ui::WindowKind::dialog;
    d.at = {0, 0, 142, 59};
    d.font = ui::font("MS Sans Serif", 8);
    d.controls = {
        ui::string("").at_(0, 3, 141, 10).align_(ui::Align::centre),
        ui::progress().at_(15, 15, 111, 12).use_(std::move(percent)),
        ui::string("").at_(0, 30, 141, 10).align_(ui::Align::centre),
        ui::button("Cancel").at_(45, 42, 50, 15),
    };
    return d;
}

ReportController::ReportController(ui::Window& window, std::string procedure)
    : WindowController(window, std::move(procedure)) {
    // Progress windows have no toolbar router.
    toolbar_router = false;
}

ReportController::~ReportController() = default;

void ReportController::set_process(BatchProcess& process, int progress_bar, int progress_text,
                                   ui::Variable percent) {
    process_ = &process;
    bar_ = progress_bar;
    text_ = progress_text;
    percent_ = std::move(percent);
}

void ReportController::set_report(report::Engine& report, PreviewWindow* preview) {
    report_ = &report;
    preview_ = preview;
}

// Values below 1 become 1, since 0 is what stop_pass() uses to switch the timer off. tick_ is read
// in after_open(), so a change made while a pass runs has no effect on that pass.
void ReportController::set_tick(int hundredths) {
    tick_ = hundredths < 1 ? 1 : hundredths;
}

Level ReportController::setup() {
    if (process_ == nullptr || !process_->is_set_up()) {
        throw std::logic_error("ReportController " + procedure() + ": no process set up");
    }
    toolbar_router = false;
    return WindowController::setup();
}

Level ReportController::teardown() {
    stop_pass();
    return WindowController::teardown();
}

void ReportController::after_open() {
    WindowController::after_open();
    process_->open();
    pacer_ = TickPacer();
    output_open_ = false;
    // -1 differs from a first percentage of 0, so show_progress() below shows that one too.
    shown_percent_ = -1;
    running_ = true;
    show_progress();
    window().set_timer(tick_);
}

Level ReportController::read_next() {
    return process_->next();
}

Level ReportController::open_output() {
    if (report_ != nullptr) {
        report_->begin();
    }
    return Level::benign;
}

// Does nothing outside a running report, so an on_record() may call it in a process without one.
void ReportController::print(std::size_t detail) {
    if (report_ == nullptr || !report_->running()) {
        return;
    }
    report_->add_record(record_fields(process_->file()), detail);
}

int ReportController::replace_text(std::string_view current, std::string_view replacement) {
    return report_ == nullptr ? 0 : report_->replace_text(current, replacement);
}

void ReportController::take_tick() {
    if (!running_) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    process_->begin_slice(pacer_.batch());
    int done = 0;
    // on_record() may itself close the window: close_with() clears running_, and the loop ends
    // after that record.
    while (running_) {
        if (read_next() != Level::benign) {
            break;
        }
        ++done;
        if (!output_open_) {
            if (open_output() != Level::benign) {
                close_with(responses::cancelled);
                return;
            }
            output_open_ = true;
        }
        Level level = process_->on_record();
        if (level != Level::benign && level != Level::notice) {
            close_with(responses::cancelled);
            return;
        }
    }
    // A pass closed from inside the loop already has its response; without this return
    // end_of_pass() could close it a second time with another one.
    if (!running_) {
        return;
    }
    pacer_.took(std::chrono::steady_clock::now() - start, done);
    show_progress();
    if (process_->ended()) {
        end_of_pass();
    }
}

void ReportController::end_of_pass() {
    // Stopping first keeps a timer event that arrives while a message is shown from starting
    // another slice: on_window_event() hands it to the base once running_ is false.
    stop_pass();
    if (const auto& e = process_->read_error()) {
        // Nothing is printed or previewed from a pass that could not read its records.
        ErrorFill fill = read_failure_fill(*e);
        if (fill.file.empty()) {
            fill.file = process_->file().name();
        }
        if (errors != nullptr) {
            errors->report(MessageId::retrieval_failed, fill);
        } else {
            const ErrorReporter table;
            ui::message(table.fill_text(MessageId::retrieval_failed, fill),
                        table.find(MessageId::retrieval_failed)->caption, ui::Icon::exclamation);
        }
        close_with(responses::cancelled);
        return;
    }
    if (process_->records_delivered() == 0) {
        if (errors != nullptr) {
            errors->report(MessageId::no_records);
        } else {
            ui::message(no_records_text, no_records_caption, ui::Icon::exclamation);
        }
        close_with(responses::cancelled);
        return;
    }
    process_->finish();
    show_progress();
    if (report_ != nullptr && report_->running()) {
        report_->finish();
        if (preview_ != nullptr) {
            preview_->show(report_->document());
        }
    }
    close_with(responses::completed);
}

void ReportController::stop_pass() {
    if (!running_) {
        return;
    }
    running_ = false;
    if (window().is_open()) {
        window().set_timer(0);
    }
}

Level ReportController::on_window_event(const ui::Event& event) {
    if (event.kind == ui::EventKind::timer && running_) {
        take_tick();
        return Level::notice;
    }
    return WindowController::on_window_event(event);
}

// Stopping before the base closes the window turns the timer off while the window is still open.
void ReportController::close_with(std::uint8_t response) {
    stop_pass();
    WindowController::close_with(response);
}

int ReportController::progress_percent() const {
    return process_->percent();
}

void ReportController::show_progress() {
    int percent = progress_percent();
    if (percent == shown_percent_ || !window().is_open()) {
        return;
    }
    shown_percent_ = percent;
    if (bar_ != 0) {
        // A bound bar shows its variable, so that is set first and the control redrawn; an unbound
        // bar is given the number directly.
        if (percent_) {
            percent_.set(ui::Value(static_cast<double>(percent)));
            window().display(bar_);
        } else {
            window().set_value(bar_, percent);
        }
    }
    if (text_ != 0) {
        window().set_text(text_, std::to_string(percent) + "% Completed");
    }
}

} // namespace platform::classlib
