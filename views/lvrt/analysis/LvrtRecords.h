#pragma once

#include <cstddef>
#include <string>

// The records of a ride-through analysis. Every record is a run of doubles in a fixed order (the report and
// the curve kinds address the fields by position), so each is a plain struct of doubles only.

// The value that marks a quantity that does not exist (a division by a zero duration, power or count).
inline constexpr double kLvrtMissing = -99999999.0;

// One row of a raw-wave CSV file: the time column, CH1..CH6 and the instrument's own positive-sequence
// values U, P, Q, IP, IQ, PF and S.
struct RawWaveRecord {
    double v[14] = {};
};
static_assert(sizeof(RawWaveRecord) == 112);

// The positive-sequence values of one analysis position.
struct SequenceRecord {
    double U1 = 0, U2 = 0, U3 = 0; // fundamental RMS voltage per phase, V
    double I1 = 0, I2 = 0, I3 = 0; // fundamental RMS current per phase, A
    double UPos = 0;               // positive sequence, line-to-line RMS, V
    double IPos = 0;               // positive sequence, phase RMS, A
    double PPos = 0, QPos = 0, SPos = 0;
    double IpPos = 0, IqPos = 0; // active and reactive current, A; NaN: not measurable (no voltage)
    double PFPos = 0;            // NaN where the currents are not measurable
    double Time = 0;             // s from the start of the recording
};
static_assert(sizeof(SequenceRecord) == 15 * sizeof(double));

// The values of one window of a full or half cycle.
struct CycleRecord {
    double U[3] = {}, I[3] = {};
    double UMax[4] = {}, UMin[4] = {}; // phases 1..3, then the DC element
    double IMax[3] = {}, IMin[3] = {};
    double P[3] = {}, Q[3] = {}, S[3] = {};
    double Ip[3] = {}, Iq[3] = {}, PF[3] = {};
    double UAvg = 0, IAvg = 0;
    double PTotal = 0, QTotal = 0, STotal = 0;
    double IpTotal = 0, IqTotal = 0, PFTotal = 0;
    double Time = 0;
};
static_assert(sizeof(CycleRecord) == 47 * sizeof(double));

// The judged values of one ride-through test: the time marks, the means before, during and after the dip,
// the reactive-current response and the active-power recovery.
struct RideThroughResult {
    double BeforeDropEnd = 0, StartLowTime = 0, EndLowTime = 0, AfterDropStart = 0;
    double QRespondStart = 0, QRespondEnd = 0, IQWindowEnd = 0;
    double PRestoreStart = 0, PRestoreEnd = 0;
    double RateU = 0, P = 0, Reserved11 = 0, DropDownU = 0;
    double BeforeDropUa = 0, BeforeDropUb = 0, BeforeDropUc = 0;
    double BeforeDropIa = 0, BeforeDropIb = 0, BeforeDropIc = 0;
    double BeforeDropU1 = 0, BeforeDropP = 0, BeforeDropQ = 0, BeforeDropUdc = 0;
    double BetweenUa = 0, BetweenUb = 0, BetweenUc = 0;
    double BetweenIa = 0, BetweenIb = 0, BetweenIc = 0;
    double OnDropU1 = 0, BetweenP = 0, BetweenQ = 0, BetweenUdc = 0;
    double AfterDropUa = 0, AfterDropUb = 0, AfterDropUc = 0;
    double AfterDropIa = 0, AfterDropIb = 0, AfterDropIc = 0;
    double AfterDropU1 = 0, AfterDropP = 0, AfterDropQ = 0, AfterDropUdc = 0;
    double IQRespondAve = 0, IQRespondMax = 0, IQRespond = 0;
    double QRespondTime = 0, PRestoreTime = 0, PRespondSpeed = 0, KeepTimes = 0;
    unsigned char phaseA = 0, phaseB = 0, phaseC = 0;
    // What the recording could not show (1), so that a figure is not printed as if it had: the reactive
    // current could not be split before the response (or, without one, anywhere in the dip) because the
    // voltage was gone, nor during the support; the active power never got back to its target before the
    // recording ended (its recovery figures run to the recording's end).
    unsigned char responseUnmeasured = 0, supportUnmeasured = 0, powerShort = 0;
};
static_assert(offsetof(RideThroughResult, KeepTimes) == 49 * sizeof(double));

// What the report writes in place of a figure measured from a dip the recording does not hold, and what
// the views and LvrtRun say of such a recording.
inline constexpr const wchar_t* kNotFoundText = L"未找到";
inline constexpr const wchar_t* kNoDipText =
    L"未找到电压跌落：记录中没有低于跌落电压且已恢复的跌落，与跌落相关的结果为空。";
inline constexpr const wchar_t* kNoRecoveryText =
    L"未找到电压恢复：跌落结束后电压未回到记录开始时的99%，与恢复相关的结果为空。";
// In place of a figure of the reactive current where the voltage was too low to split the current.
inline constexpr const wchar_t* kUnmeasuredText = L"无法测量";
inline constexpr const wchar_t* kReactiveUnmeasuredText =
    L"无功电流无法测量：跌落中正序电压接近零（低于1V），电流无法分解为有功与无功分量，与之相关的结果为空。";
