/*
 * Fills a command table with an analyser's settings, plain actions and fixed answers. A setting is
 * described by a Row, which Settings::add turns into a set handler and, unless the row is an ALL
 * form, a query handler. A set runs its argument through check, which yields the text to keep or
 * refuses it; a query gives that text back through answer. The values sit in one map keyed by
 * header pattern and numeric suffixes, and the handlers share it through a shared pointer, so it
 * outlives the registering call. Starting values skip check, so rows must carry them in stored
 * form.
 */
#include "sim/analyser/SettingCommands.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <strings.h>

namespace sim::analyser {

namespace {

// Keyword lists in the instruments' notation: the upper-case head is the short form the instrument
// answers with, the whole word the long form it also accepts.
using Keywords = std::vector<std::string_view>;
const Keywords kSources = {"U1", "I1", "U2", "I2", "U3", "I3", "U4",  "I4",
                           "U5", "I5", "U6", "I6", "U7", "I7", "EXT", "NONE"};
const Keywords kInputModes = {"RMS", "MEAN", "DC", "RMEAN", "AC"};
// Entries that begin with a digit have no shorter form, so ShortForm puts the whole word in
// capitals: "100Hz" is matched in any case and stored as "100HZ".
const Keywords kFrequencyFilters = {"OFF", "100Hz", "500Hz", "1kHz", "1MHz"};
const Keywords kLineFilters = {"OFF", "100Hz", "1kHz", "10kHz", "50kHz", "100kHz", "300kHz", "1MHz"};
const Keywords kSqFormulas = {"TYPE1", "TYPE2", "TYPE3"};
const Keywords kSignalTypes = {"ANALOG", "PULSE"};
const Keywords kAveraging = {"EXP", "LIN"};
const Keywords kSlopes = {"RISE", "FALL", "BOTH"};
const Keywords kFlickerMeasurements = {"FLICKER", "DMAX"};
const Keywords kAutoSet = {"AUTO", "SET"};
const Keywords kTriggerModes = {"AUTO", "NORMal"};
const Keywords kFileLimits = {"FRAM", "SIZE"};
const Keywords kFileTypes = {"ASCII", "FLOAT"};
const Keywords kStoreItems = {"NUMeric", "WAVE", "NWAVE"};
const Keywords kStoreModes = {"STORE", "RECALL"};
const Keywords kStartModes = {"MANUAL", "RTIME", "INTEGRATE", "TRIGER"};
const Keywords kStoreTriggerModes = {"SAMPle", "NORMal"};
const Keywords kTriggerActions = {"BEGin", "FRAMe"};
// The capitals decide what is accepted: "Great" shortens to "G", so G and GREAT match while GR
// does not; "LESS" has no lower-case tail and matches only as a whole.
const Keywords kConditions = {"LESS", "EQual", "Great", "NEQual", "GEQual", "LEQual"};
const Keywords kNaming = {"0", "1", "SEM"};
const Keywords kThdFormulas = {"TOTal", "FUNDamental", "GBT12668.2-2002"};
const Keywords kWpTypes = {"CHARge", "SOLD"};
const Keywords kCompensation = {"OFF", "U-I", "I-U"};
const Keywords kFftRates = {"2M", "1M", "500K", "250K", "100K", "50K"};
const Keywords kFftPoints = {"1K", "5K", "10K", "50K", "100K", "200K", "400K", "500K"};
const Keywords kFftWindows = {"RECTangle", "HANNing", "FLATtop", "HAMMing", "BLACkmam"};
const Keywords kIecFrequencies = {"50Hz", "60Hz"};
const Keywords kIecClasses = {"A", "B", "C", "D"};
// The order matters: Kind::Wiring takes the number of elements from the index, one for the first
// entry, two for the second and third, three for the rest. A new entry must be placed to fit that
// rule.
const Keywords kWirings = {"1P2W", "1P3W", "3P3W", "3P4W", "3V3A"};
// The measurement functions that storage selects by name (":STORe:NUMeric:<name>").
const Keywords kFunctions = {
    "NONE",     "U",      "I",      "P",      "S",         "Q",        "LAMBDA",   "PHI",      "PHIU",
    "PHII",     "FU",     "FI",     "Z",      "RS",        "XS",       "RP",       "XP",       "UHDF",
    "IHDF",     "PHDF",   "URMS",   "IRMS",   "UMN",       "IMN",      "UDC",      "IDC",      "URMN",
    "IRMN",     "PNRM",   "SNRM",   "QNRM",   "LAMBDANRM", "PHINRM",   "UTHD",     "ITHD",     "PTHD",
    "UTHF",     "ITHF",   "UTIF",   "ITIF",   "HVF",       "HCF",      "UPPEAK",   "UMPEAK",   "IPPEAK",
    "IMPEAK",   "CFU",    "CFI",    "PC",     "TIME",      "WH",       "WHP",      "WHM",      "AH",
    "AHP",      "AHM",    "WS",     "WQ",     "ETA1",      "ETA2",     "ETA3",     "ETA4",     "ETA5",
    "ETA6",     "DELTA1", "DELTA2", "DELTA3", "DELTA4",    "PHI_U1U2", "PHI_U1U3", "PHI_U1I1", "PHI_U1I2",
    "PHI_U1I3", "SPEED",  "TORQUE", "SYNCSP", "SLIP",      "PM",       "F1",       "F2",       "F3",
    "F4",       "F5",     "F6",     "F7",     "F8",        "F9",       "F10",      "F11",      "F12",
    "F13",      "F14",    "F15",    "F16",    "F17",       "F18",      "F19",      "F20"};

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Short form: the upper-case head of a word that starts with a capital and goes on in lower case;
// words such as "1kHz" or "U-I" have no short form.
std::string ShortForm(std::string_view word)
{
    if (word.empty() || !std::isupper(static_cast<unsigned char>(word[0])))
        return Upper(word);
    std::size_t n = 0;
    // Only a lower-case letter ends the head; digits and punctuation stay in it. "NORMal" gives
    // "NORM", while "TYPE1" and "GBT12668.2-2002" stay whole.
    while (n < word.size() && !std::islower(static_cast<unsigned char>(word[n])))
        ++n;
    return Upper(word.substr(0, n));
}

bool SameText(std::string_view a, std::string_view b)
{
    // The lengths must be equal before strncasecmp runs, because it compares just a.size()
    // characters: without the test "ON" would match "ONE", and a shorter b could be read past its
    // end.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Reads the whole text as a finite number or gives nothing. The copy supplies the terminating null
// that strtod needs and a string_view may lack. Text left over after the number refuses it ("5V"),
// as do an empty text, "nan", "inf" and a value too large for a double, which strtod returns as
// infinity.
std::optional<double> Number(std::string_view text)
{
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end == s.c_str() || *end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Like Number, it must use up the whole text, so "1.5" and "5V" are refused. The base is fixed at
// 10: "010" is ten, not eight, and "0x10" is refused at the x.
std::optional<long> Integer(std::string_view text)
{
    const std::string s(text);
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || end == s.c_str() || *end != '\0')
        return std::nullopt;
    return v;
}

// The loop runs one step past the last character so that the end of the text closes the last
// field. There is thus one field more than there are separators: "1,,2" gives three with an empty
// middle one, and an empty text gives one empty field. The views point into the caller's text,
// which must outlive them.
std::vector<std::string_view> Fields(std::string_view text, char separator)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// The answer form for numbers: 230 becomes "2.300000E+02". Starting values of Number and Range
// rows are written out in this same form, because they are answered without passing through here.
std::string NumberText(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6E", v);
    return text;
}

// A range keyword ("600V", "1.5V", "500MV", "2A", "50MA") in volts or amperes.
std::optional<double> RangeValue(std::string_view text)
{
    // Capitals first, so "500mV" and "500MV" both mean 0.5 V; M stands for milli here.
    std::string s = Upper(text);
    double scale = 1;
    // The two-letter units must be tested first: taking only the V off "500MV" would leave "500M",
    // which Number refuses. The size tests make sure that something stands before the unit.
    if (s.size() > 2 && (s.ends_with("MV") || s.ends_with("MA"))) {
        scale = 1e-3;
        s.resize(s.size() - 2);
    } else if (s.size() > 1 && (s.ends_with("V") || s.ends_with("A"))) {
        s.resize(s.size() - 1);
    } else {
        return std::nullopt;
    }
    auto v = Number(s);
    if (!v || *v <= 0)
        return std::nullopt;
    return *v * scale;
}

// How a setting checks its argument and answers its query.
enum class Kind {
    // A new kind needs a case in Settings::check, or its sets all end at the closing nullopt.
    // Settings::answer needs a branch only where the answer differs from the stored text.
    Switch,     // ON/OFF (or 1/0); answers 1 or 0
    SwitchWord, // ON/OFF; answers ON or OFF
    Keyword,    // one of the row's keywords; answers its short form
    Integer,    // a decimal integer
    Number,     // a decimal number; answers in exponent form
    Ints,       // `count` comma-separated integers
    Numbers,    // `count` comma-separated numbers
    Volts,      // whole volts with the unit ("5V")
    Range,      // a range keyword; answers the number
    RangeList,  // range keywords joined by ',' or ALL; answers the numbers joined by ';'
    Wiring,     // wiring keywords joined by ','
    Item,       // function,element,order of a numeric item
    Text,       // any text
    DateTime,   // six integers
    CondValue,  // condition keyword, number
    TimeLimit,  // integer, number
    FftPoints,  // a point count, or a point keyword
};

// One entry of the settings table, usually built by R, All or List. A Keyword row must have
// `keywords`, since check dereferences it without a test; the list is not owned and has to outlive
// the row, as the constants above do. The same holds for the text behind `suffix`.
struct Row {
    std::string pattern; // the set header; its query is the same with '?'
    Kind kind;
    std::string initial;
    const Keywords* keywords = nullptr;
    int count = 0;                // Ints / Numbers
    // When not empty, the row is an ALL form: it has no query and no value of its own, and a set
    // writes to these patterns instead.
    std::vector<std::string> all; // per-element patterns an ALL form sets
    std::string_view suffix;      // appended to the answer (storage window: a seventh field)
};

// Owned by the handlers that use it (each holds a shared reference), so it lives as long as the table.
class Settings : public std::enable_shared_from_this<Settings> {
public:
    Settings(int elements, SettingObserver changed) : m_elements(elements), m_changed(std::move(changed)) {}

    // Both handlers capture shared_from_this(), so the object must already be owned by a
    // shared_ptr when this is called. The key is copied out before the row is moved from. A set
    // returns Reply::none() whether the argument was accepted or refused.
    void add(CommandTable& table, Row row)
    {
        const std::string key(row.pattern);
        auto shared = std::make_shared<Row>(std::move(row));
        m_rows[key] = shared;
        table.add(key, "setting", [self = shared_from_this(), shared, key](const Request& r) {
            self->set(*shared, key, r.suffixes, r.command.args);
            return Reply::none();
        });
        if (shared->all.empty()) {
            table.add(key + "?", "setting", [self = shared_from_this(), shared, key](const Request& r) {
                return Reply::withText(answer(*shared, self->value(key, r.suffixes)));
            });
        }
    }

    // Looks up a value by exact pattern and suffixes and falls back to the row's starting value if
    // it was never set. The pattern must be spelled as it was added, '#' included, because an
    // unknown one makes at() throw. The reference points into the maps, so a later store can
    // change the text behind it.
    const std::string& value(const std::string& key, const std::vector<int>& suffixes)
    {
        auto it = m_values.find({key, suffixes});
        return it != m_values.end() ? it->second : m_rows.at(key)->initial;
    }
    // Writes without checking and without calling the observer, so callers pass text that is
    // already in stored form.
    void store(const std::string& key, const std::vector<int>& suffixes, std::string v)
    {
        m_values[{key, suffixes}] = std::move(v);
    }
    int elements() const { return m_elements; }

private:
    // Checks first and writes after, so a refused argument leaves both the value and the observer
    // untouched. The observer receives the normalised text, not the argument as sent.
    void set(const Row& row, const std::string& key, const std::vector<int>& suffixes, const std::string& arg)
    {
        std::optional<std::string> v = check(row, arg);
        if (!v)
            return; // refused: the instrument keeps the value
        if (row.all.empty()) {
            store(key, suffixes, *v);
            if (m_changed)
                m_changed(key, suffixes, *v);
            return;
        }
        // Every target gets the value for elements 1 to m_elements: with three elements,
        // ":STORe:WAVE:ALL ON" writes six values, U1 to U3 and I1 to I3. The argument was checked
        // by the ALL row's kind and keywords, so these must agree with the targets' own. The
        // observer is not called on this path.
        for (const std::string& target : row.all)
            for (int e = 1; e <= m_elements; ++e)
                store(target, {e}, *v);
    }

    // Returns the text to store, or nothing to refuse the argument. What it returns is already in
    // answer form for all kinds but Switch, so queries need no further parsing. An empty argument
    // is accepted by Kind::Text alone.
    std::optional<std::string> check(const Row& row, const std::string& arg) const
    {
        switch (row.kind) {
        case Kind::Switch:
        case Kind::SwitchWord:
            if (SameText(arg, "ON") || arg == "1")
                return std::string("ON");
            if (SameText(arg, "OFF") || arg == "0")
                return std::string("OFF");
            return std::nullopt;
        case Kind::Keyword:
            // Only the full word and the short form match, nothing in between: for "NORMal",
            // "normal" and "norm" are both stored as "NORM", while "NORMA" is refused.
            for (std::string_view k : *row.keywords)
                if (SameText(arg, k) || SameText(arg, ShortForm(k)))
                    return ShortForm(k);
            return std::nullopt;
        case Kind::Integer:
            if (auto v = Integer(arg))
                return std::to_string(*v);
            return std::nullopt;
        case Kind::Number:
            if (auto v = Number(arg))
                return NumberText(*v);
            return std::nullopt;
        case Kind::Ints:
        case Kind::Numbers:
        case Kind::DateTime: {
            const auto fields = Fields(arg, ',');
            // The number of fields must match exactly. DateTime fixes it at six, so its rows leave
            // `count` at 0; Ints and Numbers take it from the row.
            const std::size_t want = row.kind == Kind::DateTime ? 6 : static_cast<std::size_t>(row.count);
            if (fields.size() != want)
                return std::nullopt;
            for (std::string_view f : fields)
                if (row.kind == Kind::Numbers ? !Number(f) : !Integer(f))
                    return std::nullopt;
            // The list is kept as sent, not reformatted, so "0,10000" is answered as "0,10000"
            // even for Kind::Numbers.
            return arg;
        }
        case Kind::Volts:
            // The unit is required and the number must be whole: "5v" is stored as "5V", while
            // "5", "V" and "1.5V" are refused.
            if (arg.size() > 1 && (arg.back() == 'V' || arg.back() == 'v'))
                if (auto v = Integer(std::string_view(arg).substr(0, arg.size() - 1)))
                    return std::to_string(*v) + "V";
            return std::nullopt;
        case Kind::Range:
            if (auto v = RangeValue(arg))
                return NumberText(*v);
            return std::nullopt;
        case Kind::RangeList: {
            if (SameText(arg, "ALL"))
                return std::string("ALL");
            std::string out;
            // "15V,30V" becomes "1.500000E+01;3.000000E+01". One entry that does not parse refuses
            // the whole list, so a partly read list is never stored.
            for (std::string_view f : Fields(arg, ',')) {
                auto v = RangeValue(f);
                if (!v)
                    return std::nullopt;
                if (!out.empty())
                    out += ';';
                out += NumberText(*v);
            }
            return out;
        }
        case Kind::Wiring: {
            // Adds up the elements that the listed wirings take, by their index in kWirings:
            // "3P4W,1P2W" takes 3 + 1 = 4 and is refused on a three-element instrument. Taking
            // fewer elements than there are is accepted.
            int covered = 0;
            for (std::string_view f : Fields(arg, ',')) {
                bool known = false;
                for (std::size_t i = 0; i < kWirings.size(); ++i)
                    if (SameText(f, kWirings[i])) {
                        known = true;
                        covered += i == 0 ? 1 : i <= 2 ? 2 : 3;
                    }
                if (!known)
                    return std::nullopt;
            }
            if (covered > m_elements)
                return std::nullopt;
            return Upper(arg);
        }
        case Kind::Item:
            // Only the number of fields is checked; function, element and order are stored in
            // capitals as they came.
            if (Fields(arg, ',').size() != 3)
                return std::nullopt;
            return Upper(arg);
        case Kind::Text:
            return arg;
        case Kind::FftPoints:
            // The number is tried first. "10K" fails there because the K is left over, and is then
            // found among the keywords, so "10000" and "10k" are answered as "10000" and "10K".
            if (auto v = Integer(arg))
                return std::to_string(*v);
            for (std::string_view k : kFftPoints)
                if (SameText(arg, k))
                    return std::string(k);
            return std::nullopt;
        case Kind::CondValue: {
            const auto fields = Fields(arg, ',');
            if (fields.size() != 2 || !Number(fields[1]))
                return std::nullopt;
            // The condition is shortened and the number put in exponent form, so "great,5" is
            // stored as "G,5.000000E+00".
            for (std::string_view k : kConditions)
                if (SameText(fields[0], k) || SameText(fields[0], ShortForm(k)))
                    return ShortForm(k) + "," + NumberText(*Number(fields[1]));
            return std::nullopt;
        }
        case Kind::TimeLimit: {
            const auto fields = Fields(arg, ',');
            if (fields.size() != 2 || !Integer(fields[0]) || !Number(fields[1]))
                return std::nullopt;
            // Kept as sent, so a limit such as "500,3.30" keeps its plain decimals instead of
            // turning into exponent form.
            return arg;
        }
        }
        return std::nullopt;
    }

    // Switch values are stored as ON or OFF, so that other handlers can compare them with "ON",
    // and turn into 1 or 0 only here. Other kinds answer the stored text, followed by the row's
    // suffix if it has one.
    static std::string answer(const Row& row, const std::string& v)
    {
        if (row.kind == Kind::Switch)
            return v == "ON" ? "1" : "0";
        return v + std::string(row.suffix);
    }

    int m_elements;
    SettingObserver m_changed;
    std::map<std::string, std::shared_ptr<Row>> m_rows;
    // Holds only what has been set; an absent entry means the row's starting value. The suffixes
    // are part of the key, so element 1 and element 2 of one pattern are separate values.
    std::map<std::pair<std::string, std::vector<int>>, std::string> m_values;
};

// A single setting with its own query. The starting value is answered unchecked until the first
// set, so it has to be what check would return: "TOT" rather than "TOTal", "50HZ" rather than
// "50Hz".
Row R(std::string pattern, Kind kind, std::string initial, const Keywords* keywords = nullptr)
{
    return Row{std::move(pattern), kind, std::move(initial), keywords, 0, {}, {}};
}

// An ALL form. It needs no starting value because Settings::add registers no query for it. Each
// target is a pattern with one '#', since the value is stored under a single element number.
Row All(std::string pattern, Kind kind, std::vector<std::string> targets, const Keywords* keywords = nullptr)
{
    return Row{std::move(pattern), kind, {}, keywords, 0, std::move(targets), {}};
}

// For Kind::Ints and Kind::Numbers, the kinds that read `count`. The starting text should hold
// that many fields.
Row List(std::string pattern, Kind kind, int count, std::string initial)
{
    return Row{std::move(pattern), kind, std::move(initial), nullptr, count, {}, {}};
}

} // namespace

// Registers everything on the given table. `elements` bounds the ALL forms and the wiring check
// and picks the starting wiring; `changed` may be empty, in which case sets are only stored. The
// handlers keep the settings object alive after this returns.
void AddSettingCommands(CommandTable& t, int elements, SettingObserver changed)
{
    auto settings = std::make_shared<Settings>(elements, std::move(changed));
    Settings& s = *settings;
    // For commands that are taken without effect on the stored values; *RST is among them, so
    // settings keep their values across it.
    auto none = [](const Request&) { return Reply::none(); };
    auto text = [](std::string answer) {
        return [answer](const Request&) { return Reply::withText(answer); };
    };
    using K = Kind;

    // Commands without a setting.
    for (std::string_view action :
         {":INPut:INTEgrate", ":INPut:LEAVe", "*RST", ":FLICker:INITialize", ":FLICker:STARt",
          ":FLICker:RESet", ":STORe:STARt", ":STORe:STOP", ":STORe:RESet"})
        t.add(action, "action", none);

    // Display, harmonics and hold.
    s.add(t, R(":HARMonics#:PLLSource", K::Keyword, "U1", &kSources));
    s.add(t, List(":HARMonics#:ORDer", K::Ints, 2, "1,50"));
    s.add(t, List(":HARMonics:NORMal:ORDer", K::Ints, 2, "1,50"));
    s.add(t, R(":HARMonics:NORMal:THD", K::Keyword, "TOT", &kThdFormulas));
    s.add(t, R(":HARMonics#:THD", K::Keyword, "TOT", &kThdFormulas));
    s.add(t, R(":HARMonics:HRMFre:STATe", K::Switch, "OFF"));
    s.add(t, All(":HARMonics:CONFigure:ALL", K::Integer, {":HARMonics:CONFigure:ELEMent#"}));
    s.add(t, R(":HARMonics:CONFigure:ELEMent#", K::Integer, "0"));
    s.add(t, R(":HOLD", K::Switch, "OFF"));
    // The answer is built from the number in the header: function 3 answers "1;F3;U*I".
    t.add(":MEASure:FUNCtion#?", "function",
          [](const Request& r) { return Reply::withText("1;F" + std::to_string(r.suffixes[0]) + ";U*I"); });

    // Input ranges. The current range command sets the range of the input the element measures on.
    s.add(t, All(":INPut:CURRent:AUTO:ALL", K::Switch, {":INPut:CURRent:AUTO:ELEMent#"}));
    s.add(t, R(":INPut:CURRent:AUTO:ELEMent#", K::Switch, "OFF"));
    s.add(t, All(":INPut:CURRent:EXTSensor:ALL", K::Switch, {":INPut:CURRent:EXTSensor:ELEMent#"}));
    // The current range handlers below look this value up by this exact pattern and compare it
    // with "ON", so a change of pattern or kind must be made there too.
    s.add(t, R(":INPut:CURRent:EXTSensor:ELEMent#", K::Switch, "OFF"));
    s.add(t, All(":INPut:CURRent:MODE:ALL", K::Keyword, {":INPut:CURRent:MODE:ELEMent#"}, &kInputModes));
    s.add(t, R(":INPut:CURRent:MODE:ELEMent#", K::Keyword, "RMS", &kInputModes));
    s.add(t, R(":INPut:CURRent:RANGe:DIRect:ELEMent#", K::Range, "5.000000E+00"));
    s.add(t, R(":INPut:CURRent:RANGe:EXTSensor:ELEMent#", K::Range, "1.000000E+00"));
    // Writes the range of whichever input the element has selected. With the sensor switch of
    // element 2 ON, "500MV" stores 5.000000E-01 in its EXTSensor range and leaves its direct range
    // alone, so each input keeps its own range when the switch changes. It bypasses Settings::set,
    // which is why it checks the argument itself; the observer is not called.
    auto currentRange = [settings](int element, const std::string& arg) {
        auto v = RangeValue(arg);
        if (!v)
            return;
        const bool onSensor = settings->value(":INPut:CURRent:EXTSensor:ELEMent#", {element}) == "ON";
        settings->store(onSensor ? ":INPut:CURRent:RANGe:EXTSensor:ELEMent#"
                                 : ":INPut:CURRent:RANGe:DIRect:ELEMent#",
                        {element}, NumberText(*v));
    };
    t.add(":INPut:CURRent:RANGe:ALL", "range", [settings, currentRange](const Request& r) {
        // The input is chosen per element, so one command can set the direct range on some
        // elements and the sensor range on others.
        for (int e = 1; e <= settings->elements(); ++e)
            currentRange(e, r.command.args);
        return Reply::none();
    });
    t.add(":INPut:CURRent:RANGe:ELEMent#", "range", [currentRange](const Request& r) {
        currentRange(r.suffixes[0], r.command.args);
        return Reply::none();
    });
    // The range query without an input answers for the input the element measures on.
    t.add(":INPut:CURRent:RANGe:ELEMent#?", "range", [settings](const Request& r) {
        // The switch is read at each query, so the answer follows it. Before any set it is OFF and
        // the answer is the direct range's starting value, 5.000000E+00.
        const int element = r.suffixes[0];
        const bool onSensor = settings->value(":INPut:CURRent:EXTSensor:ELEMent#", {element}) == "ON";
        return Reply::withText(settings->value(onSensor ? ":INPut:CURRent:RANGe:EXTSensor:ELEMent#"
                                                        : ":INPut:CURRent:RANGe:DIRect:ELEMent#",
                                               {element}));
    });
    s.add(t, All(":INPut:CURRent:SRATio:ALL", K::Number, {":INPut:CURRent:SRATio:ELEMent#"}));
    s.add(t, R(":INPut:CURRent:SRATio:ELEMent#", K::Number, "1.000000E+00"));
    t.add(":INPut:VOLTage:MINirange:ELEMent#?", "minirange", text("1.500000E+01"));
    t.add(":INPut:CURRent:MINirange:ELEMent#?", "minirange", text("5.000000E-03"));
    t.add(":INPut:CURRent:EXTSensor:MINirange:ELEMent#?", "minirange", text("5.000000E-02"));
    s.add(t, All(":INPut:VOLTage:AUTO:ALL", K::Switch, {":INPut:VOLTage:AUTO:ELEMent#"}));
    s.add(t, R(":INPut:VOLTage:AUTO:ELEMent#", K::Switch, "OFF"));
    s.add(t, All(":INPut:VOLTage:MODE:ALL", K::Keyword, {":INPut:VOLTage:MODE:ELEMent#"}, &kInputModes));
    s.add(t, R(":INPut:VOLTage:MODE:ELEMent#", K::Keyword, "RMS", &kInputModes));
    s.add(t, All(":INPut:VOLTage:RANGe:ALL", K::Range, {":INPut:VOLTage:RANGe:ELEMent#"}));
    s.add(t, R(":INPut:VOLTage:RANGe:ELEMent#", K::Range, "6.000000E+02"));

    // Filters, scaling and synchronisation.
    for (std::string_view signal : {"CURRent", "VOLTage"}) {
        const std::string base = ":INPut:FILTer:" + std::string(signal);
        s.add(t,
              All(base + ":FREQuency:ALL", K::Keyword, {base + ":FREQuency:ELEMent#"}, &kFrequencyFilters));
        s.add(t, R(base + ":FREQuency:ELEMent#", K::Keyword, "OFF", &kFrequencyFilters));
        s.add(t, All(base + ":LINE:ALL", K::Keyword, {base + ":LINE:ELEMent#"}, &kLineFilters));
        s.add(t, R(base + ":LINE:ELEMent#", K::Keyword, "OFF", &kLineFilters));
        s.add(t, All(base + ":DIGital:ALL", K::Number, {base + ":DIGital:ELEMent#"}));
        s.add(t, R(base + ":DIGital:ELEMent#", K::Number, "0.000000E+00"));
    }
    for (std::string_view kind : {":INPut:SCALing:PT", ":INPut:SCALing:CT", ":INPut:SCALing:SFACtor"}) {
        s.add(t, All(std::string(kind) + ":ALL", K::Number, {std::string(kind) + ":ELEMent#"}));
        s.add(t, R(std::string(kind) + ":ELEMent#", K::Number, "1.000000E+00"));
    }
    s.add(t, R(":INPut:SCALing:STATe:VOLTage:ELEMent#", K::Switch, "OFF"));
    s.add(t, R(":INPut:SCALing:STATe:CURRent:ELEMent#", K::Switch, "OFF"));
    // Built with R, not All, so despite its name this header has a value and a query of its own,
    // and setting it leaves the per-element switches as they are.
    s.add(t, R(":INPut:SCALing:STATe:ALL", K::Switch, "OFF"));
    s.add(t, All(":INPut:SYNChronize:ALL", K::Keyword, {":INPut:SYNChronize:ELEMent#"}, &kSources));
    s.add(t, R(":INPut:SYNChronize:ELEMent#", K::Keyword, "I1", &kSources));

    // Range lists and wiring.
    for (std::string_view list :
         {":INPut:VOLTage:CONFig", ":INPut:CURRent:CONFig", ":INPut:CURRent:EXTSensor:CONFig"}) {
        s.add(t, All(std::string(list) + ":ALL", K::RangeList, {std::string(list) + ":ELEMent#"}));
        s.add(t, R(std::string(list) + ":ELEMent#", K::RangeList, "ALL"));
    }
    // The starting wiring does not pass through check, so it has to fit the element count here:
    // "3P4W" takes three elements and is used only from three upwards, "1P2W" takes one.
    s.add(t, R(":INPut:WIRing", K::Wiring, elements >= 3 ? "3P4W" : "1P2W"));
    s.add(t, R(":INPut:INDependent", K::Switch, "OFF"));
    t.add(":INPut:CFACtor?", "cfactor", text("3"));

    // Measure and motor (the motor forms without a number keep suffix 0).
    s.add(t, R(":MEASure:AVERaging:COUNt", K::Integer, "8"));
    s.add(t, R(":MEASure:AVERaging:STATe", K::Switch, "OFF"));
    s.add(t, R(":MEASure:AVERaging:TYPE", K::Keyword, "EXP", &kAveraging));
    s.add(t, R(":MEASure:PC:IEC", K::Integer, "1"));
    s.add(t, R(":MEASure:PC:P#", K::Number, "1.000000E+00"));
    s.add(t, R(":MEASure:SQFormula", K::Keyword, "TYPE1", &kSqFormulas));
    s.add(t, R(":MEASure:COMPensation:WIRing:ELEMent#", K::Keyword, "OFF", &kCompensation));
    s.add(t, R(":MEASure:COMPensation:EFFiciency", K::Switch, "OFF"));
    for (std::string_view signal : {":MOTor#:SPEed", ":MOTor#:TORQue"}) {
        const std::string b(signal);
        s.add(t, R(b + ":AUTO", K::Switch, "OFF"));
        s.add(t, R(b + ":FILTer:LINE", K::Keyword, "OFF", &kLineFilters));
        s.add(t, R(b + ":RANGe", K::Volts, "20V"));
        s.add(t, R(b + ":SCALing", K::Number, "1.000000E+00"));
        s.add(t, List(b + ":PRANge", K::Numbers, 2, "0,10000"));
        s.add(t, R(b + ":TYPE", K::Keyword, "ANALOG", &kSignalTypes));
    }
    s.add(t, R(":MOTor#:SPEed:PULS", K::Integer, "60"));
    s.add(t, R(":MOTor#:PM:SCALing", K::Number, "1.000000E+00"));
    s.add(t, List(":MOTor#:TORQue:RATE", K::Ints, 2, "1,1"));
    s.add(t, R(":MOTor#:POLE", K::Integer, "2"));

    // Numeric items.
    s.add(t, R(":NUMeric:NORMal:NUMber", K::Integer, "4"));
    s.add(t, R(":NUMeric:NORMal:ITEM#", K::Item, "URMS,1,TOTAL"));
    // Fixed readings: three values when the query has no argument, one when it has. The third is
    // the product of the first two, 230 x 5 = 1150.
    t.add(":NUMeric:NORMal:VALue?", "numeric.value", [](const Request& r) {
        return Reply::withText(r.command.args.empty() ? "2.300000E+02,5.000000E+00,1.150000E+03"
                                                      : "2.300000E+02");
    });

    // Status and system.
    t.add(":STATus:ERRor?", "status.error", text("0, No error"));
    t.add(":SYSTem:DATE?", "date", text("2026/12/18"));
    t.add(":SYSTem:TIME?", "time", text("20:15:07"));
    t.add(":SYSTem:UPDAte:DSP#", "update", none);
    t.add(":SYSTem:UPDAte:GETP#", "update", text("100")); // asked without a question mark
    t.add(":SYSTem:UPDAte:DEVName?", "update", text("QW760-DSP"));
    t.add(":SYSTem:UPDAte:FOPTion?", "update", text("F0"));
    t.add(":SYSTem:UPDAte:IOPTion?", "update", text("I0"));

    // Integration (its mode, timers and states: AddIntegrationCommands).
    s.add(t, R(":INTEGrate:RTIMe#:STARt", K::DateTime, "2026,1,1,0,0,0"));
    s.add(t, R(":INTEGrate:RTIMe#:END", K::DateTime, "2026,1,2,0,0,0"));
    s.add(t, R(":INTEGrate:ACAL", K::Switch, "OFF"));
    s.add(t, R(":INTEGrate:INDependent", K::Switch, "OFF"));
    s.add(t, All(":INTEGrate:QMODe:ALL", K::Keyword, {":INTEGrate:QMODe:ELEMent#"}, &kInputModes));
    s.add(t, R(":INTEGrate:QMODe:ELEMent#", K::Keyword, "DC", &kInputModes));
    s.add(t, All(":INTEGrate:WPTYpe:ALL", K::Keyword, {":INTEGrate:WPTYpe:ELEMent#"}, &kWpTypes));
    s.add(t, R(":INTEGrate:WPTYpe:ELEMent#", K::Keyword, "CHAR", &kWpTypes));
    s.add(t, All(":INTEGrate:MPPT:MODE:ALL", K::Keyword, {":INTEGrate:MPPT:MODE:ELEMent#"}, &kAutoSet));
    s.add(t, R(":INTEGrate:MPPT:MODE:ELEMent#", K::Keyword, "AUTO", &kAutoSet));
    s.add(t, All(":INTEGrate:MPPT:VALue:ALL", K::Number, {":INTEGrate:MPPT:VALue:ELEMent#"}));
    s.add(t, R(":INTEGrate:MPPT:VALue:ELEMent#", K::Number, "0.000000E+00"));

    // Cycle by cycle.
    s.add(t, R(":CBCYcle:SYNChronize:SOURce", K::Keyword, "U1", &kSources));
    s.add(t, R(":CBCYcle:SYNChronize:SLOPe", K::Keyword, "RISE", &kSlopes));
    s.add(t, R(":CBCYcle:COUNt", K::Integer, "100"));
    s.add(t, R(":CBCYcle:TIMEout", K::Integer, "10"));
    // Its start, reset and state: AddCycleCommands.

    // Flicker.
    s.add(t, R(":FLICker:MEASurement", K::Keyword, "FLICKER", &kFlickerMeasurements));
    t.add(":FLICker:STATe?", "flicker.state", text("RESET"));
    s.add(t, R(":FLICker:UN:MODE", K::Keyword, "AUTO", &kAutoSet));
    s.add(t, R(":FLICker:ELEMent#", K::Switch, "OFF"));
    s.add(t, R(":FLICker:FREQuency", K::Integer, "50"));
    s.add(t, R(":FLICker:UN:VALue", K::Number, "2.300000E+02"));
    s.add(t, R(":FLICker:DMIN:LIMit", K::Number, "3.300000E+00"));
    s.add(t, R(":FLICker:COUNt", K::Integer, "12"));
    s.add(t, R(":FLICker:DISPlay:PERiod", K::Integer, "1"));
    s.add(t, List(":FLICker:INTerval", K::Ints, 2, "10,0"));
    t.add(":FLICker:CURRent:COUNt?", "flicker.progress", text("3"));
    t.add(":FLICker:CURRent:PERiod?", "flicker.progress", text("1"));
    t.add(":NUMeric:FLICker:COUNt?", "flicker.progress", text("3"));
    t.add(":NUMeric:FLICker:PERiod?", "flicker.progress", text("1"));
    for (std::string_view check :
         {":FLICker:DC", ":FLICker:DMAX", ":FLICker:DT", ":FLICker:PST", ":FLICker:PLT"}) {
        // SwitchWord stores the same text as Switch but answers it unchanged, so these start out
        // answering ON where a Switch would answer 1.
        s.add(t, R(std::string(check) + ":STATe", K::SwitchWord, "ON"));
    }
    s.add(t, R(":FLICker:DC:LIMit", K::Number, "3.300000E+00"));
    s.add(t, R(":FLICker:DMAX:LIMit", K::Number, "4.000000E+00"));
    s.add(t, R(":FLICker:DT:LIMit", K::TimeLimit, "500,3.30"));
    s.add(t, R(":FLICker:PST:LIMit", K::Number, "1.000000E+00"));
    s.add(t, R(":FLICker:PLT:LIMit", K::Number, "6.500000E-01"));
    s.add(t, R(":FLICker:PLT:NVALue", K::Integer, "12"));

    // Wave and FFT display.
    s.add(t, R(":DISPlay:WAVE:TRIGger:MODE", K::Keyword, "AUTO", &kTriggerModes));
    s.add(t, R(":DISPlay:WAVE:TRIGger:SOURce", K::Keyword, "U1", &kSources));
    s.add(t, R(":DISPlay:WAVE:TRIGger:SLOPe", K::Keyword, "RISE", &kSlopes));
    s.add(t, R(":DISPlay:WAVE:TRIGger:LEVel", K::Number, "0.000000E+00"));
    s.add(t, R(":DISPlay:WAVE:TIME:STARt", K::Integer, "0"));
    s.add(t, R(":DISPlay:WAVE:TIME:END", K::Integer, "100"));
    s.add(t, R(":DISPlay:WAVE:POSition:U#", K::Number, "0.000000E+00"));
    s.add(t, R(":DISPlay:WAVE:POSition:I#", K::Number, "0.000000E+00"));
    s.add(t, R(":DISPlay:WAVE:VZOOM:U#", K::Number, "1.000000E+00"));
    s.add(t, R(":DISPlay:WAVE:VZOOM:I#", K::Number, "1.000000E+00"));
    // One header takes the point count as a number (20000, 200000) or as a keyword, and answers in the form
    // set.
    s.add(t, R(":DISPlay:FFT:POINt", K::FftPoints, "20000"));
    s.add(t, R(":DISPlay:FFT:RATE", K::Keyword, "2M", &kFftRates));
    s.add(t, R(":DISPlay:FFT:WINDow", K::Keyword, "HANN", &kFftWindows));

    // Storage.
    s.add(t, R(":STORe:COUNt", K::Integer, "100"));
    s.add(t, R(":STORe:FILE:SIZE", K::Integer, "10"));
    s.add(t, R(":STORe:FILE:LIMit", K::Keyword, "FRAM", &kFileLimits));
    s.add(t, R(":STORe:INTerval:FRAMe", K::Integer, "1"));
    s.add(t, R(":STORe:FILE:TYPE", K::Keyword, "ASCII", &kFileTypes));
    s.add(t, R(":STORe:FILE:DIRectory", K::Text, "/data"));
    s.add(t, R(":STORe:FILE:ANAMing", K::Keyword, "0", &kNaming));
    s.add(t, R(":STORe:FILE:NAME", K::Text, "data"));
    s.add(t, R(":STORe:AUTO", K::Integer, "0"));
    s.add(t, R(":STORe:ITEM", K::Keyword, "NUM", &kStoreItems));
    s.add(t, R(":STORe:MODE", K::Keyword, "STORE", &kStoreModes));
    s.add(t, R(":STORe:SMODe", K::Keyword, "MANUAL", &kStartModes));
    // The storage window answers a seventh field (the instrument's day of week), which readers skip.
    s.add(t, Row{":STORe:RTIMe:STARt", K::DateTime, "2026,1,1,0,0,0", nullptr, 0, {}, ",4"});
    s.add(t, Row{":STORe:RTIMe:END", K::DateTime, "2026,1,2,0,0,0", nullptr, 0, {}, ",5"});
    s.add(t, All(":STORe:NUMeric:NORMal:ALL", K::Switch, {":STORe:NUMeric:NORMal:ELEMent#"}));
    s.add(t, R(":STORe:NUMeric:NORMal:ELEMent#", K::Switch, "ON"));
    // This and the next two are plain settings with a query, unlike the All row above, and write
    // to no other pattern.
    s.add(t, R(":STORe:NUMeric:MOTor:ALL", K::Switch, "OFF"));
    s.add(t, R(":STORe:NUMeric:USER:ALL", K::Switch, "OFF"));
    s.add(t, R(":STORe:NUMeric:HARMonic:ALL", K::Switch, "OFF"));
    s.add(t, All(":STORe:WAVE:ALL", K::Switch, {":STORe:WAVE:U#", ":STORe:WAVE:I#"}));
    s.add(t, R(":STORe:WAVE:U#", K::Switch, "OFF"));
    s.add(t, R(":STORe:WAVE:I#", K::Switch, "OFF"));
    s.add(t, R(":STORe:TRIGer:MODE", K::Keyword, "SAMP", &kStoreTriggerModes));
    s.add(t, R(":STORe:TRIGer:SAMPle:SOURce", K::Keyword, "SAMP", &kStoreTriggerModes));
    s.add(t, R(":STORe:TRIGer:NORMal:SOURce", K::Item, "URMS,1,TOTAL"));
    for (std::string_view function : kFunctions) {
        // Gives each function its own header, such as ":STORe:NUMeric:URMS", with a separate value
        // that starts OFF and is answered as a word.
        s.add(t, R(":STORe:NUMeric:" + std::string(function), K::SwitchWord, "OFF"));
    }
    s.add(t, R(":STORe:TRIGer:ACTion", K::Keyword, "BEG", &kTriggerActions));
    // "G" is the short form of "Great" and the number is in exponent form, just as check would
    // store them.
    s.add(t, R(":STORe:TRIGer:CONDition", K::CondValue, "G,0.000000E+00"));
    s.add(t, R(":STORe:TRIGer:VALue", K::Integer, "0"));
    s.add(t, R(":STORe:TRIGer:SLOPe", K::Keyword, "RISE", &kSlopes));
    s.add(t, R(":STORe:TRIGer:LEVel", K::Number, "0.000000E+00"));
    t.add(":STORe:FRAMe?", "store.frame", text("0"));
    s.add(t, R(":STORe:RECall:FILE", K::Text, "data"));
    s.add(t, R(":STORe:RECall:FRAMe", K::Integer, "0"));

    // IEC harmonic form.
    s.add(t, R(":HARMonics:IEC:FORM:FREQuency", K::Keyword, "50HZ", &kIecFrequencies));
    s.add(t, All(":HARMonics:IEC:FORM:VOLTage:ALL", K::Number, {":HARMonics:IEC:FORM:VOLTage:ELEMent#"}));
    s.add(t, R(":HARMonics:IEC:FORM:VOLTage:ELEMent#", K::Number, "2.300000E+02"));
    s.add(t, All(":HARMonics:IEC:FORM:CURRent:ALL", K::Number, {":HARMonics:IEC:FORM:CURRent:ELEMent#"}));
    s.add(t, R(":HARMonics:IEC:FORM:CURRent:ELEMent#", K::Number, "1.600000E+01"));
    s.add(t, R(":HARMonics:IEC:FORM:TYPE", K::Keyword, "A", &kIecClasses));
}

} // namespace sim::analyser
