/*
 * Keeps the values a histogram display is drawn from, corrects what it reads from the settings
 * store and writes changes back. Load comes first: it binds the store and picks the section, and
 * without a section the setters change memory only. The start and end order are held once, copied
 * into the three traces and limited against each other, so the start stays below the end. Trace
 * items are stored as text labels, formatted and parsed with the counts last given.
 */
#include "terminal/Binstack/HistogramSettings.h"

#include "app/shell/services/DisplayConfiger.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kTraceKeys[] = {"h1", "h2", "h3"};

} // namespace

// Loading again is not a full reset. A format outside 1 to 3, absent cursor keys and an unknown
// range keep the values held before, while a missing trace label, current trace or scale goes back
// to its default.
bool HistogramSettings::Load(DisplayConfiger* store, std::uint32_t mode, std::int32_t lowest,
                             std::int32_t highest, const FrameCounts& counts)
{
    m_store = store;
    m_mode = mode;
    m_counts = counts;
    m_loaded = true;
    // Cleared first, so that a reload with no store or in another mode does not go on using the
    // old section.
    m_section = 0;
    if (store && mode == kHistogramMode)
        m_section = store->GetDisplay("Histogram");
    else if (store && mode == kHarmonicMode)
        m_section = store->GetDisplay("Harmonic");
    const bool section = HasSection();
    for (std::uint32_t i = 0; i < 3; ++i) {
        TerminalItem item{14, 0, -1, nullptr};
        if (section && m_store->HasSetting(m_section, kTraceKeys[i])) {
            ConfigString* text = m_store->GetString(m_section, kTraceKeys[i], "");
            std::string label = text && text->text ? text->text : "";
            // The label is copied by now, so the text can go back through the release function it
            // carries.
            if (text && text->release)
                text->release(text);
            // The instrument writes the phase angle's letter as "Phi".
            if (label.rfind("φ", 0) == 0)
                label.replace(0, std::string("φ").size(), "Phi");
            item = ParseItemLabel(label, m_counts);
        }
        // Only these three fields are replaced; the trace's graph link and list flag survive a
        // reload.
        m_traces[i].item.code = item.code;
        m_traces[i].item.element = item.element;
        m_traces[i].item.order = item.order;
    }
    // Without a stored value both read as 0, which is a valid trace but no valid format: the
    // current trace returns to 0 and the format stays.
    const int c = section ? m_store->GetInt(m_section, "curindex", 0) : 0;
    const int f = section ? m_store->GetInt(m_section, "format", 0) : 0;
    // An instrument's range ends at order 1 or above; a record without one is not the instrument's.
    const bool rangeKnown = highest > 0;
    const bool startStored = section && m_store->HasSetting(m_section, "startorder");
    const bool endStored = section && m_store->HasSetting(m_section, "endorder");
    const int a = startStored  ? m_store->GetInt(m_section, "startorder", lowest)
                  : rangeKnown ? lowest
                               : m_start;
    const int b = endStored ? m_store->GetInt(m_section, "endorder", highest) : rangeKnown ? highest : m_end;
    m_scale = section && m_store->HasSetting(m_section, "blog") ? m_store->GetInt(m_section, "blog", 1) : 1;
    if (c >= 0 && c <= 2)
        m_current = static_cast<std::uint32_t>(c);
    if (f >= 1 && f <= 3)
        m_format = f;
    const std::int32_t previousEnd = m_end;
    // The limit is the end held before this load, not the one just read: fresh settings hold 128,
    // so a stored 200 becomes 127.
    m_start = a < 0 ? 0 : std::min(a, previousEnd - 1);
    for (HistogramTrace& t : m_traces)
        t.start = m_start;
    if (startStored || rangeKnown)
        SaveKey("startorder", m_start);
    // Needs the start settled above: with start 9, a stored end of 9 becomes 10. The start is at
    // most 127 here, so start + 1 stays within 128.
    m_end = b >= m_start + 1 ? std::min(b, kMaxOrder) : m_start + 1;
    for (HistogramTrace& t : m_traces)
        t.end = m_end;
    if (endStored || rangeKnown)
        SaveKey("endorder", m_end);
    if (section) {
        if (m_store->HasSetting(m_section, "ShowCursor"))
            m_showCursor = m_store->GetBool(m_section, "ShowCursor", m_showCursor);
        const auto cursor = [this](const char* key, std::int32_t& value) {
            if (!m_store->HasSetting(m_section, key))
                return;
            const int v = m_store->GetInt(m_section, key, value);
            // As unsigned, a negative number is larger than 128, so one comparison turns both -1
            // and 500 into 0.
            value = static_cast<std::uint32_t>(v) > static_cast<std::uint32_t>(kMaxOrder) ? 0 : v;
        };
        cursor("BarC1", m_barCursor1);
        cursor("BarC2", m_barCursor2);
    }
    return true;
}

