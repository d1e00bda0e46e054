/*
 * Validates and holds the settings the FFT graphs draw from, and computes scales, units and source
 * numbers from them. Load works only after SetStore has supplied a store, and it reads trace texts
 * only for traces that InitTraces has already made. A trace travels as one text whose field order
 * FormatTraceText and ParseTraceText share; several other settings go back in through their
 * setters, so stored values are clamped like a caller's. Trigger values are held in the trigger
 * object and reached through forwarding methods. Full scales and units are worked out from the
 * measurement record at each call, so they follow the record without being refreshed here.
 */
#include "terminal/Specula/FftConfiger.h"

#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwInfo.h"
#include "base/records/QwInfoWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

constexpr const char* kSection = "Specula";
// Equals kDefaultColours[0]. Load treats it on any later trace as a colour that was not chosen.
constexpr std::uint32_t kNoColour = 0x4195FC; // the first trace's colour

// The first `count` characters of a UTF-8 text (a character is its lead byte and its continuation bytes).
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // Continuation bytes have the form 10xxxxxx and are not counted, so the cut falls on a
        // lead byte and never splits a character. With count 1, a two-byte character followed by
        // 'a' is cut at byte 2, where the second lead byte is met.
        if ((byte & 0xC0) != 0x80 && characters++ == count)
            return text.substr(0, at);
    }
    return text;
}

bool NeedsQuotes(const std::string& label)
{
    // An empty label written bare would leave no token between its blanks, and the reader would
    // take the graph number as the label.
    if (label.empty())
        return true;
    for (char c : label)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '"' ||
            c == '\\')
            return true;
    return false;
}

// This set must stay the same as the blanks listed in NeedsQuotes. A blank known only here would
// let a label be written bare and then read back as two tokens, shifting every field after it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads whitespace-separated tokens; the label token may be quoted.
class Tokens {
public:
    explicit Tokens(const std::string& text) : m_text(text) {}

    // Returns false at the end of the text and leaves the token as it was.
    bool next(std::string& token)
    {
        skip();
        if (m_at >= m_text.size())
            return false;
        const std::size_t from = m_at;
        while (m_at < m_text.size() && !IsBlank(m_text[m_at]))
            ++m_at;
        token = m_text.substr(from, m_at - from);
        return true;
    }

    // Tries the quoted form first and moves m_at only when that succeeds. A failed attempt
    // therefore falls through to next(), which reads again from the opening quote and returns the
    // plain token with its quote characters kept.
    bool label(std::string& token)
    {
        skip();
        if (m_at < m_text.size() && m_text[m_at] == '"') {
            std::string out;
            for (std::size_t at = m_at + 1; at < m_text.size(); ++at) {
                const char c = m_text[at];
                // The character after a backslash is taken literally, so an escaped quote does not
                // end the label: "a\"b" reads as a"b.
                if (c == '\\' && at + 1 < m_text.size()) {
                    out += m_text[++at];
                } else if (c == '"') {
                    // A quote closes the label only before a blank or the end of the text. In "a"b
                    // the second quote is followed by b, so the whole is read as a plain token.
                    if (at + 1 == m_text.size() || IsBlank(m_text[at + 1])) {
                        m_at = at + 1;
                        token = std::move(out);
                        return true;
                    }
                    break; // a quote inside a plain token: not a quoted label
                } else {
                    out += c;
                }
            }
        }
        return next(token);
    }

private:
    void skip()
    {
        while (m_at < m_text.size() && IsBlank(m_text[m_at]))
            ++m_at;
    }

    // Held by reference: the text must outlive the reader, as it does in ParseTraceText, where
    // both last for one call.
    const std::string& m_text;
    std::size_t m_at = 0;
};

bool ReadLong(const std::string& token, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(token.c_str(), &end, 10);
    // The whole token has to be a number: 12 passes, while 12x and an empty token fail.
    return end != token.c_str() && *end == '\0';
}

bool ReadDouble(const std::string& token, double& value)
{
    std::istringstream in(token);
    // The classic locale fixes the decimal sign as a point, whatever the global locale is, to
    // match what FormatTraceText writes.
    in.imbue(std::locale::classic());
    in >> value;
    // Reaching the end of the stream proves that nothing follows the number, so 1.5x is refused.
    return !in.fail() && in.eof();
}

} // namespace

