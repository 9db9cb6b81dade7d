#pragma once
// FileRelations: a data file together with the files related to it, and the actions that
// keep a relation whole when a parent record is deleted.
//
// Opening through the relations object opens the file itself and registers one lazy use of
// each related file; closing gives all of them back. Deleting a parent record deletes the
// children of every relation whose delete action is cascade, in one transaction over the
// files involved when transactions are switched on.

#include "platform/classlib/error_reporter.h"
#include "platform/classlib/file_access.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::classlib {

enum class RelationAction { none, cascade };

class FileRelations {
public:
    FileRelations() = default;
    virtual ~FileRelations();
    FileRelations(const FileRelations&) = delete;
    FileRelations& operator=(const FileRelations&) = delete;

    void set_up(FileAccess& access, bool use_transactions);
    FileAccess& access() { return *access_; }
    bool is_set_up() const { return access_ != nullptr; }
    bool use_transactions() const { return use_transactions_; }

    // A relation to a child file: `links` pairs a field of this file's record with the child's
    // field (full names), `child_key` finds the children by those fields.
    void add_relation(FileRelations& child, RelationAction on_update, RelationAction on_delete,
                      int child_key, std::vector<std::pair<std::string, std::string>> links);
    // A related file without links or actions: opened and closed with this one.
    void add_related_file(FileRelations& related);

    // Opens this file for the calling thread (at once for `lazy` 0, else on first use) and
    // registers one lazy use of each related file.
    Level open(int lazy = 0);
    Level close();

    // Writes the record in the buffer over the current one (updates cascade nothing).
    Level put_record();
    // Deletes the current record with its cascades, optionally asking "Confirm Delete" first
    // (No answers Level::cancel). Any failure rolls every file back and is reported.
    Level delete_record(bool ask = false);

    // Disposes of the relation list. Overrides do their own shut-down around it.
    virtual void teardown();

private:
    struct Relation {
        FileRelations* child = nullptr;
        RelationAction on_update = RelationAction::none;
        RelationAction on_delete = RelationAction::none;
        int child_key = -1;
        std::vector<std::pair<int, int>> links; // parent field, child field
    };

    void collect_cascade(std::vector<FileRelations*>& members);
    // Deletes the children of the record in the buffer; false with the failing file named.
    bool cascade_delete(std::string& failed_file);

    FileAccess* access_ = nullptr;
    bool use_transactions_ = false;
    std::vector<Relation> relations_;
    std::vector<FileRelations*> related_; // every related file, children included
};

} // namespace platform::classlib
