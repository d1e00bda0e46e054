#include "remote/app/ViewerWidget.h"

#include "remote/app/KeySyms.h"
#include "remote/core/ClientConnection.h"
#include "remote/core/Exception.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace remote {

ViewerWidget::ViewerWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("RVWviewerwindow");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ViewerWidget::InputAllowed() const
{
    return m_conn && m_conn->Running() && !m_conn->Options().viewonly;
}

QSize ViewerWidget::ViewExtent() const
{
    if (!m_conn)
        return QSize(0, 0);
    const RVWOptions& o = m_conn->Options();
    const int w = m_conn->FbWidth(), h = m_conn->FbHeight();
    if (!o.Scaling || o.scale_num <= 0 || o.scale_den <= 0)
        return QSize(w, h);
    return QSize(int(int64_t(w) * o.scale_num / o.scale_den), int(int64_t(h) * o.scale_num / o.scale_den));
}

void ViewerWidget::CopyFromFramebuffer(const Rect& area)
{
    m_conn->WithFramebuffer([&](const Framebuffer* fb) {
        if (!fb)
            return;
        if (m_picture.width() != fb->Width() || m_picture.height() != fb->Height())
            m_picture = QImage(fb->Width(), fb->Height(), QImage::Format_RGB32);
        const Rect a = area.Intersect(fb->Bounds());
        if (a.IsEmpty())
            return;
        auto* first = reinterpret_cast<uint32_t*>(m_picture.scanLine(a.top)) + a.left;
        fb->ToRgb32(a, first, int(m_picture.bytesPerLine() / 4));
    });
}

void ViewerWidget::FramebufferRecreated()
{
    if (!m_conn)
        return;
    m_picture = QImage();
    CopyFromFramebuffer(Rect{0, 0, m_conn->FbWidth(), m_conn->FbHeight()});
    setFixedSize(ViewExtent());
    update();
}

void ViewerWidget::TakeUpdate(const std::vector<Rect>& windowRects)
{
    if (!m_conn)
        return;
    const RVWOptions& o = m_conn->Options();
    const bool scaled = o.Scaling && o.scale_num > 0 && o.scale_den > 0;
    for (const Rect& w : windowRects) {
        // Back to framebuffer pixels, rounded outwards.
        Rect fbArea = w;
        if (scaled)
            fbArea = Rect{int(int64_t(w.left) * o.scale_den / o.scale_num),
                          int(int64_t(w.top) * o.scale_den / o.scale_num),
                          int((int64_t(w.right) * o.scale_den + o.scale_num - 1) / o.scale_num),
                          int((int64_t(w.bottom) * o.scale_den + o.scale_num - 1) / o.scale_num)};
        CopyFromFramebuffer(fbArea);
        update(QRect(w.left, w.top, w.Width(), w.Height()));
    }
}

void ViewerWidget::CursorChanged()
{
    if (!m_conn)
        return;
    const QRect before(m_cursorPos - m_cursorHot, m_cursor.size());
    m_conn->WithCursor([&](const CursorState& c) {
        m_cursorSet = c.cursorSet;
        m_cursorPos = QPoint(c.cursorX, c.cursorY);
        if (!c.cursorSet) {
            m_cursor = QImage();
            return;
        }
        m_cursorHot = QPoint(c.hotX, c.hotY);
        m_cursor = QImage(c.cursorW, c.cursorH, QImage::Format_ARGB32);
        for (int y = 0; y < c.cursorH; ++y)
            for (int x = 0; x < c.cursorW; ++x) {
                const std::size_t i = std::size_t(y) * c.cursorW + x;
                const uint32_t v = c.cursorPixels[i]; // 0x02BBGGRR
                const uint32_t rgb = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
                m_cursor.setPixel(x, y, c.cursorMask[i] ? (0xFF000000u | rgb) : 0u);
            }
    });
    update(before);
    update(QRect(m_cursorPos - m_cursorHot, m_cursor.size()));
}

void ViewerWidget::SetStatusText(const QString& text)
{
    m_status = text;
    update();
}

