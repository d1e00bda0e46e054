// The terminal item table, its labels, and the frame copies each display makes with its own counts.
#include "terminal/items/FrameCopy.h"
#include "terminal/items/TerminalItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The same sigma letter comes from different indexes here: group A is element 4 on a four-channel
// display and element 6 on a six-channel one.
TEST(ItemLabels, FormatWithTheDisplaysCounts)
{
    struct Case {
        std::int32_t code;
        std::int32_t element;
        FrameCounts counts;
        const char* name;
        const char* unit;
    };
    // Besides plain channels and groups, the cases cover an index past both (code 15, element 6),
    // rows that ignore the index (73 and 106) and the empty row 0.
    const Case cases[] = {
        {14, 0, {4, 2}, "U1", "V"},       {16, 3, {4, 2}, "P4", "W"},     {20, 4, {4, 2}, "φΣA", "°"},
        {15, 5, {4, 2}, "IΣB", "A"},      {15, 6, {4, 2}, "", "A"},       {101, 2, {6, 2}, "U3", "°"},
        {102, 6, {6, 2}, "IΣA", "°"},     {64, 4, {4, 1}, "ΔF1A", "V"},   {73, 3, {4, 1}, "Speed", "rpm"},
        {106, 0, {4, 1}, "Math2", ""},    {0, 0, {4, 1}, "", ""},         {42, 1, {4, 1}, "U+peak2", "V"},
        {145, 4, {4, 1}, "ΔQ1ΣA", "var"}, {142, 0, {4, 1}, "Pmpp1", "w"},
    };
    for (const Case& c : cases) {
        // The "old" text shows that an expected empty string was really written and not just left
        // over.
        std::string name = "old", unit = "old";
        ASSERT_TRUE(FormatItemLabel({c.code, c.element, -1, nullptr}, c.counts, &name, &unit)) << c.code;
        EXPECT_EQ(name, c.name) << c.code << "/" << c.element;
        EXPECT_EQ(unit, c.unit) << c.code;
    }
    std::string name = "old", unit = "old";
    // Code 120 lies in the gap between 106 and 141, so no row has it and both strings must
    // survive.
    EXPECT_FALSE(FormatItemLabel({120, 0, -1, nullptr}, {4, 1}, &name, &unit));
    EXPECT_EQ(name, "old");
    EXPECT_EQ(unit, "old");
    // The row after code 106 pins the jump: from here on, index and code differ.
    EXPECT_EQ(terminal::TerminalItemTable()[107].code, 141);
}

TEST(ItemLabels, ParseBackIntoItems)
{
    struct Case {
        const char* label;
        FrameCounts counts;
        std::int32_t code;
        std::int32_t element;
    };
    // The fallbacks sit beside the plain labels: "U9" and the 20-digit number exceed the channels,
    // and "IΣB" with one group exceeds the groups, so those give element 0. "U+peak2" keeps
    // element 1 but finds no code, because the row's name is "UpeakP".
    const Case cases[] = {
        {"U3", {4, 2}, 14, 2},     {"U9", {4, 2}, 14, 0},    {"IΣB", {4, 2}, 15, 5},
        {"IΣB", {4, 1}, 15, 0},    {"xyz", {4, 2}, 0, 0},    {"UpeakP2", {4, 1}, 42, 1},
        {"U+peak2", {4, 1}, 0, 1}, {"urms2", {4, 1}, 1, 1},  {"PhiU2", {4, 1}, 21, 1},
        {"UΣA", {6, 2}, 14, 6},    {"Speed", {4, 1}, 73, 0}, {"U99999999999999999999", {4, 1}, 14, 0},
        {"Math2", {4, 1}, 105, 1},
    };
    for (const Case& c : cases) {
        const TerminalItem item = ParseItemLabel(c.label, c.counts);
        EXPECT_EQ(item.code, c.code) << c.label;
        EXPECT_EQ(item.element, c.element) << c.label;
        EXPECT_EQ(item.order, -1);
    }
}

