#include "sim/analyser/AnalyserInstrument.h"

#include "sim/HexBlock.h"
#include "sim/Session.h"
#include "sim/analyser/Integration.h"
#include "sim/analyser/SettingCommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <strings.h>

namespace sim::analyser {

namespace {

// Display modes and their keywords, in upper case as the instrument answers them; the first keyword of a
// value is the one it answers.
// clang-format off
constexpr struct {
    std::string_view keyword;
    std::uint32_t value;
} kDisplayModes[] = {{"NUMERIC", 0}, {"WAVE", 1},     {"VECTOR", 2},  {"HARMONIC", 3}, {"CYCLE", 4},  {"CBC", 4},
                     {"FLICKER", 5}, {"INTEGRAL", 6}, {"MOTOR", 7},   {"BAR", 8},      {"TREND", 9},  {"MATH", 10},
                     {"FFT", 11},    {"IECHARM", 12}, {"NWAVE", 13},  {"NBAR", 14},    {"NTREND", 15}, {"WBAR", 16},
                     {"WTREND", 17}, {"BTREND", 18},  {"NMATH", 19},  {"NFFT", 20},    {"WFFT", 21}};
// clang-format on

// Intervals of the normal measurement codes 0 to 9.
constexpr std::uint32_t kIntervalOfCode[] = {50, 100, 250, 500, 1000, 2000, 5000, 10000, 20000, 10};

// Display mode and rate that an initial measurement-mode code stands for.
void InitialDisplay(std::uint32_t code, std::uint32_t& display, std::uint32_t& rate)
{
    display = 0;
    rate = 100;
    if (code <= 9) {
        rate = kIntervalOfCode[code];
        return;
    }
    switch (code) {
    case 128:
        display = 11;
        break;
    case 129:
        display = 11;
        rate = 200;
        break;
    case 130:
        display = 3;
        break;
    case 131:
        display = 12;
        break;
    case 133:
        display = 5;
        break;
    case 134:
        display = 4;
        break;
    default:
        break; // 10, 11, 127, 132: kept as given until the display mode or the rate changes
    }
}

} // namespace

std::optional<std::uint32_t> HighestOrder(std::string_view range)
{
    const std::size_t comma = range.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::string text(range.substr(comma + 1));
    char* end = nullptr;
    const long highest = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || highest < 0 || highest > 100000)
        return std::nullopt;
    return static_cast<std::uint32_t>(highest);
}

std::optional<std::uint32_t> FftPointCount(std::string_view points)
{
    std::string text(points);
    std::uint32_t scale = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
        text.pop_back();
        scale = 1000;
    }
    char* end = nullptr;
    const unsigned long count = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || count > 1000000)
        return std::nullopt;
    return static_cast<std::uint32_t>(count) * scale;
}

std::optional<std::uint32_t> DisplayModeValue(std::string_view keyword)
{
    for (const auto& row : kDisplayModes)
        if (row.keyword.size() == keyword.size() &&
            ::strncasecmp(row.keyword.data(), keyword.data(), keyword.size()) == 0)
            return row.value;
    return std::nullopt;
}

std::string_view DisplayModeKeyword(std::uint32_t value)
{
    for (const auto& row : kDisplayModes)
        if (row.value == value)
            return row.keyword;
    return "NUMERIC";
}

std::string JoinFlags(const std::vector<std::uint8_t>& flags)
{
    std::string out;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(flags[i]);
    }
    return out;
}

std::string FormatRateText(std::uint32_t ms)
{
    return ms <= 1000 ? std::to_string(ms) + "MS" : std::to_string(ms / 1000) + "S";
}

std::optional<std::uint32_t> ParseRateText(std::string_view text)
{
    const std::string s(text);
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !(value >= 0 && value <= 1e7)) // not a number fails both
        return std::nullopt;
    std::string unit(end);
    for (char& c : unit)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool ms = unit.find("ms") != std::string::npos;
    // The interval is kept in 32-bit milliseconds: a longer one (beyond 4294967 s) is refused rather than
    // wrapped into another interval.
    const double rounded = (ms ? value : value * 1000.0) + 0.5;
    if (rounded >= 4294967296.0)
        return std::nullopt;
    return static_cast<std::uint32_t>(rounded);
}

double WanderingLoad(std::uint32_t update)
{
    const double t = 2.0 * std::numbers::pi * update;
    return 1.0 + 0.015 * std::sin(t / 40.0) + 0.004 * std::sin(t / 7.0 + 1.0);
}

