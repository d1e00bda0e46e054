#pragma once

// The implementation pane of a live view: the left pane of the view's split frame, the object that does
// the view's work (its display part attaches to the device, its analysis and toolbar parts serve the
// host). The view's frame (FrontView, MainView) reaches it only through these operations.

#include <QWidget>

#include <functional>
#include <string>

class IBase;
class IDevice;

namespace views {

class LivePane : public QWidget {
public:
    explicit LivePane(QWidget* parent = nullptr) : QWidget(parent) {}

    // The pane's parts by interface id, as IBase::QueryInterface answers (the pane's interface classes
    // override this one function together).
    virtual bool QueryInterface(int id, void** out) = 0;
    // True while the pane's measurement runs (the close question is asked then).
    virtual bool IsRunning() const { return false; }
    // Stops the pane's measurement; the view's close calls it before the view goes.
    virtual void StopMeasure() {}
    // The control pane beside it (right pane of the split frame), given once the frame made both; not
    // owned. The pane reads its selections; the control pane sends its changes to the pane.
    virtual void SetControlPane(QWidget* control) { m_control = control; }
    QWidget* ControlPane() const { return m_control; }

protected:
    // Subscribes to device's Connected and Disconnected events. The callbacks come on the device's
    // threads: they only post onEvent(the DevEvent's code) to this pane's thread, and the pane ends them
    // (UnfollowDevice) before it goes.
    void FollowDevice(IDevice* device, std::function<void(int)> onEvent);
    // Nothing without a device; otherwise ends both subscriptions (Unsubscribe returns only once no
    // callback of them runs) and, when view is not null, removes view from device's displays.
    void UnfollowDevice(IDevice* device, IBase* view);

private:
    QWidget* m_control = nullptr;
    std::string m_connectedId;
    std::string m_disconnectedId;
};

} // namespace views
