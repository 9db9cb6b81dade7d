// Halvorin's entry point.
#include "modules.h"
#include "platform/runtime/runtime.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    // Before anything holds a secret. A refusal changes nothing the program can do.
    (void)platform::runtime::deny_core_dumps();
    halvorin::register_modules();
    return halvorin::shell::run_program(argc, argv);
}
