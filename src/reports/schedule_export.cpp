/*
 * Copies the selected slots into a CSV file through a small window that starts a progress-window
 * pass. ExportPass creates a staging file, and for each record that ExportRecords receives it
 * converts the slot and adds one line. At teardown it closes the staging file, flushes it and
 * renames it over the real export, in that order, so the old export stays in place until the new
 * one is whole. The byte count kept in written_ marks the end of the last good line and lets a
 * failed add be cut away.
 */
#include "reports/schedule_export.h"

#include "data/files.h"
#include "data/text.h"
#include "platform/classlib/batch_process.h"
#include "platform/classlib/file_access.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/window_controller.h"
#include "platform/db/csv.h"
#include "platform/format/number.h"
#include "platform/format/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"
#include "reports/people_import.h"
#include "shell/procedures.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <unistd.h>

namespace halvorin::reports {

namespace {

namespace cl = platform::classlib;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;
using namespace export_window;

// Parses each picture once and returns a reference that stays valid for the life of the process.
// Anything other than "@D2" or "@T3" gets "@T1", so a new picture needs its own branch here.
const fmt::Picture& picture(const char* text) {
    // Only the fixed pictures below reach here.
    static const fmt::Picture d2 = fmt::Picture::parse("@D2").value();
    static const fmt::Picture t3 = fmt::Picture::parse("@T3").value();
    static const fmt::Picture t1 = fmt::Picture::parse("@T1").value();
    const std::string_view p(text);
    return p == "@D2" ? d2 : p == "@T3" ? t3 : t1;
}

// The export is written here first and renamed to "appts.csv" when the pass ends. One File
// per disk file in the process; threads of their own each have their own open of it.
db::File& staging_file() {
    // The display name is taken before ".tmp" is appended; in the other order, messages would name
    // the temporary file. The suffix leaves the folder part alone, so both files share a folder
    // and the later rename need not cross file systems.
    static db::File file([] {
        db::FileDefinition def = data::appointments_export_definition();
        def.display_name = def.disk_name; // messages name the export file itself
        def.disk_name += ".tmp";
        return def;
    }());
    return file;
}

class ExportPass;

// Passes each delivered record on to the ExportPass that owns it.
class ExportRecords final : public cl::BatchProcess {
public:
    ExportPass* owner = nullptr;
    Level on_record() override;
};

// One export run. It holds a reference to the caller's percent variable, which the progress bar
// shows, so that variable must outlive the pass.
class ExportPass final : public cl::ReportController {
public:
    ExportPass(ui::Window& window, std::uint8_t& percent)
        : ReportController(window, "ProcessExportFile")
        , view_(data::dates_file(), views::Order{})
        , percent_(percent) {
        // A plain pointer back to this object: an ExportPass must stay where it was constructed.
        // The view above has an empty order, so records come in file order and not by a key.
        records_.owner = this;
    }

    Level setup() override {
        // A previous export of this thread is let go before its file is replaced.
        (void)data::appointments_export_file().close();
        // The staging file is one object per process and may still be open on this thread from an
        // earlier run, so it is closed before it is created anew.
        db::File& staging = staging_file();
        (void)staging.close();
        if (!staging.create()) {
            const db::LastError& e = db::last_error();
            ui::message("The export file could not be created: " + std::string(e.text()) +
                            (e.detail.empty() ? "" : " (" + e.detail + ")") + ".",
                        "Export Error", ui::Icon::exclamation);
            // created_ is still false here, so teardown publishes nothing and an earlier export
            // keeps its contents.
            return Level::fatal;
        }
        // From here on teardown renames the staging file into place, even if the operator cancels
        // the pass.
        created_ = true;
        access_.set_up(staging, *errors_or_frame());
        if (access_.open() != Level::benign) {
            return Level::fatal;
        }
        (void)staging.empty();

        add_close_button(cl::progress::cancel, cl::responses::cancelled);
        use_file(*data::DatesRelations);
        records_.set_up(view_, *data::DatesRelations);
        records_.set_filter(std::string(export_filter));
        set_process(records_, cl::progress::bar, cl::progress::lower,
                    ui::Variable::number(percent_));
        // The base setup comes after the pass has been configured and before the window's texts
        // are set, since those need an open window.
        Level level = ReportController::setup();
        if (window().is_open()) {
            window().set_title(export_progress_title);
            window().set_text(cl::progress::lower, "0% Completed");
            window().set_text(cl::progress::upper, export_progress_text);
            (void)data::dates_file().send("QUICKSCAN=on");
        }
        return level;
    }

