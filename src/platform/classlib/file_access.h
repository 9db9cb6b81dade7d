#pragma once
// FileAccess: how the program's procedures open, read and write one data file.
//
// Opens are counted per thread: open() or use() registers one, close() gives one back, and
// the file stays open for the thread until its count is zero. A use registered lazily opens
// the file at its first read or write. Opening creates a missing file (when allowed),
// repeats a refused open once after sending the lock recovery time, and rebuilds invalid
// keys; whatever else fails is reported through the error reporter at the fatal level.
//
//     access.set_up(dates_file, AppErrors);  // shared, create when missing, Recover=10
//     access.open();                         // for this thread
//     if (access.attempt_get(key) == Level::benign) ...
//     access.close();

#include "platform/classlib/error_reporter.h"
#include "platform/db/file.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform::expr {
class NameTable;
}

namespace platform::classlib {

class FileAccess {
public:
    FileAccess();
    virtual ~FileAccess();
    FileAccess(const FileAccess&) = delete;
    FileAccess& operator=(const FileAccess&) = delete;

    // Set-up with the defaults: open mode shared read/write, create when missing, lock
    // recovery time 10 seconds, lazy open, the file's own name in messages.
    void set_up(db::File& file, ErrorReporter& errors);
    // Closes the file for this thread if open and makes the object unusable.
    void shut_down();
    bool is_set_up() const { return file_ != nullptr; }

    void set_create(bool create) { create_ = create; }
    bool create() const { return create_; }
    void set_lock_recovery(int seconds) { lock_recovery_ = seconds; }
    int lock_recovery() const { return lock_recovery_; }
    void set_open_mode(db::OpenMode mode) { mode_ = mode; }
    db::OpenMode open_mode() const { return mode_; }
    void set_lazy_open(bool lazy) { lazy_ = lazy; }
    bool lazy_open() const { return lazy_; }
    void set_skip_held(bool skip) { skip_held_ = skip; }
    bool skip_held() const { return skip_held_; }

    db::File& file() { return *file_; }
    const db::File& file() const { return *file_; }
    ErrorReporter& errors() { return *errors_; }
    // The name in messages (%File).
    const std::string& name() const;

    // The calling thread's record buffer.
    void* record() { return file_->record(); }
    template <class R>
    R& record_as() {
        return file_->record_as<R>();
    }
    void clear_record() { file_->clear_record(); }

    // --- opens for the calling thread -------------------------------------------------------
    // Registers one open; opens the file now unless it is lazy and `now` is false.
    // Level::benign, or fatal (the program has ended unless the reporter was replaced).
    Level open(bool now = true);
    // Registers one lazy open: the file opens at its first use.
    Level use() { return open(!lazy_); }
    // Gives one open back; at zero the file is closed for the thread.
    Level close();
    int open_count() const; // for the calling thread
    bool is_open() const;   // opened (not only registered) for the calling thread
    // Opens a registered lazy file now; "File Usage Error" when nothing was registered.
    Level use_file();

    // --- records ------------------------------------------------------------------------
    // Reads by a key's components in the buffer: benign when found, notice when not (the
    // buffer kept as it was). Nothing is shown.
    Level attempt_get(int key);
    // The same, with "Record Retrieval Error" shown on a failure other than not found.
    Level get(int key);
    Level get_at(std::int64_t position);
    // Sequence in a key's order (or db::physical_order). next/previous answer notice at the
    // end of the order.
    Level set(int order);
    Level set_at(int order, std::int64_t position = 0);
    Level next();
    Level previous();
    // Writes, each with its message on failure (duplicate key, changed by another station,
    // insert or change errors); attempt_ variants show nothing.
    Level add();
    Level attempt_add();
    Level put();
    Level attempt_put();
    // Deletes the current record; "Record was not deleted" on failure.
    Level erase();
    Level attempt_erase();

    // Binds every record field (memos aside) under its full name, reading the calling
    // thread's buffer when evaluated.
    virtual void bind_record(expr::NameTable& names);

protected:
    // The open with its retry rules; registers nothing.
    Level open_file();
    Level report(MessageId id);

private:
    // What an operation's failure comes to.
    enum class Failure {
        notice,     // a notice, nothing shown (the attempt_ variants)
        shown,      // the operation's message
        end_notice, // a notice at the end of the order, else the operation's message
        written,    // a duplicate key's own message, else the operation's
        changed,    // as written, and a record changed by another station has its own
    };
    // Runs `operation` on the file, opening a registered lazy file first.
    Level on_file(const std::function<db::Status()>& operation, Failure failure,
                  MessageId message = MessageId::retrieval_failed);

    db::File* file_ = nullptr;
    ErrorReporter* errors_ = nullptr;
    db::OpenMode mode_ = db::OpenMode::shared();
    bool create_ = true;
    int lock_recovery_ = 10;
    bool lazy_ = true;
    bool skip_held_ = false;
    std::uint64_t serial_;
};

} // namespace platform::classlib
