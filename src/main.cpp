// Halvorin's entry point: every module registers its procedures by name, then the main
// program runs. The shell starts them by name, so it needs no header of the modules.
#include "booking/browsedates.h"
#include "booking/browsesetup.h"
#include "booking/changeappts.h"
#include "booking/datehistory.h"
#include "booking/masterdate.h"
#include "booking/updateintdate.h"
#include "maintenance/register.h"
#include "reports/daily_schedules.h"
#include "reports/listings.h"
#include "reports/postcards.h"
#include "reports/schedule_export.h"
#include "reports/usersel.h"
#include "shell/about.h"
#include "shell/adminmenu.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    halvorin::booking::register_slot_browses();
    halvorin::booking::register_booking_form();
    halvorin::booking::register_setup_procedures();
    halvorin::booking::register_changeappts();
    halvorin::booking::register_date_history();
    halvorin::booking::register_masterdate();
    halvorin::maintenance::register_procedures();
    halvorin::reports::register_daily_reports();
    halvorin::reports::register_listings();
    halvorin::reports::register_exchange_procedures();
    halvorin::reports::register_usersel();
    halvorin::reports::register_postcards();
    halvorin::shell::register_admin_menu();
    halvorin::shell::register_about_windows();
    return halvorin::shell::run_program(argc, argv);
}
