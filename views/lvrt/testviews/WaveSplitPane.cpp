/*
 * Puts the chart and the curve list side by side over one set of curves and one cache, both
 * reading through the same access object. The curves are built first, then the cache is created
 * and the sinks connected, then the parse runs and its series are taken into the curves.
 */
#include "views/lvrt/testviews/WaveSplitPane.h"

#include "views/lvrt/testviews/CurveKinds.h"
#include "views/lvrt/testviews/CurveListFill.h"

#include "base/ProgramFolder.h"

#include <QResizeEvent>

namespace lvrt {

WaveSplitPane::WaveSplitPane(Test test, QWidget* parent) : QSplitter(Qt::Horizontal, parent), m_test(test)
{
    setObjectName(QStringLiteral("WaveSplitPane"));
    if (test == Test::NoLoad)
        m_wave = new NoLoadWaveView(this);
    else
        m_wave = new LoadWaveView(this);
    m_list = new CWaveShowControlView(this);
    addWidget(m_wave);
    addWidget(m_list);
    m_list->SetOwner(this);
    m_list->SetMeasureSource(&m_access);
    m_wave->SetProvider(&m_access);
}

// Left to the base class, the child widgets would be deleted only after the members they point
// into were gone.
WaveSplitPane::~WaveSplitPane()
{
    // The chart and the list point into the curves and the cache: they go first.
    delete m_wave;
    delete m_list;
}

// Replaces the curve elements, so sinks connected earlier point at the old ones and must be
// connected again. The DC element matters only to the load test.
void WaveSplitPane::BuildCurveList(int firstElement, int dcElement)
{
    const int first[] = {firstElement};
    if (m_test == Test::NoLoad) {
        m_curves = BuildNoLoadCurves(1, first);
        FillNoLoadCurveList(*m_list, m_curves, 1);
    } else {
        m_curves = BuildLoadCurves(1, first, dcElement);
        FillLoadCurveList(*m_list, m_curves, 1);
    }
    m_wave->BindCurves(&m_curves);
}

std::string WaveSplitPane::CacheFileName() const
{
    return m_test == Test::NoLoad ? "LVRTNOLOADWAVE.dat" : "LVRTLOADWAVE.dat";
}

bool WaveSplitPane::CreateCache(const std::string& dataDir, uint64_t size)
{
    return m_cache.CreateWaveCache(Utility::JoinPath(dataDir, CacheFileName()), size);
}

void WaveSplitPane::TakeDataSet(const CLVRTDataSet& dataSet)
{
    FillCurves(m_curves, dataSet);
}

void WaveSplitPane::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // Only the first real width sets the split, so a later resize does not undo a divider the user
    // has moved. A width of 1000 gives 800 and 200 without load, 700 and 300 with it.
    if (!m_sized && event->size().width() > 0) {
        // The chart's share of the width: 4/5 beside the nine no-load curves, 7/10 beside the load list.
        const int w = event->size().width();
        const int left = m_test == Test::NoLoad ? w * 4 / 5 : w * 7 / 10;
        setSizes({left, w - left});
        m_sized = true;
    }
}

} // namespace lvrt
