// The harmonic test's core without windows: the settings block against a python writer, the shipped limit
// table, the class A to D judging against hand-worked limits, the test-data file's bytes, the capture from
// an analyser record and the test-file list.
#include "views/kit/harmonic/core/HarmonicLimitTable.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/kit/harmonic/core/tests/TestFiles.h"
#include "views/kit/harmonic/core/QueryLimits.h"

#include "app/shell/services/TinyXMLConfiger.h"
#include "base/bytes/File.h"
#include "base/records/QwDataEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace overtonia;

namespace {

using overtonia::test_files::FileBytes;

std::string TempFolder()
{
    return overtonia::test_files::TempFolder("overtonia");
}

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// One unit's values of a frame built straight from the documented frame layout (not through the code).
struct UnitValues {
    double u1 = 230;
    std::array<double, 41> i{};
    double p = 0, q = 0, s = 0;
    double thc = 0, pohc = 0;
};

std::shared_ptr<const HarmonicFrame> MakeFrame(const std::vector<UnitValues>& units)
{
    const size_t n = units.size(), a = 41, b = 41;
    std::vector<uint8_t> bytes(n * (200 + 32 * (2 * a + b)));
    auto put = [&](size_t at, double v) { std::memcpy(bytes.data() + at, &v, 8); };
    const size_t second = n * 8 + n * a * 32, power = 2 * second, summary = power + n * 8 + n * b * 32;
    for (size_t k = 0; k < n; ++k) {
        const UnitValues& v = units[k];
        for (size_t m = 0; m < a; ++m) {
            put(n * 8 + (k * a + m) * 32, m == 1 ? v.u1 : 0.0);
            put(n * 8 + (k * a + m) * 32 + 8, v.i[m]);
        }
        put(power + n * 8 + (k * b + 1) * 32, v.p);
        put(power + n * 8 + (k * b + 1) * 32 + 8, v.q);
        put(power + n * 8 + (k * b + 1) * 32 + 16, v.s);
        put(summary + k * 112 + 7 * 8, v.thc);
        put(summary + k * 112 + 8 * 8, v.pohc);
    }
    return HarmonicFrame::FromBytes(std::move(bytes), static_cast<uint32_t>(n), 41, 41);
}

// The shipped table: the installation's Default store under an empty Current store.
struct ShippedTable {
    ShippedTable()
        : folder(TempFolder()), current(folder + "current.xml"), defaults(OVERTONIA_DEFAULT_DISPLAY)
    {
        table.Load(&current, &defaults);
    }
    std::string folder;
    TinyXMLConfiger current;
    TinyXMLConfiger defaults;
    HarmonicLimitTable table;
};

const HarmonicLimitTable& Shipped()
{
    static ShippedTable shipped;
    return shipped.table;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Settings block

TEST(Settings, AFileWrittenByPythonDecodesFieldByFieldAndEncodesToTheSameBytes)
{
    const std::string path = TempFolder() + "c.cfg_3_2";
    ASSERT_EQ(Shell(std::string("/usr/bin/python3 ") + OVERTONIA_MAKE_CFG + " " + path +
                    " --class 2 --time 3725 --units 2,4 --power-range 1 --wiring 1 --set-fundamental 1.5,2.5"
                    " --power-factor 0.875 --rated-power 75 --model QW760mini --start-time 1700000000"),
              0);
    CHarmonicTestFile record;
    HarmonicTestSettings s;
    ASSERT_TRUE(record.LoadConfigFile(s, path));
    EXPECT_EQ(s.ModelName(), "QW760mini");
    EXPECT_EQ(s.wiring, 1);
    EXPECT_EQ(s.pllSource, 1);
    EXPECT_EQ(s.unitFlags, (std::array<int32_t, 7>{0, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(s.EnabledUnitCount(), 2);
    EXPECT_EQ(s.EnabledUnit(1), 3);
    EXPECT_EQ(s.units[6].voltageRange, 6);
    EXPECT_EQ(s.units[6].currentRange, 30.0);
    EXPECT_EQ(s.units[6].currentRangeIndex, 5);
    EXPECT_EQ(s.units[6].scalingFactor, 1.0f);
    EXPECT_EQ(s.standard.equipmentClass, 2);
    EXPECT_EQ(s.standard.powerRange, 1);
    EXPECT_EQ(s.standard.useSetFundamental, 1);
    EXPECT_EQ(s.standard.setFundamental[1], 2.5f);
    EXPECT_EQ(s.standard.setFundamental[2], 1.0f);
    EXPECT_EQ(s.standard.setPowerFactor, 0.875f);
    EXPECT_EQ(s.standard.useSetRatedPower, 1);
    EXPECT_EQ(s.standard.setRatedPower, 75.0f);
    EXPECT_EQ(s.standard.testTime, 3725);
    EXPECT_EQ(s.standard.startTime, 1700000000);
    const auto file = FileBytes(path);
    const auto encoded = s.Encode();
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), file);

    const std::string copy = TempFolder() + "copy.cfg_3_2";
    ASSERT_TRUE(record.SaveConfigFile(s, copy));
    EXPECT_EQ(FileBytes(copy), file);
}

TEST(Settings, AnyBlockSurvivesDecodeAndEncodeAndShortFilesAreRefused)
{
    std::mt19937 random(7);
    std::array<uint8_t, kSettingsSize> block;
    for (auto& b : block)
        b = static_cast<uint8_t>(random());
    const auto s = HarmonicTestSettings::Decode(block);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Encode(), block);
    EXPECT_FALSE(HarmonicTestSettings::Decode(std::span(block).first(607)));

    const std::string folder = TempFolder();
    std::ofstream(folder + "short.cfg_3_2", std::ios::binary).write("abc", 3);
    CHarmonicTestFile record;
    HarmonicTestSettings out;
    EXPECT_FALSE(record.LoadConfigFile(out, folder + "short.cfg_3_2"));
    EXPECT_FALSE(record.LoadConfigFile(out, folder + "missing.cfg_3_2"));
    EXPECT_FALSE(record.SaveConfigFile(out, folder + "no/such/folder.cfg_3_2"));
}

// ---------------------------------------------------------------------------------------------------
// Limit table

TEST(Limits, PythonFindsTheStandardsValuesInTheShippedConfiguration)
{
    EXPECT_EQ(
        Shell(std::string("/usr/bin/python3 ") + OVERTONIA_CHECK_LIMITS + " " + OVERTONIA_DEFAULT_DISPLAY),
        0);
}

TEST(Limits, AnEmptyCurrentStoreReadsTheShippedTableAndStaysWithoutIt)
{
    ShippedTable shipped;
    const HarmonicLimitTable& t = shipped.table;
    struct Case {
        int c, order;
        double value;
    };
    const Case cases[] = {{0, 2, 1.08},       {0, 3, 2.30},  {0, 8, 1.84}, {0, 15, 2.25}, {0, 13, 0.21},
                          {0, 17, -1},        {0, 10, -1},   {1, 3, 3.45}, {1, 8, 2.76},  {1, 15, 3.375},
                          {2, 2, 2},          {2, 3, 30},    {2, 15, 3},   {2, 4, -1},    {3, 3, 3.4},
                          {3, 13, 3.85 / 13}, {3, 15, 3.85}, {3, 2, -1},   {4, 3, -1},    {-1, 3, -1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(t.Lookup(c.c, c.order), c.value) << "class " << c.c << " order " << c.order;

    // Reading never writes the keys into the current store.
    shipped.current.SetString(shipped.current.GetDisplay("Other"), "k", "v");
    ASSERT_TRUE(shipped.current.Save());
    std::ifstream in(shipped.folder + "current.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Other"), std::string::npos);
    EXPECT_EQ(text.find("LimitsOddA"), std::string::npos);
}

TEST(Limits, TheCurrentStoresKeyWinsAndPiecesFollowTheirOrders)
{
    const std::string folder = TempFolder();
    std::ofstream(folder + "current.xml") << "<?xml version=\"1.0\" ?>\n<Displays><Display name=\"Limits\">"
                                             "<Setting name=\"LimitsOddA\">1:2:3:4:5:6:7.5</Setting>"
                                             "<Setting name=\"LimitsEvenB\">0.5:abc::0.25</Setting>"
                                             "</Display></Displays>\n";
    TinyXMLConfiger current(folder + "current.xml");
    TinyXMLConfiger defaults(OVERTONIA_DEFAULT_DISPLAY);
    HarmonicLimitTable t;
    t.Load(&current, &defaults);
    EXPECT_EQ(t.Lookup(0, 3), 1);
    EXPECT_EQ(t.Lookup(0, 15), 7.5);
    EXPECT_EQ(t.Lookup(0, 2), 1.08); // the even key still comes from the defaults
    // Runs of separators give no empty piece; a piece that is not a number is 0.
    EXPECT_EQ(t.Lookup(1, 2), 0.5);
    EXPECT_EQ(t.Lookup(1, 4), 0);
    EXPECT_EQ(t.Lookup(1, 6), 0.25);
    EXPECT_EQ(t.Lookup(1, 8), -1);

    CQueryTypeALimits a;
    a.SetLimitTable(&t, 0);
    EXPECT_DOUBLE_EQ(a.GetLimit(21, true, 0), 7.5 / 21);
    EXPECT_DOUBLE_EQ(a.GetLimit(10, true, 0), 1.84 / 10);
    EXPECT_EQ(a.GetLimit(1, true, 0), -1);
}

// ---------------------------------------------------------------------------------------------------
// Judging

namespace {

struct Judged {
    std::unique_ptr<CQueryLimits> e;
    int status(int n) const { return e->GetStatus(n); }
    bool note(int id) const { return e->GetNotes().count(id) != 0; }
};

Judged Judge(int klass, const FrameList& frames, int durationMs, const HarmonicLimitTable& table = Shipped(),
             int powerRange = 0)
{
    Judged j{CreateQueryLimits(klass)};
    j.e->SetLimitTable(&table, powerRange);
    j.e->Evaluate(frames, 0, durationMs);
    return j;
}

UnitValues Unit(double i1, std::initializer_list<std::pair<int, double>> orders, double p = 200,
                double s = 250)
{
    UnitValues v;
    v.i[1] = i1;
    for (const auto& [n, x] : orders)
        v.i[n] = x;
    v.p = p;
    v.s = s;
    return v;
}

FrameList Repeat(const std::shared_ptr<const HarmonicFrame>& f, size_t count, FrameList list = {})
{
    list.insert(list.end(), count, f);
    return list;
}

} // namespace

TEST(Judging, OrdersTooSmallToJudgeAreNotApplicableWhateverTheirLimit)
{
    // Order 7 at 4 mA; order 9 at 50 mA is below 0.6 % of a 10 A fundamental; order 11 at 70 mA is not.
    const auto j = Judge(0, {MakeFrame({Unit(10, {{7, 0.004}, {9, 0.05}, {11, 0.07}})})}, 250);
    EXPECT_EQ(j.status(7), 2);
    EXPECT_EQ(j.status(9), 2);
    EXPECT_EQ(j.status(11), 0);
    EXPECT_TRUE(j.e->GetNotes().empty());
}

TEST(Judging, ClassAHighOddOrdersPassOnThePartialOddCurrentOnlyWhenItIsWithinItsLimit)
{
    // Order 23: limit 2.25 / 23 = 0.0978 A, average 1.2 x limit, no frame above 1.5 x limit. The partial
    // odd limit of class A: 2.25 x sqrt(sum of 1/n^2, n = 21, 23, ..., 39) = 0.2514 A.
    const double limit = 2.25 / 23, pohcLimit = 0.25137;
    for (const auto& [pohc, status] : {std::pair{0.20, 0}, std::pair{0.30, 1}}) {
        UnitValues v = Unit(1, {{23, 1.2 * limit}});
        v.pohc = pohc;
        const auto j = Judge(0, Repeat(MakeFrame({v}), 4), 1000);
        EXPECT_NEAR(j.e->GetPOHCLimit(), pohcLimit, 1e-4);
        EXPECT_EQ(j.status(23), status) << pohc;
        EXPECT_EQ(j.note(1), status == 1) << pohc;
    }
}

TEST(Judging, ClassATimeAboveOneAndAHalfLimitsFailsFromATenthOfTheTestOrTenMinutes)
{
    // Order 5: limit 1.14 A; frames at 1.8 A are above 1.71 A but below 2 x limit; the others at 0.9 A keep
    // the average at most 0.9 x limit.
    const auto high = MakeFrame({Unit(10, {{5, 1.8}})}), low = MakeFrame({Unit(10, {{5, 0.9}})});
    struct Case {
        size_t frames, above;
        int durationMs, status;
        bool note2;
    };
    const Case cases[] = {
        {2400, 300, 600000, 1, true},    // t = 75000 ms, at least 10 %
        {2400, 200, 600000, 0, false},   // t = 50000 ms
        {28800, 2400, 7200000, 1, true}, // two hours: t = 10 minutes, under 10 % (12 minutes)
        {28800, 2300, 7200000, 0, false},
    };
    for (const Case& c : cases) {
        const auto j = Judge(0, Repeat(low, c.frames - c.above, Repeat(high, c.above)), c.durationMs);
        EXPECT_EQ(j.status(5), c.status) << c.frames << "/" << c.above;
        EXPECT_EQ(j.note(2), c.note2) << c.frames << "/" << c.above;
        EXPECT_EQ(j.e->Failed(), c.note2);
    }
    // The average above 0.9 x limit while some frames were above 1.5 x limit: note 3.
    const auto j = Judge(0, Repeat(MakeFrame({Unit(10, {{5, 1.1}})}), 10, {high}), 2750);
    EXPECT_EQ(j.status(5), 1);
    EXPECT_TRUE(j.note(3));
}

TEST(Judging, AnOrderThatFailedAtAnyStepLeavesItsNoteThoughItsStatusTurnsBack)
{
    // Class A order 5 at 2.4 A in one frame of 40 (above 2 x limit) and 0.5 A otherwise: the maximum
    // fails it (note 0), the short time above 1.5 x limit then passes it again.
    const auto j = Judge(
        0, Repeat(MakeFrame({Unit(10, {{5, 0.5}})}), 39, {MakeFrame({Unit(10, {{5, 2.4}})})}), 10000 * 40);
    EXPECT_EQ(j.status(5), 0);
    EXPECT_TRUE(j.note(0));
    EXPECT_TRUE(j.e->Failed());
}

TEST(Judging, ClassesAAndBSkipAnOrderWithoutALimitInsteadOfFailingIt)
{
    // Only the even key of class A is configured: order 3 at 5 A has no limit. Judged against the -1 that
    // stands for "none" it failed with notes 0 and 1.
    HarmonicLimitTable t;
    t.AddKey(0, 2, "1.08:0.43:0.30:1.84");
    t.AddKey(1, 2, "1.62:0.645:0.45:2.76");
    for (int klass : {0, 1}) {
        const auto j = Judge(klass, {MakeFrame({Unit(10, {{3, 5.0}, {2, 0.5}})})}, 250, t);
        EXPECT_EQ(j.e->GetLimit(3, true, 0), -1);
        EXPECT_EQ(j.status(3), -1);
        EXPECT_EQ(j.status(2), 0);
        EXPECT_TRUE(j.e->GetNotes().empty()) << klass;
    }
}

TEST(Judging, ClassLimitsFollowTheirRules)
{
    // Class C above 25 W: I1 = 2 A, power factor 200 / 250 = 0.8.
    const FrameList c = {MakeFrame({Unit(2, {}, 200, 250)})};
    const auto jc = Judge(2, c, 250);
    EXPECT_DOUBLE_EQ(jc.e->GetLimit(3, true, 0), 0.30 * 0.8 * 2);
    EXPECT_DOUBLE_EQ(jc.e->GetLimit(5, true, 0), 0.10 * 2);
    EXPECT_DOUBLE_EQ(jc.e->GetLimit(2, true, 0), 0.02 * 2);
    EXPECT_DOUBLE_EQ(jc.e->GetLimit(21, true, 0), 0.03 * 2);
    EXPECT_DOUBLE_EQ(jc.e->GetLimit(21, false, 5), 0.03 * 5);
    EXPECT_EQ(jc.e->GetLimit(4, true, 0), -1);
    EXPECT_EQ(jc.status(4), -1);
    // Class C at 25 W or less uses the class D entries per watt: P = 20 W.
    const auto jc1 = Judge(2, {MakeFrame({Unit(0.1, {}, 20, 25)})}, 250, Shipped(), 1);
    EXPECT_DOUBLE_EQ(jc1.e->GetLimit(3, true, 0), 3.4 * 20 / 1000);
    EXPECT_DOUBLE_EQ(jc1.e->GetLimit(21, true, 0), 3.85 / 21 * 20 / 1000);
    EXPECT_EQ(jc1.e->GetLimit(2, true, 0), -1);
    // Class D order 17: the lesser of 2.25 / 17 and 3.85 / 17 x P / 1000.
    for (double p : {100.0, 1000.0}) {
        const auto jd = Judge(3, {MakeFrame({Unit(1, {}, p, p)})}, 250);
        EXPECT_DOUBLE_EQ(jd.e->GetLimit(17, true, 0), std::min(2.25 / 17, 3.85 / 17 * p / 1000)) << p;
        EXPECT_EQ(jd.e->GetLimit(4, true, 0), -1);
    }
    // Class B is 1.5 times class A.
    const auto jb = Judge(1, c, 250);
    EXPECT_DOUBLE_EQ(jb.e->GetLimit(3, true, 0), 3.45);
    EXPECT_DOUBLE_EQ(jb.e->GetLimit(21, true, 0), 3.375 / 21);
    EXPECT_DOUBLE_EQ(jb.e->GetLimit(12, true, 0), 2.76 / 12);
}

TEST(Judging, CurrentsExactlyAtTheirLimitsPass)
{
    // 80 steady frames whose current equals the standard's limit: the sum of 80 doubles lands a hair
    // above 80 x the limit, which failed the order with note 1 and read "否" beside it. Class D at 300 W:
    // order 13 may draw 3.85 / 13 mA/W x 300 W = 88.846 mA; the table's 0.296 gave 88.8 mA and failed
    // 88.82 mA.
    struct Case {
        int klass, order;
        double amperes, i1, p;
    };
    const Case cases[] = {
        {0, 5, 1.14, 10, 200},    // class A order 5: 1.14 A
        {1, 5, 1.71, 10, 200},    // class B: 1.5 x 1.14 A
        {2, 5, 0.2, 2, 200},      // class C above 25 W: 10 % of 2 A
        {3, 13, 0.08882, 1, 300}, // class D order 13, 300 W
        {3, 5, 0.57, 1, 300},     // class D order 5: 1.9 mA/W x 300 W
    };
    for (const Case& c : cases) {
        const auto j =
            Judge(c.klass, Repeat(MakeFrame({Unit(c.i1, {{c.order, c.amperes}}, c.p, c.p)}), 80), 20000);
        EXPECT_EQ(j.status(c.order), 0) << c.klass << "/" << c.order;
        EXPECT_TRUE(j.e->GetNotes().empty()) << c.klass << "/" << c.order;
    }
    // Above the limit by a reading's last digit still fails.
    const auto j = Judge(0, Repeat(MakeFrame({Unit(10, {{5, 1.14001}})}), 80), 20000);
    EXPECT_EQ(j.status(5), 1);
    EXPECT_TRUE(j.note(1));
}

TEST(Judging, ClassesCAndDTakeTheirPartialOddLimitFromTheFinalMaxima)
{
    // Class C, one frame, I1 = 2 A: limit 2 x sqrt(90) / 100 = 0.1897 A. Order 21 at 70 mA is above its
    // limit (60 mA) but within 1.5 x, and the partial odd current of 0.15 A is within its limit: pass.
    // Taken from the maxima before the frame, the limit was 0 and the order failed.
    UnitValues v = Unit(2, {{21, 0.07}}, 200, 250);
    v.pohc = 0.15;
    const auto j = Judge(2, {MakeFrame({v})}, 250);
    EXPECT_NEAR(j.e->GetPOHCLimit(), 2 * std::sqrt(90.0) / 100, 1e-12);
    EXPECT_EQ(j.status(21), 0);
    EXPECT_TRUE(j.e->GetNotes().empty());
    // Class D: the limit follows the largest power, reached in the last frame.
    const auto jd = Judge(3, {MakeFrame({Unit(1, {}, 100, 100)}), MakeFrame({Unit(1, {}, 600, 600)})}, 500);
    double sum = 0;
    for (int n = 21; n <= 39; n += 2)
        sum += (3.85 / n) * (3.85 / n);
    EXPECT_NEAR(jd.e->GetPOHCLimit(), std::sqrt(sum) * 600 / 1000, 1e-12);
}

TEST(Judging, TestConditionsAddTheirNotes)
{
    struct Case {
        int wiring;
        double u1, p, i1;
        int useRated;
        float rated;
        int useSet;
        float setI1, setPf;
        std::vector<int> notes;
    };
    const Case cases[] = {
        {1, 391, 100, 1, 0, 0, 0, 0, 0, {5}}, // three phase: 400 V, 391 V is below 392 V
        {1, 392, 100, 1, 0, 0, 0, 0, 0, {}},         {0, 235, 100, 1, 0, 0, 0, 0, 0, {5}},
        {0, 230, 100, 1, 1, 120, 0, 0, 0, {4}},      {0, 230, 100, 1, 1, 105, 0, 0, 0, {}},
        {0, 230, 100, 1, 0, 0, 1, 1.2f, 0.8f, {6}}, // power factor 100 / 125 = 0.8
        {0, 230, 100, 1, 0, 0, 1, 1.0f, 0.95f, {7}},
    };
    for (const Case& c : cases) {
        UnitValues v = Unit(c.i1, {}, c.p, 125);
        v.u1 = c.u1;
        HarmonicTestSettings s;
        s.wiring = c.wiring;
        s.unitFlags = {0, 0, 1, 0, 0, 0, 0};
        s.standard.useSetRatedPower = c.useRated;
        s.standard.setRatedPower = c.rated;
        s.standard.useSetFundamental = c.useSet;
        s.standard.setFundamental[2] = c.setI1; // the first enabled unit is unit 3
        s.standard.setPowerFactor = c.setPf;
        auto j = Judge(0, {MakeFrame({v})}, 250);
        CQueryLimits::CheckTestConditions(*j.e, s, 0);
        std::vector<int> notes;
        for (const auto& [id, note] : j.e->GetNotes())
            notes.push_back(id);
        EXPECT_EQ(notes, c.notes) << c.u1 << " " << c.rated << " " << c.setI1;
    }
    EXPECT_STREQ(NoteText(5), "测试电压超出额定电压±2%");
}

// ---------------------------------------------------------------------------------------------------
// Test-data files

namespace {

// An analyser record of five elements with the IEC section: element e, order m has U = 230 (m = 1) and
// I = base + e + m / 100; power line k of element e holds P = 1000 e + k, Q = P + 0.25, S = P + 0.5.
QW_DATA_EX RecordOf(double base, uint32_t subgroups = 41, uint32_t spectra = 410)
{
    QwDataExShape shape;
    shape.elements = 5;
    shape.iec = true;
    shape.iec_subgroups = subgroups;
    shape.iec_spectra = spectra;
    auto ex = QW_DATA_EX::Create(shape);
    EXPECT_TRUE(ex);
    for (uint32_t e = 0; e < 5; ++e) {
        std::vector<QwIecHarmonic> h(subgroups), inter(subgroups);
        for (uint32_t m = 0; m < subgroups; ++m) {
            h[m] = {m == 1 ? 230.0 : 0.0, base + e + m / 100.0, 7, 8};
            inter[m] = {9, 10.0 + m, 11, 12};
        }
        std::vector<QwIecPowerSpec> lines(spectra);
        for (uint32_t k = 0; k < spectra; ++k) {
            const double p = 1000.0 * e + k;
            lines[k].p = p;
            lines[k].q = p + 0.25;
            lines[k].s = p + 0.5;
            lines[k].phi = 1;
        }
        QwIecHrmState state;
        state.thc = 0.5 + e;
        state.pohc = 0.25 + e;
        QwIecInterHrmState interState;
        interState.i_tshd = 3.0 + e;
        EXPECT_TRUE(ex->set(qwdataex::iec_hrm_subgroup, e, std::span<const QwIecHarmonic>(h)));
        EXPECT_TRUE(ex->set(qwdataex::iec_inter_hrm_subgroup, e, std::span<const QwIecHarmonic>(inter)));
        EXPECT_TRUE(ex->set(qwdataex::iec_pwr_spec, e, std::span<const QwIecPowerSpec>(lines)));
        EXPECT_TRUE(ex->set(qwdataex::iec_hrm_state, e, state));
        EXPECT_TRUE(ex->set(qwdataex::iec_inter_hrm_state, e, interState));
    }
    return std::move(*ex);
}

constexpr std::array<int32_t, 7> kUnits2And4{0, 1, 0, 1, 0, 0, 0};

double At(const std::vector<uint8_t>& b, size_t at)
{
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

} // namespace

TEST(Capture, TheFrameKeepsTheEnabledUnitsAndThePowerLineAtEachOrder)
{
    CHarmonicTestFile record;
    const auto frame = record.AddFrame(5, RecordOf(1.0), kUnits2And4);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->units(), 2u);
    EXPECT_EQ(frame->bytes().size(), 2u * 4136);
    // Slot 0 is element 1 (unit 2), slot 1 element 3 (unit 4).
    EXPECT_EQ(frame->current(0, 5), 1.0 + 1 + 0.05);
    EXPECT_EQ(frame->current(1, 40), 1.0 + 3 + 0.40);
    EXPECT_EQ(frame->voltage(1, 1), 230.0);
    for (uint32_t m : {0u, 1u, 7u, 40u}) {
        EXPECT_EQ(frame->power(1, m, 0), 3000.0 + 10 * m);
        EXPECT_EQ(frame->power(1, m, 1), 3000.0 + 10 * m + 0.25);
        EXPECT_EQ(frame->power(1, m, 2), 3000.0 + 10 * m + 0.5);
    }
    EXPECT_EQ(frame->summary(0, Summary::thc), 1.5);
    EXPECT_EQ(frame->summary(1, Summary::pohc), 3.25);
    // The raw layout: descriptor counts 41, the fifth block of slot 1 at its end.
    const std::vector<uint8_t> b(frame->bytes().begin(), frame->bytes().end());
    EXPECT_EQ(U32(b, 0), 41u);
    EXPECT_EQ(U32(b, 8), 41u);
    EXPECT_EQ(At(b, b.size() - 8), 3.0 + 3);
    EXPECT_EQ(record.FrameCount(), 1u);
    EXPECT_EQ(record.GetFrameSize(), 2u * 4136);
}

TEST(Capture, ARecordWithoutACompleteSectionStoresNoFrame)
{
    CHarmonicTestFile record;
    EXPECT_FALSE(record.AddFrame(5, RecordOf(1.0, 40, 410), kUnits2And4)); // 40 orders
    EXPECT_FALSE(record.AddFrame(5, RecordOf(1.0, 41, 400), kUnits2And4)); // 400 power lines
    EXPECT_FALSE(record.AddFrame(5, QW_DATA_EX(), kUnits2And4));           // no IEC section
    EXPECT_FALSE(record.AddFrame(1, RecordOf(1.0), kUnits2And4));          // units beyond the device's
    EXPECT_EQ(record.FrameCount(), 0u);
    EXPECT_TRUE(record.AddFrame(5, RecordOf(1.0, 41, 401), kUnits2And4));
}

namespace {

struct Written {
    std::string path;
    std::vector<uint8_t> bytes;
    Evaluators evaluators;
    HarmonicTestSettings settings;
};

Written WriteTest(size_t frames, const std::string& folder)
{
    Written w;
    w.settings.unitFlags = kUnits2And4;
    w.settings.standard.startTime = 1700000000;
    w.settings.standard.durationMs = static_cast<int>(frames) * 250;
    CHarmonicTestFile record;
    for (size_t f = 0; f < frames; ++f)
        record.AddFrame(5, RecordOf(1.0 + f), kUnits2And4);
    for (int u = 0; u < 2; ++u) {
        w.evaluators.push_back(CreateQueryLimits(0));
        w.evaluators.back()->SetLimitTable(&Shipped(), 0);
        w.evaluators.back()->Evaluate(record.Frames(), u, w.settings.standard.durationMs);
    }
    w.path = folder + "t.ihd_3_2";
    EXPECT_EQ(record.Write(w.settings, w.path, w.evaluators), 0);
    w.bytes = FileBytes(w.path);
    return w;
}

} // namespace

TEST(TestFile, WrittenBytesHoldTheHeaderSlotsAndEveryFrame)
{
    const Written w = WriteTest(3, TempFolder());
    ASSERT_EQ(w.bytes.size(), 3176u + 3 * 2 * 4136);
    const auto& b = w.bytes;
    EXPECT_EQ(b[0] | b[1] << 8, 0x4948);
    EXPECT_EQ(b[2] | b[3] << 8, 5);
    EXPECT_EQ(b[4] | b[5] << 8, 41);
    EXPECT_EQ(b[8] | b[9] << 8, 41);
    EXPECT_EQ(U32(b, 16), 3u);
    EXPECT_EQ(U32(b, 20), 3176u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 28)), "\xca\xa7\xb0\xdc"); // 失败 in GBK
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(U32(b, 76 + 4 * i), static_cast<uint32_t>(kUnits2And4[i]));
    // Slot 0 is unit 2 (element 1): the fundamental's maximum is that of the last frame, 1 + 2 + 1 + 0.01.
    EXPECT_DOUBLE_EQ(At(b, 216), 4.01);
    EXPECT_DOUBLE_EQ(At(b, 216 + 8), 6.01);
    EXPECT_EQ(At(b, 216 + 16), 0.0);
    // P = 1000 e + 10 (line 10 for order 1), S = P + 0.5.
    EXPECT_DOUBLE_EQ(At(b, 160 + 8), 3010.0);
    EXPECT_DOUBLE_EQ(At(b, 104), 1010.0 / 1010.5);
    // Averages of order 5 over frames with base 1, 2, 3.
    EXPECT_DOUBLE_EQ(At(b, 272 + 8 * 5), 2.0 + 1 + 0.05);
    EXPECT_DOUBLE_EQ(At(b, 272 + 8 * (41 + 5)), 2.0 + 3 + 0.05);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 2568, b.begin() + 3176), [&] {
        const auto e = w.settings.Encode();
        return std::vector<uint8_t>(e.begin(), e.end());
    }());
}

