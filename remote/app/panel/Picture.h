#pragma once

#include <QImage>
#include <QRegion>

#include <string>

namespace remote::panel {

// The panel's transparent colour: pixels of this colour lie outside a shaped window or a control's hit
// area.
constexpr QRgb kTransparent = 0xFFFF00FF;

// A picture file (any format Qt reads), converted to ARGB; null when it does not load.
QImage LoadPicture(const std::string& path);

// The shape of a picture: its left sourceWidth columns (full height) stretched to width x height over
// magenta, then every vertical run of magenta of every column taken out of the full rectangle. Callers
// pass the picture width, a quarter of it (four-frame buttons) or its height (square knob frames).
QRegion CreateRegionFromImage(const QImage& picture, int width, int height, int sourceWidth);

// The background a window paints and its controls lie on: grey RGB(204, 204, 204) with the picture
// stretched smoothly over the whole width x height.
QImage BackgroundImage(const QImage& picture, int width, int height);

} // namespace remote::panel
