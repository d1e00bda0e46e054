#pragma once

// The store progress panel inside the online testing dialog: store mode, state, progress (elapsed time
// or counted frames), store folder, and what the store could not keep (dropped frames, the last store
// problem). Ends a timed or counted store by telling its owner. User-interface thread only.

#include "app/shell/online/COnLineSaveCfgDlg.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;

namespace online {

// "%04d:%02d:%02d" of a number of seconds, and of hours, minutes and seconds.
std::string FormatSeconds(int seconds);
std::string FormatHms(int hours, int minutes, int seconds);

class COnLineStoreStateDlg : public QWidget {
    Q_OBJECT
public:
    // complete: called when a timed or counted store is complete (the owner stops storing).
    COnLineStoreStateDlg(const StoreSettings* settings, std::function<void()> complete,
                         QWidget* parent = nullptr);

    void ApplySettings();
    void SetStoring(bool start);
    void CountFrame();
    // One tick of the one-second timer of a timed store.
    void Tick();
    // Shows the number of frames the store could not keep, and the last store problem.
    void SetDropped(std::uint64_t dropped);
    void ShowProblem(const QString& text);

    QString Text(int id) const;
    bool Finished() const { return m_finished; }

private:
    QLabel* Label(int id) const;
    // A timed or counted store is complete: tells the owner, then shows "已完成存储".
    void Complete();

    const StoreSettings* m_settings;
    std::function<void()> m_complete;
    QTimer* m_timer = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_path = nullptr;
    int m_counter = 0;
    bool m_finished = true;
};

} // namespace online
