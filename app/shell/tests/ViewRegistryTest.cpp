/*
 * Tests the view registry with views made by a plugin library, from registration through opening,
 * a refused close, closing and reopening. OpenView takes a tree node and an MDI area, creates the
 * view on the first opening, leaves view and frame on the node and puts the view's window into the
 * frame. Closing the frame takes it off the node but leaves the view there, which is what
 * reopening relies on. Fake nodes play the device tree, and a fake device records what it is
 * handed.
 */
#include "app/shell/ViewRegistry.h"

#include "app/sdk/tests/StubDevice.h"
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "base/ReleasePtr.h"
#include "compat/module/Module.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

using namespace shell;
using namespace compat::winmsg;

namespace {

// A view leaf of the device tree without a device parent.
class FakeNode final : public ITreeNode, public ITreeInfo {
public:
    // The key is what the registry looks the view up by; parent is borrowed and has to outlive
    // this node.
    explicit FakeNode(std::wstring key, ITreeNode* parent = nullptr) : m_key(std::move(key)), m_parent(parent)
    {
    }
    bool QueryInterface(int id, void** out) override
    {
        // Stays null for an unknown id, so the caller's pointer is cleared as well as false
        // returned.
        void* part = nullptr;
        // The cast comes before the conversion to void*: the two bases sit at different addresses
        // in the object, and a void* taken from the wrong one would be misread by the caller.
        if (id == IID_TREE_NODE)
            part = static_cast<ITreeNode*>(this);
        else if (id == IID_TREE_INFO)
            part = static_cast<ITreeInfo*>(this);
        // A null out is allowed and turns the call into a plain question whether the interface
        // exists.
        if (out)
            *out = part;
        return part != nullptr;
    }
    ITreeNode* GetParent() override { return m_parent; }
    std::wstring GetKey() override { return m_key; }
    // The node takes ownership here; a view it held before is released.
    void SetView(IView* view) override { m_view.reset(view); }
    IView* GetView() override { return m_view.get(); }
    void SetToolbar(IToolbar*) override {}
    IToolbar* GetToolbar() override { return nullptr; }
    void SetFrame(ChildFrame* frame) override { m_frame = frame; }
    ChildFrame* GetFrame() override { return m_frame; }
    void SetPane(QWidget*) override {}
    QWidget* GetPane() override { return nullptr; }
    void SetInPane(bool) override {}
    bool IsInPane() override { return false; }
    std::wstring GetTitle() override { return L"title"; }

    Utility::ReleasePtr<IView> m_view;
    // Not owned. The tests read it to see whether the node is open: null before the first opening
    // and again after a close.
    ChildFrame* m_frame = nullptr;

private:
    std::wstring m_key;
    ITreeNode* m_parent;
};

// A device that records what the view registry hands it.
class FakeDevice final : public sdktest::StubDevice {
public:
    std::wstring GetId() override { return L"1"; }
    std::wstring GetName() override { return L"D"; }
    // Pointers are kept in call order and not owned, so a test can compare both the number of
    // calls and the exact objects.
    void AddDisplay(IBase* view) override { displays.push_back(view); }
    void AddAnalysis(IBase* analysis) override { analyses.push_back(analysis); }

    std::vector<IBase*> displays;
    std::vector<IBase*> analyses;
};

// The root of the small tree, with a device behind it. It holds the device by value, so it must be
// declared before the leaves that name it as parent and is then destroyed after them.
class FakeDeviceNode final : public ITreeNode, public IDeviceNode {
public:
    bool QueryInterface(int id, void** out) override
    {
        void* part = nullptr;
        if (id == IID_TREE_NODE)
            part = static_cast<ITreeNode*>(this);
        else if (id == IID_DEVICE_NODE)
            part = static_cast<IDeviceNode*>(this);
        if (out)
            *out = part;
        return part != nullptr;
    }
    ITreeNode* GetParent() override { return nullptr; }
    std::wstring GetKey() override { return L"QW"; }
    IDevice* GetDevice() override { return &device; }
    FakeDevice device;
};

// Loads the plugin for the length of a test. The code of its views lives in the library, so views
// have to be released before this object goes; objects declared after it are destroyed first.
struct FakeViewsModule {
    FakeViewsModule() : handle(compat::LoadModule(Utility::GetProgramFolder() + "/testviews/FakeViews.so")) {}
    ~FakeViewsModule() { compat::FreeModule(handle); }
    // The count belongs to the library, not to this object, so a test compares it with a value
    // taken earlier instead of expecting a fixed number.
    int created() const { return compat::GetModuleFunction<int (*)()>(handle, "FakeViewsCreated")(); }
    void setCanClose(int answer) const
    {
        compat::GetModuleFunction<void (*)(int)>(handle, "FakeViewsSetCanClose")(answer);
    }
    // The pointer last handed to a view as its source, untyped, so it can be compared by address
    // alone.
    void* lastSource() const
    {
        return compat::GetModuleFunction<void* (*)()>(handle, "FakeViewsLastSource")();
    }
    ViewRegistry::CreateFunction create(const wchar_t* view = L"A") const
    {
        // Zeroed first, so create is null if the library does not fill it in for this view name.
        ViewPluginDesc desc{};
        compat::GetModuleFunction<GetViewInterfaceFunction>(handle, "GetInterface")(view, &desc);
        return desc.create;
    }
    compat::ModuleHandle handle;
};

// A creator that gives no view: had the second registration replaced the first, CreateView would
// return null and the test would fail.
IView* Other()
{
    return nullptr;
}

} // namespace