int GraphsOfFormat(std::int32_t format)
{
    // Load stores the format without clamping it, so values outside 0 to 2 can arrive here; the
    // last branch keeps the result at 1 or more, and GetTraceGraph can divide by it.
    return format == 1 ? 2 : (format == 2 || format == 3) ? 4 : 1;
}

std::string FftSourceName(const FftSource& source)
{
    const std::string number = std::to_string(source.element + 1);
    // Groups are lettered from A and start again after 26, so the letter stays within A to Z.
    // Element numbers count from 1 instead: function 3 with element 1 is P2, function 7 with
    // element 1 is PΣB.
    const std::string group(1, static_cast<char>('A' + source.element % 26));
    switch (source.function) {
    case 1:
        return "U" + number;
    case 2:
        return "I" + number;
    case 3:
        return "P" + number;
    case 4:
        return "Q" + number;
    case 5:
        return "Speed";
    case 6:
        return "Torque";
    case 7:
        return "PΣ" + group;
    case 8:
        return "QΣ" + group;
    default:
        return {};
    }
}

// The bounds are computed in 64 bits so that large counts cannot wrap. With 6 elements and 2
// groups, index 9 gives function 2 (9 % 4 + 1) of element 2 (9 / 4), 24 is speed, 25 torque, 28
// gives k = 2 and so function 7 of group 1, and 30 is function 0.
FftSource FftSourceOfIndex(std::uint32_t index, std::uint32_t elements, std::uint32_t groups)
{
    const std::uint64_t e = elements, g = groups;
    if (index < 4 * e)
        return {static_cast<std::int32_t>(index % 4 + 1), index / 4};
    if (index == 4 * e)
        return {5, 0};
    if (index == 4 * e + 1)
        return {6, 0};
    if (index < 4 * e + 2 + 2 * g) {
        const std::uint64_t k = index - (4 * e + 2);
        return {static_cast<std::int32_t>(7 + k % 2), static_cast<std::uint32_t>(k / 2)};
    }
    return {0, 0};
}

// Inverse of FftSourceOfIndex for functions 1 to 8, given the same element count: with 6 elements,
// function 8 of group 1 is 24 + 2 + 2 + 1 = 29. A source without a function returns 0, which is
// also the index of U of the first element, so the result alone cannot tell them apart.
std::uint32_t FftIndexOfSource(const FftSource& source, std::uint32_t elements)
{
    switch (source.function) {
    case 1:
    case 2:
    case 3:
    case 4:
        return 4 * source.element + static_cast<std::uint32_t>(source.function - 1);
    case 5:
        return 4 * elements;
    case 6:
        return 4 * elements + 1;
    case 7:
    case 8:
        return 4 * elements + 2 + 2 * source.element + static_cast<std::uint32_t>(source.function - 7);
    default:
        return 0;
    }
}

std::string FormatTraceText(const FftTrace& t)
{
    std::string label = t.label;
    if (NeedsQuotes(label)) {
        std::string quoted = "\"";
        for (char c : label) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        label = quoted + "\"";
    }
    std::ostringstream out;
    // Under a locale that groups digits, the colour 4298236 could be written with separators,
    // which ReadLong would reject on the way back. The classic locale writes plain digits and a
    // decimal point.
    out.imbue(std::locale::classic());
    out << t.shown << ' ' << t.source.function << ' ' << t.source.element << ' ' << label << ' ' << t.graph
        << ' ' << t.colour << ' ' << t.zoom << ' ' << t.chart;
    return out.str();
}

// Each field is stored as soon as it is read, so a text cut short still applies its first fields.
// The order must match FormatTraceText, since fields are known only by position.
void ParseTraceText(const std::string& text, FftTrace& t)
{
    Tokens tokens(text);
    std::string token;
    long long v = 0;
    double zoom = 0;
    if (!tokens.next(token) || !ReadLong(token, v))
        return;
    t.shown = static_cast<std::int32_t>(v);
    if (!tokens.next(token) || !ReadLong(token, v))
        return;
    // A stored function 0 becomes 1, so a trace saved without a source comes back showing U.
    t.source.function = v == 0 ? 1 : static_cast<std::int32_t>(v);
    if (!tokens.next(token) || !ReadLong(token, v))
        return;
    t.source.element = static_cast<std::uint32_t>(v);
    if (!tokens.label(token))
        return;
    // Applies the same character limit as SetTraceLabel, because stored text does not pass through
    // that setter.
    t.label = FirstCharacters(token, IFftConfiger::kMaxLabel);
    if (!tokens.next(token) || !ReadLong(token, v))
        return;
    t.graph = static_cast<std::int32_t>(v);
    if (!tokens.next(token) || !ReadLong(token, v))
        return;
    t.colour = static_cast<std::uint32_t>(v);
    if (!tokens.next(token) || !ReadDouble(token, zoom))
        return;
    t.zoom = zoom;
    if (!tokens.next(token) || !ReadLong(token, v))
        return;
    t.chart = static_cast<std::int32_t>(v);
}

