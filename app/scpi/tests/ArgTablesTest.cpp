/*
 * Checks the analyser's SCPI keyword tables and the text helpers against literal expected results.
 * The table tests look a reply up to get its value, look a value up to get its keyword, and then
 * send each table's own keywords through the first look-up again. The matching rules are also
 * tried on a small hand-made table, apart from the real data. The remaining tests cover formatting
 * and parsing of numeric items, wiring lists, switches, times, numbers and lists. Where a helper
 * returns a result code, 0 means success and 1 a refusal, with the answer itself in an output
 * argument.
 */
#include "app/scpi/ScpiArgTables.h"
#include "app/scpi/ScpiText.h"

#include <gtest/gtest.h>

#include <set>

using namespace SCPI_COMM;

namespace {

// A row with result 1 expects -7, the value set before the call, so it also proves that a failed
// look-up leaves the output alone.
struct LookupCase {
    int32_t table;
    const char* reply;
    int result;
    int32_t value;
};

// Keyword to value: the equality pass first, then the containment pass (the reply inside the keyword).
const LookupCase kTextCases[] = {
    {tableid::DisplayMode, "Cycle", 0, 4},
    {tableid::DisplayMode, "CBC", 0, 4},
    {tableid::DisplayMode, "nfft", 0, 20},    // equality beats the containment hit "FFT"
    {tableid::DisplayMode, "FF", 0, 11},      // containment: first row holding "FF"
    {tableid::IntegrationMode, "NORM", 0, 0}, // the instrument's short form
    {tableid::IntegrationMode, "rcontinuous", 0, 3},
    {tableid::IntegrationMode, "CONT", 0, 1}, // "CONTinuous" comes before "RCONtinuous"
    {tableid::IntegrationMode, "RCON", 0, 3},
    {tableid::IntegrationMode, "", 0, 0}, // every keyword holds the empty text
    {tableid::Function, "", 0, 98},       // the first empty keyword, by equality
    {tableid::Function, "lambda", 0, 19},
    {tableid::Function, "F2", 0, 79},
    {tableid::Function, "F20", 0, 97},
    {tableid::IntegrationState, "timeup", 0, 5},
    {tableid::IecClass, "E", 1, -7},
    {tableid::DisplayMode, "Spectrum", 1, -7},
    {39, "ON", 1, -7},
    {-1, "ON", 1, -7},
};

// For result 1 the keyword is the preset "unchanged". An empty keyword with result 0 is a real
// hit, as for function 106, so only the result tells the two apart.
struct EnumCase {
    int32_t table;
    int32_t value;
    int result;
    const char* keyword;
};

const EnumCase kEnumCases[] = {
    {tableid::DisplayMode, 4, 0, "Cycle"}, // the first row of the value
    {tableid::MeasMode, 131, 0, "MeasModeHarmonicIEC"},
    {tableid::IntegrationState, 1, 0, "RESET"}, // rows out of value order
    {tableid::StoreFileNaming, 2, 0, "SEM"},
    {tableid::Function, 1, 0, "Urms"},
    {tableid::Function, 106, 0, ""},
    {tableid::Function, 107, 1, "unchanged"},
    {tableid::FftPoints, 7, 0, "500K"},
    {tableid::IecClass, 4, 1, "unchanged"},
    {39, 0, 1, "unchanged"},
};

} // namespace

TEST(ScpiArgTables, TablesHoldTheirIdsAndRows)
{
    const auto tables = AnalyserArgTables();
    ASSERT_EQ(tables.size(), 39u);
    // Expected row counts, indexed by table id; the 107 at index 28 is the function table.
    static constexpr int kRows[39] = {23, 18, 16, 5, 5, 8, 3, 3, 2,   2, 6, 4, 3, 5, 2, 5, 2, 2, 2, 2,
                                      3,  2,  3,  4, 2, 2, 2, 6, 107, 3, 3, 2, 2, 3, 6, 8, 5, 2, 4};
    for (int id = 0; id < 39; ++id) {
        // Ids must equal positions, because tables[28] below is picked by index.
        EXPECT_EQ(tables[id].id, id);
        EXPECT_EQ(tables[id].count, kRows[id]) << "table " << id;
        // Compares addresses: the look-up must return the element itself, not an equal one.
        ASSERT_EQ(FindArgTable(tables, id), &tables[id]);
        for (const ScpiArgRow& row : tables[id].rows())
            ASSERT_NE(row.keyword, nullptr);
    }
    // Table 28 covers every function value once, 0 to 106.
    std::set<int32_t> values;
    for (const ScpiArgRow& row : tables[28].rows())
        values.insert(row.value);
    // The table has 107 rows, so 107 distinct values mean that none repeats.
    EXPECT_EQ(values.size(), 107u);
    EXPECT_EQ(*values.rbegin(), 106);
}

