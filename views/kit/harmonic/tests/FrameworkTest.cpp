// The harmonic test framework offscreen: the small dialogs, the settings pages' checks, defaults, import
// and export, the test-file browser's links and the result-view manager's layout.
#include "views/kit/harmonic/BaseChart.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/FileBrowser.h"
#include "views/kit/harmonic/SettingsDialog.h"

#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/TempFolder.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace overtonia;

namespace {

// The initialiser runs before main, so the environment is registered before the first test builds
// a widget. GoogleTest owns the object and deletes it; the pointer only gives the call a place at
// namespace scope.
const auto* const kQt = testing::AddGlobalTestEnvironment(
    new support::OffscreenQt<wm::QtMessageLayer>("OvertoniaFrameworkTests"));

// Answers every message box with one fixed button while it lives, and keeps each as "caption:
// text" in the order asked. The asker holds this object's address, so it must stay where it was
// built, and nested ones must end in reverse order for the right asker to come back.
struct Boxes {
    explicit Boxes(int answer = wm::IDOK)
    {
        previous = wm::SetAsker([this, answer](const wm::Question& q) {
            texts.push_back(QString::fromStdWString(q.caption + L": " + q.text).toStdString());
            return answer;
        });
    }
    ~Boxes() { wm::SetAsker(previous); }
    wm::Asker previous;
    std::vector<std::string> texts;
};

// The tests append file names straight to the result, so it has to end in a separator.
std::string TempFolder()
{
    return support::NewTempFolder("overtonia-fw");
}

// setText does not emit editingFinished, on which the pages check a field, so the signal is sent
// by hand as if the user had pressed Enter or left the field.
void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

// The controls carry their decimal id as object name. The search goes through all descendants and
// gives null for an unknown id or another widget type; the callers dereference the result
// unchecked, so a renumbered control crashes the test instead of failing an expectation.
template <class T> T* Find(QWidget& w, int id)
{
    return w.findChild<T*>(QString::number(id));
}

} // namespace

TEST(Dialogs, SaveNameLeadInWaitAndResultTip)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    Boxes boxes;
    CSaveDlg save;
    // 1700000000 s is 19675 whole days and 80000 s, and 80000 s is 22 h 13 min 20 s. The name is
    // built from local time, hence the zone set first.
    save.SetDefaultName(1700000000); // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(save.FileName().toStdString(), "20231114_221320");
    Find<QLineEdit>(save, 6196)->clear();
    save.show();
    save.accept();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"保存文件: 请输入保存文件的名称！"});
    // The dialog was shown before accept, so being still visible with result 0 proves that the
    // empty name was refused.
    EXPECT_TRUE(save.isVisible());
    EXPECT_EQ(save.result(), 0);

    COrvixTestIECHarmonic leadIn(250);
    leadIn.show();
    leadIn.Advance(2500);
    // 2500 giving 25.00% puts the full wait at 10000, so the next call reaches the end whether its
    // argument is added to the first or replaces it.
    EXPECT_EQ(leadIn.PercentText().toStdString(), "25.00%");
    EXPECT_EQ(leadIn.Position(), 1);
    EXPECT_TRUE(leadIn.isVisible());
    leadIn.Advance(10000);
    EXPECT_FALSE(leadIn.isVisible());
    EXPECT_EQ(leadIn.result(), QDialog::Accepted);

    // A summary-style job of three steps: three 1026 fill the bar, 1027 says 完成 and closes.
    CWaitDlg wait;
    wait.SetStepCount(3);
    const auto hwnd = static_cast<wm::HWND>(wait.Handle());
    // PostMessage only queues, so the job returns at once and the dialog's own loop takes the five
    // messages in order. Without the closing 1027, exec would not return and the test would hang.
    wait.SetJob([hwnd] {
        wm::PostMessage(hwnd, 1025, 0, 0);
        for (int k = 0; k < 3; ++k)
            wm::PostMessage(hwnd, 1026, 0, 0);
        wm::PostMessage(hwnd, 1027, 0, 0);
    });
    EXPECT_EQ(wait.exec(), QDialog::Accepted);
    EXPECT_EQ(wait.Position(), 3);
    EXPECT_EQ(wait.Text().toStdString(), "完成");

    EXPECT_EQ(CResultTipDlg(QStringLiteral("成功")).ResultColour(), QColor(29, 191, 69));
    EXPECT_EQ(CResultTipDlg(QStringLiteral("失败")).ResultColour(), QColor(255, 0, 0));
}

