#pragma once

// The histogram display: one to three bar graphs stacked in the host's pane, one per trace of the
// settings, each drawing the per-order values of its item between the start and the end order, with the
// list of its ten largest values beside it when the trace's list is on. OnData runs on the device's
// acquisition thread and only copies the update (at most one every 500 ms, none while hidden or while a
// redraw runs) and posts a redraw; everything else runs on the user-interface thread. The frame lock
// guards the copies.
//
// Everything a key, a setting or a frame acts on is this display's own: its menu page, its open dialog,
// its element and group counts. Two displays in one process never share them.

#include "base/records/QwInfoWrapper.h"
#include "terminal/Binstack/HarmNumChart.h"
#include "terminal/Binstack/HistogramSettings.h"
#include "terminal/CmdManager.h"
#include "terminal/LogCursorWnd.h"
#include "terminal/StrResManager.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/glgraph/WaveGraphGL.h"
#include "terminal/items/FrameCopy.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/Binstack/HistoConfigDlg.h"

class CHistogramDlg final : public QWidget {
public:
    static constexpr std::uint32_t kFrameInterval = 500; // milliseconds between accepted frames
    static constexpr int kListWidth = 210;
    // Setting numbers of a change (message 1129).
    enum Setting : int {
        kNone = 0,
        kCurrent = 1,
        kFunction = 2,
        kElement = 3,
        kFormat = 4,
        kStart = 5,
        kEnd = 6,
        kShowCursor = 7,
        kBarC1 = 8,
        kBarC2 = 9,
        kList = 10,
        kScale = 11
    };

    CHistogramDlg(int id, const DisplayHostTable* host, const QwInfo* record);
    ~CHistogramDlg() override;

    int ShowDisplay(const QwInfo* record);
    int HideDisplay();
    int TakeFrame(const QW_DATA_HDR* header, const QW_DATA_EX* extended);
    int DispatchKey(int key);
    void ApplyChange(const void* data, int code);
    int Command(int code, void* data, std::uint32_t* size);
    int ResetToDefaults();

    // The redraw (message 1125); 1 when the window is missing or hidden.
    int Redraw();
    // A setting changed (message 1129).
    int OnSettingChanged(int setting, int trace);
    // Posts a setting change to the window; 0 without a window.
    int PostSetting(int setting, int trace);

    // The configuration dialogs (messages 1126 to 1128).
    int OpenConfigDialog(int kind, int index);
    int BackInConfigDialog();
    int CloseConfigDialog();
    CHistoConfigDlg* OpenDialog() const { return m_dialog.data(); }

    // The soft-key menu.
    int ShowMenuPage(int id, int max);
    std::string LabelValue(int pageIndex, int row);
    const std::vector<int>& PageRows() const { return m_page; }
    std::string TextByName(const char* name);

    // For the module's tests.
    glgraph::CWaveGraphGL* Graph(int i) { return m_graphs[static_cast<std::size_t>(i)].data(); }
    CHarmNumChart* Chart(int i) { return m_charts[static_cast<std::size_t>(i)].data(); }
    // The bar cursors' read-out of a trace's graph; null while the cursors are off.
    CLogCursorWnd* CursorWnd(int i) { return m_cursorWnds[static_cast<std::size_t>(i)].data(); }
    HistogramSettings& Settings() { return m_settings; }
    HistogramSettings& Defaults() { return m_defaults; }
    const FrameCounts& Counts() const { return m_counts; }
    const QwInfo* Record() const { return m_record.record(); }
    void SetClock(std::function<std::uint32_t()> clock) { m_clock = std::move(clock); }
    void SetRedrawObserver(std::function<void()> observer) { m_redrawObserver = std::move(observer); }
    int BandHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void registerCommands();
    void post(std::function<void()> work);
    void postRedraw();
    void moveToRecord(const QwInfo* record);
    void loadSettings();
    void createGraphs();
    void createCharts();
    void recreateChart(int t);
    void layoutBands();
    void showBarCursors();
    // Destroys the read-outs of traces from..2.
    void destroyBarCursors(int from);
    // The read-out of a band: right in its graph, left of a list laid over the graph.
    QRect cursorRect(int band) const;
    void configureTrace(int i, bool withLog);
    void refreshLabel(int row);
    void localise();
    int rowHandler(int row, int pageIndex);

    DisplayHostTable m_table;
    DisplayHostEntries m_host;
    int m_mode;
    TakenFrame m_taken;
    bool m_haveFrame = false;
    CQwInfoWrapper m_record;
    FrameCounts m_counts;
    std::array<QPointer<glgraph::CWaveGraphGL>, 3> m_graphs;
    std::array<QPointer<CHarmNumChart>, 3> m_charts;
    std::array<QPointer<CLogCursorWnd>, 3> m_cursorWnds;
    std::atomic<bool> m_drawing{false};
    std::atomic<bool> m_visible{false};
    std::atomic<std::uint32_t> m_lastFrame{0};
    std::atomic<bool> m_frameTaken{false};
    std::recursive_mutex m_frameLock;
    HistogramSettings m_settings;
    HistogramSettings m_defaults;
    CQwCmdManager m_commands;
    std::unique_ptr<CStrResManager> m_texts;
    std::vector<std::string> m_labels; // the rows' labels, localised
    std::vector<int> m_page;           // row ids on the soft keys, in page order
    bool m_windowMade = false;
    std::function<std::uint32_t()> m_clock;
    std::function<void()> m_redrawObserver;
    QPointer<CHistoConfigDlg> m_dialog;
};

class CHistogramSubDisplayImpl final : public IQwSubDisplay {
public:
    CHistogramSubDisplayImpl(int id, const DisplayHostTable* host, const QwInfo* record);
    ~CHistogramSubDisplayImpl() override;

    int Show(const QwInfo* record) override;
    int OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended) override;
    int Hide() override;
    int OnKey(int key) override;
    void OnChange(int code, const void* data) override;
    int OnEvent(int source, int code, void* data, std::uint32_t* size) override;
    int SetRecord(const QwInfo* record) override;
    void Release() override { delete this; }

    CHistogramDlg* Dialog() { return m_dialog; }

private:
    CHistogramDlg* m_dialog;
    QPointer<CHistogramDlg> m_guard;
};
