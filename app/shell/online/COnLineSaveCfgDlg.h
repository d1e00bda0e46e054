#pragma once

// The online store settings: how long or how many frames to store, whether to split the records over
// several files, where to store them and which items to write. Both the modal settings dialog and the
// settings object that the store and the progress panel read. The store folder lives in the user's
// settings (the per-user registry file), the rest in Config/OnLineSaveCfg.ini; the element and group
// choices are not saved.
//
// User-interface thread only. The store hands its writer threads a copy of the settings.

#include "app/shell/online/OnLineFrame.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace online {

enum StoreMode : int { kTimed = 0, kCounted = 1, kEndless = 2, kShowOnly = 3 };

struct StoreSettings {
    int mode = kShowOnly;
    int hours = 0;
    int minutes = 10;
    int seconds = 0;
    int storeCounts = 1000;
    int split = 1;
    int perFile = 1000;
    std::string folder = "/"; // UTF-8, '/' separators
    int eta[6] = {1, 1, 1, 1, 1, 1};
    int normal[6] = {1, 1, 1, 1, 1, 1}; // U, I, P, Pm, Speed, Torque
    int elements[2][kElements] = {};    // device 1, device 2
    int groups[2][kGroups] = {};
    DeviceLayout layout[2];

    int TotalSeconds() const { return hours * 3600 + minutes * 60 + seconds; }
};

// The per-user value that holds the store folder (Software\Tarvel\OnLineSaveCfgPath, OnLineSAVE_CFG):
// kept by the registry stand-in (compat/registry) in "<XDG config folder>/Orvix/registry.ini".
std::string RegistryFile();
std::string ReadStoreFolderValue();
bool WriteStoreFolderValue(const std::string& folder);

// Creates every missing folder of path up to its last '/' (the part after it is not created). False,
// with the failing folder in *failed, when one cannot be made.
bool CreateFolderPrefixes(const std::string& path, std::string* failed = nullptr);

// True for a text of the digits 0 to 9 only (the empty text too).
bool IsDigitString(const QString& text);

class COnLineSaveCfgDlg : public QDialog {
    Q_OBJECT
public:
    explicit COnLineSaveCfgDlg(QWidget* parent = nullptr);

    StoreSettings settings;

    // Stores the device layout and applies it to the element and motor check boxes.
    void SetDeviceLayout(const DeviceLayout& device1, const DeviceLayout& device2);
    // Loads the stored settings into the object and the controls (the dialog's initialisation).
    void Load();
    // Runs the dialog modally: Load, then until accepted or left.
    int Run();
    // The accept button: takes the control values, validates (the folder first, then the time) and
    // only then writes the folder and the ini; false (dialog stays) on a failed validation.
    bool Accept();
    // Leaving an edit: checks its text; false (with the warning) when it is not valid.
    bool CheckEdit(int controlId);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyMode(int mode);
    void TakeControlValues();
    void ShowValues();
    void ApplyLayout();
    QLineEdit* Edit(int id) const;
    QCheckBox* Box(int id) const;
    void ChooseFolder();

    QComboBox* m_mode = nullptr;
};

} // namespace online
