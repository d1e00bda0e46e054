#pragma once

// The report progress dialog (4022, "正在生成中...") of the document reports that a worker writes: the
// owner gives it three actions (start, run when the dialog opens; cancel, asks the worker to stop; open,
// shows the finished document) and the worker reports through Reset (the number of steps), Step,
// Finished and Close, reaching them by queued calls on the user-interface thread only. Finished shows
// "完成", "100%" and the buttons 完成(&D) and 打开报表(&O). A cancel while the worker runs asks first and
// then only runs the cancel action: the dialog waits for the worker's Finished; after it, a cancel closes
// at once. Failed is the end of a run that wrote no document: it says why in place of the progress (no
// "已完成:", no bar), offers neither 完成(&D) nor 打开报表(&O), and its cancel button only closes. Empty
// actions are skipped.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tabulon {

class CExportProgress final : public QDialog {
    Q_OBJECT
public:
    explicit CExportProgress(QWidget* parent = nullptr);

    void SetActions(std::function<void()> start, std::function<void()> cancel, std::function<void()> open);
    int exec() override;
    void reject() override;

    // The worker's reports. A total of 0 or less counts as 1.
    void Reset(int total);
    void Step();
    void Finished();
    // text: what failed, for the user (the path of the document not written, or why it could not be).
    void Failed(const QString& text);
    void Close();

    bool IsFinished() const { return m_finished; }
    bool IsFailed() const { return m_failed; }
    int Total() const { return m_total; }
    QString PercentText() const;

private:
    std::function<void()> m_start;
    std::function<void()> m_cancel;
    std::function<void()> m_open;
    int m_total = 1;
    bool m_finished = false;
    bool m_failed = false;
    QProgressBar* m_bar;
    QLabel* m_doneLabel;
    QLabel* m_failure;
    QLabel* m_percent;
    QPushButton* m_cancelButton;
    QPushButton* m_doneButton;
    QPushButton* m_openButton;
};

} // namespace tabulon
