#pragma once

#include "compat/wintypes.h"

#include <QPoint>
#include <Qt>

#include <functional>
#include <utility>

class QPainter;

namespace report::snapshot {

// A rectangle the user draws, moves and resizes with the mouse: a border, eight square handles and the
// hit test that tells which part lies under the pointer. The rectangle may be inverted (left right of
// right, or top below bottom) while the user drags; Normalize puts it right way round, and hit tests and
// drawing treat it as normalised.
//
// The tracker draws nothing by itself when it changes: it asks its owner, through the repaint function, to
// repaint its true rectangle (rectangle, border and handles), and the owner's painting draws the new state.
class CTracker {
public:
    // Style bits.
    static constexpr unsigned kSolidLine = 0x01;
    static constexpr unsigned kResizeInside = 0x08;
    static constexpr unsigned kResizeOutside = 0x10;

    // Parts under a point: the eight handles, the inside, or nothing.
    static constexpr int kHitNothing = -1;
    static constexpr int kHitTopLeft = 0;
    static constexpr int kHitTopRight = 1;
    static constexpr int kHitBottomRight = 2;
    static constexpr int kHitBottomLeft = 3;
    static constexpr int kHitTop = 4;
    static constexpr int kHitRight = 5;
    static constexpr int kHitBottom = 6;
    static constexpr int kHitLeft = 7;
    static constexpr int kHitMiddle = 8;

    using Repaint = std::function<void(const RECT& area)>;

    CTracker();
    ~CTracker();

    // Who repaints the tracker's area from now on (empty: nobody, while no overlay shows).
    void SetRepaint(Repaint repaint) { m_repaint = std::move(repaint); }

    unsigned style = 0;
    RECT rect{};
    // Handles and both borders are drawn in this colour (0x00BBGGRR).
    COLORREF color = RGB(0, 0, 0);

    // The part of the tracker under point, -1 when none.
    int HitTest(QPoint point) const;
    // The normalised rectangle with its border and handles: what drawing the tracker touches.
    RECT GetTrueRect() const;
    // The square of one handle (kHitTopLeft .. kHitLeft), placed by the normalised rectangle.
    RECT GetHandleRect(int handle) const;
    // The cursor for a part under the pointer; false when the part has none of its own (nothing there).
    static bool CursorFor(int hit, Qt::CursorShape& shape);
    void Normalize();
    // Draws the border and the handles.
    void Draw(QPainter& painter) const;

    // Follows a pressed handle (or the inside, which moves the whole rectangle) from point: each move sets
    // the edges the handle carries, keeping the offset between them and the pointer. With allowInvert an
    // edge may pass its opposite one; the minimum size holds in either orientation. EndTrack keeps the
    // result, CancelTrack restores the rectangle as it was before the press.
    void BeginTrack(int handle, QPoint point, bool allowInvert);
    bool Tracking() const { return m_trackHandle != kHitNothing; }
    void TrackTo(QPoint point);
    void EndTrack();
    void CancelTrack();

    // The handle size: the integer "oleinplaceborderwidth" of the desktop's "windows" settings, 4 when
    // absent (or no number from 0 to 64); read once and shared by every tracker. The minimum size is twice
    // it in both directions.
    static int HandleSize();

private:
    // Asks the owner to repaint the tracker's area.
    void DrawTrackerRect();
    // Holds the minimum size after a handle moved an edge.
    void AdjustRect(int handle);
    // Which handles are drawn: always the corners, the middle ones only on an edge long enough for them.
    unsigned GetHandleMask() const;
    // The handle's index for the rectangle's orientation (an inverted rectangle swaps its sides).
    int NormalizeHit(int hit) const;

    Repaint m_repaint;
    int m_trackHandle = kHitNothing;
    bool m_allowInvert = false;
    bool m_moved = false;
    RECT m_saved{};
    QPoint m_offset; // pointer minus the tracked edges at the press
};

} // namespace report::snapshot
