#pragma once

#include "app/sdk/IComponent.h"
#include "app/shell/sdk/CommandUpdate.h"

#include <string>

class IDevice;
class QIcon;

// What a tool plug-in says about itself. The host hands GetToolInfo a record with empty strings.
struct ToolInfo {
    int id = 0;                  // orders the tools and numbers their buttons
    const QIcon* icon = nullptr; // owned by the tool
    std::wstring caption;
    std::wstring tooltip;
    int families = 0; // bit mask: 1 analysers, 2 power meters, 4 data recorder, 8 QW750 series
};

// A tool plug-in's object, returned by its exported GetInterface(). It belongs to its library (usually a
// function-static object) and lives until the library is freed: there is no release. Every operation
// runs on the user-interface thread.
class ITools : public IComponent {
public:
    // Slot 5: fills info; non-zero keeps the tool, 0 drops it.
    virtual int GetToolInfo(ToolInfo* info) = 0;
    // Slot 6: runs the tool for the main frame's property device (or null).
    virtual unsigned long OnNotify(const shell::Notification* header, IDevice* device) = 0;
    // Slot 7: sets the state of the tool's button.
    virtual void OnUpdateCmdUI(shell::CommandUpdate* update) = 0;

protected:
    ~ITools() = default;
};

extern "C" {
using GetToolInterfaceFunction = ITools* (*)();
}
