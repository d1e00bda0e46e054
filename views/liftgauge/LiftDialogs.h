#pragma once

// The lift view's windows: the wizard host (CBackGroundDlg) with its wizard (CSetPorpertSheet) and pages,
// the progress dialog of an evaluation (CWaitDlg), the interval dialog of the data analysis (CDataRegion)
// and the result page with its two tables (CTableView). Each control keeps its documented id as its object
// name, and the wizard's buttons are "wizard.back", "wizard.next" and "wizard.finish", so that tests and
// LiveViewDemo find them. Boxes go through compat/winmsg.
//
// User-interface thread only; the wait dialog's job runs on a thread of its own, which reaches the dialog
// only through the calls its worker posts.

#include "views/liftgauge/LiftSetup.h"
#include "views/liftgauge/core/LiftEvaluation.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QWizard>
#include <QWizardPage>

#include <atomic>
#include <functional>
#include <thread>

class IDevice;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QStandardItemModel;
class QTableView;

namespace views {
class ProgressRun;
class ProgressWorker;
} // namespace views

namespace liftgauge {

// A numeric edit taken when it loses focus (or on Return): a value above 0 is stored, anything else
// (a text that is not a number reads as 0) brings a warning box "参数错误" and the stored value again.
class CheckedEdit {
public:
    // The type of the field the edit stores into.
    enum class Kind { Integer, Single, Double };
    using Store = std::function<void(double)>;
    using Load = std::function<double()>;
    static QLineEdit* Make(QWidget* parent, int id, const char* format, Kind kind, const wchar_t* message,
                           Load load, Store store);
    // The edit's text as the wizard reads it: the leading number, 0 when there is none.
    static double Parse(const QString& text);
    // The value the field would hold, and whether it is above 0: an integer field reads only the leading
    // whole number ("0.5" is 0), and a value the field's type cannot hold (it would become 0, infinite or
    // wrap) is refused like 0.
    static bool Take(const QString& text, Kind kind, double& value);
};

class CLiftBaseInfo : public QWizardPage {
public:
    explicit CLiftBaseInfo(LIFT_TEST_SETTINGS& settings, QWidget* parent = nullptr);
    void initializePage() override;
    int nextId() const override { return 1; }

private:
    LIFT_TEST_SETTINGS& m_settings;
    QLineEdit* m_load;
    QLineEdit* m_speed;
    QLineEdit* m_height;
};

class CSetLiftInfo : public QWizardPage {
public:
    explicit CSetLiftInfo(LIFT_TEST_SETTINGS& settings, QWidget* parent = nullptr);
    void initializePage() override;
    // Characteristic values of more than a day's running give no usage category: refused here, so that
    // the evaluation always has one.
    bool validatePage() override;
    int nextId() const override { return 2; }
    // A click on a load row: that row alone checked and stored.
    void SelectLoadRow(int row);
    QStandardItemModel* LoadModel() const { return m_loadModel; }

private:
    void ApplyUsage(int mode);
    void ApplyLoad(int mode);
    void ApplyCar(int mode);

    LIFT_TEST_SETTINGS& m_settings;
    QRadioButton *m_given, *m_characteristic, *m_specificLoad, *m_userLoad, *m_emptyCar, *m_loadedCar;
    QComboBox *m_category, *m_kind;
    QLineEdit *m_trips, *m_distance, *m_userKg;
    QTableView* m_loadTable;
    QStandardItemModel* m_loadModel;
};

class CEnergyConfig : public QWizardPage {
public:
    CEnergyConfig(LIFT_TEST_SETTINGS& settings, QWidget* parent = nullptr);
    void initializePage() override;
    // Values typed in: this is the last page (Finish); measured: the measurement page follows.
    int nextId() const override { return m_settings.energyMode == 1 ? -1 : 3; }
    bool validatePage() override;
    void SetDevice(IDevice* device) { m_device = device; }

private:
    void ApplyMode(int mode);

