// The QW750 numeric report view in one process with its real import tool (Harvester_75.so from the program
// folder) and its item configuration over the data folder's Config/Current/75_display.xml, offscreen:
// recordings written by the simulator's storage imported through the dialog's local button, the table
// analysis of each report kind, the filters, the workbook of kinds 1 to 3 read back by python3-openpyxl,
// the refused storage mode, the missing configuration file and a failed import that keeps the recording.
#include "views/kit/report/ConfigLists.h"
#include "views/kit/report/FrameTable.h"
#include "views/kit/report/core/tests/RecordingFixture.h"
#include "views/kit/report/tests/RunLines.h"
#include "views/Tabulon_Qw75/FileInfoPane.h"
#include "views/Tabulon_Qw75/Qw75Configuration.h"
#include "views/Tabulon_Qw75/Qw75TabulonView.h"
#include "views/Tabulon_Qw75/Qw75Trend.h"
#include "views/Tabulon_Qw75/Qw75TrendList.h"
#include "views/Tabulon_Qw75/Qw75TrendModel.h"

#include "app/device/CQwInfo.h"
#include "app/sdk/tests/StubDevice.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "chart/IWaveRow.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/module/DllLoader.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

using namespace tabulon;
using namespace tabulon75;
namespace winmsg = compat::winmsg;
namespace fs = std::filesystem;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TabulonQw75ViewTests"));

class Qw750Device final : public sdktest::StubDevice {
public:
    std::wstring GetModel() override { return L"QW750"; }
};

// Presses a button of the modal dialog of that name whenever one is up, once per dialog.
class DialogPresser {
public:
    DialogPresser(QString dialog, QString button) : m_dialog(std::move(dialog)), m_button(std::move(button))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != m_dialog || modal->property("pressed").toBool())
                return;
            if (auto* button = modal->findChild<QAbstractButton*>(m_button); button && button->isVisible()) {
                modal->setProperty("pressed", true);
                ++pressed;
                button->click();
            }
        });
        m_timer.start();
    }
    int pressed = 0;

private:
    QString m_dialog;
    QString m_button;
    QTimer m_timer;
};

// A recording of the simulator's storage: the paths in order.
std::vector<std::string> Recording(const TempFolder& folder, const std::string& name, int frames, int files,
                                   int storageMode = 0, int mode = 1)
{
    const std::string dir = folder.path(name);
    EXPECT_EQ(support::SimProcess::runToEnd(
                  {"--model", "QW750", "--samples", "4", "--mode", std::to_string(mode), "--write-recording",
                   dir, "--frames", std::to_string(frames), "--files", std::to_string(files),
                   "--storage-mode", std::to_string(storageMode), "--store-name", "run"}),
              0);
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(dir))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

using tabulon_tests::RunLines;

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

struct Rig {
    explicit Rig(bool configuration = true)
    {
        fs::create_directories(fs::path(Qw75Configuration::FilePath()).parent_path());
        fs::remove(Qw75Configuration::FilePath());
        if (configuration)
            fs::copy_file(TABULON_QW75_DISPLAY, Qw75Configuration::FilePath());
        winmsg::SetFileAsker([this](const winmsg::FileQuestion& q) {
            if (q.kind == winmsg::FileQuestionKind::SaveFile)
                return saveAnswer.empty() ? std::vector<std::wstring>{}
                                          : std::vector<std::wstring>{UTF8ToUnicode(saveAnswer.c_str())};
            ++fileQuestions;
            EXPECT_EQ(q.filter, L"qwd数据文件 (*.qwd)");
            std::vector<std::wstring> answer;
            if (!answers.empty()) {
                for (const std::string& path : answers.front())
                    answer.push_back(UTF8ToUnicode(path.c_str()));
                answers.pop_front();
            }
            return answer;
        });
        winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(Utility::wstringToString(q.text, Utility::lenientConversion));
            return winmsg::IDOK;
        });
        winmsg::SetDocumentOpener([](const std::wstring&) { return true; });
        view = new Qw75TabulonView;
        window.resize(1400, 800);
        view->Create(&window);
        view->GetHwnd()->resize(1400, 800);
        EXPECT_EQ(view->Attach(nullptr, &info), 1);
        view->Show(&info);
        view->SetSource(&device);
    }
    ~Rig()
    {
        view->Release();
        winmsg::SetFileAsker({});
        winmsg::SetAsker({});
        winmsg::SetDocumentOpener({});
    }
    void Import(std::vector<std::string> files)
    {
        answers.push_back(std::move(files));
        shell::Notification notify;
        view->OnCommand(101, &notify, nullptr);
    }
    const FrameTableModel& Model() const { return *view->Table()->Model(); }
    QStringList Captions() const
    {
        QStringList captions;
        for (int c = 0; c < Model().columnCount(); ++c)
            captions << Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return captions;
    }
    QStringList Row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < Model().columnCount(); ++c)
            cells << Model().data(Model().index(r, c), Qt::DisplayRole).toString();
        return cells;
    }

    TempFolder folder;
    CQwInfo info;
    Qw750Device device;
    QWidget window;
    Qw75TabulonView* view = nullptr;
    std::deque<std::vector<std::string>> answers;
    std::vector<std::string> boxes;
    int fileQuestions = 0;
    std::string saveAnswer;
    DialogPresser local{QStringLiteral("HarvesterDlg"), QStringLiteral("8000")};
};

