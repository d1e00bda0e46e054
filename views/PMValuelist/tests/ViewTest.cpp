// The view and its panes offscreen, with a device double that logs every call the view makes.
#include "views/PMValuelist/ListPane.h"
#include "views/PMValuelist/MainView.h"
#include "views/PMValuelist/SettingsPane.h"
#include "views/PMValuelist/UiMessage.h"
#include "views/PMValuelist/tests/Readings.h"

#include "app/device/CIni.h"
#include "app/sdk/tests/StubDevice.h"
#include "base/ProgramFolder.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <map>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
using pmview::test::MakeReading;

namespace {

// googletest wants environments registered before RUN_ALL_TESTS, which a namespace-scope
// initializer ensures. The framework takes ownership of the object, so nothing here deletes it.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("PMValuelistViewTests"));

// The connects and starts flags decide how the device answers, log keeps the calls the tests ask
// about in order, and Fire plays the device's own notifications.
class FakeDevice final : public sdktest::StubDevice {
public:
    std::wstring GetModel() override { return model; }
    std::wstring GetId() override { return L"Name1"; }
    std::wstring GetName() override
    {
        log.push_back("GetName");
        return L"QW46:10.0.0.1";
    }
    bool Connect(const std::wstring& requester) override
    {
        log.push_back("Connect " + Narrow(requester));
        connected = connects;
        return connects;
    }
    bool StartView(const std::wstring& view, int mode, bool start) override
    {
        log.push_back("StartView " + Narrow(view) + " " + std::to_string(mode) + " " + std::to_string(start));
        return starts;
    }
    bool StopView(const std::wstring& view, int) override
    {
        log.push_back("StopView " + Narrow(view));
        return true;
    }
    // Only logs: connected keeps its value, so a test that needs IsConnected to change must set
    // the field itself.
    bool Disconnect(const std::wstring& requester) override
    {
        log.push_back("Disconnect " + Narrow(requester));
        return true;
    }
    bool IsConnected() override { return connected; }
    bool SetState(int) override { return true; }
    int OpenRecordFile(const wchar_t*, IRecordSet**) override { return 1; }
    int GetInfoData(int, Utility::MemBuffer**, int) override { return 1; }
    int GetInfoDataEx(int, Utility::MemBuffer**, int) override { return 1; }
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override
    {
        // The counter only goes up, so an id is not used again after Unsubscribe.
        const std::string id = "sub" + std::to_string(++next);
        listeners[id] = {event, std::move(listener)};
        return id;
    }
    int Unsubscribe(const std::string& id) override
    {
        log.push_back("Unsubscribe " + id);
        return listeners.erase(id) ? 0 : 1;
    }

    // Listeners run on the calling thread with a null argument. One that unsubscribed from inside
    // its call would erase the entry this loop stands on, so listeners may only queue such work.
    void Fire(DevEvent event)
    {
        for (auto& [id, l] : listeners)
            if (l.first == event)
                l.second(nullptr);
    }
    static std::string Narrow(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start of an entry, so a view or requester name
        // later in the entry cannot match.
        for (const auto& c : log)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    std::wstring model = L"QW46";
    bool connects = true, starts = true, connected = false;
    int next = 0;
    std::vector<std::string> log;
    std::map<std::string, std::pair<DevEvent, std::function<void(void*)>>> listeners;
};

// Message boxes answered by the test.
struct Messages {
    std::vector<QString> texts;
    // What the replaced box returns to its caller; a test sets it before the action that will ask.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    Messages()
    {
        // The function captures this, so the object must outlive whatever may show a message.
        // Tests declare it ahead of their views and dialogs, which are then destroyed first.
        pmview::SetMessageFunction([this](QWidget*, QMessageBox::Icon, const QString& title,
                                          const QString& text, QMessageBox::StandardButtons,
                                          QMessageBox::StandardButton) {
            texts.push_back(title + "|" + text);
            return answer;
        });
    }
    ~Messages() { pmview::SetMessageFunction({}); }
};

// Readings and device events are queued for the user-interface thread, and handling one may queue
// another, so several rounds are run before a test looks at the result.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A view as the host holds it: created, given its window, attached and given its device.
struct Rig {
    explicit Rig(const std::wstring& model = L"QW46", int storeMode = pmview::kUnlimited)
    {
        device.model = model;
        parent.resize(1000, 700);
        fs::create_directories(Utility::GetConfigFolder());
        // The settings are written before the view is made, because the view takes its store mode
        // from this file. The model decides which file that is.
        CIni ini(pmview::SettingsFilePath(pmview::ModelCodeOf(model)));
        ini.WriteInt("SAVE_CFG", "StoreMode", storeMode);
        ini.WriteInt("SAVE_CFG", "HarmOrderEnd", 2);
        view = new pmview::CMainView;
        analysis = static_cast<IAnalysis*>(view);
        analysis->Create(&parent);
        // The device comes after Create: its event handlers act on the windows made there.
        analysis->SetSource(&device);
        Settle();
    }
    ~Rig()
    {
        // The view is given up through Release, not delete. This runs in the destructor body,
        // while parent and device still exist, since the view unsubscribes from the device on its
        // way out. A test that releases the view itself sets the pointer to null.
        if (view)
            analysis->Release();
    }
    void Command(int id)
    {
        auto* toolbar = sdk::QueryAs<IToolbar>(analysis, IID_TOOLBAR);
        // Like the ribbon, an update round goes before the command, so enabled holds the state
        // before id took effect. Command(0) is used to refresh it after an earlier command.
        for (int control : {7001, 7002, 7003}) {
            shell::CommandUpdate u;
            u.id = control;
            toolbar->OnUpdate(&u, nullptr);
            enabled[control] = u.enabled;
        }
        toolbar->OnCommand(id, nullptr, nullptr);
        Settle();
    }
    // The name must belong to a label of the window; findChild returns null for an unknown one and
    // the result is used unchecked.
    QString Label(const char* name) { return analysis->GetHwnd()->findChild<QLabel*>(name)->text(); }

