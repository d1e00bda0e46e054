#pragma once

#include "remote/core/KeyMap.h"
#include "remote/core/Rect.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

namespace remote {

class ClientConnection;

// The viewer window: paints the session's local framebuffer (scaled when the session scales) with the
// server's cursor drawn over it, and turns pointer and key input into RFB events. Every paint reads the
// framebuffer as it is at that moment, so that whatever makes the window paint (an update, an expose, a
// resize) shows what the session holds. Window thread only.
class ViewerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ViewerWidget(QWidget* parent);

    void SetConnection(ClientConnection* conn) { m_conn = conn; }
    // Asked with every pointer move (screen position): true when the move scrolled the view instead.
    void SetEdgeScroll(std::function<bool(const QPoint&)> f) { m_edgeScroll = std::move(f); }
    // The framebuffer changed under these window rectangles: they are painted again.
    void InvalidateRects(const std::vector<Rect>& windowRects);
    // The framebuffer was made anew: the size is recomputed and the whole window painted again.
    void FramebufferRecreated();
    void CursorChanged();
    void SetStatusText(const QString& text);
    // Releases every key still pressed (focus lost).
    void ReleasePressedKeys();
    // Frame commands of the keys Scroll Lock passes through (full screen, full update); the hot keys are the
    // frame's own.
    void SetCommandHandler(std::function<void(int)> f) { m_command = std::move(f); }
    // While Scroll Lock is on and this window has the focus, the keyboard is grabbed, so that the Windows
    // keys, Alt+Tab, Print and Pause go to the session instead of the local desktop.
    bool ScrollLockOn() const { return m_scrollLock; }
    bool KeyboardGrabbed() const { return m_grabbed; }
    // The scaled framebuffer size: the view extents of the scroll bars.
    QSize ViewExtent() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // The right button belongs to the server: no local menu over the remote screen.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab goes to the server

private:
    void Mouse(QMouseEvent* event, int kind);
    void Key(QKeyEvent* event, bool down);
    bool InputAllowed() const;
    void SendKey(uint32_t keysym, bool down);
    // Grabs or releases the keyboard as Scroll Lock and the focus say.
    void UpdateGrab();
    // The framebuffer's pixels of fbArea (clipped to it) in 0xFFRRGGBB, and where they lie; a null image
    // while there is no framebuffer.
    QImage FramebufferPart(const Rect& fbArea, QPoint& origin) const;

    ClientConnection* m_conn = nullptr;
    QImage m_cursor;
    QPoint m_cursorHot;
    QPoint m_cursorPos;
    bool m_cursorSet = false;
    QString m_status;
    KeyMap m_keyMap;
    std::function<void(int)> m_command;
    bool m_scrollLock = false;
    bool m_indicatorSeen = false; // the display's Scroll Lock light has been seen on: it follows the key
    bool m_grabbed = false;
    std::function<bool(const QPoint&)> m_edgeScroll;
};

} // namespace remote
