// Indexed data files on SQLCipher, and the comma-separated driver.
//
// Storage: one table named after the record prefix, "_pos" INTEGER PRIMARY KEY as the
// record's position (stable, so record order survives a vacuum), one column per field (text
// without trailing blanks, COLLATE NOCASE for STRING fields), one index per key with a
// partial-index WHERE for optional keys, repeated in every query in that key's order so the
// planner uses the index. Keyset predicates are written out, since row values do not seek on
// NOCASE columns in this engine version.

#define SQLITE_HAS_CODEC 1 // sqlite3_key(); the .pc file does not set it

#include "platform/db/file.h"

#include "platform/db/csv.h"
#include "platform/db/lock.h"
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace platform::db {

namespace {

using runtime::ThreadId;
using Clock = std::chrono::steady_clock;

std::atomic<std::uint64_t> next_serial{1};

std::string quoted(std::string_view identifier) {
    std::string s = "\"";
    s += identifier;
    s += '"';
    return s;
}

bool is_busy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

ErrorCode code_of(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ErrorCode::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorCode::FileLocked;
    case SQLITE_NOTADB:
        return ErrorCode::UnreadableFile;
    case SQLITE_CORRUPT:
        return ErrorCode::DamagedFile;
    case SQLITE_FULL:
        return ErrorCode::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ErrorCode::AccessDenied;
    case SQLITE_CANTOPEN:
        return ErrorCode::FileNotFound;
    case SQLITE_CONSTRAINT:
        return ErrorCode::DuplicateKey;
    case SQLITE_MISUSE:
        return ErrorCode::FileNotOpen;
    default:
        return ErrorCode::FileSystemError;
    }
}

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

// New files are for their owner and the office's group only, whatever the umask: they hold
// people's addresses and identity numbers. The storage engine's journals take the mode of
// their data file.
constexpr mode_t new_file_mode = 0660;

// Creates a file that must not exist yet; -1 with errno on failure.
int create_new_file(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
    if (fd >= 0 && ::fchmod(fd, new_file_mode) != 0) {
        int e = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = e;
        return -1;
    }
    return fd;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::int64_t to_integer(const Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v))
        return *n;
    const std::string& s = std::get<std::string>(v);
    return std::strtoll(s.c_str(), nullptr, 10);
}

std::string to_text(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return std::string(clip(*s));
    return std::to_string(std::get<std::int64_t>(v));
}

// A value bound to a parameter, converted to its column's kind.
struct Bind {
    bool text = false;
    std::int64_t number = 0;
    std::string string;
};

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

using detail::LockLevel;
using detail::LockLevels;

struct Slot {
    std::vector<unsigned char> buffer;
    std::vector<unsigned char> image; // the record as read or written last
    std::int64_t position = 0;
};

struct Cursor {
    enum class Kind { Start, At, After };
    bool set = false;
    int order = physical_order;
    Kind kind = Kind::Start;
    std::vector<Value> values;
    std::int64_t position = 0;
    // comma-separated files: a snapshot of the text and the offset of the next record
    bool loaded = false;
    std::string text;
    std::size_t offset = 0;
    // the physical line of the record read last, and where the count of lines stands
    std::int64_t line = 0;
    std::size_t counted_to = 0;
    std::int64_t lines_before = 0; // line ends before counted_to

    std::int64_t line_at(std::size_t at) {
        if (at < counted_to) {
            counted_to = 0;
            lines_before = 0;
        }
        lines_before += std::count(text.begin() + static_cast<std::ptrdiff_t>(counted_to),
                                   text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        counted_to = at;
        return lines_before + 1;
    }
};

struct ThreadFile {
    Slot slot; // for a shared buffer: this thread's record while it holds one and waits
    Cursor cursor;
    int holds = 0;
    std::unique_ptr<runtime::SwitchHook> hold_hook;
};

// A thread's part of every file; when the thread ends, its opens end with it.
struct ThreadFiles {
    ThreadId thread = runtime::current_thread();
    std::unordered_map<std::uint64_t, ThreadFile> files;
    ThreadFiles() = default;
    ThreadFiles(const ThreadFiles&) = delete;
    ThreadFiles& operator=(const ThreadFiles&) = delete;
    ~ThreadFiles();
};

// Every file of the process, for close_all_files and ending threads.
std::vector<File::Impl*>& all_files() {
    static std::vector<File::Impl*> files;
    return files;
}

struct ThreadOpen {
    OpenMode mode;
    bool fell_back = false;
};

struct KeyInfo {
    std::vector<int> fields;
    std::vector<std::string> columns; // quoted
    std::string index_name;           // unquoted
    std::string create_sql;           // as stored in the schema
    std::string where;                // "" for a key that is not optional
};

struct File::Impl {
    FileDefinition def;
    const Layout* layout;
    std::string path;
    std::string name;
    std::uint64_t serial;

    std::string table; // unquoted
    std::vector<std::string> columns;
    std::string select_list;
    std::string create_table_sql;
    std::string insert_tail; // " (columns) VALUES (?, ...)"
    std::string insert_main;
    std::vector<KeyInfo> keys;

    // connection, shared by every thread of the process
    sqlite3* db = nullptr;
    detail::AdvisoryLock lock;
    std::unordered_map<std::string, sqlite3_stmt*> cache;
    std::map<ThreadId, ThreadOpen> opens;
    int temporary_users = 0;
    LockLevels temporary_levels;

    // what version() tells: bumped by every write, and when another process committed
    std::uint64_t version = 0;
    std::int64_t data_version = -1; // the connection's, when version() last looked

    // a pending bulk append: one open write transaction with the keys dropped
    bool bulk = false;
    std::string pending_duplicate; // description of a key whose bulk build failed at close
    bool has_pending_duplicate = false;

    // inside a Transaction: the connection that carries it and this file's schema there
    Impl* carrier = nullptr;
    std::string schema = "main";

    std::chrono::seconds recover{10};
    // A thread's connect may wait for another process (its schema check); the other threads
    // wait until it has connected or given up, so that none uses a connection half made.
    bool connecting = false;
    void wait_for_connect() {
        while (connecting)
            runtime::pause_for(std::chrono::milliseconds(2));
    }
    bool quickscan = false;
    Slot shared_slot;

    int csv_fd = -1;

    bool csv() const { return def.driver == Driver::CommaSeparated; }

    // --- per thread ---
    ThreadFile& thread_file() {
        ThreadFile& tf = runtime::local<ThreadFiles>().files[serial];
        if (!def.shared_buffer)
            init_slot(tf.slot);
        return tf;
    }
    void init_slot(Slot& s) {
        if (s.buffer.empty()) {
            s.buffer.resize(layout->record_size());
            layout->clear(s.buffer.data());
            s.image = s.buffer;
        }
    }
    Slot& slot() {
        if (def.shared_buffer) {
            init_slot(shared_slot);
            return shared_slot;
        }
        return thread_file().slot;
    }
    Cursor& cursor() { return thread_file().cursor; }

    ThreadOpen* my_open() {
        auto it = opens.find(runtime::current_thread());
        return it == opens.end() ? nullptr : &it->second;
    }

    Status fail(ErrorCode code, std::string message = {}, std::string_view detail = {}) {
        return detail::report(Status{code, std::move(message)}, name, detail);
    }
    Status fail_rc(int rc) {
        sqlite3* c = conn();
        return fail(code_of(rc), {}, c ? sqlite3_errmsg(c) : sqlite3_errstr(rc));
    }
    Status done() { return detail::report(Status{}, name); }

    // --- statements ---
    sqlite3* conn() const { return carrier ? carrier->db : db; }
    Impl& owner_of_connection() { return carrier ? *carrier : *this; }
    std::string tq() const { return quoted(schema) + "." + quoted(table); }