TEST(ScpiArgTables, LookupsInBothDirections)
{
    for (const LookupCase& c : kTextCases) {
        // Set afresh for each case, so a value left from the case before cannot pass for a hit.
        int32_t value = -7;
        EXPECT_EQ(ScpiTextToEnum(c.reply, c.table, value), c.result) << c.table << " '" << c.reply << "'";
        EXPECT_EQ(value, c.value) << c.table << " '" << c.reply << "'";
    }
    for (const EnumCase& c : kEnumCases) {
        std::string keyword = "unchanged";
        EXPECT_EQ(ScpiEnumToText(c.table, c.value, keyword), c.result) << c.table << " " << c.value;
        EXPECT_EQ(keyword, c.keyword);
    }
    // Every row's keyword finds a row of its value again (the first such row may be another keyword of it).
    for (const ScpiArgTable& table : AnalyserArgTables())
        for (const ScpiArgRow& row : table.rows()) {
            int32_t value = -7;
            ASSERT_EQ(ScpiTextToEnum(row.keyword, table.id, value), 0);
            // Empty keywords are left out because they all find the first empty row: function 106
            // has an empty keyword, but looking that up gives 98.
            if (row.keyword[0] != '\0') {
                EXPECT_EQ(value, row.value) << table.id << " " << row.keyword;
            }
        }
}

TEST(ScpiArgTables, FamilyRules)
{
    // "NORM" lies inside both keywords and equals neither, which separates the two kinds of match.
    static constexpr ScpiArgRow kRows[] = {{"NORMal", 0}, {"Normal Range", 1}};
    // The only table has id 5 at index 0, so a look-up by position would fail here.
    static constexpr ScpiArgTable kTables[] = {{kRows, 5, 2}};
    int32_t v = -1;
    EXPECT_EQ(ArgTextToEnum(kTables, "NORM", 5, v, ScpiMatch::Equal), 1);
    EXPECT_EQ(ArgTextToEnum(kTables, "normal range", 5, v, ScpiMatch::Equal), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ArgTextToEnum(kTables, "normal range", 5, v, ScpiMatch::Contained), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ArgTextToEnum(kTables, "NORMAL", 5, v, ScpiMatch::Contained), 0);
    EXPECT_EQ(v, 0); // containment only: the first row holding the reply wins
    // "NORM" would be found by containment, so the 1 can only come from the unknown id 4.
    EXPECT_EQ(ArgTextToEnum(kTables, "NORM", 4, v, ScpiMatch::Contained), 1);
}

TEST(ScpiText, NumericItems)
{
    std::string text;
    // The arguments run function, order, element, channel count, while the text puts the element
    // before the order. Order 0 is written DC and -1 TOTAL. Elements past the channel count are
    // the sums: 5 of 4 channels and 8 of 7 are both SIGMA.
    EXPECT_EQ(FormatNumericItem(1, 0, 1, 4, text), 0);
    EXPECT_EQ(text, "Urms,1,DC");
    EXPECT_EQ(FormatNumericItem(1, 5, 1, 4, text), 0);
    EXPECT_EQ(text, "Urms,1,5");
    EXPECT_EQ(FormatNumericItem(1, -1, 5, 4, text), 0);
    EXPECT_EQ(text, "Urms,SIGMA,TOTAL");
    EXPECT_EQ(FormatNumericItem(16, 0, 8, 7, text), 0);
    EXPECT_EQ(text, "P,SIGMA,DC");
    EXPECT_EQ(FormatNumericItem(200, 0, 1, 4, text), 1);
    EXPECT_EQ(ElementNameText(9, 6), "SIGMC");
    EXPECT_EQ(ElementNameText(12, 6), "13");
    EXPECT_EQ(ElementNameText(7, 5), "SIGMA"); // counts other than 4, 6, 7 use the 6-channel names

    // The order starts at -9 because -1 is a valid answer, TOTAL.
    int32_t f = -1, e = -1, o = -9;
    EXPECT_EQ(ParseNumericItem({"URMS", "SIGMB", "TOTAL"}, f, e, o, 4), 0);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(e, 6);
    EXPECT_EQ(o, -1);
    // A result of 1 does not mean nothing was parsed: all three outputs are still filled.
    EXPECT_EQ(ParseNumericItem({"P", "3", "7"}, f, e, o, 7), 1); // a numeric order is not a name
    EXPECT_EQ(f, 16);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(o, 7);
    EXPECT_EQ(ParseNumericItem({"XYZ", "12"}, f, e, o, 4), 1);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(e, 12);
    EXPECT_EQ(ParseNumericItem({"U"}, f, e, o, 4), 1);
    EXPECT_EQ(f, 14);
}