    // The order is essential: the base ends the pass, shut_down lets go of the file, and only then
    // is it flushed and renamed. The level returned is the base's; a failed publish is told to the
    // operator in a message and does not change it.
    Level teardown() override {
        Level level = ReportController::teardown();
        access_.shut_down();
        if (created_) {
            publish();
        }
        return level;
    }

    // Adds the export record of the slot in the buffer; a failed add is reported by the
    // access object and takes back whatever part of its line reached the file.
    void export_slot() {
        auto& out = access_.record_as<data::AppointmentsExport>();
        // Fills the access object's own record in place, so the add that follows writes exactly
        // these values.
        fill_export_record(data::dates_record(), out);
        if (access_.add() == Level::benign) {
            // Encodes the record again just to learn its length. The count is right only while
            // this encoding matches what add() writes, line end included.
            written_ += db::csv::encode(data::appointments_export_layout(), &out).size();
        } else {
            std::error_code ec;
            // Cuts the file back to the end of the last good line. If lines of 210 and 190 bytes
            // were added, written_ is 400; a third add that fails after 50 bytes leaves 450, which
            // is cut to 400. The error_code form reports through `ec` instead of throwing, so the
            // pass can go on.
            std::filesystem::resize_file(staging_file().path(), written_, ec);
        }
    }

private:
    cl::ErrorReporter* errors_or_frame() { return cl::frame_context().errors; }

    // The staging file takes the place of "appts.csv".
    void publish() {
        db::File& staging = staging_file();
        const std::string from = staging.path();
        const std::string to = data::appointments_export_file().path();
        // On disk before the rename, and the rename itself after it: a crash then leaves
        // either the previous export or the whole new one, never a short file.
        int e = sync_path(from, O_RDONLY);
        // The rename is tried only after the staging file was flushed. On POSIX systems it
        // replaces an existing target in one step, so a reader opens either the old file or the
        // new one.
        if (e == 0 && std::rename(from.c_str(), to.c_str()) != 0)
            e = errno;
        if (e != 0) {
            // Either step failed, so the target was not replaced: the temporary file is removed
            // and the previous export remains.
            std::remove(from.c_str());
            ui::message("The export could not be saved as " + to + ": " + std::strerror(e) + ".",
                        "Export Error", ui::Icon::exclamation);
            return;
        }
        const std::filesystem::path folder = std::filesystem::path(to).parent_path();
        // Flushing the folder makes the rename itself durable. A bare file name has an empty
        // parent path, which open() would reject, so "." is used for it.
        e = sync_path(folder.empty() ? std::string(".") : folder.string(), O_RDONLY | O_DIRECTORY);
        // EINVAL means that the file system cannot flush a folder; the export is in place, so this
        // is not reported. Other errors only warn, because the rename has already happened.
        if (e != 0 && e != EINVAL)
            ui::message("The export was saved as " + to +
                            " but may not be on disk yet: " + std::strerror(e) + ".",
                        "Export Error", ui::Icon::exclamation);
    }

    // 0, or the errno of the failed open or flush.
    static int sync_path(const std::string& path, int flags) {
        // A read-only descriptor is enough, as fsync flushes the file's data whichever descriptor
        // wrote it. It is also the usual way to open a folder.
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        if (fd < 0)
            return errno;
        // errno is saved before close(), which could overwrite it.
        const int e = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        return e;
    }

    // written_ and created_ start afresh with each ExportPass, so one object serves one run only.
    ExportRecords records_;
    views::View view_;
    std::uint8_t& percent_;
    cl::FileAccess access_;
    bool created_ = false;
    std::uint64_t written_ = 0;
};

// Returns the base's level even if the slot could not be added: one failed line is taken back and
// the pass continues with the next slot.
Level ExportRecords::on_record() {
    Level level = BatchProcess::on_record();
    owner->export_slot();
    return level;
}

// --- the export window ---------------------------------------------------------------------

ui::WindowDesc export_window_description(char (&destination)[90]) {
    ui::WindowDesc d;
    d.title = std::string(export_window_title);
    d.kind = ui::WindowKind::child;
    d.at = {0, 0, 226, 62};
    d.icon = "Clkcal.ico";
    d.font = ui::font("MS Sans Serif", 8);
    d.help_topic = std::string(export_help_topic);
    // Numbers run through each panel and then its children: panel 1, heading 2, destination 3,
    // panel 4, then Cancel 5, Export File 6 and Help 7. They must agree with the constants in
    // export_window.
    d.controls = {
        ui::panel(
            {
                ui::string("The schedule data will be exported to the following file:").at_(6, 8),
                ui::string("")
                    .at_(7, 23, 214, 10)
                    .font_(ui::font("Arial", 10, true))
                    .use_(ui::Variable::text(destination)),
            })
            .at_(3, 4, 221, 31),
        ui::panel(
            {
                ui::button("Cancel").at_(6, 41, 69, 17).tip_("Exit window").hint_("Exit window"),
                ui::button("Export File").at_(78, 41, 69, 17),
                ui::button("Help")
                    .at_(150, 41, 69, 17)
                    .tip_("Display on-line help")
                    .hint_("Display on-line help"),
            })
            .at_(3, 38, 220, 23),
    };
    return d;
}

// Handles the window's buttons; the destination buffer belongs to WindowExportFile and is only
// referred to here.
class ExportWindow final : public cl::WindowController {
public:
    ExportWindow(ui::Window& window, char (&destination)[90])
        : WindowController(window, "WindowExportFile")
        , destination_(destination) {}