TEST(TestFile, ReadingBackGivesTheSameSlotsFramesAndJudging)
{
    const Written w = WriteTest(4, TempFolder());
    CHarmonicTestFile back;
    ASSERT_EQ(back.Read(w.path), ReadStatus::ok);
    EXPECT_EQ(back.UnitCount(), 5);
    EXPECT_EQ(back.UnitFlags(), kUnits2And4);
    EXPECT_EQ(back.GetFileName(), "t.ihd_3_2");
    EXPECT_EQ(back.GetResult(), "失败");
    EXPECT_EQ(back.Settings().Encode(), w.settings.Encode());
    EXPECT_DOUBLE_EQ(back.MaxFundamental(1), 7.01);
    EXPECT_DOUBLE_EQ(back.Average(1, 40), 2.5 + 3 + 0.40);
    const FrameList frames = back.Frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2]->current(1, 9), 3.0 + 3 + 0.09);
    auto again = CreateQueryLimits(0);
    again->SetLimitTable(&Shipped(), 0);
    again->Evaluate(frames, 1, 1000);
    for (int n = 0; n < 41; ++n) {
        EXPECT_EQ(again->GetStatus(n), w.evaluators[1]->GetStatus(n)) << n;
        EXPECT_EQ(again->GetAverage(n), w.evaluators[1]->GetAverage(n)) << n;
    }
    CHarmonicTestFile header;
    ASSERT_EQ(header.ReadHeader(w.path), ReadStatus::ok);
    EXPECT_EQ(header.FrameCount(), 0u);
    EXPECT_EQ(header.Settings().standard.durationMs, 1000);
}

