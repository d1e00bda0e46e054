#pragma once
// Drawing helpers shared by the chart and its rows: colours, fonts, pens and fixed-size wide texts.
// Fonts are named as the design names them; fontconfig maps Arial to Liberation Sans and the CJK faces
// to Noto CJK.
#include "chart/ChartTypes.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cwchar>

namespace chart::detail {

inline QColor toQColor(COLORREF c, int alpha = 255)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), alpha);
}

inline QRect toQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

inline QString fromWide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// Copies at most capacity - 1 characters and terminates; a null source gives an empty text.
inline void copyText(wchar_t* dst, std::size_t capacity, const wchar_t* src)
{
    std::size_t n = 0;
    if (src)
        for (; n + 1 < capacity && src[n]; ++n)
            dst[n] = src[n];
    dst[n] = 0;
}

// Copies text into a caller's buffer when it fits with room for `extra` more characters after it (1 for
// the terminator); otherwise null and the buffer is left alone.
inline wchar_t* copyIfFits(wchar_t* buffer, std::size_t size, const wchar_t* text, std::size_t extra = 1)
{
    const std::size_t n = std::wcslen(text);
    if (!buffer || n + extra > size)
        return nullptr;
    std::wmemcpy(buffer, text, n + 1);
    return buffer;
}

// The faces the chart names, each followed by the Debian font that stands in for it: fontconfig knows
// Arial as Liberation Sans, but has no alias for the Song face, which would otherwise fall back to a
// Latin sans-serif with CJK glyphs borrowed per character.
inline QStringList fontFamilies(const QString& family)
{
    if (family == QStringLiteral("宋体"))
        return {family, QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")};
    if (family == QStringLiteral("Arial"))
        return {family, QStringLiteral("Liberation Sans")};
    return {family};
}

// A font of the given pixel height.
inline QFont fontPx(const QString& family, int pixels, int weight = QFont::Normal)
{
    QFont f;
    f.setFamilies(fontFamilies(family));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels > 0 ? pixels : 1);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Points at the 96 dots per inch the layout was drawn for.
inline QFont fontPt(const QString& family, double points)
{
    return fontPx(family, int(points * 96.0 / 72.0 + 0.5));
}

inline QFont axisFont()
{
    return fontPt(QStringLiteral("Arial"), 8);
}

inline QPen cosmeticPen(COLORREF colour, int width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(toQColor(colour));
    pen.setWidth(width < 1 ? 1 : width);
    pen.setStyle(style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The "%g"-style number texts of the axes.
QString formatG(const char* format, double value);

} // namespace chart::detail
