#pragma once
// Data files and their file statements.
//
// A File is one data file of the program: an indexed file (one SQLCipher database holding
// one table, one index per key) or a comma-separated text file. It knows its record layout
// and keys from its FileDefinition and nothing of the program's record types.
//
// Threads. Every statement acts for the calling program thread: open/close state, the
// sequence position and the last error are per thread; the record buffer is per thread
// unless the definition asks for one buffer shared by all threads. One storage connection
// serves the whole process. No statement or transaction stays open when a statement returns,
// except a pending append (see append) and an open Transaction, so a caller never yields
// while one of those is open.
//
// Other processes. Opens take advisory locks (open file description locks, F_OFD_SETLK, on
// two bytes far past the storage engine's own lock bytes of the data file itself), so an
// exclusive open is refused while another process has the file open, and the reverse; opens
// of other threads of this process never conflict with each other; an open that conflicts
// fails at once with AccessDenied (a second attempt waits, see open). Lock waits on the storage
// engine never block the other threads: the statement pauses the calling thread
// (runtime::pause_for, other threads run meanwhile) and retries until the file's lock recovery time
// has passed, then fails with FileLocked; so does the schema check of a new connection, and a lock
// is never taken for a file that differs from its definition. A damaged file answers DamagedFile: a
// scan that meets the damage stops there, having visited the records before it. Inside an open
// transaction the (short) wait sleeps instead, so that no other thread runs inside it. When a
// thread ends, its opens end with it. Keep one File object per disk file in a process: closing
// another descriptor of the same file would drop the engine's locks.

#include "platform/db/error.h"
#include "platform/db/layout.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

enum class Driver {
    Indexed,        // the data files: records, keys and memos in one file
    CommaSeparated, // the export and import files: one line per record, no keys
};

enum class Access { ReadOnly, ReadWrite };
enum class Share { DenyNone, DenyWrite, DenyAll };

struct OpenMode {
    Access access = Access::ReadWrite;
    Share share = Share::DenyNone;

    static constexpr OpenMode shared() { return {Access::ReadWrite, Share::DenyNone}; }
    static constexpr OpenMode deny_write() { return {Access::ReadWrite, Share::DenyWrite}; }
    static constexpr OpenMode exclusive() { return {Access::ReadWrite, Share::DenyAll}; }
    static constexpr OpenMode read_only() { return {Access::ReadOnly, Share::DenyNone}; }
};

// A key: ascending in every component, text compared without regard to letter case and
// without trailing blanks. An optional key leaves out the records whose components are all
// blank or zero. Records with equal components follow each other in record order.
struct Key {
    std::string name;                    // "DAT:OPENDATES"
    std::vector<std::string> components; // field names, "DAT:DATE", ...
    bool unique = false;                 // duplicates not allowed
    std::string description;             // shown by the duplicate-key message
    bool optional = true;
};

struct FileDefinition {
    Driver driver = Driver::Indexed;
    // Disk name, relative to the working folder or absolute. An indexed file's name
    // without an extension gets ".TPS".
    std::string disk_name;
    std::string display_name;       // the name in messages (%File); the disk name if empty
    const Layout* layout = nullptr; // must outlive the File
    std::vector<Key> keys;          // indexed files only
    bool shared_buffer = false;     // one record buffer for all threads
    std::string owner;              // owner password enciphering the file; empty: none
};

// Orders for set, next, previous and scan: a key's index, or the record order.
inline constexpr int physical_order = -1;

// A position in an order: the key's component values (leading ones or all) and, for a
// record position, the record's position as tiebreak. In record order `values` is empty and
// `position` is the record position.
struct Anchor {
    std::vector<Value> values;
    std::int64_t position = 0; // 0: any record with these values
    bool inclusive = true;     // whether records at the anchor itself qualify
};

// Bound of a key range on the leading components (lexicographic).
struct KeyBound {
    std::vector<Value> values;
    bool inclusive = true;
};

