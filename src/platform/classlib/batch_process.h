#pragma once
// BatchProcess: one pass over the records of a view, a slice at a time, with the progress
// in percent.
//
//     BatchProcess process;                  // or a class overriding on_record()
//     process.set_up(view, file);            // 0 records to process: the progress is estimated
//     process.set_step("DAT:RESOURCENAME", text_progress_scale());
//     process.begin_slice(pacer.batch());
//     while (process.next() == Level::benign) process.on_record();
//
// A ReportController drives the pass on its window's timer. Each slice reads its records
// afresh from the last one processed, so a record changed between two slices is taken as the
// view finds it then. next() puts each record into the file's record buffer of the calling
// thread, where on_record() and the report read it.

#include "platform/classlib/error_reporter.h"
#include "platform/classlib/file_relations.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/db/file.h"
#include "platform/report/layout.h"
#include "platform/views/view.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::classlib {

// Places a value of the step field between the values of the pass's first and last records.
class ProgressScale {
public:
    virtual ~ProgressScale() = default;
    // The step field's values of the first and the last record of the pass.
    virtual void set_ends(const db::Value& first, const db::Value& last) = 0;
    // Where `value` lies between the two ends, 0 to 100.
    virtual int percent(const db::Value& value) const = 0;
};

// A text key read as a fraction, character by character, over `alphabet` (in key order;
// letters compared as capitals). Characters outside it fall between their neighbours.
std::unique_ptr<ProgressScale>
text_progress_scale(std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
// A numeric key (dates, numbers) placed linearly.
std::unique_ptr<ProgressScale> number_progress_scale();

// How many records a tick processes: about as many as fit in `target` at the rate the last
// ticks ran, changing by at most a factor of two from one tick to the next.
class TickPacer {
public:
    explicit TickPacer(std::chrono::milliseconds target = std::chrono::milliseconds(40),
                       int first = 25, int most = 5000);
    int batch() const { return batch_; }
    // A tick processed `records` in `elapsed`.
    void took(std::chrono::nanoseconds elapsed, int records);

private:
    std::chrono::nanoseconds target_;
    int most_;
    int batch_;
};

class BatchProcess {
public:
    BatchProcess() = default;
    virtual ~BatchProcess() = default;
    BatchProcess(const BatchProcess&) = delete;
    BatchProcess& operator=(const BatchProcess&) = delete;

    // On a view of `file`; both must outlive the process. `records_to_process` 0: the
    // progress is estimated (by the step field when one is given, else by the share of the
    // file's records read so far).
    void set_up(views::View& view, db::File& file, std::int64_t records_to_process = 0);
    // The same on the view of a relations object's file.
    void set_up(views::View& view, FileRelations& relations, std::int64_t records_to_process = 0);
    bool is_set_up() const { return view_ != nullptr; }
    // The field whose value drives the progress, through `scale`.
    void set_step(std::string field, std::unique_ptr<ProgressScale> scale);
    // The same through a thumb scale (which must outlive the process): a number scale gets
    // the first and last records' values as its range; a text scale's field is placed
    // between the first and last records' texts over letters and digits.
    void set_step(ThumbScale& scale);

    // The process filter: given to the view when the pass opens (empty: the view's own).
    void set_filter(std::string text) { filter_ = std::move(text); }
    const std::string& filter() const { return filter_; }

    // Starts the pass from the first record. Applies the process filter; a filter that does
    // not compile leaves a view that reads nothing (filter_status() says why).
    void open();
    bool is_open() const { return open_; }
    const views::FilterStatus& filter_status() const { return filter_status_; }
    // A slice reads at most `records` from the view, afresh from the last record read.
    void begin_slice(int records);
    // The next record into the file's record buffer: benign, or notice when the slice is
    // used up (more may follow) or the view has no more (ended()).
    Level next();
    bool ended() const { return ended_; }
    // A read of the view failed: the pass has ended there, and this says why (the file's
    // name and the driver's error).
    const std::optional<db::LastError>& read_error() const { return read_error_; }
    // Marks the pass complete: progress 100.
    void finish();

    // For each record next() delivered. The base counts it and moves the progress; it
    // answers benign (go on). An override answers notice to skip a record and anything else
    // to stop the pass.
    virtual Level on_record();

    std::int64_t records_processed() const { return processed_; }
    std::int64_t records_delivered() const { return delivered_; }
    int percent() const { return percent_; }
    // "42% Completed"
    std::string percent_text() const;

    views::View& view() { return *view_; }
    db::File& file() { return *file_; }

private:
    int estimate() const;
    std::optional<db::Value> step_value(const void* record) const;
    void take_ends();

    views::View* view_ = nullptr;
    db::File* file_ = nullptr;
    std::int64_t to_process_ = 0;
    std::string step_field_;
    int step_index_ = -1;
    std::unique_ptr<ProgressScale> scale_;
    std::string filter_;
    views::FilterStatus filter_status_;

    bool open_ = false;
    bool ended_ = false;
    bool fetched_any_ = false;
    std::vector<views::Row> rows_;
    std::size_t next_row_ = 0;
    std::size_t slice_ = 1;
    std::size_t slice_left_ = 0;
    bool page_short_ = false;
    std::optional<views::Row> last_;
    std::int64_t delivered_ = 0;
    std::int64_t processed_ = 0;
    int percent_ = 0;
    std::uint64_t reads_at_open_ = 0;
    std::int64_t file_records_ = 0;
    std::optional<db::LastError> read_error_;
};

// Reads the fields of `file`'s record buffer of the calling thread by name, as the report
// engine asks for them: text fields as text, the others as numbers.
report::FieldSource record_fields(db::File& file);

} // namespace platform::classlib