    QWidget parent;
    FakeDevice device;
    pmview::CMainView* view = nullptr;
    IAnalysis* analysis = nullptr;
    std::map<int, bool> enabled;
};

} // namespace

TEST(View, InterfacesByNumber)
{
    Rig rig;
    IBase* base = rig.analysis;
    // A non-null start value shows that a refused query clears the pointer itself.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(base->QueryInterface(5, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sdk::QueryAs<void>(base, 9), sdk::QueryAs<void>(base, 3));
    // A null target only asks whether the interface is supported.
    for (int id : {2, 3, 4, 9, 10, 11})
        EXPECT_TRUE(base->QueryInterface(id, nullptr)) << id;
    auto* pm = sdk::QueryAs<IPMView>(base, IID_PM_VIEW);
    EXPECT_TRUE(pm->QueryInterface(IID_TOOLBAR, nullptr)) << "every part answers the same";
}

TEST(View, ModelCodesSetTheColumns)
{
    Rig one(L"QW41H");
    EXPECT_EQ(one.view->Model(), 1);
    auto* table = one.analysis->GetHwnd()->findChild<QTableWidget*>("table0");
    // Model 1 has one element, so just the name column and column 1 remain.
    EXPECT_TRUE(table->isColumnHidden(2) && table->isColumnHidden(3) && table->isColumnHidden(4));
    Rig two(L"QW45");
    // Model 2 measures on channels 1 and 3, so column 2 is the one without data, while the wiring
    // group in column 4 of the first table stays.
    EXPECT_TRUE(two.analysis->GetHwnd()->findChild<QTableWidget*>("table5")->isColumnHidden(2));
    EXPECT_FALSE(two.analysis->GetHwnd()->findChild<QTableWidget*>("table0")->isColumnHidden(4));
    Rig three(L"QW43");
    EXPECT_EQ(three.view->Model(), 3);
}

TEST(View, StartShowsAndStoresStopEndsIt)
{
    Rig rig;
    auto* pm = sdk::QueryAs<IPMView>(rig.analysis, IID_PM_VIEW);
    pm->OnMeasureData(MakeReading(1));
    Settle();
    EXPECT_EQ(rig.view->SplitFrame()->Numeric()->Shown(), 0) << "nothing before the first start";

    rig.Command(7003); // stop while idle: nothing
    EXPECT_TRUE(rig.device.Calls("StopView").empty());
    rig.Command(7002);
    ASSERT_TRUE(rig.view->Running());
    // The trailing 0 is the mode and the 1 is the start flag.
    EXPECT_EQ(rig.device.Calls("StartView"), (std::vector<std::string>{"StartView 数值列表视图 0 1"}));
    EXPECT_EQ(rig.Label("6002"), "正在进行存储");
    rig.Command(7002); // start while running: nothing
    EXPECT_EQ(rig.device.Calls("Connect").size(), 1u);
    // These were taken by the update round ahead of the second 7002, when the run was already
    // going: settings locked, stop available.
    EXPECT_FALSE(rig.enabled[7001]);
    EXPECT_TRUE(rig.enabled[7003]);

    pm->OnMeasureData(MakeReading(5));
    Settle();
    auto* table = rig.analysis->GetHwnd()->findChild<QTableWidget*>("table0");
    EXPECT_EQ(table->item(0, 1)->text(), "5.00000");
    // The fourth block adds 300 to the base value: 5 + 300.
    EXPECT_EQ(table->item(0, 4)->text(), "305.00000") << "the wiring group from the fourth block";
    // Row 11 is filled from index 12 of the reading, which adds 0.012; row numbers and value
    // indices are not the same thing.
    EXPECT_EQ(table->item(11, 1)->text(), "5.01200") << "Ippeak is the positive current peak";

    rig.Command(7003);
    EXPECT_FALSE(rig.view->Running());
    EXPECT_EQ(rig.Label("6002"), "已终止存储");
    // Only the reading that arrived between start and stop is written; the one pushed before the
    // first start does not count.
    EXPECT_EQ(rig.view->Store()->Written(), 1u);
    pm->OnMeasureData(MakeReading(6));
    Settle();
    EXPECT_EQ(table->item(0, 1)->text(), "5.00000") << "after a stop readings are not shown";
}

TEST(View, RefusedConnectOrStartChangesNothing)
{
    Rig rig;
    rig.device.connects = false;
    rig.Command(7002);
    EXPECT_FALSE(rig.view->Running());
    // The order is connect first, then start the view, so a refused connection must end the
    // attempt before StartView.
    EXPECT_TRUE(rig.device.Calls("StartView").empty());
    rig.device.connects = true;
    rig.device.starts = false;
    rig.Command(7002);
    EXPECT_FALSE(rig.view->Running());
}

TEST(View, LosingTheDeviceStopsTheRun)
{
    Rig rig;
    rig.Command(7002);
    ASSERT_TRUE(rig.view->Running());
    // The event is raised on a foreign thread, as a device would do it. After the join the handler
    // has returned, yet the run goes on until Settle delivers the queued stop.
    std::thread notifier([&] { rig.device.Fire(DevEvent::Disconnected); });
    notifier.join();
    EXPECT_TRUE(rig.view->Running()) << "the stop happens on the user-interface thread";
    Settle();
    EXPECT_FALSE(rig.view->Running());
    EXPECT_EQ(rig.Label("6002"), "已终止存储");
}

TEST(View, ClosingAsksWhileRunningAndWithdraws)
{
    Messages messages;
    {
        Rig idle;
        // The first argument forces the close. A result of 0 lets the window close, and 2 means
        // the user cancelled.
        EXPECT_EQ(idle.analysis->CanClose(1, 0), 0);
        EXPECT_TRUE(idle.device.Calls("StopView").empty()) << "force asks nothing of the device";
        // Without force an idle view closes with no question, but still withdraws from the device.
        EXPECT_EQ(idle.analysis->CanClose(0, 0), 0);
        EXPECT_EQ(idle.device.Calls("StopView").size(), 1u);
        EXPECT_EQ(idle.device.Calls("Disconnect").size(), 1u);
        EXPECT_TRUE(messages.texts.empty());
    }
    Rig rig;
    rig.Command(7002);
    rig.device.connected = true;
    rig.Command(0); // the ribbon's update round
    // Cancel must leave the run untouched, so the same view can be asked again below with the
    // other answer.
    messages.answer = QMessageBox::Cancel;
    EXPECT_EQ(rig.analysis->CanClose(0, 0), 2);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "提示|QW46:10.0.0.1: [数值列表视图] 已开始;\n关闭窗口将停止,是否继续关闭当前视图窗口?");
    EXPECT_TRUE(rig.view->Running());
    messages.answer = QMessageBox::Ok;
    EXPECT_EQ(rig.analysis->CanClose(0, 0), 0);
    EXPECT_FALSE(rig.view->Running());
    EXPECT_EQ(rig.Label("6002"), "已终止存储");
}

