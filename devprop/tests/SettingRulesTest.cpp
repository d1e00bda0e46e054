// The rules of the setting dialogs and sheets that need no instrument: the element ranges of the element
// lists, the wiring groups with their labels and refusals, the commands of an integration press in each
// state, and the checks of typed values that go to the instrument.
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "devprop/dialogs/CFilterDlg.h"
#include "devprop/dialogs/CScalingDlg.h"
#include "devprop/dialogs/ElementRange.h"
#include "devprop/dialogs/RangeRules.h"
#include "devprop/dialogs/RateRules.h"
#include "devprop/qw750/CNewQWDevWnd.h"
#include "devprop/sheets/CHarmicDlg.h"
#include "devprop/sheets/CIntegDlg.h"
#include "devprop/sheets/Wiring.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

using namespace devprop;

// Both ParseElementRange overloads follow the same digit rule: one digit names a single element,
// two digits name the first and last, and three give no range. Text without digits stands for 1 to
// 7, while empty text gives no range, so the two must not be merged. "12" shows that the brackets
// play no part.
TEST(ElementRange, DigitsOfTheEntryGiveTheRange)
{
    struct Case {
        const char* text;
        std::optional<ElementRange> range;
    };
    const Case cases[] = {
        {"单元3", ElementRange{3, 3}},
        {"所有单元", ElementRange{1, 7}},
        {"单元∑A[1,2]", ElementRange{1, 2}},
        {"通道5", ElementRange{5, 5}},
        {"", std::nullopt},
        {"单元∑A[1,2,3]", std::nullopt}, // a third digit
        {"abc", ElementRange{1, 7}},
        {"12", ElementRange{1, 2}},
        {"１", ElementRange{1, 7}}, // a full-width digit is no digit
    };
    for (const Case& c : cases) {
        // One overload gets the UTF-8 bytes and the other the decoded QString. The full-width
        // digit tells them apart: Qt's QChar::isDigit accepts it, so the QString overload has to
        // test for '0' to '9' itself to agree with the byte version.
        EXPECT_EQ(ParseElementRange(std::string_view(c.text)), c.range) << c.text;
        EXPECT_EQ(ParseElementRange(QString::fromUtf8(c.text)), c.range) << c.text;
    }
}

namespace {

// Builds the base instrument for the wiring cases: all seven elements share one range, so
// differing ranges cannot be the reason for a refusal unless a case changes them. The flag
// independent decides whether elements with different ranges may share a group.
wiring::Instrument SevenAlike(bool independent)
{
    wiring::Instrument instrument;
    instrument.count = 7;
    instrument.independent = independent;
    // The keys are zero-based, so element 1 is key 0. A missing key stands for an element that is
    // not installed, which the gap case uses.
    for (int e = 0; e < 7; ++e)
        instrument.ranges[e] = 5.0f;
    return instrument;
}

// Flattens the labels into one string so that a whole row compares in a single check. First and
// last turn 1-based here: 3P4W:ΣA with first 1 and last 3 becomes "3P4W:ΣA@2-4 ". A space follows
// each label, so expected strings end with one too.
std::string Text(const std::vector<wiring::Label>& labels)
{
    std::string out;
    for (const wiring::Label& l : labels) {
        out += QString::fromStdU16String(l.text + l.sigma).toStdString() + "@" + std::to_string(l.first + 1) +
               "-" + std::to_string(l.last + 1) + " ";
    }
    return out;
}

} // namespace

