// The panel's judging of whole tests against the python reference written apart (standby_reference.py):
// both tables cell by cell and the violation lines of the event log.
#include "views/gaugepane/core/MeasureLogic.h"

#include "base/TextConvert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

using namespace gaugepane;

namespace {

struct StabilityUpdate {
    double u, f, cf, thd;
};
struct PowerUpdate {
    double p, cf, lambda, u, i, f, s, wp;
    int time;
};
// One whole test as input. RunReference writes it out as JSON and RunLogic feeds it to the panel's
// logic, so both sides judge the same readings. The two durations are in seconds.
struct TestRun {
    int ratedU = 230, ratedF = 50, method = 0, stabilitySeconds = 0, powerSeconds = 0;
    std::vector<StabilityUpdate> stability;
    std::vector<PowerUpdate> power;
};

std::string Utf8(const std::wstring& w)
{
    return Utility::wstringToString(w);
}

std::string RunReference(const TestRun& run)
{
    std::ostringstream j;
    // 17 significant digits carry a double through text and back unchanged. With the stream's
    // default of six, 0.8 / 0.3 would reach the script as 2.66667 and the two sides would judge
    // different readings.
    j.precision(17);
    j << "{\"rated_u\":" << run.ratedU << ",\"rated_f\":" << run.ratedF << ",\"method\":" << run.method
      << ",\"stability_s\":" << run.stabilitySeconds << ",\"power_s\":" << run.powerSeconds
      << ",\"stability\":[";
    for (size_t k = 0; k < run.stability.size(); ++k) {
        const auto& s = run.stability[k];
        j << (k ? "," : "") << "{\"U\":" << s.u << ",\"f\":" << s.f << ",\"cf\":" << s.cf
          << ",\"thd\":" << s.thd << "}";
    }
    j << "],\"power\":[";
    for (size_t k = 0; k < run.power.size(); ++k) {
        const auto& p = run.power[k];
        j << (k ? "," : "") << "{\"P\":" << p.p << ",\"cf\":" << p.cf << ",\"lambda\":" << p.lambda
          << ",\"U\":" << p.u << ",\"I\":" << p.i << ",\"f\":" << p.f << ",\"S\":" << p.s
          << ",\"WP\":" << p.wp << ",\"time\":" << p.time << "}";
    }
    j << "]}";
    // mkstemp writes the file's name over the X's, so this must be a writable array; from then on
    // it holds the path.
    char in[] = "/tmp/gaugepane-judge-XXXXXX";
    const int fd = mkstemp(in);
    // The empty string stands for "no reference output"; the calling test asserts against it
    // before it compares.
    if (fd < 0)
        return {};
    close(fd);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(in) << j.str();
    std::string out;
    if (FILE* pipe =
            popen((std::string("/usr/bin/python3 ") + GAUGEPANE_JUDGE_REFERENCE + " " + in).c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // pclose waits for the script to exit, so the input file is removed only after its reader
        // is done.
        pclose(pipe);
    }
    std::remove(in);
    return out;
}

// The same lines from the panel's logic.
std::string RunLogic(const TestRun& run, std::vector<std::string>* events = nullptr)
{
    MeasureSettings settings;
    settings.ratedVoltage = run.ratedU;
    settings.ratedFrequency = run.ratedF;
    settings.method = run.method;
    // Splits the seconds over the settings' three fields: 320 s become 0 h, 320 % 3600 / 60 = 5
    // min and 320 % 60 = 20 s.
    settings.stabilityHours = run.stabilitySeconds / 3600;
    settings.stabilityMinutes = run.stabilitySeconds % 3600 / 60;
    settings.stabilitySeconds = run.stabilitySeconds % 60;
    settings.powerHours = run.powerSeconds / 3600;
    settings.powerMinutes = run.powerSeconds % 3600 / 60;
    settings.powerSeconds = run.powerSeconds % 60;
    // Declared ahead of its construction because the second callback below reaches the logic
    // through this variable, which is set only once the constructor has returned.
    std::unique_ptr<MeasureLogic> logic;
    bool finished = false;
    logic = std::make_unique<MeasureLogic>(
        settings,
        [&] {
            if (events)
                events->push_back("stability complete");
        },
        [&] {
            if (events)
                events->push_back("power complete");
            logic->FinishPowerTest();
            finished = true;
        });
    logic->LoadConfiguration();
    logic->ResetTest();
    EXPECT_EQ(logic->StartMeasureMethod(), 1);
    for (const auto& s : run.stability) {
        // The logic judges what stands in its own record, so the fields are filled before the call
        // that announces the update.
        logic->stability.voltage = s.u;
        logic->stability.frequency = s.f;
        logic->stability.crestFactor = s.cf;
        logic->stability.thd = s.thd;
        logic->OnStabilityData();
    }
    for (const auto& p : run.power) {
        PowerRecord& r = logic->power;
        r.power = p.p, r.crestFactor = p.cf, r.powerFactor = p.lambda, r.voltage = p.u, r.current = p.i;
        r.frequency = p.f, r.apparentPower = p.s, r.energy = p.wp, r.integrationTime = p.time;
        logic->OnPowerData();
    }
    // A run whose updates stop before the power phase completes is finished here. The flag keeps
    // FinishPowerTest from being called a second time after the callback has done it.
    if (!finished)
        logic->FinishPowerTest();
    std::string out;
    for (int r = 0; r < kStabilityRows; ++r)
        for (int c = 0; c < kTableColumns; ++c)
            out += "S " + std::to_string(r) + " " + std::to_string(c) + " " +
                   Utf8(logic->stabilityTable()[r][c].text) + "\n";
    for (int r = 0; r < kPowerRows; ++r)
        for (int c = 0; c < kTableColumns; ++c)
            out += "P " + std::to_string(r) + " " + std::to_string(c) + " " +
                   Utf8(logic->powerTable()[r][c].text) + "\n";
    // Violation lines: "[hh:mm:ss]\t<text>    [<value>]"; the reference gives them without the stamp.
    std::istringstream log(Utf8(logic->log()));
    std::string line;
    while (std::getline(log, line)) {
        // getline cuts at the line feed only; a carriage return left at the end would make the
        // line differ from the reference's.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t tab = line.find('\t');
        // The stamp fills indexes 0 to 9, the tab is at 10 and the text starts at 11. A '<' there
        // marks a phase's own start or stop line, which is no violation. The length is checked
        // first so that index 11 exists.
        if (line.size() > 11 && line[0] == '[' && tab == 10 && line[11] != '<')
            out += "L " + line.substr(11) + "\n";
    }
    if (events)
        events->push_back(Utf8(logic->status()));
    return out;
}

// A power update at power factor 0.3 whose other figures agree with it: 0.8 W give S = 2.667 VA
// and, at 231 V, I = 11.5 mA. Energy and integration time stay 0; the energy case fills them in
// itself.
PowerUpdate Standby(double p = 0.8, double cf = 1.41, double u = 231)
{
    const double s = p / 0.3;
    return {p, cf, 0.3, u, s / u, 50.0, s, 0.0, 0};
}

} // namespace

TEST(MeasureJudge, TestsEqualThePythonReference)
{
    struct Case {
        const char* what;
        TestRun run;
    };
    std::vector<Case> cases;
    {
        // The standby scenario: 231 V against 230 V, three updates of 2.5 % distortion inside the
        // stability phase, 0.8 W steady.
        TestRun r;
        r.stabilitySeconds = 20;
        r.powerSeconds = 40;
        for (int k = 0; k < 20; ++k)
            r.stability.push_back({231, 50, 1.41, k >= 8 && k < 11 ? 2.5 : 0.8});
        for (int k = 0; k < 40; ++k)
            r.power.push_back(Standby());
        cases.push_back({"standby scenario, direct", r});
    }
    {
        // 222.5 V on 220 V (1.136 %), crest factor 1.50 and exactly 1.49, a power drop of 6 % and a start
        // from 0 W.
        TestRun r;
        r.ratedU = 220;
        r.stabilitySeconds = 3;
        r.powerSeconds = 6;
        // 50.6 Hz is 1.2 % off the rated 50 Hz and 49.8 Hz is 0.4 % off; the distortion of 2.0 %
        // sits exactly on the upper limit.
        r.stability = {{222.5, 50, 1.50, 0.5}, {220, 50.6, 1.49, 2.0}, {221, 49.8, 1.40, 0.1}};
        r.power = {Standby(0.0, 1.41, 220),    Standby(1.0, 1.41, 220),  Standby(1.0, 1.50, 220),
                   Standby(0.94, 1.41, 222.5), Standby(0.95, 1.33, 220), Standby(0.95, 1.41, 220)};
        cases.push_back({"violations, direct", r});
    }
    {
        TestRun r;
        r.method = 1;
        r.stabilitySeconds = 2;
        r.powerSeconds = 5;
        r.stability = {{230, 50, 1.41, 0.8}, {230, 50, 1.41, 0.8}};
        // The five readings have the mean 0.574 W and the last is 0.52 W, so a result taken from
        // the last reading would not pass for the average.
        for (double p : {0.5, 0.6, 0.7, 0.55, 0.52})
            r.power.push_back(Standby(p, 1.41, 230));
        cases.push_back({"average", r});
    }
    {
        // The energy method: the result is 3600 WP / time; 0.5 Wh after 600 s give 3 W.
        TestRun r;
        r.method = 2;
        r.stabilitySeconds = 1;
        r.powerSeconds = 600;
        r.stability = {{230, 50, 1.41, 0.8}};
        for (int t : {598, 599, 600}) {
            PowerUpdate p = Standby(3.0, 1.41, 230);
            p.time = t;
            // The energy grows in step with the time, so each of the three updates gives the same
            // 3 W: at 598 s, 3600 x 0.49833 / 598.
            p.wp = 0.5 * t / 600.0;
            r.power.push_back(p);
        }
        cases.push_back({"energy", r});
    }
    {
        // The direct method: 301 s of passing updates after a failure set the stability flag, and row 8
        // shows the last reading instead of the blocks' mean.
        TestRun r;
        r.stabilitySeconds = 1;
        r.powerSeconds = 320;
        r.stability = {{230, 50, 1.60, 0.8}};
        // The power falls by 1 mW per update to 0.991 W, then creeps up by 10 uW per update from
        // 0.9901 W to 0.99319 W. Because it keeps rising, the last reading and a mean over the run
        // are different numbers.
        for (int k = 0; k < 320; ++k)
            r.power.push_back(Standby(k < 10 ? 1.0 - 0.001 * k : 0.99 + 0.00001 * k, 1.41, 230));
        cases.push_back({"direct, stable after 300 s", r});
    }
    for (const Case& c : cases) {
        const std::string expected = RunReference(c.run);
        // Without this check a script that failed to run would show up as a confusing difference
        // in the tables.
        ASSERT_FALSE(expected.empty()) << c.what;
        EXPECT_EQ(RunLogic(c.run), expected) << c.what;
    }
}

TEST(MeasureJudge, PhasesEndAtTheirTimesOnce)
{
    TestRun r;
    r.stabilitySeconds = 5;
    r.powerSeconds = 3;
    for (int k = 0; k < 5; ++k)
        r.stability.push_back({230, 50, 1.41, 0.8});
    for (int k = 0; k < 3; ++k)
        r.power.push_back(Standby(0.8, 1.41, 230));
    std::vector<std::string> events;
    RunLogic(r, &events);
    // Comparing the whole list checks the order as well as the count: a callback fired twice, or
    // the power phase ending first, changes it. The last entry is the status text RunLogic adds.
    EXPECT_EQ(events, (std::vector<std::string>{"stability complete", "power complete", "功耗测试完成"}));
}

TEST(MeasureJudge, ANewTestStartsWithTheStabilityFlagClear)
{
    MeasureSettings settings;
    settings.method = 1;
    settings.stabilityMinutes = 0, settings.stabilitySeconds = 1;
    MeasureLogic logic(settings, {}, {});
    logic.LoadConfiguration();
    logic.ResetTest();
    logic.StartMeasureMethod();
    logic.stability = {};
    // The rated values are left as MeasureSettings sets them, so these readings have to pass
    // against those defaults for the flag to be set.
    logic.stability.voltage = 220, logic.stability.frequency = 50, logic.stability.crestFactor = 1.41;
    logic.OnStabilityData();
    // The flag must really be set here, or finding it clear after the reset would prove nothing.
    EXPECT_TRUE(logic.stableFlag());
    // The next test: its method must not start from the flag the previous one left.
    logic.ResetTest();
    // Checked before LoadConfiguration, so it is ResetTest that has to clear the flag. A method is
    // initialised with a stable flag, and the average method picks different samples when it is
    // set.
    EXPECT_FALSE(logic.stableFlag());
    logic.LoadConfiguration();
    EXPECT_EQ(logic.methodText(), L"平均功率法");
}
