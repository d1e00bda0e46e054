/*
 * Loads two plug-in libraries and drives them through their exported GetInterface as a host would,
 * then checks a property panel defined here through its interface. The view test goes from
 * descriptor to object to the object's other parts. The tool test calls Init before asking for the
 * tool's details, because the tool answers with its Init count. In both, the library is declared
 * first and so is unloaded last, after the objects whose code it holds.
 */
#include "app/sdk/IDisplay.h"
#include "base/ReleasePtr.h"
#include "app/shell/sdk/ITools.h"
#include "app/shell/sdk/ITraitbox.h"
#include "app/shell/sdk/IView.h"

#include "compat/module/DllLoader.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstring>

namespace {

// Registered during static initialisation, so it is set up before the first test runs; googletest
// takes ownership of the object.
const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ShellSdkTests"));

} // namespace

TEST(ViewPlugin, HostReachesTheViewOnlyThroughItsDescriptorAndInterfaceIds)
{
    dll_loader library("testplugins/DummyViewPlugin.so");
    ASSERT_TRUE(library) << library.error();
    auto getInterface = library.function<GetViewInterfaceFunction>(kViewPluginExport);
    ASSERT_NE(getInterface, nullptr);

    EXPECT_EQ(getInterface(L"趋势", nullptr), 0);
    ViewPluginDesc desc;
    std::memset(&desc, 0, sizeof desc); // the host zeroes the descriptor
    ASSERT_EQ(getInterface(L"其他", &desc), 1);
    EXPECT_EQ(desc.create, nullptr); // a view the library does not offer: nothing to register
    // Cleared again so that nothing from the first answer can pass for part of the second.
    std::memset(&desc, 0, sizeof desc);
    ASSERT_EQ(getInterface(L"趋势", &desc), 1);
    ASSERT_NE(desc.create, nullptr);
    EXPECT_NE(desc.icon, nullptr);
    EXPECT_EQ(desc.hook, nullptr);
    EXPECT_EQ(desc.kind, 1);
    ToolbarInfo toolbar{};
    ASSERT_NE(desc.toolbar, nullptr);
    EXPECT_EQ(desc.toolbar(&toolbar), 1);
    EXPECT_STREQ(toolbar.ribbon, L"<Ribbon/>");

    // IView has a protected destructor, so the holder must end the view through Release and not
    // delete.
    Utility::ReleasePtr<IView> view(desc.create());
    ASSERT_TRUE(view);
    // Declared after view and so destroyed before it: the frame deletes its child label while the
    // view still exists, and Release follows.
    QWidget frame;
    QWidget* window = view->Create(&frame);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parent(), &frame);
    EXPECT_EQ(view->GetHwnd(), window);

    EXPECT_EQ(sdk::QueryAs<IView>(view.get(), IID_VIEW), view.get());
    auto* analysis = sdk::QueryAs<IAnalysis>(view.get(), IID_ANALYSIS);
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(static_cast<IView*>(analysis), view.get()); // IAnalysis extends IView in one vtable
    EXPECT_NE(sdk::QueryAs<IQwDisplay>(view.get(), IID_DISPLAY), nullptr);
    // Starts non-null, so the null found afterwards proves that the failed query wrote it.
    void* none = view.get();
    EXPECT_FALSE(view->QueryInterface(IID_PM_VIEW, &none));
    EXPECT_EQ(none, nullptr);

    auto* bars = sdk::QueryAs<IToolbar>(view.get(), IID_TOOLBAR);
    ASSERT_NE(bars, nullptr);
    bars->OnCommand(101, nullptr, nullptr);
    shell::CommandUpdate update;
    update.id = 101;
    bars->OnUpdate(&update, nullptr);
    EXPECT_TRUE(update.enabled);
    EXPECT_EQ(update.checked, 1);

    EXPECT_EQ(view->CanClose(0, 0), 1);
    // The view only compares the source with null and does not dereference it, which is why a
    // widget's address will do here.
    analysis->SetSource(&frame); // any source: the view now measures and refuses to close
    EXPECT_EQ(view->CanClose(0, 0), 2);
    // The view's window belongs to its Qt parent; the view object goes with Release().
}

TEST(ToolPlugin, ToolDescribesItselfAndIsNeverReleased)
{
    dll_loader library("testplugins/DummyToolPlugin.so");
    ASSERT_TRUE(library) << library.error();
    auto getInterface = library.function<GetToolInterfaceFunction>("GetInterface");
    ASSERT_NE(getInterface, nullptr);
    ITools* tool = getInterface();
    ASSERT_NE(tool, nullptr);
    // Both calls must give the same address, since the tool is one static object.
    EXPECT_EQ(tool, getInterface());
    // Brings the tool's count to 1, which GetToolInfo returns below as its non-zero answer.
    EXPECT_EQ(tool->Init(), 1);
    ToolInfo info;
    EXPECT_NE(tool->GetToolInfo(&info), 0);
    EXPECT_EQ(info.id, 4);
    EXPECT_EQ(info.caption, L"实用工具");
    EXPECT_EQ(info.families, 9);
    EXPECT_EQ(tool->OnNotify(nullptr, nullptr), 0u);
    shell::CommandUpdate update;
    // Starts disabled, against the default, so that true afterwards can only come from the tool.
    update.enabled = false;
    tool->OnUpdateCmdUI(&update);
    EXPECT_TRUE(update.enabled);
    EXPECT_EQ(tool->Exit(), 1);
}

namespace {

// The property panel as its library writes it: the lifecycle slots of IComponent, then its own.
class DummyPanel final : public ITraitbox {
public:
    // Counts a refresh only for message 0 carrying the attached device. The parameter is compared
    // as an address and not dereferenced, so a made-up pointer works in the test.
    int OnMessage(int msg, std::intptr_t param) override
    {
        if (msg == 0 && reinterpret_cast<IDevice*>(param) == m_device)
            ++m_refreshes;
        return 1;
    }
    MessageHook GetMessageHook() override { return nullptr; }
    std::wstring GetVersion() override { return L"1"; }
    int Init() override { return 1; }
    int Exit() override { return 1; }
    void AttachDevice(IDevice* device) override { m_device = device; }
    QWidget* GetWindow() override { return &m_window; }
    // Detaching a device other than the attached one leaves the panel as it is.
    void DetachDevice(IDevice* device) override
    {
        if (device == m_device)
            m_device = nullptr;
    }
    int Refreshes() const { return m_refreshes; }

private:
    QWidget m_window;
    IDevice* m_device = nullptr;
    int m_refreshes = 0;
};

} // namespace

TEST(PropertyPanel, SettingsChangedMessageCarriesTheDevicePointerWhole)
{
    DummyPanel panel;
    // Cut to 32 bits, this address would be 0x12345678 and no longer equal the attached pointer,
    // so the refresh count would stay 0. It is only compared, never read through.
    auto* device = reinterpret_cast<IDevice*>(std::uintptr_t{0x7f0012345678}); // above 32 bits
    panel.AttachDevice(device);
    ITraitbox& asPanel = panel;
    EXPECT_EQ(asPanel.OnMessage(0, reinterpret_cast<std::intptr_t>(device)), 1);
    EXPECT_EQ(panel.Refreshes(), 1);
    asPanel.DetachDevice(device);
    EXPECT_EQ(asPanel.OnMessage(0, reinterpret_cast<std::intptr_t>(device)), 1);
    // Still 1: after the detach the panel holds null, which the device's address does not match.
    EXPECT_EQ(panel.Refreshes(), 1);
    EXPECT_NE(asPanel.GetWindow(), nullptr);
}
