#pragma once

// The standby-power test's configuration: the appliance's rated data and test mode, the method and the
// two durations, the instrument input. The configuration pane binds its controls to one of these; the panel,
// the view and the report read it. Also the .icfg file of the appliance data and the pane's edit checks.

#include <string>

namespace gaugepane {

struct MeasureSettings {
    int ratedVoltage = 220;  // V
    int ratedFrequency = 50; // Hz
    std::wstring testMode = L"待机模式";
    double ratedCurrent = 1.0; // A
    double ratedPower = 100.0; // W
    int method = 0;            // 0 direct reading, 1 average power, 2 energy accumulation
    int stabilityHours = 0, stabilityMinutes = 5, stabilitySeconds = 0;
    int powerHours = 0, powerMinutes = 10, powerSeconds = 0;
    int element = 0;           // zero-based measuring element
    int transformerSwitch = 0; // 0 off, 1 on
    double transformerRatio = 1.0;
    int family = 0;   // 0 analyser, 1 power meter
    int viewMode = 0; // 0 standby power, 1 appliance efficiency

    int StabilitySeconds() const { return stabilityHours * 3600 + stabilityMinutes * 60 + stabilitySeconds; }
    int PowerSeconds() const { return powerHours * 3600 + powerMinutes * 60 + powerSeconds; }
};

// The appliance data of a configuration in an ini file: section MeasureDevInfo, keys RatedVoltage,
// RatedFreq, RatedCurrent, RatedPower ("%lf") and MeasureMode. The file is 8-bit text in the system's ANSI
// code page (GBK), as the platform's ini routines write it.
class CPreConfigFile {
public:
    explicit CPreConfigFile(MeasureSettings* settings) : m_settings(settings) {}
    // 0 done, 3 without settings. A missing file or key gives the read defaults (220, 50, 0.0, 0.0,
    // "待机模式"). Write errors are not detected.
    int Load(const std::string& path);
    int Save(const std::string& path);
    int LoadDefault() { return Load(GetDefaultConfigPath()); }
    int SaveDefault() { return Save(GetDefaultConfigPath()); }
    // <data folder>/Config/Gaugepane/IEC62301View_Config.icfg, its folders created when missing.
    static std::string GetDefaultConfigPath();

private:
    MeasureSettings* m_settings;
};

// Control ids of the edits the pane checks when they lose the focus.
enum EditId : int {
    kEditVoltage = 5018,
    kEditFrequency = 5096,
    kEditCurrent = 5019,
    kEditPower = 5020,
    kEditStabilityHours = 5136,
    kEditStabilityMinutes = 5135,
    kEditStabilitySeconds = 5137,
    kEditPowerHours = 5138,
    kEditPowerMinutes = 5139,
    kEditPowerSeconds = 5140,
    kEditRatio = 5104,
};

struct EditCheck {
    bool ok = false;
    double value = 0;
    std::wstring message; // the warning when refused
    std::wstring title;
};
// Checks an edit's text (trimmed of blanks, tabs and line breaks): digits only (empty passes) or a decimal
// number with at most one '.', then the edit's range. An unknown id passes.
EditCheck CheckEdit(int editId, const std::wstring& text);
// Takes a checked value into the field the edit stands for (the time parts and the coefficient; the rated
// values are taken when the pane is applied).
void TakeEditValue(MeasureSettings& settings, int editId, double value);

} // namespace gaugepane