TEST(Settings, DefaultsChecksAndTheClassEnabling)
{
    Boxes boxes;
    CHarmonicTestFile record;
    CSetDlg dialog;
    dialog.SetUp(nullptr, 7, &record);
    // A reference to the dialog's live settings, not a copy: the checks below see each edit of the
    // page through it.
    const HarmonicTestSettings& s = dialog.Settings();
    // 150 s is shown as 0 h 2 min 30 s, which is where the 2 minutes of the later sum come from.
    EXPECT_EQ(s.standard.testTime, 150);
    EXPECT_EQ(s.pllSource, 1);
    EXPECT_EQ(s.standard.setRatedPower, 50.0f);
    EXPECT_EQ(s.standard.setFundamental[6], 1.0f);
    CHarmonicConfig& page = *dialog.StandardPage();

    // Time boxes: a text that is no number restores the stored part; "0" is taken.
    auto* hours = Find<QComboBox>(page, 6157);
    auto* seconds = Find<QComboBox>(page, 6156);
    hours->setCurrentText(QStringLiteral("abc"));
    emit hours->lineEdit()->editingFinished();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"设置非法: 请输入有效测试时间小时！"});
    EXPECT_EQ(hours->currentText().toStdString(), "0");
    seconds->setCurrentText(QStringLiteral("0"));
    emit seconds->lineEdit()->editingFinished();
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(s.standard.testTime, 120); // 0 h 2 min 0 s
    // 75 is refused, not carried into the minutes: the time stays 120 and does not become 2 * 60 +
    // 75 = 195.
    seconds->setCurrentText(QStringLiteral("75"));
    emit seconds->lineEdit()->editingFinished();
    EXPECT_EQ(boxes.texts.back(), "设置非法: 请输入有效测试时间秒钟！");
    EXPECT_EQ(s.standard.testTime, 120);

    // Class C: the method follows the power range; the fundamental fields follow their radio.
    auto* klass = Find<QComboBox>(page, 6094);
    auto* range = Find<QComboBox>(page, 6096);
    auto* method = Find<QComboBox>(page, 6099);
    klass->setCurrentIndex(2);
    // Class C alone is not enough; the method opens only once the power range moves to row 1.
    EXPECT_FALSE(method->isEnabled());
    range->setCurrentIndex(1);
    EXPECT_TRUE(method->isEnabled());
    EXPECT_EQ(s.standard.equipmentClass, 2);
    EXPECT_EQ(s.standard.powerRange, 1);
    // Leaving class C closes both boxes, so the method depends on the class as well as on the
    // range.
    klass->setCurrentIndex(0);
    EXPECT_FALSE(range->isEnabled());
    EXPECT_FALSE(method->isEnabled());

    // Refused values are restored with their message; the settings keep the stored value.
    boxes.texts.clear();
    // One value just outside each rule, sent in the order in which the messages are expected.
    Type(Find<QLineEdit>(page, 6141), QStringLiteral("-1"));
    Type(Find<QLineEdit>(page, 6149), QStringLiteral("1.5"));
    Type(Find<QLineEdit>(page, 6152), QStringLiteral("0"));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"设置非法: 基波电流应大于0！",
                                                     "设置非法: 功率因数应大于0且小于等于1！",
                                                     "设置非法: 额定功率应大于0！"}));
    EXPECT_EQ(Find<QLineEdit>(page, 6141)->text().toStdString(), "1.0000");
    EXPECT_EQ(s.standard.setPowerFactor, 1.0f);
    Type(Find<QLineEdit>(page, 6152), QStringLiteral("75.5"));
    // 75.5 has an exact float form, so comparing for equality is sound here.
    EXPECT_EQ(s.standard.setRatedPower, 75.5f);
}

