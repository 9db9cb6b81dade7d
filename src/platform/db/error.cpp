#include "platform/db/error.h"

#include "platform/runtime/runtime.h"

namespace platform::db {

std::string_view error_text(ErrorCode code) {
    switch (code) {
    case ErrorCode::None:
        return "";
    case ErrorCode::FileNotFound:
        return "File Not Found";
    case ErrorCode::PathNotFound:
        return "Path Not Found";
    case ErrorCode::AccessDenied:
        return "Access Denied";
    case ErrorCode::FileNotOpen:
        return "File Not Open";
    case ErrorCode::FileAlreadyOpen:
        return "File Already Open";
    case ErrorCode::RecordNotFound:
        return "Record Not Found";
    case ErrorCode::RecordNotAvailable:
        return "Record Not Available";
    case ErrorCode::NoCurrentRecord:
        return "No Current Record";
    case ErrorCode::MalformedRecord:
        return "Malformed Record";
    case ErrorCode::DuplicateKey:
        return "Creates Duplicate Key";
    case ErrorCode::InvalidKeyFile:
        return "Invalid Key File";
    case ErrorCode::InvalidRecordDeclaration:
        return "Invalid Record Declaration";
    case ErrorCode::UnreadableFile:
        return "Data File Is Unreadable";
    case ErrorCode::DamagedFile:
        return "Data File Is Damaged";
    case ErrorCode::RecordChanged:
        return "Record Changed By Another Station";
    case ErrorCode::FileLocked:
        return "File Locked By Another Station";
    case ErrorCode::NotSupported:
        return "Not Supported By The File Driver";
    case ErrorCode::InvalidOption:
        return "Invalid Driver Option";
    case ErrorCode::TransactionError:
        return "Transaction Error";
    case ErrorCode::DiskFull:
        return "Disk Full";
    case ErrorCode::FileSystemError:
        return "File System Error";
    }
    return "Unknown Error";
}

const LastError& last_error() {
    return runtime::local<LastError>();
}

void clear_last_error() {
    runtime::local<LastError>() = LastError{};
}

namespace detail {
// A success blanks file and detail as well, so nothing of an earlier failure stays beside the code
// None. The message is taken from the status in both cases.
Status report(Status status, std::string_view file, std::string_view detail) {
    LastError& e = runtime::local<LastError>();
    e.code = status.code;
    e.file = status.ok() ? std::string() : std::string(file);
    e.message = status.message;
    e.detail = status.ok() ? std::string() : std::string(detail);
    return status;
}
} // namespace detail

} // namespace platform::db
