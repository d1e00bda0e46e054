#pragma once

#include "app/shell/services/ServicesExport.h"

#include <string>

// The one rule that turns a reading into its text for the online list and the online store files. The
// instruments' reserved replies and the online dialogs' "not measured" markers come out as short fixed
// texts; every other value prints with "%0.5lf". Both forms give the same characters; any thread.
ORVIX_SERVICES_EXPORT std::string FormatMeasuredValue(double value);
ORVIX_SERVICES_EXPORT std::wstring FormatMeasuredValueW(double value);

namespace shell {

// The reserved values, in the order in which they are tested, with their texts.
struct ReservedValue {
    double value;
    const char* text;
};
inline constexpr double kNotMeasuredMarker = static_cast<double>(9.91e37f); // single precision, widened
inline constexpr ReservedValue kReservedValues[] = {
    {9.91e37, "NAN"},    {9.9e37, "INF"},     {9.89e37, "------"}, {kNotMeasuredMarker, "------"},
    {9.88e37, "---OL-"}, {9.87e37, "---OF-"}, {9.86e37, "ERROR"},
};

} // namespace shell
