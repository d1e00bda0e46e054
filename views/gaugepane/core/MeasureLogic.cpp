/*
 * Judges the readings of a standby-power test and keeps its tables, log, status and progress.
 * OnStabilityData first checks the supply against the rated values and fixed bounds; OnPowerData
 * then follows the load and feeds the chosen measuring method; FinishPowerTest works out the
 * result. The caller fills the stability or power record before each update, and an update counts
 * as kStep seconds. LoadConfiguration creates the method that StartMeasureMethod needs, so it
 * comes first. Both phases share m_elapsed, m_firstUpdate, m_stableTime and m_stable; the end of a
 * phase resets the first three and leaves m_stable to carry over.
 */
#include "views/gaugepane/core/MeasureLogic.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace gaugepane {
namespace {

// Limits are fractions, not percentages: 0.01 allows 2.3 V either way on a rated 230 V.
constexpr double kSupplyLimit = 0.01;
constexpr double kPowerLimit = 0.05;
// Leaves room for rounding when a value lies on a bound.
constexpr double kExcessLimit = 1e-6;
constexpr double kCrestLower = 1.34, kCrestUpper = 1.49;
constexpr double kThdLower = 0.0, kThdUpper = 2.0;
// Counted in characters, not bytes.
constexpr std::size_t kLogLimit = 10485760;
constexpr double kDirectStableSeconds = 300;
const wchar_t* const kNotStarted = L"未开始测试,点击\"开始\"即可测试";
const wchar_t* const kUnavailable = L"不可用";

std::wstring Widen(const char* text)
{
    std::wstring out;
    // The cast through unsigned char keeps a byte above 127 from turning into a negative value.
    // Each byte becomes one character, which suits the plain number texts made here.
    for (const char* p = text; *p; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

std::wstring Printf(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return Widen(text);
}

std::wstring IntText(int value)
{
    return std::to_wstring(value);
}

// Deviation as a fraction of the rated value: 233 V against 230 V gives 3 / 230, about 0.013,
// which is over the 1% limit. Two zeros count as no deviation, since 0 / 0 would give NaN and
// compare false with every limit.
double Fluctuation(double rated, double measured)
{
    if (std::fabs(rated) < 1e-6 && std::fabs(measured) < 1e-6)
        return 0.0;
    return std::fabs(rated - measured) / std::fabs(rated);
}

// Greater or equal with a tolerance: elapsed time is a sum of steps, so 299.9999995 must count as
// 300 or the phase would run one update longer.
bool Reached(double value, double limit)
{
    return value - limit > 1e-6 || std::fabs(value - limit) < 1e-6;
}

Cell Plain(const std::wstring& text)
{
    return {text, 0, false};
}
Cell Unavailable()
{
    return {kUnavailable, kUnavailableColour, false};
}
Cell Verdict(const std::wstring& text)
{
    // Any text but the two passing words gets the fail colour, an empty one included.
    const bool pass = text == L"通过" || text == L"稳定";
    return {text, pass ? kPassColour : kFailColour, false};
}

// A judged quantity's row after its name: its value, the two cells beside it (its bounds, or its smallest
// and largest value), its limit, its deviation as a percentage and its verdict.
template <typename Row>
void JudgedRow(Row& row, double value, Cell second, Cell third, Cell limit, double deviation,
               const std::wstring& verdict)
{
    row[1] = Plain(NumberText(value));
    row[2] = std::move(second);
    row[3] = std::move(third);
    row[4] = std::move(limit);
    // The deviation comes in as a fraction and is shown as a percentage, 0.013 as 1.3000000.
    row[5] = Plain(NumberText(deviation * 100));
    row[6] = Verdict(verdict);
}

template <typename Table> void EmptyCells(Table& table)
{
    // Starts at column 1 because the item names in column 0 are written once, by the constructor.
    for (auto& row : table)
        for (std::size_t c = 1; c < row.size(); ++c)
            row[c] = Cell{};
}

} // namespace

const std::array<const wchar_t*, kTableColumns> StabilityColumns = {L"项目",     L"当前值",  L"上界", L"下界",
                                                                    L"参考标准", L"波动(%)", L"状态"};
const std::array<const wchar_t*, kTableColumns> PowerColumns = {
    L"项目", L"最后读数", L"最小读数", L"最大读数", L"参考标准", L"波动(%)", L"状态"};

std::wstring NumberText(double value)
{
    return Printf("%3.7lf", value);
}

std::wstring TimeText(double seconds)
{
    // Fractions of a second are dropped and negative times show as zero: 3725.9 gives 01:02:05.
    // Hours are not wrapped at 24.
    const int s = seconds > 0 ? static_cast<int>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s % 3600 / 60, s % 60);
    return Widen(text);
}

MeasureLogic::MeasureLogic(const MeasureSettings& settings, std::function<void()> stabilityComplete,
                           std::function<void()> powerComplete)
    : m_settings(settings), m_stabilityComplete(std::move(stabilityComplete)),
      m_powerComplete(std::move(powerComplete)), m_status(kNotStarted)
{
    // The order of the names fixes the rows: RefreshStabilityTable and UpdatePowerTable address
    // them by number, so a name and its row index must move together.
    const wchar_t* stabilityItems[] = {L"电压峰值因数", L"电压总谐波畸变率(%)", L"有效电压(V)", L"频率(Hz)"};
    for (int r = 0; r < kStabilityRows; ++r)
        m_stabilityTable[r][0] = Plain(stabilityItems[r]);
    const wchar_t* powerItems[] = {L"有效功率(W)",   L"电压峰值因数",  L"功率因数",
                                   L"能量累积(Wh)",  L"电压有效值(V)", L"供电频率(Hz)",
                                   L"电流有效值(A)", L"视在功率(VA)",  L"平均功率(W)"};
    for (int r = 0; r < kPowerRows; ++r)
        m_powerTable[r][0] = Plain(powerItems[r]);
}

void MeasureLogic::LoadConfiguration()
{
    // The rated values are copied here, and judging uses these copies until the next load.
    m_ratedVoltage = m_settings.ratedVoltage;
    m_ratedFrequency = m_settings.ratedFrequency;
    std::wstring name = power.methodName;
    m_method = CreateMeasureMethod(m_settings.method, name);
    power.methodName = name;
    m_stabilityElapsed = m_powerElapsed = L"00:00:00";
    m_status = kNotStarted;
    m_log.clear();
    m_stabilityProgress = m_powerProgress = 0;
}

// Clears the run but not the records, the configuration or the status text, so the same method
// object can serve the next test.
void MeasureLogic::ResetTest()
{
    m_elapsed = 0;
    m_firstUpdate = true;
    m_stableTime = 0;
    m_inPowerTest = false;
    // A new test judges its own supply: the flag a previous test left would change the average method's
    // windows and the direct method's end.
    m_stable = false;
    if (m_method)
        m_method->Reset();
    m_stabilityElapsed = m_powerElapsed = L"00:00:00";
    m_log.clear();
    m_stabilityProgress = m_powerProgress = 0;
    EmptyCells(m_stabilityTable);
    EmptyCells(m_powerTable);
}

int MeasureLogic::StartMeasureMethod()
{
    if (!m_method)
        return 0;
    // Hands over m_stable as it stands, so the call belongs after the last stability update and
    // before power updates, which may clear the flag.
    m_method->Init({m_settings.PowerSeconds(), kStep, m_stable, 0.0});
    m_method->Start();
    return 1;
}

// Sets the verdict to one of the two words and logs a line for each update that exceeds its limit,
// so a lasting fault fills the log at the update rate.
void MeasureLogic::Judge(bool exceeded, std::wstring& verdict, VerdictWords words, const wchar_t* text,
                         const char* format, double value)
{
    verdict = exceeded ? words.failed : words.passed;
    if (exceeded)
        AppendLog(L"[" + Stamp() + L"]\t" + text + L"    [" + Printf(format, value) + L"]\r\n");
}

std::wstring MeasureLogic::Stamp() const
{
    // The energy method is timed by the instrument's integration, so its log lines carry that time
    // instead of the counted steps.
    if (m_inPowerTest && m_settings.method == 2)
        return TimeText(power.integrationTime);
    return TimeText(m_elapsed);
}

void MeasureLogic::AppendLog(const std::wstring& line, bool startMarker)
{
    if (startMarker)
        m_log += L"\r\n[开始记录]";
    // Checked before the new line is added, so the latest line survives the clearing; a start
    // marker added just above does not.
    if (m_log.size() > kLogLimit)
        m_log.clear();
    m_log += L"\r\n";
    m_log += line;
}

int MeasureLogic::OnStabilityData()
{
    m_inPowerTest = false;
    // Advanced before judging, because the log lines take their time stamp from it.
    m_elapsed += kStep;
    if (m_firstUpdate) {
        m_firstUpdate = false;
        AppendLog(L"\r\n< 电源稳定性测试开始 >\r\n", true);
        m_status = L"正在进行电源稳定性测试";
    }
    StabilityRecord& s = stability;
    m_voltageFluctuation = Fluctuation(m_ratedVoltage, s.voltage);
    Judge(m_voltageFluctuation > kSupplyLimit, s.voltageVerdict, kSteadiness,
          L"供电电压超过标准的1%限定               ", "%fV", s.voltage);
    m_frequencyFluctuation = Fluctuation(m_ratedFrequency, s.frequency);
    Judge(m_frequencyFluctuation > kSupplyLimit, s.frequencyVerdict, kSteadiness,
          L"供电频率超过标准的1%限定               ", "%fHz", s.frequency);
    m_crestExcess = RelativeExcess(s.crestFactor, kCrestLower, kCrestUpper);
    Judge(m_crestExcess > kExcessLimit, s.crestVerdict, kRange, L"峰值因数超过标准的1.34~1.49限定   ", "%f",
          s.crestFactor);
    m_thdExcess = RelativeExcess(s.thd, kThdLower, kThdUpper);
    Judge(m_thdExcess > kExcessLimit, s.thdVerdict, kRange, L"总谐波畸变率超过标准的0%-2%限定", "%f%%",
          s.thd);
    RefreshStabilityTable();
    // Overwritten by each update: what the power phase inherits is the state of the last reading,
    // not of the whole phase.
    m_stable = s.crestVerdict == L"通过" && s.thdVerdict == L"通过" && s.voltageVerdict == L"稳定" &&
               s.frequencyVerdict == L"稳定";
    m_stabilityElapsed = TimeText(m_elapsed);
    ++m_stabilityProgress;
    if (Reached(m_elapsed, m_settings.StabilitySeconds())) {
        AppendLog(L"[" + Stamp() + L"]\t< 已停止电源稳定性测试 >\r\n");
        // The callback runs while m_elapsed still holds the full time. The status is written
        // afterwards and replaces any text the callback set.
        if (m_stabilityComplete)
            m_stabilityComplete();
        m_status = L"电源稳定性测试完成,即将进行功耗测试,请稍等......";
        m_elapsed = 0;
        m_stableTime = 0;
        // Makes the next update, normally the first of the power phase, write its start line and
        // seed its extremes.
        m_firstUpdate = true;
    }
    return 1;
}

void MeasureLogic::RefreshStabilityTable()
{
    const StabilityRecord& s = stability;
    auto& t = m_stabilityTable;
    // Each limit stands under its own heading: the upper one under "上界", the lower one under "下界".
    JudgedRow(t[0], s.crestFactor, Plain(L"1.49"), Plain(L"1.34"), Plain(L"1.34~1.49"), m_crestExcess,
              s.crestVerdict);
    JudgedRow(t[1], s.thd, Plain(L"2"), Plain(L"0"), Plain(L"0~2"), m_thdExcess, s.thdVerdict);
    JudgedRow(t[2], s.voltage, Unavailable(), Unavailable(), Plain(IntText(m_ratedVoltage)),
              m_voltageFluctuation, s.voltageVerdict);
    JudgedRow(t[3], s.frequency, Unavailable(), Unavailable(), Plain(IntText(m_ratedFrequency)),
              m_frequencyFluctuation, s.frequencyVerdict);
}

int MeasureLogic::OnPowerData()
{
    m_inPowerTest = true;
    m_elapsed += kStep;
    PowerRecord& p = power;
    if (m_firstUpdate) {
        m_firstUpdate = false;
        // The first reading seeds the extremes and the comparison. With no earlier reading there
        // is nothing to compare, so the power and crest verdicts are left as they stood.
        p.powerMin = p.powerMax = p.power;
        p.crestMin = p.crestMax = p.crestFactor;
        m_previousPower = p.power;
        m_powerFluctuation = 0;
        AppendLog(L"< 功耗测试开始 >\r\n");
        m_status = L"正在进行功耗测试";
    } else {
        // Power is compared with the reading before it, not with a rated value: 10 W then 10.6 W
        // is 0.06 and fails, a further 10.6 W passes again. After a reading of zero no ratio
        // exists, and 0 is used.
        m_powerFluctuation = std::fabs(m_previousPower) < 1e-6
                                 ? 0.0
                                 : std::fabs(m_previousPower - p.power) / std::fabs(m_previousPower);
        Judge(m_powerFluctuation > kPowerLimit, p.powerVerdict, kSteadiness,
              L"有效功率超过标准的5%限定               ", "%fW", p.power);
        m_previousPower = p.power;
        p.powerMin = std::min(p.powerMin, p.power);
        p.powerMax = std::max(p.powerMax, p.power);
        p.crestMin = std::min(p.crestMin, p.crestFactor);
        p.crestMax = std::max(p.crestMax, p.crestFactor);
        m_crestExcess = RelativeExcess(p.crestFactor, kCrestLower, kCrestUpper);
        Judge(m_crestExcess > kExcessLimit, p.crestVerdict, kRange, L"峰值因数超过标准的1.34~1.49限定   ",
              "%f", p.crestFactor);
    }
    m_voltageFluctuation = Fluctuation(m_ratedVoltage, p.voltage);
    // These verdicts have their own members, so the supply verdicts of the stability record stay
    // as that phase left them for the test result.
    Judge(m_voltageFluctuation > kSupplyLimit, m_powerVoltageVerdict, kSteadiness,
          L"供电电压超过标准的1%限定               ", "%fV", p.voltage);
    m_frequencyFluctuation = Fluctuation(m_ratedFrequency, p.frequency);
    Judge(m_frequencyFluctuation > kSupplyLimit, m_powerFrequencyVerdict, kSteadiness,
          L"供电频率超过标准的1%限定               ", "%fHz", p.frequency);
    UpdatePowerTable();
    return 1;
}

// More than a redraw: it also feeds the method, advances the stable time and can end the phase. A
// second call for the same reading would count it twice.
void MeasureLogic::UpdatePowerTable()
{
    PowerRecord& p = power;
    auto& t = m_powerTable;
    const bool energyMethod = m_settings.method == 2;
    JudgedRow(t[0], p.power, Plain(NumberText(p.powerMin)), Plain(NumberText(p.powerMax)), Unavailable(),
              m_powerFluctuation, p.powerVerdict);
    JudgedRow(t[1], p.crestFactor, Plain(NumberText(p.crestMin)), Plain(NumberText(p.crestMax)),
              Plain(L"1.34~1.49"), m_crestExcess, p.crestVerdict);
    t[2][1] = Plain(NumberText(p.powerFactor));
    t[2][4] = Unavailable();
    t[3][1] = energyMethod ? Plain(NumberText(p.energy)) : Unavailable();
    t[3][4] = Unavailable();
    t[4][1] = Plain(NumberText(p.voltage));
    t[4][4] = Plain(IntText(m_ratedVoltage));
    t[4][5] = Plain(NumberText(m_voltageFluctuation * 100));
    t[4][6] = Verdict(m_powerVoltageVerdict);
    t[5][1] = Plain(NumberText(p.frequency));
    t[5][4] = Plain(IntText(m_ratedFrequency));
    t[5][5] = Plain(NumberText(m_frequencyFluctuation * 100));
    t[5][6] = Verdict(m_powerFrequencyVerdict);
    t[6][1] = Plain(NumberText(p.current));
    t[6][4] = Unavailable();
    t[7][1] = Plain(NumberText(p.apparentPower));
    t[7][4] = Unavailable();

    if (m_method)
        m_method->AddSample(energyMethod ? static_cast<double>(p.integrationTime) : p.power);

    if (m_powerFluctuation < kPowerLimit && m_crestExcess < kExcessLimit &&
        m_voltageFluctuation <= kSupplyLimit && m_frequencyFluctuation <= kSupplyLimit) {
        m_stableTime += kStep;
    } else {
        // One reading out of limits ends the stable run. For methods 1 and 2 the flag is not set
        // again in this phase; the direct method regains it after more than 300 s without a break.
        m_stable = false;
        m_stableTime = 0;
    }
    if (m_settings.method == 0 && m_stableTime > kDirectStableSeconds)
        m_stable = true;

    // Written before the completion callback, so that a result FinishPowerTest puts in this cell
    // from there is not overwritten.
    t[8][1] = {L"数据收集......", kResultColour, false};

    const double progress = energyMethod ? p.integrationTime : m_elapsed;
    m_powerElapsed = TimeText(progress);
    m_powerProgress = static_cast<int>(progress);
    if (Reached(progress, m_settings.PowerSeconds())) {
        if (m_powerComplete)
            m_powerComplete();
        m_status = L"功耗测试完成";
        // Reset after the callback, because FinishPowerTest reads m_elapsed for the test time and
        // would otherwise report zero.
        m_elapsed = 0;
        m_stableTime = 0;
        m_firstUpdate = true;
    }
    t[8][1].bold = true;
}

int MeasureLogic::StopStabilityTest()
{
    // The supply test is timed by counted steps whatever the method, so m_elapsed is used directly
    // instead of Stamp.
    AppendLog(L"[" + TimeText(m_elapsed) + L"]\t< 已停止电源稳定性测试 >\r\n");
    m_status = L"已停止电源稳定性测试";
    return 1;
}

// Works out the result for a test that ran its time or was stopped early, from whatever has been
// gathered so far. Without a method object the result is 0.
int MeasureLogic::FinishPowerTest()
{
    PowerRecord& p = power;
    const bool energyMethod = m_settings.method == 2;
    if (m_method) {
        // The closing integration time is added before IsFinished is called; the answer of that
        // call is not used.
        if (energyMethod)
            m_method->AddSample(p.integrationTime);
        m_method->IsFinished();
    }
    double seconds = 0;
    if (energyMethod) {
        // Watt-hours over seconds to average watts: 0.5 Wh in 600 s is 0.5 * 3600 / 600 = 3 W. No
        // integration time gives 0 instead of a division by zero.
        p.resultPower = p.integrationTime < 1e-6 ? 0.0 : p.energy * 3600.0 / p.integrationTime;
        seconds = p.integrationTime;
    } else {
        p.resultPower = m_method ? m_method->Result() : 0.0;
        seconds = m_elapsed;
    }
    p.testTime = TimeText(seconds);
    // With the direct method and a stable load the table shows the last reading, while resultPower
    // keeps the method's own result; the two can differ.
    const double shown = m_settings.method == 0 && m_stable ? p.power : p.resultPower;
    m_powerTable[8][1] = {NumberText(shown), kResultColour, true};
    AppendLog(L"[" + p.testTime + L"]\t< 已停止功耗测试 >\r\n");
    m_status = L"已停止功耗测试";
    return 1;
}

} // namespace gaugepane
