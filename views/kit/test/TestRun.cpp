#include "views/kit/test/TestRun.h"

#include "views/kit/progress/ProgressRun.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <exception>

namespace testkit {

TestRun::TestRun(ITestStandard& standard, QObject* parent) : QObject(parent), m_standard(standard)
{
    // The time-outs are the test's behaviour: a coarse timer would end a run up to 5 % early.
    for (QTimer* timer : {&m_leadIn, &m_duration, &m_dataWatch, &m_leadInWatch}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_leadIn, &QTimer::timeout, this, [this] { EnterRunning(); });
    connect(&m_duration, &QTimer::timeout, this, [this] { Stop(); });
    connect(&m_dataWatch, &QTimer::timeout, this, [this] { Fail(kNoDataText); });
    connect(&m_leadInWatch, &QTimer::timeout, this, [this] {
        if (m_state == TestState::leadIn)
            Fail(m_timing.leadInFailureText.empty() ? std::wstring(kNoDataText) : m_timing.leadInFailureText);
    });
    // The frame clock's lead-in ends with its last frame; its end of the duration is a stop.
    connect(&m_capture, &Capture::leadInFrame, this, [this](long long ms) {
        if (m_state != TestState::leadIn)
            return;
        if (m_timing.leadInDataTimeout.count() > 0)
            m_leadInWatch.start(m_timing.leadInDataTimeout);
        emit leadInFrame(ms);
        if (ms >= m_timing.leadIn.count())
            EnterRunning();
    });
    connect(&m_capture, &Capture::clockEnded, this, [this] { Stop(); });
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] { emit elapsedChanged(ElapsedMs()); });
    connect(&m_capture, &Capture::framesArrived, this, [this] {
        if (m_state == TestState::running && m_timing.dataTimeout.count() > 0)
            m_dataWatch.start(m_timing.dataTimeout);
    });
}

TestRun::~TestRun()
{
    m_watch.reset();
    CancelWorker();
    EndCapture();
    JoinWorker();
}

bool TestRun::Active() const
{
    return m_state == TestState::leadIn || m_state == TestState::running || m_state == TestState::paused ||
           m_state == TestState::stopping || m_state == TestState::evaluating;
}

qint64 TestRun::ElapsedMs() const
{
    if (Counted())
        return std::max<qint64>(m_capture.CountedMs() - m_timing.leadIn.count(), 0);
    if (m_state == TestState::running)
        return m_elapsedBefore + m_clock.elapsed();
    return m_elapsedAtEnd;
}

void TestRun::SetState(TestState state)
{
    if (m_state == TestState::running && state != TestState::running) {
        m_elapsedAtEnd = m_elapsedBefore + m_clock.elapsed();
        m_tick.stop();
    }
    m_state = state;
    emit stateChanged(state);
}

bool TestRun::Begin(Timing timing)
{
    if (Active())
        return false;
    JoinWorker();
    m_timing = timing;
    m_failure.clear();
    m_result.reset();
    m_elapsedAtEnd = 0;
    m_elapsedBefore = 0;
    // A run stopped in its lead-in evaluates nothing, not the frames of the run before.
    m_capture.Clear();
    return true;
}

void TestRun::Attach(IDevice* device)
{
    if (m_watch && &m_watch->Device() == device)
        return;
    if (m_session && &m_session->Device() != device)
        Cancel();
    m_watch.reset();
    if (device)
        m_watch = std::make_unique<LinkWatch>(*device,
                                              [this, device](const std::wstring& text, bool readingStopped) {
                                                  Heard(*device, text, readingStopped);
                                              });
}

void TestRun::Heard(const IDevice& device, const std::wstring& text, bool readingStopped)
{
    // The device's thread: only post. The listeners are cut off before the run goes, and a post still
    // queued goes with the run. A loss no session hears is posted too: heard while no run is active, it is
    // the test's to tell.
    const unsigned session = m_hearing.load();
    if (session == 0 && m_closing.load())
        return;
    const IDevice* from = &device;
    QMetaObject::invokeMethod(
        this, [this, session, from, text, readingStopped] { Lost(session, from, text, readingStopped); },
        Qt::QueuedConnection);
}

