/*
 * Measures, paints and hit-tests a small text panel with a close strip along its right side.
 * Layout derives right, bottom, closeBox and strip from left, top and the lines, so after a move
 * it has to run again before hit tests. HitHover sets the state from which Draw decides whether
 * and how to paint the cross. Press arms the close box and Release sets closed, which Init resets.
 */
#include "chart/LabelTextBox.h"

#include "chart/Painting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cwchar>

namespace chart {

namespace {

QFont boxFont()
{
    return detail::fontPt(QStringLiteral("Arial"), 8);
}

QString lineText(const wchar_t* line)
{
    return QString::fromWCharArray(line, int(wcsnlen(line, 100)));
}

// Inclusive of the far edges, as a point-in-rectangle test on the drawn outline.
bool inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

void LabelTextBox::Init()
{
    closed = pressed = closeArmed = 0;
    closeBoxOn = 1;
    hover = 0;
    left = top = 10;
    right = bottom = 12;
    for (auto& line : lines)
        line[0] = 0;
    lineCount = 0;
    Layout();
}

int LabelTextBox::AddLine(const wchar_t* text)
{
    // An empty text is accepted and uses up one of the ten slots, though Layout and Draw skip it.
    if (!text || lineCount >= 10)
        return 0;
    detail::copyText(lines[lineCount], 100, text);
    ++lineCount;
    Layout();
    return 1;
}

int LabelTextBox::Layout()
{
    const QFontMetricsF fm(boxFont());
    int W = 0, H = 0, last = 0;
    for (int k = 0; k < lineCount; ++k) {
        if (!lines[k][0])
            continue;
        const QString text = lineText(lines[k]);
        W = std::max(W, int(fm.horizontalAdvance(text)));
        // Each height is cut to whole pixels as it is added, so the total matches the k * h steps
        // in Draw: a height of 12.6 counts as 12 in both.
        H = int(H + fm.height());
        last = int(fm.height());
    }
    right = left + W + 4;
    bottom = top + H + 4;
    closeBox = RECT{right, top, right + 13, top + 13};
    strip = RECT{right, top, right + 13, bottom};
    return last;
}

void LabelTextBox::Draw(QPainter* dc)
{
    if (!dc)
        return;
    const int h = Layout();
    QPainter& p = *dc;
    p.save();
    const QRect body(left, top, right - left, bottom - top);
    p.fillRect(body, QColor::fromRgba(0xCC888888));
    p.setPen(QPen(QColor::fromRgba(0xCCAAAAAA), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(body);
    p.setFont(boxFont());
    p.setPen(detail::toQColor(textColour));
    const QFontMetricsF fm(p.font());
    int k = 0;
    for (int i = 0; i < lineCount; ++i) {
        if (!lines[i][0])
            continue;
        p.drawText(QPointF(left + 2, top + 2 + k * h + fm.ascent()), lineText(lines[i]));
        ++k;
    }
    if (closeBoxOn && hover != 0) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QColor penColour = Qt::white;
        if (hover == 2) {
            // Starts one pixel further right because the panel's outline runs along the column at
            // closeBox.left.
            p.fillRect(QRect(closeBox.left + 1, closeBox.top, 13, 13), Qt::white);
            penColour = Qt::black;
        }
        p.setPen(QPen(penColour, 2));
        p.drawLine(closeBox.left + 2, closeBox.top + 2, closeBox.right - 2, closeBox.bottom - 2);
        p.drawLine(closeBox.left + 2, closeBox.bottom - 2, closeBox.right - 2, closeBox.top + 2);
    }
    p.restore();
}

bool LabelTextBox::inPanelOrStrip(POINT pt) const
{
    return inside(panel(), pt) || (closeBoxOn && inside(strip, pt));
}

int LabelTextBox::HitHover(POINT pt)
{
    if (!closeBoxOn)
        return 0;
    // The close box is tested first because it lies within the strip and would otherwise give 1.
    const int state = inside(closeBox, pt) ? 2 : inside(panel(), pt) || inside(strip, pt) ? 1 : 0;
    if (state == hover)
        return 0;
    hover = state;
    return 1;
}

int LabelTextBox::Press(POINT pt)
{
    if (closeBoxOn && inside(closeBox, pt)) {
        closeArmed = 1;
        pressed = 1;
    }
    // A press on the close box sets pressed but returns 0, except on the column x == right, which
    // belongs to both rectangles.
    const bool inPanel = inside(panel(), pt);
    if (inPanel)
        pressed = 1;
    return inPanel ? 1 : 0;
}

void LabelTextBox::Release(POINT pt)
{
    // Closing needs both press and release in the box; letting go elsewhere only disarms it.
    if (closeBoxOn && inside(closeBox, pt) && closeArmed)
        closed = 1;
    pressed = 0;
    closeArmed = 0;
}

} // namespace chart
