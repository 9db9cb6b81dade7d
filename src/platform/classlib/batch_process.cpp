/*
 * Walks the records of a view in slices and works out how far the pass has come. open() resets the
 * pass, begin_slice() grants a number of records, and next() reads a page when needed, loads one
 * record into the file's buffer and keeps it as the point to go on from. on_record() then counts
 * it and raises the percentage, using a known total, a scale over the step field or the share of
 * records read. TickPacer fits the number of records per tick to the time they took.
 */
#include "platform/classlib/batch_process.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace platform::classlib {

namespace {

int clamp_percent(double fraction) {
    if (!(fraction > 0)) {
        return 0;
    }
    if (fraction >= 1) {
        return 100;
    }
    return static_cast<int>(fraction * 100);
}

// A scale that places each value on a line between the first and the last record's.
class SpanScale : public ProgressScale {
public:
    int percent(const db::Value& value) const override {
        // Equal ends, as with a single record, would divide by zero. Ends that run downward or
        // were never set also answer 0.
        if (high_ <= low_) {
            return 0;
        }
        return clamp_percent((place(value) - low_) / (high_ - low_));
    }

protected:
    virtual double place(const db::Value& value) const = 0;
    void span(const db::Value& first, const db::Value& last) {
        low_ = place(first);
        high_ = place(last);
    }

private:
    double low_ = 0;
    double high_ = 0;
};

class TextScale final : public SpanScale {
public:
    explicit TextScale(std::string alphabet)
        : alphabet_(std::move(alphabet)) {
        // Capitals, sorted and without repeats, because place() finds a character by binary search
        // and uses its index as its rank.
        for (char& c : alphabet_) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        std::sort(alphabet_.begin(), alphabet_.end());
        alphabet_.erase(std::unique(alphabet_.begin(), alphabet_.end()), alphabet_.end());
        if (alphabet_.empty()) {
            alphabet_.push_back('0'); // not assigned from a literal: g++ 12 -O3 warns falsely
        }
    }

    void set_ends(const db::Value& first, const db::Value& last) override {
        // What the first and last texts share tells nothing of the way between them.
        skip_ = 0;
        const auto* a = std::get_if<std::string>(&first);
        const auto* b = std::get_if<std::string>(&last);
        if (a != nullptr && b != nullptr) {
            while (skip_ < a->size() && skip_ < b->size() &&
                   std::toupper(static_cast<unsigned char>((*a)[skip_])) ==
                       std::toupper(static_cast<unsigned char>((*b)[skip_]))) {
                ++skip_;
            }
        }
        // Comes after the loop because span() calls place(), which starts at skip_.
        span(first, last);
    }

private:
    // The text as a fraction in base (alphabet size + 1): each character is the count of
    // alphabet characters below it (plus one when it is one of them), so the order of the
    // fractions is the order of the texts.
    double place(const db::Value& value) const override {
        const std::string* text = std::get_if<std::string>(&value);
        if (text == nullptr) {
            return 0;
        }
        // Alphabet characters get odd digits and the gaps around them even ones. With the 36
        // digits and letters the base is 73: '0' is 1, 'A' is 21, a character between '9' and 'A'
        // is 20 and one past 'Z' is 72.
        const double base = static_cast<double>(alphabet_.size()) * 2 + 1;
        double result = 0;
        double scale = 1;
        std::size_t used = 0;
        for (std::size_t i = skip_; i < text->size(); ++i) {
            const char raw = (*text)[i];
            if (used == 6) {
                break;
            }
            char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
            auto at = std::lower_bound(alphabet_.begin(), alphabet_.end(), c);
            double digit = static_cast<double>(at - alphabet_.begin()) * 2;
            if (at != alphabet_.end() && *at == c) {
                digit += 1;
            }
            scale /= base;
            result += digit * scale;
            ++used;
        }
        return result;
    }

