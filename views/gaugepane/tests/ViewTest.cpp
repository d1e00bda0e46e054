// The view offscreen over a power-meter double: the frame hand-over, the data checks and the listeners.
#include "views/gaugepane/GaugepaneView.h"
#include "views/gaugepane/MeasurePanel.h"

#include "app/scpi/PmMeasureData.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "app/sdk/tests/StubDevice.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <dlfcn.h>

#include <map>

using namespace gaugepane;

namespace {

// Registered during static initialisation, so it is set up before the first test runs; googletest
// takes ownership, which is why nothing here deletes it.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("GaugepaneViewTests"));

// Accepts every link and view call, so the view can start a run without hardware. The listeners it
// stores let a test raise device events by hand and count what the view leaves behind.
class FakeMeter final : public sdktest::StubDevice {
public:
    std::wstring GetModel() override { return L"QW46"; }
    std::wstring GetName() override { return L"QW46:10.0.0.1"; }
    bool Connect(const std::wstring&) override { return true; }
    bool StartView(const std::wstring&, int, bool) override { return true; }
    bool StopView(const std::wstring&, int) override { return true; }
    bool Disconnect(const std::wstring&) override { return true; }
    bool IsConnected() override { return true; }
    std::string Subscribe(DevEvent, std::function<void(void*)> listener) override
    {
        // The counter only grows, so an id is not handed out again after its listener is removed;
        // the first is "sub1".
        const std::string id = "sub" + std::to_string(++next);
        listeners[id] = std::move(listener);
        return id;
    }
    // Returns 0 when a listener was removed and 1 for an unknown id.
    int Unsubscribe(const std::string& id) override { return listeners.erase(id) ? 0 : 1; }
    void FireAll()
    {
        // Subscribe drops the event kind, so every listener runs, with a null payload. None may
        // unsubscribe from inside its own call: erasing the visited entry would invalidate the
        // loop's iterator.
        for (auto& [id, l] : listeners)
            l(nullptr);
    }
    int next = 0;
    std::map<std::string, std::function<void(void*)>> listeners;
};

// The peak follows the voltage: 230 gives 324.3, and an invalid voltage carries over into the peak
// as well.
Utility::SmartPtr<qw40::MeasureData> Reading(double u)
{
    Utility::SmartPtr<qw40::MeasureData> data(new qw40::MeasureData(3));
    auto& n = data->normal[0];
    n[qw40::kU] = u;
    n[qw40::kFu] = 50;
    n[qw40::kUPPeak] = 1.41 * u;
    n[qw40::kP] = 0.8;
    data->harmonics[0].thdU = 0.8;
    return data;
}

// The destructor body releases the view before any member goes, so the device, the parent widget
// and the message-box recorder are all still alive while the view shuts down.
struct Rig {
    Rig()
    {
        view = static_cast<CQwGaugepane*>(static_cast<IAnalysis*>(new CQwGaugepane(0)));
        view->Create(&parent);
        view->SetSource(&device);
        view->ShowPane(2);
        // Starts the run, so every test begins with one in progress. The source has to be set
        // first, as the run reads from it.
        view->OnCommand(6002, nullptr, nullptr);
    }
    ~Rig()
    {
        // Null when a test has already released the view itself.
        if (view)
            view->Release();
    }
    void Deliver(const Utility::SmartPtr<qw40::MeasureData>& data)
    {
        view->OnMeasureData(data);
        // The hand-over to the panel finishes in the event loop; without this the reading would
        // still be on its way when the test looks at the panel.
        QApplication::processEvents();
    }
    std::wstring Elapsed() { return view->Panel()->Logic().stabilityElapsedText(); }

    compat::winmsg::HeadlessUser user;
    QWidget parent;
    FakeMeter device;
    CQwGaugepane* view = nullptr;
};

} // namespace

TEST(GaugepaneView, AFrameThatCannotBeTakenReleasesTheHandOver)
{
    Rig rig;
    ASSERT_TRUE(rig.view->Running());
    rig.Deliver(Reading(230)); // the stability test's first frame is skipped
    EXPECT_EQ(rig.Elapsed(), L"00:00:00");
    // Were the hand-over still held after this, the next reading would be turned away and the
    // elapsed time would stay at 00:00:00.
    rig.Deliver({}); // no record: dropped
    rig.Deliver(Reading(230));
    EXPECT_EQ(rig.Elapsed(), L"00:00:01");
    rig.Deliver(Reading(230));
    EXPECT_EQ(rig.Elapsed(), L"00:00:02");
}

TEST(GaugepaneView, AnInvalidReadingStopsTheTestWithTheItemsWarning)
{
    Rig rig;
    rig.Deliver(Reading(230));
    rig.Deliver(Reading(9.9e37));
    EXPECT_FALSE(rig.view->Running());
    const auto q = rig.user.Questions();
    // Stops the test here on a mismatch, since the lines below index the first question.
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].caption, L"异常提示");
    EXPECT_EQ(q[0].text, L"QW46:10.0.0.1: [IEC62301待机功耗测试] 终端设备测量数据“电压有效值(U)”异常;\n"
                         L"测试已停止,请先确认已正确接入被测设备且网络正常!");
    EXPECT_EQ(rig.view->Panel()->Logic().status(), L"已停止电源稳定性测试");
}

