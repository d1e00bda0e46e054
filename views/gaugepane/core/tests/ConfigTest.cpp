// The configuration's edit checks, tables, .icfg file and the duration advice of its application.
#include "views/gaugepane/core/InstrumentSteps.h"
#include "views/gaugepane/core/MeasureSettings.h"
#include "views/gaugepane/core/StandbyTables.h"

#include "compat/winmsg/headless/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace gaugepane;
namespace fs = std::filesystem;

TEST(MeasureConfigChecks, EditsRefuseWhatTheirRangeDoesNot)
{
    struct Case {
        int id;
        const wchar_t* text;
        bool ok;
    };
    // The rows sit on both sides of each limit. Hours end at 11 and minutes at 59, a ratio runs
    // from 0.0001 to below 100000, and a current must exceed zero by more than a tiny amount:
    // 0.0000001 is refused, 0.000002 passes. Blanks and line ends around a number are ignored.
    const Case cases[] = {
        {kEditVoltage, L"230", true},
        {kEditVoltage, L"", false}, // empty is digits, but 0 V is no voltage
        {kEditVoltage, L" 230\t\r\n", true},
        {kEditVoltage, L"-5", false},
        {kEditVoltage, L"0", false},
        {kEditFrequency, L"50.5", false},
        {kEditCurrent, L"1.5", true},
        {kEditCurrent, L"1.2.3", false},
        {kEditCurrent, L"-1", false},
        {kEditCurrent, L"0.0000001", false},
        {kEditCurrent, L"0.000002", true},
        {kEditPower, L"0", false},
        {kEditStabilityHours, L"11", true},
        {kEditStabilityHours, L"12", false},
        {kEditStabilityMinutes, L"", true}, // an empty minutes edit stands for 0
        {kEditStabilityMinutes, L"59", true},
        {kEditStabilityMinutes, L"60", false},
        {kEditPowerSeconds, L"60", false},
        {kEditPowerSeconds, L"5a", false},
        {kEditRatio, L"99999.9999", true},
        {kEditRatio, L"100000", false},
        {kEditRatio, L"0.0001", true},
        {kEditRatio, L"0.00009", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckEdit(c.id, c.text).ok, c.ok)
            << c.id << " '" << std::string(c.text, c.text + wcslen(c.text)) << "'";
    // The messages: the stability ones end in '!', the power ones do not.
    EXPECT_EQ(CheckEdit(kEditStabilityMinutes, L"60").message, L"无效设置,请正确设置分值(0 ~ 59)!");
    // Stability and power minutes share the range and the wording, so the final mark is all that
    // tells these two messages apart.
    EXPECT_EQ(CheckEdit(kEditPowerMinutes, L"60").message, L"无效设置,请正确设置分值(0 ~ 59)");
    EXPECT_EQ(CheckEdit(kEditPowerMinutes, L"60").title, L"设置测试时间提示");
    EXPECT_EQ(CheckEdit(kEditCurrent, L"x").message, L"无效设置,请正确设置额定电流!");
    EXPECT_EQ(CheckEdit(kEditRatio, L"x").title, L"设置互感器系数提示");
}

TEST(MeasureConfigTables, RangeTextsAndRates)
{
    // A float argument is not exactly the double in the table, so these calls also cover the
    // tolerance of the search.
    EXPECT_EQ(FindRangeTable(0.3f), 2);
    EXPECT_EQ(FindRangeTable(0.003f), 0);
    EXPECT_EQ(FindRangeTable(0.5f), -1);
    EXPECT_EQ(AnalyserRangeTexts(2),
              (std::vector<std::wstring>{L"300mA", L"1A", L"3A", L"10A", L"15A", L"30A"}));
    EXPECT_EQ(AnalyserRangeTexts(4),
              (std::vector<std::wstring>{L"30mV", L"100mV", L"300mV", L"1V", L"3V", L"10V"}));
    EXPECT_EQ(AnalyserRangeTexts(0).front(), L"3mA");
    // -1 is what FindRangeTable returns for no match, so its result can be passed on unchecked and
    // yields an empty list.
    EXPECT_TRUE(AnalyserRangeTexts(-1).empty());
    const auto sensor6 = PowerMeterRangeTexts(6, 4);
    EXPECT_EQ(sensor6.front(), L"25mV");
    EXPECT_EQ(sensor6.back(), L"5V");
    EXPECT_EQ(PowerMeterRangeTexts(3, 0).size(), 13u);
    EXPECT_TRUE(PowerMeterRangeTexts(4, 0).empty());
    EXPECT_EQ(RateTextOf(500).value_or(""), "500MS");
    EXPECT_EQ(RateTextOf(20000).value_or(""), "20S");
    // A period between two rows, here 300 between 250 and 500, is not rounded to a neighbour.
    EXPECT_FALSE(RateTextOf(300));
    EXPECT_TRUE(IsAnalyserModel(L"QW760mini"));
    // The comparison is exact and case-sensitive: lower-case qw760 fails although QW760 is in the
    // list.
    for (const wchar_t* model : {L"QW41", L"QW45", L"QW46", L"QW46H", L"qw760", L"QW750"})
        EXPECT_FALSE(IsAnalyserModel(model));
}

namespace {

// Binary mode keeps the GBK bytes and line ends as they are on disk. A file that cannot be opened
// gives an empty string, so a search in it finds nothing.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// mkdtemp replaces the six X characters in place, hence the writable string. The result is empty
// on failure, which callers must check before building a path from it; they also remove the folder
// themselves.
std::string TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "gaugepane-cfg-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

} // namespace

TEST(PreConfigFile, WritesGbkAndReadsItBack)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/a.icfg";
    MeasureSettings written;
    written.ratedVoltage = 230;
    written.ratedFrequency = 60;
    written.ratedCurrent = 1.0;
    written.ratedPower = 0.5;
    written.testMode = L"联网模式";
    EXPECT_EQ(CPreConfigFile(&written).Save(path), 0);
    const std::string bytes = ReadAll(path);
    // Numbers are stored with six decimals, so 1.0 is expected as 1.000000.
    EXPECT_NE(bytes.find("RatedCurrent=1.000000"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("RatedPower=0.500000"), std::string::npos) << bytes;
    // 联网模式 in GBK.
    EXPECT_NE(bytes.find("MeasureMode=\xC1\xAA\xCD\xF8\xC4\xA3\xCA\xBD"), std::string::npos) << bytes;

    MeasureSettings read;
    // Emptied first so that the mode compared below can only have come from the file.
    read.testMode = L"";
    EXPECT_EQ(CPreConfigFile(&read).Load(path), 0);
    EXPECT_EQ(read.ratedVoltage, 230);
    EXPECT_EQ(read.ratedFrequency, 60);
    EXPECT_DOUBLE_EQ(read.ratedCurrent, 1.0);
    EXPECT_DOUBLE_EQ(read.ratedPower, 0.5);
    EXPECT_EQ(read.testMode, L"联网模式");
    // Without a settings object both directions return 3, even though the file at this path
    // exists.
    EXPECT_EQ(CPreConfigFile(nullptr).Load(path), 3);
    EXPECT_EQ(CPreConfigFile(nullptr).Save(path), 3);

    // A missing file gives the read defaults: 0.0 A and 0.0 W.
    MeasureSettings missing;
    // Load reports success for a file that does not exist, so a return of 0 alone does not prove
    // that anything was read.
    EXPECT_EQ(CPreConfigFile(&missing).Load(folder + "/none.icfg"), 0);
    EXPECT_EQ(missing.ratedVoltage, 220);
    EXPECT_EQ(missing.ratedCurrent, 0.0);
    EXPECT_EQ(missing.ratedPower, 0.0);
    EXPECT_EQ(missing.testMode, L"待机模式");
    fs::remove_all(folder);
}

TEST(PreConfigFile, ReadsAFileThatPythonsConfigparserWroteInGbk)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/py.icfg";
    // An independent writer checks that Load does not depend on the exact layout Save produces:
    // configparser puts spaces around the equals sign. Setting optionxform to str keeps the
    // capitals of the keys, which it would otherwise turn to lower case.
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser()\nc.optionxform=str\n"
        "c['MeasureDevInfo']={'RatedVoltage':'115','RatedFreq':'60','RatedCurrent':'0.25',"
        "'RatedPower':'12.5','MeasureMode':'关机模式'}\n"
        "with open(sys.argv[1],'w',encoding='gbk') as f: c.write(f)\n";
    const std::string scriptPath = folder + "/w.py";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(scriptPath) << script;
    // Stops here if Python fails, because Load would still return 0 for the absent file and the
    // value checks would then mislead.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptPath + " " + path).c_str()), 0);
    MeasureSettings read;
    EXPECT_EQ(CPreConfigFile(&read).Load(path), 0);
    EXPECT_EQ(read.ratedVoltage, 115);
    EXPECT_EQ(read.ratedFrequency, 60);
    EXPECT_DOUBLE_EQ(read.ratedCurrent, 0.25);
    EXPECT_DOUBLE_EQ(read.ratedPower, 12.5);
    EXPECT_EQ(read.testMode, L"关机模式");
    fs::remove_all(folder);
}

