// Halvorin's entry point.
#include "modules.h"
#include "shell/program.h"

// Modules are registered before the program runs; run_program's result becomes the exit code.
int main(int argc, char** argv) {
    halvorin::register_modules();
    return halvorin::shell::run_program(argc, argv);
}
