/*
 * Index and name look-ups both end in LookupText, which asks the host; the by-value forms drop its
 * result code, so a missing text and an empty one look alike.
 */
#include "terminal/StrResManager.h"

#include "terminal/HostText.h"

#include <cstring>
#include <string_view>

std::string CStrResManager::TextByIndex(std::uint32_t index)
{
    std::string text;
    LookupByIndex(index, &text);
    return text;
}

std::string CStrResManager::TextByName(const char* name)
{
    std::string text;
    LookupText(name, &text);
    return text;
}

int CStrResManager::LookupByIndex(std::uint32_t index, std::string* out)
{
    if (!m_names || index >= m_count)
        return 0;
    // A null table entry is refused there too, but with out already emptied.
    return LookupText(m_names[index], out);
}

int CStrResManager::LookupText(const char* name, std::string* out)
{
    if (!out)
        return 0;
    // Emptied before the checks, so name must not point into out.
    out->clear();
    if (!name || !m_host || !m_host->Request)
        return 0;
    DisplayTextRequest request;
    request.name = name;
    m_host->Request(displayrequest::kText, &request);
    if (!request.text)
        return 0;
    // Copied at once, cut only between characters at the display's room for a text.
    const std::string_view text(request.text, ::strnlen(request.text, kDisplayTextBytes + 1));
    // The view may hold one byte beyond the limit, which is how an over-long text shows.
    out->assign(text.substr(0, terminal::Utf8Prefix(text, kDisplayTextBytes)));
    return 1;
}
