/*
 * Checks how power-meter CSV recordings are loaded, checked and parsed, using files made for each
 * test. Record runs the fixture script to write numbered segments into a temporary Folder and
 * Write puts down small hand-made files; a CPMCsvFileParaser then loads the paths and gives frames
 * by number or in sequence. Where one parser loads several times in a test, the order matters: a
 * refused load has to leave the previous recording readable. Two tests also run the dump program
 * and compare its text with that of a separate Python reader.
 */
#include "views/PMTabulon/core/PmCsvParser.h"
#include "views/PMTabulon/core/PmTables.h"
#include "views/PMTabulon/core/tests/RunText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using pmtabulon::CPMCsvFileParaser;

namespace {

// Owns one temporary directory for the length of a test. Files in it vanish with the object, so it
// has to outlive the paths handed out by path().
class Folder {
public:
    Folder()
    {
        // The process id keeps parallel test runs apart, and the counter keeps apart the folders
        // of one process, for example the one made for each case of the interval test.
        static int counter = 0;
        m_path = fs::temp_directory_path() /
                 ("pmcsv-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(m_path);
    }
    ~Folder() { fs::remove_all(m_path); }
    // Builds the name only; the file or subfolder need not exist, which the missing-file case
    // relies on.
    std::string path(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// Segments 1..n of a recording from the fixture script, in folder/sub.
std::vector<std::string> Record(const Folder& folder, const std::string& options, int segments = 1,
                                const std::string& sub = "rec")
{
    // The segments go into a subfolder, so one test can hold several recordings with the same file
    // names side by side.
    const std::string out = folder.path(sub);
    const std::string command = std::string("/usr/bin/python3 ") + PM_RECORDING_SCRIPT + " --out '" + out +
                                "' --segments " + std::to_string(segments) + " " + options;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed
    // script the paths are still returned, and the load that follows fails too.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> files;
    for (int k = 1; k <= segments; ++k)
        files.push_back(out + "/PM_CSV_Data_" + std::to_string(k) + ".csv");
    return files;
}

// Binary mode keeps the given CR LF bytes as they are. The temporary stream closes at the end of
// its statement, so the file is complete before its path is returned.
std::string Write(const Folder& folder, const std::string& name, const std::string& content)
{
    const std::string path = folder.path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

using pm_tests::RunText;

// Turns a load's message back into its result code by comparing it with the text of codes 0 to 10.
// The return value must agree as well: true goes with code 0 and false with the others. A
// mismatch, or a message with details appended, gives -1, which no case expects.
int LoadCode(const std::vector<std::string>& paths)
{
    CPMCsvFileParaser parser;
    std::string message;
    const bool ok = parser.Load(paths, message);
    for (int code = 0; code <= 10; ++code)
        if (message == pmtabulon::LoadResultText(code))
            return ok == (code == 0) ? code : -1;
    return -1;
}

// Each list of paths is built to fail at one check. Some break a later rule too, which fixes the
// order of reporting: other.CSV has another header as well as another extension, yet code 3 is
// expected, not 8. The reordered file is stamped one second after the first segment's third frame,
// so its header is what gets it refused.
TEST(PmCsvLoad, ResultCodes)
{
    Folder folder;
    const auto two = Record(folder, "--frames 3", 2);
    const auto late = Record(folder, "--frames 3 --start '2024-03-06 10:00:00'", 1, "late");
    const std::string header = "Date,Time,U\r\n2024/03/05,10:00:00:000,1\r\n";
    const std::string other = Write(folder, "other.CSV", header);
    const std::string empty = Write(folder, "empty.csv", "");
    const std::string dateTimeOnly = Write(folder, "dt.csv", "Date,Time\r\n");
    // Same columns in another order.
    const std::string reordered =
        Write(folder, "PM_CSV_Data_3.csv", "Date,Time,I<E-1>,U<E-1>\r\n2024/03/06,00:00:01:000,1,2\r\n");
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        int code;
    } cases[] = {
        {"two continuing segments", two, 0},
        {"no file", {}, 1},
        {"an empty path", {two[0], ""}, 2},
        {"csv then CSV", {two[0], other}, 3},
        {"a missing file", {two[0], folder.path("missing.csv")}, 4},
        {"a file of 0 bytes", {empty}, 5},
        {"a gap of a day", {two[0], late[0]}, 6},
        {"only the date and time columns", {dateTimeOnly}, 7},
        {"another header", {two[0], reordered}, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadCode(c.paths), c.code) << c.what;
}

// Covers the order in which segments are joined, whatever order the caller lists them in, and what
// happens when base names are equal.
TEST(PmCsvLoad, SegmentsReadInNumberOrderAndEqualNamesFromTwoFolders)
{
    Folder folder;
    auto files = Record(folder, "--frames 2", 3);
    const std::string ten = folder.path("rec/PM_CSV_Data_10.csv");
    // With the third segment renamed to number 10, sorting as text would put it before number 2.
    // Sorting by number gives 1, 2, 10, the order in which the times continue.
    fs::rename(files[2], ten);
    CPMCsvFileParaser parser;
    std::string message;
    ASSERT_TRUE(parser.Load({ten, files[1], files[0]}, message)) << message;
    EXPECT_EQ(parser.Reader()->GetFileList(), (std::vector<std::string>{files[0], files[1], ten}));
    ASSERT_EQ(parser.GetFrameCount(), 6u);
    for (uint32_t f = 0; f < 6; ++f) // U of element 1 is 210 + f / 4
        EXPECT_DOUBLE_EQ(parser.GetFrameAt(f)->normal[0][qw40::kU], 210 + f / 4.0) << f;

    // Two continuing segments of one name in two folders are both read, in the order of their paths.
    fs::create_directories(folder.path("a"));
    fs::create_directories(folder.path("b"));
    // The first segment goes to folder a and the second to folder b, while the load below lists b
    // first. Order by path is therefore what makes the times continue.
    fs::copy_file(files[0], folder.path("a/seg.csv"));
    fs::copy_file(files[1], folder.path("b/seg.csv"));
    ASSERT_TRUE(parser.Load({folder.path("b/seg.csv"), folder.path("a/seg.csv")}, message)) << message;
    EXPECT_EQ(parser.GetFrameCount(), 4u);
    // Frame 3 is the second frame of the second segment: 210 + 3 / 4 = 210.75.
    EXPECT_DOUBLE_EQ(parser.GetFrameAt(3)->normal[0][qw40::kU], 210.75);
    // The same segment from two folders overlaps itself.
    fs::copy_file(files[0], folder.path("b/first.csv"));
    fs::copy_file(files[0], folder.path("a/first.csv"));
    // Both files cover the same times, so the second does not continue the first and the result is
    // the continuity code 6, as for a gap.
    EXPECT_FALSE(parser.Load({folder.path("a/first.csv"), folder.path("b/first.csv")}, message));
    EXPECT_EQ(message, pmtabulon::LoadResultText(6));
}

// A failed load must not leave the parser half changed: the model, the columns, the frame count
// and the values are all compared with those of the recording loaded before it.
TEST(PmCsvLoad, ARefusedLoadKeepsTheRecordingShown)
{
    Folder folder;
    const auto files = Record(folder, "--frames 4 --model QW45");
    CPMCsvFileParaser parser;
    std::string message;
    ASSERT_TRUE(parser.Load(files, message));
    EXPECT_EQ(message, "加载成功");
    const auto columns = parser.Columns();
    EXPECT_FALSE(parser.Load({Write(folder, "bad.csv", "Date,Time\r\n")}, message));
    EXPECT_EQ(message, "加载的文件头信息异常!");
    EXPECT_EQ(parser.GetModelName(), "QW45");
    EXPECT_EQ(parser.GetFrameCount(), 4u);
    EXPECT_EQ(parser.Columns(), columns);
    EXPECT_DOUBLE_EQ(parser.GetFrameAt(3)->normal[0][qw40::kU], 210.75);
}

// The interval is the time between frames 0 and 1. With a single frame there is no difference to
// take and 2000 ms is expected; two equal times give 1000 ms instead of 0.
TEST(PmCsvLoad, FrameIntervalFromTheFirstTwoFrames)
{
    struct Case {
        const char* options;
        uint32_t interval;
    } cases[] = {
        {"--frames 1", 2000},
        {"--frames 3 --step-ms 250", 250},
        {"--frames 3 --step-ms 0", 1000},
        // Across midnight: 23:59:59.000 then 00:00:00.500 of the next day.
        {"--frames 3 --step-ms 1500 --start '2024-03-05 23:59:59'", 1500},
    };
    for (const Case& c : cases) {
        // A new folder for each case, since Record writes to the same subfolder name each time.
        Folder folder;
        CPMCsvFileParaser parser;
        std::string message;
        ASSERT_TRUE(parser.Load(Record(folder, c.options), message)) << c.options << ": " << message;
        EXPECT_EQ(parser.FrameInterval(), c.interval) << c.options;
    }
}

// Follows one parser through recordings of the three models and several encodings. Rows of the
// per-element arrays are the elements in order, then the sigma group, so the group's row depends
// on the model: 3 on a QW46 and 2 on a QW45.
TEST(PmCsvParse, FramesFillTheRecordsOfEachModel)
{
    constexpr double kNoData = pmtabulon::kNoData;
    Folder folder;
    CPMCsvFileParaser parser;
    std::string message;
    ASSERT_TRUE(parser.Load(Record(folder, "--frames 3 --model QW46", 1, "qw46"), message));
    EXPECT_EQ(parser.GetModelName(), "QW46");
    auto frame = parser.GetFrameAt(0);
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->normal[0][qw40::kU], 210);
    EXPECT_DOUBLE_EQ(frame->normal[2][qw40::kU], 230);
    EXPECT_DOUBLE_EQ(frame->normal[3][qw40::kU], 240); // the sigma group
    EXPECT_DOUBLE_EQ(frame->normal[1][qw40::kP], 440);
    // Math has no element of its own, so its one value is repeated in all four rows.
    for (int row = 0; row < 4; ++row)
        EXPECT_DOUBLE_EQ(frame->normal[row][qw40::kMath], 5.5) << row;
    EXPECT_EQ(frame->normal[0][qw40::kS], kNoData);              // no such column
    EXPECT_EQ(frame->integ[3][qw40::kWh], kNoData);              // nor integration columns
    // In a harmonics table, index k below 50 holds order k + 1, index 50 the total and index 51
    // the DC part.
    EXPECT_DOUBLE_EQ(frame->harmonics[1].table[50][0], 302);     // total of element 2
    EXPECT_DOUBLE_EQ(frame->harmonics[1].table[51][0], 0.5);     // DC
    EXPECT_NEAR(frame->harmonics[0].table[2][0], 77.6667, 1e-9); // order 3: 230 / 3 + 1
    EXPECT_EQ(frame->harmonics[0].table[3][0], kNoData);         // order 4 not recorded
    EXPECT_EQ(frame->harmonics[0].thdU, kNoData);
    frame = parser.GetFrameAt(2);
    // A state text recorded in the file reads as the same kNoData that stands for a column the
    // file lacks; an overload keeps its own value.
    EXPECT_EQ(frame->normal[0][qw40::kI], kNoData);
    EXPECT_EQ(frame->normal[0][qw40::kP], pmtabulon::kOverLoad);
    EXPECT_DOUBLE_EQ(frame->normal[1][qw40::kI], 2.02);
    std::string text;
    // FormatValue returns false for a state value but still fills in the text to show. Ordinary
    // numbers get six decimals.
    EXPECT_FALSE(CPMCsvFileParaser::FormatValue(frame->normal[0][qw40::kP], text));
    EXPECT_EQ(text, "---OL-");
    EXPECT_TRUE(CPMCsvFileParaser::FormatValue(frame->normal[1][qw40::kI], text));
    EXPECT_EQ(text, "2.020000");
    // Date is not found among the value columns, and indexes count from zero.
    EXPECT_EQ(parser.FindColumn("Date"), -1);
    EXPECT_EQ(parser.FindColumn("U<E-Σ>"), 3);
    // Past the last frame every field reads as absent.
    EXPECT_EQ(parser.GetFrameAt(3)->normal[0][qw40::kU], kNoData);

    // The same recording saved as UTF-8 reads the same Σ values.
    ASSERT_TRUE(parser.Load(Record(folder, "--frames 3 --model QW46 --utf8", 1, "qw46u"), message));
    EXPECT_EQ(message, "加载成功");
    // The column is asked for by the same UTF-8 name whichever encoding the file was saved in.
    EXPECT_EQ(parser.FindColumn("U<E-Σ>"), 3);
    EXPECT_DOUBLE_EQ(parser.GetFrameAt(0)->normal[3][qw40::kU], 240);
    EXPECT_DOUBLE_EQ(parser.GetFrameAt(0)->normal[0][qw40::kU], 210);

    // Saved as UTF-16 ("Unicode text"), among good segments or alone, it is refused with its name and
    // why, and the recording shown stays.
    const auto wide = Record(folder, "--frames 3 --model QW46 --utf16", 2, "qw46w");
    const auto good = Record(folder, "--frames 3 --model QW46", 2, "qw46g");
    // The UTF-16 file is last in both lists, so paths.back() is the name the message must carry.
    // The 240 read afterwards comes from the UTF-8 recording loaded above.
    for (const auto& paths :
         {std::vector<std::string>{good[0], wide[1]}, std::vector<std::string>{wide[0]}}) {
        EXPECT_FALSE(parser.Load(paths, message));
        EXPECT_EQ(message, pmtabulon::LoadResultText(9) + "\n" + paths.back() +
                               ": 文件为UTF-16编码(Unicode文本),请以仪器的编码或UTF-8保存后再加载");
        EXPECT_DOUBLE_EQ(parser.GetFrameAt(0)->normal[3][qw40::kU], 240);
    }

    ASSERT_TRUE(parser.Load(Record(folder, "--frames 1 --model QW45", 1, "qw45"), message));
    EXPECT_EQ(parser.GetModelName(), "QW45");
    EXPECT_EQ(parser.GetSigmaCount(), 1);
    EXPECT_DOUBLE_EQ(parser.GetNextFrame()->normal[2][qw40::kU], 240); // the sigma row follows element 2

    ASSERT_TRUE(parser.Load(Record(folder, "--frames 1 --model QW41", 1, "qw41"), message));
    EXPECT_EQ(parser.GetModelName(), "QW41");
    EXPECT_EQ(parser.GetSigmaCount(), 0);
    frame = parser.GetNextFrame();
    EXPECT_DOUBLE_EQ(frame->normal[0][qw40::kU], 210);
    // Order 1 lies at index 0: 230 / 1 + 1 = 231.
    EXPECT_DOUBLE_EQ(frame->harmonics[0].table[0][0], 231);
}

// GetFrameAt must not move the position GetNextFrame reads from. After frame 0 in sequence and
// frame 3 by number, the next one is frame 1 (210.25). The loop then crosses from the first
// segment into the second at frame 4.
TEST(PmCsvParse, SequentialReadingGoesOnAfterAFrameByNumber)
{
    Folder folder;
    CPMCsvFileParaser parser;
    std::string message;
    ASSERT_TRUE(parser.Load(Record(folder, "--frames 4", 2), message));
    EXPECT_DOUBLE_EQ(parser.GetNextFrame()->normal[0][qw40::kU], 210);
    EXPECT_DOUBLE_EQ(parser.GetFrameAt(3)->normal[0][qw40::kU], 210.75);
    EXPECT_DOUBLE_EQ(parser.GetNextFrame()->normal[0][qw40::kU], 210.25);
    for (int k = 2; k < 8; ++k)
        EXPECT_DOUBLE_EQ(parser.GetNextFrame()->normal[0][qw40::kU], 210 + k / 4.0) << k;
    ASSERT_TRUE(parser.Rewind());
    EXPECT_DOUBLE_EQ(parser.GetNextFrame()->normal[0][qw40::kU], 210);
}

// Parsing stops at the first character that does not fit: 1.5e3 gives 1.5 because exponents are
// not read, and 7V gives 7. A leading plus gives 0. State texts map to reserved values near 1e38,
// and text that is no number, the empty one included, reads like ERROR.
TEST(PmCsvValues, NumbersStatesAndTimes)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"  12.5", 12.5},
        {"-3.25", -3.25},
        {".5", 0.5},
        {"1.5e3", 1.5},
        {"7V", 7},
        {"+5", 0},
        {"---OL-", 9.88e37},
        {"---OF-", 9.87e37},
        {"------", 9.89e37},
        {"NAN", 9.91e37},
        {"INF", 9.9e37},
        {"ERROR", 9.86e37},
        {"abc", 9.86e37},
        {"", 9.86e37},
        {"000000000000000000000000000001.25", 1.25},
        {"0.1234567890123456789012345", 0.12345678901234568},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(pmtabulon::ParseValueText(c.text, std::string(c.text).size()), c.value) << c.text;
    // A run of digits longer than a 64-bit count reads as its magnitude, not a wrapped count.
    const std::string digits(40, '9');
    EXPECT_NEAR(pmtabulon::ParseDecimal(digits.data(), digits.size()) / 1e40, 1.0, 1e-12);
    const std::string many = "-" + std::string(400, '7');
    // 400 digits exceed the range of a double, so the test asks just for a hugely negative result,
    // not an exact one.
    EXPECT_LT(pmtabulon::ParseDecimal(many.data(), many.size()), -1e300);

    // Parts missing from the text stay 0, here the milliseconds. In the second call the unreadable
    // date leaves its fields 0, while the hour before the bad minute is kept.
    const QwFrameTime t = pmtabulon::ParseCsvDateTime("2024/1/5", 8, "10:20:30", 8);
    EXPECT_EQ(t, (QwFrameTime{2024, 1, 0, 5, 10, 20, 30, 0}));
    const QwFrameTime bad = pmtabulon::ParseCsvDateTime("x", 1, "12:x", 4);
    EXPECT_EQ(bad, (QwFrameTime{0, 0, 0, 0, 12, 0, 0, 0}));
}

// UTF-16 is told by its mark or, without one, by its bytes; a GBK file with a NUL byte among its first 512
// (after the first frame's first value) is read as GBK, as a reader written apart reads it.
TEST(PmCsvLoad, Utf16IsToldByItsMarkOrItsBytesAndAStrayNulLeavesAFileGbk)
{
    Folder folder;
    const std::string why = ": 文件为UTF-16编码(Unicode文本),请以仪器的编码或UTF-8保存后再加载";
    for (const char* options : {"--utf16", "--utf16-bare le", "--utf16-bare be"}) {
        // Skipping the two dashes turns the option into a subfolder name. It may contain a space,
        // which the quotes in Record's command allow for.
        const auto files = Record(folder, std::string("--frames 3 ") + options, 1, options + 2);
        CPMCsvFileParaser parser;
        std::string message;
        EXPECT_FALSE(parser.Load(files, message)) << options;
        EXPECT_EQ(message, pmtabulon::LoadResultText(9) + "\n" + files[0] + why) << options;
    }
    const auto nul = Record(folder, "--frames 4 --nul", 2, "nul");
    std::ifstream in(nul[0], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the fixture: without a NUL, find returns npos, which is far above 512, and the test
    // stops here.
    ASSERT_LT(bytes.find('\0'), 512u);
    CPMCsvFileParaser parser;
    std::string message;
    ASSERT_TRUE(parser.Load(nul, message)) << message;
    EXPECT_EQ(message, "加载成功");
    EXPECT_EQ(parser.GetFrameCount(), 8u);
    EXPECT_DOUBLE_EQ(parser.GetFrameAt(0)->normal[0][qw40::kU], 210);
    const std::string dump = RunText(std::string(PM_CSV_DUMP) + " '" + nul[0] + "' '" + nul[1] + "'");
    EXPECT_EQ(dump, RunText(std::string("/usr/bin/python3 ") + PM_DUMP_READER + " '" + nul[0] + "' '" +
                            nul[1] + "'"));
}

TEST(PmCsvDump, AgreesWithAReaderWrittenApartForBothLineEndings)
{
    Folder folder;
    const auto crlf = Record(folder, "--frames 4 --start '2024-03-05 23:59:58'", 2, "crlf");
    const auto lf = Record(folder, "--frames 4 --lf --start '2024-03-05 23:59:58'", 2, "lf");
    // The segments are passed in reverse to the dump program but in order to the Python reader, so
    // equal output also shows that the dump sorts them. Starting at 23:59:58 with four frames a
    // segment, midnight falls inside the first one.
    const std::string dump = RunText(std::string(PM_CSV_DUMP) + " '" + crlf[1] + "' '" + crlf[0] + "'");
    const std::string apart =
        RunText(std::string("/usr/bin/python3 ") + PM_DUMP_READER + " '" + crlf[0] + "' '" + crlf[1] + "'");
    EXPECT_NE(dump.find("model QW46\ninterval 1000\nframes 8\n2024-3-5  23:59:58:000\t210.000000"),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump, apart);
    // The list view's files (LF lines, every field closed by ",") read as the same recording.
    EXPECT_EQ(RunText(std::string(PM_CSV_DUMP) + " '" + lf[0] + "' '" + lf[1] + "'"), dump);

    // The shell appends the exit status to the captured text, so one comparison covers both the
    // message and the return code 1.
    const std::string refused =
        RunText(std::string(PM_CSV_DUMP) + " '" + folder.path("none.csv") + "'; echo rc=$?");
    EXPECT_EQ(refused, "加载的文件不存在!\nrc=1\n");
}

} // namespace
