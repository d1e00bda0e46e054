#pragma once

// Pass and fail of a flicker test: the dc, dmax and d(t) value of every observation period, the Pst list,
// the Plt, the last voltage and frequency per unit, a verdict per judged quantity and the overall verdict.
// The one place where verdicts are decided; the views, the result tip, the saved file and the report only
// read it. Used on the window thread over a copy of the store's frame list.
//
// Limits are single-precision values as the user typed them; a value is compared after narrowing it to
// single precision, so that a value equal to the typed limit passes.

#include "views/iec61000_3_3/core/FlickerDataStore.h"
#include "views/iec61000_3_3/core/FlickerSettings.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace glimmer33 {

// The period values' special readings: no value for this period yet, or no frames at all.
inline constexpr double kNoValue = -1;
inline constexpr double kNoFrames = -2;

// True when a value exceeds a limit, compared in single precision. Values not yet there (-1, -2) and
// values equal to the limit pass.
bool ExceedsLimit(double value, float limit);

// The verdict of a test (or of one of its units) that ended before its periods were complete: a failure in
// a completed period stays "失败", any other verdict is "未完成", each followed by
// "（提前结束，完成<completed>/<periods>个周期）" (UTF-8). Judged on its completed periods alone such a
// test would read as passed, which it has not.
std::string EarlyEndText(bool failed, int completed, int periods);

class FlickerEvaluation {
public:
    // A new test or a reloaded file: every unit is computed afresh, nothing of the previous test is kept.
    void Init(FrameList frames, const FlickerSettings& settings);
    void Release();

    const FlickerSettings& Settings() const { return settings_; }
    bool HasFrames() const { return hasFrames_; }
    int PeriodCount() const { return settings_.periodCount; }

    double GetPeriodDc(int period, int unit);
    double GetPeriodDmax(int period, int unit);
    double GetPeriodDt(int period, int unit);
    double GetPst(int period, int unit);
    int PstCount(int unit);
    double Plt(int unit);
    bool HasPlt(int unit); // a frame of this test flagged a new Plt
    double LastU(int unit);
    double LastF(int unit);
    // The mean dmax of the completed periods; nullopt when none is completed.
    std::optional<double> DmaxAverage(int unit);

    int JudgeDc(int unit);
    int JudgeDmax(int unit);
    int JudgeDt(int unit);
    int JudgePst(int unit);
    int JudgePlt(int unit);
    int JudgeDmaxAverage(int unit);
    int JudgeFrameDmax(int unit, int framePosition);
    int GetVerdict(int unit);
    // The test's verdict over the units it took: failed when any of them failed, else the first one's.
    int GetTestVerdict();

    // The periods a unit completed (its Pst values), at most the test's period count.
    int CompletedPeriods(int unit);
    // A test stopped before its periods were complete: some unit it took has fewer completed periods than
    // the settings call for. Its verdicts say so (EarlyEndText).
    bool EndedEarly(int unit);
    bool TestEndedEarly();
    // The fewest periods a unit of the test completed; the most for mostCompleted.
    int TestCompletedPeriods(bool mostCompleted = false);
    // The test's verdict as its result file, its tip and the result list read it: ResultText of
    // GetTestVerdict, or EarlyEndText for a test that ended early (UTF-8).
    std::string TestResultText();

private:
    struct Unit {
        bool computed = false;
        std::vector<double> pst;
        std::vector<double> dc, dmax, dt;
        double plt = 0, lastU = 0, lastF = 0;
        bool hasPlt = false;
    };
    Unit* Compute(int unit);
    double PeriodValue(const std::vector<double> Unit::*values, int period, int unit);
    int JudgePeriods(uint8_t check, const std::vector<double> Unit::*values, float limit, int unit);

    bool hasFrames_ = false;
    FrameList frames_;
    FlickerSettings settings_;
    std::array<Unit, kMaxUnits> units_;
};

} // namespace glimmer33
