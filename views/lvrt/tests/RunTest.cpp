// LvrtRun on raw-wave recordings that python wrote in the instrument's layout and on the simulator's record
// files, judged against lvrt_ref.py (python3 + numpy, written apart from the C++) of the raw-wave CSV: the
// marks within one 2 ms step, the means within 0.5 %; LvrtRun's figures are the report's (the reference's
// --evaluated), followed by the automatic search's own.

#include "base/TextConvert.h"
#include "views/lvrt/analysis/LvrtRecords.h"
#include "views/lvrt/tests/RecordFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using support::TempFolder;

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome Execute(const std::string& command)
{
    Outcome run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        run.out.append(buffer.data(), n);
    const int status = ::pclose(pipe.release());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::map<std::string, double> Values(const std::string& out)
{
    std::map<std::string, double> values;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = std::strtod(line.c_str() + eq + 1, nullptr);
    }
    return values;
}

const char* const kSettings = " --rate-u 230 --rate-p 6.9 --rate-q 9 --drop-u 300";
// LvrtRun prints the report's figures (the evaluation of the search's marks), then the search's own
// figures where it reckons otherwise as Search.<name>: the reference prints both so.
const char* const kEvaluated = " --evaluated";

// sameRecords: the recording has the reference's rows (a raw-wave CSV); record files have their own step.
void ExpectLikeReference(const std::map<std::string, double>& got, const std::map<std::string, double>& ref,
                         bool sameRecords = true)
{
    const char* const marks[] = {
        "BeforeDropEnd", "StartLowTime", "EndLowTime",           "AfterDropStart",        "QRespondStart",
        "QRespondEnd",   "IQWindowEnd",  "PRestoreStart",        "PRestoreEnd",           "QRespondTime",
        "PRestoreTime",  "KeepTimes",    "Search.BeforeDropEnd", "Search.AfterDropStart", "Search.KeepTimes"};
    for (const char* m : marks) {
        ASSERT_TRUE(got.count(m) && ref.count(m)) << m;
        EXPECT_NEAR(got.at(m), ref.at(m), 0.002 + 1e-9) << m;
    }
    const char* const means[] = {"BeforeDropUa",
                                 "BeforeDropIb",
                                 "BeforeDropU1",
                                 "BeforeDropP",
                                 "BetweenUa",
                                 "BetweenIc",
                                 "OnDropU1",
                                 "BetweenP",
                                 "BetweenQ",
                                 "AfterDropUb",
                                 "AfterDropIa",
                                 "AfterDropU1",
                                 "AfterDropP",
                                 "IQRespondAve",
                                 "IQRespondMax",
                                 "PRespondSpeed",
                                 "Search.IQRespondAve",
                                 "Search.IQRespondMax",
                                 "Search.PRespondSpeed"};
    for (const char* m : means) {
        ASSERT_TRUE(got.count(m) && ref.count(m)) << m;
        EXPECT_NEAR(got.at(m), ref.at(m), 0.005 * std::fabs(ref.at(m)) + 1e-6) << m;
    }
    if (!sameRecords)
        return;
    EXPECT_EQ(got.at("sequence_records"), ref.at("sequence_records"));
    EXPECT_EQ(got.at("half_cycle_records"), ref.at("half_cycle_records"));
}

TEST(LvrtRun, ADipRecordingIsJudgedAsTheReferenceJudgesItFromTheCsvAndFromItsCache)
{
    TempFolder dir;
    const std::string csv = dir.File("dip.csv");
    // A dip at 1.0 s for 0.5 s to 20 %, 10 A of reactive current after 30 ms, the power back at 100 %/s.
    ASSERT_EQ(Execute("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv +
                      " --seconds 2.6 --dip 1.0,0.5,20 --iq 10 --q-delay 30 --p-ramp 100")
                  .status,
              0);
    const Outcome ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv + kSettings + kEvaluated);
    ASSERT_EQ(ref.status, 0) << ref.out;
    const auto expected = Values(ref.out);
    // The reference's own marks: the dip a little before 1 s (the cycle window runs ahead of its time
    // stamp) and the response about 30 ms after it.
    EXPECT_NEAR(expected.at("StartLowTime"), 0.985, 0.01);
    EXPECT_NEAR(expected.at("QRespondTime"), 0.04, 0.015);

    const Outcome first = Execute(std::string(LVRT_RUN) + " --csv " + csv + " --load" + kSettings);
    ASSERT_EQ(first.status, 0) << first.out;
    {
        SCOPED_TRACE("from the CSV");
        ExpectLikeReference(Values(first.out), expected);
    }
    EXPECT_EQ(Values(first.out).at("instrument_records"), expected.at("sequence_records"));

    // The parsed rows were kept beside the file; the second evaluation reads them and judges the same.
    ASSERT_TRUE(fs::exists(dir.File("dip.dqw")));
    const Outcome second = Execute(std::string(LVRT_RUN) + " --csv " + csv + kSettings);
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.out, first.out);
}

