#include "report/snapshot/CStillframedlg.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace report::snapshot {

namespace {

// The rubber band starts this far right of and below the press.
constexpr int kBandOffset = 4;

RECT NormalizedCopy(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

} // namespace

CStillframedlg::CStillframedlg(CTracker& tracker, bool& started, QImage picture, double dimming)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_tracker(tracker), m_started(started),
      m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("Stillframe"));
    setWindowTitle(QStringLiteral("Stillframe"));
    setModal(true);
    setMouseTracking(true);
    // The picture covers the whole window: no background is erased under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::CrossCursor);
    if (m_picture.format() != QImage::Format_RGB32)
        m_picture = m_picture.convertToFormat(QImage::Format_RGB32);

    // The dimmed picture does not change while the overlay shows: made once. Each pixel is ANDed with grey
    // g, so g = 255 keeps the picture and g = 0 makes it black.
    const std::uint32_t grey = static_cast<std::uint32_t>(GreyLevel(dimming));
    const std::uint32_t mask = 0xFF000000u | grey << 16 | grey << 8 | grey;
    m_dimmed = m_picture;
    for (int y = 0; y < m_dimmed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_dimmed.scanLine(y));
        for (int x = 0; x < m_dimmed.width(); ++x)
            line[x] &= mask;
    }
    m_tracker.SetRepaint([this](const RECT& area) {
        update(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
    });
}

CStillframedlg::~CStillframedlg()
{
    m_tracker.CancelTrack();
    m_tracker.SetRepaint({});
}

int CStillframedlg::GreyLevel(double dimming)
{
    // A dimming that is no number shows black, as a conversion of it to a byte always gave.
    if (!(dimming >= 0.0))
        return 0;
    return static_cast<int>(std::min(dimming, 1.0) * 255.0);
}

QRect CStillframedlg::PictureRect(const RECT& r) const
{
    const qreal ratio = m_picture.devicePixelRatio();
    return QRect(qRound(r.left * ratio), qRound(r.top * ratio), qRound((r.right - r.left) * ratio),
                 qRound((r.bottom - r.top) * ratio));
}

void CStillframedlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_dimmed);
    // Until the user first presses the left button there is no selection: the tracker's resting place lies
    // outside the overlay, but its handles would reach into the corner.
    if (!m_started)
        return;
    const RECT r = NormalizedCopy(m_tracker.rect);
    painter.drawImage(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), m_picture, PictureRect(r));
    m_tracker.Draw(painter);
}

void CStillframedlg::RepaintTracker()
{
    const RECT area = m_tracker.GetTrueRect();
    update(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

void CStillframedlg::ClearGesture()
{
    m_origin = QPoint();
    m_gesture = false;
    m_rubberBand = false;
    m_pressedHandle = CTracker::kHitNothing;
}

void CStillframedlg::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        m_tracker.CancelTrack();
        ClearGesture();
        reject();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    RepaintTracker();
    const int hit = m_started ? m_tracker.HitTest(p) : CTracker::kHitNothing;
    m_gesture = true;
    if (hit == CTracker::kHitNothing) {
        m_origin = p;
        m_pressedHandle = 0;
        m_rubberBand = true;
        m_started = true;
        m_tracker.rect = {p.x(), p.y(), p.x() + kBandOffset, p.y() + kBandOffset};
    } else {
        m_pressedHandle = hit;
        m_tracker.BeginTrack(hit, p, true);
    }
    RepaintTracker();
}

void CStillframedlg::mouseMoveEvent(QMouseEvent* event)
{
    if (mouseGrabber() != this)
        grabMouse();
    QPoint p = event->position().toPoint();
    // The pointer stays on the overlay: one that left it is put back on the nearest edge.
    const QPoint kept(std::clamp(p.x(), 0, width() - 1), std::clamp(p.y(), 0, height() - 1));
    if (kept != p) {
        QCursor::setPos(mapToGlobal(kept));
        p = kept;
    }
    if (m_gesture)
        RepaintTracker();
    if (m_tracker.Tracking()) {
        m_tracker.TrackTo(p);
    } else if (m_rubberBand) {
        m_tracker.rect = {m_origin.x() + kBandOffset, m_origin.y() + kBandOffset, p.x(), p.y()};
        RepaintTracker();
    }
    UpdateCursor(p);
}

void CStillframedlg::UpdateCursor(QPoint point)
{
    Qt::CursorShape shape = Qt::CrossCursor;
    if (m_started && !m_rubberBand) {
        const int hit = m_tracker.Tracking() ? m_pressedHandle : m_tracker.HitTest(point);
        CTracker::CursorFor(hit, shape);
    }
    if (cursor().shape() != shape)
        setCursor(shape);
}

void CStillframedlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_tracker.EndTrack();
    ClearGesture();
    m_tracker.Normalize();
    RepaintTracker();
    UpdateCursor(event->position().toPoint());
}

void CStillframedlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_tracker.EndTrack();
    ClearGesture();
    m_tracker.Normalize();
    // Parts of the rectangle outside the picture come out black.
    m_result = m_picture.copy(PictureRect(m_tracker.rect));
    m_result.setDevicePixelRatio(1.0);
    accept();
}

void CStillframedlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_tracker.Tracking()) {
        // Escape while a handle is dragged puts the rectangle back and keeps the overlay.
        m_tracker.CancelTrack();
        ClearGesture();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Return and Enter end nothing: only a double click takes the rectangle.
    event->ignore();
}

void CStillframedlg::done(int result)
{
    if (mouseGrabber() == this)
        releaseMouse();
    QDialog::done(result);
}

} // namespace report::snapshot