// A stateless ordered read, e.g. one page of a browse.
struct ScanSpec {
    int order = physical_order;
    bool backward = false;
    std::optional<KeyBound> low;  // records at or after (in ascending order) this bound
    std::optional<KeyBound> high; // records at or before this bound
    std::optional<Anchor> from;   // where to begin in the scan's direction
    std::size_t limit = 0;        // 0: no limit
    int outside_of = -1;          // a key: only the records it leaves out (none when it is
                                  // not optional)
};

// Which stored record a buffer's contents stand for: its position and the copy that was read
// or written there. put and erase write over that position and are refused when the stored
// record is no longer that copy. A record not (yet) stored has position 0.
struct RecordIdentity {
    std::int64_t position = 0;
    std::vector<unsigned char> image;
};

class RecordHold;

// Called for each record a scan finds. `record` is a decoded record (not the thread's
// buffer), valid only during the call. Return false to stop. Must not yield.
using RecordVisitor = std::function<bool(const void* record, std::int64_t position)>;

class File {
public:
    // Throws std::invalid_argument when the definition is inconsistent (no layout, a key
    // naming an unknown field or a memo).
    explicit File(FileDefinition definition);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const FileDefinition& definition() const;
    const Layout& layout() const;
    const std::string& name() const; // name in messages
    const std::string& path() const; // disk name with the default extension

    int key_count() const;
    const Key& key(int index) const;
    int key_index(std::string_view key_name) const; // ignoring case; -1 when none
    // The layout's field indices of a key's components, in order.
    const std::vector<int>& key_fields(int index) const;

    // Sets the owner password for the next open or create (from the installation's
    // settings, never from code). An indexed file only.
    void set_owner(std::string password);

    // --- record buffer -------------------------------------------------------------------
    // The calling thread's record buffer (or the shared one). Starts blank.
    void* record();
    template <class R>
    R& record_as() {
        check_record_size(sizeof(R));
        return *static_cast<R*>(record());
    }
    void clear_record();
    // Position of the record in the buffer (read or written last); 0 when none.
    std::int64_t position();
    // Makes `record` at `position` the buffer's current record, as if read there (views
    // that read through scan hand the chosen record over this way).
    void load(const void* record, std::int64_t position);
    // The buffer's record identity, and setting it while leaving the buffer's contents as they
    // are: the next put or erase then writes them over the record `identity` names.
    RecordIdentity identity();
    void set_identity(const RecordIdentity& identity);
    // For a buffer shared by all threads: until the hold goes, the buffer holds this thread's
    // record (contents and identity) whenever this thread runs, whatever other threads read
    // into it while this one waited. Holds on one thread nest and share that record. A buffer
    // of the thread's own needs none: the hold then does nothing.
    RecordHold hold_record();

    // --- open and close ------------------------------------------------------------------
    // Opens the file for the calling thread. FileNotFound when missing, AccessDenied when
    // the mode conflicts with another process's open or write access is refused,
    // FileAlreadyOpen when this thread has it open (left as it is), UnreadableFile for a
    // wrong or missing owner password, InvalidKeyFile when the keys must be built
    // (build_keys then open again), InvalidRecordDeclaration when the fields differ.
    // With `read_only_fallback` (the second attempt), a refused write access opens
    // read-only instead: the result is then ok and `opened_read_only()` tells the caller to
    // give its notice; an open that another process refuses even for reading waits for it
    // up to the lock recovery time (other threads run meanwhile), then fails.
    Status open(OpenMode mode = OpenMode::shared(), bool read_only_fallback = false);
    bool opened_read_only() const; // for the calling thread's open
    bool is_open() const;          // for the calling thread
    Status close();
    // Makes the file new and empty (replacing an existing one), with its keys. Refused
    // with AccessDenied while another process, or another thread of this one, has it open.
    Status create();
    // Closes the file for every thread (program end).
    void close_all();

    // --- sequence ------------------------------------------------------------------------
    // To the start of an order: next reads the first record, previous the last.
    Status set(int order);
    // To the key values in the buffer (and `position`, when not 0): next reads the first
    // record at or after them, previous the last at or before them. In record order the
    // position alone counts.
    Status set_at(int order, std::int64_t position = 0);
    Status next();
    Status previous();
    // True when next would find no record (also when the file is not open).
    bool eof();
    // Comma-separated files: the physical line on which the record that next read last
    // begins, every line end counted (also one inside quotation marks); after next refused
    // a record with MalformedRecord (a quotation mark never closed), the line of that mark.
    // 0 before the first read and for indexed files.
    std::int64_t line();

