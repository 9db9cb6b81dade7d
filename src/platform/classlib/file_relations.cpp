/*
 * Ties a file to its related files, so that they open and close together and a parent's deletion
 * can take its children along. Links are resolved to field numbers when a relation is added, which
 * needs both sides set up. A deletion with cascades first gathers and opens the files they reach,
 * then starts the transaction if one is wanted, then removes records from the deepest children
 * upwards. Each level works from the record in its file's buffer, so the cascade saves and
 * restores the child buffers it uses.
 */
#include "platform/classlib/file_relations.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform::classlib {

FileRelations::~FileRelations() = default;

void FileRelations::set_up(FileAccess& access, bool use_transactions) {
    access_ = &access;
    use_transactions_ = use_transactions;
    relations_.clear();
    related_.clear();
}

void FileRelations::add_relation(FileRelations& child, RelationAction on_update,
                                 RelationAction on_delete, int child_key,
                                 std::vector<std::pair<std::string, std::string>> links) {
    // The checks below throw before relations_ or related_ is changed, so a bad link or key leaves
    // the object as it was. set_up() must have come first, because it empties both lists.
    Relation r;
    r.child = &child;
    r.on_update = on_update;
    r.on_delete = on_delete;
    r.child_key = child_key;
    const db::Layout& mine = access_->file().layout();
    const db::Layout& theirs = child.access().file().layout();
    for (const auto& [parent_field, child_field] : links) {
        const int p = mine.find(parent_field);
        const int c = theirs.find(child_field);
        if (p < 0 || c < 0)
            throw std::invalid_argument("relation link names an unknown field");
        r.links.emplace_back(p, c);
    }
    if (child_key < 0 || child_key >= child.access().file().key_count())
        throw std::invalid_argument("relation names an unknown key");
    relations_.push_back(std::move(r));
    add_related_file(child);
}

void FileRelations::add_related_file(FileRelations& related) {
    // A child with two relations stands in the list once, so open() and close() count it once.
    if (std::find(related_.begin(), related_.end(), &related) == related_.end())
        related_.push_back(&related);
}

Level FileRelations::open(int lazy) {
    // When this fails nothing is registered for the related files, so the caller must not pair it
    // with a close().
    Level level = access_->open(lazy == 0);
    if (level != Level::benign)
        return level;
    for (FileRelations* r : related_)
        r->access().use();
    return Level::benign;
}

Level FileRelations::close() {
    for (FileRelations* r : related_)
        r->access().close();
    return access_->close();
}

Level FileRelations::put_record() {
    return access_->put();
}

// members is both the result and the list of files already seen, which ends cycles: with A
// cascading to B and B back to A, it stays at A and B.
void FileRelations::collect_cascade(std::vector<FileRelations*>& members) {
    for (Relation& r : relations_) {
        if (r.on_delete != RelationAction::cascade)
            continue;
        if (std::find(members.begin(), members.end(), r.child) != members.end())
            continue;
        members.push_back(r.child);
        r.child->collect_cascade(members);
    }
}

