// Reads: ordered scans within key ranges, the thread's sequence, and direct reads.

#include "platform/db/detail/file_impl.h"

namespace platform::db {

// Compares whole tuples. Two columns, greater and not inclusive, give c1 >= ?1 AND (c1 > ?1 OR (c1
// = ?1 AND c2 > ?2)). There must be at least one column, since the last is indexed without a
// check, and as many values as columns.
std::string File::Impl::lex(const std::vector<std::string>& cols, const std::vector<Bind>& values,
                            bool greater, bool inclusive, Query& q) const {
    // (c1, c2, ... cn) > (v1, ... vn), written out so that it seeks on NOCASE columns:
    // c1 >= v1 AND (c1 > v1 OR (c1 = v1 AND (c2 > v2 OR ... cn >= vn)))
    const char* strict = greater ? " > " : " < ";
    const char* loose = greater ? " >= " : " <= ";
    std::vector<std::string> params;
    for (const Bind& b : values) {
        // The value is pushed first, so the list's size is its 1-based parameter number. Numbered
        // parameters let the text repeat a value that is bound once.
        q.binds.push_back(b);
        params.push_back("?" + std::to_string(q.binds.size()));
    }
    std::size_t n = cols.size();
    // Only the last column takes the inclusive operator; an earlier one either decides strictly or
    // is equal and passes the decision on.
    std::string tail = cols[n - 1] + (inclusive ? loose : strict) + params[n - 1];
    for (std::size_t i = n - 1; i-- > 0;)
        tail = "(" + cols[i] + strict + params[i] + " OR (" + cols[i] + " = " + params[i] +
               " AND " + tail + "))";
    if (n == 1)
        return tail;
    return cols[0] + loose + params[0] + " AND " + tail;
}

// Adds to q.binds as it writes the conditions, so q must come in empty for the parameter numbers
// to start at 1. False means that order or outside_of names no key of this file.
bool File::Impl::build_scan(const ScanSpec& reading, bool count_only, Query& q) const {
    if (reading.order < physical_order || reading.order >= static_cast<int>(keys.size()))
        return false;
    const KeyInfo* k =
        reading.order >= 0 ? &keys[static_cast<std::size_t>(reading.order)] : nullptr;
    std::vector<std::string> where;
    // SQLite uses a partial index only when the query's condition implies the index's own, so the
    // key's condition is repeated here. It also leaves out the records that the key does not hold.
    if (k && !k->where.empty())
        where.push_back(k->where);
    if (reading.outside_of >= 0) {
        if (reading.outside_of >= static_cast<int>(keys.size()))
            return false;
        // A key without a condition holds every record, so nothing lies outside it and the
        // constant 0 matches no row.
        const std::string& in_key = keys[static_cast<std::size_t>(reading.outside_of)].where;
        where.push_back(in_key.empty() ? "0" : "NOT " + in_key);
    }

    // Equal as the key compares them: text without regard to case or trailing blanks.
    auto same = [](const Value& a, const Value& b) {
        const auto* ta = std::get_if<std::string>(&a);
        const auto* tb = std::get_if<std::string>(&b);
        if (!ta || !tb)
            return !ta && !tb && a == b;
        return lower(clip(*ta)) == lower(clip(*tb));
    };
    // Leading components that the low and high bounds both fix to one value: written as
    // equalities (and left out of the ORDER BY), so the engine seeks on the next component.
    std::size_t fixed = 0;
    if (k && reading.low && reading.high) {
        const auto& lo = reading.low->values;
        const auto& hi = reading.high->values;
        // A component that ends its bound is fixed only if that bound is inclusive. With low {5,
        // 10} exclusive and high {5} inclusive, the first component is fixed, since low has a
        // value after it and high includes it. The second is not, since high has no value there.
        // The result is c1 = 5 AND c2 > 10.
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
            // One difference from the fixed values brings back the comparison of all columns,
            // because a prefix may be dropped only when it equals the fixed one. The low bound is
            // set here, as fixed is above 0.
            if (!same(values[n], reading.low->values[n]))
                return std::size_t{0};
            ++n;
        }
        return n;
    };
    // The columns of a bound's or anchor's values past the fixed ones, and their binds.
    auto past_fixed_terms = [&](const std::vector<Value>& values) {
        const std::size_t n = std::min(values.size(), k->columns.size());
        const std::size_t skip = past_fixed(values);
        std::vector<std::string> cols(k->columns.begin() + skip, k->columns.begin() + n);
        std::vector<Bind> b;
        for (std::size_t i = skip; i < n; ++i)
            b.push_back(bind_for_field(k->fields[i], values[i]));
        return std::pair{std::move(cols), std::move(b)};
    };
    auto bound = [&](const std::optional<KeyBound>& kb, bool greater) {
        if (!kb)
            return;
        if (!k) {
            // Without a key the order is the row position, so the first value of a bound is read
            // as a position.
            if (kb->values.empty())
                return;
            Bind b;
            b.number = to_integer(kb->values[0]);
            where.push_back(lex({"\"_pos\""}, {b}, greater, kb->inclusive, q));
            return;
        }
        auto [cols, b] = past_fixed_terms(kb->values);
        // A bound made up of fixed values alone is already expressed by the equalities, and lex()
        // must not get an empty list.
        if (!cols.empty())
            where.push_back(lex(cols, b, greater, kb->inclusive, q));
    };
    bound(reading.low, true);
    bound(reading.high, false);

