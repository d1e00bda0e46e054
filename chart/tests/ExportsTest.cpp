/*
 * Checks that both delete functions accept null and that kind 2 creates no row.
 */
#include "chart/Plotsmith.h"
#include "chart/tests/QtApp.h"

#include <gtest/gtest.h>

TEST(Exports, NullIsIgnored)
{
    chart::test::ensureApp();
    DeleteChartform(nullptr);
    DeleteChartRow(nullptr);
    EXPECT_EQ(CreateChartRow(L"x", nullptr, 2, L"", 0, 0), nullptr);
}
