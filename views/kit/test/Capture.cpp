#include "views/kit/test/Capture.h"

#include <QMetaObject>

namespace testkit {

Capture::Capture(QObject* parent) : QObject(parent) {}

Capture::~Capture() = default;

void Capture::SetSink(Sink sink)
{
    std::scoped_lock guard(m_lock);
    m_sink = std::move(sink);
}

void Capture::Start()
{
    std::scoped_lock guard(m_lock);
    m_recorded.clear();
    m_latest = {};
    m_notifyPending = false;
    ++m_run;
    m_running = true;
}

void Capture::Clear()
{
    std::scoped_lock guard(m_lock);
    m_recorded.clear();
    m_latest = {};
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
    taken.swap(m_recorded);
    return taken;
}

Utility::SmartPtr<QwLiveFrame> Capture::Latest() const
{
    std::scoped_lock guard(m_lock);
    return m_latest;
}

bool Capture::QueryInterface(int id, void** out)
{
    void* part = id == IID_DISPLAY ? static_cast<IQwDisplay*>(this) : nullptr;
    if (out)
        *out = part;
    return part != nullptr;
}

void Capture::OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    if (!frame)
        return;
    std::uint64_t run = 0;
    {
        std::scoped_lock guard(m_lock);
        if (!m_running)
            return;
        if (m_sink)
            m_sink(*frame);
        m_recorded.push_back(frame);
        m_latest = frame;
        if (m_notifyPending)
            return;
        m_notifyPending = true;
        run = m_run;
    }
    // Posted to the window thread; a capture destroyed first takes the posted call with it.
    QMetaObject::invokeMethod(
        this, [this, run] { Deliver(run); }, Qt::QueuedConnection);
}

void Capture::Deliver(std::uint64_t run)
{
    {
        std::scoped_lock guard(m_lock);
        // Stopped (and perhaps started again) since it was posted: the frames it announced are not this
        // run's news.
        if (!m_running || run != m_run)
            return;
        m_notifyPending = false;
    }
    emit framesArrived();
}

} // namespace testkit
