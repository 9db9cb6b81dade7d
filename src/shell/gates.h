#pragma once
// The access gates: the only access control of the program. The frame starts each gate on a
// new thread; the gate reads the operator state set by the logon and either runs the
// protected procedure on its own thread (so that it is that thread's first window) and
// waits until it closes, or tells the operator why not.
//
//   gate               runs            when
//   opendatesgate      Browsedates     OperatorRealName is not blank
//   openresourcesgate  OpenResources   OperatorRealName is not blank
//   changeapptsgate    changeappts     OperatorRealName is not blank
//   historygate        DateHistory     OperatorRealName is not blank and OperatorAdmin "Y"
//   adminmenugate      AdminMenu       OperatorAdmin "Y"
//
// The flag tests are exact: only the capitals "Y" and "N" count; a blank or lower-case flag
// is neither. The protected procedures are run by name through the procedure registry.

namespace halvorin::shell {

// Scheduler gates (F5, F6, F7): "Access Denied" when nobody is logged on.
void opendatesgate();
void openresourcesgate();
void changeapptsgate();
// F8: "Access Denied" when nobody is logged on, and then, independently, "Access Denied."
// when the flag is "N".
void historygate();
// "Go To Admin Menu": "No Access" for the flag "N"; nothing at all for any other flag.
void adminmenugate();

// Started by the operators browse after each press of its Delete button: when this thread's
// operators record buffer holds the built-in operator's logon (`BuiltInOperatorLogon`,
// exact), closes every file and ends the program with exit code 0, without a message.
// Otherwise it returns at once. A new thread's buffer is blank, so when started on one it
// never ends the program.
void builtinoperatorguard();

// Registers hvsplash, the five gates and builtinoperatorguard under their names, so that
// the frame and the operators browse can start them with start_procedure.
void register_access_procedures();

} // namespace halvorin::shell
