// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

// Switches the faults of the test calls off before each test starts, so that a fault one test
// set, and left set when a failed assertion ended it early, never reaches the next test.
// Registered by the main function of every GoogleTest executable.
class FaultReset : public testing::EmptyTestEventListener {
public:
    // Switches every fault off.
    void OnTestStart(const testing::TestInfo& test) override;
};