    Level setup() override {
        first_field = export_button;
        // Fills the bound buffer before the base setup runs, so the text is ready when the window
        // is first drawn.
        data::assign(destination_, export_destination_text);
        add_close_button(cancel_button, cl::responses::cancelled);
        use_file(*data::DatesRelations);
        return WindowController::setup();
    }

    Level on_accepted(int control) override {
        Level level = WindowController::on_accepted(control);
        if (control == export_button) {
            // Runs the whole export before returning, with its own progress window, so the close
            // request comes only when the pass is over. The window closes in the same way after a
            // cancelled or failed export.
            ProcessExportFile();
            window().request_close();
        } else if (control == help_button) {
            ui::show_help(window().help_topic());
        }
        return level;
    }

private:
    char (&destination_)[90];
};

} // namespace

// Works in 64 bits and limits the value before the cast, so the cast cannot change it: 3000000000
// gives 2147483647, and -3000000000 gives -2147483648.
std::int32_t export_identity_number(std::string_view text) {
    const std::int64_t n = fmt::text_to_integer(text);
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(n < low ? low : n > high ? high : n);
}

// Reads only `slot` and sets the output fields one by one. A field added to the export record
// needs a line here, or it keeps what the buffer held for the slot before.
void fill_export_record(const data::Dates& slot, data::AppointmentsExport& out) {
    using data::assign;
    using data::clipped;
    assign(out.resourcename, clipped(slot.resourcename));
    // The slot's date is stored as digits, so it is turned into a number before the date picture
    // can format it; lastdate below goes to the same picture directly.
    const double serial = static_cast<double>(data::digits_value(slot.date));
    assign(out.date, picture("@D2").format(serial));
    assign(out.time, picture("@T3").format(slot.time));
    assign(out.day, clipped(slot.day));
    assign(out.firstname, clipped(slot.firstname));
    assign(out.middleinit, clipped(slot.middleinit));
    assign(out.lastname, clipped(slot.lastname));
    assign(out.duration, picture("@T1").format(slot.duration));
    assign(out.acctnum, clipped(slot.acctnum));
    assign(out.reason, clipped(slot.reason));
    // The view is given the field's full size, since a fixed-width field need not end in a zero.
    // The social-security number below is passed in the same way.
    out.idnum = export_identity_number(std::string_view(slot.idnum, sizeof slot.idnum));
    assign(out.opid, clipped(slot.opid));
    assign(out.address1, clipped(slot.address1));
    assign(out.address2, clipped(slot.address2));
    assign(out.city, clipped(slot.city));
    assign(out.state, clipped(slot.state));
    assign(out.zipcode, clipped(slot.zipcode));
    assign(out.salutation, clipped(slot.salutation));
    assign(out.dayphone, clipped(slot.dayphone));
    assign(out.evephone, clipped(slot.evephone));
    assign(out.keptappt, clipped(slot.keptappt));
    assign(out.lastdate, picture("@D2").format(slot.lastdate));
    assign(out.resourceused, clipped(slot.resourceused));
    assign(out.ssnum, fmt::deformat_plain(std::string_view(slot.ssnum, sizeof slot.ssnum)));
}

void ProcessExportFile() {
    // Declared first so that it is destroyed last: both the window and the pass refer to it.
    std::uint8_t percent = 0;
    ui::Window window(cl::progress_window(ui::Variable::number(percent)));
    ExportPass pass(window, percent);
    pass.run();
}

void WindowExportFile() {
    char destination[90];
    // Blanks the raw array before the window description binds to it, so the window never refers
    // to uninitialised characters.
    data::blank(destination);
    ui::Window window(export_window_description(destination));
    ExportWindow controller(window, destination);
    controller.run();
}

// Registers the import window along with the export window, so this one call makes both names
// known to start_procedure.
void register_exchange_procedures() {
    shell::register_procedure("WindowExportFile", WindowExportFile);
    shell::register_procedure("preimportpeople", preimportpeople);
}

} // namespace halvorin::reports
