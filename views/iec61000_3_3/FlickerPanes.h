#pragma once

// The flicker test view's panes: the settings dialog (CSetDlg) and the save-name dialog, the period
// progress pane, the colour list control, the two number result views (301 for the flicker test, 302 for
// the dmax test) and the result-view manager that owns, lays out and feeds them.
//
// User-interface thread only; the manager's end-reached flag is also read by the view's data path on the
// acquisition thread (atomic).

#include "views/iec61000_3_3/core/FlickerDataStore.h"
#include "views/iec61000_3_3/core/FlickerEvaluation.h"
#include "views/iec61000_3_3/core/FlickerSettings.h"
#include "views/iec61000_3_3/core/NumberTable.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <vector>

class IDevice;
namespace report {
class IReport;
}
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace glimmer33 {

class CQWMeasurementConditionSet;

// The test's settings (dialog 9005), a child pane of the view. "开始测试" calls the start callback, the view
// then takes the settings with GetSettings.
class CSetDlg : public QWidget {
public:
    explicit CSetDlg(QWidget* parent = nullptr);

    FlickerSettings GetSettings();
    void ApplySettings(const FlickerSettings& settings);
    void SetUnits(const std::array<uint8_t, kMaxUnits>& units);
    void SetUnitCount(int count) { m_values.unitCount = count; }
    void SetDefaultTestName();
    QString GetTestName() const;
    void RefreshValueTexts();
    void SetStartCallback(std::function<void()> start) { m_start = std::move(start); }
    // The hidden measurement-condition page whose block every record carries.
    CQWMeasurementConditionSet* ConditionPage() const { return m_conditionPage; }

    // The settings file (.c33): the name as chosen, with ".c33" added unless it ends in it; false when the
    // file could not be written or read whole.
    bool SaveSettingsFile(const std::string& chosen);
    bool LoadSettingsFile(const std::string& path);
    static std::string SettingsFileName(const std::string& chosen);

private:
    void ReadControls();
    void CheckRange(int id);
    void CheckMinutes();
    void CheckSeconds();
    void SetMode(int mode);
    void EnableForMode();
    QLineEdit* Edit(int id) const;

    FlickerSettings m_values = FlickerSettings::Defaults();
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QCheckBox*> m_checks;
    std::map<int, QRadioButton*> m_radios;
    std::array<QCheckBox*, kMaxUnits> m_unitBoxes{};
    QLineEdit* m_name = nullptr;
    CQWMeasurementConditionSet* m_conditionPage = nullptr;
    std::function<void()> m_start;
    bool m_refreshing = false;
};

// "保存文件名" (dialog 9024): the name a finished test is saved under.
class CFilePathDialog : public QDialog {
public:
    explicit CFilePathDialog(QWidget* parent = nullptr);
    void SetFileName(const QString& name);
    QString GetFileName() const { return m_fileName; }
    void accept() override;

private:
    QLineEdit* m_edit;
    QString m_fileName;
};

// The progress of the periods (dialog 9013): done and total periods, and the running period's time.
class CPeriodProgressDlg : public QWidget {
public:
    explicit CPeriodProgressDlg(QWidget* parent = nullptr);
    void Start(int minutes, int seconds, int count);
    void Reset();
    void Tick(int seconds, int minutes);
    void SetCompletedPeriods(int n);
    int elapsedMs = 0;
    int completed = 0;
    QString CountText() const;
    QString TimeText() const;

private:
    QString Time(int minutes, int seconds) const;
    int m_periodCount = 24, m_periodMinutes = 10, m_periodSeconds = 0;
    QProgressBar* m_count;
    QProgressBar* m_period;
    QLabel* m_countText;
    QLabel* m_timeText;
    QLabel* m_done;
};

// A table whose model carries a text colour per cell.
class CColorListCtrl : public QTableView {
public:
    explicit CColorListCtrl(QWidget* parent = nullptr);
    void SetColumns(const QStringList& headers, const std::vector<int>& widths);
    void SetRows(const std::vector<TableRow>& rows);
    void Clear();
    void SetCellColor(int row, int column, const QColor& colour);
    QString Text(int row, int column) const;
    QColor Color(int row, int column) const;
    int RowCount() const;

private:
    class Model;
    Model* m_model;
};

// A result view of the manager: an id, a shown mark, and the notifications of the views.
class CResultView : public QWidget {
public:
    CResultView(int id, QWidget* parent) : QWidget(parent), m_id(id) {}
    int Id() const { return m_id; }
    virtual void UpdateData(int viewId, int code, const void* data) = 0;
    virtual void SetData(const FrameList& frames) { m_frames = frames; }
    virtual void SetSettings(const FlickerSettings& settings) { m_settings = settings; }
    // The report's picture of the view for unit (0-6): the chart views draw themselves into a picture
    // file in folder (temp.bmp or temp.jpg, overwritten by every export) and insert it into the report at
    // its current place. The number views insert nothing. The result is the chart's own (the report does
    // not look at it).
    virtual int ExportTo(report::IReport* report, int unit, const std::string& folder);
    void SetEvaluation(FlickerEvaluation* evaluation) { m_eval = evaluation; }
    bool shownMark = false;

protected:
    const int m_id;
    FrameList m_frames;
    FlickerSettings m_settings;
    FlickerEvaluation* m_eval = nullptr;
};

// 301: one unit's table of the flicker test, live during the test and final after it.
class CGeneralNumberView : public CResultView {
public:
    explicit CGeneralNumberView(QWidget* parent);
    void UpdateData(int viewId, int code, const void* data) override;
    CColorListCtrl* Table() const { return m_list; }
    int SelectedUnit() const { return m_unit; }

private:
    void Draw(bool finalForm);
    CColorListCtrl* m_list;
    QComboBox* m_units;
    QLabel* m_u;
    QLabel* m_f;
    std::array<uint8_t, kMaxUnits> m_flags{};
    int m_unit = 0;
    int m_mode = 100;
};

// 302: the dmax test's switchings, one column per unit: live rows during the test, the final list after.
class CManualNumberView : public CResultView {
public:
    explicit CManualNumberView(QWidget* parent);
    void UpdateData(int viewId, int code, const void* data) override;
    CColorListCtrl* Live() const { return m_live; }
    CColorListCtrl* Final() const { return m_final; }

private:
    void Clear();
    void LiveRows(int mask);
    CColorListCtrl* m_live;
    CColorListCtrl* m_final;
    IDevice* m_device = nullptr;
    int m_highest = 0;
    std::vector<TableRow> m_rows;
};

class CResultViewManager {
public:
    explicit CResultViewManager(QWidget* parent);
    ~CResultViewManager();

    int ToggleView(int id);
    int SetViewVisible(int id, bool show);
    void Layout();
    void HideAll();
    bool IsViewVisible(int id) const;
    void SetEvaluation(FlickerEvaluation* evaluation);
    void SetFrames(const FrameList& frames);
    void SetSettings(const FlickerSettings& settings);
    int CreateAllViews(const FrameList& frames, FlickerEvaluation* evaluation);
    void NotifyViews(int viewId, int code, const void* data);
    // Every update of a test (and once after a file was loaded): 0 once the periods are complete.
    int OnPeriodData(const FrameList& frames, int elapsedMs);

    CResultView* View(int id) const;
    CPeriodProgressDlg* Progress() const { return m_progress; }
    bool EndReached() const { return m_endReached; }
    int CompletedPeriods() const { return m_completed; }
    void RaiseCompleted(int count) { m_completed = count; }
    bool showProgress = false;
    bool testFinished = false;

private:
    CResultView* CreateView(int id);
    // Puts the view among the shown ones, made first (with the manager's settings and frames) when null.
    void Show(int id, CResultView* view);
    // After the shown views changed: the progress above them while a test runs, and the layout.
    int ShownChanged();

    QWidget* m_parent;
    std::map<int, CResultView*> m_views;
    std::vector<CResultView*> m_shown;
    CPeriodProgressDlg* m_progress = nullptr;
    FlickerSettings m_settings;
    FlickerEvaluation* m_eval = nullptr;
    FrameList m_frames;
    int m_unitMask = 1;
    int m_completed = 0;
    std::atomic<bool> m_endReached{false};
};

} // namespace glimmer33
