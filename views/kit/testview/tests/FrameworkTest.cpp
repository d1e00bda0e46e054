// The test-view base offscreen: the status it publishes, the stop question, the device binding and its
// subscriptions, the worker's start and join, and the debug trace.

#include "app/sdk/tests/StubDevice.h"
#include "base/MemBuffer.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "data/tests/FakeQwInfo.h"
#include "tests/support/OffscreenQt.h"
#include "views/kit/testview/DebugTrace.h"
#include "views/kit/testview/TestViewBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using compat::winmsg::HeadlessUser;

// Registered during static initialisation, before the tests run. The test framework takes
// ownership of the environment, so nothing here deletes it.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("LvrtFrameworkTests"));

// The smallest concrete view: its hooks return fixed values or record their calls, so the tests
// see what the base class does by itself.
class View : public CTestViewBase {
public:
    int UpdateCommandState(shell::CommandUpdate*, IToolbarCallback*) override { return 7; }
    void Start() override {}
    int OnData(int, int) override { return 0; }
    int QueryClose() override { return 1; }
    void StopTest() override { ++stops; }
    void OnDeviceChanged() override { ++changes; }
    void OnDeviceEvent(int event) override { events.push_back(event); }
    int TestThreadMain() override
    {
        // Spins until the cancel flag is set, so a started worker is certain to be still running
        // when the next call is made.
        while (!testCancelled())
            std::this_thread::yield();
        return 0;
    }
    // Sets the status without a worker, which lets the stop question be tested on its own.
    void SetStatus(int status) { m_testStatus = status; }
    int stops = 0;
    int changes = 0;
    std::vector<int> events;
};

class Listener : public IUpdateTestStatus {
public:
    // Copies the status, so the checks do not depend on how long the pointer stays valid.
    void UpdateTestStatus(const TestStatusInfo* s) override { seen.push_back(*s); }
    std::vector<TestStatusInfo> seen;
};

// A device of a model that answers its element count (GetInfoData type 0) with `result`, and keeps the
// listeners it was given by subscription id.
class Device : public sdktest::StubDevice {
public:
    Device(std::wstring model, int result, int count)
        : m_model(std::move(model)), m_result(result), m_count(count)
    {
    }
    std::wstring GetModel() override { return m_model; }
    int GetInfoData(int type, Utility::MemBuffer** buffer, int) override
    {
        // The count is written even when the result reports a failure. A view that ignored the
        // result would therefore take 4 in the failing case and be caught.
        if (type == 0 && buffer && *buffer)
            (*buffer)->CopyData(&m_count, 4);
        return m_result;
    }
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override
    {
        const std::string id = std::to_string(++m_next);
        listeners[id] = {event, std::move(listener)};
        return id;
    }
    int Unsubscribe(const std::string& id) override { return listeners.erase(id) ? 0 : 1; }
    void Raise(DevEvent event)
    {
        // Walks the map while calling out, so a listener must not unsubscribe itself from inside
        // its call.
        for (auto& [id, l] : listeners)
            if (l.first == event)
                l.second(nullptr);
    }
    std::map<std::string, std::pair<DevEvent, std::function<void(void*)>>> listeners;

private:
    std::wstring m_model;
    int m_result;
    std::int32_t m_count;
    int m_next = 0;
};

TEST(TestViewBase, PublishesTheStatusOfTheDeviceInformationToEachListenerOnce)
{
    View view;
    Listener a, b;
    view.AddObserver(&a);
    // Added a second time on purpose: the listener must still receive one status per publication.
    view.AddObserver(&a);
    view.AddObserver(&b);
    EXPECT_EQ(view.SetDeviceInfo(nullptr), 0);
    EXPECT_TRUE(a.seen.empty());
    data::test::FakeQwInfo info(7);
    // Writes 2 at offset 28 of the general block, the value expected back as groupCount.
    data::test::FakeQwInfo::Put<std::uint32_t>(info.general, 28, 2);
    view.SetStatus(1); // even while a test runs
    EXPECT_EQ(view.SetDeviceInfo(&info), 0);
    ASSERT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(a.seen[0].status, 0);
    EXPECT_EQ(a.seen[0].elementCount, 7);
    EXPECT_EQ(a.seen[0].groupCount, 2);
    EXPECT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(view.testStatus(), 0);
}

