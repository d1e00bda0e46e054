#pragma once

// The configuration pane of the standby-power view (form 5301): the appliance's rated data and test mode,
// the method and the two durations, the instrument input. Controls carry their ids as object names. Its
// fields are a MeasureSettings that the panel, the view and the report read. User-interface thread only.

#include "views/gaugepane/core/InstrumentSteps.h"
#include "views/gaugepane/core/MeasureSettings.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QwInfo;

namespace gaugepane {

class MeasureConfigPane final : public QWidget {
public:
    // showPane: what the pane's message 1134 asks of the view (2 after OK, 0 after Cancel).
    MeasureConfigPane(QWidget* parent, const std::wstring& model, int viewMode,
                      std::function<void(int)> showPane);

    void OnInitialUpdate();
    // The device members the view hands over before FillDeviceLists.
    void SetDevice(const TestDevice& device, QwInfo* info)
    {
        m_device = device;
        m_info = info;
    }
    // Fills the channel, switch and range lists once, while the device is connected.
    void FillDeviceLists();

    const MeasureSettings& Settings() const { return m_settings; }
    MeasureSettings& Settings() { return m_settings; }
    int Family() const { return m_settings.family; }
    // The Apply button's enabled state: the pane's "changed" mark.
    bool Changed() const;
    // The handlers of the buttons (OK 5114, Apply 5116, Cancel 5115, Import 5117, Export 5118).
    void OnOk();
    ApplyOutcome OnApply();
    void OnCancel();
    void OnImport();
    void OnExport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* AddEdit(int id);
    QComboBox* AddCombo(int id);
    QWidget* AddSpin(int id, int editId, int low, int high);
    void ReadControls();
    void RefreshControls();
    void SetChanged(bool on);
    void SelectMode();
    void RefillRanges();
    int ChannelNumber() const;
    int ElementRangeTable(int element) const;
    bool CheckEditText(QLineEdit* edit);

    MeasureSettings m_settings;
    CPreConfigFile m_file;
    std::function<void(int)> m_showPane;
    TestDevice m_device;
    QwInfo* m_info = nullptr;
    std::wstring m_model;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QComboBox*> m_combos;
    QPushButton* m_apply = nullptr;
    bool m_checking = false;
};

} // namespace gaugepane
