/*
 * Turns one measurement item (function id, index, order) into a number and a display status.
 * GetQw75ItemValue is the full route: it gathers the records the item needs into a Context, and
 * Rule then hands it to a table entry or to a function for its id range. ResolveQw75Item and
 * ReadQw75Item are the short route for plain functions: the first looks up ids, groups and byte
 * positions once, the second reads through them. Both routes must give the same answer, so a
 * changed offset, check or order of checks has to be changed in both. Absent data becomes a status
 * or a default value.
 */
#include "data/Qw75ItemValue.h"

#include "data/detail/QwInfoFields.h"

#include <algorithm>
#include <array>
#include <optional>

namespace data {

namespace {

namespace layout = device::layout;

// A result without a number. The value is 0 here, so a reader has to look at the status before
// using it.
Qw75ItemValue Status(Qw75ValueStatus status)
{
    return {status, 0};
}

// A result with a number. Over-range and low-signal results keep their number beside the status,
// so a caller can still use it.
Qw75ItemValue Value(double value, Qw75ValueStatus status = kQw75Value)
{
    return {status, value};
}

std::optional<double> DoubleAt(bytes::Bytes record, int64_t offset)
{
    // A negative offset has to go before the cast, because -1 would turn into a huge unsigned
    // position.
    if (record.empty() || offset < 0)
        return std::nullopt;
    return bytes::readAt<double>(record, static_cast<uint64_t>(offset));
}

std::optional<double> FloatAt(bytes::Bytes record, int64_t offset)
{
    if (record.empty() || offset < 0)
        return std::nullopt;
    const auto v = bytes::readAt<float>(record, static_cast<uint64_t>(offset));
    // Widened to double so that single-precision records go through the same result type as the
    // double ones.
    return v ? std::optional<double>(*v) : std::nullopt;
}

// Everything the rules of one item read, gathered once.
struct Context {
    // The item and the update data are held by reference, so a Context must not outlive the call
    // that built it.
    const Qw75ItemRecord& item;
    const Qw75UpdateData& update;
    int32_t index = -1;
    bool isE = false;
    bool isG = false;
    int32_t g = -1;
    // Can be null while isG is true, when the group number lies outside the update's list; the
    // group rules therefore test both.
    const Qw75Group* group = nullptr; // g within the group list
    IQwInfo::Bytes element;           // the element record of the index (of a group: of its first element)
    IQwInfo::Bytes measure;
    IQwInfo::Bytes config;
    uint32_t motorCount = 0;
    uint8_t harmonicMode = 0;
    uint32_t updatePeriod = 0;
    int32_t lowest = 0;
    int32_t highest = 0;
    int harmonicGroup = 0;
    // Stays 0 unless the function is a harmonic one, and 0 makes OrderValue answer with no data.
    uint64_t orders = 0; // N
    const CQwDataStatus* status = nullptr;
    const CQwNormalData* normal = nullptr;
    const CQwHarmonicData* harmonic = nullptr;
    // Filled by GetQw75ItemValue as far as the index and the function need them. One that was not
    // loaded is empty and reads as no value.
    bytes::Bytes b3, b5, b23, b27, motorValues, userValues, userFunctions;
    uint32_t harmonicElement = 0; // the element whose harmonic arrays serve the index

    Context(const Qw75ItemRecord& i, const Qw75UpdateData& u) : item(i), update(u) {}