std::uint32_t MeasurementModeCode(std::uint32_t intervalMs, std::uint32_t displayMode)
{
    if (displayMode > 12)
        return 2;
    switch (displayMode) {
    case 3:
        return 130;
    case 4:
        return 134;
    case 5:
        return 133;
    case 12:
        return 131;
    case 11:
        return intervalMs == 200 ? 129 : 128;
    default:
        break;
    }
    switch (intervalMs) {
    case 10:
        return 9;
    case 50:
        return 0;
    case 100:
        return 1;
    case 500:
        return 3;
    case 1000:
        return 4;
    case 2000:
        return 5;
    case 5000:
        return 6;
    case 10000:
        return 7;
    case 20000:
        return 8;
    default:
        return 2;
    }
}

AnalyserInstrument::AnalyserInstrument(AnalyserOptions options, FaultPlan& faults)
    : m_options(std::move(options)), m_encoder(m_options.blocks),
      m_cycle(static_cast<int>(m_options.blocks.elements)),
      m_flicker(m_options.flickerInitUpdates, m_options.flickerPeriodUpdates, m_options.flickerProfile),
      m_modeCode(m_options.modeCode), m_scenarioClock(m_options.timeScale)
{
    buildTable(faults);
}

std::string AnalyserInstrument::frame(const Reply& reply) const
{
    // Replies end with a line feed: the suite's TCP link takes a reply as complete at a final LF or NUL.
    if (reply.kind == Reply::Kind::Block)
        return EncodeHexBlock(reply.block) + "\n";
    return reply.text + "\n";
}

std::optional<double> CardMinimumRange(std::string_view rating)
{
    struct Card {
        const char* rating;
        double minimum;
    };
    static constexpr Card kCards[] = {{"2A", 0.003}, {"5A", 0.01}, {"30A", 0.3}, {"50A", 1.0}};
    for (const Card& card : kCards)
        if (rating == card.rating)
            return card.minimum;
    return std::nullopt;
}

std::string AnalyserInstrument::cardRating(int card) const
{
    const auto index = static_cast<size_t>(card - 1);
    return index < m_options.cards.size() ? m_options.cards[index] : std::string("5A");
}

WaveTrigger AnalyserInstrument::waveTrigger() const
{
    WaveTrigger trigger;
    const auto setting = [this](const char* pattern, const char* initial) {
        const auto it = m_triggerSettings.find(pattern);
        return it == m_triggerSettings.end() ? std::string(initial) : it->second;
    };
    const std::string source = setting(":DISPlay:WAVE:TRIGger:SOURce", "U1");
    // U1 .. I7; EXT and NONE have no signal here.
    if (source.size() == 2 && (source[0] == 'U' || source[0] == 'I') && source[1] >= '1' && source[1] <= '7')
        trigger.source = 2 * (source[1] - '1') + (source[0] == 'I' ? 1 : 0);
    else
        trigger.source = -1;
    const std::string slope = setting(":DISPlay:WAVE:TRIGger:SLOPe", "RISE");
    trigger.slope = slope.rfind("FALL", 0) == 0 ? 1 : slope.rfind("BOTH", 0) == 0 ? 2 : 0;
    const std::string level = setting(":DISPlay:WAVE:TRIGger:LEVel", "0");
    char* end = nullptr;
    const double value = std::strtod(level.c_str(), &end);
    trigger.level = end != level.c_str() && std::isfinite(value) ? value : 0;
    return trigger;
}

std::string AnalyserInstrument::cardText(int card) const
{
    // Slots 1 to c hold the power cards, the slot behind them the motor card when there is one.
    const int elements = static_cast<int>(m_encoder.settings().elements);
    if (card >= 1 && card <= elements)
        return "POW00-" + cardRating(card);
    if (card == elements + 1 && m_encoder.settings().extraTrace)
        return "MOTer";
    return "----";
}

void AnalyserInstrument::recomputeModeCode()
{
    const std::uint32_t display = DisplayModeValue(*m_table.settingValue(":DISPlay:MODE")).value_or(0);
    const std::uint32_t rate = ParseRateText(*m_table.settingValue(":RATE")).value_or(100);
    m_modeCode = MeasurementModeCode(rate, display);
    // The FFT display's updates carry 10000 lines of a 20000-point transform (kind 128) or 100000 lines
    // of a 200000-point one (kind 129).
    if (display == 11)
        m_modeCode = m_fftPoints == 200000 ? 129 : 128;
}