TEST(View, DestroyingUnsubscribesFromTheDevice)
{
    FakeDevice* device;
    // Held by pointer so the test can release the view while the device, a member of the rig,
    // stays alive to be inspected.
    auto rig = std::make_unique<Rig>();
    device = &rig->device;
    EXPECT_EQ(device->listeners.size(), 4u);
    rig->Command(7002);
    rig->Command(0); // the ribbon's update round marks stop available
    rig->analysis->Release();
    // Keeps the rig's destructor from releasing the view a second time.
    rig->view = nullptr;
    EXPECT_TRUE(device->listeners.empty());
    EXPECT_EQ(device->Calls("Unsubscribe").size(), 4u);
    EXPECT_EQ(device->Calls("Disconnect").size(), 1u) << "a running view withdraws from the device";
}

TEST(View, PaneSwitching)
{
    Rig rig;
    // Mode 2 shows the list, 1 the settings and 0 neither of them, which is where a cancel leads.
    EXPECT_EQ(rig.view->PaneMode(), 2);
    rig.Command(7001);
    EXPECT_EQ(rig.view->PaneMode(), 1);
    EXPECT_FALSE(rig.view->SettingsPane()->isHidden());
    // The round inside Command(7001) ran before the pane opened, so another one is needed to see
    // start disabled.
    rig.Command(0);
    EXPECT_FALSE(rig.enabled[7002]) << "no start while the settings pane shows";
    rig.view->SettingsPane()->OnCancel();
    Settle();
    EXPECT_EQ(rig.view->PaneMode(), 0);
    EXPECT_TRUE(rig.view->SettingsPane()->isHidden());
    EXPECT_TRUE(rig.view->SplitFrame()->isHidden());
}

