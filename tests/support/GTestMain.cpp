// SPDX-License-Identifier: GPL-3.0-or-later
// The main function of every GoogleTest executable: GoogleTest's own, with the faults of the
// test calls switched off before each test by the runner rather than by each test by hand.

#include "FaultReset.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The listeners take ownership of what is appended to them.
    testing::UnitTest::GetInstance()->listeners().Append(new FaultReset);
    return RUN_ALL_TESTS();
}