TEST(TestFile, DamagedFilesAreRefusedAndAFileCutInAFrameKeepsItsWholeFrames)
{
    const std::string folder = TempFolder();
    const Written w = WriteTest(3, folder);
    auto damaged = [&](const std::string& name, auto change) {
        std::vector<uint8_t> b = w.bytes;
        change(b);
        std::ofstream(folder + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        CHarmonicTestFile f;
        const ReadStatus status = f.Read(folder + name);
        return std::pair{status, f.FrameCount()};
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        ReadStatus status;
        size_t frames;
    };
    const Case cases[] = {
        {"magic", [](auto& b) { b[0] = 0; }, ReadStatus::badHeader, 0},
        {"size", [](auto& b) { b[20] = 0; }, ReadStatus::badHeader, 0},
        {"units9", [](auto& b) { b[2] = 9; }, ReadStatus::badUnits, 0},
        {"orders", [](auto& b) { b[4] = 42; }, ReadStatus::badUnits, 0},
        {"inheader", [](auto& b) { b.resize(3000); }, ReadStatus::badHeader, 0},
        {"inframe1", [](auto& b) { b.resize(3176 + 8272 - 1); }, ReadStatus::ok, 0},
        {"inframe3", [](auto& b) { b.resize(3176 + 2 * 8272 + 100); }, ReadStatus::ok, 2},
        {"noflags", [](auto& b) { std::fill(b.begin() + 76, b.begin() + 104, 0); }, ReadStatus::badUnits, 0},
        {"claims", [](auto& b) { b[19] = 0x7f; }, ReadStatus::ok, 3},
    };
    for (const Case& c : cases) {
        const auto [status, frames] = damaged(c.name, c.change);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(frames, c.frames) << c.name;
    }
    CHarmonicTestFile missing;
    EXPECT_EQ(missing.Read(folder + "none.ihd_3_2"), ReadStatus::cannotOpen);
}

TEST(TestFile, WriteWithoutFramesOrIntoAMissingFolderFails)
{
    CHarmonicTestFile empty;
    Evaluators none;
    EXPECT_EQ(empty.Write(HarmonicTestSettings{}, TempFolder() + "x.ihd_3_2", none), -1);
    CHarmonicTestFile record;
    record.AddFrame(5, RecordOf(1.0), kUnits2And4);
    Evaluators judged;
    for (int u = 0; u < 2; ++u) {
        judged.push_back(CreateQueryLimits(0));
        judged.back()->SetLimitTable(&Shipped(), 0);
        judged.back()->Evaluate(record.Frames(), u, 250);
    }
    EXPECT_EQ(record.Write(HarmonicTestSettings{}, TempFolder() + "no/x.ihd_3_2", judged), ENOENT);
}

// A test whose units were not all judged is not written: its verdict would be "no unit failed", 成功, for a
// test nobody judged. Judged, the same record is written with the judgement's verdict.
TEST(TestFile, ATestWithoutItsEvaluationIsNotWritten)
{
    const std::string folder = TempFolder();
    CHarmonicTestFile record;
    for (int f = 0; f < 3; ++f)
        record.AddFrame(5, RecordOf(1.0 + f), kUnits2And4);
    const auto judged = [&](int count) {
        Evaluators e;
        for (int u = 0; u < 2; ++u) {
            e.push_back(CreateQueryLimits(0));
            e.back()->SetLimitTable(&Shipped(), 0);
            if (u < count)
                e.back()->Evaluate(record.Frames(), u, 750);
        }
        return e;
    };
    struct Case {
        const char* name;
        std::function<Evaluators()> evaluators;
    };
    const Case cases[] = {
        {"none", [] { return Evaluators{}; }},
        {"made, never judged", [&] { return judged(0); }},
        {"the second unit not judged", [&] { return judged(1); }},
        {"one for two units",
         [&] {
             Evaluators e = judged(2);
             e.pop_back();
             return e;
         }},
        {"a missing one",
         [&] {
             Evaluators e = judged(2);
             e[1].reset();
             return e;
         }},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "unjudged.ihd_3_2";
        EXPECT_EQ(record.Write(HarmonicTestSettings{}, path, c.evaluators()), kWriteNotEvaluated) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
    const std::string path = folder + "judged.ihd_3_2";
    ASSERT_EQ(record.Write(HarmonicTestSettings{}, path, judged(2)), 0);
    const std::vector<uint8_t> b = FileBytes(path);
    ASSERT_GT(b.size(), 44u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 28)), "\xca\xa7\xb0\xdc"); // 失败 in GBK
}

