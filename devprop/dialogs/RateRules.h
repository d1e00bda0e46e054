#pragma once

// The update-rate rules the update-rate dialog and the one-key tool's update-rate page share, without any
// window: which typed custom rate may go out, and how the rate the instrument answers is shown.

#include "devprop/OptionTables.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devprop {

// The custom rates the instrument takes, in milliseconds.
constexpr std::uint32_t kMinRate = 10;
constexpr std::uint32_t kMaxRate = 20000;
// The position of "自定义" in the rate lists; the rows before it are the listed rates.
constexpr int kCustomRateRow = 11;

// The typed custom rate when it is a whole number of 10 to 20000 (blanks around it and leading zeros aside).
inline std::optional<std::uint32_t> TypedRate(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    std::uint32_t rate = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (rate <= kMaxRate) // beyond it the rate is refused whatever follows
            rate = rate * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (rate < kMinRate || rate > kMaxRate)
        return std::nullopt;
    return rate;
}

// How a rate is shown: the list row (kCustomRateRow for a rate not listed, or when the rows are not to be
// matched), the text of the rate in force and the edit's milliseconds.
struct ShownRate {
    int row = kCustomRateRow;
    std::u16string current;
    std::uint32_t milliseconds = 0;
};

// The rate the instrument answered (nullopt: the query failed, shown as a custom 0 ms).
inline ShownRate ShowRate(std::optional<std::uint32_t> answered, bool matchRows)
{
    ShownRate shown;
    shown.milliseconds = answered.value_or(0);
    if (answered && matchRows)
        for (int k = 0; k < kCustomRateRow; ++k)
            if (UpdateRateItemsCustom[static_cast<std::size_t>(k)].value ==
                static_cast<std::int32_t>(*answered)) {
                shown.row = k;
                shown.current = UpdateRateItemsCustom[static_cast<std::size_t>(k)].text;
                return shown;
            }
    for (char c : std::to_string(shown.milliseconds) + "ms")
        shown.current.push_back(static_cast<char16_t>(c));
    return shown;
}

} // namespace devprop
