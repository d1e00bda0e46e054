#pragma once

// The QW750 numeric view: the pane of group tables on the left (COrvixNumericView, a stack of CViewListDlg
// tables under a tool row of three toggle buttons and the harmonic order), the item tree on the right
// (NumbericCtrlView) that chooses the tables' rows and columns.
//
// Threads: OnData arrives on the device's acquisition thread; while the live run is on (a stop returns once
// no frame is being copied) it copies the frame only when the window has drawn the previous one and drops
// it at once otherwise (a display never holds up the device's other views), counting the drop. Everything
// else runs on the user-interface thread.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75UpdateData.h"
#include "views/host/LiveAnalysisPane.h"
#include "views/host/LiveRun.h"
#include "views/host/StorageRun.h"

#include <QTableWidget>
#include <QTreeWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IDevice;
class IQwInfo;
class QComboBox;
class QScrollArea;
class QToolButton;
namespace device {
class IDevController;
}

namespace readout2 {

class COrvixNumericView;

// One row of an item list: the measured item and whether its row is shown.
struct NumericItem {
    const wchar_t* name;
    int id;
    bool shown;
};

// The item lists, held once per plug-in, so every numeric view of the process shares them.
struct NumericItemLists {
    std::vector<NumericItem> element, group, user, formula, motor;
};
NumericItemLists& ItemLists();

// Column flags of the pane the tables read.
enum ColumnFlag : int { kGroupColumns = 0, kUserItems = 1, kUserFormulas = 2, kMotorColumns = 3 };

class CViewListDlg final : public QTableWidget {
public:
    CViewListDlg(const std::wstring& name, int order, COrvixNumericView* pane, QWidget* parent);

    const std::wstring& Name() const { return m_name; }
    bool IsGeneral() const { return m_name == L"常规"; }
    bool IsOther() const { return m_name == L"其他"; }
    bool IsHarmonic() const { return m_name.find(L"谐波") != std::wstring::npos; }

    // Rebuilds the columns and rows from the device information (none without it).
    void Layout(IQwInfo* info);
    // Decodes one frame and shows it; a frame that does not decode leaves the cells as they are.
    void Decode(const std::uint8_t* frame, std::size_t size);
    void SetHarmonicOrder(int order);
    // Rewrites the cells from the current frame after a change of the item lists or flags.
    void Refresh();
    // Empties the text of columns first to last.
    void ClearColumns(int first, int last);
    // Shows or hides columns first to last; the visible ones then share the width again.
    void SetColumnsShown(int first, int last, bool shown);
    // Shares the table's width among its visible columns, so that they fill it and none lies beyond it,
    // each at least as wide as its caption and texts need (the pane widens a table too narrow for that);
    // measure: take the columns' texts as they stand into what each needs.
    void FitColumns(bool measure = false);
    // The width that shows every visible column whole: what the columns need and the table's frame.
    int NeededWidth() const { return m_neededWidth; }

    int Elements() const { return m_elements; }
    int Groups() const { return m_groups; }
    int Motors() const { return m_motors; }
    std::uint8_t Installed(int k) const { return k >= 0 && k < 7 ? m_installed[static_cast<size_t>(k)] : 0; }
    // The text of a cell, empty when it has none.
    std::wstring CellText(int row, int column) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReadElementFacts();
    void FormatCell(int row, int column, int id, int index);
    void SetCell(int row, int column, const std::wstring& text, const QColor& colour = Qt::black);
    void RefreshGeneral();
    void RefreshOther();

    std::wstring m_name;
    int m_order = 0;
    IQwInfo* m_info = nullptr;
    int m_elements = 0;
    int m_groups = 0;
    data::CQwDataContainer m_data;
    data::Qw75UpdateData m_update;
    bool m_decoded = false;
    COrvixNumericView* m_pane;
    int m_motors = 7;
    std::array<std::uint8_t, 7> m_installed{1, 1, 1, 1, 1, 1, 1};
    std::vector<int> m_needs; // pixels by column, since the last layout
    int m_neededWidth = 0;
};

class NumbericCtrlView;

class COrvixNumericView final : public views::LiveAnalysisPane, public IQw750Display {
public:
    static constexpr const wchar_t* kViewName = L"数值视图";
    static constexpr int kStart = 7001;
    static constexpr int kStop = 7002;
    static constexpr int kTerminalStorage = 127;
    static constexpr int kSlots = 12;

