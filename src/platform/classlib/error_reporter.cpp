#include "platform/classlib/error_reporter.h"

#include "platform/db/error.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/dialogs.h"

#include <array>
#include <unordered_map>

namespace platform::classlib {

namespace {

using L = MessageLevel;
using M = MessageId;

// One stack per reporter object on each thread, and the last text shown there.
struct ThreadState {
    // Keyed by the reporter's address, so a key names a reporter only while that object lives.
    // Several reporters on one thread keep separate stacks.
    std::unordered_map<const ErrorReporter*, std::vector<std::string>> stacks;
    // Shared by the reporters of the thread: %Previous can quote a message that another reporter
    // showed.
    std::string previous;
};

// The stacks and the last text are reached through this function, so no lock is taken: each thread
// works on its own copy.
ThreadState& thread_state() {
    return runtime::local<ThreadState>();
}

} // namespace

const std::vector<MessageEntry>& standard_messages() {
    static const std::vector<MessageEntry> table = {
        {M::key_invalid, L::notice, "Invalid Key",
         "%File key file is invalid. Key must be rebuilt."},
        {M::key_rebuild_failed, L::fatal, "Key was not built",
         "Error: (%ErrorText) repairing key for %File."},
        {M::create_failed, L::fatal, "File Creation Error", "Error: (%ErrorText) creating %File."},
        {M::procedure_undefined, L::notice, "Procedure not defined",
         "The Procedure %Message has not been defined."},
        {M::range_above, L::notice, "Range Error",
         "The value of %Field must be lower than %Message."},
        {M::range_below, L::notice, "Range Error",
         "The value of %Field must be higher than %Message."},
        {M::range_between, L::notice, "Range Error",
         "The value of %Field must be between %Message."},
        {M::not_in_file, L::notice, "Field contents error",
         "The value of %Field must be found in the %Message file."},
        {M::integrity_update, L::notice, "Referential Integrity Update Error",
         "This record is referenced from the file %File. Linking field(s) have been restricted "
         "from change and have been reset to original values."},
        {M::integrity_delete, L::notice, "Referential Integrity Delete Error",
         "This record is referenced from the file %File. This record cannot be deleted while "
         "these references exist."},
        {M::insert_failed, L::notice, "Record Insert Error",
         "An error was experienced during the creation of a record. Error: %ErrorText."},
        {M::changed_elsewhere, L::notice, "Record Was Not Updated",
         "This record was changed by another station."},
        {M::changed_elsewhere_shown, L::notice, "Record Was Not Updated",
         "This record was changed by another station. Those changes will now be displayed. Use "
         "the Ditto Button or Ctrl+' to recall your changes."},
        {M::deleted_elsewhere, L::notice, "Record Was Not Updated",
         "This record was deleted by another station, so your changes cannot be saved."},
        {M::update_retry, L::confirm, "Record Update Error",
         "An error was experienced changing this record. Do you want to try to save again?"},
        {M::delete_retry, L::confirm, "Record Delete Error",
         "An error was experienced deleting this record. Do you want to try to delete it again?"},
        {M::cannot_insert, L::notice, "Invalid Request",
         "This form cannot be used to insert a record"},
        {M::cannot_update, L::notice, "Invalid Request",
         "This form cannot be used to update a record"},
        {M::cannot_delete, L::notice, "Invalid Request",
         "This form cannot be used to delete a record"},
        {M::confirm_cancel, L::confirm, "Changes will be lost!",
         "Are you sure you want to cancel?"},
        {M::duplicate_key, L::notice, "Duplicate Key Error",
         "Adding this record creates a duplicate entry for the key: %Message"},
        {M::numbering_failed, L::confirm, "Auto Increment Error",
         "Attempts to automatically number this record have failed.  Error: %ErrorText. Try "
         "Again?"},
        {M::load_failed, L::notice, "File Load Error",
         "%File File Load Error.  Error: %ErrorText."},
        {M::start_of_file, L::confirm, "Beginning of File Error",
         "The beginning of the file was encountered. Do you want to start again from the end "
         "of the file?"},
        {M::end_of_file, L::confirm, "End of File Error",
         "The end of the file was encountered. Do you want to start again from the beginning?"},
        {M::open_failed, L::fatal, "File Access Error",
         "File (%File) could not be opened.  Error: %ErrorText."},
        {M::put_failed, L::notice, "Record was not updated",
         "An error (%ErrorText) was experienced when making changes to the %File file."},
        {M::delete_failed, L::notice, "Record was not deleted",
         "An error (%ErrorText) was experienced when deleting a record from the %File file."},
        {M::confirm_delete, L::confirm, "Confirm Delete",
         "Are you sure you want to delete the highlighted record?"},
        {M::save_record, L::confirm, "Save Record",
         "Do you want to save the changes to this record?"},
        {M::transaction_failed, L::notice, "Transaction cancelled",
         "Error: (%ErrorText) attempting to frame the transaction on %File."},
        {M::retrieval_failed, L::notice, "Record Retrieval Error",
         "Error: (%ErrorText) attempting to access a record from the %File file.  Returning to "
         "previous window."},
        {M::view_open_failed, L::notice, "View Open Error",
         "Error: (%ErrorText) attempting to open the current VIEW. Filter and Range Limits "
         "ignored."},
        {M::record_added, L::confirm, "Record Added",
         "This record has been added to the file. Do you want to add another record?"},
        {M::record_held, L::notice, "Record not read",
         "A record held by another station was encountered reading from the %File file."},
        {M::add_new_record, L::notice, "Add New Record?",
         "Record match not found, do you wish to add a new one?"},
        {M::value_not_in_list, L::notice, "Value Error",
         "The value of %Field must be in the list : %Message."},
        {M::no_records, L::notice, "No Records", "There are no records available to process."},
        {M::read_only_fallback, L::notice, "Access Denied",
         "Could not get write access to %File so trying read-only."},
        {M::used_before_open, L::internal, "File Usage Error",
         "Attempt to use file (%File) before it was opened"},
        {M::qbe_column_unsupported, L::notice, "Unsupported QBE Column",
         "The saved QBE column, %Field is not supported. It will be dropped from the query."},
    };
    return table;
}

ErrorFill read_failure_fill(const db::LastError& error) {
    ErrorFill fill;
    fill.file = error.file;
    fill.message = error.message;
    fill.error_text = std::string(error.text());
    fill.error_code = static_cast<std::int64_t>(error.code);
    return fill;
}

// Copies the standard table into the reporter and empties the stack of the calling thread. Calling
// it again drops the names already pushed on this thread and replaces the table, which ends the
// use of pointers that find returned from the old one.
void ErrorReporter::set_up() {
    table_ = standard_messages();
    thread_state().stacks[this].clear();
    set_up_ = true;
}

// An emptied table is what sends find back to the standard messages, so report and fill_text still
// work afterwards. Only the calling thread's stack is removed.
void ErrorReporter::shut_down() {
    table_.clear();
    thread_state().stacks.erase(this);
    set_up_ = false;
}

// Returns a pointer into whichever table answered, not a copy. One into table_ must not be kept
// across set_up or shut_down. An unknown id gives null, which callers have to test.
const MessageEntry* ErrorReporter::find(MessageId id) const {
    // Before set-up (or after shut-down) the standard table still answers, so that a failure
    // at start-up is not lost.
    const auto& table = table_.empty() ? standard_messages() : table_;
    for (const MessageEntry& e : table)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Collects the values first, then copies the text once from left to right. With the error text
// "disk full" and the file "a.tps", "Error: (%ErrorText) creating %File." becomes "Error: (disk
// full) creating a.tps."
std::string ErrorReporter::expand(const MessageEntry& entry, const ErrorFill& fill) const {
    const db::LastError& last = db::last_error();
    // The two error fields are optionals, so an empty text or a code of 0 given by the caller
    // counts as set and is kept.
    const std::string error_text = fill.error_text ? *fill.error_text : std::string(last.text());
    const std::string error_code =
        std::to_string(fill.error_code ? *fill.error_code : static_cast<int>(last.code));
    // File and message are plain strings, so here empty means unset and the last error supplies
    // the value. The field name has no such source and is left blank when the caller gives none.
    const std::string file = fill.file.empty() ? last.file : fill.file;
    const std::string message = fill.message.empty() ? last.message : fill.message;
    // Longer names first, so that %FileError is not read as %File.
    const std::array<std::pair<std::string_view, std::string>, 9> names = {{
        {"%FileErrorCode", error_code},
        {"%FileError", error_text},
        {"%File", file},
        {"%ErrorText", error_text},
        {"%ErrorCode", error_code},
        {"%Message", message},
        {"%Field", fill.field},
        {"%Procedure", procedure()},
        {"%Previous", thread_state().previous},
    }};
    std::string out;
    const std::string& text = entry.text;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '%') {
            for (const auto& [name, value] : names) {
                // The comparison is case-sensitive and looks for no word end: "%Files" is read as
                // %File followed by "s". Near the end of the text compare shortens the piece it
                // looks at, so it cannot read past the end.
                if (text.compare(i, name.size(), name) == 0) {
                    // The value goes straight to the output and is not scanned again, so a percent
                    // sign inside a file name or error text is never taken for a placeholder.
                    out += value;
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        // Ordinary characters come through here, and so does a percent sign that starts no known
        // name, which stays visible in the message.
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// Shows nothing and leaves the thread's last text alone. An unknown id gives an empty string.
std::string ErrorReporter::fill_text(MessageId id, const ErrorFill& fill) const {
    const MessageEntry* entry = find(id);
    return entry ? expand(*entry, fill) : std::string();
}

// An id without an entry shows no box and counts as handled. Otherwise the level of the entry, not
// the caller, decides which box appears and what comes back.
Level ErrorReporter::report(MessageId id, const ErrorFill& fill) {
    const MessageEntry* entry = find(id);
    if (!entry)
        return Level::notice;
    const std::string text = expand(*entry, fill);
    // Must follow expand, or %Previous would be replaced by the message's own unfilled predecessor
    // slot rather than the earlier text. The fatal suffix is added later and is not stored.
    thread_state().previous = text;
    switch (entry->level) {
    case MessageLevel::notice:
        show_box({entry->caption, text, BoxRequest::Icon::exclamation, BoxRequest::Buttons::ok});
        return Level::notice;
    case MessageLevel::confirm:
        // Yes becomes Level::benign, not Level::confirm, so a caller that tests for Level::confirm
        // would miss the answer.
        return show_box(
                   {entry->caption, text, BoxRequest::Icon::question, BoxRequest::Buttons::yes_no})
                   ? Level::benign
                   : Level::cancel;
    case MessageLevel::fatal:
    case MessageLevel::internal:
        // The first box carries the message with the suffix, the second only its caption under
        // "Halt". Their answers are ignored, since the program ends either way.
        show_box({entry->caption, text + std::string(fatal_suffix), BoxRequest::Icon::exclamation,
                  BoxRequest::Buttons::ok});
        show_box({"Halt", entry->caption, BoxRequest::Icon::stop, BoxRequest::Buttons::ok});
        end_program();
        // Reached when an override of end_program returns; the caller then still learns which of
        // the two levels it was.
        return entry->level == MessageLevel::fatal ? Level::fatal : Level::internal;
    }
    return Level::notice;
}

// Translates the reporter's own icon and button names into those of the ui library, so an override
// needs no ui types. Exclamation is the starting value and covers the icon not tested below.
bool ErrorReporter::show_box(const BoxRequest& box) {
    ui::Icon icon = ui::Icon::exclamation;
    if (box.icon == BoxRequest::Icon::question)
        icon = ui::Icon::question;
    else if (box.icon == BoxRequest::Icon::stop)
        icon = ui::Icon::stop;
    // Yes is the default button. The result is compared with yes, so an answer other than Yes
    // counts as No.
    if (box.buttons == BoxRequest::Buttons::yes_no)
        return ui::message(box.text, box.caption, icon, ui::buttons::yes | ui::buttons::no,
                           ui::buttons::yes) == ui::buttons::yes;
    ui::message(box.text, box.caption, icon, ui::buttons::ok);
    return true;
}

void ErrorReporter::end_program() {
    runtime::halt(0);
}

// Creates the stack on first use, so names can be pushed before set_up, though set_up then clears
// them on this thread. The name is copied, so the caller's text need not last.
void ErrorReporter::push_procedure(std::string_view name) {
    thread_state().stacks[this].emplace_back(name);
}

// Popping an empty stack does nothing, so an extra pop is harmless here, but a missing one leaves
// a stale name on top for %Procedure.
void ErrorReporter::pop_procedure() {
    auto& stack = thread_state().stacks[this];
    if (!stack.empty())
        stack.pop_back();
}

// Looks the stack up with find rather than the index operator, so asking for a name does not
// create an empty stack. The result is a copy and survives a later pop.
std::string ErrorReporter::procedure() const {
    auto& stacks = thread_state().stacks;
    auto it = stacks.find(this);
    return it == stacks.end() || it->second.empty() ? std::string() : it->second.back();
}

// Counts the calling thread's names for this reporter; a thread that has pushed none gives 0.
std::size_t ErrorReporter::procedure_depth() const {
    auto& stacks = thread_state().stacks;
    auto it = stacks.find(this);
    return it == stacks.end() ? 0 : it->second.size();
}

} // namespace platform::classlib
