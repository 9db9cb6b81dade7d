#pragma once
// The procedures that menus and gates start by name. Each module registers its procedures
// once at start-up: a registration function per module, called from register_procedures()
// in shell/program.cpp before the frame opens, so that the shell needs no header of the
// modules it starts:
//
//     void register_booking_procedures() {          // in the booking module
//         shell::register_procedure("Browsedates", Browsedates);
//         shell::register_procedure("OpenResources", OpenResources);
//     }
//
//     shell::start_procedure("opendatesgate", 50000); // the frame's F5
//     shell::run_procedure("Browsedates");            // a gate, on its own thread
//
// A name nobody registered shows "Procedure not defined" with the name. Names are the
// program's identifiers; like them, they ignore letter case.

#include "platform/runtime/runtime.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace halvorin::shell {

using Procedure = std::function<void()>;

// Registers `procedure` under `name`, replacing what was registered under it before.
void register_procedure(std::string_view name, Procedure procedure);
bool procedure_registered(std::string_view name);

// Runs the named procedure on the calling thread and returns when it does. False (after
// the "Procedure not defined" message) when nothing is registered under the name.
bool run_procedure(std::string_view name);

// Starts the named procedure on a new thread whose stack holds at least `stack` bytes
// (0: the platform's minimum) and returns at once, without waiting for it. An unregistered
// name's thread shows "Procedure not defined". Returns 0 when no thread could be started.
platform::runtime::ThreadId start_procedure(std::string_view name, std::size_t stack = 0);

// Tests: told of every start_procedure call, before the thread starts.
using StartObserver = std::function<void(const std::string& name, std::size_t stack)>;
void set_start_observer(StartObserver observer);

// Forgets every registration and the observer (tests).
void clear_procedures();

} // namespace halvorin::shell
