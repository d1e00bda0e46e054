#pragma once

// The one way the QW750 views and reports show a measurement item of a frame: its caption, its value text
// and its unit text (with the SI prefix), and the value's status. The number's precision and prefix follow
// the function's format kind and, for voltage, current and power, the measuring range of the element or
// wiring group. No exceptions: every failure is a status with its text (1 empty, 2 "------", 4 "-OF-",
// 5 "Error"). Reads only; safe for one owner thread per container.

#include "data/Qw75ItemValue.h"

#include <optional>
#include <string>

class IQwInfo;

namespace data {

// The caller's item is not changed (its order and index are normalised on a copy).
Qw75ValueStatus GetQw75ItemText(const CQwDataContainer& container, const IQwInfo* info,
                                const Qw75UpdateData& update, const Qw75ItemRecord& item, std::wstring& value,
                                std::wstring& caption, std::wstring& unit);

// The value and unit texts of GetQw75ItemText without the caption (a report's cells), and the value the
// number text was made from, in the item's unit (none when the text is not a measured number).
Qw75ValueStatus GetQw75ItemValueText(const CQwDataContainer& container, const IQwInfo* info,
                                     const Qw75UpdateData& update, const Qw75ItemRecord& item,
                                     std::wstring& value, std::wstring& unit, std::optional<double>& number);
// The same on a frame's context (a report builds it once per frame).
Qw75ValueStatus GetQw75ItemValueText(const Qw75FrameContext& frame, const Qw75UpdateData& update,
                                     const Qw75ItemRecord& item, std::wstring& value, std::wstring& unit,
                                     std::optional<double>& number);
// The same without the unit (a report's frames after its first).
Qw75ValueStatus GetQw75ItemValueText(const Qw75FrameContext& frame, const Qw75UpdateData& update,
                                     const Qw75ItemRecord& item, std::wstring& value,
                                     std::optional<double>& number);

// "%d" with index + 1 for an element, "∑%c" for a wiring group, "∑%cPhase%c" for a phase entry, else empty.
std::wstring GetQw75IndexText(int32_t index, const Qw75IndexRanges& ranges);
// -1 "(Tot)", 0 "(dc)", n "(n)".
std::wstring GetQw75OrderText(int32_t order);

// The number text of value in format class 0 to 4 (class 3 chooses the SI prefix); false, with "-OF-" and
// no prefix, when it does not fit.
bool FormatQw75Number(int32_t formatClass, double value, std::wstring& prefix, std::wstring& text);

} // namespace data