void ViewerWidget::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (m_picture.isNull() || !m_conn) {
        p.fillRect(rect(), Qt::black);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, m_status);
        return;
    }
    const RVWOptions& o = m_conn->Options();
    const bool scaled = o.Scaling && o.scale_num > 0 && o.scale_den > 0 && o.scale_num != o.scale_den;
    if (!scaled) {
        p.drawImage(event->rect(), m_picture, event->rect());
        if (m_cursorSet && !m_cursor.isNull())
            p.drawImage(m_cursorPos - m_cursorHot, m_cursor);
        return;
    }
    const double r = double(o.scale_den) / o.scale_num;
    const QRect area = event->rect();
    const QRectF source(area.x() * r, area.y() * r, area.width() * r, area.height() * r);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(area), m_picture, source);
    if (m_cursorSet && !m_cursor.isNull()) {
        const QPointF at = QPointF(m_cursorPos - m_cursorHot) / r;
        p.drawImage(QRectF(at, QSizeF(m_cursor.size()) / r), m_cursor);
    }
}

void ViewerWidget::Mouse(QMouseEvent* event, int kind)
{
    if (!InputAllowed())
        return;
    unsigned flags = 0;
    const Qt::MouseButtons b = event->buttons();
    if (b & Qt::LeftButton)
        flags |= kMouseLeft;
    if (b & Qt::RightButton)
        flags |= kMouseRight;
    if (b & Qt::MiddleButton)
        flags |= kMouseMiddle;
    if (b & Qt::XButton1)
        flags |= kMouseX1;
    if (b & Qt::XButton2)
        flags |= kMouseX2;
    MouseMessage m = MouseMessage::Move;
    if (kind != 0) {
        const bool down = kind > 0;
        switch (event->button()) {
        case Qt::LeftButton:
            m = down ? MouseMessage::LeftDown : MouseMessage::LeftUp;
            break;
        case Qt::RightButton:
            m = down ? MouseMessage::RightDown : MouseMessage::RightUp;
            break;
        case Qt::MiddleButton:
            m = down ? MouseMessage::MiddleDown : MouseMessage::MiddleUp;
            break;
        default:
            m = MouseMessage::Other;
            break;
        }
    }
    const QPoint pos = event->position().toPoint();
    try {
        if (m_conn->OnMouseMessage(m, flags, pos.x(), pos.y()))
            m_conn->FlushQueue();
    } catch (const Exception&) {
        // A send failure ends the session; the update thread reports it.
    }
}

void ViewerWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    Mouse(event, 1);
}
void ViewerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    Mouse(event, -1);
}
void ViewerWidget::mouseMoveEvent(QMouseEvent* event)
{
    Mouse(event, 0);
}

void ViewerWidget::wheelEvent(QWheelEvent* event)
{
    if (!InputAllowed())
        return;
    try {
        m_conn->ProcessMouseWheel(event->angleDelta().y());
        m_conn->FlushQueue();
    } catch (const Exception&) {
    }
}

void ViewerWidget::Key(QKeyEvent* event, bool down)
{
    if (!InputAllowed() || (event->isAutoRepeat() && !down))
        return;
    const uint32_t keysym = KeysymForEvent(*event);
    if (keysym == 0)
        return;
    if (down)
        m_pressed.insert(keysym);
    else
        m_pressed.erase(keysym);
    try {
        m_conn->SendKeyEvent(keysym, down);
        m_conn->FlushQueue();
    } catch (const Exception&) {
    }
}

void ViewerWidget::keyPressEvent(QKeyEvent* event)
{
    Key(event, true);
}
void ViewerWidget::keyReleaseEvent(QKeyEvent* event)
{
    Key(event, false);
}

void ViewerWidget::ReleasePressedKeys()
{
    if (!m_conn || m_pressed.empty())
        return;
    try {
        for (uint32_t k : m_pressed)
            m_conn->SendKeyEvent(k, false);
        m_conn->FlushQueue();
    } catch (const Exception&) {
    }
    m_pressed.clear();
}

void ViewerWidget::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

void ViewerWidget::focusOutEvent(QFocusEvent* event)
{
    if (InputAllowed())
        ReleasePressedKeys();
    QWidget::focusOutEvent(event);
}

} // namespace remote
