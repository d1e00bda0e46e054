// The flicker view's panes without an instrument (offscreen): the settings dialog's record, its settings
// file and its corrections, the period progress texts, the result tip's colours, the result-file list's
// delete and import, and the hidden measurement-condition page.
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/TempFolder.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/iec61000_3_3/ConditionPage.h"
#include "views/iec61000_3_3/CurveViews.h"
#include "views/iec61000_3_3/DataListPane.h"
#include "views/iec61000_3_3/FlickerPanes.h"
#include "views/iec61000_3_3/FlickerView.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QRadioButton>
#include <QTableWidget>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace glimmer33;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("Glimmer33PaneTests"));

std::string Folder()
{
    static const std::string folder = support::NewTempFolder("glimmer33-pane");
    return folder;
}

void Type(CSetDlg& dlg, const char* id, const QString& text)
{
    auto* edit = dlg.findChild<QLineEdit*>(QString::fromLatin1(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
    emit edit->editingFinished();
}

} // namespace

TEST(Glimmer33Panes, TheSettingsFileIsTheRecordsBytesUnderItsOwnSuffix)
{
    CSetDlg dlg;
    dlg.SetUnits({1, 1, 1, 0, 0, 0, 0});
    // The name as chosen: .c33 kept, anything else (the other case too) gets it.
    const struct {
        const char* chosen;
        const char* written;
    } names[] = {{"a.c33", "a.c33"}, {"b", "b.c33"}, {"c.C33", "c.C33.c33"}};
    for (const auto& n : names) {
        ASSERT_TRUE(dlg.SaveSettingsFile(Folder() + n.chosen)) << n.chosen;
        EXPECT_EQ(fs::file_size(Folder() + n.written), 436u) << n.chosen;
    }
    std::ifstream in(Folder() + "a.c33", std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 436u);
    EXPECT_EQ(b[6] | b[7] | b[83], 0);
    EXPECT_TRUE(std::all_of(b.begin() + 428, b.end(), [](uint8_t x) { return x == 0; })); // no start time
    const auto back = FlickerSettings::Decode(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->periodCount, 12);
    EXPECT_EQ(back->units[2], 1);

    // A file whose mode is neither test shows the dmax mode with its manual check.
    FlickerSettings odd = *back;
    odd.testMode = 7;
    odd.manualDmaxCheck = 0;
    const auto block = odd.Encode();
    std::ofstream(Folder() + "odd.c33", std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), 436);
    ASSERT_TRUE(dlg.LoadSettingsFile(Folder() + "odd.c33"));
    EXPECT_EQ(dlg.GetSettings().testMode, TEST_MODE_DMAX);
    EXPECT_EQ(dlg.GetSettings().manualDmaxCheck, 1);
    EXPECT_TRUE(dlg.findChild<QRadioButton*>(QStringLiteral("9003"))->isChecked());
    EXPECT_FALSE(dlg.LoadSettingsFile(Folder() + "missing.c33"));
}

