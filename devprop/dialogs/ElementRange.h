#pragma once

// The one rule by which every setting dialog and page turns the text of an element list entry ("单元3",
// "所有单元", "单元∑A[1,2]") into a range of elements.

#include <optional>
#include <string_view>

class QString;

namespace devprop {

struct ElementRange {
    int first = 1; // 1-based
    int last = 7;
    bool operator==(const ElementRange&) const = default;
};

// The digits of the text count, all else is skipped: none gives 1 to 7 (all elements), one digit d gives d
// to d, two give the first to the second; an empty text or a third digit gives nothing. The texts are
// 8-bit texts; multi-byte characters never hold an ASCII digit byte (in UTF-8 as in the 8-bit code page),
// so the rule reads UTF-8 as it reads the code page.
std::optional<ElementRange> ParseElementRange(std::string_view text);
std::optional<ElementRange> ParseElementRange(const QString& text);

} // namespace devprop
