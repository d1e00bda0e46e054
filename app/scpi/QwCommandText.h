#pragma once

// Argument texts and reply readings shared by the analyser command methods: the range keywords of the
// input ranges and range lists, the date-and-time record of the real-time settings, and the small
// readers the generated methods use. Free functions on 8-bit texts; none talks to the instrument.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SCPI_COMM {

// Year, month (1-12), day (1-31), hour, minute, second; sent as six comma-separated decimals.
struct QwDateTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// Range keyword of a voltage (or external-sensor) range in volts: "15V", "1.5V", "500MV"; below 1 the
// range is rounded to one significant digit in thousandths. The current form writes amperes ("2A",
// "500MA") and has no 1.5 special. A range of zero or below (or not a number) gives an empty text.
// 1 for a range below 0, else 0.
ORVIX_EXPORT int FormatVoltageRange(float range, std::string& text);
ORVIX_EXPORT int FormatCurrentRange(float range, std::string& text);

// The parameter of a range-list setter: "ALL" when allRanges is 1, else the range keywords joined by ','
// (voltage form when voltage is true, else current form).
ORVIX_EXPORT std::string RangeListText(const std::vector<float>& ranges, uint8_t allRanges, bool voltage);

namespace commandtext {

// The leading decimal integer of a text (atoi rules, clamped to the int range; 0 when there is none).
ORVIX_EXPORT int LeadingInt(const std::string& text);
// The leading decimal number of a text (strtod rules; 0 when there is none).
ORVIX_EXPORT double LeadingDouble(const std::string& text);
// The update interval in milliseconds of a rate reply: its leading decimal number (strtod rules), taken as
// milliseconds when the reply holds "ms" in any case and as seconds otherwise, rounded to the nearest
// millisecond and held within 0 to 4294967295 ("500ms" 500, "0.5s" 500, "2" 2000, "100MS" 100).
ORVIX_EXPORT uint32_t RateMilliseconds(const std::string& reply);
// The same read through strtod and the suite's case-blind search alone. RateMilliseconds reads the
// instrument's usual replies (up to nine digits and a unit) itself, as this would, and leaves every
// other text to this.
ORVIX_EXPORT uint32_t RateMillisecondsGeneral(const std::string& reply);
// A double brought to an int as a C conversion does (fraction cut), clamped to the int range; NaN gives 0.
ORVIX_EXPORT int CutToInt(double value);
// "year,month,day,hour,minute,second" of a record.
ORVIX_EXPORT std::string DateTimeText(const QwDateTime& record);
// Fills the record from the leading integers of the first six fields; false (record unchanged) with fewer.
ORVIX_EXPORT bool ReadDateTime(const std::vector<std::string>& fields, QwDateTime& record);
// True when a text holds a character that would end the command it is appended to and start another
// (';', line feed, carriage return): the analysers take these as command separators.
ORVIX_EXPORT bool EndsCommand(const char* text, size_t length);

} // namespace commandtext

} // namespace SCPI_COMM
