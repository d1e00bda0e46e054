// The portable-inverter view in one process, offscreen: the site folder's grouping, the site list's menu
// and what it hands over, the two open-failure texts, an open without a device, 101 and the ribbon's
// groups, the trend's units, and a device whose views refuse this one.
#include "views/kit/report/FrameTable.h"
#include "views/kit/report/TabulonView.h"
#include "views/kit/report/TrendDisplay.h"
#include "views/kit/report/core/OfflineTrendSettings.h"
#include "views/kit/report/core/tests/RecordingFixture.h"
#include "views/fieldvane/FieldvaneView.h"
#include "views/fieldvane/SiteFolder.h"
#include "views/fieldvane/SiteList.h"
#include "views/fieldvane/StorageCycle.h"

#include "app/sdk/DisplayHostTable.h"
#include "app/sdk/IBase.h"
#include "app/sdk/tests/StubDevice.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/ProgramFolder.h"
#include "chart/IWaveRow.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <map>

using namespace tabulon;
namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("FieldvaneTests"));

const std::wstring kEmptyListText = L"数据打开失败，请确认文件来自便携式逆变器检查终端";
const std::wstring kOtherTypeText = L"数据打开失败，只有数据类型相同的文件才能一起打开，请确认文件的数据类型";

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(FieldvaneSites, RecordFilesGroupByTheDateTheirNameBeginsWith)
{
    TempFolder folder;
    const fs::path root = folder.path("sites");
    for (const char* name : {"20150724-080000.qwd", "20150723-162559.qwd", "20150723-161559.QWD",
                             "20150723-170000.csv", "20150723-notes.txt", "readme.qwd", "2015072.qwd"})
        Touch(root / name);
    fs::create_directories(root / "20150725-000000.qwd"); // a folder, not a file
    std::map<std::string, std::vector<std::string>> shown;
    for (const fieldvane::SiteDate& date : fieldvane::ScanSiteFolder(root.string()))
        for (const fieldvane::SiteFile& file : date.files) {
            shown[date.date].push_back(file.name);
            EXPECT_EQ(file.path, (root / file.name).string());
        }
    const std::map<std::string, std::vector<std::string>> expected{
        {"20150723", {"20150723-161559.QWD", "20150723-162559.qwd", "20150723-170000.csv"}},
        {"20150724", {"20150724-080000.qwd"}}};
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(fieldvane::ScanSiteFolder(folder.path("missing")).empty());
}

// Records the groups the view shows and hides.
class Bars final : public IToolbarCallback {
public:
    QAction* FindControl(int) override { return nullptr; }
    QWidget* FindGroup(int) override { return nullptr; }
    bool BindControl(int, Callback) override { return false; }
    void ShowGroup(int group, bool visible) override { shown[group] = visible; }
    std::map<int, bool> shown;
};

// One Fieldvane view in a window of its own, its boxes recorded, its device information given.
struct Rig {
    Rig()
    {
        fs::remove_all(fieldvane::SiteFolder());
        winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(q.text);
            return winmsg::IDOK;
        });
        // Whether the loader's busy dialog ever showed.
        QObject::connect(&watch, &QTimer::timeout, [this]() {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QStringLiteral("1009") && top->isVisible())
                    progressShown = true;
        });
        watch.start(5);
    }
    ~Rig()
    {
        view->Release();
        winmsg::SetAsker({});
    }
    // The portable-inverter view, or with numeric the numeric report view's own.
    void Make(bool numeric = false)
    {
        view = new TabulonView(numeric ? ReportProfile{} : fieldvane::MakeFieldvaneProfile(parts));
        window.resize(1000, 600);
        view->Create(&window);
        view->GetHwnd()->resize(1000, 600);
        window.show();
        current = std::make_unique<TinyXMLConfiger>(folder.path("display.xml"));
        defaults = std::make_unique<TinyXMLConfiger>(TABULON_DEFAULT_DISPLAY);
        table.currentSettings = current.get();
        table.defaultSettings = defaults.get();
        EXPECT_EQ(view->Attach(&table, &info), 1);
        view->Show(&info);
    }
    std::map<int, bool> Groups()
    {
        Bars bars;
        view->OnUpdate(nullptr, &bars);
        return bars.shown;
    }
    fieldvane::CTestFileList* List() const { return parts->SiteList()->FileList(); }

    TempFolder folder;
    std::unique_ptr<DisplayConfiger> current;
    std::unique_ptr<DisplayConfiger> defaults;
    DisplayHostTable table;
    QwInfo info = AnalyserInfo(4);
    std::shared_ptr<fieldvane::FieldvaneParts> parts = std::make_shared<fieldvane::FieldvaneParts>();
    QWidget window;
    TabulonView* view = nullptr;
    std::vector<std::wstring> boxes;
    QTimer watch;
    bool progressShown = false;
};

