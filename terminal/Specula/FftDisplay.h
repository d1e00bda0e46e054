#pragma once

// The FFT display: one, two or four spectrum graphs in the host's pane (the settings' format), each drawing
// the lines of the display range of every shown trace placed in it, each in its trace's colour, named by
// its label and source ("FFT1 U1"), over the trace's full-scale range (logarithmic on that scale). OnData
// runs on the device's acquisition thread: it takes an update only while the display shows, at most one
// every 500 ms, only of the kind the points option asks for (128 for 10000 lines, 129 for 100000), copies
// its spectra into the frame buffer and posts the redraw; the window thread takes the frame, checks the
// trigger and draws. The settings are the host's store's (section "Specula"), saved after every change.
//
// Settings reach the display as change notices (a code and a trace, posted to the window thread): the
// host's settings channel (OnEvent) writes a setting with 256 + n and then asks for change n with command
// 281; the module's own dialogs post their change codes the same way. Changes of the trace placement are
// coalesced: the graphs are rebuilt once, 400 ms after the last such notice. The defaults store (host
// entry 10) is read at creation and again by SetRecord, which takes its settings as the current ones.

#include "base/records/QwInfoWrapper.h"
#include "terminal/Binstack/HarmNumChart.h"
#include "terminal/CmdManager.h"
#include "terminal/DelayTask.h"
#include "terminal/LogCursorWnd.h"
#include "terminal/MenuNode.h"
#include "terminal/Specula/FftConfigDlg.h"
#include "terminal/Specula/FftConfiger.h"
#include "terminal/Specula/InputBuff.h"
#include "terminal/StrResManager.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/glgraph/WaveGraphGL.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What request 2 carries for the FFT display: 1 for 100000 points, and the window (1 rectangular, 2
// Hanning, 3 Hamming, 4 Blackman, 5 flat top).
struct FftModeData {
    std::int32_t points = 0;
    std::int32_t window = 1;
};

// Where the cursor read-out stands in the graph area of a format (0 one graph, 1 two, 2 four): the right
// fifth, or left of a chart that lists the last graph's largest lines; below the upper third of an area
// 500 pixels high or more.
QRect FftCursorRect(int format, const QRect& area, bool chart);

class CFftDisplayDlg final : public DelayTaskBase<QWidget> {
public:
    static constexpr std::uint32_t kFrameInterval = 500; // milliseconds between accepted frames
    static constexpr std::uint32_t kRebuildDelay = 400;  // milliseconds after the last placement change
    static constexpr std::uint32_t kTraces = 4;
    static constexpr int kChartWidth = 210;
    static constexpr std::int32_t kModeKind = 1;
    static constexpr int kApplyCommand = 281;

    CFftDisplayDlg(const DisplayHostTable* host, const QwInfo* record);
    ~CFftDisplayDlg() override;

    int ShowDisplay(const QwInfo* record);
    int HideDisplay();
    // Acquisition thread: 0 when the update was taken.
    int TakeFrame(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended);
    // Window thread: takes the waiting frame and draws it; 1 when the window is missing or hidden.
    int Redraw();
    // The settings changed (format, traces, range, scale): graphs rebuilt, settings saved.
    void ApplySettings();
    // The host's settings channel: the command of that code with the caller's block (0 without one).
    int Command(int code, void* data, std::uint32_t* size);
    // Posts change notice (code, trace) to the window thread; 0 while the window is not made.
    int PostChange(int code, int trace);
    // A change of the measurement record: a placement or range change of the record rebuilds the traces.
    void OnRecordChange(int code, const void* data);
    // The defaults store's settings become the current ones (SetRecord).
    void TakeDefaults(const QwInfo* record);
    // Request 2 with the points and window: always when forced, else only when they changed since the
    // last one sent; never while hidden. 1 when sent.
    int SendModeState(bool forced);

    // The terminal keys: an open dialog first, then the menu on show; keys 23, 24 and 61 show the item,
    // format and cursor menus, 240 clears the soft keys and shows the item menu, 241 leaves the menus.
    int DispatchKey(int key);
    // Opens a configuration dialog beside a soft key (a dialog of another kind or trace goes first).
    int OpenConfigDialog(int kind, int softKey, int trace);
    void CloseConfigDialog();
    // A dialog changed a setting: code as the dialogs post it, trace the trace or cursor (-1 none).
    void OnSettingChanged(int code, int trace);
    CCfgDlgBase* OpenDialog() const { return m_dialog.data(); }
    CMenuRoot* Menu(int i) { return m_menus[static_cast<std::size_t>(i)].get(); }
    CMenuRoot* CurrentMenu() { return m_currentMenu; }
    const CCfgDlgFactory& Factory() const { return m_factory; }

