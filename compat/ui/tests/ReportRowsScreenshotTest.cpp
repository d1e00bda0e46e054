// A control pane of row cells as a person sees it: under an X server of the test's own, a report control
// with a group row and four rows (check box, caption, colour, drop-down, edit), one row's check not
// editable and one drop-down read-only. The test checks the colour cells on the screen and writes
// screenshots/report-rows.png into the build folder.
//
// The window runs in a child process of the test program, as the ribbon's screenshot does: the X keyboard
// library's keymap reading trips the strict string checks of the sanitizer, so the child runs without them.
#include "compat/ui/COneRow.h"
#include "compat/ui/CRecordPropertyGroup.h"
#include "compat/ui/ReportControl.h"
#include "tests/support/ScreenshotApp.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace compat::ui;

namespace {

constexpr const char* kChildVariable = "ORVIX_REPORT_ROWS_SCREENSHOT_CHILD";

void ShowPane()
{
    support::ScreenshotApp app("CompatUiReportScreenshotTests");

    ReportControl control;
    control.setWindowTitle(QStringLiteral("Orvix"));
    control.AddColumn(QStringLiteral("全选"), 40);
    control.AddColumn(QString(), 85);
    control.AddColumn(QStringLiteral("颜色"), 40, Qt::AlignHCenter);
    control.AddColumn(QStringLiteral("测试项"), 65, Qt::AlignHCenter);
    control.AddColumn(QStringLiteral("单元/组"), 65, Qt::AlignHCenter);
    control.AddColumn(QStringLiteral("上限"), 65, Qt::AlignHCenter);
    control.SetTreeColumn(1);
    control.SetGridColor(0xE9C1A2);
    auto* group = control.AddRecord(std::make_unique<CRecordPropertyGroup>(QStringLiteral("趋势项"), true));
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(22, 22, 22)};
    const char* const items[] = {"U", "I", "P", "S"};
    for (int i = 0; i < 4; ++i) {
        auto* row = group->AddChildRecord(std::make_unique<COneRow>(i));
        CRecordItemCheck* check = row->AddCheck(0, nullptr, i != 2, group->GetCheck());
        row->AddText(QStringLiteral("趋势%1").arg(i + 1));
        row->AddColor(1, nullptr, colours[i]);
        CPropertyItemCombo* item = row->AddCombo(3, nullptr);
        for (int k = 0; k < 4; ++k)
            item->AddComboItem(QString::fromLatin1(items[k]), k);
        item->ShowComboButton();
        item->SetSelectedValue(i);
        CPropertyItemCombo* element = row->AddCombo(4, nullptr);
        element->AddComboItem(QStringLiteral("单元1"), 0);
        element->AddComboItem(QStringLiteral("ΣA"), 7);
        element->ShowComboButton();
        row->AddEdit(6, nullptr, QStringLiteral("%1").arg(100.0 * (i + 1), 0, 'f', 4));
        if (i % 2)
            row->SetBackgroundColor(RGB(227, 239, 255));
        if (i == 0)
            check->SetEditable(false); // the first trend is always shown
        if (i == 3)
            element->SetEditable(false);
    }
    group->GetCheck()->UpdateFromChildren();
    group->setExpanded(true);
    control.resize(400, 170);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    QTest::qWait(200); // let the header and the rows settle in their first paint

    QPixmap shot = control.screen()->grabWindow(control.winId());
    ASSERT_FALSE(shot.isNull());
    // The colour cells are filled with their rows' colours on the screen.
    QImage image = shot.toImage();
    QPoint offset = control.viewport()->mapTo(&control, QPoint(0, 0));
    for (int i = 0; i < 4; ++i) {
        QRect cell = control.GetCellRect(static_cast<ReportRecord*>(group->child(i)), 2);
        QColor seen = image.pixelColor(cell.center() + offset);
        EXPECT_EQ(ToColorRef(seen), colours[i]) << "row " << i;
    }
    std::filesystem::create_directories(std::filesystem::path(REPORT_ROWS_SCREENSHOT).parent_path());
    ASSERT_TRUE(shot.save(QStringLiteral(REPORT_ROWS_SCREENSHOT)));
}

} // namespace

TEST(ReportRowsScreenshot, APaneOfRowCellsShowsItsGroupChecksColoursListsAndEdits)
{
    if (std::getenv(kChildVariable)) {
        ShowPane();
        return;
    }
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::filesystem::remove(REPORT_ROWS_SCREENSHOT);
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "ReportRowsScreenshot.*", kChildVariable, 50s), 0);
    EXPECT_TRUE(std::filesystem::exists(REPORT_ROWS_SCREENSHOT));
    EXPECT_GT(std::filesystem::file_size(REPORT_ROWS_SCREENSHOT), 1000u);
}
