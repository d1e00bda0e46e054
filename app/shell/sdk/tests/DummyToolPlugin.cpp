// A tool plug-in: a function-static object without release.
#include "app/shell/sdk/ITools.h"

namespace {

// GetInterface hands out one object for the whole library, so the Init count kept here carries
// over from one caller to the next.
class DummyTool final : public ITools {
public:
    int OnMessage(int, std::intptr_t) override { return 1; }
    MessageHook GetMessageHook() override { return nullptr; }
    std::wstring GetVersion() override { return L"0.0.0.1"; }
    int Init() override
    {
        ++m_inits;
        return 1;
    }
    int Exit() override { return 1; }
    // Returns the number of Init calls so far: before the first Init that is 0, which tells the
    // host to drop the tool. families 9 is 1 + 8, analysers and the QW750 series. The icon is left
    // as the caller set it.
    int GetToolInfo(ToolInfo* info) override
    {
        info->id = 4;
        info->caption = L"实用工具";
        info->tooltip = L"命令控制仪器";
        info->families = 9;
        return m_inits;
    }
    unsigned long OnNotify(const shell::Notification*, IDevice* device) override { return device ? 1 : 0; }
    void OnUpdateCmdUI(shell::CommandUpdate* update) override { update->Enable(true); }

private:
    int m_inits = 0;
};

} // namespace

extern "C" __attribute__((visibility("default"))) ITools* GetInterface()
{
    static DummyTool tool;
    return &tool;
}
