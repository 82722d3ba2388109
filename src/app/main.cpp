// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include <cstdio>
#include <new>

int main(int argc, char** argv) {
    // A run catches this itself and says how far it came; here it can only have run out
    // before anything was done (the command line being read), which the status says.
    try {
        return Program::run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("The program could not start because the memory ran out.\n", stderr);
        return 1;
    }
}