// Only the pointer to the record wrapper is kept, so the wrapper must outlive this object. No
// traces exist until InitTraces is called.
CFftConfiger::CFftConfiger(const CQwInfoWrapper* record, const DisplayHostTable* host,
                           CQwHardwareTrigger::Clock clock)
    : m_record(record), m_trigger(std::make_shared<CQwHardwareTrigger>(host, std::move(clock)))
{
}

// The destination keeps its own store, record and trigger. Plain assignment would copy the shared
// pointer as well and leave both objects changing one trigger. A format that differs after the
// copy is not reported by TakeFormatChanged.
void CFftConfiger::CopyFrom(const CFftConfiger& s, CFftConfiger& d)
{
    d.m_format = s.m_format;
    d.m_traces = s.m_traces;
    d.m_traceCount = s.m_traceCount;
    d.m_points = s.m_points;
    d.m_window = s.m_window;
    d.m_rangeStart = s.m_rangeStart;
    d.m_rangeEnd = s.m_rangeEnd;
    d.m_vertical = s.m_vertical;
    d.m_interpolation = s.m_interpolation;
    d.m_graticule = s.m_graticule;
    d.m_scaleValue = s.m_scaleValue;
    d.m_spectrumType = s.m_spectrumType;
    d.m_cursorShow = s.m_cursorShow;
    d.m_cursors = s.m_cursors;
    d.m_aux = s.m_aux;
}

// A null store is refused and the earlier one stays in use. The store is not owned and must remain
// valid for later Load and Save calls.
int CFftConfiger::SetStore(DisplayConfiger* store)
{
    if (!store)
        return 0;
    m_store = store;
    return 1;
}

int CFftConfiger::Load()
{
    if (!m_store)
        return 0;
    DisplayConfiger& s = *m_store;
    const int section = s.GetDisplay(kSection);
    // Assigned directly rather than through SetFormat, so loading does not raise the
    // format-changed flag.
    m_format = s.GetInt(section, "Format", 0);
    for (std::uint32_t j = 0; j < m_traceCount && j < m_traces.size(); ++j) {
        FftTrace& t = m_traces[j];
        char key[32];
        std::snprintf(key, sizeof key, "FFTWave_%u", j);
        ConfigString* text = s.GetString(section, key, nullptr);
        if (text) {
            // A null text is parsed as an empty one, which leaves every field of the trace as it
            // was. The parser gets its own string copy, so the release that follows cannot pull
            // the characters away from it.
            ParseTraceText(text->text ? text->text : "", t);
            if (text->release)
                text->release(text);
            // A trace after the first that carries the first trace's colour gets its own default,
            // which keeps the curves apart. Trace 1 would receive kDefaultColours[1].
            if (j > 0 && t.colour == kNoColour)
                t.colour = kDefaultColours[j % 4];
            if (t.chart != 0)
                t.chart = 1;
            // A new FftTrace has zoom 0, and a text that ends before the zoom field leaves it so;
            // 1.0 is used instead.
            if (t.zoom == 0)
                t.zoom = 1.0;
        } else {
            t.zoom = 1.0;
        }
    }
    // Has to come before the display range, which is clamped to the point count. A stored range of
    // 0 to 50000 would be cut to 10000 if the larger point count were not yet set.
    SetPoints(s.GetInt(section, "FFT Points", 0));
    SetWindow(s.GetInt(section, "FFT Window", 0));
    if (ConfigString* range = s.GetString(section, "Disp Range", nullptr)) {
        unsigned long start = 0, end = 0;
        // Both numbers must be readable; otherwise the range stays as SetPoints left it.
        if (range->text && std::sscanf(range->text, "%lu %lu", &start, &end) == 2)
            SetDisplayRange(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end));
        if (range->release)
            range->release(range);
    }
    m_vertical = s.GetInt(section, "Vert Scale", 0);
    SetTriggerMode(s.GetInt(section, "Mode", 0));
    SetTriggerSource(s.GetInt(section, "Source", 0));
    SetTriggerSlope(s.GetInt(section, "Slope", 0));
    SetTriggerLevel(static_cast<float>(s.GetDouble(section, "Level", 0.0)));
    m_interpolation = s.GetInt(section, "Interpolate", 0);
    SetGraticule(s.GetInt(section, "Graticule", 0));
    m_scaleValue = s.GetInt(section, "Scale Value", 0);
    SetSpectrumType(s.GetInt(section, "Spectrum Type", 0));
    m_cursorShow = s.GetInt(section, "Cursor_Show", 0);
    for (int c = 0; c < 2; ++c) {
        char key[32];
        std::snprintf(key, sizeof key, "Cursor_C%d_Trace", c);
        m_cursors[static_cast<std::size_t>(c)].trace = s.GetInt(section, key, 0);
        std::snprintf(key, sizeof key, "Cursor_C%d_Pos", c);
        m_cursors[static_cast<std::size_t>(c)].position =
            static_cast<std::uint32_t>(s.GetInt(section, key, 0));
    }
    return 1;
}

