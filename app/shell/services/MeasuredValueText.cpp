#include "app/shell/services/MeasuredValueText.h"

#include "base/StringFunctions.h"

#include <cmath>

namespace {

const char* ReservedText(double value)
{
    for (const auto& reserved : shell::kReservedValues) {
        // At this magnitude the tolerance is far below the spacing of doubles: only the exact value matches.
        if (std::fabs(static_cast<long double>(value) - static_cast<long double>(reserved.value)) < 1e-7L)
            return reserved.text;
    }
    return nullptr;
}

} // namespace

std::string FormatMeasuredValue(double value)
{
    if (const char* text = ReservedText(value))
        return text;
    return StringFormatA("%0.5lf", value);
}

std::wstring FormatMeasuredValueW(double value)
{
    // The text is ASCII only, so widening byte by byte is exact.
    const std::string text = FormatMeasuredValue(value);
    return std::wstring(text.begin(), text.end());
}
