// The tool host with test tool libraries in a tools folder of the test's own: ordering by number, equal
// numbers, tools without buttons or dropped by their own record, the files that are refused, and the
// visibility rule of the tool groups.
#include "app/shell/toolbar/ProgramToolbars.h"
#include "app/shell/toolbar/ToolHost.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "base/ProgramFolder.h"
#include "compat/module/DllLoader.h"
#include "compat/ui/Ribbon.h"

#include <gtest/gtest.h>

#include <QAction>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace shell;

namespace {

struct Counts {
    int inits = -1;
    int exits = -1;
    int runs = -1;
    void* device = nullptr;
};

class FrameToolbar final : public IToolbar {
public:
    bool QueryInterface(int id, void** out) override
    {
        if (out)
            *out = id == IID_SELF ? device : nullptr;
        return id == IID_SELF;
    }
    void OnCommand(int, void*, IToolbarCallback*) override {}
    void OnUpdate(CommandUpdate*, IToolbarCallback* bars) override { ShowToolGroupsForModel(model, bars); }
    void OnShow(IToolbarCallback*) override {}

    void* device = nullptr;
    std::wstring model;
};

// A tools folder of the test's own, a ribbon with the program's tabs, and a host over both.
class ToolFolder : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = std::string(std::getenv("ORVIX_DATA_DIR")) + "/tools-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_manager.RegisterProvider(L"Begin", BeginToolbarInfo);
        m_manager.RegisterProvider(L"QW", QwToolbarInfo);
        m_ribbon.SetUpdateInterval(0);
        ASSERT_TRUE(m_manager.BuildRibbon(&m_ribbon));
        m_frame.device = &m_deviceMark;
        m_manager.SetToolbarHandler(L"Begin", &m_frame);
        m_manager.SelectToolbar(L"Begin");
    }

    // Copies a test tool library into the folder under a name of the test's choice.
    void Add(const std::string& library, const std::string& name)
    {
        fs::copy_file(Utility::GetProgramFolder() + "/testtools/" + library + ".so", m_folder / name);
    }
    std::unique_ptr<ToolHost> Host()
    {
        ToolHostServices services;
        services.toolbar = &m_manager;
        services.log = [this](const std::wstring& t) { m_log.push_back(t); };
        services.status = [this](const std::wstring& t) { m_status.push_back(t); };
        services.addHook = [this](MessageHook) { ++m_hooks; };
        services.folder = m_folder.string();
        return std::make_unique<ToolHost>(services);
    }
    Counts CountsOf(const std::string& name)
    {
        Counts counts;
        dll_loader library((m_folder / name).string());
        if (auto read = library.function<void (*)(int*, int*, int*, void**)>("TestToolCounts"))
            read(&counts.inits, &counts.exits, &counts.runs, &counts.device);
        return counts;
    }
    std::vector<QString> Captions(int group)
    {
        std::vector<QString> captions;
        if (compat::ui::RibbonGroup* found = m_manager.TabOf(L"Begin")->FindGroup(group))
            for (const auto& control : found->Controls())
                captions.push_back(control->Caption());
        return captions;
    }
    compat::ui::RibbonControl* Button(int group, int index)
    {
        return m_manager.TabOf(L"Begin")->FindGroup(group)->Controls()[static_cast<std::size_t>(index)].get();
    }

    fs::path m_folder;
    compat::ui::RibbonBar m_ribbon;
    ToolbarManager m_manager;
    FrameToolbar m_frame;
    int m_deviceMark = 0;
    std::vector<std::wstring> m_log;
    std::vector<std::wstring> m_status;
    int m_hooks = 0;
};

} // namespace

TEST_F(ToolFolder, ToolsAreOrderedByNumberAndGetOneButtonPerFamily)
{
    Add("ToolFive", "a.so");
    Add("ToolTwo", "b.so");
    Add("ToolFour", "c.so");
    auto host = Host();
    host->LoadTools();
    ASSERT_EQ(host->ToolCount(), 3u);
    std::vector<int> ids;
    for (const ToolInfo& info : host->Infos())
        ids.push_back(info.id);
    EXPECT_EQ(ids, (std::vector<int>{2, 4, 5}));
    for (int group : {4, 5, 6, 7})
        ASSERT_NE(m_manager.TabOf(L"Begin")->FindGroup(group), nullptr) << group;
    EXPECT_EQ(m_manager.TabOf(L"Begin")->FindGroup(7)->Caption(), QStringLiteral("工具"));
    EXPECT_EQ(Captions(4), (std::vector<QString>{"ToolTwo", "ToolFour", "ToolFive"}));
    EXPECT_EQ(Captions(7), (std::vector<QString>{"ToolTwo"}));
    EXPECT_TRUE(Captions(5).empty());
    // Command numbers 300 + id and 600 + id on the "Begin" tab.
    const std::vector<int>& layoutIds = m_manager.Record(L"Begin")->layoutIds;
    EXPECT_EQ(std::vector<int>(layoutIds.begin() + 3, layoutIds.end()),
              (std::vector<int>{302, 602, 304, 305}));

    // A button runs its tool with the frame's property device; its state comes from the tool.
    Button(4, 1)->Action()->trigger();
    Counts four = CountsOf("c.so");
    EXPECT_EQ(four.inits, 1);
    EXPECT_EQ(four.runs, 1);
    EXPECT_EQ(four.device, &m_deviceMark);
    m_ribbon.RunUpdatePass();
    EXPECT_FALSE(Button(4, 1)->Action()->isEnabled());

    host->UnloadTools();
    for (const char* name : {"a.so", "b.so", "c.so"}) {
        Counts counts = CountsOf(name);
        EXPECT_EQ(counts.inits, 1) << name;
        EXPECT_EQ(counts.exits, 1) << name;
    }
    EXPECT_EQ(host->ToolCount(), 0u);
    EXPECT_TRUE(m_status.empty());
}

