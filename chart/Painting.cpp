/*
 * Formats one double with a printf-style format, cutting the text at 63 characters.
 */
#include "chart/Painting.h"

#include <cstdio>

namespace chart::detail {

QString formatG(const char* format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return QString::fromUtf8(buf);
}

} // namespace chart::detail
