/*
 * Ties procedure names to functions so that the shell can start them from a string. The compiler
 * does not compare the two: after renaming a function here, the string and the callers that use it
 * still have to be changed by hand. Printed listings are not entered here but through set_listing.
 */
#include "maintenance/register.h"

#include "maintenance/delete_all.h"
#include "maintenance/holidays.h"
#include "maintenance/operators.h"
#include "maintenance/people.h"
#include "maintenance/reasons.h"
#include "maintenance/rebuild_keys.h"
#include "maintenance/resources.h"
#include "shell/procedures.h"

namespace halvorin::maintenance {

// Has to run before a menu starts one of these by name. The functions take no arguments, so an
// update form finds its request and record already set by its caller.
void register_procedures() {
    shell::register_procedure("BrowsePeople", BrowsePeople);
    shell::register_procedure("UpdatePeople", UpdatePeople);
    shell::register_procedure("BrowseReasons", BrowseReasons);
    shell::register_procedure("UpdateKeywords", UpdateKeywords);
    shell::register_procedure("updateresources", updateresources);
    shell::register_procedure("updresfile", updresfile);
    shell::register_procedure("BrowseOpid", BrowseOpid);
    shell::register_procedure("brwholiday", brwholiday);
    shell::register_procedure("cleanints1", cleanints1);
    shell::register_procedure("cleansetup", cleansetup);
    shell::register_procedure("cleanopid", cleanopid);
    shell::register_procedure("cleanpeople", cleanpeople);
    shell::register_procedure("cleanreason", cleanreason);
    shell::register_procedure("clearresources", clearresources);
    shell::register_procedure("buildsetup", buildsetup);
    shell::register_procedure("builddate", builddate);
    shell::register_procedure("buildresnames", buildresnames);
    shell::register_procedure("buildpeople", buildpeople);
    shell::register_procedure("buildreasons", buildreasons);
    shell::register_procedure("buildholiday", buildholiday);
}

} // namespace halvorin::maintenance
