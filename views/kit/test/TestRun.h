#pragma once

// One run of a compliance test as one state machine:
//
//   idle -> leadIn -> running -> stopping -> evaluating -> done
//                     running <-> paused   stopping -> done   (a standard that evaluates live)
//
// Start opens the device session and applies the standard's settings; the lead-in lets the analyser
// settle (its frames are not recorded); running records every frame until Stop or the test's duration;
// stopping ends the capture and the session; evaluating runs the standard's evaluation on a worker and
// ends in done with its result. A link lost or a reading stopped before the evaluation, no frame within
// the data time-out, an evaluation that throws or gives nothing: failed, with the text to show. Cancel
// from any state before done: cancelled, an evaluation's later result dropped. Whatever ends the run, the
// frames recorded so far stay in Recorded() until the next Start.
//
// A test whose analyser records on its own storage (its recorder's files) instead of handing frames over
// starts with StartOnRecorder: no device session and no capture; with fetchAfterStop the run waits in
// stopping while the test fetches the recording (Fetched goes on to the evaluation, Fail ends the run). A
// test that evaluates data it already holds (files loaded offline) starts with StartEvaluation, straight
// into evaluating. Such a test hears its own link and ends the run with Fail.
//
// The run hears its device's link through its session's listeners, or, for a test attached to its device
// (Attach), through listeners held from the attachment on, whether a run is active or not. What a loss
// does is the standard's LinkRule: heard while no run is active, while a session that has closed was open,
// or before the rule lets the run hear it, it is nobody's.
//
// Every change of state is the signal stateChanged, emitted on the window thread after the state has
// changed, so windows and tests wait for it. The elapsed-time clock counts from the start of running and
// ticks elapsedChanged once a second while running. Paused, the run records no frame and its clocks (the
// elapsed time, the duration, the data time-out) stand still; Resume goes on where the run stopped, with
// the frames recorded before the pause kept.
//
// Threads: the window thread only; the evaluation alone runs on a worker, the suite's progress runner
// without a dialog: its cancel flag is the evaluation's, its end comes back to the window thread, and an
// end that finds the run in another state or evaluating again is dropped.

#include "views/kit/test/Capture.h"
#include "views/kit/test/DeviceSession.h"
#include "views/kit/test/TestStandard.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

class IDevice;

namespace views {
class ProgressRun;
}

namespace testkit {

enum class TestState { idle, leadIn, running, stopping, evaluating, done, failed, cancelled, paused };

class TestRun final : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds leadIn{0};
        // 0: runs until Stop.
        std::chrono::milliseconds duration{0};
        // The longest wait for the next frame while running; 0: no limit.
        std::chrono::milliseconds dataTimeout{0};
        // Stopping lasts until Fetched (or Fail, Cancel): the test fetches what the analyser recorded.
        bool fetchAfterStop = false;
        // The analyser's update period where the test's time is counted in its updates: each frame
        // delivered counts this much of the lead-in and the duration (the capture's frame clock), and the
        // elapsed time is the frames' time after the lead-in. 0: the clock's time.
        std::chrono::milliseconds frameMs{0};
        // With the frame clock: the longest wait for the next lead-in frame, after which the run fails
        // with leadInFailureText (kNoDataText when empty); 0: no limit.
        std::chrono::milliseconds leadInDataTimeout{0};
        std::wstring leadInFailureText{};
    };

    // How the run holds its device, where a test differs from the defaults. Set while no run is active.
    struct Policy {
        // The frames come through the test's own display, which the host registered on the device and which
        // hands each to capture().OnFrame; the session adds no display of its own.
        bool hostDisplay = false;
        // The test's view is started only on a device with a controller.
        bool viewNeedsController = false;
        // The device's reading stopping fails the run; where false only a lost link does.
        bool readingStoppedFails = true;
        // The device's disconnection fails the run; where false the test hears its device itself and ends
        // the run (Fail, Cancel or Stop) when it judges the link lost.
        bool disconnectionFails = true;
        // The mode the end of the run stops the test's view in; -1: the standard's mode.
        int stopMode = -1;
        // The standard judges the frames as they come, on the window thread: the stop ends the run done
        // at once with LiveResult, and no evaluation runs after it.
        bool evaluatesLive = false;
        // An Apply refused without a text (the user abandoned the start) leaves the test's view running
        // on the analyser, ready for the next start; the run fails without a text as before.
        bool abandonedStartKeepsView = false;
        // Any Apply refused, with a text or without, leaves the test's view running on the analyser: a test
        // whose analyser stays in its mode after a failed start (releasing it is the test's own stop). The
        // run fails with the text as before.
        bool refusedStartKeepsView = false;
    };

    static constexpr const wchar_t* kNoDataText = L"设备在规定时间内没有送来数据，测试已停止!";
    static constexpr const wchar_t* kNoResultText = L"测试数据评估失败!";

    explicit TestRun(ITestStandard& standard, QObject* parent = nullptr);
    // Takes its listeners off the attached device, cancels what runs and waits for the evaluation's worker,
    // which ends at its cancel flag.
    ~TestRun() override;

    // Hears this device's disconnection and the end of its reading from now until another device (or
    // null) is attached or the run goes: a test view holds its device's listeners while the device is
    // attached to it, and a run started on that device subscribes none of its own. Attaching the device
    // attached already changes nothing; attaching another than the active run's cancels the run.
    void Attach(IDevice* device);

    // From idle or an ended run: false (the state unchanged, or failed when the standard's check or the
    // analyser refused with a text) when the device cannot start the test; the device has told the user.
    bool Start(IDevice& device, Timing timing);
    // From idle or an ended run, for a test whose analyser records on its own storage: the lead-in and
    // running without a device session or a capture (Recorded stays empty). False while a run is active.
    bool StartOnRecorder(Timing timing);
    // From idle or an ended run: the evaluation of data the test holds already, without a session, a
    // capture or a clock. False while a run is active.
    bool StartEvaluation();
    // In stopping, held by fetchAfterStop: the recording is fetched, the evaluation runs.
    void Fetched();
    void SetPolicy(Policy policy) { m_policy = policy; }
    // Running, paused or in the lead-in: stops recording and evaluates what was recorded.
    void Stop();
    // Running: paused. Paused: running again. Otherwise nothing.
    void Pause();
    void Resume();
    void Cancel();
    // Cancel, the test's view left running on the analyser (the listeners and the display still go): for a
    // test started afresh on the analyser as it stands, whose next Start starts the view again.
    void CancelKeepingView();
    // Ends a run that has not reached done with this text.
    void Fail(const std::wstring& text);
    // The end of the active run leaves the test's view running on the analyser (a test that goes on after
    // it heard its link lost keeps its place on the device for the link's return); the next run does not.
    void KeepView();
    // Waits for an evaluation that a Cancel or Fail left running on its worker (it ends at its cancel
    // flag), so that what it reads may go; its result is dropped. At once when none runs.
    void WaitForEvaluation();

    TestState State() const { return m_state; }
    bool Active() const;
    const std::wstring& FailureText() const { return m_failure; }
    std::shared_ptr<const TestResult> Result() const { return m_result; }
    FrameList Recorded() const { return m_capture.Recorded(); }
    Capture& capture() { return m_capture; }
    qint64 ElapsedMs() const;

