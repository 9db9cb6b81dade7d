#include "maintenance/register.h"

#include "maintenance/holidays.h"
#include "maintenance/operators.h"
#include "maintenance/people.h"
#include "maintenance/reasons.h"
#include "maintenance/resources.h"
#include "shell/procedures.h"

namespace halvorin::maintenance {

void register_procedures() {
    shell::register_procedure("BrowsePeople", BrowsePeople);
    shell::register_procedure("UpdatePeople", UpdatePeople);
    shell::register_procedure("BrowseReasons", BrowseReasons);
    shell::register_procedure("UpdateKeywords", UpdateKeywords);
    shell::register_procedure("updateresources", updateresources);
    shell::register_procedure("updresfile", updresfile);
    shell::register_procedure("BrowseOpid", BrowseOpid);
    shell::register_procedure("brwholiday", brwholiday);
}

} // namespace halvorin::maintenance