    // A prepared statement, reset and unbound when the handle goes.
    class Stmt {
    public:
        Stmt() = default;
        Stmt(sqlite3_stmt* s, bool owned)
            : s_(s)
            , owned_(owned) {}
        Stmt(Stmt&& o) noexcept
            : s_(o.s_)
            , owned_(o.owned_) {
            o.s_ = nullptr;
        }
        Stmt& operator=(Stmt&&) = delete;
        ~Stmt() {
            if (!s_)
                return;
            if (owned_) {
                sqlite3_finalize(s_);
            } else {
                sqlite3_reset(s_);
                sqlite3_clear_bindings(s_);
            }
        }
        sqlite3_stmt* get() const { return s_; }
        explicit operator bool() const { return s_ != nullptr; }

    private:
        sqlite3_stmt* s_ = nullptr;
        bool owned_ = false;
    };

    Stmt prepare(const std::string& sql, int& rc) {
        Impl& o = owner_of_connection();
        rc = SQLITE_OK;
        if (!o.db) {
            rc = SQLITE_MISUSE;
            return {};
        }
        auto it = o.cache.find(sql);
        if (it != o.cache.end() && !sqlite3_stmt_busy(it->second))
            return Stmt(it->second, false);
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(o.db, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(s);
            return {};
        }
        if (it != o.cache.end())
            return Stmt(s, true); // the cached one is stepping (a nested read)
        o.cache.emplace(sql, s);
        return Stmt(s, false);
    }

