#pragma once

// The report's two small dialogs: the analysis progress dialog (4003) that a worker reports to, and the
// harmonic-order dialog "谐波次数" (4018). Control ids are the widgets' object names.

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;

namespace tabulon {

// Modal while a worker runs: the start action runs when the dialog opens (it starts the worker), the
// cancel button only runs the cancel action (it asks the worker to stop) and the dialog stays until the
// worker reports Finished (exec gives 1) or Stopped (exec gives 2). The report operations are called on
// the user-interface thread (a worker reaches them by queued calls).
class CAnalysisProg final : public QDialog {
    Q_OBJECT
public:
    explicit CAnalysisProg(QWidget* parent);
    void SetActions(std::function<void()> start, std::function<void()> cancel);
    int exec() override;

    void Total(int steps);
    void Step();
    void Finished();
    void Stopped();
    QString PercentText() const;

private:
    std::function<void()> m_start;
    std::function<void()> m_cancel;
    int m_total = 1;
    QProgressBar* m_bar;
    QLabel* m_percent;
};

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

} // namespace tabulon