// Works downwards by recursion: each matching child, read into its buffer, serves as the parent
// for the next level and is erased after its own children. The record this call starts from is
// left for the caller to erase.
bool FileRelations::cascade_delete(std::string& failed_file) {
    db::File& parent = access_->file();
    const db::Layout& parent_layout = parent.layout();
    for (Relation& r : relations_) {
        if (r.on_delete != RelationAction::cascade)
            continue;
        FileAccess& child_access = r.child->access();
        if (child_access.use_file() != Level::benign) {
            failed_file = child_access.name();
            return false;
        }
        db::File& child = child_access.file();
        const db::Layout& layout = child.layout();
        // The child's buffer is the caller's; put it back afterwards.
        std::vector<unsigned char> saved(layout.record_size());
        std::memcpy(saved.data(), child.record(), saved.size());
        const std::int64_t saved_position = child.position();
        // Every way out below has to call this, or the caller would lose the child record and
        // position it had.
        auto restore = [&] { child.load(saved.data(), saved_position); };

        child.clear_record();
        bool all_blank = true;
        for (const auto& [p, c] : r.links) {
            layout.set(c, child.record(), parent_layout.get(p, parent.record()));
            const db::Value v = layout.get(c, child.record());
            // One filled link is enough to go on: the number 0 with an empty text counts as blank,
            // 0 with the text A does not.
            if (const auto* n = std::get_if<std::int64_t>(&v))
                all_blank = all_blank && *n == 0;
            else
                all_blank = all_blank && db::clip(std::get<std::string>(v)).empty();
        }
        // A blank link is in no optional key: such a parent owns nothing.
        if (all_blank) {
            restore();
            continue;
        }
        std::vector<unsigned char> probe(saved.size());
        // next() overwrites the child's buffer, so the wanted link values are kept here for the
        // comparison.
        std::memcpy(probe.data(), child.record(), probe.size());
        if (!child.set_at(r.child_key)) {
            failed_file = child.name();
            restore();
            return false;
        }
        while (true) {
            db::Status s = child.next();
            if (!s) {
                if (s.code == db::ErrorCode::RecordNotAvailable)
                    break;
                failed_file = child.name();
                restore();
                return false;
            }
            bool same = true;
            for (const auto& [p, c] : r.links) {
                (void)p;
                same = same && db::equal_nocase(layout.text(c, child.record()),
                                                layout.text(c, probe.data()));
            }
            // The search relies on child_key keeping the matching children together: the first
            // record with other link values ends it.
            if (!same)
                break;
            if (!r.child->cascade_delete(failed_file) || !child.erase()) {
                // A deeper level has already named its file; the name is still empty when the
                // erase of this child failed.
                if (failed_file.empty())
                    failed_file = child.name();
                restore();
                return false;
            }
        }
        restore();
    }
    return true;
}

Level FileRelations::delete_record(bool ask) {
    ErrorReporter& errors = access_->errors();
    if (ask) {
        // Other threads run while the question waits, and a shared buffer is theirs too: the
        // record deleted is the one the buffer held when the question was asked.
        db::File& file = access_->file();
        const db::RecordIdentity asked = file.identity();
        const auto* held = static_cast<const unsigned char*>(file.record());
        const std::vector<unsigned char> contents(held, held + file.layout().record_size());
        if (errors.report(MessageId::confirm_delete) != Level::benign)
            return Level::cancel;
        std::memcpy(file.record(), contents.data(), contents.size());
        file.set_identity(asked);
    }
    if (Level l = access_->use_file(); l != Level::benign)
        return l;
    // Starting with this file keeps a relation back to it from adding it again. If it stays alone
    // there is no cascade, and a plain erase without a transaction is enough.
    std::vector<FileRelations*> members{this};
    collect_cascade(members);
    if (members.size() == 1)
        return access_->erase();

    auto fill_for = [](const std::string& file, const db::LastError& error) {
        ErrorFill fill;
        fill.file = file;
        fill.error_text = std::string(error.text());
        fill.error_code = static_cast<int>(error.code);
        fill.message = error.message;
        return fill;
    };
    // Children open lazily: open them before the transaction needs them.
    std::vector<db::File*> files;
    for (FileRelations* m : members) {
        if (Level l = m->access().use_file(); l != Level::benign)
            return l;
        files.push_back(&m->access().file());
    }

    db::Transaction transaction;
    if (use_transactions_) {
        if (!transaction.begin(files)) {
            const db::LastError error = db::last_error();
            return errors.report(MessageId::transaction_failed, fill_for(access_->name(), error));
        }
    }
    std::string failed_file;
    bool ok = cascade_delete(failed_file);
    if (ok && !access_->file().erase()) {
        ok = false;
        failed_file = access_->name();
    }
    // With transactions switched off active() is false, and both the commit here and the rollback
    // below are passed over.
    if (ok && transaction.active() && !transaction.commit()) {
        ok = false;
        failed_file = access_->name();
    }
    if (!ok) {
        // Read before the rollback, which is a database operation too and could replace the error
        // that has to be shown.
        const db::LastError error = db::last_error();
        if (transaction.active())
            transaction.rollback();
        return errors.report(MessageId::delete_failed, fill_for(failed_file, error));
    }
    return Level::benign;
}

void FileRelations::teardown() {
    relations_.clear();
    related_.clear();
}

} // namespace platform::classlib
