#pragma once

// The standby-power view (also the appliance-efficiency view): the frame around the configuration pane
// and the measurement panel, the ribbon's commands, the test's instrument steps (update rate, integration)
// and the reading of the device's updates into the panel.
//
// A test runs on the compliance-test bench: the view owns a testkit::TestRun with the test's standard
// (StandbyStandard). The panel judges each update as it comes (phase after phase, on its own clock), so the
// run evaluates live and the view takes over what the run's capture records as it arrives, keeping no
// recording. The device's updates reach the view as the host's display of it (analyser frames, power-meter
// readings) and go on to the capture; the view's live run (views::LiveRun) still gates them and tells the
// view its device's link.

#include "app/sdk/IDevice.h"
#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncItem.h"
#include "views/gaugepane/core/InstrumentSteps.h"
#include "views/gaugepane/core/MeasureSettings.h"
#include "views/gaugepane/StandbyStandard.h"
#include "views/host/PaneSwitchView.h"
#include "views/kit/test/TestRun.h"
#include "views/kit/test/TestStandard.h"

#include <QPointer>

#include <string>

namespace gaugepane {

class MeasureConfigPane;
class MeasurePanel;

// The view object (the host's four parts: views::PaneSwitchView): its live run lets the device's updates in
// while a test runs, its test run holds the test; the test's settings record is its own, which the
// configuration pane edits a copy of.
class CQwGaugepane final : public views::PaneSwitchView {
public:
    // mode 0 standby power, 1 appliance efficiency.
    explicit CQwGaugepane(int mode);

    int CanClose(int force, int reserved) override;
    void SetSource(void* source) override;
    void Show(QwInfo* info) override { m_info = info; }
    // An analyser's updates come through OnFrame, the device's shared frame (acquisition thread); handed to
    // the test run's capture.
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override;
    void Hide() override;
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    // A power meter's readings (acquisition thread): handed to the test run's capture.
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data) override;

    void ShowPane(int pane);
    void OnSize(int width, int height) override;

    MeasureConfigPane* Config() const;
    MeasurePanel* Panel() const;
    // The settings a test runs with: the configuration pane's, as its OK handed them over.
    const MeasureSettings& Settings() const { return m_settings.Get(); }
    int TestState() const { return m_testState; }
    bool Running() const { return m_test.Active(); }
    testkit::TestRun& Run() { return m_test; }

private:
    // What reading one update gave.
    enum class Taken { dropped, failed, read };

    ~CQwGaugepane() override;
    bool PictureShown() const override { return m_pane == 0; }
    // The run's start on the device (the standard's Apply): the panel's phases begin; false when the panel
    // cannot start a test.
    bool BeginTest();
    // Ends the test: the panel's phase closed, the instrument given back what the test changed, then the
    // run's end (failed with the text when there is one), which stops the device's view.
    void StopTest(const std::wstring* failure = nullptr);
    void OnRunState(testkit::TestState state);
    void OnFramesArrived();
    void OnFrameReady();
    void OnTestFinished();
    void OnTestError(int item, int kind);
    void OnTestStateChanged(int state);
    // Of the updates that arrived together, the first one of a test state that is not left out and can
    // be read: one at a time reaches the panel, the others came while it was on its way.
    template <class List, class Read> void TakeFirst(const List& updates, Read&& read);
    // True (and counted) for one of the first frames of a test state, which are left out.
    bool SkipSettlingFrame(int state);
    // The update's values into the panel's records: dropped when it cannot be read (the next one is
    // taken), failed when a value failed its check (the test has stopped).
    Taken TakeAnalyserValues(const QwLiveFrame& frame);
    Taken TakePMValues(const qw40::MeasureData& data);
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
    int m_testState = 0;
    int m_powerSkip = 0;
    int m_stabilitySkip = 0;
    // The run's start reached the panel (the device's view ran).
    bool m_began = false;
    bool m_reportAllowed = false;
    bool m_stopAvailable = false;
    FuncItem m_item;
    UPDATE_DATA_EX m_groups;
    int m_pane = 0;
    int m_savedRate = 1000;
    StandbyStandard m_standard;
    // Declared after everything its signals reach; it goes before the base's window and poster.
    testkit::TestRun m_test;
};

} // namespace gaugepane