    int exec(const std::string& sql) {
        int rc;
        Stmt s = prepare(sql, rc);
        if (!s)
            return rc;
        rc = sqlite3_step(s.get());
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(s.get());
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    void finalize_cache(std::string_view containing = {}) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (containing.empty() || it->first.find(containing) != std::string::npos) {
                sqlite3_finalize(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Retries `attempt` while another process holds the lock, pausing this thread (other
    // threads run meanwhile) until the lock recovery time has passed. Inside an open
    // transaction the wait does not give the lock up: another thread would otherwise run its
    // statements inside this transaction. Such waits are short (a commit waiting for other
    // processes' readers, which never keep a statement open).
    template <class F>
    int retry(F&& attempt) {
        auto deadline = Clock::now() + recover;
        auto delay = std::chrono::milliseconds(2);
        for (;;) {
            int rc = attempt();
            if (!is_busy(rc) || Clock::now() >= deadline)
                return rc;
            if (in_transaction())
                std::this_thread::sleep_for(delay);
            else
                runtime::pause_for(delay);
            delay = std::min(delay * 2, std::chrono::milliseconds(100));
        }
    }

    // Key builds sort in the page cache: give them a large one, and everything else a
    // modest one (a process holds seven connections).
    void large_cache(bool large) {
        if (db)
            sqlite3_exec(
                db, large ? "PRAGMA main.cache_size = -65536" : "PRAGMA main.cache_size = -8192",
                nullptr, nullptr, nullptr);
    }

    bool in_transaction() const {
        sqlite3* c = conn();
        return c && !sqlite3_get_autocommit(c);
    }

    int commit() {
        int rc = retry([&] { return exec("COMMIT"); });
        if (rc != SQLITE_OK)
            exec("ROLLBACK");
        return rc;
    }

    // Runs `body` as one write: inside the open transaction when there is one (retrying the
    // statement), else in its own immediate transaction (retrying the whole).
    template <class F>
    int write(F&& body) {
        ++version;
        if (in_transaction())
            return retry(body);
        return retry([&] {
            int rc = exec("BEGIN IMMEDIATE");
            if (rc != SQLITE_OK)
                return rc;
            rc = body();
            if (rc != SQLITE_OK && rc != SQLITE_DONE) {
                exec("ROLLBACK");
                return rc;
            }
            return commit();
        });
    }

    void bind(sqlite3_stmt* s, int index, const Bind& b) {
        if (b.text)
            sqlite3_bind_text(s, index, b.string.data(), static_cast<int>(b.string.size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(s, index, b.number);
    }

    Bind bind_for_field(int field, const Value& v) const {
        Bind b;
        b.text = layout->is_text(field);
        if (b.text)
            b.string = to_text(v);
        else
            b.number = to_integer(v);
        return b;
    }

    // Binds the record's fields to parameters first..first+n-1.
    void bind_record(sqlite3_stmt* s, int first, const void* record) {
        const auto& fields = layout->fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            int f = static_cast<int>(i);
            int p = first + f;
            if (layout->is_text(f)) {
                std::string_view t = layout->text(f, record);
                sqlite3_bind_text(s, p, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
            } else {
                sqlite3_bind_int64(s, p, layout->number(f, record));
            }
        }
    }

    // Row of select_list (position first) into `record`.
    std::int64_t decode_row(sqlite3_stmt* s, void* record) {
        layout->clear(record);
        const auto& fields = layout->fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            int f = static_cast<int>(i);
            int c = f + 1;
            if (layout->is_text(f)) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                int n = sqlite3_column_bytes(s, c);
                if (t)
                    layout->set_text(f, record, std::string_view(t, static_cast<std::size_t>(n)));
            } else {
                layout->set_number(f, record, sqlite3_column_int64(s, c));
            }
        }
        return sqlite3_column_int64(s, 0);
    }

    // --- connection ---
    LockLevels wanted_levels(const ThreadOpen* extra, ThreadId extra_thread) const {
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

    void close_all();
    void forget_thread(ThreadId thread);
    Status connect(bool create_new, bool check_keys);
    void disconnect();
    Status check_schema(bool check_keys);
    Status finish_bulk();
    Status end_bulk();
    Status build(const std::vector<int>& which);
    Status find_duplicate(const void* record, std::int64_t except);
    Status require_open(bool for_write);

    struct Query {
        std::string sql;
        std::vector<Bind> binds;
    };
    std::string lex(const std::vector<std::string>& cols, const std::vector<Bind>& values,
                    bool greater, bool inclusive, Query& q) const;
    bool build_scan(const ScanSpec& reading, bool count_only, Query& q) const;
    int run_scan(const ScanSpec& reading, const RecordVisitor& visit, std::size_t& visited);

    // --- comma-separated driver ---
    Status csv_open();
    int read_all(std::string& text) const;
};

// ------------------------------------------------------------------------------------------

File::File(FileDefinition definition)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.def = std::move(definition);
    if (!d.def.layout)
        throw std::invalid_argument("a file needs a record layout");
    d.layout = d.def.layout;
    d.serial = next_serial++;
    d.path = d.def.disk_name;
    if (d.def.driver == Driver::Indexed) {
        auto slash = d.path.find_last_of('/');
        std::string base = slash == std::string::npos ? d.path : d.path.substr(slash + 1);
        if (base.find('.') == std::string::npos)
            d.path += ".TPS";
    }
    d.name = d.def.display_name.empty() ? d.def.disk_name : d.def.display_name;
    d.table = d.layout->prefix();

    const auto& fields = d.layout->fields();
    d.select_list = "\"_pos\"";
    d.create_table_sql = "CREATE TABLE " + quoted(d.table) + " (\"_pos\" INTEGER PRIMARY KEY";
    for (const Field& f : fields) {
        std::string c = quoted(Layout::bare_name(f.name));
        d.columns.push_back(c);
        d.select_list += ", " + c;
        d.create_table_sql += ", " + c;
        switch (f.type) {
        case FieldType::String:
            d.create_table_sql += " TEXT NOT NULL DEFAULT '' COLLATE NOCASE";
            break;
        case FieldType::Memo:
            d.create_table_sql += " TEXT NOT NULL DEFAULT ''";
            break;
        default:
            d.create_table_sql += " INTEGER NOT NULL DEFAULT 0";
        }
    }
    d.create_table_sql += ")";
    d.insert_tail = " (";
    for (std::size_t i = 0; i < d.columns.size(); ++i)
        d.insert_tail += (i ? ", " : "") + d.columns[i];
    d.insert_tail += ") VALUES (";
    for (std::size_t i = 0; i < d.columns.size(); ++i)
        d.insert_tail += i ? ", ?" : "?";
    d.insert_tail += ")";
    d.insert_main = "INSERT INTO \"main\"." + quoted(d.table) + d.insert_tail;

    if (d.csv() && !d.def.keys.empty())
        throw std::invalid_argument("a comma-separated file has no keys");
    for (const Key& key : d.def.keys) {
        KeyInfo k;
        std::string_view bare = Layout::bare_name(key.name);
        if (bare.empty() || key.components.empty())
            throw std::invalid_argument("a key needs a name and components: " + key.name);
        for (char c : bare)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                throw std::invalid_argument("key name must be letters, digits or _: " + key.name);
        k.index_name = d.table + "_" + std::string(bare);
        std::string where;
        for (const std::string& comp : key.components) {
            int f = d.layout->find(comp);
            if (f < 0 || d.layout->field(f).type == FieldType::Memo)
                throw std::invalid_argument("key " + key.name + " names no field " + comp);
            k.fields.push_back(f);
            k.columns.push_back(d.columns[static_cast<std::size_t>(f)]);
            if (!where.empty())
                where += " OR ";
            where += d.columns[static_cast<std::size_t>(f)] +
                     (d.layout->is_text(f) ? " <> ''" : " <> 0");
        }
        k.create_sql = std::string(key.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                       quoted(k.index_name) + " ON " + quoted(d.table) + " (";
        for (std::size_t i = 0; i < k.columns.size(); ++i)
            k.create_sql += (i ? ", " : "") + k.columns[i];
        k.create_sql += ")";
        if (key.optional) {
            k.where = "(" + where + ")";
            k.create_sql += " WHERE " + k.where;
        }
        for (const KeyInfo& other : d.keys)
            if (equal_nocase(other.index_name, k.index_name))
                throw std::invalid_argument("key named twice: " + key.name);
        d.keys.push_back(std::move(k));
    }
    all_files().push_back(impl_.get());
}

File::~File() {
    close_all();
    auto& files = all_files();
    files.erase(std::remove(files.begin(), files.end(), impl_.get()), files.end());
}

void close_all_files() {
    for (File::Impl* d : all_files())
        d->close_all();
}

ThreadFiles::~ThreadFiles() {
    // The root's storage may outlive the file list at process exit; its files close there.
    if (thread == runtime::root_thread)
        return;
    for (File::Impl* d : all_files())
        d->forget_thread(thread);
}

const FileDefinition& File::definition() const {
    return impl_->def;
}
const Layout& File::layout() const {
    return *impl_->layout;
}
const std::string& File::name() const {
    return impl_->name;
}
const std::string& File::path() const {
    return impl_->path;
}
int File::key_count() const {
    return static_cast<int>(impl_->def.keys.size());
}
const Key& File::key(int index) const {
    return impl_->def.keys.at(static_cast<std::size_t>(index));
}

int File::key_index(std::string_view key_name) const {
    for (int i = 0; i < key_count(); ++i)
        if (equal_nocase(impl_->def.keys[static_cast<std::size_t>(i)].name, key_name))
            return i;
    return -1;
}

const std::vector<int>& File::key_fields(int index) const {
    return impl_->keys.at(static_cast<std::size_t>(index)).fields;
}

void File::set_owner(std::string password) {
    impl_->def.owner = std::move(password);
}

void File::check_record_size(std::size_t size) const {
    if (size != impl_->layout->record_size())
        throw std::logic_error("record type does not match the layout of " + impl_->name);
}

void* File::record() {
    return impl_->slot().buffer.data();
}

void File::clear_record() {
    impl_->layout->clear(record());
}

std::int64_t File::position() {
    return impl_->slot().position;
}

void File::load(const void* rec, std::int64_t pos) {
    Slot& s = impl_->slot();
    std::memcpy(s.buffer.data(), rec, s.buffer.size());
    s.image = s.buffer;
    s.position = pos;
}

RecordIdentity File::identity() {
    const Slot& s = impl_->slot();
    return RecordIdentity{s.position, s.image};
}

void File::set_identity(const RecordIdentity& id) {
    Slot& s = impl_->slot();
    s.position = id.position;
    if (id.image.size() == s.buffer.size())
        s.image = id.image;
    else
        layout().clear(s.image.data()); // nothing stored: no copy to compare with
}

RecordHold File::hold_record() {
    Impl& d = *impl_;
    if (!d.def.shared_buffer)
        return RecordHold{};
    Slot& shared = d.slot();
    ThreadFile& mine = d.thread_file();
    if (mine.holds++ == 0) {
        mine.hold_hook = std::make_unique<runtime::SwitchHook>(
            [&shared, &mine] { mine.slot = shared; },
            [&shared, &mine] {
                // Into the buffer's own storage: controls are bound to its address.
                std::copy(mine.slot.buffer.begin(), mine.slot.buffer.end(), shared.buffer.begin());
                shared.image = mine.slot.image;
                shared.position = mine.slot.position;
            });
    }
    return RecordHold{impl_.get()};
}

RecordHold::RecordHold(RecordHold&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)) {}

RecordHold& RecordHold::operator=(RecordHold&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
}

RecordHold::~RecordHold() {
    release();
}

void RecordHold::release() {
    if (file_ == nullptr)
        return;
    ThreadFile& mine = file_->thread_file();
    if (--mine.holds == 0)
        mine.hold_hook.reset();
    file_ = nullptr;
}

std::vector<Value> File::key_values(int key, const void* rec) const {
    std::vector<Value> v;
    if (key < 0 || key >= key_count())
        return v;
    for (int f : impl_->keys[static_cast<std::size_t>(key)].fields)
        v.push_back(impl_->layout->get(f, rec));
    return v;
}

// --- connection ------------------------------------------------------------------------

Status File::Impl::connect(bool create_new, bool check_keys) {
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
    int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    auto give_up = [&](Status s) {
        disconnect();
        return s;
    };
    if (rc != SQLITE_OK)
        return give_up(fail_rc(rc));
    sqlite3_extended_result_codes(db, 1);
    if (!def.owner.empty()) {
        rc = sqlite3_key(db, def.owner.data(), static_cast<int>(def.owner.size()));
        if (rc != SQLITE_OK)
            return give_up(fail_rc(rc));
        exec("PRAGMA cipher_page_size = 4096");
    }
    if (create_new)
        exec("PRAGMA page_size = 4096");
    large_cache(false);
    if (create_new)
        return done();
    Status s = check_schema(check_keys);
    if (!s)
        return give_up(s);
    return s;
}

void File::Impl::disconnect() {
    finalize_cache();
    if (db)
        sqlite3_close(db);
    db = nullptr;
    lock.close(); // only after the connection: closing drops the engine's locks
    bulk = false;
}

Status File::Impl::check_schema(bool check_keys) {
    std::map<std::string, std::string> entries; // lower-case name -> sql
    std::size_t columns = 0;
    bool same = true;
    const auto& fields = layout->fields();
    // Both reads in one attempt: another process's commit may lock the file between them,
    // and a read cut short by a lock must never pass for fields that differ.
    int rc = retry([&] {
        entries.clear();
        columns = 0;
        same = true;
        int prc;
        {
            Stmt s = prepare("SELECT type, name, sql FROM \"main\".sqlite_master", prc);
            if (!s)
                return prc;
            int r;
            while ((r = sqlite3_step(s.get())) == SQLITE_ROW) {
                auto col = [&](int i) {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), i));
                    return std::string(t ? t : "");
                };
                entries[lower(col(1))] = col(2);
            }
            if (r != SQLITE_DONE)
                return r;
        }
        if (entries.find(lower(table)) == entries.end())
            return SQLITE_OK;
        // Columns must be the layout's, in order and kind.
        Stmt s = prepare("PRAGMA \"main\".table_info(" + quoted(table) + ")", prc);
        if (!s)
            return prc;
        int r;
        while ((r = sqlite3_step(s.get())) == SQLITE_ROW) {
            const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
            const auto* ty = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2));
            std::string col = n ? n : "", type = ty ? ty : "";
            if (columns == 0) {
                same = same && col == "_pos";
            } else if (columns <= fields.size()) {
                const Field& f = fields[columns - 1];
                bool text = f.type == FieldType::String || f.type == FieldType::Memo;
                same = same && equal_nocase(col, Layout::bare_name(f.name)) &&
                       type == (text ? "TEXT" : "INTEGER");
            } else {
                same = false;
            }
            ++columns;
        }
        return r == SQLITE_DONE ? SQLITE_OK : r;
    });
    if (rc != SQLITE_OK)
        return fail_rc(rc);
    if (entries.find(lower(table)) == entries.end())
        return fail(ErrorCode::InvalidRecordDeclaration, {}, "no record table");
    if (!same || columns != fields.size() + 1)
        return fail(ErrorCode::InvalidRecordDeclaration, {}, "fields differ");
    if (check_keys) {
        for (const KeyInfo& k : keys) {
            auto e = entries.find(lower(k.index_name));
            if (e == entries.end() || e->second != k.create_sql)
                return fail(ErrorCode::InvalidKeyFile, {}, k.index_name);
        }
    }
    return done();
}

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
        if (d.csv() ? d.csv_fd < 0 : !d.db) {
            Status s = d.csv() ? d.csv_open() : d.connect(false, true);
            if (!s)
                return s;
            connected_here = true;
        }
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
            if (d.csv()) {
                ::close(d.csv_fd);
                d.csv_fd = -1;
                d.lock.close();
            } else {
                d.disconnect();
            }
        }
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
    if (d.carrier || (!d.csv() && d.in_transaction() && !d.bulk))
        return d.fail(ErrorCode::TransactionError, {}, "close inside a transaction");
    d.opens.erase(it);
    d.cursor() = Cursor{};
    if (d.opens.empty() && d.temporary_users == 0) {
        Status s;
        if (d.csv()) {
            ::close(d.csv_fd);
            d.csv_fd = -1;
            d.lock.close();
        } else {
            s = d.end_bulk();
            d.disconnect();
        }
        return s.ok() ? d.done() : d.fail(s.code, s.message);
    }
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
        if (d.csv_fd >= 0)
            ::close(d.csv_fd);
        d.csv_fd = -1;
        d.lock.close();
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
    bool temporary = !d.db;
    if (temporary) {
        Status s = d.connect(true, false);
        if (!s)
            return s;
    } else if (d.bulk) {
        d.finish_bulk();
    }
    d.temporary_users++;
    LockLevels before = d.temporary_levels;
    d.temporary_levels = {LockLevel::Exclusive, LockLevel::Exclusive};
    auto finish = [&](Status s) {
        d.temporary_users--;
        d.temporary_levels = before;
        if (temporary && d.opens.empty() && d.temporary_users == 0)
            d.disconnect();
        else
            d.lock.set(d.wanted_levels(nullptr, 0));
        return s;
    };
    if (!d.lock.set(d.wanted_levels(nullptr, 0)))
        return finish(d.fail(ErrorCode::AccessDenied));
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
        return finish(d.fail_rc(rc));
    return finish(d.done());
}

