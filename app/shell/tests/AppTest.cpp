/*
 * Starts App objects against plug-in trees and settings written into the test data folder, then
 * checks what arrives in the view registry, image list, hook list and model registry. A test
 * writes its trees, makes the app, sets factories and the device list where it needs them, and
 * calls Init, which does the loading; Exit empties the library list again. The fixture owns the
 * registries that the app fills, so they outlive an app made in a test body. Posted texts and
 * records reach the window handlers when the Qt event queue is processed.
 */
#include "app/shell/App.h"

#include "app/device/MXRDevice.h"
#include "app/device/PMDevice.h"
#include "app/device/Qw750Device.h"
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceEntry.h"
#include "app/sdk/IDevice.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/ProgramDevices.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/Module.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <typeindex>

using namespace shell;
using namespace compat::winmsg;
namespace fs = std::filesystem;

namespace {

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the environment object, which is why nothing here deletes it.
const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<QtMessageLayer>("ShellTests"));

// The device list's model registry as a test sees it.
class RecordingRegistry final : public IModelRegistry {
public:
    void RegisterModel(const wchar_t* model, DeviceFactory factory) override
    {
        // emplace keeps the first factory if a model is registered twice, so a later duplicate
        // would not show up in the map.
        models.emplace(model, factory);
    }
    std::map<std::wstring, DeviceFactory> models;
};

IDevice* AnalyserFactory()
{
    return nullptr;
}
IDevice* PowerMeterFactory()
{
    return nullptr;
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The parent folders are created first, because ofstream does not create them and would fail
    // without a message.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A fresh application object over the test's data folder, with registries of its own, and a main window
// that collects the status texts.
class AppFixture : public testing::Test {
protected:
    AppFixture()
        : m_dataRoot(Utility::GetDataRoot()),
          m_window([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
              // The posted message carries a heap-allocated string. TakePosted takes it over here,
              // and the text is copied into statusTexts before the temporary owner goes away.
              if (message == WM_STATUS_TEXT)
                  statusTexts.push_back(*TakePosted<std::wstring>(wParam));
              return 0;
          })
    {
        // Trees, App.ini and logs left by an earlier test would change what the next app loads, so
        // both folders are removed before each test.
        fs::remove_all(m_dataRoot / "Config");
        fs::remove_all(m_dataRoot / "TempLog");
        SetMainWindow(m_window.hwnd());
    }
    // Deregisters the window before the members are destroyed, so that no later message is
    // addressed to a dead handle.
    ~AppFixture() override { SetMainWindow(nullptr); }

    // Adds the XML declaration, so a test supplies just the tree element. The file name selects
    // the device family: views from pm_dev_tree.xml are registered under "PMG", those from
    // qw_dev_tree.xml under "QW".
    void WriteTree(const char* file, const std::string& body)
    {
        WriteFile(m_dataRoot / "Config/dev" / file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body);
    }
    std::unique_ptr<App> MakeApp()
    {
        // The stage holds the real property panel; these cases check the program without one.
        return std::make_unique<App>(AppFolders{Utility::GetProgramFolder(), m_dataRoot.string(), ""},
                                     AppRegistries{&views, &images, &hooks});
    }
    static const std::vector<std::wstring>& Asked()
    {
        std::string path = Utility::GetProgramFolder() + "/testviews/FakeViews.so";
        auto module = compat::LoadModule(path);
        auto asked =
            compat::GetModuleFunction<const std::vector<std::wstring>* (*)()>(module, "FakeViewsAsked");
        compat::FreeModule(module);
        return *asked();
    }

    fs::path m_dataRoot;
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    std::vector<std::wstring> statusTexts;
    // Declared last, so it is destroyed first, while statusTexts, which its handler writes to,
    // still exists.
    QtWindow m_window;
};

} // namespace

