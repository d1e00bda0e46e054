// The characteristic curve: its lookup over a table of curves and operating points (expected values worked
// out with numpy's piecewise-linear interpolation, not with the code under test) and its observers.

#include "views/gridwarden/core/CharacterCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::vector<CurvePoint> kDefaultCurve = {{0, 1}, {0.2, 1}, {0.5, 1}, {1, 0.9}};

struct LookupCase {
    const char* name;
    std::vector<CurvePoint> points;
    double maxPower;
    double P;
    int found;
    double lambdaChar; // only read when found
    double qChar;
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class LookupTable : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTable, GivesTheCharacteristicOrNothing)
{
    const LookupCase& c = GetParam();
    CharacterCurve curve;
    curve.SetPoints(c.points);
    // Sentinels show that a miss leaves the outputs alone.
    double qChar = 123.0;
    double lambdaChar = 456.0;
    ASSERT_EQ(curve.Lookup(c.maxPower, c.P, qChar, lambdaChar), c.found);
    if (c.found) {
        EXPECT_NEAR(lambdaChar, c.lambdaChar, 1e-12);
        EXPECT_NEAR(qChar, c.qChar, 1e-6);
    } else {
        EXPECT_EQ(qChar, 123.0);
        EXPECT_EQ(lambdaChar, 456.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Curves, LookupTable,
    ::testing::Values(
        LookupCase{"OnTheFallingPiece", kDefaultCurve, 19000, 17100, 1, 0.92, 7284.569495929102},
        LookupCase{"OnTheFlatPiece", kDefaultCurve, 19000, 5000, 1, 1.0, 0.0},
        LookupCase{"SharedPointUsesTheEarlierPiece", kDefaultCurve, 19000, 9500, 1, 1.0, 0.0},
        LookupCase{"LastPointIncluded", kDefaultCurve, 19000, 19000, 1, 0.9, 9202.119991919197},
        LookupCase{"FirstPointIncluded", kDefaultCurve, 19000, 0, 1, 1.0, 0.0},
        LookupCase{"AboveTheCurve", kDefaultCurve, 19000, 20000, 0, 0, 0},
        LookupCase{"BelowTheCurve", kDefaultCurve, 19000, -10, 0, 0, 0},
        LookupCase{"NegativeLambdaGivesNegativeQ", {{0, 1}, {1, -1}}, 1000, 750, 1, -0.5, -1299.038105676658},
        LookupCase{"SinglePoint", {{0.5, 1}}, 1000, 500, 0, 0, 0},
        LookupCase{"EmptyCurve", {}, 1000, 500, 0, 0, 0},
        LookupCase{"ZeroPEMax", kDefaultCurve, 0, 500, 0, 0, 0},
        // Two points with one P/PEMax: the zero-width piece is passed over, its neighbours cover the ratio.
        LookupCase{"ZeroWidthInTheMiddle", {{0, 1}, {0.5, 1}, {0.5, 0.9}, {1, 0.9}}, 1000, 500, 1, 1.0, 0.0},
        LookupCase{"ZeroWidthAtTheStart", {{0, 1}, {0, 0.8}, {1, 0.9}}, 1000, 0, 1, 0.8, 0.0},
        LookupCase{"AfterZeroWidthAtTheStart",
                   {{0, 1}, {0, 0.8}, {1, 0.9}},
                   1000,
                   750,
                   1,
                   0.875,
                   414.96250137936613},
        LookupCase{"OnlyZeroWidth", {{0.5, 1}, {0.5, 0.9}}, 1000, 500, 0, 0, 0},
        // lambda 0 prescribes no finite Q: no characteristic value.
        LookupCase{"LambdaZero", {{0, 1}, {1, -1}}, 1000, 500, 0, 0, 0},
        LookupCase{"LambdaZeroAtNoPower", {{0, 0}, {1, 1}}, 1000, 0, 0, 0, 0},
        // A point placed at lambda 1 (or -1) is met exactly, though the segment's line computes a hair
        // beyond it there; a lambda beyond 1 that a file holds still prescribes nothing.
        LookupCase{"RisingToOneAtItsEnd", {{0.04, 0.5}, {0.05, 1}}, 1000, 50, 1, 1.0, 0.0},
        LookupCase{"FallingFromOneAtItsStart", {{0.03, 1}, {0.04, 0.5}}, 19000, 570, 1, 1.0, 0.0},
        LookupCase{"RisingFromMinusOneAtItsEnd", {{0, 0.95}, {0.05, -1}}, 19000, 950, 1, -1.0, 0.0},
        LookupCase{"BeyondOneFromAFile", {{0, 1.2}, {1, 1.2}}, 1000, 500, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(CharacterCurve, SegmentsFollowThePointsInOrder)
{
    CharacterCurve curve;
    curve.SetPoints(kDefaultCurve);
    ASSERT_EQ(curve.segments().size(), 3u);
    const CurveSegment& last = curve.segments()[2];
    EXPECT_DOUBLE_EQ(last.xFrom, 0.5);
    EXPECT_DOUBLE_EQ(last.xTo, 1.0);
    EXPECT_NEAR(last.slope, -0.2, 1e-12);
    EXPECT_NEAR(last.intercept, 1.1, 1e-12);

    curve.SetPoints({{0.5, 1}, {0.5, 0.9}});
    ASSERT_EQ(curve.segments().size(), 1u);
    EXPECT_TRUE(std::isfinite(curve.segments()[0].slope));
    EXPECT_TRUE(std::isfinite(curve.segments()[0].intercept));
}

class CountingObserver : public ICharacterCurveUpdateNotify {
public:
    CountingObserver(std::vector<int>& log, int id, CharacterCurve* curve = nullptr,
                     ICharacterCurveUpdateNotify* addDuring = nullptr)
        : m_log(log), m_id(id), m_curve(curve), m_addDuring(addDuring)
    {
    }
    void OnCharacterCurveUpdate() override
    {
        m_log.push_back(m_id);
        if (m_addDuring) {
            m_curve->AddObserver(m_addDuring);
            m_addDuring = nullptr;
        }
    }

private:
    std::vector<int>& m_log;
    int m_id;
    CharacterCurve* m_curve;
    ICharacterCurveUpdateNotify* m_addDuring;
};

TEST(CharacterCurve, EveryChangeReachesTheObserversOnceInOrder)
{
    CharacterCurve curve;
    std::vector<int> log;
    CountingObserver late(log, 3);
    CountingObserver first(log, 1, &curve, &late);
    CountingObserver second(log, 2);
    curve.AddObserver(&first);
    curve.AddObserver(&second);
    curve.AddObserver(&first); // refused: still one call per change

    curve.SetPoints(kDefaultCurve);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3})); // one added during the pass is reached in the same pass

    log.clear();
    curve.RemoveObserver(&second);
    curve.SetPoints({}); // an empty list is announced like any change
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    EXPECT_TRUE(curve.points().empty());
    EXPECT_TRUE(curve.segments().empty());
}

TEST(CharacterCurve, OneCurvePerProcess)
{
    EXPECT_EQ(&CharacterCurve::Instance(), &CharacterCurve::Instance());
}

} // namespace
