#pragma once

// The histogram view's implementation pane: it hosts the histogram display module (Binstack) through the
// display-module host base, starts and stops the device's histogram reading (view mode 8), and writes the
// module's settings from the ribbon (start and end harmonic order) and from the control pane (each trace's
// function and element, the number of traces shown).
//
// Device events: SetSource attaches the view's live run to the device, which brings "connected" (7) and
// "disconnected" (8) to this pane's window thread. The subscriptions end with the view (LeaveDevice).
//
// Connecting takes the module's stored order range into the ribbon's lists, so that the next ribbon update
// writes back what the module holds rather than the lists' empty start.

#include "views/host/CfgInvokerBase.h"
#include "views/host/LiveInvokeView.h"

#include <array>
#include <cstdint>
#include <string>

class IDevice;
class IBase;
namespace device {
class IDevController;
}

namespace binpane {

class HistogramCtrlView;

// The module's histogram settings: n read with command n, written with 256 + n, each write followed by the
// apply command 256 with {n, trace or 0}.
class CHistogramCfgInvoker final : public views::CCfgInvokerBase {
public:
    enum Setting : int { kCurrent = 1, kFunction = 2, kElement = 3, kFormat = 4, kStart = 5, kEnd = 6 };
    static constexpr std::uint32_t kWrite = 256;

    int GetCurrent() { return GetInt(kCurrent); }
    void SetCurrent(int trace) { SetInt(kWrite + kCurrent, trace); }
    int GetFunction(int trace);
    void SetFunction(int trace, int code) { SetPair(kWrite + kFunction, trace, code); }
    int GetElement(int trace);
    void SetElement(int trace, int element) { SetPair(kWrite + kElement, trace, element); }
    int GetFormat() { return GetInt(kFormat); }
    void SetFormat(int traces) { SetInt(kWrite + kFormat, traces); }
    int GetStart() { return GetInt(kStart); }
    void SetStart(int order) { SetInt(kWrite + kStart, order); }
    int GetEnd() { return GetInt(kEnd); }
    void SetEnd(int order) { SetInt(kWrite + kEnd, order); }
    void Apply(int setting, int trace = 0) { SetPair(kWrite, setting, trace); }
};

class CHistoInvokeView final : public views::LiveInvokeView {
public:
    static constexpr const wchar_t* kViewName = L"柱状视图";
    static constexpr int kViewMode = 8;
    static constexpr int kMaxElements = 7;
    // Ribbon ids.
    static constexpr int kStart = 7001;
    static constexpr int kStop = 7002;
    static constexpr int kStartOrderList = 100;
    static constexpr int kEndOrderList = 101;
    static constexpr int kOrders = 129; // "0" .. "128"

    CHistoInvokeView();
    ~CHistoInvokeView() override;

    int Attach(const void* hostTable, QwInfo* info) override;
    void Show(QwInfo* info) override;
    void SetSource(void* source) override;
    void SetControlPane(QWidget* control) override;

    void StartMeasure();
    // The connection step (the device reported connected or not), on the window thread.
    void OnConnection(bool connected);

    // Control-pane changes.
    void ShowTraces(int format);
    void ChooseFunction(int trace, int code);
    void ChooseElement(int trace, int element);

    CHistogramCfgInvoker& Invoker() { return m_invoker; }
    bool Connected() const { return m_connected; }
    int DeviceState() const { return m_state; }
    device::IDevController* Controller() const { return m_controller; }
    // The message box texts shown for a refused order, for the tests.
    const QString& LastNotice() const { return m_lastNotice; }
    void SetNoticeShown(bool shown) { m_showNotices = shown; }

    void UpdateRibbonControl(shell::CommandUpdate* update, QAction* control) override;
    void OnRibbonCommand(int id, QAction* control) override;

private:
    void updateOrderList(QAction* control, bool start);
    void commandOrderList(QAction* control, bool start);
    void notice(const QString& text);

    CHistogramCfgInvoker m_invoker;
    device::IDevController* m_controller = nullptr;
    int m_state = 0;
    bool m_connected = false;
    bool m_startPending = false;
    bool m_endPending = false;
    int m_storedStart = -1; // the module's range, taken into the lists at the next ribbon update
    int m_storedEnd = -1;
    HistogramCtrlView* m_ctrl = nullptr;
    QString m_lastNotice;
    bool m_showNotices = true;
};

} // namespace binpane
