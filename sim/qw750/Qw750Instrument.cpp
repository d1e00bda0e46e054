#include "sim/qw750/Qw750Instrument.h"

#include "sim/qw750/ReportBlocks.h"

#include "sim/HexBlock.h"
#include "sim/Session.h"
#include "sim/analyser/Integration.h"
#include "sim/analyser/SettingCommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <strings.h>

namespace sim::qw750 {

namespace {

// The display mode (IECHARM) whose frames carry the IEC harmonic section.
constexpr std::uint32_t kIecHarmonicMode = 12;
// The update interval of the ride-through test, whose updates carry 10 ms of waveform each.
constexpr std::uint32_t kRideThroughMs = 20;
// The storage modes of IEC harmonic and of cycle recordings.
constexpr std::uint8_t kIecStorageMode = 3;
constexpr std::uint8_t kCycleStorageMode = 4;
constexpr std::uint8_t kFftStorageMode = 1;
constexpr std::uint8_t kFlickerStorageMode = 5;

// Elements a wiring keyword spans; 0 for an unknown keyword.
std::uint32_t WiringSpan(std::string_view keyword)
{
    constexpr std::pair<std::string_view, std::uint32_t> kSpans[] = {
        {"1P2W", 1}, {"1P3W", 2}, {"3P3W", 2}, {"3P4W", 3}, {"3V3A", 3}};
    for (const auto& [word, span] : kSpans)
        if (word.size() == keyword.size() && ::strncasecmp(word.data(), keyword.data(), word.size()) == 0)
            return span;
    return 0;
}

// The wiring the instrument starts with: three-phase four-wire systems from the first element, the
// elements left over single.
std::string InitialWiring(std::uint32_t elements)
{
    std::string wiring;
    std::uint32_t e = 0;
    for (; e + 3 <= elements && e < 6; e += 3)
        wiring += wiring.empty() ? "3P4W" : ",3P4W";
    for (; e < elements; ++e)
        wiring += wiring.empty() ? "1P2W" : ",1P2W";
    return wiring;
}

bool SameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<long> WholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The line filter as the instrument keeps it: OFF, 300KHZ, 1MHZ, or a frequency of 100 Hz to 100 kHz
// in hertz ("2500"). The fixed filters of 100 Hz to 100 kHz are such frequencies; a typed one is
// "<hertz>Hz".
std::optional<std::string> LineFilterValue(std::string_view arg)
{
    constexpr std::pair<std::string_view, std::string_view> kFixed[] = {
        {"OFF", "OFF"},     {"100Hz", "100"},     {"1kHz", "1000"},     {"10kHz", "10000"},
        {"50kHz", "50000"}, {"100kHz", "100000"}, {"300kHz", "300KHZ"}, {"1MHz", "1MHZ"}};
    for (const auto& [keyword, value] : kFixed)
        if (SameWord(arg, keyword))
            return std::string(value);
    if (arg.size() > 2 && SameWord(arg.substr(arg.size() - 2), "Hz"))
        if (auto hertz = WholeNumber(arg.substr(0, arg.size() - 2));
            hertz && *hertz >= 100 && *hertz <= 100000)
            return std::to_string(*hertz);
    return std::nullopt;
}

// The query's answer: the frequencies in kilohertz with the unit ("2.5KHZ", "0.1KHZ", "10KHZ").
std::string LineFilterAnswer(const std::string& value)
{
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
        return value; // a fixed filter's keyword (300KHZ, 1MHZ start with digits too)
    char text[32];
    std::snprintf(text, sizeof text, "%gKHZ", std::strtod(value.c_str(), nullptr) / 1000.0);
    return text;
}

// Harmonic orders: the lowest order 0 or 1, the highest 1 to 500.
std::optional<std::string> OrderValue(std::string_view arg)
{
    const std::size_t comma = arg.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto lowest = WholeNumber(arg.substr(0, comma));
    const auto highest = WholeNumber(arg.substr(comma + 1));
    if (!lowest || !highest || *lowest > 1 || *highest < 1 || *highest > 500)
        return std::nullopt;
    return std::to_string(*lowest) + "," + std::to_string(*highest);
}

// A factor or ratio above 0, kept in the settings table's exponent form.
std::optional<std::string> PositiveValue(std::string_view arg)
{
    const std::string text(arg);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0' || !(v > 0) || v > 1e9)
        return std::nullopt;
    char out[32];
    std::snprintf(out, sizeof out, "%.6E", v);
    return std::string(out);
}

} // namespace

bool IsQw750Model(const std::string& model)
{
    return model == "QW750" || model == "QW780";
}

Qw750Instrument::Qw750Instrument(analyser::AnalyserOptions options, FaultPlan& faults)
    : m_options(std::move(options)), m_encoder(m_options.blocks.elements)
{
    buildTable(faults);
    if (m_options.updateMs)
        m_table.setSettingValue(":RATE", analyser::FormatRateText(m_options.updateMs));
}

std::string Qw750Instrument::frame(const Reply& reply) const
{
    if (reply.kind != Reply::Kind::Block)
        return reply.text + "\n";
    std::string text = EncodeHexBlock(reply.block) + "\n";
    if (m_frameStart != std::chrono::steady_clock::time_point{}) {
        m_sendTime += std::chrono::steady_clock::now() - m_frameStart;
        ++m_frames;
        m_frameStart = {};
    }
    return text;
}

void Qw750Instrument::received(const Command& command)
{
    // Bounded, so that a long poll does not grow the simulator without end.
    if (m_history.size() < 100000)
        m_history.push_back(command.header);
}

std::string Qw750Instrument::cardText(int card) const
{
    // Slots 1 to c hold the power cards (50 A inputs), the slot behind them the motor card when there is
    // one. The slot of an element whose channel flag is 0 is empty, as its frames carry no such element.
    const int elements = static_cast<int>(m_options.blocks.elements);
    if (card >= 1 && card <= elements) {
        const auto& installed = m_options.blocks.channelEnable;
        const auto slot = static_cast<std::size_t>(card - 1);
        if (slot < installed.size() && !installed[slot])
            return "----";
        const auto& cards = m_options.cards;
        return "POW01-" + (slot < cards.size() ? cards[slot] : std::string("50A"));
    }
    if (card == elements + 1 && m_options.blocks.extraTrace)
        return "MOTer";
    return "----";
}

void Qw750Instrument::addCheckedSettings(CommandTable& t)
{
    const int elements = static_cast<int>(m_options.blocks.elements);
    // One setting per element, its ALL form writing every element's, and an element the instrument does
    // not have is no setting of it (the query gets no answer).
    auto perElement = [&t, elements](const std::string& base, const std::string& initial,
                                     CommandTable::Normaliser check,
                                     std::function<std::string(const std::string&)> answer = {}) {
        const std::string pattern = base + ":ELEMent#";
        t.addSetting(pattern + "!", "setting", initial, check); // the store, under a name nobody sends
        t.add(pattern, "setting", [&t, pattern, check, elements](const Request& r) {
            const int e = r.suffixes[0];
            if (e >= 1 && e <= elements)
                if (auto v = check(r.command.args))
                    t.setSettingValue(pattern + "!", *v, {e});
            return Reply::none();
        });
        t.add(pattern + "?", "setting", [&t, pattern, elements, answer](const Request& r) {
            const int e = r.suffixes[0];
            if (e < 1 || e > elements)
                return Reply::none();
            const std::string v = t.settingValue(pattern + "!", {e}).value_or("");
            return Reply::withText(answer ? answer(v) : v);
        });
        t.add(base + ":ALL", "setting", [&t, pattern, check, elements](const Request& r) {
            if (auto v = check(r.command.args))
                for (int e = 1; e <= elements; ++e)
                    t.setSettingValue(pattern + "!", *v, {e});
            return Reply::none();
        });
    };
    for (const char* signal : {"VOLTage", "CURRent"}) {
        const std::string line = std::string(":INPut:FILTer:") + signal + ":LINE";
        perElement(line, "OFF", LineFilterValue, LineFilterAnswer);
        // The digital line filter is the line filter with a typed frequency: its setting takes the
        // frequency in hertz (whole, 100 Hz to 100 kHz) and its query answers it in hertz, 0 while the line
        // filter is a fixed one. One store with the line filter, so both views agree.
        const std::string store = line + ":ELEMent#!";
        const std::string digital = std::string(":INPut:FILTer:") + signal + ":DIGital:ELEMent#";
        t.add(digital, "setting", [&t, store, elements](const Request& r) {
            const int e = r.suffixes[0];
            char* end = nullptr;
            const double hz = std::strtod(r.command.args.c_str(), &end);
            if (e >= 1 && e <= elements && end != r.command.args.c_str() && *end == '\0' && hz >= 100 &&
                hz <= 100000 && hz == static_cast<double>(static_cast<long>(hz)))
                t.setSettingValue(store, std::to_string(static_cast<long>(hz)), {e});
            return Reply::none();
        });
        t.add(digital + "?", "setting", [&t, store, elements](const Request& r) {
            const int e = r.suffixes[0];
            if (e < 1 || e > elements)
                return Reply::none();
            const std::string v = t.settingValue(store, {e}).value_or("");
            const double hz =
                !v.empty() && v[0] >= '0' && v[0] <= '9' ? std::strtod(v.c_str(), nullptr) : 0.0;
            char text[32];
            std::snprintf(text, sizeof text, "%.6E", hz);
            return Reply::withText(text);
        });
    }
    for (const char* kind : {":INPut:SCALing:PT", ":INPut:SCALing:CT", ":INPut:CURRent:SRATio"})
        perElement(kind, "1.000000E+00", PositiveValue);
    perElement(":HARMonics:CONFigure", "1", [](std::string_view arg) -> std::optional<std::string> {
        if (arg == "1" || arg == "2")
            return std::string(arg);
        return std::nullopt;
    });
    // The range configurations: the ranges an element's range key steps through, set as range keywords
    // joined by ',' (or ALL) and answered as numbers joined by ';', ALL as the element's whole list (the
    // current list by the element's card).
    struct RangeConfig {
        std::string list;
        std::vector<double> all;
    };
    const std::vector<double> volts = {1.5, 3, 6, 10, 15, 30, 60, 100, 150, 300, 600, 1000};
    const std::vector<double> sensor = {0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};
    for (const char* list :
         {":INPut:VOLTage:CONFig", ":INPut:CURRent:CONFig", ":INPut:CURRent:EXTSensor:CONFig"}) {
        auto lists = std::make_shared<std::vector<std::string>>(static_cast<std::size_t>(elements), "ALL");
        const std::string which(list);
        auto whole = [this, which, volts, sensor](int e) {
            if (which == ":INPut:VOLTage:CONFig")
                return volts;
            if (which == ":INPut:CURRent:EXTSensor:CONFig")
                return sensor;
            const auto& cards = m_options.cards;
            const std::size_t slot = static_cast<std::size_t>(e - 1);
            const std::string card = slot < cards.size() ? cards[slot] : std::string("50A");
            return card == "50A" ? std::vector<double>{1, 2, 5, 10, 20, 50}
                                 : std::vector<double>{0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5};
        };
        t.add(which + ":ELEMent#", "setting", [lists, elements](const Request& r) {
            const int e = r.suffixes[0];
            if (e < 1 || e > elements)
                return Reply::none();
            const std::string& a = r.command.args;
            if (::strcasecmp(a.c_str(), "ALL") == 0) {
                (*lists)[static_cast<std::size_t>(e - 1)] = "ALL";
                return Reply::none();
            }
            std::string out;
            std::size_t start = 0;
            while (start <= a.size()) {
                const std::size_t comma = std::min(a.find(',', start), a.size());
                std::string field = a.substr(start, comma - start);
                double scale = 1;
                std::string upper = field;
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (upper.size() > 2 && (upper.ends_with("MV") || upper.ends_with("MA"))) {
                    scale = 1e-3;
                    field.resize(field.size() - 2);
                } else if (upper.size() > 1 && (upper.ends_with("V") || upper.ends_with("A"))) {
                    field.resize(field.size() - 1);
                } else {
                    return Reply::none(); // refused: the list stays
                }
                char* end = nullptr;
                const double v = std::strtod(field.c_str(), &end);
                if (field.empty() || *end != '\0' || !(v > 0))
                    return Reply::none();
                char text[32];
                std::snprintf(text, sizeof text, "%.6E", v * scale);
                out += (out.empty() ? "" : ";") + std::string(text);
                start = comma + 1;
            }
            (*lists)[static_cast<std::size_t>(e - 1)] = out;
            return Reply::none();
        });
        t.add(which + ":ELEMent#?", "setting", [lists, elements, whole](const Request& r) {
            const int e = r.suffixes[0];
            if (e < 1 || e > elements)
                return Reply::none();
            const std::string& v = (*lists)[static_cast<std::size_t>(e - 1)];
            if (v != "ALL")
                return Reply::withText(v);
            std::string out;
            for (double range : whole(e)) {
                char text[32];
                std::snprintf(text, sizeof text, "%.6E", range);
                out += (out.empty() ? "" : ";") + std::string(text);
            }
            return Reply::withText(out);
        });
    }
    // The common scaling switch sets the PT and CT switches of every element; its query answers what it
    // was set to last.
    auto scalingAll = std::make_shared<std::string>("0");
    t.add(":INPut:SCALing:STATe:ALL", "setting", [&t, scalingAll, elements](const Request& r) {
        const std::string& a = r.command.args;
        const bool on = a == "1" || ::strcasecmp(a.c_str(), "ON") == 0;
        if (!on && a != "0" && ::strcasecmp(a.c_str(), "OFF") != 0)
            return Reply::none();
        *scalingAll = on ? "1" : "0";
        for (int e = 1; e <= elements; ++e)
            for (const char* kind : {"VOLTage", "CURRent"})
                t.dispatch(ParseCommand(":INPut:SCALing:STATe:" + std::string(kind) + ":ELEMent" +
                                        std::to_string(e) + (on ? " ON" : " OFF")));
        return Reply::none();
    });
    t.add(":INPut:SCALing:STATe:ALL?", "setting",
          [scalingAll](const Request&) { return Reply::withText(*scalingAll); });
    t.addSetting(":HARMonics#:ORDer", "setting", "1,50", OrderValue);
    t.addSetting(":HARMonics:NORMal:ORDer", "setting", "1,50", OrderValue);
}

FrameShape Qw750Instrument::shape()
{
    FrameShape s;
    s.elements = m_options.blocks.elements;
    s.installed = m_options.blocks.channelEnable;
    s.motor = m_options.blocks.extraTrace;
    s.samples = m_options.blocks.samples / 2;
    // The frames follow the mode the screen shows (a switch still under way sends the old one's).
    s.iec = m_shownMode == kIecHarmonicMode;
    s.cycle = m_cycleFrames;
    s.fft = m_fftFrames;
    s.flicker = m_flickerFrames;
    if (s.iec) {
        const auto form = m_table.dispatch(ParseCommand(":HARMonics:IEC:FORM:FREQuency?"));
        if (form && ::strncasecmp(form->reply.text.c_str(), "60", 2) == 0)
            s.fundamental = 60.0;
    }
    const auto wiring = m_table.dispatch(ParseCommand(":INPut:WIRing?"));
    std::uint32_t e = 0;
    if (wiring) {
        std::string_view text = wiring->reply.text;
        while (!text.empty() && e < s.elements) {
            const std::size_t comma = text.find(',');
            const std::uint32_t span = WiringSpan(text.substr(0, comma));
            if (span == 0)
                break;
            if (span > 1)
                s.groups.emplace_back(e, e + span - 1);
            e += span;
            text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        }
    }
    return s;
}

void Qw750Instrument::startDip()
{
    if (!m_dipPlan)
        return;
    // The first three-phase group (3P4W or 3V3A span three elements); the first element without one.
    std::uint32_t first = 0;
    for (const auto& [from, to] : shape().groups)
        if (to - from == 2) {
            first = from;
            break;
        }
    m_dip = std::make_unique<DipModel>(*m_dipPlan, first);
    m_dipSequence = m_sequence;
}

std::vector<std::uint8_t> Qw750Instrument::nextFrame(bool windowed)
{
    // A wandering load moves before each update, so that the live values change from one to the next.
    if (m_options.wander)
        m_encoder.setLoad(analyser::WanderingLoad(m_sequence));
    FrameShape s = shape();
    // The ride-through rate: 10 ms of the supply an update, one after the other, whatever the display's
    // time window.
    const std::uint32_t intervalMs = analyser::ParseRateText(query(":RATE?")).value_or(500);
    if (intervalMs == kRideThroughMs) {
        s.frameSeconds = 0.01;
        windowed = false;
    }
    if (m_dip) {
        if (s.frameSeconds == 0)
            s.frameSeconds = s.samples / FrameEncoder::kSampleRate;
        s.dip = m_dip.get();
        s.dipTime = (m_sequence - m_dipSequence) * s.frameSeconds;
    }
    if (!windowed)
        return m_encoder.encode(s, m_sequence++);
    // Live updates show the time window the waveform display set (its start and its length in ms).
    s.windowStart = std::strtod(query(":DISPlay:WAVE:TIME:STARt?").c_str(), nullptr) / 1000.0;
    s.windowLength = std::strtod(query(":DISPlay:WAVE:TIME:END?").c_str(), nullptr) / 1000.0;
    s.interval = analyser::ParseRateText(query(":RATE?")).value_or(500) / 1000.0;
    return m_encoder.encode(s, m_sequence++);
}

std::string Qw750Instrument::query(const std::string& header)
{
    const auto answer = m_table.dispatch(ParseCommand(header));
    std::string text = answer ? answer->reply.text : std::string();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

std::vector<std::uint8_t> Qw750Instrument::deviceInfo(std::uint8_t storageMode)
{
    const FrameShape s = shape();
    DeviceInfoSettings info;
    info.elements = s.elements;
    info.installed = s.installed;
    info.motor = s.motor;
    info.wiring.assign(s.elements, 0);
    for (const auto& [first, last] : s.groups)
        if (first < s.elements)
            info.wiring[first] = last - first == 1 ? 1 : 3;
    for (std::uint32_t e = 1; e <= s.elements; ++e) {
        const std::string element = ":ELEMent" + std::to_string(e) + "?";
        info.voltageRange.push_back(
            static_cast<float>(std::strtod(query(":INPut:VOLTage:RANGe" + element).c_str(), nullptr)));
        info.currentRange.push_back(
            static_cast<float>(std::strtod(query(":INPut:CURRent:RANGe" + element).c_str(), nullptr)));
    }
    if (auto ms = analyser::ParseRateText(query(":RATE?")))
        info.intervalMs = *ms;
    info.storageMode = storageMode;
    if (storageMode == kFftStorageMode) {
        info.fftPoints = report::kFftPoints;
        info.fftRate = report::kFftRate;
    }
    return DeviceInfoBlob(info);
}

void Qw750Instrument::startStorage()
{
    if (m_store)
        return;
    // A ride-through recording's time 0 is its first record.
    startDip();
    if (m_options.storeDir.empty())
        return;
    std::string name = query(":STORe:FILE:NAME?");
    if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos)
        name = "data";
    // The size limit in MiB, or a frame count per file.
    std::uint64_t limit = 50;
    std::uint32_t records = 0;
    const std::string kind = query(":STORe:FILE:LIMit?");
    if (::strncasecmp(kind.c_str(), "FRAM", 4) == 0)
        records = static_cast<std::uint32_t>(
            std::max(1L, std::strtol(query(":STORe:COUNt?").c_str(), nullptr, 10)));
    else
        limit = static_cast<std::uint64_t>(
            std::max(1L, std::strtol(query(":STORe:FILE:SIZE?").c_str(), nullptr, 10)));
    m_store = std::make_unique<RecordWriter>(m_options.storeDir, name, limit << 20, deviceInfo(), records);
    m_storeClock.start(std::chrono::milliseconds(analyser::ParseRateText(query(":RATE?")).value_or(500)));
}

void Qw750Instrument::storeMade(std::uint64_t upTo)
{
    while (m_store && m_storeClock.stored() < upTo) {
        std::string error;
        if (!m_store->add(nextFrame(true), RecordWriter::Time::At(m_storeClock.nextTime()), error)) {
            std::fprintf(stderr, "qwsim: storage stopped: %s\n", error.c_str());
            m_store.reset();
            return;
        }
        m_storeClock.countStored();
    }
}

void Qw750Instrument::idle()
{
    // The update being made now is left to a data query that may come for it.
    const std::uint64_t made = m_storeClock.made(std::chrono::steady_clock::now());
    if (m_store && made > 0)
        storeMade(made - 1);
}

void Qw750Instrument::stopStorage()
{
    if (!m_store)
        return;
    storeMade(m_storeClock.made(std::chrono::steady_clock::now()));
    if (m_options.storeCloseMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_options.storeCloseMs));
    std::string error;
    if (!m_store->finish(error))
        std::fprintf(stderr, "qwsim: storage: %s\n", error.c_str());
    m_store.reset();
}

