#include "devprop/Traitbox.h"

#include "compat/winmsg/WinMsg.h"
#include "devprop/ExPortWnd.h"
#include "devprop/PanelHelpers.h"

#include <QCoreApplication>
#include <QFontDatabase>

#include <dlfcn.h>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

// The hook the main program calls for every queued message: the panel consumes none.
int PanelMessageHook(winmsg::MSG*)
{
    return 0;
}

} // namespace

Traitbox::Traitbox() = default;

Traitbox::~Traitbox()
{
    // Unloaded without Exit: the window goes with its device detached; the font stays registered.
    if (m_panel)
        m_panel->DetachDevice(m_device);
    // A host that never called Exit leaves the panel to the end of the process, when the application
    // object may already be gone: widgets can no longer be destroyed then, and the process ends anyway.
    if (QCoreApplication::instance())
        m_panel.reset();
    else
        static_cast<void>(m_panel.release());
    m_device = nullptr;
}

std::string Traitbox::PluginFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&PanelMessageHook), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int Traitbox::OnMessage(int, std::intptr_t)
{
    return 0;
}

MessageHook Traitbox::GetMessageHook()
{
    return m_panel ? &PanelMessageHook : nullptr;
}

int Traitbox::Init()
{
    m_fontPath = PluginFolder() + "/skin/font/digifaw.ttf";
    m_fontId = QFontDatabase::addApplicationFont(QString::fromStdString(m_fontPath));
    if (m_fontId < 0)
        ShowPanelBox(L"加载字体文件失败", L"加载字体", winmsg::MB_OK | winmsg::MB_ICONERROR);
    m_panel = std::make_unique<ExPortWnd>();
    return 1;
}

int Traitbox::Exit()
{
    if (m_panel) {
        m_panel->DetachDevice(m_device);
        m_panel.reset();
    }
    m_device = nullptr;
    if (m_fontId < 0 || !QFontDatabase::removeApplicationFont(m_fontId))
        ShowPanelBox(L"卸载字体文件失败", L"卸载字体", winmsg::MB_OK | winmsg::MB_ICONERROR);
    m_fontId = -1;
    return 1;
}

void Traitbox::AttachDevice(IDevice* device)
{
    m_device = device;
    if (m_panel)
        m_panel->ShowDevice(device);
}

QWidget* Traitbox::GetWindow()
{
    return m_panel.get();
}

void Traitbox::DetachDevice(IDevice* device)
{
    if (device != m_device)
        return;
    m_device = nullptr;
    if (m_panel)
        m_panel->DetachDevice(device);
}

Traitbox& TheTraitbox()
{
    static Traitbox panel;
    return panel;
}

} // namespace devprop
