// Ribbon layouts come from plug-ins and skin files, where anything may stand: merge arbitrary text as a
// view's layout beside a fixed one, load the result into the ribbon and route a command and an update
// through every id the merge gave out.
#include "app/shell/toolbar/ToolbarManager.h"
#include "base/TextConvert.h"
#include "compat/ui/Ribbon.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::wstring g_layout;

const wchar_t* const kFixed = LR"(<Settings><CommandBars><CommandBars><CommandBar Class="CXTPRibbonBar"><Tabs>
<Tab Id="0" Caption="A"><Groups><Group Id="1"><Controls><Control Id="101" CommandBarId="5"/></Controls></Group>
</Groups></Tab></Tabs></CommandBar><CommandBar BarID="5"><Controls><Control Id="102"/></Controls></CommandBar>
</CommandBars></CommandBars></Settings>)";

int Fixed(ToolbarInfo* info)
{
    info->ribbon = kFixed;
    return 1;
}

int Fuzzed(ToolbarInfo* info)
{
    info->ribbon = g_layout.c_str();
    return 1;
}

class Toolbar final : public IToolbar {
public:
    bool QueryInterface(int, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    void OnCommand(int id, void*, IToolbarCallback* bars) override
    {
        bars->FindControl(id);
        bars->BindControl(id % 40, [](const shell::Notification*, IToolbarCallback*) {});
        bars->ShowGroup(id % 40, false);
    }
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override
    {
        bars->FindControl(update->id);
    }
    void OnShow(IToolbarCallback*) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// fontconfig keeps a cache entry for every new character a text needs a font for, which the leak check
// would take for a leak of each run; the same system libraries as scripts/lsan.supp, never ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libQt6\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "RibbonLayoutFuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    // Fonts, styles and pixmap caches are made once per process on first use; make them here, so that
    // the leak check of the runs sees only what a run itself leaves behind.
    std::string warmUp = Utility::wstringToString(kFixed);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(warmUp.data()), warmUp.size());
    compat::ui::RibbonBar ribbon;
    ribbon.LoadLayout(warmUp);
    ribbon.grab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_layout = Utility::stringToWstring(std::string(reinterpret_cast<const char*>(data), size),
                                        Utility::lenientConversion);
    compat::ui::RibbonBar ribbon;
    ribbon.SetUpdateInterval(0);
    shell::ToolbarManager manager;
    manager.RegisterProvider(L"fixed", Fixed);
    manager.RegisterProvider(L"fuzzed", Fuzzed);
    manager.BuildRibbon(&ribbon);
    Toolbar toolbar;
    manager.SetToolbarHandler(L"fuzzed", &toolbar);
    if (manager.SelectToolbar(L"fuzzed")) {
        const shell::ToolbarTabRecord* record = manager.Record(L"fuzzed");
        for (std::size_t i = 0; i < record->layoutIds.size() && i < 64; ++i) {
            const int id = record->baseId + static_cast<int>(i);
            manager.RouteCommand(id, nullptr);
            shell::CommandUpdate update;
            update.id = id;
            manager.RouteUpdate(&update);
        }
        ribbon.RunUpdatePass();
    }
    return 0;
}
