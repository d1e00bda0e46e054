/*
 * Reads and writes the ride-through settings as text in one ini section and supplies what a
 * missing key falls back to. LoadSettingsFile fills the record key by key, taking the threshold's
 * default from the rated voltage it has just read; SaveSettingsFile writes the same keys back.
 * Power passes a factor of 1000 each way, so that 35 in the file is 35000 in the record.
 */
#include "views/lvrt/settings/SettingsFile.h"

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace lvrt {

namespace {

constexpr const char* kSection = "Config";

double ReadNumber(const char* key, const char* def, const std::string& path)
{
    char buffer[20] = {};
    GetPrivateProfileString(kSection, key, def, buffer, sizeof buffer, path.c_str());
    return std::strtod(buffer, nullptr);
}

// The duration is typed by hand too: a number beyond what an int holds keeps its side (the test view
// brings it into its range), and one that is no number at all gives the default.
int ReadSeconds(double seconds)
{
    // Tested first, since clamp lets NaN through and converting NaN to int is undefined. A finite
    // 1e12 is held at 2147483647.
    if (std::isnan(seconds))
        return 59;
    return static_cast<int>(std::clamp(seconds, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

bool WriteNumber(const char* key, double value, const std::string& path)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.5f", value);
    return WritePrivateProfileString(kSection, key, buffer, path.c_str());
}

} // namespace

double DefaultDropVoltage(double ratedPhaseVoltage)
{
    return 0.9 * std::sqrt(3.0) * ratedPhaseVoltage;
}

std::string SettingsFilePath()
{
    const std::string folder = Utility::GetConfigFolder();
    // With an error code the call reports failure without throwing; the path is returned even when
    // the folder could not be made.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return Utility::JoinPath(folder, "LVRT.ini");
}

std::string DefaultDataDirPath()
{
    return Utility::JoinPath(Utility::GetAppDataFolder(), "LVRT/");
}

void LoadSettingsFile(TestSettings& settings, const std::string& path)
{
    settings.ratedVoltage = ReadNumber("RateU", "220.0", path);
    settings.ratedPower = ReadNumber("RateP", "35.0", path) * 1000;
    settings.reactiveCurrent = ReadNumber("RateQ", "10.0", path);
    char drop[32];
    // Needs the rated voltage read above: a file with RateU 400 and no DropDownU gets 623.53829.
    std::snprintf(drop, sizeof drop, "%.5f", DefaultDropVoltage(settings.ratedVoltage));
    settings.dropVoltage = ReadNumber("DropDownU", drop, path);
    settings.autoStopSeconds = ReadSeconds(ReadNumber("AutoStopTimeLong", "59", path));
    char folder[260] = {};
    const std::string def = DefaultDataDirPath();
    GetPrivateProfileString(kSection, "datadirpath", def.c_str(), folder, sizeof folder, path.c_str());
    settings.dataDirPath = Utility::NormaliseSeparators(folder);
    if (!settings.dataDirPath.empty() && settings.dataDirPath.back() != '/')
        settings.dataDirPath += '/';
}

bool SaveSettingsFile(const TestSettings& settings, const std::string& path)
{
    char duration[16];
    std::snprintf(duration, sizeof duration, "%d", settings.autoStopSeconds);
    // The chain stops at the first write that fails and returns false; keys written before it keep
    // their new values.
    return WriteNumber("RateU", settings.ratedVoltage, path) &&
           WriteNumber("RateP", settings.ratedPower / 1000, path) &&
           WriteNumber("RateQ", settings.reactiveCurrent, path) &&
           WriteNumber("DropDownU", settings.dropVoltage, path) &&
           WritePrivateProfileString(kSection, "datadirpath", settings.dataDirPath.c_str(), path.c_str()) &&
           WritePrivateProfileString(kSection, "AutoStopTimeLong", duration, path.c_str());
}

} // namespace lvrt
