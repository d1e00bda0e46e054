// The view object of the pane-switching views (PaneSwitchView) over a device double: its parts by number,
// the device events it follows and how a lost reading reaches it, and that nothing of the device reaches it
// once it has left the device. Offscreen (the Qt application is HostTest.cpp's).
#include "views/host/PaneSwitchView.h"

#include "app/sdk/tests/StubDevice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

namespace {

// Keeps the listeners it is given and calls them only when a test fires an event, so the test
// decides what the view hears and when. The listener map and the removal count show what a view
// still holds on the device after leaving it.
class EventDevice final : public sdktest::StubDevice {
public:
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override
    {
        const std::string id = "sub" + std::to_string(++next);
        listeners[id] = {event, std::move(listener)};
        return id;
    }
    int Unsubscribe(const std::string& id) override { return listeners.erase(id) ? 0 : 1; }
    void RemoveDisplay(IBase*) override { ++removed; }
    // Calls the matching listeners directly on the caller's thread, with a null argument. A
    // listener must not unsubscribe itself from inside the call: that would erase the map entry
    // the loop stands on.
    void Fire(DevEvent event)
    {
        for (auto& [id, l] : listeners)
            if (l.first == event)
                l.second(nullptr);
    }
    // The order is that of the id strings, which matches the order of subscription only up to
    // nine: "sub10" would sort before "sub2".
    std::vector<DevEvent> Events() const
    {
        std::vector<DevEvent> events;
        for (const auto& [id, l] : listeners)
            events.push_back(l.first);
        return events;
    }

    int next = 0;
    int removed = 0;
    std::map<std::string, std::pair<DevEvent, std::function<void(void*)>>> listeners;
};

// Records each end of the run in the caller's vector, which has to outlive the view. The
// destructor is private, so a test creates the view with new and lets go of it through Release.
class ProbeView final : public views::PaneSwitchView {
public:
    explicit ProbeView(std::vector<bool>& ends)
        : PaneSwitchView(L"探针视图", 0, "skin/misc/none.png"), m_ends(ends)
    {
    }
    int CanClose(int, int) override { return 0; }
    void SetSource(void* source) override
    {
        // The first callback, for the connection, stays empty; only ends are recorded, each with
        // whether the run was on.
        Follow(static_cast<IDevice*>(source),
               {{}, [this](bool wasRunning) { m_ends.push_back(wasRunning); }});
    }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void Hide() override {}
    void OnCommand(int, void*, IToolbarCallback*) override {}
    void OnUpdate(shell::CommandUpdate*, IToolbarCallback*) override {}
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>&) override {}
    void OnSize(int, int) override {}
    void OnWindowGoing() override { ++windowGoing; }

    views::LiveRun& Run() { return m_run; }
    void Leave() { LeaveDevice(); }
    int windowGoing = 0;

private:
    ~ProbeView() override = default;
    bool PictureShown() const override { return true; }
    std::vector<bool>& m_ends;
};

// Several passes, so that an event posted while one pass runs is still handled by a later one.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(PaneSwitchView, EveryPartAnswersTheSameNumbers)
{
    std::vector<bool> ends;
    auto* view = new ProbeView(ends);
    IBase* analysis = static_cast<IAnalysis*>(view);
    // Starts as non-null, so that the null check below proves a refused query clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(analysis->QueryInterface(5, &out));
    EXPECT_EQ(out, nullptr);
    struct Case {
        int id;
        void* part;
    };
    // Six numbers asked through three base pointers: the answer must be the exact address of the
    // wanted interface, whichever part was asked.
    for (const Case c :
         {Case{IID_DISPLAY, static_cast<IQwDisplay*>(view)}, Case{IID_VIEW, static_cast<IAnalysis*>(view)},
          Case{IID_ANALYSIS, static_cast<IAnalysis*>(view)}, Case{IID_TOOLBAR, static_cast<IToolbar*>(view)},
          Case{IID_DEV_CONTROLLER, view}, Case{IID_PM_VIEW, static_cast<IPMView*>(view)}})
        for (IBase* part : {analysis, static_cast<IBase*>(static_cast<IPMView*>(view)),
                            static_cast<IBase*>(static_cast<IToolbar*>(view))}) {
            EXPECT_TRUE(part->QueryInterface(c.id, &out)) << c.id;
            EXPECT_EQ(out, c.part) << c.id;
            // A null out pointer only asks whether the number is known.
            EXPECT_TRUE(part->QueryInterface(c.id, nullptr)) << c.id;
        }
    view->Release();
}

TEST(PaneSwitchView, ALostReadingEndsTheRunOnceAndNothingReachesAViewThatLeft)
{
    std::vector<bool> ends;
    EventDevice device;
    QWidget parent;
    auto* view = new ProbeView(ends);
    QWidget* window = view->Create(&parent);
    EXPECT_EQ(window->objectName(), "0xE900");
    EXPECT_EQ(view->Create(&parent), window);
    view->SetSource(&device);
    // Four subscriptions get the ids sub1 to sub4, so this compares their order too.
    EXPECT_EQ(device.Events(), (std::vector<DevEvent>{DevEvent::Connected, DevEvent::Disconnected,
                                                      DevEvent::ReadingStopped, DevEvent::Closed}));
    device.Fire(DevEvent::Closed);         // heard, changes nothing
    device.Fire(DevEvent::ReadingStopped); // not reading: not the view's end
    Settle();
    EXPECT_TRUE(ends.empty());

    // Marks the run as on without a real start, since the double reads nothing.
    view->Run().SetRunning();
    device.Fire(DevEvent::ReadingStopped);
    device.Fire(DevEvent::Disconnected);
    Settle();
    EXPECT_EQ(ends, std::vector<bool>{true}) << "the link's end that came with it is not told again";
    EXPECT_FALSE(view->Run().IsRunning());

    // Running again, so that leaving has a live run to end.
    view->Run().SetRunning();
    view->Leave();
    EXPECT_TRUE(device.listeners.empty());
    EXPECT_EQ(device.removed, 1);
    EXPECT_FALSE(view->Run().Handle([] {})) << "no update is handled after the view left";
    // The window goes while the view still exists; the view must hear of it once and stay usable
    // until its Release.
    delete window; // the host took the window first
    EXPECT_EQ(view->windowGoing, 1);
    view->Release();
    EXPECT_EQ(device.removed, 1) << "left once";
}
