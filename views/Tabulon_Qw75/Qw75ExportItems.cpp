/*
 * Holds the rows a trend report can export, the fixed tables that name them, and the bounds a
 * recording puts on the choices. A report kind maps to a list of sections, and resetting and
 * counting both walk that list. Within a section, a row number picks the choice row from the model
 * and, for item rows, the name from the table at the same position. Harmonic rows differ: they
 * carry an item number of their own, which picks the name. ExportLayoutOf reads the recording
 * once, and SelectedColumns then counts only the slots that layout allows.
 */
#include "views/Tabulon_Qw75/Qw75ExportItems.h"

#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "views/Tabulon_Qw75/Qw75Table.h"

#include <algorithm>
#include <vector>

namespace tabulon75 {

namespace layout = device::layout;

namespace {

// The position here is the row number of normalRows, so an entry moved or inserted renames the
// rows after it. The function number does not follow the position: row 6 is function 120, Uac, and
// row 8 is function 7, Urmn. The count must stay equal to kQw75NormalRows, since an array with
// fewer entries than its size is filled up with null names.
constexpr Qw75ItemEntry kNormalItems[95] = {
    {1, L"Urms", L"电压真有效值", L"", 1},
    {2, L"Irms", L"电流真有效值", L"", 1},
    {3, L"Umn", L"电压校准到真有效值的整流平均值", L"", 1},
    {4, L"Imn", L"电流校准到真有效值的整流平均值", L"", 1},
    {5, L"Udc", L"电压简单平均值", L"", 1},
    {6, L"Idc", L"电流简单平均值", L"", 1},
    {120, L"Uac", L"电压AC", L"", 2},
    {121, L"Iac", L"电流AC", L"", 2},
    {7, L"Urmn", L"电压整流平均值", L"", 1},
    {8, L"Irmn", L"电流整流平均值", L"", 1},
    {9, L"P", L"有功功率", L"", 1},
    {10, L"S", L"视在功率", L"", 1},
    {11, L"Q", L"无功功率", L"", 1},
    {12, L"λ", L"功率因数", L"", 1},
    {13, L"φ", L"相位差", L"", 1},
    {23, L"FreqU", L"电压频率", L"", 2},
    {24, L"FreqI", L"电流频率", L"", 2},
    {33, L"Uthd", L"电压总谐波畸变率", L"", 2},
    {34, L"Ithd", L"电流总谐波畸变率", L"", 2},
    {35, L"Pthd", L"有功功率总谐波畸变率", L"", 2},
    {36, L"Uthf", L"电压电话谐波因数", L"", 2},
    {37, L"Ithf", L"电流电话谐波因数", L"", 2},
    {38, L"Utif", L"电压电话影响因数", L"", 2},
    {39, L"Itif", L"电流电话影响因数", L"", 2},
    {40, L"hvf", L"谐波电压因数", L"", 2},
    {41, L"hcf", L"谐波电流因数", L"", 2},
    {122, L"Urf", L"电压纹波率", L"", 2},
    {123, L"Irf", L"电流纹波率", L"", 2},
    {42, L"U+peak", L"电压最大值", L"", 2},
    {43, L"U-peak", L"电压最小值", L"", 2},
    {44, L"I+peak", L"电流最大值", L"", 2},
    {45, L"I-peak", L"电流最小值", L"", 2},
    {46, L"CfU", L"电压峰值因数", L"", 2},
    {47, L"CfI", L"电流峰值因数", L"", 2},
    {98, L"Uff", L"电压波形因数", L"", 2},
    {99, L"Iff", L"电流波形因数", L"", 2},
    {48, L"Pc", L"修正功率", L"", 1},
    {49, L"Time", L"积分时间", L"", 0},
    {50, L"WP", L"正负瓦时之和", L"", 1},
    {51, L"WP+", L"正瓦时", L"", 1},
    {52, L"WP-", L"负瓦时", L"", 1},
    {53, L"q", L"正负安时之和", L"", 1},
    {54, L"q+", L"正安时", L"", 1},
    {55, L"q-", L"负安时", L"", 1},
    {56, L"WS", L"伏安时", L"", 1},
    {57, L"WQ", L"乏时", L"", 1},
    {142, L"Pmpp", L"积分区间内最大值", L"", 2},
    {143, L"ηMPPTS", L"静态最大功率点跟踪效率", L"", 2},
    {144, L"ηMPPTD", L"动态最大功率点跟踪效率", L"", 2},
    {58, L"η1", L"效率1", L"", 0},
    {59, L"η2", L"效率2", L"", 0},
    {60, L"η3", L"效率3", L"", 0},
    {61, L"η4", L"效率4", L"", 0},
    {62, L"η5", L"效率5", L"", 0},
    {63, L"η6", L"效率6", L"", 0},
    {64, L"ΔU1", L"ΔU1", L"", 3},
    {65, L"ΔU2", L"ΔU2", L"", 3},
    {66, L"ΔU3", L"ΔU3", L"", 3},
    {67, L"ΔUΣ", L"ΔUΣ", L"", 3},
    {118, L"ΔI", L"ΔI", L"", 3},
    {113, L"ΔP1", L"DeltaP1", L"", 3},
    {114, L"ΔP2", L"DeltaP2", L"", 3},
    {115, L"ΔP3", L"DeltaP3", L"", 3},
    {119, L"ΔPΣ", L"DeltaP3", L"", 3},
    {145, L"ΔQ1", L"DeltaQ1", L"", 3},
    {146, L"ΔQ2", L"DeltaQ2", L"", 3},
    {147, L"ΔQ3", L"DeltaQ3", L"", 3},
    {148, L"Δλ1", L"Deltaλ1", L"", 3},
    {149, L"Δλ2", L"Deltaλ2", L"", 3},
    {150, L"Δλ3", L"Deltaλ3", L"", 3},
    {68, L"φUi-Uj", L"单元j的基波电压相对单元i的基波电压相位差", L"", 3},
    {69, L"φUi-Uk", L"单元k的基波电压相对单元i的基波电压相位差", L"", 3},
    {70, L"φUi-Ii", L"单元i的基波电流相对单元i的基波电压相位差", L"", 3},
    {71, L"φUi-Ij", L"单元j的基波电流相对单元i的基波电压相位差", L"", 3},
    {72, L"φUi-Ik", L"单元k的基波电流相对单元i的基波电压相位差", L"", 3},
    {78, L"F1", L"用户自定义测量项1", L"", 0},
    {79, L"F2", L"用户自定义测量项2", L"", 0},
    {80, L"F3", L"用户自定义测量项3", L"", 0},
    {81, L"F4", L"用户自定义测量项4", L"", 0},
    {82, L"F5", L"用户自定义测量项5", L"", 0},
    {83, L"F6", L"用户自定义测量项6", L"", 0},
    {84, L"F7", L"用户自定义测量项7", L"", 0},
    {85, L"F8", L"用户自定义测量项8", L"", 0},
    {86, L"F9", L"用户自定义测量项9", L"", 0},
    {87, L"F10", L"用户自定义测量项10", L"", 0},
    {88, L"F11", L"用户自定义测量项11", L"", 0},
    {89, L"F12", L"用户自定义测量项12", L"", 0},
    {90, L"F13", L"用户自定义测量项13", L"", 0},
    {91, L"F14", L"用户自定义测量项14", L"", 0},
    {92, L"F15", L"用户自定义测量项15", L"", 0},
    {93, L"F16", L"用户自定义测量项16", L"", 0},
    {94, L"F17", L"用户自定义测量项17", L"", 0},
    {95, L"F18", L"用户自定义测量项18", L"", 0},
    {96, L"F19", L"用户自定义测量项19", L"", 0},
    {97, L"F20", L"用户自定义测量项20", L"", 0},
};
// As in the normal table, position gives the row: function 107 is row 3 of motorRows and 76 is row
// 4.
constexpr Qw75ItemEntry kMotorItems[12] = {
    {73, L"Speed", L"转速信号", L"", 2},  {74, L"Torque", L"扭矩信号", L"", 2},
    {75, L"SyncSp", L"同步转速", L"", 2}, {107, L"Theta", L"电相角", L"", 2},
    {76, L"Slip", L"转差率", L"", 2},     {77, L"Pm", L"机械功率", L"", 2},
    {134, L"Uin", L"输入电压", L"", 2},   {135, L"Iin", L"输入电流", L"", 2},
    {136, L"Pin", L"输入功率", L"", 2},   {137, L"Ke", L"电压常数", L"", 2},
    {140, L"Eff", L"效率", L"", 2},       {139, L"Loss", L"损失", L"", 2},
};
// Two sections share this table: entries 0 to 11 belong to the cycle rows and 12 to 18 to the
// cycle motor rows. Qw75ExportEntry relies on that split, so a new cycle item must go before
// TorquePp and move the boundary along with it.
constexpr Qw75ItemEntry kCycleItems[19] = {
    {0, L"UPp", L"电压正峰值", L"V", 0},       {0, L"UPn", L"电压负峰值", L"V", 0},
    {0, L"IPp", L"电流正峰值", L"A", 0},       {0, L"IPn", L"电流负峰值", L"A", 0},
    {0, L"Urms", L"电压真有效值", L"V", 1},    {0, L"Irms", L"电流真有效值", L"A", 1},
    {0, L"P", L"有功功率", L"W", 1},           {0, L"S", L"视在功率", L"VA", 1},
    {0, L"Q", L"无功功率", L"var", 1},         {0, L"λ", L"功率因数", L"", 1},
    {0, L"FreqU", L"电压频率", L"Hz", 0},      {0, L"FreqI", L"电流频率", L"Hz", 0},
    {0, L"TorquePp", L"扭矩正峰值", L"Nm", 2}, {0, L"TorquePn", L"扭矩负峰值", L"Nm", 2},
    {0, L"SpeedPp", L"转速正峰值", L"rpm", 2}, {0, L"SpeedPn", L"转速负峰值", L"rpm", 2},
    {0, L"Speed", L"转速", L"rpm", 2},         {0, L"Torque", L"扭矩", L"Nm", 2},
    {0, L"Pm", L"机械功率", L"W", 2},
};
constexpr Qw75ItemEntry kFlickerItems[7] = {
    {0, L"Un", L"额定电压", L"V", 0},
    {0, L"Freq", L"电压频率", L"Hz", 0},
    {0, L"DC", L"相对稳态电压变化", L"%", 0},
    {0, L"DMAX", L"最大相对电压变化", L"%", 0},
    {0, L"dt", L"相对电压变化 超过阈值的时间", L"ms", 0},
    {0, L"PST", L"短时间闪变值", L"", 0},
    {0, L"PLT", L"长时间闪变值", L"", 0},
};

// The six harmonic functions the QW750 adds to the numeric report view's seventeen.
constexpr Qw75ItemEntry kExtraHarmonics[6] = {
    {124, L"WP", L"谐波正负瓦时之和", L"", 0}, {125, L"WP+", L"谐波正瓦时", L"", 0},
    {126, L"WP-", L"谐波负瓦时", L"", 0},      {127, L"q", L"谐波正负安时之和", L"", 0},
    {128, L"WS", L"谐波伏安时", L"", 0},       {129, L"WQ", L"谐波乏时", L"", 0},
};

const std::vector<Qw75ItemEntry>& HarmonicEntries()
{
    // Built on the first call and not changed afterwards, so the entry pointers Qw75ExportEntry
    // hands out stay valid.
    static const std::vector<Qw75ItemEntry> table = [] {
        std::vector<Qw75ItemEntry> out;
        for (const tabulon::HarmonicFunction& f : tabulon::HarmonicFunctionTable())
            out.push_back({f.function, f.symbol, f.caption, L"", 0});
        // Appended after the shared functions so that those keep their positions. The harmonic
        // pane numbers its extra choices from kHarmonicItems upwards in this same order, and both
        // lists must change together.
        for (const Qw75ItemEntry& e : kExtraHarmonics)
            out.push_back(e);
        return out;
    }();
    return table;
}

const std::vector<Qw75ItemEntry>& NamedEntries(int section)
{
    // These entries get function number 0, because the shared table supplies just a name, a
    // caption and a unit.
    static const std::vector<Qw75ItemEntry> iec = [] {
        std::vector<Qw75ItemEntry> out;
        for (const tabulon::NamedEntry& e : tabulon::IecIndexTable())
            out.push_back({0, e.name, e.caption, e.unit, 2});
        return out;
    }();
    static const std::vector<Qw75ItemEntry> subGroups = [] {
        std::vector<Qw75ItemEntry> out;
        for (const tabulon::NamedEntry& e : tabulon::SubGroupItemTable())
            out.push_back({0, e.name, e.caption, e.unit, 0});
        return out;
    }();
    // Any section other than IEC gets the sub-group table; the one caller passes only these two
    // sections.
    return section == kSectionIec ? iec : subGroups;
}

// Clears results only. The export flag, the item and the chosen slots or orders survive, so a
// second export starts from the same choices.
void ResetRows(auto& rows)
{
    for (auto& row : rows) {
        for (tabulon::ExportExtreme& x : row.extremes)
            x.Reset();
        // Decided at compile time for the row type, which lets one function serve item rows and
        // harmonic rows even if just one of them has this member.
        if constexpr (requires { row.seriesCount; })
            row.seriesCount = 0;
    }
}

// Reads nothing but the export flag, so it works for either row type.
int CountRows(const auto& rows)
{
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.exported; }));
}

} // namespace