// The ribbon groups a view's update pass shows (true) or hides (false), and its controls as actions.
class GroupBars final : public IToolbarCallback {
public:
    QAction* FindControl(int id) override
    {
        auto& action = controls[id];
        if (!action)
            action = std::make_unique<QAction>();
        return action.get();
    }
    QWidget* FindGroup(int) override { return nullptr; }
    bool BindControl(int, Callback) override { return false; }
    void ShowGroup(int id, bool visible) override { shown[id] = visible; }
    std::map<int, bool> shown;
    std::map<int, std::unique_ptr<QAction>> controls;
};

std::map<int, bool> GroupsShown(Qw75TabulonView& view)
{
    GroupBars bars;
    shell::CommandUpdate update;
    update.id = 301;
    view.OnUpdate(&update, &bars);
    // The table's and the trend's start show each in its own display mode.
    EXPECT_EQ(bars.FindControl(301)->isVisible(), view.DisplayMode() == 0);
    EXPECT_EQ(bars.FindControl(302)->isVisible(), view.DisplayMode() == 1);
    return bars.shown;
}

// The file-information pane's text rows, "name=value" and indented children.
std::vector<std::string> InfoLines(const QTreeWidget& tree)
{
    std::vector<std::string> lines;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = tree.topLevelItem(i);
        lines.push_back(group->text(0).toStdString() + "=" + group->text(1).toStdString());
        for (int k = 0; k < group->childCount(); ++k)
            lines.push_back("  " + group->child(k)->text(0).toStdString() + "=" +
                            group->child(k)->text(1).toStdString());
    }
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(Qw75TabulonView, ImportsTwoFilesAnalysesAndFiltersANormalRecording)
{
    Rig rig;
    const auto files = Recording(rig.folder, "normal", 120, 2);
    ASSERT_EQ(files.size(), 2u);
    rig.answers.push_back(files);
    rig.view->Activate(1);
    rig.view->Activate(0);
    rig.view->Activate(1); // offered once
    EXPECT_EQ(rig.fileQuestions, 1);
    EXPECT_EQ(rig.local.pressed, 1);
    ASSERT_EQ(rig.boxes, (std::vector<std::string>{"数据导入成功!"}));
    ASSERT_NE(rig.view->Reader(), nullptr);
    EXPECT_EQ(rig.view->Reader()->GetFrameCount(), 120u);
    EXPECT_EQ(rig.view->ReportKind(), 1);
    EXPECT_TRUE(rig.view->BottomRowShown());
    const auto info = InfoLines(*rig.view->FileInfo());
    EXPECT_TRUE(Contains(info, "文件信息(共120帧)=打开文件所在目录")) << ::testing::PrintToString(info);
    EXPECT_TRUE(Contains(info, "  存储模式=常规"));
    EXPECT_TRUE(Contains(info, "  更新率=500ms"));
    EXPECT_TRUE(Contains(info, "  run_0001.qwd="));
    EXPECT_TRUE(Contains(info, "  run_0002.qwd="));

    // The normal list shows only the recording's elements.
    ItemList* list = rig.view->List(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), QStringLiteral("4028"));
    EXPECT_FALSE(list->isHidden());
    EXPECT_TRUE(rig.view->List(2)->isHidden());
    const ItemListNode* root = list->Model().root();
    ASSERT_NE(root, nullptr);
    const size_t elements = rig.view->Reader()->FileInfo().ElementCount();
    ASSERT_GT(elements, 0u);
    size_t shownElements = 0;
    for (const auto& record : root->children.at(0)->children)
        shownElements += record->caption.rfind("单元", 0) == 0;
    EXPECT_EQ(shownElements, elements);

    // Urms1 limited to 100 V: every frame whose Urms1 text reads above it is abnormal.
    ItemConfiguration* config = rig.view->Configuration();
    ASSERT_NE(config, nullptr);
    ItemSetting* urms = nullptr;
    for (ItemSetting& item : FindItemCategory("Normal", *config)->channels.at(0).items)
        if (item.name == "Urms1")
            urms = &item;
    ASSERT_NE(urms, nullptr);
    urms->filter = true;
    urms->max = 100;

    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    ASSERT_EQ(rig.Model().rowCount(), 120);
    const QStringList captions = rig.Captions();
    ASSERT_GE(captions.size(), 3);
    EXPECT_EQ(captions[0], QStringLiteral("帧序列"));
    EXPECT_EQ(captions[1], QStringLiteral("帧时间"));
    const int urmsColumn = static_cast<int>(captions.indexOf(QStringLiteral("Urms1[V]")));
    ASSERT_GT(urmsColumn, 1) << captions.join('|').toStdString();
    std::vector<int> above;
    for (int r = 0; r < 120; ++r) {
        const QStringList cells = rig.Row(r);
        EXPECT_EQ(cells[0], QString::number(r + 1));
        EXPECT_EQ(cells.size(), captions.size());
        bool number = false;
        const double value = cells[urmsColumn].toDouble(&number);
        ASSERT_TRUE(number) << cells[urmsColumn].toStdString();
        if (value > 100)
            above.push_back(r + 1);
        // Each value stands under its own caption: the simulator's element e (from 0) draws a fundamental of
        // (230 + e) V and (5 + 0.5 e) A, the few per cent of harmonics on top.
        for (int e = 0; e < 2; ++e) {
            SCOPED_TRACE(e);
            const int u = static_cast<int>(captions.indexOf(QStringLiteral("Urms%1[V]").arg(e + 1)));
            const int i = static_cast<int>(captions.indexOf(QStringLiteral("Irms%1[A]").arg(e + 1)));
            ASSERT_GT(u, 1);
            ASSERT_GT(i, 1);
            const double fundamentalU = 230.0 + e, fundamentalI = 5.0 + 0.5 * e;
            EXPECT_GE(cells[u].toDouble(), fundamentalU);
            EXPECT_LE(cells[u].toDouble(), fundamentalU * 1.01);
            EXPECT_GE(cells[i].toDouble(), fundamentalI);
            EXPECT_LE(cells[i].toDouble(), fundamentalI * 1.05);
        }
    }
    ASSERT_FALSE(above.empty());
    rig.view->OnCommand(402, nullptr, nullptr);
    ASSERT_EQ(rig.Model().rowCount(), static_cast<int>(above.size()));
    for (int r = 0; r < rig.Model().rowCount(); ++r)
        EXPECT_EQ(rig.Row(r)[0].toInt(), above[static_cast<size_t>(r)]);
    rig.view->OnCommand(403, nullptr, nullptr);
    EXPECT_EQ(rig.Model().rowCount(), 120 - static_cast<int>(above.size()));
    rig.view->OnCommand(401, nullptr, nullptr);
    EXPECT_EQ(rig.Model().rowCount(), 120);

    // The table display shows the filters and the export; the item list opened on element 1 goes to the
    // build folder's screenshots/qw750-lists.png.
    EXPECT_EQ(GroupsShown(*rig.view),
              (std::map<int, bool>{{2, true}, {4, true}, {5, true}, {6, false}, {7, false}}));
    list->RecordOf(root->children.at(0).get())->setExpanded(true);
    list->RecordOf(root->children.at(0)->children.at(0).get())->setExpanded(true);
    rig.window.show();
    QApplication::processEvents();
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(rig.window.grab().save(QString::fromStdString((shots / "qw750-lists.png").string())));

    // The trend display: no list, no bottom row, the trend groups.
    rig.view->OnCommand(202, nullptr, nullptr);
    EXPECT_EQ(rig.view->DisplayMode(), 1);
    EXPECT_TRUE(list->isHidden());
    EXPECT_FALSE(rig.view->BottomRowShown());
    EXPECT_EQ(GroupsShown(*rig.view),
              (std::map<int, bool>{{2, true}, {4, false}, {5, false}, {6, true}, {7, true}}));
    rig.view->OnCommand(201, nullptr, nullptr);
    EXPECT_FALSE(list->isHidden());
    EXPECT_TRUE(rig.view->BottomRowShown());
}

