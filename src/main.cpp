// Halvorin's entry point.
#ifdef HALVORIN_HAVE_APP
#include "shell/program.h"
int main(int argc, char** argv) { return halvorin::shell::run_program(argc, argv); }
#else
#include <cstdio>
int main() {
    std::puts("Halvorin: the application shell is not built yet.");
    return 0;
}
#endif
