#include "data/CsvReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string WriteTemp(const std::string& name, const std::string& content)
{
    const auto dir = std::filesystem::temp_directory_path() / ("csvreader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// The fields of every line as the reader gives them: field k from entry k to one byte before entry k+1.
std::vector<std::vector<std::string>> AllFields(data::csv_reader& reader)
{
    std::vector<std::vector<std::string>> lines;
    std::vector<const char*> entries;
    while (reader.SplitLine(entries)) {
        std::vector<std::string> fields;
        for (size_t k = 0; k + 1 < entries.size(); ++k)
            fields.emplace_back(entries[k], entries[k + 1] - 1);
        lines.push_back(fields);
    }
    return lines;
}

using Lines = std::vector<std::vector<std::string>>;

TEST(CsvReader, SplitsLinesIntoClosedFields)
{
    struct Case {
        const char* what;
        std::string content;
        Lines expected;
    } cases[] = {
        {"CR LF lines", "Date,Time,U\r\n1,2,3\r\n", {{"Date", "Time", "U"}, {"1", "2", "3"}}},
        // The list view ends every field with "," and lines with LF alone.
        {"LF lines, fields closed by commas",
         "Date,Time,U,\n1,2,3,\n",
         {{"Date", "Time", "U"}, {"1", "2", "3"}}},
        // Without its CR the last field is not closed: the field before runs up to the line's last byte.
        {"LF without CR loses the last field", "A,B,C\n", {{"A", "B,"}}},
        {"last line without LF is a line of its own", "H\r\n1,2\r\n3,4,", {{"H"}, {"1", "2"}, {"3", "4"}}},
        {"last line without LF and no closed field", "H\r\nxyz", {{"H"}, {}}},
        {"empty fields", ",,\r\n", {{"", "", ""}}},
        {"blank line", "\n\r\n", {{}, {""}}},
    };
    for (const Case& c : cases) {
        data::csv_reader reader;
        ASSERT_TRUE(reader.Open(WriteTemp("split.csv", c.content))) << c.what;
        EXPECT_EQ(AllFields(reader), c.expected) << c.what;
    }
}

TEST(CsvReader, IndexesLinesLongerThanAScanWindow)
{
    // Lines across the 12,288-byte windows, the last without LF ending exactly at the file's end.
    const std::string a(12287, 'a'), b(12288, 'b'), c(30000, 'c');
    data::csv_reader reader;
    ASSERT_TRUE(reader.Open(WriteTemp("long.csv", a + "\n" + b + "\n" + c)));
    EXPECT_EQ(reader.LineCount(), 3u);
    const char* start = nullptr;
    size_t length = 0;
    std::vector<std::string> got;
    while (reader.NextLine(&start, &length))
        got.emplace_back(start, length);
    EXPECT_EQ(got, (std::vector<std::string>{a, b, c}));
}

TEST(CsvReader, RefusesWhatCannotBeOpenedAndRemapsAfterUnmap)
{
    data::csv_reader reader;
    EXPECT_FALSE(reader.Open(""));
    EXPECT_FALSE(reader.Open("/nonexistent/file.csv"));
    EXPECT_EQ(reader.LineCount(), 0u);
    std::vector<const char*> fields;
    EXPECT_FALSE(reader.SplitLine(fields));

    ASSERT_TRUE(reader.Open(WriteTemp("remap.csv", "a\r\nb\r\n")));
    reader.Unmap();
    EXPECT_FALSE(reader.SplitLine(fields));
    ASSERT_TRUE(reader.Remap());
    reader.SetLineIndex(1);
    EXPECT_EQ(AllFields(reader), (Lines{{"b"}}));

    data::csv_reader empty;
    ASSERT_TRUE(empty.Open(WriteTemp("empty.csv", "")));
    EXPECT_EQ(empty.LineCount(), 0u);
}

} // namespace