// The workbook of each kind 1 to 3 holds the table's captions and every cell on three sheets (all,
// abnormal, normal frames), style 1 exactly on sheet 0's frame-number cell and failing cells of abnormal
// frames.
TEST(Qw75TabulonView, TheWorkbookOfKindsOneToThreeEqualsTheTable)
{
    struct Case {
        int storageMode, mode, kind;
        const char* category;
    };
    const Case cases[] = {{0, 1, 1, "Normal"}, {3, 131, 2, "Stat"}, {4, 134, 3, "CycleNormal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Rig rig;
        rig.Import(Recording(rig.folder, "rec", 12, 2, c.storageMode, c.mode));
        ASSERT_NE(rig.view->Reader(), nullptr);
        ASSERT_EQ(rig.view->ReportKind(), c.kind);
        // The bottom row (waveform pane and its lists) is hidden for cycle recordings.
        EXPECT_EQ(rig.view->BottomRowShown(), c.kind != 3);
        // Every shown item of element 1 is filtered against a maximum of 0: the frames with a value above it
        // are abnormal.
        ItemEntry& entry = FindItemCategory(c.category, *rig.view->Configuration())->channels.at(0);
        for (ItemSetting& item : entry.items)
            if (item.show)
                item.filter = true;
        rig.view->OnCommand(301, nullptr, nullptr);
        ASSERT_TRUE(rig.view->Analysed());
        ASSERT_EQ(rig.Model().rowCount(), 12);
        const QStringList captions = rig.Captions();
        ASSERT_GT(captions.size(), 2);
        ASSERT_EQ(rig.Row(0).size(), captions.size());
        // The simulator's frames of each kind carry its values: the first item cell reads as a number.
        bool number = false;
        rig.Row(0)[2].toDouble(&number);
        EXPECT_TRUE(number) << rig.Row(0).join('|').toStdString();

        rig.saveAnswer = rig.folder.path("报表.xlsx");
        DialogPresser done(QStringLiteral("4022"), QStringLiteral("1"));
        rig.view->OnCommand(501, nullptr, nullptr);
        ASSERT_TRUE(rig.view->LastExport().FileWritten());
        const auto book = RunLines("/usr/bin/python3 " TABULON_WORKBOOK_CHECK " '" + rig.saveAnswer + "'");
        EXPECT_EQ(Matching(book, "sheet ").size(), 3u);
        std::vector<std::string> styled;
        for (int sheet = 0; sheet < 3; ++sheet) {
            rig.view->OnCommand(sheet == 0 ? 401 : 401 + sheet, nullptr, nullptr);
            if (sheet == 0 && !rig.Model().Marking())
                rig.view->OnCommand(401, nullptr, nullptr);
            std::vector<std::string> expected{"1 " + captions.join('|').toStdString()};
            if (rig.Model().rowCount() == 0)
                expected = {"1 \\t"};
            for (int r = 0; r < rig.Model().rowCount(); ++r) {
                const QStringList cells = rig.Row(r);
                expected.push_back(std::to_string(r + 2) + " " + cells.join('|').toStdString());
                if (sheet != 0)
                    continue;
                for (int col = 0; col < cells.size(); ++col)
                    if (rig.Model().data(rig.Model().index(r, col), Qt::ForegroundRole).value<QColor>() ==
                        QColor(255, 0, 0))
                        styled.push_back("0 " + std::string(1, char('A' + col)) + std::to_string(r + 2));
            }
            EXPECT_EQ(Matching(book, "row " + std::to_string(sheet) + " "), expected) << sheet;
        }
        EXPECT_EQ(Matching(book, "styled "), styled);
    }
}

TEST(Qw75TabulonView, AnIecRecordingAsksForTheOrdersOfItsSubGroupItems)
{
    Rig rig;
    rig.Import(Recording(rig.folder, "iec", 3, 1, 3, 131));
    ASSERT_EQ(rig.view->ReportKind(), 2);
    // U of element 1's harmonic sub-groups, per order: the order dialog (orders 0 to 500) asks first.
    ItemSetting& u = FindItemCategory("SubGroup", *rig.view->Configuration())->channels.at(0).items.at(0);
    u.show = true;
    int maximum = -1;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QStringLiteral("4018"))
            return;
        answer.stop();
        auto* first = modal->findChild<QComboBox*>(QStringLiteral("6013"));
        maximum = first ? first->itemText(first->count() - 1).toInt() : -2;
        modal->findChild<QAbstractButton*>(QStringLiteral("1"))->click();
    });
    answer.start();
    rig.view->OnCommand(301, nullptr, nullptr);
    EXPECT_EQ(maximum, 500);
    ASSERT_TRUE(rig.view->Analysed());
    EXPECT_EQ(rig.view->Configuration()->orders, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Orders 0 and 1 of U1 after the frame columns; the fundamental's line holds the signal's voltage.
    const QStringList captions = rig.Captions();
    ASSERT_GE(captions.size(), 12);
    EXPECT_EQ(captions[2], QStringLiteral("U1-dc[V]"));
    EXPECT_EQ(captions[3], QStringLiteral("U1-1[V]"));
    EXPECT_EQ(captions[11], QStringLiteral("U1-9[V]"));
    bool number = false;
    EXPECT_GT(rig.Row(0)[3].toDouble(&number), 100.0);
    EXPECT_TRUE(number);
}

