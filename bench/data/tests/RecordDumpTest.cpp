// Qw75RecordDump over record files written by data/tests/fixtures/make_records.py and by the simulated
// QW750's storage: one row per stored update with positions 1 to the total, and a file it cannot read named
// with the reason.
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run of the dump leaves behind. The status stays -1 when the command could not be
// started or its shell did not exit normally, so it never passes for an exit status of 0.
struct DumpRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;
};

// Runs the dump through a shell, with each path in single quotes, so a path must not hold a single
// quote itself. popen pipes stdout alone; stderr goes to a file in scratch, which must exist and
// is overwritten by the next run there.
DumpRun Dump(const std::vector<std::string>& files, const fs::path& scratch)
{
    std::string command = QW75_RECORD_DUMP;
    for (const auto& f : files)
        command += " '" + f + "'";
    command += " 2>'" + (scratch / "errors").string() + "'";
    DumpRun run;
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return run;
    std::string text;
    char buffer[65536];
    // Chunks are joined before they are split into lines, since a row may straddle two reads.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    // Waits for the command to end, so the errors file is complete before it is read below.
    const int status = ::pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    std::FILE* err = std::fopen((scratch / "errors").c_str(), "r");
    if (err) {
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;)
            run.errors.append(buffer, n);
        std::fclose(err);
    }
    return run;
}

// The position and total at the start of a row.
std::pair<int, int> Position(const std::string& row)
{
    // A row that does not start with two numbers leaves zeros here, which match no expected pair,
    // as positions count from 1.
    int position = 0, total = 0;
    std::sscanf(row.c_str(), "%d\t%d", &position, &total);
    return {position, total};
}

// Gives each test a fresh folder filled by the fixture script; a failed assertion in SetUp skips
// the test body, but TearDown still runs.
class RecordDump : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char name[] = "/tmp/qw75-dump-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
        ASSERT_EQ(
            std::system(("/usr/bin/python3 " QW75_FIXTURE_DIR "/make_records.py " + folder.string()).c_str()),
            0);
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string File(const std::string& name) const { return (folder / name).string(); }
    fs::path folder;
};

TEST_F(RecordDump, ASetOfTenNoneAndFiveGivesFifteenRowsInOrder)
{
    // Named out of order: the dump reads them in the order of their numbers.
    const DumpRun run = Dump({File("set_0003.qwd"), File("set_0001.qwd"), File("set_0002.qwd")}, folder);
    ASSERT_EQ(run.status, 0) << run.errors;
    // The count line and 15 rows.
    ASSERT_EQ(run.lines.size(), 16u);
    EXPECT_EQ(run.lines[0], "files 3 records 15");
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(Position(run.lines[static_cast<size_t>(n)]), std::make_pair(n, 15));
        // The row's time: file 1's records stamped 08:00:10 to :19, file 3's :30 to :34.
        const int second = n <= 10 ? 9 + n : 19 + n;
        char time[40];
        // Milliseconds restart with file 3: row 10 reads 08:00:19:009 and row 11 reads
        // 08:00:30:000. The tabs make the match cover a whole cell.
        std::snprintf(time, sizeof time, "\t2026-12-19  08:00:%02d:%03d\t", second, n <= 10 ? n - 1 : n - 11);
        EXPECT_NE(run.lines[static_cast<size_t>(n)].find(time), std::string::npos)
            << run.lines[static_cast<size_t>(n)];
    }
}

TEST_F(RecordDump, AFileItCannotReadIsRefusedByName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"short.qwd", "is not index offset"},
        {"wrapped.qwd", "is not index offset"},
        {"inside.qwd", "inside the header"},
    };
    for (const auto& [file, why] : cases) {
        const DumpRun run = Dump({File("good.qwd"), File(file)}, folder);
        EXPECT_NE(run.status, 0) << file;
        // rfind from position 0 tests that the message starts with the path.
        EXPECT_EQ(run.errors.rfind(File(file) + ": ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(why), std::string::npos) << run.errors;
        // Even the count line is missing, since the dump prints it only once the whole set has
        // loaded.
        EXPECT_TRUE(run.lines.empty()) << file;
    }
}

TEST_F(RecordDump, TheSimulatorsStoredRunGivesOneRowPerUpdate)
{
    // A subfolder keeps the script's files and the errors file out of the listing below.
    const fs::path stored = folder / "stored";
    fs::create_directories(stored);
    ASSERT_EQ(support::SimProcess::runToEnd({"--model", "QW750", "--samples", "4", "--write-records",
                                             stored.string(), "--updates", "23", "--records-per-file", "10",
                                             "--store-name", "20261219080509"}),
              0);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(stored))
        files.push_back(entry.path().string());
    // 23 updates at 10 per file make files of 10, 10 and 3.
    ASSERT_EQ(files.size(), 3u);
    const DumpRun run = Dump(files, folder);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 24u);
    EXPECT_EQ(run.lines[0], "files 3 records 23");
    for (int n = 1; n <= 23; ++n)
        EXPECT_EQ(Position(run.lines[static_cast<size_t>(n)]), std::make_pair(n, 23));
    // Element 1's frequencies and Urms: the third cell after the time reads a voltage near 230.
    std::vector<std::string> cells;
    std::istringstream row(run.lines[1]);
    for (std::string cell; std::getline(row, cell, '\t');)
        cells.push_back(cell);
    ASSERT_GT(cells.size(), 6u);
    // Cells 0 to 2 are position, total and time, so the third after the time is 5. Text that is
    // not a number reads as 0 and fails the range of 223 to 243.
    EXPECT_NEAR(std::atof(cells[5].c_str()), 233.0, 10.0) << run.lines[1].substr(0, 200);
}

} // namespace