TEST(ScpiText, WiringLists)
{
    // One code per element goes in, one name per wiring unit comes out, and a unit's further
    // elements are skipped. {4, 4, 4, 2, 2, 0} is three elements of 3V3A, two of 3P3W and one of
    // 1P2W.
    struct Case {
        std::vector<int32_t> wirings;
        const char* text;
    } cases[] = {
        {{1, 1, 0, 0}, "1P3W,1P2W,1P2W"},
        {{3, 0, 0, 0}, "3P4W,1P2W"},
        {{0, 0, 0, 0, 0, 0, 0}, "1P2W,1P2W,1P2W,1P2W,1P2W,1P2W,1P2W"},
        {{4, 4, 4, 2, 2, 0}, "3V3A,3P3W,1P2W"},
        {{9, 0}, "1P2W"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(FormatWiringList(text, c.wirings.data(), static_cast<int>(c.wirings.size())), 0);
        EXPECT_EQ(text, c.text);
    }
    std::vector<int32_t> w;
    ParseWiringList("3P4W,1P2W", w);
    EXPECT_EQ(w, (std::vector<int32_t>{3, 3, 3, 0}));
    // Parsing repeats each code for every element of its unit. The unknown name adds nothing, and
    // the earlier list is replaced.
    ParseWiringList("1p3w,bogus,3V3A", w);
    EXPECT_EQ(w, (std::vector<int32_t>{1, 1, 4, 4, 4}));
}

TEST(ScpiText, SwitchesTimesNumbersAndLists)
{
    uint8_t v = 7;
    EXPECT_EQ(ParseOnOff("on", v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ParseOnOff("OF", v), 0);
    EXPECT_EQ(v, 0);
    // Only the words are accepted, not the digit.
    EXPECT_EQ(ParseOnOff("1", v), 1);

    std::string t;
    FormatTimeText(1000, t);
    EXPECT_EQ(t, "1000ms");
    // Milliseconds are used up to and including 1000; above that come whole seconds, cut off
    // rather than rounded, so 1500 gives 1s.
    FormatTimeText(1001, t);
    EXPECT_EQ(t, "1s");
    FormatTimeText(1500, t);
    EXPECT_EQ(t, "1s");
    FormatTimeText(0, t);
    EXPECT_EQ(t, "0ms");

    // Words for special readings become large finite numbers, a different one for each kind, so an
    // isnan test would not notice them.
    EXPECT_DOUBLE_EQ(ParseScpiNumber("---ol-"), 9.88e37);
    EXPECT_DOUBLE_EQ(ParseScpiNumber("nan"), 9.91e37);
    EXPECT_DOUBLE_EQ(ParseScpiNumber("ERROR"), 9.86e37);
    EXPECT_DOUBLE_EQ(ParseScpiNumber("-1.5E+02"), -150.0);

    std::vector<std::string> fields;
    // Leading and inner empty fields are kept, but a separator at the end adds none.
    SplitByChar(fields, ",a,,b,", ',');
    EXPECT_EQ(fields, (std::vector<std::string>{"", "a", "", "b"}));
    SplitByChar(fields, "", ',');
    EXPECT_TRUE(fields.empty());

    std::vector<double> numbers;
    ParseNumberList(" 1.5, INF ,-2", numbers);
    EXPECT_EQ(numbers, (std::vector<double>{1.5, 9.9e37, -2}));
    std::vector<int32_t> ints;
    ParseIntList(" 3, 4", ints);
    EXPECT_EQ(ints, (std::vector<int32_t>{3, 4}));
    // A field that is no number becomes 0 and keeps its place, so later fields do not shift.
    ParseIntListPlain("5,x6", ints);
    EXPECT_EQ(ints, (std::vector<int32_t>{5, 0}));
    std::vector<float> floats;
    SplitFloatList("1.25; 2 ;", floats);
    EXPECT_EQ(floats, (std::vector<float>{1.25f, 2.0f}));

    std::string digits, rest;
    EXPECT_EQ(SplitDigitPrefix("128ABC", digits, rest), 0);
    EXPECT_EQ(digits, "128");
    EXPECT_EQ(rest, "ABC");
    EXPECT_EQ(SplitDigitPrefix(nullptr, digits, rest), 1);

    // Joining appends to the text already there and puts no comma after the prefix.
    std::string joined = "x:";
    JoinIntList({1, -2, 3}, joined);
    EXPECT_EQ(joined, "x:1,-2,3");
    joined.clear();
    JoinTextList({"a"}, joined);
    JoinTextList({}, joined);
    EXPECT_EQ(joined, "a");
}

TEST(ScpiText, MeasurementModeCodes)
{
    // Displays 0, 1, 2 and 6 take their code from the interval, and the unlisted interval 7 falls
    // back to 2. Display 11 gives 129 at 200 but 128 at 20. Displays 13 and 100 give 2 even at
    // interval 100, where display 0 gives 1.
    struct Case {
        uint32_t interval, display;
        int code;
    } cases[] = {{250, 0, 2},   {200, 11, 129}, {20, 11, 128}, {100, 3, 130}, {100, 4, 134},
                 {100, 5, 133}, {100, 12, 131}, {100, 13, 2},  {10, 0, 9},    {50, 1, 0},
                 {100, 0, 1},   {500, 2, 3},    {1000, 6, 4},  {2000, 0, 5},  {5000, 0, 6},
                 {10000, 0, 7}, {20000, 0, 8},  {7, 0, 2},     {100, 100, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(GetDisplayModeCode(c.interval, c.display), c.code) << c.interval << " " << c.display;
}
