/*
 * Pins the values that the global name tables and their lookup helpers must give. The first test
 * fetches the tables through InitGlobalNameTables, checks that GetNameTables returns the same
 * object, then looks words up in them. The second reads chosen entries by index, so an inserted or
 * moved entry shows up.
 */
#include "base/NameTables.h"

#include <gtest/gtest.h>

using namespace Utility;

TEST(NameTables, WordCodesAndUnitFactors)
{
    const NameTables& t = InitGlobalNameTables();
    EXPECT_EQ(&t, &GetNameTables());
    // Lookup is by exact spelling: "RMS" gives 0 but "rms" gives 4.
    struct {
        const std::vector<std::string>* list;
        const char* word;
        int code;
    } cases[] = {
        {&t.measuringModes, "RMS", 0},  {&t.measuringModes, "RMEAN", 3}, {&t.measuringModes, "rms", 4},
        {&t.measuringModes, "PEAK", 4}, {&t.wiringModes, "3V3A", 4},     {&t.wiringModes, "2P2W", 5},
        {&t.syncSources, "SMPCLK", 15}, {&t.syncSources, "U8", 16},      {&t.voltageUnits, "kV", 2},
        {&t.currentUnits, "kA", 2},     {&t.voltageUnits, "", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WordCode(*c.list, c.word), c.code) << c.word;

    // The factor turns a reading into the table's base: 300 mV becomes 0.3, while "uV" has factor
    // 1, so 300 stays 300.
    EXPECT_DOUBLE_EQ(300 * UnitFactor(t.voltageUnits, "mV"), 0.3);
    EXPECT_DOUBLE_EQ(300 * UnitFactor(t.voltageUnits, "uV"), 300);
    EXPECT_DOUBLE_EQ(2 * UnitFactor(t.currentUnits, "kA"), 2000);
    EXPECT_DOUBLE_EQ(UnitFactor(t.currentUnits, "A"), 1);
    EXPECT_TRUE(IsSwitchOn("On"));
    EXPECT_FALSE(IsSwitchOn("on"));
    EXPECT_FALSE(IsSwitchOn("ON"));

    // kCsvSettingNameCount doubles as the "no such name" result, so callers must test for it
    // before using the code as an index.
    EXPECT_EQ(CsvSettingCode("Update Rate"), kCsvUpdateRate);
    EXPECT_EQ(CsvSettingCode("Sync source"), kCsvSyncSource);
    EXPECT_EQ(CsvSettingCode("Wiring Compensation"), kCsvWiringCompensation);
    EXPECT_EQ(CsvSettingCode("Sync Source"), kCsvSettingNameCount); // compared exactly
    EXPECT_EQ(CsvSettingCode(""), kCsvSettingNameCount);
}

TEST(NameTables, TablesHoldTheirEntriesInOrder)
{
    const NameTables& t = GetNameTables();
    EXPECT_EQ(t.deviceListFile, "/app_data/qw_devs.xml");
    EXPECT_EQ(t.csvSettingNames.size(), std::size_t{kCsvSettingNameCount});
    EXPECT_EQ(t.csvSettingNames.front(), "Update Rate");
    EXPECT_EQ(t.csvSettingNames.back(), "Wiring Compensation");
    ASSERT_EQ(t.models.size(), 14u);
    EXPECT_EQ(t.models[3], (std::pair<int, std::wstring>{3, L"QW750"}));
    EXPECT_EQ(t.models[13].second, L"QW46H");
    ASSERT_EQ(t.formulaOperands.size(), 31u);
    // D1(P1) and D2(P1) stand 13 places apart, so an entry added between them shifts D2(P1) and
    // Udef3.
    EXPECT_EQ(t.formulaOperands[2], L"D1(P1)");
    EXPECT_EQ(t.formulaOperands[14], L"D1(-Pm)");
    EXPECT_EQ(t.formulaOperands[15], L"D2(P1)");
    EXPECT_EQ(t.formulaOperands[30], L"Udef3");
    ASSERT_EQ(t.mainListHeader.size(), 12u);
    EXPECT_EQ(t.mainListHeader[7], L"单元7");
    EXPECT_EQ(t.mainListRows.size(), 8u);
    EXPECT_EQ(t.mainListUnits.size(), 8u);
    EXPECT_EQ(t.efficiencyHeader.size(), 7u);
    EXPECT_EQ(t.motorHeader.size(), 4u);
    ASSERT_EQ(t.storedItemNames.size(), 16u);
    EXPECT_EQ(t.storedItemNames[0], "\xA6\xC7"); // η in GBK
    // The literal is split because a hex escape takes every hex digit after it, and the letter A
    // is one.
    EXPECT_EQ(t.storedItemNames[4], "U\xA1\xC6"
                                    "A"); // U∑A
    EXPECT_EQ(t.storedItemNames[15], "Torque");
}
