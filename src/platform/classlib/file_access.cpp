/*
 * Counts opens per thread and turns the status of each record operation into a Level the caller
 * can act on. set_up must come first, since most calls use the file and reporter pointers
 * unchecked. A record call first passes through use_file, which refuses a thread with no
 * registered open and opens a lazy file on the spot; then the file works on the thread's buffer. A
 * failure comes back quietly as notice or goes through the reporter, whose Level is handed on.
 */
#include "platform/classlib/file_access.h"

#include "platform/expr/binding.h"
#include "platform/runtime/runtime.h"

#include <atomic>
#include <unordered_map>

namespace platform::classlib {

namespace {

// Serials are not reused, so a count that a destroyed object left in some thread's map cannot be
// taken for the count of a new object, as could happen with addresses as keys.
std::atomic<std::uint64_t> next_serial{1};

// Open counts of this thread, by access object.
struct ThreadUses {
    std::unordered_map<std::uint64_t, int> counts;
};

} // namespace

FileAccess::FileAccess()
    : serial_(next_serial++) {}

FileAccess::~FileAccess() = default;

// Resets the options too, so set_create, set_lock_recovery and the like belong after this call.
// Both arguments are kept as pointers and must outlive their use here.
void FileAccess::set_up(db::File& file, ErrorReporter& errors) {
    file_ = &file;
    errors_ = &errors;
    mode_ = db::OpenMode::shared();
    create_ = true;
    lock_recovery_ = 10;
    lazy_ = true;
    skip_held_ = false;
}

void FileAccess::shut_down() {
    if (!file_)
        return;
    // Drops this thread's count whatever its value; other threads keep theirs in their own maps.
    runtime::local<ThreadUses>().counts.erase(serial_);
    if (file_->is_open())
        file_->close();
    file_ = nullptr;
}

const std::string& FileAccess::name() const {
    static const std::string none;
    return file_ ? file_->name() : none;
}

int FileAccess::open_count() const {
    auto& counts = runtime::local<ThreadUses>().counts;
    // Uses find, not operator[], so that asking adds no entry; a missing entry means zero.
    auto it = counts.find(serial_);
    return it == counts.end() ? 0 : it->second;
}

bool FileAccess::is_open() const {
    return file_ && file_->is_open();
}

Level FileAccess::report(MessageId id) {
    ErrorFill fill;
    fill.file = name();
    return errors_->report(id, fill);
}

// Each remedy runs at most once and replaces s, so later tests judge the newest attempt: a file
// just created can still go on to the key rebuild, and a failure left at the end becomes
// open_failed.
Level FileAccess::open_file() {
    db::Status s = file_->open(mode_);
    if (s.code == db::ErrorCode::FileAlreadyOpen)
        return Level::benign;
    if (s.code == db::ErrorCode::AccessDenied) {
        // With the default setting this sends "Recover=10", and it must go out before the second
        // attempt. A read-only result is reported, yet the open still counts as successful.
        file_->send("Recover=" + std::to_string(lock_recovery_));
        s = file_->open(mode_, true);
        if (s.ok() && file_->opened_read_only())
            report(MessageId::read_only_fallback);
    }
    if (s.code == db::ErrorCode::FileNotFound && create_) {
        if (!file_->create())
            return report(MessageId::create_failed);
        s = file_->open(mode_);
    }
    if (s.code == db::ErrorCode::InvalidKeyFile) {
        report(MessageId::key_invalid);
        if (!file_->build_keys())
            return report(MessageId::key_rebuild_failed);
        s = file_->open(mode_);
    }
    if (!s)
        return report(MessageId::open_failed);
    return Level::benign;
}

Level FileAccess::open(bool now) {
    auto& counts = runtime::local<ThreadUses>().counts;
    int& count = counts[serial_];
    // Counted before the open and taken back on failure, so a failed open owes no close: the count
    // goes from 0 to 1 and back to 0, which use_file treats as not registered.
    ++count;
    if (now && !file_->is_open()) {
        Level level = open_file();
        if (level != Level::benign) {
            --count;
            return level;
        }
    }
    return Level::benign;
}

Level FileAccess::close() {
    auto& counts = runtime::local<ThreadUses>().counts;
    auto it = counts.find(serial_);
    // A surplus close does nothing, so the count cannot go negative and swallow a later open.
    if (it == counts.end() || it->second <= 0)
        return Level::benign;
    // After two opens the first close leaves 1 and the file open; the second reaches 0 and closes
    // it.
    if (--it->second == 0) {
        counts.erase(it);
        if (file_->is_open())
            file_->close();
    }
    return Level::benign;
}

Level FileAccess::use_file() {
    if (open_count() <= 0)
        return report(MessageId::used_before_open);
    if (!file_->is_open())
        return open_file();
    return Level::benign;
}

Level FileAccess::attempt_get(int key) {
    if (Level l = use_file(); l != Level::benign)
        return l;
    return file_->get(key) ? Level::benign : Level::notice;
}

Level FileAccess::get(int key) {
    if (Level l = use_file(); l != Level::benign)
        return l;
    if (file_->get(key))
        return Level::benign;
    return report(MessageId::retrieval_failed);
}

Level FileAccess::get_at(std::int64_t position) {
    if (Level l = use_file(); l != Level::benign)
        return l;
    if (file_->get_at(position))
        return Level::benign;
    return report(MessageId::retrieval_failed);
}

Level FileAccess::set(int order) {
    if (Level l = use_file(); l != Level::benign)
        return l;
    return file_->set(order) ? Level::benign : report(MessageId::retrieval_failed);
}

Level FileAccess::set_at(int order, std::int64_t position) {
    if (Level l = use_file(); l != Level::benign)
        return l;
    return file_->set_at(order, position) ? Level::benign : report(MessageId::retrieval_failed);
}

namespace {
// Lets a read loop stop on notice with no message shown; other codes are reported as real
// failures.
bool at_end(const db::Status& s) {
    return s.code == db::ErrorCode::RecordNotAvailable || s.code == db::ErrorCode::RecordNotFound;
}
} // namespace

Level FileAccess::next() {
    if (Level l = use_file(); l != Level::benign)
        return l;
    db::Status s = file_->next();
    if (s)
        return Level::benign;
    return at_end(s) ? Level::notice : report(MessageId::retrieval_failed);
}

Level FileAccess::previous() {
    if (Level l = use_file(); l != Level::benign)
        return l;
    db::Status s = file_->previous();
    if (s)
        return Level::benign;
    return at_end(s) ? Level::notice : report(MessageId::retrieval_failed);
}

Level FileAccess::attempt_add() {
    if (Level l = use_file(); l != Level::benign)
        return l;
    return file_->add() ? Level::benign : Level::notice;
}

Level FileAccess::add() {
    if (Level l = use_file(); l != Level::benign)
        return l;
    db::Status s = file_->add();
    if (s)
        return Level::benign;
    // report() fills in the file name alone, so this case builds its own fill to carry the status
    // message as well.
    if (s.code == db::ErrorCode::DuplicateKey) {
        ErrorFill fill;
        fill.file = name();
        fill.message = s.message;
        return errors_->report(MessageId::duplicate_key, fill);
    }
    return report(MessageId::insert_failed);
}

Level FileAccess::attempt_put() {
    if (Level l = use_file(); l != Level::benign)
        return l;
    return file_->put() ? Level::benign : Level::notice;
}

Level FileAccess::put() {
    if (Level l = use_file(); l != Level::benign)
        return l;
    db::Status s = file_->put();
    if (s)
        return Level::benign;
    if (s.code == db::ErrorCode::DuplicateKey) {
        ErrorFill fill;
        fill.file = name();
        fill.message = s.message;
        return errors_->report(MessageId::duplicate_key, fill);
    }
    if (s.code == db::ErrorCode::RecordChanged)
        return report(MessageId::changed_elsewhere);
    return report(MessageId::put_failed);
}

Level FileAccess::attempt_erase() {
    if (Level l = use_file(); l != Level::benign)
        return l;
    return file_->erase() ? Level::benign : Level::notice;
}

Level FileAccess::erase() {
    if (Level l = use_file(); l != Level::benign)
        return l;
    return file_->erase() ? Level::benign : report(MessageId::delete_failed);
}

void FileAccess::bind_record(expr::NameTable& names) {
    const db::Layout& layout = file_->layout();
    for (int i = 0; i < static_cast<int>(layout.fields().size()); ++i) {
        const db::Field& f = layout.field(i);
        if (f.type == db::FieldType::Memo)
            continue;
        // The lambdas capture this local pointer, not the object, so the names keep reading the
        // same file after shut_down; that file must outlive them.
        db::File* file = file_;
        if (layout.is_text(i)) {
            const std::size_t width = f.size;
            names.add(f.name, [file, i, width] {
                std::string text(file->layout().text(i, file->record()));
                // Pads to the full field width: "ABC" in a field of size 5 reaches the evaluator
                // with two trailing spaces.
                text.resize(width, ' ');
                return expr::Value::text(std::move(text));
            });
        } else {
            names.add(f.name, [file, i] {
                return expr::Value::number(
                    static_cast<double>(file->layout().number(i, file->record())));
            });
        }
    }
}

} // namespace platform::classlib
