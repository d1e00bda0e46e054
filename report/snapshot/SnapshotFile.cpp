/*
 * Encodes the cut-out to BMP bytes in memory and only then hands them to the file writer, with one
 * flag carrying the outcome from encoding through writing to the message box.
 */
#include "report/snapshot/SnapshotFile.h"

#include "base/bytes/File.h"
#include "compat/winmsg/WinMsg.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QString>

#include <cstdint>
#include <span>

namespace report::snapshot {

std::wstring BitmapPath(const std::wstring& chosen)
{
    // The dot belongs to the suffix, so a bare "bmp" becomes "bmp.bmp", while "shot.BMP" keeps its
    // own letters.
    const bool ends = QString::fromStdWString(chosen).endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
    return ends ? chosen : chosen + L".bmp";
}

bool WriteBitmap(const QImage& picture, const std::string& path)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    bool written = false;
    // A null picture skips the encoding and leaves the flag false, so it ends in the same message
    // as a failed write.
    if (!picture.isNull() && buffer.open(QIODevice::WriteOnly)) {
        QImageWriter writer(&buffer, "bmp");
        written = writer.write(picture);
    }
    if (written)
        written = bytes::WriteFileAtomically(
            path, std::span(reinterpret_cast<const std::uint8_t*>(encoded.constData()),
                            static_cast<std::size_t>(encoded.size())));
    if (!written)
        compat::winmsg::MessageBox(nullptr,
                                   L"位图文件保存失败：" + QString::fromStdString(path).toStdWString(),
                                   L"提示", compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
    return written;
}

} // namespace report::snapshot