// --- driver options ------------------------------------------------------------------------

Status File::send(std::string_view option, std::string* answer) {
    Impl& d = *impl_;
    auto eq = option.find('=');
    std::string key = lower(clip(option.substr(0, eq)));
    while (!key.empty() && key.front() == ' ')
        key.erase(key.begin());
    std::string value =
        eq == std::string_view::npos ? std::string() : std::string(clip(option.substr(eq + 1)));
    while (!value.empty() && value.front() == ' ')
        value.erase(value.begin());
    if (key == "recover") {
        if (!value.empty()) {
            if (value.find_first_not_of("0123456789") != std::string::npos || value.size() > 6)
                return d.fail(ErrorCode::InvalidOption, {}, option);
            d.recover = std::chrono::seconds(std::stol(value));
        }
        if (answer)
            *answer = std::to_string(d.recover.count());
        return d.done();
    }
    if (key == "quickscan") {
        std::string v = lower(value);
        if (v == "on" || v == "1")
            d.quickscan = true;
        else if (v == "off" || v == "0")
            d.quickscan = false;
        else if (!v.empty())
            return d.fail(ErrorCode::InvalidOption, {}, option);
        if (answer)
            *answer = d.quickscan ? "on" : "off";
        return d.done();
    }
    return d.fail(ErrorCode::InvalidOption, {}, option);
}

std::chrono::seconds File::lock_recovery() const {
    return impl_->recover;
}

Status File::flush() {
    Impl& d = *impl_;
    Status s = d.require_open(false);
    if (!s)
        return s;
    if (d.csv() && d.csv_fd >= 0 && ::fdatasync(d.csv_fd) != 0 && errno != EINVAL)
        return d.fail(code_of_errno(errno));
    // Indexed files are written through at each statement; a pending append stays pending
    // until its key build.
    return d.done();
}

// --- reads -----------------------------------------------------------------------------

std::string File::Impl::lex(const std::vector<std::string>& cols, const std::vector<Bind>& values,
                            bool greater, bool inclusive, Query& q) const {
    // (c1, c2, ... cn) > (v1, ... vn), written out so that it seeks on NOCASE columns:
    // c1 >= v1 AND (c1 > v1 OR (c1 = v1 AND (c2 > v2 OR ... cn >= vn)))
    const char* strict = greater ? " > " : " < ";
    const char* loose = greater ? " >= " : " <= ";
    std::vector<std::string> params;
    for (const Bind& b : values) {
        q.binds.push_back(b);
        params.push_back("?" + std::to_string(q.binds.size()));
    }
    std::size_t n = cols.size();
    std::string tail = cols[n - 1] + (inclusive ? loose : strict) + params[n - 1];
    for (std::size_t i = n - 1; i-- > 0;)
        tail = "(" + cols[i] + strict + params[i] + " OR (" + cols[i] + " = " + params[i] +
               " AND " + tail + "))";
    if (n == 1)
        return tail;
    return cols[0] + loose + params[0] + " AND " + tail;
}

