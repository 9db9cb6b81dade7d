#pragma once
// Advisory locks that say how a process has a data file open, so that opens of other
// processes can be refused. Two bytes far past the storage engine's own lock bytes are
// locked with open file description locks (F_OFD_SETLK): byte A says "open" (shared) or
// "open exclusively" (exclusive), byte W says "open for writing" (shared) or "others may not
// write" (exclusive). These locks belong to this descriptor: they conflict with every other
// descriptor's, also in this process, and closing another descriptor does not drop them.
// Closing this descriptor does drop the storage engine's own (POSIX) locks on the file:
// close it only after the engine's connection.

#include <string>

namespace platform::db::detail {

enum class LockLevel { None = 0, Shared = 1, Exclusive = 2 };

struct LockLevels {
    LockLevel open = LockLevel::None;
    LockLevel write = LockLevel::None;
};

class AdvisoryLock {
public:
    AdvisoryLock() = default;
    ~AdvisoryLock() { close(); }
    AdvisoryLock(const AdvisoryLock&) = delete;
    AdvisoryLock& operator=(const AdvisoryLock&) = delete;

    // Opens a descriptor on the file (read/write when it can, else read only). Returns the
    // errno of a failure, 0 on success.
    int open(const std::string& path);
    bool is_open() const { return fd_ >= 0; }
    // Moves to `levels` without waiting; on a conflict keeps the previous levels and
    // returns false.
    bool set(LockLevels levels);
    LockLevels levels() const { return levels_; }
    void close();

private:
    bool set_byte(int which, LockLevel level);
    int fd_ = -1;
    LockLevels levels_;
};

} // namespace platform::db::detail
