#pragma once

// The fonts of the terminal displays' widgets and graphs. The terminal's windows give a font by the height
// of its cell (ascent and descent together) and, where they narrow it, by its average character width; a
// Qt pixel size names the em instead, about a sixth (Arial) to a third (the CJK face) smaller than the
// cell. Sized by the cell, a caption fits the box laid out for it.

#include <QFont>
#include <QString>

namespace terminal {

// A font whose cell is cellHeight pixels high, in face (weight as QFont::Weight: 400 normal, 600
// semi-bold, anything below 100 normal). averageWidth > 0 narrows or widens it to that average character
// width in pixels. The face "微软雅黑" falls back to the Debian CJK font that stands in for it, which
// fontconfig has no alias for; Arial is Liberation Sans through fontconfig.
QFont TerminalFont(int cellHeight, int weight, const QString& face = QStringLiteral("微软雅黑"),
                   int averageWidth = 0);

} // namespace terminal
