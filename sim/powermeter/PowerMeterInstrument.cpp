/*
 * Plays a power meter behind a command table. buildTable registers the commands; settings live in
 * the table as text and are read back from there when a reply is computed. Values come from
 * formulas over a running reading number or, where a scenario is given, from its figures for the
 * current scenario time. A query for the normal values takes a new reading, brings the integration
 * up to date and moves the scenario on, while the list and wave queries reuse the last reading
 * number. frame finally turns a reply into the bytes to send.
 */
#include "sim/powermeter/PowerMeterInstrument.h"

#include "sim/Session.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <strings.h>

namespace sim::powermeter {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The meter's room for numeric items: normal items 1 to 255, harmonic list items 1 to 32.
constexpr int kNormalItems = 255;
// Both rooms bound the item count settings and also the range a delete command walks through.
constexpr int kListItems = 32;

// Keyword lists in the meters' notation: the upper-case head is the short form, the whole word the long
// form; the meter answers with the whole word in upper case (the suite's readers compare whole words).
using Keywords = std::vector<std::string_view>;
// Used for the storage items alone; the other switches go through SwitchValue, which stores 1 or 0
// in place of the word.
const Keywords kSwitch = {"OFF", "ON"};
const Keywords kInputModes = {"RMS", "VMEAN", "DC"};
const Keywords kWirings = {"P1W2", "P1W3", "P3W3", "P3W4", "V3A3", "I1O1", "I1O3"};
const Keywords kSyncSources = {"OFF", "VOLTAGE", "CURRENT"};
// "EXP", "exponent" and "EXPonent" are all taken and answered as "EXPONENT"; "EXPO" is neither the
// short nor the long form and is refused.
const Keywords kAveraging = {"EXPonent", "LINear"};
// The chosen formula is stored and answered but does not alter the MATH item, which reads as
// overload whatever is set.
const Keywords kMath = {"CFU1", "CFU2", "CFU3", "CFI1", "CFI2", "CFI3", "EFFiciency", "ADD", "SUB",
                        "MUL",  "DIV",  "DIVA", "DIVB", "AVW1", "AVW2", "AVW3",       "AVW4"};
// A word written wholly in upper case has no shorter form: "FUNDAMENTAL" must come in full, while
// "TOT" is enough for "TOTAL".
const Keywords kThd = {"FUNDAMENTAL", "TOTal"};
const Keywords kPllSources = {"U1", "I1", "U2", "I2", "U3", "I3"};
const Keywords kIntegrateModes = {"NORMal", "CONTinuous"};
// The filters are compared as text, so "500" does not match "5000" and "500.0" is refused.
const Keywords kLineFilters = {"OFF", "500", "5000", "10000"};
const Keywords kFormats = {"ASCii", "FLOat"};
// The storage items' words: the meter's 39 (it stores the harmonic distortion factors only per order).
const Keywords kStoreWords = {
    "U",         "I",      "P",        "Q",        "S",        "UK",       "IK",       "PK",
    "INTEGTIME", "PF",     "UPEAK(+)", "UPEAK(-)", "IPEAK(+)", "IPEAK(-)", "PPEAK(+)", "PPEAK(-)",
    "WH",        "WH(+)",  "WH(-)",    "AH",       "AH(+)",    "AH(-)",    "MATH",     "UFREQ",
    "IFREQ",     "UTHD",   "ITHD",     "ORDER",    "PFK(1)",   "ANGLE",    "UDEGREE",  "IDEGREE",
    "UHFREQ",    "IHFREQ", "UHDFK",    "IHDFK",    "PHDFK",    "UDEGREEK", "IDEGREEK"};

// The function numbers of the numeric items by keyword.
struct FunctionName {
    std::string_view name;
    int number;
};
// The switches of NormalValue, HarmonicValue, elementValue and sigmaValue use these numbers as
// bare case labels, as does IsIntegrationFunction, so a number changed here has to change there
// too.
const FunctionName kFunctions[] = {
    {"NONE", 0},      {"U", 1},        {"I", 2},       {"P", 3},       {"Q", 4},       {"S", 5},
    {"UK", 42},       {"IK", 43},      {"PK", 44},     {"TIME", 6},    {"LAMBda", 7},  {"PHI", 8},
    {"UPPeak", 9},    {"UMPeak", 10},  {"IPPeak", 11}, {"IMPeak", 12}, {"PPPeak", 13}, {"PMPeak", 14},
    {"WH", 15},       {"WHP", 16},     {"WHM", 17},    {"AH", 18},     {"AHP", 19},    {"AHM", 20},
    {"MATH", 21},     {"FU", 22},      {"FI", 23},     {"UTHD", 29},   {"ITHD", 30},   {"ORDer", 24},
    {"UHDF", 34},     {"IHDF", 35},    {"PHDF", 36},   {"PHIU", 32},   {"PHII", 33},   {"URANge", 25},
    {"IRANge", 26},   {"LAMBDAK", 27}, {"PHIK", 28},   {"FPLL", 31},   {"Angle", 37},  {"Udegree", 38},
    {"Idegree", 39},  {"UHfreq", 40},  {"IHfreq", 41}, {"UHDFk", 45},  {"IHDFk", 46},  {"PHDFk", 47},
    {"Udegreek", 48}, {"Idegreek", 49}};

// Removes blanks and tabs at both ends, and at the back also the carriage return left over from a
// CR LF line end. Blanks inside the text stay.
std::string Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    // toupper is undefined for a negative char, hence the step through unsigned char.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Copies up to the first lower-case letter: "EFFiciency" gives "EFF", and "UPEAK(+)" comes back
// whole.
std::string ShortForm(std::string_view keyword)
{
    std::string out;
    for (char c : keyword) {
        if (std::islower(static_cast<unsigned char>(c)))
            break;
        out += c;
    }
    return out;
}

// The keyword the argument names (short or long form, any case) as the meter answers it, or nullopt.
std::optional<std::string> MatchKeyword(const Keywords& keywords, std::string_view arg)
{
    const std::string word = Upper(Trim(arg));
    for (std::string_view k : keywords)
        if (word == Upper(k) || word == ShortForm(k))
            return Upper(k);
    return std::nullopt;
}

// The returned function holds a reference to the list, so the list must outlive the table. The
// constants of this file do; a temporary list would dangle.
CommandTable::Normaliser KeywordOf(const Keywords& keywords)
{
    return [&keywords](std::string_view arg) { return MatchKeyword(keywords, arg); };
}

// ON/OFF (or 1/0) stored as the 1/0 the meter answers to its state queries.
std::optional<std::string> SwitchValue(std::string_view arg)
{
    const std::string word = Upper(Trim(arg));
    if (word == "ON" || word == "1")
        return std::string("1");
    if (word == "OFF" || word == "0")
        return std::string("0");
    return std::nullopt;
}

// A finite number, kept as sent ("inf" and "nan" are refused).
std::optional<std::string> NumberText(std::string_view arg)
{
    const std::string text = Trim(arg);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so the rest must be empty: "5A" is
    // refused. "1e999" overflows to infinity and fails the last test.
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return text;
}

// A whole number from lo to hi. The item counts and the harmonic order have the meter's limits: a count
// beyond them would make every value reply (and a delete range every delete) as long as the count.
CommandTable::Normaliser WholeNumberIn(long lo, long hi)
{
    return [lo, hi](std::string_view arg) -> std::optional<std::string> {
        const std::string text = Trim(arg);
        char* end = nullptr;
        // An overflowing number comes back as the largest or smallest long, which the range test
        // refuses for the limits used here. The stored text is rewritten from the number, so "007"
        // is kept as "7".
        const long v = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || end == text.c_str() || *end != '\0' || v < lo || v > hi)
            return std::nullopt;
        return std::to_string(v);
    };
}