Qw75ExportLayout ExportLayoutOf(const IQwInfo* info)
{
    Qw75ExportLayout out;
    // Without a recording the layout stays at zero counts with no element present, and no column
    // can be chosen.
    if (!info)
        return out;
    const auto general = info->GetGeneralInfo();
    // The counts index the ten slots of a row: a recording that names more than a row holds is cut to it.
    out.channels = static_cast<int>(std::min<uint32_t>(records::get(general, layout::general::kChannel), 7));
    // The Σ groups the elements' wiring forms, as the frame table counts them: the count the information
    // declares (half the elements) would offer a group no element is wired into, whose rows stay empty.
    out.groups = static_cast<int>(std::min<uint32_t>(ShapeOf(*info).groups, 3));
    // Motors use slots 0 to 6 of their own rows, so a larger count, such as 9, is cut to 7.
    out.motors = static_cast<int>(std::min<uint32_t>(records::get(general, layout::general::kGroupCount), 7));
    // Absent elements keep their place: with three channels and the second one's card kind at -1,
    // channels stays 3 and present begins true, false, true. Loops over channels must therefore
    // test present as well. Entries past the channel count stay false.
    for (int e = 0; e < out.channels; ++e) {
        const auto record = info->GetElementInfo(e);
        out.present[static_cast<size_t>(e)] =
            !record.empty() && records::get(record, layout::element::kCardKind) != -1;
    }
    return out;
}

