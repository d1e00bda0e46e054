#include "data/Qw75ReportRows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace data::test {
namespace {

// Rows whose cells outgrow their block move whole to a new one: every cell reads back, in any row order,
// next to rows filled before and after it.
TEST(ReportRows, RowsThatOutgrowTheirBlocksReadBackWhole)
{
    ReportRows rows;
    rows.Assign(4);
    std::vector<std::vector<std::wstring>> expected(4);
    const auto fill = [&](size_t row, size_t cells, const std::wstring& tag) {
        rows.Begin(row);
        expected[row].clear();
        for (size_t i = 0; i < cells; ++i) {
            std::wstring cell = tag + std::to_wstring(i * 7919 % 100003);
            if (i % 5 == 0)
                cell.clear(); // empty cells keep their place
            rows.Append(cell);
            expected[row].push_back(cell);
        }
    };
    fill(2, 3, L"a");
    fill(0, 150000, L"b"); // more text and more cells than one block holds
    fill(3, 70000, L"c");
    // A single cell longer than a block.
    rows.Begin(1);
    const std::wstring wide(300000, L'x');
    rows.Append(L"first");
    rows.Append(wide);
    rows.Append(L"last");
    expected[1] = {L"first", wide, L"last"};
    ASSERT_EQ(rows.size(), 4u);
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(rows[r].Texts(), expected[r]) << r;
    EXPECT_EQ(rows[0][1], "b7919");
    EXPECT_EQ(rows.at(1)[2], "last");
    EXPECT_THROW(rows.at(4), std::out_of_range);

    // A row begun again starts empty; a row outside the table takes no cells.
    rows.Begin(2);
    rows.Append(L"again");
    rows.Begin(9);
    rows.Append(L"lost");
    EXPECT_EQ(rows[2].Texts(), std::vector<std::wstring>{L"again"});
    EXPECT_EQ(rows[3].Texts(), expected[3]);

    rows.Assign(2);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].empty());
    EXPECT_TRUE(rows[1].empty());
    rows.Clear();
    EXPECT_TRUE(rows.empty());
}

TEST(ReportRows, CellsAreUtf8AndWidenBack)
{
    ReportRows rows;
    rows.Assign(1);
    rows.Begin(0);
    rows.Append(L"1.5k");
    rows.Append(L"\u03bc\u2211A\U0001F600"); // two, three and four bytes
    const ReportRow row = rows[0];
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0], "1.5k");
    EXPECT_EQ(row[1], "\xce\xbc\xe2\x88\x91"
                      "A\xf0\x9f\x98\x80");
    EXPECT_EQ(row.Text(1), L"\u03bc\u2211A\U0001F600");
    std::vector<std::string> seen;
    for (const std::string_view cell : row)
        seen.emplace_back(cell);
    EXPECT_EQ(seen, (std::vector<std::string>{"1.5k", "\xce\xbc\xe2\x88\x91"
                                                      "A\xf0\x9f\x98\x80"}));
}

} // namespace
} // namespace data::test