// A Kinds value holds one number per element, and the members of a group all carry the group's
// number: 0 is 1P2W on one element, 1 is 1P3W on two, 2 is 3P3W on two, 3 is 3P4W on three and 4
// is 3V3A on three.
TEST(Wiring, ChoicesRefusalsAndLabels)
{
    using K = wiring::Kinds;
    // Element 2 gets 50 while the others stay at 5, so a group of elements 1 and 2 mixes types and
    // is refused unless independent is set.
    wiring::Instrument mixed = SevenAlike(false);
    mixed.ranges[1] = 50.0f;
    wiring::Instrument gap = SevenAlike(false);
    gap.ranges.erase(2); // element 3 not installed
    // Only the count drops to 4; the ranges still list seven elements. A 3P4W from 3 would need 3
    // to 5, so its refusal comes from the count and not from a missing range.
    wiring::Instrument four = SevenAlike(true);
    four.count = 4;
    struct Case {
        const char* what;
        K before;
        wiring::Instrument instrument;
        int element; // 1-based
        int kind;
        bool accepted;
        K after;
        // Null skips the label check for cases where the kinds alone matter.
        const char* labels;
    };
    // A new group takes its elements from whatever group held them, and the leftovers of a cut
    // group fall back to 0. With {0,3,3,3,0,0,0}, 1P3W at 1 takes elements 1 and 2, so 3 and 4
    // must become 0; left at 3 they would be two members of a three-element group. Groups that are
    // not touched keep their numbers, as 5 and 6 do in "groups wholly behind stay".
    const Case cases[] = {
        {"3P4W at 2",
         {0, 0, 0, 0, 0, 0, 0},
         SevenAlike(false),
         2,
         3,
         true,
         {0, 3, 3, 3, 0, 0, 0},
         "1P2W@1-1 3P4W:ΣA@2-4 1P2W@5-5 1P2W@6-6 1P2W@7-7 "},
        {"1P3W at 1 cuts the 3P4W behind it",
         {0, 3, 3, 3, 0, 0, 0},
         SevenAlike(false),
         1,
         1,
         true,
         {1, 1, 0, 0, 0, 0, 0},
         "1P3W:ΣA@1-2 1P2W@3-3 1P2W@4-4 1P2W@5-5 1P2W@6-6 1P2W@7-7 "},
        {"1P2W in the middle of a 3P4W",
         {3, 3, 3, 0, 0, 0, 0},
         SevenAlike(false),
         2,
         0,
         true,
         {0, 0, 0, 0, 0, 0, 0},
         nullptr},
        {"groups wholly behind stay",
         {0, 0, 0, 0, 1, 1, 0},
         SevenAlike(false),
         1,
         3,
         true,
         {3, 3, 3, 0, 1, 1, 0},
         nullptr},
        {"the rest of a cut 3P4W stands alone",
         {0, 0, 3, 3, 3, 0, 0},
         SevenAlike(false),
         2,
         1,
         true,
         {0, 1, 1, 0, 0, 0, 0},
         nullptr},
        {"3V3A at 6 needs 6 to 8",
         {0, 0, 0, 0, 0, 0, 0},
         SevenAlike(true),
         6,
         4,
         false,
         {0, 0, 0, 0, 0, 0, 0},
         nullptr},
        {"1P3W at 6", {0, 0, 0, 0, 0, 0, 0}, SevenAlike(true), 6, 1, true, {0, 0, 0, 0, 0, 1, 1}, nullptr},
        {"types differ, switch off",
         {0, 0, 0, 0, 0, 0, 0},
         mixed,
         1,
         1,
         false,
         {0, 0, 0, 0, 0, 0, 0},
         nullptr},
        {"types differ, switch on",
         {0, 0, 0, 0, 0, 0, 0},
         [&] {
             // Works on a copy so that nothing but the switch differs from the case before it. The
             // same choice on the same ranges is then accepted.
             wiring::Instrument m = mixed;
             m.independent = true;
             return m;
         }(),
         1,
         1,
         true,
         {1, 1, 0, 0, 0, 0, 0},
         nullptr},
        {"element 3 missing", {0, 0, 0, 0, 0, 0, 0}, gap, 2, 3, false, {0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"beyond the count", {0, 0, 0, 0, 0, 0, 0}, four, 3, 3, false, {0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"kind 5 refused",
         {0, 0, 0, 0, 0, 0, 0},
         SevenAlike(true),
         1,
         5,
         false,
         {0, 0, 0, 0, 0, 0, 0},
         nullptr},
        {"1P3W at 2 of a 3P4W from 1",
         {3, 3, 3, 0, 0, 0, 0},
         SevenAlike(false),
         2,
         1,
         true,
         {0, 1, 1, 0, 0, 0, 0},
         "1P2W@1-1 1P3W:ΣA@2-3 1P2W@4-4 1P2W@5-5 1P2W@6-6 1P2W@7-7 "},
        {"1P3W at 3 cuts the 3P4W from 4",
         {0, 0, 0, 3, 3, 3, 0},
         SevenAlike(false),
         3,
         1,
         true,
         {0, 0, 1, 1, 0, 0, 0},
         nullptr},
        {"1P3W and 3P4W",
         {0, 0, 0, 0, 0, 0, 0},
         SevenAlike(false),
         3,
         3,
         true,
         {0, 0, 3, 3, 3, 0, 0},
         nullptr},
    };
    for (const Case& c : cases) {
        K kinds = c.before;
        // The table counts elements from 1 and ApplyWiring from 0, hence the subtraction.
        // ApplyWiring changes kinds in place.
        EXPECT_EQ(wiring::ApplyWiring(kinds, c.instrument, c.element - 1, c.kind), c.accepted) << c.what;
        // This check matters for refusals as well: a refused choice must leave the kinds exactly
        // as they were, with no half-written group.
        EXPECT_EQ(kinds, c.after) << c.what;
        // The guard is needed because comparing a std::string with a null const char* is
        // undefined.
        if (c.labels) {
            EXPECT_EQ(Text(wiring::GroupLabels(kinds, c.instrument.count)), c.labels) << c.what;
        }
    }
    // The sigma letters count the groups of more than one element from the lowest element up, so
    // the 3P4W gets B and the single elements 6 and 7 get none.
    EXPECT_EQ(Text(wiring::GroupLabels({1, 1, 3, 3, 3, 0, 0}, 7)),
              "1P3W:ΣA@1-2 3P4W:ΣB@3-5 1P2W@6-6 1P2W@7-7 ");
    // The groups fill the row exactly, 2 + 3 + 2 = 7, so the last one ends on the last element and
    // the walk must stop there.
    EXPECT_EQ(Text(wiring::GroupLabels({1, 1, 3, 3, 3, 2, 2}, 7)), "1P3W:ΣA@1-2 3P4W:ΣB@3-5 3P3W:ΣC@6-7 ");
}

// A choice the instrument does not take leaves the page with the kinds it had; the last installed element
// starts no group.
TEST(Wiring, ARefusedWiringPutsThePreviousKindsBack)
{
    const wiring::Kinds start = {3, 3, 3, 0, 0, 0, 0};
    using W = wiring::WiringChange;
    struct Case {
        int element;
        int kind;
        // What the send callback returns: 0 means the instrument took the kinds, and 15 stands for
        // a failure.
        int sendResult;
        W change;
        wiring::Kinds after;
        int sends;
    };
    // An accepted choice is sent once and kept only if the send succeeds; with result 15 the kinds
    // return to start. Refusals are settled before sending, so they count no send: element 7 has
    // no neighbour for a 1P3W, and a 3V3A from 6 would reach 8. Choosing 0 on element 7 changes no
    // number, yet it is still sent and reported as Changed. A kind of -1 does nothing.
    const Case cases[] = {
        {4, 1, 0, W::Changed, {3, 3, 3, 1, 1, 0, 0}, 1},
        {4, 1, 15, W::SendFailed, start, 1},
        {7, 1, 0, W::LastElement, start, 0},
        {7, 0, 0, W::Changed, start, 1},
        {6, 4, 0, W::Refused, start, 0},
        {2, -1, 0, W::None, start, 0},
    };
    for (const Case& c : cases) {
        wiring::Kinds kinds = start;
        int sends = 0;
        // The 6 is the zero-based index of element 7, the element for which the table expects
        // LastElement.
        const W change = wiring::ChangeWiring(kinds, SevenAlike(true), 6, c.element - 1, c.kind,
                                              [&](const wiring::Kinds&) {
                                                  // Counting here shows whether a choice reached the
                                                  // instrument, which the returned change alone would
                                                  // not prove.
                                                  ++sends;
                                                  return c.sendResult;
                                              });
        EXPECT_EQ(change, c.change) << c.element << " " << c.kind;
        EXPECT_EQ(kinds, c.after) << c.element << " " << c.kind;
        EXPECT_EQ(sends, c.sends) << c.element << " " << c.kind;
    }
}

// A kind the tables do not know, read from an instrument, still lets every walk end.
TEST(Wiring, UnknownKindsCountAsSingleElements)
{
    // 9, -1 and 77 have no known group size. Each must count as one element wide, since a walk
    // that advanced by zero or a negative size would not end.
    const wiring::Kinds kinds = {9, -1, 3, 3, 3, 77, 0};
    EXPECT_EQ(wiring::GetWiringGroup(kinds, 1).first, 1);
    // Index 4 is the last member of the 3P4W at indexes 2 to 4, so its group starts at 2. That
    // holds only if the two unknown kinds before it are stepped over one at a time.
    EXPECT_EQ(wiring::GetWiringGroup(kinds, 4).first, 2);
    EXPECT_EQ(wiring::GetWiringGroup(kinds, 6).first, 6);
    EXPECT_EQ(Text(wiring::GroupLabels(kinds, 7)), "1P2W@1-1 1P2W@2-2 3P4W:ΣA@3-5 1P2W@6-6 1P2W@7-7 ");
    // The 1P3W overwrites the unknown kinds at indexes 0 and 1. The 77 lies outside the new group
    // and stays as read, so ApplyWiring does not tidy up numbers it has no reason to touch.
    wiring::Kinds changed = kinds;
    EXPECT_TRUE(wiring::ApplyWiring(changed, SevenAlike(true), 0, 1));
    EXPECT_EQ(changed, (wiring::Kinds{1, 1, 3, 3, 3, 77, 0}));
}

// Ranges as the instrument answers them in decimal text are the table's ranges within 1e-6; the 50 A
// board's table and the board check follow the installed elements only.
TEST(RangeRules, EqualityRowsAndBoards)
{
    struct Case {
        float a, b;
        bool equal;
    };
    // The tolerance is absolute. 0.01 and 0.0100005 differ by 5e-7 and match, although that is
    // 5e-5 of the value and a relative limit of 1e-6 would reject it. 1.5 and 1.500002 differ by
    // 2e-6 and do not match.
    for (const Case& c : {Case{100.0f, 100.0000005f, true},
                          {1.5f, 1.5000005f, true},
                          {1.5f, 1.500002f, false},
                          {0.01f, 0.0100005f, true},
                          {0.01f, 0.010002f, false},
                          {30.0f, 300.0f, false}})
        EXPECT_EQ(RangesEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    struct RowCase {
        bool high;
        float value;
        int row;
    };
    // Rows count from 0, and -1 means the table lacks the value. The same range can sit in one
    // table only: 50 is row 5 of the high table and absent from the other, so a row number means
    // nothing without the board flag that chose the table.
    for (const RowCase& c : {RowCase{false, 0.01f, 0},
                             {false, 5.0000004f, 8},
                             {false, 50.0f, -1},
                             {true, 1.0f, 0},
                             {true, 50.0f, 5},
                             {true, 0.5f, -1}})
        EXPECT_EQ(RangeRow(CurrentRangeTable(c.high), c.value), c.row) << c.high << " " << c.value;
    EXPECT_EQ(RangeRow(VoltageRangeCheckItems, 100.0000005f), 7);
    // A value between table entries gives -1 and is not moved to the nearest range.
    EXPECT_EQ(RangeRow(VoltageRangeCheckItems, 75.0f), -1);
    // Lists are compared position by position with the same tolerance. Swapped order or a
    // different length makes them unequal, and two empty lists are equal.
    EXPECT_TRUE(RangeListsEqual({1.5f, 3.0f}, {1.5000004f, 3.0f}));
    EXPECT_FALSE(RangeListsEqual({1.5f, 3.0f}, {3.0f, 1.5f}));
    EXPECT_FALSE(RangeListsEqual({1.5f, 3.0f}, {1.5f}));
    EXPECT_TRUE(RangeListsEqual({}, {}));
    const Installed all = {1, 1, 1, 1, 1, 1, 1};
    const Installed noSecond = {1, 0, 1, 1, 1, 1, 1};
    // Element 2 alone is flagged as the 50 A board. With all elements installed the boards differ;
    // once element 2 is marked absent its flag no longer counts and the rest agree.
    const std::array<bool, 7> secondHigh = {false, true, false, false, false, false, false};
    EXPECT_TRUE(BoardsDiffer(all, secondHigh));
    EXPECT_FALSE(BoardsDiffer(noSecond, secondHigh));
    EXPECT_FALSE(BoardsDiffer(all, {}));
}

// A listed rate shows its row's text, any other rate (and a failed query, as 0) the custom row with the
// milliseconds; a custom rate goes out only as a whole 10 to 20000.
TEST(RateRules, ShownRatesAndTypedRates)
{
    // One answer of the instrument and what the dialog makes of it: the selected row, the text
    // shown for the current rate and the number for the edit field.
    struct ShownCase {
        std::optional<std::uint32_t> answered;
        bool matchRows;
        int row;
        const char* current;
        std::uint32_t edit;
    };
    // Row 11 is the custom row. 1000 finds row 6 and reads "1s", but with matchRows off the same
    // answer goes to row 11 as "1000ms"; 300 has no row of its own and lands there too. The first
    // entry must keep its type name, because the loop deduces the list's type from it.
    for (const ShownCase& c : {ShownCase{1000, true, 6, "1s", 1000},
                               {10, true, 0, "10ms", 10},
                               {20000, true, 10, "20s", 20000},
                               {300, true, 11, "300ms", 300},
                               {0, true, 11, "0ms", 0},
                               {std::nullopt, true, 11, "0ms", 0},
                               {1000, false, 11, "1000ms", 1000}}) {
        const ShownRate shown = ShowRate(c.answered, c.matchRows);
        // 12345 appears in failure messages only, so that a failed query can be told from an
        // answered 0, which expects the same result.
        const std::string what = std::to_string(c.answered.value_or(12345)) + (c.matchRows ? " rows" : "");
        EXPECT_EQ(shown.row, c.row) << what;
        EXPECT_EQ(QString::fromStdU16String(shown.current).toStdString(), c.current) << what;
        EXPECT_EQ(shown.milliseconds, c.edit) << what;
    }
    struct TypedCase {
        const char* text;
        std::optional<std::uint32_t> rate;
    };
    // The value decides, not the length: "0020000" passes as 20000 while "99999" is too large. The
    // twenty-digit text exceeds 64 bits and must be rejected rather than wrap into the range, and
    // "12.5" is refused rather than cut to 12.
    for (const TypedCase& c : {TypedCase{"10", 10},
                               {"20000", 20000},
                               {" 300 ", 300},
                               {"9", std::nullopt},
                               {"20001", std::nullopt},
                               {"", std::nullopt},
                               {"12.5", std::nullopt},
                               {"0020000", 20000},
                               {"99999999999999999999", std::nullopt},
                               {"99999", std::nullopt},
                               {"-50", std::nullopt}})
        EXPECT_EQ(TypedRate(c.text), c.rate) << c.text;
}

// CommonCommands turns a press and the elements' common state into the commands to send, in order.
// The comparison covers order and number, so a surplus or swapped command fails.
TEST(IntegrationSheet, CommandsOfEachPressByCommonState)
{
    using C = IntegCommand;
    struct Case {
        C press;
        int state;
        std::vector<C> commands;
    };
    // State 1 needs no preparation for a start. State 2 must be stopped before it can be reset, so
    // Start there becomes Stop, Reset, Start. The other states tried, including 0, reset first.
    // Stop sends nothing in states 1 and 3, and Reset puts a Stop in front only in state 2.
    const Case cases[] = {
        {C::Start, 1, {C::Start}},
        {C::Start, 2, {C::Stop, C::Reset, C::Start}},
        {C::Start, 3, {C::Reset, C::Start}},
        {C::Start, 5, {C::Reset, C::Start}},
        {C::Start, 0, {C::Reset, C::Start}},
        {C::Stop, 2, {C::Stop}},
        {C::Stop, 3, {}},
        {C::Stop, 1, {}},
        {C::Reset, 2, {C::Stop, C::Reset}},
        {C::Reset, 3, {C::Reset}},
        {C::Reset, 1, {C::Reset}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommonCommands(c.press, c.state), c.commands)
            << static_cast<int>(c.press) << " " << c.state;
}

TEST(TypedValues, OnlyWhatTheInstrumentTakesPasses)
{
    struct LineCase {
        const char* text;
        std::optional<int> hertz;
    };
    // The whole text must be an integer from 100 to 100000, with spaces around it allowed. Reading
    // just the leading digits would accept "100;*RST" and "2500\n:HOLD ON"; a semicolon or line
    // break separates instrument commands, so such text must not pass as a number.
    for (const LineCase& c : {LineCase{"2500", 2500},
                              {"100", 100},
                              {"100000", 100000},
                              {" 750 ", 750},
                              {"99", std::nullopt},
                              {"100001", std::nullopt},
                              {"100;*RST", std::nullopt},
                              {"2500\n:HOLD ON", std::nullopt},
                              {"", std::nullopt},
                              {"2.5", std::nullopt},
                              {"-100", std::nullopt},
                              {"9999999999", std::nullopt}})
        EXPECT_EQ(TypedLineFrequency(c.text), c.hertz) << c.text;
    struct ReplyCase {
        const char* reply;
        int hertz;
    };
    // Replies are in kilohertz with or without the suffix, and the result is rounded to the
    // nearest 100 Hz: "1.04" is 1040 and gives 1000, "1.06" is 1060 and gives 1100. Whatever is no
    // usable frequency gives 0: a word, nan, a negative number, or 1e400, which overflows a
    // double.
    for (const ReplyCase& c : {ReplyCase{"2.5KHZ", 2500},
                               {"10", 10000},
                               {"0.1KHZ", 100},
                               {"100KHZ", 100000},
                               {"1.04", 1000},
                               {"1.06", 1100},
                               {"0.46", 500},
                               {"0.44", 400},
                               {"OFF", 0},
                               {"nan", 0},
                               {"-3KHZ", 0},
                               {"1e400", 0}})
        EXPECT_EQ(LineFrequencyOfReply(c.reply), c.hertz) << c.reply;
    // The filter dialog shows the whole hertz the instrument holds, whatever the decimal answer's float
    // reading lands just below.
    for (const ReplyCase& c : {ReplyCase{"2.55KHZ", 2550},
                               {"0.15KHZ", 150},
                               {"12.345KHZ", 12345},
                               {"99.999KHZ", 99999},
                               {"0.1", 100},
                               {"100KHZ", 100000},
                               {"OFF", 0},
                               {"nan", 0}})
        EXPECT_EQ(LineHertzOfReply(c.reply), c.hertz) << c.reply;

    struct FactorCase {
        const char* text;
        std::optional<double> value;
    };
    // Zero is refused in any spelling, and "1.2.3" is not cut to 1.2. The accepted values are
    // exactly representable as doubles, so plain equality is enough.
    for (const FactorCase& c : {FactorCase{"2.5", 2.5},
                                {"1000", 1000.0},
                                {"", std::nullopt},
                                {"0", std::nullopt},
                                {"0.000", std::nullopt},
                                {"1.2.3", std::nullopt},
                                {" 7 ", 7.0}})
        EXPECT_EQ(CScalingDlg::TypedFactor(QString::fromUtf8(c.text)), c.value) << c.text;

    struct OrderCase {
        const char* text;
        MaxOrderCheck check;
    };
    // Second argument of CheckMaxOrder; the table pins down the verdict and not this number.
    int value = 0;
    // The valid orders are 1 to 500. Empty text and a number too large for an int count as
    // OutOfRange, while a decimal such as "1.5" is Invalid. The two verdicts lead to different
    // messages in the Unconnected test below.
    for (const OrderCase& c : {OrderCase{"50", MaxOrderCheck::Valid},
                               {"500", MaxOrderCheck::Valid},
                               {"1", MaxOrderCheck::Valid},
                               {"0", MaxOrderCheck::OutOfRange},
                               {"501", MaxOrderCheck::OutOfRange},
                               {"", MaxOrderCheck::OutOfRange},
                               {"1.5", MaxOrderCheck::Invalid},
                               {"9999999999", MaxOrderCheck::OutOfRange}})
        EXPECT_EQ(CheckMaxOrder(c.text, value), c.check) << c.text;
}

namespace {

class CountingPage : public SheetPage {
public:
    explicit CountingPage(int& inits) : SheetPage({"异常提示", 0}), m_inits(inits) {}
    void Init() override { ++m_inits; }

private:
    // The referenced counter must outlive the page. The test declares its counters before the
    // sheet, so they are destroyed after it.
    int& m_inits;
};

} // namespace

// A page is made and reads the instrument the first time it is shown, and only then.
TEST(SheetFrame, PagesAreMadeWhenFirstShown)
{
    int first = 0, second = 0;
    SettingsSheet sheet(QStringLiteral("谐波设置"), nullptr);
    // AddPage receives a factory, not a page; the counter shows when the sheet runs it.
    sheet.AddPage(QStringLiteral("常规谐波"), [&] { return new CountingPage(first); });
    sheet.AddPage(QStringLiteral("谐波/IEC谐波"), [&] { return new CountingPage(second); });
    // exec() blocks in its own event loop, so the steps are queued first and run once that loop
    // starts, with the sheet already open.
    QTimer::singleShot(0, &sheet, [&] {
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 0);
        EXPECT_EQ(sheet.Page(1), nullptr);
        auto* navigator = sheet.findChild<QListWidget*>(QStringLiteral("navigator"));
        ASSERT_NE(navigator, nullptr);
        // Going to the second page, back and forth again shows each page more than once; the
        // counts of 1 after exec() prove that Init is not repeated.
        navigator->setCurrentRow(1);
        navigator->setCurrentRow(0);
        navigator->setCurrentRow(1);
        EXPECT_NE(sheet.Page(1), nullptr);
        // Clicking the button named "1" closes the sheet with Accepted and lets exec() return.
        sheet.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    EXPECT_EQ(sheet.exec(), QDialog::Accepted);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// Without an instrument every choice of the sheets' pages and the dialogs tells the user and sends
// nothing (there is nothing to send to); a typed check comes first where the text says so.
TEST(Unconnected, ChoicesTellTheUser)
{
    // Collects the messages that would otherwise open as boxes, so the test can read them back in
    // order without anyone answering.
    compat::winmsg::HeadlessUser user;
    CHarmicDlg sheet;
    sheet.InitPages();
    QTimer::singleShot(0, &sheet, [&] {
        auto* page = sheet.Page(0);
        ASSERT_NE(page, nullptr);
        page->findChild<QRadioButton*>(QStringLiteral("7134"))->click();
        auto* edit = page->findChild<QLineEdit*>(QStringLiteral("7135"));
        // 1.5 and then 501 fail the typed check, so their messages speak of the value and not of
        // the missing connection. A valid order would get past that check.
        edit->setText(QStringLiteral("1.5"));
        page->findChild<QPushButton*>(QStringLiteral("7140"))->click();
        edit->setText(QStringLiteral("501"));
        page->findChild<QPushButton*>(QStringLiteral("7140"))->click();
        sheet.accept();
    });
    sheet.exec();
    CFilterDlg filter(nullptr, nullptr);
    // The filter dialog is not executed; its controls are driven directly. A combo box reports a
    // new index only when it changes.
    filter.findChild<QComboBox*>(QStringLiteral("7122"))->setCurrentIndex(2);
    filter.findChild<QPushButton*>(QStringLiteral("2007"))->click();
    const auto questions = user.Questions();
    // Must stop the test on a mismatch: the loop below runs over the questions but indexes the
    // five expected entries, so a sixth question would read past the array.
    ASSERT_EQ(questions.size(), 5u);
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"网络异常,设置失败!", L"异常提示"},
        {L"无效设置!", L"设置提示"},
        {L"谐波次数最大下标范围为1-500次!", L"异常提示"},
        {L"网络异常,设置频率电压滤波器失败!", L"异常提示"},
        {L"网络异常,设置线路电流滤波器失败!", L"异常提示"},
    };
    for (size_t i = 0; i < questions.size(); ++i) {
        EXPECT_EQ(questions[i].text, expected[i].first) << i;
        EXPECT_EQ(questions[i].caption, expected[i].second) << i;
    }
}

// The QW750 family's window before a connection: only connect and the connection parameters can be
// used, the latter not for a device on USB; without a device no button opens anything.
TEST(Qw750Window, EnableRulesBeforeAConnection)
{
    compat::winmsg::HeadlessUser user;
    // Declared before the window so that it is destroyed after it. A Qt parent deletes its
    // remaining children, which must not happen to a window on the stack.
    QWidget panel;
    CNewQWDevWnd window(&panel);
    // Looks a button up by object name. A missing button fails the check and then reads as
    // disabled, instead of being used through a null pointer.
    auto enabled = [&](const char* name) {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        return button && button->isEnabled();
    };
    // The window supplies the list itself, so a button added to ConnectedButtons() is covered here
    // without a change to the test.
    for (const char* name : CNewQWDevWnd::ConnectedButtons())
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(enabled("connectQWDev"));
    EXPECT_TRUE(enabled("configConnect"));
    // No device: the buttons open nothing.
    for (const char* name : {"configConnect", "connectQWDev"})
        window.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Both rounds use the same device data apart from comtype, where 3 is the USB case. The
    // address and port are filled in for it too, so the disabled connection settings follow from
    // comtype and not from missing data.
    for (int comtype : {0, 3}) {
        device::QwDevice device;
        DeviceCreateInfo info;
        info.id = L"Name1";
        info.name = L"QW750-IP:127.0.3.19";
        info.model = L"QW750";
        info.comtype = comtype;
        info.ethernet.SetHost("127.0.3.19");
        info.ethernet.port = 9988;
        ASSERT_TRUE(device.Create(&info));
        window.AttachDevice(&device);
        // Lets queued events run before the states are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("connect_set"))->isEnabled(), comtype != 3)
            << comtype;
        // Attaching a device is not connecting it: these buttons must stay disabled.
        for (const char* name : CNewQWDevWnd::ConnectedButtons())
            EXPECT_FALSE(enabled(name)) << name;
        // The device lives for one round and the window for the whole test, so the window is
        // detached before the device is closed and destroyed.
        window.ClearDevice();
        device.Close(true);
    }
    EXPECT_TRUE(user.Questions().empty());
}
