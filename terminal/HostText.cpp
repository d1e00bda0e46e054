#include "terminal/HostText.h"

#include <cstring>

namespace terminal {

std::size_t Utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // Step back over continuation bytes (10xxxxxx) to the start of the character the limit falls in. A
    // UTF-8 character has at most three of them; more in a row are not UTF-8, and the cut stays.
    std::size_t cut = maxBytes;
    for (int back = 0; back < 3 && cut > 0; ++back) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80)
            return cut;
        --cut;
    }
    return (static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 ? cut : maxBytes;
}

std::string RequestText(const DisplayHostEntries& host, const char* name, std::size_t maxBytes)
{
    DisplayTextRequest request;
    request.name = name;
    if (!name || !CallRequest(host.Request, displayrequest::kText, &request) || !request.text)
        return {};
    // The host's text is read no further than the room needs (one byte beyond it tells whether a cut is
    // due and where it may fall).
    const std::string_view text(request.text, ::strnlen(request.text, maxBytes + 1));
    return std::string(text.substr(0, Utf8Prefix(text, maxBytes)));
}

std::size_t CopyText(std::string_view text, char* buffer, std::size_t capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    const std::size_t length = Utf8Prefix(text, capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

} // namespace terminal
