/*
 * Calls the registration routines of the modules one after another: booking first, then
 * maintenance, reports and the shell. Nothing here catches an exception, so one that escapes a
 * routine ends the run and leaves the later modules unregistered.
 */
#include "modules.h"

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

namespace halvorin {

// A new registration routine needs its header included above and its call added to this list.
void register_modules() {
    booking::register_slot_browses();
    booking::register_booking_form();
    booking::register_setup_procedures();
    booking::register_changeappts();
    booking::register_date_history();
    booking::register_masterdate();
    maintenance::register_procedures();
    reports::register_daily_reports();
    reports::register_listings();
    reports::register_exchange_procedures();
    reports::register_usersel();
    reports::register_postcards();
    shell::register_admin_menu();
    shell::register_about_windows();
}

} // namespace halvorin
