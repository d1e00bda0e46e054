/*
 * Builds the 3-2 test's browser of stored tests over the list's index, with three columns that
 * read their text from each entry's record.
 */
#include "views/kit/harmonic/FileBrowser.h"

namespace overtonia {

testkit::TestFileBrowser* MakeTestBrowser(TestFileList& list, testkit::TestFileBrowser::Loader load,
                                          QWidget* parent)
{
    using File = CHarmonicTestFile;
    // RecordColumn takes a plain function pointer, so these lambdas must not capture anything;
    // whatever a column shows has to come from the record.
    std::vector<testkit::TestFileBrowser::Column> columns = {
        RecordColumn<File>(QStringLiteral("测试时间"), 10, [](const File& f) { return f.GetTestTime(); }),
        RecordColumn<File>(QStringLiteral("测试时长"), 0,
                           [](const File& f) { return DurationText(f.Settings().standard.durationMs); }),
        RecordColumn<File>(QStringLiteral("受试设备类型"), 0, [](const File& f) {
            return ClassText(f.Settings().standard.equipmentClass, f.Settings().standard.powerRange);
        })};
    return new testkit::TestFileBrowser(list.Index(), std::move(columns), L"IEC谐波数据 (*.ihd_3_2)",
                                        std::move(load), parent);
}

} // namespace overtonia
