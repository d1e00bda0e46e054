/*
 * Checks the x axis label texts: plain numbers, or seconds and hertz scaled by a prefix.
 */
#include "chart/ChartformWnd.h"
#include "chart/tests/QtApp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace chart::test {
namespace {

struct LabelCase {
    int format;
    double value;
    const char* text;
};

TEST(XLabel, TextsOfTheThreeFormats)
{
    ensureApp();
    // Values outside the prefixes, such as 5e12 Hz or 2e-13 s, and infinities give an empty text;
    // zero keeps the bare unit.
    const LabelCase cases[] = {
        {2, 1500, "1.5KHz"},  {2, 0.002, "2mHz"}, {2, -50, "-50Hz"},    {2, 0, "0Hz"},      {2, 5e12, ""},
        {1, 0.0005, "500us"}, {1, 2, "2s"},       {1, -0.25, "-250ms"}, {1, 0, "0s"},       {1, 2e-9, "2ns"},
        {1, 2e-13, ""},       {0, 2.5, "2.5"},    {2, INFINITY, ""},    {2, -INFINITY, ""},
    };
    for (const LabelCase& c : cases) {
        CChartformWnd chart;
        chart.SetXLabelFormat(c.format);
        EXPECT_EQ(chart.xLabelText(c.value).toStdString(), c.text) << c.format << " " << c.value;
    }
    CChartformWnd suffixed;
    // With no format set, the text given to Create follows the plain number.
    suffixed.Create(nullptr, 1, L"Hz", 0);
    EXPECT_EQ(suffixed.xLabelText(3).toStdString(), "3Hz");
}

} // namespace
} // namespace chart::test