bool File::Impl::build_scan(const ScanSpec& reading, bool count_only, Query& q) const {
    if (reading.order < physical_order || reading.order >= static_cast<int>(keys.size()))
        return false;
    const KeyInfo* k =
        reading.order >= 0 ? &keys[static_cast<std::size_t>(reading.order)] : nullptr;
    std::vector<std::string> where;
    if (k && !k->where.empty())
        where.push_back(k->where);
    if (reading.outside_of >= 0) {
        if (reading.outside_of >= static_cast<int>(keys.size()))
            return false;
        const std::string& in_key = keys[static_cast<std::size_t>(reading.outside_of)].where;
        where.push_back(in_key.empty() ? "0" : "NOT " + in_key);
    }

    auto binds_for = [&](const std::vector<Value>& values, std::size_t n) {
        std::vector<Bind> b;
        for (std::size_t i = 0; i < n; ++i)
            b.push_back(bind_for_field(k->fields[i], values[i]));
        return b;
    };
    // Leading components that the low and high bounds both fix to one value: written as
    // equalities (and left out of the ORDER BY), so the engine seeks on the next component.
    std::size_t fixed = 0;
    if (k && reading.low && reading.high) {
        const auto& lo = reading.low->values;
        const auto& hi = reading.high->values;
        auto same = [](const Value& a, const Value& b) {
            const auto* ta = std::get_if<std::string>(&a);
            const auto* tb = std::get_if<std::string>(&b);
            if (!ta || !tb)
                return !ta && !tb && a == b;
            return lower(clip(*ta)) == lower(clip(*tb));
        };
        while (fixed < lo.size() && fixed < hi.size() && fixed < k->columns.size() &&
               same(lo[fixed], hi[fixed]) && (fixed + 1 < lo.size() || reading.low->inclusive) &&
               (fixed + 1 < hi.size() || reading.high->inclusive))
            ++fixed;
        for (std::size_t i = 0; i < fixed; ++i) {
            q.binds.push_back(bind_for_field(k->fields[i], lo[i]));
            where.push_back(k->columns[i] + " = ?" + std::to_string(q.binds.size()));
        }
    }
    // A bound or anchor whose first values are the fixed ones constrains only the rest.
    auto past_fixed = [&](const std::vector<Value>& values) {
        std::size_t n = 0;
        while (n < fixed && n < values.size()) {
            const auto* a = std::get_if<std::string>(&values[n]);
            const auto* b = std::get_if<std::string>(&reading.low->values[n]);
            const bool eq = a && b ? lower(clip(*a)) == lower(clip(*b))
                                   : !a && !b && values[n] == reading.low->values[n];
            if (!eq)
                return std::size_t{0};
            ++n;
        }
        return n;
    };
    auto bound = [&](const std::optional<KeyBound>& kb, bool greater) {
        if (!kb)
            return;
        if (!k) {
            if (kb->values.empty())
                return;
            Bind b;
            b.number = to_integer(kb->values[0]);
            where.push_back(lex({"\"_pos\""}, {b}, greater, kb->inclusive, q));
            return;
        }
        std::size_t n = std::min(kb->values.size(), k->columns.size());
        const std::size_t skip = past_fixed(kb->values);
        if (n <= skip)
            return;
        std::vector<std::string> cols(k->columns.begin() + skip, k->columns.begin() + n);
        std::vector<Bind> b = binds_for(kb->values, n);
        b.erase(b.begin(), b.begin() + skip);
        where.push_back(lex(cols, b, greater, kb->inclusive, q));
    };
    bound(reading.low, true);
    bound(reading.high, false);

    if (!count_only && reading.from) {
        const Anchor& a = *reading.from;
        bool greater = !reading.backward;
        if (!k) {
            if (a.position != 0) {
                Bind b;
                b.number = a.position;
                where.push_back(lex({"\"_pos\""}, {b}, greater, a.inclusive, q));
            }
        } else {
            std::size_t n = std::min(a.values.size(), k->columns.size());
            const std::size_t skip = std::min(n, past_fixed(a.values));
            std::vector<std::string> cols(k->columns.begin() + skip, k->columns.begin() + n);
            std::vector<Bind> b = binds_for(a.values, n);
            b.erase(b.begin(), b.begin() + skip);
            if (n == k->columns.size() && a.position != 0) {
                cols.push_back("\"_pos\"");
                Bind p;
                p.number = a.position;
                b.push_back(p);
            }
            if (!cols.empty())
                where.push_back(lex(cols, b, greater, a.inclusive, q));
            else if (!a.inclusive)
                where.push_back("0"); // strictly past the fixed values: nothing in range
        }
    }

    q.sql = count_only ? "SELECT count(*) FROM " + tq() : "SELECT " + select_list + " FROM " + tq();
    for (std::size_t i = 0; i < where.size(); ++i)
        q.sql += (i ? " AND " : " WHERE ") + where[i];
    if (!count_only) {
        const char* dir = reading.backward ? " DESC" : "";
        q.sql += " ORDER BY ";
        if (k)
            for (std::size_t i = fixed; i < k->columns.size(); ++i)
                q.sql += k->columns[i] + dir + ", ";
        q.sql += std::string("\"_pos\"") + dir;
        if (reading.limit) {
            Bind l;
            l.number = static_cast<std::int64_t>(reading.limit);
            q.binds.push_back(l);
            q.sql += " LIMIT ?" + std::to_string(q.binds.size());
        }
    }
    return true;
}

int File::Impl::run_scan(const ScanSpec& reading, const RecordVisitor& visit,
                         std::size_t& visited) {
    visited = 0;
    Query q;
    if (!build_scan(reading, false, q))
        return SQLITE_MISUSE;
    std::vector<unsigned char> rec(layout->record_size());
    bool cut_short = false;
    int result = retry([&] {
        int rc;
        Stmt s = prepare(q.sql, rc);
        if (!s)
            return rc;
        for (std::size_t i = 0; i < q.binds.size(); ++i)
            bind(s.get(), static_cast<int>(i + 1), q.binds[i]);
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            std::int64_t pos = decode_row(s.get(), rec.data());
            ++visited;
            if (!visit(rec.data(), pos))
                return SQLITE_OK;
        }
        if (visited > 0 && is_busy(rc)) {
            cut_short = true; // starting again would hand the visitor its records twice
            return SQLITE_OK;
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    });
    return cut_short ? SQLITE_BUSY : result;
}

int File::Impl::read_all(std::string& text) const {
    text.clear();
    int fd = csv_fd >= 0 ? csv_fd : -1;
    if (fd < 0)
        return EBADF;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return 0;
}

std::size_t File::scan(const ScanSpec& reading, const RecordVisitor& visit) {
    Impl& d = *impl_;
    if (!d.require_open(false))
        return 0;
    std::size_t visited = 0;
    if (d.csv()) {
        if (reading.order != physical_order || reading.backward) {
            d.fail(ErrorCode::NotSupported);
            return 0;
        }
        std::string text;
        if (int e = d.read_all(text); e != 0) {
            d.fail(code_of_errno(e));
            return 0;
        }
        std::size_t off = 0;
        if (reading.from && reading.from->position > 0)
            off = static_cast<std::size_t>(reading.from->position - 1);
        std::vector<unsigned char> rec(d.layout->record_size());
        bool skip_first = reading.from && !reading.from->inclusive && reading.from->position > 0;
        while (off < text.size() && (!reading.limit || visited < reading.limit)) {
            std::size_t start = off;
            off = csv::decode(*d.layout, text, off, rec.data());
            if (skip_first) {
                skip_first = false;
                continue;
            }
            ++visited;
            if (!visit(rec.data(), static_cast<std::int64_t>(start) + 1))
                break;
        }
        d.done();
        return visited;
    }
    int rc = d.run_scan(reading, visit, visited);
    if (rc == SQLITE_MISUSE && d.db)
        d.fail(ErrorCode::NotSupported, {}, "no such order");
    else if (rc != SQLITE_OK)
        d.fail_rc(rc);
    else
        d.done();
    return visited;
}