TEST(GaugepaneView, ALostLinkStopsTheTestAndTheListenersGoWithTheView)
{
    Rig rig;
    EXPECT_EQ(rig.device.listeners.size(), 4u);
    rig.device.FireAll(); // connected, disconnected, reading stopped, closed
    QApplication::processEvents();
    EXPECT_FALSE(rig.view->Running());
    // Several of the events fired above mean a lost link, yet the user is to be warned once only.
    ASSERT_EQ(rig.user.Questions().size(), 1u);
    EXPECT_EQ(rig.user.Questions()[0].text, L"QW46:10.0.0.1: [IEC62301待机功耗测试] 终端设备测量数据异常;\n"
                                            L"测试已停止,请确认网络是否正常!");
    // Released by hand while the device still exists, so its listener map can be checked; clearing
    // the pointer keeps the destructor from releasing twice.
    rig.view->Release();
    rig.view = nullptr;
    EXPECT_TRUE(rig.device.listeners.empty());
}

// Readings faster than the window: of those that arrived together one reaches the panel, the others came
// while it was on its way; the run keeps none it handed over, however long the test.
TEST(GaugepaneView, OneReadingAtATimeReachesThePanelAndNoneIsKept)
{
    Rig rig;
    rig.Deliver(Reading(230)); // skipped
    // No events are processed between these calls, so the first reading is still pending when the
    // other four arrive, and the clock gains one second, not five.
    for (int i = 0; i < 5; ++i)
        rig.view->OnMeasureData(Reading(230));
    QApplication::processEvents();
    EXPECT_EQ(rig.Elapsed(), L"00:00:01");
    for (int i = 0; i < 200; ++i) {
        rig.Deliver(Reading(230));
        ASSERT_EQ(rig.view->Run().capture().ReadingCount(), 0u) << i;
    }
    // One second from the burst plus 200 from the loop makes 201 seconds, or 3:21.
    EXPECT_EQ(rig.Elapsed(), L"00:03:21"); // one second an update, within the default five minutes
}

// 停止 while the stability test runs: the run ends done with the panel's verdicts, and the ribbon offers
// 开始 again.
TEST(GaugepaneView, TheStopEndsTheRunWithThePanelsVerdicts)
{
    Rig rig;
    const auto enabled = [&](int id) {
        shell::CommandUpdate update;
        update.id = id;
        rig.view->OnUpdate(&update, nullptr);
        return update.enabled;
    };
    // The first reading is skipped, so two of the three count.
    for (int i = 0; i < 3; ++i)
        rig.Deliver(Reading(230));
    ASSERT_TRUE(enabled(6003));
    EXPECT_FALSE(enabled(6002));
    rig.view->OnCommand(6003, nullptr, nullptr);
    EXPECT_EQ(rig.view->Run().State(), testkit::TestState::done);
    EXPECT_FALSE(rig.view->Running());
    EXPECT_TRUE(enabled(6002));
    EXPECT_FALSE(enabled(6003));
    // Gives null if the run produced another kind of result, which the next line catches.
    const auto* result = dynamic_cast<const StandbyResult*>(rig.view->Run().Result().get());
    ASSERT_NE(result, nullptr);
    const StabilityRecord& shown = rig.view->Panel()->Logic().stability;
    ASSERT_EQ(result->verdicts.size(), 5u);
    EXPECT_EQ(result->verdicts[0].text, shown.voltageVerdict);
    EXPECT_EQ(result->verdicts[3].text, shown.thdVerdict);
    EXPECT_EQ(result->stability.voltage, 230);
    // A stop the user asked for raises no warning, unlike an invalid reading or a lost link.
    EXPECT_TRUE(rig.user.Questions().empty());
}

TEST(GaugepaneView, TheExportNamesEitherViewAndLeavesAnotherAlone)
{
    const std::string path = Utility::JoinPath(Utility::GetProgramFolder(), "Gaugepane.so");
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_NODELETE
    // keeps the library mapped after dlclose, so pointers into it stay valid.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto* get = reinterpret_cast<GetViewInterfaceFunction>(::dlsym(module, "GetInterface"));
    ASSERT_NE(get, nullptr);
    // Without a descriptor to fill, even a known view name returns 0.
    EXPECT_EQ(get(L"待机功耗测试视图", nullptr), 0);
    struct Case {
        const wchar_t* view;
        const wchar_t* name;
    };
    // A null name marks the view the module does not know.
    for (const Case c : {Case{L"待机功耗测试视图", L"IEC62301待机功耗测量"},
                         Case{L"电器能效视图", L"电器能效测量"}, Case{L"其他视图", nullptr}}) {
        // Zeroed on each pass, so nothing from the previous view can pass for this one's answer.
        ViewPluginDesc desc{};
        // The unknown view returns 1 too, so a caller has to look at the name or the create
        // function to tell whether it was recognised.
        EXPECT_EQ(get(c.view, &desc), 1);
        EXPECT_EQ(desc.kind, 3);
        EXPECT_NE(desc.toolbar, nullptr);
        if (!c.name) {
            EXPECT_EQ(desc.name, nullptr);
            EXPECT_EQ(desc.create, nullptr);
            continue;
        }
        EXPECT_EQ(std::wstring(desc.name), c.name);
        ASSERT_NE(desc.create, nullptr);
        IView* view = desc.create();
        ASSERT_NE(view, nullptr);
        // The view is released without ever having had a window created, and before the module is
        // closed.
        view->Release();
    }
    ::dlclose(module);
}