void HistogramSettings::SaveKey(const char* key, std::int32_t value)
{
    if (!HasSection())
        return;
    m_store->SetInt(m_section, key, value);
    m_store->Save();
}

bool HistogramSettings::writeLabel(std::uint32_t i)
{
    if (!HasSection())
        return true;
    std::string name, unit;
    // An item that cannot be formatted is stored as an empty label, not as a partial one.
    if (!FormatItemLabel(m_traces[i].item, m_counts, &name, &unit))
        name.clear();
    m_store->SetString(m_section, kTraceKeys[i], name.c_str());
    return m_store->Save();
}

bool HistogramSettings::Save()
{
    if (!HasSection())
        return true;
    for (std::uint32_t i = 0; i < 3; ++i) {
        std::string name, unit;
        if (!FormatItemLabel(m_traces[i].item, m_counts, &name, &unit))
            name.clear();
        // Set directly, as writeLabel would save the store once per trace; the single Save at the
        // end covers all keys.
        m_store->SetString(m_section, kTraceKeys[i], name.c_str());
    }
    m_store->SetInt(m_section, "curindex", static_cast<int>(m_current));
    m_store->SetInt(m_section, "format", m_format);
    m_store->SetInt(m_section, "startorder", m_start);
    m_store->SetInt(m_section, "endorder", m_end);
    m_store->SetInt(m_section, "blog", m_scale);
    m_store->SetBool(m_section, "ShowCursor", m_showCursor);
    m_store->SetInt(m_section, "BarC1", m_barCursor1);
    m_store->SetInt(m_section, "BarC2", m_barCursor2);
    return m_store->Save();
}

bool HistogramSettings::SetCurrentTrace(std::uint32_t i)
{
    if (i > 2)
        return false;
    m_current = i;
    SaveKey("curindex", static_cast<std::int32_t>(i));
    return true;
}

bool HistogramSettings::SetItemFunction(std::uint32_t i, std::int32_t code)
{
    if (i > 2)
        return false;
    // Function and element share one key, so changing either rewrites the whole label. The result
    // tells only that the index was valid, not that the label was stored.
    m_traces[i].item.code = code;
    writeLabel(i);
    return true;
}

bool HistogramSettings::SetItemElement(std::uint32_t i, std::int32_t element)
{
    if (i > 2)
        return false;
    m_traces[i].item.element = element;
    writeLabel(i);
    return true;
}

bool HistogramSettings::SetFormat(std::int32_t format)
{
    if (format < 1 || format > 3)
        return false;
    m_format = format;
    SaveKey("format", format);
    return true;
}

bool HistogramSettings::SetStartOrder(std::int32_t order)
{
    m_start = order < 0 ? 0 : std::min(order, m_end - 1);
    for (HistogramTrace& t : m_traces)
        t.start = m_start;
    SaveKey("startorder", m_start);
    return true;
}

bool HistogramSettings::SetEndOrder(std::int32_t order)
{
    m_end = order >= m_start + 1 ? std::min(order, kMaxOrder) : m_start + 1;
    for (HistogramTrace& t : m_traces)
        t.end = m_end;
    SaveKey("endorder", m_end);
    return true;
}

bool HistogramSettings::SetShowCursor(bool on)
{
    // The value changes even without a section; false then means that it was not stored.
    m_showCursor = on;
    if (!HasSection())
        return false;
    m_store->SetBool(m_section, "ShowCursor", on);
    return m_store->Save();
}

bool HistogramSettings::SetBarCursor1(std::int32_t order)
{
    m_barCursor1 = order;
    if (!HasSection())
        return false;
    SaveKey("BarC1", order);
    return true;
}

bool HistogramSettings::SetBarCursor2(std::int32_t order)
{
    m_barCursor2 = order;
    if (!HasSection())
        return false;
    SaveKey("BarC2", order);
    return true;
}

bool HistogramSettings::StoreScale(std::int32_t scale)
{
    m_scale = scale;
    SaveKey("blog", scale);
    return HasSection();
}

void HistogramSettings::TakeValues(const HistogramSettings& other)
{
    for (std::size_t i = 0; i < 3; ++i) {
        // Copying the whole trace would bring in the other object's graph link, so this object's
        // own is set aside and put back. The list flag does come across.
        glgraph::CWaveSingleGraphGL* graph = m_traces[i].graph;
        m_traces[i] = other.m_traces[i];
        m_traces[i].graph = graph;
    }
    m_current = other.m_current;
    m_start = other.m_start;
    m_end = other.m_end;
    m_format = other.m_format;
    m_showCursor = other.m_showCursor;
    m_barCursor1 = other.m_barCursor1;
    m_barCursor2 = other.m_barCursor2;
    m_scale = other.m_scale;
}
