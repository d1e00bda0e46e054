/*
 * Plays the recorder's side of a command link. Incoming bytes are cut into terminated commands,
 * handlers registered in the command table answer or store settings, and each reply text is closed
 * with a line feed. The constructor builds the table once; its handlers capture this, so the
 * object must stay at one address while they are in use. Channel settings act on the channel
 * selected last, so a client selects first. Set commands send no reply even when they refuse a
 * value; the refusal goes to stderr and the old value stays. The signal functions keep no state,
 * so the same sample number gives the same value again.
 */
#include "sim/recorder/RecorderInstrument.h"

#include "sim/Session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace sim::recorder {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFrequency = 50.0;

// The recorder's own value lists, in its notation (what it takes and what it answers).
using Values = std::vector<std::string_view>;
// Entries in these lists must be lower case: OneOf lowers the argument but compares it with the
// entries as they stand.
const Values kSwitch = {"off", "on"};
const Values kScales = {"1000000", "500000", "200000", "100000"};
const Values kVoltages = {"0.3", "1", "3", "10", "30", "100", "300", "1000"};
const Values kTriggerTypes = {"0", "1", "2", "3", "4", "5", "6", "7"};
const Values kTriggerModes = {"0", "1", "2", "3"};
const Values kLineFilters = {"0", "100000", "10000", "1000"};
const Values kMeasureFilters = {"0", "500000"};

// Where a command may start inside one receive, lower case.
const std::string_view kCommandStarts[] = {":qurey:", ":set:", ":simulator:"};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Compares text, not numbers, and returns the list's spelling: "ON" gives "on", while "10.0" does
// not match "10" and a stray blank matches nothing.
std::optional<std::string> OneOf(const Values& values, std::string_view arg)
{
    const std::string word = Lower(arg);
    for (std::string_view v : values)
        if (word == v)
            return std::string(v);
    return std::nullopt;
}

// Takes the argument only if all of it is a number within low and high, both included. "5x", "+5",
// " 5", an empty text and a number too large for long all give nullopt.
std::optional<long> Integer(std::string_view arg, long low, long high)
{
    long v = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
    if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() || v < low || v > high)
        return std::nullopt;
    return v;
}