// Keys and text formats must match those in Load, which falls back to a default or keeps the
// present value when a key is not found. Trigger values are fetched from the trigger, since no
// copy of them is kept here.
int CFftConfiger::Save()
{
    if (!m_store)
        return 0;
    DisplayConfiger& s = *m_store;
    const int section = s.GetDisplay(kSection);
    s.SetInt(section, "Format", m_format);
    for (std::uint32_t i = 0; i < m_traceCount && i < m_traces.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "FFTWave_%u", i);
        s.SetString(section, key, FormatTraceText(m_traces[i]).c_str());
    }
    s.SetInt(section, "FFT Points", m_points);
    s.SetInt(section, "FFT Window", m_window);
    // Two decimal numbers with a blank between them, the form Load scans for.
    const std::string range = std::to_string(m_rangeStart) + " " + std::to_string(m_rangeEnd);
    s.SetString(section, "Disp Range", range.c_str());
    s.SetInt(section, "Vert Scale", m_vertical);
    s.SetInt(section, "Mode", GetTriggerMode());
    s.SetInt(section, "Source", GetTriggerSource());
    s.SetInt(section, "Slope", GetTriggerSlope());
    s.SetDouble(section, "Level", GetTriggerLevel());
    s.SetInt(section, "Interpolate", m_interpolation);
    s.SetInt(section, "Graticule", m_graticule);
    s.SetInt(section, "Scale Value", m_scaleValue);
    s.SetInt(section, "Spectrum Type", m_spectrumType);
    s.SetInt(section, "Cursor_Show", m_cursorShow);
    for (int c = 0; c < 2; ++c) {
        char key[32];
        std::snprintf(key, sizeof key, "Cursor_C%d_Trace", c);
        s.SetInt(section, key, m_cursors[static_cast<std::size_t>(c)].trace);
        std::snprintf(key, sizeof key, "Cursor_C%d_Pos", c);
        s.SetInt(section, key, static_cast<int>(m_cursors[static_cast<std::size_t>(c)].position));
    }
    s.Save();
    return 1;
}

// Without a record the count is 0. Source numbering then has no element entries, and index 0 means
// speed.
int CFftConfiger::GetElementCount()
{
    const QwInfo* r = m_record ? m_record->record() : nullptr;
    return r ? static_cast<int>(r->get(qwinfo::channel)) : 0;
}

int CFftConfiger::GetGroupCount()
{
    const QwInfo* r = m_record ? m_record->record() : nullptr;
    return r ? static_cast<int>(r->get(qwinfo::max_element_group)) : 0;
}

// Works only while there are no traces; a second call returns 0 and leaves them untouched. To
// change the number of traces, call ClearTraces first.
int CFftConfiger::InitTraces(std::uint32_t n)
{
    if (!m_traces.empty() || n == 0)
        return 0;
    m_traceCount = n;
    m_traces.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        m_traces[i].label = "FFT" + std::to_string(i + 1);
        // Four colours for the four traces the module makes; any further trace repeats them.
        m_traces[i].colour = kDefaultColours[i % 4];
    }
    return 1;
}

// The trace count keeps its old value, so GetTraceCount does not drop to 0. Loops and index checks
// must therefore test the vector's size as well as the count.
int CFftConfiger::ClearTraces()
{
    m_traces.clear();
    return 1;
}

