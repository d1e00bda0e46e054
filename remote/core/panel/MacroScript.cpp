#include "remote/core/panel/MacroScript.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace remote::panel {

namespace {

// One number after optional white space (CR and LF included), as far as its digits go. False (pos
// unchanged) when there is none.
bool ReadNumber(const std::string& text, std::size_t& pos, int& value)
{
    std::size_t p = pos;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    const std::size_t digits = p;
    long long v = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        if (v < INT_MAX)
            v = v * 10 + (text[p] - '0');
        ++p;
    }
    if (p == digits)
        return false;
    if (v > INT_MAX)
        v = INT_MAX;
    value = int(negative ? -v : v);
    pos = p;
    return true;
}

void Wait(const MacroHooks& h, int ms)
{
    if (ms > 0)
        h.wait(ms);
}

// One pass; false when the replay was stopped inside it.
bool Pass(const std::string& text, int defaultInterval, const MacroHooks& h)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!h.running())
            return false;
        int k = 0, n = 0;
        if (!ReadNumber(text, pos, k))
            return true;
        if (ReadNumber(text, pos, n)) {
            if (k != -1)
                h.send(k, n);
            else if (n != -1)
                Wait(h, n);
            else if (defaultInterval != -1)
                h.pause();
            // "-1 -1" with the default interval -1: the interval's own pause below is the one box.
        }
        if (defaultInterval == -1)
            h.pause();
        else
            Wait(h, defaultInterval);
        pos += 2; // over the line's CR LF
    }
    return true;
}

} // namespace

std::string MacroLine(int key, int kind)
{
    char line[32];
    std::snprintf(line, sizeof line, "%d %d\r\n", key, kind);
    return line;
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n')
            out += '\r';
        out += text[i];
    }
    return out;
}

void ReplayMacro(const std::string& text, int defaultInterval, int passes, const MacroHooks& hooks)
{
    while (passes != 0) {
        if (!hooks.running())
            return;
        if (passes > 0)
            hooks.showPasses(passes);
        if (!Pass(text, defaultInterval, hooks))
            return;
        if (passes > 0)
            --passes;
    }
}

} // namespace remote::panel