std::int64_t File::count(const ScanSpec& reading) {
    Impl& d = *impl_;
    if (!d.require_open(false))
        return -1;
    if (d.csv()) {
        std::int64_t n = 0;
        ScanSpec all;
        scan(all, [&](const void*, std::int64_t) {
            ++n;
            return true;
        });
        return n;
    }
    Impl::Query q;
    if (!d.build_scan(reading, true, q)) {
        d.fail(ErrorCode::NotSupported);
        return -1;
    }
    std::int64_t n = -1;
    int rc = d.retry([&] {
        int prc;
        auto s = d.prepare(q.sql, prc);
        if (!s)
            return prc;
        for (std::size_t i = 0; i < q.binds.size(); ++i)
            d.bind(s.get(), static_cast<int>(i + 1), q.binds[i]);
        int r = sqlite3_step(s.get());
        if (r == SQLITE_ROW) {
            n = sqlite3_column_int64(s.get(), 0);
            return SQLITE_OK;
        }
        return r;
    });
    if (rc != SQLITE_OK) {
        d.fail_rc(rc);
        return -1;
    }
    d.done();
    return n;
}

std::uint64_t File::version() {
    Impl& d = *impl_;
    if (d.db != nullptr && d.carrier == nullptr) {
        int rc;
        auto st = d.prepare("PRAGMA main.data_version", rc);
        if (st && sqlite3_step(st.get()) == SQLITE_ROW) {
            const std::int64_t seen = sqlite3_column_int64(st.get(), 0);
            if (seen != d.data_version) {
                d.data_version = seen;
                ++d.version;
            }
        }
    }
    return d.version;
}

std::int64_t File::records() {
    return count(ScanSpec{});
}

Status File::set(int order) {
    Impl& d = *impl_;
    Status s = d.require_open(false);
    if (!s)
        return s;
    if (order < physical_order || order >= key_count() || (d.csv() && order != physical_order))
        return d.fail(ErrorCode::NotSupported, {}, "no such order");
    Cursor& c = d.cursor();
    c = Cursor{};
    c.set = true;
    c.order = order;
    return d.done();
}

Status File::set_at(int order, std::int64_t pos) {
    Impl& d = *impl_;
    Status s = set(order);
    if (!s)
        return s;
    Cursor& c = d.cursor();
    c.kind = Cursor::Kind::At;
    c.values = key_values(order, record());
    c.position = pos;
    if (d.csv())
        c.offset = pos > 0 ? static_cast<std::size_t>(pos - 1) : 0;
    return d.done();
}

namespace {
ScanSpec next_spec(const Cursor& c, bool backward) {
    ScanSpec reading;
    reading.order = c.order;
    reading.backward = backward;
    reading.limit = 1;
    if (c.kind != Cursor::Kind::Start)
        reading.from = Anchor{c.values, c.position, c.kind == Cursor::Kind::At};
    return reading;
}
} // namespace

static Status step(File& f, File::Impl& d, bool backward) {
    Status s = d.require_open(false);
    if (!s)
        return s;
    Cursor& c = d.cursor();
    if (d.csv()) {
        if (backward)
            return d.fail(ErrorCode::NotSupported);
        if (!c.loaded) {
            if (int e = d.read_all(c.text); e != 0)
                return d.fail(code_of_errno(e));
            c.loaded = true;
        }
        if (c.offset >= c.text.size())
            return d.fail(ErrorCode::RecordNotAvailable);
        Slot& slot = d.slot();
        std::size_t start = c.offset;
        std::vector<unsigned char> read(slot.buffer.size());
        std::size_t unclosed = std::string_view::npos;
        const std::size_t next = csv::decode(*d.layout, c.text, c.offset, read.data(), &unclosed);
        if (unclosed != std::string_view::npos) {
            // The rest of the text would be one field: the record is refused, not guessed.
            c.line = c.line_at(unclosed);
            return d.fail(ErrorCode::MalformedRecord, {},
                          "quotation mark on line " + std::to_string(c.line) + " never closed");
        }
        c.offset = next;
        c.line = c.line_at(start);
        slot.buffer = std::move(read);
        slot.image = slot.buffer;
        slot.position = static_cast<std::int64_t>(start) + 1;
        return d.done();
    }
    bool found = false;
    std::vector<Value> values;
    std::int64_t at = 0;
    ScanSpec reading = next_spec(c, backward);
    std::size_t visited = 0;
    int rc = d.run_scan(
        reading,
        [&](const void* rec, std::int64_t pos) {
            f.load(rec, pos);
            values = f.key_values(c.order, rec);
            at = pos;
            found = true;
            return false;
        },
        visited);
    if (rc != SQLITE_OK)
        return d.fail_rc(rc);
    if (!found)
        return d.fail(ErrorCode::RecordNotAvailable);
    c.set = true;
    c.kind = Cursor::Kind::After;
    c.values = std::move(values);
    c.position = at;
    return d.done();
}

Status File::next() {
    return step(*this, *impl_, false);
}

std::int64_t File::line() {
    return impl_->csv() ? impl_->cursor().line : 0;
}
Status File::previous() {
    return step(*this, *impl_, true);
}

bool File::eof() {
    // A test, not a statement: the thread's last error stays as it was.
    struct Keep {
        LastError saved = last_error();
        ~Keep() { runtime::local<LastError>() = saved; }
    } keep;
    Impl& d = *impl_;
    if (!d.require_open(false))
        return true;
    Cursor& c = d.cursor();
    if (d.csv()) {
        if (!c.loaded) {
            if (d.read_all(c.text) != 0)
                return true;
            c.loaded = true;
        }
        return c.offset >= c.text.size();
    }
    std::size_t visited = 0;
    int rc = d.run_scan(
        next_spec(c, false), [](const void*, std::int64_t) { return false; }, visited);
    return rc != SQLITE_OK || visited == 0;
}

Status File::get(int key) {
    Impl& d = *impl_;
    Status s = d.require_open(false);
    if (!s)
        return s;
    if (d.csv() || key < 0 || key >= key_count())
        return d.fail(ErrorCode::NotSupported, {}, "no such key");
    const KeyInfo& k = d.keys[static_cast<std::size_t>(key)];
    std::string sql = "SELECT " + d.select_list + " FROM " + d.tq() + " WHERE ";
    for (std::size_t i = 0; i < k.columns.size(); ++i)
        sql += (i ? " AND " : "") + k.columns[i] + " = ?" + std::to_string(i + 1);
    if (!k.where.empty())
        sql += " AND " + k.where;
    sql += " ORDER BY \"_pos\" LIMIT 1";
    const void* rec = record();
    std::vector<Bind> binds;
    for (int f : k.fields)
        binds.push_back(d.bind_for_field(f, d.layout->get(f, rec)));
    bool found = false;
    int rc = d.retry([&] {
        int prc;
        auto st = d.prepare(sql, prc);
        if (!st)
            return prc;
        for (std::size_t i = 0; i < binds.size(); ++i)
            d.bind(st.get(), static_cast<int>(i + 1), binds[i]);
        int r = sqlite3_step(st.get());
        if (r == SQLITE_ROW) {
            Slot& slot = d.slot();
            slot.position = d.decode_row(st.get(), slot.buffer.data());
            slot.image = slot.buffer;
            found = true;
            return SQLITE_OK;
        }
        return r == SQLITE_DONE ? SQLITE_OK : r;
    });
    if (rc != SQLITE_OK)
        return d.fail_rc(rc);
    return found ? d.done() : d.fail(ErrorCode::RecordNotFound);
}