void TestRun::Lost(unsigned session, const IDevice* from, const std::wstring& text, bool readingStopped)
{
    // A loss that arrives once its session is closed is dropped: the session's own stop of the view ends
    // the device's reading, and that is no loss of the run. Nor is the loss of an attached device that the
    // run does not run on, nor one heard while the run starts or after it ended while another is active.
    if (session == 0 || !m_session || m_sessions != session || &m_session->Device() != from) {
        if (!Active() && m_watch && &m_watch->Device() == from &&
            !(readingStopped && !m_standard.Link().readingStopped))
            emit lostWhileIdle(text);
        return;
    }
    if (readingStopped && !m_link.readingStopped)
        return;
    Fail(text);
}

void TestRun::CloseSession()
{
    m_hearing = 0;
    // What the session's own stop of the view ends is heard as it goes: no loss of anybody's.
    m_closing = true;
    m_session.reset();
    m_closing = false;
}

bool TestRun::Start(IDevice& device, Timing timing)
{
    if (!Begin(timing))
        return false;
    m_link = m_standard.Link();
    // A run on the attached device hears it through the attachment's listeners.
    const bool attached = m_watch && &m_watch->Device() == &device;
    DeviceSession::Options options;
    options.display = m_policy.hostDisplay ? nullptr : &m_capture;
    options.viewNeedsController = m_policy.viewNeedsController;
    options.readingStoppedEnds = !attached && m_policy.readingStoppedFails && m_link.readingStopped;
    options.disconnectionEnds = !attached && m_policy.disconnectionFails;
    options.closeMode = m_policy.stopMode;
    std::wstring refusal;
    options.check = [this, &device, &refusal] { return m_standard.Check(device, refusal); };
    const unsigned session = ++m_sessions;
    if (m_link.whileStarting)
        m_hearing = session;
    m_session =
        DeviceSession::Open(device, m_standard.Name(), m_standard.Mode(), options,
                            [this, on = &device](const std::wstring& text) { Heard(*on, text, false); });
    if (!m_session) {
        m_hearing = 0;
        if (!refusal.empty()) {
            m_failure = refusal;
            SetState(TestState::failed);
        }
        return false;
    }
    std::wstring error;
    if (!m_standard.Apply(device, error)) {
        if ((error.empty() && m_policy.abandonedStartKeepsView) || m_policy.refusedStartKeepsView)
            m_session->KeepView();
        CloseSession();
        m_failure = error;
        SetState(TestState::failed);
        return false;
    }
    m_hearing = session;
    EnterLeadIn();
    return true;
}

bool TestRun::StartOnRecorder(Timing timing)
{
    if (!Begin(timing))
        return false;
    EnterLeadIn();
    return true;
}

void TestRun::EnterLeadIn()
{
    SetState(TestState::leadIn);
    if (Counted()) {
        m_capture.StartCounted(
            {m_timing.frameMs.count(), m_timing.leadIn.count(), m_timing.duration.count()});
        if (m_timing.leadIn.count() == 0)
            EnterRunning();
        else if (m_timing.leadInDataTimeout.count() > 0)
            m_leadInWatch.start(m_timing.leadInDataTimeout);
        return;
    }
    if (m_timing.leadIn.count() > 0)
        m_leadIn.start(m_timing.leadIn);
    else
        EnterRunning();
}

bool TestRun::StartEvaluation()
{
    if (!Begin({}))
        return false;
    Evaluate();
    return true;
}

void TestRun::EnterRunning()
{
    if (m_state != TestState::leadIn)
        return;
    m_leadInWatch.stop();
    // The frame clock records from the frame after the lead-in on its own, and ends the duration itself.
    if (!Counted())
        m_capture.Start();
    m_clock.start();
    SetState(TestState::running);
    m_tick.start();
    if (m_timing.duration.count() > 0 && !Counted())
        m_duration.start(m_timing.duration);
    if (m_timing.dataTimeout.count() > 0)
        m_dataWatch.start(m_timing.dataTimeout);
}