TEST_F(ToolFolder, EqualNumbersKeepLoadOrderAndOnlyTheFirstGetsTheButton)
{
    Add("ToolFour", "a.so");
    Add("ToolFourAgain", "b.so");
    auto host = Host();
    host->LoadTools();
    ASSERT_EQ(host->ToolCount(), 2u);
    EXPECT_EQ(host->Infos()[0].caption, L"ToolFour");
    EXPECT_EQ(CountsOf("a.so").inits, 1);
    EXPECT_EQ(CountsOf("b.so").inits, 1); // initialised although its button was refused
    EXPECT_EQ(Captions(4), (std::vector<QString>{"ToolFour"}));
    host.reset(); // the host's end unloads
    EXPECT_EQ(CountsOf("a.so").exits, 1);
    EXPECT_EQ(CountsOf("b.so").exits, 1);
}

TEST_F(ToolFolder, ToolsWithoutFamiliesDroppedOrNullAreHandledAsTheySay)
{
    Add("ToolZero", "zero.so");
    Add("ToolDrop", "drop.so");
    Add("ToolNull", "null.so");
    auto host = Host();
    host->LoadTools();
    ASSERT_EQ(host->ToolCount(), 1u);
    EXPECT_EQ(host->Infos()[0].id, 7);
    EXPECT_NE(m_manager.TabOf(L"Begin")->FindGroup(4), nullptr); // a tool was kept: the groups exist
    for (int group : {4, 5, 6, 7})
        EXPECT_TRUE(Captions(group).empty());
    host->UnloadTools();
    Counts zero = CountsOf("zero.so");
    EXPECT_EQ(zero.inits, 1);
    EXPECT_EQ(zero.exits, 1);
    Counts drop = CountsOf("drop.so");
    EXPECT_EQ(drop.inits, 0); // dropped by its own record: never initialised, never shut down
    EXPECT_EQ(drop.exits, 0);
    EXPECT_TRUE(m_status.empty());
}

TEST_F(ToolFolder, OnlyRegularLibrariesOfTheFolderAreLoadedAndEveryRefusalIsReportedWithItsReason)
{
    Add("NoEntryTool", "noentry.so");
    {
        std::ofstream(m_folder / "garbage.so") << "this is not a shared library\n";
    }
    fs::create_directory(m_folder / "folder.so");
    // A link to a real tool elsewhere: not a file of this folder.
    fs::path elsewhere = m_folder.parent_path() / (m_folder.filename().string() + "-elsewhere");
    fs::create_directory(elsewhere);
    fs::copy_file(Utility::GetProgramFolder() + "/testtools/ToolFive.so", elsewhere / "five.so");
    fs::create_symlink(elsewhere / "five.so", m_folder / "link.so");
    Add("ToolTwo", "two.txt"); // not a library name: not even looked at
    auto host = Host();
    host->LoadTools();
    EXPECT_EQ(host->ToolCount(), 0u);
    EXPECT_EQ(m_manager.TabOf(L"Begin")->FindGroup(4), nullptr); // no tool, no tool group
    EXPECT_EQ(CountsOf("../" + elsewhere.filename().string() + "/five.so").inits, 0);

    auto reported = [&](const std::wstring& part) {
        for (const std::wstring& line : m_status)
            if (line.find(part) != std::wstring::npos)
                return true;
        return false;
    };
    const std::wstring folder = m_folder.wstring();
    EXPECT_TRUE(reported(L"Tool " + folder + L"/folder.so is not a regular file"));
    EXPECT_TRUE(reported(L"Tool " + folder + L"/link.so is not a regular file"));
    EXPECT_TRUE(reported(L"LoadLibrary " + folder + L"/garbage.so Error:"));
    EXPECT_TRUE(reported(L"Tool " + folder + L"/noentry.so has no entry \"GetInterface\""));
    EXPECT_EQ(m_status.size(), 4u);
    EXPECT_EQ(m_log, m_status);
    // The load failure carries the loader's reason.
    for (const std::wstring& line : m_status) {
        if (line.find(L"garbage.so") != std::wstring::npos) {
            EXPECT_GT(line.size(), (L"LoadLibrary " + folder + L"/garbage.so Error:").size());
        }
    }
}

TEST(ToolGroups, ShownAndHiddenPerModel)
{
    class Recorder final : public IToolbarCallback {
    public:
        QAction* FindControl(int) override { return nullptr; }
        QWidget* FindGroup(int id) override { return id == 3 ? nullptr : reinterpret_cast<QWidget*>(this); }
        bool BindControl(int, Callback) override { return false; }
        void ShowGroup(int id, bool visible) override { shown[id] = visible; }
        std::map<int, bool> shown;
    };
    struct Case {
        const wchar_t* model;
        std::vector<int> visible;
    };
    const Case cases[] = {{L"QW760", {2, 4}}, {L"QW720mini", {2, 4}}, {L"QW780", {7}}, {L"QW750", {7}},
                          {L"QW46H", {}},     {L"MXR900", {2, 6}},    {L"", {}},       {L"qw760", {}}};
    for (const Case& c : cases) {
        Recorder bars;
        ShowToolGroupsForModel(c.model, &bars);
        std::vector<int> visible;
        for (auto [id, on] : bars.shown)
            if (on)
                visible.push_back(id);
        EXPECT_EQ(visible, c.visible) << std::string(c.model, c.model + std::wcslen(c.model));
        EXPECT_EQ(bars.shown.size(), 5u); // 2 ... 7 without group 3, which the tab lacks
    }
}
