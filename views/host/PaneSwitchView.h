#pragma once

// The view object of the live views that switch between panes over one window of their own (the
// power-meter numeric list, the standby-power test): the host's four parts on one object, the window that
// paints the view's picture while no pane is shown and hands its size to the view, the live run the view
// reads its device with, and the queue that brings work posted from the device's threads to the window's
// thread. What the panes are and when each shows stays the view's own.
//
// Threads: everything on the window's thread, except Post (any thread) and the device's calls of the
// display parts (the acquisition thread), which the view answers through its live run.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/host/LiveRun.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class IDevice;

namespace views {

class PaneSwitchView;

// The view's window (id 0xE900): paints through the view and tells it its size.
class PaneSwitchWindow final : public QWidget {
public:
    PaneSwitchWindow(PaneSwitchView* view, QWidget* parent);
    ~PaneSwitchWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PaneSwitchView* m_view;
};

class PaneSwitchView : public IAnalysis, public IQwDisplay, public IToolbar, public IPMView {
public:
    // 2 the display part, 3 and 9 the analysis part, 4 the toolbar part, 10 the view object, 11 the
    // power-meter part; any other id writes null and gives false. Every part answers the same.
    bool QueryInterface(int id, void** out) override;
    // Deletes the view object.
    void Release() override;
    // Makes the view window as a visible child of parent over its client area; a second call gives the
    // same window.
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override { return m_window; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    void Start() override {}
    int Attach(const void*, QwInfo*) override { return 1; }
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}
    void OnShow(IToolbarCallback*) override {}
    void OnADData(const Utility::SmartPtr<qw40::ADData>&) override {}

    // The view window's size changed (also before the first pane exists).
    virtual void OnSize(int width, int height) = 0;
    // Paints the view's picture at its own size, centred in the window, while PictureShown.
    void Draw(QPainter& painter);
    // The window is being destroyed, its panes still there: nothing of the device may reach them any more.
    virtual void OnWindowGoing() {}

protected:
    // picture: the file below the program folder drawn while no pane is shown (none drawn when missing).
    PaneSwitchView(std::wstring viewName, int mode, const char* picture);
    // LeaveDevice, should the derived view not have; the derived view deletes its panes and its window in
    // its own destructor.
    virtual ~PaneSwitchView();

    virtual bool PictureShown() const = 0;
    // Follows device's events as the run tells them (LiveRun::Attach, the reading's stop an end); the
    // device's close is heard too but changes nothing, its link's end comes as Disconnected.
    void Follow(IDevice* device, LiveRun::Events events);
    // Ends the event subscriptions (no callback of them runs afterwards); the view stays on the device's
    // displays until its destructor.
    void StopFollowing();
    // Ends every call of the device into the view: the events, the updates (returns once none is being
    // handled) and the view's place among the device's displays. The derived destructor calls it before
    // its panes go; idempotent.
    void LeaveDevice();
    // Runs work on the window's thread after the current event; any thread. Dropped once the view goes.
    void Post(std::function<void()> work);
    QWidget* Window() const { return m_window; }

    // Declared before the run: the run posts to it.
    std::unique_ptr<QObject> m_poster;
    LiveRun m_run;
    QPointer<PaneSwitchWindow> m_window;

private:
    QPixmap m_picture;
    std::string m_closedSubscription;
    bool m_left = false;
};

} // namespace views
