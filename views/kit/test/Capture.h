#pragma once

// The frame sink of a compliance test: the display the device hands its frames to, on the acquisition
// thread. While started it records every frame (a recording never drops one), lets the test's own sink
// see each under the capture's lock, and tells the window that frames arrived: one notification at a time,
// however many frames came meanwhile, so the window may skip frames it is shown but never loses one that
// was recorded.
//
// Stop takes the same lock as the acquisition thread's handling of a frame: it waits for a frame being
// handled, and once it returns no frame is recorded, passed to the sink or announced until the next Start
// (a notification already on its way is swallowed).
//
// A test that keeps its own reading of each frame takes the recorded frames over as they arrive (Take):
// the capture then holds only what is not yet taken, so a run of hours does not keep every update twice.
//
// A test whose time is its analyser's updates, not the clock's, starts with a frame clock (StartCounted):
// each frame delivered counts one update period. The frames up to the lead-in's end are the lead-in's, each
// announced with its own time (leadInFrame) and none recorded; the frames after it are recorded up to the
// test's duration, and the first frame past it ends the clock (clockEnded) without being recorded. All of it
// is decided under the capture's lock, so the frames recorded are exactly those after the lead-in and
// within the duration, whatever the window thread is doing meanwhile.
//
// A power meter delivers readings (qw40::MeasureData) instead of frames: the capture answers IID_PM_VIEW
// too, and keeps the readings beside the frames by the same rules (recorded while started, announced by
// the same one notification, taken over with TakeReadings).
//
// Threads: Start, Stop and the framesArrived signal on the window thread; OnFrame on the acquisition
// thread; OnMeasureData on the acquisition thread; Recorded, RecordedCount, Take, Latest, TakeReadings
// and ReadingCount from any thread.

#include "app/sdk/IDisplay.h"
#include "views/kit/test/TestStandard.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qw40 {
struct MeasureData;
}

namespace testkit {

// A power meter's readings, as the meter delivered them: shared and never changed.
using ReadingList = std::vector<Utility::SmartPtr<qw40::MeasureData>>;

class Capture final : public QObject, public IQwDisplay {
    Q_OBJECT

public:
    // Called on the acquisition thread under the capture's lock for each recorded frame: the test's own
    // reading of it. Keep it short; it must not call back into the capture.
    using Sink = std::function<void(const QwLiveFrame& frame)>;

    // The frame clock's periods; durationMs 0: no end.
    struct FrameClock {
        long long frameMs = 0, leadInMs = 0, durationMs = 0;
    };

    explicit Capture(QObject* parent = nullptr);
    ~Capture() override;

    // Set while stopped.
    void SetSink(Sink sink);
    // Forgets the previous run's frames and records from now on.
    void Start();
    // Forgets the previous run's frames and counts the frames from now on with this clock (frameMs > 0).
    void StartCounted(FrameClock clock);
    // Forgets the previous run's frames and its counted time (stopped).
    void Clear();
    void Stop();
    // Records again after a Stop, keeping what was recorded (a paused run going on).
    void Resume();
    bool Running() const;

    // The frames recorded and not yet taken, in the order they came.
    FrameList Recorded() const;
    size_t RecordedCount() const;
    // Hands over the frames recorded since the last Take (or the Start) and forgets them; none is lost
    // between two takes.
    FrameList Take();
    // The newest recorded frame, taken or not; null before the first.
    Utility::SmartPtr<QwLiveFrame> Latest() const;
    // The time the frame clock has counted, the lead-in's included; 0 without one.
    long long CountedMs() const;
    // The power meter's readings recorded since the last TakeReadings (or the Start), in the order they
    // came, handed over and forgotten; and how many wait.
    ReadingList TakeReadings();
    size_t ReadingCount() const;

    // IBase / IQwDisplay: the device delivers through OnFrame; OnData is never the way in.
    bool QueryInterface(int id, void** out) override;
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override;
    // A power meter's reading (what its IID_PM_VIEW part hands on); a null one is none.
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data);

signals:
    void framesArrived();
    // The frame clock: one notice for each lead-in frame, with the time it ends (never coalesced: the
    // lead-in has few); once, for the first frame past the duration.
    void leadInFrame(long long elapsedMs);
    void clockEnded();

private:
    class MeterPart;
    // Under the lock while started: keep records what arrived (false: nothing was recorded); then one
    // notification for many.
    template <class Keep> void Arrive(Keep&& keep);
    void Deliver(std::uint64_t run);
    // Under the lock, for a frame: whether the frame clock (if any) records it; a lead-in frame and the
    // end of the duration are announced instead.
    bool Counts();
    // Posts what the frame clock decided for a frame; both notices are this run's only.
    void Announce(std::uint64_t run, long long leadInMs, bool ended);

    mutable std::mutex m_lock;
    bool m_running = false;
    bool m_notifyPending = false;
    std::uint64_t m_run = 0;
    FrameClock m_clock;
    long long m_counted = 0;
    bool m_clockEnded = false;
    Sink m_sink;
    FrameList m_recorded;
    Utility::SmartPtr<QwLiveFrame> m_latest;
    ReadingList m_readings;
    std::unique_ptr<MeterPart> m_meter;
};

} // namespace testkit
