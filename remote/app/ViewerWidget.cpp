/*
 * Shows the session's framebuffer and cursor and feeds local mouse, wheel and key events to the
 * ClientConnection. Changes on the session's side only schedule repaints; paintEvent then fetches
 * the pixels through FramebufferPart. Input passes InputAllowed first, is handed to the connection
 * and sent by FlushQueue, with send failures caught here so that no exception leaves a Qt event
 * handler. Keys go through m_keyMap, which has to see presses and releases in pairs, while
 * m_scrollLock and the focus together decide whether the keyboard is grabbed.
 */
#include "remote/app/ViewerWidget.h"

#include "remote/app/KeySyms.h"
#include "remote/core/ClientConnection.h"
#include "remote/core/Exception.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <qguiapplication_platform.h>

#include <cmath>

// Xlib last: its macros (None, Bool, Status) clash with Qt's names.
#include <X11/XKBlib.h>

namespace remote {

ViewerWidget::ViewerWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("RVWviewerwindow");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole exposed area
    // itself, hence its black fills.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Also the null check for m_conn: Mouse, Key and wheelEvent use the connection without another
// test once this returned true.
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
    // Multiplied in 64 bits before dividing, so large sizes cannot overflow, and rounded down:
    // 1024 x 768 at 3/4 gives 768 x 576, a width of 1024 at 1/3 gives 341.
    return QSize(int(int64_t(w) * o.scale_num / o.scale_den), int(int64_t(h) * o.scale_num / o.scale_den));
}

// Copies the pixels inside the callback, so the image stays valid after the framebuffer pointer is
// gone. The caller must have checked m_conn. With no framebuffer or no overlap the image stays
// null and origin is left untouched.
QImage ViewerWidget::FramebufferPart(const Rect& area, QPoint& origin) const
{
    QImage part;
    m_conn->WithFramebuffer([&](const Framebuffer* fb) {
        if (!fb)
            return;
        const Rect a = area.Intersect(fb->Bounds());
        if (a.IsEmpty())
            return;
        part = QImage(a.Width(), a.Height(), QImage::Format_RGB32);
        // The stride is passed in pixels, not bytes, hence the division by 4.
        fb->ToRgb32(a, reinterpret_cast<uint32_t*>(part.bits()), int(part.bytesPerLine() / 4));
        origin = QPoint(a.left, a.top);
    });
    return part;
}

void ViewerWidget::FramebufferRecreated()
{
    if (!m_conn)
        return;
    setFixedSize(ViewExtent());
    update();
}

void ViewerWidget::InvalidateRects(const std::vector<Rect>& windowRects)
{
    for (const Rect& w : windowRects)
        update(QRect(w.left, w.top, w.Width(), w.Height()));
}

void ViewerWidget::CursorChanged()
{
    if (!m_conn)
        return;
    // Taken before the fields below are overwritten, since it needs the old position, hot spot and
    // size.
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
                // Swaps red and blue for Qt and drops the top byte: 0x02112233 becomes 0x332211.
                // Pixels outside the mask become 0, fully transparent.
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
    const QRect area = event->rect();
    const RVWOptions* o = m_conn ? &m_conn->Options() : nullptr;
    const bool scaled =
        o && o->Scaling && o->scale_num > 0 && o->scale_den > 0 && o->scale_num != o->scale_den;
    // The framebuffer pixels under the area: the same rectangle, or at a scale the source rectangle rounded
    // outwards by a pixel, which smooth scaling also reads.
    const double r = scaled ? double(o->scale_den) / o->scale_num : 1.0;
    const QRectF source(area.x() * r, area.y() * r, area.width() * r, area.height() * r);
    const Rect fbArea = scaled ? Rect{int(std::floor(source.left())) - 1, int(std::floor(source.top())) - 1,
                                      int(std::ceil(source.right())) + 1, int(std::ceil(source.bottom())) + 1}
                               : Rect::FromXYWH(area.x(), area.y(), area.width(), area.height());
    QPoint origin;
    const QImage part = m_conn ? FramebufferPart(fbArea, origin) : QImage();
    // Null without a connection or framebuffer, and also when the exposed area lies wholly beyond
    // the framebuffer.
    if (part.isNull()) {
        p.fillRect(area, Qt::black);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, m_status);
        return;
    }
    if (!scaled) {
        if (part.size() != area.size())
            p.fillRect(area, Qt::black); // the part of the window beyond the framebuffer
        p.drawImage(origin, part);
        if (m_cursorSet && !m_cursor.isNull())
            p.drawImage(m_cursorPos - m_cursorHot, m_cursor);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(area, Qt::black);
    // part begins at origin rather than at 0,0, so the source is shifted back by it; in the
    // example above, with nothing clipped, it starts at 1,1 within part.
    p.drawImage(QRectF(area), part, source.translated(-origin));
    if (m_cursorSet && !m_cursor.isNull()) {
        // Dividing by r turns framebuffer coordinates into window ones, so the cursor scales with
        // the picture.
        const QPointF at = QPointF(m_cursorPos - m_cursorHot) / r;
        p.drawImage(QRectF(at, QSizeF(m_cursor.size()) / r), m_cursor);
    }
}