int CFftConfiger::SetTraceGraph(std::uint32_t i, std::int32_t graph)
{
    // The limit is that of the current format, so a caller changing both sets the format first.
    if (!IsTraceIndex(i) || graph < 0 || graph >= GraphsOfFormat(m_format))
        return 0;
    m_traces[i].graph = graph;
    return 1;
}

int CFftConfiger::GetTraceGraph(std::uint32_t i, std::int32_t* graph)
{
    if (!IsTraceIndex(i) || !graph)
        return 0;
    // The stored graph survives a change to a format with fewer graphs and is only folded on
    // reading: graph 3 reads as 1 with two graphs and as 3 again with four. Adding the count
    // before the second remainder brings negative values from stored text into range, so -1 with
    // four graphs reads as 3.
    const int graphs = GraphsOfFormat(m_format);
    *graph = ((m_traces[i].graph % graphs) + graphs) % graphs;
    return 1;
}

int CFftConfiger::SetTraceShown(std::uint32_t i, std::int32_t shown)
{
    if (!IsTraceIndex(i))
        return 0;
    m_traces[i].shown = shown;
    return 1;
}

int CFftConfiger::GetTraceShown(std::uint32_t i, std::int32_t* shown)
{
    if (!IsTraceIndex(i) || !shown)
        return 0;
    *shown = m_traces[i].shown;
    return 1;
}

int CFftConfiger::SetTraceSource(std::uint32_t i, std::int32_t function, std::uint32_t element)
{
    if (!IsTraceIndex(i))
        return 0;
    m_traces[i].source = {function, element};
    return 1;
}

int CFftConfiger::SetTraceSourceIndex(std::uint32_t i, std::uint32_t index)
{
    if (!IsTraceIndex(i))
        return 0;
    const FftSource source = FftSourceOfIndex(index, static_cast<std::uint32_t>(GetElementCount()),
                                              static_cast<std::uint32_t>(GetGroupCount()));
    // An index past the last source leaves the trace's source alone, and the call still returns 1.
    if (source.function != 0)
        m_traces[i].source = source;
    return 1;
}

int CFftConfiger::GetTraceSource(std::uint32_t i, FftSource* source)
{
    if (!IsTraceIndex(i) || !source)
        return 0;
    *source = m_traces[i].source;
    return 1;
}

int CFftConfiger::GetTraceSourceIndex(std::uint32_t i, std::uint32_t* index)
{
    if (!IsTraceIndex(i) || !index)
        return 0;
    *index = FftIndexOfSource(m_traces[i].source, static_cast<std::uint32_t>(GetElementCount()));
    return 1;
}

int CFftConfiger::SetTraceLabel(std::uint32_t i, const std::string& label)
{
    if (!IsTraceIndex(i))
        return 0;
    // An empty label names the trace as the defaults do: FFT1 for the first.
    m_traces[i].label = label.empty() ? "FFT" + std::to_string(i + 1) : FirstCharacters(label, kMaxLabel);
    return 1;
}

// A null label counts as empty and so restores the default name.
int CFftConfiger::SetTraceLabelText(std::uint32_t i, const char* label)
{
    return SetTraceLabel(i, label ? std::string(label) : std::string());
}

int CFftConfiger::GetTraceLabel(std::uint32_t i, std::string* label)
{
    if (!IsTraceIndex(i) || !label)
        return 0;
    *label = m_traces[i].label;
    return 1;
}

// On entry *size is the buffer's capacity in bytes, including the terminator; on return it is the
// number of bytes copied without it. A longer label is cut to fit and the call still succeeds:
// "Torque" with size 4 yields "Tor" and size 3.
int CFftConfiger::GetTraceLabelText(std::uint32_t i, char* buffer, std::uint32_t* size)
{
    if (!IsTraceIndex(i) || !buffer || !size || *size == 0)
        return 0;
    const std::string& label = m_traces[i].label;
    const std::size_t copied = std::min<std::size_t>(label.size(), *size - 1);
    std::memcpy(buffer, label.data(), copied);
    buffer[copied] = '\0';
    *size = label.size() < *size ? static_cast<std::uint32_t>(label.size()) : *size - 1;
    return 1;
}

int CFftConfiger::SetTraceColour(std::uint32_t i, std::uint32_t colour)
{
    if (!IsTraceIndex(i))
        return 0;
    m_traces[i].colour = colour;
    return 1;
}

int CFftConfiger::GetTraceColour(std::uint32_t i, std::uint32_t* colour)
{
    if (!IsTraceIndex(i) || !colour)
        return 0;
    *colour = m_traces[i].colour;
    return 1;
}

