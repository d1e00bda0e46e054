#pragma once

// The settings form of a ride-through test view (hosted by CSettingView): online or offline testing, the
// recorded files of an offline test, the wiring of the instrument's elements, the test parameters and the
// cache folder. "应用" writes the parameters into the view's TestSettings and into Config/LVRT.ini; every
// change is told to the test view by its window messages (1136 applied, 1137 cancelled, 1141 first
// three-phase group moved, 1146 online/offline, 1149 load files).
//
// Threads: the user-interface thread only. The controls keep their ids as object names.

#include "compat/winmsg/WinMsg.h"
#include "views/kit/testview/TestRecords.h"
#include "views/lvrt/settings/SettingsFile.h"
#include "views/lvrt/settings/WiringGroups.h"

#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class IDevController;
class IDevice;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lvrt {

class CWireType;

// Messages of the form to its test view.
enum SettingMessage : unsigned {
    kMsgSettingsApplied = 1136,
    kMsgSettingsCancelled = 1137,
    kMsgGroupMoved = 1141,
    kMsgTestMode = 1146, // wParam 1 online, 0 offline
    kMsgLoadFiles = 1149,
};

class CSettingDlg : public QDialog {
public:
    explicit CSettingDlg(QWidget* parent = nullptr);
    ~CSettingDlg() override;

    // The window that receives the form's messages (the test view).
    void SetViewWindow(compat::winmsg::HWND view) { m_view = view; }
    // Reads Config/LVRT.ini into the form and the record (watts in the record), creates the cache folder,
    // and marks the test light-load. Null does nothing.
    void LoadSettings(TestSettings* settings);
    // The instrument: its element count (button "7" only with seven), controller and device. The installed
    // elements come from the controller, read now and again whenever the device tells that its settings
    // changed (event 2, on whatever thread raises it: the refresh runs on the form's thread). A new device
    // or none ends the subscription to the old one, as the form's end does.
    void SetDevice(int elementCount, IDevController* controller, IDevice* device);
    // Sends a wiring list (one kind per group, in element order) to the instrument; 0 when it took it. The
    // test view provides it over its controller; without one a wiring change is not sent.
    void SetWiringSender(std::function<int(const std::vector<int>&)> sender)
    {
        m_sendWiring = std::move(sender);
    }
    void OnDeviceConfigChanged();
    // The wiring and element values of the loaded recording's device information (offline import).
    void ApplyRecordWiring(const WiringKinds& wiring, const std::array<float, 7>& values,
                           const std::array<bool, 7>& installed);
    void SetOfflineMode();

    // What the form shows (for its test view and tests).
    const WiringKinds& wiring() const { return m_wiring; }
    QStringList DcChannels() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Apply();
    void Cancel();
    void ChooseFolder();
    void ElementClicked(int element);
    void RecomputeGroups();
    void ToControls();
    bool FromControls();
    void Send(unsigned message, bool post, int wParam);
    void PositionWiringDialog();

    compat::winmsg::HWND m_view = nullptr;
    IDevController* m_controller = nullptr;
    IDevice* m_device = nullptr;
    std::string m_configSubscription; // of m_device's event 2
    TestSettings* m_settings = nullptr;
    std::string m_iniPath;
    double m_ratedVoltage = 220, m_ratedPowerKw = 35, m_reactiveCurrent = 10,
           m_dropVoltage = DefaultDropVoltage(220);
    // Whether the threshold's edit still shows the default of the rated voltage's edit (nobody typed one).
    bool m_dropFollowsRated = true;
    unsigned m_autoStopSeconds = 59;
    std::string m_dataDirPath;
    int m_elementCount = 6;
    std::array<unsigned char, 7> m_installed{};
    WiringKinds m_wiring{};
    std::array<float, 7> m_elementValue{};
    std::map<int, float> m_elementMap;
    unsigned char m_mixedElementsAllowed = 0;
    std::function<int(const std::vector<int>&)> m_sendWiring;
    ThreePhaseGroups m_groups;

    QRadioButton* m_online = nullptr;
    QRadioButton* m_offline = nullptr;
    QPushButton* m_loadFiles = nullptr;
    std::array<QPushButton*, 7> m_elementButtons{};
    QLineEdit* m_edits[5] = {};
    QComboBox* m_dcChannel = nullptr;
    QLineEdit* m_folder = nullptr;
    CWireType* m_wiringDialog = nullptr;
};

} // namespace lvrt
