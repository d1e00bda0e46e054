/*
 * Fills the process-wide word tables once and turns words read from text into codes and factors by
 * their position. Build makes the complete table, and a once flag publishes it through g_tables;
 * GetNameTables passes through the same flag, so whichever function is called first does the work.
 * WordCode expects a list that ends in an empty entry, and UnitFactor builds on its result.
 * CsvSettingCode searches a list without that entry and therefore has its own loop.
 */
#include "base/NameTables.h"

#include "base/TextConvert.h"

#include <mutex>

namespace Utility {
namespace {

NameTables Build()
{
    NameTables t;
    t.deviceListFile = "/app_data/qw_devs.xml";
    // The order must match CsvSettingName, because CsvSettingCode returns the index found here. A
    // name inserted without its enumerator at the same place shifts the codes behind it.
    t.csvSettingNames = {"Update Rate",
                         "Scaling",
                         "Crest Factor",
                         "Efficiency Compensation",
                         "Element",
                         "Wiring",
                         "Voltage Range",
                         "Voltage Auto Range",
                         "Voltage Measuring Mode",
                         "Current Range",
                         "Current Auto Range",
                         "Current Measuring Mode",
                         "Ext Sensor Ratio",
                         "U Liner Filter",
                         "I Liner Filter",
                         "U Frequency Filter",
                         "I Frequency Filter",
                         "VT Ratio",
                         "CT Ratio",
                         "Sync source",
                         "Wiring Compensation"};
    // UnitFactor indexes its factors by these positions, so both unit lists must keep the order
    // thousandth, one, thousand.
    t.voltageUnits = {"mV", "V", "kV", ""};
    t.currentUnits = {"mA", "A", "kA", ""};
    t.measuringModes = {"RMS", "MEAN", "DC", "RMEAN", ""};
    t.wiringModes = {"1P2W", "1P3W", "3P3W", "3P4W", "3V3A", ""};
    t.syncSources = {"U1", "I1", "U2", "I2", "U3", "I3",     "U4",     "I4", "U5",
                     "I5", "U6", "I6", "U7", "I7", "EXTCLK", "SMPCLK", ""};

    const wchar_t* models[] = {L"QW720", L"QW720mini", L"QW730", L"QW750", L"QW760", L"QW760mini", L"QW770",
                               L"QW780", L"QW41",      L"QW41H", L"QW43",  L"QW45",  L"QW46",      L"QW46H"};
    // The bound equals the number of entries in models; the two must change together.
    for (int i = 0; i < 14; ++i)
        t.models.emplace_back(i, models[i]);

    t.formulaOperands = {L"NONE", L"1"};
    // Position is the operand code, so the nesting order matters: 13 items per device put D1(P1)
    // at 2, D2(P1) at 15 and Udef1 at 28.
    for (const wchar_t* device : {L"D1(", L"D2("}) {
        for (const wchar_t* item : {L"P1", L"P2", L"P3", L"P4", L"P5", L"P6", L"P7", L"P∑A", L"P∑B", L"P∑C",
                                    L"Pm", L"|Pm|", L"-Pm"})
            t.formulaOperands.push_back(std::wstring(device) + item + L")");
    }
    for (const wchar_t* user : {L"Udef1", L"Udef2", L"Udef3"})
        t.formulaOperands.push_back(user);

    t.mainListHeader = {L"数据项"};
    for (int i = 1; i <= 7; ++i)
        t.mainListHeader.push_back(L"单元" + std::to_wstring(i));
    for (const wchar_t* h : {L"接线组A", L"接线组B", L"接线组C", L"单位"})
        t.mainListHeader.push_back(h);
    t.mainListRows = {L"设备1", L"U", L"I", L"P", L"设备2", L"U", L"I", L"P"};
    // Runs parallel to mainListRows; the two device rows get a blank unit.
    t.mainListUnits = {L" ", L"V", L"A", L"W", L" ", L"V", L"A", L"W"};
    t.efficiencyHeader = {L"η1", L"η2", L"η3", L"η4", L"η5", L"η6", L"单位"};
    t.motorHeader = {L"电机", L"设备1", L"设备2", L"单位"};
    for (const wchar_t* item : {L"η", L"U", L"I", L"P", L"U∑A", L"I∑A", L"P∑A", L"U∑B", L"I∑B", L"P∑B",
                                L"U∑C", L"I∑C", L"P∑C", L"Pm", L"Speed", L"Torque"})
        t.storedItemNames.push_back(Unicode2MBCS(item));
    return t;
}

std::once_flag g_once;
const NameTables* g_tables = nullptr;

} // namespace

const NameTables& InitGlobalNameTables()
{
    // Kept until the process ends: readers may run during static destruction of other libraries.
    std::call_once(g_once, [] { g_tables = new NameTables(Build()); });
    // call_once returns after the pointer is set and makes that write visible here, so a plain
    // pointer is enough.
    return *g_tables;
}

const NameTables& GetNameTables()
{
    return InitGlobalNameTables();
}

int WordCode(const std::vector<std::string>& list, std::string_view word)
{
    // The closing empty entry is not compared. With "mV", "V", "kV" and "", named is 3: "kV" gives
    // 2, "W" gives 3.
    const int named = list.empty() ? 0 : static_cast<int>(list.size()) - 1;
    for (int i = 0; i < named; ++i) {
        if (list[i] == word)
            return i;
    }
    return named;
}

double UnitFactor(const std::vector<std::string>& units, std::string_view unit)
{
    static constexpr double kFactors[] = {0.001, 1.0, 1000.0};
    const int code = WordCode(units, unit);
    // An unlisted unit has code 3, one past the factors, so the test also guards the array index.
    return code < 3 ? kFactors[code] : 1.0;
}

int CsvSettingCode(std::string_view name)
{
    const std::vector<std::string>& names = GetNameTables().csvSettingNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return kCsvSettingNameCount;
}

} // namespace Utility