    std::string alphabet_;
    std::size_t skip_ = 0;
};

class NumberScale final : public SpanScale {
public:
    void set_ends(const db::Value& first, const db::Value& last) override { span(first, last); }

private:
    // A text holding digits counts as its number, as the slots' dates are kept.
    double place(const db::Value& value) const override;
};

// std::stod takes a leading number and ignores the rest, so "12 km" is 12. Text without a number,
// or with one out of range, counts as 0.
double number_of(const db::Value& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*n);
    }
    const std::string& text = std::get<std::string>(value);
    try {
        return text.empty() ? 0 : std::stod(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// A number thumb scale whose range the pass sets from its first and last records.
class NumberThumbAdapter final : public ProgressScale {
public:
    explicit NumberThumbAdapter(NumberThumbScale& scale)
        : scale_(scale) {}
    void set_ends(const db::Value& first, const db::Value& last) override {
        scale_.set_range(number_of(first), number_of(last));
    }
    int percent(const db::Value& value) const override {
        return scale_.percent_of_number(number_of(value));
    }

private:
    NumberThumbScale& scale_;
};

} // namespace

double NumberScale::place(const db::Value& value) const {
    return number_of(value);
}

std::unique_ptr<ProgressScale> text_progress_scale(std::string alphabet) {
    return std::make_unique<TextScale>(std::move(alphabet));
}

std::unique_ptr<ProgressScale> number_progress_scale() {
    return std::make_unique<NumberScale>();
}

TickPacer::TickPacer(std::chrono::milliseconds target, int first, int most)
    : target_(target)
    , most_(std::max(1, most))
    , batch_(std::clamp(first, 1, std::max(1, most))) {}

// With a 40 ms target and a batch of 25: 25 records in 20 ms fit 50; in 10 ms they fit 100 but are
// held to 50; in 80 ms they fit 12.5, cut to 12.
void TickPacer::took(std::chrono::nanoseconds elapsed, int records) {
    if (records <= 0) {
        return;
    }
    // A short tick (the pass ended within it) says nothing about a full one.
    if (records < batch_ && elapsed < target_) {
        return;
    }
    double fit;
    if (elapsed.count() <= 0) {
        fit = static_cast<double>(batch_) * 2;
    } else {
        fit = static_cast<double>(records) * static_cast<double>(target_.count()) /
              static_cast<double>(elapsed.count());
    }
    double lowest = std::max(1.0, batch_ / 2.0);
    double highest = static_cast<double>(batch_) * 2;
    fit = std::clamp(fit, lowest, highest);
    batch_ = std::clamp(static_cast<int>(fit), 1, most_);
}

// A negative count becomes 0, so the progress is estimated. An earlier step keeps its field index,
// which belongs to the layout of the file it was set on.
void BatchProcess::set_up(views::View& view, db::File& file, std::int64_t records_to_process) {
    view_ = &view;
    file_ = &file;
    to_process_ = std::max<std::int64_t>(0, records_to_process);
    open_ = false;
}

void BatchProcess::set_up(views::View& view, FileRelations& relations,
                          std::int64_t records_to_process) {
    set_up(view, relations.access().file(), records_to_process);
}

// Both checks come before any member changes, so a call that throws leaves the previous step in
// place.
void BatchProcess::set_step(std::string field, std::unique_ptr<ProgressScale> scale) {
    if (file_ == nullptr) {
        throw std::logic_error("BatchProcess::set_step before set_up");
    }
    int index = file_->layout().find(field);
    if (index < 0) {
        throw std::invalid_argument("no field " + field + " in " + file_->name());
    }
    step_field_ = std::move(field);
    step_index_ = index;
    scale_ = std::move(scale);
}

void BatchProcess::set_step(ThumbScale& scale) {
    // A number scale is wrapped and used by reference. From any other kind only the field name is
    // taken, for a new text scale over the default alphabet.
    if (auto* number = dynamic_cast<NumberThumbScale*>(&scale)) {
        set_step(scale.field(), std::make_unique<NumberThumbAdapter>(*number));
    } else {
        set_step(scale.field(), text_progress_scale());
    }
}

void BatchProcess::open() {
    if (view_ == nullptr) {
        throw std::logic_error("BatchProcess::open before set_up");
    }
    filter_status_ = {};
    if (!filter_.empty()) {
        filter_status_ = view_->set_filter(filter_, views::OnFilterError::Stop);
    }
    open_ = true;
    ended_ = false;
    fetched_any_ = false;
    rows_.clear();
    next_row_ = 0;
    // No slice is granted yet, so next() answers notice until begin_slice() is called.
    slice_left_ = 0;
    page_short_ = false;
    last_.reset();
    delivered_ = 0;
    processed_ = 0;
    percent_ = 0;
    read_error_.reset();
    (void)view_->take_read_error(); // reads before the pass are not the pass's
}

// last_ stays, so the next page starts after the last record delivered. At least one record is
// granted, since a slice of 0 could never move the pass on.
void BatchProcess::begin_slice(int records) {
    slice_ = static_cast<std::size_t>(std::max(1, records));
    slice_left_ = slice_;
    // Whatever was read ahead is read again, as the file holds it now.
    rows_.clear();
    next_row_ = 0;
}

// Runs once per pass, before its first page is read, and prepares only the estimate that will be
// used. With a known total it neither counts the file nor reads the ends.
void BatchProcess::take_ends() {
    reads_at_open_ = view_->records_read();
    // Counting the file costs a full read of a key; only the share-of-the-file estimate
    // needs it.
    file_records_ = 0;
    if (to_process_ == 0 && !scale_) {
        file_records_ = std::max<std::int64_t>(0, file_->records());
    }
    if (scale_ && to_process_ == 0) {
        auto first = view_->first(1);
        auto last = view_->last(1);
        if (!first.empty() && !last.empty()) {
            scale_->set_ends(*step_value(first.front().data()), *step_value(last.front().data()));
        }
        reads_at_open_ = view_->records_read();
    }
}

Level BatchProcess::next() {
    if (!open_ || ended_ || slice_left_ == 0) {
        return Level::notice;
    }
    if (next_row_ >= rows_.size()) {
        if (page_short_) {
            ended_ = true;
            return Level::notice;
        }
        if (!fetched_any_) {
            take_ends();
            fetched_any_ = true;
        }
        rows_ = last_ ? view_->after(*last_, slice_left_) : view_->first(slice_left_);
        next_row_ = 0;
        if (auto e = view_->take_read_error()) {
            // What a failed read returns is not the whole range: the pass stops here.
            read_error_ = std::move(e);
            rows_.clear();
            ended_ = true;
            return Level::notice;
        }
        // With 60 records and slices of 25 the third page brings 10, so the pass ends after them
        // without another read. With 50 the third page is empty, and that ends it.
        if (rows_.size() < slice_left_) {
            page_short_ = true;
        }
        if (rows_.empty()) {
            ended_ = true;
            return Level::notice;
        }
    }
    views::Row& row = rows_[next_row_++];
    // The record is loaded before the row is moved into last_, since the move may leave it empty.
    file_->load(row.data(), row.position);
    last_ = std::move(row);
    --slice_left_;
    ++delivered_;
    return Level::benign;
}

// The only step to 100, as on_record() stops at 99.
void BatchProcess::finish() {
    ended_ = true;
    percent_ = 100;
}

Level BatchProcess::on_record() {
    ++processed_;
    // The figure never falls back when an estimate comes out lower. Record 50 of 50 is estimated
    // at 100 and shown as 99 until finish().
    percent_ = std::max(percent_, std::min(99, estimate()));
    return Level::benign;
}

std::optional<db::Value> BatchProcess::step_value(const void* record) const {
    if (step_index_ < 0) {
        return std::nullopt;
    }
    return file_->layout().get(step_index_, record);
}

int BatchProcess::estimate() const {
    if (to_process_ > 0) {
        return clamp_percent(static_cast<double>(processed_) / static_cast<double>(to_process_));
    }
    if (scale_ && last_) {
        return scale_->percent(*step_value(last_->data()));
    }
    if (file_records_ > 0) {
        // Reads made before this pass are taken off: 300 reads since then in a file of 1200
        // records make 25 percent.
        auto reads = static_cast<double>(view_->records_read() - reads_at_open_);
        return clamp_percent(reads / static_cast<double>(file_records_));
    }
    return 0;
}

std::string BatchProcess::percent_text() const {
    return std::to_string(percent_) + "% Completed";
}

// The source holds a reference to the file, which must outlive it, and reads the record buffer at
// each call, so it follows the pass from record to record. An unknown name answers an empty value.
report::FieldSource record_fields(db::File& file) {
    return [&file](std::string_view name) -> report::Value {
        const db::Layout& layout = file.layout();
        int index = layout.find(name);
        if (index < 0) {
            return {};
        }
        db::Value value = layout.get(index, file.record());
        if (const auto* n = std::get_if<std::int64_t>(&value)) {
            return *n;
        }
        return std::get<std::string>(std::move(value));
    };
}

} // namespace platform::classlib