TEST(Settings, ExportAddsTheExtensionOnceAndImportTakesTheStandardsPartOnly)
{
    const std::string folder = TempFolder();
    CHarmonicTestFile record;
    CSetDlg dialog;
    dialog.SetUp(nullptr, 7, &record);
    // Set to a value other than the one in the file imported below, so that a kept field can be
    // told from an overwritten one.
    dialog.Settings().wiring = 1;
    ASSERT_TRUE(dialog.ExportTo(folder + "std"));
    ASSERT_TRUE(dialog.ExportTo(folder + "again.cfg_3_2"));
    EXPECT_TRUE(fs::exists(folder + "std.cfg_3_2"));
    EXPECT_TRUE(fs::exists(folder + "again.cfg_3_2"));
    EXPECT_FALSE(fs::exists(folder + "again.cfg_3_2.cfg_3_2"));
    // Pins the size of the stored record: a field added to or removed from it changes the file and
    // fails here.
    EXPECT_EQ(fs::file_size(folder + "std.cfg_3_2"), 608u);

    // Differs from the dialog both inside the standard's part and outside it (wiring, voltage
    // range), so the import has something to take and something to leave.
    HarmonicTestSettings other;
    other.wiring = 0;
    other.standard.equipmentClass = 3;
    other.standard.testTime = 20;
    other.units[0].voltageRange = 2;
    ASSERT_TRUE(record.SaveConfigFile(other, folder + "d.cfg_3_2"));
    ASSERT_TRUE(dialog.ImportFrom(folder + "d.cfg_3_2"));
    EXPECT_EQ(dialog.Settings().standard.equipmentClass, 3);
    EXPECT_EQ(dialog.Settings().standard.testTime, 20);
    EXPECT_EQ(dialog.Settings().wiring, 1); // outside the standard's part
    EXPECT_EQ(dialog.Settings().units[0].voltageRange, 0);
    // The import must also refresh the page's controls, not just the settings behind them.
    EXPECT_EQ(Find<QComboBox>(*dialog.StandardPage(), 6094)->currentIndex(), 3);
    // A failed import reports false and leaves the values of the earlier one in place.
    EXPECT_FALSE(dialog.ImportFrom(folder + "missing.cfg_3_2"));
    EXPECT_EQ(dialog.Settings().standard.equipmentClass, 3);
}

TEST(Settings, CurrentRangeRows)
{
    EXPECT_EQ(RangeRowOf(0.003), 0);
    EXPECT_EQ(RangeRowOf(0.3), 2);
    EXPECT_EQ(RangeRowOf(1.0), 3);
    // A value that no row matches gives -1, and CurrentRangeRow answers -1 with an empty row, so
    // the result can be handed on without a check.
    EXPECT_EQ(RangeRowOf(0.5), -1);
    // at throws when the row has fewer than six entries, so a shortened table fails the test
    // rather than being read past its end.
    EXPECT_EQ(CurrentRangeRow(2).at(5), 30.0);
    EXPECT_EQ(CurrentRangeRow(4).front(), 0.03);
    EXPECT_TRUE(CurrentRangeRow(-1).empty());
}

TEST(Browser, DeleteAsksFirstAndAnUndeletableFileKeepsItsRow)
{
    const std::string folder = TempFolder();
    for (const char* name : {"a.ihd_3_2", "b.ihd_3_2"})
        std::ofstream(folder + name) << "x";
    TestFileList list;
    ASSERT_EQ(list.Rescan(folder), 2);
    std::vector<std::string> loaded;
    // The browser works on the list and the callback writes to loaded; both are declared earlier
    // and so outlive it.
    const std::unique_ptr<testkit::TestFileBrowser> made(
        MakeTestBrowser(list, [&](const std::string& path) { loaded.push_back(path); }));
    testkit::TestFileBrowser& browser = *made;
    ASSERT_EQ(browser.Report()->GetRecordCount(), 2);
    {
        Boxes cancel(wm::IDCANCEL);
        browser.Delete(0);
        EXPECT_EQ(cancel.texts, std::vector<std::string>{"删除: 确定删除该测试文件？"});
    }
    EXPECT_TRUE(fs::exists(folder + "a.ihd_3_2"));
    EXPECT_EQ(browser.Report()->GetRecordCount(), 2);
    {
        Boxes ok;
        browser.Delete(0);
    }
    EXPECT_FALSE(fs::exists(folder + "a.ihd_3_2"));
    EXPECT_EQ(browser.Report()->GetRecordCount(), 1);
    // b's file turned into a folder that holds a file: the system refuses, the row stays and says so.
    fs::remove(folder + "b.ihd_3_2");
    // A folder with something in it cannot be removed by a plain delete, which gives a failure
    // that does not depend on file permissions.
    fs::create_directory(folder + "b.ihd_3_2");
    std::ofstream(folder + "b.ihd_3_2/inside") << "x";
    {
        Boxes ok;
        // The argument is the file's index in the list, not its row on screen: with a (0) gone
        // only one row is left, yet b is still 1, here and in Analyse below.
        browser.Delete(1);
        // The question comes first and the failure second; the assert guards the index on the next
        // line.
        ASSERT_EQ(ok.texts.size(), 2u);
        EXPECT_EQ(ok.texts[1], "删除: 删除测试文件失败，文件仍保留在测试目录中！");
    }
    EXPECT_EQ(browser.Report()->GetRecordCount(), 1);
    browser.Analyse(1);
    EXPECT_EQ(loaded, std::vector<std::string>{folder + "b.ihd_3_2"});
}

