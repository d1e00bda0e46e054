#pragma once

#include "remote/core/Rect.h"

#include <QImage>
#include <QWidget>

#include <set>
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
    // The right button belongs to the server: no local menu over the remote screen.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab goes to the server

private:
    void Mouse(QMouseEvent* event, int kind);
    void Key(QKeyEvent* event, bool down);
    bool InputAllowed() const;
    // The framebuffer's pixels of fbArea (clipped to it) in 0xFFRRGGBB, and where they lie; a null image
    // while there is no framebuffer.
    QImage FramebufferPart(const Rect& fbArea, QPoint& origin) const;

    ClientConnection* m_conn = nullptr;
    QImage m_cursor;
    QPoint m_cursorHot;
    QPoint m_cursorPos;
    bool m_cursorSet = false;
    QString m_status;
    std::set<uint32_t> m_pressed;
    std::function<bool(const QPoint&)> m_edgeScroll;
};

} // namespace remote
