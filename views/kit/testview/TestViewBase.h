#pragma once

// The base of every ride-through test view (and the model of the grid-code views'): it implements
// IViewBase, binds the view to its device and controller, keeps the state the test flow and the panes
// share (status, mode, progress, settings, element count), publishes status changes, asks before stopping
// a running test, and runs the test worker.
//
// Threads: everything on the user-interface thread except the device-event callbacks (on the device's
// thread: OnDeviceEvent must only post to the window) and the workers. A worker ends by its cancel flag
// and is joined, never terminated from outside.

#include "compat/winmsg/WinMsg.h"
#include "views/kit/testview/IViewBase.h"
#include "views/kit/testview/TestRecords.h"
#include "views/kit/testview/TestStatusPublisher.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class IDevController;
struct UPDATE_DATA_EX;

namespace compat::winmsg {
class QtWindow;
}

class CTestViewBase : public QWidget, public TestStatusChangedPublisher, public IViewBase {
public:
    CTestViewBase();
    ~CTestViewBase() override;

    // Hooks of the concrete views, in this order.
    virtual int OnViewCreated() { return 1; }
    virtual int UpdateCommandState(shell::CommandUpdate* update, IToolbarCallback* host) = 0;
    virtual void BeginCommandUpdate(IToolbarCallback*, int) {}
    // Device events 8 (disconnected) and 10 (reading stopped), on the device's thread.
    virtual void OnDeviceEvent(int) {}
    virtual void OnDeviceChanged() {}
    virtual void StopTest() {}
    virtual int TestThreadMain() { return 0; }
    virtual int MeasureThreadMain() { return 0; }
    virtual int FinishThreadMain() { return 0; }
    // The view's own window messages.
    virtual compat::winmsg::LRESULT OnMessage(compat::winmsg::UINT, compat::winmsg::WPARAM,
                                              compat::winmsg::LPARAM)
    {
        return 0;
    }

    // IViewBase
    QWidget* Create(QWidget* parent) override;
    compat::winmsg::HWND GetHwnd() override;
    int SetDeviceInfo(IQwInfo* info) override;
    void SetDevice(IDevice* device) override;
    void OnToolbarCommand(int, const void*, int) override {}
    int OnUpdateToolbar(shell::CommandUpdate* update, IToolbarCallback* host) override;
    void SetActive(int active) override { m_active = active; }
    int QueryStop() override;

    // Starts TestThreadMain on a worker; false when one runs already.
    bool StartTestThread();
    // Asks the worker to end (testCancelled() turns true) and joins it; true also without a worker.
    bool KillTestThread();
    bool testCancelled() const { return m_cancel.load(); }

    int testStatus() const { return m_testStatus; }
    int elementCount() const { return m_elementCount; }
    TestSettings& settings() { return m_settings; }
    TestProgressInfo& progress() { return m_progress; }

protected:
    void PublishStatus(int status, int elementCount, int groupCount);

    IQwInfo* m_deviceInfo = nullptr;
    std::unique_ptr<UPDATE_DATA_EX> m_updateData;
    IDevice* m_device = nullptr;
    IDevController* m_controller = nullptr;
    int m_testStatus = 0;
    int m_elementCount = 6;
    int m_testMode = 0;
    TestProgressInfo m_progress;
    TestSettings m_settings;
    int m_flowFlags[4] = {};
    std::thread m_testThread;
    int m_active = 1;
    std::string m_statusSubscriptions[2];

private:
    void Unsubscribe();

    std::unique_ptr<compat::winmsg::QtWindow> m_window;
    IDevice* m_subscribedDevice = nullptr;
    std::atomic<bool> m_cancel{false};
};
