#pragma once

// The front view: the view object of the plug-ins whose create function hands the host an IView (the
// cycle, FFT, waveform and power-meter bar-graph views). It has one part of its own; every other
// interface is the implementation pane's, so the host and the device reach the pane through it.
// User-interface thread only; the object is deleted only through Release.

#include "app/shell/sdk/IView.h"
#include "views/host/ViewFrame.h"

namespace views {

class FrontView : public IView {
public:
    explicit FrontView(ViewShape shape);

    // IID_VIEW gives this part; any other id goes to the implementation pane, which answers 0 and 10 with
    // itself, 2 with its display part, 3 and 9 with its analysis part, 4 with its toolbar part (null and
    // false for the rest, and for every id before Create).
    bool QueryInterface(int id, void** out) override;
    void Release() override;
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override;
    // Passed to the pane's IAnalysis::Activate.
    void Activate(int on) override;
    QWidget* GetSideWindow() override { return nullptr; }
    // The close query of ViewFrame::CanClose; the second argument is not looked at.
    int CanClose(int force, int reserved) override;

    ViewFrame& Frame() { return m_frame; }

protected:
    // Plug-in views derive to stop or release what they own before the window goes.
    virtual ~FrontView();

private:
    ViewFrame m_frame;
};

} // namespace views