// The update rate in seconds, taken as a number of seconds or with the unit the meter's rate texts carry
// ("500MS", "1S"); kept as the number of seconds that ":RATE?" answers. A rate that is not a finite number
// above 0 is refused.
std::optional<std::string> RateSeconds(std::string_view arg)
{
    // Upper case first, so that "ms" and "MS" are the same unit.
    const std::string text = Upper(Trim(arg));
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str())
        return std::nullopt;
    // What strtod left over is the unit: "500MS" gives 500 and "MS", hence 0.5 seconds. A blank
    // between number and unit becomes part of the unit and is refused.
    const std::string unit = end;
    if (unit == "MS")
        seconds /= 1000;
    else if (!unit.empty() && unit != "S")
        return std::nullopt;
    // Tested after the unit is taken off, so "INF" and "NAN", which strtod reads as numbers, are
    // refused here.
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    char out[32];
    std::snprintf(out, sizeof out, "%.6g", seconds);
    return std::string(out);
}

// Accepts digits, blanks and commas with the wanted number of fields and keeps the text as sent. A
// sign or a decimal point is refused. The size of the numbers is not looked at; the integration
// timer adds its own limits.
std::optional<std::string> IntegerList(std::string_view arg, std::size_t fields)
{
    const std::string text = Trim(arg);
    std::size_t count = 1;
    for (char c : text) {
        if (c == ',')
            ++count;
        else if (!std::isdigit(static_cast<unsigned char>(c)) && c != ' ')
            return std::nullopt;
    }
    if (text.empty() || count != fields)
        return std::nullopt;
    return text;
}

// Compares whole words in any case. There is no short form here although the table is written in
// mixed case, so "LAMBDA" is found and "LAMB" is not.
std::optional<int> FunctionNumber(std::string_view name)
{
    const std::string word = Upper(Trim(name));
    for (const FunctionName& f : kFunctions)
        if (word == Upper(f.name))
            return f.number;
    return std::nullopt;
}

