#pragma once
// The inside of a File, shared by the files of the file statements; nothing outside db/
// includes it.
//
// Storage: one table named after the record prefix, "_pos" INTEGER PRIMARY KEY as the
// record's position (stable, so record order survives a vacuum), one column per field (text
// without trailing blanks, COLLATE NOCASE for STRING fields), one index per key with a
// partial-index WHERE for optional keys, repeated in every query in that key's order so the
// planner uses the index. Keyset predicates are written out, since row values do not seek on
// NOCASE columns in this engine version.

#include "platform/db/file.h"
#include "platform/db/lock.h"
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::db {

using runtime::ThreadId;
using Clock = std::chrono::steady_clock;

inline std::string quoted(std::string_view identifier) {
    std::string s = "\"";
    s += identifier;
    s += '"';
    return s;
}

inline bool is_busy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The file statement's error for a storage engine result.
ErrorCode code_of(int rc);
// The file statement's error for a system call's errno.
ErrorCode code_of_errno(int e);
bool file_exists(const std::string& path);

inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

inline std::int64_t to_integer(const Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v))
        return *n;
    const std::string& s = std::get<std::string>(v);
    return std::strtoll(s.c_str(), nullptr, 10);
}

inline std::string to_text(const Value& v) {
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
std::vector<File::Impl*>& all_files();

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

    // --- statements (statement.cpp, and the templates here) ---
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

    Stmt prepare(const std::string& sql, int& rc);
    int exec(const std::string& sql);
    void finalize_cache(std::string_view containing = {});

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
    void large_cache(bool large);

    bool in_transaction() const {
        sqlite3* c = conn();
        return c && !sqlite3_get_autocommit(c);
    }

    int commit();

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

    void bind(sqlite3_stmt* s, int index, const Bind& b);
    Bind bind_for_field(int field, const Value& v) const;
    // Binds a field of `record` to a parameter, as the field's column stores it (text without
    // trailing blanks); the record must outlive the statement's step.
    void bind_field(sqlite3_stmt* s, int parameter, int field, const void* record);
    // Binds the record's fields to parameters first..first+n-1.
    void bind_record(sqlite3_stmt* s, int first, const void* record);
    // Row of select_list (position first) into `record`.
    std::int64_t decode_row(sqlite3_stmt* s, void* record);

    // --- connection and locks (connection.cpp) ---
    LockLevels wanted_levels(const ThreadOpen* extra, ThreadId extra_thread) const;
    Status connect(bool create_new, bool check_keys);
    void disconnect();
    Status require_open(bool for_write);
    void close_all();
    void forget_thread(ThreadId thread);

    // --- schema (schema.cpp) ---
    // The table's and indexes' text, from the layout and the keys (the constructor's).
    void describe_schema();
    Status check_schema(bool check_keys);
    int convert_page_size();

    // --- writes and keys (writes.cpp, keys.cpp) ---
    Status finish_bulk();
    Status end_bulk();
    Status build(const std::vector<int>& which, bool convert_pages);
    Status find_duplicate(const void* record, std::int64_t except);

    // --- reads (reads.cpp) ---
    struct Query {
        std::string sql;
        std::vector<Bind> binds;
    };
    std::string lex(const std::vector<std::string>& cols, const std::vector<Bind>& values,
                    bool greater, bool inclusive, Query& q) const;
    bool build_scan(const ScanSpec& reading, bool count_only, Query& q) const;
    int run_scan(const ScanSpec& reading, const RecordVisitor& visit, std::size_t& visited);

    // --- comma-separated driver (csv_driver.cpp) ---
    Status csv_open();
    void csv_close();
    int read_all(std::string& text) const;
    // The comma-separated forms of scan, next, eof, get_at, and of add and append.
    std::size_t csv_scan(const ScanSpec& reading, const RecordVisitor& visit);
    Status csv_next();
    bool csv_at_end();
    Status csv_get_at(std::int64_t pos);
    Status csv_write();
};

// A statement's own use of a file beside the threads' opens (create and key builds, which need
// none): while it lasts the advisory locks stand at least at `at_least`; when it ends they go
// back, and a connection made for it closes unless a thread has opened the file meanwhile.
class TemporaryUse {
public:
    TemporaryUse(File::Impl& file, bool connected_here, LockLevels at_least);
    ~TemporaryUse();
    TemporaryUse(const TemporaryUse&) = delete;
    TemporaryUse& operator=(const TemporaryUse&) = delete;

    // False when another process's open conflicts with the raised locks.
    bool locked() const { return locked_; }

private:
    File::Impl& d_;
    bool connected_here_;
    LockLevels before_;
    bool locked_ = false;
};

} // namespace platform::db
