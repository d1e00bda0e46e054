#pragma once

// The implementation pane of a live view: the left pane of the view's split frame, the object that does
// the view's work (its display part attaches to the device, its analysis and toolbar parts serve the
// host). The view's frame (FrontView, MainView) reaches it only through these operations; its live reading
// is a LiveRun.

#include <QWidget>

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

private:
    QWidget* m_control = nullptr;
};

} // namespace views
