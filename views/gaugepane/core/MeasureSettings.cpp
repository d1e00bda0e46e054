/*
 * Moves the appliance's rated data and test mode between a settings object and an ini file, and
 * checks what is typed into the pane's edits. The settings object is borrowed by pointer, and both
 * directions refuse to run without it. An edit's text goes through CheckEdit, which looks up the
 * rule for its control id and returns the number with the verdict; TakeEditValue then stores an
 * accepted number. It does no checking of its own, so the order matters.
 */
#include "views/gaugepane/core/MeasureSettings.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/ini/PrivateProfile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace gaugepane {
namespace {

constexpr const char* kSection = "MeasureDevInfo";

std::string Ansi(const std::wstring& text)
{
    return wcWideChar2MultiByte(text.c_str());
}

std::string ReadText(const char* key, const char* def, const std::string& path)
{
    char buffer[1024] = {};
    GetPrivateProfileString(kSection, key, def, buffer, sizeof buffer, path.c_str());
    return buffer;
}

} // namespace

// Overwrites the five appliance fields and leaves the method, durations and transformer data as
// they were. atof turns text that is no number into 0, so such an entry loads as 0 and not as the
// default.
int CPreConfigFile::Load(const std::string& path)
{
    if (!m_settings)
        return 3;
    MeasureSettings& s = *m_settings;
    s.ratedVoltage = static_cast<int>(GetPrivateProfileInt(kSection, "RatedVoltage", 220, path.c_str()));
    s.ratedFrequency = static_cast<int>(GetPrivateProfileInt(kSection, "RatedFreq", 50, path.c_str()));
    s.ratedCurrent = std::atof(ReadText("RatedCurrent", "0.0", path).c_str());
    s.ratedPower = std::atof(ReadText("RatedPower", "0.0", path).c_str());
    // The default is converted to 8-bit text first because the read works in that encoding; the
    // result is converted back whether it came from the file or from the default.
    s.testMode = cwMultiByte2WideChar(ReadText("MeasureMode", Ansi(L"待机模式").c_str(), path).c_str());
    return 0;
}

int CPreConfigFile::Save(const std::string& path)
{
    if (!m_settings)
        return 3;
    const MeasureSettings& s = *m_settings;
    char number[64];
    WritePrivateProfileString(kSection, "RatedVoltage", std::to_string(s.ratedVoltage).c_str(), path.c_str());
    WritePrivateProfileString(kSection, "RatedFreq", std::to_string(s.ratedFrequency).c_str(), path.c_str());
    // "%lf" keeps six decimals, so a current of 0.1234567 is stored as 0.123457 and loads as that.
    std::snprintf(number, sizeof number, "%lf", s.ratedCurrent);
    WritePrivateProfileString(kSection, "RatedCurrent", number, path.c_str());
    std::snprintf(number, sizeof number, "%lf", s.ratedPower);
    WritePrivateProfileString(kSection, "RatedPower", number, path.c_str());
    WritePrivateProfileString(kSection, "MeasureMode", Ansi(s.testMode).c_str(), path.c_str());
    return 0;
}

std::string CPreConfigFile::GetDefaultConfigPath()
{
    const std::string folder = Utility::JoinPath(Utility::GetConfigFolder(), "Gaugepane");
    std::error_code ignored;
    // The error_code overload reports a failure without throwing, so the path is returned even
    // when the folder could not be made.
    std::filesystem::create_directories(folder, ignored);
    return Utility::JoinPath(folder, "IEC62301View_Config.icfg");
}

namespace {

struct EditRule {
    int id;
    bool decimal;
    bool (*valid)(double);
    const wchar_t* message;
    const wchar_t* title;
};

// The time rules test only an upper bound because the character tests already refuse a minus sign.
// An empty edit reads as 0: the hours, minutes and seconds accept that, while voltage, frequency,
// current, power and ratio refuse it. The ratio's 1e-7 allowance keeps a typed 99999.9999 from
// failing on rounding.
const EditRule kRules[] = {
    {kEditVoltage, false, [](double v) { return v > 0; }, L"无效设置,请正确设置供电电压!",
     L"设置供电电压提示"},
    {kEditFrequency, false, [](double v) { return v > 0; }, L"无效设置,请正确设置供电频率!",
     L"设置供电频率提示"},
    {kEditCurrent, true, [](double v) { return v > 1e-6; }, L"无效设置,请正确设置额定电流!",
     L"设置额定电流提示"},
    {kEditPower, true, [](double v) { return v > 1e-6; }, L"无效设置,请正确设置额定功率!",
     L"设置额定功率提示"},
    {kEditStabilityHours, false, [](double v) { return v <= 11; }, L"无效设置,请正确设置时值(0 ~ 11)!",
     L"设置测试时间提示"},
    {kEditStabilityMinutes, false, [](double v) { return v < 60; }, L"无效设置,请正确设置分值(0 ~ 59)!",
     L"设置测试时间提示"},
    {kEditStabilitySeconds, false, [](double v) { return v < 60; }, L"无效设置,请正确设置秒值(0 ~ 59)!",
     L"设置测试时间提示"},
    {kEditPowerHours, false, [](double v) { return v <= 11; }, L"无效设置,请正确设置时值(0 ~ 11)",
     L"设置测试时间提示"},
    {kEditPowerMinutes, false, [](double v) { return v < 60; }, L"无效设置,请正确设置分值(0 ~ 59)",
     L"设置测试时间提示"},
    {kEditPowerSeconds, false, [](double v) { return v < 60; }, L"无效设置,请正确设置秒值(0 ~ 59)",
     L"设置测试时间提示"},
    {kEditRatio, true, [](double v) { return v >= 0.0001 && v - 99999.9999 <= 1e-7; },
     L"无效设置,请正确设置互感器系数值", L"设置互感器系数提示"},
};

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool IsDigits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsDecimal(std::string_view text)
{
    int dots = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots <= 1;
}

} // namespace

EditCheck CheckEdit(int editId, const std::wstring& text)
{
    EditCheck check;
    const std::string t = Trim(Ansi(text));
    for (const EditRule& rule : kRules) {
        if (rule.id != editId)
            continue;
        // The texts are filled in before the checks so that either refusal below carries them;
        // they are also set when the value passes.
        check.message = rule.message;
        check.title = rule.title;
        if (!(rule.decimal ? IsDecimal(t) : IsDigits(t)))
            return check;
        // The character test has to come first: atof and atoi would read "12x" as 12 and hide the
        // bad character.
        check.value = rule.decimal ? std::atof(t.c_str()) : static_cast<double>(std::atoi(t.c_str()));
        check.ok = rule.valid(check.value);
        return check;
    }
    // An id without a rule passes with value 0 and empty texts.
    check.ok = true;
    return check;
}

void TakeEditValue(MeasureSettings& s, int editId, double value)
{
    // The conversion runs for every id, so the value must fit an int even where the whole part is
    // not used; the largest accepted ratio does.
    const int whole = static_cast<int>(value);
    switch (editId) {
    case kEditStabilityHours:
        s.stabilityHours = whole;
        break;
    case kEditStabilityMinutes:
        s.stabilityMinutes = whole;
        break;
    case kEditStabilitySeconds:
        s.stabilitySeconds = whole;
        break;
    case kEditPowerHours:
        s.powerHours = whole;
        break;
    case kEditPowerMinutes:
        s.powerMinutes = whole;
        break;
    case kEditPowerSeconds:
        s.powerSeconds = whole;
        break;
    case kEditRatio:
        s.transformerRatio = value;
        break;
    default:
        break;
    }
}

} // namespace gaugepane
