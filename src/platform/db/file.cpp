// A File: its definition, its record buffers and their holds, and its driver options.

#include "platform/db/detail/file_impl.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace platform::db {

namespace {

// A serial is not handed out twice, unlike an address, so a thread's leftover entry for a
// destroyed File cannot be taken up by a new File in the same memory.
std::atomic<std::uint64_t> next_serial{1};

} // namespace

// Every file of the process, for close_all_files and ending threads.
std::vector<File::Impl*>& all_files() {
    static std::vector<File::Impl*> files;
    return files;
}

File::File(FileDefinition definition)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.def = std::move(definition);
    if (!d.def.layout)
        throw std::invalid_argument("a file needs a record layout");
    d.layout = d.def.layout;
    if (d.def.page_size < 512 || d.def.page_size > 65536 ||
        (d.def.page_size & (d.def.page_size - 1)) != 0)
        throw std::invalid_argument("a page size is a power of two from 512 to 65536");
    d.serial = next_serial++;
    d.path = d.def.disk_name;
    if (d.def.driver == Driver::Indexed) {
        auto slash = d.path.find_last_of('/');
        std::string base = slash == std::string::npos ? d.path : d.path.substr(slash + 1);
        if (base.find('.') == std::string::npos)
            d.path += ".TPS";
    }
    d.name = d.def.display_name.empty() ? d.def.disk_name : d.def.display_name;
    d.describe_schema();
    all_files().push_back(impl_.get());
}

File::~File() {
    // The list entry must go before impl_ is freed, or close_all_files and ending threads would
    // follow a dangling pointer.
    close_all();
    auto& files = all_files();
    files.erase(std::remove(files.begin(), files.end(), impl_.get()), files.end());
}

void close_all_files() {
    for (File::Impl* d : all_files())
        d->close_all();
}

ThreadFiles::~ThreadFiles() {
    // The root's storage may outlive the file list at process exit; its files close there.
    if (thread == runtime::root_thread)
        return;
    for (File::Impl* d : all_files())
        d->forget_thread(thread);
}

const FileDefinition& File::definition() const {
    return impl_->def;
}
const Layout& File::layout() const {
    return *impl_->layout;
}
const std::string& File::name() const {
    return impl_->name;
}
const std::string& File::path() const {
    return impl_->path;
}

// The password is used at the next connect; a connection that is already open goes on with the one
// it was given.
void File::set_owner(std::string password) {
    impl_->def.owner = std::move(password);
}

void File::check_record_size(std::size_t size) const {
    // record() hands out raw bytes, so a program type larger than the layout's record would reach
    // past the buffer.
    if (size != impl_->layout->record_size())
        throw std::logic_error("record type does not match the layout of " + impl_->name);
}

// The pointer stays the same for as long as the slot lives, because reads fill the buffer in place
// and its size is set once.
void* File::record() {
    return impl_->slot().buffer.data();
}

void File::clear_record() {
    impl_->layout->clear(record());
}

std::int64_t File::position() {
    return impl_->slot().position;
}

// Makes rec the current record as if it had just been read: image gets the same bytes, so a
// following put compares the stored record with them. rec must hold a whole record and must not
// overlap the buffer.
void File::load(const void* rec, std::int64_t pos) {
    Slot& s = impl_->slot();
    std::memcpy(s.buffer.data(), rec, s.buffer.size());
    s.image = s.buffer;
    s.position = pos;
}

RecordIdentity File::identity() {
    const Slot& s = impl_->slot();
    return RecordIdentity{s.position, s.image};
}

void File::set_identity(const RecordIdentity& id) {
    Slot& s = impl_->slot();
    s.position = id.position;
    if (id.image.size() == s.buffer.size())
        s.image = id.image;
    else
        layout().clear(s.image.data()); // nothing stored: no copy to compare with
}

RecordHold File::hold_record() {
    Impl& d = *impl_;
    if (!d.def.shared_buffer)
        return RecordHold{};
    Slot& shared = d.slot();
    ThreadFile& mine = d.thread_file();
    if (mine.holds++ == 0) {
        mine.hold_hook = std::make_unique<runtime::SwitchHook>(
            [&shared, &mine] { mine.slot = shared; },
            [&shared, &mine] {
                // Into the buffer's own storage: controls are bound to its address.
                std::copy(mine.slot.buffer.begin(), mine.slot.buffer.end(), shared.buffer.begin());
                shared.image = mine.slot.image;
                shared.position = mine.slot.position;
            });
    }
    return RecordHold{impl_.get()};
}

RecordHold::RecordHold(RecordHold&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)) {}

RecordHold& RecordHold::operator=(RecordHold&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
}

RecordHold::~RecordHold() {
    release();
}

void RecordHold::release() {
    if (file_ == nullptr)
        return;
    ThreadFile& mine = file_->thread_file();
    if (--mine.holds == 0)
        mine.hold_hook.reset();
    file_ = nullptr;
}

// --- driver options ------------------------------------------------------------------------

Status File::send(std::string_view option, std::string* answer) {
    Impl& d = *impl_;
    auto trimmed = [](std::string_view part) {
        std::string t(clip(part));
        t.erase(0, t.find_first_not_of(' '));
        return t;
    };
    auto eq = option.find('=');
    std::string key = lower(trimmed(option.substr(0, eq)));
    std::string value =
        eq == std::string_view::npos ? std::string() : trimmed(option.substr(eq + 1));
    if (key == "recover") {
        if (!value.empty()) {
            if (value.find_first_not_of("0123456789") != std::string::npos || value.size() > 6)
                return d.fail(ErrorCode::InvalidOption, {}, option);
            d.recover = std::chrono::seconds(std::stol(value));
        }
        if (answer)
            *answer = std::to_string(d.recover.count());
        return d.done();
    }
    if (key == "quickscan") {
        std::string v = lower(value);
        if (v == "on" || v == "1")
            d.quickscan = true;
        else if (v == "off" || v == "0")
            d.quickscan = false;
        else if (!v.empty())
            return d.fail(ErrorCode::InvalidOption, {}, option);
        if (answer)
            *answer = d.quickscan ? "on" : "off";
        return d.done();
    }
    return d.fail(ErrorCode::InvalidOption, {}, option);
}

std::chrono::seconds File::lock_recovery() const {
    return impl_->recover;
}

Status File::flush() {
    Impl& d = *impl_;
    Status s = d.require_open(false);
    if (!s)
        return s;
    // EINVAL says that this kind of file cannot be synchronised, a pipe for example, and does not
    // count as a failure.
    if (d.csv() && d.csv_fd >= 0 && ::fdatasync(d.csv_fd) != 0 && errno != EINVAL)
        return d.fail(code_of_errno(errno));
    // Indexed files are written through at each statement; a pending append stays pending
    // until its key build.
    return d.done();
}

} // namespace platform::db