TEST(ListPane, BurstShowsOneAndCountsAll)
{
    Rig rig(L"QW46", pmview::kCount);
    rig.Command(7002);
    auto* pm = sdk::QueryAs<IPMView>(rig.analysis, IID_PM_VIEW);
    std::thread acquisition([&] {
        for (int i = 0; i < 5; ++i)
            pm->OnMeasureData(MakeReading(10 + i));
    });
    // The user-interface thread waits here without handling events, so the five readings pile up
    // before anything is shown. Only the first, 10, reaches the table, while the counter still
    // takes in the whole burst.
    acquisition.join();
    Settle();
    EXPECT_EQ(rig.view->SplitFrame()->Numeric()->Shown(), 1);
    EXPECT_EQ(rig.Label("6009"), "5 / 1000");
    EXPECT_EQ(rig.analysis->GetHwnd()->findChild<QTableWidget*>("table0")->item(0, 1)->text(), "10.00000");
}

TEST(ListPane, TextsOfTheTables)
{
    // 3725.9 s is 1 h, 2 min and 5.9 s; the fraction is cut, not rounded, and hours take three
    // digits.
    EXPECT_EQ(pmview::FormatListTime(3725.9), "001:02:05");
    EXPECT_EQ(pmview::FormatListTime(360000), "100:00:00");
    // Values such as 9.91e37, 9.88e37 and 9.87e37 are markers for states, not quantities, and turn
    // into fixed texts.
    EXPECT_EQ(pmview::FormatListTime(9.91e37), "NAN");
    EXPECT_EQ(pmview::FormatListValue(9.88e37), "---OL-");
    QWidget parent;
    pmview::SubListView list(&parent);
    auto one = MakeReading(2, 1);
    list.ShowReading(*one);
    EXPECT_EQ(list.Table(0)->item(0, 1)->text(), "2.00000");
    EXPECT_EQ(list.Table(0)->item(0, 2)->text(), "") << "one element fills one column";
    auto three = MakeReading(3);
    three->harmonics[2].thdI = 9.87e37;
    // The same list first held a one-element reading, so this also shows the other columns being
    // filled later.
    list.ShowReading(*three);
    EXPECT_EQ(list.Table(2)->item(0, 3)->text(), "0.00000") << "U(k) total of element 3";
    // Rows 0 and 1 come ahead of the orders, so order n stands in row n + 1.
    EXPECT_EQ(list.Table(2)->item(2, 1)->text(), "3.00000") << "order 1";
    EXPECT_EQ(list.Table(12)->item(0, 3)->text(), "---OF-");
    EXPECT_EQ(list.Table(2)->columnCount(), 5) << "no wiring group in the harmonic tables";
}