    // For the module's tests.
    CFftConfiger& Settings() { return *m_settings; }
    CFftConfiger& Defaults() { return *m_defaults; }
    // How often the graphs were rebuilt by a change notice or its deferred task.
    int RebuildCount() const { return m_rebuilds; }
    CInputBuff& Buffer() { return m_buffer; }
    glgraph::CWaveGraphGL* Graph(int i) { return m_graphs[static_cast<std::size_t>(i)].data(); }
    // The table of a graph's ten largest lines (frequency in hertz and value); null while its chart is off.
    CHarmNumChart* Chart(int i) { return m_charts[static_cast<std::size_t>(i)].data(); }
    // The first trace each graph draws (-1 none), every trace it draws (in trace order) and the ten largest
    // lines of its first trace's last frame.
    int GraphTrace(int i) const
    {
        const std::vector<int>& t = m_graphTraces[static_cast<std::size_t>(i)];
        return t.empty() ? -1 : t.front();
    }
    const std::vector<int>& GraphTraces(int i) const { return m_graphTraces[static_cast<std::size_t>(i)]; }
    // The read-out of cursors C1 (A) and C2 (B); made with the graphs, shown while the cursors are on.
    CLogCursorWnd* CursorWnd() { return m_cursorWnd.data(); }
    // The wave that draws a trace (null while no shown graph draws it).
    glgraph::CWaveSingleGraphGL* WaveOfTrace(int trace);
    // A graph without its chart finds them only when asked.
    const TenLines& Peaks(int i) const;
    void SetClock(std::function<std::uint32_t()> clock) { m_clock = std::move(clock); }
    void SetRedrawObserver(std::function<void()> observer) { m_redrawObserver = std::move(observer); }
    void SetRebuildObserver(std::function<void()> observer) { m_rebuildObserver = std::move(observer); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void postRedraw();
    void layoutGraphs();
    void configureGraph(int g);
    // Links the read-out to the waves of the traces its cursors follow, places and shows or hides it.
    void updateCursors();
    void buildMenus();
    void registerCommands();
    void rebuild();
    void scheduleRebuild();
    void updateAxes();
    void clearTraceData();

    DisplayHostTable m_table;
    CQwInfoWrapper m_record;
    std::unique_ptr<CFftConfiger> m_settings;
    std::unique_ptr<CFftConfiger> m_defaults;
    CQwCmdManager m_commands;
    FftModeData m_mode;
    bool m_modeSent = false;
    int m_rebuilds = 0;
    CInputBuff m_buffer;
    std::array<QPointer<glgraph::CWaveGraphGL>, 4> m_graphs;
    std::array<QPointer<CHarmNumChart>, 4> m_charts;
    QPointer<CLogCursorWnd> m_cursorWnd;
    std::array<std::vector<int>, 4> m_graphTraces;
    mutable std::array<TenLines, 4> m_peaks{};
    mutable std::array<bool, 4> m_peaksFound{};
    std::atomic<bool> m_visible{false};
    std::atomic<bool> m_frameTaken{false};
    std::atomic<std::uint32_t> m_lastFrame{0};
    std::atomic<std::int32_t> m_points{0}; // the points option, as the acquisition thread reads it
    bool m_windowMade = false;
    std::function<std::uint32_t()> m_clock;
    std::function<void()> m_redrawObserver;
    std::function<void()> m_rebuildObserver;
    std::unique_ptr<CStrResManager> m_texts;
    std::array<std::unique_ptr<CMenuRoot>, 3> m_menus;
    CMenuRoot* m_currentMenu = nullptr;
    CCfgDlgFactory m_factory;
    QPointer<CCfgDlgBase> m_dialog;
};

class CFftSubDisplayImpl final : public IQwSubDisplay {
public:
    CFftSubDisplayImpl(const DisplayHostTable* host, const QwInfo* record);
    ~CFftSubDisplayImpl() override;

    int Show(const QwInfo* record) override;
    int OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended) override;
    int Hide() override;
    int OnKey(int key) override;
    void OnChange(int code, const void* data) override;
    int OnEvent(int source, int code, void* data, std::uint32_t* size) override;
    int SetRecord(const QwInfo* record) override;
    void Release() override { delete this; }

    CFftDisplayDlg* Dialog() { return m_dialog; }

private:
    CFftDisplayDlg* m_dialog;
    QPointer<CFftDisplayDlg> m_guard;
};