TEST(LvrtRun, TwoDipsAreJudgedOnTheLongerAndAChangedCsvIsReadAgain)
{
    TempFolder dir;
    const std::string csv = dir.File("two.csv");
    // Two dips are made from one by cutting the recording: first a short one.
    ASSERT_EQ(
        Execute("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv + " --seconds 2.0 --dip 0.6,0.2,20").status,
        0);
    Outcome run = Execute(std::string(LVRT_RUN) + " --csv " + csv + kSettings);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NEAR(Values(run.out).at("StartLowTime"), 0.585, 0.01);
    // The file is replaced by a longer dip after its cache was written: the cache is not taken for it.
    fs::last_write_time(dir.File("two.dqw"), fs::last_write_time(csv) - std::chrono::seconds(5));
    ASSERT_EQ(
        Execute("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv + " --seconds 2.2 --dip 0.5,0.8,30").status,
        0);
    run = Execute(std::string(LVRT_RUN) + " --csv " + csv + kSettings);
    ASSERT_EQ(run.status, 0) << run.out;
    const Outcome ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv + kSettings + kEvaluated);
    ASSERT_EQ(ref.status, 0) << ref.out;
    ExpectLikeReference(Values(run.out), Values(ref.out));
    EXPECT_NEAR(Values(run.out).at("EndLowTime"), 1.29, 0.01);
}

TEST(LvrtRun, RecordFilesOfTheSimulatorAreTakenOnlyAt20Milliseconds)
{
    TempFolder dir;
    struct Case {
        const char* updateMs;
        int status;
        const char* line; // what it prints
    };
    const Case cases[] = {
        {"200", 1, "文件更新率不是20ms，无法进行低穿测试"},
        {"20", 0, "test=load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updateMs);
        const std::string folder = dir.File(std::string("rec") + c.updateMs);
        ASSERT_EQ(Execute(std::string(LVRT_QWSIM) + " --model QW750 --write-recording " + folder +
                          " --updates 30 --files 2 --update-ms " + c.updateMs)
                      .status,
                  0);
        // Given in the wrong order: the parse puts _0001 first.
        const Outcome run = Execute(std::string(LVRT_RUN) + " --files " + folder + "/data_0002.qwd," +
                                    folder + "/data_0001.qwd");
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(std::string(c.line) + "\n"), std::string::npos) << run.out;
        if (c.status == 0) {
            // Records start with the fourth frame, every 100 samples of the 30 frames that follow.
            const auto values = Values(run.out);
            EXPECT_GT(values.at("half_cycle_records"), 0);
            EXPECT_EQ(values.at("half_cycle_records"), values.at("sequence_records"));
        }
    }
}

// The analysis takes a record's waveform as 10 ms of the supply, as the simulator writes it at the 20 ms
// update rate (the default 1024 points a record, one after the other); its elements carry 230, 231 and 232 V
// at 0, -120 and -240 degrees with 5, 5.5 and 6 A lagging by 20, 23 and 26 degrees, which gives the positive
// sequence below (phasors, apart from the analysis' correlation).
TEST(LvrtRun, ASimulatorRecordingOfTenMillisecondFramesGivesItsPositiveSequence)
{
    TempFolder dir;
    const std::string folder = dir.File("rec");
    ASSERT_EQ(Execute(std::string(LVRT_QWSIM) + " --model QW750 --write-recording " + folder +
                      " --updates 40 --files 1 --update-ms 20")
                  .status,
              0);
    const Outcome run = Execute(std::string(LVRT_RUN) + " --files " + folder + "/data_0001.qwd");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto values = Values(run.out);

    using C = std::complex<double>;
    const double deg = std::acos(-1.0) / 180;
    const C a = std::polar(1.0, 120 * deg);
    const C u[3] = {std::polar(230.0, 0.0), std::polar(231.0, -120 * deg), std::polar(232.0, -240 * deg)};
    const C i[3] = {std::polar(5.0, -20 * deg), std::polar(5.5, -143 * deg), std::polar(6.0, -266 * deg)};
    const C uPos = (u[0] + a * u[1] + a * a * u[2]) / 3.0;
    const C iPos = (i[0] + a * i[1] + a * a * i[2]) / 3.0;
    const C sPos = 3.0 * uPos * std::conj(iPos);
    // No dip: the after-dip window is the whole recording.
    EXPECT_NEAR(values.at("AfterDropU1"), std::abs(uPos) * std::sqrt(3.0),
                0.005 * std::abs(uPos) * std::sqrt(3.0));
    EXPECT_NEAR(values.at("AfterDropP"), sPos.real(), 0.005 * sPos.real());
    EXPECT_NEAR(values.at("AfterDropQ"), sPos.imag(), 0.005 * std::abs(sPos.imag()));
}

// The simulator's dip model: a dip at 1.0 s for 0.5 s to 20 %, 10 A of reactive current after 30 ms, the
// power back at 10 %/s, written once as 20 ms record files (10 ms of the supply a record, 500 points) and
// once as the instrument's raw-wave CSV. The reference reads the CSV; the analysis of either file judges
// the dip as the reference does.
TEST(LvrtRun, ASimulatedDipIsJudgedFromItsRecordFilesAndFromItsRawWaveFileAsTheReferenceJudgesIt)
{
    TempFolder dir;
    const std::string folder = dir.File("rec"), csv = dir.File("dip.csv");
    const Outcome sim = Execute(std::string(LVRT_QWSIM) +
                                " --model QW750 --update-ms 20 --samples 1000 --updates 1000 --files 2"
                                " --dip 1.0,0.5,20 --dip-iq 10 --dip-q-delay 30 --p-ramp 10"
                                " --write-recording " +
                                folder + " --write-rawwave " + csv);
    ASSERT_EQ(sim.status, 0) << sim.out;
    const Outcome ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv + kSettings + kEvaluated);
    ASSERT_EQ(ref.status, 0) << ref.out;
    const auto expected = Values(ref.out);
    // The reference's own reading of the plan: the dip found where the cycle window first reaches it,
    // the response 30 ms on (plus the window's run-in), the power back after 80 % at 10 %/s.
    EXPECT_NEAR(expected.at("StartLowTime"), 0.985, 0.01);
    EXPECT_NEAR(expected.at("EndLowTime"), 1.49, 0.01);
    EXPECT_NEAR(expected.at("QRespondTime"), 0.04, 0.015);
    EXPECT_NEAR(expected.at("PRestoreTime"), 8.0, 0.05);
    EXPECT_NEAR(expected.at("OnDropU1"), 0.2 * 230 * std::sqrt(3.0), 0.1 * 0.2 * 230 * std::sqrt(3.0));

    const Outcome fromCsv = Execute(std::string(LVRT_RUN) + " --csv " + csv + " --load" + kSettings);
    ASSERT_EQ(fromCsv.status, 0) << fromCsv.out;
    {
        SCOPED_TRACE("from the raw-wave CSV");
        ExpectLikeReference(Values(fromCsv.out), expected);
    }
    const Outcome fromRecords = Execute(std::string(LVRT_RUN) + " --files " + folder + "/data_0002.qwd," +
                                        folder + "/data_0001.qwd --load" + kSettings);
    ASSERT_EQ(fromRecords.status, 0) << fromRecords.out;
    {
        SCOPED_TRACE("from the record files");
        ExpectLikeReference(Values(fromRecords.out), expected, false);
    }
    // The element behind the group (elements 1 to 3), which carries the DC link, is the DC element.
    EXPECT_EQ(Values(fromRecords.out).at("dc_element"), 3);
}

