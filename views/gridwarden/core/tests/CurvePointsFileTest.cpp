// The curve points of Config/CurveTest.ini as the curve dialog writes them, and files whose Count is
// damaged: the points are read in the file's order, missing keys as 0, and a Count the file cannot hold
// does not hold the reader.

#include "views/gridwarden/core/CurvePointsFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::string WriteFile(const std::string& text)
{
    const std::string path = support::NewTempFolder("curve-points") + "CurveTest.ini";
    std::ofstream(path) << text;
    return path;
}

const char* const kWritten = "[CharacterPoints]\nCount=4\n"
                             "point0_x=0.0000\npoint0_y=1.0000\npoint1_x=0.2000\npoint1_y=1.0000\n"
                             "point2_x=0.5000\npoint2_y=1.0000\npoint3_x=1.0000\npoint3_y=0.9000\n";

TEST(CurvePointsFile, ReadsThePointsTheDialogWrote)
{
    const std::vector<CurvePoint> points = ReadCurvePoints(WriteFile(kWritten));
    const std::vector<CurvePoint> expected = {{0, 1}, {0.2, 1}, {0.5, 1}, {1, 0.9}};
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(points[i].y, expected[i].y) << i;
    }
}

TEST(CurvePointsFile, AFileWithoutPointsGivesNone)
{
    for (const char* text : {"", "[CharacterPoints]\nCount=0\n", "[CharacterPoints]\nCount=-3\npoint0_x=1\n",
                             "[Config]\nCount=4\n"})
        EXPECT_TRUE(ReadCurvePoints(WriteFile(text)).empty()) << text;
    EXPECT_TRUE(ReadCurvePoints("/nonexistent-folder/CurveTest.ini").empty());
}

TEST(CurvePointsFile, MissingKeysReadAsZero)
{
    const std::vector<CurvePoint> points = ReadCurvePoints(
        WriteFile("[CharacterPoints]\nCount=2\npoint1_y=0.95\npoint0_x=0.3\n; padding to hold two\n"));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].x, 0.3);
    EXPECT_DOUBLE_EQ(points[0].y, 0.0);
    EXPECT_DOUBLE_EQ(points[1].x, 0.0);
    EXPECT_DOUBLE_EQ(points[1].y, 0.95);
}

TEST(CurvePointsFile, ACountBeyondTheFileReadsOnlyWhatTheFileCanHold)
{
    // Two billion points would take the reader hours; the file holds two.
    const std::string text =
        "[CharacterPoints]\nCount=2000000000\npoint0_x=0.1\npoint0_y=1\npoint1_x=0.9\npoint1_y=0.9\n";
    const std::vector<CurvePoint> points = ReadCurvePoints(WriteFile(text));
    ASSERT_LE(points.size(), text.size() / 20);
    ASSERT_GE(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].x, 0.1);
    EXPECT_DOUBLE_EQ(points[1].y, 0.9);
}

} // namespace
