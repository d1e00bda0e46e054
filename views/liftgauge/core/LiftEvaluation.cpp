/*
 * Rates a lift by its energy use and collects the samples the rating starts from. CEnergyData
 * keeps one series for the run and one for the standby, and its interval methods turn a chosen
 * stretch into an energy in Wh and a mean power in W. Evaluate reads those two figures from the
 * settings, settles the usage category first, because the daily hours depend on it, and then
 * derives the demands, the limits and the classes. Classes are indexes from 0 for A to 6 for G.
 */
#include "views/liftgauge/core/LiftEvaluation.h"

#include "base/records/QwDataEx.h"

#include <algorithm>
#include <cmath>

namespace liftgauge {

// VDI 4707 standby demand (W) and specific travel demand (mWh/(kg·m)) class limits.
const ClassRow StandbyClassTable[kClassCount] = {{"A", 50},  {"B", 100},  {"C", 200}, {"D", 400},
                                                 {"E", 800}, {"F", 1600}, {"G", 1600}};
// Limits must rise from row to row for the search in ClassIndex. G repeats the F value, so it is
// never matched itself and is reached only when every limit is exceeded.
const ClassRow TravelClassTable[kClassCount] = {{"A", 0.56}, {"B", 0.84}, {"C", 1.26}, {"D", 1.89},
                                                {"E", 2.8},  {"F", 4.2},  {"G", 4.2}};
const UsageCategoryRow UsageCategoryTable[kCategoryCount] = {
    {1, 0.2f, 23.8f, 0.0f, 0.3f, L"非常低", L"非常少"},
    {2, 0.5f, 23.5f, 0.3f, 1.0f, L"低", L"少"},
    {3, 1.5f, 22.5f, 1.0f, 2.0f, L"中等", L"偶尔"},
    {4, 3.0f, 21.0f, 2.0f, 4.5f, L"高", L"经常"},
    {5, 6.0f, 18.0f, 4.5f, 24.0f, L"非常高", L"非常频繁"}};

namespace {

int ClassIndex(const ClassRow (&table)[kClassCount], double value)
{
    // The first limit not below the value wins, and a limit belongs to its own class: 50 W of
    // standby is A, 50.1 W is B, 1600 W is F and 1700 W falls through to G.
    for (int j = 0; j < kClassCount; ++j)
        if (table[j].limit >= value)
            return j;
    return kClassCount - 1;
}

const ClassRow& Row(const ClassRow (&table)[kClassCount], int index)
{
    // An index outside the table reads as row 0, so the letter and limit functions answer with
    // class A instead of failing.
    return index >= 0 && index < kClassCount ? table[index] : table[0];
}

} // namespace

int StandbyClassIndex(double powerW)
{
    return ClassIndex(StandbyClassTable, powerW);
}

int TravelClassIndex(double specificEnergy)
{
    return ClassIndex(TravelClassTable, specificEnergy);
}

std::string StandbyClassLetter(int index)
{
    return Row(StandbyClassTable, index).letter;
}

std::string TravelClassLetter(int index)
{
    return Row(TravelClassTable, index).letter;
}

double StandbyClassLimit(int index)
{
    return Row(StandbyClassTable, index).limit;
}

double TravelClassLimit(int index)
{
    return Row(TravelClassTable, index).limit;
}

int UsageCategoryByHours(float hours)
{
    // Each interval excludes its lower bound, so zero hours would match no row and is assigned to
    // category 1 here. An upper bound belongs to its row: exactly 1.0 h is category 2. Negative
    // hours or more than 24 give 0, which Evaluate refuses.
    if (hours == 0.0f)
        return 1;
    for (const UsageCategoryRow& row : UsageCategoryTable)
        if (row.lowerHours < hours && hours <= row.upperHours)
            return row.category;
    return 0;
}

float CharacteristicRunningHours(const LIFT_TEST_SETTINGS& settings)
{
    // Travel time per day in hours: 300 trips of 12 m at 1 m/s take 3600 s, which is 1.0 h.
    return static_cast<float>(static_cast<double>(settings.tripsPerDay) * settings.averageTravelM /
                              settings.speedMps / 3600.0);
}

int UsageCategoryOf(const LIFT_TEST_SETTINGS& settings)
{
    // Mode 0 takes the category as entered, mode 1 derives it from the trips, and other modes give
    // category 1.
    if (settings.usageMode == 0)
        return settings.usageCategory;
    if (settings.usageMode == 1)
        return UsageCategoryByHours(CharacteristicRunningHours(settings));
    return 1;
}

float DailyRunningHours(int category)
{
    return category >= 1 && category <= kCategoryCount ? UsageCategoryTable[category - 1].runningHours
                                                       : -1.0f;
}

float DailyStandbyHours(int category)
{
    return category >= 1 && category <= kCategoryCount ? UsageCategoryTable[category - 1].standbyHours
                                                       : -1.0f;
}

bool CLiftEEAnalysis::Evaluate(LIFT_TEST_SETTINGS& settings)
{
    const int c = UsageCategoryOf(settings);
    // The category is written back, even when it is refused below, because the certificate and the
    // detail table print it from the settings.
    settings.usageCategory = c;
    if (c < 1 || c > kCategoryCount)
        return false;
    loadFactor = 1.0f;
    // The factor departs from 1 only for load mode 1 with car mode 0, and then only for lift kinds
    // 0 and 1.
    if (settings.loadMode == 1 && settings.carMode == 0) {
        if (settings.liftKind == 0)
            loadFactor = 0.7f;
        else if (settings.liftKind == 1)
            loadFactor = 1.2f;
    }
    const double load = settings.ratedLoadKg, speed = settings.speedMps;
    // Energy in mWh per kg and metre over twice the travel height, so load and height must not be
    // zero. With factor 0.7, 40 Wh, 1000 kg and 20 m this is 28000 / 40000 = 0.7, class B.
    specificTravelEnergy = loadFactor * settings.runEnergyWh * 1000.0 / (2.0 * load * settings.travelHeightM);
    travelClass = TravelClassIndex(specificTravelEnergy);
    standbyClass = StandbyClassIndex(settings.standbyPowerW);

    runningHoursPerDay = DailyRunningHours(c);
    distancePerDay = static_cast<float>(runningHoursPerDay * speed * 3600.0);
    // The reference distance of the standard's daily trip energy, whatever the category and the speed.
    runningEnergyPerDay = specificTravelEnergy * 1800.0 * load / 1000.0;
    standbyHoursPerDay = DailyStandbyHours(c);
    standbyEnergyPerDay = standbyHoursPerDay * settings.standbyPowerW;
    totalEnergyPerDay = runningEnergyPerDay + standbyEnergyPerDay;
    totalSpecificEnergy = totalEnergyPerDay * 1000.0 / (load * distancePerDay);
    yearlyEnergy = totalEnergyPerDay * 365.0 / 1000.0;

    // Limits are worked out for every category, since the class table shows them all. Each is the
    // standby limit spread over the day's load and distance plus the travel limit: category 3,
    // class A, 1000 kg and 1 m/s give 22.5 * 50 * 1000 / 5400000 + 0.56, about 0.77.
    for (int k = 1; k <= kCategoryCount; ++k)
        for (int j = 0; j < kClassCount; ++j)
            classLimits[k - 1][j] = DailyStandbyHours(k) * StandbyClassLimit(j) * 1000.0 /
                                        (load * speed * static_cast<double>(DailyRunningHours(k)) * 3600.0) +
                                    TravelClassLimit(j);
    // G is preset and the loop stops at F, so a demand above the F limit keeps G.
    overallClass = kClassCount - 1;
    for (int j = 0; j < kClassCount - 1; ++j)
        if (classLimits[c - 1][j] >= totalSpecificEnergy) {
            overallClass = j;
            break;
        }
    return true;
}

namespace {

// The {WP, P} of the unit: 0 to 2 a wiring group, 3 to 9 an element.
bool UnitValues(const QW_DATA_EX* update, int unit, double& wp, double& p)
{
    // The integration section is required for standby samples as well, although they keep only the
    // power. On false, wp and p are left untouched.
    if (!update || !update->has(QwDataExSection::integration))
        return false;
    if (unit >= 0 && unit <= 2) {
        const auto integ = update->get(qwdataex::integ_group, static_cast<uint32_t>(unit));
        const auto sigma = update->get(qwdataex::sigma, static_cast<uint32_t>(unit));
        if (!integ || !sigma)
            return false;
        wp = integ->sigma_wp;
        p = sigma->sigma_p;
        return true;
    }
    if (unit >= 3 && unit <= 9) {
        // Elements count from 0 in the record, so unit 3 reads channel 0 and unit 9 channel 6.
        const auto integ = update->get(qwdataex::integ_channel, static_cast<uint32_t>(unit - 3));
        const auto normal = update->get(qwdataex::normal, static_cast<uint32_t>(unit - 3));
        if (!integ || !normal)
            return false;
        wp = integ->wp;
        p = normal->p;
        return true;
    }
    return false;
}

// Steps 1 to 4 of both interval computations: the 1-based sample numbers i <= j.
bool Snap(double& left, double& right, double periodS, size_t n, size_t& i, size_t& j)
{
    // Written as a negation so that a NaN period is refused too; the range check below does the
    // same for the sample numbers before they are cast to size_t.
    if (!(periodS > 0))
        return false;
    const double lo = std::min(left, right), hi = std::max(left, right);
    const double a = std::trunc(lo / periodS), b = std::trunc(hi / periodS);
    if (!(a >= 1 && a <= static_cast<double>(n) && b >= 1 && b <= static_cast<double>(n)))
        return false;
    i = static_cast<size_t>(a);
    j = static_cast<size_t>(b);
    // The bounds are returned in order and moved onto the samples used: with a period of 0.5 s,
    // 2.7 and 1.2 become samples 2 and 5, and left and right become 1.0 and 2.5.
    left = a * periodS;
    right = b * periodS;
    return true;
}

} // namespace

bool CEnergyData::AddRunning(const QW_DATA_EX* update, const LIFT_TEST_SETTINGS& settings)
{
    double wp = 0, p = 0;
    if (!UnitValues(update, settings.dataUnit, wp, p))
        return false;
    // The position in the series is the sample's only time mark: the interval methods take sample
    // k to lie at k periods.
    m_running.push_back({wp, p});
    return true;
}

bool CEnergyData::AddStandby(const QW_DATA_EX* update, const LIFT_TEST_SETTINGS& settings)
{
    double wp = 0, p = 0;
    if (!UnitValues(update, settings.dataUnit, wp, p))
        return false;
    m_standby.push_back(p);
    return true;
}

bool CEnergyData::RunningEnergyInInterval(double& left, double& right, double& energyWh, double periodS) const
{
    size_t i = 0, j = 0;
    if (!Snap(left, right, periodS, m_running.size(), i, j))
        return false;
    // The stored wp is a running total, so the energy is the difference of the two end samples; an
    // interval on a single sample gives 0.
    energyWh = std::fabs(m_running[j - 1].wp - m_running[i - 1].wp);
    return true;
}

bool CEnergyData::StandbyPowerInInterval(double& left, double& right, double& powerW, double periodS) const
{
    size_t i = 0, j = 0;
    if (!Snap(left, right, periodS, m_standby.size(), i, j))
        return false;
    double sum = 0;
    for (size_t k = i; k <= j; ++k)
        sum += m_standby[k - 1];
    // Both ends count, so samples 2 to 5 are divided by 4. The sign is dropped after averaging, so
    // powers of opposite sign cancel first.
    powerW = std::fabs(sum / static_cast<double>(j - i + 1));
    return true;
}

bool CEnergyData::GetLastRunning(double& wp, double& p) const
{
    // With no sample yet the outputs keep the caller's values.
    if (m_running.empty())
        return false;
    wp = m_running.back().wp;
    p = m_running.back().p;
    return true;
}

bool CEnergyData::GetLastStandby(double& p) const
{
    if (m_standby.empty())
        return false;
    p = m_standby.back();
    return true;
}

void CEnergyData::Clear()
{
    // Both series go together, so run and standby must each be recorded again afterwards.
    m_running.clear();
    m_standby.clear();
}

} // namespace liftgauge