TEST(TestViewBase, AsksBeforeStoppingARunningTest)
{
    HeadlessUser user;
    View view;
    EXPECT_EQ(view.QueryStop(), 1); // nothing runs: no question
    EXPECT_TRUE(user.Questions().empty());
    view.SetStatus(1);
    // The answer has to be in place before QueryStop asks. Cancel leaves the status at 1, so the
    // next call asks again.
    user.Answer(compat::winmsg::IDCANCEL);
    EXPECT_EQ(view.QueryStop(), 0);
    EXPECT_EQ(view.stops, 0);
    user.Answer(compat::winmsg::IDOK);
    EXPECT_EQ(view.QueryStop(), 1);
    EXPECT_EQ(view.stops, 1);
    // Two questions for three calls, since the first call found no running test.
    ASSERT_EQ(user.Questions().size(), 2u);
    EXPECT_EQ(user.Questions()[0].text, L"测试正在进行中,测试将停止，是否继续？");
    EXPECT_EQ(user.Questions()[0].caption, L"提示");
}

TEST(TestViewBase, BindsTheDeviceWithOneSubscriptionPerEvent)
{
    struct Case {
        const wchar_t* model;
        int result;
        int count;
        int elements;
    };
    // The device's own count of 4 is taken in the first case, where the model is QW750 and the
    // result is 0. The other two cases end at 6.
    const Case cases[] = {
        {L"QW750", 0, 4, 4},
        {L"QW780", 10, 4, 6}, // the information could not be read
        {L"QW760", 0, 4, 6},  // another model
    };
    for (const Case& c : cases) {
        Device device(c.model, c.result, c.count); // outlives the view, which unsubscribes when it goes
        View view;
        view.SetDevice(nullptr);
        EXPECT_EQ(view.changes, 0);
        view.SetDevice(&device);
        // Binding the same device again notifies the view a second time, yet the device must still
        // hold two listeners and not four.
        view.SetDevice(&device);
        EXPECT_EQ(view.elementCount(), c.elements);
        EXPECT_EQ(view.changes, 2);
        ASSERT_EQ(device.listeners.size(), 2u);
        device.Raise(DevEvent::Disconnected);
        device.Raise(DevEvent::ReadingStopped);
        // The numbers the hook receives for the two events, in the order they were raised.
        EXPECT_EQ(view.events, (std::vector<int>{8, 10}));
    }
}

TEST(TestViewBase, TheWorkerEndsByItsFlagAndIsJoined)
{
    View view;
    EXPECT_TRUE(view.KillTestThread()); // no worker
    ASSERT_TRUE(view.StartTestThread());
    // Refused because the first worker is still spinning on its flag.
    EXPECT_FALSE(view.StartTestThread()); // one at a time
    EXPECT_TRUE(view.KillTestThread());
    // A joined worker leaves the view ready for another start, so the cancel flag must not stay in
    // force.
    EXPECT_TRUE(view.StartTestThread());
    // The destructor asks the last one to end and joins it.
}

TEST(TestViewBase, ToolbarUpdatesGoThroughTheViewsHooks)
{
    QWidget parent;
    parent.resize(300, 200);
    auto* view = new View; // the parent's child once created
    shell::CommandUpdate update;
    // Called before Create, so the hook has to work without a window.
    EXPECT_EQ(view->OnUpdateToolbar(&update, nullptr), 7);
    EXPECT_EQ(view->Create(&parent), view);
    EXPECT_EQ(view->geometry(), parent.rect());
    EXPECT_NE(view->GetHwnd(), nullptr);
    // The trace returns 1 for a format with arguments and, below, for a null format as well.
    EXPECT_EQ(DebugTrace(L"TimeGetRow:%d TimeGetfloat:%dTimepushback:%d", 1, 2, 3), 1);
    EXPECT_EQ(DebugTrace(nullptr), 1);
}

} // namespace
