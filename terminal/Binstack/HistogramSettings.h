#pragma once

// The histogram display's settings: three traces (a measured item each), the format (how many of them are
// shown, 1 "Single" to 3 "Triad"), the harmonic order range every trace shows, the bar cursors and the
// vertical scale. They live in a host settings store, section "Histogram" in the histogram mode (8) and
// "Harmonic" in the harmonic mode (3); in any other mode there is no section: reads give their fallbacks
// and writes are ignored. Every setter writes its key and saves at once. User-interface thread.

#include "terminal/items/TerminalItem.h"

#include <array>
#include <cstdint>

class DisplayConfiger;

namespace glgraph {
class CWaveSingleGraphGL;
}

struct HistogramTrace {
    TerminalItem item{14, 0, -1, nullptr};
    std::int32_t start = 0;
    std::int32_t end = 128;
    glgraph::CWaveSingleGraphGL* graph = nullptr; // run-time link to the trace's graph, not a setting
    std::int32_t list = 0;                        // 1: the list of the ten largest values; not stored
};

class HistogramSettings {
public:
    static constexpr std::int32_t kMaxOrder = 128;
    static constexpr std::uint32_t kHistogramMode = 8;
    static constexpr std::uint32_t kHarmonicMode = 3;

    // Binds the store and the mode and reads every key (with the corrections of the order range against
    // the end order held before). lowest and highest are the record's harmonic orders, the fallbacks of
    // the range; a highest order of 0 is a record whose device has not read the instrument yet: a range
    // not stored then stays as it is and is not written, so that the instrument's range comes in at the
    // first load after the device has read it. The counts label and parse the stored items.
    bool Load(DisplayConfiger* store, std::uint32_t mode, std::int32_t lowest, std::int32_t highest,
              const FrameCounts& counts);
    bool Save();

    bool SetCurrentTrace(std::uint32_t i);
    bool SetItemFunction(std::uint32_t i, std::int32_t code);
    bool SetItemElement(std::uint32_t i, std::int32_t element);
    bool SetFormat(std::int32_t format);
    // Cut to 0 .. end - 1.
    bool SetStartOrder(std::int32_t order);
    // Raised to start + 1, cut to 128.
    bool SetEndOrder(std::int32_t order);
    bool SetShowCursor(bool on);
    bool SetBarCursor1(std::int32_t order);
    bool SetBarCursor2(std::int32_t order);
    // The scale dialog's own write of "blog".
    bool StoreScale(std::int32_t scale);
    void SaveKey(const char* key, std::int32_t value);

    // Every value of other except the store, the mode, the section and the traces' graph links.
    void TakeValues(const HistogramSettings& other);
    void SetCounts(const FrameCounts& counts) { m_counts = counts; }

    std::array<HistogramTrace, 3>& Traces() { return m_traces; }
    const HistogramTrace& Trace(std::uint32_t i) const { return m_traces[i < 3 ? i : 0]; }
    HistogramTrace& Trace(std::uint32_t i) { return m_traces[i < 3 ? i : 0]; }
    std::uint32_t CurrentTrace() const { return m_current; }
    std::int32_t StartOrder() const { return m_start; }
    std::int32_t EndOrder() const { return m_end; }
    std::int32_t Format() const { return m_format; }
    // The number of graphs laid out: the format, 1 when it is outside 1 .. 3.
    int Bands() const { return m_format >= 1 && m_format <= 3 ? m_format : 1; }
    bool ShowCursor() const { return m_showCursor; }
    std::int32_t BarCursor1() const { return m_barCursor1; }
    std::int32_t BarCursor2() const { return m_barCursor2; }
    std::uint32_t Mode() const { return m_mode; }
    std::int32_t Scale() const { return m_scale; }
    void SetScaleValue(std::int32_t scale) { m_scale = scale; }
    bool HasSection() const { return m_store && m_section != 0; }
    bool Loaded() const { return m_loaded; }
    DisplayConfiger* Store() const { return m_store; }

private:
    bool writeLabel(std::uint32_t i);

    DisplayConfiger* m_store = nullptr;
    int m_section = 0;
    std::array<HistogramTrace, 3> m_traces{};
    std::uint32_t m_current = 0;
    std::int32_t m_start = 0;
    std::int32_t m_end = kMaxOrder;
    std::int32_t m_format = 1;
    bool m_showCursor = false;
    std::int32_t m_barCursor1 = 0;
    std::int32_t m_barCursor2 = 0;
    std::uint32_t m_mode = 0;
    std::int32_t m_scale = 1;
    FrameCounts m_counts;
    bool m_loaded = false;
};
