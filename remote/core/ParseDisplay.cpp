/*
 * Splits a server text at its first colon and tells a display number from a port by whether a
 * second colon follows directly.
 */
#include "remote/core/ParseDisplay.h"

#include <cstdio>

namespace remote {

bool ParseDisplay(const std::string& text, std::string& host, int& port)
{
    const std::string::size_type colon = text.find(':');
    if (colon == std::string::npos) {
        // Without a colon the whole text is the host, cut to 250 characters.
        host = text.substr(0, 250);
        port = 5900;
        return true;
    }
    // The host is assigned before the number is read, so after a false return host has changed
    // while port has not.
    host = text.substr(0, colon);
    int number = 0;
    if (colon + 1 < text.size() && text[colon + 1] == ':') {
        if (std::sscanf(text.c_str() + colon + 2, "%d", &number) != 1)
            return false;
        port = number;
        return true;
    }
    if (std::sscanf(text.c_str() + colon + 1, "%d", &number) != 1)
        return false;
    // "host:1" gives port 5901 and "host:99" gives 5999, while "host:100" is taken as port 100
    // itself. "host::1" never gets here and gives port 1.
    port = number < 100 ? 5900 + number : number;
    return true;
}

} // namespace remote
