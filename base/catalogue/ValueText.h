#pragma once

#include "base/catalogue/FuncCatalogue.h"

#include <cstdint>
#include <string>

// The text rules of measured values, independent of the records they come from: placeholders, number
// texts by format kind with the suite's fixed digit count, SI prefixes and the integration time. Pure
// functions, safe from any thread.
namespace catalogue {

// The instrument marks a value without data as 9.91e37 and a failed one as 9.9e37, both compared in their
// 32-bit float form (the records carry them through float fields).
ORVIX_EXPORT bool IsNoDataMark(double value);
// 9.9e37, or any value that is not finite.
ORVIX_EXPORT bool IsErrorMark(double value);
// When value is one of the marks above: its text ("------" or "Error") in text, and true.
ORVIX_EXPORT bool GetMarkText(double value, std::wstring& text);

// Scales value into [1, 1000] (or below 1 for tiny values) with the prefixes "k", "M", "G" or "m". False,
// with the value unchanged and no prefix, when it needs more than three divisions by 1000.
ORVIX_EXPORT bool SIConversion(double value, double& scaled, std::wstring& prefix);

// Turns a range-driven kind (5, 6, 7) into a digit kind for the given range in volts, amperes or watts,
// scaling value and setting prefix where the range calls for "M", "k" or "m". Other kinds stay as they are.
ORVIX_EXPORT void ApplyRangeFormat(double range, DATA_FORMAT& kind, std::wstring& prefix, double& value);

// The number text of value in kind 0 to 4. Kind 3 sets prefix from SIConversion. Kinds 0, 1, 2 and 4 keep
// at most 7 characters for a positive value and 8 otherwise. False when the number does not fit: the text
// is then "-OF-" and prefix empty.
ORVIX_EXPORT bool FormatNumber(DATA_FORMAT kind, double value, std::wstring& prefix, std::wstring& text);

// Integration time as "h:mm:ss".
ORVIX_EXPORT std::wstring FormatIntegrationTime(int32_t seconds);

} // namespace catalogue
