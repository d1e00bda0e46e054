/*
 * Judges one unit's harmonic currents against the limits of its equipment class. Evaluate makes
 * one pass over the frames for maxima, sums and over-limit counts, then asks the class for each
 * order's limit and lets Judge set a status and add notes. The classes differ in LimitOf and
 * PohcLimit, and class A also in Judge. Throughout, a limit of -1 means there is none and the
 * order is not judged. CheckTestConditions compares the collected maxima with the nominal values,
 * so it belongs after Evaluate, which clears the notes.
 */
#include "views/kit/harmonic/core/QueryLimits.h"

#include "views/kit/harmonic/core/HarmonicLimitTable.h"
#include "views/kit/harmonic/core/HarmonicTestSettings.h"
#include "views/kit/harmonic/core/LimitCompare.h"

#include <algorithm>
#include <cmath>

namespace overtonia {
namespace {

// The index is the note id used in AddNote: 0 to 3 come from the Judge methods, 4 to 7 from
// CheckTestConditions. Inserting a text in the middle would shift the meaning of the ids after it.
constexpr const char* kNoteTexts[] = {
    "谐波电流大于限值2",
    "谐波电流平均值大于限值1",
    "谐波电流值超出限值2的时间大于10%测试期(或10分钟)",
    "谐波电流平均值大于0.9倍限值1",
    "测得的功率超出额定功率±10%",
    "测试电压超出额定电压±2%",
    "测得的基电流超出指定±10%",
    "测得的功率因数超出指定±10%",
};

// sqrt of the sum over the odd orders 21 to 39 of (numerator / n)^2: the partial odd harmonic current of
// limits that fall as numerator / n.
double PohcOf(double numerator)
{
    double sum = 0;
    for (int n = 21; n <= 39; n += 2)
        sum += (numerator / n) * (numerator / n);
    return std::sqrt(sum);
}

// The band's edges count as inside. With a nominal value of 0 the band has no width, so any other
// value is outside.
bool Outside(double value, double nominal, double band)
{
    return value < (1 - band) * nominal || value > (1 + band) * nominal;
}

} // namespace

const char* NoteText(int id)
{
    return id >= 0 && id < static_cast<int>(std::size(kNoteTexts)) ? kNoteTexts[id] : "";
}

void CQueryLimits::SetLimitTable(const HarmonicLimitTable* table, int powerRange)
{
    m_table = table;
    m_powerRange = powerRange;
}

// Without a table each order looks like a missing entry, so the callers need no separate check.
double CQueryLimits::Lookup(int c, int order) const
{
    return m_table ? m_table->Lookup(c, order) : -1;
}

double CQueryLimits::ClassALimit(int c, int order) const
{
    // Even orders from 8 and odd orders from 15 fall as the entry of order 8 or 15 divided by the order.
    // A missing entry stays "no limit" rather than turning into -1 / n.
    const int from = order % 2 == 0 ? 8 : 15;
    if (order < from)
        return Lookup(c, order);
    // The entries of orders 8 and 15 are numerators, not limits, and are divided even for those
    // two orders: an entry of 1.84 at order 8 gives 0.23 there and 0.184 at order 10.
    const double numerator = Lookup(c, from);
    return numerator == -1 ? -1 : numerator / order;
}

double CQueryLimits::GetMax(int order) const
{
    return order >= 0 && order < ResultCount() ? m_results[order].maximum : -1;
}

double CQueryLimits::GetAverage(int order) const
{
    return order >= 0 && order < ResultCount() ? m_results[order].average : -1;
}

int CQueryLimits::GetStatus(int order) const
{
    if (order < 0 || order >= ResultCount())
        return -1;
    // An order the class gives no limit is not judged in any class.
    if (GetLimit(order, true, 0) == -1)
        return -1;
    // Besides 0 for passed and 1 for failed, a status of 2 marks a current that Evaluate found too
    // small to judge.
    return m_results[order].status;
}

double CQueryLimits::GetLimit(int order, bool useMeasured, double base) const
{
    // base stands for whichever quantity the class's limit rests on; order 3 of class C then takes the
    // power factor 1.
    return LimitOf(order, useMeasured ? LimitBasis{GetMax(1), GetPowerFactor(), GetPower()}
                                      : LimitBasis{base, 1.0, base});
}

double CQueryLimits::LimitOf(int, const LimitBasis&) const
{
    return 0;
}

void CQueryLimits::AddNote(int id)
{
    m_notes.emplace(id, LimitNote{id, NoteText(id)});
}

// Lets an odd order from 21 up exceed its average limit by half, provided the highest partial odd
// harmonic current keeps its own limit. For a limit of 0.1 A, an average of 0.14 A is then
// accepted, one of 0.16 A is not.
bool CQueryLimits::PohcExcuses(int n, const OrderResult& r, double limit, double pohcLimit, double pohcMax)
{
    return n > 20 && n % 2 == 1 && WithinLimit(pohcMax, pohcLimit) && WithinLimit(r.average, 1.5 * limit);
}

void CQueryLimits::Evaluate(const FrameList& frames, int unit, int durationMs)
{
    // Returns before anything is reset, so a call without frames keeps the results and notes of
    // the previous evaluation.
    if (frames.empty() || !frames.front())
        return;
    m_unit = unit;
    m_durationMs = durationMs;
    m_frameCount = static_cast<int>(frames.size());
    // Ties the results to this frame list; CHarmonicTestFile::Write asks Judged about it before it
    // stores them.
    m_judged.Set(frames);
    const auto u = static_cast<uint32_t>(unit);
    // The first frame sets the number of orders for the whole pass, so the other frames must hold
    // at least as many.
    const int count = static_cast<int>(frames.front()->harmonicCount());
    m_results.assign(static_cast<size_t>(count), OrderResult{});
    m_max.fill(0);
    m_notes.clear();

    auto raise = [this](SummaryMax k, double v) {
        double& m = m_max[static_cast<size_t>(k)];
        m = std::max(m, v);
    };
    std::vector<double> overLimit(static_cast<size_t>(count), -1);
    // Runs before any frame is read, so it suits only limits that do not rest on measured maxima,
    // such as class A's, which come from the table alone. A missing limit becomes -1.5 and, like
    // the initial -1, is skipped by the test for >= 0 in the frame loop.
    if (CountsOverLimit()) {
        for (int j = 2; j < count; ++j)
            overLimit[j] = 1.5 * GetLimit(j, true, 0);
    }
    std::vector<double> sums(static_cast<size_t>(count), 0.0);
    for (const auto& frame : frames) {
        raise(SummaryMax::voltage, frame->voltage(u, 1));
        // Magnitudes are taken so that reversed power flow still raises the maxima and gives a
        // positive power factor. A frame with zero apparent power adds no power factor, as the
        // quotient would be undefined.
        const double p = std::fabs(frame->power(u, 1, 0)), q = std::fabs(frame->power(u, 1, 1)),
                     s = std::fabs(frame->power(u, 1, 2));
        raise(SummaryMax::activePower, p);
        raise(SummaryMax::reactivePower, q);
        raise(SummaryMax::apparentPower, s);
        if (s != 0)
            raise(SummaryMax::powerFactor, p / s);
        raise(SummaryMax::thdv, frame->summary(u, Summary::thdv));
        raise(SummaryMax::thdInd, frame->summary(u, Summary::thdInd));
        raise(SummaryMax::thdCmp, frame->summary(u, Summary::thdCmp));
        raise(SummaryMax::tdd, frame->summary(u, Summary::tdd));
        raise(SummaryMax::din, frame->summary(u, Summary::din));
        raise(SummaryMax::thdc, frame->summary(u, Summary::thdc));
        raise(SummaryMax::pwhd, frame->summary(u, Summary::pwhd));
        raise(SummaryMax::pohc, frame->summary(u, Summary::pohc));
        raise(SummaryMax::thc, frame->summary(u, Summary::thc));
        // Order 0 is left out, so its average stays 0.
        for (int j = 1; j < count; ++j) {
            const double x = frame->current(u, static_cast<uint32_t>(j));
            OrderResult& r = m_results[j];
            r.maximum = std::max(r.maximum, x);
            sums[j] += x;
            if (j >= 2 && overLimit[j] >= 0 && AboveLimit(x, overLimit[j]))
                ++r.overLimitCount;
        }
    }
    for (int j = 0; j < count; ++j)
        m_results[j].average = sums[j] / static_cast<double>(frames.size());

    // The partial odd harmonic limit of classes C and D follows the maxima; it is taken once all frames
    // are in, so a short test is not judged against the maxima before its last frame.
    m_max[static_cast<size_t>(SummaryMax::pohcLimit)] = PohcLimit();
    const double pohcLimit = GetPOHCLimit(), pohcMax = GetPOHC(), i1 = GetMax(1);
    for (int n = 2; n < count; ++n) {
        const double limit = GetLimit(n, true, 0);
        // An order without a limit is not judged: comparing against the -1 that stands for "none" would
        // fail every order of a class whose configuration lacks the key.
        if (limit == -1)
            continue;
        OrderResult& r = m_results[n];
        // Currents under 0.6 percent of the highest fundamental, or under 5 mA, are not compared
        // with the limit. At 2 A the bound is 12 mA; at 0.5 A the percentage gives 3 mA, so the 5
        // mA bound decides.
        if (r.maximum < 0.006 * i1 || r.maximum < 0.005) {
            r.status = 2;
            continue;
        }
        Judge(n, r, limit, pohcLimit, pohcMax);
    }
}

// Holds the highest frame against 1.5 times the limit and the average against the limit itself.
// For a limit of 2 A, a maximum above 3 A adds note 0 and an unexcused average above 2 A adds note
// 1.
void CQueryLimits::Judge(int n, OrderResult& r, double limit, double pohcLimit, double pohcMax)
{
    if (AboveLimit(r.maximum, 1.5 * limit)) {
        r.status = 1;
        AddNote(0);
    }
    if (PohcExcuses(n, r, limit, pohcLimit, pohcMax)) {
        r.status = 0;
    } else if (AboveLimit(r.average, limit)) {
        r.status = 1;
        AddNote(1);
    }
}

void CQueryTypeALimits::Judge(int n, OrderResult& r, double limit, double pohcLimit, double pohcMax)
{
    if (AboveLimit(r.maximum, 2 * limit)) {
        r.status = 1;
        AddNote(0);
    }
    // With no frame above 1.5 times the limit, the average is judged as in the other classes.
    // Otherwise the stricter path below applies: the average must keep to 0.9 times the limit and
    // the time above is restricted.
    if (r.overLimitCount == 0) {
        if (PohcExcuses(n, r, limit, pohcLimit, pohcMax)) {
            r.status = 0;
        } else if (AboveLimit(r.average, limit)) {
            r.status = 1;
            AddNote(1);
        }
        return;
    }
    if (AboveLimit(r.average, 0.9 * limit)) {
        r.status = 1;
        AddNote(3);
        return;
    }
    // The time above 1.5 x limit 1, from the share of frames above it.
    const double t = static_cast<double>(m_durationMs) * r.overLimitCount / m_frameCount;
    // For 150000 ms and 100 frames, 8 frames over the limit give t = 12000, below the allowed
    // 15000; 10 frames reach it and add note 2. The fixed 10 minutes become the tighter bound once
    // a test lasts more than 100 minutes.
    if (t >= 0.1 * m_durationMs || t >= 600000) {
        r.status = 1;
        AddNote(2);
    } else {
        r.status = 0;
    }
}

double CQueryTypeALimits::LimitOf(int order, const LimitBasis&) const
{
    return ClassALimit(0, order);
}

double CQueryTypeALimits::PohcLimit() const
{
    // The numerator is fixed here and gives about 0.251 A; editing the limit table does not move
    // it. Class B uses 1.5 times this numerator.
    return PohcOf(2.25);
}

double CQueryTypeBLimits::LimitOf(int order, const LimitBasis&) const
{
    return ClassALimit(1, order);
}

double CQueryTypeBLimits::PohcLimit() const
{
    return PohcOf(3.375);
}

double CQueryTypeCLimits::LimitOf(int n, const LimitBasis& basis) const
{
    if (m_powerRange == 0) {
        if (n != 2 && n % 2 == 0)
            return -1;
        // Table entries are percentages of the fundamental, and orders above 15 share the entry of
        // 15 undivided. An entry of 10 at 2 A gives 0.2 A. Order 3 is also scaled by the power
        // factor: an entry of 30 at 0.9 and 2 A gives 0.54 A.
        const double entry = Lookup(2, std::min(n, 15));
        if (entry == -1)
            return -1;
        if (n == 3)
            return entry / 100 * basis.powerFactor * basis.fundamental;
        return entry / 100 * basis.fundamental;
    }
    if (m_powerRange == 1) {
        if (n < 3 || n % 2 == 0)
            return -1;
        const double entry = n < 15 ? Lookup(3, n) : Lookup(3, 15);
        if (entry == -1)
            return -1;
        // Entries are milliamperes per watt, hence the division by 1000: 3.4 at 20 W gives 0.068
        // A. From order 15 on the entry is a numerator and is divided by the order first.
        const double k = n < 15 ? entry : entry / n;
        return k * basis.power / 1000;
    }
    return -1;
}

double CQueryTypeCLimits::PohcLimit() const
{
    // Combines ten equal currents, one for each odd order from 21 to 39, at 3 percent of the
    // highest fundamental: about 9.49 percent, or 0.19 A at 2 A.
    return GetMax(1) * std::sqrt(10.0 * 3 * 3) / 100;
}

double CQueryTypeDLimits::LimitOf(int n, const LimitBasis& basis) const
{
    if (n < 3 || n % 2 == 0)
        return -1;
    const double a = ClassALimit(0, n);
    const double entry = n < 15 ? Lookup(3, n) : Lookup(3, 15);
    if (entry == -1)
        return a;
    const double k = n < 15 ? entry : entry / n;
    const double p = k * basis.power / 1000;
    // The lower of the class A limit and the power-based one applies. With a class A limit of 2.3
    // A and an entry of 3.4, 600 W gives 2.04 A, while 700 W would give 2.38 A and is held at 2.3
    // A. If one of the two is missing, the other stands alone.
    return a == -1 ? p : std::min(a, p);
}

double CQueryTypeDLimits::PohcLimit() const
{
    // Grows with the highest active power, so it is meaningful only after the frames have been
    // read: at 100 W it is about 0.043 A.
    return PohcOf(3.85) * GetPower() / 1000;
}

void CQueryLimits::CheckTestConditions(CQueryLimits& object, const HarmonicTestSettings& settings, int unit)
{
    const double rated = settings.wiring != 0 ? 400 : 230;
    // The highest fundamental voltage must lie within 225.4 to 234.6 V, or 392 to 408 V with
    // three-phase wiring.
    if (object.GetVoltage() > 1.02 * rated || object.GetVoltage() < 0.98 * rated)
        object.AddNote(5);
    const HarmonicStandardSettings& h = settings.standard;
    if (h.useSetRatedPower != 0 && Outside(object.GetPower(), h.setRatedPower, 0.1))
        object.AddNote(4);
    if (h.useSetFundamental != 0) {
        // unit is a position among the enabled units, while the set currents are stored by unit
        // number, so it is translated first; if there is no such unit, the first entry is used.
        const int i = std::max(settings.EnabledUnit(unit), 0);
        if (Outside(object.GetMax(1), h.setFundamental[i], 0.1))
            object.AddNote(6);
        if (Outside(object.GetPowerFactor(), h.setPowerFactor, 0.1))
            object.AddNote(7);
    }
}

// An unknown class gives a null pointer. Write refuses to store a test whose enabled unit has such
// an empty evaluator.
std::unique_ptr<CQueryLimits> CreateQueryLimits(int equipmentClass)
{
    switch (equipmentClass) {
    case 0:
        return std::make_unique<CQueryTypeALimits>();
    case 1:
        return std::make_unique<CQueryTypeBLimits>();
    case 2:
        return std::make_unique<CQueryTypeCLimits>();
    case 3:
        return std::make_unique<CQueryTypeDLimits>();
    default:
        return nullptr;
    }
}

} // namespace overtonia
