/*
 * Keeps the headers of received commands in one vector: record appends to it, and the handlers
 * registered by addCommands join or empty it through a captured this, so the object must outlive
 * their use.
 */
#include "sim/analyser/History.h"

#include <cctype>

namespace sim::analyser {

namespace {

// Only the text is folded to upper case, so head must be given in upper case; a text shorter than
// head does not match.
bool StartsWithNoCase(const std::string& text, const char* head)
{
    std::size_t i = 0;
    for (; head[i]; ++i)
        if (i >= text.size() ||
            std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(head[i]))
            return false;
    return true;
}

} // namespace

void CommandHistory::record(const Command& command)
{
    if (StartsWithNoCase(command.header, ":SYST:QWDA") ||
        StartsWithNoCase(command.header, ":SYSTEM:QWDATA") || StartsWithNoCase(command.header, ":SIM"))
        return;
    // At 100000 headers new ones are dropped, so the earliest stay until a clear.
    if (m_headers.size() < 100000)
        m_headers.push_back(command.header);
}

void CommandHistory::addCommands(CommandTable& t)
{
    t.add(":SIMulator:HISTory?", "sim.history", [this](const Request&) {
        std::string text;
        for (const std::string& header : m_headers) {
            if (!text.empty())
                text += ' ';
            text += header;
        }
        return Reply::withText(text);
    });
    t.add(":SIMulator:HISTory:CLEar", "sim.history", [this](const Request&) {
        m_headers.clear();
        return Reply::none();
    });
}

} // namespace sim::analyser
