#pragma once

// Short fixed-width decimal texts of measured values, as the text lines written from recorded frames
// carry them.

#include <cstddef>

// True for the instrument's not-a-number value 9.91e37 (compared in single precision, as the instrument
// sends it) and for every IEEE not-a-number.
ORVIX_EXPORT bool IsSpecialNaN(double value);

// Writes value into buffer as at most min(size, 12) characters and returns how many it wrote: as many
// significant digits as the field holds (12 significant digits rounded, then cut, never rounded again),
// an exponent form "d.ddddddE+pp" when the integer part and the point do not fit, "0" for a value too
// small to show a digit, and "NaN" or "INF" (with their terminating NUL when the buffer has room for
// it) for the special values. The digits are not terminated. Nothing is written beyond size.
ORVIX_EXPORT int DoubleToShortText(char* buffer, int size, double value);
