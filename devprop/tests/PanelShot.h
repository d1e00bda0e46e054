// What the panel's suite tests read from a screenshot of the main program: the panel's own background at a
// point, and the grey values (0 black to 1 white, Rec. 709 luma) of a field of it.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>

namespace panelshot {

// The docked panel's background.
inline bool PanelBackground(const QImage& image, int px, int py)
{
    return !image.isNull() && image.valid(px, py) && image.pixel(px, py) == qRgb(191, 218, 255);
}

inline double Grey(QRgb pixel)
{
    return (0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel)) / 255.0;
}

// The darkest grey value in the area; -1 when the picture does not hold it.
inline double Darkest(const QImage& image, const QRect& area)
{
    if (image.isNull() || !image.rect().contains(area))
        return -1;
    double darkest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, Grey(image.pixel(x, y)));
    return darkest;
}

// The mean grey value of the area; -1 when the picture does not hold it.
inline double Mean(const QImage& image, const QRect& area)
{
    if (image.isNull() || !image.rect().contains(area))
        return -1;
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += Grey(image.pixel(x, y));
    return sum / (area.width() * area.height());
}

// The pixels of the area lighter than mid-grey (0.6); 0 when the picture does not hold it.
inline int Light(const QImage& image, const QRect& area)
{
    if (image.isNull() || !image.rect().contains(area))
        return 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += Grey(image.pixel(x, y)) > 0.6 ? 1 : 0;
    return n;
}

// Whether the screen shows the panel painted, its background at (px, py), with most of the field's pixels
// light (more than three quarters), as a painted field, list or group is around its texts: a window the X
// server has mapped but the program not yet painted, or a part of the main window that a closed dialog (the
// connection's progress box) left before it is painted again, is black, and its dark pixels would pass for a
// value written into the field.
inline bool PanelFieldPainted(const QImage& image, int px, int py, const QRect& field)
{
    return PanelBackground(image, px, py) && Light(image, field) > field.width() * field.height() * 3 / 4;
}

} // namespace panelshot
