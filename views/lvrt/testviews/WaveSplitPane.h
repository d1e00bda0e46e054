#pragma once

// The wave layout of a ride-through test view: the wave chart on the left, the curve list on the right
// (4/5 of the width for the no-load test, 7/10 for the load test), over the view's curves, its wave cache
// and its data set. It routes the list's ticks and colours to the chart, serves the chart and the list
// from the cache, and takes a parsed data set into the curves.
//
// Threads: built and shown on the user-interface thread. The parse runs on the flow's worker with the
// wave pane's lock held (Lock()): the wave sinks append to the cache then, and TakeDataSet fills the
// stores; the chart is reloaded on the user-interface thread afterwards (ReloadCurves).

#include "views/kit/testview/WaveCacheFile.h"
#include "views/kit/testview/WaveCurveList.h"
#include "views/kit/testview/WaveShowControlView.h"
#include "views/lvrt/testviews/BaseWaveView.h"
#include "views/lvrt/testviews/WaveDataAccess.h"

#include <QSplitter>

#include <memory>
#include <vector>

namespace lvrt {

class CLVRTDataSet;

class WaveSplitPane final : public QSplitter, public IWaveCurveListOwner {
public:
    enum class Test { NoLoad, Load };

    WaveSplitPane(Test test, QWidget* parent = nullptr);
    ~WaveSplitPane() override;

    // The curve list of one group whose first element is firstElement, bound to the chart and the list.
    void BuildCurveList(int firstElement, int dcElement);
    // The cache file for a parse: <dataDir>/LVRTNOLOADWAVE.dat or LVRTLOADWAVE.dat, size from the
    // settings unless given. False (after the cache's own message) when it cannot be made.
    bool CreateCache(const std::string& dataDir, uint64_t size = 0);
    // Connects the sampled curves to the new data set's wave sinks (before its parse).
    void PrepareDataSet(CLVRTDataSet& dataSet) { m_access.InstallWaveSinks(dataSet); }
    // After a parse: the curves take the data set's series.
    void TakeDataSet(const CLVRTDataSet& dataSet);
    // On the user-interface thread after TakeDataSet.
    void ReloadCurves() { m_wave->ReloadAllCurves(); }

    std::string CacheFileName() const;
    std::mutex& Lock() { return m_wave->Lock(); }
    BaseWaveView* Wave() const { return m_wave; }
    CWaveShowControlView* List() const { return m_list; }
    std::vector<WaveShowItem>& Curves() { return m_curves; }
    CWaveCacheFile& Cache() { return m_cache; }
    WaveDataAccess& Access() { return m_access; }

    void OnCurveShown(int curveId, bool shown) override { m_wave->SetCurveShown(curveId, shown); }
    void OnCurveColourChanged(int curveId, COLORREF colour) override
    {
        m_wave->SetCurveColor(curveId, colour);
    }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Test m_test;
    std::vector<WaveShowItem> m_curves;
    CWaveCacheFile m_cache;
    WaveDataAccess m_access{m_cache, m_curves};
    BaseWaveView* m_wave = nullptr;         // child widget
    CWaveShowControlView* m_list = nullptr; // child widget
    bool m_sized = false;
};

} // namespace lvrt
