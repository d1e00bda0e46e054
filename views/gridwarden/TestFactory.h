#pragma once

// The test factory: the test view of a test index (0 active-power accuracy, 1 over-frequency, 2 three-phase
// asymmetry, 3 characteristic curve; any other index the accuracy test), made under the parent on first use
// and kept in the plug-in object's map for the object's life. User-interface thread.

#include <map>
#include <memory>

class QWidget;

namespace gridwarden {

class CTestViewBase;

using TestViewMap = std::map<int, std::unique_ptr<CTestViewBase>>;

CTestViewBase* GetTestView(TestViewMap& views, int testIndex, QWidget* parent);

// The view class of a test index, not yet created (for the factory and the tests).
std::unique_ptr<CTestViewBase> MakeTestView(int testIndex);

} // namespace gridwarden
