#pragma once

#include "compat/winmsg/WinMsg.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;

namespace compat::winmsg {
class QtWindow;
}

namespace start {

// The window message by which the worker ends the splash.
constexpr compat::winmsg::UINT kWmDestroy = 0x0002;

// The borderless splash window: the product's picture and the animated start-up text in the control
// "progressTxt", whose text moves on every 350 ms. WM_DESTROY to its handle ends the message loop.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    SplashWindow();
    ~SplashWindow() override;

    compat::winmsg::HWND hwnd() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void NextText();

    QLabel* m_progress = nullptr;
    QTimer m_timer;
    int m_index = 0;
    std::unique_ptr<compat::winmsg::QtWindow> m_window;
};

} // namespace start
