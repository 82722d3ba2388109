// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Val.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// A leading number is read and the rest ignored. Blanks before it are skipped, and "1e" reads as
// 1. No number, hex, "inf", "nan" or non-ASCII digits give 0.
TEST(Val, NumberAtTheStartOfAText) {
    const struct {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"250", 250},    {u"49.9", 49.9}, {u" 60", 60},         {u"\t60", 60},
        {u"50abc", 50},   {u"", 0},        {u"abc", 0},          {u"-5", -5},
        {u"+7", 7},       {u"0x40", 0},    {u"1e3", 1000},       {u"1e", 1},
        {u"2E+2kB", 200}, {u".5", 0.5},    {u"-.5", -0.5},       {u"5.", 5},
        {u".", 0},        {u"-", 0},       {u"inf", 0},          {u"nan", 0},
        {u"0049", 49},    {u"12 34", 12},  {u"\u0665\u0660", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Val(QStringView(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

// Overflow gives infinity with the number's sign, and underflow gives zero.
TEST(Val, HugeValuesAreInfiniteNotUndefined) {
    EXPECT_EQ(Val(u"1e30"), 1e30);
    EXPECT_TRUE(std::isinf(Val(u"1e999")));
    EXPECT_GT(Val(u"1e999"), 0);
    EXPECT_LT(Val(u"-1e999"), 0);
    EXPECT_EQ(Val(u"1e-999"), 0.0);
    // 400 nines with no exponent still overflow to infinity.
    EXPECT_TRUE(std::isinf(Val(QString(400, u'9'))));
}

// The digit count alone would overflow or underflow, but the exponent is weighed with it. For
// example, "1", 400 zeros and "e-400" give 10^400 × 10^-400 = 1.
TEST(Val, OutOfRangeNumbersAreJudgedByTheirSize) {
    const QString zeros400(400, u'0');
    const QString nines400(400, u'9');
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        QString text;
        double expected;
    } cases[] = {
        {"tiny without exponent", "0." + zeros400 + "1", 0.0},
        {"tiny negative without exponent", "-0." + zeros400 + "1", -0.0},
        {"tiny, leading point", "." + zeros400 + "5kB", 0.0},
        {"huge with a negative exponent", "1" + zeros400 + "e-50", inf},
        {"huge negative with a negative exponent", "-1" + zeros400 + "e-50", -inf},
        {"huge with fraction digits", nines400 + ".5", inf},
        {"tiny with a positive exponent", "0." + zeros400 + "1e+50", 0.0},
        {"tiny from a long exponent", "1e-99999999999999999999999999", 0.0},
        {"huge from a long exponent", "1e99999999999999999999999999", inf},
        {"huge from leading zeros and digits", "000" + nines400, inf},
        {"in range after all its zeros", "0." + zeros400 + "1e+401", 1.0},
        {"in range: many digits, a balancing exponent", "1" + zeros400 + "e-400", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double v = Val(c.text);
        EXPECT_EQ(v, c.expected);
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign is checked apart.
        EXPECT_EQ(std::signbit(v), std::signbit(c.expected));
    }
}

// Values are cut toward zero (49.9 to 49, -3.7 to -3), then held to the bounds. NaN gives 0, and
// 9.3e18, past the largest int64, gives `big`.
TEST(Val, ClampedWholeNumbers) {
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(toClampedInt(49.9, 0, 100), 49);
    EXPECT_EQ(toClampedInt(-3.7, -10, 10), -3);
    EXPECT_EQ(toClampedInt(1e30, 0, 1000), 1000);
    EXPECT_EQ(toClampedInt(-1e30, -5, 5), -5);
    EXPECT_EQ(toClampedInt(std::numeric_limits<double>::infinity(), 0, big), big);
    EXPECT_EQ(toClampedInt(std::nan(""), -5, 5), 0);
    EXPECT_EQ(toClampedInt(9.3e18, 0, big), big);
}
