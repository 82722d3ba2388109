// SPDX-License-Identifier: GPL-3.0-or-later
// The program as installed, with a test console that lets another process watch and drive it.
#include "TestConsole.h"
#include "app/Program.h"

int main(int argc, char** argv) {
    return Program::run(argc, argv, [](App& app) { new TestConsole(&app); });
}
