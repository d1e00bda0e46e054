#pragma once

// The vector view's implementation pane: it hosts the vector display module (Arrowfield) through the
// display-module host base, starts and stops the device's live reading in the vector mode, writes the
// module's settings from the ribbon and the control pane, and refreshes the module's drawing one second
// after a change (one shot, timer 60001).
//
// Device events: SetSource attaches the view's live run to the device, which brings "connected" (7) and
// "disconnected" (8) to the pane's window. The subscriptions and the view's place in the device's display
// list end with the view (LeaveDevice, which the main view calls before it goes and the pane's destruction
// calls again): once it has returned the device neither calls back nor delivers frames to the view.
//
// Threads: OnFrame arrives on the device's acquisition thread and passes only through the live run (a stop
// returns once no frame is being handed on); everything else runs on the user-interface thread.

#include "views/host/CfgInvokerBase.h"
#include "views/host/LiveInvokeView.h"

#include <QBasicTimer>

#include <cstdint>
#include <string>

class IDevice;
class IBase;
namespace device {
class IDevController;
}

namespace phasorpane {

class VectorCtrlView;

// The module's vector settings: setting n is read with command n and written with 256 + n; Apply(n)
// sends 256 with {n, 0} so that the module takes the change into its drawing.
class CVectorCfgInvoker final : public views::CCfgInvokerBase {
public:
    enum Setting : int { kObject = 1, kNumeric = 2, kUScale = 3, kIScale = 4, kFormat = 5, kCurrent = 6 };
    static constexpr std::uint32_t kWrite = 256;

    int GetObject() { return GetInt(kObject); }
    void SetObject(int object) { SetInt(kWrite + kObject, object); }
    // One byte on the channel.
    bool GetNumeric();
    void SetNumeric(bool on);
    float GetUScale() { return GetReal(kUScale); }
    void SetUScale(float scale) { SetReal(kWrite + kUScale, scale); }
    float GetIScale() { return GetReal(kIScale); }
    void SetIScale(float scale) { SetReal(kWrite + kIScale, scale); }
    int GetFormat() { return GetInt(kFormat); }
    void SetFormat(int diagrams) { SetInt(kWrite + kFormat, diagrams); }
    int GetCurrent() { return GetInt(kCurrent); }
    void SetCurrent(int diagram) { SetInt(kWrite + kCurrent, diagram); }
    void Apply(int setting) { SetPair(kWrite, setting, 0); }
};

class CVectorInvokeView final : public views::LiveInvokeView {
public:
    static constexpr const wchar_t* kViewName = L"向量视图";
    static constexpr int kViewMode = 2;
    static constexpr int kRefreshTimer = 60001;
    static constexpr int kRefreshMs = 1000;
    static constexpr int kDeviceEventMessage = 1025;
    // Ribbon ids.
    static constexpr int kStart = 7001;
    static constexpr int kStop = 7002;
    static constexpr int kNumericList = 123;

    CVectorInvokeView();
    ~CVectorInvokeView() override;

    // Base Attach with the record as given; binds the settings, initialises the module (both diagrams on
    // group 0, two diagrams) and reads both diagrams' scalings back into the control pane.
    int Attach(const void* hostTable, QwInfo* info) override;
    void SetSource(void* source) override;
    void SetControlPane(QWidget* control) override;

    void StartMeasure();

    // Control-pane changes (rows 0..2 diagram 0, 3..5 diagram 1).
    void SelectGroupRow(int row);
    void ShowSecondDiagram(bool shown);
    void SetScaling(int row, bool current, float value, bool synchronised);
    // Writes diagram d's scalings into the control pane ("%.2f").
    void ReadBackScaling(int diagram);
    void ArmRefresh();

    CVectorCfgInvoker& Invoker() { return m_invoker; }
    bool RefreshArmed() const { return m_refresh.isActive(); }
    int RememberedNumeric() const { return m_numeric; }

protected:
    void UpdateRibbonControl(shell::CommandUpdate* update, QAction* control) override;
    void OnRibbonCommand(int id, QAction* control) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Address(int diagram);

    CVectorCfgInvoker m_invoker;
    device::IDevController* m_controller = nullptr;
    int m_numeric = -1; // the ribbon's "向量数值" as last shown, -1 before it is known
    VectorCtrlView* m_ctrl = nullptr;
    QBasicTimer m_refresh;
};

} // namespace phasorpane
