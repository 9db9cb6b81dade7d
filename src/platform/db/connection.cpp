// Connections and locks: opening and closing a file for a thread, the one connection of
// the process, and making a file new.

#define SQLITE_HAS_CODEC 1 // sqlite3_key(); the .pc file does not set it

#include "platform/db/detail/file_impl.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::db {

namespace {

// New files are for their owner and the office's group only, whatever the umask: they hold
// people's addresses and identity numbers. The storage engine's journals take the mode of
// their data file.
constexpr mode_t new_file_mode = 0660;

// Creates a file that must not exist yet; -1 with errno on failure.
int create_new_file(const std::string& path, int flags) {
    // The umask can strip bits from the mode given to open, so fchmod sets it again. With O_EXCL,
    // the file unlinked on failure is the one just made here.
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
    if (fd >= 0 && ::fchmod(fd, new_file_mode) != 0) {
        // close and unlink may overwrite errno, which callers read after the -1.
        int e = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = e;
        return -1;
    }
    return fd;
}

// Turns an open mode into two advisory levels. ReadOnly with DenyNone gives open Shared and write
// None; ReadWrite with DenyNone gives Shared and Shared; DenyAll gives Exclusive twice. Any other
// share gives open Shared and write Exclusive, which conflicts with a writer's Shared.
detail::LockLevels levels_for(OpenMode m) {
    using detail::LockLevel;
    detail::LockLevels l;
    l.open = m.share == Share::DenyAll ? LockLevel::Exclusive : LockLevel::Shared;
    if (m.share == Share::DenyNone)
        l.write = m.access == Access::ReadWrite ? LockLevel::Shared : LockLevel::None;
    else
        l.write = LockLevel::Exclusive;
    return l;
}

} // namespace

// ENOENT counts as a missing file even when a directory is missing; connect() maps it to
// PathNotFound itself when it is creating.
ErrorCode code_of_errno(int e) {
    switch (e) {
    case ENOENT:
        return ErrorCode::FileNotFound;
    case ENOTDIR:
        return ErrorCode::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorCode::AccessDenied;
    case ENOSPC:
        return ErrorCode::DiskFull;
    default:
        return ErrorCode::FileSystemError;
    }
}

// Any stat failure counts as absent, with errno left set: File::open reads it straight afterwards.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// One set of locks stands for all threads of the process, so the result is the highest level that
// any open or temporary use needs; opens in this process are merged, not tested against each
// other. `extra` is an open not yet recorded and replaces what `extra_thread` has in `opens`. With
// a null `extra` the thread argument is ignored.
LockLevels File::Impl::wanted_levels(const ThreadOpen* extra, ThreadId extra_thread) const {
    LockLevels l = temporary_levels;
    auto merge = [&](OpenMode m) {
        LockLevels x = levels_for(m);
        l.open = std::max(l.open, x.open);
        l.write = std::max(l.write, x.write);
    };
    for (const auto& [t, o] : opens)
        if (!(extra && t == extra_thread))
            merge(o.mode);
    if (extra)
        merge(extra->mode);
    return l;
}

