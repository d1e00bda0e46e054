// A tool plug-in for the tool host's tests, built several times with different numbers and families.
#include "app/shell/sdk/ITools.h"

#ifndef TOOL_ID
#error TOOL_ID must be defined
#endif

namespace {

int g_inits = 0;
int g_exits = 0;
int g_runs = 0;
void* g_lastDevice = nullptr;

class TestTool final : public ITools {
public:
    int OnMessage(int, std::intptr_t) override { return 1; }
    MessageHook GetMessageHook() override { return nullptr; }
    std::wstring GetVersion() override { return L"0.0.0.1"; }
    int Init() override { return ++g_inits; }
    int Exit() override { return ++g_exits; }
    int GetToolInfo(ToolInfo* info) override
    {
        info->id = TOOL_ID;
        info->caption = TOOL_CAPTION;
        info->tooltip = L"test tool";
        info->families = TOOL_FAMILIES;
        return TOOL_KEEP;
    }
    unsigned long OnNotify(const shell::Notification*, IDevice* device) override
    {
        ++g_runs;
        g_lastDevice = device;
        return 0;
    }
    void OnUpdateCmdUI(shell::CommandUpdate* update) override { update->Enable(false); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) ITools* GetInterface()
{
#if TOOL_NULL
    return nullptr;
#else
    static TestTool tool;
    return &tool;
#endif
}

// What the host did with this tool, for the test.
extern "C" __attribute__((visibility("default"))) void TestToolCounts(int* inits, int* exits, int* runs,
                                                                      void** device)
{
    *inits = g_inits;
    *exits = g_exits;
    *runs = g_runs;
    *device = g_lastDevice;
}
