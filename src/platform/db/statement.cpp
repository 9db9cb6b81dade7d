// Statements on a file's connection: preparing and caching, binding and decoding rows.

#include "platform/db/detail/file_impl.h"

namespace platform::db {

// Only the low byte counts, so extended codes fall in with their primary one:
// SQLITE_CONSTRAINT_UNIQUE is 2067 (0x813), 0x13 remains, and that is SQLITE_CONSTRAINT.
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
    // prepare() sets this code when the connection is not open.
    case SQLITE_MISUSE:
        return ErrorCode::FileNotOpen;
    default:
        return ErrorCode::FileSystemError;
    }
}

// The statement comes from the cache of the Impl that owns the connection, because a statement
// works only on the connection it was prepared on. An empty Stmt means failure, with the reason in
// `rc`. The flag given to Stmt is true only for a statement left out of the cache.
File::Impl::Stmt File::Impl::prepare(const std::string& sql, int& rc) {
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

// Runs a statement to its end and drops any rows. SQLITE_DONE becomes SQLITE_OK, so callers test
// for one value.
int File::Impl::exec(const std::string& sql) {
    int rc;
    Stmt s = prepare(sql, rc);
    if (!s)
        return rc;
    rc = sqlite3_step(s.get());
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(s.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// An empty `containing` drops every statement. No Stmt may still hold a matching one, since its
// pointer would dangle.
void File::Impl::finalize_cache(std::string_view containing) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (containing.empty() || it->first.find(containing) != std::string::npos) {
            sqlite3_finalize(it->second);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

void File::Impl::large_cache(bool large) {
    if (db)
        sqlite3_exec(db,
                     large ? "PRAGMA main.cache_size = -65536" : "PRAGMA main.cache_size = -8192",
                     nullptr, nullptr, nullptr);
}

int File::Impl::commit() {
    // A COMMIT refused as busy leaves the transaction open, so it can be repeated. After the last
    // failure ROLLBACK closes it, and the caller still gets the code of the COMMIT.
    int rc = retry([&] { return exec("COMMIT"); });
    if (rc != SQLITE_OK)
        exec("ROLLBACK");
    return rc;
}

void File::Impl::bind(sqlite3_stmt* s, int index, const Bind& b) {
    if (b.text)
        sqlite3_bind_text(s, index, b.string.data(), static_cast<int>(b.string.size()),
                          SQLITE_TRANSIENT);
    else
        sqlite3_bind_int64(s, index, b.number);
}

Bind File::Impl::bind_for_field(int field, const Value& v) const {
    Bind b;
    b.text = layout->is_text(field);
    if (b.text)
        b.string = to_text(v);
    else
        b.number = to_integer(v);
    return b;
}

void File::Impl::bind_field(sqlite3_stmt* s, int parameter, int field, const void* record) {
    if (layout->is_text(field)) {
        std::string_view t = layout->text(field, record);
        // SQLITE_STATIC makes no copy: the text must stay unchanged until the statement has been
        // stepped.
        sqlite3_bind_text(s, parameter, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_int64(s, parameter, layout->number(field, record));
    }
}

// Field 0 goes to parameter `first`, field 1 to the next, and so on in layout order.
void File::Impl::bind_record(sqlite3_stmt* s, int first, const void* record) {
    const auto& fields = layout->fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int f = static_cast<int>(i);
        bind_field(s, first + f, f, record);
    }
}

// Expects the record's position in column 0 and field f in column f + 1, and returns the position.
std::int64_t File::Impl::decode_row(sqlite3_stmt* s, void* record) {
    layout->clear(record);
    const auto& fields = layout->fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int f = static_cast<int>(i);
        int c = f + 1;
        if (layout->is_text(f)) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            // Asked after sqlite3_column_text(), so that it gives the length of the converted
            // text.
            int n = sqlite3_column_bytes(s, c);
            // A NULL column leaves the field as clear() set it.
            if (t)
                layout->set_text(f, record, std::string_view(t, static_cast<std::size_t>(n)));
        } else {
            layout->set_number(f, record, sqlite3_column_int64(s, c));
        }
    }
    return sqlite3_column_int64(s, 0);
}

} // namespace platform::db