TEST(Glimmer33Panes, TypedValuesOutOfRangeAreReplacedByTheirBound)
{
    std::vector<std::string> boxes;
    wm::SetAsker([&](const wm::Question& q) {
        boxes.push_back(QString::fromStdWString(q.text).toStdString());
        return wm::IDOK;
    });
    CSetDlg dlg;
    // Edit, typed text, the value kept, the message (empty: none).
    const struct {
        const char* id;
        const char* typed;
        const char* kept;
        const char* message;
    } cases[] = {
        {"9023", "", "1.0000", ""},            // a cleared dc limit: reset silently
        {"9031", "", "1", "超出范围:1~99999"}, // a cleared d(t) time: told
        {"9048", "150", "99", "超出范围:1~99"},
        {"9007", "1200", "999.9900", "超出范围:0.10~999.99"},
        {"9010", "7", "6", "周期秒数必须为偶数"},
        {"9010", "59", "58", "超出范围:0~58"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        Type(dlg, c.id, QString::fromUtf8(c.typed));
        EXPECT_EQ(dlg.findChild<QLineEdit*>(QString::fromLatin1(c.id))->text().toStdString(), c.kept) << c.id;
        EXPECT_EQ(boxes, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.id;
    }
    // 15 minutes with 20 seconds: leaving the seconds clears them.
    Type(dlg, "9010", QStringLiteral("0"));
    Type(dlg, "9009", QStringLiteral("15"));
    boxes.clear();
    Type(dlg, "9010", QStringLiteral("20"));
    EXPECT_EQ(dlg.GetSettings().periodSeconds, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"周期时间范围为1-15分钟"});
    // Seconds 1 become 2 in the record and in the dialog.
    Type(dlg, "9009", QStringLiteral("2"));
    dlg.findChild<QLineEdit*>(QStringLiteral("9010"))->setText(QStringLiteral("1"));
    EXPECT_EQ(dlg.GetSettings().periodSeconds, 2);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("9010"))->text(), QStringLiteral("2"));
    wm::SetAsker({});
}

TEST(Glimmer33Panes, ProgressTextsAndTheTipsColours)
{
    CPeriodProgressDlg progress;
    progress.Start(1, 0, 12);
    progress.Reset();
    EXPECT_EQ(progress.CountText(), QStringLiteral("0/12"));
    EXPECT_EQ(progress.TimeText(), QStringLiteral("00:00/01:00"));
    progress.Tick(7, 2); // an odd second: nothing
    EXPECT_EQ(progress.TimeText(), QStringLiteral("00:00/01:00"));
    progress.elapsedMs = 128000;
    progress.Tick(8, 2);
    EXPECT_EQ(progress.TimeText(), QStringLiteral("02:08/01:00"));
    progress.SetCompletedPeriods(12);
    EXPECT_EQ(progress.CountText(), QStringLiteral("12/12"));

    // 通过 is the flicker test's success; any other text, an empty one too, fails in red.
    for (const auto& [text, green] :
         {std::pair{"通过", true}, {"失败", false}, {"", false}, {"成功", false}}) {
        overtonia::CResultTipDlg tip(QString::fromUtf8(text), nullptr, QStringLiteral("通过"));
        EXPECT_EQ(tip.ResultColour(), green ? QColor(29, 191, 69) : QColor(255, 0, 0)) << text;
    }
    // The save name: .f33 added once; empty names and names leaving the folder refused.
    EXPECT_EQ(COrvixFlickerView::ResultFileName("abc"), "abc.f33");
    EXPECT_EQ(COrvixFlickerView::ResultFileName("abc.f33"), "abc.f33");
    EXPECT_EQ(COrvixFlickerView::ResultFileName("abc.F33"), "abc.F33.f33");
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b"})
        EXPECT_EQ(COrvixFlickerView::ResultFileName(bad), "") << bad;
}

namespace {

// A result file of one frame in a folder of its own.
void WriteResult(const std::string& path)
{
    FlickerDataStore store;
    FlickerFrame frame;
    frame.units.resize(1);
    store.AddFrame(frame, 1);
    FlickerSettings s = FlickerSettings::Defaults();
    s.units[0] = 1;
    s.startTime = 1798761600;
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(store.SaveFile(VERDICT_PASS, path, s));
}

} // namespace

