// The lift rating against vdi4707_ref.py (numpy, written from the guideline's tables apart from this
// code), the class and usage look-ups at their edges, the sampled data and its intervals, and the
// certificate through a report object that records what it is given.
#include "base/records/QwDataEx.h"
#include "views/liftgauge/core/Certificates.h"
#include "views/liftgauge/core/LiftEvaluation.h"
#include "views/liftgauge/core/tests/FakeReport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace liftgauge;

namespace {

// Runs the Python reference with args as its command line and collects the name and value pairs it
// prints, one pair a line. A line that does not parse as a name followed by a number is skipped,
// and a pipe that cannot be opened gives an empty map, so a reference that did not run shows up as
// missing names, not as an error here.
std::map<std::string, double> Reference(const std::string& args)
{
    std::map<std::string, double> out;
    // LIFT_REF has to be a macro that expands to a string literal, since it is joined to its
    // neighbours by literal concatenation. The shell splits args at the spaces, so each key=value
    // reaches the script as an argument of its own.
    const std::string command = "/usr/bin/python3 " LIFT_REF " " + args;
    // pclose is the deleter, so the pipe is closed on every return; unique_ptr does not call it
    // for a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return out;
    char line[256];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream s(line);
        std::string name;
        double value = 0;
        if (s >> name >> value)
            out[name] = value;
    }
    return out;
}

// One lift described twice: args for the reference, settings for the code under test. Whatever
// args leaves out falls back to the script's own default, which has to agree with the default in
// LIFT_TEST_SETTINGS, so a changed default must be changed on both sides.
struct RatingCase {
    const char* name;
    std::string args; // for the reference
    LIFT_TEST_SETTINGS settings;
};

// Applies one change to otherwise default settings, so that a case can be written as a single
// expression. The parameter is a plain function pointer, so only lambdas without captures fit.
LIFT_TEST_SETTINGS With(void (*change)(LIFT_TEST_SETTINGS&))
{
    LIFT_TEST_SETTINGS s;
    change(s);
    return s;
}

// Five named cases and the 2 x 2 x 3 = 12 load combinations, 17 in all.
std::vector<RatingCase> RatingCases()
{
    std::vector<RatingCase> cases = {
        {"defaults", "", LIFT_TEST_SETTINGS{}},
        // The last category: its limits are the table's last row.
        {"category5", "category=5", With([](LIFT_TEST_SETTINGS& s) { s.usageCategory = 5; })},
        {"characteristic", "usage_mode=1 trips=200 distance=6 v=1",
         With([](LIFT_TEST_SETTINGS& s) { s.usageMode = 1; })},
        {"characteristic_fast", "usage_mode=1 trips=900 distance=14 v=1.75 Q=1000 H=30 trip_wh=31",
         With([](LIFT_TEST_SETTINGS& s) {
             s.usageMode = 1;
             // 900 trips of 14 m at 1.75 m/s are 7200 s, a running time of 2 h a day.
             s.tripsPerDay = 900;
             s.averageTravelM = 14;
             s.speedMps = 1.75f;
             s.ratedLoadKg = 1000;
             s.travelHeightM = 30;
             s.runEnergyWh = 31;
         })},
        // Above the F limit of the category: class G.
        {"class_g", "standby_w=1700 trip_wh=60", With([](LIFT_TEST_SETTINGS& s) {
             s.standbyPowerW = 1700;
             s.runEnergyWh = 60;
         })},
    };
    // The load factor over all its combinations (lift kind 2 is none of the two).
    for (int load = 0; load <= 1; ++load)
        for (int car = 0; car <= 1; ++car)
            for (int kind = 0; kind <= 2; ++kind) {
                LIFT_TEST_SETTINGS s;
                s.loadMode = load;
                s.carMode = car;
                s.liftKind = kind;
                s.usageCategory = 3;
                std::ostringstream a;
                // The 12 cases share the name "load"; this text is what tells them apart in the
                // trace of a failure.
                a << "category=3 load_mode=" << load << " car_mode=" << car << " lift_kind=" << kind;
                cases.push_back({"load", a.str(), s});
            }
    return cases;
}

// The tolerance is relative above 1 and absolute below it: 643.13 may be off by about 6.4e-7,
// 0.7143 by 1e-9. This keeps values near zero from demanding an impossible match.
void ExpectNear(double actual, double expected, const std::string& what)
{
    EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

} // namespace

