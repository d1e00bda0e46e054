#pragma once

// The settings of a 3-12 test under one tab control (CSetDlg): the analyser inputs on the 3-2 framework's
// instrument page (CMeasureSet, over the record's instrument part) and the standard's part on CHarmonicSet,
// with the import and export of ".cfg_3_12" files. The pages edit the live record on every change; a
// refused entry is restored with its message.
//
// User-interface thread only.

#include "views/iec61000_3_12/core/TestSettings.h"

#include <QWidget>

#include <array>
#include <string>

class IDevice;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace overtonia {
class CMeasureSet;
}

namespace iec312 {

class CHarmonicTestFile;

class CHarmonicSet : public QWidget {
public:
    CHarmonicSet(TestSettings& settings, QWidget* parent);
    // The standard part's new-test defaults.
    void SetDefaults();
    void ShowConfig();

private:
    StandardSettings& Standard() { return m_settings.standard; }
    void EnableLimits();
    void StoreDuration();
    void CheckTimeBox(QComboBox* box, int limit, const wchar_t* message, int stored);

    TestSettings& m_settings;
    bool m_loading = false;
    QComboBox *m_standard, *m_voltage, *m_table, *m_hours, *m_minutes, *m_seconds;
    QLineEdit *m_impedance, *m_lineCurrent, *m_reference;
    QRadioButton *m_refMeasured, *m_refSet, *m_refCalculated, *m_manual, *m_automatic;
    std::array<QCheckBox*, 6> m_flags{};
};

class CSetDlg : public QWidget {
public:
    explicit CSetDlg(QWidget* parent = nullptr);
    // Binds the device, the unit count and the test record, writes the new-test defaults and shows them.
    void SetUp(IDevice* device, int unitCount, CHarmonicTestFile* record);
    TestSettings& Settings() { return m_settings; }
    void ShowPages();
    overtonia::CMeasureSet* MeasurePage() const { return m_measure; }
    CHarmonicSet* StandardPage() const { return m_standard; }
    // The import copies the standard part (bytes 528..599) only; the export writes the whole record, with
    // ".cfg_3_12" appended unless the name ends with it.
    bool ImportFrom(const std::string& path);
    bool ExportTo(std::string path);

private:
    TestSettings m_settings;
    CHarmonicTestFile* m_record = nullptr;
    QTabWidget* m_tabs;
    overtonia::CMeasureSet* m_measure;
    CHarmonicSet* m_standard;
};

} // namespace iec312
