/*
 * Turns a recording into trend points by walking its frames once, in sequence, and handing batches
 * of values to a sink. The recording's kind picks the path: kind 1 rows go through the function
 * catalogue, kind 2 rows are read straight from the frame's extra data, and any other kind gives
 * progress but no points. Fixed row tables tie each selectable item to its function or data field,
 * so a row's position is its identity. The run rewinds the reader before and after, and the sink
 * sees the start, then frames and points, then exactly one closing call.
 */
#include "views/kit/report/core/OfflineTrendRun.h"

#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncItem.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwInfo.h"
#include "views/kit/report/core/FrameTableData.h"
#include "views/kit/report/core/MultiFileReader.h"

#include <cmath>

namespace tabulon {

namespace {

constexpr double kPlotLimit = 9.999e12;

// The catalogue function of each normal trend row.
constexpr int NormalFunction(int row)
{
    struct Run {
        int first, last, function;
    };
    constexpr Run runs[] = {{0, 44, 1},      {45, 45, 141},   {46, 47, 46},    {48, 49, 98},
                            {50, 59, 48},    {60, 62, 108},   {63, 65, 142},   {66, 71, 58},
                            {72, 87, 118},   {88, 90, 113},   {91, 96, 145},   {97, 106, 68},
                            {107, 110, 134}, {111, 111, 140}, {112, 112, 139}, {113, 132, 78}};
    for (const Run& r : runs)
        if (row >= r.first && row <= r.last)
            return r.function + (row - r.first);
    return 0;
}

// True for exactly the rows whose name in kNormalNames ends in "()", so the two ranges must move
// with that table. For the other rows the run passes -1 as the order.
constexpr bool NormalHasOrder(int row)
{
    return (row >= 13 && row <= 21) || (row >= 24 && row <= 31);
}

// Indexed by trend row. A name inserted or moved shifts the rows after it, so NormalFunction and
// NormalHasOrder must change with it.
const wchar_t* const kNormalNames[kNormalTrendItems] = {
    L"Urms",      L"Irms",      L"Umn",        L"Imn",        L"Udc",       L"Idc",        L"Urmn",
    L"Irmn",      L"P",         L"S",          L"Q",          L"λ",         L"φ",          L"U()",
    L"I()",       L"P()",       L"S()",        L"Q()",        L"λ()",       L"φ()",        L"φU()",
    L"φI()",      L"FreqU",     L"FreqI",      L"Z()",        L"Rs()",      L"Xs()",       L"Rp()",
    L"Xp()",      L"Uhdf()",    L"Ihdf()",     L"Phdf()",     L"Uthd",      L"Ithd",       L"Pthd",
    L"Uthf",      L"Ithf",      L"Utif",       L"Itif",       L"hvf",       L"hcf",        L"U+peak",
    L"U-peak",    L"I+peak",    L"I-peak",     L"P+peak",     L"CfU",       L"CfI",        L"Uff",
    L"Iff",       L"Pc",        L"Time",       L"WP",         L"WP+",       L"WP-",        L"q",
    L"q+",        L"q-",        L"WS",         L"WQ",         L"Pdc",       L"Pdc+",       L"Pdc-",
    L"Pmpp",      L"ηMPPTS",    L"ηMPPTD",     L"η1",         L"η2",        L"η3",         L"η4",
    L"η5",        L"η6",        L"ΔF1(Rms)",   L"ΔF1(Mean)",  L"ΔF1(Dc)",   L"ΔF1(Rmean)", L"ΔF2(Rms)",
    L"ΔF2(Mean)", L"ΔF2(Dc)",   L"ΔF2(Rmean)", L"ΔF3(Rms)",   L"ΔF3(Mean)", L"ΔF3(Dc)",    L"ΔF3(Rmean)",
    L"ΔF4(Rms)",  L"ΔF4(Mean)", L"ΔF4(Dc)",    L"ΔF4(Rmean)", L"ΔP1",       L"ΔP2",        L"ΔP3",
    L"ΔQ1",       L"ΔQ2",       L"ΔQ3",        L"Δλ1",        L"Δλ2",       L"Δλ3",        L"φUi-Uj",
    L"φUi-Uk",    L"φUi-Ii",    L"φUi-Ij",     L"φUi-Ik",     L"Speed",     L"Torque",     L"SyncSp",
    L"Slip",      L"Pm",        L"Uin",        L"Iin",        L"Pin",       L"Ke",         L"Eff",
    L"Loss",      L"F1",        L"F2",         L"F3",         L"F4",        L"F5",         L"F6",
    L"F7",        L"F8",        L"F9",         L"F10",        L"F11",       L"F12",        L"F13",
    L"F14",       L"F15",       L"F16",        L"F17",        L"F18",       L"F19",        L"F20"};

} // namespace

const std::array<NormalTrendItem, kNormalTrendItems>& NormalTrendItems()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference;
    // C++ makes this initialisation safe across threads.
    static const std::array<NormalTrendItem, kNormalTrendItems> table = [] {
        std::array<NormalTrendItem, kNormalTrendItems> t{};
        for (int row = 0; row < kNormalTrendItems; ++row)
            t[row] = {kNormalNames[row], NormalFunction(row), NormalHasOrder(row)};
        return t;
    }();
    return table;
}