TEST(Qw75TabulonView, AStorageModeWithoutAReportIsRefused)
{
    Rig rig;
    rig.Import(Recording(rig.folder, "mode6", 4, 1, 6));
    EXPECT_EQ(rig.boxes.back(), "暂不支持分析该存储模式文件！");
    EXPECT_EQ(rig.view->Reader(), nullptr);
    EXPECT_FALSE(rig.view->HasData());
    EXPECT_FALSE(rig.view->GetHwnd()->findChild<QLabel*>(QStringLiteral("TabulonTip"))->isHidden());
    EXPECT_TRUE(rig.view->GetHwnd()->findChild<QWidget*>(QStringLiteral("SplitFrame"))->isHidden());
}

TEST(Qw75TabulonView, WithoutItsConfigurationFileTheViewOffersNoFirstImport)
{
    Rig rig(false);
    EXPECT_EQ(rig.boxes, (std::vector<std::string>{"加载数据配置文件失败！"}));
    EXPECT_EQ(rig.view->Configuration(), nullptr);
    rig.view->Activate(1);
    EXPECT_EQ(rig.fileQuestions, 0);
    EXPECT_EQ(rig.local.pressed, 0);
    rig.view->OnCommand(301, nullptr, nullptr);
    EXPECT_EQ(rig.boxes.back(), "加载数据配置信息失败，无法查看数据！");
    // 101 still imports.
    rig.Import(Recording(rig.folder, "rec", 4, 1));
    EXPECT_EQ(rig.fileQuestions, 1);
    EXPECT_NE(rig.view->Reader(), nullptr);
    rig.view->OnCommand(301, nullptr, nullptr);
    EXPECT_EQ(rig.boxes.back(), "加载数据配置信息失败，无法查看数据！");
    EXPECT_FALSE(rig.view->Analysed());
}