// A judgement belongs to the frames it judged: once the record holds other frames (a new test recording
// the same values again, or a stored test read in), the earlier judgement is not written as theirs, though
// the earlier test's frames were judged and written with it; judged anew, the frames are written.
TEST(TestFile, AnEarlierTestsJudgementIsNotWrittenForTheFramesRecordedSince)
{
    const std::string folder = TempFolder();
    CHarmonicTestFile record;
    const auto recordTest = [&record] {
        record.Clear();
        for (int f = 0; f < 3; ++f)
            record.AddFrame(5, RecordOf(1.0 + f), kUnits2And4);
    };
    const auto judge = [](const CHarmonicTestFile& test) {
        Evaluators e;
        for (int u = 0; u < 2; ++u) {
            e.push_back(CreateQueryLimits(0));
            e.back()->SetLimitTable(&Shipped(), 0);
            e.back()->Evaluate(test.Frames(), u, 750);
        }
        return e;
    };
    recordTest();
    const Evaluators earlier = judge(record);
    const std::string first = folder + "first.ihd_3_2", later = folder + "later.ihd_3_2";
    ASSERT_EQ(record.Write(HarmonicTestSettings{}, first, earlier), 0);

    recordTest();
    EXPECT_EQ(record.Write(HarmonicTestSettings{}, later, earlier), kWriteNotEvaluated);
    EXPECT_FALSE(std::filesystem::exists(later));
    CHarmonicTestFile stored;
    ASSERT_EQ(stored.Read(first), ReadStatus::ok);
    EXPECT_EQ(stored.Write(HarmonicTestSettings{}, later, earlier), kWriteNotEvaluated);
    EXPECT_FALSE(std::filesystem::exists(later));

    EXPECT_EQ(stored.Write(HarmonicTestSettings{}, later, judge(stored)), 0);
    EXPECT_EQ(record.Write(HarmonicTestSettings{}, later, judge(record)), 0);
}

