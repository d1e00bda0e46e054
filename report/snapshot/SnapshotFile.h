#pragma once

#include <QImage>

#include <string>

namespace report::snapshot {

// The file filter of the save question: bitmaps, and every file.
inline constexpr wchar_t kBitmapFilter[] = L"BitMap (*bmp);;All Files (*.*)";

// The chosen name with ".bmp" added when it does not end with it already (in any letter case): "shot"
// becomes "shot.bmp", "shot.bmp" stays, "shot.png" becomes "shot.png.bmp".
std::wstring BitmapPath(const std::wstring& chosen);

// Writes the cut-out as a BMP file at path (UTF-8), replacing an existing file in one step, so that a
// failed write leaves what was there. A failure is told to the user (compat/winmsg MessageBox, "提示") and
// answers false.
bool WriteBitmap(const QImage& picture, const std::string& path);

} // namespace report::snapshot