// The power back at once after the dip (no ramp), at the simulator's default 1024 points an update: the half
// cycles before 1.5 s all hold samples of the dip, so the first at or above the power before the dip is the
// one that starts at 1.5 s, in the record files (a 100-point step of 51.2 kHz), in the raw-wave CSV and in
// the reference alike (the return was once taken where rounding let a half cycle reach the largest power
// before the dip: 1.545 s from the record files, 1.508 s from the CSV, 1.502 s in the reference).
TEST(LvrtRun, AnInstantPowerReturnEndsAtTheFirstHalfCycleAfterTheDip)
{
    TempFolder dir;
    const std::string folder = dir.File("rec"), csv = dir.File("dip.csv");
    const Outcome sim = Execute(std::string(LVRT_QWSIM) +
                                " --model QW750 --update-ms 20 --updates 200 --files 1"
                                " --dip 1.0,0.5,20 --dip-iq 10 --dip-q-delay 30 --write-recording " +
                                folder + " --write-rawwave " + csv);
    ASSERT_EQ(sim.status, 0) << sim.out;
    const Outcome ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv + kSettings + kEvaluated);
    ASSERT_EQ(ref.status, 0) << ref.out;
    const Outcome fromCsv = Execute(std::string(LVRT_RUN) + " --csv " + csv + " --load" + kSettings);
    ASSERT_EQ(fromCsv.status, 0) << fromCsv.out;
    const Outcome fromRecords =
        Execute(std::string(LVRT_RUN) + " --files " + folder + "/data_0001.qwd --load" + kSettings);
    ASSERT_EQ(fromRecords.status, 0) << fromRecords.out;
    const auto expected = Values(ref.out);
    const auto csvValues = Values(fromCsv.out), recordValues = Values(fromRecords.out);
    for (const auto* values : {&expected, &csvValues, &recordValues})
        EXPECT_NEAR(values->at("PRestoreEnd"), 1.5, 0.002 + 1e-9);
    {
        SCOPED_TRACE("from the raw-wave CSV");
        ExpectLikeReference(csvValues, expected);
    }
    // The record files' steps lie elsewhere on the dip's edges, where the power moves by 550 W a
    // millisecond: their marks are the reference's, the means of the edges' records are their own.
    for (const char* m : {"StartLowTime", "EndLowTime", "AfterDropStart", "PRestoreStart", "PRestoreEnd",
                          "PRestoreTime", "QRespondTime"})
        EXPECT_NEAR(recordValues.at(m), expected.at(m), 0.002 + 1e-9) << m;
}