// Writes a recording of files, in time order, into the site folder under those names.
std::vector<std::string> SiteRecording(const TempFolder& folder, const std::vector<std::string>& names,
                                       const std::string& options = "--frames 10")
{
    const std::vector<std::string> made =
        MakeRecording(folder, "rec", static_cast<int>(names.size()), options);
    std::vector<std::string> paths;
    fs::create_directories(fieldvane::SiteFolder());
    for (size_t k = 0; k < names.size(); ++k) {
        paths.push_back(Utility::JoinPath(fieldvane::SiteFolder(), names[k]));
        fs::rename(made[k], paths.back());
    }
    return paths;
}

std::map<int, bool> Expected(std::initializer_list<int> on, std::initializer_list<int> off)
{
    std::map<int, bool> groups;
    for (int g : on)
        groups[g] = true;
    for (int g : off)
        groups[g] = false;
    return groups;
}

// What a right click at `at` of view's viewport shows: the menu's name and its items ("text=id"), the
// first item chosen or the menu dismissed; nothing without a menu.
QStringList RightClickAt(QAbstractItemView* view, QPoint at, bool choose)
{
    QStringList shown;
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&]() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) {
                pick.stop();
                shown << menu->objectName();
                for (QAction* action : menu->actions())
                    shown << action->text() + QLatin1Char('=') + action->objectName();
                if (choose)
                    menu->setActiveAction(menu->actions().front());
                QKeyEvent key(QEvent::KeyPress, choose ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(menu, &key);
                return;
            }
    });
    pick.start(5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    // The frame table opens its menu on the mouse press.
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    if (shown.isEmpty() && qobject_cast<FrameTable*>(view))
        QApplication::sendEvent(view->viewport(), &press);
    pick.stop();
    return shown;
}

// The right-click menu of the site list's row showing text (none: below the rows).
QStringList RightClick(fieldvane::CTestFileList* list, const QString& text, bool choose)
{
    QPoint at(5, list->viewport()->height() - 2);
    if (!text.isEmpty()) {
        const auto items = list->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
        EXPECT_FALSE(items.isEmpty()) << text.toStdString();
        if (items.isEmpty())
            return {};
        at = list->visualItemRect(items.front()).center();
    }
    return RightClickAt(list, at, choose);
}

TEST(FieldvaneSites, TheMenuOfADateRowOrAFileRowHandsOverItsFilesInTimeOrder)
{
    Rig rig;
    const auto paths = SiteRecording(rig.folder, {"20150723-161559.qwd", "20150723-162559.qwd"});
    rig.Make();
    fieldvane::CTestFileList* list = rig.List();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_TRUE(list->topLevelItem(0)->isExpanded());
    EXPECT_EQ(list->columnCount(), 5);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("测试数据"));

    std::vector<std::vector<std::string>> handed;
    list->SetOwner([&](std::vector<std::string> files) { handed.push_back(std::move(files)); });
    const QStringList item{QStringLiteral("4004"), QStringLiteral("查看内容(&V)=32771")};
    EXPECT_EQ(RightClick(list, QStringLiteral("20150723"), true), item);
    EXPECT_EQ(RightClick(list, QStringLiteral("20150723-162559.qwd"), true), item);
    EXPECT_EQ(RightClick(list, QStringLiteral("20150723-161559.qwd"), false), item); // dismissed
    EXPECT_TRUE(RightClick(list, {}, true).isEmpty());                               // outside the rows
    const std::vector<std::vector<std::string>> expected{paths, {paths[1]}};
    EXPECT_EQ(handed, expected);
}

