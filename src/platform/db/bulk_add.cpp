// BulkAdd: many records to a statement inside a transaction.

#include "platform/db/detail/file_impl.h"

#include <cstring>
#include <stdexcept>

namespace platform::db {

namespace {
// Rows a statement at most: more gain nothing once the per-statement work is spread thin.
constexpr std::size_t max_rows_per_statement = 500;
} // namespace

BulkAdd::BulkAdd(File& file, std::vector<int> fields)
    : file_(file)
    , fields_(std::move(fields)) {
    const Layout& l = file.layout();
    if (fields_.empty())
        throw std::invalid_argument("a bulk add writes at least one field");
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const int f = fields_[i];
        if (f < 0 || f >= static_cast<int>(l.fields().size()) ||
            std::find(fields_.begin(), fields_.begin() + static_cast<std::ptrdiff_t>(i), f) !=
                fields_.begin() + static_cast<std::ptrdiff_t>(i))
            throw std::invalid_argument("a bulk add names each field of the layout once");
    }
    blank_.resize(l.record_size());
    l.clear(blank_.data());
}

BulkAdd::~BulkAdd() = default;

Status BulkAdd::add(const void* record) {
    File::Impl& d = *file_.impl_;
    if (failed_)
        return d.fail(ErrorCode::TransactionError, {}, "an earlier bulk add failed");
    if (per_statement_ == 0) {
        if (d.csv())
            return d.fail(ErrorCode::NotSupported);
        sqlite3* c = d.conn();
        const int variables = c ? sqlite3_limit(c, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 0;
        per_statement_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(variables, 1)) /
                                                     fields_.size(),
                                                 1, max_rows_per_statement);
        rows_.resize(per_statement_ * blank_.size());
    }
    const Layout& l = *d.layout;
    unsigned char* row = rows_.data() + pending_ * blank_.size();
    std::memcpy(row, blank_.data(), blank_.size());
    for (int f : fields_) {
        const Field& field = l.field(f);
        std::memcpy(row + field.offset, static_cast<const unsigned char*>(record) + field.offset,
                    field.size);
    }
    if (++pending_ < per_statement_)
        return Status{};
    return write(pending_);
}

Status BulkAdd::finish() {
    File::Impl& d = *file_.impl_;
    if (failed_)
        return d.fail(ErrorCode::TransactionError, {}, "an earlier bulk add failed");
    return write(pending_);
}

// Writes the first `rows` gathered records in one statement. INSERT OR FAIL needs no
// statement journal: a failure leaves the rows before it, and the transaction is rolled back.
Status BulkAdd::write(std::size_t rows) {
    File::Impl& d = *file_.impl_;
    Status s = d.require_open(true);
    if (!s) {
        failed_ = true;
        return s;
    }
    if (d.csv() || !d.carrier || !d.in_transaction()) {
        failed_ = true;
        return d.fail(ErrorCode::TransactionError, {}, "bulk add outside a transaction");
    }
    if (rows == 0)
        return d.done();
    std::string sql = "INSERT OR FAIL INTO " + d.tq() + " (";
    for (std::size_t i = 0; i < fields_.size(); ++i)
        sql += (i ? ", " : "") + d.columns[static_cast<std::size_t>(fields_[i])];
    sql += ") VALUES ";
    std::string one = "(";
    for (std::size_t i = 0; i < fields_.size(); ++i)
        one += i ? ", ?" : "?";
    one += ")";
    sql.reserve(sql.size() + rows * (one.size() + 2));
    for (std::size_t r = 0; r < rows; ++r)
        sql += (r ? ", " : "") + one;
    int rc = SQLITE_OK;
    std::size_t went_in = 0;
    {
        // A full statement is kept for the next rows; the shorter last one is not.
        auto prepared = [&]() -> File::Impl::Stmt {
            if (rows == per_statement_)
                return d.prepare(sql, rc);
            sqlite3_stmt* once = nullptr;
            rc = sqlite3_prepare_v2(d.conn(), sql.c_str(), static_cast<int>(sql.size()), &once,
                                    nullptr);
            return File::Impl::Stmt(once, true);
        };
        File::Impl::Stmt st = prepared();
        if (!st || rc != SQLITE_OK) {
            failed_ = true;
            return d.fail_rc(rc);
        }
        int p = 1;
        for (std::size_t r = 0; r < rows; ++r) {
            const unsigned char* row = rows_.data() + r * blank_.size();
            for (int f : fields_)
                d.bind_field(st.get(), p++, f, row);
        }
        rc = sqlite3_step(st.get());
        went_in = static_cast<std::size_t>(std::max(sqlite3_changes(d.conn()), 0));
    }
    const std::size_t size = blank_.size();
    if (rc != SQLITE_DONE) {
        failed_ = true;
        // The rows before the one that failed went in.
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            return d.find_duplicate(rows_.data() + std::min(went_in, rows - 1) * size, 0);
        return d.fail_rc(rc);
    }
    added_ += rows;
    pending_ = 0;
    file_.load(rows_.data() + (rows - 1) * size, sqlite3_last_insert_rowid(d.conn()));
    return d.done();
}

} // namespace platform::db