TEST(ListPane, LayoutStacksTheShownTables)
{
    QWidget parent;
    pmview::SubListView list(&parent);
    int total = -1;
    list.SetLayoutListener([&](int, int h) { total = h; });
    // Bit n of the mask shows table n: 1 | 4 selects tables 0 and 2. Hidden table 1 takes no room,
    // so table 2 starts right where table 0 ends.
    list.SetDisplayMask(1 | 4);
    list.Layout(500);
    EXPECT_EQ(list.Table(2)->y(), list.Table(0)->height());
    EXPECT_EQ(total, list.Table(0)->height() + list.Table(2)->height());
    EXPECT_TRUE(list.Table(1)->isHidden());
    list.SetDisplayMask(0);
    // With no table left the listener must still be told, or the owner would keep the old height.
    list.Layout(500);
    EXPECT_EQ(total, 0);
}

TEST(ListPane, ItemTree)
{
    QWidget parent;
    pmview::NumbericCtrlView tree(&parent);
    tree.OnCheckChanged(0, -999, 0);
    // 13 tables give the mask 8191 (bits 0 to 12). Clearing the first entry takes bit 0 away,
    // leaving 8190.
    EXPECT_EQ(tree.DisplayMask(), 8191 & ~1);
    tree.OnCheckChanged(1, -999, 0);
    EXPECT_EQ(tree.DisplayMask(), 8191);
    tree.OnCheckChanged(0, 0, 3); // one row off: only its bit, the group stays ticked
    // The rows of the third entry start at bit 2, so row 3 is 4 << 3 = 32, and the mask becomes
    // 8159.
    EXPECT_EQ(tree.DisplayMask(), 8191 & ~(4 << 3));
    EXPECT_EQ(tree.topLevelItem(2)->checkState(0), Qt::Checked);
    tree.OnCheckChanged(0, -997, 0);
    // Unticking the whole group clears its eleven rows, bits 2 to 12; bits 0 and 1 remain, which
    // is 3.
    EXPECT_EQ(tree.DisplayMask(), 3);
    EXPECT_EQ(tree.topLevelItem(2)->child(5)->checkState(0), Qt::Unchecked);
    for (int i = 0; i < 10; ++i)
        tree.OnCheckChanged(1, 0, i);
    // Ten of eleven rows are ticked. One row off leaves a ticked group as it is, but an unticked
    // group needs the full set to become ticked.
    EXPECT_EQ(tree.topLevelItem(2)->checkState(0), Qt::Unchecked);
    tree.OnCheckChanged(1, 0, 10); // the eleventh ticks the group
    EXPECT_EQ(tree.topLevelItem(2)->checkState(0), Qt::Checked);
    EXPECT_EQ(tree.DisplayMask(), 8191);
}

TEST(ProgressPane, LimitsAndStates)
{
    QWidget parent;
    pmview::StoreStateDlg pane(&parent);
    pmview::StoreSettings s(3);
    int limits = 0;
    pane.SetOwner([&] { ++limits; });
    pane.SetSettings(&s);
    s.storeMode = pmview::kCount;
    s.storeCounts = 5;
    // The pane holds a pointer to the settings, so a change of s only takes hold through Reset,
    // which comes before MarkStarted.
    pane.Reset();
    pane.MarkStarted();
    for (int i = 0; i < 5; ++i)
        pane.OnReadingCounted();
    EXPECT_EQ(pane.findChild<QLabel*>("6009")->text(), "5 / 5");
    EXPECT_EQ(limits, 1);
    EXPECT_EQ(pane.StateText(), "已完成存储");
    pane.OnReadingCounted(); // already queued before the stop
    // The owner is called again for a reading past the limit, so its stop handling has to bear
    // repeated calls.
    EXPECT_EQ(limits, 2);

    s.storeMode = pmview::kTimed;
    s.storeTimeH = s.storeTimeM = 0;
    s.storeTimeS = 10;
    limits = 0;
    pane.Reset();
    pane.MarkStarted();
    EXPECT_TRUE(pane.TimerRunning());
    // Ticks are made by hand, one per second: nine show 0000:00:09, and the tenth reaches the 10 s
    // limit, stops the timer and calls the owner.
    for (int i = 0; i < 9; ++i)
        pane.OnTimer();
    EXPECT_EQ(pane.findChild<QLabel*>("5155")->text(), "0000:00:09");
    EXPECT_EQ(limits, 0);
    pane.OnTimer();
    EXPECT_EQ(limits, 1);
    EXPECT_FALSE(pane.TimerRunning());
    EXPECT_EQ(pane.StateText(), "已完成存储");

    s.storeMode = pmview::kDisplayOnly;
    pane.Reset();
    pane.MarkStarted();
    EXPECT_EQ(pane.StateText(), "未存储");
    EXPECT_EQ(pane.findChild<QLineEdit*>("6010")->text(), "不可用");
    pane.SetIntegTotal(0);
    EXPECT_EQ(pane.findChild<QLabel*>("5159")->text(), "NAN");

    s.storeMode = pmview::kUnlimited;
    pane.Reset();
    pane.MarkStarted();
    EXPECT_EQ(pane.findChild<QLabel*>("6009")->text(), "NAN");
    // The fields are kind, text, written and dropped counts, and the run number, left out here
    // because this pane was given none.
    pmview::StoreReport failed{pmview::StoreReport::kFailed, "无法创建存储文件夹 /x: Permission denied", 0,
                               3};
    pane.OnStoreReport(failed);
    EXPECT_EQ(pane.StateText(), "存储失败") << "a run that cannot write is never shown as storing";
    EXPECT_EQ(pane.findChild<QLabel*>("dropped")->text(), "丢弃的读数: 3");
    // A stop must not replace the failure with the ordinary stopped text, or the user would not
    // learn that data was lost.
    pane.MarkStopped();
    EXPECT_EQ(pane.StateText(), "存储失败");
    pane.MarkStillWriting();
    pane.OnStoreReport({pmview::StoreReport::kFinished, "", 120, 3});
    EXPECT_EQ(pane.findChild<QLabel*>("writing")->text(), "剩余读数已全部写入 (120 条)");
}

