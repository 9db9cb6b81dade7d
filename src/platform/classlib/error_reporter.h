#pragma once
// The error reporter: the program's message table, the message boxes of its levels, and the
// names of the window procedures running on each thread.
//
//     AppErrors.set_up();
//     ErrorFill fill;
//     fill.file = "opid.tps";
//     AppErrors.report(MessageId::open_failed, fill); // a fatal box, then the program ends
//
// Texts hold placeholders filled when the message is shown: %File (the file's name in
// messages), %ErrorText and %ErrorCode (the text and number of the last error), %FileError
// and %FileErrorCode (the same as the file driver gives them: the data engine is the only
// driver), %Message (a text given with the error, such as a key's description), %Field (a
// field's name), %Procedure (the top of the calling thread's procedure-name stack) and
// %Previous (the text of the message shown last on this thread). Whatever a fill leaves
// unset is taken from the calling thread's last file error (platform::db::last_error()).

#include "platform/db/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::classlib {

// What an operation tells its caller. Window operations use the same scale.
enum class Level : int {
    benign = 0,   // go on
    confirm = 1,  // the operator said Yes
    internal = 2, // a fault of the program; handled as fatal
    fatal = 3,    // for a window: do not open, or end the event loop
    cancel = 4,   // the operator said No, or the operation was given up
    notice = 5,   // handled; go on without the base handling
};

enum class MessageId {
    key_invalid,             // "Invalid Key"
    key_rebuild_failed,      // "Key was not built"
    create_failed,           // "File Creation Error"
    procedure_undefined,     // "Procedure not defined"
    range_above,             // "Range Error": must be lower than
    range_below,             // "Range Error": must be higher than
    range_between,           // "Range Error": must be between
    not_in_file,             // "Field contents error"
    integrity_update,        // "Referential Integrity Update Error"
    integrity_delete,        // "Referential Integrity Delete Error"
    insert_failed,           // "Record Insert Error"
    changed_elsewhere,       // "Record Was Not Updated"
    changed_elsewhere_shown, // "Record Was Not Updated", the changes shown
    deleted_elsewhere,       // "Record Was Not Updated": the record is gone
    update_retry,            // "Record Update Error"
    delete_retry,            // "Record Delete Error"
    cannot_insert,           // "Invalid Request": insert
    cannot_update,           // "Invalid Request": update
    cannot_delete,           // "Invalid Request": delete
    confirm_cancel,          // "Changes will be lost!"
    duplicate_key,           // "Duplicate Key Error"
    numbering_failed,        // "Auto Increment Error"
    load_failed,             // "File Load Error"
    start_of_file,           // "Beginning of File Error"
    end_of_file,             // "End of File Error"
    open_failed,             // "File Access Error"
    put_failed,              // "Record was not updated"
    delete_failed,           // "Record was not deleted"
    confirm_delete,          // "Confirm Delete"
    save_record,             // "Save Record"
    transaction_failed,      // "Transaction cancelled"
    retrieval_failed,        // "Record Retrieval Error"
    view_open_failed,        // "View Open Error"
    record_added,            // "Record Added"
    record_held,             // "Record not read"
    add_new_record,          // "Add New Record?"
    value_not_in_list,       // "Value Error"
    no_records,              // "No Records"
    read_only_fallback,      // "Access Denied"
    used_before_open,        // "File Usage Error"
    qbe_column_unsupported,  // "Unsupported QBE Column"
};

enum class MessageLevel { notice, confirm, fatal, internal };

struct MessageEntry {
    MessageId id;
    MessageLevel level;
    std::string caption;
    std::string text;
};

// The message table of the program, in the order it is loaded.
const std::vector<MessageEntry>& standard_messages();

// Values for a message's placeholders. Unset error fields come from the thread's last file
// error at the moment the message is reported.
struct ErrorFill {
    std::string file;                       // %File
    std::string message;                    // %Message
    std::string field;                      // %Field
    std::optional<std::string> error_text;  // %ErrorText, %FileError
    std::optional<std::int64_t> error_code; // %ErrorCode, %FileErrorCode
};

// The fill of a read that failed ("Record Retrieval Error"), from the error kept when it
// failed: the file's name and the driver's error.
ErrorFill read_failure_fill(const db::LastError& error);

// A message box as the reporter asks for it.
struct BoxRequest {
    enum class Icon { exclamation, question, stop };
    enum class Buttons { ok, yes_no };
    std::string caption;
    std::string text;
    Icon icon = Icon::exclamation;
    Buttons buttons = Buttons::ok;
};

class ErrorReporter {
public:
    ErrorReporter() = default;
    virtual ~ErrorReporter() = default;
    ErrorReporter(const ErrorReporter&) = delete;
    ErrorReporter& operator=(const ErrorReporter&) = delete;

    // Loads the message table; the procedure-name stacks start empty on every thread.
    void set_up();
    void shut_down();
    bool is_set_up() const { return set_up_; }

    // Shows the message by its level and returns the outcome: notice -> Level::notice,
    // confirm -> Level::benign (Yes) or Level::cancel (No), fatal and internal end the
    // program after their two boxes and never return (unless end_program is overridden).
    Level report(MessageId id, const ErrorFill& fill = {});

    // The message's text with its placeholders filled (what the box would show, before the
    // fatal level's addition).
    std::string fill_text(MessageId id, const ErrorFill& fill = {}) const;
    const MessageEntry* find(MessageId id) const;

    // The calling thread's procedure-name stack.
    void push_procedure(std::string_view name);
    void pop_procedure();
    std::string procedure() const; // the top name; empty when none
    std::size_t procedure_depth() const;

    static constexpr std::string_view fatal_suffix = "  Press OK to end this application";

protected:
    // Shows a box and waits for the answer: true for OK or Yes. Replaceable for tools
    // without windows.
    virtual bool show_box(const BoxRequest& box);
    // Ends the program after a fatal message: runtime::halt(0).
    virtual void end_program();

private:
    std::string expand(const MessageEntry& entry, const ErrorFill& fill) const;

    bool set_up_ = false;
    std::vector<MessageEntry> table_;
};

} // namespace platform::classlib