bool Qw750Instrument::writeRecords(const std::string& folder, const std::string& name, std::uint64_t updates,
                                   std::uint32_t recordsPerFile, std::string& error, std::uint8_t storageMode)
{
    // An IEC harmonic recording is stored from the IEC harmonic display: its frames carry that section; a
    // cycle recording's frames carry the cycle-by-cycle results.
    if (storageMode == kIecStorageMode)
        m_displayMode = m_shownMode = kIecHarmonicMode;
    m_cycleFrames = storageMode == kCycleStorageMode;
    m_fftFrames = storageMode == kFftStorageMode;
    m_flickerFrames = storageMode == kFlickerStorageMode;
    RecordWriter writer(folder, name, std::uint64_t{50} << 20, deviceInfo(storageMode), recordsPerFile);
    const std::uint32_t interval = analyser::ParseRateText(query(":RATE?")).value_or(500);
    // The record times step by the update interval from the start, as the instrument's clock would.
    const auto start = std::chrono::system_clock::now();
    for (std::uint64_t i = 0; i < updates; ++i) {
        const auto at = start + std::chrono::milliseconds(i * interval);
        if (!writer.add(nextFrame(), RecordWriter::Time::At(at), error))
            return false;
    }
    return writer.finish(error);
}

void Qw750Instrument::buildTable(FaultPlan& faults)
{
    CommandTable& t = m_table;
    const auto& blocks = m_options.blocks;

    t.add("*CLS", "cls", [](const Request&) { return Reply::none(); });
    t.add("*IDN?", "idn", [this](const Request&) {
        return Reply::withText("Tarvel," + m_options.model + ",SIM" +
                               std::to_string(m_options.blocks.elements) + "00001,V1.00");
    });
    t.add(":SYSTem:CHANnel:COUNt?", "channel.count",
          [n = blocks.elements](const Request&) { return Reply::withText(std::to_string(n)); });
    t.add(":SYSTem:CHANnel:ALL?", "channel.all",
          [flags = analyser::JoinFlags(blocks.channelEnable)](const Request&) {
              return Reply::withText(flags);
          });
    t.add(":SYSTem:VERSion:CARD#?", "card",
          [this](const Request& r) { return Reply::withText(cardText(r.suffixes[0])); });
    t.add(":SYSTem:QWDAta:HDR?", "hdr", [this](const Request&) {
        // The instrument makes one update per update interval: a query that comes sooner waits for the
        // next, so that a reader gets the instrument's own number of updates a second.
        const auto interval =
            std::chrono::milliseconds(analyser::ParseRateText(query(":RATE?")).value_or(500));
        if (std::chrono::steady_clock::now() < m_nextUpdate)
            std::this_thread::sleep_until(m_nextUpdate);
        m_nextUpdate = std::max(m_nextUpdate, std::chrono::steady_clock::now() - interval / 2) + interval;
        m_frameStart = std::chrono::steady_clock::now();
        // The updates nobody asked for since the last query are stored first, then the one sent.
        const std::uint64_t made = m_storeClock.made(m_frameStart);
        if (made > 0)
            storeMade(made - 1);
        std::vector<std::uint8_t> frame = nextFrame(true);
        if (m_store) {
            std::string error;
            if (!m_store->add(frame, RecordWriter::Time::Now(), error)) {
                std::fprintf(stderr, "qwsim: storage stopped: %s\n", error.c_str());
                m_store.reset();
            } else {
                m_storeClock.countStored();
            }
        }
        return Reply::withBlock(std::move(frame));
    });
    // Storage: the run's files go into the storage folder while it runs.
    t.add(":STORe:STARt", "store.start", [this](const Request&) {
        startStorage();
        return Reply::none();
    });
    for (const char* end : {":STORe:STOP", ":STORe:RESet"})
        t.add(end, "store.stop", [this](const Request&) {
            stopStorage();
            return Reply::none();
        });
    t.add(":SYSTem:QWDAta:EX:CLS", "ex.cls", [](const Request&) { return Reply::none(); });

    t.add(":DISPlay:MODE", "display.mode", [this](const Request& r) {
        if (auto v = analyser::DisplayModeValue(r.command.args)) {
            m_displayMode = *v;
            m_delayLeft = m_modeDelay;
            if (m_delayLeft == 0)
                m_shownMode = m_displayMode;
        }
        return Reply::none();
    });
    t.add(":DISPlay:MODE?", "display.mode", [this](const Request&) {
        if (m_delayLeft > 0)
            --m_delayLeft;
        else
            m_shownMode = m_displayMode;
        return Reply::withText(std::string(analyser::DisplayModeKeyword(m_shownMode)));
    });
    t.addSetting(":RATE", "rate", "500MS", [](std::string_view arg) -> std::optional<std::string> {
        if (auto ms = analyser::ParseRateText(arg); ms && *ms > 0)
            return analyser::FormatRateText(*ms);
        return std::nullopt;
    });

    t.add(":SIMulator:HISTory?", "sim.history", [this](const Request&) {
        std::string text;
        for (const std::string& header : m_history) {
            if (header.rfind(":SIM", 0) == 0)
                continue;
            if (!text.empty())
                text += ' ';
            text += header;
        }
        return Reply::withText(text);
    });
    t.add(":SIMulator:HISTory:CLEar", "sim.history", [this](const Request&) {
        m_history.clear();
        return Reply::none();
    });
    t.add(":SIMulator:MODEdelay", "sim.modedelay", [this](const Request& r) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(r.command.args.c_str(), &end, 10);
        if (end != r.command.args.c_str() && *end == '\0' && n <= 100)
            m_modeDelay = static_cast<std::uint32_t>(n);
        return Reply::none();
    });
    t.add(":SIMulator:DIP", "sim.dip", [this](const Request& r) {
        const std::string& a = r.command.args;
        if (::strcasecmp(a.c_str(), "OFF") == 0) {
            m_dipPlan.reset();
            m_dip.reset();
            return Reply::none();
        }
        // The dip itself, then optionally the reactive current, its delay and the power's ramp.
        std::vector<std::string> fields;
        for (std::size_t at = 0; at <= a.size();) {
            const std::size_t comma = std::min(a.find(',', at), a.size());
            fields.push_back(a.substr(at, comma - at));
            at = comma + 1;
        }
        DipPlan plan = m_dipPlan.value_or(DipPlan{});
        if (fields.size() < 3 || fields.size() > 6 ||
            !ParseDipText(fields[0] + "," + fields[1] + "," + fields[2], plan))
            return Reply::none();
        const char* const options[] = {"--dip-iq", "--dip-q-delay", "--p-ramp"};
        for (std::size_t k = 3; k < fields.size(); ++k) {
            std::string error;
            ParseDipOption(options[k - 3], fields[k], plan, error);
            if (!error.empty())
                return Reply::none(); // refused: the plan stays
        }
        m_dipPlan = plan;
        return Reply::none();
    });
    t.add(":SIMulator:DIP?", "sim.dip",
          [this](const Request&) { return Reply::withText(m_dipPlan ? DipText(*m_dipPlan) : "NONE"); });
    t.add(":SIMulator:SENDtime?", "sim.sendtime", [this](const Request&) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(m_sendTime).count();
        return Reply::withText(std::to_string(m_frames) + "," + std::to_string(us));
    });

    // The series has no cycle-by-cycle run of its own here: it stays reset, which a display-mode switch asks
    // before it goes through.
    t.add(":CBCYcle:STATe?", "cbcycle.state", [](const Request&) { return Reply::withText("RESET"); });
    t.add(":CBCYcle:RESet", "cbcycle.reset", [](const Request&) { return Reply::none(); });

    // The QW750 series integrates as the QW760 family does, element by element.
    analyser::AddIntegrationCommands(t, static_cast<int>(blocks.elements));
    // Ahead of the analysers' table: the settings this family checks more closely.
    addCheckedSettings(t);
    analyser::AddSettingCommands(t, static_cast<int>(blocks.elements));
    AddControlCommands(t, faults);
    t.dispatch(ParseCommand(":INPut:WIRing " + InitialWiring(blocks.elements)));
}

} // namespace sim::qw750
