#pragma once

// The filter rules the filter dialog and the one-key tool's filter page share, without any window: which
// typed line-filter frequency may go out inside a command, and which frequency the instrument's answer
// for a typed line filter shows.

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace devprop {

// The typed line-filter frequencies the instrument takes, in hertz.
constexpr int kMinLineHz = 100;
constexpr int kMaxLineHz = 100000;
// The position of "100Hz-100kHz", the typed-frequency filter, in the line-filter lists; the rows before
// it are the fixed filters.
constexpr int kTypedLineFilterRow = 3;

// The typed frequency when it is a whole number the instrument takes (blanks around it aside). It becomes
// a command's argument, so nothing else may pass: no sign, point, separator or second command.
inline std::optional<int> TypedLineFrequency(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int hertz = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        hertz = hertz * 10 + (c - '0');
    }
    if (hertz < kMinLineHz || hertz > kMaxLineHz)
        return std::nullopt;
    return hertz;
}

// The instrument's answer for a typed line filter as a number: its leading number, in kilohertz (0 when
// it has none, or none a frequency can be).
inline double LineReplyKilohertz(const std::string& reply)
{
    const double kilohertz = std::strtod(reply.c_str(), nullptr);
    if (!std::isfinite(kilohertz) || kilohertz < 0 || kilohertz > 1e6)
        return 0;
    return kilohertz;
}

// The frequency in hertz the instrument holds for that answer, to the whole hertz a typed frequency is
// ("2.55KHZ" is 2550, "0.15KHZ" 150): the filter dialog shows it in its edit, so that applying the edit
// again sends the frequency in force.
inline int LineHertzOfReply(const std::string& reply)
{
    return static_cast<int>(std::lround(LineReplyKilohertz(reply) * 1000));
}

// The frequency in hertz shown for that answer, to 100 Hz (0.46 shows 500, 0.44 shows 400).
inline int LineFrequencyOfReply(const std::string& reply)
{
    return static_cast<int>(std::trunc((LineReplyKilohertz(reply) + 0.05) * 10)) * 100;
}

} // namespace devprop