std::string AnalyserInstrument::flickerSetting(const std::string& pattern, const std::vector<int>& suffixes,
                                               const std::string& fallback) const
{
    const auto it = m_flickerSettings.find({pattern, suffixes});
    return it == m_flickerSettings.end() ? fallback : it->second;
}

std::uint32_t AnalyserInstrument::intervalMs() const
{
    return ParseRateText(*m_table.settingValue(":RATE")).value_or(100);
}

void AnalyserInstrument::beginUpdate()
{
    const std::uint32_t update = m_updates++;
    const double t = m_scenarioClock.Seconds(m_clockMs, ScenarioClock::WallClock::now());
    const std::uint32_t frames = m_scenarioClock.Frames(m_blocksServed);
    m_clockMs += intervalMs();
    const std::uint32_t elements = m_encoder.settings().elements;
    m_flicker.beginUpdate(elements);
    if (!m_options.scenario && m_currents.empty() && m_bursts.empty()) {
        if (m_options.wander)
            m_encoder.setLoad(WanderingLoad(update));
        return;
    }
    // A segment that names an order's current takes it back from an earlier :SIMulator:HARMonic:CURRent.
    std::size_t begun = 0;
    if (m_options.scenario) {
        const auto& segments = m_options.scenario->segments();
        m_segmentsBegun.resize(segments.size(), false);
        for (std::size_t k = 0; k < segments.size(); ++k) {
            const bool now = segments[k].frame ? *segments[k].frame <= frames : segments[k].t <= t;
            if (now && !m_segmentsBegun[k])
                for (const auto& [order, amps] : segments[k].harm)
                    for (std::uint32_t e = 0; e < amps.size() && e < elements; ++e)
                        m_currents.erase({e, order});
            m_segmentsBegun[k] = now;
        }
        begun = m_options.scenario->segmentsBegun(t, frames);
    }
    std::vector<bool> on;
    for (const auto& [key, b] : m_bursts)
        on.push_back(update >= b.first && (update - b.first) % b.every < b.on);
    if (!m_options.wander && begun == m_builtSegments && m_commandsVersion == m_builtVersion &&
        on == m_burstsOn)
        return;
    m_builtSegments = begun;
    m_builtVersion = m_commandsVersion;
    m_burstsOn = on;

    SignalModel model = m_options.scenario
                            ? SignalModel(elements, m_options.scenario->at(t, frames, elements))
                            : SignalModel(elements, m_options.wander ? WanderingLoad(update) : 1.0);
    for (const auto& [key, amps] : m_currents)
        model.setCurrentMagnitude(key.first, key.second, amps);
    std::size_t k = 0;
    for (const auto& [key, b] : m_bursts)
        if (on[k++])
            model.setCurrentMagnitude(key.first, key.second,
                                      std::abs(model.currentAt(key.first, key.second)) * b.factor);
    m_encoder.setModel(std::move(model));
}

double AnalyserInstrument::queryNumber(const std::string& query, double fallback)
{
    const std::optional<CommandTable::Match> match = m_table.dispatch(ParseCommand(query));
    if (!match || match->reply.kind != Reply::Kind::Text)
        return fallback;
    char* end = nullptr;
    const double v = std::strtod(match->reply.text.c_str(), &end);
    return end != match->reply.text.c_str() && std::isfinite(v) ? v : fallback;
}

void AnalyserInstrument::reportSettings()
{
    const std::uint32_t elements = m_encoder.settings().elements;
    std::vector<double> voltage, current;
    IntegrationContent integration;
    for (std::uint32_t e = 1; e <= elements; ++e) {
        const std::string n = std::to_string(e);
        voltage.push_back(queryNumber(":INPut:VOLTage:RANGe:ELEMent" + n + "?", BlockEncoder::kVoltageRange));
        // The range query answers for the input the element measures on; a sensor's range counts through
        // its ratio.
        double amps = queryNumber(":INPut:CURRent:RANGe:ELEMent" + n + "?", BlockEncoder::kCurrentRange);
        const std::optional<CommandTable::Match> sensor =
            m_table.dispatch(ParseCommand(":INPut:CURRent:EXTSensor:ELEMent" + n + "?"));
        if (sensor && sensor->reply.text == "1")
            amps *= queryNumber(":INPut:CURRent:SRATio:ELEMent" + n + "?", 1.0);
        current.push_back(amps);
        integration.elements.push_back(m_integration->values(static_cast<int>(e)));
    }
    // The section carries one time: the whole instrument's, the longest any element has run.
    double seconds = 0;
    for (std::uint32_t e = 1; e <= elements; ++e)
        seconds = std::max(seconds, m_integration->seconds(static_cast<int>(e)));
    integration.seconds = static_cast<std::uint64_t>(seconds);
    m_encoder.setRanges(std::move(voltage), std::move(current));
    m_encoder.setIntegration(std::move(integration));
}

