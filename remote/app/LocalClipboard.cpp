/*
 * Carries text, RTF, HTML and a picture between the system clipboard and ClipboardContents.
 * Pictures travel as a DIB, which is a BMP file without its 14-byte file header, so one direction
 * puts that header back for Qt's BMP reader and the other writes the DIB byte by byte. Reading
 * fills just the fields whose format is present, and writing offers just the fields that are not
 * empty. QClipboard belongs to the GUI thread, so reading and writing must run there.
 */
#include "remote/app/LocalClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

namespace remote {

namespace {

// A read past the end gives 0, so a short DIB reads as zero fields. Joining single bytes makes the
// result independent of the host's byte order and alignment.
uint32_t Le32(const std::string& s, std::size_t at)
{
    if (at + 4 > s.size())
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const std::string& s, std::size_t at)
{
    return at + 2 <= s.size() ? uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8) : 0;
}
void PutLe32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char(uint8_t(v >> (8 * i)));
}
void PutLe16(std::string& s, uint16_t v)
{
    s += char(uint8_t(v));
    s += char(uint8_t(v >> 8));
}

const char* const kRtf = "text/rtf";
const char* const kHtml = "text/html";

} // namespace

// Gives a null image when the header is refused or Qt cannot decode the data.
QImage ImageFromDib(const std::string& dib)
{
    const uint32_t headerSize = Le32(dib, 0);
    // Headers under 40 bytes lack the fields read below.
    if (headerSize < 40 || headerSize > dib.size())
        return {};
    const uint16_t bits = Le16(dib, 14);
    const uint32_t compression = Le32(dib, 16);
    uint32_t colours = Le32(dib, 32);
    // A colour count of 0 stands for the full palette at these depths: 4 bits give 16 entries, 8
    // bits give 256.
    if (colours == 0 && bits <= 8)
        colours = 1u << bits;
    if (colours > 256)
        return {};
    // A plain 40-byte header keeps its three colour masks after it.
    const uint32_t masks = headerSize == 40 && (compression == 3 || compression == 6) ? 12 : 0;
    // Where the pixels start in the rebuilt file: a 40-byte header with 256 colours gives 14 + 40
    // + 1024 = 1078, a 124-byte one without palette 138. The 64-bit sum cannot wrap.
    const uint64_t offset = 14 + uint64_t(headerSize) + masks + uint64_t(colours) * 4;
    std::string file = "BM";
    PutLe32(file, uint32_t(14 + dib.size()));
    PutLe32(file, 0);
    PutLe32(file, uint32_t(offset));
    file += dib;
    return QImage::fromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), "BMP");
}

// Writes a 124-byte header followed by 32-bit pixels. Rows of four-byte pixels need no padding, so
// a 2 by 3 image takes 124 + 24 = 148 bytes.
std::string DibFromImage(const QImage& image)
{
    // This format holds each pixel as 0xAARRGGBB, which is what the four masks below describe;
    // another format would need other masks.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width(), h = argb.height();
    std::string dib;
    PutLe32(dib, 124);
    PutLe32(dib, uint32_t(w));
    PutLe32(dib, uint32_t(h)); // bottom-up rows
    PutLe16(dib, 1);
    PutLe16(dib, 32);
    PutLe32(dib, 3); // the colour masks below
    PutLe32(dib, uint32_t(w) * uint32_t(h) * 4);
    PutLe32(dib, 2835); // 72 dots per inch
    PutLe32(dib, 2835);
    PutLe32(dib, 0);
    PutLe32(dib, 0);
    PutLe32(dib, 0x00FF0000);
    PutLe32(dib, 0x0000FF00);
    PutLe32(dib, 0x000000FF);
    PutLe32(dib, 0xFF000000);
    PutLe32(dib, 0x73524742);  // sRGB
    // The fields so far take 60 bytes, and 60 + 48 + 4 + 12 gives the 124 announced at the start.
    // Any change to a field must keep that sum.
    dib.append(36 + 12, '\0'); // end points and gammas, unused with sRGB
    PutLe32(dib, 4);           // rendering intent: images
    dib.append(12, '\0');      // no profile, reserved
    // A positive height means the bottom row comes first, hence the count down.
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            PutLe32(dib, row[x]);
    }
    return dib;
}

// False means there is no clipboard object. An empty clipboard still gives true, and a field whose
// format is absent keeps the caller's value.
bool ReadLocalClipboard(ClipboardContents& contents)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const QMimeData* mime = clipboard->mimeData();
    if (!mime)
        return true;
    if (mime->hasText())
        contents.text = mime->text().toStdString();
    if (mime->hasFormat(kRtf))
        contents.rtf = mime->data(kRtf).toStdString();
    if (mime->hasFormat(kHtml))
        contents.html = mime->data(kHtml).toStdString();
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (!image.isNull())
            contents.dib = DibFromImage(image);
    }
    return true;
}

void WriteLocalClipboard(const ClipboardContents& contents)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // Created after the check above because setMimeData takes ownership of it at the end.
    auto* mime = new QMimeData;
    if (!contents.text.empty())
        mime->setText(QString::fromStdString(contents.text));
    if (!contents.rtf.empty())
        mime->setData(kRtf, QByteArray::fromStdString(contents.rtf));
    if (!contents.html.empty())
        mime->setData(kHtml, QByteArray::fromStdString(contents.html));
    if (!contents.dib.empty()) {
        const QImage image = ImageFromDib(contents.dib);
        // A picture that cannot be decoded is left out, and the other formats are still offered.
        if (!image.isNull())
            mime->setImageData(image);
    }
    // This replaces the whole clipboard, so the formats must all be in the one object by now.
    // Empty contents leave it without data.
    clipboard->setMimeData(mime);
}

} // namespace remote