Status File::get_at(std::int64_t pos) {
    Impl& d = *impl_;
    Status s = d.require_open(false);
    if (!s)
        return s;
    if (d.csv()) {
        std::string text;
        if (int e = d.read_all(text); e != 0)
            return d.fail(code_of_errno(e));
        if (pos <= 0 || static_cast<std::size_t>(pos - 1) >= text.size())
            return d.fail(ErrorCode::RecordNotFound);
        Slot& slot = d.slot();
        csv::decode(*d.layout, text, static_cast<std::size_t>(pos - 1), slot.buffer.data());
        slot.image = slot.buffer;
        slot.position = pos;
        return d.done();
    }
    bool found = false;
    int rc = d.retry([&] {
        int prc;
        auto st =
            d.prepare("SELECT " + d.select_list + " FROM " + d.tq() + " WHERE \"_pos\" = ?1", prc);
        if (!st)
            return prc;
        sqlite3_bind_int64(st.get(), 1, pos);
        int r = sqlite3_step(st.get());
        if (r == SQLITE_ROW) {
            Slot& slot = d.slot();
            slot.position = d.decode_row(st.get(), slot.buffer.data());
            slot.image = slot.buffer;
            found = true;
            return SQLITE_OK;
        }
        return r == SQLITE_DONE ? SQLITE_OK : r;
    });
    if (rc != SQLITE_OK)
        return d.fail_rc(rc);
    return found ? d.done() : d.fail(ErrorCode::RecordNotFound);
}

// --- writes ----------------------------------------------------------------------------

Status File::Impl::find_duplicate(const void* rec, std::int64_t except) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!def.keys[i].unique)
            continue;
        const KeyInfo& k = keys[i];
        std::string sql = "SELECT 1 FROM " + tq() + " WHERE \"_pos\" <> ?1";
        for (std::size_t c = 0; c < k.columns.size(); ++c)
            sql += " AND " + k.columns[c] + " = ?" + std::to_string(c + 2);
        if (!k.where.empty())
            sql += " AND " + k.where;
        sql += " LIMIT 1";
        bool found = false;
        int rc = retry([&] {
            int prc;
            auto st = prepare(sql, prc);
            if (!st)
                return prc;
            sqlite3_bind_int64(st.get(), 1, except);
            for (std::size_t c = 0; c < k.fields.size(); ++c)
                bind(st.get(), static_cast<int>(c + 2),
                     bind_for_field(k.fields[c], layout->get(k.fields[c], rec)));
            int r = sqlite3_step(st.get());
            found = r == SQLITE_ROW;
            return r == SQLITE_ROW || r == SQLITE_DONE ? SQLITE_OK : r;
        });
        if (found)
            return fail(ErrorCode::DuplicateKey, def.keys[i].description);
        if (rc != SQLITE_OK)
            break; // the key stays unnamed
    }
    return fail(ErrorCode::DuplicateKey);
}

static Status insert(File::Impl& d) {
    Slot& slot = d.slot();
    std::string other_schema;
    if (d.schema != "main")
        other_schema = "INSERT INTO " + d.tq() + d.insert_tail;
    const std::string& sql = d.schema == "main" ? d.insert_main : other_schema;
    auto body = [&] {
        int prc;
        auto st = d.prepare(sql, prc);
        if (!st)
            return prc;
        d.bind_record(st.get(), 1, slot.buffer.data());
        return sqlite3_step(st.get());
    };
    int rc = d.write(body);
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        return d.find_duplicate(slot.buffer.data(), 0);
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        return d.fail_rc(rc);
    slot.position = sqlite3_last_insert_rowid(d.conn());
    slot.image = slot.buffer;
    return d.done();
}

