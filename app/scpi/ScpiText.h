#pragma once

// Text forms of the analyser's command arguments and replies: numeric-display items, wiring lists, time
// texts, the instrument's placeholder numbers, list splitting and joining, and the measurement-mode code
// of an update rate and display mode. Free functions on 8-bit texts; none talks to the instrument.
//
// 0/1 results: 0 done, 1 failed (out values then unchanged unless a function says otherwise).

#include <cstdint>
#include <string>
#include <vector>

namespace SCPI_COMM {

// Keyword of an element number (1-based; the sigma groups follow the elements) for the channel count;
// a number not in the table is written in decimal as the number plus one.
ORVIX_EXPORT std::string ElementNameText(int element, int channelCount);
// "TOTAL" for -1, "DC" for 0, else the decimal order.
ORVIX_EXPORT std::string OrderText(int order);
// "<function>,<element>,<order>" of a numeric item; 1 when the function value has no alias.
ORVIX_EXPORT int FormatNumericItem(int32_t function, int order, int element, int channelCount,
                                   std::string& text);
// The reverse, from a reply already cut at the commas. function: the alias (0 when none matches);
// element and order: the table value, or the field's decimal value when no name matches (result 1).
// 1 with fewer than two fields.
ORVIX_EXPORT int ParseNumericItem(const std::vector<std::string>& fields, int32_t& function, int32_t& element,
                                  int32_t& order, int channelCount);

// Wiring of ":INPut:WIRing %s": one wiring value (0 1P2W, 1 1P3W, 2 3P3W, 3 3P4W, 4 3V3A) per element,
// where a wiring that spans several elements covers the following ones. Appends the keywords of the
// wirings (without trailing comma) to text; an element with a value outside 0..4 adds nothing and
// covers only itself. Always 0.
ORVIX_EXPORT int FormatWiringList(std::string& text, const int32_t* wirings, int elementCount);
// Expands a reply like "3P4W,1P2W" to one value per element (3, 3, 3, 0); fields that name no wiring
// are skipped. The list is cleared first. Always 0.
ORVIX_EXPORT int ParseWiringList(const std::string& reply, std::vector<int32_t>& wirings);

// "OFF" / "ON" (equality, then containment) to 0 / 1; 1 when the reply is neither.
ORVIX_EXPORT int ParseOnOff(const std::string& reply, uint8_t& value);
// Up to 1000 ms "<n>ms", above "<whole seconds>s". Always 0.
ORVIX_EXPORT int FormatTimeText(uint32_t milliseconds, std::string& text);

// Cuts text at every separator: each separator ends a field (so adjacent separators give an empty field),
// the rest after the last separator is a field only when not empty. The list is cleared first.
ORVIX_EXPORT void SplitByChar(std::vector<std::string>& fields, const std::string& text, char separator);
// Fields cut at ';', trimmed, read with atof.
ORVIX_EXPORT void SplitFloatList(const std::string& reply, std::vector<float>& values);
// Leading decimal digits and the rest; 1 only for a null text.
ORVIX_EXPORT int SplitDigitPrefix(const char* text, std::string& digits, std::string& rest);
// The instrument's placeholders ("NAN" 9.91e37, "INF" 9.9e37, "------" 9.89e37, "---OL-" 9.88e37,
// "---OF-" 9.87e37, "ERROR" 9.86e37, any case), otherwise strtod.
ORVIX_EXPORT double ParseScpiNumber(const std::string& text);
// Lists cut at ',' (each clears its list first): texts; trimmed placeholder-aware numbers; trimmed atoi;
// atoi without trimming.
ORVIX_EXPORT void SplitByComma(const std::string& reply, std::vector<std::string>& fields);
ORVIX_EXPORT void ParseNumberList(const std::string& reply, std::vector<double>& values);
ORVIX_EXPORT void ParseIntList(const std::string& reply, std::vector<int32_t>& values);
ORVIX_EXPORT void ParseIntListPlain(const std::string& reply, std::vector<int32_t>& values);
// Appends the values with ',' between them; an empty list appends nothing.
ORVIX_EXPORT void JoinIntList(const std::vector<int32_t>& values, std::string& text);
ORVIX_EXPORT void JoinTextList(const std::vector<std::string>& values, std::string& text);

// Measurement-mode code of an update interval (ms) and a display mode (table 0): the code that heads the
// extended block of such an update.
ORVIX_EXPORT uint8_t GetDisplayModeCode(uint32_t intervalMs, uint32_t displayMode);

} // namespace SCPI_COMM
