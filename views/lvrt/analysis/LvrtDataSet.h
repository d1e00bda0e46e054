#pragma once

// The result of analysing one ride-through recording: the computed positive-sequence series, the
// instrument's own positive-sequence values (raw-wave CSV input), the half-cycle and full-cycle series, and
// the wave sinks through which the raw waves reach the views while the recording is parsed. The evaluation
// of the dip runs over the series.
//
// Threads: the parse appends on its worker; readers read only after the parse has ended. Shared through
// std::shared_ptr (the count is thread safe).

#include "views/lvrt/analysis/LvrtRecords.h"

#include <functional>
#include <vector>

namespace lvrt {

struct DipSearchResult {
    double BeforeDropEnd = 0, DipStart = 0, DipEnd = 0, RecoveryTime = 0;
};
struct ReactiveSupport {
    double Delay = 0, Duration = 0, Start = 0, End = 0, Reference = 0, Average = 0, Maximum = 0;
};
struct PowerRecovery {
    double Rate = 0, Duration = 0, Start = 0, End = 0;
};

using WaveSink = std::function<void(const double* samples, int count, double interval)>;

class CLVRTDataSet {
public:
    static constexpr int kSinks = 13;

    CLVRTDataSet() = default;

    void Clear();
    // Slots 0-2 voltage of phases 1-3, 6-8 their currents, 12 the DC element; false for a slot above 12.
    bool SetWaveSink(int slot, WaveSink sink);
    void PushWaves(const double* const* voltageBuffers, const double* const* currentBuffers, int count,
                   double interval, int phases);

    void AppendSequence(const SequenceRecord& r) { m_sequence.push_back(r); }
    void AppendInstrumentSequence(const SequenceRecord& r) { m_instrument.push_back(r); }
    void AppendHalfCycle(const CycleRecord& r) { m_halfCycle.push_back(r); }
    void AppendFullCycle(const CycleRecord& r)
    {
        for (int k = 0; k < m_fullCycleRepeat; ++k)
            m_fullCycle.push_back(r);
    }

    SequenceRecord GetSequenceRecord(long i) const;
    SequenceRecord GetInstrumentSequenceRecord(long i) const;
    CycleRecord GetHalfCycleRecord(long i) const;
    CycleRecord GetFullCycleRecord(long i) const;
    size_t SequenceCount() const { return m_sequence.size(); }
    size_t InstrumentSequenceCount() const { return m_instrument.size(); }
    size_t HalfCycleCount() const { return m_halfCycle.size(); }
    size_t FullCycleCount() const { return m_fullCycle.size(); }
    const std::vector<SequenceRecord>& sequence() const { return m_sequence; }
    const std::vector<CycleRecord>& halfCycles() const { return m_halfCycle; }

    int samplesPerPush() const { return m_samplesPerPush; }
    int dcElement() const { return m_dcElement; }
    void setDcElement(int element) { m_dcElement = element; }
    double reactiveThreshold() const { return m_reactiveThreshold; }

    // The evaluation of the dip.
    RideThroughResult AnalyzeDip(double rateU, double dropDownU, double rateQ, double rateP);
    void Evaluate(RideThroughResult& r) const;
    DipSearchResult FindDips(double threshold) const;
    ReactiveSupport FindReactiveSupport(double threshold, double dipStart, double recovery);
    PowerRecovery FindPowerRecovery(long start, double target) const;
    SequenceRecord FirstSequenceAt(double t) const;

private:
    void Means(RideThroughResult& r) const;
    // Whether a record with after < Time <= upTo has no measurable reactive current.
    bool Unmeasured(double after, double upTo) const;
    // The flags of what the marks of r could not measure: the response and the support.
    void MarkUnmeasured(RideThroughResult& r) const;
    // The power a recovery from a dip ending at dipEnd returns to (the largest half cycle up to the first
    // that reaches dipEnd, included) and, in start, that first half cycle (0 when none reaches it).
    double RecoveryTarget(double dipEnd, long& start) const;
    // Whether the recovery of r ends at the recording's last half cycle below the target: the power never
    // got back within the recording.
    bool PowerFellShort(const RideThroughResult& r, double target) const;

    std::vector<SequenceRecord> m_sequence, m_instrument;
    std::vector<CycleRecord> m_halfCycle, m_fullCycle;
    WaveSink m_sinks[kSinks];
    int m_samplesPerPush = 0;
    int m_fullCycleRepeat = 1;
    double m_reactiveThreshold = 0;
    int m_dcElement = -1;
};

} // namespace lvrt