    // A count covers the whole range wherever the reading would start, so it ignores the anchor.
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
            auto [cols, b] = past_fixed_terms(a.values);
            // The position can break ties only after all key columns are compared. On a one-column
            // key with low and high both {5}, an exclusive anchor {5} at position 42 leaves no key
            // column to compare, and a forward read gets just _pos > 42.
            if (a.values.size() >= k->columns.size() && a.position != 0) {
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
        // The position ends the order, so records with equal keys have a definite sequence in
        // which an anchor can resume. DESC on each column makes a backward scan the exact reverse
        // of a forward one.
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
    // The misuse code tells the caller that the spec was refused before any SQL ran.
    if (!build_scan(reading, false, q))
        return SQLITE_MISUSE;
    // One buffer serves all rows, so a visitor that wants to keep a record must copy it before it
    // returns.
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
            // A visitor that has seen enough ends the scan as a success, not as an error.
            if (!visit(rec.data(), pos))
                return SQLITE_OK;
        }
        if (visited > 0 && is_busy(rc)) {
            cut_short = true; // starting again would hand the visitor its records twice
            return SQLITE_OK;
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    });
    // The lock was reported to retry() as a success to keep it from starting again; the caller
    // gets it as busy.
    return cut_short ? SQLITE_BUSY : result;
}

std::size_t File::scan(const ScanSpec& reading, const RecordVisitor& visit) {
    Impl& d = *impl_;
    if (!d.require_open(false))
        return 0;
    std::size_t visited = 0;
    if (d.csv())
        return d.csv_scan(reading, visit);
    int rc = d.run_scan(reading, visit, visited);
    if (rc == SQLITE_MISUSE && d.db)
        d.fail(ErrorCode::NotSupported, {}, "no such order");
    else if (rc != SQLITE_OK)
        d.fail_rc(rc);
    else
        d.done();
    // After a failure this still counts the records already visited, so the number alone does not
    // tell a full scan from a broken one.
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
    // Starts at -1 because 0 is a valid count for an empty range.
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
            // SQLite changes this value when another connection commits to the file, not for
            // commits of this one. Only a difference from the last value seen matters, so several
            // commits between two calls raise the counter by one.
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
    // Replacing the cursor drops any earlier anchor, so reading starts from the end of the order
    // that the direction calls for.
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
    // At makes the following read inclusive, so it begins with the record at these values and not
    // after it. The values come from record(), which must hold them before the call. With position
    // 0 a key read starts at the edge of the group sharing the values.
    c.kind = Cursor::Kind::At;
    c.values = key_values(order, record());
    c.position = pos;
    // Positions count from 1 and the offset from 0, so position 1 gives offset 0.
    if (d.csv())
        c.offset = pos > 0 ? static_cast<std::size_t>(pos - 1) : 0;
    return d.done();
}

namespace {
ScanSpec next_spec(const Cursor& c, bool backward) {
    ScanSpec reading;
    reading.order = c.order;
    reading.backward = backward;
    // Each step is a query of its own that resumes from the anchor, so no statement stays open
    // between calls and one row is enough.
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
    if (d.csv())
        return backward ? d.fail(ErrorCode::NotSupported) : d.csv_next();
    bool found = false;
    std::vector<Value> values;
    std::int64_t at = 0;
    ScanSpec reading = next_spec(c, backward);
    std::size_t visited = 0;
    int rc = d.run_scan(
        reading,
        [&](const void* rec, std::int64_t pos) {
            // rec belongs to run_scan and is gone when it returns, so the record is loaded and its
            // key values are taken here.
            f.load(rec, pos);
            values = f.key_values(c.order, rec);
            at = pos;
            found = true;
            return false;
        },
        visited);
    if (rc != SQLITE_OK)
        return d.fail_rc(rc);
    // At the end neither the buffer nor the cursor has been changed, so a later call tries again
    // from the same place and can find a record added since.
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
    if (d.csv())
        return d.csv_at_end();
    std::size_t visited = 0;
    // Asks the same query that next() would run, but loads nothing and leaves the cursor alone.
    int rc = d.run_scan(
        next_spec(c, false), [](const void*, std::int64_t) { return false; }, visited);
    // A failed read counts as the end, so a loop that runs until eof() stops.
    return rc != SQLITE_OK || visited == 0;
}

// Reads the first record that `sql` finds into the thread's buffer, `bind_parameters` binding
// the statement's parameters; RecordNotFound leaves the buffer as it was.
template <class B>
static Status read_row(File::Impl& d, const std::string& sql, B&& bind_parameters) {
    bool found = false;
    int rc = d.retry([&] {
        int prc;
        auto st = d.prepare(sql, prc);
        if (!st)
            return prc;
        // Each attempt prepares a new statement, so the parameters are bound again inside the
        // retry.
        bind_parameters(st.get());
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
    // For an optional key this lets SQLite use the partial index, and a record whose components
    // are all blank or zero is not found through it.
    if (!k.where.empty())
        sql += " AND " + k.where;
    // Among records with equal components the one with the lowest position is read.
    sql += " ORDER BY \"_pos\" LIMIT 1";
    const void* rec = record();
    // The search values are collected before read_row() runs, as a row that is found overwrites
    // the thread's buffer.
    std::vector<Bind> binds;
    for (int f : k.fields)
        binds.push_back(d.bind_for_field(f, d.layout->get(f, rec)));
    return read_row(d, sql, [&](sqlite3_stmt* st) {
        for (std::size_t i = 0; i < binds.size(); ++i)
            d.bind(st, static_cast<int>(i + 1), binds[i]);
    });
}

Status File::get_at(std::int64_t pos) {
    Impl& d = *impl_;
    Status s = d.require_open(false);
    if (!s)
        return s;
    if (d.csv())
        return d.csv_get_at(pos);
    // _pos is the table's INTEGER PRIMARY KEY, so this is a direct lookup that finds one row at
    // most.
    return read_row(d, "SELECT " + d.select_list + " FROM " + d.tq() + " WHERE \"_pos\" = ?1",
                    [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, pos); });
}

} // namespace platform::db