// A record file of a seven-element and one of a four-element instrument, one second apart as one recording
// would be: the import's check refuses them before anything is parsed.
TEST(LvrtRun, RecordFilesOfTwoInstrumentsAreRefusedWithTheImportsMessage)
{
    TempFolder dir;
    const std::string seven = dir.File("seven"), four = dir.File("four");
    for (const auto& [folder, elements] : {std::pair{seven, "7"}, std::pair{four, "4"}})
        ASSERT_EQ(Execute(std::string(LVRT_QWSIM) + " --model QW750 --update-ms 20 --samples 64 --updates 1" +
                          " --elements " + elements + " --write-recording " + folder)
                      .status,
                  0);
    const std::string a = seven + "/data_0001.qwd", b = four + "/data_0002.qwd";
    fs::rename(four + "/data_0001.qwd", b);
    lvrt::test::StampRecords(a, 0);
    lvrt::test::StampRecords(b, 1000);
    const Outcome run = Execute(std::string(LVRT_RUN) + " --files " + a + "," + b + kSettings);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("通道数据或者文件头不一致!\r\n数据文件可能来自不同设备或配置\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("test="), std::string::npos) << run.out;
}

// name=value lines as they stand, so that an empty value is told from a zero.
std::map<std::string, std::string> Lines(const std::string& out)
{
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (const size_t eq = line.find('='); eq != std::string::npos)
            lines[line.substr(0, eq)] = line.substr(eq + 1);
    return lines;
}

// A recording whose dip never closes says so: nothing measured from a dip is printed (the reactive current
// fed without a dip, a dip still low at the end, a recording over before its dip), as the reference has it.
TEST(LvrtRun, ARecordingWithoutAClosedDipSaysSoAndPrintsNoFigureOfIt)
{
    const struct {
        const char* name;
        const char* shape;
    } cases[] = {
        {"reactive current, no dip", "--seconds 2.6 --dip 1.0,0.5,100"},
        {"dip still running", "--seconds 1.3 --dip 1.0,0.5,20"},
        {"over before the dip", "--seconds 0.8 --dip 1.0,0.5,20"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const std::string csv = dir.File("none.csv");
        ASSERT_EQ(Execute("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv + " " + c.shape).status, 0);
        const Outcome ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv + kSettings + kEvaluated);
        const Outcome run = Execute(std::string(LVRT_RUN) + " --csv " + csv + " --load" + kSettings);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("未找到电压跌落"), std::string::npos) << c.name << run.out;
        const auto got = Lines(run.out), expected = Lines(ref.out);
        for (const char* m : {"BeforeDropEnd", "StartLowTime", "KeepTimes", "QRespondTime", "IQRespondAve",
                              "IQRespondMax", "PRestoreTime", "PRespondSpeed", "BetweenUa", "BeforeDropP"}) {
            ASSERT_TRUE(got.count(m) && expected.count(m)) << c.name << " " << m;
            EXPECT_EQ(expected.at(m), "") << c.name << " " << m << " (reference)";
            EXPECT_EQ(got.at(m), "") << c.name << " " << m;
        }
        EXPECT_EQ(got.at("DropDownU"), "300.000000");
        // The after-dip means are the whole recording's.
        EXPECT_NEAR(std::stod(got.at("AfterDropU1")), std::stod(expected.at("AfterDropU1")),
                    0.005 * std::stod(expected.at("AfterDropU1")))
            << c.name;
    }
}

// A dip that closes while the voltage never gets back to 99 % of the first record's: the return, the
// disturbance's duration and the after-dip means are printed empty (never a negative duration nor the whole
// recording's means), and the reactive support ends where its current falls, not at its first record, as
// the reference has it. The simulator's recording that ends 5 ms after the dip's end is judged from its
// record files and from its raw-wave twin (which starts later, so it is one frame longer); a grid back at
// 97 % from python.
TEST(LvrtRun, ADipWithoutAReturnOfTheVoltagePrintsNoFigureOfTheReturn)
{
    const std::string dip = " --dip 1.0,1.981,20 --dip-iq 12 --dip-q-delay 30 --p-ramp 200";
    const struct {
        const char* name;
        std::string make; // writes the recording (rec/, or in.csv)
        std::string twin; // writes the CSV the reference reads, when the recording is no CSV
        bool recordFiles;
    } cases[] = {
        {"record files", std::string(LVRT_QWSIM) + " --model QW750 --update-ms 20 --frames 300" + dip,
         std::string(LVRT_QWSIM) + " --model QW750 --update-ms 20 --frames 301" + dip, true},
        {"raw-wave twin", std::string(LVRT_QWSIM) + " --model QW750 --update-ms 20 --frames 301" + dip, "",
         false},
        {"grid back at 97 %",
         "/usr/bin/python3 " LVRT_MAKE_RAWWAVE " @csv --seconds 2.6 --dip 1.0,0.5,20 --return 97", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string csv = dir.File("in.csv"), folder = dir.File("rec");
        auto made = [&](std::string command) {
            if (const size_t at = command.find("@csv"); at != std::string::npos)
                return command.replace(at, 4, csv);
            return command + " --write-rawwave " + csv +
                   (c.recordFiles ? " --write-recording " + folder : "");
        };
        ASSERT_EQ(Execute(made(c.make)).status, 0);
        if (!c.twin.empty()) {
            ASSERT_EQ(Execute(c.twin + " --write-rawwave " + csv).status, 0);
        }
        const Outcome ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv + kSettings + kEvaluated);
        ASSERT_EQ(ref.status, 0) << ref.out;
        const Outcome run =
            Execute(std::string(LVRT_RUN) +
                    (c.recordFiles ? " --files " + folder + "/data_0001.qwd" : " --csv " + csv) + kSettings);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("未找到电压恢复"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("未找到电压跌落"), std::string::npos) << run.out;
        const auto got = Lines(run.out), expected = Lines(ref.out);
        for (const char* m : {"AfterDropStart", "KeepTimes", "AfterDropUa", "AfterDropIc", "AfterDropU1",
                              "AfterDropP", "AfterDropQ"}) {
            ASSERT_TRUE(got.count(m) && expected.count(m)) << m;
            EXPECT_EQ(expected.at(m), "") << m << " (reference)";
            EXPECT_EQ(got.at(m), "") << m;
        }
        // The dip itself, the response and its end, as the reference finds them.
        for (const char* m : {"StartLowTime", "EndLowTime", "QRespondEnd", "IQWindowEnd", "QRespondTime"}) {
            ASSERT_FALSE(got.at(m).empty() || expected.at(m).empty()) << m;
            EXPECT_NEAR(std::stod(got.at(m)), std::stod(expected.at(m)), 0.002 + 1e-9) << m;
        }
        EXPECT_GT(std::stod(got.at("IQWindowEnd")) - std::stod(got.at("QRespondEnd")), 0.4);
        if (!c.recordFiles)
            ExpectLikeReference(Values(run.out), Values(ref.out));
    }
}

// A deep dip, as near-zero-voltage ride-through is judged: the simulator's supply falls to a residual share
// from 0.5 s for 0.5 s, the unit keeps its 10 A of active current and feeds 15 A of reactive current from the
// delay on (record files of the simulator's default 1024 points, and their raw-wave twin for the reference).
// The reactive current is the unit's at every residual voltage, also below 25 V between lines (5 % and 2 %
// of 230 V), against the reference of the raw-wave CSV: the mean within 2 %, the response within one
// analysis step of the two grids (2 ms). Without any voltage (0 %) the current cannot be split: LvrtRun says
// so and prints none of the reactive current's figures, as the reference has it.
TEST(LvrtRun, TheReactiveCurrentOfADeepDipIsTheUnitsAtEveryResidualVoltageAndDelay)
{
    const struct {
        int residual, delayMs;
    } cases[] = {{20, 0}, {20, 20}, {20, 50}, {10, 0}, {10, 20}, {10, 50}, {5, 0},
                 {5, 20}, {5, 50},  {2, 0},   {2, 20}, {2, 50},  {0, 20}};
    const char* const reactive[] = {"QRespondEnd", "IQWindowEnd", "IQRespondAve", "IQRespondMax",
                                    "QRespondTime"};
    // Each case's recording, reference and judgement, three cases at a time (each its own processes and
    // folder); the checks follow in order.
    struct Judged {
        Outcome sim, ref, run;
    };
    const auto judge = [](int residual, int delayMs) {
        TempFolder dir;
        const std::string folder = dir.File("rec"), csv = dir.File("dip.csv");
        Judged j;
        j.sim =
            Execute(std::string(LVRT_QWSIM) + " --model QW750 --update-ms 20 --frames 170 --dip 0.5,0.5," +
                    std::to_string(residual) + " --dip-iq 15 --dip-q-delay " + std::to_string(delayMs) +
                    " --p-ramp 200 --write-recording " + folder + " --write-rawwave " + csv);
        if (j.sim.status != 0)
            return j;
        j.ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv + kSettings + kEvaluated);
        j.run = Execute(std::string(LVRT_RUN) + " --files " + folder + "/data_0001.qwd" + kSettings);
        return j;
    };
    std::vector<std::future<Judged>> pending;
    std::vector<Judged> judged;
    for (const auto& c : cases) {
        if (pending.size() == 3) {
            judged.push_back(pending.front().get());
            pending.erase(pending.begin());
        }
        pending.push_back(std::async(std::launch::async, judge, c.residual, c.delayMs));
    }
    for (auto& p : pending)
        judged.push_back(p.get());
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        const std::string name = std::to_string(c.residual) + " %, " + std::to_string(c.delayMs) + " ms";
        SCOPED_TRACE(name);
        const Outcome &sim = judged[k].sim, &ref = judged[k].ref, &run = judged[k].run;
        ASSERT_EQ(sim.status, 0) << sim.out;
        ASSERT_EQ(ref.status, 0) << ref.out;
        ASSERT_EQ(run.status, 0) << run.out;
        const auto got = Lines(run.out), expected = Lines(ref.out);
        ASSERT_TRUE(expected.count("reactive_unmeasured")) << ref.out;
        EXPECT_NEAR(std::stod(got.at("StartLowTime")), std::stod(expected.at("StartLowTime")), 0.002 + 1e-9);
        if (c.residual == 0) {
            EXPECT_EQ(expected.at("reactive_unmeasured"), "1");
            EXPECT_NE(run.out.find(Utility::wstringToString(kReactiveUnmeasuredText)), std::string::npos)
                << run.out;
            for (const char* m : reactive) {
                EXPECT_EQ(expected.at(m), "") << m << " (reference)";
                EXPECT_EQ(got.at(m), "") << m;
            }
            continue;
        }
        EXPECT_EQ(expected.at("reactive_unmeasured"), "0");
        EXPECT_EQ(run.out.find(Utility::wstringToString(kReactiveUnmeasuredText)), std::string::npos)
            << run.out;
        const auto value = [](const std::map<std::string, std::string>& lines, const char* m) {
            EXPECT_FALSE(lines.at(m).empty()) << m;
            return std::strtod(lines.at(m).c_str(), nullptr);
        };
        // The reference's own reading of the plan: 15 A (the mean over the support takes in the cycles in
        // which the current comes and goes) from the delay on, within the cycle that the window takes to
        // hold enough of it.
        EXPECT_NEAR(value(expected, "IQRespondAve"), 15, 0.5);
        EXPECT_NEAR(value(expected, "IQRespondMax"), 15, 0.01);
        EXPECT_GE(value(expected, "QRespondTime"), c.delayMs / 1000.0);
        EXPECT_LE(value(expected, "QRespondTime"), c.delayMs / 1000.0 + 0.02);
        EXPECT_NEAR(value(got, "IQRespondAve"), value(expected, "IQRespondAve"),
                    0.02 * value(expected, "IQRespondAve"));
        EXPECT_NEAR(value(got, "IQRespondMax"), value(expected, "IQRespondMax"),
                    0.02 * value(expected, "IQRespondMax"));
        EXPECT_NEAR(value(got, "QRespondTime"), value(expected, "QRespondTime"), 0.002 + 1e-9);
        EXPECT_NEAR(value(got, "IQWindowEnd"), value(expected, "IQWindowEnd"), 0.002 + 1e-9);
    }
}

