// Every procedure that a menu, a gate or a browse of the program starts by name is there
// once the program's modules are registered: none answers "Procedure not defined".

#include "modules.h"
#include "shell/gates.h"
#include "shell/procedures.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuProcedures, EveryNameTheMenusStartIsRegistered) {
    halvorin::register_modules();
    halvorin::shell::register_access_procedures();
    const char* const names[] = {
        // the frame's menus, the logon and the gates
        "hvsplash", "opendatesgate", "openresourcesgate", "changeapptsgate", "historygate",
        "adminmenugate", "askdate", "usersel", "ShortForm", "prepostcards", "aboutproc",
        // what the gates run
        "Browsedates", "OpenResources", "changeappts", "DateHistory", "AdminMenu",
        // the administrative menu
        "Browsesetup", "BrowseOpid", "BrowsePeople", "BrowseReasons", "updateresources",
        "brwholiday", "masterdate", "setsels", "cleanints1", "cleansetup", "cleanopid",
        "cleanpeople", "cleanreason", "clearresources", "buildsetup", "builddate", "buildresnames",
        "buildpeople", "buildreasons", "buildholiday", "preimportpeople", "WindowExportFile",
        "adminabout",
        // forms other procedures call by name
        "Updateintdate", "UpdatePeople", "UpdateKeywords", "updresfile"};
    for (const char* name : names) {
        EXPECT_TRUE(halvorin::shell::procedure_registered(name)) << name;
    }
}

} // namespace
