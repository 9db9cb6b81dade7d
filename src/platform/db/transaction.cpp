// Transactions over several files: one connection carries them, the others attached.

#include "platform/db/detail/file_impl.h"

namespace platform::db {

// Needs the files to be alive still, as the rollback works through them.
Transaction::~Transaction() {
    if (active())
        rollback();
}

// Every file is checked before the first is attached, so a refusal there needs no detaching.
// Pending appends finished along the way stay committed, though.
Status Transaction::begin(std::vector<File*> files) {
    auto fail = [&](ErrorCode code, File* f, std::string_view detail) {
        return detail::report(Status{code, {}}, f ? f->name() : std::string(), detail);
    };
    if (active())
        return fail(ErrorCode::TransactionError, nullptr, "already active");
    if (files.empty())
        return fail(ErrorCode::TransactionError, nullptr, "no files");
    // Nulls and repeats go, first places are kept: {a, null, b, a} becomes {a, b}.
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
        // Files with an owner were moved to the front, so one at index 1 or later means there are
        // at least two.
        if (i > 0 && !d.def.owner.empty())
            return fail(ErrorCode::NotSupported, files[i], "two enciphered files");
        // A pending append holds its own write transaction open, which has to be committed before
        // this one can start.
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
    // The carrier points to itself, so a non-null `carrier` marks every member of a transaction.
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
            // Taken before end(), whose statements run on the same connection and replace its last
            // error.
            Status s = carrier.fail_rc(rc);
            end();
            return s;
        }
        // Set only once the file is attached: end() uses it to tell which files to detach.
        d.carrier = &carrier;
        d.schema = alias;
    }
    // IMMEDIATE takes the write locks now, so a conflict with another process shows here, where it
    // can be retried, and not at a later write.
    int rc = carrier.retry([&] { return carrier.exec("BEGIN IMMEDIATE"); });
    if (rc != SQLITE_OK) {
        Status s = carrier.fail_rc(rc);
        end();
        return s;
    }
    return carrier.done();
}

// The transaction is over whatever the result, as a failed carrier.commit() has rolled back
// already.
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
    // With autocommit on, SQLite has already rolled back by itself after an error, and another
    // ROLLBACK would fail.
    if (carrier.db && !sqlite3_get_autocommit(carrier.db))
        carrier.exec("ROLLBACK");
    end();
    return carrier.done();
}

// Also clears up after a begin() that failed halfway. The SQL transaction must be closed by then,
// because SQLite refuses to detach a database in use.
void Transaction::end() {
    if (files_.empty())
        return;
    File::Impl& carrier = *files_[0]->impl_;
    for (std::size_t i = 1; i < files_.size(); ++i) {
        File::Impl& d = *files_[i]->impl_;
        if (d.carrier != &carrier)
            continue;
        std::string alias = d.schema;
        // Cached statements that name the alias go first, the ATTACH among them: they are useless
        // once it is detached.
        carrier.finalize_cache(quoted(alias));
        if (carrier.db) {
            int rc;
            auto st = carrier.prepare("DETACH DATABASE " + quoted(alias), rc);
            if (st)
                sqlite3_step(st.get());
        }
        // Comes after the block above, where `st` has ended its use of the cached statement.
        carrier.finalize_cache("DETACH");
        d.carrier = nullptr;
        d.schema = "main";
    }
    carrier.carrier = nullptr;
    files_.clear();
}

} // namespace platform::db
