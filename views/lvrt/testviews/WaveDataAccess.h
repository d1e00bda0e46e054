#pragma once

// The test view's samples as its panes read them: the raw samples of the sampled curves from the wave
// cache file, the interval statistics of every curve (sampled ones from the cache, point curves from their
// stores), and the parse's wave sinks that fill the cache.
//
// Threads: the owner serialises these with the cache's other users (the wave pane's lock); GetMeasure runs
// on the measurement worker while the flow does not change the curves.

#include "views/kit/testview/WaveCacheFile.h"
#include "views/kit/testview/WaveCurveList.h"
#include "views/lvrt/testviews/BaseWaveView.h"

#include <vector>

namespace lvrt {

class CLVRTDataSet;

class WaveDataAccess final : public IGetWaveData, public IGetMeasureData {
public:
    WaveDataAccess(CWaveCacheFile& cache, std::vector<WaveShowItem>& curves)
        : m_cache(cache), m_curves(curves)
    {
    }

    bool GetSample(const WaveShowItem& curve, uint32_t index, double* value) override;
    // False when a sample cannot be read: untouched outputs at the first one, the extremes so far later.
    bool GetMinMax(const WaveShowItem& curve, uint32_t first, uint32_t last, double* minimum,
                   double* maximum) override;
    WaveStatistics GetMeasure(int curveId, double t1, double t2) override;

    // Connects each sampled curve of the list to its wave sink of the data set: the samples go into the
    // cache, the curve takes their interval and end time. An append the cache refuses (the recording is
    // longer than its region) is remembered: CacheRefused().
    void InstallWaveSinks(CLVRTDataSet& dataSet);
    bool CacheRefused() const { return m_refused; }

private:
    CWaveCacheFile& m_cache;
    std::vector<WaveShowItem>& m_curves;
    bool m_refused = false;
};

} // namespace lvrt