namespace {

class Probe : public CBaseChart {
public:
    using CBaseChart::CBaseChart;
    // data is untyped, and id alone says what it points to, so it is read only for the one id
    // whose layout is known here.
    void UpdateData(int id, const void* data) override
    {
        if (id == notify::unitFlags)
            TakeUnitFlags(data);
        ++updates;
    }
    int updates = 0;
};

} // namespace

TEST(Manager, LaysTheShownViewsOutInTheirOrderAndScrollsFromFive)
{
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setWidget(new QWidget);
    area.resize(800, 600);
    area.show();
    // Lets the show and resize take effect before the viewport is measured; the expected
    // rectangles all derive from that size.
    QApplication::processEvents();
    // Declared after the area, so it is destroyed while the area still exists. The factory's null
    // for 203 stands for an id without a view, which CreateView must pass on.
    CChartViewManager manager(&area, [](int id, QWidget* parent) -> std::unique_ptr<CBaseChart> {
        if (id == 203)
            return nullptr;
        return std::make_unique<Probe>(parent);
    });
    EXPECT_EQ(manager.CreateView(203), nullptr);
    const QSize client = area.viewport()->size();
    const int w = client.width(), h = client.height();
    manager.ToggleView(200);
    EXPECT_EQ(manager.GetView(200)->geometry(), QRect(0, 0, w, h));
    manager.ToggleView(201);
    // The lower half takes the odd pixel: a height of 599 splits into 299 above and 300 below.
    EXPECT_EQ(manager.GetView(201)->geometry(), QRect(0, h / 2, w, h - h / 2));
    manager.ToggleView(202);
    EXPECT_EQ(manager.GetView(202)->geometry(), QRect(0, h / 2, w / 2, h - h / 2));
    // Toggling a shown view hides it; toggled again it comes last.
    manager.ToggleView(200);
    EXPECT_TRUE(manager.GetView(200)->isHidden());
    ASSERT_EQ(manager.ShownViews().size(), 2u);
    // With 200 hidden, 201 moves up to first place and the remaining two share the height again.
    EXPECT_EQ(manager.GetView(201)->geometry(), QRect(0, 0, w, h / 2));
    manager.ToggleView(200);
    EXPECT_EQ(manager.ShownViews().back(), manager.GetView(200));
    for (int id : {205, 208})
        manager.ShowView(id);
    ASSERT_EQ(manager.ShownViews().size(), 5u);
    // Each half as high as the client area was, under a vertical scroll bar.
    EXPECT_EQ(area.widget()->height(), 5 * h / 2);
    EXPECT_EQ(manager.ShownViews()[4]->geometry().top(), 4 * (h / 2));
    EXPECT_EQ(manager.ShownViews()[4]->height(), h / 2);
    // The vertical scroll bar takes its width from the viewport, so a full-width view is now
    // narrower than w.
    EXPECT_LT(manager.ShownViews()[4]->width(), w);
    // Notifications reach hidden views too; a null evaluation list keeps the views' list.
    manager.HideAllViews();
    // Passed as a bare pointer, so its element type and length must be exactly those the view
    // reads for this id.
    const std::array<int32_t, 7> flags{0, 1, 0, 0, 0, 0, 0};
    manager.NotifyViews(notify::unitFlags, &flags);
    EXPECT_EQ(manager.GetView(208)->UnitFlags(), flags);
    Evaluators evaluators;
    manager.SetDataSource(&evaluators);
    manager.SetDataSource(nullptr);
    EXPECT_EQ(manager.GetView(200)->GetEvaluators(), &evaluators);
}
