/*
 * Lays out the curve list of the two views by picking curves out of the built vector by kind and
 * group. Both fill functions clear the list and then add rows under whichever group or sub-group
 * was opened last, so the order of the calls is the layout. AddEachGroup walks the groups and
 * AddKind finds the matching curves; a kind that no curve has simply adds no row.
 */
#include "views/lvrt/testviews/CurveListFill.h"

#include "views/kit/testview/WaveShowControlView.h"

#include <QString>

namespace lvrt {

namespace {

void Add(CWaveShowControlView& list, const WaveShowItem& c)
{
    list.AddCurve(c.id, QString::fromStdWString(c.name), c.shown != 0, c.colour);
}

// The curves of group g with the kind, phases 0..2 (or the group curve when phase is -1), in list order.
void AddKind(CWaveShowControlView& list, const std::vector<WaveShowItem>& curves, int g, int kind)
{
    for (const WaveShowItem& c : curves)
        if (c.kind == kind && c.group == g)
            Add(list, c);
}

// Rows are ordered by group first, then by kind: {1, 48} lists group 1's three phase curves and
// its group curve before anything of group 2. Within a kind the curves keep the order of the
// vector.
void AddEachGroup(CWaveShowControlView& list, const std::vector<WaveShowItem>& curves, int groupCount,
                  std::initializer_list<int> kinds)
{
    for (int g = 1; g <= groupCount; ++g)
        for (int kind : kinds)
            AddKind(list, curves, g, kind);
}

} // namespace

void FillNoLoadCurveList(CWaveShowControlView& list, const std::vector<WaveShowItem>& curves, int groupCount)
{
    list.ClearCurves();
    list.BeginGroup(QStringLiteral("三相电压"), true, true);
    AddEachGroup(list, curves, groupCount, {5});
    list.BeginGroup(QStringLiteral("电压有效值"), false, false);
    list.AddSubGroup(QStringLiteral("电压全周期有效值"), true);
    AddEachGroup(list, curves, groupCount, {1});
    list.EndGroup();
    list.AddSubGroup(QStringLiteral("电压半周期有效值"), true);
    AddEachGroup(list, curves, groupCount, {3});
    list.EndGroup();
}

void FillLoadCurveList(CWaveShowControlView& list, const std::vector<WaveShowItem>& curves, int groupCount)
{
    list.ClearCurves();
    list.BeginGroup(QStringLiteral("正序分量"), true, true);
    AddEachGroup(list, curves, groupCount, {8, 9, 13, 14, 10, 11, 12, 15});
    list.BeginGroup(QStringLiteral("三相电压"), true, true);
    AddEachGroup(list, curves, groupCount, {5});

    list.BeginGroup(QStringLiteral("电压有效值"), false, false);
    list.AddSubGroup(QStringLiteral("电压全周期有效值"), false);
    AddEachGroup(list, curves, groupCount, {1, 48});
    list.EndGroup();
    list.AddSubGroup(QStringLiteral("电压半周期有效值"), false);
    AddEachGroup(list, curves, groupCount, {3, 34});
    list.EndGroup();
    list.AddSubGroup(QStringLiteral("直流电压"), true);
    // The DC voltage belongs to group -1, which AddEachGroup does not reach since it starts at 1.
    AddKind(list, curves, -1, 7);
    list.EndGroup();

    list.BeginGroup(QStringLiteral("三相电流"), true, true);
    AddEachGroup(list, curves, groupCount, {6});
    list.BeginGroup(QStringLiteral("电流有效值"), false, false);
    list.AddSubGroup(QStringLiteral("电流全周期有效值"), false);
    AddEachGroup(list, curves, groupCount, {2, 49});
    list.EndGroup();
    list.AddSubGroup(QStringLiteral("电流半周期有效值"), false);
    AddEachGroup(list, curves, groupCount, {4, 35});
    list.EndGroup();

    struct Power {
        const char* caption;
        int phaseKind;
        int groupKind;
    };
    // Each entry pairs a phase kind with the group total of the same quantity and the same series.
    // The half-cycle currents pair 32 with 41 and 33 with 40, as in the builder's names. The
    // captions are plain char strings, hence the conversion from UTF-8 below.
    static constexpr Power kPower[] = {
        {"有功功率", 43, 50}, {"半周期有功功率", 29, 36}, {"无功功率", 44, 51}, {"半周期无功功率", 30, 37},
        {"视在功率", 45, 52}, {"半周期视在功率", 31, 38}, {"有功电流", 46, 53}, {"半周期有功电流", 32, 41},
        {"无功电流", 47, 54}, {"半周期无功电流", 33, 40}};
    list.BeginGroup(QStringLiteral("功率"), false, false);
    for (const Power& p : kPower) {
        list.AddSubGroup(QString::fromUtf8(p.caption), false);
        AddEachGroup(list, curves, groupCount, {p.phaseKind, p.groupKind});
        list.EndGroup();
    }
    // "其它" opens while "功率" is still the open group, so it becomes its last sub-group.
    list.AddSubGroup(QStringLiteral("其它"), false);
    // Kind 55 has no phase curves to be listed with, so it does not fit the pairs above.
    AddEachGroup(list, curves, groupCount, {55});
    list.EndGroup();
}

} // namespace lvrt
