#pragma once

#include "remote/core/ViewerHost.h"

#include <QImage>

namespace remote {

// The system clipboard in the session's terms: text, RTF (text/rtf), HTML (text/html) and the bitmap,
// which travels as a device-independent bitmap. Window thread only.
bool ReadLocalClipboard(ClipboardContents& contents);
void WriteLocalClipboard(const ClipboardContents& contents);

// A device-independent bitmap (info header of any version, masks, colour table, pixels) as an image: the
// 14-byte file header is put in front and the BMP reader does the rest. A null image when it is not one.
QImage ImageFromDib(const std::string& dib);
// An image as a 32-bit bottom-up bitmap behind a 124-byte version-5 header with colour masks.
std::string DibFromImage(const QImage& image);

} // namespace remote