int CFftConfiger::SetTraceZoom(std::uint32_t i, double zoom)
{
    if (!IsTraceIndex(i))
        return 0;
    m_traces[i].zoom = zoom;
    return 1;
}

int CFftConfiger::GetTraceZoom(std::uint32_t i, double* zoom)
{
    if (!IsTraceIndex(i) || !zoom)
        return 0;
    *zoom = m_traces[i].zoom;
    return 1;
}

int CFftConfiger::SetTraceChart(std::uint32_t i, std::int32_t chart)
{
    if (!IsTraceIndex(i))
        return 0;
    m_traces[i].chart = chart;
    return 1;
}

int CFftConfiger::GetTraceChart(std::uint32_t i, std::int32_t* chart)
{
    if (!IsTraceIndex(i) || !chart)
        return 0;
    *chart = m_traces[i].chart;
    return 1;
}

// Dereferences the record without a check, so the caller must have made sure there is one, as
// GetTraceTop does. The crest factor is not included here.
double CFftConfiger::fullScale(const FftSource& source) const
{
    const QwInfo& r = *m_record->record();
    const std::uint32_t e = source.element;
    const bool scaling = r.get(qwinfo::scaling_on) != 0;
    const double u = r.get(qwinfo::v_range).value(e);
    const double i = r.get(qwinfo::c_range).value(e);
    switch (source.function) {
    case 1:
        return scaling ? u * r.get(qwinfo::vt).value(e) : u;
    case 2: {
        // With an external sensor on this element, its range times its ratio takes the place of
        // the direct current range; the ct factor is then applied to either when scaling is on.
        const double sensor = r.get(qwinfo::ext_sensor).value(e) != 0
                                  ? r.get(qwinfo::c_ext_range).value(e) * r.get(qwinfo::ext_ratio).value(e)
                                  : i;
        return scaling ? sensor * r.get(qwinfo::ct).value(e) : sensor;
    }
    case 3:
    case 4:
    case 7:
    case 8:
        return scaling ? i * u * r.get(qwinfo::sf).value(e) : i * u;
    case 5:
        if (r.get(qwinfo::speed_sense) != 0)
            return r.get(qwinfo::speed_pulse_range_upper);
        // Linear conversion of the range, then scaling; an absent coefficient counts as 0. A range
        // of 10 with coefficients 2 and 1 and a scaling of 3 gives (10 * 2 + 1) * 3 = 63. Torque
        // below follows the same pattern.
        return (r.get(qwinfo::speed_range) * r.get(qwinfo::speed_ab, 0).value_or(0) +
                r.get(qwinfo::speed_ab, 1).value_or(0)) *
               r.get(qwinfo::speed_scaling);
    case 6:
        if (r.get(qwinfo::torque_sense) != 0)
            return r.get(qwinfo::torque_pulse_range_upper);
        return (r.get(qwinfo::torque_range) * r.get(qwinfo::torque_ab, 0).value_or(0) +
                r.get(qwinfo::torque_ab, 1).value_or(0)) *
               r.get(qwinfo::torque_scaling);
    default:
        return 0;
    }
}

int CFftConfiger::GetTraceTop(std::uint32_t i, double* top)
{
    if (!IsTraceIndex(i) || !top || !m_record || !m_record->record())
        return 0;
    const FftSource& source = m_traces[i].source;
    const double full = fullScale(source);
    if (m_vertical != 0) {
        // Finds the first power of ten above the full scale, starting at 1: 300 gives 1000,
        // exactly 1000 gives 10000, and 0.5 gives 1. The 1e300 bound ends the loop when the full
        // scale is infinite.
        double power = 1;
        while (power <= full && power < 1e300)
            power *= 10;
        *top = power;
    } else {
        // Electrical sources leave room for peaks through the crest factor, so a full scale of 300
        // with a factor of 3 gives 900. Speed and torque use the full scale as it is.
        const bool motor = source.function == 5 || source.function == 6;
        *top = motor ? full : full * m_record->record()->get(qwinfo::crest_factor);
    }
    return 1;
}

int CFftConfiger::GetTraceBottom(std::uint32_t i, double* bottom)
{
    if (!IsTraceIndex(i) || !bottom)
        return 0;
    // On a logarithmic scale the bottom lies four decades below the top, for example 0.1 under
    // 1000, and stays above zero as a logarithm requires. A linear scale starts at 0 and needs no
    // record.
    double top = 0;
    if (m_vertical != 0 && !GetTraceTop(i, &top))
        return 0;
    *bottom = m_vertical != 0 ? top / 10000 : 0;
    return 1;
}

