#include "data/Qw75ItemText.h"

#include "FakeQwInfo.h"
#include "FrameFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace data;
using data::test::FakeQwInfo;
using data::test::LoadFrame;

struct ItemCase {
    int32_t function;
    int32_t index;
    int32_t order;
    int status;
    const wchar_t* value;
    const wchar_t* caption;
    const wchar_t* unit;
};

// A frame, the device information it was measured with, and the update record refreshed for it, as a view
// holds them.
class Qw75Items : public ::testing::Test {
protected:
    void Load(const std::string& name)
    {
        frame = LoadFrame(name);
        container.Reset();
        ASSERT_TRUE(container.Parse(frame));
        BuildSigmaGroups(info, update, 7);
        CreateLowSignalTables(update, 7);
        UpdateLowSignalMasks(container, Qw75ItemRecord{}, &info, &update);
    }

    void Check(const ItemCase& c)
    {
        Qw75ItemRecord item;
        item.index = c.index;
        item.order = c.order;
        InitQw75Item(c.function, item);
        std::wstring value = L"x", caption = L"x", unit = L"x";
        const int status = GetQw75ItemText(container, &info, update, item, value, caption, unit);
        const std::string where = "function " + std::to_string(c.function) + " index " +
                                  std::to_string(c.index) + " order " + std::to_string(c.order);
        EXPECT_EQ(status, c.status) << where;
        EXPECT_EQ(value, c.value) << where;
        EXPECT_EQ(caption, c.caption) << where;
        EXPECT_EQ(unit, c.unit) << where;
    }

    void SetUp() override
    {
        // elements 1 to 3 in one 3P4W group, 4 and 5 in a 1P3W group
        info.SetWiring({3, 3, 3, 1, 1, 0, 0});
        info.SetRanges(0, 600, 0.05);
        info.SetCommonHarmonic(1, 40, 1);
        info.SetUserFunction(0, true, "kWh", "Eff");
    }

    FakeQwInfo info{7};
    std::vector<uint8_t> frame;
    CQwDataContainer container;
    Qw75UpdateData update;
};

TEST_F(Qw75Items, NormalFrameElements)
{
    Load("normal");
    const ItemCase cases[] = {
        // element 1: 600 V, 0.05 A ranges
        {1, 0, -1, 0, L"229.87", L"Urms1", L"V"},
        {2, 0, -1, 0, L"12.346", L"Irms1", L"mA"}, // below 1 A: milli, no trim below 0.1 A
        {3, 0, -1, 0, L"0.00", L"Umn1", L"V"},     // 1.4 V is a low signal on 600 V
        {5, 0, -1, 0, L"12.50", L"Udc1", L"V"},
        {9, 0, -1, 0, L"2.500", L"P1", L"W"}, // power range 30 W: four decimals
        {12, 0, -1, 0, L"0.9800", L"λ1", L""},
        {13, 0, -1, 0, L"11.500", L"φ1", L"°"},
        {23, 0, -1, 0, L"50.000", L"fU1", L"Hz"},
        {49, 0, -1, 0, L"1:02:05", L"Time1", L""},
        {50, 0, -1, 0, L"0.000", L"WP1", L"μWh"},
        {56, 0, -1, 0, L"1.500", L"WS1", L"MVAh"},
        {53, 0, -1, 0, L"0.002", L"q1", L"mAh"},
        {42, 0, -1, 0, L"325.00", L"U+peak1", L"V"},
        {155, 0, -1, 0, L"120.000", L"", L"°"},
        {120, 0, -1, 0, L"229.00", L"Uac1", L"V"},
        {121, 0, -1, 0, L"-0.00", L"Iac1", L"mA"}, // a low zero keeps its sign
        {48, 0, 5, 0, L"2.400", L"Pc1", L"W"},     // no order: the order is ignored
        {98, 0, -1, 0, L"1.11", L"Uff1", L""},
        {122, 0, -1, 0, L"0.75", L"Urf1", L"%"},
        {180, 0, -1, 0, L"230.000", L"V1", L"V"},
        {203, 0, -1, 0, L"1.003", L"P1+∑A", L"kW"}, // a group-only function moves to group A
        // element 2: voltage over range, 600 V / 5 A
        {1, 1, -1, 3, L"612.30", L"Urms2", L"V"},
        {5, 1, -1, 3, L"601.00", L"Udc2", L"V"},
        {2, 1, -1, 0, L"3.2000", L"Irms2", L"A"},
        {9, 1, -1, 3, L"1.2345", L"P2", L"kW"},
        {12, 1, -1, 0, L"1.0000", L"λ2", L""}, // 1 < λ <= 2 shows 1
        {13, 1, -1, 0, L"0.000", L"φ2", L"°"},
        {50, 1, -1, 2, L"------", L"WP2", L""}, // integration not valid
        {155, 1, -1, 0, L"45.000", L"", L"°"},  // the later of two blocks
        // element 3: a low signal, λ above 2, the instrument's marks, a value too long to show
        {1, 2, -1, 0, L"0.00", L"Urms3", L"V"},
        {12, 2, -1, 5, L"Error", L"λ3", L""},
        {13, 2, -1, 5, L"Error", L"φ3", L""},
        {5, 2, -1, 0, L"-123.45", L"Udc3", L"V"},
        {3, 2, -1, 5, L"------", L"Umn3", L""},
        {7, 2, -1, 5, L"Error", L"Urmn3", L""},
        {120, 2, -1, 4, L"-OF-", L"Uac3", L""},
        {8, 2, -1, 0, L"-0.0000", L"Irmn3", L"A"},
        // element 4 says it has no valid data
        {1, 3, -1, 2, L"------", L"Urms4", L"V"},
        // motor channel 1: torque over range
        {73, 0, -1, 0, L"1500.0", L"Speed1", L"rpm"},
        {74, 0, -1, 3, L"2.500", L"Torque1", L"Nm"},
        {77, 0, -1, 0, L"392.700", L"Pm1", L"W"},
        {74, 3, -1, 3, L"2.500", L"Torque1", L"Nm"}, // channel 4 falls back to channel 1
        // frame-wide values
        {58, 0, -1, 0, L"95.50", L"η1", L"%"},
        {60, 0, -1, 2, L"------", L"η3", L""},
        {112, 4, -1, 0, L"-3.250", L"Udef2", L"W"},
        {78, -1, -1, 0, L"1.500", L"Eff", L"kWh"},
        {79, -1, -1, 2, L"------", L"F2", L""},
        {0, -1, -1, 2, L"------", L"------", L""},
        {131, 0, -1, 2, L"------", L"", L""},
    };
    for (const ItemCase& c : cases)
        Check(c);
}

