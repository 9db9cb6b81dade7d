/*
 * Opens a descriptor on a data file and moves its two one-byte locks between none, shared and
 * exclusive without waiting, remembering the levels it holds.
 */
#include "platform/db/lock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::db::detail {

namespace {
// Far past the storage engine's lock bytes (around 1 GiB) and any real file size.
constexpr off_t lock_base = off_t(1) << 62;
} // namespace

int AdvisoryLock::open(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ < 0 ? errno : 0;
}

bool AdvisoryLock::set_byte(int which, LockLevel level) {
    struct flock fl {};
    fl.l_type = level == LockLevel::None ? F_UNLCK : level == LockLevel::Shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = lock_base + which;
    fl.l_len = 1;
    // Open file description locks require a zero l_pid; the kernel refuses the request otherwise.
    fl.l_pid = 0;
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
}

bool AdvisoryLock::set(LockLevels levels) {
    if (fd_ < 0)
        return false;
    LockLevels old = levels_;
    // Byte 0 is changed first, so when byte 1 is refused only byte 0 has to go back to its old
    // level.
    if (!set_byte(0, levels.open)) {
        return false;
    }
    if (!set_byte(1, levels.write)) {
        set_byte(0, old.open);
        return false;
    }
    levels_ = levels;
    return true;
}

void AdvisoryLock::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    levels_ = {};
}

} // namespace platform::db::detail
