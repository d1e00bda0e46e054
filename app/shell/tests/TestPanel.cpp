// A device property panel for the main window's tests: one page per family (a label that names the family
// and the device), so a test sees which page the frame docked where. Staged as testpanel/Traitbox.so.
#include "app/sdk/IDevice.h"
#include "app/shell/sdk/ITraitbox.h"

#include <QLabel>

#include <memory>

#define PANEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool IsPowerMeter(const std::wstring& model)
{
    return model.rfind(L"QW4", 0) == 0;
}

class TestPanel final : public ITraitbox {
public:
    int OnMessage(int, std::intptr_t) override { return 0; }
    MessageHook GetMessageHook() override { return nullptr; }
    std::wstring GetVersion() override { return L"test"; }
    int Init() override
    {
        m_window = std::make_unique<QLabel>();
        m_window->setObjectName(QStringLiteral("TestPanelPage"));
        m_window->setTextFormat(Qt::PlainText);
        return 1;
    }
    int Exit() override
    {
        m_window.reset();
        m_device = nullptr;
        return 1;
    }
    void AttachDevice(IDevice* device) override
    {
        m_device = device;
        if (m_window && device)
            m_window->setText((IsPowerMeter(device->GetModel()) ? QStringLiteral("功率计页 ")
                                                                : QStringLiteral("分析仪页 ")) +
                              QString::fromStdWString(device->GetName()));
    }
    QWidget* GetWindow() override { return m_window.get(); }
    void DetachDevice(IDevice* device) override
    {
        if (device == m_device) {
            m_device = nullptr;
            if (m_window)
                m_window->clear();
        }
    }

private:
    std::unique_ptr<QLabel> m_window;
    IDevice* m_device = nullptr;
};

TestPanel g_panel;

} // namespace

PANEL_EXPORT ITraitbox* GetInterface()
{
    return &g_panel;
}
