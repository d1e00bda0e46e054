/*
 * Translates between the instrument's keywords and the integer codes used by the program. Each
 * keyword set is a constant array of rows, and one list ties the arrays to their table ids. A
 * lookup first finds the table by id and then walks its rows: by value when text is wanted, by
 * keyword when a reply is read. The versions that take a span work on tables of the caller's
 * choice, while the Scpi ones are bound to the analyser's list. Element, order, wiring and switch
 * names have no id and are handed out as row spans. Everything here is constant, so no lookup
 * changes shared state.
 */
#include "app/scpi/ScpiArgTables.h"

#include "base/StringFunctions.h"
#include "base/records/MeasModes.h"

#include <array>

#include <iterator>

namespace SCPI_COMM {

namespace {

// The analyser's keyword tables, rows in the order the instrument documents them (the order matters:
// value-to-keyword gives the first row of a value, and the containment pass takes the first hit).
constexpr ScpiArgRow kTable0[] = {
    {"Numeric", 0}, {"Wave", 1},     {"Vector", 2}, {"Harmonic", 3}, {"Cycle", 4},   {"CBC", 4},
    {"Flicker", 5}, {"Integral", 6}, {"Motor", 7},  {"Bar", 8},      {"Trend", 9},   {"Math", 10},
    {"FFT", 11},    {"IECHarm", 12}, {"NWave", 13}, {"NBar", 14},    {"NTrend", 15}, {"WBar", 16},
    {"WTrend", 17}, {"BTrend", 18},  {"NMath", 19}, {"NFFT", 20},    {"WFFT", 21},
};
// The measurement-mode keywords, from the one table of the mode codes.
constexpr auto kTable1 = [] {
    // The array length comes from CountNamedMeasModes, which has to agree with the keyword test in
    // the loop. A larger count would leave rows with a null keyword at the end; a smaller one
    // would write past the array, which fails to compile in a constant expression.
    std::array<ScpiArgRow, records::CountNamedMeasModes()> rows{};
    size_t n = 0;
    for (const records::MeasModeRow& mode : records::kMeasModes)
        if (mode.keyword != nullptr)
            rows[n++] = {mode.keyword, mode.code};
    return rows;
}();
// Voltage and current alternate, so element n has the codes 2(n-1) and 2(n-1)+1: U3 is 4 and I3 is
// 5.
constexpr ScpiArgRow kTable2[] = {
    {"U1", 0}, {"I1", 1}, {"U2", 2},  {"I2", 3},  {"U3", 4},  {"I3", 5},  {"U4", 6},   {"I4", 7},
    {"U5", 8}, {"I5", 9}, {"U6", 10}, {"I6", 11}, {"U7", 12}, {"I7", 13}, {"EXT", 14}, {"NONE", 15},
};
// MEAN stands before RMEAN because it occurs inside it. A shortened reply "MEA" is contained in
// both and gets 1, the code of the earlier row.
constexpr ScpiArgRow kTable3[] = {
    {"RMS", 0}, {"MEAN", 1}, {"DC", 2}, {"RMEAN", 3}, {"AC", 4},
};
// A code has meaning only together with its table: 1MHz is 4 here but 7 in the next table, and
// 1kHz is 3 here but 2 there.
constexpr ScpiArgRow kTable4[] = {
    {"OFF", 0}, {"100Hz", 1}, {"500Hz", 2}, {"1kHz", 3}, {"1MHz", 4},
};
constexpr ScpiArgRow kTable5[] = {
    {"OFF", 0},   {"100Hz", 1},  {"1kHz", 2},   {"10kHz", 3},
    {"50kHz", 4}, {"100kHz", 5}, {"300kHz", 6}, {"1MHz", 7},
};
// Long keywords also cover their short forms through the containment pass: the reply "SFAC" equals
// no row but occurs inside "SFACtor" and gives 2.
constexpr ScpiArgRow kTable6[] = {
    {"PT", 0},
    {"CT", 1},
    {"SFACtor", 2},
};
constexpr ScpiArgRow kTable7[] = {
    {"TYPE1", 0},
    {"TYPE2", 1},
    {"TYPE3", 2},
};
constexpr ScpiArgRow kTable8[] = {
    {"ANALOG", 0},
    {"PULSE", 1},
};
constexpr ScpiArgRow kTable9[] = {
    {"EXP", 0},
    {"LIN", 1},
};
// The rows are not sorted by value, RESET being 1 near the end. Lookups compare the value and do
// not index, so a row's position must not be taken for its code.
constexpr ScpiArgRow kTable10[] = {
    {"ERROR", 0}, {"START", 2}, {"STOP", 3}, {"READY", 4}, {"RESET", 1}, {"TIMEUP", 5},
};
constexpr ScpiArgRow kTable11[] = {
    {"NORMal", 0},
    {"CONTinuous", 1},
    {"RNORmal", 2},
    {"RCONtinuous", 3},
};
constexpr ScpiArgRow kTable12[] = {
    {"RISE", 0},
    {"FALL", 1},
    {"BOTH", 2},
};
constexpr ScpiArgRow kTable13[] = {
    {"RESET", 0}, {"START", 1}, {"COMPLETE", 2}, {"TIMEOUT", 3}, {"ERRFREQ", 4},
};
constexpr ScpiArgRow kTable14[] = {
    {"FLICKER", 0},
    {"DMAX", 1},
};
// Shares words with kTable13 under other codes: START is 3 here and 1 there, COMPLETE 4 here and 2
// there.
constexpr ScpiArgRow kTable15[] = {
    {"RESET", 0}, {"INITIALIZE", 1}, {"READY", 2}, {"START", 3}, {"COMPLETE", 4},
};
constexpr ScpiArgRow kTable16[] = {
    {"AUTO", 0},
    {"SET", 1},
};
constexpr ScpiArgRow kTable17[] = {
    {"AUTO", 0},
    {"NORMal", 1},
};
constexpr ScpiArgRow kTable18[] = {
    {"FRAM", 0},
    {"SIZE", 1},
};
constexpr ScpiArgRow kTable19[] = {
    {"ASCII", 0},
    {"FLOAT", 1},
};
constexpr ScpiArgRow kTable20[] = {
    {"NUMeric", 0},
    {"WAVE", 1},
    {"NWAVE", 2},
};
constexpr ScpiArgRow kTable21[] = {
    {"STORE", 0},
    {"RECALL", 1},
};
constexpr ScpiArgRow kTable22[] = {
    {"START", 0},
    {"STOP", 1},
    {"RESET", 2},
};
constexpr ScpiArgRow kTable23[] = {
    {"MANUAL", 0},
    {"RTIME", 1},
    {"INTEGRATE", 2},
    {"TRIGER", 3},
};
constexpr ScpiArgRow kTable24[] = {
    {"OFF", 0},
    {"ON", 1},
};
constexpr ScpiArgRow kTable25[] = {
    {"SAMPle", 0},
    {"NORMal", 1},
};
constexpr ScpiArgRow kTable26[] = {
    {"BEGin", 0},
    {"FRAMe", 1},
};
// EQual has to stay ahead of NEQual, GEQual and LEQual, which all contain it. A reply of "EQ" then
// gives 1, while "NEQ" fits only NEQual and gives 3.
constexpr ScpiArgRow kTable27[] = {
    {"LESS", 0}, {"EQual", 1}, {"Great", 2}, {"NEQual", 3}, {"GEQual", 4}, {"LEQual", 5},
};
// Values do not follow row order: U is 14 while Urms, further down, is 1. The single letters come
// before the longer names that contain them, so a containment search for "U" meets its own row
// first. F1 to F20 have the codes 77+n, for example F20 with 97.
constexpr ScpiArgRow kTable28[] = {
    {"NONE", 0},      {"U", 14},         {"I", 15},        {"P", 16},        {"S", 17},
    {"Q", 18},        {"LAMBda", 19},    {"PHI", 20},      {"PHIU", 21},     {"PHII", 22},
    {"FU", 23},       {"FI", 24},        {"Z", 25},        {"RS", 26},       {"XS", 27},
    {"RP", 28},       {"XP", 29},        {"UHDF", 30},     {"IHDF", 31},     {"PHDF", 32},
    {"Urms", 1},      {"Irms", 2},       {"Umn", 3},       {"Imn", 4},       {"Udc", 5},
    {"Idc", 6},       {"Urmn", 7},       {"Irmn", 8},      {"Pnrm", 9},      {"Snrm", 10},
    {"Qnrm", 11},     {"LAMBdanrm", 12}, {"PHInrm", 13},   {"UTHD", 33},     {"ITHD", 34},
    {"PTHD", 35},     {"UTHF", 36},      {"ITHF", 37},     {"UTIF", 38},     {"ITIF", 39},
    {"HVF", 40},      {"HCF", 41},       {"UPPeak", 42},   {"UMPeak", 43},   {"IPPeak", 44},
    {"IMPeak", 45},   {"CFU", 46},       {"CFI", 47},      {"PC", 48},       {"TIME", 49},
    {"WH", 50},       {"WHP", 51},       {"WHM", 52},      {"AH", 53},       {"AHP", 54},
    {"AHM", 55},      {"WS", 56},        {"WQ", 57},       {"ETA1", 58},     {"ETA2", 59},
    {"ETA3", 60},     {"ETA4", 61},      {"ETA5", 62},     {"ETA6", 63},     {"DELTA1", 64},
    {"DELTA2", 65},   {"DELTA3", 66},    {"DELTA4", 67},   {"PHI_U1U2", 68}, {"PHI_U1U3", 69},
    {"PHI_U1I1", 70}, {"PHI_U1I2", 71},  {"PHI_U1I3", 72}, {"SPEed", 73},    {"TORQue", 74},
    {"SYNCsp", 75},   {"SLIP", 76},      {"PM", 77},       {"F1", 78},       {"F2", 79},
    {"F3", 80},       {"F4", 81},        {"F5", 82},       {"F6", 83},       {"F7", 84},
    {"F8", 85},       {"F9", 86},        {"F10", 87},      {"F11", 88},      {"F12", 89},
    {"F13", 90},      {"F14", 91},       {"F15", 92},      {"F16", 93},      {"F17", 94},
    {"F18", 95},      {"F19", 96},       {"F20", 97},      {"", 98},         {"", 99},
    {"", 100},        {"", 101},         {"", 102},        {"", 103},        {"", 104},
    {"", 105},        {"", 106},
};
constexpr ScpiArgRow kTable29[] = {
    {"0", 0},
    {"1", 1},
    {"SEM", 2},
};
constexpr ScpiArgRow kTable30[] = {
    {"TOTal", 0},
    {"FUNDamental", 1},
    {"GBT12668.2-2002", 2},
};
constexpr ScpiArgRow kTable31[] = {
    {"CHARge", 0},
    {"SOLD", 1},
};
constexpr ScpiArgRow kTable32[] = {
    {"AUTO", 0},
    {"SET", 1},
};
constexpr ScpiArgRow kTable33[] = {
    {"OFF", 0},
    {"U-I", 1},
    {"I-U", 2},
};
// Runs from the largest to the smallest, the reverse of kTable35, so 500K is 2 here and 7 there.
constexpr ScpiArgRow kTable34[] = {
    {"2M", 0}, {"1M", 1}, {"500K", 2}, {"250K", 3}, {"100K", 4}, {"50K", 5},
};
constexpr ScpiArgRow kTable35[] = {
    {"1K", 0}, {"5K", 1}, {"10K", 2}, {"50K", 3}, {"100K", 4}, {"200K", 5}, {"400K", 6}, {"500K", 7},
};
constexpr ScpiArgRow kTable36[] = {
    {"RECTangle", 0}, {"HANNing", 1}, {"FLATtop", 2}, {"HAMMing", 3}, {"BLACkmam", 4},
};
constexpr ScpiArgRow kTable37[] = {
    {"50Hz", 0},
    {"60Hz", 1},
};
constexpr ScpiArgRow kTable38[] = {
    {"A", 0},
    {"B", 1},
    {"C", 2},
    {"D", 3},
};

// The number supplies both the array name and the id, so the two cannot drift apart. std::data and
// std::size are used because kTable1 is a std::array while the others are plain arrays.
#define ORVIX_ARG_TABLE(n)                                                                                   \
    {                                                                                                        \
        std::data(kTable##n), n, static_cast<int32_t>(std::size(kTable##n))                                  \
    }
constexpr ScpiArgTable kAnalyserTables[] = {
    ORVIX_ARG_TABLE(0),  ORVIX_ARG_TABLE(1),  ORVIX_ARG_TABLE(2),  ORVIX_ARG_TABLE(3),  ORVIX_ARG_TABLE(4),
    ORVIX_ARG_TABLE(5),  ORVIX_ARG_TABLE(6),  ORVIX_ARG_TABLE(7),  ORVIX_ARG_TABLE(8),  ORVIX_ARG_TABLE(9),
    ORVIX_ARG_TABLE(10), ORVIX_ARG_TABLE(11), ORVIX_ARG_TABLE(12), ORVIX_ARG_TABLE(13), ORVIX_ARG_TABLE(14),
    ORVIX_ARG_TABLE(15), ORVIX_ARG_TABLE(16), ORVIX_ARG_TABLE(17), ORVIX_ARG_TABLE(18), ORVIX_ARG_TABLE(19),
    ORVIX_ARG_TABLE(20), ORVIX_ARG_TABLE(21), ORVIX_ARG_TABLE(22), ORVIX_ARG_TABLE(23), ORVIX_ARG_TABLE(24),
    ORVIX_ARG_TABLE(25), ORVIX_ARG_TABLE(26), ORVIX_ARG_TABLE(27), ORVIX_ARG_TABLE(28), ORVIX_ARG_TABLE(29),
    ORVIX_ARG_TABLE(30), ORVIX_ARG_TABLE(31), ORVIX_ARG_TABLE(32), ORVIX_ARG_TABLE(33), ORVIX_ARG_TABLE(34),
    ORVIX_ARG_TABLE(35), ORVIX_ARG_TABLE(36), ORVIX_ARG_TABLE(37), ORVIX_ARG_TABLE(38),
};
#undef ORVIX_ARG_TABLE
// Stops the build when a table is added without its id or the reverse. It compares the counts
// only, not which id belongs to which array.
static_assert(std::size(kAnalyserTables) == tableid::Count);

// The sums are numbered directly after the last element, so their codes depend on the channel
// count: SIGMA is 5 with four elements, 7 with six and 8 with seven. Names and codes must
// therefore be translated with the same channel count in both directions.
constexpr ScpiArgRow kElements4[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"SIGMA", 5}, {"SIGMB", 6}};
constexpr ScpiArgRow kElements6[] = {{"1", 1}, {"2", 2},     {"3", 3},     {"4", 4},    {"5", 5},
                                     {"6", 6}, {"SIGMA", 7}, {"SIGMB", 8}, {"SIGMC", 9}};
constexpr ScpiArgRow kElements7[] = {{"1", 1}, {"2", 2}, {"3", 3},     {"4", 4},     {"5", 5},
                                     {"6", 6}, {"7", 7}, {"SIGMA", 8}, {"SIGMB", 9}, {"SIGMC", 10}};
// Only the named orders have rows; TOTAL uses -1 so that it stays apart from DC at 0.
constexpr ScpiArgRow kOrders[] = {{"TOTAL", -1}, {"DC", 0}};
constexpr ScpiArgRow kWirings[] = {{"1P2W", 0}, {"1P3W", 1}, {"3P3W", 2}, {"3P4W", 3}, {"3V3A", 4}};
constexpr ScpiArgRow kSwitches[] = {{"OFF", 0}, {"ON", 1}};

} // namespace

std::span<const ScpiArgTable> AnalyserArgTables()
{
    return kAnalyserTables;
}

// Searches by the stored id, so tables may stand in any order and a caller's span may hold just
// some of them. The pointer refers into that span and lasts no longer than its tables; an unknown
// id gives null.
const ScpiArgTable* FindArgTable(std::span<const ScpiArgTable> tables, int32_t id)
{
    for (const ScpiArgTable& table : tables)
        if (table.id == id)
            return &table;
    return nullptr;
}

int ArgEnumToText(std::span<const ScpiArgTable> tables, int32_t id, int32_t value, std::string& keyword)
{
    const ScpiArgTable* table = FindArgTable(tables, id);
    if (!table)
        return 1;
    // The first row with the value wins, so code 4 in table 0 gives "Cycle" and not "CBC",
    // although both words read back as 4.
    for (const ScpiArgRow& row : table->rows()) {
        if (row.value != value)
            continue;
        // Assigning a null pointer to a std::string is undefined, so such a row counts as a
        // failure and keyword keeps its old text.
        if (!row.keyword)
            return 1;
        keyword = row.keyword;
        return 0;
    }
    return 1;
}

int RowsTextToEnum(std::span<const ScpiArgRow> rows, const std::string& reply, int32_t& value,
                   ScpiMatch match)
{
    // The match mode picks the passes: Equal runs the first only, Contained the second only, and
    // EqualThenContained both. The first pass covers all rows before the second starts, so an
    // exact keyword lower down beats a partial hit higher up.
    if (match != ScpiMatch::Contained) {
        for (const ScpiArgRow& row : rows)
            if (Utility::FindSubStrAEqual(row.keyword, reply.c_str())) {
                value = row.value;
                return 0;
            }
    }
    if (match != ScpiMatch::Equal) {
        // The reply is looked for inside the keyword. Shortened replies are found this way, but a
        // reply longer than the keyword is not.
        for (const ScpiArgRow& row : rows)
            if (Utility::FindSubStrA(row.keyword, reply.c_str())) {
                value = row.value;
                return 0;
            }
    }
    // Without a match value is left alone, so a caller can preset it and keep that setting, as
    // GetStoreTriggerCondition does with the current condition.
    return 1;
}

int ArgTextToEnum(std::span<const ScpiArgTable> tables, const std::string& reply, int32_t id, int32_t& value,
                  ScpiMatch match)
{
    const ScpiArgTable* table = FindArgTable(tables, id);
    // An unknown table id gives the same 1 as a reply without a match.
    return table ? RowsTextToEnum(table->rows(), reply, value, match) : 1;
}

int ScpiEnumToText(int32_t id, int32_t value, std::string& keyword)
{
    return ArgEnumToText(kAnalyserTables, id, value, keyword);
}

int ScpiTextToEnum(const std::string& reply, int32_t id, int32_t& value)
{
    // The exact pass goes first so that shortened replies are accepted without overriding a full
    // keyword.
    return ArgTextToEnum(kAnalyserTables, reply, id, value, ScpiMatch::EqualThenContained);
}

std::span<const ScpiArgRow> ElementNameRows(int channelCount)
{
    switch (channelCount) {
    case 4:
        return kElements4;
    case 7:
        return kElements7;
    // A channel count other than 4 or 7 gets the six-element names. The spans refer to constants
    // with static lifetime, so callers may keep them.
    default:
        return kElements6;
    }
}

std::span<const ScpiArgRow> OrderNameRows()
{
    return kOrders;
}

std::span<const ScpiArgRow> WiringNameRows()
{
    return kWirings;
}

std::span<const ScpiArgRow> SwitchNameRows()
{
    return kSwitches;
}

} // namespace SCPI_COMM
