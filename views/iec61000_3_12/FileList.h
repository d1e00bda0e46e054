#pragma once

// The saved tests of the 3-12 history view (dialog 8020): the test bench's browser of stored tests with the
// columns of this test (its start time, duration and limit table), every column one even share, the rows
// in the folder's order.
//
// User-interface thread only.

#include "views/iec61000_3_12/core/TestFile.h"
#include "views/kit/test/TestFileBrowser.h"

class QWidget;

namespace iec312 {

testkit::TestFileBrowser* MakeFileList(TestFileIndex& index, testkit::TestFileBrowser::Loader load,
                                       QWidget* parent = nullptr);

} // namespace iec312
