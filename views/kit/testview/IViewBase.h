#pragma once

// What the plug-in object sees of a test view: twelve operations in this order, the first the destructor.
// Called on the user-interface thread.

#include "app/shell/sdk/CommandUpdate.h"
#include "compat/winmsg/WinMsg.h"

class IDevice;
class IQwInfo;
class IToolbarCallback;
class QWidget;

class IViewBase {
public:
    virtual ~IViewBase() = default;
    // Creates the view's window over the parent's client area and returns it.
    virtual QWidget* Create(QWidget* parent) = 0;
    // The window that receives the view's messages.
    virtual compat::winmsg::HWND GetHwnd() = 0;
    virtual int SetDeviceInfo(IQwInfo* info) = 0;
    virtual void SetDevice(IDevice* device) = 0;
    virtual void OnToolbarCommand(int id, const void* notify, int extra) = 0;
    virtual int OnUpdateToolbar(shell::CommandUpdate* update, IToolbarCallback* host) = 0;
    virtual void Start() = 0;
    virtual int OnData(int a, int b) = 0;
    virtual void SetActive(int active) = 0;
    // 1 when the view may stop (asking first while a test runs), 0 when the user kept the test.
    virtual int QueryStop() = 0;
    virtual int QueryClose() = 0;
};