// Beside the recovery's figures when the power never got back within the recording.
inline constexpr const wchar_t* kNotRestoredNote = L"未恢复";
inline constexpr const wchar_t* kPowerNotRestoredText =
    L"有功功率未恢复：记录结束前有功功率未回到跌落前的功率，有功恢复时间与恢复速率计到记录结束。";

// Whether the result holds a dip: a start and an end after it. Without one, nothing that is measured from
// the dip (the means before and during it, the response, the recovery, the duration) exists.
inline bool HasDip(const RideThroughResult& r)
{
    return r.StartLowTime > 0 && r.EndLowTime > r.StartLowTime;
}

// Whether the reactive current reached its threshold after a dip: the search (or the user) set the end of
// the response. Without it there is no response time and no support to average.
inline bool HasReactiveResponse(const RideThroughResult& r)
{
    return HasDip(r) && r.QRespondEnd > 0;
}

// Whether the voltage came back after the dip: the after-dip window starts at the first full-voltage record
// (99 % of the recording's first) from the dip's end. A dip can close above the threshold and still never
// get there (a grid back at 95 %, a recording over soon after the return): then the duration of the
// disturbance and the after-dip means do not exist.
inline bool HasRecovery(const RideThroughResult& r)
{
    return HasDip(r) && r.AfterDropStart >= r.EndLowTime;
}

// Whether the reactive support ended within the recording: without a recovery to end it, a support still
// running when the recording ends has no end, so neither its length nor its mean nor its largest value.
inline bool HasResponseWindow(const RideThroughResult& r)
{
    // An end that could not be computed (NaN) is a missing value, not a missing end.
    return HasReactiveResponse(r) && !(r.IQWindowEnd < r.QRespondEnd);
}

// What a figure of the result is measured from, so that LvrtRun, the views and the report leave out the
// same figures of a recording that does not hold it.
enum class LvrtNeeds {
    Nothing,        // the test's settings
    Dip,            // the dip's marks, the means before and during it
    PowerRecovery,  // the power recovery: measured from the dip, to the recording's end when it fell short
    Recovery,       // the voltage's return: its time, the duration of the disturbance
    AfterWindow,    // the after-dip means: the whole recording's without a dip, none without a return
    Response,       // the reactive current reaching its threshold: the response time
    ResponseWindow, // the end of the support: its length, mean and largest value
};

// How a figure is printed: as a number, as not found (the recording holds nothing to measure it from), or
// as not measurable (the recording holds it, but no voltage to measure it against).
enum class LvrtFigure { Shown, NotFound, Unmeasured };

inline LvrtFigure LvrtFigureOf(const RideThroughResult& r, LvrtNeeds needs)
{
    const auto found = [](bool yes) { return yes ? LvrtFigure::Shown : LvrtFigure::NotFound; };
    switch (needs) {
    case LvrtNeeds::Nothing:
        return LvrtFigure::Shown;
    case LvrtNeeds::Dip:
    case LvrtNeeds::PowerRecovery:
        return found(HasDip(r));
    case LvrtNeeds::Recovery:
        return found(HasRecovery(r));
    case LvrtNeeds::AfterWindow:
        return found(!HasDip(r) || HasRecovery(r));
    case LvrtNeeds::Response:
        if (HasDip(r) && r.responseUnmeasured)
            return LvrtFigure::Unmeasured;
        return found(HasReactiveResponse(r));
    case LvrtNeeds::ResponseWindow:
        if (HasDip(r) && (r.responseUnmeasured || (HasReactiveResponse(r) && r.supportUnmeasured)))
            return LvrtFigure::Unmeasured;
        return found(HasResponseWindow(r));
    }
    return LvrtFigure::NotFound;
}

inline bool LvrtFigureExists(const RideThroughResult& r, LvrtNeeds needs)
{
    return LvrtFigureOf(r, needs) == LvrtFigure::Shown;
}

// The note printed beside a shown figure, or null: the recovery's figures of a power that never got back.
inline const wchar_t* LvrtFigureNote(const RideThroughResult& r, LvrtNeeds needs)
{
    return needs == LvrtNeeds::PowerRecovery && HasDip(r) && r.powerShort ? kNotRestoredNote : nullptr;
}

// The findings a view tells once its parse has ended and LvrtRun prints before its figures, one a line:
// no dip, or else no return of the voltage, a power that fell short, a reactive current not measurable.
inline std::wstring LvrtFindings(const RideThroughResult& r)
{
    if (!HasDip(r))
        return kNoDipText;
    std::wstring text;
    const auto add = [&text](const wchar_t* line) {
        text += (text.empty() ? L"" : L"\n") + std::wstring(line);
    };
    if (!HasRecovery(r))
        add(kNoRecoveryText);
    if (r.powerShort)
        add(kPowerNotRestoredText);
    if (LvrtFigureOf(r, LvrtNeeds::ResponseWindow) == LvrtFigure::Unmeasured)
        add(kReactiveUnmeasuredText);
    return text;
}