void TestRun::EndCapture()
{
    m_leadIn.stop();
    m_duration.stop();
    m_dataWatch.stop();
    m_leadInWatch.stop();
    m_capture.Stop();
    CloseSession();
}

void TestRun::Pause()
{
    if (m_state != TestState::running)
        return;
    // The frames recorded so far stay; none is recorded until Resume.
    m_capture.Stop();
    m_durationLeft = m_duration.isActive() ? std::max<qint64>(m_duration.remainingTime(), 0) : 0;
    m_duration.stop();
    m_dataWatch.stop();
    SetState(TestState::paused);
}

void TestRun::Resume()
{
    if (m_state != TestState::paused)
        return;
    m_capture.Resume();
    m_elapsedBefore = m_elapsedAtEnd;
    m_clock.start();
    SetState(TestState::running);
    m_tick.start();
    if (m_timing.duration.count() > 0 && !Counted())
        m_duration.start(std::chrono::milliseconds(m_durationLeft));
    if (m_timing.dataTimeout.count() > 0)
        m_dataWatch.start(m_timing.dataTimeout);
}

void TestRun::Stop()
{
    if (m_state != TestState::leadIn && m_state != TestState::running && m_state != TestState::paused)
        return;
    SetState(TestState::stopping);
    // A window that heard the stop may have ended the run itself (Fail, Cancel): its end stands.
    if (m_state != TestState::stopping)
        return;
    EndCapture();
    if (m_policy.evaluatesLive) {
        m_result = m_standard.LiveResult();
        SetState(TestState::done);
        return;
    }
    if (!m_timing.fetchAfterStop)
        Evaluate();
}

void TestRun::Fetched()
{
    if (m_state == TestState::stopping && m_timing.fetchAfterStop)
        Evaluate();
}

void TestRun::Evaluate()
{
    Evaluation evaluation = m_standard.MakeEvaluation(m_capture.Recorded());
    const unsigned id = ++m_evaluation;
    SetState(TestState::evaluating);
    struct Outcome {
        std::shared_ptr<const TestResult> result;
        std::wstring failure;
    };
    auto outcome = std::make_shared<Outcome>();
    m_worker = std::make_unique<views::ProgressRun>(*this);
    m_worker->Begin(
        [outcome, evaluation = std::move(evaluation)](const views::ProgressWorker& worker) {
            // An evaluation's error becomes the run's failure, in the run's own words.
            try {
                outcome->result = evaluation ? evaluation(worker.CancelFlag()) : nullptr;
            } catch (const EvaluationRefused& e) {
                outcome->failure = e.Text();
            } catch (const std::exception& e) {
                outcome->failure =
                    std::wstring(kNoResultText) + L" " + QString::fromUtf8(e.what()).toStdWString();
            } catch (...) {
                outcome->failure = kNoResultText;
            }
            return outcome->result != nullptr;
        },
        [this, id, outcome](const views::ProgressOutcome&) {
            // A cancelled, failed or restarted run drops the end of this evaluation.
            if (m_state != TestState::evaluating || m_evaluation != id)
                return;
            if (outcome->result) {
                m_result = outcome->result;
                SetState(TestState::done);
            } else {
                m_failure = outcome->failure.empty() ? std::wstring(kNoResultText) : outcome->failure;
                SetState(TestState::failed);
            }
        });
}

void TestRun::CancelWorker()
{
    if (m_worker)
        m_worker->Cancel();
}

void TestRun::Cancel()
{
    if (!Active())
        return;
    CancelWorker();
    EndCapture();
    SetState(TestState::cancelled);
}

void TestRun::CancelKeepingView()
{
    KeepView();
    Cancel();
}

void TestRun::Fail(const std::wstring& text)
{
    if (!Active())
        return;
    CancelWorker();
    EndCapture();
    m_failure = text;
    SetState(TestState::failed);
}

void TestRun::KeepView()
{
    if (m_session)
        m_session->KeepView();
}

void TestRun::WaitForEvaluation()
{
    if (m_state == TestState::evaluating)
        return;
    JoinWorker();
}

void TestRun::JoinWorker()
{
    // The runner's destructor joins its worker, which ends at its cancel flag.
    m_worker.reset();
}

} // namespace testkit
