#pragma once

// The VDI 4707 rating of a lift: the standby-demand and specific-travel-energy classes, the usage
// category, the daily and yearly energy demand, the lift's own table of overall class limits and its
// overall class A to G; and the samples of an online measurement with the two interval computations that
// turn a stretch of them into the trip energy and the standby power.
//
// Threads: the tables are constant. CLiftEEAnalysis runs on the view's evaluation thread while the wait
// dialog keeps the user away from the settings. CEnergyData takes no lock of its own: its owner serialises
// the appends of the acquisition thread with the reads of the user-interface thread.

#include "views/liftgauge/core/LiftSettings.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QW_DATA_EX;

namespace liftgauge {

inline constexpr int kClassCount = 7;    // A to G
inline constexpr int kCategoryCount = 5; // usage categories 1 to 5

struct ClassRow {
    const char* letter;
    double limit;
};

struct UsageCategoryRow {
    std::int32_t category;
    float runningHours;
    float standbyHours;
    float lowerHours; // exclusive
    float upperHours; // inclusive
    const wchar_t* name;
    const wchar_t* frequency;
};

// Row G repeats the F limit: class G means above it.
extern const ClassRow StandbyClassTable[kClassCount];
extern const ClassRow TravelClassTable[kClassCount];
extern const UsageCategoryRow UsageCategoryTable[kCategoryCount];

// The first class whose limit is at least the value (a value on a limit belongs to that class); above the
// F limit 6 (G).
int StandbyClassIndex(double powerW);
int TravelClassIndex(double specificEnergy);
// The row's letter and limit; an index outside 0 to 6 gives row A's.
std::string StandbyClassLetter(int index);
std::string TravelClassLetter(int index);
double StandbyClassLimit(int index);
double TravelClassLimit(int index);
// 0 h is category 1; otherwise the band lower < h <= upper; no band (negative, above 24 h) gives 0.
int UsageCategoryByHours(float hours);
// Mode 0: the category as stored; mode 1: from trips x distance / speed; any other mode 1.
int UsageCategoryOf(const LIFT_TEST_SETTINGS& settings);
// The category's hours for 1 to 5, -1 for anything else.
float DailyRunningHours(int category);
float DailyStandbyHours(int category);
// The running hours a day of the characteristic values (trips x distance / speed / 3600).
float CharacteristicRunningHours(const LIFT_TEST_SETTINGS& settings);

class CLiftEEAnalysis {
public:
    virtual ~CLiftEEAnalysis() = default;

    // Writes the settings' usageCategory and every result. False, with the results of the last run kept,
    // only for a category outside 1 to 5 (the wizard refuses such input, so it never comes here).
    bool Evaluate(LIFT_TEST_SETTINGS& settings);

    float loadFactor = 1.0f;
    std::int32_t standbyClass = 0;
    std::int32_t travelClass = 0;
    double specificTravelEnergy = 0; // mWh/(kg·m)
    float runningHoursPerDay = 0;
    float distancePerDay = 0;
    double runningEnergyPerDay = 0; // Wh
    float standbyHoursPerDay = 0;
    double standbyEnergyPerDay = 0; // Wh
    double totalEnergyPerDay = 0;   // Wh
    double totalSpecificEnergy = 0; // mWh/(kg·m)
    double yearlyEnergy = 0;        // kWh
    // By category - 1 (categories 1 to 5) and class 0 to 6.
    double classLimits[kCategoryCount][kClassCount] = {};
    std::int32_t overallClass = 0;
};

class CEnergyData {
public:
    struct RunningSample {
        double wp; // integrated active energy, Wh
        double p;  // active power, W
    };

    virtual ~CEnergyData() = default;

    // One sample of the settings' dataUnit (0 to 2 a wiring group, 3 to 9 an element); false, storing
    // nothing, without an update, without its integration part, or for a unit the update does not hold.
    bool AddRunning(const QW_DATA_EX* update, const LIFT_TEST_SETTINGS& settings);
    bool AddStandby(const QW_DATA_EX* update, const LIFT_TEST_SETTINGS& settings);
    void AppendRunning(double wp, double p) { m_running.push_back({wp, p}); }
    void AppendStandby(double p) { m_standby.push_back(p); }

    // The boundaries (s from the first sample) are put in order and snapped down to whole samples; false,
    // changing nothing, when either lies before the first sample or after the last one.
    bool RunningEnergyInInterval(double& left, double& right, double& energyWh, double periodS) const;
    bool StandbyPowerInInterval(double& left, double& right, double& powerW, double periodS) const;

    bool GetLastRunning(double& wp, double& p) const;
    bool GetLastStandby(double& p) const;
    void Clear();

    size_t RunningCount() const { return m_running.size(); }
    size_t StandbyCount() const { return m_standby.size(); }

private:
    std::vector<RunningSample> m_running;
    std::vector<double> m_standby;
};

} // namespace liftgauge
