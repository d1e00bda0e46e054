/*
 * Builds the curve lists of the no-load and load views and turns parsed records into the points
 * those curves show. The table kKinds drives it: CurveKind looks a kind up, and the series found
 * there tells FillCurve which records of the data set to walk. CycleValue or SequenceValue then
 * picks one number out of each record. The builders create empty stores, so a curve has no points
 * until FillCurves has run. A new point kind needs a table entry and a case in one of the two
 * value functions.
 */
#include "views/lvrt/testviews/CurveKinds.h"

#include "views/lvrt/analysis/LvrtDataSet.h"

#include <array>
#include <cmath>
#include <cwchar>
#include <optional>

namespace lvrt {

namespace {

using S = CurveSeries;

// The list has 48 entries, and the slots left over keep the defaults of CurveKindInfo: kind 0,
// series None, rows 0. Asking for kind 0 thus gives the same answer as asking for an unknown kind.
// As an example of an entry, {2, FullCycle, false, 0, 4} is read from the full-cycle records,
// ignored by the no-load pane and drawn in row 4 of the load pane.
constexpr std::array<CurveKindInfo, 51> kKinds = {{
    {1, S::FullCycle, false, 2, 2},
    {2, S::FullCycle, false, 0, 4},
    {3, S::HalfCycle, false, 2, 2},
    {4, S::HalfCycle, false, 0, 4},
    {5, S::FullCycle, true, 1, 1},
    {6, S::FullCycle, true, 0, 3},
    {7, S::FullCycle, true, 0, 2},
    {8, S::Sequence, false, 0, 2},
    {9, S::Sequence, false, 0, 4},
    {10, S::Sequence, false, 0, 5},
    {11, S::Sequence, false, 0, 5},
    {12, S::Sequence, false, 0, 5},
    {13, S::Sequence, false, 0, 4},
    {14, S::Sequence, false, 0, 4},
    {15, S::Sequence, false, 0, 6},
    {22, S::InstrumentSequence, false, 0, 2},
    {23, S::InstrumentSequence, false, 0, 5},
    {24, S::InstrumentSequence, false, 0, 5},
    {25, S::InstrumentSequence, false, 0, 5},
    {26, S::InstrumentSequence, false, 0, 4},
    {27, S::InstrumentSequence, false, 0, 4},
    {28, S::InstrumentSequence, false, 0, 6},
    {29, S::HalfCycle, false, 0, 5},
    {30, S::HalfCycle, false, 0, 5},
    {31, S::HalfCycle, false, 0, 5},
    {32, S::HalfCycle, false, 0, 4},
    {33, S::HalfCycle, false, 0, 4},
    {34, S::HalfCycle, false, 0, 2},
    {35, S::HalfCycle, false, 0, 4},
    {36, S::HalfCycle, false, 0, 5},
    {37, S::HalfCycle, false, 0, 5},
    {38, S::HalfCycle, false, 0, 5},
    {40, S::HalfCycle, false, 0, 4},
    {41, S::HalfCycle, false, 0, 4},
    {42, S::HalfCycle, false, 0, 6},
    {43, S::FullCycle, false, 0, 5},
    {44, S::FullCycle, false, 0, 5},
    {45, S::FullCycle, false, 0, 5},
    {46, S::FullCycle, false, 0, 4},
    {47, S::FullCycle, false, 0, 4},
    {48, S::FullCycle, false, 0, 2},
    {49, S::FullCycle, false, 0, 4},
    {50, S::FullCycle, false, 0, 5},
    {51, S::FullCycle, false, 0, 5},
    {52, S::FullCycle, false, 0, 5},
    {53, S::FullCycle, false, 0, 4},
    {54, S::FullCycle, false, 0, 4},
    {55, S::FullCycle, false, 0, 6},
}};

// The value of a cycle record that a point kind shows (phase p of the curve).
double CycleValue(int kind, const CycleRecord& r, int p)
{
    // A phase outside 0..2, such as the -1 of a group curve, reads entry 0. The averages and
    // totals below do not use q, so for them the phase makes no difference.
    const int q = p >= 0 && p < 3 ? p : 0;
    // Half-cycle and full-cycle kinds share a case because both series deliver a CycleRecord and
    // the caller has already chosen the series. The two kinds of a case are not a fixed distance
    // apart: 29 goes with 43 and 40 with 54, but 41 goes with 53 and 42 with 55.
    switch (kind) {
    case 1:
    case 3:
        return r.U[q];
    case 2:
    case 4:
        return r.I[q];
    case 29:
    case 43:
        return r.P[q];
    case 30:
    case 44:
        return r.Q[q];
    case 31:
    case 45:
        return r.S[q];
    case 32:
    case 46:
        return r.Ip[q];
    case 33:
    case 47:
        return r.Iq[q];
    case 34:
    case 48:
        return r.UAvg;
    case 35:
    case 49:
        return r.IAvg;
    case 36:
    case 50:
        return r.PTotal;
    case 37:
    case 51:
        return r.QTotal;
    case 38:
    case 52:
        return r.STotal;
    case 40:
    case 54:
        return r.IqTotal;
    case 41:
    case 53:
        return r.IpTotal;
    case 42:
    case 55:
        return r.PFTotal;
    // Kinds 5, 6 and 7 do not get here, since FillCurve handles the envelope kinds first. A cycle
    // kind that is in the table but has no case above would show as a flat line at 0.
    default:
        return 0;
    }
}

// Kinds 22 to 28 read the same fields as 8 and 10 to 15, from records of the instrument series.
// Kind 9 has no counterpart there, so 8 pairs with 22 but 10 with 23.
double SequenceValue(int kind, const SequenceRecord& r)
{
    switch (kind) {
    case 8:
    case 22:
        return r.UPos;
    case 9:
        return r.IPos;
    case 10:
    case 23:
        return r.PPos;
    case 11:
    case 24:
        return r.QPos;
    case 12:
    case 25:
        return r.SPos;
    case 13:
    case 26:
        return r.IpPos;
    case 14:
    case 27:
        return r.IqPos;
    case 15:
    case 28:
        return r.PFPos;
    default:
        return 0;
    }
}

// Adds a valid sample; without a store the sample is dropped.
void Append(const WaveStorePtr& store, double value, double time)
{
    if (store)
        store->Append({value, time, 1});
}

// The stores are cleared before the kind is looked up, so a curve whose kind has no series ends up
// empty instead of keeping its last points.
void FillCurve(WaveShowItem& c, const CLVRTDataSet& set)
{
    // The curves live as long as the view: a new test's records replace the last test's. The sampled
    // curves' full stores are windows the chart loads, and their times come from the wave sinks.
    if (c.envelope)
        c.envelope->Clear();
    if (!IsSampledKind(c.kind)) {
        if (c.full)
            c.full->Clear();
        c.startTime = c.endTime = 0;
    }
    const CurveKindInfo info = CurveKind(c.kind);
    if (info.series == S::None)
        return;
    if (info.envelope) {
        const long n = static_cast<long>(set.FullCycleCount());
        // A record at 0.0204 s gives 20 and is kept, one at 0.0213 s gives 21 and is skipped.
        // Records are not compared with each other, so two that fall in the same kept millisecond
        // both add their pair.
        for (long i = 0; i < n; ++i) {
            const CycleRecord r = set.GetFullCycleRecord(i);
            // One record per 10 ms: the milliseconds, truncated, a multiple of 10.
            if (static_cast<long long>(r.Time * 1000) % 10 != 0)
                continue;
            const int p = c.phase >= 0 && c.phase < 3 ? c.phase : 0;
            if (c.kind == kKindVoltageWave) {
                Append(c.envelope, r.UMax[p], r.Time);
                Append(c.envelope, r.UMin[p], r.Time);
            } else if (c.kind == kKindCurrentWave) {
                Append(c.envelope, r.IMax[p], r.Time);
                Append(c.envelope, r.IMin[p], r.Time);
            } else {
                // The remaining envelope kind, the DC voltage, reads entry 3 whatever the curve's
                // phase is. Its minimum is placed 0.1 ms after the maximum, so the two samples
                // have different times.
                Append(c.envelope, r.UMax[3], r.Time);
                Append(c.envelope, r.UMin[3], r.Time + 0.0001);
            }
        }
        return;
    }
    const bool sequence = info.series == S::Sequence || info.series == S::InstrumentSequence;
    // Both sequence series take their length from SequenceCount, so GetInstrumentSequenceRecord
    // has to answer for every index below it.
    const long n = static_cast<long>(info.series == S::FullCycle   ? set.FullCycleCount()
                                     : info.series == S::HalfCycle ? set.HalfCycleCount()
                                                                   : set.SequenceCount());
    // A value that could not be measured (NaN: no voltage to split the current against) is no sample: the
    // trace breaks after the last measured one and goes on at the next.
    std::optional<chart::WaveSample> pending;
    // Each sample is held back one step, because only the next record tells whether the trace
    // breaks after it. The values 1, NaN, NaN, 4 are stored as 1 with valid 0 and 4 with valid 1.
    // NaNs at the start store nothing, as there is no sample to mark yet.
    for (long i = 0; i < n; ++i) {
        double value = 0, time = 0;
        if (sequence) {
            const SequenceRecord r =
                info.series == S::Sequence ? set.GetSequenceRecord(i) : set.GetInstrumentSequenceRecord(i);
            value = SequenceValue(c.kind, r);
            time = r.Time;
        } else {
            const CycleRecord r =
                info.series == S::FullCycle ? set.GetFullCycleRecord(i) : set.GetHalfCycleRecord(i);
            value = CycleValue(c.kind, r, c.phase);
            time = r.Time;
        }
        // The times are taken before the NaN test, so the curve's range also covers records that
        // give no sample. With no records at all, the zeros set above remain.
        if (i == 0)
            c.startTime = time;
        c.endTime = time;
        if (std::isnan(value)) {
            if (pending)
                pending->valid = 0;
            continue;
        }
        if (pending && c.full)
            c.full->Append(*pending);
        pending = chart::WaveSample{value, time, 1};
    }
    // The last sample has no successor to release it; without this step the final measured point
    // would be missing from the curve.
    if (pending && c.full)
        c.full->Append(*pending);
}

// The format must hold exactly one %lc, and the result has to fit 63 characters and the
// terminator. "U%lcrms(半周期)" with the letter a gives "Uarms(半周期)", 10 characters.
std::wstring Named(const wchar_t* format, wchar_t letter)
{
    wchar_t text[64];
    std::swprintf(text, 64, format, letter);
    return text;
}

// The stores are held by shared pointers, so a copy of the item refers to the same points. Kinds
// that are not sampled get no envelope here, which is why the filling code tests for a null store.
WaveShowItem NewCurve(int id, int element, int group, int phase, int kind, std::wstring name, bool shown)
{
    WaveShowItem c;
    c.id = id;
    c.element = element;
    c.group = group;
    c.phase = phase;
    c.kind = kind;
    c.name = std::move(name);
    c.shown = shown ? 1 : 0;
    c.colour = RandomCurveColour();
    c.full = std::make_shared<CVectorWaveData>();
    if (IsSampledKind(kind))
        c.envelope = std::make_shared<CVectorWaveData>();
    return c;
}

} // namespace

CurveKindInfo CurveKind(int kind)
{
    for (const CurveKindInfo& k : kKinds)
        if (k.kind == kind)
            return k;
    // The fallback keeps the kind that was asked for; series None makes FillCurve stop after
    // clearing, and row 0 means that neither pane draws it.
    return {kind, S::None, false, 0, 0};
}

void FillCurves(std::vector<WaveShowItem>& curves, const CLVRTDataSet& dataSet)
{
    for (WaveShowItem& c : curves)
        FillCurve(c, dataSet);
}

// Ids count up in list order, nine to a group: phase b of group 2 gets 12, 13 and 14.
// firstElements must hold groupCount entries, each the element of the group's phase a; phases b
// and c take the two elements after it.
std::vector<WaveShowItem> BuildNoLoadCurves(int groupCount, const int* firstElements)
{
    std::vector<WaveShowItem> curves;
    int id = 0;
    for (int g = 1; g <= groupCount; ++g)
        for (int p = 0; p < 3; ++p) {
            const wchar_t letter = static_cast<wchar_t>(L'a' + p);
            const int element = firstElements[g - 1] + p;
            curves.push_back(NewCurve(id++, element, g, p, 5, Named(L"U%lc", letter), true));
            curves.push_back(NewCurve(id++, element, g, p, 1, Named(L"U%lcrms", letter), true));
            // Kind 1 keeps its points in the full store, and FillCurve only ever clears this one.
            // It has to be set before the next curve is added, because that curve takes it over.
            curves.back().envelope = std::make_shared<CVectorWaveData>();
            curves.push_back(NewCurve(id++, element, g, p, 3, Named(L"U%lcrms(半周期)", letter), true));
            // The half-cycle curve shares its neighbour's envelope store (no record of its kind goes there).
            curves.back().envelope = curves[curves.size() - 2].envelope;
        }
    return curves;
}

// Ids run through three blocks: the phase curves of all groups, the DC voltage, then the group
// curves. With two groups the phase curves take 0 to 95, the DC voltage 96 and the group curves 97
// to 144. letters must hold at least three characters.
std::vector<WaveShowItem> BuildLoadCurves(int groupCount, const int* firstElements, int dcElement,
                                          const char* letters)
{
    struct Entry {
        const wchar_t* name;
        int kind;
        bool shown;
    };
    // These names are formats for Named, which puts in the phase letter.
    static constexpr Entry kPhase[] = {{L"U%lc", 5, true},
                                       {L"I%lc", 6, true},
                                       {L"U%lcrms", 1, false},
                                       {L"U%lcrms(半周期)", 3, false},
                                       {L"I%lcrms", 2, false},
                                       {L"I%lcrms(半周期)", 4, false},
                                       {L"P%lc", 43, false},
                                       {L"Q%lc", 44, false},
                                       {L"S%lc", 45, false},
                                       {L"Ip%lc", 46, false},
                                       {L"Iq%lc", 47, false},
                                       {L"P%lc(半周期)", 29, false},
                                       {L"Q%lc(半周期)", 30, false},
                                       {L"S%lc(半周期)", 31, false},
                                       {L"Ip%lc(半周期)", 32, false},
                                       {L"Iq%lc(半周期)", 33, false}};
    // These names are used as they stand and do not go through Named. Kind 41 is the Ip total and
    // 40 the Iq total, matching CycleValue, so the numbers run backwards at the end.
    static constexpr Entry kGroup[] = {{L"U1+", 8, true},
                                       {L"Ip+", 13, true},
                                       {L"Iq+", 14, true},
                                       {L"P1+", 10, true},
                                       {L"Q1+", 11, true},
                                       {L"S1+", 12, true},
                                       {L"I1+", 9, false},
                                       {L"Cos(ψ)+", 15, false},
                                       {L"∑Cos(ψ)", 55, false},
                                       {L"∑Cos(ψ)(半周期)", 42, false},
                                       {L"∑Urms", 48, false},
                                       {L"∑Irms", 49, false},
                                       {L"∑P", 50, false},
                                       {L"∑Q", 51, false},
                                       {L"∑S", 52, false},
                                       {L"∑Ip", 53, false},
                                       {L"∑Iq", 54, false},
                                       {L"∑Urms(半周期)", 34, false},
                                       {L"∑Irms(半周期)", 35, false},
                                       {L"∑P(半周期)", 36, false},
                                       {L"∑Q(半周期)", 37, false},
                                       {L"∑S(半周期)", 38, false},
                                       {L"∑Ip(半周期)", 41, false},
                                       {L"∑Iq(半周期)", 40, false}};
    std::vector<WaveShowItem> curves;
    int id = 0;
    for (int g = 1; g <= groupCount; ++g)
        for (int p = 0; p < 3; ++p)
            for (const Entry& e : kPhase)
                curves.push_back(NewCurve(id++, firstElements[g - 1] + p, g, p, e.kind,
                                          Named(e.name, static_cast<wchar_t>(letters[p])), e.shown));
    // Group -1 keeps the DC voltage out of loops that count groups from 1; the curve list has to
    // ask for that group by itself.
    curves.push_back(NewCurve(id++, dcElement, -1, 3, 7, L"Udc", true));
    for (int g = 1; g <= groupCount; ++g)
        for (const Entry& e : kGroup)
            curves.push_back(NewCurve(id++, -1, g, -1, e.kind, e.name, e.shown));
    return curves;
}

// Row 6 holds kinds 15, 28, 42 and 55. The curve's own name is left alone, so "Cos(ψ)+" stays that
// in the curve list while its trace reads "∑(Cos(ψ)+)".
std::wstring LoadTraceName(const WaveShowItem& curve)
{
    return CurveKind(curve.kind).loadRow == 6 ? L"∑(" + curve.name + L")" : curve.name;
}

} // namespace lvrt
