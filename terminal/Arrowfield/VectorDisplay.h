#pragma once

// The vector display: one or two phasor graphs stacked in the host's pane, one per vector entry of the
// settings, each showing one wiring group. OnData and OnFrame run on the device's acquisition thread and
// only take the update (at most one a second: the device's shared frame itself when it fits this
// display's own element and group counts, else copies bounded by them) and post a redraw;
// everything else runs on the user-interface thread. The frame lock guards the copies, the graphs' data
// and setting changes.

#include "base/records/QwInfoWrapper.h"
#include "terminal/Arrowfield/ConfigDlg.h"
#include "terminal/Arrowfield/VectorConfig.h"
#include "terminal/Arrowfield/VectorDataFilter.h"
#include "terminal/CmdManager.h"
#include "terminal/MenuNode.h"
#include "terminal/StrResManager.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/items/FrameCopy.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CVectorDlg final : public QWidget {
public:
    // Change codes of a setting or record change (message 1129).
    enum Change : int {
        kNone = 0,
        kObject = 1,
        kNumeric = 2,
        kUMag = 3,
        kIMag = 4,
        kUScale = 5,
        kIScale = 6,
        kFormat = 7,
        kBothMag = 9
    };
    static constexpr std::uint32_t kRedrawInterval = 1000; // milliseconds
    static constexpr int kFrameTimer = 262;

    CVectorDlg(int id, const DisplayHostTable* host, const QwInfo* record);
    ~CVectorDlg() override;

    int ShowDisplay(const QwInfo* record);
    int HideDisplay();
    int TakeFrame(const QW_DATA_HDR* header, const QW_DATA_EX* extended);
    int TakeFrame(const Utility::SmartPtr<QwLiveFrame>& frame);
    // Whether the records of the latest update are the device's frame itself (for the module's tests).
    bool FrameShared();
    int DispatchKey(int key);
    void ApplyChange(const void* data, int code);
    int Command(int code, void* data, std::uint32_t* size);

    // The redraw (message 1125), run on the user-interface thread; 1 when dropped.
    int Redraw();
    int OnSettingChanged(int change);
    int NotifySetting(std::uint32_t setting);

    // The configuration dialogs (messages 1126 to 1128): open the dialog of a kind beside the soft key of
    // the menu row (1 open, 2 a kind without a dialog), the back key inside the open one, close it.
    int OpenConfigDialog(int kind, int index);
    int BackInConfigDialog();
    int CloseConfigDialog();
    CConfigDlg* OpenDialog() const { return m_dialog.data(); }
    // Sees every change code the display handles (for the module's tests).
    void SetChangeObserver(std::function<void(int)> observer) { m_changeObserver = std::move(observer); }

    // For the module's tests.
    CVectorGraph* Graph(int i) { return m_graphs[static_cast<std::size_t>(i)].data(); }
    CVectorConfig& Settings() { return m_settings; }
    CVectorDataFilter& Filter() { return *m_filter; }
    CMenuRoot* CurrentMenu() { return m_currentMenu; }
    CMenuRoot* ItemMenu() { return m_itemMenu.get(); }
    CMenuRoot* FormatMenu() { return m_formatMenu.get(); }
    const FrameCounts& Counts() const { return m_counts; }
    void SetClock(std::function<std::uint32_t()> clock) { m_clock = std::move(clock); }
    void SetFrameWanted() { m_frameWanted = true; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void registerCommands();
    void buildMenus();
    void windowInit();
    void post(std::function<void()> work);
    void postRedraw();
    void moveToRecord(const QwInfo* record);

    DisplayHostTable m_table;
    DisplayHostEntries m_host;
    TakenFrame m_taken; // the latest update's header and extended records, shared or copied
    QW_DATA m_samples;  // stays empty: the vector display reads no samples
    CQwInfoWrapper m_record;
    std::array<QPointer<CVectorGraph>, 2> m_graphs;
    std::unique_ptr<CVectorDataFilter> m_filter;
    std::atomic<bool> m_drawing{false};
    std::recursive_mutex m_frameLock;
    CVectorConfig m_settings;
    CVectorConfig m_defaults;
    std::atomic<bool> m_frameWanted{true};
    std::atomic<bool> m_visible{false};
    CQwCmdManager m_commands;
    std::shared_ptr<CMenuRoot> m_itemMenu;
    std::shared_ptr<CMenuRoot> m_formatMenu;
    CMenuRoot* m_currentMenu = nullptr;
    std::shared_ptr<CStrResManager> m_texts;
    std::uint32_t m_lastRedraw = 0;
    bool m_redrawnOnce = false;
    FrameCounts m_counts; // this display's own, from its record
    bool m_windowMade = false;
    int m_timer = 0;
    std::function<std::uint32_t()> m_clock;
    QPointer<CConfigDlg> m_dialog; // the open configuration dialog, a child of this window
    std::function<void(int)> m_changeObserver;
};

class CVectorSubDisplayImpl final : public IQwSubDisplay {
public:
    CVectorSubDisplayImpl(int id, const DisplayHostTable* host, const QwInfo* record);
    ~CVectorSubDisplayImpl() override;

    int Show(const QwInfo* record) override;
    int OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended) override;
    int OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override;
    int Hide() override;
    int OnKey(int key) override;
    void OnChange(int code, const void* data) override;
    int OnEvent(int source, int code, void* data, std::uint32_t* size) override;
    int SetRecord(const QwInfo* record) override;
    void Release() override { delete this; }

    CVectorDlg* Dialog() { return m_dialog; }

private:
    CVectorDlg* m_dialog; // owned; a QWidget, parented to the host's window once shown
    QPointer<CVectorDlg> m_guard;
};