TEST(FieldvaneSites, ThePanelStays200WideAndTheListTakesTheRest)
{
    fieldvane::CTestParentWnd sites(nullptr);
    for (const int width : {600, 1400}) {
        sites.resize(width, 300);
        sites.show();
        QApplication::processEvents();
        EXPECT_EQ(sites.Panel()->geometry(), QRect(0, 0, 200, 300));
        EXPECT_EQ(sites.FileList()->geometry(), QRect(200, 0, width - 200, 300));
    }
    EXPECT_EQ(sites.Panel()->text(), QStringLiteral("站点列表"));
}

TEST(FieldvaneView, AFreshViewShowsTheSiteListAndItsOwnGroups)
{
    Rig rig;
    rig.Make();
    EXPECT_FALSE(rig.parts->SiteList()->isHidden());
    EXPECT_TRUE(rig.view->Frame()->isHidden());
    EXPECT_EQ(rig.Groups(), Expected({8, 9, 10}, {1, 2, 3, 4, 5, 6, 7}));
    rig.view->OnCommand(301, nullptr, nullptr);
    rig.view->OnCommand(902, nullptr, nullptr);
    EXPECT_EQ(rig.boxes, (std::vector<std::wstring>{L"当前无有效数据文件,请重新导入文件！", L"数据同步"}));
}

