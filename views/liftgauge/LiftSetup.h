#pragma once

// The lift wizard's measurement page and its two helpers: CMeasureSet (dialog 108, the wizard's fourth
// page) groups the elements into wiring groups with their element buttons and the brackets painted under
// them, chooses the data unit and the update rate, and holds a CChannelSet tab (dialog 10002) per
// installed element; CWireType (116) is the frameless picker of the five wiring pictures.
//
// Threads: the device raises its configuration event (2) on its own thread; the page copies the input
// information there and hands the copy to the user-interface thread, which alone writes the working
// wiring and the compatibility values.

#include "views/liftgauge/core/LiftSettings.h"
#include "views/liftgauge/core/Wiring.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QWizardPage>

#include <array>
#include <memory>
#include <string>
#include <vector>

class IDevice;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace device {
class IDevController;
}

namespace liftgauge {

class CMeasureSet;

// The wiring chooser: five pictures named by their wiring ("1P2W" … "3V3A"), 1P2W, 1P3W, 3P3W on top and
// 3P4W, 3V3A below; a click chooses and closes it with Accepted (the chosen picture too), losing the focus
// closes it with Rejected (a popup).
class CWireType : public QDialog {
public:
    explicit CWireType(QWidget* parent = nullptr);
    void SetSelection(int index) { m_selection = index; }
    int GetSelection() const { return m_selection; }
    int m_x = 0;
    int m_y = 0;
    // Chooses picture index as a click does.
    void Select(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPictures();
    QPixmap Picture(int index, bool chosen) const;

    int m_selection = 0;
    std::array<QPixmap, 5> m_pictures;
    std::array<QPixmap, 5> m_selectedPictures;
    std::array<QToolButton*, 5> m_statics{};
};

// The input settings of one element (dialog 10002) over its CHANNEL_SETTINGS record.
class CChannelSet : public QWidget {
public:
    explicit CChannelSet(QWidget* parent = nullptr);
    // Keeps the record, the device and the element and sets the record's defaults.
    void Init(CHANNEL_SETTINGS* record, IDevice* device, int element);
    void LoadControls();
    int GetRangeList() const;
    void FillCurrentRanges(int list);
    void SetPage(CMeasureSet* page) { m_page = page; }
    CHANNEL_SETTINGS* Record() const { return m_record; }
    int Element() const { return m_element; }

private:
    device::IDevController* Controller() const;
    void TakeEdit(QLineEdit* edit);

    CHANNEL_SETTINGS* m_record = nullptr;
    IDevice* m_device = nullptr;
    int m_element = 0;
    CMeasureSet* m_page = nullptr;
    QComboBox *m_voltage, *m_sensor, *m_current, *m_voltageFreq, *m_currentFreq, *m_voltageLine,
        *m_currentLine, *m_scaling;
    QLineEdit *m_ratio, *m_pt, *m_ct, *m_factor;
};

class CMeasureSet : public QWizardPage {
public:
    explicit CMeasureSet(QWidget* parent = nullptr);
    ~CMeasureSet() override;
    // Binds the page to the settings and the device: 250 ms, every element single, and the device's
    // configuration event.
    void Bind(LIFT_TEST_SETTINGS* settings, IDevice* device, int elementCount);
    void initializePage() override;
    int nextId() const override { return -1; }

    // The "应用到所有通道" copies from the element of the shown tab.
    void ApplyRangesToAll();
    void ApplyFrequencyFiltersToAll();
    void ApplyLineFiltersToAll();
    void ApplyScalingToAll();

    // Element button k + 1: the chooser, then the wiring (or the refusal box).
    void ChooseWiring(int element);
    // The chooser's choice for an element, as after its OK: false (and the box) when it does not fit.
    bool TakeWiring(int element, int pictureIndex);

    const WiringModel& Wiring() const { return m_model; }
    QComboBox* DataUnits() const { return m_dataUnit; }
    QTabWidget* Tabs() const { return m_tabs; }
    CChannelSet* ChannelPage(int element) const { return m_channels[static_cast<std::size_t>(element)]; }
    // The wiring chooser's last opening (tests choose through it).
    CWireType* WireTypeDialog() const { return m_wireType; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OpenOnce();
    void ReadInstalledElements();
    void BuildElementPages();
    void FillDataUnits();
    void ShowTab(int index);
    CChannelSet* ShownChannel() const;
    void CopyToAll(void (*copy)(const CHANNEL_SETTINGS&, CHANNEL_SETTINGS&));
    void OnDeviceInfoChanged();
    void TakeInputInformation(bool mixing, WiringCodes wiring, std::array<float, 7> values);

    LIFT_TEST_SETTINGS* m_settings = nullptr;
    IDevice* m_device = nullptr;
    std::string m_subscription;
    bool m_opened = false;
    WiringModel m_model;
    std::array<float, 7> m_values{};
    std::array<std::uint8_t, 7> m_installed{};
    std::array<QPushButton*, 7> m_buttons{};
    QComboBox* m_dataUnit;
    QComboBox* m_rate;
    QTabWidget* m_tabs;
    std::array<CChannelSet*, 7> m_channels{};
    std::vector<int> m_tabElements; // the element of each tab
    CWireType* m_wireType = nullptr;
    std::shared_ptr<bool> m_alive;
};

} // namespace liftgauge
