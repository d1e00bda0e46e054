#pragma once

// The measurement panel's test, apart from its widgets: the supply-stability and power phases judged update
// by update into the two result records, the two tables as cells, the event log and the status texts. The
// panel widget shows what this holds; the view writes the measured fields of the records before each update.
// Runs on the user-interface thread.

#include "views/gaugepane/core/MeasureMethod.h"
#include "views/gaugepane/core/MeasureSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gaugepane {

struct StabilityRecord {
    double voltage = 0;
    std::wstring voltageVerdict = L"未测试";
    double frequency = 0;
    std::wstring frequencyVerdict = L"未测试";
    double crestFactor = 0;
    double crestLower = 1.34;
    double crestUpper = 1.49;
    std::wstring crestVerdict = L"未测试";
    double thd = 0; // %
    double thdLower = 0.0;
    double thdUpper = 2.0;
    std::wstring thdVerdict = L"未测试";
};

struct PowerRecord {
    double power = 0, powerMin = 0, powerMax = 0; // W
    std::wstring powerVerdict = L"稳定";
    double crestFactor = 0, crestMin = 0, crestMax = 0;
    std::wstring crestVerdict = L"超出范围";
    double powerFactor = 0;
    double energy = 0;       // Wh
    int integrationTime = 0; // s
    double voltage = 0, current = 0, frequency = 0, apparentPower = 0;
    double resultPower = 0; // W
    std::wstring testTime = L"00:00:00";
    std::wstring methodName;
};

// One table cell: text, colour 0x00RRGGBB and weight.
struct Cell {
    std::wstring text;
    std::uint32_t colour = 0;
    bool bold = false;
};
constexpr std::uint32_t kPassColour = 0x008040;
constexpr std::uint32_t kFailColour = 0xCD0000;
constexpr std::uint32_t kUnavailableColour = 0xB2B2B2;
constexpr std::uint32_t kResultColour = 0x0000FF;

constexpr int kTableColumns = 7;
constexpr int kStabilityRows = 4;
constexpr int kPowerRows = 9;
using StabilityTable = std::array<std::array<Cell, kTableColumns>, kStabilityRows>;
using PowerTable = std::array<std::array<Cell, kTableColumns>, kPowerRows>;
extern const std::array<const wchar_t*, kTableColumns> StabilityColumns;
extern const std::array<const wchar_t*, kTableColumns> PowerColumns;

// Formats: "%3.7lf" numbers, "%02d:%02d:%02d" times of whole seconds.
std::wstring NumberText(double value);
std::wstring TimeText(double seconds);

class MeasureLogic {
public:
    // stabilityComplete: phase 1 reached its time (the view turns to the power test and, for the energy
    // method, starts the integration); powerComplete: phase 2 reached its time (the view stops the test and
    // calls FinishPowerTest). Both run before the update goes on.
    MeasureLogic(const MeasureSettings& settings, std::function<void()> stabilityComplete,
                 std::function<void()> powerComplete);

    void LoadConfiguration();
    void ResetTest();
    // 0 without a method object, else 1 after the method's Init and Start.
    int StartMeasureMethod();
    int OnStabilityData();
    int OnPowerData();
    int StopStabilityTest();
    int FinishPowerTest();
    void ClearLog() { m_log.clear(); }

    // The records: the view writes the measured fields, the report reads them whole.
    StabilityRecord stability;
    PowerRecord power;

    const StabilityTable& stabilityTable() const { return m_stabilityTable; }
    const PowerTable& powerTable() const { return m_powerTable; }
    const std::wstring& log() const { return m_log; }
    const std::wstring& status() const { return m_status; }
    const std::wstring& methodText() const { return power.methodName; }
    std::wstring stabilityElapsedText() const { return m_stabilityElapsed; }
    std::wstring powerElapsedText() const { return m_powerElapsed; }
    std::wstring stabilityTotalText() const { return TimeText(m_settings.StabilitySeconds()); }
    std::wstring powerTotalText() const { return TimeText(m_settings.PowerSeconds()); }
    int stabilityProgress() const { return m_stabilityProgress; }
    int powerProgress() const { return m_powerProgress; }
    bool stableFlag() const { return m_stable; }
    bool hasMethod() const { return m_method != nullptr; }

private:
    // The verdicts a quantity gets within and past its limit.
    struct VerdictWords {
        const wchar_t* failed;
        const wchar_t* passed;
    };
    static constexpr VerdictWords kSteadiness{L"不稳定", L"稳定"};
    static constexpr VerdictWords kRange{L"超出范围", L"通过"};

    // The quantity's verdict; past its limit also a log line with its value, printed by format.
    void Judge(bool exceeded, std::wstring& verdict, VerdictWords words, const wchar_t* text,
               const char* format, double value);
    void AppendLog(const std::wstring& line, bool startMarker = false);
    std::wstring Stamp() const;
    void RefreshStabilityTable();
    void UpdatePowerTable();

    const MeasureSettings& m_settings;
    std::function<void()> m_stabilityComplete;
    std::function<void()> m_powerComplete;
    std::unique_ptr<IMeasure> m_method;
    int m_ratedVoltage = 0;
    int m_ratedFrequency = 0;
    bool m_firstUpdate = true;
    static constexpr double kStep = 1.0;
    bool m_stable = false;
    double m_elapsed = 0;
    double m_previousPower = 0;
    double m_voltageFluctuation = 0, m_frequencyFluctuation = 0, m_powerFluctuation = 0;
    double m_crestExcess = 0, m_thdExcess = 0;
    std::wstring m_powerVoltageVerdict, m_powerFrequencyVerdict;
    double m_stableTime = 0;
    bool m_inPowerTest = false;
    std::wstring m_log;
    std::wstring m_status;
    std::wstring m_stabilityElapsed = L"00:00:00";
    std::wstring m_powerElapsed = L"00:00:00";
    int m_stabilityProgress = 0;
    int m_powerProgress = 0;
    StabilityTable m_stabilityTable;
    PowerTable m_powerTable;
};

} // namespace gaugepane
