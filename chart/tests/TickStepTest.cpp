/*
 * Checks the axis tick arithmetic: rounding a value to a step, laying out ticks and sizing the
 * axis.
 */
#include "chart/RowSupport.h"

#include <gtest/gtest.h>

namespace chart::test {
namespace {

TEST(TickStep, NiceSteps)
{
    // No case rounds up: 10 drops to 8, while 1 and 4 stay.
    const std::pair<double, double> cases[] = {{0.37, 0.2}, {730, 500}, {9.99, 8}, {1, 1}, {10, 8}, {4, 4}};
    for (auto [v, step] : cases)
        EXPECT_DOUBLE_EQ(detail::niceStep(v), step) << v;
    // A range this tiny falls back to a step of 1.
    EXPECT_EQ(detail::tickStep(1e-12, 100), 1);
}

TEST(TickStep, ValuesStopBelowTheMaximum)
{
    EXPECT_EQ(detail::tickStep(100, 160), 50);
    // Ticks start at the multiple of the step strictly below the minimum, hence -100, and leave
    // out 50 itself.
    EXPECT_EQ(detail::tickValues(-50, 50, 50), (std::vector<double>{-100, -50, 0}));
    EXPECT_EQ(detail::tickStep(100, 400), 20);
    EXPECT_EQ(detail::tickValues(-50, 50, 20), (std::vector<double>{-60, -40, -20, 0, 20, 40}));
    EXPECT_EQ(detail::tickStep(10, 200), 4);
    EXPECT_EQ(detail::tickValues(-5, 5, 4), (std::vector<double>{-8, -4, 0, 4}));
    // The zero tick is exactly zero, not a rounding residue.
    const std::vector<double> v = detail::tickValues(-0.3, 0.3, 0.1);
    EXPECT_NE(std::find(v.begin(), v.end(), 0.0), v.end());
}

TEST(TickStep, AxisWidthNeverBelowFifty)
{
    EXPECT_EQ(detail::axisWidthFor(0, 1, 100), 50);
    EXPECT_GT(detail::axisWidthFor(-1234567, 1234567, 100), 50);
}

} // namespace
} // namespace chart::test
