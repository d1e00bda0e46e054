#pragma once

// One curve of a ride-through test view and the point store its chart trace draws from. The views number
// their curves 0, 1, 2, ... in creation order; the test flow fills the stores from a data set on its
// worker under the wave pane's lock, the pane reads them on the user-interface thread under the same lock.

#include "chart/IWaveData.h"
#include "compat/wintypes.h"

#include <memory>
#include <string>
#include <vector>

// The point store of a ride-through curve: the chart library's sample layout over one contiguous array,
// so that the chart's time searches stay logarithmic. Unlike the library's own store it drops samples
// whose value is not finite: a NaN or infinite reading of a recording would otherwise break the row's
// Y range and scale.
class CVectorWaveData final : public chart::IWaveData {
public:
    int GetCount() override { return static_cast<int>(m_samples.size()); }
    int IsEmpty() override { return m_samples.empty() ? 1 : 0; }
    void Clear() override { m_samples.clear(); }
    void Append(chart::WaveSample sample) override;
    int LowerBound(unsigned first, unsigned last, double x) override;
    int UpperBound(unsigned first, unsigned last, double x) override;
    double GetMinY() override;
    double GetMaxY() override;
    chart::WaveSample GetAt(unsigned index) override { return m_samples[index]; }

    // Room for n samples without growing (the wave pane loads windows of a fixed budget).
    void Reserve(std::size_t n) { m_samples.reserve(n); }
    // Cuts the store to its first n samples (nothing when it holds fewer).
    void Truncate(std::size_t n);

private:
    std::vector<chart::WaveSample> m_samples;
};

using WaveStorePtr = std::shared_ptr<CVectorWaveData>;

// The sampled kinds (raw samples in the cache file, windows of them in the full store) and the rest.
inline constexpr int kKindVoltageWave = 5;
inline constexpr int kKindCurrentWave = 6;
inline constexpr int kKindDcVoltageWave = 7;
inline bool IsSampledKind(int kind)
{
    return kind == kKindVoltageWave || kind == kKindCurrentWave || kind == kKindDcVoltageWave;
}

// Copying a curve shares its stores (both copies draw the same points).
struct WaveShowItem {
    int id = 0;
    int element = 0; // 0-based element; -1 for a curve of a whole group
    int group = 1;   // 1-based three-phase group; -1 for the DC-voltage curve
    int phase = 0;   // 0..2; 3 for the DC voltage; -1 for a curve of a whole group
    int kind = 0;
    std::wstring name;
    COLORREF colour = 0;
    std::vector<double> values; // not filled by the ride-through views
    double sampleInterval = 0;  // seconds between two raw samples (sampled kinds)
    double startTime = 0;
    double endTime = 0;
    int pointCount = 0;
    WaveStorePtr full;
    WaveStorePtr envelope; // sampled kinds: one max/min pair per 10 ms
    unsigned char shown = 0;
};

// Maximum, minimum and mean of a curve between the two interval lines; valid 0 leaves the initial values.
struct WaveStatistics {
    int valid = 0;
    double maximum = -999999999.0;
    double minimum = 9999999999.0;
    double mean = -999999999.0;
};

// The 24 colours given to curves without a colour of their own, and one of them at random (the base
// library's 15-bit generator, so that the index stays inside the table whatever the C library's rand
// range is).
COLORREF CurveColourAt(int index);
inline constexpr int kCurveColourCount = 24;
COLORREF RandomCurveColour();
