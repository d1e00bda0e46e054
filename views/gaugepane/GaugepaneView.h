#pragma once

// The standby-power view (also the appliance-efficiency view): the frame around the configuration pane
// and the measurement panel, the ribbon's commands, the test's instrument steps (update rate, integration)
// and the data path that takes one frame at a time from the device's acquisition thread into the panel.

#include "app/sdk/IDevice.h"
#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncItem.h"
#include "views/gaugepane/core/InstrumentSteps.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace gaugepane {

class CQwGaugepane;
class MeasureConfigPane;
class MeasurePanel;

class GaugepaneWindow final : public QWidget {
public:
    GaugepaneWindow(CQwGaugepane* view, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CQwGaugepane* m_view;
};

class CQwGaugepane final : public IAnalysis, public IQwDisplay, public IToolbar, public IPMView {
public:
    // mode 0 standby power, 1 appliance efficiency.
    explicit CQwGaugepane(int mode);

    bool QueryInterface(int id, void** out) override;
    void Release() override;
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override { return m_window; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int force, int reserved) override;
    void SetSource(void* source) override;
    void Start() override {}
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo* info) override { m_info = info; }
    // Acquisition thread.
    void OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended, int, int,
                int) override;
    void Hide() override;
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}
    // Acquisition thread.
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data) override;
    void OnADData(const Utility::SmartPtr<qw40::ADData>&) override {}

    void ShowPane(int pane);
    void OnSize(int width, int height);
    void Draw(QPainter& painter);

    MeasureConfigPane* Config() const;
    MeasurePanel* Panel() const;
    int TestState() const { return m_testState; }
    bool Running() const { return m_running; }

private:
    ~CQwGaugepane();
    int StopTest();
    void OnDeviceEvent(DevEvent event);
    void OnFrameReady();
    void OnTestFinished();
    void OnTestError(int item, int kind);
    void OnTestStateChanged(int state);
    void Post(std::function<void()> work);
    void PostDataError(int item);
    // True (and counted) for one of the first frames of a test state, which are left out.
    bool SkipSettlingFrame(int state);
    // The frame's values into the panel's records; false when the frame is dropped (the hand-over is
    // released) or a value failed its check (the test stops).
    bool TakeAnalyserValues(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended);
    bool TakePMValues(const qw40::MeasureData* data);
    void RemoveListeners();
    TestDevice Target() const;

    int m_mode;
    int m_family = 1;
    QPointer<GaugepaneWindow> m_window;
    QPointer<MeasureConfigPane> m_config;
    QPointer<MeasurePanel> m_panel;
    IDevice* m_device = nullptr;
    device::IDevController* m_analyser = nullptr;
    IPMDevController* m_meter = nullptr;
    QwInfo* m_info = nullptr;
    // Written by the acquisition thread (the checks, the link events) and the user-interface thread.
    std::atomic<int> m_testState{0};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_powerSkip{0};
    std::atomic<int> m_stabilitySkip{0};
    bool m_reportAllowed = false;
    bool m_stopAvailable = false;
    FuncItem m_item;
    UPDATE_DATA_EX m_groups;
    std::array<std::string, 4> m_subscriptions;
    bool m_subscribed = false;
    int m_pane = 0;
    int m_savedRate = 1000;
    QPixmap m_guide;
    // The frame hand-over: true while no frame is in flight between the acquisition thread and the
    // user-interface thread. The records the panel reads are written only by the thread that took it.
    std::atomic<bool> m_frameFree{true};
    std::unique_ptr<QObject> m_poster; // receives work posted from other threads
};

} // namespace gaugepane
