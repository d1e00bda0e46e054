#pragma once

// The test settings that fill the test view before a test: the analyser inputs (CMeasureSet with one
// CChannelSet page per installed unit) and the standard's part (CHarmonicConfig), under one tab control
// (CSetDlg) with the import and export of settings files. The pages edit the view's live settings block
// directly, on every change; a refused entry is restored with its message. At the test start the view
// applies the inputs to the analyser through ApplyToAnalyser.
//
// User-interface thread only; the controller calls are short exchanges bounded by the transport.

#include "views/kit/harmonic/core/HarmonicTestSettings.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class IDevice;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace device {
class IDevController;
}

namespace overtonia {

class CHarmonicTestFile;

// The current range rows: 0..3 by the unit's smallest range (0.003, 0.01, 0.3, 1 A), 4 external sensor.
const std::vector<double>& CurrentRangeRow(int row);
// The row whose first entry is the smallest range (within 1e-6), or -1.
int RangeRowOf(double smallest);

class CChannelSet : public QWidget {
public:
    CChannelSet(int unit, HarmonicTestSettings& settings, device::IDevController* controller,
                QWidget* parent);
    int Unit() const { return m_unit; }
    int Row() const { return m_row; }
    // Unit defaults: 300 V, sensor off, range entry 5 of the row, ratios 1, filters and scaling off.
    void WriteDefaults();
    void Refresh();
    // "应用到所有单元" of the ranges (6316), filters (6317, 6174) and scaling (6318) onto target.
    void CopyTo(CChannelSet& target, int button) const;
    void RecomputeRow();
    // Who copies this page's values to the other units (the measure page).
    void SetApplyAll(std::function<void(int button)> apply) { m_applyAll = std::move(apply); }

private:
    void FillRanges();
    UnitChannelSettings& Record() { return m_settings.units[m_unit]; }
    const UnitChannelSettings& Record() const { return m_settings.units[m_unit]; }

    int m_unit;
    HarmonicTestSettings& m_settings;
    device::IDevController* m_controller;
    int m_row = -1;
    bool m_loading = false;
    std::function<void(int)> m_applyAll;
    QComboBox *m_voltage, *m_current, *m_sensor, *m_vFreq, *m_iFreq, *m_vLine, *m_iLine, *m_scaling;
    QLineEdit *m_ratio, *m_factor, *m_vt, *m_ct;

    friend class CMeasureSet;
};

class CMeasureSet : public QWidget {
public:
    CMeasureSet(HarmonicTestSettings& settings, QWidget* parent);
    // The device and unit count; reads the installed units and makes one page per installed unit.
    void Bind(IDevice* device, int unitCount);
    void WriteDefaults();
    void Load();
    // Sends the inputs to the analyser. An empty text: done (also without a controller); otherwise the
    // setting the analyser refused, for the message that stops the start.
    std::string ApplyToAnalyser() const;
    const std::array<bool, kMaxUnits>& Installed() const { return m_installed; }
    CChannelSet* Page(int unit) const { return m_pages[unit]; }

private:
    void ApplyToAll(int button);

    HarmonicTestSettings& m_settings;
    device::IDevController* m_controller = nullptr;
    int m_unitCount = 0;
    std::array<bool, kMaxUnits> m_installed{};
    std::array<QCheckBox*, kMaxUnits> m_units{};
    std::array<CChannelSet*, kMaxUnits> m_pages{};
    QComboBox *m_pll, *m_crest, *m_edition;
    QTabWidget* m_tabs;
    bool m_loading = false;
};

class CHarmonicConfig : public QWidget {
public:
    CHarmonicConfig(HarmonicTestSettings& settings, QWidget* parent);
    void SetInstalled(const std::array<bool, kMaxUnits>& installed) { m_installed = installed; }
    void WriteDefaults();
    void Load();
    // The enabling by class and power range.
    void EnableByClass();

private:
    void StoreTime();
    void CheckTimeBox(QComboBox* box, int limit, const wchar_t* message);
    HarmonicStandardSettings& Standard() { return m_settings.standard; }

    HarmonicTestSettings& m_settings;
    std::array<bool, kMaxUnits> m_installed{};
    bool m_loading = false;
    QComboBox *m_standard, *m_class, *m_wiring, *m_powerLimit, *m_powerRange, *m_method;
    QRadioButton *m_fundMeasured, *m_fundSet, *m_ratedMeasured, *m_ratedSet;
    std::array<QLineEdit*, kMaxUnits> m_fundamental{};
    QLineEdit *m_powerFactor, *m_ratedPower;
    QComboBox *m_hours, *m_minutes, *m_seconds;
};

class CSetDlg : public QWidget {
public:
    explicit CSetDlg(QWidget* parent = nullptr);
    // Binds the device, the unit count and the test record, writes the defaults and loads the pages.
    void SetUp(IDevice* device, int unitCount, CHarmonicTestFile* record);
    HarmonicTestSettings& Settings() { return m_settings; }
    void LoadPages();
    CMeasureSet* MeasurePage() const { return m_measure; }
    CHarmonicConfig* StandardPage() const { return m_standard; }
    // Import and export of the standard's part; path given by the file question.
    bool ImportFrom(const std::string& path);
    bool ExportTo(std::string path);

private:
    HarmonicTestSettings m_settings;
    CHarmonicTestFile* m_record = nullptr;
    QTabWidget* m_tabs;
    CMeasureSet* m_measure;
    CHarmonicConfig* m_standard;
};

} // namespace overtonia
