#pragma once

// What both shapes of a live view object (FrontView, MainView) share: the view window, the split frame in
// it with the implementation pane and the control pane, the column rule, and the close question.
// User-interface thread only.

#include "views/host/SplitFrame.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace compat::winmsg {
struct WindowHandle;
}

namespace views {

class LivePane;

// How a plug-in's view is made.
struct ViewShape {
    // The plug-in's display name (the close question starts with it); static text.
    const wchar_t* name = nullptr;
    // The implementation pane, made without a parent when the view window is created.
    std::function<LivePane*()> makePane;
    // The control pane, made right after, knowing the pane; empty: a blank control pane.
    std::function<QWidget*(LivePane* pane)> makeControl;
    // Width of the implementation pane's column for a view width; empty: half the width.
    SplitFrame::LeftWidthRule leftWidth;
};

// The text of the close question of a running view: the display name and "正在运行，确定关闭?".
std::wstring CloseQuestion(const wchar_t* name);

class ViewFrame {
public:
    explicit ViewFrame(ViewShape shape);
    // Deletes the view window and with it the split frame and both panes.
    ~ViewFrame();
    ViewFrame(const ViewFrame&) = delete;
    ViewFrame& operator=(const ViewFrame&) = delete;

    // Makes the view window (id 0xE900, visible) as a child of parent over its whole client area, the
    // split frame in it and both panes, linked; a second call gives the same window. Null parent: a
    // top-level window.
    QWidget* Create(QWidget* parent);
    QWidget* Window() const { return m_window; }
    SplitFrame* Frame() const { return m_frame; }
    LivePane* Pane() const;
    const ViewShape& Shape() const { return m_shape; }

    // The pane's part for id (its QueryInterface); null and false before Create or without a pane.
    bool QueryPane(int id, void** out) const;
    template <class T> T* PanePart(int id) const
    {
        void* part = nullptr;
        return QueryPane(id, &part) ? static_cast<T*>(part) : nullptr;
    }

    // The close query: a running pane asks first (unless force), OK or force stops it and gives 1; any
    // other answer gives 2 and changes nothing. A view without a running pane gives 1 and asks nothing.
    int CanClose(int force);

    // The view window's size changed: the split frame fills it and column 0 gets the rule's width.
    void Layout();

private:
    ViewShape m_shape;
    QPointer<QWidget> m_window;
    QPointer<SplitFrame> m_frame;
    compat::winmsg::WindowHandle* m_hwnd = nullptr;
};

} // namespace views
