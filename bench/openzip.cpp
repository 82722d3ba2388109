// SPDX-License-Identifier: GPL-3.0-or-later
// Opens a Pocket Query zip as the program does when it is dropped, and nothing more:
//   openzip ZIP
// prints the folder it opened, or the refusal; for measuring the extraction on its own.
#include "zip/PocketQueryZip.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: openzip ZIP\n");
        return 2;
    }
    const PocketQueryZip::Result opened = PocketQueryZip::open(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", qPrintable(opened.ok() ? opened.folder : opened.message));
    return opened.ok() ? 0 : 1;
}
