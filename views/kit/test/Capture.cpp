/*
 * Takes frames and readings from the device's side and turns them into stored lists and queued
 * signals. OnFrame and OnMeasureData both go through Arrive, which checks the running state,
 * stores the item through a callback and posts a Deliver unless one is pending. Frames the clock
 * does not record are posted through Announce instead. The lists, clock and flags sit behind
 * m_lock, and signals are emitted after it is released, so a slot can call Take or Stop without
 * deadlock.
 */
#include "views/kit/test/Capture.h"

#include "app/scpi/PmMeasureData.h"

#include <QMetaObject>

namespace testkit {

// The capture's power-meter part: a meter's device asks its displays for IID_PM_VIEW and hands each
// reading to what it gets.
class Capture::MeterPart final : public IPMView {
public:
    explicit MeterPart(Capture& capture) : m_capture(capture) {}
    bool QueryInterface(int id, void** out) override { return m_capture.QueryInterface(id, out); }
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data) override
    {
        m_capture.OnMeasureData(data);
    }
    void OnADData(const Utility::SmartPtr<qw40::ADData>&) override {}

private:
    Capture& m_capture;
};

Capture::Capture(QObject* parent) : QObject(parent), m_meter(std::make_unique<MeterPart>(*this)) {}

// Defined here because destroying m_meter needs the complete MeterPart, which the header only
// declares.
Capture::~Capture() = default;

void Capture::SetSink(Sink sink)
{
    std::scoped_lock guard(m_lock);
    m_sink = std::move(sink);
}

void Capture::Start()
{
    // The empty clock has frameMs 0, so Counts lets every frame through.
    StartCounted({});
}

void Capture::StartCounted(FrameClock clock)
{
    std::scoped_lock guard(m_lock);
    m_recorded.clear();
    m_latest = {};
    m_readings.clear();
    m_notifyPending = false;
    m_clock = clock;
    m_counted = 0;
    m_clockEnded = false;
    // After a quick Stop and Start m_running is true again; only the new number makes a call
    // posted earlier drop itself.
    ++m_run;
    m_running = true;
}

void Capture::Clear()
{
    std::scoped_lock guard(m_lock);
    m_recorded.clear();
    m_latest = {};
    m_readings.clear();
    m_counted = 0;
}

long long Capture::CountedMs() const
{
    std::scoped_lock guard(m_lock);
    return m_counted;
}

void Capture::Stop()
{
    std::scoped_lock guard(m_lock);
    m_running = false;
    m_notifyPending = false;
}

void Capture::Resume()
{
    std::scoped_lock guard(m_lock);
    // A Deliver from before the Stop returns without clearing this flag; left set, it would keep
    // Arrive from posting again.
    m_notifyPending = false;
    ++m_run;
    m_running = true;
}

bool Capture::Running() const
{
    std::scoped_lock guard(m_lock);
    return m_running;
}

FrameList Capture::Recorded() const
{
    std::scoped_lock guard(m_lock);
    return m_recorded;
}

size_t Capture::RecordedCount() const
{
    std::scoped_lock guard(m_lock);
    return m_recorded.size();
}

FrameList Capture::Take()
{
    FrameList taken;
    std::scoped_lock guard(m_lock);
    // m_latest is untouched, so Latest still answers after a take.
    taken.swap(m_recorded);
    return taken;
}

Utility::SmartPtr<QwLiveFrame> Capture::Latest() const
{
    std::scoped_lock guard(m_lock);
    return m_latest;
}

ReadingList Capture::TakeReadings()
{
    ReadingList taken;
    std::scoped_lock guard(m_lock);
    taken.swap(m_readings);
    return taken;
}

size_t Capture::ReadingCount() const
{
    std::scoped_lock guard(m_lock);
    return m_readings.size();
}

bool Capture::QueryInterface(int id, void** out)
{
    void* part = nullptr;
    // Each cast picks the interface's own base address before it becomes void*; a plain this would
    // point elsewhere in the object.
    if (id == IID_DISPLAY)
        part = static_cast<IQwDisplay*>(this);
    else if (id == IID_PM_VIEW)
        part = static_cast<IPMView*>(m_meter.get());
    if (out)
        *out = part;
    return part != nullptr;
}

void Capture::OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    if (!frame)
        return;
    Arrive([&] {
        if (!Counts())
            return false;
        if (m_sink)
            m_sink(*frame);
        m_recorded.push_back(frame);
        m_latest = frame;
        return true;
    });
}

void Capture::OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data)
{
    if (!data)
        return;
    // Readings skip Counts and add no time, but Arrive refuses them too once the clock has ended.
    Arrive([&] {
        m_readings.push_back(data);
        return true;
    });
}

bool Capture::Counts()
{
    if (m_clock.frameMs <= 0)
        return true;
    // With frameMs 100, leadInMs 200 and durationMs 300, frames at 100 and 200 are announced, 300
    // to 500 are recorded, and 600 ends the clock with m_counted still 500.
    const long long at = m_counted + m_clock.frameMs;
    const bool ended = m_clock.durationMs > 0 && at > m_clock.leadInMs + m_clock.durationMs;
    if (ended)
        m_clockEnded = true;
    else
        m_counted = at;
    if (!ended && at > m_clock.leadInMs)
        return true;
    const std::uint64_t run = m_run;
    // Queued because the caller holds m_lock, which Announce takes again.
    QMetaObject::invokeMethod(
        this, [this, run, at, ended] { Announce(run, at, ended); }, Qt::QueuedConnection);
    return false;
}

template <class Keep> void Capture::Arrive(Keep&& keep)
{
    std::uint64_t run = 0;
    {
        std::scoped_lock guard(m_lock);
        if (!m_running || m_clockEnded)
            return;
        if (!keep())
            return;
        // The pending Deliver covers this item too, as it is already stored.
        if (m_notifyPending)
            return;
        m_notifyPending = true;
        run = m_run;
    }
    // Posted to the window thread; a capture destroyed first takes the posted call with it.
    QMetaObject::invokeMethod(
        this, [this, run] { Deliver(run); }, Qt::QueuedConnection);
}

void Capture::Announce(std::uint64_t run, long long leadInMs, bool ended)
{
    {
        std::scoped_lock guard(m_lock);
        if (!m_running || run != m_run)
            return;
    }
    if (ended)
        emit clockEnded();
    else
        emit leadInFrame(leadInMs);
}

void Capture::Deliver(std::uint64_t run)
{
    {
        std::scoped_lock guard(m_lock);
        // Stopped (and perhaps started again) since it was posted: the frames it announced are not this
        // run's news.
        if (!m_running || run != m_run)
            return;
        // Cleared before the signal, so a frame arriving while the slots run posts its own
        // notification.
        m_notifyPending = false;
    }
    emit framesArrived();
}

} // namespace testkit