static Status csv_write(File::Impl& d) {
    Slot& slot = d.slot();
    std::string line = csv::encode(*d.layout, slot.buffer.data());
    struct stat st {};
    if (::fstat(d.csv_fd, &st) != 0)
        return d.fail(code_of_errno(errno));
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(d.csv_fd, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return d.fail(code_of_errno(errno), {}, std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    slot.position = static_cast<std::int64_t>(st.st_size) + 1;
    slot.image = slot.buffer;
    return d.done();
}

Status File::add() {
    Impl& d = *impl_;
    Status s = d.require_open(true);
    if (!s)
        return s;
    if (d.csv())
        return csv_write(d);
    return insert(d);
}

Status File::append() {
    Impl& d = *impl_;
    Status s = d.require_open(true);
    if (!s)
        return s;
    if (d.csv())
        return csv_write(d);
    if (d.carrier || (d.in_transaction() && !d.bulk))
        return insert(d);
    if (!d.bulk) {
        int rc = d.retry([&] { return d.exec("BEGIN IMMEDIATE"); });
        if (rc != SQLITE_OK)
            return d.fail_rc(rc);
        for (const KeyInfo& k : d.keys) {
            rc = d.exec("DROP INDEX IF EXISTS \"main\"." + quoted(k.index_name));
            if (rc != SQLITE_OK) {
                d.exec("ROLLBACK");
                return d.fail_rc(rc);
            }
        }
        d.bulk = true;
        d.large_cache(true);
    }
    return insert(d);
}

// Ends a pending append when its file closes; a duplicate it met is kept for the next build.
Status File::Impl::end_bulk() {
    if (!bulk)
        return Status{};
    Status s = finish_bulk();
    if (!s) {
        pending_duplicate = s.message;
        has_pending_duplicate = s.code == ErrorCode::DuplicateKey;
    }
    return s;
}

Status File::Impl::finish_bulk() {
    if (!bulk)
        return done();
    bulk = false;
    struct Restore {
        Impl& d;
        ~Restore() { d.large_cache(false); }
    } restore{*this};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        int rc = retry([&] { return exec(keys[i].create_sql); });
        if (rc != SQLITE_OK) {
            exec("ROLLBACK");
            if ((rc & 0xff) == SQLITE_CONSTRAINT)
                return fail(ErrorCode::DuplicateKey, def.keys[i].description);
            return fail_rc(rc);
        }
    }
    int rc = commit();
    if (rc != SQLITE_OK)
        return fail_rc(rc);
    return done();
}

// Put and erase: refused when the stored record is no longer the copy that was read.
static Status change(File::Impl& d, bool erase) {
    Status s = d.require_open(true);
    if (!s)
        return s;
    if (d.csv())
        return d.fail(ErrorCode::NotSupported);
    Slot& slot = d.slot();
    if (slot.position == 0)
        return d.fail(ErrorCode::NoCurrentRecord);
    std::string update = "UPDATE " + d.tq() + " SET ";
    for (std::size_t i = 0; i < d.columns.size(); ++i)
        update += (i ? ", " : "") + d.columns[i] + " = ?" + std::to_string(i + 1);
    update += " WHERE \"_pos\" = ?" + std::to_string(d.columns.size() + 1);
    std::string del = "DELETE FROM " + d.tq() + " WHERE \"_pos\" = ?1";
    std::string select = "SELECT " + d.select_list + " FROM " + d.tq() + " WHERE \"_pos\" = ?1";
    std::vector<unsigned char> stored(d.layout->record_size());
    bool changed = false;
    int rc = d.write([&] {
        changed = false;
        int prc;
        {
            auto st = d.prepare(select, prc);
            if (!st)
                return prc;
            sqlite3_bind_int64(st.get(), 1, slot.position);
            int r = sqlite3_step(st.get());
            if (r == SQLITE_ROW)
                d.decode_row(st.get(), stored.data());
            else if (r == SQLITE_DONE)
                changed = true;
            else
                return r;
        }
        if (changed || !d.layout->same_record(stored.data(), slot.image.data())) {
            changed = true;
            return SQLITE_OK;
        }
        auto st = d.prepare(erase ? del : update, prc);
        if (!st)
            return prc;
        if (erase) {
            sqlite3_bind_int64(st.get(), 1, slot.position);
        } else {
            d.bind_record(st.get(), 1, slot.buffer.data());
            sqlite3_bind_int64(st.get(), static_cast<int>(d.columns.size() + 1), slot.position);
        }
        return sqlite3_step(st.get());
    });
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        return d.find_duplicate(slot.buffer.data(), slot.position);
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        return d.fail_rc(rc);
    if (changed)
        return d.fail(ErrorCode::RecordChanged);
    if (erase)
        slot.position = 0;
    else
        slot.image = slot.buffer;
    return d.done();
}

Status File::put() {
    return change(*impl_, false);
}
Status File::erase() {
    return change(*impl_, true);
}

Status File::empty() {
    Impl& d = *impl_;
    Status s = d.require_open(true);
    if (!s)
        return s;
    if (d.csv()) {
        if (::ftruncate(d.csv_fd, 0) != 0)
            return d.fail(code_of_errno(errno));
        return d.done();
    }
    if (d.bulk)
        d.finish_bulk();
    int rc = d.write([&] { return d.exec("DELETE FROM " + d.tq()); });
    if (rc != SQLITE_OK)
        return d.fail_rc(rc);
    return d.done();
}

// --- keys --------------------------------------------------------------------------------

Status File::Impl::build(const std::vector<int>& which) {
    if (csv())
        return done();
    if (has_pending_duplicate) {
        has_pending_duplicate = false;
        return fail(ErrorCode::DuplicateKey, pending_duplicate);
    }
    if (carrier)
        return fail(ErrorCode::TransactionError);
    wait_for_connect();
    bool temporary = !db;
    if (temporary) {
        if (!file_exists(path))
            return fail(ErrorCode::FileNotFound);
        Status s = connect(false, false);
        if (!s)
            return s;
    }
    temporary_users++;
    LockLevels before = temporary_levels;
    temporary_levels.open = std::max(temporary_levels.open, LockLevel::Shared);
    temporary_levels.write = std::max(temporary_levels.write, LockLevel::Shared);
    auto finish = [&](Status s) {
        temporary_users--;
        temporary_levels = before;
        if (temporary && opens.empty() && temporary_users == 0)
            disconnect();
        else
            lock.set(wanted_levels(nullptr, 0));
        return s;
    };
    if (!lock.set(wanted_levels(nullptr, 0)))
        return finish(fail(ErrorCode::AccessDenied));
    if (bulk)
        return finish(finish_bulk());
    std::size_t failed = 0;
    large_cache(true);
    int rc = write([&] {
        for (int i : which) {
            const KeyInfo& k = keys[static_cast<std::size_t>(i)];
            int r = exec("DROP INDEX IF EXISTS \"main\"." + quoted(k.index_name));
            if (r == SQLITE_OK)
                r = exec(k.create_sql);
            if (r != SQLITE_OK) {
                failed = static_cast<std::size_t>(i);
                return r;
            }
        }
        return SQLITE_OK;
    });
    large_cache(false);
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        return finish(fail(ErrorCode::DuplicateKey, def.keys[failed].description));
    if (rc != SQLITE_OK)
        return finish(fail_rc(rc));
    return finish(done());
}

Status File::build_keys() {
    std::vector<int> all;
    for (int i = 0; i < key_count(); ++i)
        all.push_back(i);
    return impl_->build(all);
}

Status File::build_key(int key) {
    if (key < 0 || key >= key_count())
        return impl_->fail(ErrorCode::NotSupported, {}, "no such key");
    return impl_->build({key});
}

// --- comma-separated driver ----------------------------------------------------------------

Status File::Impl::csv_open() {
    if (int e = lock.open(path); e != 0)
        return fail(code_of_errno(e));
    csv_fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (csv_fd < 0 && errno == EACCES)
        csv_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (csv_fd < 0) {
        int e = errno;
        lock.close();
        return fail(code_of_errno(e));
    }
    return done();
}

// --- transactions ------------------------------------------------------------------------

Transaction::~Transaction() {
    if (active())
        rollback();
}

Status Transaction::begin(std::vector<File*> files) {
    auto fail = [&](ErrorCode code, File* f, std::string_view detail) {
        return detail::report(Status{code, {}}, f ? f->name() : std::string(), detail);
    };
    if (active())
        return fail(ErrorCode::TransactionError, nullptr, "already active");
    if (files.empty())
        return fail(ErrorCode::TransactionError, nullptr, "no files");
    std::vector<File*> unique;
    for (File* f : files)
        if (f && std::find(unique.begin(), unique.end(), f) == unique.end())
            unique.push_back(f);
    files = std::move(unique);
    if (files.empty())
        return fail(ErrorCode::TransactionError, nullptr, "no files");
    // A keyed file carries the transaction: plain files attach to it with an empty key.
    std::stable_partition(files.begin(), files.end(),
                          [](File* f) { return !f->impl_->def.owner.empty(); });
    for (std::size_t i = 0; i < files.size(); ++i) {
        File::Impl& d = *files[i]->impl_;
        if (d.csv())
            return fail(ErrorCode::NotSupported, files[i], "comma-separated file");
        Status s = d.require_open(true);
        if (!s)
            return s;
        if (d.carrier)
            return fail(ErrorCode::TransactionError, files[i], "in another transaction");
        if (i > 0 && !d.def.owner.empty())
            return fail(ErrorCode::NotSupported, files[i], "two enciphered files");
        if (d.bulk) {
            s = d.finish_bulk();
            if (!s)
                return s;
        }
        if (d.in_transaction())
            return fail(ErrorCode::TransactionError, files[i], "in another transaction");
    }
    File::Impl& carrier = *files[0]->impl_;
    files_ = files;
    carrier.carrier = &carrier;
    for (std::size_t i = 1; i < files.size(); ++i) {
        File::Impl& d = *files[i]->impl_;
        std::string alias = "tx" + std::to_string(d.serial);
        // Attaching reads the file's schema, which another process's commit may lock.
        int rc = carrier.retry([&] {
            int r;
            auto st = carrier.prepare("ATTACH DATABASE ?1 AS " + quoted(alias) + " KEY ?2", r);
            if (!st)
                return r;
            sqlite3_bind_text(st.get(), 1, d.path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st.get(), 2, "", 0, SQLITE_STATIC);
            r = sqlite3_step(st.get());
            return r == SQLITE_DONE ? SQLITE_OK : r;
        });
        if (rc != SQLITE_OK) {
            Status s = carrier.fail_rc(rc);
            end();
            return s;
        }
        d.carrier = &carrier;
        d.schema = alias;
    }
    int rc = carrier.retry([&] { return carrier.exec("BEGIN IMMEDIATE"); });
    if (rc != SQLITE_OK) {
        Status s = carrier.fail_rc(rc);
        end();
        return s;
    }
    return carrier.done();
}

Status Transaction::commit() {
    if (!active())
        return detail::report(Status{ErrorCode::TransactionError, {}}, {}, "not active");
    File::Impl& carrier = *files_[0]->impl_;
    int rc = carrier.commit();
    Status s = rc == SQLITE_OK ? carrier.done() : carrier.fail_rc(rc);
    end();
    return s;
}

Status Transaction::rollback() {
    if (!active())
        return detail::report(Status{ErrorCode::TransactionError, {}}, {}, "not active");
    File::Impl& carrier = *files_[0]->impl_;
    if (carrier.db && !sqlite3_get_autocommit(carrier.db))
        carrier.exec("ROLLBACK");
    end();
    return carrier.done();
}

void Transaction::end() {
    if (files_.empty())
        return;
    File::Impl& carrier = *files_[0]->impl_;
    for (std::size_t i = 1; i < files_.size(); ++i) {
        File::Impl& d = *files_[i]->impl_;
        if (d.carrier != &carrier)
            continue;
        std::string alias = d.schema;
        carrier.finalize_cache(quoted(alias));
        if (carrier.db) {
            int rc;
            auto st = carrier.prepare("DETACH DATABASE " + quoted(alias), rc);
            if (st)
                sqlite3_step(st.get());
        }
        carrier.finalize_cache("DETACH");
        d.carrier = nullptr;
        d.schema = "main";
    }
    carrier.carrier = nullptr;
    files_.clear();
}

} // namespace platform::db