// Gives each element and group its own value (50.0 + e, 100.0 + g), so a record copied to the
// wrong index shows up.
QW_DATA_EX Update(std::uint32_t elements, std::uint32_t groups, std::uint32_t orders)
{
    // Both optionals are dereferenced unchecked, so new cases must use sizes that the shape and
    // Create accept.
    QwDataExShape shape = *QwDataExShapeForMode(2, elements, groups, {.orders = orders, .spectrum = 4});
    QW_DATA_EX ex = *QW_DATA_EX::Create(shape);
    for (std::uint32_t e = 0; e < elements; ++e) {
        QwNormal normal;
        normal.u_freq = 50.0 + e;
        ex.set(qwdataex::normal, e, normal);
        ex.set(qwdataex::harmonic_array(QwHarmonicArray::u), e, 1, 230.0f + float(e));
        // Element 1 gets a count of 0 although an entry was written for it, to check that its
        // array still reads as empty after a copy.
        ex.set(qwdataex::order_count, e, e == 1 ? 0u : orders);
    }
    for (std::uint32_t g = 0; g < groups; ++g) {
        QwSigmaGroup sigma;
        sigma.sigma_u_rms = 100.0 + g;
        ex.set(qwdataex::sigma, g, sigma);
    }
    // Nonzero on purpose: a copy that merely carried the word over would fail the check for 0.
    ex.set(qwdataex::ex_reserved, 5u);
    return ex;
}

// Each copy has the smaller of the display's and the update's counts: a display for four elements keeps
// four of a six-element update, one for six keeps the four a four-element update has.
TEST(FrameCopies, BoundedByTheDisplayAndTheUpdate)
{
    struct Case {
        FrameCounts display;
        std::uint32_t updateElements, updateGroups;
        std::uint32_t elements, groups;
    };
    // In turn: the display is smaller, the update is smaller, both are equal, and the channels are
    // equal with fewer groups in the update. The first case has to build a narrower record, as 4
    // of 6 channels are kept.
    const Case cases[] = {
        {{4, 1}, 6, 2, 4, 1}, {{6, 2}, 4, 1, 4, 1}, {{4, 1}, 4, 1, 4, 1}, {{6, 3}, 6, 2, 6, 2}};
    for (const Case& c : cases) {
        const QW_DATA_EX update = Update(c.updateElements, c.updateGroups, 51);
        QW_DATA_EX copy;
        ASSERT_TRUE(CopyExtFrame(&update, &copy, c.display));
        EXPECT_EQ(copy.elements(), c.elements);
        EXPECT_EQ(copy.get(qwdataex::group_count), c.groups);
        EXPECT_EQ(copy.get(qwdataex::ex_reserved), 0u);
        // The last kept element must hold its own value, and the next index must give none, which
        // pins the size from both sides.
        EXPECT_EQ(copy.get(qwdataex::normal, c.elements - 1)->u_freq, 50.0 + (c.elements - 1));
        EXPECT_FALSE(copy.get(qwdataex::normal, c.elements));
        EXPECT_EQ(copy.get(qwdataex::sigma, c.groups - 1)->sigma_u_rms, 100.0 + (c.groups - 1));
        EXPECT_EQ(copy.get(qwdataex::harmonic_array(QwHarmonicArray::u), 0).value(1), 230.0f);
        EXPECT_TRUE(copy.get(qwdataex::harmonic_array(QwHarmonicArray::u), 1).empty()) << "n = 0 stays empty";

        const QW_DATA_HDR header = QW_DATA_HDR::Create(c.updateElements);
        QW_DATA_HDR headerCopy;
        ASSERT_TRUE(CopyHeaderFrame(&header, &headerCopy, c.display));
        EXPECT_EQ(headerCopy.elements(), c.elements);
        EXPECT_EQ(headerCopy.get(qwdatahdr::hardware_ready).size(), c.elements);
    }
}

TEST(FrameCopies, AbsurdCountsAndNullsAreRefused)
{
    const QW_DATA_EX update = Update(4, 1, 8);
    // Two elements, unlike the four of the update, so any write by a refused copy would change the
    // count checked below.
    QW_DATA_EX copy = Update(2, 1, 8);
    // Counts this large must be turned down before anything is sized from them.
    EXPECT_FALSE(CopyExtFrame(&update, &copy, {1u << 30, 1}));
    EXPECT_FALSE(CopyExtFrame(&update, &copy, {4, 0xFFFFFFFFu}));
    EXPECT_FALSE(CopyExtFrame(nullptr, &copy, {4, 1}));
    EXPECT_FALSE(CopyExtFrame(&update, nullptr, {4, 1}));
    EXPECT_EQ(copy.elements(), 2u) << "a refused copy leaves the destination";
    QW_DATA_HDR header = QW_DATA_HDR::Create(4);
    // 65 channels must exceed the header's limit; the refusal comes before the record, passed as
    // both source and destination, is touched.
    EXPECT_FALSE(CopyHeaderFrame(&header, &header, {65, 1}));
    EXPECT_TRUE(FreeExtFrame(&copy));
    EXPECT_EQ(copy.elements(), 0u);
    EXPECT_FALSE(FreeHeaderFrame(nullptr));
}

} // namespace