// The writer of the last run finishes while the next run is being shown: its failure and its final counts
// are told as the last run's, and this run's state and counts stay its own.
TEST(ProgressPane, ReportsOfTheLastRunLeaveThisRunAlone)
{
    QWidget parent;
    pmview::StoreStateDlg pane(&parent);
    pmview::StoreSettings s(3);
    s.storeMode = pmview::kUnlimited;
    pane.SetSettings(&s);
    pane.Reset();
    // The last field of a report names its run. Run 2 is current from here on, so reports marked 1
    // belong to the run before.
    pane.SetStoreRun(2);
    pane.MarkStarted();
    using pmview::StoreReport;
    pane.OnStoreReport({StoreReport::kWritten, "", 100, 0, 2});
    pane.OnStoreReport({StoreReport::kFailed, "写入存储文件失败 /a: No space left on device", 700, 40, 1});
    pane.OnStoreReport({StoreReport::kFinished, "", 700, 40, 1});
    EXPECT_EQ(pane.StateText(), "正在进行存储");
    EXPECT_EQ(pane.findChild<QLabel*>("dropped")->text(), "");
    EXPECT_EQ(pane.findChild<QLabel*>("problem")->text(),
              "上次存储: 写入存储文件失败 /a: No space left on device");
    EXPECT_EQ(pane.findChild<QLabel*>("writing")->text(),
              "上次存储的剩余读数已全部写入 (共 700 条, 丢弃 40 条)");
    pane.OnStoreReport({StoreReport::kWritten, "", 200, 3, 2});
    // 3 and not 43: the 40 readings dropped by run 1 are not added to this run.
    EXPECT_EQ(pane.findChild<QLabel*>("dropped")->text(), "丢弃的读数: 3");
}

TEST(SettingsPane, ConfirmChecksBeforeSaving)
{
    Messages messages;
    const std::string ini = pmview::SettingsFilePath(3);
    // Without a file the pane starts from the defaults, whatever an earlier test saved.
    fs::remove(ini);
    QWidget parent;
    pmview::SaveCfgDlg pane(&parent, 3);
    pane.OnInitialUpdate();
    EXPECT_EQ(pane.Settings().storeMode, pmview::kDisplayOnly);
    EXPECT_EQ(pane.Settings().folder, Utility::GetAppDataFolder());
    // Stays at -1 as long as the pane does not ask to be switched, which is how a refused confirm
    // is told from an accepted one.
    int shown = -1;
    pane.SetPaneListener([&](int mode) { shown = mode; });
    auto* mode = pane.findChild<QComboBox*>("5107");
    for (const char* id : {"5136", "5135", "5137"})
        pane.findChild<QLineEdit*>(id)->setText("0");
    // Setting a combo index from code does not send activated, the signal of a user's choice, so
    // the handler is called directly.
    pane.OnStoreModeChanged(pmview::kCount);
    mode->setCurrentIndex(pmview::kCount);
    pane.OnConfirm();
    EXPECT_TRUE(messages.texts.empty()) << "a zero store time is no matter for the record-count mode";
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(CIni(ini).GetInt("SAVE_CFG", "StoreMode", -1), pmview::kCount);

    shown = -1;
    pane.OnStoreModeChanged(pmview::kTimed);
    pane.OnConfirm();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "设置提示|无效设置,存储时间应不少于1s!");
    EXPECT_EQ(shown, -1);
    // Settings are checked before they are written, so a refused confirm leaves the file with the
    // last valid mode.
    EXPECT_EQ(CIni(ini).GetInt("SAVE_CFG", "StoreMode", -1), pmview::kCount) << "nothing saved";

    // A minute field of 75 is refused by its own range message, although the total time would no
    // longer be zero.
    pane.findChild<QLineEdit*>("5135")->setText("75");
    pane.OnConfirm();
    EXPECT_EQ(messages.texts.back(), "设置提示|无效设置,请正确设置分值(0 ~ 59)!");
    EXPECT_EQ(shown, -1);
}

