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

// The module's settings: n read with command n, written with 256 + n; the module takes a written setting
// when it is applied (command 281 with {n, trace or -1}).
class CFftCfgInvoker final : public views::CCfgInvokerBase {
public:
    enum Setting : int {
        kShown = 3,
        kGraph = 4,
        kSource = 5,
        kLabel = 6,
        kZoom = 7,
        kChart = 8,
        kFormat = 9,
        kPoints = 10,
        kWindow = 11,
        kRange = 12,
        kVerticalScale = 13,
        kTriggerMode = 14,
        kTriggerSource = 15,
        kTriggerSlope = 16,
        kTriggerLevel = 17,
        kInterpolation = 18,
        kGraticule = 19,
        kScaleValue = 20,
        kSpectrumType = 21,
    };
    static constexpr std::uint32_t kWrite = 256;
    static constexpr std::uint32_t kApply = 281;

    int GetFormat() { return GetInt(kFormat); }
    void SetFormat(int format) { Write(kFormat, format); }
    int GetPoints() { return GetInt(kPoints); }
    void SetPoints(int option) { Write(kPoints, option); }
    // A setting of one int, written and applied.
    void Write(int setting, int value)
    {
        SetInt(kWrite + static_cast<std::uint32_t>(setting), value);
        Apply(setting);
    }
    // A trace's int setting; 0 when the module does not answer.
    int GetOfTrace(int setting, int trace)
    {
        int value = 0;
        return GetIndexed(static_cast<std::uint32_t>(setting), trace, value) ? value : 0;
    }
    void WriteOfTrace(int setting, int trace, int value)
    {
        SetPair(kWrite + static_cast<std::uint32_t>(setting), trace, value);
        Apply(setting, trace);
    }
    void Apply(int setting, int trace = -1) { SetPair(kApply, setting, trace); }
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