TEST_F(AppFixture, OneLibraryNamedByThreeLeavesIsLoadedOnceAndAskedPerView)
{
    // The second leaf names the same library with a backslash and a .dll ending. Both spellings
    // have to resolve to the one .so file, or the library count below would be 2.
    WriteTree("qw_dev_tree.xml", R"(<tree>
      <function name="实时" icon="testviews/group.png">
        <view name="数值" module="testviews/FakeViews.so" view="A"/>
        <outer name="外">
          <inner name="内">
            <view name="趋势" module="testviews\FakeViews.dll" view="B"/>
          </inner>
        </outer>
      </function>
      <view name="根" module="testviews/FakeViews.so" view="C"/>
    </tree>)");
    // The library's list of requested views can already hold entries from other tests, so just the
    // part added after this point is compared.
    std::size_t before = Asked().size();
    auto app = MakeApp();
    ASSERT_EQ(app->Init(), 1);

    ASSERT_EQ(app->LoadedLibraries().size(), 1u);
    EXPECT_EQ(app->LoadedLibraries()[0], Utility::GetProgramFolder() + "/testviews/FakeViews.so");
    std::vector<std::wstring> asked(Asked().begin() + static_cast<long>(before), Asked().end());
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"A", L"B", L"C"}));
    // A leaf two groups deep takes the inner group's name; a leaf beside the first group has none.
    EXPECT_TRUE(views.IsRegistered(L"QW实时-数值"));
    EXPECT_TRUE(views.IsRegistered(L"QW内-趋势"));
    EXPECT_TRUE(views.IsRegistered(L"QW根"));
    EXPECT_EQ(views.Count(), 3u);
    // An index of 0 or more means that an image exists for this view; -1 stands for none.
    EXPECT_GE(images.GetImageIndex(L"QW内-趋势"), 0);
    EXPECT_TRUE(app->LoadProblems().empty());
    EXPECT_EQ(app->Exit(), 1);
    EXPECT_TRUE(app->LoadedLibraries().empty());
}

TEST_F(AppFixture, BrokenPluginsAreReportedWithTheirReasonAndSkipped)
{
    // The first six leaves fail to load and give five problems, because the two that name
    // Missing.dll share one. The last three load FakeViews.so successfully and differ in what the
    // library returns for the view name, so none of them adds a problem.
    WriteTree("pm_dev_tree.xml", R"(<tree><function name="G">
        <view name="缺" module="testviews/Missing.dll" view="x"/>
        <view name="缺2" module="testviews/Missing.dll" view="y"/>
        <view name="坏" module="testviews/Garbage.so" view="x"/>
        <view name="无" module="testviews/NoEntry.so" view="x"/>
        <view name="外" module="../stage/testviews/FakeViews.so" view="A"/>
        <view name="绝" module="/tmp/FakeViews.so" view="A"/>
        <view name="拒" module="testviews/FakeViews.so" view="refuse"/>
        <view name="带" module="testviews/FakeViews.so" view="ribbon-only"/>
        <view name="好" module="testviews/FakeViews.so" view="hooked"/>
      </function></tree>)");
    // This tree is not well-formed XML. It adds nothing to the load problems, and Init still
    // succeeds.
    WriteTree("mxr_dev_tree.xml", "<tree><function name=\"unclosed\">");
    auto app = MakeApp();
    ASSERT_EQ(app->Init(), 1);

    const auto& problems = app->LoadProblems();
    // ASSERT rather than EXPECT, because the lines below index the first five entries.
    ASSERT_EQ(problems.size(), 5u); // the missing library twice named is said once
    EXPECT_NE(problems[0].find(L"testviews/Missing.dll could not be loaded (cannot open shared object file"),
              std::wstring::npos);
    EXPECT_NE(problems[1].find(L"testviews/Garbage.so could not be loaded"), std::wstring::npos);
    EXPECT_NE(problems[2].find(L"has no entry \"GetInterface\""), std::wstring::npos);
    EXPECT_NE(problems[3].find(L"\"../stage/testviews/FakeViews.so\" is not a path inside"),
              std::wstring::npos);
    EXPECT_NE(problems[4].find(L"\"/tmp/FakeViews.so\""), std::wstring::npos);

    // The program still starts: the good view is there, the refused and ribbon-only ones are not.
    EXPECT_TRUE(views.IsRegistered(L"PMG-好"));
    EXPECT_FALSE(views.IsRegistered(L"PMG-拒"));
    EXPECT_FALSE(views.IsRegistered(L"PMG-带"));
    // A view with a ribbon part alone is still reachable as a provider under its key, although it
    // is absent from the view registry.
    EXPECT_NE(app->RibbonProvider(L"PMG-带"), nullptr);
    EXPECT_EQ(hooks.Count(), 1u);
    EXPECT_EQ(app->LoadedLibraries().size(), 2u); // NoEntry and FakeViews; nothing cached of the failures

    // Each problem reached the main window's status bar.
    QCoreApplication::processEvents();
    // The texts were posted, so they arrive only through the processEvents call above. Equality
    // also fixes their order.
    EXPECT_EQ(statusTexts, problems);
    app->Exit();
}

