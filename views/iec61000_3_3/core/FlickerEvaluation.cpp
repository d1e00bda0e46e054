/*
 * Replays a list of frames once per unit, cuts it into observation periods and judges the outcome
 * against the limits. Init stores the frames and settings and must come first; the work waits
 * until a getter calls Compute, which fills the unit's cache in units_ and answers later calls
 * from it. The Judge methods read through those getters, GetVerdict combines them for one unit,
 * and GetTestVerdict and TestResultText combine the units taking part. Periods without a value
 * travel as negative readings, which a limit of zero or more lets pass.
 */
#include "views/iec61000_3_3/core/FlickerEvaluation.h"

#include <algorithm>
#include <cstdio>

namespace glimmer33 {

bool ExceedsLimit(double value, float limit)
{
    // Widening the limit instead would fail equal values: 3.3f is about 3.29999995, so a double
    // 3.3 would exceed it. A NaN compares false and therefore does not exceed.
    return static_cast<float>(value) > limit;
}

std::string EarlyEndText(bool failed, int completed, int periods)
{
    // The fixed text takes 37 bytes in UTF-8 and two ints at most 11 each, 59 in all, so the text
    // is never cut.
    char mark[96];
    std::snprintf(mark, sizeof mark, "（提前结束，完成%d/%d个周期）", completed, periods);
    return std::string(failed ? "失败" : "未完成") + mark;
}

void FlickerEvaluation::Init(FrameList frames, const FlickerSettings& settings)
{
    Release();
    frames_ = std::move(frames);
    // Set for an empty list too: from here on period getters answer kNoValue rather than
    // kNoFrames.
    hasFrames_ = true;
    settings_ = settings;
    // A negative count must become 0 before the cast, or it would turn into a huge vector size.
    const size_t periods = static_cast<size_t>(std::max(settings.periodCount, 0));
    for (auto& u : units_) {
        u = Unit{};
        u.dc.assign(periods, 0.0);
        u.dmax.assign(periods, 0.0);
        u.dt.assign(periods, 0.0);
    }
}

void FlickerEvaluation::Release()
{
    for (auto& u : units_)
        u = Unit{};
}

// Replays the frames for one unit on first use and caches the result; only Init replaces the
// frames, and it resets the cache as well. Returns nullptr for a unit outside 0..6, which callers
// turn into their own neutral answer. Before the first Init it hands out the empty unit without
// marking it computed.
FlickerEvaluation::Unit* FlickerEvaluation::Compute(int unit)
{
    if (unit < 0 || unit >= kMaxUnits)
        return nullptr;
    Unit& r = units_[unit];
    if (r.computed || !hasFrames_)
        return &r;
    const size_t periods = r.dc.size();
    const FlickerUnitValues* previous = nullptr;
    int j = 0;
    for (const auto& frame : frames_) {
        if (!frame)
            continue;
        const FlickerUnitValues* v = static_cast<size_t>(unit) < frame->size() ? &(*frame)[unit] : nullptr;
        if (v) {
            r.lastU = v->u;
            r.lastF = v->f;
            // The number of Pst values so far is the index of the running period. Each frame
            // overwrites that slot, so a period keeps the values of its last frame. With 12
            // periods, frames after the twelfth Pst no longer touch the slots.
            const size_t k = r.pst.size();
            if (k < periods) {
                r.dmax[k] = v->dmax;
                r.dt[k] = v->dt;
                r.dc[k] = v->dc;
            }
            if (v->pltNew) {
                r.plt = v->plt;
                r.hasPlt = true;
            }
            // The first three frames never give a Pst, and a flag held over several frames gives one.
            if (v->pstNew && j > 2 && !(previous && previous->pstNew))
                r.pst.push_back(v->pst);
        }
        // Becomes null when the frame lacks this unit, so a flag after such a gap counts as rising
        // again.
        previous = v;
        ++j;
    }
    r.computed = true;
    return &r;
}

// Reads one period slot, with the member pointer choosing dc, dmax or dt. The running period
// answers kNoValue although its slot is already being filled, because only a Pst completes it. The
// periodCount test keeps the index inside the vectors, as the Pst list can grow longer than they
// are.
double FlickerEvaluation::PeriodValue(const std::vector<double> Unit::*values, int period, int unit)
{
    if (!hasFrames_)
        return kNoFrames;
    Unit* r = Compute(unit);
    if (!r || period < 0 || static_cast<size_t>(period) >= r->pst.size() || period >= settings_.periodCount)
        return kNoValue;
    return (r->*values)[period];
}

double FlickerEvaluation::GetPeriodDc(int period, int unit)
{
    return PeriodValue(&Unit::dc, period, unit);
}

double FlickerEvaluation::GetPeriodDmax(int period, int unit)
{
    return PeriodValue(&Unit::dmax, period, unit);
}

double FlickerEvaluation::GetPeriodDt(int period, int unit)
{
    return PeriodValue(&Unit::dt, period, unit);
}

// Not capped at periodCount, unlike the period values: a Pst that arrived after the last period
// can still be read.
double FlickerEvaluation::GetPst(int period, int unit)
{
    if (!hasFrames_)
        return kNoFrames;
    Unit* r = Compute(unit);
    if (!r || period < 0 || static_cast<size_t>(period) >= r->pst.size())
        return kNoValue;
    return r->pst[period];
}

int FlickerEvaluation::PstCount(int unit)
{
    Unit* r = Compute(unit);
    return r ? static_cast<int>(r->pst.size()) : 0;
}

double FlickerEvaluation::Plt(int unit)
{
    Unit* r = Compute(unit);
    return r ? r->plt : 0.0;
}

bool FlickerEvaluation::HasPlt(int unit)
{
    Unit* r = Compute(unit);
    return r && r->hasPlt;
}

double FlickerEvaluation::LastU(int unit)
{
    Unit* r = Compute(unit);
    return r ? r->lastU : 0.0;
}

double FlickerEvaluation::LastF(int unit)
{
    Unit* r = Compute(unit);
    return r ? r->lastF : 0.0;
}

// Fails at the first period over the limit; a null member pointer selects the Pst list. A test
// without periods passes even when the check is off, since that case is decided first.
int FlickerEvaluation::JudgePeriods(uint8_t check, const std::vector<double> Unit::*values, float limit,
                                    int unit)
{
    if (settings_.periodCount < 1)
        return VERDICT_PASS;
    if (!check)
        return VERDICT_NOT_JUDGED;
    for (int i = 0; i < settings_.periodCount; ++i) {
        const double v = values ? PeriodValue(values, i, unit) : GetPst(i, unit);
        if (ExceedsLimit(v, limit))
            return VERDICT_FAIL;
    }
    return VERDICT_PASS;
}

int FlickerEvaluation::JudgeDc(int unit)
{
    return JudgePeriods(settings_.dcCheck == 1, &Unit::dc, settings_.dcLimit, unit);
}

int FlickerEvaluation::JudgeDmax(int unit)
{
    return JudgePeriods(settings_.dmaxCheck != 0, &Unit::dmax, settings_.dmaxLimit, unit);
}

int FlickerEvaluation::JudgeDt(int unit)
{
    return JudgePeriods(settings_.dtCheck == 1, &Unit::dt, settings_.dtLimit, unit);
}

int FlickerEvaluation::JudgePst(int unit)
{
    return JudgePeriods(settings_.pstCheck == 1, nullptr, settings_.pstLimit, unit);
}

int FlickerEvaluation::JudgePlt(int unit)
{
    if (settings_.pltCheck != 1)
        return VERDICT_NOT_JUDGED;
    // No Plt of this test yet: nothing to judge (the previous test's Plt is not this test's).
    if (!HasPlt(unit))
        return VERDICT_NOT_JUDGED;
    return ExceedsLimit(Plt(unit), settings_.pltLimit) ? VERDICT_FAIL : VERDICT_PASS;
}

std::optional<double> FlickerEvaluation::DmaxAverage(int unit)
{
    if (!hasFrames_ || unit < 0 || unit >= kMaxUnits)
        return std::nullopt;
    // Only completed periods count: a period still to come has no dmax, and adding its -1 would pull
    // the mean down.
    double sum = 0;
    int count = 0;
    // With dmax 3 and 5 completed and a third period to come, the mean is 8 / 2 = 4.
    for (int i = 0; i < settings_.periodCount; ++i) {
        const double v = GetPeriodDmax(i, unit);
        if (v == kNoValue || v == kNoFrames)
            continue;
        sum += v;
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

int FlickerEvaluation::JudgeDmaxAverage(int unit)
{
    if (settings_.manualDmaxCheck != 1)
        return VERDICT_NOT_JUDGED;
    const auto mean = DmaxAverage(unit);
    if (!mean)
        return VERDICT_NO_DATA;
    return ExceedsLimit(*mean, settings_.manualDmaxLimit) ? VERDICT_FAIL : VERDICT_PASS;
}

// Judges the dmax of a single frame, not of a period, against the manual limit. The position
// indexes the stored list, null entries included; -1 is handed back unchanged.
int FlickerEvaluation::JudgeFrameDmax(int unit, int framePosition)
{
    if (framePosition == -1)
        return -1;
    if (settings_.manualDmaxCheck != 1)
        return VERDICT_NOT_JUDGED;
    if (framePosition < 0 || static_cast<size_t>(framePosition) >= frames_.size() ||
        !frames_[framePosition] || unit < 0 || static_cast<size_t>(unit) >= frames_[framePosition]->size())
        return VERDICT_NO_DATA;
    return ExceedsLimit((*frames_[framePosition])[unit].dmax, settings_.manualDmaxLimit) ? VERDICT_FAIL
                                                                                         : VERDICT_PASS;
}

// Outside the flicker mode the mean dmax alone decides. In it, one failed quantity fails the unit,
// and quantities not judged count as passed.
int FlickerEvaluation::GetVerdict(int unit)
{
    if (settings_.testMode != TEST_MODE_FLICKER)
        return JudgeDmaxAverage(unit);
    if (unit == -1)
        return VERDICT_NOT_JUDGED;
    if (!hasFrames_)
        return VERDICT_NO_DATA;
    for (int v : {JudgeDc(unit), JudgeDt(unit), JudgeDmax(unit), JudgePst(unit)})
        if (v == VERDICT_FAIL)
            return VERDICT_FAIL;
    return JudgePlt(unit) == VERDICT_FAIL ? VERDICT_FAIL : VERDICT_PASS;
}

int FlickerEvaluation::GetTestVerdict()
{
    for (int u = 0; u < kMaxUnits; ++u)
        if (settings_.units[static_cast<size_t>(u)] == 1 && GetVerdict(u) == VERDICT_FAIL)
            return VERDICT_FAIL;
    // With no unit taking part this asks for unit -1, which the flicker mode answers with
    // VERDICT_NOT_JUDGED.
    return GetVerdict(settings_.FirstUnit());
}

int FlickerEvaluation::CompletedPeriods(int unit)
{
    return std::min(PstCount(unit), std::max(settings_.periodCount, 0));
}

// Compares counts only, so a test still running also answers true until its last Pst has arrived.
bool FlickerEvaluation::EndedEarly(int unit)
{
    return hasFrames_ && settings_.periodCount > 0 && CompletedPeriods(unit) < settings_.periodCount;
}

bool FlickerEvaluation::TestEndedEarly()
{
    for (int u = 0; u < kMaxUnits; ++u)
        if (settings_.units[static_cast<size_t>(u)] == 1 && EndedEarly(u))
            return true;
    return false;
}

int FlickerEvaluation::TestCompletedPeriods(bool mostCompleted)
{
    // Starting at the full count and at 0 lets any unit move both: units at 5 and 8 of 12 give
    // fewest 5, most 8.
    int fewest = std::max(settings_.periodCount, 0), most = 0;
    bool any = false;
    for (int u = 0; u < kMaxUnits; ++u) {
        if (settings_.units[static_cast<size_t>(u)] != 1)
            continue;
        any = true;
        fewest = std::min(fewest, CompletedPeriods(u));
        most = std::max(most, CompletedPeriods(u));
    }
    // Without this, a test with no units would report all its periods as completed.
    if (!any)
        return 0;
    return mostCompleted ? most : fewest;
}

std::string FlickerEvaluation::TestResultText()
{
    const int verdict = GetTestVerdict();
    if (TestEndedEarly())
        return EarlyEndText(verdict == VERDICT_FAIL, TestCompletedPeriods(), settings_.periodCount);
    return ResultText(verdict);
}

} // namespace glimmer33