    LIFT_TEST_SETTINGS& m_settings;
    IDevice* m_device = nullptr;
    bool m_opened = false;
    QRadioButton *m_measure, *m_typed;
    QLineEdit *m_standby, *m_energy;
};

class CSetPorpertSheet : public QWizard {
public:
    explicit CSetPorpertSheet(QWidget* parent = nullptr);
    // Binds the pages to a fresh record and the device; the buttons get their names and texts.
    void CreateWizard(IDevice* device, int elementCount);
    LIFT_TEST_SETTINGS& GetSettings() { return m_settings; }
    CMeasureSet* MeasurePage() const { return m_measure; }
    // What Finish does (the wizard stays open): page 2 evaluates, page 3 prepares the measurement.
    void SetFinish(std::function<void(int page)> finish) { m_finish = std::move(finish); }
    void done(int result) override;

private:
    LIFT_TEST_SETTINGS m_settings;
    CLiftBaseInfo* m_base;
    CSetLiftInfo* m_usage;
    CEnergyConfig* m_energy;
    CMeasureSet* m_measure;
    std::function<void(int)> m_finish;
};

class CBackGroundDlg : public QWidget {
public:
    explicit CBackGroundDlg(QWidget* parent = nullptr);
    void Init(IDevice* device, int elementCount, std::function<void(int page)> finish);
    LIFT_TEST_SETTINGS& GetSettings() { return m_sheet->GetSettings(); }
    CSetPorpertSheet* Sheet() const { return m_sheet; }
    void Relayout();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Centre();

    CSetPorpertSheet* m_sheet;
};

// "请稍后...": the progress of one evaluation; starts the job when it opens and joins it when it closes.
// It cannot be closed (Escape, the close button) while the job runs: the view's result and certificates
// are still being made, and the job may be waiting for the user-interface thread.
class CWaitDlg : public QDialog {
public:
    explicit CWaitDlg(QWidget* parent = nullptr);
    ~CWaitDlg() override;
    void SetTask(std::function<void()> job, int steps);
    // A job that reaches the dialog and its owner through its worker's posted calls.
    void SetTask(std::function<void(const views::ProgressWorker&)> job, int steps);
    int exec() override;
    void reject() override;
    void Step();
    void ShowCertificateStage();
    void ShowTableStage();
    void Finish();
    QString Text() const;
    int Position() const;

private:
    std::function<void(const views::ProgressWorker&)> m_job;
    // The job's run while exec runs it.
    views::ProgressRun* m_run = nullptr;
    std::atomic<bool> m_running{false};
    int m_steps = 4;
    QLabel* m_text;
    QProgressBar* m_bar;
};

// "数据详情": the snapped interval boundaries and the two results of a data analysis.
class CDataRegion : public QDialog {
public:
    explicit CDataRegion(QWidget* parent = nullptr);
    void SetValues(double runLeft, double runRight, double standbyLeft, double standbyRight, double energyWh,
                   double powerW);
    void accept() override;
    double runLeftS = 0, runRightS = 0, standbyLeftS = 0, standbyRightS = 0;

private:
    QLineEdit* m_edits[4];
    QLabel* m_energy;
    QLabel* m_power;
};

// One table in virtual mode: 14 rows of 6 columns whose cells come from a text function; odd rows are
// shaded, and a cell the function marks (the lift's own class in its category) is green.
class VirtualTableModel : public QAbstractTableModel {
public:
    using TextFunction = std::function<bool(int row, int column, std::wstring& text)>;
    VirtualTableModel(QStringList headers, QObject* parent);
    void SetSource(TextFunction text, int markedRow, int markedColumn);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headers;
    TextFunction m_text;
    int m_markedRow = -1, m_markedColumn = -1;
};

// The result page (dialog 109): the class-limit table (10035) and the detail table (10036) with their
// captions (10037, 10038).
class CTableView : public QWidget {
public:
    explicit CTableView(QWidget* parent = nullptr);
    void SetData(const CLiftEEAnalysis& analysis, const LIFT_TEST_SETTINGS& settings);
    QTableView* ClassTable() const { return m_classTable; }
    QTableView* DetailTable() const { return m_detailTable; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTableView* m_classTable;
    QTableView* m_detailTable;
    VirtualTableModel* m_classModel;
    VirtualTableModel* m_detailModel;
    QLabel* m_classCaption;
    QLabel* m_detailCaption;
    CLiftEEAnalysis m_analysis; // the copies the tables show
    LIFT_TEST_SETTINGS m_settings;
};

} // namespace liftgauge
