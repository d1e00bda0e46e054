#pragma once

// The pane that hosts a terminal display module in a live view (the FFT, vector and histogram views): it
// loads the module library from the program folder's Views/qw/, creates the module's display through the
// export GetInterface, forwards the device's display calls to it, keeps it sized to the pane, and turns
// ribbon commands into calls of its own virtual operations. The derived view names the module and the
// interface id, and adds its ribbon and its settings calls (CCfgInvokerBase, bound by BindSettings).
//
// Lifecycle: made by the view's split frame with no module -> Attach (once, from the device) loads the
// module and creates the display -> Show places and shows it (again whenever the device shows the view)
// -> forwards while the display exists -> destruction hides and releases the display and gives the
// library back. When no display could be made, the pane stays empty and every forward does nothing
// (OnKey answers 2).
//
// Data: the device's shared frame (OnFrame) is the one path of the device's updates; a derived view that
// filters updates overrides OnFrame and forwards what it lets through with ForwardFrame. OnData is only an
// adaptor for callers that hold the three records: it makes a frame of copies and hands it to OnFrame.
//
// Threads: OnFrame (and OnData) arrive on the device's acquisition thread and go straight to the module;
// every other operation runs on the user-interface thread. The pane takes no lock: the display pointer
// is set by Attach before the device delivers any frame and cleared only on destruction (or by
// ReleaseDisplay and RecreateDisplay, whose caller keeps its OnFrame out meanwhile), so a derived view that
// took the device in SetSource removes this view from it before the pane goes.
//
// Styles: the pane puts no style of its own on the module's windows, so the terminal displays' own drawing
// (owner-drawn skinned widgets) shows as the module made it. The main frame's theme style sheet still
// cascades into every view; its rules name the frame's docks, status bar and ribbon, and beyond them only
// the selected items of tree widgets and the selected tab of a tab bar inside the MDI area.

#include "app/sdk/DisplayHostTable.h"
#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "base/records/QwInfo.h"
#include "terminal/TerminalDisplay.h"
#include "views/host/LivePane.h"

#include <atomic>
#include <cstdint>
#include <string>

class QAction;

namespace views {

class CCfgInvokerBase;

class CInvokeViewBase : public LivePane, public IQwDisplay, public IToolbar, public IAnalysis {
public:
    // What Attach hands the module as its record.
    enum class AttachRecord {
        // A copy of the device's record, placed at (0, 0) with the pane's size and window (FFT view).
        PlacedCopy,
        // The device's record as given; the display is placed by Show (vector and histogram views).
        AsGiven,
    };

    // moduleFile is the module's file name as the views name it ("Specula.dll"), without a folder; it is
    // loaded from the program folder's Views/qw/ by absolute path. interfaceId is passed to GetInterface.
    CInvokeViewBase(std::string moduleFile, int interfaceId, AttachRecord attachRecord,
                    QWidget* parent = nullptr);
    ~CInvokeViewBase() override;

    // 0 and 10 the pane itself (as LivePane), 2 the display part, 3 and 9 the analysis part, 4 the
    // toolbar part, each with true; any other id null and false.
    bool QueryInterface(int id, void** out) override;

    // IQwDisplay
    // Loads the module and creates its display: 1 when a display exists afterwards; 0 when there is no
    // host table or module name or the name has a folder part (nothing loaded), the library cannot be loaded,
    // it lacks GetInterface (the library stays loaded until the pane goes) or GetInterface gave no display.
    // Each 0 after a load attempt writes a log line naming the module and the step. A second call keeps the
    // first display.
    int Attach(const void* hostTable, QwInfo* info) override;
    // ShowModule's work.
    void Show(QwInfo* info) override;
    // The records as a frame of copies, to OnFrame; missing records are no update.
    void OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended,
                int headerLength, int sampleLength, int extendedLength) final;
    // Every update: to the module as it is (ForwardFrame).
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override;
    void Hide() override;
    // The display's answer, or kKeyNotHandled (2) without a display.
    int OnKey(int key) override;
    // Forwarded to the display; a new rectangle (code 0 with data, a terminal::DisplayRect) also moves the
    // pane there and repaints it, with or without a display.
    void OnChange(int code, void* data) override;