TEST_F(AppFixture, GroupIconsLoadOncePerPathAndMissingOnesHaveNoImage)
{
    std::string folder = Utility::GetProgramFolder() + "/testviews";
    // The icon is drawn and saved here, so the test does not depend on a picture being present in
    // the folder.
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "/group.png")));
    WriteTree("qw750_dev_tree.xml", R"(<tree>
      <function name="一" icon="testviews/group.png"><x name="甲" icon="testviews/group.png"/></function>
      <function name="二" icon="testviews/none.ico"/>
    </tree>)");
    auto app = MakeApp();
    app->Init();
    // Two groups name group.png, which counts once, and the absent none.ico is not counted.
    EXPECT_EQ(app->GroupIconCount(), 1u);
    EXPECT_GE(images.GetImageIndex(L"一"), 0); // each group name gets its copy of the one loaded icon
    // The inner group comes after its parent in the tree, so its copy of the image is appended
    // later and gets the higher index.
    EXPECT_GT(images.GetImageIndex(L"甲"), images.GetImageIndex(L"一"));
    EXPECT_EQ(images.GetImageIndex(L"二"), -1);
    app->Exit();
}

TEST_F(AppFixture, StartsWithoutPanelAndKeepsAnEmptyLog)
{
    auto app = MakeApp();
    // The built-in version text applies because the fixture removed the Config folder.
    EXPECT_EQ(app->GetVersion(), L"2.0.0.9915(20141009)"); // no App.ini
    ASSERT_EQ(app->Init(), 1);
    EXPECT_EQ(app->GetPropertyProvider(), nullptr);
    EXPECT_EQ(app->OnMessage(0, 0), 1);
    EXPECT_TRUE(fs::is_directory(m_dataRoot / "app_data"));
    // The folder is returned as wide text with a slash at the end, so a file name can be appended
    // directly.
    EXPECT_EQ(std::wstring(app->GetAppFolder()), UTF8ToUnicode(Utility::GetProgramFolder().c_str()) + L"/");
    app->Exit();
    // The log is examined after Exit. A run without problems still has to create the file, with no
    // bytes in it.
    ASSERT_TRUE(fs::exists(m_dataRoot / "TempLog/App.log"));
    EXPECT_EQ(fs::file_size(m_dataRoot / "TempLog/App.log"), 0u);

    WriteFile(m_dataRoot / "Config/App.ini", "[App]\nVersion=3.1.2\n");
    // A new app object is made so that the settings file written above is read.
    EXPECT_EQ(MakeApp()->GetVersion(), L"3.1.2");
}

TEST_F(AppFixture, ModelsAreRegisteredWithTheirFamilyFactories)
{
    RecordingRegistry registry;
    auto app = MakeApp();
    // Factories and device list are set before Init, which registers the models and calls the
    // loaded callback once. A null factory leaves its whole family unregistered.
    app->SetFamilyFactories({AnalyserFactory, PowerMeterFactory, nullptr, nullptr});
    int loaded = 0;
    app->SetDeviceList({&registry, [&] { ++loaded; }, nullptr});
    app->Init();
    EXPECT_EQ(loaded, 1);
    // Six analyser models and six power meters make 12. The size is checked before the lookups
    // below, because operator[] would insert a missing model and change it.
    EXPECT_EQ(registry.models.size(), 12u); // the recorder and the QW750 family have no factory here
    EXPECT_EQ(registry.models[L"QW760mini"], &AnalyserFactory);
    EXPECT_EQ(registry.models[L"QW46H"], &PowerMeterFactory);
    // count does not insert, unlike operator[], so an absent model stays absent.
    EXPECT_EQ(registry.models.count(L"QW44"), 0u);
    EXPECT_EQ(registry.models.count(L"MXR900"), 0u);
    // The device items' picture comes from the staged skin and is the first image of the tree.
    EXPECT_EQ(images.GetImageIndex(L"QW"), 0);
    EXPECT_FALSE(images.Image(0).pixmap(16, 16).isNull());
    app->Exit();
}

// The program's own factories: each of the fifteen models gets a device of its family's class, and no
// other model is registered.
TEST_F(AppFixture, TheProgramRegistersFifteenModelsWithTheirDeviceClasses)
{
    const std::map<std::wstring, std::type_index> expected = {
        {L"QW760", typeid(device::QwDevice)},
        {L"QW760mini", typeid(device::QwDevice)},
        {L"QW720", typeid(device::QwDevice)},
        {L"QW730", typeid(device::QwDevice)},
        {L"QW770", typeid(device::QwDevice)},
        {L"QW720mini", typeid(device::QwDevice)},
        {L"QW41", typeid(PMDevice)},
        {L"QW41H", typeid(PMDevice)},
        {L"QW43", typeid(PMDevice)},
        {L"QW45", typeid(PMDevice)},
        {L"QW46", typeid(PMDevice)},
        {L"QW46H", typeid(PMDevice)},
        {L"MXR900", typeid(MXRDevice)},
        {L"QW750", typeid(device::Qw750Device)},
        {L"QW780", typeid(device::Qw750Device)},
    };
    RecordingRegistry registry;
    auto app = MakeApp();
    app->SetFamilyFactories(ProgramFamilyFactories());
    app->SetDeviceList({&registry, [] {}, nullptr});
    ASSERT_EQ(app->Init(), 1);
    for (const auto& [model, type] : expected) {
        const auto found = registry.models.find(model);
        ASSERT_NE(found, registry.models.end()) << Unicode2MBCS(model.c_str()) << " is not registered";
        ASSERT_NE(found->second, nullptr) << Unicode2MBCS(model.c_str());
        // The factory hands over a new device, and the unique_ptr deletes it at the end of each
        // turn.
        std::unique_ptr<IDevice> made(found->second());
        ASSERT_NE(made, nullptr) << Unicode2MBCS(model.c_str());
        // typeid on a reference to a polymorphic object gives the class of the object itself, not
        // IDevice.
        const IDevice& device = *made;
        EXPECT_EQ(std::type_index(typeid(device)), type) << Unicode2MBCS(model.c_str());
    }
    // Every expected model was found above, so equal sizes prove that there are no additional
    // ones.
    EXPECT_EQ(registry.models.size(), expected.size());
    app->Exit();
}