// A power that never gets back to its target within the recording (the recording over first, a grid back at
// 97 %) is no recovery: LvrtRun says so and marks its figures, which run to the recording's end, 未恢复, as
// the reference has it; a power that does come back carries no mark. The simulator's record files (500
// points a record) are judged against the reference of their raw-wave twin at their own positions, to the
// figures' rounding; the python recording from its CSV.
TEST(LvrtRun, APowerThatNeverGetsBackWithinTheRecordingIsSaidNotRestored)
{
    const std::string sim = std::string(LVRT_QWSIM) +
                            " --model QW750 --update-ms 20 --samples 1000 --frames 300" +
                            " --dip 1.0,0.5,20 --dip-iq 12 --dip-q-delay 30";
    const struct {
        const char* name;
        std::string make; // writes rec/ and in.csv, or in.csv alone
        bool recordFiles, short_;
    } cases[] = {
        {"the recording ends first", sim + " --p-ramp 10", true, true},
        {"the power comes back", sim + " --p-ramp 200", true, false},
        {"a grid back at 97 %",
         "/usr/bin/python3 " LVRT_MAKE_RAWWAVE " @csv --seconds 2.6 --dip 1.0,0.5,20 --return 97", false,
         true},
    };
    const std::string finding = Utility::wstringToString(kPowerNotRestoredText);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string csv = dir.File("in.csv"), folder = dir.File("rec");
        std::string make = c.make;
        if (const size_t at = make.find("@csv"); at != std::string::npos)
            make.replace(at, 4, csv);
        else
            make += " --write-rawwave " + csv + " --write-recording " + folder;
        ASSERT_EQ(Execute(make).status, 0);
        const Outcome ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv + kSettings + kEvaluated +
                                    (c.recordFiles ? " --records 500" : ""));
        ASSERT_EQ(ref.status, 0) << ref.out;
        const Outcome run =
            Execute(std::string(LVRT_RUN) +
                    (c.recordFiles ? " --files " + folder + "/data_0001.qwd" : " --csv " + csv) + kSettings);
        ASSERT_EQ(run.status, 0) << run.out;
        const auto got = Lines(run.out), expected = Lines(ref.out);
        EXPECT_EQ(expected.at("power_short"), c.short_ ? "1" : "0");
        EXPECT_EQ(run.out.find(finding) != std::string::npos, c.short_) << run.out;
        for (const char* m : {"PRestoreEnd", "PRestoreTime", "PRespondSpeed", "Search.PRespondSpeed"}) {
            ASSERT_TRUE(got.count(m) && expected.count(m)) << m;
            const std::string& line = got.at(m);
            EXPECT_EQ(line.ends_with(" 未恢复"), c.short_) << m << "=" << line;
            EXPECT_EQ(expected.at(m).ends_with(" 未恢复"), c.short_) << m << " (reference)";
            const double want = std::stod(expected.at(m));
            EXPECT_NEAR(std::stod(line), want, 1e-4 * std::fabs(want) + 1e-6) << m;
        }
        // Short, the recovery runs to the recording's last half cycle (its window reaches the end).
        if (c.short_) {
            EXPECT_GT(std::stod(got.at("PRestoreEnd")), (c.recordFiles ? 3.0 : 2.6) - 0.04);
        }
        for (const char* m : {"PRestoreStart", "StartLowTime", "EndLowTime"})
            EXPECT_EQ(got.at(m).find("未恢复"), std::string::npos) << m;
    }
}

