#pragma once

// One opened grid-code view: the window the host places in its frame and the test view of its test index
// inside it. The host reaches it as IAnalysis (also for IID_VIEW), IToolbar and IQwDisplay; the test view
// only through the grid-code test-view base. The device and its information are held whichever comes
// first and handed to the test view when it is made current. The frames of a test reach it through its
// run's capture, not through this display: its updates are dropped.
//
// Threads: the user-interface thread only, but for OnData on the device's acquisition thread, which does
// nothing.

#include "views/gridwarden/TestFactory.h"

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class IDevice;

namespace gridwarden {

class GridwardenWindow : public QWidget {
public:
    GridwardenWindow(std::function<void()> resized, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> m_resized;
};

class GridwardenImpl final : public IAnalysis, public IToolbar, public IQwDisplay {
public:
    explicit GridwardenImpl(int testIndex) : m_testIndex(testIndex) {}

    bool QueryInterface(int id, void** out) override;

    // IAnalysis
    void Release() override { delete this; }
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override { return m_window; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int force, int reserved) override;
    void SetSource(void* source) override;
    void Start() override;

    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}

    // IQwDisplay
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo* info) override;
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    // Makes the view of the index current (creating it on first use).
    void ShowTest(int testIndex);
    CTestViewBase* CurrentTestView() const { return m_current; }
    int TestIndex() const { return m_testIndex; }

private:
    ~GridwardenImpl();
    void Resized();

    const int m_testIndex;
    QPointer<GridwardenWindow> m_window;
    TestViewMap m_views;
    CTestViewBase* m_current = nullptr;
    IDevice* m_device = nullptr;
    QwInfo* m_info = nullptr;
    bool m_firstUpdate = true;
};

} // namespace gridwarden
