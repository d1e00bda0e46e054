/*
 * Keeps the fixed choices of the standby-power test as constant data and answers look-ups on them
 * by linear search. The analyser's ranges are stored as numbers: FindRangeTable turns a range
 * value into a table index, and AnalyserRangeTexts formats that table for display. The power
 * meter's ranges are ready-made texts picked by crest factor and input kind. A look-up without a
 * match gives an empty result or -1 instead of failing.
 */
#include "views/gaugepane/core/StandbyTables.h"

#include <cmath>
#include <cstdio>

namespace gaugepane {

// Each index equals its row's position, so a row moved or inserted needs its number changed too.
const std::array<RegionPreset, 7> RegionPresetTable = {{
    {0, L"欧洲", 230, 50},
    {1, L"北美", 115, 60},
    {2, L"日本东部", 100, 50},
    {3, L"日本西部", 100, 60},
    {4, L"中国", 220, 50},
    {5, L"意大利或新西兰", 230, 50},
    {6, L"用户自定义", 0, 0},
}};

const std::array<const wchar_t*, 3> TestModeNames = {L"待机模式", L"关机模式", L"联网模式"};
const std::array<const wchar_t*, 3> MeasureMethodNames = {L"直接抄表法", L"平均功率法", L"能量累积法"};

const std::array<UpdateRate, 8> UpdateRateTable = {{
    {100, "100MS"},
    {250, "250MS"},
    {500, "500MS"},
    {1000, "1S"},
    {2000, "2S"},
    {5000, "5S"},
    {10000, "10S"},
    {20000, "20S"},
}};

std::optional<std::string> RateTextOf(int milliseconds)
{
    for (const UpdateRate& row : UpdateRateTable)
        if (row.milliseconds == milliseconds)
            return std::string(row.text);
    return std::nullopt;
}

bool IsAnalyserModel(const std::wstring& model)
{
    for (const wchar_t* name : {L"QW760", L"QW760mini", L"QW720", L"QW720mini", L"QW730", L"QW770"})
        if (model == name)
            return true;
    return false;
}

// The tables live until the program ends, so the returned reference stays valid. An index outside
// 0 to 4 gives the shared empty list.
const std::vector<double>& AnalyserRangeTable(int table)
{
    static const std::array<std::vector<double>, 5> tables = {{
        {0.003, 0.01, 0.1, 0.3, 1, 2},
        {0.01, 0.03, 0.1, 0.3, 1, 3, 5},
        {0.3, 1, 3, 10, 15, 30},
        {1, 3, 5, 15, 30, 50},
        {0.03, 0.1, 0.3, 1, 3, 10},
    }};
    static const std::vector<double> none;
    return table >= 0 && table < 5 ? tables[table] : none;
}

// The tolerance is needed because 0.3f widens to about 0.300000012, not 0.3. The five first
// entries differ, so at most one table matches.
int FindRangeTable(float current)
{
    for (int t = 0; t < 5; ++t)
        if (std::fabs(AnalyserRangeTable(t).front() - static_cast<double>(current)) < 1e-6)
            return t;
    return -1;
}

std::vector<std::wstring> AnalyserRangeTexts(int table)
{
    std::vector<std::wstring> texts;
    const bool volts = table == kSensorRangeTable;
    for (double range : AnalyserRangeTable(table)) {
        char text[32];
        // Adding 0.5 before the cast rounds to nearest, as a product just under a whole number
        // would otherwise lose one: 0.003 gives 3.5, cut to 3.
        if (range < 0.99999)
            std::snprintf(text, sizeof text, volts ? "%dmV" : "%dmA", static_cast<int>(range * 1000 + 0.5));
        else
            std::snprintf(text, sizeof text, volts ? "%dV" : "%dA", static_cast<int>(range + 0.5));
        texts.emplace_back(text, text + std::char_traits<char>::length(text));
    }
    return texts;
}

std::vector<std::wstring> PowerMeterRangeTexts(int crestFactor, int inputKind)
{
    const bool external = inputKind == 4;
    if (crestFactor == 3)
        return external ? std::vector<std::wstring>{L"50mV", L"100mV", L"200mV", L"400mV", L"500mV",
                                                    L"1V",   L"2V",    L"2.5V",  L"5V",    L"10V"}
                        : std::vector<std::wstring>{L"5mA",   L"10mA",  L"20mA", L"50mA", L"100mA",
                                                    L"200mA", L"500mA", L"1A",   L"2A",   L"5A",
                                                    L"10A",   L"20A",   L"50A"};
    // Each entry is half of the one at the same place for crest factor 3, such as 2.5A for 5A.
    if (crestFactor == 6)
        return external ? std::vector<std::wstring>{L"25mV", L"50mV", L"100mV", L"200mV", L"250mV",
                                                    L"0.5V", L"1V",   L"1.25V", L"2.5V",  L"5V"}
                        : std::vector<std::wstring>{L"2.5mA", L"5mA",   L"10mA", L"25mA", L"50mA",
                                                    L"100mA", L"250mA", L"0.5A", L"1A",   L"2.5A",
                                                    L"5A",    L"10A",   L"25A"};
    return {};
}

} // namespace gaugepane