// With no settings file at all, a dip to 20 % of the simulator's 230 V is found and judged as the reference
// judges it with the same settings: 220 V, 35 kW, 10 A and the threshold 0.9 x sqrt(3) x 220 V = 342.946 V
// between lines (worked by hand).
TEST(LvrtRun, TheShippedSettingsFindATwentyPercentDipOfTheSimulator)
{
    TempFolder dir, data;
    const std::string csv = dir.File("dip.csv");
    const Outcome sim = Execute(std::string(LVRT_QWSIM) +
                                " --model QW750 --update-ms 20 --updates 300 --dip 1.0,0.5,20 --dip-iq 12"
                                " --dip-q-delay 30 --p-ramp 200 --write-rawwave " +
                                csv);
    ASSERT_EQ(sim.status, 0) << sim.out;
    const Outcome ref = Execute("/usr/bin/python3 " LVRT_REF " " + csv +
                                " --rate-u 220 --rate-p 35 --rate-q 10 --drop-u 342.94606" + kEvaluated);
    ASSERT_EQ(ref.status, 0) << ref.out;
    const auto expected = Values(ref.out);
    EXPECT_NEAR(expected.at("StartLowTime"), 0.985, 0.01);
    const Outcome run =
        Execute("ORVIX_DATA_DIR=" + data.File("") + " " + LVRT_RUN + " --csv " + csv + " --load");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(fs::exists(data.File("Config/LVRT.ini"))); // the defaults, not a file's
    const auto got = Values(run.out);
    EXPECT_NEAR(got.at("DropDownU"), 342.94606, 1e-5);
    ExpectLikeReference(got, expected);
}

TEST(LvrtRun, RefusesWhatItCannotJudge)
{
    TempFolder dir;
    const std::string text = dir.File("notes.txt");
    std::FILE* f = std::fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x\n", f);
    std::fclose(f);
    struct Case {
        const char* name;
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"no input", "", 2},
        {"unknown extension", "--files " + text, 1},
        {"unknown option", "--csv " + text + " --nonsense", 2},
        {"CSV file that is not there", "--csv " + dir.File("gone.csv"), 1},
    };
    for (const Case& c : cases) {
        const Outcome run = Execute(std::string(LVRT_RUN) + " " + c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.out;
    }
    // Nothing is left beside a file that could not be read.
    EXPECT_FALSE(fs::exists(dir.File("gone.dqw")));
}

} // namespace
