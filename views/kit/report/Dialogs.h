#pragma once

// The report's two small dialogs: the analysis progress dialog (4003) that a worker reports to, and the
// harmonic-order dialog "谐波次数" (4018). Control ids are the widgets' object names.

#include "views/kit/report/core/SpreadsheetExport.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ITools;
class QComboBox;
class QLabel;
class dll_loader;
class QProgressBar;
class QPushButton;

namespace compat::winmsg {
class QtWindow;
struct WindowHandle;
} // namespace compat::winmsg

namespace views {
class ProgressRun;
class ProgressWorker;
} // namespace views

namespace tabulon {

// Modal while a worker runs: the start action runs when the dialog opens (it starts the worker), the
// cancel button only runs the cancel action (it asks the worker to stop) and the dialog stays until the
// worker reports Finished (exec gives 1) or Stopped (exec gives 2). The report operations are called on
// the user-interface thread. A worker reaches them by posting to the dialog's window (Handle()):
// 1025 with the total in wParam (Total), 1026 (Step), 1027 (Finished), 1028 (Stopped), or by queued calls.
class CAnalysisProg final : public QDialog {
    Q_OBJECT
public:
    enum Message : unsigned { kTotalMessage = 1025, kStepMessage, kFinishedMessage, kStoppedMessage };

    explicit CAnalysisProg(QWidget* parent);
    ~CAnalysisProg() override;
    void SetActions(std::function<void()> start, std::function<void()> cancel);
    // The window the worker posts its reports to; valid while the dialog exists.
    compat::winmsg::WindowHandle* Handle() const;
    int exec() override;
    // Escape and the window's close box ask as the cancel button does: the dialog ends only on the
    // worker's own report, so that nothing the worker still sends is lost and a worker waiting on a sent
    // report is not left waiting for a dialog that is gone.
    void reject() override;

    void Total(int steps);
    void Step();
    // Several steps at once, painted once: a worker that reports in batches leaves the bar and its text as
    // that many single steps would.
    void Step(int steps);
    void Finished();
    void Stopped();
    QString PercentText() const;

private:
    std::function<void()> m_start;
    std::function<void()> m_cancel;
    int m_total = 1;
    QProgressBar* m_bar;
    QLabel* m_percent;
    std::unique_ptr<compat::winmsg::QtWindow> m_window;
};

// Asks under which name to save an exported file: filter offers its type ("Name (*.ext)"), suffix is added
// to a name typed without one, name is the file dialog's object name. Empty when the user cancelled.
// The report views' tip shown until a recording is loaded: the program folder's skin/misc/TabulonTip.png,
// centred (empty where the picture is missing).
QLabel* MakeReportTip(QWidget* parent);

// Loads the data import tool of the program folder (holder keeps the library mapped) and initialises it;
// null without the library or its export.
ITools* LoadImportTool(const std::string& library, std::unique_ptr<dll_loader>& holder);

std::wstring AskSavePath(const std::wstring& filter, const std::wstring& suffix, const std::wstring& name);

// Runs work on a worker thread behind a modal analysis progress dialog: work gets the cancel flag the
// dialog's cancel button sets and the steps to report (queued to the dialog), and says whether it went
// through. Returns the dialog's result: 1 finished, 2 stopped.
int RunBehindProgress(
    QWidget* parent,
    const std::function<bool(const std::atomic<bool>& cancel, AnalysisProgress& steps)>& work);

// A worker's reports to the analysis progress dialog: queued calls on the window thread, each behind the
// ones before, that run only while the dialog exists.
struct AnalysisReports {
    const views::ProgressWorker& worker;
    CAnalysisProg* dialog;
    void Post(std::function<void()> call) const;
    void Step() const;
};

// Runs work behind the modal analysis progress dialog over total steps (nothing runs for a total of 0 or
// less); the cancel button sets the flag only for a cancellable run. The dialog closes on the work's end,
// after its last report; the worker is joined before this returns. Returns the dialog's result: 1 finished,
// 2 stopped.
int RunBehindAnalysis(
    QWidget* parent, int total, bool cancellable,
    const std::function<bool(const std::atomic<bool>& cancel, const AnalysisReports&)>& work);

// Ten lists of the orders 0 .. maximum, starting at 0 .. 9; OK gives the ten chosen orders in list order.
class COrderSelected final : public QDialog {
    Q_OBJECT
public:
    COrderSelected(int maximum, const QString& caption, QWidget* parent);
    const std::vector<int>& Orders() const { return m_orders; }
    void accept() override;

private:
    std::vector<QComboBox*> m_lists;
    std::vector<int> m_orders;
};

// The report progress dialog (4022) of the workbook export: starts the export on a worker thread of its
// own when it opens, advances the bar by the worker's steps and ends in the finished state: "完成",
// "100%", the buttons 完成(&D) and 打开报表(&O). An export that wrote no file (template unreadable, a
// sheet missing, the save failed) ends saying what failed, with 完成(&D) alone. A cancel while the export
// runs asks first and then only asks the worker to stop; the dialog waits for its end. The worker reaches
// the dialog by queued calls only; the cancel flag is the export's own.
class CNumericProgress final : public QDialog {
    Q_OBJECT
public:
    // Without saveCancelled a cancel saves nothing and closes the dialog as cancelled.
    CNumericProgress(std::shared_ptr<const FrameTableContent> content, std::string templatePath,
                     std::string target, QWidget* parent, bool saveCancelled = true);
    ~CNumericProgress() override;

    int exec() override;
    void reject() override;
    const ExportResult& Result() const { return m_result; }
    bool IsFinished() const { return m_finished; }
    int Total() const { return m_total; }
    QString PercentText() const;

    // The worker's reports, on the user-interface thread.
    void Step();
    void Finished(ExportResult result);

private:
    std::shared_ptr<const FrameTableContent> m_content;
    std::string m_template;
    std::string m_target;
    bool m_saveCancelled;
    int m_total;
    bool m_finished = false;
    ExportResult m_result;
    std::atomic<bool> m_cancel{false};
    // The export's run while the dialog runs it.
    views::ProgressRun* m_run = nullptr;
    QProgressBar* m_bar;
    QLabel* m_doneLabel;
    QLabel* m_percent;
    QPushButton* m_cancelButton;
    QPushButton* m_doneButton;
    QPushButton* m_openButton;
};

// Writes the content into target through the progress dialog, modally; the result once it is closed.
ExportResult ExportToSpreadsheet(std::shared_ptr<const FrameTableContent> content, const std::string& target,
                                 QWidget* parent, bool saveCancelled = true);

} // namespace tabulon
