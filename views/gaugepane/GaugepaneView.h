#pragma once

// The standby-power view (also the appliance-efficiency view): the frame around the configuration pane
// and the measurement panel, the ribbon's commands, the test's instrument steps (update rate, integration)
// and the data path that takes one frame at a time from the device's acquisition thread into the panel.
//
// The test judges each frame as it comes (the panel's logic, phase after phase, on its own clock) and keeps
// no recording, so of the compliance-test bench it takes the settings record; its reading of the device is
// the live views' run (views::LiveRun), which filters both ways in (analyser frames, power-meter readings).

#include "app/sdk/IDevice.h"
#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncItem.h"
#include "views/gaugepane/core/InstrumentSteps.h"
#include "views/gaugepane/core/MeasureSettings.h"
#include "views/host/PaneSwitchView.h"
#include "views/kit/test/TestStandard.h"

#include <QPointer>

#include <atomic>
#include <string>

namespace gaugepane {

class MeasureConfigPane;
class MeasurePanel;

// The view object (the host's four parts: views::PaneSwitchView): its live run lets the device's updates in
// while a test runs; the test's settings record is its own, which the configuration pane edits a copy of.
class CQwGaugepane final : public views::PaneSwitchView {
public:
    // mode 0 standby power, 1 appliance efficiency.
    explicit CQwGaugepane(int mode);

    int CanClose(int force, int reserved) override;
    void SetSource(void* source) override;
    void Show(QwInfo* info) override { m_info = info; }
    // An analyser's updates come through OnFrame, the device's shared frame (acquisition thread).
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override;
    void Hide() override;
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    // Acquisition thread.
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data) override;

    void ShowPane(int pane);
    void OnSize(int width, int height) override;

    MeasureConfigPane* Config() const;
    MeasurePanel* Panel() const;
    // The settings a test runs with: the configuration pane's, as its OK handed them over.
    const MeasureSettings& Settings() const { return m_settings.Get(); }
    int TestState() const { return m_testState; }
    bool Running() const { return m_run.IsRunning(); }

private:
    ~CQwGaugepane() override;
    bool PictureShown() const override { return m_pane == 0; }
    int StopTest();
    void OnFrameReady();
    void OnTestFinished();
    void OnTestError(int item, int kind);
    void OnTestStateChanged(int state);
    void PostDataError(int item);
    // One frame at a time: takes the hand-over when it is free and the frame belongs to a test state, then
    // reads it with take (false: dropped, the hand-over released, or a value failed its check).
    template <class Take> void Deliver(bool anyState, Take&& take);
    // True (and counted) for one of the first frames of a test state, which are left out.
    bool SkipSettlingFrame(int state);
    // The frame's values into the panel's records; false when the frame is dropped (the hand-over is
    // released) or a value failed its check (the test stops).
    bool TakeAnalyserValues(const QwLiveFrame& frame);
    bool TakePMValues(const qw40::MeasureData* data);
    TestDevice Target() const;

    int m_mode;
    int m_family = 1;
    testkit::SettingsRecord<MeasureSettings> m_settings;
    QPointer<MeasureConfigPane> m_config;
    QPointer<MeasurePanel> m_panel;
    IDevice* m_device = nullptr;
    device::IDevController* m_analyser = nullptr;
    IPMDevController* m_meter = nullptr;
    QwInfo* m_info = nullptr;
    // Written by the acquisition thread (the checks) and the user-interface thread.
    std::atomic<int> m_testState{0};
    std::atomic<int> m_powerSkip{0};
    std::atomic<int> m_stabilitySkip{0};
    bool m_reportAllowed = false;
    bool m_stopAvailable = false;
    FuncItem m_item;
    UPDATE_DATA_EX m_groups;
    int m_pane = 0;
    int m_savedRate = 1000;
    // The frame hand-over: true while no frame is in flight between the acquisition thread and the
    // user-interface thread. The records the panel reads are written only by the thread that took it.
    std::atomic<bool> m_frameFree{true};
};

} // namespace gaugepane