Qw75ExportItemConfig::Qw75ExportItemConfig()
{
    // Gives each row its own position as item and marks its series entries with -1, so that none
    // starts out as index 0.
    const auto number = [](auto& rows) {
        for (size_t r = 0; r < rows.size(); ++r) {
            rows[r].item = static_cast<int>(r);
            rows[r].series.fill(-1);
        }
    };
    number(normalRows);
    number(motorRows);
    number(harmonicRows);
    number(iecRows);
    number(subGroupRows);
    number(cycleRows);
    number(cycleMotorRows);
    number(flickerRows);
    // Overrides the plain numbering from above, so it has to come after it. The remainder keeps
    // the item inside the sub-group list when there are more rows than items: row kSubGroupItems
    // starts again at item 0.
    for (size_t r = 0; r < subGroupRows.size(); ++r)
        subGroupRows[r].item = static_cast<int>(r % tabulon::kSubGroupItems);
    // The harmonic pane passes these values to its order boxes as their starting selections.
    for (auto* rows : {&harmonicRows, &subGroupRows})
        for (tabulon::HarmCfgRow& row : *rows)
            row.orders = {0, 1, 2, 3, 4, 5};
    // Two rows are switched on from the start, so CountExported gives at least 2 for kinds 1 and 2
    // until the user clears them.
    harmonicRows[0].exported = harmonicRows[1].exported = true;
    subGroupRows[0].exported = subGroupRows[1].exported = true;
}

