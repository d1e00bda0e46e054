/*
 * Implements the labels pinned to a wave row's plot, holding their values in axis units and
 * turning them into pixels at every draw, so they follow pans and zooms. Mouse calls either drag a
 * line or go to a text box; a box closed by its release closes its label. Texts start as default
 * lines, pass through the value setter in buildText, and then fill the box. Channel colours,
 * ranges and values come from the mediator. The two-point label is built from two dots and a range
 * label, forwards calls to them, and places the range text clear of the dot panels.
 */
#include "chart/LabelKinds.h"

#include "chart/Painting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>

namespace chart {

namespace {

// Pixels of values far outside the visible range (a label left behind by a deep zoom) or not numbers
// are held a billion pixels off the plot: whole pixels there, with room for the offsets added to them.
double held(double v)
{
    // The NaN test has to come first: std::clamp would pass a NaN through, and converting that to
    // int is undefined.
    return std::isnan(v) ? -1e9 : std::clamp(v, -1e9, 1e9);
}

// Maps xMin to the plot's left edge and xMax to its right. With a range of 0 to 100 and a plot
// from 50 to 250, x = 25 gives 100. Callers check xMax > xMin beforehand.
double xPixelF(double x, const DrawInfo& info)
{
    const RECT& p = info.plot;
    return held((x - info.xMin) / (info.xMax - info.xMin) * (p.right - p.left) + p.left);
}

int xPixel(double x, const DrawInfo& info)
{
    return int(xPixelF(x, info));
}

// Pixels grow downwards, so lo lands on the plot's bottom and hi on its top. With lo 0, hi 10, top
// 20 and bottom 220, a value of 2.5 gives 170.
int yPixel(double y, double lo, double hi, const RECT& p)
{
    return int(held(p.bottom - (y - lo) / (hi - lo) * (p.bottom - p.top)));
}

// Less than 2 pixels from the pointer, in the axis's own units.
bool near(double value, double pointer, double unitsPerPixel)
{
    // The test for a positive scale avoids a division by zero and makes an unset scale miss. At
    // 0.5 units per pixel a distance of 0.9 is 1.8 pixels and hits, while 1.0 is exactly 2 and
    // does not.
    return unitsPerPixel > 0 && std::fabs(value - pointer) / unitsPerPixel < 2.0;
}

bool nearX(const LabelLine& line, const _InfoEx& info)
{
    return info.mouse && near(line.value, info.mouse->x, info.mouse->xPerPixel);
}

// Both the pointer value and the scale belong to the row's first channel, the scale in which
// ThresholdLabel::Draw places its line.
bool nearY(const LabelLine& line, const _InfoEx& info)
{
    return near(line.value, info.y, info.yPerPixel);
}

POINT pointer(const _InfoEx& info)
{
    return info.mouse ? info.mouse->point : POINT{};
}

// 0 is dotted and 2 dashed; every other value gives a solid line.
Qt::PenStyle lineStyle(int dash)
{
    return dash == 0 ? Qt::DotLine : dash == 2 ? Qt::DashLine : Qt::SolidLine;
}

void DrawLabelLine(const RECT& plot, QPainter* hdc, const LabelLine& line, double low, double high)
{
    // A line outside the range is skipped rather than drawn at the border. The last test also
    // keeps the divisions below from an empty range.
    if (!hdc || line.value < low || line.value > high || !(high > low))
        return;
    hdc->save();
    QPen pen(detail::toQColor(line.colour));
    pen.setWidth(std::max(1, line.width));
    pen.setStyle(lineStyle(line.dashStyle));
    hdc->setPen(pen);
    if (line.horizontal) {
        const int y = yPixel(line.value, low, high, plot);
        hdc->drawLine(plot.left, y, plot.right, y);
    } else {
        // No held() is needed here, since the value has already been checked to lie between low
        // and high.
        const int x = int((line.value - low) / (high - low) * (plot.right - plot.left) + plot.left);
        hdc->drawLine(x, plot.top, x, plot.bottom);
    }
    hdc->restore();
}

void drawDotAndLeader(QPainter* hdc, int px, int py, int toX, int toY, COLORREF colour)
{
    hdc->save();
    hdc->setRenderHint(QPainter::Antialiasing, true);
    const QColor c = detail::toQColor(colour);
    hdc->setPen(QPen(c, 2));
    // The leader is drawn before the dot so that the dot covers its end.
    hdc->drawLine(px, py, toX, toY);
    hdc->setPen(Qt::NoPen);
    hdc->setBrush(c);
    hdc->drawEllipse(QRectF(px - 3, py - 3, 6, 6));
    hdc->restore();
}

void placeAndDraw(LabelTextBox& box, int left, int top, QPainter* hdc)
{
    // The corner is set before Layout, so the box is laid out at its new place before it is
    // painted.
    box.left = left;
    box.top = top;
    box.Layout();
    box.Draw(hdc);
}

// A horizontal line with a filled arrow head at both ends.
void drawDoubleArrow(QPainter* hdc, double x1, double x2, double y, const LabelLine& line)
{
    hdc->save();
    const QColor c = detail::toQColor(line.colour);
    hdc->setPen(QPen(c, std::max(1, line.width)));
    hdc->drawLine(QPointF(x1, y), QPointF(x2, y));
    // The head grows with the line: a width of 2 gives a head 12 pixels long and 12 high.
    const double size = 3.0 * std::max(1, line.width) * 2;
    for (int side = 0; side < 2; ++side) {
        // The tips sit on the line's ends and dir turns the heads inwards, so the arrow is no
        // longer than x1 to x2.
        const double tip = side == 0 ? x1 : x2, dir = side == 0 ? 1 : -1;
        QPainterPath path;
        path.moveTo(tip, y);
        path.lineTo(tip + dir * size, y - size / 2);
        path.lineTo(tip + dir * size, y + size / 2);
        path.closeSubpath();
        hdc->fillPath(path, c);
    }
    hdc->restore();
}

} // namespace

// The caller fills text with default lines, which stand when there is no setter. A setter may
// replace the lines, their count and the tag; the tag is written back to the label, so it is
// handed in again on the next rebuild.
void LabelBase::buildText(LabelTextBox& box, int kind, int channel, const LabelValues& values,
                          LabelText& text, int reason)
{
    box.lineCount = 0;
    box.Layout();
    text.tag = m_tag;
    if (m_setter)
        m_setter->FormatText(kind, m_id, channel, values, &text, reason);
    m_tag = text.tag;
    // The count may come from the setter, so it is held to the ten lines the array has.
    const int count = std::clamp(text.lineCount, 0, 10);
    for (int k = 0; k < count; ++k) {
        // Ends a line that the setter filled to the last character, so that AddLine cannot read
        // past it.
        text.lines[k][99] = 0;
        box.AddLine(text.lines[k]);
    }
}

namespace {

// k must be 0 to 9 and format must take one double. snprintf cuts the text at 99 characters, which
// matters for %f: a value such as 1e300 would need over 300.
void setLine(LabelText& text, int k, const char* format, double value)
{
    char buf[100];
    std::snprintf(buf, sizeof buf, format, value);
    detail::copyText(text.lines[k], 100, QString::fromUtf8(buf).toStdWString().c_str());
}

} // namespace

// ---- DotLabel

DotLabel::DotLabel(const DotValues& values) : m_values(values)
{
    m_box.Init();
    m_box.closeBoxOn = 0;
    m_box.textColour = values.colour;
    RebuildText(0);
}

// Sets up the x and y lines as defaults and hands the whole point to the setter, which can format
// it differently. A reason of 1 tells the setter that a double click asked for the text.
void DotLabel::RebuildText(int reason)
{
    LabelText text;
    setLine(text, 0, "x = %f", m_values.x);
    setLine(text, 1, "y = %f", m_values.y);
    text.lineCount = 2;
    LabelValues v;
    v.dot = m_values;
    buildText(m_box, LABEL_DOT, 0, v, text, reason);
}

void DotLabel::OnLButtonDown(const _InfoEx& info)
{
    if (!IsClosed())
        m_box.Press(pointer(info));
}

void DotLabel::OnLButtonUp(const _InfoEx& info)
{
    if (!IsClosed())
        m_box.Release(pointer(info));
}

int DotLabel::OnMouseMove(const _InfoEx& info)
{
    return IsClosed() ? 0 : m_box.HitHover(pointer(info));
}

// A double click on a dot's panel edits nothing; it asks the setter for the text again with reason
// 1. The other kinds pass their values through EditValues first.
int DotLabel::OnLButtonDblClk(const _InfoEx& info)
{
    if (!m_box.inPanelOrStrip(pointer(info)))
        return 0;
    RebuildText(1);
    return 1;
}

void DotLabel::Invalidate()
{
    if (!m_mediator)
        return;
    // A dot whose point is no longer on its channel closes itself. Otherwise it takes over the
    // channel's present colour, which Draw then uses for text, leader and dot.
    if (!m_mediator->IsPointOnChannel(m_values.channel, m_values.x, m_values.y))
        SetClosed(1);
    else if (m_mediator->IsChannelPresent(m_values.channel))
        m_values.colour = m_mediator->GetChannelColor(m_values.channel);
}

// The flag is held twice, in the label and in its box, and both must change together.
void DotLabel::SetClosable(int closable)
{
    m_closable = closable;
    m_box.closeBoxOn = closable;
}

void DotLabel::SetClosed(int closed)
{
    m_closed = closed;
    m_box.closed = closed;
}

int DotLabel::GetValues(LabelValues* out)
{
    if (out)
        out->dot = m_values;
    return 1;
}

// True only while the close box is armed and the point lies on it, edges included.
int DotLabel::HitCloseBox(const POINT& pt)
{
    return m_box.closeArmed && pt.x >= m_box.closeBox.left && pt.x <= m_box.closeBox.right &&
           pt.y >= m_box.closeBox.top && pt.y <= m_box.closeBox.bottom;
}

void DotLabel::Draw(const DrawInfo& info)
{
    double lo = 0, hi = 0;
    if (IsClosed() || !m_mediator || !info.hdc || !(info.xMax > info.xMin))
        return;
    // The dot is placed in its own channel's range, not in the first channel's range from info.
    // Without a usable range nothing is drawn.
    if (!m_mediator->GetChannelRange(m_values.channel, &lo, &hi) || !(hi > lo))
        return;
    m_box.textColour = m_values.colour;
    const RECT& plot = info.plot;
    const int px = xPixel(m_values.x, info);
    const int py = yPixel(m_values.y, lo, hi, plot);
    m_box.Layout();
    const int W = m_box.width(), H = m_box.height();
    int left = px + 10;
    bool flipped = false;
    // Side 0 puts the text left of the dot, 2 picks the right unless the box and its 10-pixel
    // margins do not fit, and other values keep the right. With px 300, W 80 and plot.right 390,
    // 400 pixels are needed, so the box flips to 210.
    if (m_textSide == 0 || (m_textSide == 2 && plot.right < W + px + 10 + 10)) {
        left = int(px - 10 - W);
        flipped = true;
    }
    // The box is centred on the dot's height but held 10 pixels inside the plot, so the text stays
    // readable near the borders.
    int top = int(py - H * 0.5);
    if (top < plot.top + 10)
        top = plot.top + 10;
    else if (top > plot.bottom - 10 - H)
        top = int(plot.bottom - 10 - H);
    // Once the dot has left the plot, the box leaves with it by the same distance instead of
    // staying at the border. A dot 13 pixels below the bottom moves the box down by 10.
    if (py - 3 > plot.bottom)
        top += py - plot.bottom - 3;
    else if (py + 3 < plot.top)
        top += py - plot.top + 3;
    placeAndDraw(m_box, left, top, info.hdc);
    // The leader ends on the box edge that faces the dot: the right edge when the box was flipped
    // to the left.
    const int toX = flipped ? left + (m_box.right - m_box.left) : left;
    drawDotAndLeader(info.hdc, px, py, toX, int(top + H * 0.5), m_values.colour);
}

// ---- ChannelLabel

ChannelLabel::ChannelLabel(double x)
{
    m_line.dashStyle = 2;
    m_line.value = x;
    m_closable = 1;
}

// Every box receives the same cursor x, so the channel id passed along is what tells the setter
// which value to show. The boxes share one tag: what the setter returns for one is passed in for
// the next.
void ChannelLabel::RebuildText(int reason)
{
    LabelValues v;
    v.channelX = m_line.value;
    for (int i = 0; i < m_inUse && i < int(m_boxes.size()); ++i) {
        const ChannelValue& cv = m_values[std::size_t(i)];
        LabelText text;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", cv.channel);
        detail::copyText(text.lines[0], 100,
                         (QStringLiteral("曲线") + QString::fromUtf8(buf)).toStdWString().c_str());
        text.lineCount = 1;
        LabelTextBox& box = m_boxes[std::size_t(i)];
        box.textColour = cv.colour;
        buildText(box, LABEL_CHANNEL, cv.channel, v, text, reason);
    }
}

// Reads the channel values at the cursor again and pairs value i with box i. Boxes are added but
// not removed; m_inUse says how many are current, so loops must stop there. The mediator must be
// set, which Draw checks before calling.
void ChannelLabel::refresh()
{
    m_values.clear();
    m_mediator->GetChannelValuesAt(m_line.value, m_values);
    m_inUse = int(m_values.size());
    while (int(m_boxes.size()) < m_inUse) {
        LabelTextBox box;
        box.Init();
        box.closeBoxOn = m_closable;
        m_boxes.push_back(box);
    }
    RebuildText(0);
}

// m_pressed records what the press took: -1 the line, -2 nothing, otherwise a box index. The line
// goes first, and the loop stops at the first box that takes the press, so overlapping boxes do
// not both react.
void ChannelLabel::OnLButtonDown(const _InfoEx& info)
{
    if (m_closed)
        return;
    if (nearX(m_line, info)) {
        m_line.drag = 1;
        m_pressed = -1;
        return;
    }
    m_pressed = -2;
    for (int i = 0; i < m_inUse && i < int(m_boxes.size()); ++i) {
        m_boxes[std::size_t(i)].Press(pointer(info));
        if (m_boxes[std::size_t(i)].pressed) {
            m_pressed = i;
            break;
        }
    }
}

void ChannelLabel::OnLButtonUp(const _InfoEx& info)
{
    if (m_closed)
        return;
    if (m_pressed == -1) {
        m_line.drag = 0;
    } else if (m_pressed >= 0 && m_pressed < int(m_boxes.size())) {
        LabelTextBox& box = m_boxes[std::size_t(m_pressed)];
        box.Release(pointer(info));
        // Closing one channel's box closes the whole label, with all its boxes.
        if (box.closed)
            SetClosed(1);
    } else {
        for (int i = 0; i < m_inUse && i < int(m_boxes.size()); ++i)
            m_boxes[std::size_t(i)].Release(pointer(info));
    }
    m_pressed = -2;
}

int ChannelLabel::OnMouseMove(const _InfoEx& info)
{
    if (m_closed)
        return 0;
    // A pressed box gets the moves alone until the button is released.
    if (m_pressed >= 0 && m_pressed < int(m_boxes.size()))
        return m_boxes[std::size_t(m_pressed)].HitHover(pointer(info));
    if (m_pressed == -1) {
        // A drag just marks the label; the values at the new x are read and the texts rebuilt by
        // the next Draw, however many moves came in between.
        m_dirty = 1;
        if (m_line.drag && info.mouse) {
            m_line.value = info.mouse->x;
            return 1;
        }
        return 0;
    }
    int result = 0;
    // The results are joined with |= so that every current box updates its hover state, even after
    // one has already asked for a redraw.
    for (int i = 0; i < m_inUse && i < int(m_boxes.size()); ++i)
        result |= m_boxes[std::size_t(i)].HitHover(pointer(info));
    if (m_line.drag && info.mouse) {
        m_line.value = info.mouse->x;
        m_dirty = 1;
        result = 1;
    }
    return result;
}

int ChannelLabel::OnLButtonDblClk(const _InfoEx& info)
{
    if (m_closed || !m_setter)
        return 0;
    bool hit = GetCursorKind(info) != 0;
    for (int i = 0; i < m_inUse && i < int(m_boxes.size()) && !hit; ++i)
        hit = m_boxes[std::size_t(i)].inPanelOrStrip(pointer(info));
    if (!hit)
        return 0;
    // The setter edits the array in place, and whatever it leaves there becomes the cursor's x.
    // Setting m_dirty makes the next Draw fetch the channel values at that position.
    double values[1] = {m_line.value};
    m_setter->EditValues(LABEL_CHANNEL, m_id, values, m_tag, 1);
    m_line.value = values[0];
    m_dirty = 1;
    return 1;
}

int ChannelLabel::GetCursorKind(const _InfoEx& info)
{
    return nearX(m_line, info) ? 2 : 0;
}

void ChannelLabel::SetClosable(int closable)
{
    m_closable = closable;
    for (int i = 0; i < m_inUse && i < int(m_boxes.size()); ++i)
        m_boxes[std::size_t(i)].closeBoxOn = closable;
}

void ChannelLabel::SetClosed(int closed)
{
    m_closed = closed;
    for (LabelTextBox& box : m_boxes)
        box.closed = closed;
}

int ChannelLabel::GetValues(LabelValues* out)
{
    if (out)
        out->channelX = m_line.value;
    return 1;
}

int ChannelLabel::HitCloseBox(const POINT& pt)
{
    // Without a pressed box there is nothing to close; m_pressed is negative for the line and for
    // no press at all.
    if (m_pressed < 0 || m_pressed >= int(m_boxes.size()))
        return 0;
    const LabelTextBox& box = m_boxes[std::size_t(m_pressed)];
    return box.closeArmed && pt.x >= box.closeBox.left && pt.x <= box.closeBox.right &&
           pt.y >= box.closeBox.top && pt.y <= box.closeBox.bottom;
}

int ChannelLabel::SetX(double x)
{
    m_line.value = x;
    m_dirty = 1;
    return 1;
}

// Draws the cursor line, then one box per channel with a usable range, stacked from top to bottom
// in the order of their dots. The boxes share one side of the line and are shifted to keep clear
// of each other.
void ChannelLabel::Draw(const DrawInfo& info)
{
    if (m_closed || !info.hdc || !(info.xMax > info.xMin))
        return;
    DrawLabelLine(info.plot, info.hdc, m_line, info.xMin, info.xMax);
    if (!m_mediator)
        return;
    // The refresh waits until here because it needs the mediator, and must precede the loops,
    // which rely on m_values, m_boxes and m_inUse agreeing.
    if (m_dirty) {
        refresh();
        m_dirty = 0;
    }
    const RECT& plot = info.plot;
    const int px = xPixel(m_line.value, info);
    std::multimap<int, int> byY; // pixel y -> value index, equal y in insertion order
    // DBL_MIN is the smallest positive normal double, so it serves as a zero here.
    double wMax = DBL_MIN;
    int total = 0;
    for (int i = 0; i < m_inUse; ++i) {
        const ChannelValue& cv = m_values[std::size_t(i)];
        double lo = 0, hi = 0;
        if (!m_mediator->GetChannelRange(cv.channel, &lo, &hi) || !(hi > lo))
            continue;
        const int py = yPixel(cv.value, lo, hi, plot);
        byY.emplace(py, i);
        LabelTextBox& box = m_boxes[std::size_t(i)];
        box.Layout();
        wMax = std::max(wMax, double(box.width()));
        // total adds up the height, with a 10-pixel gap, of the boxes whose dots are visible; the
        // placing loop counts it down again.
        if (py - 3 < plot.bottom && py + 3 > plot.top)
            total += box.height() + 10;
    }
    int boxLeft = px + 10;
    bool flipped = false;
    // The widest box decides the side for all, so that their edges line up.
    if (plot.right < wMax + boxLeft + 10) {
        boxLeft = int(px - 10 - wMax);
        flipped = true;
    }
    // T is the first free pixel row below the boxes placed so far.
    int T = plot.top + 10;
    bool first = true;
    for (auto it = byY.begin(); it != byY.end(); ++it) {
        const int py = it->first;
        LabelTextBox& box = m_boxes[std::size_t(it->second)];
        const int H = box.height();
        int top = int(py - H / 2.0);
        bool last = false;
        if (py + 3 <= plot.top) {
            auto next = std::next(it);
            // Of the dots above the plot just the lowest gets a box; the ones before it are
            // skipped.
            if (next != byY.end() && next->first + 3 <= plot.top) {
                first = false;
                continue;
            }
            // The box scrolls out with its dot: 20 pixels further above the border puts it 20
            // pixels higher than T.
            top = int(py + T + 3 - plot.top);
        } else if (py - 3 >= plot.bottom) {
            // The first dot below the plot takes the next free place, moved down by its distance
            // from the border. It also ends the loop, so dots further down get no box.
            const int t = first ? plot.bottom - 10 : T;
            top = int(py + t - 3 - plot.bottom);
            last = true;
        } else {
            // With this box taken off, total is the height still needed below it. If that exceeds
            // the room left, the box moves up by the shortfall: with top 100, H 20, bottom 200 and
            // total 90, room is 70 and top becomes 80.
            total -= 10 + H;
            const int room = plot.bottom - (top + H + 10);
            if (total > room)
                top = int(top - (total - room));
            // This comes after the shift so that keeping clear of the previous box wins over
            // leaving room for later ones.
            top = std::max(top, T);
            // T can lie above the plot when the previous box scrolled out with its dot, so the
            // upper margin needs its own test.
            if (top < plot.top + 10)
                top = plot.top + 10;
        }
        const COLORREF colour = m_values[std::size_t(it->second)].colour;
        box.left = boxLeft;
        box.top = top;
        box.Layout();
        const int toX = flipped ? boxLeft + (box.right - box.left) : boxLeft;
        drawDotAndLeader(info.hdc, px, py, toX, top + H / 2, colour);
        box.Draw(info.hdc);
        T = top + H + 10;
        first = false;
        if (last)
            break;
    }
}

// ---- ThresholdLabel

ThresholdLabel::ThresholdLabel(double y)
{
    m_line.horizontal = 1;
    m_line.value = y;
    m_box.Init();
    m_box.closeBoxOn = 0;
}

void ThresholdLabel::RebuildText(int reason)
{
    LabelText text;
    setLine(text, 0, "%.6f", m_line.value);
    text.lineCount = 1;
    LabelValues v;
    v.thresholdY = m_line.value;
    buildText(m_box, LABEL_THRESHOLD, 0, v, text, reason);
}

// A press takes either the line or the box, with the line first where both are under the pointer.
void ThresholdLabel::OnLButtonDown(const _InfoEx& info)
{
    if (IsClosed())
        return;
    if (nearY(m_line, info))
        m_line.drag = 1;
    else
        m_box.Press(pointer(info));
}

void ThresholdLabel::OnLButtonUp(const _InfoEx& info)
{
    if (IsClosed())
        return;
    // The release that ends a line drag is kept from the box, so it cannot act as a click there.
    if (IsCaptured() && m_line.drag) {
        m_line.drag = 0;
        return;
    }
    m_line.drag = 0;
    m_box.Release(pointer(info));
}

int ThresholdLabel::OnMouseMove(const _InfoEx& info)
{
    if (IsClosed())
        return 0;
    if (m_line.drag) {
        // info.y is in the first channel's scale, as Draw expects. The text is rebuilt on each
        // step because it shows the value.
        m_line.value = info.y;
        RebuildText(0);
        return 1;
    }
    return m_box.HitHover(pointer(info));
}

int ThresholdLabel::OnLButtonDblClk(const _InfoEx& info)
{
    if (IsClosed() || !m_setter || !m_box.inPanelOrStrip(pointer(info)))
        return 0;
    double values[1] = {m_line.value};
    m_setter->EditValues(LABEL_THRESHOLD, m_id, values, m_tag, 1);
    m_line.value = values[0];
    RebuildText(1);
    return 1;
}

int ThresholdLabel::GetCursorKind(const _InfoEx& info)
{
    return nearY(m_line, info) ? 1 : 0;
}

void ThresholdLabel::SetClosable(int closable)
{
    m_closable = closable;
    m_box.closeBoxOn = closable;
}

int ThresholdLabel::GetValues(LabelValues* out)
{
    if (out)
        out->thresholdY = m_line.value;
    return 1;
}

namespace {

// Whether a release at the point closes the box: for a label held by a line drag never; while the
// box is pressed, tried on a copy so the label stays as it is.
int closeHit(const LabelTextBox& box, bool lineDragged, bool captured, const POINT& pt)
{
    if (lineDragged)
        return 0;
    if (captured) {
        // Release changes the box's state, so the outcome is read from a copy; the real box is
        // released later by OnLButtonUp.
        LabelTextBox copy = box;
        copy.Release(pt);
        return copy.closed && !box.closed;
    }
    return box.closeArmed && pt.x >= box.closeBox.left && pt.x <= box.closeBox.right &&
           pt.y >= box.closeBox.top && pt.y <= box.closeBox.bottom;
}

} // namespace

int ThresholdLabel::HitCloseBox(const POINT& pt)
{
    return closeHit(m_box, m_line.drag, IsCaptured(), pt);
}

void ThresholdLabel::Draw(const DrawInfo& info)
{
    // A row without channels passes the range 0 to -1, which this test turns away as well.
    if (IsClosed() || !info.hdc || !(info.yMax > info.yMin))
        return;
    const RECT& plot = info.plot;
    DrawLabelLine(plot, info.hdc, m_line, info.yMin, info.yMax);
    const int py = yPixel(m_line.value, info.yMin, info.yMax, plot);
    m_box.Layout();
    const int W = m_box.width(), H = m_box.height();
    // The text sits 5 pixels above the line, or below it when it would cross the plot's top. With
    // plot.top 0 and H 20, a line at 100 puts the box at 75, a line at 15 puts it at 20.
    const int top = plot.top > py - 5 - H ? py + 5 : py - 5 - H;
    const int left = int((plot.left + plot.right) * 0.5 - W * 0.5);
    placeAndDraw(m_box, left, top, info.hdc);
}

// ---- StatisticLabel

StatisticLabel::StatisticLabel(double first, double second)
{
    // The order holds just at the start: a drag may carry one line past the other. Code that needs
    // the smaller value must take the minimum itself.
    m_left.value = std::min(first, second);
    m_right.value = std::max(first, second);
    m_box.Init();
    m_box.closeBoxOn = 0;
    RebuildText(0);
}

void StatisticLabel::RebuildText(int reason)
{
    // Sorted again here, so after a crossing drag the text still names the smaller value left and
    // the range stays positive. Lines at 5 and 2 read 2.00, 5.00 and 3.00.
    const double lo = std::min(m_left.value, m_right.value), hi = std::max(m_left.value, m_right.value);
    LabelText text;
    setLine(text, 0, "left:%.2f", lo);
    setLine(text, 1, "right:%.2f", hi);
    setLine(text, 2, "range:%.2f", hi - lo);
    text.lineCount = 3;
    LabelValues v;
    v.range = {lo, hi};
    buildText(m_box, LABEL_RANGE, 0, v, text, reason);
}

void StatisticLabel::OnLButtonDown(const _InfoEx& info)
{
    if (IsClosed())
        return;
    // DotStatLabel switches this off, because there the lines belong to the two points and must
    // not move on their own.
    if (m_edgesDraggable) {
        if (nearX(m_left, info)) {
            m_left.drag = 1;
            return;
        }
        if (nearX(m_right, info)) {
            m_right.drag = 1;
            return;
        }
    }
    m_box.Press(pointer(info));
}

void StatisticLabel::OnLButtonUp(const _InfoEx& info)
{
    if (IsClosed())
        return;
    const bool captured = IsCaptured();
    // A press sets one drag flag at most, so clearing that one ends the drag. The box is not
    // released, as it was not pressed.
    if (captured && (m_left.drag || m_right.drag)) {
        (m_left.drag ? m_left.drag : m_right.drag) = 0;
        return;
    }
    if (!captured) {
        m_left.drag = m_right.drag = 0;
        return;
    }
    m_box.Release(pointer(info));
}

int StatisticLabel::OnMouseMove(const _InfoEx& info)
{
    if (IsClosed())
        return 0;
    LabelLine* dragged = m_left.drag ? &m_left : m_right.drag ? &m_right : nullptr;
    if (dragged && info.mouse) {
        dragged->value = info.mouse->x;
        RebuildText(0);
        return 1;
    }
    return m_box.HitHover(pointer(info));
}

int StatisticLabel::OnLButtonDblClk(const _InfoEx& info)
{
    if (IsClosed() || !m_setter || !m_box.inPanelOrStrip(pointer(info)))
        return 0;
    // The values go out and come back in stored order without sorting. RebuildText, GetValues and
    // Draw order them on their own.
    double values[2] = {m_left.value, m_right.value};
    m_setter->EditValues(LABEL_RANGE, m_id, values, m_tag, 1);
    m_left.value = values[0];
    m_right.value = values[1];
    RebuildText(1);
    return 1;
}

int StatisticLabel::GetCursorKind(const _InfoEx& info)
{
    return m_edgesDraggable && (nearX(m_left, info) || nearX(m_right, info)) ? 2 : 0;
}

void StatisticLabel::SetClosable(int closable)
{
    m_closable = closable;
    m_box.closeBoxOn = closable;
}

int StatisticLabel::GetValues(LabelValues* out)
{
    if (out)
        out->range = {std::min(m_left.value, m_right.value), std::max(m_left.value, m_right.value)};
    return 1;
}

int StatisticLabel::HitCloseBox(const POINT& pt)
{
    return closeHit(m_box, m_left.drag || m_right.drag, IsCaptured(), pt);
}

void StatisticLabel::SetColor(COLORREF colour)
{
    m_left.colour = m_right.colour = colour;
    m_box.textColour = colour;
}

// Called before Draw by the two-point label. If the text will stand beside the lines and come
// within 10 pixels of the dot panel there, it moves the arrow's height so that the text clears
// that panel.
void StatisticLabel::AvoidPanels(const RECT& plot, const DrawInfo& info, const RECT& leftBox,
                                 const RECT& rightBox)
{
    if (!(info.xMax > info.xMin))
        return;
    const double a = xPixelF(m_left.value, info), b = xPixelF(m_right.value, info);
    const double l = std::min(a, b), o = std::max(a, b);
    m_box.Layout();
    const int W = m_box.width(), H = m_box.height();
    // The same limit as in Draw: here the text fits between the lines, away from the panels beside
    // them.
    if (W + 10 <= o - l)
        return;
    // Picks the side as Draw does, so the panel tested is the one on the side where the text will
    // go.
    const RECT& R = plot.right > o + W + 5 ? rightBox : leftBox;
    const double A = (plot.bottom - plot.top) * m_arrowFraction + plot.top - H * 0.5;
    if (R.bottom + 10 < A || A + H < R.top - 10)
        return;
    // Above is chosen if 15 pixels more than the text's height fit there and the text is already
    // above the panel's middle or lacks room below. With plot 0 to 200, H 20, panel 90 to 130 and
    // fraction 0.45, the text at 80 to 100 moves to 60 to 80.
    double top = 0, bottom = 0;
    if ((A + H < (R.bottom + R.top) * 0.5 && H + 15 <= R.top - plot.top) ||
        (H + 15 > plot.bottom - R.bottom && H + 15 <= R.top - plot.top)) {
        top = R.top - 10 - H;
        bottom = R.top - 10;
    } else {
        top = R.bottom + 10;
        bottom = top + H;
    }
    // The text's middle becomes the new arrow height, 70 of 200 or 0.35 in that example. The
    // fraction is kept, so later draws start from it.
    if (plot.bottom > plot.top)
        m_arrowFraction = ((top + bottom) * 0.5 - plot.top) / (plot.bottom - plot.top);
}

void StatisticLabel::Draw(const DrawInfo& info)
{
    if (IsClosed() || !info.hdc || !(info.xMax > info.xMin))
        return;
    const RECT& plot = info.plot;
    DrawLabelLine(plot, info.hdc, m_left, info.xMin, info.xMax);
    DrawLabelLine(plot, info.hdc, m_right, info.xMin, info.xMax);
    const double a = xPixelF(m_left.value, info), b = xPixelF(m_right.value, info);
    const double l = std::min(a, b), o = std::max(a, b);
    const double t = plot.top + (plot.bottom - plot.top) * m_arrowFraction;
    m_box.Layout();
    const int W = m_box.width(), H = m_box.height();
    int left = 0, top = 0;
    // Too narrow for the text between the lines: it goes right of them, or left when the right
    // side lacks room.
    if (o - l < W + 10) {
        top = int(t - H * 0.5);
        left = plot.right > o + W + 5 ? int(o + 5) : int(l - W - 5);
    } else {
        left = int((l + o) * 0.5 - W * 0.5);
        if (left + W + 5 > plot.right)
            left = int(plot.right - W - 5);
        else if (left < plot.left + 5)
            left = plot.left + 5;
        // The lines are applied after the plot's borders and so win over them. With lines at -200
        // and 60, plot.left 0 and W 60, the border gives 5 but the right line pulls the text to
        // -5, so it leaves the plot with its lines.
        left = std::max(left, int(l + 5));
        if (!(o - W - 5 > left))
            left = int(o - W - 5);
        top = plot.top > t - 5 - H ? int(t + 5) : int(t - 5 - H);
    }
    placeAndDraw(m_box, left, top, info.hdc);
    // Ends far outside are cut to 100 pixels beyond the plot, which keeps the arrow's coordinates
    // small after a deep zoom.
    drawDoubleArrow(info.hdc, std::max(l, plot.left - 100.0), std::min(o, plot.right + 100.0), t, m_left);
}

// ---- DotStatLabel

DotStatLabel::DotStatLabel(const TwoPointValues& values)
    : m_first(values.first), m_second(values.second), m_range(values.first.x, values.second.x)
{
    m_range.setEdgesDraggable(0);
    m_first.SetClosable(1);
    m_second.SetClosable(1);
    m_range.SetClosable(1);
    // With one point, the second dot and the range stay closed until AddPoint supplies the other,
    // and the first dot may choose its own text side.
    if (!values.secondValid) {
        m_second.SetClosed(1);
        m_range.SetClosed(1);
        m_first.setTextSide(2);
    } else {
        orderSides(values.second.x);
    }
}

// newX is the second point's x. The texts go to the outer sides, left of the left dot and right of
// the right one, which keeps the space between them for the range text. At equal x the first dot's
// text goes right.
void DotStatLabel::orderSides(double newX)
{
    LabelValues a;
    m_first.GetValues(&a);
    if (newX > a.dot.x) {
        m_first.setTextSide(0);
        m_second.setTextSide(1);
    } else {
        m_first.setTextSide(1);
        m_second.setTextSide(0);
    }
}

// The parts share the label's id but format their texts under their own kinds, so a setter sees
// LABEL_DOT and LABEL_RANGE with this id.
void DotStatLabel::SetId(int id)
{
    LabelBase::SetId(id);
    m_first.SetId(id);
    m_second.SetId(id);
    m_range.SetId(id);
}

void DotStatLabel::SetTag(int tag)
{
    LabelBase::SetTag(tag);
    m_first.SetTag(tag);
    m_second.SetTag(tag);
    m_range.SetTag(tag);
}

void DotStatLabel::RebuildText(int reason)
{
    m_first.RebuildText(reason);
    m_second.RebuildText(reason);
    m_range.RebuildText(reason);
}

void DotStatLabel::SetMediator(ILabelMediator* mediator)
{
    m_mediator = mediator;
    m_first.SetMediator(mediator);
    m_second.SetMediator(mediator);
    m_range.SetMediator(mediator);
    // The dots can check their points and fetch their colours once they have a mediator.
    Invalidate();
}

void DotStatLabel::SetValueSetter(ILabelValueSetter* setter)
{
    m_setter = setter;
    m_first.SetValueSetter(setter);
    m_second.SetValueSetter(setter);
    m_range.SetValueSetter(setter);
}

void DotStatLabel::ClearValueSetter()
{
    m_setter = nullptr;
    m_first.SetValueSetter(nullptr);
    m_second.SetValueSetter(nullptr);
    m_range.SetValueSetter(nullptr);
}

// The parts are asked in turn and the first to capture the press keeps it, so overlapping panels
// do not both react.
void DotStatLabel::OnLButtonDown(const _InfoEx& info)
{
    if (IsClosed())
        return;
    m_first.OnLButtonDown(info);
    if (m_first.IsCaptured())
        return;
    m_second.OnLButtonDown(info);
    if (!m_second.IsCaptured())
        m_range.OnLButtonDown(info);
}

void DotStatLabel::OnLButtonUp(const _InfoEx& info)
{
    if (IsClosed())
        return;
    m_first.OnLButtonUp(info);
    m_second.OnLButtonUp(info);
    m_range.OnLButtonUp(info);
    // Once any part is closed there is no pair to measure, so the range closes too. Dots still
    // open remain as single labels and choose their text side by the room available.
    if (m_first.IsClosed() || m_second.IsClosed() || m_range.IsClosed()) {
        m_first.setTextSide(2);
        m_second.setTextSide(2);
        m_range.SetClosed(1);
    }
}

int DotStatLabel::OnMouseMove(const _InfoEx& info)
{
    if (IsClosed())
        return 0;
    if (m_first.IsCaptured())
        return m_first.OnMouseMove(info);
    if (m_second.IsCaptured())
        return m_second.OnMouseMove(info);
    if (m_range.IsCaptured())
        return m_range.OnMouseMove(info);
    // The plain | calls all three parts, so each updates its hover state; || would stop at the
    // first that asks for a redraw.
    return m_first.OnMouseMove(info) | m_second.OnMouseMove(info) | m_range.OnMouseMove(info);
}

int DotStatLabel::GetCursorKind(const _InfoEx& info)
{
    if (int k = m_first.GetCursorKind(info))
        return k;
    if (int k = m_second.GetCursorKind(info))
        return k;
    return m_range.GetCursorKind(info);
}

int DotStatLabel::IsCaptured()
{
    return m_first.IsCaptured() || m_second.IsCaptured() || m_range.IsCaptured();
}

void DotStatLabel::Invalidate()
{
    m_first.Invalidate();
    m_second.Invalidate();
    m_range.Invalidate();
}

void DotStatLabel::SetClosable(int closable)
{
    m_closable = closable;
    m_first.SetClosable(closable);
    m_second.SetClosable(closable);
    m_range.SetClosable(closable);
}

// Both points are written even when a dot is closed. secondValid is 1 only while both are open, so
// it must be tested before the pair is used.
int DotStatLabel::GetValues(LabelValues* out)
{
    if (!out)
        return 1;
    LabelValues a, b;
    m_first.GetValues(&a);
    m_second.GetValues(&b);
    out->twoPoint.first = a.dot;
    out->twoPoint.second = b.dot;
    out->twoPoint.secondValid = !m_first.IsClosed() && !m_second.IsClosed() ? 1 : 0;
    return 1;
}

int DotStatLabel::HitCloseBox(const POINT& pt)
{
    return m_first.HitCloseBox(pt) || m_second.HitCloseBox(pt) || m_range.HitCloseBox(pt);
}

void DotStatLabel::SetColor(COLORREF colour)
{
    m_first.SetColor(colour);
    m_second.SetColor(colour);
    m_range.SetColor(colour);
}

// The dots are drawn first because that lays out the panels the range text must avoid, and drawn
// again at the end so that they lie on top of the range's lines and arrow.
void DotStatLabel::Draw(const DrawInfo& info)
{
    if (IsClosed())
        return;
    if (!m_first.IsClosed())
        m_first.Draw(info);
    if (!m_second.IsClosed())
        m_second.Draw(info);
    if (!m_range.IsClosed()) {
        RECT a = m_first.box().panel(), b = m_second.box().panel();
        a.right = a.left + m_first.box().width();
        b.right = b.left + m_second.box().width();
        // AvoidPanels expects the left panel first, while the second point may lie left of the
        // first.
        if (b.left < a.left)
            std::swap(a, b);
        m_range.AvoidPanels(info.plot, info, a, b);
        m_range.Draw(info);
    }
    if (!m_first.IsClosed())
        m_first.Draw(info);
    if (!m_second.IsClosed())
        m_second.Draw(info);
}

// Keeps the last two points. With both dots closed the new point starts over as the first;
// otherwise it becomes the second and the range is rebuilt between them.
void DotStatLabel::AddPoint(int channel, COLORREF colour, double x, double y)
{
    const DotValues point{channel, colour, x, y};
    if (m_first.IsClosed() && m_second.IsClosed()) {
        m_first.setPoint(point);
        m_first.reopen();
        m_first.RebuildText(0);
        m_first.setTextSide(2);
        m_range.SetClosed(1);
        return;
    }
    // The newer point moves down to make room: after A and B, adding C leaves B and C. If the
    // second dot is closed, the first is the point to keep and stays.
    if (!m_second.IsClosed())
        m_first = m_second;
    m_second.setPoint(point);
    // The second dot and the range may have been closed by the user or for want of a point, so
    // both are opened again here.
    m_second.reopen();
    m_second.RebuildText(0);
    LabelValues a;
    m_first.GetValues(&a);
    m_range.setRange(a.dot.x, x);
    m_range.reopen();
    m_range.RebuildText(0);
    orderSides(x);
}

} // namespace chart
