#pragma once

#include "app/sdk/IBase.h"
#include "app/sdk/IComponent.h"
#include "app/shell/sdk/IToolbar.h"

#include <cstdint>

class QIcon;
class QWidget;

// One opened view of a view plug-in. The create function of the plug-in's descriptor makes the object and
// returns this part; the host reaches the rest through QueryInterface (IID_VIEW, IID_ANALYSIS,
// IID_TOOLBAR, IID_DISPLAY, IID_PM_VIEW). Every operation runs on the user-interface thread.
class IView : public IBase {
public:
    // Slot 1: deletes the view inside its library; the pointer is dead afterwards (hold it in an
    // Utility::ReleasePtr<IView>).
    virtual void Release() = 0;
    // Slot 2: creates the view's window as a child of parent, filling it; the host asks GetHwnd later.
    virtual QWidget* Create(QWidget* parent) = 0;
    // Slot 3: the view's window (owned by its Qt parent).
    virtual QWidget* GetHwnd() = 0;
    // Slot 4: the view's frame became active (1) or lost activation (0).
    virtual void Activate(int on) = 0;
    // Slot 5: a side window for the side pane, or null.
    virtual QWidget* GetSideWindow() = 0;
    // Slot 6: 2 refuses closing, anything else allows it. The host passes 0, 0.
    virtual int CanClose(int force, int reserved) = 0;

protected:
    ~IView() = default;
};

// A view that takes a data source (IID_ANALYSIS answers the same pointer as IID_VIEW).
class IAnalysis : public IView {
public:
    // Slot 7: the IDevice under which the view was opened; kept, not owned.
    virtual void SetSource(void* source) = 0;
    // Slot 8: starts the analysis (report views begin loading).
    virtual void Start() = 0;

protected:
    ~IAnalysis() = default;
};

// The six words a view plug-in's GetInterface fills; the host zeroes them before the call. Pointer-sized
// fields; everything pointed to stays owned by the library.
struct ViewPluginDesc {
    const wchar_t* name;     // display name; not read by the host
    const QIcon* icon;       // small icon of the view's frame and tree item
    IView* (*create)();      // makes one view object; nothing is registered when null
    ToolbarProvider toolbar; // ribbon provider, or null
    MessageHook hook;        // message hook, or null
    std::intptr_t kind;      // stored with the registration, never read back
};
static_assert(sizeof(ViewPluginDesc) == 6 * sizeof(void*));

// The export of a view plug-in, looked up by this name: 0 for a null desc; otherwise fills the descriptor
// (choosing the view by the view text when the library offers several) and returns 1.
extern "C" {
using GetViewInterfaceFunction = int (*)(const wchar_t* view, ViewPluginDesc* desc);
}
constexpr const char* kViewPluginExport = "GetInterface";
