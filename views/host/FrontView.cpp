/*
 * Joins the host's view interface to a ViewFrame: creation, window and close query are forwarded
 * to the frame, and interface queries other than the view's own go to its pane.
 */
#include "views/host/FrontView.h"

namespace views {

FrontView::FrontView(ViewShape shape) : m_frame(std::move(shape)) {}

FrontView::~FrontView() = default;

bool FrontView::QueryInterface(int id, void** out)
{
    if (id == IID_VIEW) {
        // A null out only asks whether the interface exists.
        if (out)
            *out = static_cast<IView*>(this);
        return true;
    }
    return m_frame.QueryPane(id, out);
}

void FrontView::Release()
{
    delete this;
}

QWidget* FrontView::Create(QWidget* parent)
{
    return m_frame.Create(parent);
}

QWidget* FrontView::GetHwnd()
{
    return m_frame.Window();
}

void FrontView::Activate(int on)
{
    // Without an analysis part the activation is dropped and not kept for later.
    if (auto* analysis = m_frame.PanePart<IAnalysis>(IID_ANALYSIS))
        analysis->Activate(on);
}

int FrontView::CanClose(int force, int)
{
    return m_frame.CanClose(force);
}

} // namespace views