TEST(MeasureConfigApply, DurationsBelowTheAdviceAsk)
{
    struct Case {
        const char* what;
        int method;
        int stability; // s
        int power;     // s
        bool asks;
        const wchar_t* line; // the advice line asked about, when it asks
        int focusOnCancel;
    };
    // The durations stand right at each limit. Stability needs at least 300 s, and the direct and
    // energy methods at least 600 s, but the average method needs more than 1200 s, so exactly
    // 1200 still asks and 1201 does not. No row breaks two rules, so one advice line at most is
    // expected.
    const Case cases[] = {
        {"stability 4:59, direct 10:00", 0, 299, 600, true, L"    电源稳定性测量时间应不小于5分钟\n", 5135},
        {"direct 600 s", 0, 300, 600, false, nullptr, 0},
        {"direct 599 s", 0, 300, 599, true, L"    直接抄表法功耗测量时间应不小于10分钟\n", 5139},
        {"average 1200 s", 1, 300, 1200, true, L"    平均功率法功耗测量时间应大于20分钟\n", 5139},
        {"average 1201 s", 1, 300, 1201, false, nullptr, 0},
        {"energy 599 s", 2, 300, 599, true, L"    能量累积法功耗测量时间应不小于10分钟\n", 5139},
        {"energy 600 s", 2, 300, 600, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        // A new user for each row keeps the questions of earlier rows out of the count.
        compat::winmsg::HeadlessUser user;
        // Cancelling makes the apply stop at the question and name the edit to focus, which is
        // checked below.
        user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDCANCEL; });
        MeasureSettings s;
        s.method = c.method;
        // Splits the seconds into the edits' parts: 299 becomes 4 min 59 s and 1201 becomes 20 min
        // 1 s. Hours can stay 0 because every duration is under 3600 s.
        s.stabilityHours = 0, s.stabilityMinutes = c.stability / 60, s.stabilitySeconds = c.stability % 60;
        s.powerHours = 0, s.powerMinutes = c.power / 60, s.powerSeconds = c.power % 60;
        // Without a device a passing check ends at the device step (0, no focus).
        const ApplyOutcome outcome = ApplySettings(s, {}, {}, nullptr);
        // Both kinds of row end as stopped, so this result cannot tell them apart; the number of
        // questions and the focus do.
        EXPECT_EQ(outcome.result, kApplyStopped) << c.what;
        const auto questions = user.Questions();
        // Must be an ASSERT, since the first question is read below and would not exist if none
        // was asked.
        ASSERT_EQ(questions.size(), c.asks ? 1u : 0u) << c.what;
        if (c.asks) {
            const std::wstring expected =
                std::wstring(L"标准建议: \n\n") + c.line + L"\n测试结果将不可信,是否仍使用当前配置进行测试?";
            EXPECT_EQ(questions[0].text, expected) << c.what;
            EXPECT_EQ(outcome.focus, c.focusOnCancel) << c.what;
        }
        // The appliance data is in the default file whatever the checks say.
        EXPECT_NE(ReadAll(CPreConfigFile::GetDefaultConfigPath()).find("RatedCurrent=1.000000"),
                  std::string::npos);
    }
}