TEST(SettingsPane, OrderCombosFollowEachOther)
{
    QWidget parent;
    pmview::SaveCfgDlg pane(&parent, 3);
    auto* begin = pane.findChild<QComboBox*>("1038");
    auto* end = pane.findChild<QComboBox*>("1039");
    begin->setCurrentIndex(9);
    // The signal is sent by hand because setCurrentIndex alone does not emit it. Index 9 is order
    // 10, so the end combo shrinks to orders 10 to 50, which is 41 entries.
    emit begin->activated(9);
    EXPECT_EQ(end->count(), 41);
    EXPECT_EQ(end->itemText(0), "10");
    // Index 10 of a list that now begins at 10 is order 20; the begin combo is then limited to
    // orders 1 to 20. An index must be read against the current list, not as a fixed order.
    end->setCurrentIndex(10);
    emit end->activated(10);
    EXPECT_EQ(pane.Settings().harmOrderEnd, 20);
    EXPECT_EQ(begin->count(), 20);
}

TEST(TriggerDialog, LimitsAndRemoval)
{
    Messages messages;
    // The dialog loads its lists from this file, and the count of 30 below needs an empty start.
    fs::remove(pmview::SettingsFilePath(2));
    QWidget parent;
    pmview::CTrigerSetDlg dialog(&parent, 2);
    const auto& e = dialog.EditorOf(0);
    ASSERT_EQ(e.channel->count(), 2);
    e.channel->setCurrentIndex(1);
    e.value->setText("1-2");
    EXPECT_FALSE(dialog.Add(0)) << "not a number";
    EXPECT_EQ(messages.texts.back(), "设置提示|含无效符号,请正确设置开始存储触发值(仅数字或可为小数)!");
    e.value->setText("-2.5");
    // The same condition is accepted repeatedly: the list limits its length and does not look for
    // duplicates.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(dialog.Add(0));
    EXPECT_FALSE(dialog.Add(0));
    EXPECT_EQ(messages.texts.back(), "添加提示|开始触发条件列表已达到上限30条!");
    EXPECT_EQ(dialog.StartList()[0].channel, 3) << "model 2's second channel is channel 3";
    dialog.Remove(0);
    EXPECT_EQ(messages.texts.back(), "删除提示|未勾选开始触发条件列表中的触发项!");
    e.rows->topLevelItem(3)->setCheckState(0, Qt::Checked);
    dialog.Remove(0);
    EXPECT_EQ(dialog.StartList().size(), 29u);
    dialog.OnFinish();
    // A second dialog reads from the file, so this checks what OnFinish saved and not what the
    // first one held in memory.
    pmview::CTrigerSetDlg again(&parent, 2);
    EXPECT_EQ(again.StartList().size(), 29u);
    EXPECT_DOUBLE_EQ(again.StartList()[0].value, -2.5);
}