int CFftConfiger::GetTraceUnit(std::uint32_t i, std::string* unit)
{
    if (!IsTraceIndex(i) || !unit || !m_record || !m_record->record())
        return 0;
    const QwInfo& r = *m_record->record();
    switch (m_traces[i].source.function) {
    case 1:
        *unit = "V";
        break;
    case 2:
        *unit = "A";
        break;
    case 3:
    case 7:
        *unit = "W";
        break;
    case 4:
    case 8:
        *unit = "var";
        break;
    case 5:
        *unit = r.text(qwinfo::speed_unit).value_or("");
        break;
    case 6:
        *unit = r.text(qwinfo::torque_unit).value_or("");
        break;
    default:
        unit->clear();
        break;
    }
    return 1;
}

int CFftConfiger::SetFormat(std::int32_t format)
{
    const std::int32_t f = std::clamp(format, 0, 2);
    // The flag describes the latest call only: setting the same format again before
    // TakeFormatChanged is called puts it back to 0.
    m_formatChanged = f != m_format ? 1 : 0;
    m_format = f;
    return 1;
}

int CFftConfiger::TakeFormatChanged()
{
    // Reading the flag resets it, so one change is reported to one caller only.
    const int changed = m_formatChanged;
    m_formatChanged = 0;
    return changed;
}

int CFftConfiger::SetPoints(std::int32_t points)
{
    // The point count must change before the range is clamped again, because SetDisplayRange reads
    // it. Going from 100000 points to 10000 turns a range of 20000 to 50000 into 9990 to 10000,
    // and the cursors are pulled back to 10000 at most.
    m_points = std::clamp(points, 0, 1);
    SetDisplayRange(m_rangeStart, m_rangeEnd);
    const std::uint32_t limit = m_points == 1 ? 100000 : 10000;
    for (FftCursor& c : m_cursors)
        c.position = std::min(c.position, limit);
    return 1;
}

int CFftConfiger::SetWindow(std::int32_t window)
{
    m_window = std::clamp(window, 0, 4);
    return 1;
}

int CFftConfiger::SetDisplayRange(std::uint32_t start, std::uint32_t end)
{
    // The range always spans at least ten lines of the point count.
    end = std::max<std::uint32_t>(std::min(end, static_cast<std::uint32_t>(GetPointCount())), 10);
    m_rangeEnd = end;
    // The end was raised to at least 10 above, so this unsigned subtraction cannot wrap. When the
    // range is too narrow the start gives way, except near zero: 100 to 105 becomes 95 to 105, and
    // 5 to 8 becomes 0 to 10.
    m_rangeStart = std::min(start, end - 10);
    return 1;
}

int CFftConfiger::GetDisplayRange(std::uint32_t* start, std::uint32_t* end)
{
    if (start)
        *start = m_rangeStart;
    if (end)
        *end = m_rangeEnd;
    return 1;
}

int CFftConfiger::GetXUnit(std::string* unit)
{
    if (unit)
        *unit = "Hz";
    return 1;
}

int CFftConfiger::SetTriggerMode(std::int32_t mode)
{
    // The comma expression forwards the value and then yields 1 as the success result; the other
    // trigger setters work the same way.
    return m_trigger ? (m_trigger->SetMode(mode), 1) : 0;
}

std::int32_t CFftConfiger::GetTriggerMode()
{
    return m_trigger ? m_trigger->GetMode() : 0;
}

int CFftConfiger::SetTriggerSource(std::int32_t source)
{
    // -1, the external trigger input, is the trigger's all-ones source.
    return m_trigger ? (m_trigger->SetSource(static_cast<std::uint32_t>(source)), 1) : 0;
}

std::int32_t CFftConfiger::GetTriggerSource()
{
    // The cast turns the all-ones source back into -1, so the external input makes the round trip
    // through Save and Load.
    return m_trigger ? static_cast<std::int32_t>(m_trigger->GetSource()) : 0;
}

int CFftConfiger::SetTriggerSlope(std::int32_t slope)
{
    return m_trigger ? (m_trigger->SetSlope(slope), 1) : 0;
}

std::int32_t CFftConfiger::GetTriggerSlope()
{
    return m_trigger ? m_trigger->GetSlope() : 0;
}