TEST(TestFile, TheVerdictFailsWhenAnyUnitFailed)
{
    // Unit 1 passes, unit 2 fails: the first unit's verdict alone said "成功".
    const FrameList frames = {MakeFrame({Unit(1, {{5, 0.1}}), Unit(1, {{5, 3.0}})})};
    Evaluators e;
    for (int u = 0; u < 2; ++u) {
        e.push_back(CreateQueryLimits(0));
        e.back()->SetLimitTable(&Shipped(), 0);
        e.back()->Evaluate(frames, u, 250);
    }
    ASSERT_FALSE(e[0]->Failed());
    ASSERT_TRUE(e[1]->Failed());
    CHarmonicTestFile record;
    HarmonicTestSettings s;
    s.standard.startTime = 0;
    record.SetResultAndTime(s, e);
    EXPECT_EQ(record.GetResult(), "失败");
    e.pop_back();
    record.SetResultAndTime(s, e);
    EXPECT_EQ(record.GetResult(), "成功");
}

// ---------------------------------------------------------------------------------------------------
// Test-file list and texts

TEST(TestFileList, ListsTheFolderAndKeepsAnEntryWhoseFileCannotBeDeleted)
{
    const std::string folder = TempFolder();
    const Written w = WriteTest(1, folder);
    fs::copy_file(w.path, folder + "b.ihd_3_2");
    std::ofstream(folder + "c.ihd_3_2") << "not a test";
    std::ofstream(folder + "other.txt") << "x";
    TestFileList list;
    ASSERT_EQ(list.Rescan(folder), 3);
    EXPECT_EQ(list.Find(0)->GetFileName(), "b.ihd_3_2");
    EXPECT_EQ(list.Find(0)->GetResult(), "失败");
    EXPECT_EQ(list.Find(1)->GetResult(), ""); // unreadable: an entry with empty texts
    EXPECT_EQ(list.Find(3), nullptr);

    EXPECT_EQ(list.Remove(0), TestFileList::Removal::removed);
    EXPECT_FALSE(fs::exists(folder + "b.ihd_3_2"));
    EXPECT_EQ(list.Remove(0), TestFileList::Removal::noEntry);
    // The file of entry 2 turned into a folder that holds a file: the system refuses to delete it, and
    // the entry stays (the list lost it before).
    fs::remove(folder + "t.ihd_3_2");
    fs::create_directory(folder + "t.ihd_3_2");
    std::ofstream(folder + "t.ihd_3_2/inside") << "x";
    EXPECT_EQ(list.Remove(2), TestFileList::Removal::notDeleted);
    EXPECT_NE(list.Find(2), nullptr);
    EXPECT_EQ(list.Count(), 2);
}