signals:
    void stateChanged(testkit::TestState state);
    void elapsedChanged(qint64 ms);
    // With the frame clock, in the lead-in: a lead-in frame was delivered, the lead-in's time at its end.
    void leadInFrame(qint64 ms);
    // The attached device's loss, counted by the standard's link rule, heard while no run was active: no
    // run's to end, told to a test whose own state outlives its runs.
    void lostWhileIdle(const std::wstring& text);

private:
    void SetState(TestState state);
    bool Begin(Timing timing);
    void EnterLeadIn();
    void EnterRunning();
    void Evaluate();
    void EndCapture();
    void JoinWorker();
    void CancelWorker();
    // The session goes; no loss is the run's from then on.
    void CloseSession();
    // The device's thread: a loss of that device heard, posted as the loss of the session that hears now
    // (if any).
    void Heard(const IDevice& device, const std::wstring& text, bool readingStopped);
    // The window thread: a loss of that session, judged by its device and the standard's rule.
    void Lost(unsigned session, const IDevice* from, const std::wstring& text, bool readingStopped);

    ITestStandard& m_standard;
    // Declared before the session: the session takes the capture off the device before the capture goes.
    Capture m_capture;
    std::unique_ptr<DeviceSession> m_session;
    TestState m_state = TestState::idle;
    Timing m_timing;
    Policy m_policy;
    std::wstring m_failure;
    std::shared_ptr<const TestResult> m_result;
    bool Counted() const { return m_timing.frameMs.count() > 0; }

    QTimer m_leadIn, m_duration, m_dataWatch, m_leadInWatch, m_tick;
    QElapsedTimer m_clock;
    qint64 m_elapsedAtEnd = 0;
    // The running time before the last resume.
    qint64 m_elapsedBefore = 0;
    // What was left of the duration when the run paused.
    qint64 m_durationLeft = 0;
    std::unique_ptr<views::ProgressRun> m_worker;
    unsigned m_evaluation = 0;
    unsigned m_sessions = 0; // the sessions opened, to tell a late loss of an earlier one
    // The session whose losses count now (0: none), read on the device's thread as it hears one.
    std::atomic<unsigned> m_hearing{0};
    // Set while the session goes, read on the device's thread: what its stop of the view ends is no loss.
    std::atomic<bool> m_closing{false};
    LinkRule m_link;
    // The attached device's listeners; they call Heard.
    std::unique_ptr<LinkWatch> m_watch;
};

} // namespace testkit