TEST_F(Qw75Items, NormalFrameWiringGroupsAndPhases)
{
    Load("normal");
    const ItemCase cases[] = {
        {1, 7, -1, 0, L"230.10", L"Urms∑A", L"V"},
        {1, 8, -1, 0, L"101.50", L"Urms∑B", L"V"},
        {1, 9, -1, 2, L"------", L"Urms∑C", L""}, // no third group
        {14, 7, -1, 0, L"230.75", L"U∑A(Tot)", L"V"},
        {14, 7, 1, 0, L"229.50", L"U∑A(1)", L"V"},
        {14, 7, 3, 1, L"", L"U∑A(3)", L""},
        {9, 7, -1, 0, L"1.5000", L"P∑A", L"kW"}, // the largest power range of the group, 3000 W
        {128, 7, 1, 0, L"14.000", L"WS∑A(1)", L"VAh"},
        {34, 7, -1, 2, L"------", L"Ithd1", L""}, // an element-only function moves to element 1
        {64, 7, -1, 0, L"10.00", L"ΔU1∑A", L"V"},
        {64, 2, -1, 0, L"10.00", L"ΔU1∑A", L"V"}, // an element index moves to the first group
        {66, 7, -1, 2, L"------", L"ΔU3∑A", L""}, // beyond the two ΔU values
        {162, 7, -1, 0, L"21.000", L"ΔMEANF2∑A", L"V"},
        {168, 7, -1, 0, L"33.000", L"ΔRMEANF3∑A", L"V"},
        {169, 7, -1, 2, L"------", L"ΔRMSF4∑A", L""},
        {114, 7, -1, 0, L"0.1010", L"ΔP2∑A", L"kW"},
        {119, 7, -1, 2, L"------", L"ΔPΣ∑A", L""}, // the delta wiring is not 3
        {69, 7, -1, 0, L"240.50", L"φU1-U3", L"°"},
        {72, 7, -1, 0, L"250.25", L"φU1-I3", L"°"},
        {70, 7, -1, 0, L"10.25", L"φU1-I1", L"°"},
        {69, 8, -1, 2, L"------", L"φUi-Uk", L""}, // a two-element group has no third element
        {68, 8, -1, 0, L"0.00", L"φU4-U5", L"°"},
        {180, 11, -1, 0, L"200.000", L"V∑APhaseB", L"V"},
        {180, 14, -1, 2, L"------", L"V∑BPhaseB", L""},
        {180, 19, -1, 2, L"------", L"V∑DPhaseA", L""},
        {186, 7, -1, 0, L"1000.000", L"P∑A", L"W"},
        {203, 7, -1, 0, L"1.003", L"P1+∑A", L"kW"},
        {190, 7, -1, 0, L"240.000", L"S1", L"VA"}, // S is element-only
    };
    for (const ItemCase& c : cases)
        Check(c);
}