// Returns at least one field: an empty text gives one empty field, and a trailing comma gives an
// empty last one. Callers therefore have to test the content as well as the count.
std::vector<std::string> Fields(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        out.push_back(Trim(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// The meter's placeholder for a value it has no data for (a sum without a wiring group).
constexpr double kNoData = 9.89e37;

// The integration time and the six WH and AH functions. They are accumulated over time in
// m_integration and cannot be computed from a reading alone.
bool IsIntegrationFunction(int function)
{
    return function == 6 || (function >= 15 && function <= 20);
}

std::string NumberField(double value)
{
    if (std::isnan(value))
        return "NAN";
    // This test has to come before the overload test, because 9.89e37 lies above its limit of
    // 9.8e37 too. The exact comparison works because the constant is passed through without
    // arithmetic.
    if (value == kNoData)
        return "------";
    if (value >= 9.8e37)
        return "---OL-"; // the meter's overload placeholder
    char text[40];
    // 230 becomes "2.300000E+02".
    std::snprintf(text, sizeof text, "%.6E", value);
    return text;
}

// Elements count from 1 here: element 1 has 231 V and element 3 has 233 V at reading 0, where the
// factor is 1.
double ElementU(int e, unsigned reading)
{
    return (230.0 + e) * VoltageFactor(reading);
}

// 5.5 A, 10.5 A and 15.5 A for elements 1 to 3 at reading 0, far enough apart to show a mix-up of
// elements.
double ElementI(int e, unsigned reading)
{
    return (5.0 * e + 0.5) * LoadFactor(reading);
}

// The range lists of the crest factors, largest first.
std::vector<double> VoltageRanges(int crest)
{
    // The ranges of crest factor 6 are half those of 3, position by position: 1000 becomes 500 and
    // 15 becomes 7.5. The value 300 stands in both lists, which the crest factor command relies
    // on.
    return crest == 6 ? std::vector<double>{500, 300, 150, 75, 30, 15, 7.5}
                      : std::vector<double>{1000, 600, 300, 150, 60, 30, 15};
}

std::vector<double> CurrentRanges(int crest, bool external)
{
    // Halved in the same way as the voltage ranges. 10 A and, for the external sensor, 5 V stand
    // in both lists, and a change of crest factor falls back to them.
    if (external)
        return crest == 6 ? std::vector<double>{5, 2.5, 1.25, 1, 0.5, 0.25, 0.2, 0.1, 0.05, 0.025}
                          : std::vector<double>{10, 5, 2.5, 2, 1, 0.5, 0.4, 0.2, 0.1, 0.05};
    return crest == 6
               ? std::vector<double>{25, 10, 5, 2.5, 1, 0.5, 0.25, 0.1, 0.05, 0.025, 0.01, 0.005, 0.0025}
               : std::vector<double>{50, 20, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005};
}

bool InRangeList(const std::vector<double>& list, double value)
{
    // Compared with a relative tolerance, because a value divided by 1000 for its unit need not
    // equal the literal in the list to the last bit.
    for (double range : list)
        if (std::fabs(range - value) <= 1e-9 * range)
            return true;
    return false;
}

std::string FormatRange(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// "500MA", "2.500000MA", "25A", or behind "EXTERNAL," "500mV", "2.500000V": the range in amperes or volts
// as the query answers it ("0.0025", "EXTERNAL,0.5"), or nullopt for a text or range the meter lacks.
std::optional<std::string> CurrentRangeValue(std::string_view arg, int crest)
{
    std::string text = Upper(Trim(arg));
    bool external = false;
    // Nine is the length of "EXTERNAL," with its comma. The second Trim allows a blank behind it.
    if (text.rfind("EXTERNAL,", 0) == 0) {
        external = true;
        text = Trim(text.substr(9));
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str())
        return std::nullopt;
    const std::string unit = end;
    // "500MA" gives 0.5 and "EXTERNAL,500mV" gives "EXTERNAL,0.5". The unit is required and has to
    // fit the kind of range: a bare "5" and "EXTERNAL,5A" are both refused.
    if (unit == (external ? "MV" : "MA"))
        value /= 1000;
    else if (unit != (external ? "V" : "A"))
        return std::nullopt;
    if (!InRangeList(CurrentRanges(crest, external), value))
        return std::nullopt;
    return (external ? "EXTERNAL," : "") + FormatRange(value);
}

} // namespace

// Swings between 0.98 and 1.02 and repeats after 40 readings: reading 10 gives 1.02, reading 30
// gives 0.98. It depends on the reading number alone, so a test can work out the expected voltage.
double VoltageFactor(unsigned reading)
{
    return 1.0 + 0.02 * std::sin(2 * kPi * (reading % 40) / 40.0);
}

// Swings between 0.9 and 1.1 over 64 readings: reading 16 gives 1.1. Together with the voltage
// factor the pattern repeats after 320 readings.
double LoadFactor(unsigned reading)
{
    return 1.0 + 0.1 * std::sin(2 * kPi * (reading % 64) / 64.0);
}

// The discovery responder keeps a list of these names of its own, so a new model has to be entered
// in both.
bool IsPowerMeterModel(std::string_view model)
{
    return model == "QW41" || model == "QW41H" || model == "QW43" || model == "QW45" || model == "QW46" ||
           model == "QW46H";
}

unsigned ElementCount(std::string_view model)
{
    // Any other name counts as a three-element model, so the model should be checked with
    // IsPowerMeterModel first.
    return model == "QW41" || model == "QW41H" ? 1 : 3;
}

// Gives the 1-based elements a sigma value is formed from. An empty result means that there is no
// group: a meter with fewer than three elements, a wiring of single elements or an unknown word.
std::vector<int> SigmaElements(std::string_view wiring, unsigned elements)
{
    if (elements < 3)
        return {};
    const std::string w = Upper(wiring);
    if (w == "P1W3" || w == "P3W3")
        return {1, 3};
    if (w == "P3W4" || w == "V3A3")
        return {1, 2, 3};
    if (w == "I1O3")
        return {2, 3};
    return {}; // P1W2, I1O1: every element stands alone
}

// Computes one element's value from the reading number, with no state involved. Element 4 stands
// for sigma and is left to sigmaValue, the accumulated functions to integrationValue; both give
// NaN here, as does a function without a case.
double NormalValue(int function, int element, unsigned reading)
{
    if (element == 4 || IsIntegrationFunction(function))
        return std::nan("");
    const int e = element;
    const double u = ElementU(e, reading);
    const double i = ElementI(e, reading);
    // The power factor is fixed at 0.9: element 1 at reading 0 has 231 x 5.5 = 1270.5 VA and
    // 1143.45 W.
    const double s = u * i;
    const double p = 0.9 * s;
    switch (function) {
    case 1:
        return u;
    case 2:
        return i;
    case 3:
        return p;
    case 4:
        return std::sqrt(s * s - p * p);
    case 5:
        return s;
    case 7:
        return 0.9;
    case 8:
        return std::acos(0.9) * 180.0 / kPi;
    case 9:
        return u * std::sqrt(2.0);
    case 10:
        return -u * std::sqrt(2.0);
    case 11:
        return i * std::sqrt(2.0);
    case 12:
        return -i * std::sqrt(2.0);
    case 13:
        return 2 * p;
    case 14:
        return -0.1 * p;
    case 21:
        return 9.88e37; // no formula set: overload
    case 22:
        return 50.0;
    case 23:
        return 50.0;
    case 25:
        return 300.0;
    case 26:
        return 10.0;
    case 27:
        return 0.95;
    case 28:
        return std::acos(0.95) * 180.0 / kPi;
    case 29:
        return 2.5 + e * 0.1;
    case 30:
        return 4.5 + e * 0.1;
    case 31:
        return 50.0;
    default:
        return std::nan("");
    }
}

double HarmonicValue(int function, int element, int order, unsigned reading)
{
    // Phase angles grow with the element; the distortion factors follow the quantity they belong to.
    double base = 0;
    switch (function) {
    case 32:
        base = 10.0 * element;
        break;
    case 33:
        base = 20.0 * element;
        break;
    case 34:
        base = NormalValue(1, element, reading) / 100.0;
        break;
    case 35:
        base = NormalValue(2, element, reading) / 100.0;
        break;
    case 36:
        base = NormalValue(3, element, reading) / 100.0;
        break;
    default:
        base = NormalValue(function, element, reading);
        break;
    }
    // A negative order asks for the total, 0 for the DC part, and the rest fall off with the
    // order. A base of 231 gives 231 for order -1, 0.231 for order 0 and 77 for order 3.
    if (order < 0)
        return base;
    if (order == 0)
        return base * 0.001;
    return base / order;
}

// The 1024 samples hold four periods of 256 samples, so element 1 reaches its positive peak at
// sample 64: 231 x 1.41421, about 326.7 V at reading 0. Each further element is turned by another
// 120 degrees.
float WaveVoltage(int element, int sample, unsigned reading)
{
    return static_cast<float>(ElementU(element, reading) * std::sqrt(2.0) *
                              std::sin(2 * kPi * 4 * sample / 1024.0 + (element - 1) * 2 * kPi / 3));
}

float WaveCurrent(int element, int sample, unsigned reading)
{
    return static_cast<float>(ElementI(element, reading) * std::sqrt(2.0) *
                              std::sin(2 * kPi * 4 * sample / 1024.0 + (element - 1) * 2 * kPi / 3 - 0.45));
}

PowerMeterInstrument::PowerMeterInstrument(std::string model, FaultPlan& faults,
                                           std::optional<analyser::Scenario> scenario)
    : m_model(std::move(model)), m_elements(ElementCount(m_model)), m_scenario(std::move(scenario))
{
    // Loads the figures for time 0, so that a request arriving before the first value query
    // already has scenario values to work with.
    if (m_scenario)
        m_signal = m_scenario->at(0, m_elements);
    buildTable(faults);
}

void PowerMeterInstrument::received(const Command& command)
{
    // Bounded, so that a long poll does not grow the simulator without end.
    if (m_history.size() < 100000)
        m_history.push_back(command.header);
}

// Takes the element's figures from the scenario where it has them and falls back to NormalValue
// for the rest. Elements count from 1, while m_signal is indexed from 0.
double PowerMeterInstrument::elementValue(int function, int element, unsigned reading) const
{
    if (!m_scenario || element < 1 || element > static_cast<int>(m_signal.size()))
        return NormalValue(function, element, reading);
    const analyser::ElementSignal& g = m_signal[static_cast<std::size_t>(element - 1)];
    // 1035 W at lambda 0.9 and 230 V give 1150 VA and 5 A. Without a voltage both are set to zero,
    // which avoids the division by g.u.
    const double s = g.u > 0 ? std::fabs(g.p) / std::fabs(g.lambda) : 0.0;
    const double i = g.u > 0 ? s / g.u : 0.0;
    switch (function) {
    case 1:
        return g.u;
    case 2:
        return i;
    case 3:
        return g.p;
    case 4:
        // Rounding can leave s * s a little below P squared when lambda is 1; the limit at zero
        // keeps the root from becoming NaN.
        return std::sqrt(std::max(0.0, s * s - g.p * g.p));
    case 5:
        return s;
    case 7:
        return g.lambda;
    case 8:
        return std::acos(g.lambda) * 180.0 / kPi;
    case 9:
        return g.cf * g.u;
    case 10:
        return -g.cf * g.u;
    case 11:
        return i * std::sqrt(2.0);
    case 12:
        return -i * std::sqrt(2.0);
    case 22:
    case 23:
        return g.f;
    case 29:
        return g.thd;
    // Peak powers, ranges, the current's distortion and the other functions have no case above, so
    // they read as without a scenario.
    default:
        return NormalValue(function, element, reading);
    }
}

// A block is sent as a four-byte length, lowest byte first, and the data, with no line end: 8192
// bytes are announced as 00 20 00 00. A text reply gets a newline.
std::string PowerMeterInstrument::frame(const Reply& reply) const
{
    if (reply.kind == Reply::Kind::Block) {
        const auto n = static_cast<std::uint32_t>(reply.block.size());
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((n >> (8 * i)) & 0xff);
        bytes.append(reply.block.begin(), reply.block.end());
        return bytes;
    }
    return reply.text + "\n";
}

// Brings the integration up to the present. No timer runs in the background: the stretch since the
// last call is added when a value query, a stop or a state query asks for it, so a run-out timer
// also shows up first on such a call.
void PowerMeterInstrument::advanceIntegration(unsigned reading)
{
    Integration& g = m_integration;
    if (g.state != "START")
        return;
    const auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - g.since).count();
    // Moved on at once, so that the next call does not count this stretch again.
    g.since = now;
    int h = 0, m = 0, sec = 0;
    std::sscanf(m_table.settingValue(":INTEGrate:TIMer").value_or("0,0,0").c_str(), "%d,%d,%d", &h, &m, &sec);
    // "1,30,0" is 5400 seconds. A timer of 0 sets no limit.
    const double timer = 3600.0 * h + 60.0 * m + sec;
    if (timer > 0 && g.seconds + dt >= timer) {
        if (m_table.settingValue(":INTEGrate:MODE").value_or("") == "CONTINUOUS") {
            // It starts over at the timer: what ran past it belongs to the new run.
            dt = std::fmod(g.seconds + dt, timer);
            // The remainder has to be taken before this reset clears the seconds. With a timer of
            // 60, 50 seconds counted and 15 more elapsed, the new run begins with 65 - 60 = 5
            // seconds and empty sums.
            g = Integration{"START", 0, {}, {}, now};
        } else {
            // Only the part up to the timer counts, so the total stops exactly on it: 50 seconds
            // counted and a timer of 60 leave 10. The start command does not accept TIMEUP, so a
            // reset has to come first.
            dt = timer - g.seconds;
            g.state = "TIMEUP";
        }
    }
    // Reached on all paths with dt already cut to what belongs to the current run, so time, energy
    // and charge stay in step.
    g.seconds += dt;
    for (unsigned e = 1; e <= std::min(m_elements, 3u); ++e) {
        // The values are taken as constant over the stretch and hours are counted: 1143.45 W over
        // 36 seconds add 11.4345 Wh.
        g.wh[e] += elementValue(3, static_cast<int>(e), reading) * dt / 3600.0;
        g.ah[e] += elementValue(2, static_cast<int>(e), reading) * dt / 3600.0;
    }
}

double PowerMeterInstrument::integrationValue(int function, int element) const
{
    const Integration& g = m_integration;
    // The time is one value for the meter, so it is answered before the element is checked.
    if (function == 6)
        return g.seconds;
    if (element < 1 || element > 3)
        return 0.0;
    // The simulated load only draws power and current: everything counts as positive, nothing negative.
    switch (function) {
    case 15:
    case 16:
        return g.wh[element];
    case 18:
    case 19:
        return g.ah[element];
    default:
        return 0.0; // WHM, AHM
    }
}

// Forms the value of element SIGMA from the group that the wiring setting names. The wiring is
// read from the table on each call, so a change applies to the next reply.
double PowerMeterInstrument::sigmaValue(int function, unsigned reading) const
{
    const std::vector<int> group =
        SigmaElements(m_table.settingValue(":INPut:WIRing").value_or(""), m_elements);
    // NumberField shows this as "------", unlike the "NAN" of an item that was not set up.
    if (group.empty())
        return kNoData;
    // Picks the accumulated or the momentary value by function, so that the same sum serves
    // powers, energies and charges.
    auto sum = [&](int f) {
        double total = 0;
        for (int e : group)
            total += IsIntegrationFunction(f) ? integrationValue(f, e) : elementValue(f, e, reading);
        return total;
    };
    const double n = static_cast<double>(group.size());
    switch (function) {
    case 1: // U and I: the group's mean
    case 2:
        // With P3W4 at reading 0 the voltage is (231 + 232 + 233) / 3 = 232 V.
        return sum(function) / n;
    case 3: // P, Q, S: the group's sums
    case 4:
    case 5:
        return sum(function);
    case 7:
        // The group's power factor is the ratio of the summed powers, not the mean of the
        // elements' factors, so an element with a larger load weighs more.
        return sum(3) / sum(5);
    case 8:
        return std::acos(sum(3) / sum(5)) * 180.0 / kPi;
    case 6: // the integration time is the group's
        // Taken from one element, since adding the members up would multiply the time by the size
        // of the group.
        return integrationValue(6, group.front());
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
        return sum(function);
    case 21: // the math result is one value for the meter
    case 22: // the group's frequencies are its first element's
    case 23:
        return elementValue(function, group.front(), reading);
    case 25: // the ranges: the largest of the group
    case 26: {
        double largest = 0;
        for (int e : group)
            largest = std::max(largest, elementValue(function, e, reading));
        return largest;
    }
    default: // peaks, harmonic factors: the meter has no sum of them
        return kNoData;
    }
}

// The one place where the reading number moves on. The list and wave replies use the number kept
// in m_reading, so a client that wants them for a new reading asks for the normal values first.
std::string PowerMeterInstrument::normalValues()
{
    const unsigned reading = m_nextReading.fetch_add(1);
    m_reading = reading;
    // The integration counts the stretch up to now at the values it ran with, then the reading's own
    // values follow.
    advanceIntegration(reading);
    // The new figures are loaded after the integration has used the old ones. Scenario time moves
    // by the set rate per query and not by the clock: at 0.25, four queries play one second. The
    // integration, in contrast, counts real time.
    if (m_scenario) {
        m_signal = m_scenario->at(m_clock, m_elements);
        m_clock += std::atof(m_table.settingValue(":RATE").value_or("0.25").c_str());
    }
    const int count = std::atoi(m_table.settingValue(":NUMeric:NORMal:NUMBer").value_or("0").c_str());
    std::string text;
    for (int item = 1; item <= count; ++item) {
        // An item that was not set up still takes its place as "NAN", so the reply has exactly as
        // many fields as the count; a count of 0 gives an empty text.
        auto it = m_normalItems.find(item);
        double v = std::nan("");
        if (it != m_normalItems.end()) {
            const auto [function, element] = it->second;
            // Sigma is tested first because sigmaValue deals with the accumulated functions
            // itself.
            v = element == 4                      ? sigmaValue(function, reading)
                : IsIntegrationFunction(function) ? integrationValue(function, element)
                                                  : elementValue(function, element, reading);
        }
        if (item > 1)
            text += ',';
        text += NumberField(v);
    }
    return text;
}

// Each item yields orders + 2 values: the total, the DC part and the orders from 1 up. The default
// of 50 orders makes 52 fields per item, and 32 items make 1664. An item that was not set up fills
// its share with "NAN", so the position of the others holds.
std::string PowerMeterInstrument::listValues() const
{
    const int count = std::atoi(m_table.settingValue(":NUMeric:LIST:NUMBer").value_or("0").c_str());
    const int orders = std::atoi(m_table.settingValue(":NUMeric:LIST:ORDer").value_or("50").c_str());
    const unsigned reading = m_reading;
    std::string text;
    for (int item = 1; item <= count; ++item) {
        auto it = m_listItems.find(item);
        for (int k = -1; k <= orders; ++k) {
            const double v = it == m_listItems.end()
                                 ? std::nan("")
                                 : HarmonicValue(it->second.function, it->second.element, k, reading);
            // An empty text marks the first field, which works because NumberField does not return
            // an empty string.
            if (!text.empty())
                text += ',';
            text += NumberField(v);
        }
    }
    return text;
}

std::vector<std::uint8_t> PowerMeterInstrument::wave() const
{
    std::vector<std::uint8_t> bytes;
    // 1024 samples of two floats of four bytes are 8192 bytes per element, so three elements make
    // 24576.
    bytes.reserve(8192u * m_elements);
    auto put = [&bytes](float f) {
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof f);
        // Copies the float's bits into an integer, so that the shifts below put the lowest byte
        // first whatever the byte order of the host.
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>((bits >> (8 * i)) & 0xff));
    };
    const unsigned reading = m_reading;
    // Samples are the outer loop: the block holds U1, I1, U2, I2, U3, I3 of sample 0, then the
    // same of sample 1.
    for (int s = 0; s < 1024; ++s)
        for (unsigned e = 1; e <= m_elements; ++e) {
            put(WaveVoltage(static_cast<int>(e), s, reading));
            put(WaveCurrent(static_cast<int>(e), s, reading));
        }
    return bytes;
}

