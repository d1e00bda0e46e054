#pragma once

// The measurement functions of the QW750 series, the measurement item that names one value of a frame
// (function, index, order), and the rule that keeps an item's index within what its function accepts. The
// catalogue is constant data, safe from any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace data {

// How the values of a function are formatted (the item text reads it).
enum Qw75FormatKind : int32_t {
    kQw75Format3Dec = 0,
    kQw75Format4Dec = 1,
    kQw75Format5Dec = 2,
    kQw75FormatSI = 3,
    kQw75FormatPlain4Dec = 4,
    kQw75FormatVoltageRange = 5,
    kQw75FormatCurrentRange = 6,
    kQw75FormatPowerRange = 7,
};

// Which indexes a function accepts.
enum Qw75IndexGroup : int32_t {
    kQw75IndexNone = 0,        // not tied to an element
    kQw75IndexAny = 1,         // elements and wiring groups
    kQw75IndexElementOnly = 2, // elements (and motor channels for the motor functions)
    kQw75IndexGroupOnly = 3,   // wiring groups (and phase entries)
};

struct Qw75FunctionRow {
    int32_t id;
    const wchar_t* name;      // caption; empty for a few functions
    const wchar_t* formName;  // the caption with "()" for functions that take an order
    const wchar_t* unit;      // empty for dimensionless functions
    const wchar_t* scpiAlias; // the instrument's keyword
    int32_t format;           // Qw75FormatKind
    int32_t hasOrder;         // 1 when the item's order applies
    int32_t group;            // Qw75IndexGroup
};

constexpr size_t kQw75FunctionCount = 223;

// The catalogue in its fixed order; ids are unique and the id space has gaps.
std::span<const Qw75FunctionRow, kQw75FunctionCount> Qw75FunctionTable();
// The row of function id, or null when the id is not in the catalogue.
const Qw75FunctionRow* FindQw75Function(int32_t id);

std::wstring_view GetQw75FunctionName(int32_t id);
std::wstring_view GetQw75FunctionSI(int32_t id);
int32_t GetQw75FunctionGroup(int32_t id);
bool IsQw75MotorFunction(int32_t id);

// The index space of an item. With the defaults, 0 to 6 are the elements 1 to 7, 7 to 9 the wiring groups
// A to C and 10 to 19 the phase entries (entry j: phase j mod 3 of wiring group j / 3).
struct Qw75IndexRanges {
    int32_t elementCount = 7;
    int32_t groupCount = 3;
    int32_t first = 0;

    int32_t lastElement() const { return first + elementCount - 1; }
    int32_t firstGroup() const { return first + elementCount; }
    int32_t lastGroup() const { return firstGroup() + groupCount - 1; }

    bool IsElement(int32_t index) const { return index >= first && index <= lastElement(); }
    bool IsGroup(int32_t index) const { return index >= firstGroup() && index <= lastGroup(); }
    int32_t GroupNumber(int32_t index) const { return index - firstGroup(); }
    int32_t PhaseBase() const { return lastGroup() + 1; }
    bool IsPhase(int32_t index) const { return index >= PhaseBase() && index <= PhaseBase() + 9; }
};

struct Qw75ItemRecord {
    int32_t function = 0; // 0 "None" for an empty item
    int32_t index = -1;   // element, wiring group, phase entry or motor channel; -1 for none
    int32_t order = -1;   // -1 total, 0 dc, n harmonic order n
    Qw75IndexRanges ranges;
};

// The item of function at index and order (-1 the total) on a frame of `elements` elements and the three
// wiring groups, as a view or a trend asks it of each frame.
inline Qw75ItemRecord MakeQw75Item(int32_t function, int32_t index, int32_t order, int32_t elements)
{
    Qw75ItemRecord item;
    item.function = function;
    item.index = index;
    item.order = order;
    item.ranges.elementCount = elements;
    return item;
}

// Sets the item's function and moves its index into what the function accepts: an element-only function
// given a wiring group takes the first element (a motor function a channel above 0 takes channel 0), a
// group-only function given an element or a phase entry takes the first group. Ids outside the catalogue
// change only the stored function; the order is never touched.
void InitQw75Item(int32_t id, Qw75ItemRecord& item);

} // namespace data