// Two registrations under one key differ in icon and creator, so each lookup shows which of them
// was kept.
TEST(ViewRegistry, FirstRegistrationWinsAndUnknownKeysGiveNothing)
{
    ViewRegistry registry;
    QIcon first, second;
    FakeViewsModule fake;
    registry.Register(L"QWG-T", fake.create(), &first, 1);
    registry.Register(L"QWG-T", Other, &second, 2);
    EXPECT_EQ(registry.GetIcon(L"QWG-T"), &first);
    // Holds the created view so that it is released before the library is unloaded.
    Utility::ReleasePtr<IView> view(registry.CreateView(L"QWG-T"));
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(registry.CreateView(L"nothing"), nullptr);
    EXPECT_EQ(registry.GetIcon(L"nothing"), nullptr);
    EXPECT_FALSE(registry.IsRegistered(L"qwg-t")); // keys compare with case
}

// Follows one node through a refused close, an accepted close and a second opening. The view
// pointer and the creation count together show that the same view comes back.
TEST(ViewRegistry, ReopeningShowsTheSameViewAndARefusingViewKeepsItsFrame)
{
    FakeViewsModule fake;
    ViewRegistry registry;
    registry.Register(L"QWG-T", fake.create(), nullptr, 1);
    std::vector<WPARAM> closed;
    // Stands in for the main frame and notes the node of each close message; a refused close must
    // leave the list empty.
    QtWindow main([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_NODE_CLOSED)
            closed.push_back(wParam);
        return 0;
    });
    // Set before anything is opened, because the close message goes to the window registered here.
    SetMainWindow(main.hwnd());
    QMdiArea mdi;
    FakeNode node(L"QWG-T");

    int before = fake.created();
    registry.OpenView(&node, &mdi);
    ASSERT_NE(node.m_frame, nullptr);
    IView* view = node.GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(node.m_frame->windowTitle(), QStringLiteral("QWG-T")); // no device parent: the key
    EXPECT_EQ(node.m_frame->widget(), view->GetHwnd());

    // The view now answers the frame's question with cancel, so close() returns false and the
    // frame stays on the node.
    fake.setCanClose(IDCANCEL);
    EXPECT_FALSE(node.m_frame->close());
    EXPECT_EQ(node.m_frame->widget(), view->GetHwnd()); // nothing hidden
    EXPECT_TRUE(closed.empty());

    fake.setCanClose(IDOK);
    // Kept apart because closing sets node.m_frame to null while the call is still running.
    ChildFrame* first = node.m_frame;
    EXPECT_TRUE(first->close());
    EXPECT_EQ(node.m_frame, nullptr);
    // The message carries the ITreeNode address, hence the cast: the node's own address as another
    // type need not be the same number.
    EXPECT_EQ(closed, std::vector<WPARAM>{reinterpret_cast<WPARAM>(static_cast<ITreeNode*>(&node))});
    // No event loop runs here, so the frame's deferred deletion has to be carried out by hand. A
    // Qt parent deletes its children, so a view window still inside the frame would go with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->GetHwnd()->parent(), nullptr); // the view survived its frame

    registry.OpenView(&node, &mdi);
    ASSERT_NE(node.m_frame, nullptr);
    EXPECT_EQ(node.GetView(), view);
    EXPECT_EQ(node.m_frame->widget(), view->GetHwnd());
    EXPECT_EQ(fake.created(), before + 1); // created once

    // A node whose key nobody registered opens nothing; an empty child closes without a word.
    FakeNode unknown(L"QWG-none");
    registry.OpenView(&unknown, &mdi);
    EXPECT_EQ(unknown.m_frame, nullptr);
    registry.OpenView(nullptr, &mdi);
    // A frame without a node has no view to ask and nothing to report: closed still holds the one
    // entry from before.
    auto* empty = new ChildFrame();
    mdi.addSubWindow(empty);
    EXPECT_TRUE(empty->close());
    EXPECT_EQ(closed.size(), 1u);

    // Close and delete the frame while the main window and the MDI area still exist.
    node.m_frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The main window is a local object, so its handle must not stay registered after the test.
    SetMainWindow(nullptr);
}

// Opens two views below one device, one with an analysis part and one without, to tell apart what
// the registry does for each.
TEST(ViewRegistry, ViewUnderADeviceIsWiredToItAndTitledByIt)
{
    FakeViewsModule fake;
    ViewRegistry registry;
    registry.Register(L"QWG-plain", fake.create(), nullptr, 1);
    // The name passed to create() selects the library's other view, the one that is an analysis.
    registry.Register(L"QWG-analysis", fake.create(L"analysis"), nullptr, 1);
    QMdiArea mdi;
    FakeDeviceNode deviceNode;
    FakeNode plain(L"QWG-plain", &deviceNode);
    FakeNode analysis(L"QWG-analysis", &deviceNode);

    registry.OpenView(&plain, &mdi);
    ASSERT_NE(plain.m_frame, nullptr);
    EXPECT_EQ(plain.m_frame->windowTitle(), QStringLiteral("D title")); // device name, space, node title
    // A view without IAnalysis is still added as a display; it just gets no source.
    EXPECT_EQ(deviceNode.device.displays, std::vector<IBase*>{plain.GetView()});
    EXPECT_TRUE(deviceNode.device.analyses.empty());

    registry.OpenView(&analysis, &mdi);
    // Both views count as displays, but just the second is in analyses: the lists end with two
    // entries and one.
    ASSERT_EQ(deviceNode.device.displays.size(), 2u);
    EXPECT_EQ(deviceNode.device.analyses, std::vector<IBase*>{analysis.GetView()});
    // The source arrives as a void*, so it is compared with the device's IDevice address, not the
    // address of the whole object.
    EXPECT_EQ(fake.lastSource(), static_cast<IDevice*>(&deviceNode.device));

    // Both frames go before the nodes, the area and the library they depend on.
    plain.m_frame->close();
    analysis.m_frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
