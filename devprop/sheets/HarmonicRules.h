#pragma once

// The rule the harmonic sheet and the one-key tool's harmonic page share for a typed highest order,
// without any window.

#include <climits>
#include <string_view>

namespace devprop {

constexpr int kMinHighestOrder = 1;
constexpr int kMaxHighestOrder = 500;

// Whether a typed maximum order is a whole number, and within 1 to 500. Blanks around the digits do not
// count; the empty text reads 0 (out of range), a number an int cannot hold saturates.
enum class MaxOrderCheck { Invalid, OutOfRange, Valid };
inline MaxOrderCheck CheckMaxOrder(std::string_view text, int& value)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    long long typed = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return MaxOrderCheck::Invalid;
        if (typed <= INT_MAX)
            typed = typed * 10 + (c - '0');
    }
    value = typed > INT_MAX ? INT_MAX : static_cast<int>(typed);
    return value >= kMinHighestOrder && value <= kMaxHighestOrder ? MaxOrderCheck::Valid
                                                                  : MaxOrderCheck::OutOfRange;
}

} // namespace devprop
