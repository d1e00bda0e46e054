#pragma once

// The FFT display: one, two or four spectrum graphs in the host's pane (the settings' format), each drawing
// the lines of the display range of the first shown trace placed in it, in the trace's colour, named by
// its label and source ("FFT1 U1"), over the trace's full-scale range (logarithmic on that scale). OnData
// runs on the device's acquisition thread: it takes an update only while the display shows, at most one
// every 500 ms, only of the kind the points option asks for (128 for 10000 lines, 129 for 100000), copies
// its spectra into the frame buffer and posts the redraw; the window thread takes the frame, checks the
// trigger and draws. The settings are the host's store's (section "Specula"), saved after every change.

#include "base/records/QwInfoWrapper.h"
#include "terminal/Binstack/HarmNumChart.h"
#include "terminal/MenuNode.h"
#include "terminal/Specula/FftConfigDlg.h"
#include "terminal/Specula/FftConfiger.h"
#include "terminal/Specula/InputBuff.h"
#include "terminal/StrResManager.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/glgraph/WaveGraphGL.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CFftDisplayDlg final : public QWidget {
public:
    static constexpr std::uint32_t kFrameInterval = 500; // milliseconds between accepted frames
    static constexpr std::uint32_t kTraces = 4;
    static constexpr int kChartWidth = 210;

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
    CInputBuff& Buffer() { return m_buffer; }
    glgraph::CWaveGraphGL* Graph(int i) { return m_graphs[static_cast<std::size_t>(i)].data(); }
    // The table of a graph's ten largest lines (frequency in hertz and value); null while its chart is off.
    CHarmNumChart* Chart(int i) { return m_charts[static_cast<std::size_t>(i)].data(); }
    // The trace each graph draws (-1 none) and the ten largest lines of its last frame.
    int GraphTrace(int i) const { return m_graphTrace[static_cast<std::size_t>(i)]; }
    // A graph without its chart finds them only when asked.
    const TenLines& Peaks(int i) const;
    void SetClock(std::function<std::uint32_t()> clock) { m_clock = std::move(clock); }
    void SetRedrawObserver(std::function<void()> observer) { m_redrawObserver = std::move(observer); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void postRedraw();
    void layoutGraphs();
    void configureGraph(int g);
    void buildMenus();

    DisplayHostTable m_table;
    CQwInfoWrapper m_record;
    std::unique_ptr<CFftConfiger> m_settings;
    CInputBuff m_buffer;
    std::array<QPointer<glgraph::CWaveGraphGL>, 4> m_graphs;
    std::array<QPointer<CHarmNumChart>, 4> m_charts;
    std::array<int, 4> m_graphTrace{-1, -1, -1, -1};
    mutable std::array<TenLines, 4> m_peaks{};
    mutable std::array<bool, 4> m_peaksFound{};
    std::atomic<bool> m_visible{false};
    std::atomic<bool> m_frameTaken{false};
    std::atomic<std::uint32_t> m_lastFrame{0};
    std::atomic<std::int32_t> m_points{0}; // the points option, as the acquisition thread reads it
    bool m_windowMade = false;
    std::function<std::uint32_t()> m_clock;
    std::function<void()> m_redrawObserver;
    std::unique_ptr<CStrResManager> m_texts;
    std::array<std::unique_ptr<CMenuRoot>, 3> m_menus;
    CMenuRoot* m_currentMenu = nullptr;
    CCfgDlgFactory m_factory;
    QPointer<CCfgDlgBase> m_dialog;
};

class CFftSubDisplayImpl final : public IQwSubDisplay {
public:
    // Settings of the hosting view's channel (OnEvent).
    enum Setting : int { kFormat = 1, kPoints = 2 };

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
