#pragma once
// The library's own sample store: one growable array of samples in the order appended.
#include "chart/IWaveData.h"

#include <vector>

namespace chart {

class VectorWaveData final : public IWaveData {
public:
    int GetCount() override { return int(m_samples.size()); }
    int IsEmpty() override { return m_samples.empty() ? 1 : 0; }
    void Clear() override { m_samples.clear(); }
    void Append(WaveSample sample) override { m_samples.push_back(sample); }
    int LowerBound(unsigned first, unsigned last, double x) override;
    int UpperBound(unsigned first, unsigned last, double x) override;
    double GetMinY() override;
    double GetMaxY() override;
    WaveSample GetAt(unsigned index) override { return m_samples[index]; }
    void reserve(std::size_t n) { m_samples.reserve(n); }

private:
    std::vector<WaveSample> m_samples;
};

// A new, empty store.
WaveDataPtr MakeVectorWaveData();

} // namespace chart
