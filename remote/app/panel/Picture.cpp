/*
 * Turns a picture file into what a shaped window needs: a region that cuts out its outline and a
 * background to paint. A picture that fails to load stays a null image, which the other two
 * functions accept: the region then comes out empty and the background plain grey. Shape and
 * background are drawn separately because the shape needs exact colours, while the background is
 * smoothed.
 */
#include "remote/app/panel/Picture.h"

#include <QPainter>

#include <vector>

namespace remote::panel {

QImage LoadPicture(const std::string& path)
{
    if (path.empty())
        return {};
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32);
}

QRegion CreateRegionFromImage(const QImage& picture, int width, int height, int sourceWidth)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage canvas(width, height, QImage::Format_ARGB32);
    // Starting from magenta means that fully transparent picture pixels, which draw nothing, also
    // count as outside the shape.
    canvas.fill(kTransparent);
    if (!picture.isNull() && sourceWidth > 0) {
        QPainter p(&canvas);
        // Nearest-pixel stretching, so that no blended colour at the shape's edge passes for solid.
        p.drawImage(QRect(0, 0, width, height), picture,
                    QRect(0, 0, std::min(sourceWidth, picture.width()), picture.height()));
    }
    // The column scan marks what is taken out; the region is then built row band by row band, which is
    // the order QRegion keeps its rectangles in.
    std::vector<uint8_t> out(std::size_t(width) * std::size_t(height), 0);
    for (int x = 0; x < width; ++x) {
        int y = 0;
        while (y < height) {
            if (canvas.pixel(x, y) != kTransparent) {
                ++y;
                continue;
            }
            const int y0 = y;
            while (y < height && canvas.pixel(x, y) == kTransparent)
                ++y;
            for (int k = y0; k < y; ++k)
                out[std::size_t(k) * std::size_t(width) + std::size_t(x)] = 1;
        }
    }
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> previous, spans;
    int bandStart = 0;
    // Spans are half-open but QRect corners are inclusive, hence the two subtractions of 1.
    const auto flush = [&](int bandEnd) {
        for (const auto& [x0, x1] : previous)
            rects.emplace_back(QPoint(x0, bandStart), QPoint(x1 - 1, bandEnd - 1));
    };
    for (int y = 0; y < height; ++y) {
        spans.clear();
        const uint8_t* row = &out[std::size_t(y) * std::size_t(width)];
        for (int x = 0; x < width;) {
            if (row[x]) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < width && !row[x])
                ++x;
            spans.emplace_back(x0, x);
        }
        // Equal neighbouring rows share one band. With rows 0 and 1 solid over [1, 3) and row 2
        // over [0, 4), the change at y = 2 emits (1,0)-(2,1), and the flush after the loop emits
        // (0,2)-(3,2).
        if (spans != previous) {
            flush(y);
            previous = spans;
            bandStart = y;
        }
    }
    flush(height);
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

QImage BackgroundImage(const QImage& picture, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(204, 204, 204));
    if (!picture.isNull()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, width, height), picture);
    }
    return image;
}

} // namespace remote::panel