TEST(Qw75TabulonView, AFailedImportKeepsTheRecording)
{
    Rig rig;
    rig.Import(Recording(rig.folder, "rec", 6, 1));
    tabulon::QW75_multi_file_reader* first = rig.view->Reader();
    ASSERT_NE(first, nullptr);
    {
        std::ofstream(rig.folder.path("noise.qwd")) << "this is not a record file";
    }
    rig.Import({rig.folder.path("noise.qwd")});
    EXPECT_EQ(rig.boxes.back(),
              "数据导入失败!\r\n" + rig.folder.path("noise.qwd") + ": shorter than its header");
    EXPECT_EQ(rig.view->Reader(), first);
    EXPECT_TRUE(rig.view->HasData());
    rig.view->OnCommand(301, nullptr, nullptr);
    EXPECT_TRUE(rig.view->Analysed());
    EXPECT_EQ(rig.Model().rowCount(), 6);
}

TEST(Qw75TabulonView, AnFftRecordingStaysInTheTableAndAnalysesTwentyOrders)
{
    Rig rig;
    rig.Import(Recording(rig.folder, "fft", 3, 1, 1, 128));
    ASSERT_EQ(rig.view->ReportKind(), 4);
    rig.view->OnCommand(202, nullptr, nullptr);
    EXPECT_EQ(rig.view->DisplayMode(), 0);
    EXPECT_TRUE(rig.view->BottomRowShown());
    // Neither the view switch nor the workbook export.
    EXPECT_EQ(GroupsShown(*rig.view),
              (std::map<int, bool>{{2, false}, {4, true}, {5, false}, {6, false}, {7, false}}));
    EXPECT_FALSE(rig.view->List(4)->isHidden());
    EXPECT_EQ(rig.view->List(4)->objectName(), QStringLiteral("4041"));
    EXPECT_EQ(rig.view->Table()->selectionMode(), QAbstractItemView::SingleSelection);
    rig.view->OnCommand(301, nullptr, nullptr); // no order dialog: it would hold the test
    ASSERT_TRUE(rig.view->Analysed());
    EXPECT_EQ(rig.view->Configuration()->orders.size(), 20u);
    const QStringList captions = rig.Captions();
    // Each shown spectrum: ten value and frequency columns, the value column under the item's name with
    // its peak number and unit.
    ASSERT_EQ((captions.size() - 2) % 20, 0) << captions.join('|').toStdString();
    ASSERT_GT(captions.size(), 2);
    EXPECT_EQ(captions[2], QStringLiteral("U1-Max1[V]"));
    EXPECT_EQ(captions[3], QStringLiteral("Freq-Max1"));
    EXPECT_EQ(captions[4], QStringLiteral("U1-Max2[V]"));
}