Status File::Impl::connect(bool create_new, bool check_keys) {
    // The schema check can pause this thread while `db` is already set, so others must see the
    // flag; the guard below clears it on each way out.
    connecting = true;
    struct Connected {
        bool& flag;
        ~Connected() { flag = false; }
    } connected{connecting};
    if (create_new && !file_exists(path)) {
        int fd = create_new_file(path, O_RDWR);
        if (fd < 0 && errno != EEXIST)
            return fail(errno == ENOENT ? ErrorCode::PathNotFound : code_of_errno(errno), {},
                        std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
    }
    if (int e = lock.open(path); e != 0)
        return fail(code_of_errno(e), {}, std::strerror(e));
    bool writable = ::access(path.c_str(), W_OK) == 0;
    // No connection is used from two OS threads (the program threads are fibers on one).
    int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // The Status argument is built before the disconnect, so it can still take the error text from
    // the handle. sqlite3_open_v2 can leave a handle behind even when it fails, and that must be
    // closed too.
    auto give_up = [&](Status s) {
        disconnect();
        return s;
    };
    if (rc != SQLITE_OK)
        return give_up(fail_rc(rc));
    sqlite3_extended_result_codes(db, 1);
    if (!def.owner.empty()) {
        // The key must be set before anything reads the file, and the cipher page size right after
        // it. sqlite3_key does not test the key: a wrong one shows only at the first real read.
        rc = sqlite3_key(db, def.owner.data(), static_cast<int>(def.owner.size()));
        if (rc != SQLITE_OK)
            return give_up(fail_rc(rc));
        exec("PRAGMA cipher_page_size = " + std::to_string(def.page_size));
    }
    if (create_new)
        exec("PRAGMA page_size = " + std::to_string(def.page_size));
    large_cache(false);
    if (create_new)
        return done();
    Status s = check_schema(check_keys);
    if (!s)
        return give_up(s);
    return s;
}

void File::Impl::disconnect() {
    // sqlite3_close refuses while prepared statements remain, so the cached ones go first. It
    // rolls back a transaction still open, so a pending append must be ended before coming here.
    finalize_cache();
    if (db)
        sqlite3_close(db);
    db = nullptr;
    lock.close(); // only after the connection: closing drops the engine's locks
    bulk = false;
}

// Looks at the calling thread's own open; another thread's does not count, though the connection
// is shared. An open that fell back has ReadOnly recorded, so writing through it is denied.
Status File::Impl::require_open(bool for_write) {
    ThreadOpen* o = my_open();
    if (!o || (!db && !csv()) || (csv() && csv_fd < 0))
        return fail(ErrorCode::FileNotOpen);
    if (for_write && o->mode.access != Access::ReadWrite)
        return fail(ErrorCode::AccessDenied);
    return done();
}

Status File::open(OpenMode mode, bool read_only_fallback) {
    Impl& d = *impl_;
    ThreadId me = runtime::current_thread();
    d.wait_for_connect();
    if (d.opens.count(me))
        return d.fail(ErrorCode::FileAlreadyOpen);
    if (!file_exists(d.path)) {
        int e = errno;
        return d.fail(code_of_errno(e == ENOENT ? ENOENT : e));
    }
    ThreadOpen mine{mode, false};
    if (mode.access == Access::ReadWrite && ::access(d.path.c_str(), W_OK) != 0) {
        if (!read_only_fallback)
            return d.fail(ErrorCode::AccessDenied);
        mine.mode.access = Access::ReadOnly;
        mine.fell_back = true;
    }
    // The second attempt waits out another process's open that excludes even reading (an
    // exclusive open lasts as long as an empty or a posting) for the lock recovery time.
    const auto deadline = Clock::now() + d.recover;
    auto delay = std::chrono::milliseconds(5);
    for (;;) {
        bool connected_here = false;
        // Tested again each round: during the pause another thread may have connected, or closed
        // the last open and dropped the connection.
        if (d.csv() ? d.csv_fd < 0 : !d.db) {
            Status s = d.csv() ? d.csv_open() : d.connect(false, true);
            if (!s)
                return s;
            connected_here = true;
        }
        // A fresh copy each round, so falling back in one round does not stop the next from trying
        // ReadWrite first.
        ThreadOpen attempt = mine;
        bool ok = d.lock.set(d.wanted_levels(&attempt, me));
        if (!ok && read_only_fallback && attempt.mode.access == Access::ReadWrite) {
            attempt.mode.access = Access::ReadOnly;
            attempt.fell_back = true;
            ok = d.lock.set(d.wanted_levels(&attempt, me));
        }
        if (ok) {
            d.opens[me] = attempt;
            d.cursor() = Cursor{};
            return d.done();
        }
        if (connected_here && d.opens.empty() && d.temporary_users == 0) {
            if (d.csv())
                d.csv_close();
            else
                d.disconnect();
        }
        // Without the fallback there is one attempt. With it the pauses run 5, 10, 20, 40, 80 and
        // then 100 ms until the deadline.
        if (!read_only_fallback || Clock::now() >= deadline)
            return d.fail(ErrorCode::AccessDenied);
        runtime::pause_for(delay);
        delay = std::min(delay * 2, std::chrono::milliseconds(100));
        d.wait_for_connect();
    }
}

bool File::opened_read_only() const {
    const ThreadOpen* o = impl_->my_open();
    return o && o->fell_back;
}

bool File::is_open() const {
    return impl_->my_open() != nullptr;
}

Status File::close() {
    Impl& d = *impl_;
    ThreadId me = runtime::current_thread();
    auto it = d.opens.find(me);
    if (it == d.opens.end())
        return d.fail(ErrorCode::FileNotOpen);
    // A bulk append holds a transaction of its own, which end_bulk() settles below; any other open
    // transaction blocks the close.
    if (d.carrier || (!d.csv() && d.in_transaction() && !d.bulk))
        return d.fail(ErrorCode::TransactionError, {}, "close inside a transaction");
    d.opens.erase(it);
    d.cursor() = Cursor{};
    if (d.opens.empty() && d.temporary_users == 0) {
        Status s;
        if (d.csv()) {
            d.csv_close();
        } else {
            // Must precede disconnect(), which would roll the append back. The status is kept, so
            // the file closes even when this fails.
            s = d.end_bulk();
            d.disconnect();
        }
        return s.ok() ? d.done() : d.fail(s.code, s.message);
    }
    // Other users remain, so the locks sink to their needs: when a DenyAll open goes and a
    // ReadOnly DenyNone one stays, Exclusive/Exclusive becomes Shared/None.
    d.lock.set(d.wanted_levels(nullptr, 0));
    return d.done();
}

void File::close_all() {
    impl_->close_all();
}

void File::Impl::forget_thread(ThreadId thread) {
    if (!opens.erase(thread))
        return;
    if (!opens.empty() || temporary_users > 0) {
        lock.set(wanted_levels(nullptr, 0));
        return;
    }
    if (carrier)
        return; // the transaction's end closes nothing; the next close does
    close_all();
}

void File::Impl::close_all() {
    Impl& d = *this;
    d.opens.clear();
    d.temporary_users = 0;
    d.temporary_levels = {};
    if (d.csv()) {
        d.csv_close();
        return;
    }
    // A thread that ends with an append pending learns nothing: the next build tells.
    d.end_bulk();
    d.disconnect();
}

Status File::create() {
    Impl& d = *impl_;
    ++d.version;
    ThreadId me = runtime::current_thread();
    for (const auto& [t, o] : d.opens)
        if (t != me)
            return d.fail(ErrorCode::AccessDenied, {}, "open on another thread");
    if (d.csv()) {
        int fd = create_new_file(d.path, O_WRONLY);
        if (fd < 0 && errno == EEXIST)
            fd = ::open(d.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC); // keeps its mode
        if (fd < 0)
            return d.fail(code_of_errno(errno), {}, std::strerror(errno));
        ::close(fd);
        return d.done();
    }
    if (d.carrier)
        return d.fail(ErrorCode::TransactionError);
    d.wait_for_connect();
    // A connection made just for this call is closed again by `use`, on the early returns below as
    // well.
    bool temporary = !d.db;
    if (temporary) {
        Status s = d.connect(true, false);
        if (!s)
            return s;
    } else if (d.bulk) {
        d.finish_bulk();
    }
    TemporaryUse use(d, temporary, {LockLevel::Exclusive, LockLevel::Exclusive});
    if (!use.locked())
        return d.fail(ErrorCode::AccessDenied);
    // write() may run this body several times, retrying the whole transaction when busy. Dropping
    // the table drops its indexes too, so each is created anew, and a failure in between rolls
    // back to the old table.
    int rc = d.write([&] {
        int r = d.exec("DROP TABLE IF EXISTS \"main\"." + quoted(d.table));
        if (r != SQLITE_OK)
            return r;
        r = d.exec(d.create_table_sql);
        if (r != SQLITE_OK)
            return r;
        for (const KeyInfo& k : d.keys)
            if ((r = d.exec(k.create_sql)) != SQLITE_OK)
                return r;
        return SQLITE_OK;
    });
    if (rc != SQLITE_OK)
        return d.fail_rc(rc);
    return d.done();
}

// before_ is saved before the levels rise, so overlapping uses must end in reverse order. An inner
// use asking for Shared under an outer Exclusive leaves Exclusive. The count rises even when the
// lock fails, and the destructor undoes it either way.
TemporaryUse::TemporaryUse(File::Impl& file, bool connected_here, LockLevels at_least)
    : d_(file)
    , connected_here_(connected_here)
    , before_(file.temporary_levels) {
    d_.temporary_users++;
    d_.temporary_levels.open = std::max(d_.temporary_levels.open, at_least.open);
    d_.temporary_levels.write = std::max(d_.temporary_levels.write, at_least.write);
    locked_ = d_.lock.set(d_.wanted_levels(nullptr, 0));
}

TemporaryUse::~TemporaryUse() {
    d_.temporary_users--;
    d_.temporary_levels = before_;
    if (connected_here_ && d_.opens.empty() && d_.temporary_users == 0)
        d_.disconnect();
    else
        d_.lock.set(d_.wanted_levels(nullptr, 0));
}

} // namespace platform::db