TEST(Glimmer33Panes, TheListDeletesOnlyResultFilesAndOnlyWhenTheUserAgrees)
{
    const std::string root = Folder() + "list-delete/";
    const std::string data = root + "DataList/";
    WriteResult(data + "a.f33");
    // An index may name any path: here a file that is no result file.
    std::ofstream(root + "notes.txt") << "keep me";
    std::ofstream(root + "DataList.xml")
        << "<DataList><Path path=\"" + data + "\" /><File file=\"" + root + "notes.txt\" /></DataList>";
    std::vector<wm::Question> asked;
    int answer = wm::IDNO;
    wm::SetAsker([&](const wm::Question& q) {
        asked.push_back(q);
        return q.type & wm::MB_YESNO ? answer : wm::IDOK;
    });
    CDataList list;
    list.Attach(root + "DataList.xml", data);
    ASSERT_EQ(list.Table()->rowCount(), 2);
    EXPECT_EQ(list.Table()->item(0, 0)->text(), QStringLiteral("a.f33"));
    EXPECT_EQ(list.Table()->item(1, 0)->text(), QStringLiteral("notes.txt"));

    // Not a result file: refused with a message, nothing asked, the file stays.
    list.ActivateLink(1, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, L"只能删除闪变结果文件（*.f33）：" +
                                 QString::fromStdString(root).toStdWString() + L"notes.txt");
    EXPECT_TRUE(fs::exists(root + "notes.txt"));
    // A result file: asked first; "否" keeps it.
    list.ActivateLink(0, 0);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].caption, L"提示");
    EXPECT_NE(asked[1].text.find(L"确定要删除结果文件“a.f33”吗？"), std::wstring::npos);
    EXPECT_TRUE(fs::exists(data + "a.f33"));
    EXPECT_EQ(list.Table()->rowCount(), 2);
    // "是" deletes it and the list follows.
    answer = wm::IDYES;
    list.ActivateLink(0, 0);
    EXPECT_FALSE(fs::exists(data + "a.f33"));
    ASSERT_EQ(list.Table()->rowCount(), 1);
    EXPECT_EQ(list.Table()->item(0, 0)->text(), QStringLiteral("notes.txt"));
    wm::SetAsker(nullptr);
}

TEST(Glimmer33Panes, ImportsTellAListedFileFromAnIndexThatCannotBeRead)
{
    const std::string root = Folder() + "list-import/";
    const std::string data = root + "DataList/";
    WriteResult(data + "in.f33");
    WriteResult(root + "out.f33");
    std::ofstream(root + "DataList.xml") << "<?xml version=\"1.0\" ?>\n<DataList />\n";
    std::vector<std::wstring> boxes;
    wm::SetAsker([&](const wm::Question& q) {
        boxes.push_back(q.text);
        return wm::IDOK;
    });
    std::vector<std::wstring> chosen;
    wm::SetFileAsker([&](const wm::FileQuestion&) { return chosen; });
    CDataList list;
    list.Attach(root + "DataList.xml", data);
    EXPECT_EQ(list.Table()->rowCount(), 1); // the new index lists the data folder

    // A file of the listed folder adds nothing and says nothing; one outside is added once.
    const std::wstring out = QString::fromStdString(root + "out.f33").toStdWString();
    chosen = {QString::fromStdString(data + "in.f33").toStdWString(), out};
    list.Import();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(list.Table()->rowCount(), 2);
    chosen = {out};
    list.Import();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], out + L"\n已存在列表中!");
    EXPECT_EQ(list.Table()->rowCount(), 2);

    // The index damaged: the import says the list cannot be read, not that the file is listed.
    boxes.clear();
    std::ofstream(root + "DataList.xml") << "<DataList><File";
    list.Import();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find(L"已存在列表中"), std::wstring::npos);
    EXPECT_EQ(boxes[0].rfind(L"结果文件列表无法读取：", 0), 0u);
    EXPECT_NE(boxes[0].find(out), std::wstring::npos);
    EXPECT_EQ(list.Table()->rowCount(), 0);
    wm::SetAsker(nullptr);
    wm::SetFileAsker(nullptr);
}

