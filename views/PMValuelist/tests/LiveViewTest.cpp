// The view end to end under an X server: the test host loads the plug-in, attaches the view to a power-meter
// device connected to the simulated QW46, starts a record-count run, takes two screenshots into the build
// folder, stops and closes. The readings must show and move with the simulator's signal between the shots,
// the counter must move, and the run's CSV file must hold the simulator's values.
#include "base/ProgramFolder.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(LiveView, ShowsTheSimulatedMetersReadingsAndStoresThem)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    support::SimProcess sim({"--model", "QW46", "--address", "127.0.1.195"});
    ASSERT_TRUE(sim.started());

    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "live";
    fs::create_directories(root / "Config");
    const fs::path store = root / "store";
    // A record-count run with a few items, kept where the test finds it.
    std::ofstream(root / "Config/QW46SaveCfg.ini")
        << "[SAVE_CFG]\nStoreMode=1\nStoreCounts=1000\nSplitStore=0\n"
           "HarmOrderBegin=1\nHarmOrderEnd=3\n";
    std::ofstream(root / "Config/SaveCfgPath.ini") << "[SaveCfgPath]\nSAVE_CFG=" << store.string() << "\n";

    const support::DemoRun host = support::RunDemo(
        "PMValuelistHost", x, root,
        {"--address", "127.0.1.195", "--port", std::to_string(sim.port()), "--shots", PMVIEW_SHOTS_DIR},
        200s);
    ASSERT_TRUE(host.started);
    const std::string& text = host.out;
    std::cout << text;
    ASSERT_NE(host.code, -1) << text;
    EXPECT_EQ(host.code, 0) << text;

    // What the two shots showed: the simulator's channel-1 voltage (231 V, drifting by up to 2 %), its
    // current (5.5 A, drifting by up to 10 %), both moving between the shots, and a moving counter.
    EXPECT_NE(text.find("shot 1 "), std::string::npos) << text;
    const auto valueAt = [&](const char* shot, const char* name) {
        const auto at = text.find(shot);
        const auto field = at == std::string::npos ? at : text.find(name, at);
        return field == std::string::npos ? -1.0 : std::atof(text.c_str() + field + std::strlen(name));
    };
    for (const char* shot : {"shot 1 ", "shot 2 "}) {
        EXPECT_NEAR(valueAt(shot, " U1="), 231.0, 231.0 * 0.021) << shot << text;
        EXPECT_NEAR(valueAt(shot, " I1="), 5.5, 5.5 * 0.101) << shot << text;
    }
    EXPECT_TRUE(valueAt("shot 1 ", " U1=") != valueAt("shot 2 ", " U1=") ||
                valueAt("shot 1 ", " I1=") != valueAt("shot 2 ", " I1="))
        << text;
    EXPECT_NE(text.find("state=正在进行存储 mode=记录数存储"), std::string::npos) << text;
    const auto countAt = [&](const char* shot) {
        const auto at = text.find(shot);
        return at == std::string::npos ? -1 : std::stoi(text.substr(text.find("count=", at) + 6));
    };
    EXPECT_GT(countAt("shot 2 "), countAt("shot 1 "));
    EXPECT_NE(text.find("after stop: state=已终止存储"), std::string::npos) << text;
    EXPECT_NE(text.find("close answer 0"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(fs::path(PMVIEW_SHOTS_DIR) / "pmvaluelist_1.png"));
    EXPECT_TRUE(fs::exists(fs::path(PMVIEW_SHOTS_DIR) / "pmvaluelist_2.png"));

    // The run's file: one header, the readings counted, the simulator's U of channel 1 in its column.
    ASSERT_TRUE(fs::is_directory(store));
    std::vector<fs::path> runs;
    for (const auto& e : fs::directory_iterator(store))
        runs.push_back(e.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].filename().string().rfind("QW46-127.0.1.195_CSV_DATA_", 0), 0u) << runs[0];
    std::ifstream csv(runs[0] / "PM_CSV_Data.csv", std::ios::binary);
    std::string header, line;
    ASSERT_TRUE(std::getline(csv, header));
    EXPECT_EQ(header.rfind("Date,Time,U<E-1>,U<E-2>,U<E-3>,U<E-\xA6\xB2>,I<E-1>,", 0), 0u)
        << header.substr(0, 80);
    int lines = 0;
    std::set<std::string> voltages;
    while (std::getline(csv, line)) {
        ++lines;
        const std::string u = line.substr(24, line.find(',', 24) - 24);
        EXPECT_NEAR(std::atof(u.c_str()), 231.0, 231.0 * 0.021) << line.substr(0, 60);
        voltages.insert(u);
    }
    EXPECT_GE(lines, countAt("shot 2 "));
    EXPECT_GT(voltages.size(), 1u) << "the stored voltage never moved";
}
