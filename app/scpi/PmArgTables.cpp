/*
 * Translates between the integers the program uses and the keywords a power meter reads and
 * writes. Constant row arrays pair each keyword with its value, and kTables gathers them under the
 * pmtable ids. The two look-up functions only bind kTables to the shared search code, so a new
 * keyword set needs a row array, an id in the header and an entry in kTables. Nothing is modified
 * after compile time.
 */
#include "app/scpi/PmArgTables.h"

#include <iterator>

namespace SCPI_COMM {

namespace {

constexpr ScpiArgRow kSwitch[] = {{"OFF", 0}, {"ON", 1}};
constexpr ScpiArgRow kInputMode[] = {{"RMS", 0}, {"VMEAN", 1}, {"DC", 2}};
constexpr ScpiArgRow kWiring[] = {{"P1W2", 0}, {"P1W3", 1}, {"P3W3", 2}, {"P3W4", 3},
                                  {"V3A3", 4}, {"I1O1", 5}, {"I1O3", 6}};
constexpr ScpiArgRow kSynchronize[] = {{"OFF", 0}, {"VOLTAGE", 1}, {"CURRENT", 2}};
constexpr ScpiArgRow kAveragingType[] = {{"EXPonent", 0}, {"LINear", 1}};
constexpr ScpiArgRow kMath[] = {{"CFU1", 0},  {"CFU2", 1},       {"CFU3", 2},  {"CFI1", 3},  {"CFI2", 4},
                                {"CFI3", 5},  {"EFFiciency", 6}, {"ADD", 7},   {"SUB", 8},   {"MUL", 9},
                                {"DIV", 10},  {"DIVA", 11},      {"DIVB", 12}, {"AVW1", 13}, {"AVW2", 14},
                                {"AVW3", 15}, {"AVW4", 16}};
constexpr ScpiArgRow kScalingKind[] = {{"VT", 0}, {"CT", 1}, {"SFACtor", 2}};
constexpr ScpiArgRow kThdFormula[] = {{"FUNDAMENTAL", 0}, {"TOTal", 1}};
constexpr ScpiArgRow kPllSource[] = {{"U1", 0}, {"I1", 1}, {"U2", 2}, {"I2", 3}, {"U3", 4}, {"I3", 5}};
// A value is not an index into these rows: UK sits in the seventh row but carries 42. Keep the
// existing numbers when inserting a row, since callers pass them as the function argument.
constexpr ScpiArgRow kFunction[] = {
    {"NONE", 0},      {"U", 1},        {"I", 2},       {"P", 3},       {"Q", 4},       {"S", 5},
    {"UK", 42},       {"IK", 43},      {"PK", 44},     {"TIME", 6},    {"LAMBda", 7},  {"PHI", 8},
    {"UPPeak", 9},    {"UMPeak", 10},  {"IPPeak", 11}, {"IMPeak", 12}, {"PPPeak", 13}, {"PMPeak", 14},
    {"WH", 15},       {"WHP", 16},     {"WHM", 17},    {"AH", 18},     {"AHP", 19},    {"AHM", 20},
    {"MATH", 21},     {"FU", 22},      {"FI", 23},     {"UTHD", 29},   {"ITHD", 30},   {"ORDer", 24},
    {"UHDF", 34},     {"IHDF", 35},    {"PHDF", 36},   {"PHIU", 32},   {"PHII", 33},   {"URANge", 25},
    {"IRANge", 26},   {"LAMBDAK", 27}, {"PHIK", 28},   {"FPLL", 31},   {"Angle", 37},  {"Udegree", 38},
    {"Idegree", 39},  {"UHfreq", 40},  {"IHfreq", 41}, {"UHDFk", 45},  {"IHDFk", 46},  {"PHDFk", 47},
    {"Udegreek", 48}, {"Idegreek", 49}};
// Uses the numbering of kFunction with other spellings: 9 is UPPeak there and Upeak(+) here. It is
// a subset, so values such as 0 and 8 have no storage keyword and SetStoreItem turns them down.
constexpr ScpiArgRow kStoreFunction[] = {
    {"U", 1},         {"I", 2},         {"P", 3},         {"Q", 4},         {"S", 5},        {"Uk", 42},
    {"Ik", 43},       {"Pk", 44},       {"IntegTime", 6}, {"PF", 7},        {"Upeak(+)", 9}, {"Upeak(-)", 10},
    {"Ipeak(+)", 11}, {"Ipeak(-)", 12}, {"Ppeak(+)", 13}, {"Ppeak(-)", 14}, {"Wh", 15},      {"Wh(+)", 16},
    {"Wh(-)", 17},    {"Ah", 18},       {"Ah(+)", 19},    {"Ah(-)", 20},    {"Math", 21},    {"Ufreq", 22},
    {"Ifreq", 23},    {"Uthd", 29},     {"Ithd", 30},     {"Order", 24},    {"PFk(1)", 27},  {"Angle", 37},
    {"Udegree", 38},  {"Idegree", 39},  {"UHfreq", 40},   {"IHfreq", 41},   {"Uhdfk", 45},   {"Ihdfk", 46},
    {"Phdfk", 47},    {"Udegreek", 48}, {"Idegreek", 49}};
constexpr ScpiArgRow kIntegrateMode[] = {{"NORMal", 0}, {"CONTinuous", 1}};
constexpr ScpiArgRow kIntegrateState[] = {
    {"ERRor", 0}, {"START", 1}, {"STOP", 2}, {"RESET", 3}, {"TIMeup", 4}};
// The values are codes, not the number in the keyword: 500 is selected by 1.
constexpr ScpiArgRow kLineFilter[] = {{"OFF", 0}, {"500", 1}, {"5000", 2}, {"10000", 3}};

// N is deduced from the array, so the stored row count follows when rows are added or removed.
template <size_t N> constexpr ScpiArgTable table(const ScpiArgRow (&rows)[N], int32_t id)
{
    return {rows, id, static_cast<int32_t>(N)};
}

// Tables have to be found by id, not by position: id 9 is not used, so Function, with id 10, is at
// index 9.
constexpr ScpiArgTable kTables[] = {
    table(kSwitch, pmtable::Switch),
    table(kInputMode, pmtable::InputMode),
    table(kWiring, pmtable::Wiring),
    table(kSynchronize, pmtable::Synchronize),
    table(kAveragingType, pmtable::AveragingType),
    table(kMath, pmtable::Math),
    table(kScalingKind, pmtable::ScalingKind),
    table(kThdFormula, pmtable::ThdFormula),
    table(kPllSource, pmtable::PllSource),
    table(kFunction, pmtable::Function),
    table(kStoreFunction, pmtable::StoreFunction),
    table(kIntegrateMode, pmtable::IntegrateMode),
    table(kIntegrateState, pmtable::IntegrateState),
    table(kLineFilter, pmtable::LineFilter),
};

} // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const ScpiArgTable> PowerMeterArgTables()
{
    return kTables;
}

int PmEnumToText(int32_t id, int32_t value, std::string& keyword)
{
    return ArgEnumToText(kTables, id, value, keyword);
}

// With Equal, a reply of EXPONENT matches the row EXPonent, but EXP does not.
int PmTextToEnum(const std::string& reply, int32_t id, int32_t& value)
{
    return ArgTextToEnum(kTables, reply, id, value, ScpiMatch::Equal);
}

} // namespace SCPI_COMM
