#pragma once
// The program's entry: start-up, the frame, and shut-down in order.

namespace halvorin::shell {

// Runs the whole program in the toolkit's event loop; returns the exit code (0).
int run_program(int argc, char** argv);

// The main program, on the calling program thread: names the help file, sets up AppErrors,
// AppSettings ("halvorin.ini") and the file objects, runs Main, waits for the other threads,
// then shuts the settings, the file objects and AppErrors down. A fatal error on the way
// ends the process at once (exit code 0) and skips the shut-down.
void main_program();

} // namespace halvorin::shell