    // The elements of the item's group, or none.
    int32_t first() const { return group ? group->first : 0; }
    // Paired with first() returning 0, the -1 makes a range without elements, so a loop from first
    // to last does not run.
    int32_t last() const { return group ? group->last : -1; }
};

// The low-signal flags of element j (clear past the tables, so elements a group reaches past the last one
// never count as low).
bool VoltageLow(const Context& c, int row, int32_t j)
{
    return c.update.IsVoltageLow(row, j);
}

bool CurrentLow(const Context& c, int row, int32_t j)
{
    return c.update.IsCurrentLow(row, j);
}

// Low signal of a quantity row for the item's index: an element whose flag is set, or a wiring group that
// is empty or has the flag set for every element.
template <class Flag> bool Low(const Context& c, int row, Flag flag)
{
    // An element answers with its own flag. For a group of elements 0 to 2 with the flags set,
    // set, clear, the loop below stops at element 2 and the group is not low.
    if (c.isE)
        return flag(c, row, c.index);
    // An index of another kind, or a group number outside the list, has no flags to look at and is
    // not low.
    if (!c.isG || c.group == nullptr)
        return false;
    if (c.last() < c.first())
        return true;
    for (int32_t e = c.first(); e <= c.last(); ++e) {
        if (!flag(c, row, e))
            return false;
    }
    return true;
}

// The display mode of the element (of a group: of its first element) selects the flag row of the power
// quantities: 0 rms, 1 mean, 2 dc, 3 rectified mean.
int VoltageRow(const Context& c)
{
    // The result doubles as the row number for the low-signal tables and as the position in
    // ModeSelected's tables.
    return records::get(c.element, layout::element::kVoltageMode);
}

int CurrentRow(const Context& c)
{
    return records::get(c.element, layout::element::kCurrentMode);
}

// P, S, Q, λ and φ count as low: for an element when its voltage or its current is low, for a group when
// every element has both low.
bool PowerLow(const Context& c)
{
    // One pair of rows serves the whole group. If the first element shows dc (2) and the second
    // rms (0), row 2 is read for both.
    const int uRow = VoltageRow(c);
    const int iRow = CurrentRow(c);
    if (c.isE)
        return VoltageLow(c, uRow, c.index) || CurrentLow(c, iRow, c.index);
    if (!c.isG || c.group == nullptr)
        return false;
    if (c.last() < c.first())
        return true;
    for (int32_t e = c.first(); e <= c.last(); ++e) {
        // One element with a usable voltage or current keeps the group from being low, even if
        // that same element would count as low when shown alone.
        if (!(VoltageLow(c, uRow, e) && CurrentLow(c, iRow, e)))
            return false;
    }
    return true;
}

bool VoltageOver(const Context& c)
{
    // Wiring groups are not flagged by this test, and a frame without a status block gives false.
    return c.isE && c.status && c.status->IsVoltageOverRange(static_cast<uint32_t>(c.index));
}

bool CurrentOver(const Context& c)
{
    return c.isE && c.status && c.status->IsCurrentOverRange(static_cast<uint32_t>(c.index));
}

// An element offset of block 3 (eOffset) and a wiring-group offset of block 23 (gOffset): the value of the
// index's kind, else status 2.
Qw75ItemValue ElementOrGroup(const Context& c, int64_t eOffset, int64_t gOffset)
{
    if (c.isE) {
        const auto v = DoubleAt(c.b3, eOffset);
        return v ? Value(*v) : Status(kQw75NoData);
    }
    if (c.isG) {
        const auto v = DoubleAt(c.b23, gOffset);
        return v ? Value(*v) : Status(kQw75NoData);
    }
    return Status(kQw75NoData);
}

// Element-only functions: a wiring group has no value of this kind, any other index no data.
Qw75ItemValue ElementOnly(const Context& c, bytes::Bytes record, int64_t offset)
{
    // Tested first so that a group gets the status for a kind it does not have, whatever the
    // record holds.
    if (c.isG)
        return Status(kQw75NoKind);
    if (!c.isE)
        return Status(kQw75NoData);
    const auto v = DoubleAt(record, offset);
    return v ? Value(*v) : Status(kQw75NoData);
}

// Per-order arrays: order o is valid within min(N - 1, lowest) .. min(N - 1, highest).
Qw75ItemValue OrderValue(const Context& c, const records::Array<float>& array, int64_t lowest)
{
    // An order count of 0 has to leave here, since the unsigned N - 1 below would wrap around.
    if (c.orders == 0 || array.empty())
        return Status(kQw75NoData);
    const int64_t top = static_cast<int64_t>(std::min<uint64_t>(c.orders - 1, INT64_MAX));
    const int64_t o = c.item.order;
    // Both ends are capped at the top order. With N = 51, lowest 1 and highest 100, orders 1 to 50
    // pass; with N = 1 the range shrinks to order 0 even though lowest is 1.
    if (o < std::min(top, lowest) || o > std::min(top, int64_t{c.highest}))
        return Status(kQw75NoData);
    const auto v = array.at(static_cast<size_t>(o));
    return v ? Value(*v) : Status(kQw75NoData);
}

records::Array<float> OrderArray(const Context& c, uint32_t kind)
{
    // Without harmonic data the array is empty, which OrderValue reports as no data.
    return c.harmonic ? c.harmonic->GetOrderArray(c.harmonicElement, kind) : records::Array<float>{};
}

records::Array<float> OrderArrayEx(const Context& c, uint32_t kind)
{
    return c.harmonic ? c.harmonic->GetOrderArrayEx(c.harmonicElement, kind) : records::Array<float>{};
}

// Functions with an order: the total from block 5, an order from the arrays; for a group the total and the
// fundamental from block 23, other orders have no value.
Qw75ItemValue OrderedValue(const Context& c, int64_t totalOffset, bool extra, uint32_t kind, int64_t gTotal,
                           int64_t gFirst)
{
    if (c.isE) {
        // Order -1 is the total. It is a stored double and does not depend on the order range or
        // the order count.
        if (c.item.order == -1) {
            const auto v = DoubleAt(c.b5, totalOffset);
            return v ? Value(*v) : Status(kQw75NoData);
        }
        return OrderValue(c, extra ? OrderArrayEx(c, kind) : OrderArray(c, kind), c.lowest);
    }
    if (c.isG) {
        // A group has two stored values, the total (-1) and the fundamental (1). Order 3, for
        // example, gets the no-kind status instead of no data.
        if (c.item.order != -1 && c.item.order != 1)
            return Status(kQw75NoKind);
        const auto v = DoubleAt(c.b23, c.item.order == -1 ? gTotal : gFirst);
        return v ? Value(*v) : Status(kQw75NoData);
    }
    return Status(kQw75NoData);
}

// λ above 2 is an error; between 1 and 2 it shows as the limit.
Qw75ItemValue LambdaLimit(Qw75ItemValue v, double limitValue, double lambda)
{
    // The value is the quantity to show and lambda the one to judge it by; for λ they are the same
    // number. Callers pass 1.0 as the limit for λ and 0.0 for φ, so a λ of 1.003 shows as 1 and
    // the matching angle as 0, while 2.5 gives an error. Results that already have another status
    // pass through unchanged.
    if (v.status != kQw75Value)
        return v;
    // Must come before the test against 1, which would also accept these values. Exactly 2 is
    // still limited, not an error.
    if (lambda > 2)
        return Status(kQw75Error);
    if (lambda > 1)
        v.value = limitValue;
    return v;
}

// ---- Functions read at one offset with an optional over-range and low-signal check.
enum class Quantity { None, Voltage, Current };
// Both kinds are read from the same record. IntegratedValues adds the condition that the element's
// integration flag is set.
enum class ElementSource { Values, IntegratedValues };

// Describes a function that is one stored double. The offsets are byte positions, eOffset in the
// element record and gOffset in the group record; check names the quantity whose over-range flag
// and low-signal table apply.
struct SimpleRule {
    int32_t id;
    ElementSource source;
    int64_t eOffset;
    int64_t gOffset; // -1: a wiring group has no value of this kind
    Quantity check;
    int row; // low-signal row; -1 none
};

// Reading the first row: function 1 is the double at byte 16 of an element or byte 0 of a group,
// checked against the voltage over-range flag and the rms low-signal row. Functions 5 and 6 have
// an over-range check but no low-signal row.
constexpr SimpleRule kSimpleRules[] = {
    {1, ElementSource::Values, 16, 0, Quantity::Voltage, kQw75RowRms},
    {3, ElementSource::Values, 32, 8, Quantity::Voltage, kQw75RowMean},
    {5, ElementSource::Values, 48, 16, Quantity::Voltage, -1},
    {7, ElementSource::Values, 64, 24, Quantity::Voltage, kQw75RowRmean},
    {2, ElementSource::Values, 24, 32, Quantity::Current, kQw75RowRms},
    {4, ElementSource::Values, 40, 40, Quantity::Current, kQw75RowMean},
    {6, ElementSource::Values, 56, 48, Quantity::Current, -1},
    {8, ElementSource::Values, 72, 56, Quantity::Current, kQw75RowRmean},
    {120, ElementSource::Values, 336, 200, Quantity::Voltage, kQw75RowAc},
    {121, ElementSource::Values, 344, 208, Quantity::Current, kQw75RowAc},
    {23, ElementSource::Values, 0, -1, Quantity::None, -1},
    {24, ElementSource::Values, 8, -1, Quantity::None, -1},
    {42, ElementSource::Values, 80, -1, Quantity::None, -1},
    {43, ElementSource::Values, 96, -1, Quantity::None, -1},
    {44, ElementSource::Values, 88, -1, Quantity::None, -1},
    {45, ElementSource::Values, 104, -1, Quantity::None, -1},
    {46, ElementSource::Values, 112, -1, Quantity::None, -1},
    {47, ElementSource::Values, 120, -1, Quantity::None, -1},
    {98, ElementSource::Values, 128, -1, Quantity::None, -1},
    {99, ElementSource::Values, 136, -1, Quantity::None, -1},
    {122, ElementSource::Values, 352, -1, Quantity::None, -1},
    {123, ElementSource::Values, 360, -1, Quantity::None, -1},
    {141, ElementSource::Values, 168, -1, Quantity::None, -1},
    {50, ElementSource::IntegratedValues, 224, 112, Quantity::None, -1},
    {51, ElementSource::IntegratedValues, 232, 120, Quantity::None, -1},
    {52, ElementSource::IntegratedValues, 240, 128, Quantity::None, -1},
    {53, ElementSource::IntegratedValues, 264, 152, Quantity::None, -1},
    {54, ElementSource::IntegratedValues, 272, 160, Quantity::None, -1},
    {55, ElementSource::IntegratedValues, 280, 168, Quantity::None, -1},
    {56, ElementSource::IntegratedValues, 248, 136, Quantity::None, -1},
    {57, ElementSource::IntegratedValues, 256, 144, Quantity::None, -1},
    {108, ElementSource::IntegratedValues, 288, 176, Quantity::None, -1},
    {109, ElementSource::IntegratedValues, 296, 184, Quantity::None, -1},
    {110, ElementSource::IntegratedValues, 304, 192, Quantity::None, -1},
    {142, ElementSource::IntegratedValues, 312, -1, Quantity::None, -1},
    {143, ElementSource::IntegratedValues, 320, -1, Quantity::None, -1},
    {144, ElementSource::IntegratedValues, 328, -1, Quantity::None, -1},
};

// Every item of every frame looks its rule up: an index by function id instead of a walk of the table.
constexpr int32_t kRuleIds = 256;
// Runs at compile time for kRuleIndex, so an id outside 0 to 255 in kSimpleRules stops the build
// instead of writing past the array.
constexpr std::array<int16_t, kRuleIds> MakeRuleIndex()
{
    std::array<int16_t, kRuleIds> index{};
    // Position 0 is a real rule, so -1 has to mark the ids without one.
    index.fill(-1);
    // Walks from the end so that the first row would win if an id were listed twice, as in a
    // search from the front.
    for (size_t n = std::size(kSimpleRules); n-- > 0;)
        index[static_cast<size_t>(kSimpleRules[n].id)] = static_cast<int16_t>(n);
    return index;
}
constexpr std::array<int16_t, kRuleIds> kRuleIndex = MakeRuleIndex();

const SimpleRule* FindSimpleRule(int32_t id)
{
    // Function ids come from the item and can be anything; this test guards the array access
    // below.
    if (id < 0 || id >= kRuleIds)
        return nullptr;
    const int16_t n = kRuleIndex[static_cast<size_t>(id)];
    return n < 0 ? nullptr : &kSimpleRules[n];
}

bool IntegrationValid(bytes::Bytes b3)
{
    // A record too short to hold the flag counts as not valid.
    return bytes::readAt<int32_t>(b3, 208).value_or(0) != 0;
}

// The checks run in order of rank: absent value, integration not valid, over range, low signal. A
// value that is both over range and low is therefore reported as over range.
Qw75ItemValue Simple(const Context& c, const SimpleRule& rule)
{
    Qw75ItemValue v;
    if (rule.gOffset < 0) {
        v = ElementOnly(c, c.b3, rule.eOffset);
    } else {
        v = ElementOrGroup(c, rule.eOffset, rule.gOffset);
    }
    if (v.status != kQw75Value)
        return v;
    // This flag belongs to the element record, so integrated values of a wiring group are shown
    // without it.
    if (c.isE && rule.source == ElementSource::IntegratedValues && !IntegrationValid(c.b3))
        return Status(kQw75NoData);
    if (rule.check == Quantity::Voltage && VoltageOver(c))
        return Value(v.value, kQw75OverRange);
    if (rule.check == Quantity::Current && CurrentOver(c))
        return Value(v.value, kQw75OverRange);
    // Rows of -1 stop here and keep the plain value status.
    if (rule.row >= 0) {
        const bool low =
            rule.check == Quantity::Voltage ? Low(c, rule.row, VoltageLow) : Low(c, rule.row, CurrentLow);
        if (low)
            return Value(v.value, kQw75LowSignal);
    }
    return v;
}

// ---- Motor functions: block 4 of the motor channel.
struct MotorRule {
    int32_t id;
    int64_t offset;
    int overByte; // the status byte that flags the input over range; -1 none
};

constexpr MotorRule kMotorRules[] = {
    {73, 0, 13},   {74, 8, 12},   {107, 16, -1}, {75, 24, -1},  {77, 32, -1},  {76, 40, -1},  {134, 48, -1},
    {135, 56, -1}, {136, 64, -1}, {137, 72, -1}, {138, 80, -1}, {139, 88, -1}, {140, 96, -1},
};

// Reads the record that GetQw75ItemValue chose: with a single motor channel it is channel 0,
// whatever the index.
Qw75ItemValue Motor(const Context& c, const MotorRule& rule)
{
    const auto v = DoubleAt(c.motorValues, rule.offset);
    if (!v) {
        // When nothing could be read, the index decides the status. With two channels, indexes -1,
        // 0 and 1 mean no data, while index 2 names no channel and gets the no-kind status.
        const bool known = c.index == -1 || (c.index >= 0 && static_cast<uint32_t>(c.index) < c.motorCount);
        return Status(known ? kQw75NoData : kQw75NoKind);
    }
    if (rule.overByte >= 0 && c.status && c.index >= 0) {
        const auto flag = bytes::readAt<uint8_t>(c.status->GetMotorStatus(static_cast<uint32_t>(c.index)),
                                                 static_cast<uint64_t>(rule.overByte));
        if (flag.value_or(0) == 1)
            return Value(*v, kQw75OverRange);
    }
    return Value(*v);
}

// ---- Wiring-group functions of block 23 (the delta and between-element phase values).
uint8_t DeltaMode(const Context& c)
{
    // The cast relies on GroupFunction having checked the group first, because a known group has a
    // number of 0 or more.
    return records::get(c.config, layout::config::DeltaMode(static_cast<uint32_t>(c.g)));
}

uint8_t DeltaWiring(const Context& c)
{
    return records::get(c.config, layout::config::DeltaWiring(static_cast<uint32_t>(c.g)));
}

Qw75ItemValue GroupAt(const Context& c, int64_t offset)
{
    const auto v = DoubleAt(c.b23, offset);
    return v ? Value(*v) : Status(kQw75NoData);
}

// The delta values need the common harmonic setting; the variant m of the group's delta mode picks one of
// five doubles.
Qw75ItemValue DeltaVariant(const Context& c, int64_t base)
{
    // The five doubles follow each other. With base 416 and delta mode 2 the value lies at 416 + 8
    // * 2 = 432.
    if (c.harmonicMode != 0)
        return Status(kQw75NoData);
    const uint8_t m = DeltaMode(c);
    if (m > 4)
        return Status(kQw75NoData);
    return GroupAt(c, base + 8 * m);
}

// Ids are tested from the ones with special conditions down to the plain offsets in the switch. A
// non-group index has no value of this kind; a group outside the update's list has no data.
Qw75ItemValue GroupFunction(const Context& c, int32_t id)
{
    if (!c.isG)
        return Status(kQw75NoKind);
    if (c.group == nullptr)
        return Status(kQw75NoData);
    // Two counts in the group record limit how many values of each set of three exist. Both are 0
    // when the record is too short, which makes those sets report no data.
    const uint32_t deltaU = bytes::readAt<uint32_t>(c.b23, 408).value_or(0);
    const uint32_t deltaP = bytes::readAt<uint32_t>(c.b23, 412).value_or(0);
    if (id >= 64 && id <= 66) {
        const int n = id - 64;
        if (c.harmonicMode != 0 || static_cast<uint32_t>(n) >= deltaU)
            return Status(kQw75NoData);
        // Each of the three functions owns 40 bytes, five doubles. For id 65 n is 1, so the block
        // starts at 456 and delta mode 3 reads byte 480; the count must be at least 2.
        return DeltaVariant(c, 416 + 40 * n);
    }
    // Depends on the group's delta wiring being 2 or 3, not on the count. The variant is then
    // chosen as for the ids above.
    if (id == 67) {
        const uint8_t w = DeltaWiring(c);
        if (c.harmonicMode != 0 || (w != 2 && w != 3))
            return Status(kQw75NoData);
        return DeltaVariant(c, 672);
    }
    if (id == 118)
        return DeltaVariant(c, 632);
    // A single double without variants, present for delta wiring 3 alone.
    if (id == 119) {
        if (c.harmonicMode != 0 || DeltaWiring(c) != 3)
            return Status(kQw75NoData);
        return GroupAt(c, 712);
    }
    struct Triple {
        int32_t first;
        int64_t base;
    };
    // Each entry covers three consecutive ids with consecutive doubles. Id 146 is the second of
    // the set starting at 145, so it reads 584 + 8 = 592 and needs a count of at least 2.
    static constexpr Triple kTriples[] = {{113, 536}, {145, 584}, {148, 608}, {151, 560}};
    for (const Triple& t : kTriples) {
        if (id >= t.first && id < t.first + 3) {
            const int n = id - t.first;
            if (c.harmonicMode != 0 || static_cast<uint32_t>(n) >= deltaP)
                return Status(kQw75NoData);
            return GroupAt(c, t.base + 8 * n);
        }
    }
    // These ids address the variants directly, whatever the group's delta mode: four ids for each
    // of the three 40-byte blocks. Id 162 gives k = 5, which is block 1, variant 1, at 416 + 40 +
    // 8 = 464.
    if (id >= 157 && id <= 168) {
        if (c.harmonicMode != 0)
            return Status(kQw75NoData);
        const int k = id - 157;
        return GroupAt(c, 416 + 40 * (k / 4) + 8 * (k % 4));
    }
    // Functions 69 and 72 exist for a group of exactly three elements. The others in the switch
    // need no particular size.
    const bool three = c.group->last == c.group->first + 2;
    switch (id) {
    case 68:
        return GroupAt(c, 720);
    case 70:
        return GroupAt(c, 736);
    case 71:
        return GroupAt(c, 744);
    case 69:
        return three ? GroupAt(c, 728) : Status(kQw75NoData);
    case 72:
        return three ? GroupAt(c, 752) : Status(kQw75NoData);
    default:
        return Status(kQw75NoData);
    }
}

// Must list the same ids as GroupFunction handles. An id left out here would not reach it and
// would end as no data in Rule.
bool IsGroupFunction(int32_t id)
{
    return (id >= 64 && id <= 72) || (id >= 113 && id <= 115) || id == 118 || id == 119 ||
           (id >= 145 && id <= 153) || (id >= 157 && id <= 168);
}

// ---- The functions with rules of their own.
Qw75ItemValue PowerValue(const Context& c, int64_t eOffset, int64_t gOffset)
{
    // Over range is tested before low signal, so it wins when both apply. Either result keeps the
    // number.
    Qw75ItemValue v = ElementOrGroup(c, eOffset, gOffset);
    if (v.status != kQw75Value)
        return v;
    if (VoltageOver(c) || CurrentOver(c))
        return Value(v.value, kQw75OverRange);
    if (PowerLow(c))
        return Value(v.value, kQw75LowSignal);
    return v;
}

double LambdaOf(const Context& c)
{
    // The total λ of the index. An absent one reads as 0, which leaves the value unlimited.
    return (c.isE ? DoubleAt(c.b3, 192) : DoubleAt(c.b23, 96)).value_or(0);
}

// λ and φ of an order count as errors when low, on a slow update or a per-group harmonic setting.
bool OrderLowMatters(const Context& c)
{
    // With an update period of 100 and harmonic mode 0 neither condition holds, and a low signal
    // leaves the order's value as it is.
    return c.updatePeriod >= 250 || c.harmonicMode != 0;
}

// The frequency is not stored for this function itself; it is taken from the element that the
// harmonic group's source setting points to.
Qw75ItemValue Frequency(const Context& c)
{
    if (c.harmonicMode != 2)
        return Status(kQw75NoData);
    // A negative harmonic group falls back to source 0, which also keeps the cast below from
    // seeing a negative number.
    const uint8_t s =
        c.harmonicGroup < 0
            ? 0
            : records::get(c.config,
                           layout::config::HarmonicPllSource(static_cast<uint32_t>(c.harmonicGroup)));
    if (s >= 14)
        return Status(kQw75Error);
    // Two sources belong to each element: the even one is its first double, the odd one its
    // second. Source 5 is element 2, byte 8. The limit of 14 above therefore allows elements 0 to
    // 6.
    const uint32_t e = s / 2;
    if (c.status) {
        const auto valid = bytes::readAt<uint8_t>(c.status->GetElementStatus(e), 14);
        // Only a byte that was read and is 0 hides the value; a status record too short to hold it
        // does not.
        if (valid && *valid == 0)
            return Status(kQw75NoData);
    }
    const bytes::Bytes values = c.normal ? c.normal->GetElementValues(e) : bytes::Bytes{};
    return Value(DoubleAt(values, s % 2 == 0 ? 0 : 8).value_or(0));
}

Qw75ItemValue ModeSelected(const Context& c, int32_t id)
{
    // U and I in the element's display mode: rms, mean, dc or rectified mean.
    if (c.element.empty())
        return Status(kQw75NoData);
    // Function 116 follows the voltage mode, the other id the current mode. Function 117 with
    // current mode 2 becomes function 6 and then gets that function's over-range check from
    // Simple.
    const int mode = id == 116 ? VoltageRow(c) : CurrentRow(c);
    static constexpr int32_t kVoltage[] = {1, 3, 5, 7};
    static constexpr int32_t kCurrent[] = {2, 4, 6, 8};
    // The mode indexes the tables above, so values outside 0 to 3 must stop here.
    if (mode < 0 || mode > 3)
        return Status(kQw75NoData);
    // The pointer is used without a test because all eight ids in the two tables have a row in
    // kSimpleRules.
    return Simple(c, *FindSimpleRule(id == 116 ? kVoltage[mode] : kCurrent[mode]));
}

Qw75ItemValue Power(const Context& c, int32_t id)
{
    // Indexed by id - 9, so each table needs one entry for each id of the range 9 to 11.
    // ResolveQw75Item has the same offsets and must be kept equal.
    static constexpr int64_t kElement[] = {152, 176, 184};
    static constexpr int64_t kGroup[] = {64, 72, 80};
    return PowerValue(c, kElement[id - 9], kGroup[id - 9]);
}

Qw75ItemValue Corrected(const Context& c, int32_t)
{
    // This function exists as a total; an item with any other order has no value of this kind.
    if (c.item.order != -1)
        return Status(kQw75NoKind);
    return ElementOrGroup(c, 160, 88);
}

// Both functions are judged by the total λ of the same index. With λ at 1.01, function 12 shows 1
// and function 13 shows 0.
Qw75ItemValue LambdaOrPhi(const Context& c, int32_t id)
{
    const bool lambda = id == 12;
    Qw75ItemValue v = LambdaLimit(lambda ? ElementOrGroup(c, 192, 96) : ElementOrGroup(c, 200, 104),
                                  lambda ? 1.0 : 0.0, LambdaOf(c));
    // Unlike power, which keeps its number with the low-signal status, a low λ or φ becomes an
    // error without a number.
    if (v.status == kQw75Value && PowerLow(c))
        return Status(kQw75Error);
    return v;
}

Qw75ItemValue HarmonicQuantity(const Context& c, int32_t id)
{
    // One step per id in each place. Id 16 gives k = 2: element total at byte 120, order array
    // kind 7, group total at 280 and group fundamental at 232.
    const int k = id - 14;
    return OrderedValue(c, 104 + 8 * k, false, static_cast<uint32_t>(5 + k), 264 + 8 * k, 216 + 8 * k);
}

Qw75ItemValue HarmonicLambda(const Context& c, int32_t)
{
    Qw75ItemValue v = OrderedValue(c, 144, false, 10, 304, 256);
    // Here the value is its own judge, so 1.2 shows as 1. For a status without a number the call
    // changes nothing.
    v = LambdaLimit(v, 1.0, v.value);
    if (v.status == kQw75Value && OrderLowMatters(c) && PowerLow(c))
        return Status(kQw75Error);
    return v;
}

Qw75ItemValue HarmonicPhi(const Context& c, int32_t)
{
    if (c.isG)
        return Status(kQw75NoKind);
    if (!c.isE)
        return Status(kQw75NoData);
    // Order 0 is the dc part, which has no phase angle.
    if (c.item.order == 0)
        return Status(kQw75NoKind);
    Qw75ItemValue v;
    double lambda = 0;
    if (c.item.order == -1) {
        // The total angle is checked against the total λ of the harmonic values.
        const auto phi = DoubleAt(c.b5, 152);
        v = phi ? Value(*phi) : Status(kQw75NoData);
        lambda = DoubleAt(c.b5, 144).value_or(0);
    } else {
        // The lower bound is 1 and not the configured lowest order, so the fundamental stays
        // available when the setting starts higher.
        v = OrderValue(c, OrderArray(c, 4), 1);
        // The largest of order and 0 keeps an order below -1 from becoming a huge index; such an
        // item already has no data. A λ that is absent counts as 0 and sets no limit.
        lambda = OrderArray(c, 10).value(static_cast<size_t>(std::max(c.item.order, 0)), 0.0f);
    }
    v = LambdaLimit(v, 0.0, lambda);
    if (v.status == kQw75Value && OrderLowMatters(c) && PowerLow(c))
        return Status(kQw75Error);
    return v;
}

// Phase values start at order 2; the total, the dc part and the fundamental have none.
Qw75ItemValue HarmonicPhase(const Context& c, int32_t id)
{
    if (c.isG)
        return Status(kQw75NoKind);
    if (!c.isE)
        return Status(kQw75NoData);
    const int32_t o = c.item.order;
    if (o < 2)
        return Status(kQw75NoKind);
    // The configured highest order and the stored count both limit the order. With N = 51 and
    // highest 40, order 40 is read and 41 has no data.
    if (static_cast<uint64_t>(o) >= c.orders || o > c.highest)
        return Status(kQw75NoData);
    return Value(OrderArray(c, id == 21 ? 2 : 3).value(static_cast<size_t>(o), 0.0f));
}

// Z, Rs, Xs, Rp, Xp, Uhdf, Ihdf, Phdf: arrays of kinds 11 to 18.
Qw75ItemValue HarmonicArray(const Context& c, int32_t id)
{
    if (c.isG)
        return Status(kQw75NoKind);
    if (!c.isE || c.harmonic == nullptr)
        return Status(kQw75NoData);
    // The ids follow the order of the array kinds: id 30 reads kind 11 + 30 - 25 = 16. Order -1 is
    // below the range and has no data, since these functions store no total.
    return OrderValue(c, OrderArray(c, static_cast<uint32_t>(11 + id - 25)), c.lowest);
}

// Uthd to hcf: block 5 from offset 0.
Qw75ItemValue Distortion(const Context& c, int32_t id)
{
    // Limited to elements so that a wiring group still reaches ElementOnly and gets the no-kind
    // status.
    if (c.isE && c.orders == 0)
        return Status(kQw75NoData);
    return ElementOnly(c, c.b5, 8 * (id - 33));
}

Qw75ItemValue HarmonicIntegration(const Context& c, int32_t id)
{
    struct Integrated {
        int64_t total;
        uint32_t kind;
        int64_t gTotal;
        int64_t gFirst;
    };
    // Rows are in id order from 124 to 129, but the array kinds are not in sequence: id 127 is the
    // fourth row and uses kind 0 with its total at byte 160. Inserting or sorting rows would
    // change what each id shows.
    static constexpr Integrated kIntegrated[] = {
        {168, 1, 368, 320}, {176, 2, 376, 328}, {184, 3, 384, 336},
        {160, 0, 360, 312}, {192, 4, 392, 344}, {200, 5, 400, 352},
    };
    const Integrated& r = kIntegrated[id - 124];
    return OrderedValue(c, r.total, true, r.kind, r.gTotal, r.gFirst);
}

Qw75ItemValue Efficiency(const Context& c, int32_t id)
{
    const int n = id - 58;
    // The record starts with six doubles, followed by one flag byte for each from byte 48. For id
    // 60 n is 2, so the flag is byte 50 and the number is at byte 16. A flag that is 0 or absent
    // hides the number.
    if (bytes::readAt<uint8_t>(c.userValues, 48 + static_cast<uint64_t>(n)).value_or(0) == 0)
        return Status(kQw75NoData);
    const auto v = DoubleAt(c.userValues, 8 * n);
    return v ? Value(*v) : Status(kQw75NoData);
}

Qw75ItemValue UserDefined(const Context& c, int32_t id)
{
    // These two doubles lie behind the flag bytes of the efficiencies and have no flag of their
    // own.
    const auto v = DoubleAt(c.userValues, id == 111 ? 56 : 64);
    return v ? Value(*v) : Status(kQw75NoData);
}

Qw75ItemValue UserFunction(const Context& c, int32_t id)
{
    const size_t n = static_cast<size_t>(id - 78);
    // A function switched off in the configuration has no data even if its slot holds a number. Id
    // 80 is slot 2, read at byte 16.
    if (records::get(c.config, records::Scalar<uint8_t>{detail::UserFunctionAt(static_cast<uint32_t>(n))}) ==
        0)
        return Status(kQw75NoData);
    const auto v = DoubleAt(c.userFunctions, static_cast<int64_t>(8 * n));
    return v ? Value(*v) : Status(kQw75NoData);
}

Qw75ItemValue Degree(const Context& c, int32_t id)
{
    // Tested here because ElementOnly would give a wiring group the no-kind status, while this
    // function reports no data for it.
    if (!c.isE)
        return Status(kQw75NoData);
    return ElementOnly(c, c.b27, id == 155 ? 0 : 8);
}

Qw75ItemValue PllFrequency(const Context& c, int32_t)
{
    return Frequency(c);
}

// The functions with rules of their own, by id range.
struct RangeRule {
    int32_t first;
    int32_t last;
    // The id is passed on because one function serves the whole range and works out its offsets or
    // table row from it.
    Qw75ItemValue (*rule)(const Context&, int32_t);
};

// The ranges do not overlap, so their order does not affect the result. Several functions index
// fixed tables by the distance from the first id, so a range must not be widened without extending
// those tables.
constexpr RangeRule kRangeRules[] = {
    {116, 117, ModeSelected},
    {9, 11, Power},
    {48, 48, Corrected},
    {12, 13, LambdaOrPhi},
    {14, 18, HarmonicQuantity},
    {19, 19, HarmonicLambda},
    {20, 20, HarmonicPhi},
    {21, 22, HarmonicPhase},
    {25, 32, HarmonicArray},
    {33, 41, Distortion},
    {124, 129, HarmonicIntegration},
    {58, 63, Efficiency},
    {111, 112, UserDefined},
    {78, 97, UserFunction},
    {155, 156, Degree},
    {104, 104, PllFrequency},
};

// The four groups of ids are disjoint, so each id has one owner at most. A new id placed in an
// earlier group would hide its entry in a later one.
Qw75ItemValue Rule(const Context& c, int32_t id)
{
    if (const SimpleRule* rule = FindSimpleRule(id))
        return Simple(c, *rule);
    for (const MotorRule& rule : kMotorRules) {
        if (rule.id == id)
            return Motor(c, rule);
    }
    if (IsGroupFunction(id))
        return GroupFunction(c, id);
    for (const RangeRule& rule : kRangeRules) {
        if (id >= rule.first && id <= rule.last)
            return rule.rule(c, id);
    }
    // 0, 100 to 103, 105, 106, 154, 169 to 172 and ids outside the catalogue
    return Status(kQw75NoData);
}

// IEEE 1459 values (ids 180 to 233): single-precision values of blocks 20 and 24.
Qw75ItemValue Ieee1459(const Qw75ItemRecord& item, const CQwDataContainer& container, const IQwInfo& info,
                       uint32_t elementCount)
{
    // Callers must pass ids 180 to 233, which makes u 0 to 53; the table lookup at the end relies
    // on it.
    const int32_t u = item.function - 180;
    const int32_t index = item.index;
    const Qw75IndexRanges& r = item.ranges;
    // An element that is not installed has no data, unless the function does not depend on an
    // index.
    if (index < static_cast<int64_t>(elementCount) && !detail::IsInstalled(info.GetElementInfo(index)) &&
        GetQw75FunctionGroup(item.function) != kQw75IndexNone)
        return Status(kQw75NoData);
    const auto* normal = container.GetData<CQwNormalData>();
    if (normal == nullptr)
        return Status(kQw75NoData);
    bytes::Bytes source;
    enum class Kind { Element, Group, Phase } kind = Kind::Element;
    if (r.IsElement(index) && index >= 0) {
        source = normal->GetElementValuesEx(static_cast<uint32_t>(index));
    } else if (r.IsGroup(index)) {
        kind = Kind::Group;
        const int32_t g = r.GroupNumber(index);
        if (g >= 0)
            source = normal->GetGroupValuesEx(static_cast<uint32_t>(g));
    } else if (r.IsPhase(index)) {
        kind = Kind::Phase;
        // Phase entries run three to a group. For j = 4 the group is 1 and the phase is 1, so its
        // 92 bytes start at byte 92 of that group's record.
        const int32_t j = index - r.PhaseBase();
        const bytes::Bytes all = normal->GetGroupValuesEx(static_cast<uint32_t>(j / 3));
        constexpr size_t kPhaseSize = 92;
        const size_t at = kPhaseSize * static_cast<size_t>(j % 3);
        // The record can be shorter than three phases; the source then stays empty and gives no
        // data below.
        if (all.size() >= at + kPhaseSize)
            source = all.subspan(at, kPhaseSize);
    }
    // A frame must have its status block here, although nothing is read from it.
    if (container.GetData<CQwDataStatus>() == nullptr || source.empty())
        return Status(kQw75NoData);

    if (u <= 22) {
        // Elements and phases share one layout of 23 floats, 4 * 23 = 92 bytes, so u is the
        // position in it.
        if (kind != Kind::Group)
            return FloatAt(source, 4 * u) ? Value(*FloatAt(source, 4 * u)) : Status(kQw75NoData);
        // the group values of block 24 that have a phase counterpart
        struct GroupField {
            int32_t u;
            int64_t offset;
        };
        // For a group the same u lies elsewhere, behind the three phase entries that end at byte
        // 276. A u not listed here has no group value.
        static constexpr GroupField kGroupFields[] = {{6, 276},  {7, 280},  {8, 284}, {9, 300},
                                                      {17, 380}, {20, 400}, {22, 408}};
        for (const GroupField& f : kGroupFields) {
            if (f.u == u)
                return FloatAt(source, f.offset) ? Value(*FloatAt(source, f.offset)) : Status(kQw75NoData);
        }
        return Status(kQw75NoKind);
    }
    if (kind != Kind::Group)
        return Status(kQw75NoKind);
    // P1+ to ThdVca: the group-only values, in order, skipping N (380), PF (400) and HP (408).
    static constexpr int64_t kGroupOnly[] = {288, 292, 296, 304, 308, 312, 316, 320, 324, 328, 332,
                                             336, 340, 344, 348, 352, 356, 360, 364, 368, 372, 376,
                                             384, 388, 392, 396, 404, 412, 416, 420, 424};
    // Ties the table to the id range: u from 23 to 53 gives 31 entries, and u = 53 reads the last
    // one.
    static_assert(std::size(kGroupOnly) == 31);
    const auto v = FloatAt(source, kGroupOnly[u - 23]);
    return v ? Value(*v) : Status(kQw75NoData);
}

} // namespace

// Collects what is the same for every item of a frame, so it is looked up once. The context keeps
// pointers to the container and the device information, and both must outlive it.
Qw75FrameContext MakeQw75FrameContext(const CQwDataContainer& container, const IQwInfo* info)
{
    Qw75FrameContext f;
    f.container = &container;
    f.info = info;
    f.status = container.GetData<CQwDataStatus>();
    f.normal = container.GetData<CQwNormalData>();
    f.harmonic = container.GetData<CQwHarmonicData>();
    if (f.normal) {
        f.userValues = f.normal->GetUserValues();
        f.userFunctions = f.normal->GetUserFunctions();
    }
    // The data pointers are set but the settings keep their defaults; GetQw75ItemValue answers
    // such a frame with no data.
    if (info == nullptr)
        return f;
    f.general = info->GetGeneralInfo();
    f.measure = info->GetMeasureInfo();
    f.config = info->GetConfigBlock();
    f.digitMode = info->GetDigitMode();
    f.elementCount = detail::ElementCount(f.general);
    f.motorCount = detail::MotorCount(f.general);
    f.harmonicMode = records::get(f.measure, detail::kHarmonicSettingMode);
    f.updatePeriod = records::get(f.measure, layout::measure::kInterval);
    f.commonLowest = records::get(f.config, detail::kCommonMinOrder);
    f.commonHighest = records::get(f.config, detail::kCommonMaxOrder);
    // The cache has a fixed size, so the smaller of the two counts limits the loop that fills it.
    f.cachedElements =
        static_cast<int32_t>(std::min<uint32_t>(f.elementCount, Qw75FrameContext::kCachedElements));
    for (int32_t e = 0; e < f.cachedElements; ++e)
        f.elements[static_cast<size_t>(e)] = info->GetElementInfo(e);
    return f;
}

// Asks the device information on each call. Without it the record is empty.
Qw75FrameContext::Bytes Qw75FrameContext::UncachedElementInfo(int32_t index) const
{
    return info ? info->GetElementInfo(index) : Bytes{};
}

// Builds a whole frame context for one item. A caller with many items of one frame should build it
// once and use the overload below.
Qw75ItemValue GetQw75ItemValue(const Qw75ItemRecord& item, const CQwDataContainer& container,
                               const IQwInfo* info, const Qw75UpdateData& update)
{
    return GetQw75ItemValue(item, MakeQw75FrameContext(container, info), update);
}

// The full evaluation. The device information is checked first, then the records for the index are
// loaded, and Rule comes last because it relies on a filled Context.
Qw75ItemValue GetQw75ItemValue(const Qw75ItemRecord& item, const Qw75FrameContext& frame,
                               const Qw75UpdateData& update)
{
    const IQwInfo* info = frame.info;
    if (info == nullptr)
        return Status(kQw75NoData);
    Context c(item, update);
    c.measure = frame.measure;
    c.config = frame.config;
    if (frame.general.empty() || c.measure.empty() || c.config.empty())
        return Status(kQw75NoData);
    const uint32_t elementCount = frame.elementCount;
    const int32_t id = item.function;
    // These functions have records and index rules of their own and leave before the Context is
    // filled.
    if (id >= 180 && id <= 233)
        return Ieee1459(item, *frame.container, *info, elementCount);

    const Qw75IndexRanges& r = item.ranges;
    c.index = item.index;
    c.isE = r.IsElement(c.index) && c.index >= 0;
    c.isG = r.IsGroup(c.index);
    if (c.isG) {
        c.g = r.GroupNumber(c.index);
        if (c.g >= 0 && static_cast<size_t>(c.g) < update.groups.size())
            c.group = &update.groups[static_cast<size_t>(c.g)];
    }
    c.motorCount = frame.motorCount;
    // A device with one motor channel uses it for every index; with more, the index is the
    // channel.
    const int32_t motorIndex = c.motorCount > 1 ? c.index : 0;
    const IQwInfo::Bytes indexElement = frame.ElementInfo(c.index);
    // The index is rejected when it has neither an installed element nor a motor behind it.
    // Functions that take no index are exempt, as the index means nothing for them.
    if (c.index < static_cast<int64_t>(elementCount) && !detail::IsInstalled(indexElement) &&
        !detail::IsMotorPresent(info->GetGroupInfo(motorIndex)) && GetQw75FunctionGroup(id) != kQw75IndexNone)
        return Status(kQw75NoData);
    // The record whose modes and harmonic group serve the index: the element's, a group's first element's.
    c.element = c.isG ? frame.ElementInfo(c.group ? c.group->first : 0) : indexElement;

    c.harmonicGroup = indexElement.empty() ? 0 : records::get(indexElement, layout::element::kHarmonicGroup);
    c.harmonicMode = frame.harmonicMode;
    c.updatePeriod = frame.updatePeriod;
    // Mode 0 has one order range for the whole device; other modes take it from the harmonic
    // group. A negative group leaves both limits at 0.
    if (c.harmonicMode == 0) {
        c.lowest = frame.commonLowest;
        c.highest = frame.commonHighest;
    } else if (c.harmonicGroup >= 0) {
        const uint32_t g = static_cast<uint32_t>(c.harmonicGroup);
        c.lowest = records::get(c.config, layout::config::HarmonicMinOrder(g));
        c.highest = records::get(c.config, layout::config::HarmonicMaxOrder(g));
    }

    c.status = frame.status;
    c.normal = frame.normal;
    c.harmonic = frame.harmonic;
    if (c.isE)
        c.harmonicElement = static_cast<uint32_t>(c.index);
    else if (c.isG)
        c.harmonicElement = c.group ? static_cast<uint32_t>(std::max(c.group->first, 0)) : 0;
    // Only the harmonic rules read the element's harmonic values and order count.
    const bool harmonicRule = (id >= 14 && id <= 22) || (id >= 25 && id <= 41) || (id >= 124 && id <= 129);
    // A new function that reads b5 or the order count has to be added to harmonicRule, otherwise
    // it finds both empty.
    if (c.harmonic && harmonicRule) {
        if (c.isE || c.isG) {
            c.b5 = c.harmonic->GetElementHarmonics(c.harmonicElement);
            c.orders = c.harmonic->GetOrderCount(c.harmonicElement);
        }
    }
    if (c.normal) {
        c.userValues = frame.userValues;
        c.userFunctions = frame.userFunctions;
        // The motor and extra values serve their own rules, and the no-data test of a frame without status.
        const bool motorRule = (id >= 73 && id <= 77) || id == 107 || (id >= 134 && id <= 140);
        // Without a status block the records below decide whether the frame holds anything, so
        // they are loaded even for functions that do not use them.
        const bool all = c.status == nullptr;
        if (motorIndex >= 0 && (all || motorRule))
            c.motorValues = c.normal->GetMotorValues(static_cast<uint32_t>(motorIndex));
        // A known group implies a valid number, so the cast is sound.
        if (c.group)
            c.b23 = c.normal->GetGroupValues(static_cast<uint32_t>(c.g));
        if (c.isE) {
            c.b3 = c.normal->GetElementValues(static_cast<uint32_t>(c.index));
            if (all || id == 155 || id == 156)
                c.b27 = c.normal->GetElementExtra(static_cast<uint32_t>(c.index));
        }
    }
    // A frame with a status block passes even if the records are empty; the rules then report what
    // is absent. Without one, a single record that holds data is enough to go on.
    if (c.status == nullptr && c.b27.empty() && c.b23.empty() && c.b3.empty() && c.motorValues.empty() &&
        c.userFunctions.empty() && c.userValues.empty())
        return Status(kQw75NoData);
    // No table or range below has an id above 168.
    if (id > 168)
        return Status(kQw75NoData);
    return Rule(c, id);
}

namespace {

// Where a value of `size` bytes lies in record, or null when the record does not hold it (the reads above
// give no value then).
const uint8_t* Place(bytes::Bytes record, int64_t offset, uint64_t size)
{
    // The size is compared with what is left after the offset, so no sum can overflow. In a record
    // of 216 bytes, 8 bytes fit at offset 208 but not at 209. The pointer returned is borrowed
    // from the record.
    if (record.empty() || offset < 0 || static_cast<uint64_t>(offset) > record.size() ||
        record.size() - static_cast<uint64_t>(offset) < size)
        return nullptr;
    return record.data() + offset;
}

double DoubleOf(const uint8_t* p)
{
    // A null place reads as 0, which serves an absent λ: 0 sets no limit.
    return p ? bytes::Codec<double>::read(p) : 0.0;
}

uint8_t ByteOf(const uint8_t* p)
{
    return p ? *p : 0;
}

// The low-signal flag of a quantity row for the plan's index, as Low above.
bool PlanLow(const Qw75ItemPlan& p, const Qw75UpdateData& update, int row, bool voltage)
{
    // Reads the flags from the update passed in, so a plan kept across updates sees the current
    // ones.
    const auto flag = [&](int32_t e) {
        return voltage ? update.IsVoltageLow(row, e) : update.IsCurrentLow(row, e);
    };
    if (p.isElement)
        return flag(p.item.index);
    if (!p.isGroup || !p.hasGroup)
        return false;
    if (p.group.last < p.group.first)
        return true;
    for (int32_t e = p.group.first; e <= p.group.last; ++e)
        if (!flag(e))
            return false;
    return true;
}

// As PowerLow above, the rows chosen by the display modes of the element record that serves the index.
bool PlanPowerLow(const Qw75ItemPlan& p, const Qw75UpdateData& update, IQwInfo::Bytes element)
{
    // The rows come from the record given and not from the plan, so a changed display mode takes
    // effect without resolving again.
    const int uRow = records::get(element, layout::element::kVoltageMode);
    const int iRow = records::get(element, layout::element::kCurrentMode);
    if (p.isElement)
        return update.IsVoltageLow(uRow, p.item.index) || update.IsCurrentLow(iRow, p.item.index);
    if (!p.isGroup || !p.hasGroup)
        return false;
    if (p.group.last < p.group.first)
        return true;
    for (int32_t e = p.group.first; e <= p.group.last; ++e)
        if (!(update.IsVoltageLow(uRow, e) && update.IsCurrentLow(iRow, e)))
            return false;
    return true;
}

} // namespace

// Prepares an item for repeated reads. The plan keeps pointers into the frame's records and a copy
// of the group's element range, so it has to be resolved again when the records move, or when the
// groups or the item change. An early return leaves the kind that ReadQw75Item passes on to
// GetQw75ItemValue.
Qw75ItemPlan ResolveQw75Item(const Qw75ItemRecord& item, const Qw75FrameContext& frame,
                             const Qw75UpdateData& update)
{
    Qw75ItemPlan p;
    p.item = item;
    const int32_t id = item.function;
    // Without a status block every item also reads the motor and extra records: such frames, and the
    // functions without a plain rule, go the whole way.
    if (frame.info == nullptr || frame.status == nullptr)
        return p;
    const SimpleRule* simple = FindSimpleRule(id);
    // U, I, P, S and Q by order on a frame without harmonic data: an element has none, a wiring group its
    // total and fundamental from the group values.
    const bool orderedWithoutHarmonics = id >= 14 && id <= 18 && frame.harmonic == nullptr;
    // In the second case there is no row in kSimpleRules and simple is null, so it must be
    // finished before the switch below uses that pointer.
    if (simple || orderedWithoutHarmonics)
        p.kind = Qw75ItemPlan::Kind::Simple;
    else if (id >= 9 && id <= 11)
        p.kind = Qw75ItemPlan::Kind::Power;
    else if (id == 12 || id == 13)
        p.kind = Qw75ItemPlan::Kind::LambdaOrPhi;
    else
        return p;
    p.functionGroup = GetQw75FunctionGroup(id);
    const Qw75IndexRanges& r = item.ranges;
    const int32_t index = item.index;
    p.isElement = r.IsElement(index) && index >= 0;
    p.isGroup = r.IsGroup(index);
    int32_t g = -1;
    if (p.isGroup) {
        g = r.GroupNumber(index);
        // A group outside the list leaves hasGroup false and its record empty, which ends as no
        // data.
        if (g >= 0 && static_cast<size_t>(g) < update.groups.size()) {
            p.hasGroup = true;
            p.group = update.groups[static_cast<size_t>(g)];
        }
    }
    bytes::Bytes b3, b23;
    if (frame.normal) {
        if (p.hasGroup)
            b23 = frame.normal->GetGroupValues(static_cast<uint32_t>(g));
        if (p.isElement)
            b3 = frame.normal->GetElementValues(static_cast<uint32_t>(index));
    }
    bytes::Bytes elementStatus;
    if (p.isElement)
        elementStatus = frame.status->GetElementStatus(static_cast<uint32_t>(index));
    // The element's or the group's double, as ElementOrGroup and ElementOnly read it.
    const auto place = [&](int64_t eOffset, int64_t gOffset, bool elementOnly) {
        // A status that does not depend on the measured numbers is settled here and stored in
        // fixed. The no-kind status is set first and the test at the end does not replace it; an
        // index that is neither element nor group ends as no data.
        if (elementOnly && p.isGroup) {
            p.fixed = kQw75NoKind;
        } else if (p.isElement) {
            p.value = Place(b3, eOffset, 8);
        } else if (p.isGroup && !elementOnly) {
            p.value = Place(b23, gOffset, 8);
        }
        if (p.fixed == kQw75Value && p.value == nullptr)
            p.fixed = kQw75NoData;
    };
    if (p.isElement) {
        // Bytes 12 and 13 of the element status flag voltage and current over range. Groups keep
        // null pointers, which read as not over range.
        p.voltageOver = Place(elementStatus, 12, 1);
        p.currentOver = Place(elementStatus, 13, 1);
    }
    if (orderedWithoutHarmonics) {
        // As OrderedValue: the element's total lies in its harmonic values and its orders in their arrays.
        const int64_t k = id - 14;
        p.voltageOver = p.currentOver = nullptr;
        // The same offsets as in HarmonicQuantity: for id 15 k is 1, so the group total is at byte
        // 272 and the fundamental at 224. An element has no place at all and becomes no data.
        if (p.isGroup && item.order != -1 && item.order != 1)
            p.fixed = kQw75NoKind;
        else if (p.isGroup)
            p.value = Place(b23, item.order == -1 ? 264 + 8 * k : 216 + 8 * k, 8);
        if (p.fixed == kQw75Value && p.value == nullptr)
            p.fixed = kQw75NoData;
        return p;
    }
    switch (p.kind) {
    case Qw75ItemPlan::Kind::Simple:
        place(simple->eOffset, simple->gOffset, simple->gOffset < 0);
        // As in Simple, the integration flag matters for elements only. The pointer is null if the
        // record is too short, and ReadQw75Item counts that as not valid.
        p.needsIntegration = p.isElement && simple->source == ElementSource::IntegratedValues;
        p.integration = Place(b3, 208, 4);
        // Drops the flag the rule does not check, so that ReadQw75Item can test both without
        // knowing the quantity. A current function thus ignores a voltage over range.
        if (simple->check != Quantity::Voltage)
            p.voltageOver = nullptr;
        if (simple->check != Quantity::Current)
            p.currentOver = nullptr;
        p.lowRow = simple->row;
        p.lowVoltage = simple->check == Quantity::Voltage;
        break;
    case Qw75ItemPlan::Kind::Power: {
        // Must match the tables in Power.
        static constexpr int64_t kElement[] = {152, 176, 184};
        static constexpr int64_t kGroup[] = {64, 72, 80};
        place(kElement[id - 9], kGroup[id - 9], false);
        break;
    }
    case Qw75ItemPlan::Kind::LambdaOrPhi:
        place(id == 12 ? 192 : 200, id == 12 ? 96 : 104, false);
        // Found even for φ, which is judged by λ. If it does not fit the record it is null and
        // reads as 0, like LambdaOf.
        p.lambda = p.isElement ? Place(b3, 192, 8) : Place(b23, 96, 8);
        p.limit = id == 12 ? 1.0 : 0.0;
        break;
    case Qw75ItemPlan::Kind::Reference:
        break;
    }
    return p;
}

// Gives the result of GetQw75ItemValue without looking up the rule or the records again. The
// numbers come through the plan's pointers, while settings and element records come from the frame
// given here, so the two must belong together.
Qw75ItemValue ReadQw75Item(const Qw75ItemPlan& p, const Qw75FrameContext& frame, const Qw75UpdateData& update)
{
    if (p.kind == Qw75ItemPlan::Kind::Reference || frame.status == nullptr)
        return GetQw75ItemValue(p.item, frame, update);
    // The device information's checks, in GetQw75ItemValue's order.
    const IQwInfo* info = frame.info;
    if (info == nullptr || frame.general.empty() || frame.measure.empty() || frame.config.empty())
        return Status(kQw75NoData);
    const int32_t index = p.item.index;
    const IQwInfo::Bytes indexElement = frame.ElementInfo(index);
    // Comes before the fixed status, so an item without an installed element or motor has no data
    // even where the plan holds the no-kind status.
    if (index < static_cast<int64_t>(frame.elementCount) && !detail::IsInstalled(indexElement) &&
        !detail::IsMotorPresent(info->GetGroupInfo(frame.motorCount > 1 ? index : 0)) &&
        p.functionGroup != kQw75IndexNone)
        return Status(kQw75NoData);
    if (p.fixed != kQw75Value)
        return Status(p.fixed);
    // With no fixed status the place is known to be present, because ResolveQw75Item turns an
    // absent one into no data.
    double v = DoubleOf(p.value);
    switch (p.kind) {
    case Qw75ItemPlan::Kind::Simple:
        if (p.needsIntegration &&
            (p.integration == nullptr || bytes::Codec<int32_t>::read(p.integration) == 0))
            return Status(kQw75NoData);
        // The same ranking as in Simple: over range before low signal. A flag counts when it is
        // exactly 1.
        if (ByteOf(p.voltageOver) == 1 || ByteOf(p.currentOver) == 1)
            return Value(v, kQw75OverRange);
        if (p.lowRow >= 0 && PlanLow(p, update, p.lowRow, p.lowVoltage))
            return Value(v, kQw75LowSignal);
        return Value(v);
    case Qw75ItemPlan::Kind::Power:
        if (ByteOf(p.voltageOver) == 1 || ByteOf(p.currentOver) == 1)
            return Value(v, kQw75OverRange);
        break;
    case Qw75ItemPlan::Kind::LambdaOrPhi: {
        const double lambda = DoubleOf(p.lambda);
        // The steps of LambdaLimit: above 2 is an error, above 1 shows the limit. The low-signal
        // test after the switch can still turn the result into an error.
        if (lambda > 2)
            return Status(kQw75Error);
        if (lambda > 1)
            v = p.limit;
        break;
    }
    case Qw75ItemPlan::Kind::Reference:
        break;
    }
    // A group takes its display modes from its first element, as in the full evaluation.
    const IQwInfo::Bytes element =
        p.isGroup ? frame.ElementInfo(p.hasGroup ? p.group.first : 0) : indexElement;
    // Reached by power, λ and φ, since the simple kind returns inside the switch. Low power keeps
    // its number; low λ or φ does not.
    if (PlanPowerLow(p, update, element))
        return p.kind == Qw75ItemPlan::Kind::Power ? Value(v, kQw75LowSignal) : Status(kQw75Error);
    return Value(v);
}

} // namespace data
