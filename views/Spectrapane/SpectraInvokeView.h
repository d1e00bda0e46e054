#pragma once

// The FFT view's implementation pane: it hosts the FFT display module (Specula) through the display-module
// host base, starts and stops the device's FFT reading (view mode 11) and writes the module's settings from
// the ribbon: the graph format (单屏, 双屏, 四分屏) and the FFT points (20K, 200K), which the instrument is
// told as well (20000 or 200000 points), so that its updates carry the lines the module draws.
//
// Device events: SetSource subscribes to "connected" (7) and "disconnected" (8); the callbacks come on the
// device's threads and only post to this pane, whose window thread does the work. The subscriptions end
// with the view (LeaveDevice), so that no callback reaches a view that has gone.

#include "views/host/CfgInvokerBase.h"
#include "views/host/InvokeViewBase.h"

#include <atomic>
#include <string>

class IDevice;
class IBase;
namespace device {
class IDevController;
}

namespace spectrapane {

// The module's settings: n read with command n, written with 256 + n (taken at once).
class CFftCfgInvoker final : public views::CCfgInvokerBase {
public:
    enum Setting : int { kFormat = 1, kPoints = 2 };
    static constexpr std::uint32_t kWrite = 256;

    int GetFormat() { return GetInt(kFormat); }
    void SetFormat(int format) { SetInt(kWrite + kFormat, format); }
    int GetPoints() { return GetInt(kPoints); }
    void SetPoints(int option) { SetInt(kWrite + kPoints, option); }
};

class CSpectraInvokeView final : public views::CInvokeViewBase {
public:
    static constexpr const wchar_t* kViewName = L"FFT视图";
    static constexpr int kViewMode = 11;
    // Ribbon ids.
    static constexpr int kStart = 7001;
    static constexpr int kStop = 7002;
    static constexpr int kSingle = 7101; // format 0, 1 and 2
    static constexpr int kDual = 7102;
    static constexpr int kQuad = 7103;
    static constexpr int kPoints20K = 7201;
    static constexpr int kPoints200K = 7202;

    CSpectraInvokeView();
    ~CSpectraInvokeView() override;

    int Attach(const void* hostTable, QwInfo* info) override;
    void OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended,
                int headerLength, int sampleLength, int extendedLength) override;
    void SetSource(void* source) override;
    bool IsRunning() const override { return m_running.load(); }
    void StopMeasure() override;
    void LeaveDevice(IBase* view);

    void StartMeasure();
    void StopView();
    void OnConnection(bool connected);
    // The points option (0 20K, 1 200K): the module's, and the instrument's point count.
    void ChoosePoints(int option);
    // Tells the instrument the module's points option when it differs from what the instrument was last
    // told or last answered: the module's own points dialog changes the option without the ribbon.
    void SyncPoints();

    CFftCfgInvoker& Invoker() { return m_invoker; }

    void UpdateRibbonControl(shell::CommandUpdate* update, QAction* control) override;
    void OnRibbonCommand(int id, QAction* control) override;

private:
    void onDeviceEvent(int event);

    CFftCfgInvoker m_invoker;
    IDevice* m_device = nullptr;
    device::IDevController* m_controller = nullptr;
    bool m_connected = false;
    std::atomic<bool> m_running{false};
    QwInfo* m_lastRecord = nullptr;
    int m_instrumentPoints = -1; // the option the instrument computes; -1 not known
};

} // namespace spectrapane