    COrvixNumericView();
    ~COrvixNumericView() override;

    bool QueryInterface(int id, void** out) override;
    bool IsRunning() const override { return m_run.IsRunning(); }
    void StopMeasure() override;
    void SetControlPane(QWidget* control) override;

    // IQw750Display
    int Attach(const void*, IQwInfo*) override { return 1; }
    void Show(IQwInfo* info) override;
    void OnData(const void* bytes, int length) override;
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    // IAnalysis (the view's frame passes Activate and SetSource)
    void SetSource(void* source) override;

    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;

    // Ends the device-event subscriptions and takes view off the device's displays; idempotent.
    void LeaveDevice(IBase* view);
    void StartMeasure();
    // The stop sequence; offerDownload: after a storage run ends, offer the download of its files.
    void StopView(bool offerDownload = false);

    // Shows or hides the table of that name (made first, height pixels high, when there is none).
    void ToggleTable(const std::wstring& name, int height);
    // Makes the table when missing and shows it (state 1) or hides it (0).
    void ShowTable(const std::wstring& name, int height, bool shown);
    CViewListDlg* FindTable(const std::wstring& name) const;
    const std::vector<CViewListDlg*>& Tables() const { return m_tables; }
    // The visible tables from the top.
    std::vector<CViewListDlg*> Stack() const;
    void PressGeneral();

    IQwInfo* Info() const { return m_info; }
    IDevice* Device() const { return m_run.Device(); }
    bool ColumnFlag(int flag) const { return m_flags[static_cast<size_t>(flag)] != 0; }
    void SetColumnFlag(int flag, bool on) { m_flags[static_cast<size_t>(flag)] = on ? 1 : 0; }
    bool TerminalStorageWanted() const { return m_storageRun.Wanted(); }
    bool StorageStarted() const { return m_storageRun.Started(); }
    views::TerminalStorage& Storage() { return m_storageRun.Storage(); }
    views::CDownload* Download() const { return m_storageRun.Download(); }
    // Frames dropped because the window had not drawn the one before.
    std::uint64_t DroppedFrames() const { return m_dropped.load(); }
    std::uint64_t FramesShown() const { return m_shown; }
    void Relayout();
    // A table's width in the stack: the pane's, or what its columns need where that is more (the pane
    // then scrolls across it).
    int TableWidth(const CViewListDlg& table) const;
    // A table of the stack whose columns changed what they need takes its width again.
    void FitTable(CViewListDlg* table);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame into the hand-over buffer when the window has drawn the last one (acquisition thread).
    void CopyFrame(const void* bytes, int length);
    void TakeFrame();
    void PlaceStack();

    views::LiveRun m_run{this, kViewName, 0};
    device::IDevController* m_controller = nullptr;
    IQwInfo* m_info = nullptr;
    std::mutex m_frameLock;
    std::vector<std::uint8_t> m_frame;   // written on the acquisition thread, under the lock
    std::vector<std::uint8_t> m_current; // the frame the tables show
    std::atomic<bool> m_pending{false};
    std::atomic<std::uint64_t> m_dropped{0};
    std::uint64_t m_shown = 0;
    std::vector<CViewListDlg*> m_tables;
    std::array<CViewListDlg*, kSlots> m_slots{};
    std::array<std::uint8_t, 4> m_flags{1, 1, 1, 1};
    int m_order = 0;
    bool m_painted = false;
    bool m_placing = false;
    views::StorageRun m_storageRun;
    NumbericCtrlView* m_ctrl = nullptr;
    QWidget* m_toolbar = nullptr;
    QToolButton* m_general = nullptr;
    QComboBox* m_orderBox = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_stack = nullptr;
};

// The item tree: check boxes that choose the tables, their columns and their rows.
class NumbericCtrlView final : public QTreeWidget {
public:
    explicit NumbericCtrlView(COrvixNumericView* pane);
    void Build();
    // A check box changed: id of a group record (-999 ...) or the index of an item record.
    void OnCheckChanged(int idOrIndex, bool checked);
    void ShowMotorGroup(bool shown);
    // The record of that id or index, null when there is none.
    QTreeWidgetItem* Record(int idOrIndex) const;

private:
    COrvixNumericView* m_pane;
    bool m_building = false;
};

} // namespace readout2