    // --- direct reads --------------------------------------------------------------------
    // The first record (in record order) whose key components equal the buffer's.
    // A get that finds nothing leaves the buffer as it was.
    Status get(int key);
    Status get_at(std::int64_t position);

    // --- writes --------------------------------------------------------------------------
    // Adds the buffer as a new record, with key update; DuplicateKey (message: the key's
    // description) when a unique key already holds its values.
    Status add();
    // Adds the buffer as a new record without key update: the first append drops the keys
    // and opens one write transaction; the next key build (or the last close of the file in
    // the process) builds every key and commits. When a unique key then meets a duplicate,
    // the whole append is rolled back and the build answers DuplicateKey (a close that met
    // it answers DuplicateKey, and so does the next build). Reads see the appended records
    // meanwhile; flush leaves the append pending. Inside a Transaction append is add.
    Status append();
    // Writes the buffer over the current record. RecordChanged when the stored record is no
    // longer the copy that was read (changed or deleted by another thread or process).
    Status put();
    // Deletes the current record, with the same change detection as put.
    Status erase();
    // Removes every record.
    Status empty();

    // --- keys ----------------------------------------------------------------------------
    // Builds every key (or one) in one transaction, whether or not the file is open (a
    // closed file is opened for the build). A unique key meeting a duplicate answers
    // DuplicateKey; the keys and records are then as before the build.
    Status build_keys();
    Status build_key(int key);

    // --- driver --------------------------------------------------------------------------
    // Driver options: "Recover=<seconds>" (lock recovery time), "QUICKSCAN=on|off".
    // Names ignore case; `answer` gets the option's value.
    Status send(std::string_view option, std::string* answer = nullptr);
    std::chrono::seconds lock_recovery() const;
    Status flush();
    // Number of records; -1 when the file cannot be read.
    std::int64_t records();
    // Changes whenever the records may have changed since it was last asked: a write of this
    // process (any thread) or a commit of another process. Lists that hold the whole file
    // read it again when it moves.
    std::uint64_t version();

    // --- reads for views ---------------------------------------------------------------
    // Reads records in an order within a range, from an anchor, forward or backward,
    // without touching the thread's buffer or sequence. Returns the number visited.
    std::size_t scan(const ScanSpec& reading, const RecordVisitor& visit);
    // Number of records in the reading's range (ignoring `from` and `limit`).
    std::int64_t count(const ScanSpec& reading);
    // The key's component values of a record, as scan's anchors and bounds take them.
    std::vector<Value> key_values(int key, const void* record) const;

    struct Impl; // the implementation's own

private:
    void check_record_size(std::size_t size) const;
    std::unique_ptr<Impl> impl_;
    friend class Transaction;
};

// A File::hold_record() in force. Ends on the thread that made it, before its file goes.
class RecordHold {
public:
    RecordHold() = default;
    RecordHold(RecordHold&& other) noexcept;
    RecordHold& operator=(RecordHold&& other) noexcept;
    ~RecordHold();
    RecordHold(const RecordHold&) = delete;
    RecordHold& operator=(const RecordHold&) = delete;

private:
    friend class File;
    explicit RecordHold(File::Impl* file)
        : file_(file) {}
    void release();
    File::Impl* file_ = nullptr;
};

// Closes every File of the process for every thread (program end, halt handlers): pending
// appends are built and committed first.
void close_all_files();

// A transaction over several open indexed files: every change made through them between
// begin and commit is kept or lost as a whole, also when the process dies in between
// (rollback journal). The first file carries the transaction; the others are attached to
// it. Destroying an active transaction rolls it back. Never yield while one is active.
class Transaction {
public:
    Transaction() = default;
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Status begin(std::vector<File*> files);
    Status commit();
    Status rollback();
    bool active() const { return !files_.empty(); }

private:
    void end();
    std::vector<File*> files_;
};

} // namespace platform::db
