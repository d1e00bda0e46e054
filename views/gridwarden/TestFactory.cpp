/*
 * Maps a test index to its view class and hands out one view per index from the caller's map. The
 * map owns the views; callers get plain pointers.
 */
#include "views/gridwarden/TestFactory.h"

#include "views/gridwarden/PowerAccuracyTestView.h"
#include "views/gridwarden/asymmetry/CAsymmetryTestView.h"
#include "views/gridwarden/overfrequency/COverFrequencyTestView.h"
// The other tests' views: include their headers here.
#include "views/gridwarden/curve/CurveTestView.h"

namespace gridwarden {

std::unique_ptr<CTestViewBase> MakeTestView(int testIndex)
{
    switch (testIndex) {
    case 0:
        return std::make_unique<PowerAccuracyTestView>();
    case 1:
        return std::make_unique<COverFrequencyTestView>();
    case 2:
        return std::make_unique<CAsymmetryTestView>();
    case 3:
        return std::make_unique<CurveTestView>();
    default:
        break;
    }
    // GetTestView stores this fallback under the index asked for, so index 7 and index 0 yield two
    // separate accuracy views.
    return std::make_unique<PowerAccuracyTestView>();
}

CTestViewBase* GetTestView(TestViewMap& views, int testIndex, QWidget* parent)
{
    auto it = views.find(testIndex);
    if (it != views.end())
        return it->second.get();
    std::unique_ptr<CTestViewBase> view = MakeTestView(testIndex);
    // Created before it enters the map, so an exception here leaves no half-made view behind.
    view->Create(parent);
    return views.emplace(testIndex, std::move(view)).first->second.get();
}

} // namespace gridwarden
