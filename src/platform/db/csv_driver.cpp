// The comma-separated driver's own file access.

#include "platform/db/csv.h"
#include "platform/db/detail/file_impl.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::db {

Status File::Impl::csv_open() {
    if (int e = lock.open(path); e != 0)
        return fail(code_of_errno(e));
    csv_fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (csv_fd < 0 && errno == EACCES)
        csv_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (csv_fd < 0) {
        int e = errno;
        lock.close();
        return fail(code_of_errno(e));
    }
    return done();
}

int File::Impl::read_all(std::string& text) const {
    text.clear();
    int fd = csv_fd >= 0 ? csv_fd : -1;
    if (fd < 0)
        return EBADF;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return 0;
}

} // namespace platform::db
