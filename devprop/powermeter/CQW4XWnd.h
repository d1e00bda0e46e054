#pragma once

// The property window of the power meters (QW41, QW41H, QW43, QW45, QW46, QW46H): the meter's measuring
// settings in collapsible sections, its ranges stepped, picked from the panel's range menus or restricted
// in the range configuration dialog, the meter's own storage and integration, and the connection. Every
// value shown is the meter's answer: each change is read back at once.
//
// Threads: device events arrive on the device's threads and are only posted to the window (the base's
// holder keeps the subscriptions of the shown device alone). The read-back after an option click runs as
// one short job on the window's pool and is applied on the user-interface thread; the window waits for
// its jobs before it lets a device go.

#include "devprop/RangeMenus.h"
#include "devprop/analyser/AnalyserWindow.h"
#include "devprop/powermeter/Qw4XModels.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class IPMDevController;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace devprop {

class CConfigeration;

class CQW4XWnd : public AnalyserWindow {
public:
    // The refresh timer's period.
    static constexpr int kRefreshMs = 10000;
    // The period of the storage start's failure flash.
    static constexpr int kStorageFlashMs = 400;

    CQW4XWnd(QWidget* panel, RangeMenus& ranges);
    ~CQW4XWnd() override;

    void AttachDevice(IDevice* device);
    // Waits for the read-back jobs, then lets the device go.
    void ClearDevice();

    IPMDevController* PowerMeter() const { return m_pm; }
    CConfigeration& Configuration() { return *m_config; }
    int CrestFactor() const { return m_crest; }
    bool IsCollapsed(const QString& toggle) const;
    int SectionHeight(const QString& toggle) const;
    // The read-back jobs still running.
    void WaitForJobs() { m_pool.waitForDone(); }

    // What the window does on a notification of the named control: a click (buttons, options, toggles),
    // a choice in a list (position), an edit's change or its end.
    void OnClick(const QString& name);
    void OnItemSelect(const QString& name, int position);
    void OnTextChanged(const QString& name);
    void OnEditFinished(const QString& name);

    // IpOwner: while a controller is held, applies the dialog's block and renames the device.
    void ApplyConnectParams(const std::wstring& address, CDevIPAddress* dialog) override;

protected:
    void OnConnectionReport(bool connected) override;
    bool UsesAnalyserController() const override { return false; }

private:
    enum class RowKind { Option, Combo, Edit };
    struct HandlerRow {
        const char* name;
        RowKind kind;
        void (CQW4XWnd::*run)(int arg, int position);
        int arg;
    };
    static const std::vector<HandlerRow>& Handlers();

    struct Section {
        QString toggle, outer, inner, parent;
        int expanded; // the height, or for a sub-section the amount its parent changes by
    };

    void Build();
    QWidget* AddSection(QVBoxLayout* into, const Section& section, const QString& title, QWidget* content);

    // Messages of the window (full refresh, reset, enable, integration state).
    void FullRefresh();
    void ResetDisconnected();
    void ApplyEnableRules(bool enable, bool keep);
    void IntegrationLock(bool enable);
    void SetSectionCollapsed(const QString& toggle, bool collapsed);
    void ExpandAll();
    void CollapseSubSections();
    void OnRefreshTimer();

    // Shows of the full refresh.
    void ShowInputMode();
    void ShowRangesAndAuto();
    void ShowGeneralSettings();
    void ShowHarmonicStorageCrest();
    void ShowStorageState();
    // The storage buttons while the meter stores: 存储中, only 停止 enabled.
    void ShowStoring();
    void ShowIntegrationState(int state);
    void ShowRate(int milliseconds, bool clearOther);

    // Handlers of the table.
    void OnInputMode(int value, int);
    void OnMaxHold(int value, int);
    void OnAveragingState(int value, int);
    void OnFrequencyFilter(int value, int);
    void OnScalingState(int value, int);
    void OnCrestFactor(int value, int);
    void OnWiring(int, int position);
    void OnSynchronize(int, int position);
    void OnMath(int, int position);
    void OnAveragingType(int, int position);
    void OnAveragingCount(int, int position);
    void OnLineFilter(int, int position);
    void OnRate(int, int position);
    void OnMaxOrder(int, int position);
    void OnPllSource(int, int position);
    void OnThd(int, int position);
    void OnParamSave(int, int);
    void OnStartStorage(int, int);
    void OnStopStorage(int, int);
    void OnStorageSet(int, int);
    void OnStorageReset(int, int);
    void OnVoltageAuto(int, int);
    void OnExtSensor(int, int);
    void OnCurrentAuto(int, int);
    void OnVoltageStep(int step, int);
    void OnCurrentStep(int step, int);
    void OnShowConfig(int, int);
    void OnToggleSection(int, int);
    void OnScalingEdit(int, int) {} // the edits have their own notifications

    // Ranges.
    const std::vector<RangeEntry>* VoltageTable();
    const std::vector<RangeEntry>* CurrentTable(bool external);
    void SetVoltageRange(double volts);
    void SetCurrentRange(double value, bool external);
    void ShowVoltageRead();
    void ShowCurrentRead();
    void ShowCurrentReadWithRatio();
    void ShowVoltageAuto();
    void ShowCurrentAuto();
    void SetCheck(const char* name, bool checked);
    void SetRangeButtons(bool voltage, bool enable);
    void OpenRangeMenu(bool voltage);

    // Integration and connection.
    void OnIntegrateCommand(int command);
    void OnIntegrationSettings();
    void OnConnectionSettings();

    // An option group's read-back as a job: get runs on the pool, show on the user-interface thread.
    void ReadBackOption(std::function<int(IPMDevController*, int&)> get, std::function<void(int)> show);
    void SelectOption(std::initializer_list<const char*> names, int value);
    void SelectList(const char* name, int position);
    QWidget* Control(const QString& name) const;
    template <class T> T* Find(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }
    void SetText(const char* name, const QString& text);
    void Enable(const char* name, bool enable);
    bool Connected() const { return Device() && Device()->IsConnected(); }
    const Qw4XModel* Model() const;

    RangeMenus& m_ranges;
    std::unique_ptr<CConfigeration> m_config;
    IPMDevController* m_pm = nullptr;
    int m_crest = 3;
    bool m_external = false;
    double m_voltage = 0, m_current = 0, m_sensor = 0;
    bool m_currentAuto = false;
    std::map<QString, bool> m_checks; // the shown state of "vauto", "extsensor", "cauto"
    std::optional<bool> m_voltagePending, m_currentPending;
    int m_height4 = 700, m_height5 = 218;
    std::map<QString, bool> m_collapsed;
    std::vector<Section> m_sections;
    int m_storageTicks = 0;
    QTimer m_refresh;
    QTimer m_storageFlash;
    // Scaling edits the user is typing into: their text is not replaced until the edit is finished.
    std::map<QString, bool> m_editing;
    QThreadPool m_pool;
};

} // namespace devprop