int Qw75ExportItemConfig::RowCount(int section)
{
    switch (section) {
    case kSectionNormal:
        return kQw75NormalRows;
    case kSectionMotor:
        return kQw75MotorRows;
    case kSectionHarmonic:
    case kSectionSubGroup:
        return tabulon::kHarmonicExportRows;
    case kSectionIec:
        return tabulon::kIecExportRows;
    case kSectionCycle:
        return kQw75CycleRows;
    case kSectionCycleMotor:
        return kQw75CycleMotorRows;
    case kSectionFlicker:
        return kQw75FlickerRows;
    default:
        // Zero rows for an unknown section makes ItemRow refuse every row number, and a pane loop
        // over the section does nothing.
        return 0;
    }
}

// The const overload casts constness away and calls this one, so it must not change the object.
// The pointer refers to a member array and lives as long as the configuration.
tabulon::ItemCfgRow* Qw75ExportItemConfig::ItemRow(int section, int r)
{
    if (r < 0 || r >= RowCount(section))
        return nullptr;
    const auto i = static_cast<size_t>(r);
    switch (section) {
    case kSectionNormal:
        return &normalRows[i];
    case kSectionMotor:
        return &motorRows[i];
    case kSectionIec:
        return &iecRows[i];
    case kSectionCycle:
        return &cycleRows[i];
    case kSectionCycleMotor:
        return &cycleMotorRows[i];
    case kSectionFlicker:
        return &flickerRows[i];
    // Harmonic and sub-group rows pass the range check above but are of another type, so they end
    // here with null.
    default:
        return nullptr;
    }
}