// The records follow the folder index under them: an entry the browser took off the index is gone from
// them, a file added by hand gets its record, read from its header.
TEST(TestFileList, TheRecordsFollowTheIndex)
{
    const std::string folder = TempFolder();
    const Written w = WriteTest(1, folder);
    fs::copy_file(w.path, folder + "a.ihd_3_2");
    TestFileList list;
    ASSERT_EQ(list.Rescan(folder), 2);
    ASSERT_EQ(list.Files().size(), 2u);
    EXPECT_EQ(list.Index().Remove(0), TestFileList::Removal::removed);
    EXPECT_EQ(list.Find(0), nullptr);
    EXPECT_EQ(list.Files().size(), 1u);
    fs::copy_file(w.path, folder + "elsewhere.x");
    const int added = list.Add(folder + "elsewhere.x");
    ASSERT_NE(list.Find(added), nullptr);
    EXPECT_EQ(list.Find(added)->GetFileName(), "elsewhere.x");
    EXPECT_EQ(list.Find(added)->GetResult(), "失败");
    EXPECT_EQ(list.Find(added)->FrameCount(), 0u);
    EXPECT_EQ(list.Count(), 2);
}

TEST(Texts, DurationsClassesAndSaveNames)
{
    EXPECT_EQ(DurationText((2 * 3600 + 5 * 60 + 3) * 1000 + 250), "02:05:03:250");
    EXPECT_EQ(DurationText(20000), "00:00:20:000");
    EXPECT_EQ(ClassText(0, 0), "A类设备");
    EXPECT_EQ(ClassText(2, 0), "C类设备(>25W)");
    EXPECT_EQ(ClassText(2, 1), "C类设备(≤25W)");
    EXPECT_EQ(ClassText(3, 1), "D类设备");
    for (const char* name : {"20260101_120000", "a..b", "测试 1"})
        EXPECT_TRUE(IsPlainTestName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "/tmp/x"})
        EXPECT_FALSE(IsPlainTestName(name)) << name;
}
