// The view offscreen over a power-meter double: the frame hand-over, the data checks and the listeners.
#include "views/gaugepane/GaugepaneView.h"
#include "views/gaugepane/MeasurePanel.h"

#include "app/scpi/PmMeasureData.h"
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

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("GaugepaneViewTests"));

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
        const std::string id = "sub" + std::to_string(++next);
        listeners[id] = std::move(listener);
        return id;
    }
    int Unsubscribe(const std::string& id) override { return listeners.erase(id) ? 0 : 1; }
    void FireAll()
    {
        for (auto& [id, l] : listeners)
            l(nullptr);
    }
    int next = 0;
    std::map<std::string, std::function<void(void*)>> listeners;
};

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

struct Rig {
    Rig()
    {
        view = static_cast<CQwGaugepane*>(static_cast<IAnalysis*>(new CQwGaugepane(0)));
        view->Create(&parent);
        view->SetSource(&device);
        view->ShowPane(2);
        view->OnCommand(6002, nullptr, nullptr);
    }
    ~Rig()
    {
        if (view)
            view->Release();
    }
    void Deliver(const Utility::SmartPtr<qw40::MeasureData>& data)
    {
        view->OnMeasureData(data);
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
    ASSERT_EQ(rig.user.Questions().size(), 1u);
    EXPECT_EQ(rig.user.Questions()[0].text, L"QW46:10.0.0.1: [IEC62301待机功耗测试] 终端设备测量数据异常;\n"
                                            L"测试已停止,请确认网络是否正常!");
    rig.view->Release();
    rig.view = nullptr;
    EXPECT_TRUE(rig.device.listeners.empty());
}

TEST(GaugepaneView, TheExportNamesEitherViewAndLeavesAnotherAlone)
{
    const std::string path = Utility::JoinPath(Utility::GetProgramFolder(), "Gaugepane.so");
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto* get = reinterpret_cast<GetViewInterfaceFunction>(::dlsym(module, "GetInterface"));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get(L"待机功耗测试视图", nullptr), 0);
    struct Case {
        const wchar_t* view;
        const wchar_t* name;
    };
    for (const Case c : {Case{L"待机功耗测试视图", L"IEC62301待机功耗测量"},
                         Case{L"电器能效视图", L"电器能效测量"}, Case{L"其他视图", nullptr}}) {
        ViewPluginDesc desc{};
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
        view->Release();
    }
    ::dlclose(module);
}