TEST_F(AppFixture, PostsCarryTheirRecordsAndNeedAWindow)
{
    auto app = MakeApp();
    std::unique_ptr<DeviceEntry> got;
    // A separate window collects the device record, since the fixture's window handles status
    // texts alone.
    QtWindow frame([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_ADD_SEARCHED_DEVICE)
            got = TakePosted<DeviceEntry>(wParam);
        return 0;
    });
    app->SetMainWindow(frame.hwnd());
    app->PostSearchedDevice(L"QW46", L"192.168.100.200.1234", 5025, 1);
    QCoreApplication::processEvents();
    // The record is dereferenced below, so the test has to stop here if no message arrived.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, L"QW46");
    EXPECT_EQ(std::string(got->ip), "192.168.100.200"); // 15 characters and the terminator
    EXPECT_EQ(got->port, 5025);
    EXPECT_EQ(got->senvenChannel, 1);
    EXPECT_TRUE(got->name.empty());

    SetMainWindow(nullptr); // before the main window exists: nothing is posted, nothing leaks
    app->PostStatusText(L"early");
    // Registering a window again before processing events shows that the early text was dropped
    // and not kept for later delivery.
    SetMainWindow(m_window.hwnd());
    QCoreApplication::processEvents();
    EXPECT_TRUE(statusTexts.empty());
    app->PostStatusText(L"now");
    QCoreApplication::processEvents();
    EXPECT_EQ(statusTexts, std::vector<std::wstring>{L"now"});
}

// The ribbon's providers reach the toolbar manager in the program's order: the start tab, the analysers'
// tab, then the views in the order their plug-in tree names them (not sorted by key).
TEST_F(AppFixture, RibbonProvidersAreRegisteredStartTabFirstThenTheViewsInTreeOrder)
{
    // The names are arranged so that tree order differs from key order: sorted, they would come
    // out as A, B, 乙, 甲.
    WriteTree("pm_dev_tree.xml", R"(<tree><function name="G">
        <view name="乙" module="testviews/FakeViews.so" view="ribbon-only"/>
        <view name="B" module="testviews/FakeViews.so" view="ribbon-only"/>
        <view name="甲" module="testviews/FakeViews.so" view="ribbon-only"/>
        <view name="A" module="testviews/FakeViews.so" view="ribbon-only"/>
      </function></tree>)");
    RecordingRegistry registry;
    auto app = MakeApp();
    app->SetFamilyFactories({AnalyserFactory, PowerMeterFactory, nullptr, nullptr});
    app->SetDeviceList({&registry, [] {}, nullptr});
    ASSERT_EQ(app->Init(), 1);
    EXPECT_EQ(app->RibbonProviderKeys(),
              (std::vector<std::wstring>{L"PMG-乙", L"PMG-B", L"PMG-甲", L"PMG-A"}));

    // The bar is declared after the app, so it would be destroyed before it. Destroy is therefore
    // called while both still exist.
    compat::ui::RibbonBar bar;
    ASSERT_TRUE(app->Toolbars().BuildRibbon(&bar));
    ASSERT_NE(app->Toolbars().TabOf(L"Begin"), nullptr);
    ASSERT_NE(app->Toolbars().TabOf(L"QW"), nullptr);
    // The ids follow the order of registration, so 0 and 1 show that the start tab comes before
    // the analysers' tab.
    EXPECT_EQ(app->Toolbars().TabOf(L"Begin")->Id(), 0);
    EXPECT_EQ(app->Toolbars().TabOf(L"QW")->Id(), 1);
    EXPECT_EQ(app->Toolbars().TabOf(L"Begin")->Caption(), QStringLiteral("开始"));
    app->Toolbars().Destroy();
    app->Exit();
}
