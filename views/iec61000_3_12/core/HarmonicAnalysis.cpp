/*
 * Reduces a unit's frames to maxima and averages, derives from them the Rsce that fixes the
 * limits, and judges each index against those limits. Evaluate does this in a fixed order:
 * accumulate, choose the table, find the Rsce, then check, since each step reads the members the
 * previous one stored. CheckSupply adds its messages afterwards. The verdict is the message map
 * itself: a unit fails as soon as it holds one message.
 */
#include "views/iec61000_3_12/core/HarmonicAnalysis.h"

#include "views/kit/harmonic/core/LimitCompare.h"

#include <algorithm>
#include <cmath>

namespace iec312 {
namespace {

// Slope and offset of a limit line: limit in % = a x Rsce + b.
struct Line {
    double a, b;
};
// A slope of 0 marks a missing line. LineOf turns it into a null pointer, which also keeps RsceFor
// from dividing by zero.
constexpr Line kNone{0, 0};

// Per table, the lines of indices 3, 5, 7, 9, 11, 13, THD and PWHD. Table 2's order 7 rises 0.2 % per unit
// of Rsce: with 1.2 the line gave 39.6 % at Rsce 33, far above order 5's 10.9 %, where every other line
// of the table meets the standard's points at Rsce 33 and 120.
constexpr Line kLines[3][8] = {
    {{0.06, 20.0},
     {0.04, 10.0},
     {0.025, 6.5},
     {0.025, 3.0},
     {0.02, 2.5},
     {0.02, 1.4},
     {0.075, 21.0},
     {0.075, 21.0}},
    {kNone, {0.09, 8.0}, {0.06, 5.0}, kNone, {0.04, 2.0}, {0.025, 1.2}, {0.11, 9.0}, {0.075, 20.0}},
    {kNone, {0.33, 0.0}, {0.2, 0.0}, kNone, {0.14, -1.5}, {0.1, -1.0}, {0.4, 0.0}, {0.27, 13.0}},
};

// Maps a limit index to its column: 9 gives (9 - 3) / 2 = 3, THD gives 6 and PWHD 7. Even orders,
// order 1 and indices above PWHD have no column.
const Line* LineOf(int table, int index)
{
    if (table < 0 || table > 2)
        return nullptr;
    int slot = -1;
    if (index >= 3 && index <= 13 && index % 2 == 1)
        slot = (index - 3) / 2;
    else if (index == kThdIndex)
        slot = 6;
    else if (index == kPwhdIndex)
        slot = 7;
    if (slot < 0)
        return nullptr;
    const Line& l = kLines[table][slot];
    return l.a == 0 ? nullptr : &l;
}

// The odd orders a table lists.
std::span<const int> OddOrders(int table)
{
    static constexpr int kAll[] = {3, 5, 7, 9, 11, 13};
    static constexpr int kBalanced[] = {5, 7, 11, 13};
    if (table == 0)
        return kAll;
    return kBalanced;
}

} // namespace

// In table 0, order 5 at Rsce 33 gives 0.04 x 33 + 10 = 11.32 %. The Rsce is used as given;
// clamping is left to the caller.
double LimitAt(int table, int index, double rsce)
{
    const Line* l = LineOf(table, index);
    return l ? l->a * rsce + l->b : -1.0;
}

// The inverse of LimitAt: 12 % for order 5 in table 0 needs (12 - 10) / 0.04 = 50. A value below
// the line's offset gives a negative Rsce, which is a real result here and not the missing-line
// mark, unless it happens to be -1.
double RsceFor(int table, int index, double value)
{
    const Line* l = LineOf(table, index);
    return l ? (value - l->b) / l->a : -1.0;
}

double ClampRsce(double rsce)
{
    return rsce < kRsceMin ? kRsceMin : (rsce > kRsceMax ? kRsceMax : rsce);
}

// With autoLimit 0 the table set by hand is returned unchanged, and a value other than 0 or 1
// selects none. In automatic mode balanced is tested before hybrid, so it wins when both are set.
int SelectLimitTable(const TestSettings& settings, double i3)
{
    const StandardSettings& s = settings.standard;
    if (s.autoLimit == 0)
        return s.limitTable;
    if (s.autoLimit != 1)
        return kNoTable;
    const bool anyCondition = s.conditions[0] == 1 || s.conditions[1] == 1 || s.conditions[2] == 1;
    if (s.balanced == 1)
        return anyCondition ? kBalancedSpecified : kBalanced;
    // Hybrid equipment counts as balanced while its largest order 3 share stays below 5 %; exactly
    // 5 % no longer does. From there on, balancedPart 1 leaves it without a table.
    if (s.hybrid == 1) {
        if (i3 < 5)
            return anyCondition ? kBalancedSpecified : kBalanced;
        return s.balancedPart == 1 ? kNoTable : kUnbalanced;
    }
    return kUnbalanced;
}

const char* MessageText(int key)
{
    switch (key) {
    case kOverBound:
        return "谐波电流超出限值2";
    case kOverLimit:
        return "谐波电流平均值超出限值1";
    case kSupplyVoltage:
        return "输出电压超出额定电压±2%";
    case kReferenceCurrent:
        return "参考基波电流超出指定±10%";
    default:
        return "";
    }
}

// Several failing orders therefore produce a single message per key.
void CHarmonicAnalysis::AddMessage(int key)
{
    m_messages.emplace(key, MessageText(key)); // a key present keeps its first text
}

bool CHarmonicAnalysis::Evaluate(const overtonia::FrameList& frames, int row, TestSettings* settings)
{
    if (frames.empty() || row < 0 || row > 6 || !settings)
        return false;
    // Clearing comes after the argument check, so a refused call keeps the previous results, while
    // an accepted one also drops messages added by CheckSupply.
    m_summary = {};
    m_orders = {};
    m_messages.clear();
    m_evaluated = true;
    m_judged.Set(frames);
    const auto u = static_cast<uint32_t>(row);
    std::array<double, kOrders> sumCurrent{}, sumRatio{};
    double sumThd = 0, sumPwhd = 0;
    // The maxima start from 0, so a negative value is never kept.
    auto keepMax = [](double& m, double v) {
        if (v > m)
            m = v;
    };
    for (const auto& f : frames) {
        if (!f)
            continue;
        keepMax(m_summary.maxU1, f->voltage(u, 1));
        const double p = std::fabs(f->power(u, 1, 0)), q = std::fabs(f->power(u, 1, 1)),
                     s = std::fabs(f->power(u, 1, 2));
        keepMax(m_summary.maxP, p);
        keepMax(m_summary.maxQ, q);
        keepMax(m_summary.maxS, s);
        // Without apparent power the factor is undefined, and such a frame leaves the maximum as
        // it is.
        if (f->power(u, 1, 2) != 0)
            keepMax(m_summary.maxPowerFactor, p / s);
        for (size_t i = 0; i < m_summary.maxSummary.size(); ++i)
            keepMax(m_summary.maxSummary[i], f->summary(u, static_cast<overtonia::Summary>(i)));
        sumThd += f->summary(u, overtonia::Summary::thdc);
        sumPwhd += f->summary(u, overtonia::Summary::pwhd);
        for (int n = 1; n < kOrders; ++n) {
            const double i = f->current(u, static_cast<uint32_t>(n));
            const double r = f->harmonic(u, static_cast<uint32_t>(n), 3);
            keepMax(m_orders[n].maxCurrent, i);
            keepMax(m_orders[n].maxRatio, r);
            sumCurrent[n] += i;
            sumRatio[n] += r;
        }
    }
    const double count = static_cast<double>(frames.size());
    for (int n = 1; n < kOrders; ++n) {
        m_orders[n].avgCurrent = sumCurrent[n] / count;
        m_orders[n].avgRatio = sumRatio[n] / count;
    }
    m_summary.avgThd = sumThd / count;
    m_summary.avgPwhd = sumPwhd / count;

    // The choice needs the maximum of order 3, so it cannot move above the loop over the frames.
    // The result is written back so that the settings name the table actually used.
    m_table = SelectLimitTable(*settings, m_orders[3].maxRatio);
    settings->standard.limitTable = m_table;
    const double maxThd = m_summary.maxSummary[5], maxPwhd = m_summary.maxSummary[6];

    if (m_table >= 0 && m_table <= 2) {
        // The Rsce for the limits is the largest Rsce any quantity needs. The quantities are compared by
        // the Rsce their lines give, not by their percentages: THD is never below a single order's share
        // of the fundamental, so a comparison of percentages always let THD choose, and an order needing
        // Rsce 375 was judged at the Rsce 55 of THD's own line.
        const auto odd = OddOrders(m_table);
        // Odd orders enter with their averages, THD and PWHD with their maxima. In table 0, order
        // 5 averaging 12 % needs Rsce 50 and a maximum THD of 24 % needs (24 - 21) / 0.075 = 40.
        // If nothing needs more, 50 is used, and order 5 then meets its own limit of 12 %.
        double oddRsce = RsceFor(m_table, odd[0], m_orders[odd[0]].avgRatio);
        for (int n : odd)
            oddRsce = std::max(oddRsce, RsceFor(m_table, n, m_orders[n].avgRatio));
        double rsce = std::max(RsceFor(m_table, kThdIndex, maxThd), RsceFor(m_table, kPwhdIndex, maxPwhd));
        m_summary.rsceForLimits = std::max(rsce, oddRsce);
    } else {
        m_summary.rsceForLimits = -1;
    }

    // Runs over all odd orders from 3 to 13, so those the table does not list hold -1.
    for (int n = 3; n <= 13; n += 2) {
        m_orders[n].rsceForMax = RsceFor(m_table, n, m_orders[n].maxRatio);
        m_orders[n].rsceForAvg = RsceFor(m_table, n, m_orders[n].avgRatio);
    }
    m_summary.rsceMaxThd = RsceFor(m_table, kThdIndex, maxThd);
    m_summary.rsceAvgThd = RsceFor(m_table, kThdIndex, m_summary.avgThd);
    m_summary.rsceMaxPwhd = RsceFor(m_table, kPwhdIndex, maxPwhd);
    m_summary.rsceAvgPwhd = RsceFor(m_table, kPwhdIndex, m_summary.avgPwhd);

    // Unlike rsceForLimits, this figure rests on averages alone, THD and PWHD included. It stays 0
    // without a table, a case the report prints separately.
    if (m_table >= 0 && m_table <= 2) {
        const auto odd = OddOrders(m_table);
        double needed = m_orders[odd[0]].rsceForAvg;
        for (int n : odd) {
            if (m_orders[n].rsceForAvg > needed)
                needed = m_orders[n].rsceForAvg;
        }
        if (m_summary.rsceAvgThd > needed)
            needed = m_summary.rsceAvgThd;
        if (m_summary.rsceAvgPwhd > needed)
            needed = m_summary.rsceAvgPwhd;
        m_summary.minRequiredRsce = needed;
    }

    // Has to come last, since the checks read the table, the Rsce and the averages stored above.
    // Records 14 and 15 carry the verdicts of THD and PWHD in their flag, although their currents
    // belong to orders 14 and 15. Indices without a limit, and values too small to assess, keep
    // the flag 1.
    for (int n = 1; n < kOrders; ++n) {
        m_orders[n].flag = 1;
        if (CheckAverage(n) == 0) {
            m_orders[n].flag = 0;
            AddMessage(kOverLimit);
        }
        if (CheckMaximum(n) == 0) {
            m_orders[n].flag = 0;
            AddMessage(kOverBound);
        }
    }
    return true;
}

// Call after Evaluate, which supplies the maxima read here and clears the messages.
void CHarmonicAnalysis::CheckSupply(const TestSettings& settings)
{
    const double ur = settings.standard.ratedVoltage;
    // Judges the largest fundamental voltage of the test: at a rated 230 V it must lie from 225.4
    // to 234.6 V.
    if (m_summary.maxU1 < 0.98 * ur || m_summary.maxU1 > 1.02 * ur)
        AddMessage(kSupplyVoltage);
    if (settings.standard.referenceSource == 1) {
        const double iref = settings.standard.setReference;
        const double i1 = m_orders[1].maxCurrent;
        // A set reference of 10 A accepts a largest fundamental current from 9 to 11 A.
        if (i1 < 0.9 * iref || i1 > 1.1 * iref)
            AddMessage(kReferenceCurrent);
    }
}

double CHarmonicAnalysis::GetLimit(int index) const
{
    if (index < 1 || index > kPwhdIndex)
        return -1;
    // THD has the even index 14 and must be kept out of the 16/n rule. Order 4 gets 16 / 4 = 4 %,
    // and as no table is consulted, even orders are judged even when no table applies.
    if (index % 2 == 0 && index != kThdIndex)
        return 16.0 / index;
    return LimitAt(m_table, index, LimitRsce());
}

double CHarmonicAnalysis::AverageValue(int index) const
{
    if (index >= 2 && index <= 13)
        return m_orders[index].avgRatio;
    if (index == kThdIndex)
        return m_summary.avgThd;
    if (index == kPwhdIndex)
        return m_summary.avgPwhd;
    return -1;
}

double CHarmonicAnalysis::MaximumValue(int index) const
{
    if (index >= 2 && index <= 13)
        return m_orders[index].maxRatio;
    if (index == kThdIndex)
        return m_summary.maxSummary[5];
    if (index == kPwhdIndex)
        return m_summary.maxSummary[6];
    return -1;
}

int CHarmonicAnalysis::Check(int index, bool maximum, bool assessRule) const
{
    const double limit = GetLimit(index);
    // Comparing exactly with -1 works because the missing limit is returned as that literal, and
    // the lines stay positive over the clamped Rsce range.
    if (limit == -1)
        return -1;
    const double value = maximum ? MaximumValue(index) : AverageValue(index);
    // Results below 1 % give 2, which Evaluate does not count as a failure. The rule comes before
    // the limit comparison and covers THD and PWHD as well as the orders.
    if (assessRule && value < 1)
        return 2;
    // Within as the 3-2 test judges: a steady THD that chose the Rsce meets its own line, up to the
    // rounding of the line's round trip and of the average, and passes.
    return overtonia::WithinLimit(value, maximum ? 1.5 * limit : limit) ? 1 : 0;
}

int CHarmonicAnalysis::CheckAverage(int index) const
{
    return Check(index, false, true);
}

int CHarmonicAnalysis::CheckMaximum(int index) const
{
    return Check(index, true, true);
}

int CHarmonicAnalysis::CompareAverage(int index) const
{
    return Check(index, false, false);
}

int CHarmonicAnalysis::CompareMaximum(int index) const
{
    return Check(index, true, false);
}

} // namespace iec312
