#pragma once

// The measured items of the histogram and vector displays: the table of terminal items, the label of an
// item ("U1" the voltage of element 1, "UΣA" that of sigma group A) and the parsing of a stored label back
// into an item. The counts that number elements and groups are the display's own (FrameCounts), never
// module-wide, so displays on analysers of different sizes label their items each by its own counts.
//
// Element index: 0 .. channels - 1 the channels 1 .. channels; channels .. channels + groups - 1 the sigma
// groups A, B, C ... Texts are UTF-8.

#include "terminal/items/FrameCopy.h"

#include <cstdint>
#include <string>
#include <string_view>

class CQwSingleGraph;

struct TerminalItem {
    std::int32_t code = 0;           // function code, a row of the item table; 0 none
    std::int32_t element = 0;        // element index as above
    std::int32_t order = -1;         // -1 the total value; k >= 0 harmonic order k
    CQwSingleGraph* trace = nullptr; // the graph trace that shows the item (vector display), not owned
};

struct TerminalItemRow {
    std::int32_t code;
    bool hasElement;
    const char* name;          // what the parser compares
    const char* channelFormat; // "%d" stands for the element number (null: none)
    const char* sigmaFormat;   // "%c" for the group letter (null: none)
    const char* unit;          // null: none
    bool channelAllowed;       // the value locator accepts channel indexes
    bool groupAllowed;         // ... and group indexes
};

namespace terminal {
// 117 rows in their fixed order: row 0 empty (code 0), rows 1 .. 106 the codes 1 .. 106, rows 107 .. 116
// the codes 141 .. 150.
const TerminalItemRow* TerminalItemTable();
inline constexpr std::size_t kTerminalItemRows = 117;
// The row of a code, or null when no row has it.
const TerminalItemRow* FindItemRow(std::int32_t code);
} // namespace terminal

// The item's label and unit; false (both left as they are) for a code that no row has. A row with an
// element whose index fits neither the channels nor the groups gives an empty name.
bool FormatItemLabel(const TerminalItem& item, const FrameCounts& counts, std::string* name,
                     std::string* unit);

// The item a label names: the first match of "Σ<letter>" or of a run of digits gives the element (a
// letter A the first group; digits beyond the channel count, or no match, the first element), the label
// without the matched characters at its end the name, compared with the rows' names without regard to
// case. Code 0 when no row has the name; order -1, no trace.
TerminalItem ParseItemLabel(std::string_view label, const FrameCounts& counts);
