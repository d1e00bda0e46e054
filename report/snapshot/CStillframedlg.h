#pragma once

#include "report/snapshot/CTracker.h"

#include <QDialog>
#include <QImage>

namespace report::snapshot {

// The overlay of one snapshot: a frameless modal window laid exactly over the target, showing the target's
// picture dimmed (each pixel ANDed with grey) and, inside the tracker's rectangle, undimmed with the
// tracker's border and handles. The left button draws a new rectangle (a rubber band that starts four
// pixels right of and below the press) or moves and resizes the one there; a double click takes the
// rectangle's part of the picture and ends the overlay accepted; a right click or Escape ends it rejected.
// While it shows, the pointer is kept on the overlay.
//
// The tracker and the started flag belong to the caller and outlive the overlay, so that the last rectangle
// shows again in the next snapshot; the overlay is the tracker's repaint target while it exists.
class CStillframedlg : public QDialog {
public:
    // picture: the target's picture, of the overlay's size (in the picture's device pixels). dimming: 0 .. 1.
    CStillframedlg(CTracker& tracker, bool& started, QImage picture, double dimming);
    ~CStillframedlg() override;

    // The cut-out taken on the double click; null before it.
    const QImage& Result() const { return m_result; }
    // The grey level the picture is ANDed with outside the rectangle: the integer part of dimming × 255.
    static int GreyLevel(double dimming);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void RepaintTracker();
    void ClearGesture();
    void UpdateCursor(QPoint point);
    // The part of the picture a rectangle in overlay coordinates covers, in the picture's pixels.
    QRect PictureRect(const RECT& r) const;

    CTracker& m_tracker;
    bool& m_started;
    QImage m_picture;
    QImage m_dimmed;
    QImage m_result;
    QPoint m_origin;
    bool m_gesture = false;    // from the left button's press to its release
    bool m_rubberBand = false; // drawing a new rectangle
    int m_pressedHandle = CTracker::kHitNothing;
};

} // namespace report::snapshot