TEST_F(Qw75Items, HarmonicFrame)
{
    Load("harmonic");
    const ItemCase cases[] = {
        {14, 0, 40, 0, L"540.50", L"U1(40)", L"V"},
        {14, 0, 41, 2, L"------", L"U1(41)", L""}, // above the highest order setting
        {14, 0, 0, 2, L"------", L"U1(dc)", L""},  // below the lowest order setting
        {14, 0, -1, 0, L"230.50", L"U1(Tot)", L"V"},
        {14, 1, 10, 0, L"5010.0", L"U2(10)", L"V"},
        {14, 1, 11, 2, L"------", L"U2(11)", L""}, // element 2 carries orders 0 to 10
        {33, 0, -1, 0, L"3.25", L"Uthd1", L"%"},
        {25, 0, 3, 0, L"1.103", L"Z1(3)", L"kΩ"},
        {21, 0, 2, 0, L"202.50", L"φU1(2)", L"°"},
        {21, 0, 1, 1, L"", L"φU1(1)", L""},
        {20, 0, 5, 5, L"Error", L"φ1(5)", L""}, // the λ of the order is above 2
        {19, 0, 3, 5, L"Error", L"λ1(3)", L""},
        {124, 0, 2, 0, L"-102.500", L"WP1(2)", L"Wh"},
        {124, 0, -1, 0, L"11.000", L"WP1(Tot)", L"Wh"},
        {34, 8, -1, 0, L"12.50", L"Ithd1", L"%"},
    };
    for (const ItemCase& c : cases)
        Check(c);
}

TEST_F(Qw75Items, FramesOfOtherClassesHaveNoValues)
{
    for (const char* name : {"fft", "iec", "cycle", "flicker"}) {
        Load(name);
        Check({1, 0, -1, 2, L"------", L"Urms1", L""});
        Check({14, 0, 3, 2, L"------", L"U1(3)", L""});
    }
}

TEST_F(Qw75Items, SettingTexts)
{
    Load("normal");
    // the common harmonic setting: its THD formula
    Check({154, 0, -1, 0, L"1/Fundamental", L"Thd", L""});
    Check({103, 0, -1, 0, L"------", L"PLL", L""}); // needs one harmonic setting per group
    info.SetHarmonicMode(2);
    info.SetHarmonicGroup(0, 255, 1, 50, 2);
    Check({103, 1, -1, 0, L"ExtClk", L"PLL", L""});
    Check({154, 1, -1, 0, L"GBT12668.2", L"Thd", L""});
    Check({104, 1, -1, 5, L"Error", L"Freq", L""}); // an external clock has no frequency here
    info.SetHarmonicGroup(0, 0, 1, 50, 0);
    Check({103, 1, -1, 0, L"U1", L"PLL", L""});
    Check({154, 1, -1, 0, L"1/Total", L"Thd", L""});
    Check({104, 1, -1, 0, L"50.000", L"Freq", L"Hz"}); // freqU of element 1
    info.SetHarmonicGroup(0, 7, 1, 50, 0);
    Check({103, 1, -1, 0, L"I4", L"PLL", L""});
    Check({104, 1, -1, 2, L"------", L"Freq", L""}); // element 4 has no valid data
    // the delta values need the common setting
    Check({64, 7, -1, 2, L"------", L"ΔU1∑A", L""});
}

TEST_F(Qw75Items, DisplayFlagsAndMissingInformation)
{
    Load("normal");
    update.dataValid = 0;
    Check({1, 0, -1, 0, L"------", L"Urms1", L""});
    Check({0, -1, -1, 2, L"", L"------", L""});
    update.dataValid = 1;
    update.clearUnitOnNoValue = 0;
    Check({50, 1, -1, 2, L"------", L"WP2", L"Wh"});
    update.keepPhaseNames = 1;
    Check({69, 7, -1, 0, L"240.50", L"φUi-Uk", L"°"});

    info.SetMotors(1);
    info.SetMotorUnits(0, "r/min", "N.m", "kW");
    update.clearUnitOnNoValue = 1;
    Check({73, 0, -1, 0, L"1500.0", L"Speed1", L"r/min"});

    std::wstring value, caption, unit;
    Qw75ItemRecord item;
    InitQw75Item(1, item);
    item.index = 0;
    EXPECT_EQ(GetQw75ItemText(container, nullptr, update, item, value, caption, unit), kQw75NoData);
    EXPECT_EQ(value, L"------");
    EXPECT_EQ(caption, L"------");

    // without a configuration block the captions come from the catalogue alone
    info.config.clear();
    Check({23, 0, -1, 2, L"------", L"freqU1", L""});
}