tabulon::HarmCfgRow* Qw75ExportItemConfig::HarmRow(int section, int r)
{
    // One bound serves both sections, as their arrays have the same length.
    if (r < 0 || r >= tabulon::kHarmonicExportRows)
        return nullptr;
    if (section == kSectionHarmonic)
        return &harmonicRows[static_cast<size_t>(r)];
    if (section == kSectionSubGroup)
        return &subGroupRows[static_cast<size_t>(r)];
    return nullptr;
}

// Counts a slot only when it is both chosen and available. With slots 0, 1 and 7 chosen, three
// channels of which the second is absent, and one Σ group, slot 0 and slot 7 count and the result
// is 2.
int Qw75ExportItemConfig::SelectedColumns(int section, int r, const Qw75ExportLayout& layout) const
{
    const tabulon::ItemCfgRow* row = ItemRow(section, r);
    if (!row)
        return 0;
    int n = 0;
    // Motor rows use the same low slots for motors, so the element presence flags must not be
    // applied to them.
    if (section == kSectionMotor || section == kSectionCycleMotor) {
        for (int m = 0; m < layout.motors; ++m)
            n += row->elements[static_cast<size_t>(m)] ? 1 : 0;
        return n;
    }
    for (int e = 0; e < layout.channels; ++e)
        n += row->elements[static_cast<size_t>(e)] && layout.present[static_cast<size_t>(e)] ? 1 : 0;
    // IEC and flicker rows have no Σ columns, so a Σ flag left set in them is not counted.
    if (section == kSectionNormal || section == kSectionCycle)
        for (int g = 0; g < layout.groups; ++g)
            n += row->elements[static_cast<size_t>(tabulon::kExportElements + g)] ? 1 : 0;
    return n;
}

