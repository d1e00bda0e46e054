#pragma once

// The harmonic test's report export: one document per ticked unit, its summary followed by what each ticked
// result view writes, or one comparison document; written on a worker thread behind the progress dialog.
// The result views are windows, so the job has them write themselves on the user-interface thread and
// waits; the dialog closes only on the job's end, also when the user cancels, and the job is joined before
// exec returns (or before the dialog goes, should its owner close while the job runs).

#include <QDialog>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace views {
class ProgressRun;
class ProgressWorker;
} // namespace views

namespace overtonia {

class CBaseChart;

// One ticked unit: its channel (1..7), its enabled-unit index, and the copy of its summary document
// (empty when no summary was made for it).
struct ExportUnit {
    int channel = 1;
    int unit = 0;
    std::wstring summary;
};

class CExportProgress : public QDialog {
public:
    // views: the ticked result views in ascending id order. No units: the comparison document, written to
    // basePath + ".docx" from a new document.
    CExportProgress(QWidget* parent, std::wstring basePath, std::vector<ExportUnit> units,
                    std::vector<CBaseChart*> views);
    ~CExportProgress() override;

    int exec() override;
    // Escape and "取消(&C)": only ask the job to stop; the dialog closes once it has.
    void reject() override;

    // The document name of a unit's channel: the base path, "_单元", the channel, ".docx".
    static std::wstring UnitDocument(const std::wstring& basePath, int channel);
    // The base path of a chosen file name: up to, not including, its last "." after the last '/'.
    static std::wstring BasePath(const std::wstring& chosen);

    int Position() const;
    int StepCount() const { return m_steps; }
    QString PercentText() const;
    // The documents the job saved, in order.
    std::vector<std::wstring> Written() const;
    // What "打开报表(&O)" opens.
    std::wstring ReportToOpen() const;
    bool Finished() const { return m_finished; }

private:
    bool Job(const views::ProgressWorker& worker);
    void Step();
    void JobEnded();
    bool ExportView(const views::ProgressWorker& worker, CBaseChart* view, void* report, int unit);

    std::wstring m_base;
    std::vector<ExportUnit> m_units;
    std::vector<CBaseChart*> m_views;
    int m_steps = 1;
    std::atomic<bool> m_cancel{false};
    bool m_finished = false;
    // The job's run while exec runs it.
    views::ProgressRun* m_run = nullptr;
    mutable std::mutex m_lock; // guards the two lists below while the job runs
    std::vector<std::wstring> m_written;
    std::vector<std::wstring> m_problems;
    QProgressBar* m_bar;
    QLabel* m_percent;
    QPushButton* m_ok;
    QPushButton* m_cancelButton;
    QPushButton* m_open;
};

} // namespace overtonia
