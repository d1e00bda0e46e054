#pragma once
// The sample store of one wave-row channel. The library's own store is a growable array; a view may hand
// a row a store of its own with the same sample layout.
#include <cstdint>
#include <memory>

namespace chart {

struct WaveSample {
    double y = 0;
    double x = 0;
    std::uint8_t valid = 1; // 0: the trace breaks after this sample
};

// Read while the chart paints and handles the mouse, written by IWaveRow::AddSample: all on the chart
// window's thread. Searches assume ascending x.
class IWaveData {
public:
    virtual int GetCount() = 0;
    virtual int IsEmpty() = 0;
    virtual void Clear() = 0;
    virtual void Append(WaveSample sample) = 0;
    // Index (from the store's start) of the first sample in [first, last) whose x is not below x; last
    // when there is none.
    virtual int LowerBound(unsigned first, unsigned last, double x) = 0;
    // As LowerBound, for the first sample whose x is above x.
    virtual int UpperBound(unsigned first, unsigned last, double x) = 0;
    // Smallest and largest y; -1.0 for an empty store.
    virtual double GetMinY() = 0;
    virtual double GetMaxY() = 0;
    // Callers pass index < GetCount().
    virtual WaveSample GetAt(unsigned index) = 0;
    virtual ~IWaveData() = default;
};

using WaveDataPtr = std::shared_ptr<IWaveData>;

} // namespace chart