namespace {

// "<a>,<b>,..." as numbers; nullopt when a piece is not a number or the count differs.
std::optional<std::vector<double>> NumberList(const std::string& args, std::size_t count)
{
    std::vector<double> out;
    std::size_t at = 0;
    while (at <= args.size()) {
        const std::size_t comma = std::min(args.find(',', at), args.size());
        std::string piece = args.substr(at, comma - at);
        const std::size_t first = piece.find_first_not_of(' ');
        const std::size_t last = piece.find_last_not_of(' ');
        piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
        char* end = nullptr;
        const double v = std::strtod(piece.c_str(), &end);
        if (piece.empty() || *end != '\0' || !std::isfinite(v))
            return std::nullopt;
        out.push_back(v);
        at = comma + 1;
    }
    if (out.size() != count)
        return std::nullopt;
    return out;
}

bool WholeIn(double v, double low, double high)
{
    return v == std::floor(v) && v >= low && v <= high;
}

// The readings :SIMulator:INVAlid names: the processed block's normal and power fields.
struct InvalidReading {
    const char* name;
    bool power;
    int field;
};
constexpr InvalidReading kInvalidReadings[] = {
    {"u_freq", false, layout::u_freq},   {"i_freq", false, layout::i_freq}, {"u_rms", false, layout::u_rms},
    {"i_rms", false, layout::i_rms},     {"u_mn", false, layout::u_mn},     {"i_mn", false, layout::i_mn},
    {"u_dc", false, layout::u_dc},       {"i_dc", false, layout::i_dc},     {"u_rmn", false, layout::u_rmn},
    {"i_rmn", false, layout::i_rmn},     {"u_pk_p", false, layout::u_pk_p}, {"i_pk_p", false, layout::i_pk_p},
    {"u_pk_n", false, layout::u_pk_n},   {"i_pk_n", false, layout::i_pk_n}, {"u_cf", false, layout::u_cf},
    {"i_cf", false, layout::i_cf},       {"u_ff", false, layout::u_ff},     {"i_ff", false, layout::i_ff},
    {"u_rmc", false, layout::u_rmc},     {"p", false, layout::p},           {"pc", false, layout::pc},
    {"p_pk_p", false, layout::p_pk_p},   {"s", true, layout::pw_s},         {"q", true, layout::pw_q},
    {"lambda", true, layout::pw_lambda}, {"phi", true, layout::pw_phi}};

// The reading a name stands for, in any case and with spaces around it.
std::optional<InvalidReading> FindInvalidReading(std::string name)
{
    const std::size_t first = name.find_first_not_of(' ');
    const std::size_t last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    for (char& ch : name)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const InvalidReading& reading : kInvalidReadings)
        if (name == reading.name)
            return reading;
    return std::nullopt;
}

} // namespace

