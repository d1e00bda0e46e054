/*
 * Supplies the fixed name tables of the trend report and keeps the record of what a user chose to
 * export and which extremes were found. The constructor fills four row tables with default items
 * and choices, and the row accessors hand out pointers into them, so a pointer lives only as long
 * as its record. Before an export ResetNormal or ResetIec clears the old results.
 * ExportExtreme::Take then narrows each slot's minimum and maximum value by value. The free
 * functions bound elements and Σ groups by the recording and by the ten slots of an item row, and
 * SelectedColumns relies on those bounds when it indexes the slots.
 */
#include "views/kit/report/ExportItemConfig.h"

#include "base/catalogue/ElementGroups.h"
#include "base/records/QwInfo.h"
#include "views/kit/report/ReportWaveform.h"
#include "views/kit/report/core/FrameTableData.h"

#include <algorithm>

namespace tabulon {

namespace {

// The position here is the row number, not the function: FreqU has function 23 but stands at index
// 13. Normal rows reach index 100, which is F8; F9 to F20 at 101 to 112 have no configuration row.
// An entry removed without lowering kReportItemCount would leave a null name and caption at the
// end, since the array fills up with zeros.
constexpr std::array<ReportItemEntry, kReportItemCount> kReportItems = {{
    {1, L"Urms", L"电压真有效值", 1},
    {2, L"Irms", L"电流真有效值", 1},
    {3, L"Umn", L"电压校准到真有效值的整流平均值", 1},
    {4, L"Imn", L"电流校准到真有效值的整流平均值", 1},
    {5, L"Udc", L"电压简单平均值", 1},
    {6, L"Idc", L"电流简单平均值", 1},
    {7, L"Urmn", L"电压整流平均值", 1},
    {8, L"Irmn", L"电流整流平均值", 1},
    {9, L"P", L"有功功率", 1},
    {10, L"S", L"视在功率", 1},
    {11, L"Q", L"无功功率", 1},
    {12, L"λ", L"功率因数", 1},
    {13, L"φ", L"相位差", 1},
    {23, L"FreqU", L"电压频率", 2},
    {24, L"FreqI", L"电流频率", 2},
    {33, L"Uthd", L"电压总谐波畸变率", 2},
    {34, L"Ithd", L"电流总谐波畸变率", 2},
    {35, L"Pthd", L"有功功率总谐波畸变率", 2},
    {36, L"Uthf", L"电压电话谐波因数", 2},
    {37, L"Ithf", L"电流电话谐波因数", 2},
    {38, L"Utif", L"电压电话影响因数", 2},
    {39, L"Itif", L"电流电话影响因数", 2},
    {40, L"hvf", L"谐波电压因数", 2},
    {41, L"hcf", L"谐波电流因数", 2},
    {42, L"U+peak", L"电压最大值", 2},
    {43, L"U-peak", L"电压最小值", 2},
    {44, L"I+peak", L"电流最大值", 2},
    {45, L"I-peak", L"电流最小值", 2},
    {141, L"P+peak", L"功率测量区间内最大值", 2},
    {46, L"CfU", L"电压峰值因数", 2},
    {47, L"CfI", L"电流峰值因数", 2},
    {98, L"Uff", L"电压波形因数", 2},
    {99, L"Iff", L"电流波形因数", 2},
    {48, L"Pc", L"修正功率", 1},
    {49, L"Time", L"积分时间", 0},
    {50, L"WP", L"正负瓦时之和", 1},
    {51, L"WP+", L"正瓦时", 1},
    {52, L"WP-", L"负瓦时", 1},
    {53, L"q", L"正负安时之和", 1},
    {54, L"q+", L"正安时", 1},
    {55, L"q-", L"负安时", 1},
    {56, L"WS", L"伏安时", 1},
    {57, L"WQ", L"乏时", 1},
    {142, L"Pmpp", L"积分区间内最大值", 2},
    {143, L"ηMPPTS", L"静态最大功率点跟踪效率", 2},
    {144, L"ηMPPTD", L"动态最大功率点跟踪效率", 2},
    {58, L"η1", L"效率1", 0},
    {59, L"η2", L"效率2", 0},
    {60, L"η3", L"效率3", 0},
    {61, L"η4", L"效率4", 0},
    {62, L"η5", L"效率5", 0},
    {63, L"η6", L"效率6", 0},
    {118, L"ΔF1(Rms)", L"DeltaF1(真有效值)", 3},
    {119, L"ΔF1(Mean)", L"DeltaF1(校准到真有效值的整流平均值)", 3},
    {120, L"ΔF1(Dc)", L"DeltaF1(简单平均值)", 3},
    {121, L"ΔF1(Rmean)", L"DeltaF1(整流平均值)", 3},
    {122, L"ΔF2(Rms)", L"DeltaF2(真有效值)", 3},
    {123, L"ΔF2(Mean)", L"DeltaF2(校准到真有效值的整流平均值)", 3},
    {124, L"ΔF2(Dc)", L"DeltaF2(简单平均值)", 3},
    {125, L"ΔF2(Rmean)", L"DeltaF2(整流平均值)", 3},
    {126, L"ΔF3(Rms)", L"DeltaF3(真有效值)", 3},
    {127, L"ΔF3(Mean)", L"DeltaF3(校准到真有效值的整流平均值)", 3},
    {128, L"ΔF3(Dc)", L"DeltaF3(简单平均值)", 3},
    {129, L"ΔF3(Rmean)", L"DeltaF3(整流平均值)", 3},
    {130, L"ΔF4(Rms)", L"DeltaF4(真有效值)", 3},
    {131, L"ΔF4(Mean)", L"DeltaF4(校准到真有效值的整流平均值)", 3},
    {132, L"ΔF4(Dc)", L"DeltaF4(简单平均值)", 3},
    {133, L"ΔF4(Rmean)", L"DeltaF4(整流平均值)", 3},
    {113, L"ΔP1", L"DeltaP1", 3},
    {114, L"ΔP2", L"DeltaP2", 3},
    {115, L"ΔP3", L"DeltaP3", 3},
    {145, L"ΔQ1", L"DeltaQ1", 3},
    {146, L"ΔQ2", L"DeltaQ2", 3},
    {147, L"ΔQ3", L"DeltaQ3", 3},
    {148, L"Δλ1", L"Deltaλ1", 3},
    {149, L"Δλ2", L"Deltaλ2", 3},
    {150, L"Δλ3", L"Deltaλ3", 3},
    {68, L"φUi-Uj", L"单元j的基波电压相对单元i的基波电压相位差", 3},
    {69, L"φUi-Uk", L"单元k的基波电压相对单元i的基波电压相位差", 3},
    {70, L"φUi-Ii", L"单元i的基波电流相对单元i的基波电压相位差", 3},
    {71, L"φUi-Ij", L"单元j的基波电流相对单元i的基波电压相位差", 3},
    {72, L"φUi-Ik", L"单元k的基波电流相对单元i的基波电压相位差", 3},
    {73, L"Speed", L"转速信号", 0},
    {74, L"Torque", L"扭矩信号", 0},
    {75, L"SyncSp", L"同步转速", 0},
    {76, L"Slip", L"转差率", 0},
    {77, L"Pm", L"机械功率", 0},
    {134, L"Uin", L"输入电压", 0},
    {135, L"Iin", L"输入电流", 0},
    {136, L"Pin", L"输入功率", 0},
    {137, L"Ke", L"电压常数", 0},
    {140, L"Eff", L"效率", 0},
    {139, L"Loss", L"损失", 0},
    {78, L"F1", L"用户自定义测量项1", 0},
    {79, L"F2", L"用户自定义测量项2", 0},
    {80, L"F3", L"用户自定义测量项3", 0},
    {81, L"F4", L"用户自定义测量项4", 0},
    {82, L"F5", L"用户自定义测量项5", 0},
    {83, L"F6", L"用户自定义测量项6", 0},
    {84, L"F7", L"用户自定义测量项7", 0},
    {85, L"F8", L"用户自定义测量项8", 0},
    {86, L"F9", L"用户自定义测量项9", 0},
    {87, L"F10", L"用户自定义测量项10", 0},
    {88, L"F11", L"用户自定义测量项11", 0},
    {89, L"F12", L"用户自定义测量项12", 0},
    {90, L"F13", L"用户自定义测量项13", 0},
    {91, L"F14", L"用户自定义测量项14", 0},
    {92, L"F15", L"用户自定义测量项15", 0},
    {93, L"F16", L"用户自定义测量项16", 0},
    {94, L"F17", L"用户自定义测量项17", 0},
    {95, L"F18", L"用户自定义测量项18", 0},
    {96, L"F19", L"用户自定义测量项19", 0},
    {97, L"F20", L"用户自定义测量项20", 0},
}};
// Same order as iecRows, whose item is initialised to the position in this table.
constexpr std::array<NamedEntry, kIecExportRows> kIecIndices = {{
    {L"Uthd", L"电压总谐波畸变", L"%"},
    {L"thdInd", L"感性负载应用", L"A"},
    {L"thdCmp", L"无功补偿设备", L"%"},
    {L"Itdd", L"总需量畸变", L"%"},
    {L"Idin", L"畸变因数", L"%"},
    {L"Ithd", L"电流总谐波畸变", L"%"},
    {L"Ipwhd", L"部分加权谐波畸变", L"%"},
    {L"ithc", L"总谐波电流", L"A"},
    {L"Ipohc", L"部分畸次谐波电流", L"A"},
    {L"Utdc", L"电压总畸变", L"V"},
    {L"Utdr", L"电压总畸变率", L"%"},
    {L"Utid", L"电压总间谐波畸变率", L"%"},
    {L"Utshd", L"电压总次谐波畸变率", L"%"},
    {L"Itdc", L"电流总畸变", L"A"},
    {L"Itdr", L"电流总畸变率", L"%"},
    {L"Itid", L"电流总间谐波畸变率", L"%"},
    {L"Itshd", L"电流总次谐波畸变率", L"%"},
}};
// Runs parallel to kHarmonicFunctions: index 9 is Z() here and Z with function 25 there, so both
// must be changed together. Units are empty strings rather than null, so they can be read like
// those of the other tables.
constexpr std::array<NamedEntry, kHarmonicItems> kHarmonicItemsTable = {{
    {L"U()", L"电压谐波次数值", L""},
    {L"I()", L"电流谐波次数值", L""},
    {L"P()", L"功率谐波次数值", L""},
    {L"S()", L"视在功率谐波次数值", L""},
    {L"Q()", L"无功功率谐波次数值", L""},
    {L"λ()", L"功率因数谐波次数值", L""},
    {L"φ()", L"相位差", L""},
    {L"φU()", L"电压相位", L""},
    {L"φI()", L"电流相位", L""},
    {L"Z()", L"阻抗谐波次数值", L""},
    {L"Rs()", L"串联电阻谐波次数值", L""},
    {L"Xs()", L"串联电抗谐波次数值", L""},
    {L"Rp()", L"并联电阻谐波次数值", L""},
    {L"Xp()", L"并联电抗谐波次数值", L""},
    {L"Uhdf()", L"电压谐波畸变因数谐波次数值", L""},
    {L"Ihdf()", L"电流谐波畸变因数谐波次数值", L""},
    {L"Phdf()", L"有功功率谐波次数值", L""},
}};
// Harmonic sub-groups come first (0 to 3), interharmonic ones after them (4 to 7), in the same
// sequence of quantities.
constexpr std::array<NamedEntry, kSubGroupItems> kSubGroups = {{
    {L"HrmU", L"谐波子组电压有效值", L"V"},
    {L"HrmI", L"谐波子组电流有效值", L"A"},
    {L"Up100", L"谐波子组电压有效值占基波的百分比", L"%"},
    {L"Ip100", L"谐波子组电流有效值占基波的百分比", L"%"},
    {L"IhrmU", L"间谐波子组电压有效值", L"V"},
    {L"IhrmI", L"间谐波子组电流有效值", L"A"},
    {L"IUp100", L"间谐波子组电压有效值占基波的百分比", L"%"},
    {L"IIp100", L"间谐波子组电流有效值占基波的百分比", L"%"},
}};

// The function numbers are not contiguous: they jump from 22 for φI to 25 for Z, so a function
// cannot be computed from the index.
constexpr std::array<HarmonicFunction, kHarmonicItems> kHarmonicFunctions = {{
    {L"U", 14, L"电压谐波次数值"},
    {L"I", 15, L"电流谐波次数值"},
    {L"P", 16, L"功率谐波次数值"},
    {L"S", 17, L"视在功率谐波次数值"},
    {L"Q", 18, L"无功功率谐波次数值"},
    {L"λ", 19, L"功率因数谐波次数值"},
    {L"φ", 20, L"相位差"},
    {L"φU", 21, L"电压相位"},
    {L"φI", 22, L"电流相位"},
    {L"Z", 25, L"阻抗谐波次数值"},
    {L"Rs", 26, L"串联电阻谐波次数值"},
    {L"Xs", 27, L"串联电抗谐波次数值"},
    {L"Rp", 28, L"并联电阻谐波次数值"},
    {L"Xp", 29, L"并联电抗谐波次数值"},
    {L"Uhdf", 30, L"电压谐波畸变因数谐波次数值"},
    {L"Ihdf", 31, L"电流谐波畸变因数谐波次数值"},
    {L"Phdf", 32, L"有功功率谐波次数值"},
}};

// Leaves the choices and extremes at their in-class defaults: nothing exported, no slot flagged.
void InitItemRow(ItemCfgRow& row, int item)
{
    row.item = item;
    // The in-class initialiser leaves 0, which could pass for a real index; -1 cannot.
    row.series.fill(-1);
}

// Preselects the orders 0 to 5, one for each order slot, and leaves element at 0, the first
// element.
void InitHarmonicRow(HarmCfgRow& row, int item)
{
    row.item = item;
    for (int k = 0; k < kExportOrders; ++k)
        row.orders[static_cast<size_t>(k)] = k;
    row.series.fill(-1);
}

// One template serves both row types, returning a pointer of the table's own element type. The
// sign is tested before the cast, because -1 as size_t would become a huge number.
template <class Table> auto* RowOf(Table& table, int r)
{
    return r >= 0 && static_cast<size_t>(r) < table.size() ? &table[static_cast<size_t>(r)] : nullptr;
}

} // namespace

// A fresh record already has two exported rows for each kind, both from the harmonic tables, so
// CountExported gives 2 for kind 1 and for kind 2.
ExportItemConfig::ExportItemConfig()
{
    for (int r = 0; r < kNormalExportRows; ++r)
        InitItemRow(normalRows[static_cast<size_t>(r)], r);
    for (int r = 0; r < kIecExportRows; ++r)
        InitItemRow(iecRows[static_cast<size_t>(r)], r);
    for (int r = 0; r < kHarmonicExportRows; ++r) {
        InitHarmonicRow(harmonicRows[static_cast<size_t>(r)], r);
        // There are ten rows but eight sub-groups, so the items wrap: rows 8 and 9 start with
        // items 0 and 1 again.
        InitHarmonicRow(subGroupRows[static_cast<size_t>(r)], r % kSubGroupItems);
    }
    harmonicRows[0].exported = harmonicRows[1].exported = true;
    subGroupRows[0].exported = subGroupRows[1].exported = true;
}

// The const overload calls this through const_cast, as the other three accessors' overloads do, so
// none of them may change the record.
ItemCfgRow* ExportItemConfig::NormalRow(int r)
{
    return RowOf(normalRows, r);
}

HarmCfgRow* ExportItemConfig::HarmonicRow(int r)
{
    return RowOf(harmonicRows, r);
}

ItemCfgRow* ExportItemConfig::IecRow(int r)
{
    return RowOf(iecRows, r);
}

HarmCfgRow* ExportItemConfig::SubGroupRow(int r)
{
    return RowOf(subGroupRows, r);
}

// Example: four elements with the card of the third missing, one wired group, and flags on slots
// 0, 2 and 7. Slot 0 counts, slot 2 is passed over and slot 7 counts as group A, giving 2. Without
// a recording both bounds are 0 and so is the result. The row's exported flag plays no part.
int ExportItemConfig::SelectedColumns(int r, const QwInfo* info) const
{
    const ItemCfgRow* row = NormalRow(r);
    if (!row)
        return 0;
    int n = 0;
    const int elements = ExportElementCount(info);
    // A flag may stay set for an element this recording lacks, so presence is asked as well as the
    // flag.
    for (int e = 0; e < elements; ++e)
        n += ExportElementPresent(info, e) && row->elements[static_cast<size_t>(e)] ? 1 : 0;
    const int groups = ExportGroupCount(info);
    // Groups start at slot 7 however few elements there are; the bound of 3 keeps the last index
    // at 9.
    for (int g = 0; g < groups; ++g)
        n += row->elements[static_cast<size_t>(kExportElements + g)] ? 1 : 0;
    return n;
}

// The series numbers stay, and so do the extremes' frame times, because ExportExtreme::Reset
// leaves them. A frame time therefore means something only after Take has replaced the value
// beside it.
void ExportItemConfig::ResetNormal()
{
    for (HarmCfgRow& row : harmonicRows)
        for (ExportExtreme& x : row.extremes)
            x.Reset();
    for (ItemCfgRow& row : normalRows) {
        row.seriesCount = 0;
        for (ExportExtreme& x : row.extremes)
            x.Reset();
    }
}

// Mirrors ResetNormal for the other two tables; neither touches the other kind's results.
void ExportItemConfig::ResetIec()
{
    for (HarmCfgRow& row : subGroupRows)
        for (ExportExtreme& x : row.extremes)
            x.Reset();
    for (ItemCfgRow& row : iecRows) {
        row.seriesCount = 0;
        for (ExportExtreme& x : row.extremes)
            x.Reset();
    }
}

// Counts rows, not table columns: a row with several flagged slots or orders still adds 1. The
// generic lambda works on both row types because each has an exported flag.
int ExportItemConfig::CountExported(int kind) const
{
    const auto count = [](const auto& table) {
        return static_cast<int>(
            std::count_if(table.begin(), table.end(), [](const auto& r) { return r.exported; }));
    };
    if (kind == 1)
        return count(normalRows) + count(harmonicRows);
    if (kind == 2)
        return count(iecRows) + count(subGroupRows);
    return 0;
}

const std::array<ReportItemEntry, kReportItemCount>& ReportItemTable()
{
    return kReportItems;
}

const std::array<NamedEntry, kIecExportRows>& IecIndexTable()
{
    return kIecIndices;
}

const std::array<NamedEntry, kHarmonicItems>& HarmonicItemTable()
{
    return kHarmonicItemsTable;
}

const std::array<NamedEntry, kSubGroupItems>& SubGroupItemTable()
{
    return kSubGroups;
}

const std::array<HarmonicFunction, kHarmonicItems>& HarmonicFunctionTable()
{
    return kHarmonicFunctions;
}

// The minimum is taken on unsigned values before the conversion to int, so a very large channel
// count becomes 7 instead of a negative number.
int ExportElementCount(const QwInfo* info)
{
    return info ? static_cast<int>(std::min<uint32_t>(info->get(qwinfo::channel), kExportElements)) : 0;
}

// The smallest of three limits wins: a stated maximum of 3 with wiring that forms one group gives
// 1.
int ExportGroupCount(const QwInfo* info)
{
    if (!info)
        return 0;
    // As the frame table counts them: a group exists only where the elements' wiring joins one, whatever
    // maximum the information names.
    UPDATE_DATA_EX wired;
    // The wiring is worked out over the full channel count, not the count capped at 7, and goes
    // into a local result, so the recording's information stays unchanged.
    UpdateElementGroup(*info, wired, info->get(qwinfo::channel));
    return static_cast<int>(
        std::min<size_t>({info->get(qwinfo::max_element_group), size_t{kExportGroups}, wired.groups.size()}));
}

// Takes the zero-based element position. Positions past the capped count are absent even if the
// recording has a card there.
bool ExportElementPresent(const QwInfo* info, int e)
{
    if (!info || e < 0 || e >= ExportElementCount(info))
        return false;
    // Only the value 1 means present; the fallback 0 makes an element without an entry absent.
    return info->get(qwinfo::card_exist).value(static_cast<size_t>(e), 0) == 1;
}

// Example: 5, 5, 3 sets both extremes to 5 on the first call, changes nothing on the second
// because the comparisons are strict, and moves only the minimum on the third.
void ExportExtreme::Take(double value, const std::wstring& text, const QwFrameTime& time)
{
    // Rejected values leave the slot as it was, so a slot that gets no valid value keeps its
    // "------" texts.
    if (!IsValidExtreme(value))
        return;
    if (value > max) {
        max = value;
        maxText = text;
        maxTime = time;
    }
    // Not an else branch: the first value must set both extremes, and in a series that only rises
    // the minimum would otherwise never be set.
    if (value < min) {
        min = value;
        minText = text;
        minTime = time;
    }
}

} // namespace tabulon
