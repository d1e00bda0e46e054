#pragma once

// The IEC 61000-3-12 judging of one input unit over the frames of a test: the maxima and averages of the
// harmonic currents (In/I1), of THD and of PWHD, the short-circuit ratio (Rsce) each would need, the limit
// table that applies, the checks of orders 2 to 13, THD and PWHD against their Rsce limit lines, the
// supply checks and the verdict messages that make the unit's result. One object per recorded unit;
// Evaluate always starts from zero.
//
// Limit indices: 2..13 are the orders, 14 THD, 15 PWHD. Limit lines in %: limit = a x Rsce + b per table;
// the even orders are 16/n % in every table. All percentages are of the fundamental as the analyser gives
// them in the frames.
//
// Threads: Evaluate and CheckSupply run on the evaluation thread while the windows wait; the windows read
// the results only after it has ended. No locks.

#include "views/kit/harmonic/core/HarmonicFrame.h"
#include "views/iec61000_3_12/core/TestSettings.h"

#include <array>
#include <map>
#include <string>

namespace iec312 {

inline constexpr int kOrders = 41; // 0..40
inline constexpr int kThdIndex = 14;
inline constexpr int kPwhdIndex = 15;
inline constexpr double kRsceMin = 33.0;
inline constexpr double kRsceMax = 350.0;

// The line's value a x rsce + b, or -1 where the table has no line for the index.
double LimitAt(int table, int index, double rsce);
// The Rsce at which the line reaches value, (value - b) / a, or -1 where the table has no line.
double RsceFor(int table, int index, double value);
// The table the settings call for, with i3 the maximum In/I1 of order 3 (-1: none applies).
int SelectLimitTable(const TestSettings& settings, double i3);
// Rsce clamped to the lines' range 33..350.
double ClampRsce(double rsce);

// Verdict message keys, in the order a report lists them.
enum MessageKey { kOverBound = 0, kOverLimit = 1, kSupplyVoltage = 2, kReferenceCurrent = 3 };
const char* MessageText(int key);

struct OrderRecord {
    int flag = 0; // verdict of limit index n: 1 passed, 0 failed
    double maxCurrent = 0, avgCurrent = 0;
    double maxRatio = 0, avgRatio = 0;     // In/I1, %
    double rsceForMax = 0, rsceForAvg = 0; // odd orders 3..13 only
};

// Summary maxima by the frames' summary index (0..8), and the rest.
struct SummaryValues {
    double maxPowerFactor = 0; // |P1| / |S1|
    double maxP = 0, maxU1 = 0, maxQ = 0, maxS = 0;
    std::array<double, 9> maxSummary{}; // indices 0..8 of the unit's summary block
    double avgThd = 0, avgPwhd = 0;
    double rsceForLimits = 0; // before clamping
    double minRequiredRsce = 0;
    double rsceMaxThd = 0, rsceAvgThd = 0, rsceMaxPwhd = 0, rsceAvgPwhd = 0;
};

class CHarmonicAnalysis {
public:
    CHarmonicAnalysis() = default;
    virtual ~CHarmonicAnalysis() = default;

    // Judges the unit at row (its place among the frames' units). The settings' limit table is
    // overwritten with the table used. False, nothing changed, without frames, with row above 6 or with
    // no settings.
    bool Evaluate(const overtonia::FrameList& frames, int row, TestSettings* settings);
    // The supply voltage (rated +-2 %) and, with a set reference current, the fundamental (+-10 %).
    void CheckSupply(const TestSettings& settings);

    double GetLimit(int index) const;
    // -1 no limit, 2 below 1 % (not assessed), 1 within, 0 above (the maximum against 1.5 x limit).
    int CheckAverage(int index) const;
    int CheckMaximum(int index) const;
    // As the checks, without the not-assessed rule.
    int CompareAverage(int index) const;
    int CompareMaximum(int index) const;
    // The value under test for an index, -1 for an index without one.
    double AverageValue(int index) const;
    double MaximumValue(int index) const;

    int Table() const { return m_table; }
    bool Evaluated() const { return m_evaluated; }
    // Whether Evaluate has judged these frames (a record's own, not those of a test judged before it).
    bool Judged(const overtonia::FrameList& frames) const { return m_evaluated && m_judged.Are(frames); }
    const SummaryValues& Summary() const { return m_summary; }
    const OrderRecord& Order(int n) const
    {
        return m_orders[static_cast<size_t>(n < 0 || n >= kOrders ? 0 : n)];
    }
    const std::map<int, std::string>& Messages() const { return m_messages; }
    bool Failed() const { return !m_messages.empty(); }
    // The Rsce for the limits clamped to 33..350.
    double LimitRsce() const { return ClampRsce(m_summary.rsceForLimits); }

private:
    int Check(int index, bool maximum, bool assessRule) const;
    void AddMessage(int key);

    bool m_evaluated = false;
    overtonia::JudgedFrames m_judged;
    int m_table = kNoTable;
    SummaryValues m_summary;
    std::array<OrderRecord, kOrders> m_orders{};
    std::map<int, std::string> m_messages;
};

using Evaluators = std::array<CHarmonicAnalysis, kMaxUnits>;

} // namespace iec312
