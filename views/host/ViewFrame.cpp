/*
 * Builds a view's window with a split frame and its panes, keeps the frame fitted to the window,
 * and settles whether the view may close. Create makes the pieces with the shape's callbacks; from
 * then on the window's resize events come back through Layout. Window and frame are held by
 * QPointer, so they read as null once Qt has deleted them with a parent.
 */
#include "views/host/ViewFrame.h"

#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "views/host/LivePane.h"

#include <QResizeEvent>

namespace views {

namespace {

namespace wm = compat::winmsg;

// The view window: a plain child window whose size moves the split frame; it owns a message-layer handle
// so that the close question has it as its owner.
class ViewWindow final : public QWidget {
public:
    ViewWindow(ViewFrame* frame, QWidget* parent) : QWidget(parent), m_frame(frame)
    {
        setObjectName(QStringLiteral("0xE900"));
        m_handle = new wm::QtWindow([](wm::UINT, wm::WPARAM, wm::LPARAM) { return wm::LRESULT(0); }, this);
    }
    wm::HWND Handle() const { return m_handle->hwnd(); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Layout ignores a size change that comes before the split frame exists.
        m_frame->Layout();
    }

private:
    ViewFrame* m_frame;
    wm::QtWindow* m_handle;
};

} // namespace

std::wstring CloseQuestion(const wchar_t* name)
{
    return std::wstring(name ? name : L"") + L"正在运行，确定关闭?";
}

ViewFrame::ViewFrame(ViewShape shape) : m_shape(std::move(shape)) {}

ViewFrame::~ViewFrame()
{
    // Null when the parent widget has already deleted the window; the delete then does nothing.
    delete m_window.data();
}

QWidget* ViewFrame::Create(QWidget* parent)
{
    if (m_window)
        return m_window;
    auto* window = new ViewWindow(this, parent);
    m_hwnd = window->Handle();
    m_window = window;
    m_frame = new SplitFrame(window);
    // The control is made only for an existing pane, since its callback takes that pane; without
    // one SetPanes is not called.
    if (LivePane* pane = m_shape.makePane ? m_shape.makePane() : nullptr) {
        QWidget* control = m_shape.makeControl ? m_shape.makeControl(pane) : nullptr;
        m_frame->SetPanes(pane, control);
    }
    if (parent)
        window->setGeometry(parent->rect());
    m_frame->show();
    window->show();
    Layout();
    return window;
}

LivePane* ViewFrame::Pane() const
{
    return m_frame ? m_frame->Pane() : nullptr;
}

bool ViewFrame::QueryPane(int id, void** out) const
{
    if (LivePane* pane = Pane())
        return pane->QueryInterface(id, out);
    if (out)
        *out = nullptr;
    return false;
}

int ViewFrame::CanClose(int force)
{
    LivePane* pane = Pane();
    if (!pane)
        return 1;
    if (pane->IsRunning() && !force &&
        wm::MessageBox(m_hwnd, CloseQuestion(m_shape.name), L"提示", wm::MB_OKCANCEL) != wm::IDOK)
        return 2;
    // Reached by an idle pane too, so StopMeasure has to bear a call with nothing running.
    pane->StopMeasure();
    return 1;
}

void ViewFrame::Layout()
{
    if (m_window && m_frame)
        m_frame->Fit(m_window->width(), m_window->height(), m_shape.leftWidth);
}

} // namespace views
