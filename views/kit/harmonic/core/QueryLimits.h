#pragma once

// The judging of one input unit over the frames of a test: the maximum and average current of every
// harmonic order, the unit's summary maxima, each order's verdict against limit 1 and limit 2 of the
// equipment class, the test conditions, and the notes that make the unit's verdict. One object per enabled
// unit, of the class the settings name (CreateQueryLimits). Evaluate always starts from zero.
//
// Threads: Evaluate and CheckTestConditions run on the analysis thread while the windows wait; the windows
// read the results only after the analysis has ended. No locks.

#include "views/kit/harmonic/core/HarmonicFrame.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace overtonia {

class HarmonicLimitTable;
struct HarmonicTestSettings;

struct OrderResult {
    int status = 0; // 0 pass, 1 fail, 2 not applicable (too small to judge)
    double maximum = 0;
    int overLimitCount = 0; // class A: frames above 1.5 x limit 1
    double average = 0;
};

struct LimitNote {
    int id = 0;
    std::string text; // UTF-8
};

// The note texts by id (0..7).
const char* NoteText(int id);

// What the limits of classes C and D rest on: the fundamental current (A), the power factor and the active
// power (W). An evaluation uses its own maxima; the comparison of stored tests the means of theirs.
struct LimitBasis {
    double fundamental = 0, powerFactor = 0, power = 0;
};

// The summary maxima an evaluation keeps.
enum class SummaryMax {
    powerFactor,
    activePower,
    voltage,
    pohcLimit,
    pohc,
    thc,
    reactivePower,
    apparentPower,
    thdv,
    thdInd,
    thdCmp,
    tdd,
    din,
    thdc,
    pwhd,
    count
};

class CQueryLimits {
public:
    CQueryLimits() = default;
    virtual ~CQueryLimits() = default;
    CQueryLimits(const CQueryLimits&) = delete;
    CQueryLimits& operator=(const CQueryLimits&) = delete;

    // The table (not owned; it outlives the object) and the class C power range (0 ">25W", 1 "≤25W").
    void SetLimitTable(const HarmonicLimitTable* table, int powerRange);
    // Judges the frames for the enabled-unit index unit. Nothing changes for an empty list.
    virtual void Evaluate(const FrameList& frames, int unit, int durationMs);

    // Values of an order 0 .. ResultCount() - 1; -1 beyond.
    double GetMax(int order) const;
    double GetAverage(int order) const;
    // -1 beyond the results and for an order the class gives no limit.
    virtual int GetStatus(int order) const;
    // Limit 1, or -1 where the class has none. useMeasured: from this object's maxima; otherwise from base
    // (the fundamental current for class C above 25 W, the power for class C at 25 W or less and class D).
    double GetLimit(int order, bool useMeasured, double base) const;
    // Limit 1 on the basis given, by the rule the judging uses.
    double GetLimitFor(int order, const LimitBasis& basis) const { return LimitOf(order, basis); }
    const std::map<int, LimitNote>& GetNotes() const { return m_notes; }
    // "失败" when the unit has a note, else "成功".
    bool Failed() const { return !m_notes.empty(); }
    // Whether Evaluate has judged frames (a unit never judged has neither a pass nor a failure).
    bool Evaluated() const { return !m_results.empty(); }
    // Whether Evaluate has judged these frames (a record's own, not those of a test judged before it).
    bool Judged(const FrameList& frames) const { return Evaluated() && m_judged.Are(frames); }

    double GetPower() const { return max(SummaryMax::activePower); }
    double GetPowerFactor() const { return max(SummaryMax::powerFactor); }
    double GetVoltage() const { return max(SummaryMax::voltage); }
    double GetPOHCLimit() const { return max(SummaryMax::pohcLimit); }
    double GetPOHC() const { return max(SummaryMax::pohc); }
    double GetTHC() const { return max(SummaryMax::thc); }
    double GetSummaryMax(SummaryMax which) const { return max(which); }
    int ResultCount() const { return static_cast<int>(m_results.size()); }
    int Unit() const { return m_unit; }

    // Adds notes 4 to 7 from the test conditions of the settings (rated voltage, rated power, set
    // fundamental current and power factor of the unit'th enabled unit).
    static void CheckTestConditions(CQueryLimits& object, const HarmonicTestSettings& settings, int unit);

protected:
    // The class's limit 1 of an order on a basis; 0 in the base class.
    virtual double LimitOf(int order, const LimitBasis& basis) const;
    // The class's partial odd harmonic current limit from the final maxima.
    virtual double PohcLimit() const { return 0; }
    // The verdict of one order that is large enough to judge (status and notes).
    virtual void Judge(int order, OrderResult& r, double limit, double pohcLimit, double pohcMax);
    // Class A counts the frames above 1.5 x limit 1.
    virtual bool CountsOverLimit() const { return false; }
    void AddNote(int id);
    // An odd order above 20 whose average stays within 1.5 x limit 1 passes while the partial odd harmonic
    // current is within its limit.
    static bool PohcExcuses(int n, const OrderResult& r, double limit, double pohcLimit, double pohcMax);
    double max(SummaryMax which) const { return m_max[static_cast<size_t>(which)]; }
    // The class A rule of limit 1 on the entries of class index c (A and B; D compares with it).
    double ClassALimit(int c, int order) const;
    double Lookup(int c, int order) const;

    const HarmonicLimitTable* m_table = nullptr;
    int m_powerRange = 0;
    int m_durationMs = 0;
    int m_frameCount = 0;

private:
    bool EvaluateFrames(const FrameList& frames, int unit, int durationMs);

    std::vector<OrderResult> m_results;
    std::array<double, static_cast<size_t>(SummaryMax::count)> m_max{};
    std::map<int, LimitNote> m_notes;
    int m_unit = 0;
    JudgedFrames m_judged;
};

class CQueryTypeALimits : public CQueryLimits {
protected:
    double LimitOf(int order, const LimitBasis& basis) const override;
    double PohcLimit() const override;
    void Judge(int order, OrderResult& r, double limit, double pohcLimit, double pohcMax) override;
    bool CountsOverLimit() const override { return true; }
};

class CQueryTypeBLimits : public CQueryLimits {
protected:
    double LimitOf(int order, const LimitBasis& basis) const override;
    double PohcLimit() const override;
};

class CQueryTypeCLimits : public CQueryLimits {
protected:
    double LimitOf(int order, const LimitBasis& basis) const override;
    double PohcLimit() const override;
};

class CQueryTypeDLimits : public CQueryLimits {
protected:
    double LimitOf(int order, const LimitBasis& basis) const override;
    double PohcLimit() const override;
};

// The evaluation object of an equipment class (0 A .. 3 D); nullptr for another value.
std::unique_ptr<CQueryLimits> CreateQueryLimits(int equipmentClass);

using Evaluators = std::vector<std::unique_ptr<CQueryLimits>>;

} // namespace overtonia