TEST(LiftRating, EqualsTheReferenceRating)
{
    // The case is taken by value because Evaluate writes the usage category it settled on back
    // into the settings, which is compared below.
    for (RatingCase c : RatingCases()) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        const auto ref = Reference(c.args);
        // Must come before the look-ups: at() throws on a missing name, while this ends the test
        // with a readable message.
        ASSERT_TRUE(ref.count("overall_class")) << "reference gave nothing";
        CLiftEEAnalysis a;
        ASSERT_TRUE(a.Evaluate(c.settings));
        EXPECT_EQ(c.settings.usageCategory, ref.at("category"));
        ExpectNear(a.loadFactor, ref.at("load_factor"), "load factor");
        ExpectNear(a.specificTravelEnergy, ref.at("specific_travel"), "specific travel energy");
        // Class indices are small whole numbers, which a double holds exactly, so they can be
        // compared without a tolerance.
        EXPECT_EQ(a.travelClass, ref.at("travel_class"));
        EXPECT_EQ(a.standbyClass, ref.at("standby_class"));
        ExpectNear(a.runningHoursPerDay, ref.at("running_hours"), "running hours");
        ExpectNear(a.distancePerDay, ref.at("distance"), "distance");
        ExpectNear(a.runningEnergyPerDay, ref.at("running_energy"), "running energy");
        ExpectNear(a.standbyHoursPerDay, ref.at("standby_hours"), "standby hours");
        ExpectNear(a.standbyEnergyPerDay, ref.at("standby_energy"), "standby energy");
        ExpectNear(a.totalEnergyPerDay, ref.at("total_energy"), "total energy");
        ExpectNear(a.totalSpecificEnergy, ref.at("total_specific"), "total specific energy");
        ExpectNear(a.yearlyEnergy, ref.at("yearly"), "yearly energy");
        EXPECT_EQ(a.overallClass, ref.at("overall_class"));
        // The reference numbers the categories from 1 as the settings do, while classLimits counts
        // them from 0; the seven limits of a category count from 0 on both sides.
        for (int k = 1; k <= 5; ++k)
            for (int j = 0; j < 7; ++j)
                ExpectNear(a.classLimits[k - 1][j],
                           ref.at("limit_" + std::to_string(k) + "_" + std::to_string(j)),
                           "limit " + std::to_string(k) + "/" + std::to_string(j));
    }
}

// Pins the default lift to fixed numbers, independent of the reference script. They fit together:
// 643.13 kWh over 365 days is 1762 Wh a day, 810 Wh of it running and 952 Wh standby, which is 40
// W for 23.8 h.
TEST(LiftRating, TheWorkedExampleRoundsAsTheCertificatePrintsIt)
{
    LIFT_TEST_SETTINGS s;
    CLiftEEAnalysis a;
    ASSERT_TRUE(a.Evaluate(s));
    char text[64];
    std::snprintf(text, sizeof text, "%.4f %.4f %.2f", a.specificTravelEnergy, a.totalSpecificEnergy,
                  a.yearlyEnergy);
    EXPECT_STREQ(text, "0.7143 3.8845 643.13");
    // Rounded to two decimals, hence the tolerance of 0.005. The last value repeats the one before
    // it because class G has no upper limit and starts where F ends.
    const double limits[] = {3.18, 6.09, 11.75, 22.88, 44.78, 88.15, 88.15};
    for (int j = 0; j < 7; ++j)
        EXPECT_NEAR(a.classLimits[0][j], limits[j], 0.005) << j;
    EXPECT_EQ(a.overallClass, 1);
    EXPECT_NEAR(a.runningEnergyPerDay, 810, 1e-9);

    // Another category and speed move the daily distance, the total specific energy and the limits, but
    // not the daily running energy.
    LIFT_TEST_SETTINGS other;
    other.usageCategory = 4;
    other.speedMps = 2.5f;
    CLiftEEAnalysis b;
    ASSERT_TRUE(b.Evaluate(other));
    EXPECT_NEAR(b.runningEnergyPerDay, 810, 1e-9);
    // Category 4 stands for 3 running hours a day: 3 h x 2.5 m/s x 3600 s/h = 27000 m.
    EXPECT_NEAR(b.distancePerDay, 3 * 2.5 * 3600, 1e-3);
    EXPECT_NE(b.totalSpecificEnergy, a.totalSpecificEnergy);
    EXPECT_NE(b.classLimits[0][0], a.classLimits[0][0]);
}

