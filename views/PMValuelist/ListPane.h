#pragma once

// The list pane of the view: the split frame with the numeric sub-view (progress pane over the thirteen
// measurement tables) on the left and the display-item tree on the right.

#include "base/SmartPtr.h"
#include "views/PMValuelist/StoreManager.h"

#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

class QLabel;
class QLineEdit;
class QProgressBar;
class QSplitter;
class QTableWidget;

namespace pmview {

class SaveCfgDlg;

// The number text of the list: the reserved values' texts, otherwise "%0.5lf".
QString FormatListValue(double value);
// The integration time: the reserved texts, otherwise "%03d:%02d:%02d" of the whole seconds.
QString FormatListTime(double seconds);

// The progress strip above the tables.
class StoreStateDlg : public QWidget {
    Q_OBJECT
public:
    explicit StoreStateDlg(QWidget* parent);
    ~StoreStateDlg() override;

    void SetSettings(const StoreSettings* settings) { m_settings = settings; }
    // Called when the limit of the timed or the record-count mode is reached.
    void SetOwner(std::function<void()> limitReached) { m_limit = std::move(limitReached); }

    void Reset();
    void MarkStarted();
    void MarkStopped();
    void SetIntegTotal(long long seconds);
    void OnIntegElapsed(long long seconds);
    void OnReadingCounted();
    void OnTimer();
    // The store run (StoreManager::RunNumber) that the pane shows from now on.
    void SetStoreRun(uint64_t run) { m_storeRun = run; }
    // A report of the store manager (on the user-interface thread). A report of an earlier run, from a
    // writer that finished after this run began, changes nothing of this run: only the earlier run's end is
    // told.
    void OnStoreReport(const StoreReport& report);
    // Stop returned before the writers had written everything.
    void MarkStillWriting();

    QString StateText() const;
    bool TimerRunning() const { return m_timer.isActive(); }

private:
    int Mode() const;
    QLabel* Label(const char* id, const QString& text);

    const StoreSettings* m_settings = nullptr;
    std::function<void()> m_limit;
    QTimer m_timer;
    long long m_seconds = 0;
    long long m_readings = 0;
    bool m_failed = false;
    uint64_t m_storeRun = 0;
    QLabel *m_mode, *m_state, *m_elapsed, *m_slash, *m_total, *m_count, *m_integElapsed, *m_integTotal;
    QLabel *m_dropped, *m_problem, *m_writing;
    QLineEdit* m_folder;
    QProgressBar *m_storeBar, *m_integBar;
};

// The thirteen measurement tables.
class SubListView : public QWidget {
    Q_OBJECT
public:
    explicit SubListView(QWidget* parent);

    void HideColumnsForModel(int model);
    void SetDisplayMask(int mask) { m_mask = mask; }
    int DisplayMask() const { return m_mask; }
    // Stacks the shown tables from the top at the width; tells the listener the total height.
    void Layout(int width);
    void ShowReading(const qw40::MeasureData& reading);
    void SetCell(int table, int row, int column, double value);
    QTableWidget* Table(int index) const { return m_tables[index]; }
    void SetLayoutListener(std::function<void(int width, int height)> listener)
    {
        m_laidOut = std::move(listener);
    }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildTables();
    void SetText(int table, int row, int column, const QString& text);

    std::array<QTableWidget*, 13> m_tables{};
    std::array<int, 13> m_heights{};
    int m_mask = 8191;
    std::function<void(int, int)> m_laidOut;
};

class SubNurmicView;

// The check-box tree that picks the shown tables.
class NumbericCtrlView : public QTreeWidget {
    Q_OBJECT
public:
    explicit NumbericCtrlView(QWidget* parent);
    void SetTarget(SubNurmicView* target) { m_target = target; }
    int DisplayMask() const { return m_mask; }
    // A click on the check box of a group (-999, -998, -997) or of harmonic row index (id 0).
    void OnCheckChanged(int state, int id, int index);

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void SetState(QTreeWidgetItem* item, int state);

    int m_mask = 8191;
    SubNurmicView* m_target = nullptr;
    bool m_updating = false;
};

// The scrolling left pane and the hand-off of live readings.
class SubNurmicView : public QScrollArea {
    Q_OBJECT
public:
    explicit SubNurmicView(QWidget* parent);
    ~SubNurmicView() override;

    StoreStateDlg* Progress() const { return m_progress; }
    SubListView* List() const { return m_list; }
    // Acquisition thread: counts every reading, keeps one for display when the list is idle.
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& reading);
    // Lets the next reading be taken.
    void SignalFrame() { m_idle = true; }
    // User-interface thread: fills the list from the held reading (the handler of the fill message).
    void ShowHeld();
    long long Shown() const { return m_shown.load(); }

private:
    void OnListLaidOut(int width, int height);

    QWidget* m_content;
    StoreStateDlg* m_progress;
    SubListView* m_list;
    std::atomic<bool> m_idle{true};
    std::mutex m_heldLock; // the held reading's holder, exchanged on one thread and read on the other
    Utility::SmartPtr<qw40::MeasureData> m_held;
    std::atomic<long long> m_shown{0};
};

// The split frame.
class SubViewManager : public QWidget {
    Q_OBJECT
public:
    SubViewManager(QWidget* parent, const SaveCfgDlg* settings, int model);

    SubNurmicView* Numeric() const { return m_numeric; }
    NumbericCtrlView* Tree() const { return m_tree; }
    void ResetProgress();
    void MarkRunStarted(bool started, long long integrationTotal);
    void SetLimitListener(std::function<void()> listener);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSplitter* m_splitter;
    SubNurmicView* m_numeric;
    NumbericCtrlView* m_tree;
};

} // namespace pmview