// Which text an open that fails shows, and that no reader is left behind.
TEST(FieldvaneView, AFailedOpenShowsItsTextAndKeepsTheSiteList)
{
    struct Case {
        const char* what;
        std::vector<std::string> names; // written into the site folder
        std::string options;
        std::vector<std::string> opened; // handed to OpenDataFiles
        std::wstring text;
        bool dialog; // whether the busy dialog came up
    };
    const std::string site = fieldvane::SiteFolder() + "/";
    const std::vector<Case> cases{
        {"an empty list", {}, {}, {}, kEmptyListText, false},
        {"three elements for a four-element analyser",
         {"20150723-161559.qwd"},
         "--frames 4 --elements 3",
         {site + "20150723-161559.qwd"},
         kOtherTypeText,
         true},
        {"a missing file", {}, {}, {site + "20150723-999999.qwd"}, kOtherTypeText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        if (!c.names.empty())
            SiteRecording(rig.folder, c.names, c.options);
        rig.Make();
        rig.parts->OpenDataFiles(*rig.view, c.opened);
        QApplication::processEvents();
        EXPECT_EQ(rig.boxes, std::vector<std::wstring>{c.text});
        EXPECT_EQ(rig.progressShown, c.dialog);
        EXPECT_EQ(rig.view->Reader(), nullptr);
        EXPECT_FALSE(rig.parts->SiteList()->isHidden());
    }
}

// Without a device no command can go anywhere: the report starts at once; 101 brings the site list back
// with the data set kept.
TEST(FieldvaneView, AnOpenWithoutADeviceStartsTheReportAnd101ReturnsToTheSites)
{
    Rig rig;
    const auto paths = SiteRecording(rig.folder, {"20150723-161559.qwd", "20150723-162559.qwd"});
    rig.Make();
    rig.parts->OpenDataFiles(*rig.view, paths);
    ASSERT_NE(rig.view->Reader(), nullptr);
    EXPECT_EQ(rig.view->Reader()->GetFrameCount(), 20u);
    EXPECT_TRUE(rig.boxes.empty());
    EXPECT_TRUE(rig.progressShown);
    EXPECT_TRUE(rig.parts->SiteList()->isHidden());
    EXPECT_FALSE(rig.view->Frame()->isHidden());
    EXPECT_EQ(rig.Groups(), Expected({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}));

    rig.view->OnCommand(101, nullptr, nullptr);
    EXPECT_FALSE(rig.parts->SiteList()->isHidden());
    EXPECT_TRUE(rig.view->Frame()->isHidden());
    EXPECT_EQ(rig.Groups(), Expected({8, 9, 10}, {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_NE(rig.view->Reader(), nullptr);
}

// A device whose other views refuse this one: the cycle gives the registration back and asks for no
// controller, so nothing reaches the instrument; the report still starts.
TEST(FieldvaneView, ARefusedViewSendsNoStorageCommand)
{
    struct RefusingDevice final : sdktest::StubDevice {
        bool Connect(const std::wstring& who) override
        {
            calls.push_back(L"Connect " + who);
            return true;
        }
        bool StartView(const std::wstring& who, int, bool) override
        {
            calls.push_back(L"StartView " + who);
            return false;
        }
        bool Disconnect(const std::wstring& who) override
        {
            calls.push_back(L"Disconnect " + who);
            return true;
        }
        bool QueryInterface(int id, void** out) override
        {
            calls.push_back(L"QueryInterface " + std::to_wstring(id));
            return StubDevice::QueryInterface(id, out);
        }
        std::vector<std::wstring> calls;
    } device;
    Rig rig;
    const auto paths = SiteRecording(rig.folder, {"20150723-161559.qwd"}, "--frames 3");
    rig.Make();
    rig.view->SetSource(&device);
    rig.parts->OpenDataFiles(*rig.view, paths);
    EXPECT_EQ(device.calls, (std::vector<std::wstring>{L"Connect Fieldvane", L"StartView Fieldvane",
                                                       L"Disconnect Fieldvane"}));
    EXPECT_FALSE(rig.parts->Cycle().Running());
    EXPECT_FALSE(rig.view->Frame()->isHidden());
}

// The analysed table's frame menu: "查看内容(&V)" (32771) in menu 4004 for a normal recording, the
// power-spectrum menu 4006 for storage mode 131; chosen with all 101 frames selected it refuses them.
TEST(FieldvaneView, TheFrameMenuByStorageModeShowsAtMostAHundredFrames)
{
    const std::vector<std::pair<std::string, QStringList>> cases{
        {"--frames 101", {QStringLiteral("4004"), QStringLiteral("查看内容(&V)=32771")}},
        {"--frames 101 --mode 131", {QStringLiteral("4006"), QStringLiteral("显示功率谱(&V)=32771")}},
    };
    for (const auto& [options, menu] : cases) {
        SCOPED_TRACE(options);
        Rig rig;
        rig.Make();
        rig.parts->OpenDataFiles(*rig.view, SiteRecording(rig.folder, {"20150723-161559.qwd"}, options));
        rig.view->OnCommand(301, nullptr, nullptr);
        ASSERT_TRUE(rig.view->Analysed());
        FrameTable* table = rig.view->Table();
        QApplication::processEvents();
        table->selectAll();
        const QPoint at = table->visualRect(table->model()->index(1, 3)).center();
        EXPECT_EQ(RightClickAt(table, at, true), menu);
        EXPECT_EQ(table->PickedFrames().size(), 101u);
        ASSERT_FALSE(rig.boxes.empty());
        EXPECT_EQ(rig.boxes.back(), L"一次最多显示100帧数据，请重新选择！");
    }
}

// A device without a controller: the cycle ends at once and, when it has ended, says why in one warning
// (a failed cycle does not pass for a done one); the report starts all the same.
TEST(FieldvaneView, ACycleThatFailsEndsWithItsWarning)
{
    struct NoController final : sdktest::StubDevice {
        bool Connect(const std::wstring&) override { return true; }
        bool StartView(const std::wstring&, int, bool) override { return true; }
    } device;
    Rig rig;
    const auto paths = SiteRecording(rig.folder, {"20150723-161559.qwd"}, "--frames 3");
    rig.Make();
    rig.view->SetSource(&device);
    rig.parts->OpenDataFiles(*rig.view, paths);
    EXPECT_EQ(rig.boxes, std::vector<std::wstring>{L"获取控制器失败"});
    EXPECT_EQ(rig.parts->Cycle().Failures(), std::vector<std::wstring>{L"获取控制器失败"});
    EXPECT_FALSE(rig.view->Frame()->isHidden());
}

// The curve of an item keeps the prefix its first point's text had: Urms1 of the script is 200 + 10 k V
// (a 1500 V spike where given) and reads in kV in a frame of the 1000 V range.
TEST(FieldvaneTrend, ACurveIsPlottedInThePrefixOfItsFirstPoint)
{
    struct Case {
        const char* options;
        std::vector<double> expected;
        std::wstring caption;
    };
    const std::vector<Case> cases{
        {"--frames 4 --spike 0:1500 --u-range-of-frame 0:1000",
         {1.5, 0.21, 0.22, 0.23},
         L"T1 Urms1 min:0.2100kV max:1.5000kV"},
        {"--frames 4 --spike 2:1500 --u-range-of-frame 2:1000",
         {200, 210, 1500, 230},
         L"T1 Urms1 min:200.0000V max:1500.0000V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        winmsg::SetAsker([](const winmsg::Question&) { return winmsg::IDOK; });
        TempFolder folder;
        QwReaderRef reader(new QW_multi_file_reader);
        const QwInfo info = AnalyserInfo(4);
        ASSERT_EQ(reader->Open(MakeRecording(folder, "rec", 1, c.options), &info), kReaderOk);
        QWidget window;
        auto* pane = new QWidget(&window);
        (new QVBoxLayout(&window))->addWidget(pane);
        window.show();
        CPMDriftline model(folder.path("Config/Current/offline_qw_trend"));
        model.SetTrendUnits(fieldvane::MakeFieldvaneProfile().trendUnits);
        model.SetPaneProvider([pane](int n) { return n == 0 ? pane : nullptr; });
        model.CreateDriftlinePanes();
        model.BindTrendSource(reader.get());
        ASSERT_TRUE(model.Start(nullptr));
        const OfflineTrendSlot& slot = model.Settings().trendSlots[0];
        chart::IWaveRow* row = model.Row(slot.screen);
        ASSERT_NE(row, nullptr);
        std::vector<double> plotted;
        for (int i = 0; i < row->GetSampleCount(slot.series); ++i) {
            double x = 0, y = 0;
            row->GetSample(slot.series, static_cast<unsigned>(i), &x, &y);
            plotted.push_back(y);
        }
        ASSERT_EQ(plotted.size(), c.expected.size());
        for (size_t k = 0; k < plotted.size(); ++k)
            EXPECT_NEAR(plotted[k], c.expected[k], 1e-6) << k;
        EXPECT_EQ(model.Caption(0), c.caption);
        winmsg::SetAsker({});
    }
}

// Both views keep their trend settings in one archive: what one saves when it goes, the other opens with.
TEST(FieldvaneTrend, TrendSettingsPassBetweenBothViewsThroughOneArchive)
{
    // In turn: whether the view is the numeric report view's, and the time base it leaves.
    const std::vector<std::pair<bool, int>> steps{{false, 3}, {true, 5}, {false, 2}};
    // The archive's folder, as the installation ships it.
    fs::create_directories(Utility::JoinPath(Utility::GetConfigFolder(), "Current"));
    fs::remove(OfflineTrendSettingsPath());
    bool previousNumeric = true;
    int previousBase = -1;
    for (const auto& [numeric, base] : steps) {
        SCOPED_TRACE(numeric ? "numeric report view" : "portable-inverter view");
        Rig rig;
        const auto paths = SiteRecording(rig.folder, {"20150723-161559.qwd"}, "--frames 3");
        rig.Make(numeric);
        // The trend settings change only with a recording open.
        rig.parts->OpenDataFiles(*rig.view, paths);
        ASSERT_NE(rig.view->Reader(), nullptr);
        if (previousBase >= 0) {
            EXPECT_NE(numeric, previousNumeric);
            EXPECT_EQ(rig.view->TrendModel()->GetTrendProperty(kTrendTimeBase, 0), previousBase);
        }
        rig.view->TrendModel()->SetTrendProperty(kTrendTimeBase, 0, base);
        ASSERT_EQ(rig.view->TrendModel()->GetTrendProperty(kTrendTimeBase, 0), base);
        previousNumeric = numeric;
        previousBase = base;
    }
}

} // namespace