int CFftConfiger::SetTriggerLevel(float level)
{
    return m_trigger ? (m_trigger->SetLevel(level), 1) : 0;
}

float CFftConfiger::GetTriggerLevel()
{
    return m_trigger ? m_trigger->GetLevel() : 0.0f;
}

int CFftConfiger::SetGraticule(std::int32_t value)
{
    m_graticule = std::clamp(value, 0, 2);
    return 1;
}

int CFftConfiger::SetSpectrumType(std::int32_t value)
{
    m_spectrumType = std::clamp(value, 0, 1);
    return 1;
}

int CFftConfiger::SetCursorTrace(std::uint32_t cursor, std::int32_t trace)
{
    // The sign is tested before the cast, which would turn a negative trace into a large unsigned
    // index.
    if (cursor > 1 || trace < 0 || !IsTraceIndex(static_cast<std::uint32_t>(trace)))
        return 0;
    m_cursors[cursor].trace = trace;
    return 1;
}

int CFftConfiger::GetCursorTrace(std::uint32_t cursor, std::int32_t* trace)
{
    if (cursor > 1 || !trace)
        return 0;
    *trace = m_cursors[cursor].trace;
    return 1;
}

int CFftConfiger::SetCursorPos(std::uint32_t cursor, std::uint32_t position)
{
    if (cursor > 1)
        return 0;
    // Stored without a limit; positions are held to the point count only when SetPoints runs.
    m_cursors[cursor].position = position;
    return 1;
}

int CFftConfiger::GetCursorPos(std::uint32_t cursor, std::uint32_t* position)
{
    if (cursor > 1 || !position)
        return 0;
    *position = m_cursors[cursor].position;
    return 1;
}

// Uses the folded graph from GetTraceGraph, so traces assigned to a graph the current format lacks
// are counted where they are really drawn.
int CFftConfiger::CountShownInGraph(std::int32_t graph)
{
    int count = 0;
    for (std::uint32_t i = 0; i < m_traceCount && i < m_traces.size(); ++i) {
        std::int32_t g = 0;
        if (GetTraceGraph(i, &g) && g == graph && m_traces[i].shown)
            ++count;
    }
    return count;
}

int CFftConfiger::FirstShownInGraph(std::int32_t graph)
{
    for (std::uint32_t i = 0; i < m_traceCount && i < m_traces.size(); ++i) {
        std::int32_t g = 0;
        if (GetTraceGraph(i, &g) && g == graph && m_traces[i].shown)
            return static_cast<int>(i);
    }
    return -1;
}

int CFftConfiger::GetGraphChart(std::int32_t graph)
{
    // With several graphs, a number chart needs a graph with exactly one shown trace. Format 0 has
    // no such condition and takes the setting of the first shown trace; a graph with none gives 0.
    if (CountShownInGraph(graph) != 1 && m_format != 0)
        return 0;
    const int first = FirstShownInGraph(graph);
    return first < 0 ? 0 : m_traces[static_cast<std::size_t>(first)].chart;
}

int CFftConfiger::GetEffectiveChart(std::uint32_t i)
{
    if (!IsTraceIndex(i) || !m_traces[i].shown)
        return 0;
    std::int32_t g = 0;
    GetTraceGraph(i, &g);
    // Same condition as in GetGraphChart, but the answer is the trace's own setting. In format 0
    // two shown traces can therefore give different results here, while GetGraphChart reports only
    // the first.
    if (CountShownInGraph(g) != 1 && m_format != 0)
        return 0;
    return m_traces[i].chart;
}

double LogCursorValue(IFftConfiger* settings, double v)
{
    if (!settings || settings->GetVerticalScale() == 0)
        return v;
    std::int32_t trace = 0;
    double top = 0, bottom = 0;
    // A negative trace can come from the store, since Load does not check it. Requiring top >
    // bottom > 0 keeps the division and the power below defined; a failed test returns v
    // unchanged.
    if (!settings->GetCursorTrace(0, &trace) || trace < 0 ||
        !settings->GetTraceTop(static_cast<std::uint32_t>(trace), &top) ||
        !settings->GetTraceBottom(static_cast<std::uint32_t>(trace), &bottom) || !(top > bottom) ||
        !(bottom > 0))
        return v;
    // Maps the linear share of the height to the same share of the decades. With bottom 0.1 and
    // top 1000, v = 500.05 lies halfway, so the result is 0.1 * 10000^0.5 = 10.
    return bottom * std::pow(top / bottom, (v - bottom) / (top - bottom));
}
