#include "views/lvrt/analysis/LvrtDataSet.h"

#include <algorithm>
#include <cmath>

namespace lvrt {

void CLVRTDataSet::Clear()
{
    m_sequence.clear();
    m_instrument.clear();
    m_halfCycle.clear();
    m_fullCycle.clear();
    m_samplesPerPush = 0;
    m_reactiveThreshold = 0;
}

bool CLVRTDataSet::SetWaveSink(int slot, WaveSink sink)
{
    if (slot < 0 || slot >= kSinks)
        return false;
    m_sinks[slot] = std::move(sink);
    return true;
}

void CLVRTDataSet::PushWaves(const double* const* voltageBuffers, const double* const* currentBuffers,
                             int count, double interval, int phases)
{
    m_samplesPerPush = count;
    for (int k = 0; k < phases && k < 3; ++k) {
        if (m_sinks[k])
            m_sinks[k](voltageBuffers[k], count, interval);
        if (m_sinks[6 + k])
            m_sinks[6 + k](currentBuffers[k], count, interval);
    }
    if (m_dcElement >= 0 && m_dcElement <= 6 && m_sinks[12])
        m_sinks[12](voltageBuffers[3], count, interval);
}

SequenceRecord CLVRTDataSet::GetSequenceRecord(long i) const
{
    return i >= 0 && static_cast<size_t>(i) < m_sequence.size() ? m_sequence[i] : SequenceRecord{};
}

SequenceRecord CLVRTDataSet::GetInstrumentSequenceRecord(long i) const
{
    return i >= 0 && static_cast<size_t>(i) < m_instrument.size() ? m_instrument[i] : SequenceRecord{};
}

CycleRecord CLVRTDataSet::GetHalfCycleRecord(long i) const
{
    return i >= 0 && static_cast<size_t>(i) < m_halfCycle.size() ? m_halfCycle[i] : CycleRecord{};
}

CycleRecord CLVRTDataSet::GetFullCycleRecord(long i) const
{
    // Both series have one record per position (the full-cycle one as often as the repeat says).
    return i >= 0 && static_cast<size_t>(i) < m_halfCycle.size() &&
                   static_cast<size_t>(i) < m_fullCycle.size()
               ? m_fullCycle[i]
               : CycleRecord{};
}

namespace {

constexpr double kEndOfSeries = 999999;

// The mean of `field` over the records with v <= Time <= u (the walk stops at the first record past u);
// 0 when no record lies in the window.
template <class Record, class Field>
double MeanOver(const std::vector<Record>& series, double v, double u, Field field)
{
    double sum = 0;
    size_t count = 0;
    for (const Record& r : series) {
        if (r.Time > u)
            break;
        if (r.Time >= v) {
            sum += field(r);
            ++count;
        }
    }
    return count ? sum / static_cast<double>(count) : 0.0;
}

} // namespace

void CLVRTDataSet::Means(RideThroughResult& r) const
{
    struct Window {
        double from, to;
        double* u[3];
        double* i[3];
        double* pos[3]; // UPos, PPos, QPos
        bool exists = true;
    };
    const Window windows[] = {
        {0,
         r.BeforeDropEnd,
         {&r.BeforeDropUa, &r.BeforeDropUb, &r.BeforeDropUc},
         {&r.BeforeDropIa, &r.BeforeDropIb, &r.BeforeDropIc},
         {&r.BeforeDropU1, &r.BeforeDropP, &r.BeforeDropQ},
         true},
        {r.StartLowTime,
         r.EndLowTime,
         {&r.BetweenUa, &r.BetweenUb, &r.BetweenUc},
         {&r.BetweenIa, &r.BetweenIb, &r.BetweenIc},
         {&r.OnDropU1, &r.BetweenP, &r.BetweenQ},
         true},
        {r.AfterDropStart,
         kEndOfSeries,
         {&r.AfterDropUa, &r.AfterDropUb, &r.AfterDropUc},
         {&r.AfterDropIa, &r.AfterDropIb, &r.AfterDropIc},
         {&r.AfterDropU1, &r.AfterDropP, &r.AfterDropQ},
         // Without the voltage's return there is no after-dip window: its means would be the whole
         // recording's, dip and all.
         LvrtFigureExists(r, LvrtNeeds::AfterWindow)},
    };
    for (const Window& w : windows) {
        if (!w.exists) {
            for (int k = 0; k < 3; ++k)
                *w.u[k] = *w.i[k] = *w.pos[k] = 0;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            *w.u[k] = MeanOver(m_halfCycle, w.from, w.to, [k](const CycleRecord& c) { return c.U[k]; });
            *w.i[k] = MeanOver(m_halfCycle, w.from, w.to, [k](const CycleRecord& c) { return c.I[k]; });
        }
        *w.pos[0] = MeanOver(m_sequence, w.from, w.to, [](const SequenceRecord& s) { return s.UPos; });
        *w.pos[1] = MeanOver(m_sequence, w.from, w.to, [](const SequenceRecord& s) { return s.PPos; });
        *w.pos[2] = MeanOver(m_sequence, w.from, w.to, [](const SequenceRecord& s) { return s.QPos; });
    }
}

DipSearchResult CLVRTDataSet::FindDips(double threshold) const
{
    DipSearchResult result;
    if (m_sequence.empty())
        return result;
    const double u0 = m_sequence.front().UPos;
    struct Dip {
        double start, end;
    };
    std::vector<Dip> dips;
    double open = 0;
    for (size_t p = 0; p < m_sequence.size(); ++p) {
        const SequenceRecord& r = m_sequence[p];
        if (threshold > r.UPos) {
            if (open == 0)
                open = r.Time;
            if (result.BeforeDropEnd == 0)
                for (size_t q = p; q-- > 1;)
                    if (m_sequence[q].UPos > 0.99 * u0) {
                        result.BeforeDropEnd = m_sequence[q].Time;
                        break;
                    }
        } else if (open != 0) {
            dips.push_back({open, r.Time});
            open = 0;
        }
    }
    // A dip that never closes (still running at the end of the recording) is no dip: its pre-dip window
    // would end where nothing was judged.
    if (dips.empty())
        return {};
    const Dip* longest = &dips.front();
    for (const Dip& d : dips)
        if (d.end - d.start > longest->end - longest->start)
            longest = &d;
    result.DipStart = longest->start;
    result.DipEnd = longest->end;
    // The voltage has recovered at the first full-voltage record from the end of the dip that is evaluated,
    // not from the end of an earlier, shorter one.
    for (const SequenceRecord& r : m_sequence)
        if (r.Time >= result.DipEnd && r.UPos >= 0.99 * u0) {
            result.RecoveryTime = r.Time;
            break;
        }
    return result;
}

ReactiveSupport CLVRTDataSet::FindReactiveSupport(double threshold, double dipStart, double recovery)
{
    m_reactiveThreshold = threshold;
    ReactiveSupport none;
    if (threshold == 0 || m_sequence.empty() || dipStart < 0 || dipStart > m_sequence.back().Time)
        return none;
    std::vector<ReactiveSupport> runs;
    ReactiveSupport run;
    bool open = false;
    double integral = 0;
    const auto close = [&](double end) {
        run.End = end;
        run.Delay = run.Start - dipStart;
        run.Duration = run.End - run.Start;
        run.Average = run.Duration == 0 ? 0.0 : integral / run.Duration;
        run.Reference = dipStart;
        runs.push_back(run);
        open = false;
    };
    for (size_t p = 0; p < m_sequence.size(); ++p) {
        const SequenceRecord& r = m_sequence[p];
        if (r.IqPos >= threshold && r.Time > dipStart) {
            if (!open) {
                open = true;
                run = ReactiveSupport{};
                run.Start = r.Time;
                run.Maximum = r.IqPos;
                integral = 0;
            }
            if (p + 1 < m_sequence.size())
                integral += r.IqPos * (m_sequence[p + 1].Time - r.Time);
            run.Maximum = std::max(run.Maximum, r.IqPos);
            if (r.Time >= recovery) {
                // The voltage is back while the support still runs: the run ends here, so that its
                // response time is still reported.
                close(r.Time);
                break;
            }
        } else if (open) {
            close(r.Time);
        }
    }
    if (open) {
        // The recording ended while the support ran (the voltage never came back to end it): the response
        // was seen, the end of the support was not.
        run.End = 0;
        run.Delay = run.Start - dipStart;
        run.Duration = 0;
        run.Average = kLvrtMissing;
        run.Reference = dipStart;
        runs.push_back(run);
    }
    if (runs.empty())
        return none;
    const ReactiveSupport* latest = &runs.front();
    for (const ReactiveSupport& s : runs)
        if (s.Delay > latest->Delay)
            latest = &s;
    ReactiveSupport result = *latest;
    if (latest->Delay < 20) {
        result = runs.front();
        result.End = runs.back().End;
        if (result.End == 0) {
            result.Duration = 0;
            result.Average = kLvrtMissing;
            return result;
        }
        result.Duration = result.End - result.Start;
        double sum = 0;
        size_t count = 0;
        for (const SequenceRecord& r : m_sequence)
            if (r.Time > result.Start && r.Time < result.End) {
                sum += r.IqPos;
                ++count;
            }
        result.Average = count ? sum / static_cast<double>(count) : kLvrtMissing;
    }
    return result;
}

PowerRecovery CLVRTDataSet::FindPowerRecovery(long start, double target) const
{
    PowerRecovery result;
    if (m_halfCycle.empty() || start < 0 || static_cast<size_t>(start) >= m_halfCycle.size())
        return result;
    const CycleRecord& from = m_halfCycle[start];
    size_t reached = m_halfCycle.size() - 1;
    bool found = false;
    for (size_t i = static_cast<size_t>(start) + 1; i < m_halfCycle.size(); ++i)
        if (target <= m_halfCycle[i].PTotal) {
            reached = i;
            found = true;
            break;
        }
    const CycleRecord& to = m_halfCycle[reached];
    result.Start = from.Time;
    result.End = to.Time;
    result.Duration = result.End - result.Start;
    const double base = found ? from.PTotal : target;
    result.Rate = (base == 0 || result.Duration == 0)
                      ? kLvrtMissing
                      : (to.PTotal - from.PTotal) * 100 / (base * result.Duration);
    return result;
}

SequenceRecord CLVRTDataSet::FirstSequenceAt(double t) const
{
    if (m_sequence.empty())
        return {};
    for (const SequenceRecord& r : m_sequence)
        if (t <= r.Time)
            return r;
    return m_sequence.back();
}

RideThroughResult CLVRTDataSet::AnalyzeDip(double rateU, double dropDownU, double rateQ, double rateP)
{
    const DipSearchResult d = FindDips(dropDownU);
    RideThroughResult r;
    r.RateU = rateU;
    r.P = rateP;
    r.DropDownU = dropDownU;
    r.BeforeDropEnd = d.BeforeDropEnd;
    r.StartLowTime = d.DipStart;
    r.EndLowTime = d.DipEnd;
    r.AfterDropStart = d.RecoveryTime;
    Means(r);
    r.phaseA = r.phaseB = r.phaseC = 1;
    if (!HasDip(r)) {
        // Nothing to respond to nor to recover from: the response and the recovery stay unset.
        m_reactiveThreshold = rateQ;
        return r;
    }
    r.KeepTimes = HasRecovery(r) ? r.AfterDropStart - r.BeforeDropEnd : 0;

    // Without the voltage's return the support runs until the reactive current falls (or the recording
    // ends); a recovery of 0 would end it at its first record.
    const ReactiveSupport s =
        FindReactiveSupport(rateQ, r.StartLowTime, HasRecovery(r) ? r.AfterDropStart : kEndOfSeries);
    r.QRespondStart = s.Reference;
    r.QRespondEnd = s.Start;
    r.IQWindowEnd = s.End;
    r.QRespondTime = s.Delay;
    r.IQRespondAve = s.Average;
    r.IQRespondMax = s.Maximum;

    MarkUnmeasured(r);

    long start = 0;
    const double target = RecoveryTarget(r.EndLowTime, start);
    const PowerRecovery p = FindPowerRecovery(start, target);
    r.PRestoreStart = p.Start;
    r.PRestoreEnd = p.End;
    r.PRestoreTime = p.Duration;
    r.PRespondSpeed = p.Rate;
    // Not found, the recovery runs to the recording's end: its time and rate are the recording's, not the
    // unit's, and are said to be so.
    r.powerShort = PowerFellShort(r, target) ? 1 : 0;
    return r;
}

double CLVRTDataSet::RecoveryTarget(double dipEnd, long& start) const
{
    // The power to return to is the largest seen up to the end of the dip; the recovery starts at the
    // first half cycle that reaches the end of the dip.
    double largest = 0;
    start = 0;
    for (size_t i = 0; i < m_halfCycle.size(); ++i) {
        largest = i == 0 ? m_halfCycle[i].PTotal : std::max(largest, m_halfCycle[i].PTotal);
        if (m_halfCycle[i].Time >= dipEnd) {
            start = static_cast<long>(i);
            break;
        }
    }
    return largest;
}

bool CLVRTDataSet::PowerFellShort(const RideThroughResult& r, double target) const
{
    if (!HasDip(r) || m_halfCycle.empty())
        return false;
    const CycleRecord& last = m_halfCycle.back();
    return r.PRestoreEnd >= last.Time && last.PTotal < target;
}

bool CLVRTDataSet::Unmeasured(double after, double upTo) const
{
    for (const SequenceRecord& s : m_sequence) {
        if (s.Time > upTo)
            break;
        if (s.Time > after && std::isnan(s.IqPos))
            return true;
    }
    return false;
}

void CLVRTDataSet::MarkUnmeasured(RideThroughResult& r) const
{
    r.responseUnmeasured = r.supportUnmeasured = 0;
    if (!HasDip(r))
        return;
    // A response is measured from the dip's start (or the earlier reference of a heavy-load test) to the
    // first record at the threshold; without one, the whole dip is where it was looked for.
    const double from = r.QRespondStart > 0 ? std::min(r.QRespondStart, r.StartLowTime) : r.StartLowTime;
    const bool responded = r.QRespondEnd > 0;
    r.responseUnmeasured = Unmeasured(from, responded ? r.QRespondEnd : r.EndLowTime) ? 1 : 0;
    if (responded && r.IQWindowEnd > r.QRespondEnd)
        r.supportUnmeasured = Unmeasured(r.QRespondEnd, r.IQWindowEnd) ? 1 : 0;
}

void CLVRTDataSet::Evaluate(RideThroughResult& r) const
{
    if (!m_sequence.empty()) {
        if (r.StartLowTime <= 0)
            r.StartLowTime = r.BeforeDropEnd = 0;
        if (r.EndLowTime <= 0) {
            r.EndLowTime = 0;
            r.AfterDropStart = m_sequence.back().Time;
        }
        const double u0 = m_sequence.front().UPos;
        // The pre-dip window ends at the last full-voltage record before the dip; the after-dip window
        // starts at the first one after it.
        bool returned = false;
        for (size_t p = 1; p < m_sequence.size(); ++p) {
            const SequenceRecord& s = m_sequence[p];
            if (s.UPos > 0.99 * u0 && s.Time < r.StartLowTime)
                r.BeforeDropEnd = s.Time;
            if (s.UPos > 0.99 * u0 && s.Time > r.EndLowTime) {
                r.AfterDropStart = s.Time;
                returned = true;
                break;
            }
        }
        // A return found before a dip's end the user moved later is no return from it.
        if (!returned && HasDip(r) && r.AfterDropStart < r.EndLowTime)
            r.AfterDropStart = 0;
    }
    Means(r);
    // The figures measured from the dip: none without one, and none of the response without a response.
    r.PRestoreTime = r.PRespondSpeed = r.KeepTimes = 0;
    r.IQRespondAve = r.IQRespondMax = r.QRespondTime = 0;
    r.responseUnmeasured = r.supportUnmeasured = r.powerShort = 0;
    if (!HasDip(r))
        return;
    MarkUnmeasured(r);
    // A recovery end the user left at the recording's end, below the power to return to, is no return.
    long start = 0;
    r.powerShort = PowerFellShort(r, RecoveryTarget(r.EndLowTime, start)) ? 1 : 0;
    r.PRestoreTime = r.PRestoreEnd - r.PRestoreStart;
    const double rise = FirstSequenceAt(r.PRestoreEnd).PPos - FirstSequenceAt(r.PRestoreStart).PPos;
    r.PRespondSpeed = (r.BeforeDropP == 0 || r.PRestoreTime == 0)
                          ? kLvrtMissing
                          : rise * 100 / (r.BeforeDropP * r.PRestoreTime);
    r.KeepTimes = HasRecovery(r) ? r.AfterDropStart - r.StartLowTime : 0;
    if (!HasReactiveResponse(r))
        return;
    r.QRespondTime = r.QRespondEnd - r.QRespondStart;
    if (!HasResponseWindow(r))
        return;
    double sum = 0;
    size_t count = 0;
    // The largest starts from the first record's (a recording that starts without a voltage has none).
    double largest =
        m_sequence.empty() || std::isnan(m_sequence.front().IqPos) ? -HUGE_VAL : m_sequence.front().IqPos;
    for (const SequenceRecord& s : m_sequence)
        if (s.Time > r.QRespondEnd && s.Time < r.IQWindowEnd) {
            sum += s.IqPos;
            largest = std::max(largest, s.IqPos);
            ++count;
        }
    r.IQRespondAve = count ? sum / static_cast<double>(count) : kLvrtMissing;
    r.IQRespondMax = std::isfinite(largest) ? largest : kLvrtMissing;
}

} // namespace lvrt
