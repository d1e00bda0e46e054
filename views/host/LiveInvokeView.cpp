/*
 * Joins the module pane to its live run: frames pass through the run's gate, and stop, close and
 * teardown are delegated to it.
 */
#include "views/host/LiveInvokeView.h"

#include <utility>

namespace views {

LiveInvokeView::LiveInvokeView(std::string moduleFile, int interfaceId, AttachRecord attachRecord,
                               const wchar_t* viewName, int viewMode)
    : CInvokeViewBase(std::move(moduleFile), interfaceId, attachRecord), m_run(this, viewName, viewMode)
{
}

LiveInvokeView::~LiveInvokeView()
{
    // Runs while m_run and the base's display still exist; null means no display is removed.
    LeaveDevice(nullptr);
}

void LiveInvokeView::OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    m_run.Handle([&] { ForwardFrame(frame); });
}

void LiveInvokeView::StopMeasure()
{
    m_run.StopMeasure();
}

void LiveInvokeView::LeaveDevice(IBase* view)
{
    m_run.Leave(view);
}

void LiveInvokeView::StopView()
{
    m_run.StopView();
}

} // namespace views
