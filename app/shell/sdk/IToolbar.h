#pragma once

#include "app/sdk/IBase.h"
#include "app/shell/sdk/CommandUpdate.h"

#include <functional>

class QAction;
class QPixmap;
class QWidget;

// The ribbon's service object for the selected tab of a view, valid only during the IToolbar call that
// hands it over. Ids are the layout ids of the view's own ribbon layout.
class IToolbarCallback {
public:
    using Callback = std::function<void(const shell::Notification*, IToolbarCallback*)>;

    // Slot 0: the control with that layout id, or null.
    virtual QAction* FindControl(int id) = 0;
    // Slot 1: the group with that id, or null.
    virtual QWidget* FindGroup(int id) = 0;
    // Slot 2: binds a callback to the option button of a group; false when the group is unknown.
    virtual bool BindControl(int groupId, Callback callback) = 0;
    // Slot 3: shows or hides a group; a group the tab lacks is ignored.
    virtual void ShowGroup(int groupId, bool visible) = 0;

protected:
    ~IToolbarCallback() = default;
};

// Handed once to a ribbon provider's init callback after all layouts are merged; owned by the ribbon and
// valid until the program ends.
class IToolbarInitParam {
public:
    // Slot 0: the command bars (the ribbon widget).
    virtual QWidget* GetCommandBars() = 0;
    // Slot 1: the provider's tab id, -1 when its layout was not merged.
    virtual int GetTabId() = 0;
    // Slot 2: the program-wide command id of a layout id, or -1.
    virtual int MapId(int layoutId) = 0;

protected:
    ~IToolbarInitParam() = default;
};

// What a ribbon provider fills (the ribbon zeroes it before every call). Pointer-sized fields only; all
// three stay owned by the providing library.
struct ToolbarInfo {
    const QPixmap* image;                   // the picture strip of the tab's buttons
    const wchar_t* ribbon;                  // the ribbon layout text (XML)
    void (*init)(IToolbarInitParam* param); // called once after the layouts are merged, or null
};
static_assert(sizeof(ToolbarInfo) == 3 * sizeof(void*));

// A ribbon provider: fills info, non-zero on success.
using ToolbarProvider = int (*)(ToolbarInfo* info);

// Command, update and tab-shown handling of a view's ribbon tab (IID_TOOLBAR). Called on the
// user-interface thread by the ribbon; ids are those of the view's own layout.
class IToolbar : public IBase {
public:
    // Slot 1: a control of the tab was used.
    virtual void OnCommand(int id, void* notification, IToolbarCallback* bars) = 0;
    // Slot 2: set the state of update->id (and of groups through bars).
    virtual void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) = 0;
    // Slot 3: the tab is being shown.
    virtual void OnShow(IToolbarCallback* bars) = 0;

protected:
    ~IToolbar() = default;
};