TEST(LiftRating, CharacteristicValuesBeyondADayGiveNoCategoryAndNoRating)
{
    LIFT_TEST_SETTINGS s;
    s.usageMode = 1;
    s.tripsPerDay = 20000;
    s.averageTravelM = 10; // 55.6 h a day
    CLiftEEAnalysis a;
    // A value planted beforehand, to show that a refused Evaluate leaves the earlier result alone.
    // The category in the settings, by contrast, is set to 0.
    a.overallClass = 3;
    EXPECT_FALSE(a.Evaluate(s));
    EXPECT_EQ(s.usageCategory, 0);
    EXPECT_EQ(a.overallClass, 3);
}

// Each value goes through both look-ups, although one scale is in watts and the other in mWh/(kg
// m); that is why 50 gives standby class 0 but travel class 6. A limit belongs to the class below
// it: 50 is still 0 and 50.01 is 1, 4.2 is still 5 and 4.3 is 6.
TEST(LiftTables, ClassLookupsAtTheLimits)
{
    struct {
        double value;
        int standby, travel;
    } cases[] = {{50, 0, 6},   {50.01, 1, 6}, {1600, 5, 6}, {1600.5, 6, 6},
                 {0.56, 0, 0}, {4.2, 0, 5},   {4.3, 0, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(StandbyClassIndex(c.value), c.standby) << c.value;
        EXPECT_EQ(TravelClassIndex(c.value), c.travel) << c.value;
    }
    EXPECT_EQ(StandbyClassLetter(6), "G");
    // An index outside 0 to 6 falls back to the first class, for the letters as for the limit of
    // index 9 below.
    EXPECT_EQ(StandbyClassLetter(7), "A");
    EXPECT_EQ(TravelClassLetter(-1), "A");
    // Index 6 is class G, which has no upper limit of its own, so it answers with F's.
    EXPECT_EQ(TravelClassLimit(6), 4.2);
    EXPECT_EQ(StandbyClassLimit(9), 50);
}

// A band includes its upper limit: 0.3 h is category 1, 0.3001 h is 2. Category 0 means none and
// is given for negative hours and for more than 24.
TEST(LiftTables, UsageBands)
{
    struct {
        float hours;
        int category;
    } cases[] = {{0, 1}, {0.3f, 1}, {0.3001f, 2}, {1, 2}, {4.5f, 4}, {24, 5}, {24.01f, 0}, {-0.1f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UsageCategoryByHours(c.hours), c.category) << c.hours;
    LIFT_TEST_SETTINGS s;
    s.usageMode = 1; // 200 trips of 6 m at 1 m/s: 0.333 h
    EXPECT_EQ(UsageCategoryOf(s), 2);
    s.usageMode = 7;
    // A mode the look-up does not know gives 1, which is also the category the default settings
    // carry.
    EXPECT_EQ(UsageCategoryOf(s), 1);
    // Categories run from 1 to 5; for a number on either side of them the hours are -1.
    EXPECT_EQ(DailyRunningHours(0), -1.0f);
    EXPECT_EQ(DailyStandbyHours(6), -1.0f);
}

TEST(LiftEnergyData, IntervalsSnapToWholeSamplesAndRefuseBoundariesOutside)
{
    CEnergyData data;
    // Sample k carries a running energy of k x 0.5 and a standby power of 40 for odd k, 42 for
    // even k. The energy is a meter reading that keeps rising, so an interval's energy is a
    // difference of two readings, while its standby power is a mean.
    for (int k = 1; k <= 60; ++k) {
        data.AppendRunning(k * 0.5, 100 + k);
        data.AppendStandby(k % 2 ? 40 : 42);
    }
    // The boundaries are given in reverse on purpose. At 0.25 a sample, 5.1 lies at 20.4 and 12.3
    // at 49.2, so they become samples 20 and 49, and the call writes the ordered, snapped values
    // 5.0 and 12.25 back.
    double left = 12.3, right = 5.1, energy = -1;
    ASSERT_TRUE(data.RunningEnergyInInterval(left, right, energy, 0.25));
    EXPECT_DOUBLE_EQ(left, 5.0);
    EXPECT_DOUBLE_EQ(right, 12.25);
    EXPECT_DOUBLE_EQ(energy, (49 - 20) * 0.5); // samples 20 and 49
    double power = -1;
    left = 12.3;
    right = 5.1;
    ASSERT_TRUE(data.StandbyPowerInInterval(left, right, power, 0.25));
    // Both end samples count, which makes 30 samples, half odd and half even, and a mean of 41.
    EXPECT_DOUBLE_EQ(power, (15 * 40.0 + 15 * 42.0) / 30); // samples 20 to 49

    // Sixty samples at 0.25 cover 0.25 to 15. Refused are 0.2, which lies before the first sample,
    // 15.25, which would be sample 61, a negative boundary, and 16, which stays outside when the
    // pair is put in order.
    struct {
        double left, right;
    } refused[] = {{0.2, 5}, {5, 15.25}, {-1, 3}, {16, 2}};
    for (const auto& r : refused) {
        // The call may change all three, so each starts from a known value; a refusal has to leave
        // them as they were, the reversed pair 16 and 2 included.
        double l = r.left, rr = r.right, e = -7;
        EXPECT_FALSE(data.RunningEnergyInInterval(l, rr, e, 0.25)) << r.left << " " << r.right;
        EXPECT_FALSE(data.StandbyPowerInInterval(l, rr, e, 0.25));
        EXPECT_EQ(l, r.left);
        EXPECT_EQ(rr, r.right);
        EXPECT_EQ(e, -7);
    }
    // The last sample itself is inside.
    left = 0.25;
    right = 15;
    EXPECT_TRUE(data.RunningEnergyInInterval(left, right, energy, 0.25));

    // A meter that runs backwards, from 10 to 9, gives the size of the change, 1 and not -1.
    CEnergyData falling;
    falling.AppendRunning(10, 0);
    falling.AppendRunning(9, 0);
    left = 1;
    right = 2;
    ASSERT_TRUE(falling.RunningEnergyInInterval(left, right, energy, 1));
    EXPECT_DOUBLE_EQ(energy, 1);
    double wp = 0, p = 0;
    EXPECT_TRUE(falling.GetLastRunning(wp, p));
    EXPECT_EQ(wp, 9);
    EXPECT_FALSE(falling.GetLastStandby(p));
    falling.Clear();
    EXPECT_FALSE(falling.GetLastRunning(wp, p));
}

// Data units below 3 are read here as groups and units from 3 on as elements, while the update
// counts both from 0: unit 1 is group 1, unit 5 is channel 2.
TEST(LiftEnergyData, SamplesTheChosenGroupOrElementOfAnUpdate)
{
    QwDataExShape shape;
    shape.elements = 3;
    shape.groups = 2;
    shape.normal = shape.power = shape.sigma = shape.integration = true;
    auto ex = QW_DATA_EX::Create(shape);
    ASSERT_TRUE(ex);
    // The group gets 7.5 and 750, the element 2.25 and 225, so that a value taken from the wrong
    // source is noticed.
    QwIntegGroup g;
    g.sigma_wp = 7.5;
    ASSERT_TRUE(ex->set(qwdataex::integ_group, 1, g));
    QwSigmaGroup sg;
    sg.sigma_p = 750;
    ASSERT_TRUE(ex->set(qwdataex::sigma, 1, sg));
    QwIntegChannel c;
    c.wp = 2.25;
    ASSERT_TRUE(ex->set(qwdataex::integ_channel, 2, c));
    QwNormal n;
    n.p = 225;
    ASSERT_TRUE(ex->set(qwdataex::normal, 2, n));

    CEnergyData data;
    LIFT_TEST_SETTINGS s;
    s.dataUnit = 1; // ΣB
    ASSERT_TRUE(data.AddRunning(&*ex, s));
    s.dataUnit = 5; // element 3
    ASSERT_TRUE(data.AddRunning(&*ex, s));
    ASSERT_TRUE(data.AddStandby(&*ex, s));
    // The element was added after the group, so the last running sample is the element's.
    double wp = 0, p = 0;
    ASSERT_TRUE(data.GetLastRunning(wp, p));
    EXPECT_EQ(wp, 2.25);
    EXPECT_EQ(p, 225);
    ASSERT_TRUE(data.GetLastStandby(p));
    EXPECT_EQ(p, 225);
    EXPECT_EQ(data.RunningCount(), 2u);

    // A refused update must not leave half a sample behind: the counts at the end are still 2 and
    // 1.
    s.dataUnit = 6; // element 4: not in this update
    EXPECT_FALSE(data.AddRunning(&*ex, s));
    EXPECT_FALSE(data.AddStandby(nullptr, s));
    // A second update without integration data; its group has no energy to read, so no running
    // sample can be made of it.
    shape.integration = false;
    auto bare = QW_DATA_EX::Create(shape);
    s.dataUnit = 0;
    EXPECT_FALSE(data.AddRunning(&*bare, s));
    EXPECT_EQ(data.RunningCount(), 2u);
    EXPECT_EQ(data.StandbyCount(), 1u);
}

TEST(LiftTableTexts, ClassAndDetailCells)
{
    LIFT_TEST_SETTINGS s;
    CLiftEEAnalysis a;
    ASSERT_TRUE(a.Evaluate(s));
    std::wstring t;
    EXPECT_TRUE(ClassTableText(a, 0, 1, t));
    EXPECT_EQ(t, L"≤ 3.18");
    EXPECT_TRUE(ClassTableText(a, 6, 1, t));
    EXPECT_EQ(t, L"> 88.15");
    EXPECT_TRUE(ClassTableText(a, 1, 0, t));
    EXPECT_EQ(t, L"B");
    // A row past class G is no error: the call succeeds and empties the text left from the cell
    // before.
    EXPECT_TRUE(ClassTableText(a, 7, 1, t));
    EXPECT_EQ(t, L"");
    // The return value does not say whether there is a text: it is false here and the cell is
    // filled all the same.
    EXPECT_FALSE(DetailTableText(a, s, 2, 3, t));
    EXPECT_EQ(t, L"B");
    DetailTableText(a, s, 5, 1, t);
    // The value is 3.88448, so three decimals give 3.884 although four give 3.8845; formatting
    // from an already rounded number would print 3.885.
    EXPECT_EQ(t, L"3.884 mWh/(kg \u00b7m)");
    DetailTableText(a, s, 5, 4, t);
    EXPECT_EQ(t, L"");
    DetailTableText(a, s, 3, 5, t);
    EXPECT_EQ(t, L"810.000 Wh");
}

namespace {

// Gives each test its own temporary folder with two stub templates, an evaluated default lift and
// a maker of fake reports. The fixture owns the reports, so a test can still inspect them after
// Certificates has released them.
class CertificateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be a writable array, since mkdtemp replaces the X characters in place with the name
        // it made.
        char pattern[] = "/tmp/lift-cert-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        fs::create_directories(root / "Config");
        std::ofstream(root / "Config/clr.dotx") << "t";
        std::ofstream(root / "Config/wb.dotx") << "t";
        // Filled by position, so the order has to follow the members of Paths: colour template
        // first, then mono.
        paths = {(root / "Config/clr.dotx").string(), (root / "Config/wb.dotx").string(),
                 (root / "pictures/").string(), (root / "cache").string()};
        ASSERT_TRUE(analysis.Evaluate(settings));
    }
    void TearDown() override { fs::remove_all(root); }

    // The lambdas read the failure switches when a report is made, not when Maker is called, so a
    // test can change them between two runs of the same Certificates.
    Certificates::ReportMaker Maker()
    {
        return {[this](const std::wstring& path) -> report::IReport* {
                    auto* r = new fakes::FakeReport;
                    r->templatePath = path;
                    r->failAtBookmark = failAtBookmark;
                    // The first report since the list was last empty counts as the colour one. A
                    // test that generates again with a failing save has to clear reports first, or
                    // the colour document would get the mono setting.
                    r->failSave = reports.empty() ? failColourSave : failMonoSave;
                    reports.emplace_back(r);
                    return r;
                },
                [](report::IReport* r) { r->Release(); }};
    }

    fs::path root;
    Certificates::Paths paths;
    LIFT_TEST_SETTINGS settings;
    CLiftEEAnalysis analysis;
    std::vector<std::unique_ptr<fakes::FakeReport>> reports;
    std::wstring failAtBookmark;
    // Which save of a document fails, counted from 0; -1 lets all of them through. The colour
    // document is saved twice, so 1 there hits its copy.
    int failColourSave = -1, failMonoSave = -1;
};

} // namespace

