// The storage's shape: the table and indexes a layout and its keys make, the check that a
// file holds them, and its page size.

#include "platform/db/detail/file_impl.h"

#include <stdexcept>

namespace platform::db {

// Derives all SQL text from the layout and the key definitions. It is meant to run once for each
// Impl, since columns and keys are appended to and a second call would add the columns again.
void File::Impl::describe_schema() {
    Impl& d = *this;
    d.table = d.layout->prefix();

    const auto& fields = d.layout->fields();
    // The position is column 0 of each row read and the fields follow in layout order, so field i
    // is column i + 1.
    d.select_list = "\"_pos\"";
    d.create_table_sql = "CREATE TABLE " + quoted(d.table) + " (\"_pos\" INTEGER PRIMARY KEY";
    for (const Field& f : fields) {
        std::string c = quoted(Layout::bare_name(f.name));
        d.columns.push_back(c);
        d.select_list += ", " + c;
        d.create_table_sql += ", " + c;
        switch (f.type) {
        case FieldType::String:
            // NOCASE gives the column and the indexes on it an order that ignores ASCII case, so
            // key comparisons in SQL need no case conversion. Memo columns are refused as key
            // components and keep SQLite's exact comparison.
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
    // The tail names no table, so it can follow any INSERT INTO target. Fields NAME and DATE give
    // (NAME, DATE) VALUES (?, ?); _pos is not listed, so SQLite assigns it.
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
        // The table name keeps index names apart by prefix: key HOL:BYNAME of table HOL becomes
        // HOL_BYNAME.
        k.index_name = d.table + "_" + std::string(bare);
        std::string where;
        for (const std::string& comp : key.components) {
            int f = d.layout->find(comp);
            if (f < 0 || d.layout->field(f).type == FieldType::Memo)
                throw std::invalid_argument("key " + key.name + " names no field " + comp);
            k.fields.push_back(f);
            k.columns.push_back(d.columns[static_cast<std::size_t>(f)]);
            // The terms are joined with OR, so a record drops out of an optional key only when all
            // components are empty: NAME and DATE give NAME <> '' OR DATE <> 0, which keeps a
            // record with a date but no name.
            if (!where.empty())
                where += " OR ";
            where += d.columns[static_cast<std::size_t>(f)] +
                     (d.layout->is_text(f) ? " <> ''" : " <> 0");
        }
        // check_schema() compares this text with what the file stores, character by character. Any
        // change in spacing, quoting or order here makes existing files fail with InvalidKeyFile.
        k.create_sql = std::string(key.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                       quoted(k.index_name) + " ON " + quoted(d.table) + " (";
        for (std::size_t i = 0; i < k.columns.size(); ++i)
            k.create_sql += (i ? ", " : "") + k.columns[i];
        k.create_sql += ")";
        if (key.optional) {
            // The parentheses matter to build_scan(), which puts NOT in front of the condition or
            // joins it to others with AND.
            k.where = "(" + where + ")";
            k.create_sql += " WHERE " + k.where;
        }
        // SQLite ignores case in index names, so names differing only in case would collide in the
        // file.
        for (const KeyInfo& other : d.keys)
            if (equal_nocase(other.index_name, k.index_name))
                throw std::invalid_argument("key named twice: " + key.name);
        d.keys.push_back(std::move(k));
    }
}

Status File::Impl::check_schema(bool check_keys) {
    std::map<std::string, std::string> entries; // lower-case name -> sql
    std::size_t columns = 0;
    bool same = true;
    const auto& fields = layout->fields();
    // Both reads in one attempt: another process's commit may lock the file between them,
    // and a read cut short by a lock must never pass for fields that differ.
    int rc = retry([&] {
        // An attempt may follow one that was cut short, so what that one gathered is dropped
        // first.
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
                    // SQLite stores no SQL text for the indexes it makes itself, and a std::string
                    // must not be built from a null pointer.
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
            // Row 0 must be the position column, and row i is then checked against field i - 1.
            // Rows past the last field mean that the table has columns the layout does not know.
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
    // The count catches a table with too few columns, which the loop alone would accept: a layout
    // of 2 fields needs exactly 3 columns.
    if (!same || columns != fields.size() + 1)
        return fail(ErrorCode::InvalidRecordDeclaration, {}, "fields differ");
    if (check_keys) {
        // Goes through the defined keys only, so additional indexes in the file are accepted. A
        // missing index and one with different text give the same error.
        for (const KeyInfo& k : keys) {
            auto e = entries.find(lower(k.index_name));
            if (e == entries.end() || e->second != k.create_sql)
                return fail(ErrorCode::InvalidKeyFile, {}, k.index_name);
        }
    }
    return done();
}

// A plain file made with another page size takes the definition's.
int File::Impl::convert_page_size() {
    if (!def.owner.empty())
        return SQLITE_OK; // read with its own page size, which the definition must keep
    int current = 0;
    {
        int rc;
        // The enclosing block finalizes this statement before VACUUM runs, which fails while
        // another statement on the connection is active.
        Stmt st = prepare("PRAGMA \"main\".page_size", rc);
        if (!st)
            return rc;
        rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW)
            return rc;
        current = sqlite3_column_int(st.get(), 0);
    }
    if (current == def.page_size)
        return SQLITE_OK;
    // For a database that already has content this only records the wanted size; the VACUUM below
    // rewrites the file with it. The two must stay in this order and on the same connection.
    int rc = exec("PRAGMA \"main\".page_size = " + std::to_string(def.page_size));
    if (rc != SQLITE_OK)
        return rc;
    return retry([&] { return exec("VACUUM"); });
}

Status File::convert_page_size() {
    Impl& d = *impl_;
    if (d.csv())
        return d.done();
    Status s = d.require_open(true);
    if (!s)
        return s;
    // SQLite refuses VACUUM inside a transaction, so the call is turned down before the page size
    // setting is touched.
    if (d.carrier || d.in_transaction())
        return d.fail(ErrorCode::TransactionError, {}, "a page size change inside a transaction");
    const int rc = d.convert_page_size();
    return rc == SQLITE_OK ? d.done() : d.fail_rc(rc);
}

} // namespace platform::db
