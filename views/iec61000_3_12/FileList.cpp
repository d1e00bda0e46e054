/*
 * Builds the browser of saved tests from three columns that read each stored test's settings, a
 * look fixed here, and the index and loader handed in by the caller.
 */
#include "views/iec61000_3_12/FileList.h"

#include "views/kit/harmonic/FileBrowser.h"

namespace iec312 {

testkit::TestFileBrowser* MakeFileList(TestFileIndex& index, testkit::TestFileBrowser::Loader load,
                                       QWidget* parent)
{
    using File = CHarmonicTestFile;
    using overtonia::RecordColumn;
    // Entry order is the column order on screen. Each cell is worked out from the record by its
    // lambda, so a new column needs just one more entry here.
    std::vector<testkit::TestFileBrowser::Column> columns = {
        RecordColumn<File>(QStringLiteral("测试时间"), 0, [](const File& f) { return f.GetTestTime(); }),
        RecordColumn<File>(
            QStringLiteral("测试时长"), 0,
            [](const File& f) { return overtonia::DurationText(f.Settings().standard.testTimeMs); }),
        RecordColumn<File>(QStringLiteral("限值类型"), 0,
                           [](const File& f) { return LimitTableName(f.Settings().standard.limitTable); })};
    // The folder's order, every column one share, as this test has always shown its saved tests.
    testkit::BrowserLook look;
    look.window = QStringLiteral("8020");
    look.report = QStringLiteral("8044");
    look.button = QStringLiteral("8043");
    look.sorted = false;
    look.initialWidth = 120;
    look.evenShares = true;
    look.stripe = RGB(227, 239, 255);
    look.fillBackground = true;
    // The raw pointer follows Qt's rule: the parent deletes the widget, and without a parent the
    // caller has to.
    return new testkit::TestFileBrowser(index.Index(), std::move(columns), L"IEC谐波数据 (*.ihd_3_12)",
                                        std::move(load), parent, std::move(look));
}

} // namespace iec312