std::vector<int> SectionsOfKind(int kind)
{
    // Reset and CountExported take their sections from here. A section added to a kind also needs
    // its case in Reset and RowCount, and in ItemRow or HarmRow.
    switch (kind) {
    case 1:
        return {kSectionNormal, kSectionMotor, kSectionHarmonic};
    case 2:
        return {kSectionIec, kSectionSubGroup};
    case 3:
        return {kSectionCycle, kSectionCycleMotor};
    case 5:
        return {kSectionFlicker};
    default:
        return {};
    }
}

void Qw75ExportItemConfig::Reset(int kind)
{
    // Sections of other kinds keep their extremes. For a kind without sections the loop does not
    // run.
    for (const int section : SectionsOfKind(kind)) {
        switch (section) {
        case kSectionNormal:
            ResetRows(normalRows);
            break;
        case kSectionMotor:
            ResetRows(motorRows);
            break;
        case kSectionHarmonic:
            ResetRows(harmonicRows);
            break;
        case kSectionIec:
            ResetRows(iecRows);
            break;
        case kSectionSubGroup:
            ResetRows(subGroupRows);
            break;
        case kSectionCycle:
            ResetRows(cycleRows);
            break;
        case kSectionCycleMotor:
            ResetRows(cycleMotorRows);
            break;
        case kSectionFlicker:
            ResetRows(flickerRows);
            break;
        default:
            break;
        }
    }
}

int Qw75ExportItemConfig::CountExported(int kind) const
{
    int n = 0;
    for (const int section : SectionsOfKind(kind)) {
        // The two harmonic sections are counted directly because ItemRow returns null for them and
        // the loop below dereferences its result. A row counts by its export flag alone, even if
        // no slot is chosen.
        if (section == kSectionHarmonic)
            n += CountRows(harmonicRows);
        else if (section == kSectionSubGroup)
            n += CountRows(subGroupRows);
        else
            for (int r = 0; r < RowCount(section); ++r)
                n += ItemRow(section, r)->exported ? 1 : 0;
    }
    return n;
}

const Qw75ItemEntry* Qw75ExportEntry(int section, int r)
{
    // The negative test comes before the cast, which would otherwise turn -1 into a huge index.
    // std::size accepts both the fixed arrays and the vectors.
    const auto pick = [r](const auto& table) -> const Qw75ItemEntry* {
        return r >= 0 && static_cast<size_t>(r) < std::size(table) ? &table[static_cast<size_t>(r)] : nullptr;
    };
    switch (section) {
    case kSectionNormal:
        return pick(kNormalItems);
    case kSectionMotor:
        return pick(kMotorItems);
    case kSectionHarmonic:
        return pick(HarmonicEntries());
    case kSectionIec:
    case kSectionSubGroup:
        return pick(NamedEntries(section));
    case kSectionCycle:
        // The extra bound is needed because the table goes on with the motor entries: row 12 would
        // otherwise return TorquePp as a cycle item.
        return r < kQw75CycleRows ? pick(kCycleItems) : nullptr;
    case kSectionCycleMotor:
        // Row 0 maps to entry 12, TorquePp, and row 6 to entry 18, Pm. The 12 must stay equal to
        // kQw75CycleRows.
        return r >= 0 && r < kQw75CycleMotorRows ? &kCycleItems[static_cast<size_t>(12 + r)] : nullptr;
    case kSectionFlicker:
        return pick(kFlickerItems);
    default:
        return nullptr;
    }
}

std::wstring Qw75ReportKindTitle(int kind)
{
    switch (kind) {
    case 1:
        return L"常规数据分析报告";
    case 2:
        return L"IEC谐波分析报告";
    case 3:
        return L"周期分析报告";
    case 5:
        return L"闪变分析报告";
    default:
        return L"趋势图报告";
    }
}

} // namespace tabulon75
