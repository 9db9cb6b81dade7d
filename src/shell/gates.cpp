/*
 * Decides from the shared operator state whether a protected procedure runs or a refusal is shown.
 * Three gates differ only in procedure name and refusal text and go through scheduler_gate; the
 * history and admin gates test the administrator flag as well. Gates are started by name through
 * the registry, so register_access_procedures has to run before the first such start.
 */
#include "shell/gates.h"

#include "data/files.h"
#include "data/installation.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/dialogs.h"
#include "shell/globals.h"
#include "shell/logon.h"
#include "shell/procedures.h"

#include <string_view>

namespace halvorin::shell {

namespace {

namespace ui = platform::ui;

constexpr std::string_view denied_caption = "Access Denied";
constexpr std::string_view incorrect_password =
    "An incorrect password was entered.|Please exit Halvorin and try again.";
constexpr std::string_view incorrect_password_blank =
    "An incorrect password was entered. |Please exit Halvorin and try again.";
constexpr std::string_view not_administrator_caption = "Access Denied.";
constexpr std::string_view not_administrator = "You must be an Administrator to enter this screen.";
constexpr std::string_view no_access_caption = "No Access";
constexpr std::string_view no_access = "  Sorry. You can not access the Administrative Menu.";

// A name of nothing but blanks clips to an empty text and counts as nobody logged on.
bool logged_on() {
    return !clipped(OperatorRealName).empty();
}

bool admin_flag_is(char flag) {
    return OperatorAdmin[0] == flag;
}

void scheduler_gate(std::string_view procedure, std::string_view refusal) {
    if (logged_on()) {
        run_procedure(procedure);
    }
    // The name is read again once the procedure has closed, so the refusal depends on the state at
    // that moment, not on the first test.
    if (!logged_on()) {
        ui::message(refusal, denied_caption);
    }
}

} // namespace

void opendatesgate() {
    scheduler_gate("Browsedates", incorrect_password);
}

void openresourcesgate() {
    scheduler_gate("OpenResources", incorrect_password_blank);
}

void changeapptsgate() {
    scheduler_gate("changeappts", incorrect_password);
}

void historygate() {
    if (logged_on() && admin_flag_is('Y')) {
        run_procedure("DateHistory");
    }
    if (!logged_on()) {
        ui::message(incorrect_password_blank, denied_caption);
    }
    // The flag is blank until someone logs on, so with nobody logged on just the message above
    // appears and this one does not.
    if (admin_flag_is('N')) {
        ui::message(not_administrator, not_administrator_caption);
    }
}

void adminmenugate() {
    if (admin_flag_is('Y')) {
        run_procedure("AdminMenu");
    } else if (admin_flag_is('N')) {
        ui::message(no_access, no_access_caption);
    }
}

void builtinoperatorguard() {
    if (data::is_built_in_operator_logon(
            data::clipped(data::operators_record().operatorlogonname))) {
        data::close_all_files();
        platform::runtime::halt(0);
    }
}

void register_access_procedures() {
    // These names are the lookup keys: the frame's menu table must spell them the same way.
    register_procedure("hvsplash", hvsplash);
    register_procedure("opendatesgate", opendatesgate);
    register_procedure("openresourcesgate", openresourcesgate);
    register_procedure("changeapptsgate", changeapptsgate);
    register_procedure("historygate", historygate);
    register_procedure("adminmenugate", adminmenugate);
    register_procedure("builtinoperatorguard", builtinoperatorguard);
}

} // namespace halvorin::shell
