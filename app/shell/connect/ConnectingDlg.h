#pragma once

#include "app/sdk/IConnectingDialog.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;

namespace compat::winmsg {
class QtWindow;
}

namespace shell::connect {

// The small modal progress window a device shows while its connect worker runs: this computer (picture
// "1032"), the instrument (picture "1031") and a running bar ("1033") between them. No buttons: it closes
// when the worker posts WM_CONNECT_DONE to the handle it was given, and only then.
class CConnectingDlg : public QDialog, public IConnectingDialog {
    Q_OBJECT
public:
    explicit CConnectingDlg(QWidget* parent = nullptr);
    ~CConnectingDlg() override;

    void RunModal(const std::function<void(compat::winmsg::HWND window)>& start) override;
    // The handle of the run under way (null between runs): messages for it reach the dialog.
    compat::winmsg::HWND Window() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_local = nullptr;
    QLabel* m_device = nullptr;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<compat::winmsg::QtWindow> m_window;
    bool m_done = false;
};

} // namespace shell::connect
