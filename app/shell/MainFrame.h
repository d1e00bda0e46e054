#pragma once

#include "compat/winmsg/WinMsg.h"

#include <QMainWindow>

#include <memory>

class QMdiArea;

namespace compat::winmsg {
class QtWindow;
}

namespace shell {

class App;

// The main window as far as start-up and shut-down need it: the MDI area that views open in, the status
// bar, and the window handle the shell's messages reach. The full frame (ribbon, panes, device tree)
// replaces it.
class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit MainFrame(App& app);
    ~MainFrame() override;

    // The frame's creation: makes it the main window, initialises the application object (device list,
    // models, property panel, plug-in trees) and writes the start message. False when the frame cannot be
    // made.
    bool Create();

    compat::winmsg::HWND hwnd() const;
    QMdiArea* mdiArea() const { return m_mdi; }
    App& app() const { return m_app; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    compat::winmsg::LRESULT OnWindowMessage(compat::winmsg::UINT message, compat::winmsg::WPARAM wParam,
                                            compat::winmsg::LPARAM lParam);

    App& m_app;
    QMdiArea* m_mdi = nullptr;
    std::unique_ptr<compat::winmsg::QtWindow> m_window;
    bool m_canClose = true;
};

} // namespace shell
