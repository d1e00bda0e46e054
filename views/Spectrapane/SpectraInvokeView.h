#pragma once

// The FFT view's implementation pane: it hosts the FFT display module (Specula) through the display-module
// host base, starts and stops the device's FFT reading (view mode 11) and writes the module's settings from
// the ribbon: the graph format (单屏, 双屏, 四分屏) and the FFT points (20K, 200K), which the instrument is
// told as well (20000 or 200000 points), so that its updates carry the lines the module draws.
//
// The ribbon also sets the window, the vertical scale, the display range, the drawing (spectrum type, fill,
// graticule, scale values) and the trigger (its group, 10503, stays hidden: the instrument's hardware
// trigger is set on the instrument); the control pane sets each trace's shown flag, label, source, position
// and zoom. Each write is followed by the module's apply command, so that the display takes it. Point
// counts go to the instrument on a worker thread of the view's own (FFT_Set).
//
// Sources: with the instrument connected the source lists name only the items of its installed elements
// (then speed, torque and the groups' ΣP and ΣQ), and list positions are mapped to the module's source
// indices; the trigger-source list likewise lists U and I of the installed elements and "ExtClk", mapped to
// the module's numbering (2e and 2e + 1 for element e, -1 for the trigger input) both ways.
//
// Device events: SetSource attaches the view's live run to the device, which brings "connected" (7) and
// "disconnected" (8) to this pane's window thread. The subscriptions end with the view (LeaveDevice), so
// that no callback reaches a view that has gone.

#include "views/Spectrapane/FftSet.h"
#include "views/host/CfgInvokerBase.h"
#include "views/host/LiveInvokeView.h"

#include <array>
#include <string>
#include <vector>

class IDevice;
class IBase;
namespace device {
class IDevController;
}

namespace spectrapane {

class CFFTControlView;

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

class CSpectraInvokeView final : public views::LiveInvokeView {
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
    static constexpr int kTraceList = 120; // the trace controls, handled though not in the layout
    static constexpr int kTraceShown = 121;
    static constexpr int kTraceGraph = 122;
    static constexpr int kTraceSource = 123;
    static constexpr int kTraceLabel = 124;
    static constexpr int kWindow = 127;
    static constexpr int kVerticalScale = 128;
    static constexpr int kRangeStart = 129;
    static constexpr int kRangeEnd = 130;
    static constexpr int kFill = 131;
    static constexpr int kGraticule = 132;
    static constexpr int kSpectrumType = 133;
    static constexpr int kScaleValue = 134;
    static constexpr int kTriggerMode = 135;
    static constexpr int kTriggerSource = 136;
    static constexpr int kTriggerSlope = 137;
    static constexpr int kTriggerLevel = 138;
    static constexpr int kTraceZoom = 139;
    static constexpr int kTriggerGroup = 10503;
    static constexpr int kMaxElements = 7;

    // One entry of a source list: its name and the module's source index (or trigger source code).
    struct SourceEntry {
        std::string name;
        int index;
    };

    CSpectraInvokeView();
    ~CSpectraInvokeView() override;

    int Attach(const void* hostTable, QwInfo* info) override;
    void SetSource(void* source) override;
    void SetControlPane(QWidget* control) override;

    // The source list of the pane and ribbon: every index of the record's elements and groups, or with the
    // instrument connected those of its installed elements and the rest.
    std::vector<SourceEntry> SourceList();
    // The list position of a module source index (-1 when it is not listed).
    int SourcePositionOf(int index);
    // The trigger-source list: U and I of each (installed) element, then "ExtClk" (-1).
    std::vector<SourceEntry> TriggerSourceList();
    int TriggerPositionOf(int code);
    // The graphs of the module's format: 1, 2 or 4.
    int GraphCount();
    std::string TraceLabel(int trace);
    // Control-pane changes: each writes the module's setting and applies it. A source is a list position.
    void ChangeTrace(int trace, int setting, int value);
    void ChangeLabel(int trace, const std::string& label);
    // False when the module refused the zoom.
    bool ChangeZoom(int trace, double zoom);
    CFFTControlView* ControlPane() const { return m_ctrl; }
    bool Connected() const { return m_connected; }
    int CurrentTrace() const { return m_currentTrace; }
    FFT_Set& PointSender() { return m_fftSet; }

    void StartMeasure();
    void OnConnection(bool connected);
    // The points option (0 20K, 1 200K): the module's, and the instrument's point count.
    void ChoosePoints(int option);
    // Tells the instrument the module's points option when it differs from what the instrument was last
    // told or last answered: the module's own points dialog changes the option without the ribbon.
    void SyncPoints();

    CFftCfgInvoker& Invoker() { return m_invoker; }

    void FillRibbonList(int id, QAction* control) override;
    void UpdateRibbonControl(shell::CommandUpdate* update, QAction* control) override;
    void OnRibbonCommand(int id, QAction* control) override;

private:
    void sendPoints(int option);
    void refreshInstalled();
    void refillPane();
    bool isInstalled(int element) const;

    CFftCfgInvoker m_invoker;
    device::IDevController* m_controller = nullptr;
    bool m_connected = false;
    int m_instrumentPoints = -1; // the option the instrument computes; -1 not known
    int m_currentTrace = 0;
    int m_sourcePosition = -1; // the list position last chosen in 123
    std::array<unsigned char, kMaxElements> m_installed{1, 1, 1, 1, 1, 1, 1};
    std::vector<int> m_sourceMap; // list position -> source index
    CFFTControlView* m_ctrl = nullptr;
    FFT_Set m_fftSet;
};

} // namespace spectrapane
