#pragma once

// The hand-over of FFT frames from the device's acquisition thread to the window thread. Push copies what
// the FFT display draws of one update (every element's U, I, P and Q spectrum, the motor's speed and
// torque spectra, every group's ΣP and ΣQ spectrum, and the waveform's trigger words) into one frame of
// its own; at most one frame waits, and a frame offered while one waits is dropped and counted. Take hands
// the waiting frame to the window thread. The lines of a trace's source come out of a frame with
// FetchLines; TenLargest finds a number chart's lines.

#include "terminal/HardwareTrigger.h"
#include "terminal/Specula/FftConfiger.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class QW_DATA;
class QW_DATA_EX;
class QW_DATA_HDR;

// One update's spectra in one allocation: every array is a run of `values`, found by its record.
class FftFrame {
public:
    static constexpr std::uint32_t kMaxLines = 100001;
    struct Record {
        std::uint32_t count = 0;
        std::array<std::int64_t, 4> at{-1, -1, -1, -1}; // first value in `values`; -1 none
    };

    std::vector<Record> elements;
    bool hasMotor = false;
    Record motor;
    std::vector<Record> groups;
    std::unique_ptr<float[]> values;
    std::uint64_t valueCount = 0;
    std::uint32_t triggerEvent = 0;
    std::int32_t triggerPosition = 0;

    // The array of a source (U, I, P, Q of an element, the motor's speed or torque, ΣP or ΣQ of a group):
    // empty when the frame has none.
    std::span<const float> Array(const FftSource& source) const;
    TriggerBlock Trigger() const
    {
        return {values.get() ? values.get() : &kNoValues, triggerEvent, triggerPosition};
    }

private:
    static const float kNoValues;
};

class IInputBuff {
public:
    virtual ~IInputBuff() = default;
    virtual void SetElementCount(std::uint32_t n) = 0;
    virtual void SetGroupCount(std::uint32_t n) = 0;
    virtual bool CreateHeap() = 0;
    virtual void DestroyHeap() = 0;
    virtual bool Push(const QW_DATA_HDR* header, const QW_DATA* wave, const QW_DATA_EX* spectrum) = 0;
    virtual bool Take(std::unique_ptr<FftFrame>* frame) = 0;
    virtual void Free(std::unique_ptr<FftFrame> frame) = 0;
    virtual double GetDropRatio() = 0;
    virtual std::uint64_t GetDropped() = 0;
    virtual std::uint64_t GetOffered() = 0;
};

// Push on the acquisition thread; Take and Free on the window thread. Only the waiting frame is shared,
// exchanged under the lock; the counters change on the acquisition thread.
class CInputBuff final : public IInputBuff {
public:
    void SetElementCount(std::uint32_t n) override { m_elements = n; }
    void SetGroupCount(std::uint32_t n) override { m_groups = n; }
    // Frames are plain allocations; "the heap" is the buffer's readiness to take them. False when ready.
    bool CreateHeap() override;
    // Forgets the waiting frame and zeroes both counters.
    void DestroyHeap() override;
    // False for a null block, no elements, not ready, or a frame waiting (dropped) or one that cannot be
    // allocated (dropped). Every count is taken only as far as the update holds its array, the arrays of
    // the elements and groups only up to the update's and the buffer's counts, and the size is computed
    // in 64 bits.
    bool Push(const QW_DATA_HDR* header, const QW_DATA* wave, const QW_DATA_EX* spectrum) override;
    bool Take(std::unique_ptr<FftFrame>* frame) override;
    void Free(std::unique_ptr<FftFrame> frame) override { frame.reset(); }
    // dropped / offered; 0 while nothing was offered.
    double GetDropRatio() override;
    std::uint64_t GetDropped() override { return m_dropped; }
    std::uint64_t GetOffered() override { return m_offered; }

private:
    std::atomic<std::uint32_t> m_elements{0};
    std::atomic<std::uint32_t> m_groups{0};
    std::atomic<bool> m_ready{false};
    std::mutex m_lock;
    std::unique_ptr<FftFrame> m_pending;
    std::atomic<std::uint64_t> m_offered{0};
    std::atomic<std::uint64_t> m_dropped{0};
};

// The lines start .. end of a source into buffer (as doubles), cut at the array's last line: their count,
// 0 (nothing) when start is not below end, the function is 0 or beyond 8, the element or group is not in
// the frame, or the array holds no line at start.
std::size_t FetchLines(const FftFrame& frame, const FftSource& source, std::uint32_t start, std::uint32_t end,
                       std::vector<double>& buffer);
// The same lines as FetchLines gives, left in the frame (valid while the frame is).
std::span<const float> LinesOf(const FftFrame& frame, const FftSource& source, std::uint32_t start,
                               std::uint32_t end);

// A number chart's ten lines: the ten largest values with their indexes, largest first; an equal value
// never displaces an earlier line. All zero unless values holds more than ten.
struct TenLines {
    std::array<std::uint32_t, 10> lines{};
    std::array<double, 10> values{};
};
TenLines TenLargest(const double* values, std::size_t count);