TEST(MeasureConfigApply, ZeroDurationsStopWithAnError)
{
    compat::winmsg::HeadlessUser user;
    // Even the answer OK does not let a zero duration through: both calls still return the edit to
    // correct.
    user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDOK; });
    MeasureSettings s;
    s.stabilityMinutes = 0;
    EXPECT_EQ(ApplySettings(s, {}, {}, nullptr).focus, 5135);
    // Five minutes is just enough for the stability check to pass without a question, so the
    // second call reaches the power duration.
    s.stabilityMinutes = 5;
    s.powerMinutes = 0;
    EXPECT_EQ(ApplySettings(s, {}, {}, nullptr).focus, 5139);
    const auto q = user.Questions();
    // One user serves both calls, so its list holds the stability message first and the power
    // message second.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].text, L"无效设置,电源稳定性测试时间应大于0s!");
    EXPECT_EQ(q[1].text, L"无效设置,功耗测试时间应大于0s!");
    EXPECT_EQ(q[1].type, compat::winmsg::MB_ICONERROR);
}

TEST(MeasureConfigApply, TheTimerIsOneSecondLongerThanThePowerTest)
{
    struct Case {
        int h, m, s, th, tm, ts;
    };
    // The added second has to carry: 0:09:59 becomes 0:10:00, 0:59:59 becomes 1:00:00, and the
    // longest setting, 11:59:59, becomes 12:00:00.
    for (const Case c : {Case{0, 10, 0, 0, 10, 1}, Case{0, 9, 59, 0, 10, 0}, Case{0, 59, 59, 1, 0, 0},
                         Case{11, 59, 59, 12, 0, 0}}) {
        MeasureSettings s;
        s.powerHours = c.h, s.powerMinutes = c.m, s.powerSeconds = c.s;
        // Starting from -1 makes an output that was never written show up as a mismatch.
        int h = -1, m = -1, sec = -1;
        IntegrationTimer(s, h, m, sec);
        // Packs the three parts into one number so that one comparison covers them: 0:10:01
        // becomes 1001.
        EXPECT_EQ(h * 10000 + m * 100 + sec, c.th * 10000 + c.tm * 100 + c.ts)
            << c.h << ":" << c.m << ":" << c.s;
    }
}
