// SPDX-License-Identifier: GPL-3.0-or-later
// The test runner's part in the fault seam: a write fault that one test set and left set does
// not reach the next test.

#include "FaultReset.h"
#include "FailingWriteCalls.h"
#include "files/FileWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FaultReset, SwitchesTheWriteFaultOffBeforeATestStarts) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("a.txt"));
    FailingWriteCalls calls;
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();

    // Left set, the fault fails the next write...
    FailingWriteCalls::failNthWrite(1);
    EXPECT_FALSE(FileWriter::writeWhole(path, "left set", calls));
    // ...but not once the runner has started a test.
    FailingWriteCalls::failNthWrite(1);
    FaultReset().OnTestStart(test);
    EXPECT_TRUE(FileWriter::writeWhole(path, "reset", calls));
}
