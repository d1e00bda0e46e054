#pragma once

#include "remote/core/Rect.h"

#include <QImage>
#include <QWidget>

#include <set>
#include <vector>

namespace remote {

class ClientConnection;

// The viewer window: shows the local framebuffer (scaled when the session scales) with the server's
// cursor drawn over it, and turns pointer and key input into RFB events. Window thread only.
class ViewerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ViewerWidget(QWidget* parent);

    void SetConnection(ClientConnection* conn) { m_conn = conn; }
    // Takes the framebuffer's changed area (window rectangles) into the painted picture.
    void TakeUpdate(const std::vector<Rect>& windowRects);
    // The framebuffer was made anew: the whole picture is taken again and the size recomputed.
    void FramebufferRecreated();
    void CursorChanged();
    void SetStatusText(const QString& text);
    // Releases every key still pressed (focus lost).
    void ReleasePressedKeys();
    // The scaled framebuffer size: the view extents of the scroll bars.
    QSize ViewExtent() const;
    QImage Picture() const { return m_picture; }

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
    void CopyFromFramebuffer(const Rect& fbArea);

    ClientConnection* m_conn = nullptr;
    QImage m_picture; // the framebuffer in 0xFFRRGGBB, full resolution
    QImage m_cursor;
    QPoint m_cursorHot;
    QPoint m_cursorPos;
    bool m_cursorSet = false;
    QString m_status;
    std::set<uint32_t> m_pressed;
};

} // namespace remote