TEST_F(CertificateTest, FourteenTextsThenTheClassPictureInBothDocuments)
{
    Certificates c(paths, Maker());
    c.Generate(analysis, settings);
    ASSERT_TRUE(c.IsReady());
    ASSERT_EQ(reports.size(), 2u);
    // Compared as a list, so the order of the bookmarks counts as well as their texts.
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"Manufacturer", L""},
        {L"Location", L""},
        {L"LiftModel", L""},
        {L"LiftType", L""},
        {L"NominalLoad", L"630.00 kg"},
        {L"NominalSpeed", L"1.00 m/s"},
        {L"OperatingDays", L"365 天"},
        {L"StandbyDemand", L"40.00 W"},
        {L"StandByType", L"A类能效等级"},
        {L"TravelDemand", L"0.71 mWh/(kg \u00b7m)"},
        {L"TravelType", L"B类能效等级"},
        {L"UsageType", L"电梯属于VDI4707使用类型1"},
        {L"Time", CertificateDate()},
        {L"YearDemand", L"643.13 kWh"}};
    for (const auto& r : reports) {
        EXPECT_EQ(r->texts, expected);
        ASSERT_EQ(r->pictures.size(), 1u);
        EXPECT_EQ(r->pictures[0].first, L"Image");
        EXPECT_EQ(fs::path(r->pictures[0].second).filename(), "B.png");
        EXPECT_TRUE(r->released);
    }
    EXPECT_EQ(fs::path(reports[0]->templatePath), paths.colourTemplate);
    EXPECT_EQ(fs::path(reports[1]->templatePath), paths.monoTemplate);
    EXPECT_EQ(reports[0]->saved.size(), 2u);
    for (const std::string& doc : {c.GetColourPath(), c.GetColourCopyPath(), c.GetMonoPath()})
        EXPECT_TRUE(fs::exists(doc)) << doc;
    EXPECT_TRUE(c.GetColourPath().ends_with("_clr.docx"));
    EXPECT_TRUE(c.GetColourCopyPath().ends_with("_clrbak.docx"));
    EXPECT_TRUE(c.GetMonoPath().ends_with("_wb.docx"));
}