TEST(TriggerDialog, EditorValuesComeBackAsTheyWereSaved)
{
    // The editors' values are kept with five decimals; shown again they must read back as the same number
    // and pass the dialog's own number check, however small or large.
    Messages messages;
    QWidget parent;
    // In the default number format 0.00005 would read 5e-05 and 1234567.25 would become
    // 1.23457e+06; IsNumberText refuses exponents and the second also loses digits.
    for (const double value : {0.00005, 1234567.25, -98765.4321, 0.0}) {
        SCOPED_TRACE(value);
        {
            pmview::CTrigerSetDlg dialog(&parent, 3);
            dialog.EditorOf(0).value->setText(QString::number(value, 'f', 5));
            dialog.EditorOf(1).value->setText(QString::number(value, 'f', 5));
            dialog.OnFinish();
        }
        pmview::CTrigerSetDlg again(&parent, 3);
        for (int l = 0; l < 2; ++l) {
            const QString text = again.EditorOf(l).value->text();
            EXPECT_TRUE(pmview::IsNumberText(text.toStdString())) << text.toStdString();
            EXPECT_DOUBLE_EQ(text.toDouble(), value) << text.toStdString();
        }
        // The text goes back into Add untouched, as when a user reopens the dialog and presses
        // add.
        const size_t shown = messages.texts.size();
        ASSERT_TRUE(again.Add(0));
        EXPECT_EQ(messages.texts.size(), shown) << "no message for a value the dialog saved itself";
        EXPECT_DOUBLE_EQ(again.StartList().back().value, value);
    }
}

TEST(View, WindowsDeletedBeforeTheViewTakeNoMoreReadings)
{
    Rig rig;
    rig.Command(7002);
    rig.Command(0);
    auto* pm = sdk::QueryAs<IPMView>(rig.analysis, IID_PM_VIEW);
    std::atomic<bool> stop{false};
    std::thread acquisition([&] {
        for (int i = 0; !stop; ++i)
            pm->OnMeasureData(MakeReading(i));
    });
    Settle();
    // Readings keep arriving from the other thread during the deletion. The view outlives its
    // window and must end the run and let go of the window pointer.
    delete rig.analysis->GetHwnd(); // the host's frame took the window with it
    EXPECT_FALSE(rig.view->Running());
    stop = true;
    acquisition.join();
    // Work queued before the deletion is handled only now and must not reach the deleted widgets.
    Settle();
    EXPECT_EQ(rig.analysis->GetHwnd(), nullptr);
    EXPECT_EQ(rig.analysis->CanClose(0, 0), 0);
}

TEST(View, AWriterThreadThatCannotBeMadeIsAStoreFailure)
{
    Rig rig;
    // Throws what std::thread throws when the system has no thread to give, so the failure takes
    // the path of a real one.
    rig.view->Store()->SetThreadStarter([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    rig.Command(7002);
    auto* pm = sdk::QueryAs<IPMView>(rig.analysis, IID_PM_VIEW);
    // Exactly one full batch is pushed, which is what makes the store manager ask for its writer.
    // The whole batch is then counted as dropped.
    const int batch = rig.view->SettingsPane()->Settings().singleStoreCounts;
    std::thread acquisition([&] {
        for (int i = 0; i < batch; ++i)
            pm->OnMeasureData(MakeReading(i));
    });
    acquisition.join();
    Settle();
    EXPECT_TRUE(rig.view->Running()) << "the next batch tries again";
    EXPECT_EQ(rig.Label("6002"), "存储失败");
    EXPECT_EQ(rig.Label("problem"), "无法启动存储写入线程: Resource temporarily unavailable");
    EXPECT_EQ(rig.Label("dropped"), QStringLiteral("丢弃的读数: %1").arg(batch));
}

TEST(View, ARecordCountRunEndsAtItsLimit)
{
    Rig rig(L"QW46", pmview::kCount);
    CIni ini(pmview::SettingsFilePath(3));
    rig.view->SettingsPane()->findChild<QLineEdit*>("1044")->setText("3");
    rig.view->SettingsPane()->OnConfirm();
    Settle();
    ASSERT_EQ(rig.view->SettingsPane()->Settings().storeCounts, 3u);
    rig.Command(7002);
    rig.Command(0);
    auto* pm = sdk::QueryAs<IPMView>(rig.analysis, IID_PM_VIEW);
    for (int i = 0; i < 3; ++i) {
        // Each reading is delivered before the next is sent, so the limit is reached at the third
        // and the view stops by itself, without a stop command.
        pm->OnMeasureData(MakeReading(i));
        Settle();
    }
    EXPECT_FALSE(rig.view->Running());
    EXPECT_EQ(rig.Label("6002"), "已完成存储");
    // The reading that reaches the limit is itself stored, so ending at 3 means 3 records on disk.
    EXPECT_EQ(rig.view->Store()->Written(), 3u);
    EXPECT_EQ(ini.GetInt("SAVE_CFG", "StoreCounts", 0), 3);
}