// The order is fixed by ReadIecTrendValue, which turns the row number into a field index: rows 0
// to 3 and 4 to 7 are per-order values, 8 to 16 and 17 to 24 are single values per element. Only
// the first eight carry the order flag.
const std::array<IecTrendItem, kIecTrendItems>& IecTrendItems()
{
    static const std::array<IecTrendItem, kIecTrendItems> table = {{
        {L"HrmU", L"V", true},   {L"HrmI", L"A", true},    {L"Up100", L"%", true},   {L"Ip100", L"%", true},
        {L"IhrmU", L"V", true},  {L"IhrmI", L"A", true},   {L"IUp100", L"%", true},  {L"IIp100", L"%", true},
        {L"Uthd", L"%", false},  {L"thdInd", L"A", false}, {L"thdCmp", L"%", false}, {L"Itdd", L"%", false},
        {L"Idin", L"%", false},  {L"Ithd", L"%", false},   {L"Ipwhd", L"%", false},  {L"ithc", L"A", false},
        {L"Ipohc", L"A", false}, {L"Utdc", L"V", false},   {L"Utdr", L"%", false},   {L"Utid", L"%", false},
        {L"Utshd", L"%", false}, {L"Itdc", L"A", false},   {L"Itdr", L"%", false},   {L"Itid", L"%", false},
        {L"Itshd", L"%", false},
    }};
    return table;
}

int TrendDataKind(const QwInfo* info)
{
    return ReportKindOf(info);
}

// A kind other than 1 and 2 gives 0, which leaves the run's time at 0 throughout.
double TrendSecondsPerFrame(const QwInfo* info)
{
    const int kind = TrendDataKind(info);
    return kind == 2 ? 0.2 : kind == 1 ? UpdateIntervalSeconds(info) : 0.0;
}

// Adds five frames of room beyond the recording: 1200 frames at 500 ms give 1205 * 500 / 1000 =
// 602.5 seconds. The cast comes before the addition, so a large frame count cannot wrap.
double TrendSpanSeconds(uint32_t frames, double msPerFrame)
{
    return (static_cast<double>(frames) + 5) * msPerFrame / 1000;
}

// Both limits are inclusive. A rejected value, NaN and infinities included, is overwritten with 0,
// so callers must go by the result and not by the number.
bool IsPlottableTrendValue(double& v)
{
    if (std::isfinite(v) && v >= -kPlotLimit && v <= kPlotLimit)
        return true;
    v = 0;
    return false;
}

bool ReadIecTrendValue(const QW_DATA_EX* ex, int e, int item, int k, double& value)
{
    // NaN stands for "nothing read": if no branch below fills the value, the closing plottable
    // test fails and turns it into 0. The early return leaves it NaN.
    value = NAN;
    if (!ex || e < 0 || item < 0 || item >= kIecTrendItems)
        return false;
    const auto element = static_cast<size_t>(e);
    // The two per-order tables share one field layout, hence item % 4: item 6 reads field 2 of the
    // inter-harmonic table, as item 2 does of the harmonic one. A negative k, or one the table has
    // no entry for, yields no value. Later items ignore k.
    if (item < 8) {
        const auto table =
            ex->get(item < 4 ? qwdataex::iec_hrm_subgroup : qwdataex::iec_inter_hrm_subgroup, element);
        const auto entry = k >= 0 ? table.at(static_cast<size_t>(k)) : std::nullopt;
        if (entry)
            value = (*entry).*QwIecHarmonic::fields[item % 4];
    } else if (item < 17) {
        if (const auto state = ex->get(qwdataex::iec_hrm_state, element))
            value = (*state).*QwIecHrmState::fields[item - 8];
    } else {
        // Field numbering restarts at row 17, so item 20 reads field 3.
        if (const auto state = ex->get(qwdataex::iec_inter_hrm_state, element))
            value = (*state).*QwIecInterHrmState::fields[item - 17];
    }
    return IsPlottableTrendValue(value);
}

