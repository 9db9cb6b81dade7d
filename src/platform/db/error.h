#pragma once
// Error codes and texts of the file statements, and the last error of each program thread.
//
// Every file statement clears the calling thread's last error when it starts and sets it
// when it fails, so the error reporter can show %ErrorCode, %ErrorText, %File and %Message
// until the thread's next statement.

#include <string>
#include <string_view>

namespace platform::db {

enum class ErrorCode : int {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    FileNotOpen = 20,
    FileAlreadyOpen = 21,
    RecordNotFound = 30,
    RecordNotAvailable = 31, // next or previous ran past the end of the order
    NoCurrentRecord = 32,    // put or delete without a record read first
    MalformedRecord = 33,    // a comma-separated record that cannot be read as one
    DuplicateKey = 40,       // "Creates Duplicate Key"; the message holds the key's description
    InvalidKeyFile = 41,     // the keys do not match their description: build them
    InvalidRecordDeclaration = 42, // the file's fields do not match the layout
    UnreadableFile = 43,           // not a data file, or enciphered with another owner password
    DamagedFile = 44,              // the storage engine found a damaged page
    RecordChanged = 50,            // the stored record differs from the copy that was read
    FileLocked = 51,               // another process held a lock past the lock recovery time
    NotSupported = 60,             // the statement is not one of the file's driver
    InvalidOption = 61,
    TransactionError = 62,
    DiskFull = 70,
    FileSystemError = 71,
};

// The driver's text for a code, e.g. "File Not Found", "Creates Duplicate Key".
std::string_view error_text(ErrorCode code);

// Result of a file statement. `message` carries the text given with an error (the key's
// description for DuplicateKey).
struct Status {
    ErrorCode code = ErrorCode::None;
    std::string message;

    bool ok() const { return code == ErrorCode::None; }
    explicit operator bool() const { return ok(); }
    std::string_view text() const { return error_text(code); }
};

// The calling thread's last error, kept until its next file statement.
struct LastError {
    ErrorCode code = ErrorCode::None;
    std::string file;    // the file's name in messages
    std::string message; // e.g. the key description of a duplicate
    std::string detail;  // the storage engine's own words, for diagnosis only
    std::string_view text() const { return error_text(code); }
};

const LastError& last_error();
void clear_last_error();

namespace detail {
// Records `status` as the calling thread's last error (or clears it) and returns it.
Status report(Status status, std::string_view file, std::string_view detail = {});
} // namespace detail

} // namespace platform::db
