#pragma once

// The harmonic test's report export: one document per ticked unit, its summary followed by what each ticked
// result view writes, or one comparison document; written on a worker thread behind the progress dialog.
// The result views are windows, so the job has them write themselves on the user-interface thread and
// waits; the dialog closes only after the job ended and was joined, also when the user cancels.

#include <QDialog>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace compat::winmsg {
class QtWindow;
}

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
    void Job();
    void Step();
    void JobEnded();
    bool ExportView(CBaseChart* view, void* report, int unit);

    std::wstring m_base;
    std::vector<ExportUnit> m_units;
    std::vector<CBaseChart*> m_views;
    int m_steps = 1;
    std::atomic<bool> m_cancel{false};
    bool m_finished = false;
    std::thread m_thread;
    mutable std::mutex m_lock; // guards the two lists below while the job runs
    std::vector<std::wstring> m_written;
    std::vector<std::wstring> m_problems;
    QProgressBar* m_bar;
    QLabel* m_percent;
    QPushButton* m_ok;
    QPushButton* m_cancelButton;
    QPushButton* m_open;
    std::unique_ptr<compat::winmsg::QtWindow> m_window;
};

} // namespace overtonia
