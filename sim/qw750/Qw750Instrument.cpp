#include "sim/qw750/Qw750Instrument.h"

#include "sim/HexBlock.h"
#include "sim/Session.h"
#include "sim/analyser/Integration.h"
#include "sim/analyser/SettingCommands.h"

#include <cstdlib>
#include <string_view>
#include <strings.h>

namespace sim::qw750 {

namespace {

// The display mode (IECHARM) whose frames carry the IEC harmonic section.
constexpr std::uint32_t kIecHarmonicMode = 12;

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

} // namespace

bool IsQw750Model(const std::string& model)
{
    return model == "QW750" || model == "QW780";
}

Qw750Instrument::Qw750Instrument(analyser::AnalyserOptions options, FaultPlan& faults)
    : m_options(std::move(options)), m_encoder(m_options.blocks.elements)
{
    buildTable(faults);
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
        return slot < installed.size() && !installed[slot] ? "----" : "POW01-50A";
    }
    if (card == elements + 1 && m_options.blocks.extraTrace)
        return "MOTer";
    return "----";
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
        m_frameStart = std::chrono::steady_clock::now();
        return Reply::withBlock(m_encoder.encode(shape(), m_sequence++));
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
    t.add(":SIMulator:SENDtime?", "sim.sendtime", [this](const Request&) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(m_sendTime).count();
        return Reply::withText(std::to_string(m_frames) + "," + std::to_string(us));
    });

    // The QW750 series integrates as the QW760 family does, element by element.
    analyser::AddIntegrationCommands(t, static_cast<int>(blocks.elements));
    analyser::AddSettingCommands(t, static_cast<int>(blocks.elements));
    AddControlCommands(t, faults);
    t.dispatch(ParseCommand(":INPut:WIRing " + InitialWiring(blocks.elements)));
}

} // namespace sim::qw750