// kind is 1 for a press, -1 for a release and 0 for a move. The flags come from buttons(), the
// state after the event, so a released button is already missing from them while button() still
// names it.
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
            // The extra buttons have no message of their own; their state travels in the flags.
            m = MouseMessage::Other;
            break;
        }
    }
    const QPoint pos = event->position().toPoint();
    // A move that scrolled the view is not sent on; presses and releases skip this question and
    // always go to the connection.
    if (kind == 0 && m_edgeScroll && m_edgeScroll(event->globalPosition().toPoint()))
        return;
    try {
        // The position is passed in window pixels, unscaled, and the queue is flushed only when
        // the call returns true.
        if (m_conn->OnMouseMessage(m, flags, pos.x(), pos.y()))
            m_conn->FlushQueue();
    } catch (const Exception&) {
        // A send failure ends the session; the update thread reports it.
    }
}

// Also gets the second press of a double click, as Qt's default double-click handler calls it. The
// focus is taken even when input is not allowed.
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
        // Qt counts in eighths of a degree, 120 for a usual wheel notch; only the vertical part is
        // used.
        m_conn->ProcessMouseWheel(event->angleDelta().y());
        m_conn->FlushQueue();
    } catch (const Exception&) {
    }
}

namespace {

constexpr uint32_t kSuperL = 0xFFEB, kSuperR = 0xFFEC, kScrollLock = 0xFF14, kPause = 0xFF13, kPrint = 0xFF61;

// The display's Scroll Lock light; false where there is none (or no X display).
bool ScrollLockIndicator()
{
    // Null on platforms other than X11, such as Wayland, where the viewer has to count key presses
    // instead.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    Bool on = 0;
    const Atom name = XInternAtom(display, "Scroll Lock", 0);
    if (!XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr))
        return false;
    return on != 0;
}

} // namespace

// Only hands the event over; the callers flush the queue and catch what is thrown.
void ViewerWidget::SendKey(uint32_t keysym, bool down)
{
    m_conn->SendKeyEvent(keysym, down);
}

void ViewerWidget::Key(QKeyEvent* event, bool down)
{
    // The hot keys never get here: the frame takes them from every window of the session.
    if (!InputAllowed())
        return;
    // Identifies the key itself: a release passes only this index and no keysym, so it has to
    // match the one given at the press.
    const uint32_t index = KeyIndex(*event);
    const KeyMap::Send send = [this](uint32_t keysym, bool d) { SendKey(keysym, d); };
    try {
        if (!down) {
            // Qt reports a held key as release and press pairs; dropping those releases keeps the
            // key down at the server while the repeated presses still go out.
            if (!event->isAutoRepeat())
                m_keyMap.Release(index, send);
            m_conn->FlushQueue();
            return;
        }
        const uint32_t keysym = KeysymForEvent(*event);
        if (keysym == 0)
            return;
        // Auto-repeat is left out, or holding the key would flip the state back and forth. The
        // press is not swallowed: it goes on to Press below like other keys.
        if (keysym == kScrollLock && !event->isAutoRepeat()) {
            m_scrollLock = !m_scrollLock;
            UpdateGrab();
        }
        // The Windows keys belong to the local desktop unless Scroll Lock passes them to the session; with
        // it on, Pause toggles full screen and Print asks for a full update instead of being sent.
        if ((keysym == kSuperL || keysym == kSuperR) && !m_scrollLock)
            return;
        if (m_scrollLock && (keysym == kPause || keysym == kPrint)) {
            // Holding the key gives one command; its repeats are swallowed without being sent.
            if (m_command && !event->isAutoRepeat())
                m_command(keysym == kPause ? 110 : 111);
            return;
        }
        m_keyMap.Press(index, keysym, send);
        m_conn->FlushQueue();
    } catch (const Exception&) {
        // A send failure ends the session; the update thread reports it.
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

// Keeps the server from being left with keys down whose releases will reach another window.
void ViewerWidget::ReleasePressedKeys()
{
    if (!m_conn || !m_keyMap.AnyHeld())
        return;
    try {
        m_keyMap.ReleaseAllKeys([this](uint32_t keysym, bool d) { SendKey(keysym, d); });
        m_conn->FlushQueue();
    } catch (const Exception&) {
    }
    // Reached after a failed send too, so that no key stays marked as held.
    m_keyMap.Reset();
}

void ViewerWidget::UpdateGrab()
{
    // Losing any one of the three conditions ends the grab. m_grabbed remembers the last state, so
    // repeated calls neither grab nor release twice.
    const bool want = m_scrollLock && hasFocus() && isActiveWindow();
    if (want == m_grabbed)
        return;
    if (want)
        grabKeyboard();
    else
        releaseKeyboard();
    m_grabbed = want;
}

void ViewerWidget::focusInEvent(QFocusEvent* event)
{
    // Forgets, without sending anything, keys that focusOutEvent left held because input was not
    // allowed then.
    m_keyMap.Reset();
    // Where the display's light follows the Scroll Lock key, it is what counts (the key may have been
    // pressed in another window); elsewhere (virtual displays) the viewer counts the presses it saw.
    const bool light = ScrollLockIndicator();
    // Once the light was seen on, this stays true and a dark light means off. Until then a dark
    // light proves nothing and m_scrollLock keeps its counted value.
    m_indicatorSeen = m_indicatorSeen || light;
    if (m_indicatorSeen)
        m_scrollLock = light;
    UpdateGrab();
    QWidget::focusInEvent(event);
}

void ViewerWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // An ignored event would be passed on to the parent widget.
    event->accept();
}

void ViewerWidget::focusOutEvent(QFocusEvent* event)
{
    // The held keys are released at the server before the grab is looked at again.
    if (InputAllowed())
        ReleasePressedKeys();
    UpdateGrab();
    QWidget::focusOutEvent(event);
}

} // namespace remote