void AnalyserInstrument::buildTable(FaultPlan& faults)
{
    CommandTable& t = m_table;
    const BlockSettings& blocks = m_encoder.settings();

    t.add("*CLS", "cls", [](const Request&) { return Reply::none(); });
    t.add("*IDN?", "idn", [this](const Request&) {
        return Reply::withText("Tarvel," + m_options.model + ",SIM" +
                               std::to_string(m_encoder.settings().elements) + "00001,V1.00");
    });
    t.add(":SYSTem:CHANnel:COUNt?", "channel.count",
          [n = blocks.elements](const Request&) { return Reply::withText(std::to_string(n)); });
    t.add(":SYSTem:CHANnel:GROUpcount?", "channel.groups",
          [n = blocks.groups](const Request&) { return Reply::withText(std::to_string(n)); });
    t.add(":SYSTem:CHANnel:ALL?", "channel.all",
          [flags = JoinFlags(blocks.channelEnable)](const Request&) { return Reply::withText(flags); });
    t.add(":SYSTem:VERSion:CARD#?", "card",
          [this](const Request& r) { return Reply::withText(cardText(r.suffixes[0])); });

    t.add(":SYSTem:QWDAta:HDR?", "hdr", [this](const Request&) {
        // The header opens an update: the signal moves before it, so the update's three blocks agree with
        // one another.
        // The integration counts the stretch up to now at the values it ran with.
        m_integration->advanceAll();
        beginUpdate();
        reportSettings();
        return Reply::withBlock(m_encoder.header(m_modeCode));
    });
    t.add(":SYSTem:QWDAta:SAMPle?", "sample", [this](const Request&) {
        return Reply::withBlock(m_encoder.samples(m_sequence++, waveTrigger()));
    });
    t.add(":SYSTem:QWDAta:EX?", "ex", [this](const Request&) {
        ++m_blocksServed;
        if (!m_flickerRan)
            return Reply::withBlock(m_encoder.extended(m_modeCode, m_cycle.content()));
        // The elements the flicker measurement leaves out report nothing.
        std::vector<FlickerElementContent> flicker = m_flicker.content();
        for (std::size_t e = 0; e < flicker.size(); ++e) {
            if (flickerSetting(":FLICker:ELEMent#", {static_cast<int>(e) + 1}, "OFF") != "ON")
                flicker[e] = FlickerElementContent{};
        }
        return Reply::withBlock(m_encoder.extended(m_modeCode, m_cycle.content(), &flicker));
    });
    t.add(":SYSTem:QWDAta:EX:CLS", "ex.cls", [](const Request&) { return Reply::none(); });

    std::uint32_t display = 0, rate = 100;
    InitialDisplay(m_options.modeCode, display, rate);
    const bool scenarioRate = m_options.scenario && m_options.scenario->rateMs();
    if (scenarioRate)
        rate = *m_options.scenario->rateMs();
    t.addSetting(
        ":DISPlay:MODE", "display.mode", std::string(DisplayModeKeyword(display)),
        [](std::string_view arg) -> std::optional<std::string> {
            if (auto v = DisplayModeValue(arg))
                return std::string(DisplayModeKeyword(*v));
            return std::nullopt;
        },
        [this](const std::string&, const std::vector<int>&) { recomputeModeCode(); });
    t.addSetting(
        ":RATE", "rate", FormatRateText(rate),
        [](std::string_view arg) -> std::optional<std::string> {
            if (auto ms = ParseRateText(arg); ms && *ms > 0)
                return FormatRateText(*ms);
            return std::nullopt;
        },
        [this](const std::string&, const std::vector<int>&) {
            recomputeModeCode();
            // Every start of a grid-code test sets the rate: the scenario starts again from its zero.
            m_scenarioClock.Zero(m_clockMs, m_blocksServed, ScenarioClock::WallClock::now());
        });
    // A scenario's own rate: the measurement mode follows it as after a :RATE.
    if (scenarioRate)
        recomputeModeCode();

    // The simulator's own: set or read the measurement-mode code directly.
    t.add(":SIMulator:MEASmode", "sim.measmode", [this](const Request& r) {
        char* end = nullptr;
        const unsigned long code = std::strtoul(r.command.args.c_str(), &end, 10);
        if (end != r.command.args.c_str() && *end == '\0' && code <= 255)
            m_modeCode = static_cast<std::uint32_t>(code);
        return Reply::none();
    });
    // The simulator's own: one harmonic current of an element (amperes), and a burst on it (factor times
    // its current for `on` updates of every `every`, from the next update; on 0 ends it). A bad argument
    // is refused and changes nothing.
    t.add(":SIMulator:HARMonic:CURRent", "sim.harmonic", [this](const Request& r) {
        const auto v = NumberList(r.command.args, 3);
        const double elements = m_encoder.settings().elements;
        if (v && WholeIn((*v)[0], 1, elements) && WholeIn((*v)[1], 2, BlockEncoder::kOrderCount - 1) &&
            (*v)[2] >= 0) {
            m_currents[{static_cast<std::uint32_t>((*v)[0]) - 1, static_cast<int>((*v)[1])}] = (*v)[2];
            ++m_commandsVersion;
        } else {
            std::fprintf(stderr, "qwsim: refused :SIMulator:HARMonic:CURRent %s\n", r.command.args.c_str());
        }
        return Reply::none();
    });
    t.add(":SIMulator:HARMonic:BURSt", "sim.burst", [this](const Request& r) {
        const auto v = NumberList(r.command.args, 5);
        const double elements = m_encoder.settings().elements;
        if (v && WholeIn((*v)[0], 1, elements) && WholeIn((*v)[1], 2, BlockEncoder::kOrderCount - 1) &&
            (*v)[2] >= 0 && WholeIn((*v)[3], 0, 1e9) && WholeIn((*v)[4], 1, 1e9)) {
            const Key key{static_cast<std::uint32_t>((*v)[0]) - 1, static_cast<int>((*v)[1])};
            if ((*v)[3] == 0)
                m_bursts.erase(key);
            else
                m_bursts[key] = Burst{(*v)[2], static_cast<std::uint32_t>((*v)[3]),
                                      static_cast<std::uint32_t>((*v)[4]), m_updates};
            ++m_commandsVersion;
        } else {
            std::fprintf(stderr, "qwsim: refused :SIMulator:HARMonic:BURSt %s\n", r.command.args.c_str());
        }
        return Reply::none();
    });
    // The simulator's own: element e sends the instrument's invalid-value code in one reading of the
    // processed block, from the next update until cleared (a reading the instrument cannot give). The
    // readings are named as the block's fields: the normal section's, then s, q, lambda, phi.
    t.add(":SIMulator:INVAlid", "sim.invalid", [this](const Request& r) {
        const std::string& args = r.command.args;
        const std::size_t comma = args.find(',');
        const auto element = NumberList(args.substr(0, std::min(comma, args.size())), 1);
        const std::optional<InvalidReading> reading =
            comma == std::string::npos ? std::nullopt : FindInvalidReading(args.substr(comma + 1));
        if (element && WholeIn((*element)[0], 1, m_encoder.settings().elements) && reading) {
            BlockEncoder::InvalidReadings invalid = m_encoder.invalid();
            const std::pair<std::uint32_t, int> key{static_cast<std::uint32_t>((*element)[0]) - 1,
                                                    reading->field};
            (reading->power ? invalid.power : invalid.normal).insert(key);
            m_encoder.setInvalid(std::move(invalid));
        } else {
            std::fprintf(stderr, "qwsim: refused :SIMulator:INVAlid %s\n", args.c_str());
        }
        return Reply::none();
    });
    t.add(":SIMulator:INVAlid?", "sim.invalid", [this](const Request&) {
        std::string text;
        const BlockEncoder::InvalidReadings& invalid = m_encoder.invalid();
        for (const InvalidReading& reading : kInvalidReadings) {
            for (std::uint32_t e = 0; e < m_encoder.settings().elements; ++e) {
                const auto& set = reading.power ? invalid.power : invalid.normal;
                if (set.contains({e, reading.field}))
                    text += (text.empty() ? "" : ";") + std::to_string(e + 1) + "," + reading.name;
            }
        }
        return Reply::withText(text.empty() ? "NONE" : text);
    });
    t.add(":SIMulator:INVAlid:CLEar", "sim.invalid", [this](const Request&) {
        m_encoder.setInvalid({});
        return Reply::none();
    });
    // The flicker measurement (ahead of the settings table's fixed answers): its state machine runs on
    // the update clock with the count, interval, Plt count and measurement the settings hold.
    auto flickerNumber = [this](const char* pattern, std::uint32_t fallback) {
        const std::string v = flickerSetting(pattern, {}, "");
        const long n = v.empty() ? -1 : std::strtol(v.c_str(), nullptr, 10);
        return n >= 0 && n <= 1000000 ? static_cast<std::uint32_t>(n) : fallback;
    };
    auto flickerSeconds = [this] {
        const std::string v = flickerSetting(":FLICker:INTerval", {}, "10,0");
        unsigned minutes = 1, seconds = 0;
        if (std::sscanf(v.c_str(), "%u,%u", &minutes, &seconds) < 1)
            return 60u;
        return minutes * 60 + seconds;
    };
    auto dmaxMeasurement = [this] {
        const std::string v = flickerSetting(":FLICker:MEASurement", {}, "FLICKER");
        return v.size() >= 4 && (v[0] == 'D' || v[0] == 'd');
    };
    t.add(":FLICker:STARt", "flicker.start", [=, this](const Request&) {
        m_flickerRan = true;
        m_flicker.start(dmaxMeasurement(), flickerNumber(":FLICker:COUNt", 12),
                        flickerNumber(":FLICker:PLT:NVALue", 12), flickerSeconds());
        return Reply::none();
    });
    t.add(":FLICker:INITialize", "flicker.initialize", [=, this](const Request&) {
        m_flickerRan = true;
        m_flicker.initialize(flickerNumber(":FLICker:COUNt", 12), flickerNumber(":FLICker:PLT:NVALue", 12),
                             flickerSeconds());
        return Reply::none();
    });
    t.add(":FLICker:RESet", "flicker.reset", [this](const Request&) {
        m_flicker.reset();
        return Reply::none();
    });
    t.add(":FLICker:STATe?", "flicker.state",
          [this](const Request&) { return Reply::withText(m_flicker.stateKeyword()); });
    t.add(":FLICker:CURRent:COUNt?", "flicker.progress",
          [this](const Request&) { return Reply::withText(std::to_string(m_flicker.currentCount())); });
    t.add(":NUMeric:FLICker:COUNt?", "flicker.progress",
          [this](const Request&) { return Reply::withText(std::to_string(m_flicker.completed())); });
    for (const char* period : {":FLICker:CURRent:PERiod?", ":NUMeric:FLICker:PERiod?"})
        t.add(period, "flicker.progress",
              [this](const Request&) { return Reply::withText(std::to_string(m_flicker.periodTime())); });
    t.add(":SIMulator:MEASmode?", "sim.measmode",
          [this](const Request&) { return Reply::withText(std::to_string(m_modeCode)); });
    // The smallest current range is the card's (ahead of the settings table's fixed answer).
    t.add(":INPut:CURRent:MINirange:ELEMent#?", "minirange", [this](const Request& r) {
        char text[32];
        std::snprintf(text, sizeof text, "%E", CardMinimumRange(cardRating(r.suffixes[0])).value_or(0.01));
        return Reply::withText(text);
    });
    // The integration gains each element's values per second: the fixed run's values spread over its time.
    m_integration = AddIntegrationCommands(
        t, static_cast<int>(blocks.elements),
        [this](int element) {
            IntegrationFields rate =
                m_encoder.measurements().element(static_cast<std::uint32_t>(element - 1)).integration;
            for (std::size_t k = 0; k < layout::p_max; ++k)
                rate[k] /= Measurements::kIntegrationSeconds;
            return rate;
        },
        UpdateClock());
    AddCycleCommands(t, m_cycle);
    AddSettingCommands(
        t, static_cast<int>(blocks.elements),
        [this](const std::string& pattern, const std::vector<int>& suffixes, const std::string& v) {
            // The harmonic measurement's order range: the by-order arrays of the updates hold the orders 0
            // up to its highest.
            if (pattern == ":HARMonics#:ORDer" && suffixes == std::vector<int>{0})
                if (auto highest = HighestOrder(v))
                    m_encoder.setOrderCount(*highest + 1);
            // The flicker measurement reads its settings when it starts and for every update.
            if (pattern.rfind(":FLICker:", 0) == 0)
                m_flickerSettings[{pattern, suffixes}] = v;
            // The waveform trigger marks the trigger event of every sample block.
            if (pattern.rfind(":DISPlay:WAVE:TRIGger:", 0) == 0)
                m_triggerSettings[pattern] = v;
            if (pattern == ":DISPlay:FFT:POINt") {
                m_fftPoints = FftPointCount(v).value_or(m_fftPoints);
                recomputeModeCode();
            }
        });
    // An instrument started in the 100000-line FFT mode computes 200000 points.
    if (m_modeCode == 129)
        t.dispatch(ParseCommand(":DISPlay:FFT:POINt 200000"));
    m_history.addCommands(t);
    AddControlCommands(t, faults);
}

IntegrationClock AnalyserInstrument::UpdateClock()
{
    if (!m_options.scenario || !m_options.scenario->integratesOnUpdates())
        return {};
    // The start of the next update: the header of each update counts the stretch before it at the
    // values that update showed, and a start or stop takes effect from the next update on.
    return [this] { return static_cast<double>(m_clockMs) / 1000.0; };
}

void AnalyserInstrument::received(const Command& command)
{
    m_history.record(command);
}

} // namespace sim::analyser
