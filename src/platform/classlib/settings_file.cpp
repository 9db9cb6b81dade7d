/*
 * Keeps settings in a text file of [section] headers and name=value lines, and changes single
 * entries in it. Reading calls parse the whole file anew and take no lock. Changes go through
 * rewrite(), which locks the file, reads it into a Document, lets a callback alter the lines and
 * replaces the file by a renamed temporary one. Between calls the SettingsFile methods share the
 * path and written_, the names of sections listed or written to; set_up() fills both, and
 * shut_down() merges the names into the file's bookkeeping entry. The geometry functions at the
 * end store a window's place through the same calls.
 */
#include "platform/classlib/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform::classlib {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Only A to Z are folded, whatever the locale, so names with accented letters match only when
// those are in the same case.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// The cast keeps bytes from 0x80 up, which can be negative as plain char, from passing as control
// characters; UTF-8 text therefore goes into the file as it is.
bool is_control(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// --- values ---

bool needs_quotes(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    // The reader trims the text after the = and takes a quote at both ends as quoting, so outer
    // blanks would be lost and a leading quote could be misread if these values were written
    // plain.
    if (is_blank(value.front()) || is_blank(value.back()) || value.front() == '"') {
        return true;
    }
    return std::any_of(value.begin(), value.end(), is_control);
}

// Escapes apply inside quotes only. A plain value such as C:\data is written with its backslash as
// it stands, since decode_value() does not interpret unquoted text.
std::string encode_value(std::string_view value) {
    if (!needs_quotes(value)) {
        return std::string(value);
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (is_control(c)) {
                const auto u = static_cast<unsigned char>(c);
                // A control byte of value 27 becomes \x1B: 27 >> 4 is 1 and 27 & 15 is 11, the
                // digit B. Two digits are written even for small values, as decode_value()
                // expects.
                out += "\\x";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = lower(c);
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The text after "=", blanks around it already removed. Nothing when a quoted value is broken.
std::optional<std::string> decode_value(std::string_view raw) {
    // Text without a quote at both ends is taken literally, backslashes included. The size test
    // keeps a lone quote from counting as both the opening and the closing one.
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') {
        return std::string(raw);
    }
    const std::string_view inner = raw.substr(1, raw.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c == '"') {
            return std::nullopt; // an unescaped quote inside
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // The closing quote was itself escaped, as in "abc\", so the value has no real end.
        if (++i == inner.size()) {
            return std::nullopt;
        }
        switch (inner[i]) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // i stands on the x, so the digits must lie at i + 1 and i + 2 inside the text; in
            // "\x4" the second is missing.
            if (i + 2 >= inner.size()) {
                return std::nullopt;
            }
            const int high = hex_digit(inner[i + 1]);
            const int low = hex_digit(inner[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// --- names ---

std::optional<std::string> check_section_name(std::string_view name) {
    if (name.empty() || trim(name).size() != name.size()) {
        return "a section name may not be empty or begin or end with a blank";
    }
    for (char c : name) {
        // A ] would end the header early, a comma would split the name in the bookkeeping list,
        // and a newline would break the header in two.
        if (c == '[' || c == ']' || c == ',' || is_control(c)) {
            return "a section name may not contain [ ] , or control characters";
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_entry_name(std::string_view name) {
    if (name.empty() || trim(name).size() != name.size()) {
        return "an entry name may not be empty or begin or end with a blank";
    }
    // These first characters would make parse_line() take the line for a comment or a header
    // instead of an entry.
    if (name.front() == ';' || name.front() == '#' || name.front() == '[') {
        return "an entry name may not begin with ; # or [";
    }
    for (char c : name) {
        if (c == '=' || is_control(c)) {
            return "an entry name may not contain = or control characters";
        }
    }
    return std::nullopt;
}

// --- the document: the file's lines, kept as they stand unless changed ---

struct Line {
    // broken_header is kept apart from other because it ends the section above it: entries after
    // it then belong to no section rather than to the wrong one. other covers blank lines,
    // comments and whatever cannot be read as an entry.
    enum class Kind { other, header, broken_header, entry };
    Kind kind = Kind::other;
    std::string text;  // as in the file
    std::string name;  // section or entry name
    std::string value; // decoded entry value
};

Line parse_line(std::string text) {
    Line line;
    const std::string_view t = trim(text);
    if (!t.empty() && t.front() == '[') {
        const auto close = t.find(']');
        const std::string_view name =
            close == std::string_view::npos ? std::string_view() : trim(t.substr(1, close - 1));
        if (close == std::string_view::npos || name.empty() || !trim(t.substr(close + 1)).empty()) {
            line.kind = Line::Kind::broken_header;
        } else {
            line.kind = Line::Kind::header;
            line.name = std::string(name);
        }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
        // The first = parts name and value, so a=b=c gives the name a and the value b=c. A line
        // without =, without a name or with a broken quoted value stays Kind::other: it is written
        // back but not found.
        const auto eq = t.find('=');
        if (eq != std::string_view::npos && !trim(t.substr(0, eq)).empty()) {
            if (auto value = decode_value(trim(t.substr(eq + 1)))) {
                line.kind = Line::Kind::entry;
                line.name = std::string(trim(t.substr(0, eq)));
                line.value = std::move(*value);
            }
        }
    }
    // t and the views cut from it point into text, so text may be moved only after the last of
    // them has been used.
    line.text = std::move(text);
    return line;
}

struct Document {
    bool exists = false;
    // False when the path is empty or the file could not be read; rewrite() then refuses to
    // replace it. A file that does not exist counts as readable and has no lines.
    bool readable = true;
    std::string error;
    std::vector<Line> lines;
    mode_t mode = 0;

    // Index of the first entry `entry` in a section named `section`.
    std::optional<std::size_t> find(std::string_view section, std::string_view entry) const {
        // A section may occur more than once in the file: all its parts are searched in file
        // order, and the first match wins.
        bool inside = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (l.kind == Line::Kind::header) {
                inside = same_name(l.name, section);
            } else if (l.kind == Line::Kind::broken_header) {
                inside = false;
            } else if (inside && l.kind == Line::Kind::entry && same_name(l.name, entry)) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::vector<SettingsFile::Entry> entries(std::string_view section) const {
        std::vector<SettingsFile::Entry> result;
        bool inside = false;
        for (const Line& l : lines) {
            if (l.kind == Line::Kind::header) {
                inside = same_name(l.name, section);
            } else if (l.kind == Line::Kind::broken_header) {
                inside = false;
            } else if (inside && l.kind == Line::Kind::entry) {
                // Keeps the first of several entries with one name, the one find() would give, so
                // that get() and entries() agree.
                const bool seen = std::any_of(result.begin(), result.end(), [&](const auto& e) {
                    return same_name(e.first, l.name);
                });
                if (!seen) {
                    result.emplace_back(l.name, l.value);
                }
            }
        }
        return result;
    }

    void set(std::string_view section, std::string_view entry, std::string_view value) {
        if (auto at = find(section, entry)) {
            Line& l = lines[*at];
            // value and text have to change together: get() answers from value, while the file is
            // written from text. The entry keeps its place and the spelling of its name.
            l.value = std::string(value);
            l.text = l.name + "=" + encode_value(value);
            return;
        }
        Line line;
        line.kind = Line::Kind::entry;
        line.name = std::string(entry);
        line.value = std::string(value);
        line.text = line.name + "=" + encode_value(value);
        // After the last entry of the first section of that name, or right after its header.
        std::optional<std::size_t> insert_after;
        bool inside = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (l.kind == Line::Kind::header || l.kind == Line::Kind::broken_header) {
                if (inside) {
                    break;
                }
                inside = l.kind == Line::Kind::header && same_name(l.name, section);
                if (inside) {
                    insert_after = i;
                }
            } else if (inside && !trim(l.text).empty()) {
                // Comments and unreadable lines move the place on too, blank ones do not, so a new
                // entry lands before the empty line that parts two sections. With [A] at index 0,
                // x=1 at 1, a blank line at 2 and [B] at 3, it goes in at index 2.
                insert_after = i;
            }
        }
        if (insert_after) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insert_after + 1),
                         std::move(line));
            return;
        }
        if (!lines.empty() && !trim(lines.back().text).empty()) {
            lines.push_back(parse_line(""));
        }
        lines.push_back(parse_line("[" + std::string(section) + "]"));
        lines.push_back(std::move(line));
    }

    void erase(std::string_view section, std::string_view entry) {
        // Duplicates go as well: if only the first were removed, find() would give the next one
        // and an old value would come to light.
        while (auto at = find(section, entry)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
        }
    }

    std::string text() const {
        std::string out;
        for (const Line& l : lines) {
            out += l.text;
            out += '\n';
        }
        return out;
    }
};

std::string describe(const std::filesystem::path& path, const std::string& what, int err) {
    return what + " \"" + path.string() + "\": " + std::strerror(err);
}

Document read_document(const std::filesystem::path& path) {
    Document doc;
    if (path.empty()) {
        doc.readable = false;
        doc.error = "the settings file has not been set up";
        return doc;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            doc.exists = true;
            doc.readable = false;
            doc.error = describe(path, "cannot read", errno);
        }
        return doc;
    }
    doc.exists = true;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        doc.mode = st.st_mode & 07777;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            doc.readable = false;
            doc.error = describe(path, "cannot read", errno);
            ::close(fd);
            return doc;
        }
        if (n == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // A UTF-8 byte order mark would sit before a [ on the first line and keep it from being read
    // as a header. It is not written back.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        content.erase(0, 3);
    }
    std::size_t begin = 0;
    while (begin < content.size()) {
        auto end = content.find('\n', begin);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string text = content.substr(begin, end - begin);
        // is_blank() does not count a carriage return, so with one left on, [A] would be taken for
        // a broken header. Lines are written back with a newline alone.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        doc.lines.push_back(parse_line(std::move(text)));
        begin = end + 1;
    }
    return doc;
}

// A new settings file is for its owner and the office's group, whatever the umask.
constexpr mode_t new_file_mode = 0660;

// Holds the settings file against other processes for one read, change and replacement, so
// that two programs writing at once never drop each other's entries. The file itself is
// locked; since a write replaces it by renaming, the holder checks that the name still
// names the file it locked, and starts again when another write replaced it meanwhile.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path& path) {
        if (path.empty()) {
            error_ = "the settings file has not been set up";
            return;
        }
        // Another program holds it only while it rewrites the file: a moment.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0 && errno == ENOENT) {
                // O_EXCL lets just one program create the file; another that gets EEXIST goes
                // round again and opens what the first one made.
                fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
                if (fd_ >= 0) {
                    ::fchmod(fd_, new_file_mode);
                } else if (errno == EEXIST) {
                    continue;
                }
            }
            if (fd_ < 0) {
                error_ = describe(path, "cannot lock", errno);
                return;
            }
            // LOCK_NB makes flock() return at once, so that the wait can end at the deadline; a
            // blocking call has no time limit of its own. An interrupted call is tried again too,
            // and is reported as a lock held elsewhere when the time is up.
            while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                if ((errno != EWOULDBLOCK && errno != EINTR) ||
                    std::chrono::steady_clock::now() >= deadline) {
                    error_ = describe(path, "cannot lock", errno == EINTR ? EWOULDBLOCK : errno);
                    release();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                return;
            }
            release(); // replaced while this one waited: lock the new file
        }
    }
    ~WriteLock() { release(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool held() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

private:
    // Closing the descriptor also gives up the flock() lock. Setting fd_ to -1 makes held() false
    // and lets the destructor call this again without closing anything twice.
    void release() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }
    int fd_ = -1;
    std::string error_;
};

// 0, or the error that stopped the write.
int write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    // write() may take fewer bytes than it is offered. If it takes 60 of 100, done is 60 and the
    // next call offers the remaining 40 from there.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return EIO; // nothing taken and no reason given: errno is not set
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Replaces the file by a complete new one: a temporary file beside it, renamed over it.
SettingsResult write_document(const std::filesystem::path& path, const Document& doc) {
    const std::filesystem::path folder = path.parent_path();
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The file is made in the same folder because rename() cannot replace a file across file
        // systems. The process id keeps programs apart and the attempt number steps over
        // leftovers: for a.ini and process 42 the names tried are a.ini.42.0.tmp, a.ini.42.1.tmp
        // and so on.
        temp = path;
        temp += "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
        if (fd < 0 && errno != EEXIST) {
            return {false, describe(path, "cannot write", errno)};
        }
    }
    if (fd < 0) {
        return {false, describe(path, "cannot write", EEXIST)};
    }
    // For use only while fd is open. Once close() has been called below, the error paths remove
    // the temporary file themselves, since a second close() could hit a descriptor opened
    // elsewhere in the meantime.
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return SettingsResult{false, describe(path, "cannot write", err)};
    };
    // open() took the umask off the mode; fchmod() sets the exact bits, those of the old file
    // where they are known.
    if (::fchmod(fd, doc.exists && doc.mode != 0 ? doc.mode : new_file_mode) != 0) {
        return fail(errno);
    }
    if (const int err = write_all(fd, doc.text()); err != 0) {
        return fail(err);
    }
    // The data has to reach the disk before the rename; otherwise a crash could leave the path
    // naming an incomplete file.
    if (::fsync(fd) != 0) {
        return fail(errno);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return {false, describe(path, "cannot write", err)};
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return {false, describe(path, "cannot write", err)};
    }
    // Make the rename itself durable.
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure to sync the folder is not reported: the new file is already in place under its
    // name.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// Parts that are empty or not valid as section names are skipped, and repeats are dropped without
// regard to case: "A, b,,B" gives A and b.
std::vector<std::string> split_sections(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view name = trim(list.substr(0, comma));
        if (!name.empty() && !check_section_name(name)) {
            const bool seen = std::any_of(names.begin(), names.end(),
                                          [&](const std::string& n) { return same_name(n, name); });
            if (!seen) {
                names.emplace_back(name);
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    return names;
}

// Text to number as the runtime converts it: blanks, a sign, then digits up to the first
// other character; no digits is 0. Out-of-range values stop at the int limits.
int to_int(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // Stopping at INT_MAX + 1 keeps a long row of digits from overflowing, and still leaves
        // room for INT_MIN once the sign is applied. "9999999999" stops at 2147483648 and is
        // clamped to 2147483647; with a minus sign it becomes -2147483648.
        value = std::min<long long>(value * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Changes the file under its write lock. `change` answers whether it changed anything;
// `written` tells whether the file was written.
SettingsResult rewrite(const std::filesystem::path& path,
                       const std::function<bool(Document&)>& change, bool& written) {
    written = false;
    const WriteLock lock(path);
    if (!lock.held()) {
        return {false, lock.error()};
    }
    // Read only now, under the lock, so that entries another program has just written are in doc
    // and survive the replacement.
    Document doc = read_document(path);
    if (!doc.readable) {
        // Rewriting a file that could not be read would throw its entries away.
        return {false, doc.error};
    }
    if (!change(doc)) {
        return {};
    }
    SettingsResult result = write_document(path, doc);
    written = static_cast<bool>(result);
    return result;
}

} // namespace

void SettingsFile::set_up(std::string_view file_name) {
    std::error_code ec;
    // The path is made absolute at once, so a later change of the working directory does not lead
    // to another file. If that fails, the name is used as given.
    path_ = std::filesystem::absolute(std::filesystem::path(file_name), ec);
    if (ec) {
        path_ = std::filesystem::path(file_name);
    }
    // Starting from the listed names lets shut_down() put them back should the list have gone from
    // the file by then.
    written_.clear();
    if (auto list = get(bookkeeping_section, bookkeeping_entry)) {
        written_ = split_sections(*list);
    }
}

SettingsResult SettingsFile::shut_down() {
    std::vector<std::string> names;
    // The list is read again because other programs may have added to it since set_up(). If it now
    // holds A,B and written_ holds b and C, b counts as present and A,B,C is stored.
    if (auto list = get(bookkeeping_section, bookkeeping_entry)) {
        names = split_sections(*list);
    }
    bool added = false;
    for (const auto& name : written_) {
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return same_name(n, name); });
        if (!seen) {
            names.push_back(name);
            added = true;
        }
    }
    written_.clear();
    // The file already lists every section this run knows of: it is left as it is.
    if (!added) {
        return {};
    }
    std::string list;
    for (const auto& name : names) {
        if (!list.empty()) {
            list += ',';
        }
        list += name;
    }
    return put(bookkeeping_section, bookkeeping_entry, list);
}

std::optional<std::string> SettingsFile::get(std::string_view section,
                                             std::string_view entry) const {
    // No lock is needed to read: a write swaps in a complete file by renaming, so this opens
    // either the old one or the new one.
    const Document doc = read_document(path_);
    if (auto at = doc.find(section, entry)) {
        return doc.lines[*at].value;
    }
    return std::nullopt;
}

std::vector<SettingsFile::Entry> SettingsFile::entries(std::string_view section) const {
    return read_document(path_).entries(section);
}

SettingsResult SettingsFile::put(std::string_view section, std::string_view entry,
                                 std::string_view value) {
    return put(section, {Entry(std::string(entry), std::string(value))});
}

SettingsResult SettingsFile::put(std::string_view section, const std::vector<Entry>& values) {
    if (auto problem = check_section_name(section)) {
        return {false, *problem};
    }
    // All names are checked before the file is touched, so one bad name means that none of the
    // values is stored. Values need no check, since encode_value() escapes what a line cannot
    // hold.
    for (const auto& [name, value] : values) {
        if (auto problem = check_entry_name(name)) {
            return {false, *problem};
        }
    }
    bool written = false;
    SettingsResult result = rewrite(
        path_,
        [&](Document& doc) {
            for (const auto& [name, value] : values) {
                doc.set(section, name, value);
            }
            return true;
        },
        written);
    if (written) {
        remember(section);
    }
    return result;
}

SettingsResult SettingsFile::erase(std::string_view section, std::string_view entry) {
    if (!read_document(path_).find(section, entry)) {
        return {}; // also when there is no file: nothing to lock
    }
    bool written = false;
    SettingsResult result = rewrite(
        path_,
        [&](Document& doc) {
            // Another program may have removed the entry since the look above, which was taken
            // without the lock; false then leaves the file unwritten.
            if (!doc.find(section, entry)) {
                return false;
            }
            doc.erase(section, entry);
            return true;
        },
        written);
    if (written) {
        remember(section);
    }
    return result;
}

void SettingsFile::remember(std::string_view section) {
    // The bookkeeping section is left out of its own list; otherwise the put() in shut_down()
    // would add it to written_.
    if (same_name(section, bookkeeping_section)) {
        return;
    }
    const bool seen = std::any_of(written_.begin(), written_.end(),
                                  [&](const std::string& n) { return same_name(n, section); });
    if (!seen) {
        written_.emplace_back(section);
    }
}

SettingsResult save_geometry(SettingsFile& settings, std::string_view section,
                             const WindowGeometry& window) {
    // A minimized window stores nothing, so the place saved earlier stays in the file.
    if (window.iconized) {
        return {};
    }
    std::vector<SettingsFile::Entry> values;
    values.emplace_back("Maximize", window.maximized ? "Yes" : "No");
    // For a maximized window only the flag is written. The position and size of an earlier save
    // stay in the file, and restore_geometry() still reads them beside the flag.
    if (!window.maximized) {
        values.emplace_back("XPos", std::to_string(window.x));
        values.emplace_back("YPos", std::to_string(window.y));
        if (window.resizable) {
            values.emplace_back("Height", std::to_string(window.height));
            values.emplace_back("Width", std::to_string(window.width));
        }
    }
    return settings.put(section, values);
}

bool restore_geometry(const SettingsFile& settings, std::string_view section,
                      WindowGeometry& window) {
    const auto entries = settings.entries(section);
    auto value = [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& [n, v] : entries) {
            if (same_name(n, name)) {
                return v;
            }
        }
        return std::nullopt;
    };
    const auto maximize = value("Maximize");
    if (!maximize) {
        return false;
    }
    std::string_view state = *maximize;
    // Blanks around a plain value are already gone; only a quoted one such as "Yes " can bring
    // them here.
    while (!state.empty() && state.back() == ' ') {
        state.remove_suffix(1);
    }
    // This check comes before the first assignment, so a result of false leaves window as it was.
    // Case counts here: "yes" is refused.
    if (state != "Yes" && state != "No") {
        return false;
    }
    window.maximized = state == "Yes";
    // XPos is the key to the rest: without it YPos, Width and Height are not looked at and window
    // keeps its values.
    if (const auto x = value("XPos")) {
        window.x = to_int(*x);
        if (const auto y = value("YPos")) {
            window.y = to_int(*y);
        }
        if (window.resizable) {
            if (const auto w = value("Width")) {
                window.width = to_int(*w);
            }
            if (const auto h = value("Height")) {
                window.height = to_int(*h);
            }
        }
    }
    return true;
}

} // namespace platform::classlib