// Each case makes a good run first and then a failing one on the same object, so the documents of
// the earlier run exist and must be gone afterwards. YearDemand is the last text to be filled in,
// and the mono save comes after both colour files, so these cases fail late.
TEST_F(CertificateTest, AFailedRunLeavesNoDocumentsAndIsNotReady)
{
    struct {
        const char* name;
        std::wstring bookmark;
        int colourSave, monoSave;
        bool removeTemplate;
    } cases[] = {{"missing colour template", L"", -1, -1, true},
                 {"refused bookmark", L"YearDemand", -1, -1, false},
                 {"copy not saved", L"", 1, -1, false},
                 {"mono not saved", L"", -1, 0, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The first case deletes this template; without writing it again, the good run of the next
        // case would fail.
        std::ofstream(paths.colourTemplate) << "t";
        Certificates c(paths, Maker());
        c.Generate(analysis, settings);
        ASSERT_TRUE(c.IsReady());
        reports.clear();
        failAtBookmark = k.bookmark;
        failColourSave = k.colourSave;
        failMonoSave = k.monoSave;
        if (k.removeTemplate)
            fs::remove(paths.colourTemplate);
        c.Generate(analysis, settings);
        EXPECT_FALSE(c.IsReady());
        for (const std::string& doc : {c.GetColourPath(), c.GetColourCopyPath(), c.GetMonoPath()})
            EXPECT_FALSE(fs::exists(doc)) << doc;
        for (const auto& r : reports)
            EXPECT_TRUE(r->released);
        // Back to no failures before the next case, whose first run has to succeed.
        failAtBookmark.clear();
        failColourSave = failMonoSave = -1;
    }
}

TEST_F(CertificateTest, NoReportObjectIsNotReady)
{
    // The release callback is empty too, so a run that got no report must not try to release one.
    Certificates c(paths, {[](const std::wstring&) -> report::IReport* { return nullptr; }, nullptr});
    c.Generate(analysis, settings);
    EXPECT_FALSE(c.IsReady());
    EXPECT_FALSE(fs::exists(c.GetColourPath()));
}

TEST_F(CertificateTest, TwoViewsMadeInOneSecondKeepTheirOwnDocuments)
{
    // Held by pointer so that it can be destroyed while the second is still alive; its destructor
    // removes its own folder and must leave the other's files in place.
    auto first = std::make_unique<Certificates>(paths, Maker());
    Certificates second(paths, Maker());
    ASSERT_NE(first->Folder(), second.Folder());
    first->Generate(analysis, settings);
    second.Generate(analysis, settings);
    const std::string folder = first->Folder();
    first.reset();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(second.IsReady());
    EXPECT_TRUE(fs::exists(second.GetColourCopyPath()));
    EXPECT_TRUE(fs::exists(second.GetMonoPath()));
}
