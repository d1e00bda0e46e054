#pragma once

// The display-module pane of a live view (CInvokeViewBase) with the view's live run: the device's frames
// reach the module only while the run is on, the stop and the close end the run as every live view does,
// and the device's events end with the pane. What the view does on its device's events and around its
// start (its settings, its display mode, its control pane) stays the view's own; it reaches the run as
// m_run.
//
// Threads: OnFrame on the device's acquisition thread, everything else on the pane's window thread.

#include "views/host/InvokeViewBase.h"
#include "views/host/LiveRun.h"

#include <string>

namespace views {

class LiveInvokeView : public CInvokeViewBase {
public:
    // viewName and viewMode: the name the view asks the device with and its display mode.
    LiveInvokeView(std::string moduleFile, int interfaceId, AttachRecord attachRecord,
                   const wchar_t* viewName, int viewMode);
    // Ends the device's events (the main view has taken the pane off the device's displays already; a pane
    // made on its own was never given).
    ~LiveInvokeView() override;

    // The device's shared frame to the module (ForwardFrame), only while the run is on.
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override;
    bool IsRunning() const override { return m_run.IsRunning(); }
    // The close: stops the view and leaves the connection.
    void StopMeasure() override;

    // Ends the device-event subscriptions and takes view (the object the device was given) off the
    // device's displays; idempotent.
    void LeaveDevice(IBase* view);
    // 停止: the run ends, then the device's StopView; the connection stays.
    void StopView();

protected:
    LiveRun m_run;
};

} // namespace views
