#pragma once

// The device property panel's component: what the main program drives through the plug-in's one export.
// One static object, from the first GetInterface until the library is unloaded; every operation runs on
// the user-interface thread.

#include "app/shell/sdk/ITraitbox.h"

#include <memory>
#include <string>

namespace devprop {

class ExPortWnd;

class Traitbox final : public ITraitbox {
public:
    static constexpr const wchar_t* kVersion = L"0.0.0.123";

    Traitbox();
    ~Traitbox();

    int OnMessage(int msg, std::intptr_t param) override;
    MessageHook GetMessageHook() override;
    std::wstring GetVersion() override { return kVersion; }
    // Registers the panel's font (skin/font/digifaw.ttf under the plug-in's folder) and creates the panel
    // window. A font that cannot be had is reported in a box; the panel then uses the system's fonts.
    int Init() override;
    int Exit() override;
    void AttachDevice(IDevice* device) override;
    QWidget* GetWindow() override;
    void DetachDevice(IDevice* device) override;

    ExPortWnd* Panel() const { return m_panel.get(); }
    // The folder the plug-in was loaded from, without a trailing '/'.
    static std::string PluginFolder();

private:
    std::unique_ptr<ExPortWnd> m_panel;
    std::string m_fontPath;
    int m_fontId = -1;
    IDevice* m_device = nullptr;
};

Traitbox& TheTraitbox();

} // namespace devprop
