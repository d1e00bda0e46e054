#include "report/snapshot/CTracker.h"

#include "compat/registry/Registry.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

namespace report::snapshot {

namespace {

RECT Normalized(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

RECT Inflated(RECT r, int by)
{
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

bool Contains(const RECT& r, QPoint p)
{
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

RECT United(const RECT& a, const RECT& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Where each handle sits on the normalised rectangle: on its left or right and top or bottom edge, pulled
// back by a handle's size when it lies on the right or bottom, or centred along an edge.
struct HandlePlace {
    bool right;
    bool bottom;
    int backX; // handles of size pulled back: 0 or 1
    int backY;
    bool centreX;
    bool centreY;
};
constexpr HandlePlace kPlaces[8] = {
    {false, false, 0, 0, false, false}, // top left
    {true, false, 1, 0, false, false},  // top right
    {true, true, 1, 1, false, false},   // bottom right
    {false, true, 0, 1, false, false},  // bottom left
    {false, false, 0, 0, true, false},  // top
    {true, false, 1, 0, false, true},   // right
    {false, true, 0, 1, true, false},   // bottom
    {false, false, 0, 0, false, true},  // left
};

// The edges a handle carries: which of left/right and top/bottom it moves (none for the middle handles'
// other direction). The inside moves left and top, and the other edges follow at the same distance.
struct HandleEdges {
    std::int32_t RECT::*x;
    std::int32_t RECT::*y;
};
constexpr HandleEdges kEdges[9] = {
    {&RECT::left, &RECT::top},    {&RECT::right, &RECT::top}, {&RECT::right, &RECT::bottom},
    {&RECT::left, &RECT::bottom}, {nullptr, &RECT::top},      {&RECT::right, nullptr},
    {nullptr, &RECT::bottom},     {&RECT::left, nullptr},     {&RECT::left, &RECT::top},
};

// The profile setting of the desktop's "windows" section, kept where the registry keeps it.
int ReadHandleSize()
{
    constexpr int kDefault = 4;
    const auto key =
        compat::RegistryKey::Open("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", false);
    if (!key)
        return kDefault;
    std::uint32_t number = 0;
    if (key->GetDword("oleinplaceborderwidth", number))
        return number <= 64 ? static_cast<int>(number) : kDefault;
    std::string text;
    if (!key->GetString("oleinplaceborderwidth", text))
        return kDefault;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && value >= 0 && value <= 64 ? value : kDefault;
}

} // namespace

CTracker::CTracker() = default;

CTracker::~CTracker() = default;

int CTracker::HandleSize()
{
    static const int size = ReadHandleSize();
    return size;
}

int CTracker::HitTest(QPoint point) const
{
    if (!Contains(GetTrueRect(), point))
        return kHitNothing;
    if ((style & (kResizeInside | kResizeOutside)) == 0)
        return kHitMiddle;
    const unsigned mask = GetHandleMask();
    for (int handle = 0; handle < 8; ++handle)
        if ((mask & (1u << handle)) != 0 && Contains(GetHandleRect(handle), point))
            return handle;
    // Between the handles outside the rectangle (and its border) nothing is hit.
    RECT inside = Normalized(rect);
    if ((style & kSolidLine) != 0)
        inside = Inflated(inside, 1);
    return Contains(inside, point) ? kHitMiddle : kHitNothing;
}

RECT CTracker::GetTrueRect() const
{
    RECT area = Normalized(rect);
    if ((style & kSolidLine) != 0)
        area = Inflated(area, 1);
    if ((style & kResizeOutside) != 0)
        area = Inflated(area, HandleSize() - 1);
    if ((style & (kResizeInside | kResizeOutside)) != 0)
        for (int handle = 0; handle < 8; ++handle)
            area = United(area, GetHandleRect(handle));
    return area;
}

RECT CTracker::GetHandleRect(int handle) const
{
    RECT around = Normalized(rect);
    if ((style & kSolidLine) != 0)
        around = Inflated(around, 1);
    const int size = HandleSize();
    if ((style & kResizeOutside) != 0)
        around = Inflated(around, size - 1);
    const HandlePlace& place = kPlaces[NormalizeHit(handle)];
    const int width = around.right - around.left;
    const int height = around.bottom - around.top;
    RECT square;
    square.left = (place.right ? around.right : around.left) - size * place.backX;
    square.top = (place.bottom ? around.bottom : around.top) - size * place.backY;
    if (place.centreX)
        square.left += (width - size) / 2;
    if (place.centreY)
        square.top += (height - size) / 2;
    square.right = square.left + size;
    square.bottom = square.top + size;
    return square;
}

bool CTracker::CursorFor(int hit, Qt::CursorShape& shape)
{
    static constexpr Qt::CursorShape kShapes[9] = {
        Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
        Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeHorCursor,   Qt::SizeAllCursor,
    };
    if (hit < 0 || hit > kHitMiddle)
        return false;
    shape = kShapes[hit];
    return true;
}

void CTracker::Normalize()
{
    rect = Normalized(rect);
}

void CTracker::Draw(QPainter& painter) const
{
    const QColor c(GetRValue(color), GetGValue(color), GetBValue(color));
    const RECT r = Normalized(rect);
    if ((style & kSolidLine) != 0) {
        // One pixel outside the rectangle, so that everything inside it stays the picture.
        const int l = r.left - 1, t = r.top - 1, w = r.right - r.left + 2, h = r.bottom - r.top + 2;
        painter.fillRect(l, t, w, 1, c);
        painter.fillRect(l, t + h - 1, w, 1, c);
        painter.fillRect(l, t, 1, h, c);
        painter.fillRect(l + w - 1, t, 1, h, c);
    }
    if ((style & (kResizeInside | kResizeOutside)) == 0)
        return;
    const unsigned mask = GetHandleMask();
    for (int handle = 0; handle < 8; ++handle)
        if ((mask & (1u << handle)) != 0) {
            const RECT s = GetHandleRect(handle);
            painter.fillRect(s.left, s.top, s.right - s.left, s.bottom - s.top, c);
        }
}

void CTracker::BeginTrack(int handle, QPoint point, bool allowInvert)
{
    if (handle < 0 || handle > kHitMiddle)
        return;
    m_trackHandle = handle;
    m_allowInvert = allowInvert;
    m_moved = false;
    m_saved = rect;
    const HandleEdges& edges = kEdges[handle];
    m_offset = QPoint(edges.x ? point.x() - rect.*edges.x : 0, edges.y ? point.y() - rect.*edges.y : 0);
}

void CTracker::TrackTo(QPoint point)
{
    if (!Tracking())
        return;
    const HandleEdges& edges = kEdges[m_trackHandle];
    RECT next = rect;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (edges.x)
        next.*edges.x = point.x() - m_offset.x();
    if (edges.y)
        next.*edges.y = point.y() - m_offset.y();
    if (m_trackHandle == kHitMiddle) {
        next.right = next.left + width;
        next.bottom = next.top + height;
    }
    if (next.left == rect.left && next.top == rect.top && next.right == rect.right &&
        next.bottom == rect.bottom)
        return;
    DrawTrackerRect(); // the old area
    rect = next;
    AdjustRect(m_trackHandle);
    m_moved = true;
    DrawTrackerRect();
}

void CTracker::EndTrack()
{
    if (!Tracking())
        return;
    m_trackHandle = kHitNothing;
    DrawTrackerRect();
}

void CTracker::CancelTrack()
{
    if (!Tracking())
        return;
    if (m_moved) {
        DrawTrackerRect();
        rect = m_saved;
    }
    m_trackHandle = kHitNothing;
    DrawTrackerRect();
}

void CTracker::DrawTrackerRect()
{
    if (m_repaint)
        m_repaint(GetTrueRect());
}

void CTracker::AdjustRect(int handle)
{
    if (handle == kHitMiddle)
        return;
    const int minimum = 2 * HandleSize();
    const HandleEdges& edges = kEdges[handle];
    // The edge the handle moved goes back to the minimum distance from its opposite edge, on the side it
    // is on (an inverted rectangle stays inverted).
    auto hold = [&](std::int32_t RECT::*moved, std::int32_t RECT::*low, std::int32_t RECT::*high) {
        const int extent = rect.*high - rect.*low;
        const int size = m_allowInvert ? std::abs(extent) : extent;
        if (size >= minimum)
            return;
        const int sign = m_allowInvert && extent < 0 ? -1 : 1;
        if (moved == high)
            rect.*high = rect.*low + sign * minimum;
        else
            rect.*low = rect.*high - sign * minimum;
    };
    if (edges.x)
        hold(edges.x, &RECT::left, &RECT::right);
    if (edges.y)
        hold(edges.y, &RECT::top, &RECT::bottom);
}

unsigned CTracker::GetHandleMask() const
{
    unsigned mask = 0x0F; // the corners
    const int three = 3 * HandleSize();
    if (std::abs(rect.right - rect.left) - three > 4)
        mask |= (1u << kHitTop) | (1u << kHitBottom);
    if (std::abs(rect.bottom - rect.top) - three > 4)
        mask |= (1u << kHitLeft) | (1u << kHitRight);
    return mask;
}

int CTracker::NormalizeHit(int hit) const
{
    if (hit < 0 || hit > 7)
        return hit;
    // Swapping left and right, then top and bottom, in the handle order TL TR BR BL T R B L.
    static constexpr int kMirrorX[8] = {1, 0, 3, 2, 4, 7, 6, 5};
    static constexpr int kMirrorY[8] = {3, 2, 1, 0, 6, 5, 4, 7};
    if (rect.right < rect.left)
        hit = kMirrorX[hit];
    if (rect.bottom < rect.top)
        hit = kMirrorY[hit];
    return hit;
}

} // namespace report::snapshot
