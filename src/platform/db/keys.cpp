// Keys: their names and values, the unique key a record collides with, and key builds.

#include "platform/db/detail/file_impl.h"

namespace platform::db {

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

std::vector<Value> File::key_values(int key, const void* rec) const {
    std::vector<Value> v;
    if (key < 0 || key >= key_count())
        return v;
    for (int f : impl_->keys[static_cast<std::size_t>(key)].fields)
        v.push_back(impl_->layout->get(f, rec));
    return v;
}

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

Status File::Impl::build(const std::vector<int>& which, bool convert_pages) {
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
    TemporaryUse use(*this, temporary, {LockLevel::Shared, LockLevel::Shared});
    if (!use.locked())
        return fail(ErrorCode::AccessDenied);
    if (bulk)
        return finish_bulk();
    std::size_t failed = 0;
    large_cache(true);
    // Best effort: a file that cannot be converted now (another process busy in it) keeps
    // working as it is.
    if (convert_pages && !in_transaction())
        (void)convert_page_size();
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
        return fail(ErrorCode::DuplicateKey, def.keys[failed].description);
    if (rc != SQLITE_OK)
        return fail_rc(rc);
    return done();
}

Status File::build_keys() {
    std::vector<int> all;
    for (int i = 0; i < key_count(); ++i)
        all.push_back(i);
    return impl_->build(all, true);
}

Status File::build_key(int key) {
    if (key < 0 || key >= key_count())
        return impl_->fail(ErrorCode::NotSupported, {}, "no such key");
    return impl_->build({key}, false);
}

} // namespace platform::db