// Copies the argument because strtod needs a terminating zero, which a string_view does not
// promise. Trailing characters are refused, and so are "nan", "inf" and overflowing input such as
// "1e999", which strtod turns into infinity.
std::optional<double> Real(std::string_view arg)
{
    const std::string text(arg);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void Refuse(const Request& r)
{
    std::fprintf(stderr, "qwsim: recorder refuses \"%s\" with the argument \"%s\"\n",
                 r.command.header.c_str(), r.command.args.c_str());
}

// Six decimals, so 10 reads back as "10.000000". The setting itself keeps full precision; only the
// answer is rounded.
std::string Fixed(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

// Keeps empty fields and returns at least one: "0,,5" gives three fields, an empty text gives one
// empty field. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> Fields(std::string_view text)
{
    std::vector<std::string_view> out;
    while (true) {
        const size_t comma = text.find(',');
        out.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return out;
        text.remove_prefix(comma + 1);
    }
}

} // namespace

bool IsRecorderModel(std::string_view model)
{
    return model == "MXR900";
}

// The phase repeats every three elements and the amplitude grows by 2 % of 311 V per element:
// elements 0 and 3 are in phase with 311 V and 329.66 V. Harmonics multiply the shifted angle, so
// each phase carries the same waveform moved in time. One period is 4000 samples.
double SignalVoltage(unsigned element, std::uint64_t sample)
{
    const double t = static_cast<double>(sample) / kSamplingRate;
    const double w = 2 * kPi * kFrequency * t;
    const double phase = -2 * kPi / 3 * (element % 3);
    const double a = 311.0 * (1.0 + 0.02 * element);
    return 0.5 + a * std::sin(w + phase) + 0.04 * a * std::sin(3 * (w + phase) + 0.2) +
           0.015 * a * std::sin(5 * (w + phase) - 0.4);
}

// Uses the voltage's phase, so the lag is the angle between the two fundamentals: element 2 has 9
// A lagging by 0.4 rad. The harmonics carry fixed angles of their own and do not follow the lag.
double SignalCurrent(unsigned element, std::uint64_t sample)
{
    const double t = static_cast<double>(sample) / kSamplingRate;
    const double w = 2 * kPi * kFrequency * t;
    const double phase = -2 * kPi / 3 * (element % 3);
    const double lag = 0.3 + 0.05 * element;
    const double a = 7.0 + element;
    return -0.02 + a * std::sin(w + phase - lag) + 0.12 * a * std::sin(3 * (w + phase) - 0.9) +
           0.05 * a * std::sin(7 * (w + phase) + 1.1);
}

RecorderInstrument::RecorderInstrument(FaultPlan& faults)
{
    buildTable(faults);
}

std::string RecorderInstrument::frame(const Reply& reply) const
{
    return reply.text + "\n";
}

// Rewrites the buffer in place. ":qurey:state:set:trigger:mode:param:2" becomes ":qurey:state" and
// ":set:trigger:mode:param 2", each ended by a line feed. Matching runs on a lower-case copy of
// equal length, so positions agree and the original case is passed on.
void RecorderInstrument::receivedBytes(std::string& bytes)
{
    const std::string lower = Lower(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only a colon that begins one of the known starts separates commands; other colons belong
        // to the header. The first byte needs no break before it.
        if (i > 0 && bytes[i] == ':')
            for (std::string_view start : kCommandStarts)
                if (lower.compare(i, start.size(), start) == 0) {
                    out += '\n';
                    break;
                }
        out += bytes[i];
        // The argument of a set command follows ":param:" without a blank: ":param" is the header's end.
        if (bytes[i] == ':' && i >= 6 && lower.compare(i - 6, 7, ":param:") == 0)
            out.back() = ' ';
    }
    // The end of a receive also ends its last command, so a command has to arrive whole within one
    // receive.
    out += '\n';
    bytes = std::move(out);
}

// Lists zero-based numbers of the channels whose state equals active, so the two calls together
// cover each channel once. With all channels on, the inactive list is an empty text.
std::string RecorderInstrument::channelList(bool active) const
{
    std::string out;
    for (unsigned c = 0; c < kChannels; ++c) {
        if (m_channels[c].on != active)
            continue;
        if (!out.empty())
            out += ',';
        out += std::to_string(c);
    }
    return out;
}

void RecorderInstrument::buildTable(FaultPlan& faults)
{
    CommandTable& t = m_table;
    // Each handler keeps its own copy of the text, since the argument is gone once the
    // registration is done.
    auto text = [](std::string value) { return [value](const Request&) { return Reply::withText(value); }; };
    t.add(":QUREY:VERSION", "mxr.version", text("MXR900,V1.2.0"));
    t.add(":QUREY:HARD:VERSION", "mxr.hard.version", text("HW2.0"));
    t.add(":QUREY:BORAD:NUMBER", "mxr.board.number", text(std::to_string(kElements)));
    t.add(":QUREY:STATE", "mxr.state", text("stop"));
    t.add(":QUREY:ACTIVE:CHANNEL", "mxr.channels",
          [this](const Request&) { return Reply::withText(channelList(true)); });
    t.add(":QUREY:UNACTIVE:CHANNEL", "mxr.channels",
          [this](const Request&) { return Reply::withText(channelList(false)); });
    t.add(":SET:CHANNEL:SELECT:PARAM", "mxr.channel.select", [this](const Request& r) {
        // A refused number leaves the earlier selection in force, which keeps m_selected a valid
        // index into m_channels.
        if (auto c = Integer(r.command.args, 0, kChannels - 1))
            m_selected = static_cast<unsigned>(*c);
        else
            Refuse(r);
        return Reply::none();
    });
    t.add(":QUREY:CHANNEL:INFO", "mxr.channel.info", [this](const Request&) {
        // Looked up on each request, so it follows the current selection. Channel 0 with its
        // defaults answers "0,on,1000000,10,on,0,0".
        const Channel& c = m_channels[m_selected];
        return Reply::withText(std::to_string(m_selected) + "," + (c.on ? "on" : "off") + "," + c.scale +
                               "," + c.voltage + "," + c.save + "," + c.lineFilter + "," + c.measureFilter);
    });
    t.add(":QUREY:TRIGGER:INFO", "mxr.trigger.info", [this](const Request&) {
        // The order is mode, channel, type, maximum, minimum; the defaults give
        // "0,1,0,10.000000,-10.000000".
        return Reply::withText(m_triggerMode + "," + std::to_string(m_triggerChannel) + "," + m_triggerType +
                               "," + Fixed(m_triggerMax) + "," + Fixed(m_triggerMin));
    });

    // Channel settings of the selected channel: a query and its set command each.
    struct ChannelSetting {
        const char* query;
        const char* set;
        const char* id;
        // Points to one of the lists at namespace scope, which outlive the table's handlers.
        const Values* values;
        // Names the member, not a channel's copy of it; the handlers apply it to whichever channel
        // is selected when the command arrives.
        std::string Channel::*field;
    };
    const ChannelSetting settings[] = {
        {":QUREY:CHANNEL:SACLE", ":SET:CHANNEL:SCALE:PARAM", "mxr.channel.scale", &kScales, &Channel::scale},
        {":QUREY:CHANNEL:VOLTAGE", ":SET:CHANNEL:MEASUREVOL:PARAM", "mxr.channel.voltage", &kVoltages,
         &Channel::voltage},
        {":QUREY:CHANNEL:SAVE", ":SET:CHANNEL:SAVE:PARAM", "mxr.channel.save", &kSwitch, &Channel::save},
        {":QUREY:CHANNEL:LINEFILTER", ":SET:CHANNEL:LINEFILTER:PARAM", "mxr.channel.linefilter",
         &kLineFilters, &Channel::lineFilter},
        {":QUREY:CHANNEL:MEASUREFILTER", ":SET:CHANNEL:MEASUREFILTER:PARAM", "mxr.channel.measurefilter",
         &kMeasureFilters, &Channel::measureFilter},
    };
    for (const ChannelSetting& s : settings) {
        // Copied out of the row for capture by value: the settings array ends with buildTable,
        // while the handlers run later.
        const auto field = s.field;
        const Values* values = s.values;
        t.add(s.query, s.id, [this, field](const Request&) { return Reply::withText(selected().*field); });
        t.add(s.set, s.id, [this, field, values](const Request& r) {
            if (auto v = OneOf(*values, r.command.args))
                selected().*field = *v;
            else
                Refuse(r);
            return Reply::none();
        });
    }
    // Kept out of the settings array because on is a bool, not a string. It has no query of its
    // own; the state is read through the channel info and the two channel lists.
    t.add(":SET:CHANNEL:ONOFF:PARAM", "mxr.channel.onoff", [this](const Request& r) {
        if (auto v = OneOf(kSwitch, r.command.args))
            selected().on = *v == "on";
        else
            Refuse(r);
        return Reply::none();
    });

    // Trigger settings.
    t.add(":QUREY:TRIGGER:MODE", "mxr.trigger.mode",
          [this](const Request&) { return Reply::withText(m_triggerMode); });
    t.add(":SET:TRIGGER:MODE:PARAM", "mxr.trigger.mode", [this](const Request& r) {
        if (auto v = OneOf(kTriggerModes, r.command.args))
            m_triggerMode = *v;
        else
            Refuse(r);
        return Reply::none();
    });
    t.add(":QUREY:TRIGGER:TYPE", "mxr.trigger.type",
          [this](const Request&) { return Reply::withText(m_triggerType); });
    t.add(":SET:TRIGGER:TYPE:PARAM", "mxr.trigger.type", [this](const Request& r) {
        if (auto v = OneOf(kTriggerTypes, r.command.args))
            m_triggerType = *v;
        else
            Refuse(r);
        return Reply::none();
    });
    t.add(":QUREY:TRIGGER:CHANNEL", "mxr.trigger.channel",
          [this](const Request&) { return Reply::withText(std::to_string(m_triggerChannel)); });
    t.add(":SET:TRIGGER:CHANNEL:PARAM", "mxr.trigger.channel", [this](const Request& r) {
        // Accepts 0 to 12, one more than the channel selection. The number is only stored and read
        // back, never used as an index.
        if (auto v = Integer(r.command.args, 0, kChannels))
            m_triggerChannel = static_cast<int>(*v);
        else
            Refuse(r);
        return Reply::none();
    });
    t.add(":QUREY:TRIGGER:VOLTAGEMAX", "mxr.trigger.voltagemax",
          [this](const Request&) { return Reply::withText(Fixed(m_triggerMax)); });
    t.add(":SET:TRIGGER:VOLTAGEMAX:PARAM", "mxr.trigger.voltagemax", [this](const Request& r) {
        // Either limit is stored without comparing it with the other, so a client may set them in
        // any order. "1e1" is taken and reads back as "10.000000".
        if (auto v = Real(r.command.args))
            m_triggerMax = *v;
        else
            Refuse(r);
        return Reply::none();
    });
    t.add(":QUREY:TRIGGER:VOLTAGEMIN", "mxr.trigger.voltagemin",
          [this](const Request&) { return Reply::withText(Fixed(m_triggerMin)); });
    t.add(":SET:TRIGGER:VOLTAGEMIN:PARAM", "mxr.trigger.voltagemin", [this](const Request& r) {
        if (auto v = Real(r.command.args))
            m_triggerMin = *v;
        else
            Refuse(r);
        return Reply::none();
    });

    // The simulator's own: samples of the signal.
    t.add(":SIMulator:SAMPles?", "sim.samples", [](const Request& r) {
        const std::vector<std::string_view> f = Fields(r.command.args);
        // Each field is read only after the count is known to be three, so a short list ends in
        // the refusal below instead of an index past the end.
        const auto element = f.size() == 3 ? Integer(f[0], 0, kElements - 1) : std::nullopt;
        // The limit of 2^40 stays far below 2^53, so the signal functions convert the sample
        // number to double exactly.
        const auto first = f.size() == 3 ? Integer(f[1], 0, 1L << 40) : std::nullopt;
        const auto count = f.size() == 3 ? Integer(f[2], 1, 1000000) : std::nullopt;
        if (!element || !first || !count) {
            Refuse(r);
            // Unlike a refused set command, this query still answers, with an empty text that
            // frame turns into a bare line feed.
            return Reply::withText("");
        }
        std::string out;
        // The longest "%.17g" output is 24 characters, so two values with their commas need at
        // most 50 bytes; this also fits the 64-byte buffer.
        out.reserve(static_cast<size_t>(*count) * 50);
        char value[64];
        for (long k = 0; k < *count; ++k) {
            const auto s = static_cast<std::uint64_t>(*first + k);
            // Seventeen significant digits let a reader recover the exact double. The comma goes
            // before each pair but the first, so the reply has none at its end.
            std::snprintf(value, sizeof value, "%s%.17g,%.17g", k ? "," : "",
                          SignalVoltage(static_cast<unsigned>(*element), s),
                          SignalCurrent(static_cast<unsigned>(*element), s));
            out += value;
        }
        return Reply::withText(out);
    });
    AddControlCommands(t, faults);
}

} // namespace sim::recorder
