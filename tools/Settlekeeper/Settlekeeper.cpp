// The one-key configuration tool as a tool plug-in: one button for the QW750 series that opens the tool's
// dialog for the main frame's property device.
#include "app/shell/sdk/ITools.h"
#include "base/ProgramFolder.h"
#include "devprop/dialogs/DialogCommon.h"
#include "tools/Settlekeeper/OneKeySetDlg.h"

#include <QIcon>
#include <QPixmap>

#include <memory>

namespace {

class Settlekeeper final : public ITools {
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
            // Tried again on a later call while the picture is missing.
            QPixmap picture(QString::fromStdString(
                Utility::JoinPath(Utility::GetProgramFolder(), "skin/toolbar/Settlekeeper.png")));
            if (!picture.isNull())
                m_icon = std::make_unique<QIcon>(picture);
        }
        info->id = 5;
        info->caption = L"终端配置";
        info->tooltip = L"仪器配置管理";
        info->families = 8;
        info->icon = m_icon.get();
        return 1;
    }
    unsigned long OnNotify(const shell::Notification*, IDevice* device) override
    {
        settlekeeper::COneKeySetDlg dialog(device, devprop::ControllerOf(device));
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
    static Settlekeeper tool;
    return &tool;
}
