/*
 * Builds a QFont by setting a trial size, measuring it and correcting the pixel size and then the
 * stretch.
 */
#include "terminal/Fonts.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>

namespace terminal {

QFont TerminalFont(int cellHeight, int weight, const QString& face, int averageWidth)
{
    QFont font;
    QStringList families{face};
    if (face == QStringLiteral("微软雅黑"))
        families << QStringLiteral("Microsoft YaHei") << QStringLiteral("Noto Sans CJK SC");
    font.setFamilies(families);
    font.setWeight(static_cast<QFont::Weight>(weight < 100 ? 400 : weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    const int height = std::max(cellHeight, 1);
    font.setPixelSize(height);
    // The cell at that em, scaled to the height asked for.
    const qreal cell = QFontMetricsF(font).height();
    // If an em of 20 gives a cell of 23, the em becomes 400 / 23, rounded to 17.
    if (cell > 0)
        font.setPixelSize(std::max(1, qRound(height * height / cell)));
    if (averageWidth > 0) {
        // Stretch is a percentage, measured at the corrected size: 6 wanted against an average of
        // 8 gives 75.
        const qreal average = QFontMetricsF(font).averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(qRound(100.0 * averageWidth / average), 1, 4000));
    }
    return font;
}

} // namespace terminal
