// The comma-separated driver: its file access, reads and writes.

#include "platform/db/csv.h"
#include "platform/db/detail/file_impl.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::db {

// The lock is opened before the data file and closed again if that fails, so a failed open leaves
// neither behind. O_APPEND sends each write to the end of the file, as csv_write() needs.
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

void File::Impl::csv_close() {
    if (csv_fd >= 0)
        ::close(csv_fd);
    // File::open and require_open take a negative descriptor to mean not connected.
    csv_fd = -1;
    lock.close();
}

// Returns 0 or an errno value. The size is taken once, so bytes appended during the read are left
// out, and if the file shrinks the text is cut to what was got. pread leaves the descriptor's
// offset alone, which all threads share.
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

std::size_t File::Impl::csv_scan(const ScanSpec& reading, const RecordVisitor& visit) {
    Impl& d = *this;
    std::size_t visited = 0;
    if (reading.order != physical_order || reading.backward) {
        d.fail(ErrorCode::NotSupported);
        return 0;
    }
    std::string text;
    if (int e = d.read_all(text); e != 0) {
        d.fail(code_of_errno(e));
        return 0;
    }
    // A position is the byte offset plus 1, so 0 can mean none. With an exclusive start at
    // position 1 and a first line of 20 bytes, decoding begins at 0, that record is passed over,
    // and the first one visited has position 21.
    std::size_t off = 0;
    if (reading.from && reading.from->position > 0)
        off = static_cast<std::size_t>(reading.from->position - 1);
    std::vector<unsigned char> rec(d.layout->record_size());
    bool skip_first = reading.from && !reading.from->inclusive && reading.from->position > 0;
    // A limit of 0 means no limit. The record on which the visitor returns false is still counted,
    // and `rec` is overwritten for the next one.
    while (off < text.size() && (!reading.limit || visited < reading.limit)) {
        std::size_t start = off;
        off = csv::decode(*d.layout, text, off, rec.data());
        if (skip_first) {
            skip_first = false;
            continue;
        }
        ++visited;
        if (!visit(rec.data(), static_cast<std::int64_t>(start) + 1))
            break;
    }
    d.done();
    return visited;
}

// Reads from a snapshot taken at the cursor's first use, so lines added later are not seen until
// the cursor is reset, as open and close do.
Status File::Impl::csv_next() {
    Impl& d = *this;
    Cursor& c = d.cursor();
    if (!c.loaded) {
        if (int e = d.read_all(c.text); e != 0)
            return d.fail(code_of_errno(e));
        c.loaded = true;
    }
    if (c.offset >= c.text.size())
        return d.fail(ErrorCode::RecordNotAvailable);
    Slot& slot = d.slot();
    std::size_t start = c.offset;
    // Decoded aside, so a refused record leaves the thread's slot as it was. The offset does not
    // move either, and the next call meets the same record again.
    std::vector<unsigned char> read(slot.buffer.size());
    std::size_t unclosed = std::string_view::npos;
    const std::size_t next = csv::decode(*d.layout, c.text, c.offset, read.data(), &unclosed);
    if (unclosed != std::string_view::npos) {
        // The rest of the text would be one field: the record is refused, not guessed.
        c.line = c.line_at(unclosed);
        return d.fail(ErrorCode::MalformedRecord, {},
                      "quotation mark on line " + std::to_string(c.line) + " never closed");
    }
    c.offset = next;
    c.line = c.line_at(start);
    slot.buffer = std::move(read);
    slot.image = slot.buffer;
    slot.position = static_cast<std::int64_t>(start) + 1;
    return d.done();
}

bool File::Impl::csv_at_end() {
    Impl& d = *this;
    Cursor& c = d.cursor();
    if (!c.loaded) {
        // A failed read counts as the end, which stops a loop that tests for it. `loaded` stays
        // false, so the next call reads again.
        if (d.read_all(c.text) != 0)
            return true;
        c.loaded = true;
    }
    return c.offset >= c.text.size();
}

// Decoding starts at whatever byte `pos` names, so it must be a position given by an earlier read
// or write. The cursor does not move.
Status File::Impl::csv_get_at(std::int64_t pos) {
    Impl& d = *this;
    std::string text;
    if (int e = d.read_all(text); e != 0)
        return d.fail(code_of_errno(e));
    if (pos <= 0 || static_cast<std::size_t>(pos - 1) >= text.size())
        return d.fail(ErrorCode::RecordNotFound);
    Slot& slot = d.slot();
    csv::decode(*d.layout, text, static_cast<std::size_t>(pos - 1), slot.buffer.data());
    slot.image = slot.buffer;
    slot.position = pos;
    return d.done();
}

Status File::Impl::csv_write() {
    Impl& d = *this;
    Slot& slot = d.slot();
    std::string line = csv::encode(*d.layout, slot.buffer.data());
    // The size before the write is where the new line starts: in a file of 40 bytes the record
    // gets position 41.
    struct stat st {};
    if (::fstat(d.csv_fd, &st) != 0)
        return d.fail(code_of_errno(errno));
    std::size_t done = 0;
    // write may take only part of the line, so the rest is sent in further calls.
    while (done < line.size()) {
        ssize_t n = ::write(d.csv_fd, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return d.fail(code_of_errno(errno), {}, std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    slot.position = static_cast<std::int64_t>(st.st_size) + 1;
    slot.image = slot.buffer;
    return d.done();
}

} // namespace platform::db
