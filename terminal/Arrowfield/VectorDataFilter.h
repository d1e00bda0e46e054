#pragma once

// Turns the vector display's settings, its device record and the latest frame copies into what its two
// graphs show: per graph the voltage and current items of one wiring group with a trace each (one triangle
// trace for the voltages of a 3V3A group), their fundamental phasors, and the read-out texts (wiring,
// synchronisation source, frequency, unbalance, phase differences, the elements' fundamental values, the
// scale lines). The display calls every operation on the user-interface thread under its frame lock.

#include "terminal/Arrowfield/PhasorGraph.h"
#include "terminal/Arrowfield/ValueLocator.h"
#include "terminal/Arrowfield/VectorConfig.h"

#include <array>
#include <vector>

class CQwInfoWrapper;

class CVectorDataFilter {
public:
    CVectorDataFilter(CQwInfoWrapper* record, CVectorConfig* settings, std::array<CVectorGraph*, 2> graphs)
        : m_record(record), m_settings(settings), m_graphs(graphs)
    {
    }
    virtual ~CVectorDataFilter() = default;

    // counts are the display's own, taken from its record.
    void SetCounts(const FrameCounts& counts) { m_counts = counts; }

    virtual int Update(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended);
    virtual int ApplyUMag(std::uint32_t i);
    virtual int ApplyIMag(std::uint32_t i);
    virtual int UpdateUScale(std::uint32_t i);
    virtual int UpdateIScale(std::uint32_t i);
    virtual int Resolve(std::uint32_t i);
    // Graph i < format takes band i of the rectangle's height divided by the format; the others are hidden.
    virtual int Layout(const QRect& rectangle);

    const std::vector<TerminalItem>& Voltages(std::uint32_t i) const { return m_voltages[i]; }
    const std::vector<TerminalItem>& Currents(std::uint32_t i) const { return m_currents[i]; }

    // a - 360 x trunc(a / 360), plus 360 when negative: [0, 360).
    static double Normalize360(double a);
    // The voltage (code 14) or current (code 15) full scale of an item's element: range x crest factor (x
    // ratio when scaling is on); 0 for an element beyond the record.
    static double FullScale(const TerminalItem& item, const QwInfo* record);
    static int ColorIndex(std::int32_t code, std::int32_t element, std::uint32_t elements);

private:
    struct Context {
        const QW_DATA_HDR* header;
        const QW_DATA* samples;
        const QW_DATA_EX* extended;
        bool valid;
        std::array<float, 6> d{}; // phase differences in degrees: voltages 0 .. 2, currents 3 .. 5
        bool differences = false;
    };

    const QwInfo* info() const;
    bool triangle(std::uint32_t g) const;
    std::int32_t wiringOf(std::int32_t element) const;
    ChannelValue find(const Context& c, const TerminalItem& item) const;
    void computeDifferences(std::uint32_t g, Context& c) const;
    void buildPhasors(std::uint32_t g, const Context& c, std::vector<Phasor>& u, std::vector<Phasor>& i,
                      bool tri) const;
    std::uint32_t writeInfoLines(std::uint32_t g, const Context& c) const;
    std::uint32_t writeLineUnbalance(std::uint32_t g, const Context& c, std::uint32_t row) const;
    std::uint32_t writeSymmetricUnbalance(std::uint32_t g, const Context& c, std::uint32_t row) const;
    void writePhaseDifferences(std::uint32_t g, const Context& c, std::uint32_t row) const;
    void writeElementValues(std::uint32_t g, const Context& c) const;
    bool fundamentals(const Context& c, std::uint32_t g, std::array<float, 6>* v) const;
    std::string label(const TerminalItem& item, std::string* unit = nullptr) const;

    CQwInfoWrapper* m_record;
    CVectorConfig* m_settings;
    std::array<CVectorGraph*, 2> m_graphs;
    FrameCounts m_counts;
    std::array<std::vector<TerminalItem>, 2> m_voltages;
    std::array<std::vector<TerminalItem>, 2> m_currents;
    std::array<CVectorTriangleGraph*, 2> m_triangles{};
    std::array<int, 2> m_redrawPending{};
};
