/*
 * Counts opens per thread and per access object, and runs record operations on one db::File,
 * turning its db::Status into a Level. Set-up comes first, since it stores the file and reporter
 * the rest relies on. An open either opens the file at once or just raises the count; in the
 * second case the first record operation opens it. Those operations share one path, which makes
 * sure of the open, calls the file and picks the level and message for a failure.
 */
#include "platform/classlib/file_access.h"

#include "platform/expr/binding.h"
#include "platform/runtime/runtime.h"

#include <atomic>
#include <unordered_map>

namespace platform::classlib {

namespace {

// Atomic because access objects may be made on several threads. A serial is not reused, so a count
// left in some thread's map after its object is gone can't be taken for a new object's, as could
// happen with addresses as keys.
std::atomic<std::uint64_t> next_serial{1};

// Open counts of this thread, by access object.
struct ThreadUses {
    std::unordered_map<std::uint64_t, int> counts;
};

} // namespace

FileAccess::FileAccess()
    : serial_(next_serial++) {}

FileAccess::~FileAccess() = default;

// Every option goes back to its default here, so setters such as set_create() must be called
// afterwards. Only pointers are kept: the file and the reporter must outlive their use through
// this object.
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

// Each repair replaces s and the tests below it look at the new status, so repairs can follow one
// another: a refused open may turn into FileNotFound, then a create, then InvalidKeyFile and a key
// rebuild. The last status decides.
Level FileAccess::open_file() {
    db::Status s = file_->open(mode_);
    if (s.code == db::ErrorCode::FileAlreadyOpen)
        return Level::benign;
    if (s.code == db::ErrorCode::AccessDenied) {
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
    ++count;
    if (now && !file_->is_open()) {
        Level level = open_file();
        // A failed open gives its count back, so the caller owes no close(). The entry may stay at
        // 0, which open_count() and close() treat like a missing one.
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
    // A close without a matching open does nothing, so the count can't go below zero.
    if (it == counts.end() || it->second <= 0)
        return Level::benign;
    // With open(), use(), close(), close() the count runs 1, 2, 1, 0, and the file closes at the
    // last call.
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

namespace {
bool at_end(const db::Status& s) {
    return s.code == db::ErrorCode::RecordNotAvailable || s.code == db::ErrorCode::RecordNotFound;
}
} // namespace

Level FileAccess::on_file(const std::function<db::Status()>& operation, Failure failure,
                          MessageId message) {
    if (Level l = use_file(); l != Level::benign)
        return l;
    const db::Status s = operation();
    if (s)
        return Level::benign;
    switch (failure) {
    case Failure::notice:
        return Level::notice;
    case Failure::end_notice:
        if (at_end(s))
            return Level::notice;
        break;
    case Failure::written:
    case Failure::changed:
        // Both kinds of write name a duplicate key and pass on the file's own message text.
        // Whatever is not picked out here leaves the switch and gets the operation's message.
        if (s.code == db::ErrorCode::DuplicateKey) {
            ErrorFill fill;
            fill.file = name();
            fill.message = s.message;
            return errors_->report(MessageId::duplicate_key, fill);
        }
        if (failure == Failure::changed && s.code == db::ErrorCode::RecordChanged)
            return report(MessageId::changed_elsewhere);
        break;
    case Failure::shown:
        break;
    }
    return report(message);
}

Level FileAccess::attempt_get(int key) {
    return on_file([&] { return file_->get(key); }, Failure::notice);
}

Level FileAccess::get(int key) {
    return on_file([&] { return file_->get(key); }, Failure::shown);
}

Level FileAccess::get_at(std::int64_t position) {
    return on_file([&] { return file_->get_at(position); }, Failure::shown);
}

Level FileAccess::set(int order) {
    return on_file([&] { return file_->set(order); }, Failure::shown);
}

Level FileAccess::set_at(int order, std::int64_t position) {
    return on_file([&] { return file_->set_at(order, position); }, Failure::shown);
}

Level FileAccess::next() {
    return on_file([&] { return file_->next(); }, Failure::end_notice);
}

Level FileAccess::previous() {
    return on_file([&] { return file_->previous(); }, Failure::end_notice);
}

Level FileAccess::attempt_add() {
    return on_file([&] { return file_->add(); }, Failure::notice);
}

Level FileAccess::add() {
    return on_file([&] { return file_->add(); }, Failure::written, MessageId::insert_failed);
}

Level FileAccess::attempt_put() {
    return on_file([&] { return file_->put(); }, Failure::notice);
}

Level FileAccess::put() {
    return on_file([&] { return file_->put(); }, Failure::changed, MessageId::put_failed);
}

Level FileAccess::attempt_erase() {
    return on_file([&] { return file_->erase(); }, Failure::notice);
}

Level FileAccess::erase() {
    return on_file([&] { return file_->erase(); }, Failure::shown, MessageId::delete_failed);
}

void FileAccess::bind_record(expr::NameTable& names) {
    const db::Layout& layout = file_->layout();
    for (int i = 0; i < static_cast<int>(layout.fields().size()); ++i) {
        const db::Field& f = layout.field(i);
        if (f.type == db::FieldType::Memo)
            continue;
        // The bindings keep the file pointer and the field's index, not a value, so each
        // evaluation reads the record as it is then. They don't go through this object, but the
        // file must outlive them.
        db::File* file = file_;
        if (layout.is_text(i)) {
            const std::size_t width = f.size;
            names.add(f.name, [file, i, width] {
                std::string text(file->layout().text(i, file->record()));
                // Text comes out at the full field size: AB in a field of size 5 becomes AB and
                // three blanks.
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
