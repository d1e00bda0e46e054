// The SCPI console as a tool plug-in: one button for the analysers and the QW750 series that opens the
// console for the main frame's property device.
#include "app/shell/sdk/ITools.h"
#include "base/ProgramFolder.h"
#include "tools/Orderkit/ScpiConsole.h"

#include <QIcon>
#include <QPixmap>

#include <memory>

namespace {

class Orderkit final : public ITools {
public:
    int OnMessage(int, std::intptr_t) override { return 1; }
    MessageHook GetMessageHook() override { return nullptr; }
    std::wstring GetVersion() override { return L"0.0.0.1"; }
    int Init() override { return 1; }
    int Exit() override
    {
        m_icon.reset(); // the icon's pixmap must go while the application still runs
        return 1;
    }
    int GetToolInfo(ToolInfo* info) override
    {
        if (!info)
            return 0;
        if (!m_icon) {
            QPixmap picture(QString::fromStdString(
                Utility::JoinPath(Utility::GetProgramFolder(), "skin/toolbar/orderkit.png")));
            m_icon = std::make_unique<QIcon>(picture);
        }
        info->id = 4;
        info->caption = L"实用工具";
        info->tooltip = L"命令控制仪器";
        info->families = 9;
        info->icon = m_icon.get();
        return 1;
    }
    unsigned long OnNotify(const shell::Notification*, IDevice* device) override
    {
        orderkit::CUtilityDlg dialog(device);
        dialog.exec();
        return 0;
    }
    void OnUpdateCmdUI(shell::CommandUpdate* update) override
    {
        if (update)
            update->Enable(true);
    }

private:
    std::unique_ptr<QIcon> m_icon;
};

} // namespace

extern "C" __attribute__((visibility("default"))) ITools* GetInterface()
{
    static Orderkit tool;
    return &tool;
}