TEST(Qw75Texts, IndexOrderAndNumberTexts)
{
    const Qw75IndexRanges r;
    EXPECT_EQ(GetQw75IndexText(2, r), L"3");
    EXPECT_EQ(GetQw75IndexText(8, r), L"∑B");
    EXPECT_EQ(GetQw75IndexText(14, r), L"∑BPhaseB");
    EXPECT_EQ(GetQw75IndexText(20, r), L"");
    EXPECT_EQ(GetQw75IndexText(-1, r), L"");
    EXPECT_EQ(GetQw75OrderText(-1), L"(Tot)");
    EXPECT_EQ(GetQw75OrderText(0), L"(dc)");
    EXPECT_EQ(GetQw75OrderText(7), L"(7)");

    struct Case {
        int32_t kind;
        double value;
        bool ok;
        const wchar_t* text;
        const wchar_t* prefix;
    };
    const Case cases[] = {
        {0, 229.87654, true, L"229.877", L""}, {0, -123.4567, true, L"-123.457", L""},
        {0, 12000000.0, false, L"-OF-", L""},  {0, 123456.0, true, L"123456", L""},
        {2, 1.2345, true, L"1.23450", L""},    {1, 1500.0, true, L"1500.00", L""},
        {3, 0.0, true, L"0.0000", L"μ"},       {3, 1500000.0, true, L"1.5000", L"M"},
        {3, 2.5e9, true, L"2.5000", L"G"},     {3, 2.5e12, false, L"-OF-", L""},
        {3, -0.00025, true, L"-0.2500", L"m"}, {3, 2.5e-6, true, L"0.0025", L"m"},
        {3, 2.5e-8, true, L"0.0250", L"μ"},    {3, 1e-13, true, L"0.0000", L"μ"},
        {4, 12.34567, true, L"12.3457", L""},  {9, 1.0, false, L"-OF-", L""},
    };
    for (const Case& c : cases) {
        std::wstring prefix = L"x", text;
        if (c.kind != 3)
            prefix.clear();
        EXPECT_EQ(FormatQw75Number(c.kind, c.value, prefix, text), c.ok) << c.kind << " " << c.value;
        EXPECT_EQ(text, c.text) << c.kind << " " << c.value;
        EXPECT_EQ(prefix, c.prefix) << c.kind << " " << c.value;
    }
}

} // namespace

namespace {

using namespace data;

TEST_F(Qw75Items, LowSignalOfWiringGroups)
{
    Load("normal");
    Qw75ItemRecord item;
    InitQw75Item(1, item);
    item.index = 7; // group A: elements 1 to 3
    for (int32_t e = 0; e < 3; ++e)
        update.voltageLow[kQw75RowRms][static_cast<size_t>(e)] = 1;
    EXPECT_EQ(GetQw75ItemValue(item, container, &info, update).status, kQw75LowSignal);
    EXPECT_DOUBLE_EQ(GetQw75ItemValue(item, container, &info, update).value, 230.1);
    update.voltageLow[kQw75RowRms][1] = 0;
    EXPECT_EQ(GetQw75ItemValue(item, container, &info, update).status, kQw75Value);

    // P of a group is low only when every element has both its voltage and its current low
    InitQw75Item(9, item);
    for (int32_t e = 0; e < 3; ++e)
        update.voltageLow[kQw75RowRms][static_cast<size_t>(e)] = 1;
    EXPECT_EQ(GetQw75ItemValue(item, container, &info, update).status, kQw75Value);
    for (int32_t e = 0; e < 3; ++e)
        update.currentLow[kQw75RowRms][static_cast<size_t>(e)] = 1;
    EXPECT_EQ(GetQw75ItemValue(item, container, &info, update).status, kQw75LowSignal);

    // an over-range element value is never reported as low; Udc is never low
    InitQw75Item(5, item);
    item.index = 1;
    update.voltageLow[kQw75RowDc][1] = 1;
    EXPECT_EQ(GetQw75ItemValue(item, container, &info, update).status, kQw75OverRange);
    InitQw75Item(1, item);
    update.voltageLow[kQw75RowRms][1] = 1;
    EXPECT_EQ(GetQw75ItemValue(item, container, &info, update).status, kQw75OverRange);
    // element-only functions asked for a wiring group directly have no value of that kind
    Qw75ItemRecord raw;
    raw.function = 23;
    raw.index = 8;
    EXPECT_EQ(GetQw75ItemValue(raw, container, &info, update).status, kQw75NoKind);
    raw.index = 12;
    EXPECT_EQ(GetQw75ItemValue(raw, container, &info, update).status, kQw75NoData);
    // wiring-group functions asked for an element
    raw.function = 64;
    raw.index = 0;
    EXPECT_EQ(GetQw75ItemValue(raw, container, &info, update).status, kQw75NoKind);
}

} // namespace