    // IToolbar
    // OnRibbonCommand(id, the control the ribbon has for id).
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    // FillRibbonList, OnRibbonUpdate, UpdateRibbonControl in that order, with the control for update->id.
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}

    // IAnalysis
    void Release() override;
    // Makes the pane a visible child (id 0xE900) of parent over its client area; inside a split frame the
    // splitter places it instead.
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override;
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int, int) override { return 1; }
    void SetSource(void*) override {}
    void Start() override {}

    // Show's work with a result: 0 without a record or a display; otherwise keeps the record's element
    // and group counts, places a copy of it at (0, 0) with the pane's size and window and gives the
    // display's answer to IQwSubDisplay::Show.
    int ShowModule(QwInfo* info);
    // Hides and releases the display; the library stays loaded. The module writes back what it keeps as its
    // display goes, so a view whose settings share the module's store saves them only after this. Until a
    // display is made again every forward does nothing. A view that delivers frames while it calls this
    // keeps its OnFrame out of the display meanwhile (the pane takes no lock).
    void ReleaseDisplay();
    // Releases the display (as above) and makes a new one with the loaded module's GetInterface, the
    // interface id, the host table's copy and record (the module takes what it needs of the record as it
    // is made): 1 when a display exists afterwards; 0 when Attach loaded no module (nothing changes) or
    // GetInterface is missing or gave no display.
    int RecreateDisplay(const QwInfo* record);
    // The display's settings and event channel: OnEvent(0, code, data, size), or 0 without a display.
    virtual int SendModuleEvent(int code, void* data, std::uint32_t* size);
    // Binds invoker's command function to the display's settings channel when a display exists (true);
    // otherwise leaves it empty, so its typed calls do nothing (false).
    bool BindSettings(CCfgInvokerBase& invoker);

    IQwSubDisplay* Display() const { return m_display.load(); }
    const std::string& ModuleFile() const { return m_moduleFile; }
    // The module library while it is loaded (null before Attach loaded it).
    void* ModuleHandle() const { return m_module; }
    // The device's record as last given to Attach or (when not null) Show; null before. The device owns it.
    QwInfo* LastRecord() const { return m_lastRecord; }
    // Show(LastRecord()) when there is one: a view shows its module again once the device is connected.
    void ShowLastRecord();
    // The element and wiring-group counts of the last record shown (words 20 and 24).
    int ElementCount() const { return m_elements; }
    int GroupCount() const { return m_groups; }
    // The host table's copy the module was given.
    const DisplayHostTable& HostTable() const { return m_host; }

protected:
    // The ribbon's hooks for the derived views; none does anything here. The toolbar callback of the
    // ribbon call in progress is Bars() (null outside OnCommand and OnUpdate: the ribbon's callback lives
    // only during its call).
    virtual void FillRibbonList(int id, QAction* control);
    virtual void UpdateRibbonControl(shell::CommandUpdate* update, QAction* control);
    virtual void OnRibbonCommand(int id, QAction* control);
    virtual void OnRibbonUpdate(shell::CommandUpdate* update);
    IToolbarCallback* Bars() const { return m_bars; }
    // Hands the device's shared frame to the module as it is (the module may keep it instead of copying
    // its records); nothing without a display or a frame.
    void ForwardFrame(const Utility::SmartPtr<QwLiveFrame>& frame);

    void resizeEvent(QResizeEvent* event) override;
    // A module window takes a new rectangle only while it is shown, and a view's pane is usually sized
    // by its frame before it is first shown: showing the pane hands the module its client area again.
    void showEvent(QShowEvent* event) override;

private:
    int Refuse(const char* step, const std::string& detail = {});
    void Place(QwInfo& record);

    const std::string m_moduleFile;
    const int m_interfaceId;
    const AttachRecord m_attachRecord;
    void* m_module = nullptr;
    int m_elements = 0;
    int m_groups = 0;
    DisplayHostTable m_host;
    QwInfo m_record; // the copy the module was last given
    QwInfo* m_lastRecord = nullptr;
    std::atomic<IQwSubDisplay*> m_display{nullptr};
    IToolbarCallback* m_bars = nullptr;
};

} // namespace views
