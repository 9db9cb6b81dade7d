// Writes: add, append (with its pending key build), put, erase and empty.

#include "platform/db/detail/file_impl.h"

#include <cerrno>
#include <unistd.h>

namespace platform::db {

static Status insert(File::Impl& d) {
    Slot& slot = d.slot();
    std::string other_schema;
    if (d.schema != "main")
        other_schema = "INSERT INTO " + d.tq() + d.insert_tail;
    // The ready-made text serves the file's own connection. Under a carrier the table sits in an
    // attached schema, so the text is built with that name.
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
    // Position 0 says that the record is not stored yet, whereas change() passes the record's own
    // position.
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        return d.find_duplicate(slot.buffer.data(), 0);
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        return d.fail_rc(rc);
    // Read at once, before another insert on this connection changes it. With position and image
    // set, a put() or erase() can follow directly.
    slot.position = sqlite3_last_insert_rowid(d.conn());
    slot.image = slot.buffer;
    return d.done();
}

// Add and append. An append outside every transaction begins the pending append: one write
// transaction with the keys dropped, built again by the next key build.
static Status add_record(File::Impl& d, bool append) {
    Status s = d.require_open(true);
    if (!s)
        return s;
    if (d.csv())
        return d.csv_write();
    // Within a transaction or a pending append, the record is simply inserted into what is already
    // open.
    if (append && !d.carrier && !d.bulk && !d.in_transaction()) {
        int rc = d.retry([&] { return d.exec("BEGIN IMMEDIATE"); });
        if (rc != SQLITE_OK)
            return d.fail_rc(rc);
        // The drops belong to the transaction just begun, so a ROLLBACK brings the keys back. The
        // schema is "main" because a file without a carrier is on its own connection.
        for (const KeyInfo& k : d.keys) {
            rc = d.exec("DROP INDEX IF EXISTS \"main\"." + quoted(k.index_name));
            if (rc != SQLITE_OK) {
                d.exec("ROLLBACK");
                return d.fail_rc(rc);
            }
        }
        // Set only when all keys are gone. From here duplicates are no longer met by the insert
        // but by finish_bulk().
        d.bulk = true;
        d.large_cache(true);
    }
    return insert(d);
}

Status File::add() {
    return add_record(*impl_, false);
}

Status File::append() {
    return add_record(*impl_, true);
}

// Ends a pending append when its file closes; a duplicate it met is kept for the next build.
Status File::Impl::end_bulk() {
    if (!bulk)
        return Status{};
    Status s = finish_bulk();
    if (!s) {
        pending_duplicate = s.message;
        // The message is kept for any failure, the flag is set for a duplicate alone.
        has_pending_duplicate = s.code == ErrorCode::DuplicateKey;
    }
    return s;
}

// Builds the keys again and commits. If either fails, the rollback undoes the whole append: its
// records go and the earlier keys return.
Status File::Impl::finish_bulk() {
    if (!bulk)
        return done();
    // Cleared first, so no way out leaves the append pending.
    bulk = false;
    // Puts the cache back to its normal size on every return below.
    struct Restore {
        Impl& d;
        ~Restore() { d.large_cache(false); }
    } restore{*this};
    // `keys` and `def.keys` must run in the same order, since the index of the failing key picks
    // the description reported.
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
    // The position follows the columns: with three columns, SET uses ?1 to ?3 and WHERE uses ?4.
    update += " WHERE \"_pos\" = ?" + std::to_string(d.columns.size() + 1);
    std::string del = "DELETE FROM " + d.tq() + " WHERE \"_pos\" = ?1";
    std::string select = "SELECT " + d.select_list + " FROM " + d.tq() + " WHERE \"_pos\" = ?1";
    std::vector<unsigned char> stored(d.layout->record_size());
    bool changed = false;
    int rc = d.write([&] {
        // Reset here so that a repeated run of the body starts afresh.
        changed = false;
        int prc;
        {
            // The inner block ends the read before the writing statement is prepared.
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
        // Either the record is gone or its content differs from the image. Nothing is written, and
        // SQLITE_OK lets the code after write() report RecordChanged.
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
    // After an erase a further put() or erase() gets NoCurrentRecord. After a put the image
    // follows the buffer, so a second put() compares with what was just stored.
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
    // Removes the rows only: the table and its keys stay.
    int rc = d.write([&] { return d.exec("DELETE FROM " + d.tq()); });
    if (rc != SQLITE_OK)
        return d.fail_rc(rc);
    return d.done();
}

} // namespace platform::db
