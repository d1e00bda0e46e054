// The files the power meter's list view stores of a live run load back with what was stored: the view's
// test host runs a record-count store on the simulated QW46 under an X server of the test's own, and the
// run's CSV file, read by the report's loader (PmCsvDump and the parser in this process), agrees with a
// reader written apart in python, and its readings are the simulator's signal (channel 1: 231 V drifting
// by up to 2 %, 5.5 A drifting by up to 10 %).
#include "views/PMTabulon/core/PmCsvParser.h"

#include "base/ProgramFolder.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"
#include "views/PMTabulon/core/tests/RunText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using pm_tests::RunText;

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

} // namespace

TEST(StoredRun, TheListViewsFilesOfASimulatedQw46LoadWithTheStoredValues)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    support::SimProcess sim({"--model", "QW46", "--address", "127.0.4.96"});
    ASSERT_TRUE(sim.started());

    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "stored-run";
    fs::create_directories(root / "Config");
    const fs::path store = root / "store";
    std::ofstream(root / "Config/QW46SaveCfg.ini")
        << "[SAVE_CFG]\nStoreMode=1\nStoreCounts=1000\nSplitStore=0\nHarmOrderBegin=1\nHarmOrderEnd=3\n";
    std::ofstream(root / "Config/SaveCfgPath.ini") << "[SaveCfgPath]\nSAVE_CFG=" << store.string() << "\n";
    const support::DemoRun host = support::RunDemo(
        "PMValuelistHost", x, root,
        {"--address", "127.0.4.96", "--port", std::to_string(sim.port()), "--shots", (root / "run").string()},
        180s);
    ASSERT_TRUE(host.started);
    const std::string& hostText = host.out;
    EXPECT_EQ(host.code, 0) << hostText;

    std::vector<fs::path> runs;
    if (fs::is_directory(store))
        for (const auto& e : fs::directory_iterator(store))
            runs.push_back(e.path());
    ASSERT_EQ(runs.size(), 1u) << hostText;
    const std::string file = (runs[0] / "PM_CSV_Data.csv").string();

    // The loader and the reader written apart print the same recording.
    const std::string dump = RunText(Utility::GetProgramFolder() + "/PmCsvDump '" + file + "'");
    const std::string apart = RunText("/usr/bin/python3 " PM_DUMP_READER " '" + file + "'");
    ASSERT_EQ(dump.rfind("model QW46\n", 0), 0u) << dump.substr(0, 200);
    EXPECT_EQ(dump, apart);

    // The parser's frames in this process: the dump's first two values (U and I of element 1, the file's
    // first columns' order as stored) are the frame's and follow the simulator's signal.
    const std::vector<std::string> lines = Split(dump, '\n');
    ASSERT_GE(lines.size(), 4u);
    const int frames = std::atoi(lines[2].substr(lines[2].find(' ') + 1).c_str());
    ASSERT_GE(frames, 4);
    ASSERT_EQ(lines.size(), static_cast<size_t>(3 + frames));
    pmtabulon::CPMCsvFileParaser parser;
    std::string message;
    ASSERT_TRUE(parser.Load({file}, message)) << message;
    ASSERT_EQ(parser.GetFrameCount(), static_cast<uint32_t>(frames));
    const int uColumn = parser.FindColumn("U<E-1>"), iColumn = parser.FindColumn("I<E-1>");
    ASSERT_GE(uColumn, 0);
    ASSERT_GE(iColumn, 0);
    parser.Rewind();
    for (int f = 0; f < frames; ++f) {
        const auto frame = parser.GetNextFrame();
        ASSERT_TRUE(frame);
        const std::vector<std::string> fields = Split(lines[static_cast<size_t>(3 + f)], '\t');
        ASSERT_GT(fields.size(), static_cast<size_t>(iColumn + 1));
        const double u = std::atof(fields[static_cast<size_t>(uColumn + 1)].c_str());
        const double i = std::atof(fields[static_cast<size_t>(iColumn + 1)].c_str());
        EXPECT_NEAR(frame->normal[0][qw40::kU], u, 5e-7) << f;
        EXPECT_NEAR(frame->normal[0][qw40::kI], i, 5e-7) << f;
        EXPECT_NEAR(u, 231.0, 231.0 * 0.021) << f;
        EXPECT_NEAR(i, 5.5, 5.5 * 0.101) << f;
    }
}
