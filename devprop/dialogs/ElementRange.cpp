/*
 * Scans a list entry's text for digits and makes an element range of them, the QString overload
 * handing its UTF-8 bytes to the same scan.
 */
#include "devprop/dialogs/ElementRange.h"

#include <QString>

namespace devprop {

std::optional<ElementRange> ParseElementRange(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    int digits[2] = {0, 0};
    int count = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            continue;
        if (count == 2)
            return std::nullopt;
        // Digits never join into a number: "12" means 1 to 2, not element twelve.
        digits[count++] = c - '0';
    }
    if (count == 0)
        return ElementRange{1, 7};
    if (count == 1)
        return ElementRange{digits[0], digits[0]};
    return ElementRange{digits[0], digits[1]};
}

std::optional<ElementRange> ParseElementRange(const QString& text)
{
    // The view points into bytes, which must outlive the call.
    const QByteArray bytes = text.toUtf8();
    return ParseElementRange(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

} // namespace devprop
