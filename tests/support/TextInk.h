#pragma once

// The size of text as it is seen: the box of the pixels a text lights, and the box the same text would
// light in a font of a given cell height (ascent and descent together, the height the terminal's windows
// give their fonts by), worked out from a large rendering of the face scaled down, so that a test measures a
// window's text against the font's own proportions and not against the code that chose the font.

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSizeF>

#include <algorithm>
#include <functional>

namespace support {

// The bounding box within area of the pixels for which lit(pixel) holds; empty when none does.
inline QRect InkBox(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& lit)
{
    QRect box;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (lit(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A pixel brighter than half white in each channel: the body of light text on a dark ground, not its
// anti-aliased rim.
inline bool Bright(QRgb p)
{
    return qRed(p) > 127 && qGreen(p) > 127 && qBlue(p) > 127;
}

// The ink box size text has in family at a cell of cellHeight pixels: rendered at a 200-pixel em, measured,
// and scaled by cellHeight over that font's cell.
inline QSizeF ExpectedInk(const QString& text, const QString& family, double cellHeight)
{
    QFont font(family);
    font.setPixelSize(200);
    const QFontMetricsF metrics(font);
    QImage image(static_cast<int>(metrics.horizontalAdvance(text)) + 40,
                 static_cast<int>(metrics.height()) + 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(20, 20 + static_cast<int>(metrics.ascent()), text);
    painter.end();
    const QRect box = InkBox(image, image.rect(), Bright);
    const double scale = cellHeight / (metrics.ascent() + metrics.descent());
    return {box.width() * scale, box.height() * scale};
}

} // namespace support