TEST(Qw75TabulonView, DescriptorOfThePlugin)
{
    dll_loader library(std::string("Tabulon_Qw75.dll"));
    const auto get = library.function<GetViewInterfaceFunction>(kViewPluginExport);
    ASSERT_NE(get, nullptr) << library.error();
    ViewPluginDesc desc{};
    ASSERT_EQ(get(L"数值报表", &desc), 1);
    EXPECT_STREQ(desc.name, L"数值报表");
    EXPECT_EQ(desc.kind, 1);
    ToolbarInfo info{};
    ASSERT_NE(desc.toolbar, nullptr);
    desc.toolbar(&info);
    EXPECT_NE(std::wstring(info.ribbon).find(L"离线文件分析"), std::wstring::npos);
    IView* view = desc.create();
    ASSERT_NE(view, nullptr);
    void* display = nullptr;
    EXPECT_TRUE(view->QueryInterface(IID_DISPLAY, &display));
    view->Release();
}

// With every item of every entry shown, each frame's row holds one cell per column of its kind: a cell the
// filter writes without a column, or a column it writes no cell for, moves every later value under the
// caption of another item. After the analysis frame 0 is the frame shown (its row yellow) where the waveform
// pane has a display for it; a cycle recording has none.
TEST(Qw75TabulonView, EveryShownItemGivesOneCellPerColumn)
{
    struct Case {
        int storageMode, mode, kind;
        std::vector<int> shown;
    };
    const Case cases[] = {{0, 1, 1, {0}}, {3, 131, 2, {0}}, {4, 134, 3, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Rig rig;
        rig.Import(Recording(rig.folder, "rec", 3, 1, c.storageMode, c.mode));
        ASSERT_EQ(rig.view->ReportKind(), c.kind);
        ItemConfiguration* config = rig.view->Configuration();
        for (ItemCategory& category : config->categories) {
            for (ItemEntry& entry : category.channels)
                for (ItemSetting& item : entry.items)
                    item.show = true;
            for (ItemEntry& entry : category.groups)
                for (ItemSetting& item : entry.items)
                    item.show = true;
        }
        // Orders are asked for by kinds 1 and 2: the dialog's OK takes its default orders.
        DialogPresser orders(QStringLiteral("4018"), QStringLiteral("1"));
        rig.view->OnCommand(301, nullptr, nullptr);
        ASSERT_TRUE(rig.view->Analysed());
        const auto content = rig.view->Table()->Model()->Content();
        ASSERT_NE(content, nullptr);
        ASSERT_EQ(content->rows.size(), 3u);
        for (const auto& row : content->rows)
            EXPECT_EQ(row.size() + 1, content->columns.size());
        EXPECT_EQ(rig.Model().ShownFrames(), c.shown);
        if (c.kind == 3) {
            // The cycle columns carry their items' units once the analysis is done.
            const QStringList captions = rig.Captions();
            for (const char* caption : {"UPp1[V]", "IPn1[A]", "Urms1[V]", "P1[W]", "S1[VA]", "Q1[var]", "λ1",
                                        "FreqU1[Hz]", "FreqI2[Hz]"})
                EXPECT_TRUE(captions.contains(QString::fromUtf8(caption)))
                    << caption << " in " << captions.join('|').toStdString();
            // The cycle table without a shown row and without the bottom row: screenshots/qw750-cycle.png.
            rig.window.show();
            QApplication::processEvents();
            const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
            fs::create_directories(shots);
            EXPECT_TRUE(rig.window.grab().save(QString::fromStdString((shots / "qw750-cycle.png").string())));
        }
        EXPECT_EQ(rig.Model().data(rig.Model().index(0, 2), Qt::BackgroundRole).value<QColor>() ==
                      QColor(255, 255, 0),
                  !c.shown.empty());
    }
}

// 202 over a normal recording shows the trend screens and the trend item list in place of the table and the
// item list; the list's rows come from the trend model (elements and wiring groups for Urms, 无 for a motor
// item of a recording without motors); 302 runs the trend over every frame and then reads 重新分析; 201
// goes back to the table.
TEST(Qw75TabulonView, TheTrendDisplayRunsTheTrendOfTheRecording)
{
    fs::remove(Qw75TrendSettingsPath());
    Rig rig;
    rig.answers.push_back(Recording(rig.folder, "trend", 20, 2));
    rig.view->Activate(1);
    ASSERT_NE(rig.view->Reader(), nullptr);
    rig.view->OnCommand(202, nullptr, nullptr);
    EXPECT_EQ(rig.view->DisplayMode(), 1);
    CQw75TrendCfgList* list = rig.view->TrendList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isHidden());
    EXPECT_FALSE(rig.view->TrendArea()->isHidden());
    EXPECT_TRUE(rig.view->List(1)->isHidden());
    EXPECT_TRUE(rig.view->Table()->isHidden());
    const auto choices = [&](int trend) {
        QStringList texts;
        for (const auto& entry : list->GetRow(trend).element->GetEntries())
            texts << entry.text;
        return texts.join(',').toStdString();
    };
    EXPECT_EQ(choices(0), "单元1,单元2,单元3,单元4,单元5,单元6,单元7,ΣA,ΣB");
    // Trend 3 on Speed: a motor item offers the motors, here none.
    const std::vector<std::wstring> names = Qw75TrendItemNames(1);
    const int speed = static_cast<int>(std::find(names.begin(), names.end(), L"Speed") - names.begin());
    list->GetRow(2).item->SetSelectedValue(speed);
    compat::ui::ItemChangeInfo change;
    change.kind = kTrendItemCell;
    change.row = 2;
    change.value = speed;
    list->OnComboChanged(change);
    EXPECT_EQ(choices(2), "无");
    EXPECT_EQ(rig.view->TrendModel()->GetTrendProperty(tabulon::kTrendItem, 2), static_cast<uint32_t>(speed));

    shell::CommandUpdate update;
    update.id = 302;
    rig.view->OnUpdate(&update, nullptr);
    EXPECT_EQ(update.text, L"开始分析");
    rig.view->OnCommand(302, nullptr, nullptr);
    chart::IWaveRow* row = rig.view->TrendModel()->Row(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetSampleCount(rig.view->TrendModel()->Settings().trendSlots[0].series), 20);
    rig.view->OnUpdate(&update, nullptr);
    EXPECT_EQ(update.text, L"重新分析");
    rig.view->OnCommand(201, nullptr, nullptr);
    EXPECT_TRUE(list->isHidden());
    EXPECT_TRUE(rig.view->TrendArea()->isHidden());
}
