// LvrtRun --online against the simulated QW750 (20 ms updates of 10 ms of the supply each, a dip at 1.0 s
// for 0.5 s to 20 % from its storage start) with its storage folder served by the instruments' FTP peer:
// the recording, downloaded, is judged as LvrtRun --files judges the same files and as lvrt_ref.py (python
// and numpy, written apart) judges the simulator's raw-wave CSV of the same dip.
#include "tests/support/SimProcess.h"
#include "tests/support/FtpPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

using namespace storagetest;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome Execute(const std::string& command)
{
    Outcome run;
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::map<std::string, double> Values(const std::string& out)
{
    std::map<std::string, double> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::strtod(line.c_str() + eq + 1, nullptr);
    return values;
}

const char* const kSettings = " --rate-u 230 --rate-p 6.9 --rate-q 9 --drop-u 300";
const char* const kDip = " --dip 1.0,0.5,20 --dip-iq 10 --dip-q-delay 30 --p-ramp 200";
// LvrtRun prints the report's figures: the reference's evaluation of the search's marks.
const char* const kEvaluated = " --evaluated";

} // namespace

TEST(LvrtRunOnline, RecordsOnTheInstrumentDownloadsAndJudgesAsFromTheFilesAndAsTheReference)
{
    TempFolder store, saved, dir;
    std::vector<std::string> args = {"--model",   "QW750", "--update-ms", "20",
                                     "--samples", "1000",  "--store-dir", store.path.string()};
    std::istringstream dip(kDip);
    for (std::string word; dip >> word;)
        args.push_back(word);
    support::SimProcess sim(args);
    ASSERT_TRUE(sim.started());
    FtpPeer peer(store.path);
    ASSERT_GT(peer.port(), 0);

    // A tester's folder is often named in Chinese.
    const fs::path keep = saved.path / "穿越测试";
    fs::create_directories(keep);
    const Outcome online =
        Execute(std::string(LVRT_RUN) + " --online 127.0.0.1:" + std::to_string(sim.port()) +
                " --seconds 5 --dc 3 --save " + keep.string() + kSettings);
    ASSERT_EQ(online.status, 0) << online.out;
    // The recording's files, kept where --save put them (the downloads left with the run).
    std::vector<std::string> files;
    for (const std::string& name : Names(keep))
        files.push_back((keep / name).string());
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(Names(keep), Names(store.path));
    EXPECT_EQ(Names(fs::path(Utility::GetAppDataFolder()) / "LVRT" / "online"), std::set<std::string>{});
    std::string list;
    for (const std::string& file : files)
        list += (list.empty() ? "" : ",") + file;
    const Outcome fromFiles = Execute(std::string(LVRT_RUN) + " --files " + list + kSettings);
    ASSERT_EQ(fromFiles.status, 0) << fromFiles.out;
    EXPECT_EQ(online.out, fromFiles.out);

    // About 5 s of 20 ms updates of 10 ms of the supply each; the reference takes as many as the instrument
    // stored (each file's header counts its records at byte 440), since how long the recording ran past
    // the 5 s depends on the machine, and the after-dip means on it.
    std::uint64_t updates = 0;
    for (const std::string& file : files) {
        const std::string bytes = Read(file);
        ASSERT_GE(bytes.size(), 448u);
        std::uint32_t records = 0;
        for (size_t b = 0; b < 4; ++b)
            records |= std::uint32_t(static_cast<unsigned char>(bytes[440 + b])) << (8 * b);
        updates += records;
    }
    EXPECT_GE(updates, 250u);
    const std::string csv = (dir.path / "dip.csv").string();
    ASSERT_EQ(Execute(std::string(LVRT_QWSIM) + " --model QW750 --update-ms 20 --samples 1000 --updates " +
                      std::to_string(updates) + kDip + " --write-rawwave " + csv)
                  .status,
              0);
    const Outcome ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv + kSettings + kEvaluated);
    ASSERT_EQ(ref.status, 0) << ref.out;
    const auto got = Values(online.out), expected = Values(ref.out);
    EXPECT_NEAR(expected.at("StartLowTime"), 0.985, 0.01);
    EXPECT_NEAR(expected.at("EndLowTime"), 1.49, 0.01);
    const char* const marks[] = {"BeforeDropEnd", "StartLowTime", "EndLowTime",   "AfterDropStart",
                                 "QRespondStart", "QRespondEnd",  "IQWindowEnd",  "PRestoreStart",
                                 "PRestoreEnd",   "QRespondTime", "PRestoreTime", "KeepTimes"};
    for (const char* m : marks) {
        ASSERT_TRUE(got.count(m) && expected.count(m)) << m;
        EXPECT_NEAR(got.at(m), expected.at(m), 0.002 + 1e-9) << m;
    }
    const char* const means[] = {"BeforeDropUa", "BeforeDropIb", "BeforeDropU1", "BeforeDropP",
                                 "BetweenUa",    "BetweenIc",    "OnDropU1",     "BetweenP",
                                 "BetweenQ",     "AfterDropUb",  "AfterDropIa",  "AfterDropU1",
                                 "AfterDropP",   "IQRespondAve", "IQRespondMax", "PRespondSpeed"};
    for (const char* m : means) {
        ASSERT_TRUE(got.count(m) && expected.count(m)) << m;
        EXPECT_NEAR(got.at(m), expected.at(m), 0.005 * std::fabs(expected.at(m)) + 1e-6) << m;
    }
}

TEST(LvrtRunOnline, AnInstrumentThatIsNotThereIsReported)
{
    // A simulator that stopped: nobody listens on its port any more.
    int port = 0;
    {
        support::SimProcess gone({"--model", "QW750"});
        ASSERT_TRUE(gone.started());
        port = gone.port();
    }
    const Outcome run =
        Execute(std::string(LVRT_RUN) + " --online 127.0.0.1:" + std::to_string(port) + " --seconds 1");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "设备连接失败\n");
    EXPECT_EQ(Execute(std::string(LVRT_RUN) + " --online 127.0.0.1:1 --files a.qwd --seconds 1").status, 2);
    EXPECT_EQ(Execute(std::string(LVRT_RUN) + " --online 127.0.0.1:1").status, 2);
}
