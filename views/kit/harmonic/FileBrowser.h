#pragma once

// The stored tests' browsers of the harmonic tests: the test bench's browser of stored tests with columns
// read from each entry's record; the 3-2 test's (dialog 6041) with the start time, the duration and the
// class of the equipment under test.
//
// User-interface thread only.

#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/kit/harmonic/core/StoredTests.h"
#include "views/kit/test/TestFileBrowser.h"

#include <string>

class QWidget;

namespace overtonia {

// A column whose text is text of the entry's record (Record read from the entry's header).
template <class Record>
testkit::TestFileBrowser::Column RecordColumn(QString title, int extraWidth,
                                              std::string (*text)(const Record&))
{
    return {std::move(title), extraWidth, [text](const testkit::TestFolderIndex::Entry& entry) {
                return QString::fromStdString(text(*StoredTests<Record>::RecordOf(entry)));
            }};
}

testkit::TestFileBrowser* MakeTestBrowser(TestFileList& list, testkit::TestFileBrowser::Loader load,
                                          QWidget* parent = nullptr);

} // namespace overtonia