// Read from the table each time, so the range checks follow the crest factor set last.
int PowerMeterInstrument::CrestFactor() const
{
    return m_table.settingValue(":INPut:CFACtor").value_or("3") == "6" ? 6 : 3;
}

// The handlers capture this and references to members, so the instrument has to stay where it was
// built for as long as the table is in use. Defaults given here are what a query answers before a
// client sets anything.
void PowerMeterInstrument::buildTable(FaultPlan& faults)
{
    CommandTable& t = m_table;
    AddControlCommands(t, faults);
    t.add("*IDN?", "idn", [this](const Request&) {
        return Reply::withText("Tarvel," + m_model + ",SIM" + std::to_string(m_elements) + "00001,V1.00");
    });
    t.add(":COMMunicate:REMote", "remote", [this](const Request& r) {
        // An argument that is neither form of a switch leaves the state as it is, and the client
        // gets no reply either way.
        if (auto v = SwitchValue(r.command.args))
            m_remote = *v == "1";
        return Reply::none();
    });
    t.add(":COMMunicate:REMote?", "remote",
          [this](const Request&) { return Reply::withText(m_remote ? "1" : "0"); });

    // Numeric items.
    t.addSetting(":NUMeric:FORMat", "numeric.format", "ASCII", KeywordOf(kFormats));
    t.addSetting(":NUMeric:NORMal:NUMBer", "numeric.normal.number", "0", WholeNumberIn(0, kNormalItems));
    t.addSetting(":NUMeric:LIST:NUMBer", "numeric.list.number", "0", WholeNumberIn(0, kListItems));
    t.addSetting(":NUMeric:LIST:ORDer", "numeric.list.order", "50", WholeNumberIn(1, 50));
    // Reads "P,SIGMA" as function 3 of element 4. Further fields are ignored, and an unknown
    // function or a missing element field refuses the item.
    auto readItem = [](std::string_view args) -> std::optional<Item> {
        const std::vector<std::string> f = Fields(args);
        if (f.size() < 2)
            return std::nullopt;
        auto function = FunctionNumber(f[0]);
        if (!function)
            return std::nullopt;
        const std::string element = Upper(f[1]);
        Item item{*function, element == "SIGMA" ? 4 : element.empty() ? 0 : std::atoi(element.c_str())};
        return item;
    };
    // An item is kept twice: as upper-case text in the table for its query, and parsed in the map
    // that the value replies walk. The second function fills the map once the text has been
    // accepted, so a refused item leaves both alone.
    auto itemCommands = [&t, readItem](const std::string& head, std::map<int, Item>& items,
                                       const std::string& id) {
        t.addSetting(
            head, id, "NONE,1",
            [readItem](std::string_view args) -> std::optional<std::string> {
                if (!readItem(args))
                    return std::nullopt;
                return Upper(Trim(args));
            },
            [&items, readItem](const std::string& value, const std::vector<int>& suffixes) {
                // An item sent without a number goes under 0, which the value replies do not read
                // because they count from 1.
                if (auto item = readItem(value))
                    items[suffixes.empty() ? 0 : suffixes[0]] = *item;
            });
    };
    itemCommands(":NUMeric:NORMal:ITEM#", m_normalItems, "numeric.normal.item");
    itemCommands(":NUMeric:LIST:ITEM#", m_listItems, "numeric.list.item");
    t.addSetting(":DISPlay:NORMal:ITEM#", "display.normal.item", "U,1");
    t.addSetting(":DISPlay:HARMonics:ITEM#", "display.harmonics.item", "U,1");
    t.addSetting(":HARMonics:DISPlay:ORDer", "harmonics.display.order", "1", NumberText);
    auto deleteItems = [this](std::map<int, Item>& items, const char* pattern, int room) {
        return [this, &items, pattern, room](const Request& r) {
            const std::vector<std::string> f = Fields(r.command.args);
            // A single number deletes one item. The range is cut to 1 and the meter's room, so
            // "3,900" on the list items runs from 3 to 32, and a last item below the first deletes
            // nothing.
            const int first = std::max(1, f.size() >= 1 ? std::atoi(f[0].c_str()) : 1);
            const int last = std::min(room, f.size() >= 2 ? std::atoi(f[1].c_str()) : first);
            for (int i = first; i <= last; ++i) {
                items.erase(i);
                // The table's text has to go back as well, or the item query would still answer
                // the deleted item.
                m_table.setSettingValue(pattern, "NONE,1", {i});
            }
            return Reply::none();
        };
    };
    t.add(":NUMeric:NORMal:DELete", "numeric.normal.delete",
          deleteItems(m_normalItems, ":NUMeric:NORMal:ITEM#", kNormalItems));
    t.add(":NUMeric:LIST:DELete", "numeric.list.delete",
          deleteItems(m_listItems, ":NUMeric:LIST:ITEM#", kListItems));
    t.add(":NUMeric:NORMal:PC:VALue?", "numeric.normal.value",
          [this](const Request&) { return Reply::withText(normalValues()); });
    t.add(":NUMeric:LIST:PC:VALue?", "numeric.list.value",
          [this](const Request&) { return Reply::withText(listValues()); });
    t.add(":STORe:WAVE?", "wave", [this](const Request&) { return Reply::withBlock(wave()); });

    // Input.
    t.addSetting(":INPut:MODE", "input.mode", "RMS", KeywordOf(kInputModes));
    // The three-element default makes sigma the group of elements 1, 2 and 3; with one element
    // there is no group.
    t.addSetting(":INPut:WIRing", "input.wiring", m_elements == 1 ? "P1W2" : "P3W4", KeywordOf(kWirings));
    // The crest factor decides the range lists; a change moves each range to one both lists hold.
    t.addSetting(
        ":INPut:CFACtor", "input.cfactor", "3",
        [](std::string_view a) -> std::optional<std::string> {
            const std::string v = Trim(a);
            return v == "3" || v == "6" ? std::optional<std::string>(v) : std::nullopt;
        },
        [this](const std::string&, const std::vector<int>&) {
            // These fixed values stand in the lists of both crest factors, so the stored range is
            // valid whichever one was just set. A sensor range stays a sensor range.
            m_table.setSettingValue(":INPut:VOLTage:RANGe", "300");
            const bool external =
                m_table.settingValue(":INPut:CURRent:RANGe").value_or("").rfind("EXTERNAL", 0) == 0;
            m_table.setSettingValue(":INPut:CURRent:RANGe", external ? "EXTERNAL,5" : "10");
        });
    t.addSetting(":INPut:SYNChronize", "input.sync", "VOLTAGE", KeywordOf(kSyncSources));
    t.addSetting(":INPut:VOLTage:RANGe", "input.voltage.range", "300",
                 [this](std::string_view a) -> std::optional<std::string> {
                     const auto v = NumberText(a);
                     // Checked against the list of the crest factor in force: 1000 is accepted at
                     // 3 and refused at 6. Storing the formatted number makes "3e2" read back as
                     // "300".
                     if (!v || !InRangeList(VoltageRanges(CrestFactor()), std::strtod(v->c_str(), nullptr)))
                         return std::nullopt;
                     return FormatRange(std::strtod(v->c_str(), nullptr));
                 });
    t.addSetting(":INPut:VOLTage:AUTO", "input.voltage.auto", "0", SwitchValue);
    // Any text is taken and kept in upper case.
    t.addSetting(":INPut:VOLTage:CONFig", "input.voltage.config", "ALL",
                 [](std::string_view a) { return std::optional<std::string>(Upper(Trim(a))); });
    t.addSetting(":INPut:VOLTage:POJump", "input.voltage.pojump", "600", NumberText);
    // A current range text ("500MA", "2.500000MA", "25A"), or a sensor range behind "EXTERNAL,"
    // ("500mV", "2.500000V"); kept in amperes or volts as the query answers it, the text as received.
    t.addSetting(":INPut:CURRent:RANGe", "input.current.range", "10",
                 [this](std::string_view a) -> std::optional<std::string> {
                     auto value = CurrentRangeValue(a, CrestFactor());
                     // Remembered for ":SIMulator:CURRent:RANGe:TEXT?" when the range was
                     // accepted; a refused text leaves the earlier one in place.
                     if (value)
                         m_currentRangeText = Trim(a);
                     return value;
                 });
    t.addSetting(":INPut:CURRent:AUTO", "input.current.auto", "0", SwitchValue);
    t.addSetting(":INPut:CURRent:CONFig", "input.current.config", "ALL",
                 [](std::string_view a) { return std::optional<std::string>(Upper(Trim(a))); });
    t.addSetting(":INPut:CURRent:POJump", "input.current.pojump", "20", NumberText);
    t.addSetting(":INPut:CURRent:EXTSensor:CONFig", "input.current.extsensor.config", "ALL",
                 [](std::string_view a) { return std::optional<std::string>(Upper(Trim(a))); });
    t.addSetting(":INPut:CURRent:EXTSensor:POJump", "input.current.extsensor.pojump", "10", NumberText);
    t.addSetting(":INPut:FILTer:FREQuency", "input.filter.frequency", "0", SwitchValue);
    t.addSetting(":INPut:FILTer:LINE", "input.filter.line", "OFF", KeywordOf(kLineFilters));
    t.addSetting(":INPut:SCALing:STATe", "input.scaling.state", "0", SwitchValue);
    for (const char* kind : {"VT", "CT", "SFACtor"}) {
        // The string is built anew for each kind and copied into the handler, which runs long
        // after this loop has ended. The ALL form writes elements 1 to 3 on a one-element meter
        // too.
        const std::string pattern = std::string(":INPut:SCALing:") + kind + ":ELEMent#";
        t.addSetting(pattern, "input.scaling", "1.000000", NumberText);
        t.add(std::string(":INPut:SCALing:") + kind + ":ALL", "input.scaling",
              [this, pattern](const Request& r) {
                  if (auto v = NumberText(r.command.args))
                      for (int e = 1; e <= 3; ++e)
                          m_table.setSettingValue(pattern, *v, {e});
                  return Reply::none();
              });
    }
    t.addSetting(":INPut:CURRent:SRATio:ELEMent#", "input.current.sratio", "1.000000", NumberText);
    t.add(":INPut:CURRent:SRATio:ALL", "input.current.sratio", [this](const Request& r) {
        if (auto v = NumberText(r.command.args))
            for (int e = 1; e <= 3; ++e)
                m_table.setSettingValue(":INPut:CURRent:SRATio:ELEMent#", *v, {e});
        return Reply::none();
    });

    // Measurement, rate, math, hold.
    t.addSetting(":MEASure:AVERaging:TYPE", "measure.averaging.type", "EXPONENT", KeywordOf(kAveraging));
    t.addSetting(":MEASure:AVERaging:STATe", "measure.averaging.state", "0", SwitchValue);
    t.addSetting(":MEASure:AVERaging:COUNt", "measure.averaging.count", "8",
                 [](std::string_view a) -> std::optional<std::string> {
                     const std::string v = Trim(a);
                     return v == "8" || v == "16" || v == "32" || v == "64" ? std::optional<std::string>(v)
                                                                            : std::nullopt;
                 });
    t.addSetting(":MEASure:MHOLd", "measure.mhold", "0", SwitchValue);
    // Besides being answered, this value is the step by which normalValues moves the scenario
    // clock.
    t.addSetting(":RATE", "rate", "0.25", RateSeconds);
    t.addSetting(":RATE:AUTO", "rate.auto", "0", SwitchValue);
    t.addSetting(":MATH", "math", "EFFICIENCY", KeywordOf(kMath));

    // Harmonics.
    t.addSetting(":HARMonics:DISPlay:STATe", "harmonics.display.state", "0", SwitchValue);
    t.addSetting(":HARMonics:ORDer", "harmonics.order", "1,50",
                 [](std::string_view a) { return IntegerList(a, 2); });
    t.addSetting(":HARMonics:PLLSource", "harmonics.pll", "U1", KeywordOf(kPllSources));
    t.addSetting(":HARMonics:THD", "harmonics.thd", "TOTAL", KeywordOf(kThd));

    // Storage.
    // Storage: a start the meter refuses (":SIMulator:STORe:REFuse 1") leaves the state at 0.
    t.addSetting(":STORe:STATe", "store.state", "0",
                 [this](std::string_view a) -> std::optional<std::string> {
                     auto v = SwitchValue(a);
                     // Refusal blocks switching on; switching off is still accepted.
                     if (v && *v == "1" && m_refuseStore)
                         return std::nullopt;
                     return v;
                 });
    t.add(":SIMulator:STORe:REFuse", "sim.store.refuse", [this](const Request& r) {
        if (auto v = SwitchValue(r.command.args))
            m_refuseStore = *v == "1";
        return Reply::none();
    });
    t.add(":SIMulator:STORe:REFuse?", "sim.store.refuse",
          [this](const Request&) { return Reply::withText(m_refuseStore ? "1" : "0"); });
    t.addSetting(":STORe:INTerval", "store.interval", "0,0,1",
                 [](std::string_view a) { return IntegerList(a, 3); });
    t.addSetting(":STORe:PANel", "store.panel", "1", WholeNumberIn(1, 4));
    // The file size as sent: 32 up to 64 MiB.
    t.addSetting(":STORe:FILesize", "store.filesize", "32768", WholeNumberIn(32, 64L * 1024 * 1024));
    // Both raw storage commands are accepted without a reply or any change of state.
    t.add(":STORe:RAW:STARt", "store.raw", [](const Request&) { return Reply::none(); });
    t.add(":STORe:RAW:STOP", "store.raw", [](const Request&) { return Reply::none(); });
    // An item: its function word, element 1 to 3, ON or OFF, and its harmonic orders (0 to 50, joined by
    // ','); every item taken is logged in order (":SIMulator:STORe:ITEM:LOG?").
    t.add(":STORe:ITEM", "store.item", [this](const Request& r) {
        const std::vector<std::string> f = Fields(r.command.args);
        // The number of fields is tested first because the tests behind it index into them. Four
        // fields mean that at least one harmonic order is required, and the element may not exceed
        // the meter's own count: a QW41 takes element 1 alone.
        if (f.size() < 4 || !MatchKeyword(kStoreWords, f[0]) || !MatchKeyword(kSwitch, f[2]) ||
            f[1].size() != 1 || f[1][0] < '1' || f[1][0] > static_cast<char>('0' + m_elements)) {
            std::fprintf(stderr, "qwsim: power meter refuses the store item \"%s\"\n",
                         r.command.args.c_str());
            return Reply::none();
        }
        // In "U,1,ON,1,2,3" the fields from index 3 on are the orders 1, 2 and 3. One bad order
        // refuses the whole item.
        for (size_t i = 3; i < f.size(); ++i) {
            char* end = nullptr;
            const long order = std::strtol(f[i].c_str(), &end, 10);
            if (f[i].empty() || *end != '\0' || order < 0 || order > 50) {
                std::fprintf(stderr, "qwsim: power meter refuses the store item \"%s\"\n",
                             r.command.args.c_str());
                return Reply::none();
            }
        }
        // Stored after all checks, so a refused item changes neither map nor log. The key is
        // function and element without the orders: a later item for the same pair replaces the
        // switch, while the log keeps both.
        m_storeItems[Upper(f[0]) + "," + f[1]] = *MatchKeyword(kSwitch, f[2]);
        std::lock_guard lock(m_logLock);
        m_storeLog.push_back(Trim(r.command.args));
        return Reply::none();
    });
    t.add(":STORe:ITEM?", "store.item", [this](const Request& r) {
        const std::vector<std::string> f = Fields(r.command.args);
        // With fewer than two fields the key is empty. Stored keys contain a comma, so it matches
        // none and the answer is 0.
        const std::string key = f.size() >= 2 ? Upper(f[0]) + "," + f[1] : std::string();
        auto it = m_storeItems.find(key);
        return Reply::withText(it != m_storeItems.end() && it->second == "ON" ? "1" : "0");
    });
    t.add(":SIMulator:STORe:ITEM:LOG?", "sim.store.log", [this](const Request&) {
        std::lock_guard lock(m_logLock);
        std::string text;
        // The items contain commas themselves, hence the semicolon between them.
        for (const std::string& item : m_storeLog)
            text += (text.empty() ? "" : ";") + item;
        return Reply::withText(text.empty() ? "NONE" : text);
    });
    t.add(":SIMulator:CURRent:RANGe:TEXT?", "sim.current.text",
          [this](const Request&) { return Reply::withText(m_currentRangeText); });

    // Integration: started from reset or stopped, stopped while it runs, reset at any time.
    t.addSetting(":INTEGrate:MODE", "integrate.mode", "NORMAL", KeywordOf(kIntegrateModes));
    t.addSetting(":INTEGrate:TIMer", "integrate.timer", "0,0,0", [](std::string_view a) {
        auto v = IntegerList(a, 3);
        int h = 0, m = 0, sec = 0;
        // IntegerList lets empty fields such as ",," pass, so sscanf has to find all three
        // numbers. "0,90,0" is refused because minutes end at 59.
        if (!v || std::sscanf(v->c_str(), "%d,%d,%d", &h, &m, &sec) != 3 || h > 9999 || m > 59 || sec > 59)
            return std::optional<std::string>();
        return v;
    });
    t.add(":INTEGrate:STARt", "integrate.control", [this](const Request&) {
        // From STOP the run goes on with the sums it had. Setting the start of the stretch to now
        // leaves the pause out of the count. A start while running changes nothing.
        if (m_integration.state == "RESET" || m_integration.state == "STOP") {
            m_integration.state = "START";
            m_integration.since = std::chrono::steady_clock::now();
        }
        return Reply::none();
    });
    t.add(":INTEGrate:STOP", "integrate.control", [this](const Request&) {
        // Counts the stretch since the last query before the run is halted. That call may itself
        // reach the timer and set TIMEUP, which is why the state is tested again afterwards.
        advanceIntegration(m_reading);
        if (m_integration.state == "START")
            m_integration.state = "STOP";
        return Reply::none();
    });
    t.add(":INTEGrate:RESet", "integrate.control", [this](const Request&) {
        m_integration = Integration{};
        return Reply::none();
    });
    t.add(":SIMulator:HISTory?", "sim.history", [this](const Request&) {
        std::string text;
        for (const std::string& header : m_history) {
            // Leaves out the simulator's own control commands, so that the answer shows what a
            // client sent to the meter.
            if (header.rfind(":SIM", 0) == 0)
                continue;
            if (!text.empty())
                text += ' ';
            text += header;
        }
        return Reply::withText(text);
    });
    t.add(":SIMulator:HISTory:CLEar", "sim.history", [this](const Request&) {
        // This also lets recording go on after the list had reached its limit.
        m_history.clear();
        return Reply::none();
    });
    t.add(":INTEGrate:STATe?", "integrate.state", [this](const Request&) {
        // Brought up to date first, so that a timer that ran out since the last query is reported
        // as TIMEUP even if no values were read in between.
        advanceIntegration(m_reading);
        return Reply::withText(m_integration.state);
    });
}

} // namespace sim::powermeter