// Returns true when every frame was walked and false when cancelled; points gathered before a
// cancel are still handed over.
bool RunTrendAnalysis(QW_multi_file_reader& reader, const std::vector<TrendRunEntry>& entries,
                      const std::atomic<bool>& cancel, TrendRunSink& sink, TrendUnits unitsWanted)
{
    reader.Rewind();
    const uint32_t count = reader.GetFrameCount();
    sink.Started(count);
    const QwInfo* info = reader.GetFileInfo();
    const int kind = TrendDataKind(info);
    const double step = TrendSecondsPerFrame(info);

    std::array<std::wstring, kTrendCount> units;
    UPDATE_DATA_EX groups;
    FuncItem item;
    if (kind == 1) {
        // The under-range flags, four rows of one byte per channel, are sized before the groups
        // are passed on, and the same groups object then serves every frame.
        const uint32_t e = info->get(qwinfo::channel);
        groups.u_range_under.assign(4, std::vector<uint8_t>(e, 0));
        groups.i_range_under.assign(4, std::vector<uint8_t>(e, 0));
        item.SetElementLayout(static_cast<int>(e), static_cast<int>(info->get(qwinfo::max_element_group)));
        UpdateElementGroup(*info, groups, e);
    }
    for (const TrendRunEntry& entry : entries) {
        if (entry.trend < 0 || entry.trend >= kTrendCount)
            continue;
        if (kind == 1 && entry.item >= 0 && entry.item < kNormalTrendItems) {
            // The item's unit without a prefix, as the recording names it where it does (the motor's
            // speed, torque and Pm, the user-defined functions, a group's current difference).
            const NormalTrendItem& row = NormalTrendItems()[entry.item];
            // Only the unit is kept; the three texts are there because GetItemInfo fills them too.
            std::wstring name, elementText, orderText;
            item.GetItemInfo(info, &groups, row.function, entry.element, row.hasOrder ? entry.order : -1,
                             name, units[entry.trend], elementText, orderText);
        } else if (kind == 2 && entry.item >= 0 && entry.item < kIecTrendItems)
            units[entry.trend] = IecTrendItems()[entry.item].unit;
    }

    // Per trend: the factor of its first point's prefix, 0 until that point (TrendUnits::FirstPrefix).
    std::array<double, kTrendCount> divisors{};
    TrendBatches batches(sink, units);
    double time = 0;
    bool finished = true;
    for (uint32_t n = 0; n < count; ++n) {
        // Checked once per frame, so a cancel takes effect at a frame boundary. Relaxed order is
        // enough because the flag is read for its own value only.
        if (cancel.load(std::memory_order_relaxed)) {
            finished = false;
            break;
        }
        // The frame is valid only until the next NextFrame, so everything taken from it is stored
        // as plain numbers within this pass.
        const QW_FRAME* frame = reader.NextFrame();
        if (frame && kind == 1) {
            // Refreshes the flags from this frame before any value is read, since GetValue
            // receives the same groups.
            FuncItem::UpdateUIRangeUnder(frame->hdr, frame->ex, info, &groups);
            for (const TrendRunEntry& entry : entries) {
                if (entry.item < 0 || entry.item >= kNormalTrendItems)
                    continue;
                const NormalTrendItem& row = NormalTrendItems()[entry.item];
                // The number itself, in the function's base unit: a value text carries whichever SI
                // prefix suited that frame.
                double value = 0;
                const int order = row.hasOrder ? entry.order : -1;
                const int status = item.GetValue(frame->hdr, frame->data, frame->ex, info, &groups,
                                                 row.function, entry.element, order, value);
                // Runs before the prefix step, so a bad value never picks the prefix, and the
                // limit applies to the number in its base unit.
                if (!FuncItem::ItemValueOK(status) || !IsPlottableTrendValue(value))
                    continue;
                if (unitsWanted == TrendUnits::FirstPrefix) {
                    double& factor = divisors[static_cast<size_t>(entry.trend)];
                    // The first accepted point fixes the prefix for the whole trend, keeping its
                    // points on one scale. If that point is 1500 and its prefix has the factor
                    // 1000, it is plotted as 1.5 and a later 800 as 0.8. The prefix is put before
                    // the unit once, as the factor is then no longer 0.
                    if (factor == 0) {
                        std::wstring text, prefix;
                        item.GetItemValue(frame->hdr, frame->data, frame->ex, info, &groups, row.function,
                                          entry.element, order, text, prefix);
                        factor = SiPrefixFactor(prefix);
                        units[static_cast<size_t>(entry.trend)].insert(0, prefix);
                    }
                    value /= factor;
                }
                batches.Add({entry.trend, value, time});
            }
        } else if (frame && kind == 2) {
            for (const TrendRunEntry& entry : entries) {
                double value = 0;
                if (ReadIecTrendValue(frame->ex, entry.element, entry.item, entry.order, value))
                    batches.Add({entry.trend, value, time});
            }
        }
        // A frame that could not be read takes no time step, so the next point follows one step
        // after the last readable frame, yet it still counts as progress below.
        if (frame)
            time += step;
        batches.FrameDone(n);
    }
    // Comes before End so that the last points reach the sink ahead of Finished or Stopped.
    batches.HandRest();
    reader.Rewind();
    return batches.End(finished);
}

// n is 0-based, so with batches of 100 frames the first hand-over would come at n = 99. Batches
// are measured in frames, not points, and an empty one is skipped.
void TrendBatches::FrameDone(uint32_t n)
{
    m_sink.Frame();
    if ((n + 1) % kTrendBatchFrames == 0 && !m_points.empty()) {
        m_sink.Points(std::move(m_points), m_units);
        // A moved-from vector has no guaranteed content, so it is reset before the next points are
        // added.
        m_points = {};
    }
}

// Unlike FrameDone this calls the sink even with no points left, so the units are handed over in
// every run.
void TrendBatches::HandRest()
{
    m_sink.Points(std::move(m_points), m_units);
    m_points = {};
}

bool TrendBatches::End(bool finished)
{
    if (finished)
        m_sink.Finished();
    else
        m_sink.Stopped();
    return finished;
}

} // namespace tabulon