TEST(Glimmer33Panes, TheHiddenConditionPageCarriesItsDefaultsWithTheAnalysersUnits)
{
    QWidget parent;
    CSetDlg dlg(&parent);
    CQWMeasurementConditionSet* page = dlg.ConditionPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), &parent);
    EXPECT_TRUE(page->isHidden());
    // Units 1, 3 and 7 present.
    dlg.SetUnits({1, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(page->Conditions().unitUsed, (std::array<int32_t, kMaxUnits>{1, 0, 1, 0, 0, 0, 1}));
    ASSERT_EQ(page->Tabs()->count(), 3);
    EXPECT_EQ(page->Tabs()->tabText(0), QStringLiteral("单元1"));
    EXPECT_EQ(page->Tabs()->tabText(1), QStringLiteral("单元3"));
    EXPECT_EQ(page->Tabs()->tabText(2), QStringLiteral("单元7"));
    EXPECT_FALSE(page->findChild<QCheckBox*>(QStringLiteral("6245"))->isEnabled());
    EXPECT_TRUE(page->findChild<QCheckBox*>(QStringLiteral("6246"))->isChecked());
    // The page shows "300V", "30A" and "10V" for the ranges it holds.
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("6228"))->currentText(), QStringLiteral("300V"));
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("6229"))->currentText(), QStringLiteral("30A"));
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("6243"))->currentText(), QStringLiteral("10V"));

    // A .c33 written now carries the defaults for every unit, unitUsed as the analyser's.
    ASSERT_TRUE(dlg.SaveSettingsFile(Folder() + "conditions.c33"));
    std::ifstream in(Folder() + "conditions.c33", std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto back = FlickerSettings::Decode(b);
    ASSERT_TRUE(back);
    const MeasurementConditions& c = back->conditions;
    EXPECT_EQ(c.confirmed, 0);
    EXPECT_EQ(c.unitUsed, (std::array<int32_t, kMaxUnits>{1, 0, 1, 0, 0, 0, 1}));
    for (int u = 0; u < kMaxUnits; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(c.voltageRange[u], 6);
        EXPECT_EQ(c.currentRange[u], 5);
        EXPECT_EQ(c.sensorRange[u], 5);
        EXPECT_EQ(c.sensorOn[u] | c.frequencyFilter[u] | c.lineFilter[u] | c.scalingOn[u], 0);
        EXPECT_EQ(c.sensorRatio[u], 1.0f);
        EXPECT_EQ(c.vtRatio[u], 1.0f);
        EXPECT_EQ(c.ctRatio[u], 1.0f);
        EXPECT_EQ(c.scalingFactor[u], 1.0f);
    }
    // Applying a record keeps the page's block.
    FlickerSettings other = *back;
    other.conditions.voltageRange[0] = 2;
    dlg.ApplySettings(other);
    EXPECT_EQ(dlg.GetSettings().conditions.voltageRange[0], 6);
}

TEST(Glimmer33Panes, EveryCurveViewSelectsTheKthMeasuredUnit)
{
    QWidget parent;
    CResultViewManager manager(&parent);
    const std::array<uint8_t, kMaxUnits> units = {0, 1, 0, 0, 1, 0, 0}; // units 2 and 5
    const std::array<uint8_t, kMaxUnits> others = {1, 1, 1, 0, 0, 0, 0};
    for (int id : {305, 306, 307, 308, 309, 310}) {
        SCOPED_TRACE(id);
        manager.SetViewVisible(id, true);
        auto* view = dynamic_cast<CurveViewBase*>(manager.View(id));
        ASSERT_NE(view, nullptr);
        const int code = id == 309 ? 102 : 100;
        manager.NotifyViews(id, code, &units);
        ASSERT_EQ(view->Units()->count(), 2);
        EXPECT_EQ(view->Units()->itemText(0), QStringLiteral("单元2"));
        EXPECT_EQ(view->Units()->itemText(1), QStringLiteral("单元5"));
        EXPECT_EQ(view->SelectedUnit(), 1);
        emit view->Units()->activated(1);
        EXPECT_EQ(view->SelectedUnit(), 4);
        // Another view's id, or a code the view does not know, changes nothing.
        manager.NotifyViews(id == 305 ? 306 : 305, code, &others);
        manager.NotifyViews(id, 4242, &others);
        EXPECT_EQ(view->Units()->count(), 2);
        EXPECT_EQ(view->SelectedUnit(), 4);
    }
}
