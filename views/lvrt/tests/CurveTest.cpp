// The test views' curve lists, their kinds' rows and stores, the fill from a data set and the curve-list
// trees (offscreen).

#include "tests/support/OffscreenQt.h"
#include "views/lvrt/analysis/LvrtDataSet.h"
#include "views/kit/testview/WaveShowControlView.h"
#include "views/lvrt/testviews/CurveKinds.h"
#include "views/lvrt/testviews/CurveListFill.h"

#include "compat/ui/COneRow.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("LvrtCurveTests"));

const int kFirst[] = {0, 3};

std::vector<std::wstring> Names(const std::vector<WaveShowItem>& curves)
{
    std::vector<std::wstring> names;
    for (const WaveShowItem& c : curves)
        names.push_back(c.name);
    return names;
}

TEST(CurveLists, NoLoadViewHoldsNineVoltageCurves)
{
    const auto curves = lvrt::BuildNoLoadCurves(1, kFirst);
    ASSERT_EQ(curves.size(), 9u);
    EXPECT_EQ(Names(curves),
              (std::vector<std::wstring>{L"Ua", L"Uarms", L"Uarms(半周期)", L"Ub", L"Ubrms", L"Ubrms(半周期)",
                                         L"Uc", L"Ucrms", L"Ucrms(半周期)"}));
    for (std::size_t k = 0; k < curves.size(); ++k) {
        EXPECT_EQ(curves[k].id, int(k));
        EXPECT_EQ(curves[k].shown, 1);
        EXPECT_EQ(curves[k].phase, int(k / 3));
        EXPECT_EQ(curves[k].element, int(k / 3));
        EXPECT_TRUE(curves[k].full);
    }
    EXPECT_EQ(curves[2].envelope, curves[1].envelope); // the half-cycle curve keeps its neighbour's
}

TEST(CurveLists, LoadViewHoldsSeventyThreeCurves)
{
    const auto curves = lvrt::BuildLoadCurves(1, kFirst, 3);
    ASSERT_EQ(curves.size(), 73u);
    std::set<std::wstring> shown;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        EXPECT_EQ(curves[k].id, int(k));
        if (curves[k].shown)
            shown.insert(curves[k].name);
        EXPECT_EQ(bool(curves[k].envelope), IsSampledKind(curves[k].kind)) << k;
    }
    EXPECT_EQ(shown, (std::set<std::wstring>{L"U1", L"U2", L"U3", L"I1", L"I2", L"I3", L"Udc", L"U1+", L"Ip+",
                                             L"Iq+", L"P1+", L"Q1+", L"S1+"}));
    // Phase curves first (sixteen per phase), the DC curve at 48, the group curves after it.
    EXPECT_EQ(curves[0].name, L"U1");
    EXPECT_EQ(curves[15].name, L"Iq1(半周期)");
    EXPECT_EQ(curves[16].name, L"U2");
    EXPECT_EQ(curves[47].element, 2);
    const WaveShowItem& dc = curves[48];
    EXPECT_EQ(dc.kind, 7);
    EXPECT_EQ(dc.element, 3);
    EXPECT_EQ(dc.group, -1);
    EXPECT_EQ(dc.phase, 3);
    EXPECT_EQ(curves[49].name, L"U1+");
    EXPECT_EQ(curves[49].group, 1);
    EXPECT_EQ(curves[49].phase, -1);
    EXPECT_EQ(curves[72].name, L"∑Iq(半周期)");

    // Row 6 names its traces "∑(...)".
    auto byName = [&](const std::wstring& n) {
        for (const WaveShowItem& c : curves)
            if (c.name == n)
                return c;
        return WaveShowItem{};
    };
    EXPECT_EQ(lvrt::LoadTraceName(byName(L"∑Cos(ψ)")), L"∑(∑Cos(ψ))");
    EXPECT_EQ(lvrt::LoadTraceName(byName(L"Cos(ψ)+")), L"∑(Cos(ψ)+)");
    EXPECT_EQ(lvrt::LoadTraceName(byName(L"P1+")), L"P1+");
}

TEST(CurveKinds, RowsOfBothPanes)
{
    struct Case {
        int kind, noLoad, load;
    };
    const Case cases[] = {{5, 1, 1},  {1, 2, 2},  {3, 2, 2},  {6, 0, 3},  {7, 0, 2},
                          {2, 0, 4},  {15, 0, 6}, {22, 0, 2}, {42, 0, 6}, {55, 0, 6},
                          {36, 0, 5}, {39, 0, 0}, {16, 0, 0}, {21, 0, 0}, {56, 0, 0}};
    for (const Case& c : cases) {
        const auto info = lvrt::CurveKind(c.kind);
        EXPECT_EQ(info.noLoadRow, c.noLoad) << c.kind;
        EXPECT_EQ(info.loadRow, c.load) << c.kind;
    }
}

CycleRecord Cycle(double t, double base)
{
    CycleRecord r;
    r.Time = t;
    for (int p = 0; p < 3; ++p) {
        r.U[p] = base + p;
        r.UMax[p] = base + 10 + p;
        r.UMin[p] = -(base + 10 + p);
        r.I[p] = base / 10 + p;
        r.IMax[p] = 50 + p;
        r.IMin[p] = -50 - p;
        r.P[p] = 1000 + p;
    }
    r.UMax[3] = 600;
    r.UMin[3] = 590;
    r.PFTotal = 0.9;
    return r;
}

TEST(CurveKinds, FillFromADataSet)
{
    auto curves = lvrt::BuildLoadCurves(1, kFirst, 3);
    WaveShowItem none;
    none.kind = 39;
    none.full = std::make_shared<CVectorWaveData>();
    curves.push_back(none);

    lvrt::CLVRTDataSet set;
    // Records at 0.0105 s (10 ms when truncated: in the envelope) and 0.015 s (not).
    set.AppendFullCycle(Cycle(0.0105, 220));
    set.AppendFullCycle(Cycle(0.015, 230));
    set.AppendHalfCycle(Cycle(0.005, 100));
    set.AppendHalfCycle(Cycle(0.015, 110)); // the full-cycle series reads as far as the half-cycle one
    SequenceRecord s;
    s.Time = 0.02;
    s.UPos = 381;
    s.PFPos = 0.5;
    set.AppendSequence(s);
    lvrt::FillCurves(curves, set);

    auto find = [&](const std::wstring& n) -> WaveShowItem& {
        for (WaveShowItem& c : curves)
            if (c.name == n)
                return c;
        return curves.back();
    };
    // U2: envelope of the 10 ms record only (max, then min, at its time); no points of its own.
    WaveShowItem& u2 = find(L"U2");
    ASSERT_EQ(u2.envelope->GetCount(), 2);
    EXPECT_EQ(u2.envelope->GetAt(0).y, 231);
    EXPECT_EQ(u2.envelope->GetAt(1).y, -231);
    EXPECT_EQ(u2.envelope->GetAt(1).x, 0.0105);
    EXPECT_EQ(u2.full->GetCount(), 0);
    // Udc: its minimum 0.1 ms after its maximum.
    WaveShowItem& dc = find(L"Udc");
    ASSERT_EQ(dc.envelope->GetCount(), 2);
    EXPECT_EQ(dc.envelope->GetAt(0).y, 600);
    EXPECT_DOUBLE_EQ(dc.envelope->GetAt(1).x, 0.0106);
    // Point kinds: one sample per record, start and end times.
    WaveShowItem& u3rms = find(L"U3rms");
    ASSERT_EQ(u3rms.full->GetCount(), 2);
    EXPECT_EQ(u3rms.full->GetAt(1).y, 232);
    EXPECT_EQ(u3rms.startTime, 0.0105);
    EXPECT_EQ(u3rms.endTime, 0.015);
    EXPECT_EQ(find(L"P2").full->GetAt(0).y, 1001);
    EXPECT_EQ(find(L"U1rms(半周期)").full->GetCount(), 2);
    EXPECT_EQ(find(L"∑Cos(ψ)").full->GetAt(0).y, 0.9);
    EXPECT_EQ(find(L"U1+").full->GetAt(0).y, 381);
    EXPECT_EQ(find(L"Cos(ψ)+").full->GetAt(0).x, 0.02);
    EXPECT_EQ(curves.back().full->GetCount(), 0); // kind 39 has no source

    // The next test's parse fills the same curves again: they hold its records, not both tests' one after
    // the other (a second run of times from 0 on would draw back over the first and enter its statistics).
    lvrt::CLVRTDataSet next;
    next.AppendFullCycle(Cycle(0.0105, 240));
    next.AppendHalfCycle(Cycle(0.005, 120));
    lvrt::FillCurves(curves, next);
    ASSERT_EQ(u3rms.full->GetCount(), 1);
    EXPECT_EQ(u3rms.full->GetAt(0).y, 242);
    EXPECT_EQ(u3rms.endTime, 0.0105);
    ASSERT_EQ(u2.envelope->GetCount(), 2);
    EXPECT_EQ(u2.envelope->GetAt(0).y, 251);
    EXPECT_EQ(find(L"U1+").full->GetCount(), 0); // no sequence in this one
    EXPECT_EQ(find(L"U1+").endTime, 0);

    // An empty data set leaves every store empty.
    auto empty = lvrt::BuildLoadCurves(1, kFirst, 3);
    lvrt::FillCurves(empty, lvrt::CLVRTDataSet());
    for (const WaveShowItem& c : empty) {
        EXPECT_EQ(c.full->GetCount(), 0);
        if (c.envelope) {
            EXPECT_EQ(c.envelope->GetCount(), 0);
        }
    }
}

int Rows(const compat::ui::ReportRecord* r)
{
    int n = dynamic_cast<const compat::ui::COneRow*>(r) ? 1 : 0;
    for (int c = 0; c < r->childCount(); ++c)
        n += Rows(r->GetChildRecord(c));
    return n;
}

QStringList TopCaptions(const lvrt::CWaveShowControlView& list)
{
    QStringList captions;
    for (int k = 0; k < list.GetRecordCount(); ++k)
        captions << list.GetRecord(k)->GetItem(1)->GetCaption();
    return captions;
}

TEST(CurveLists, ListTrees)
{
    lvrt::CWaveShowControlView list;
    const auto noLoad = lvrt::BuildNoLoadCurves(1, kFirst);
    lvrt::FillNoLoadCurveList(list, noLoad, 1);
    EXPECT_EQ(list.CurveCount(), 9);
    EXPECT_EQ(TopCaptions(list), (QStringList{"三相电压", "电压有效值"}));
    EXPECT_EQ(list.GetRecord(1)->childCount(), 2);
    EXPECT_EQ(list.CurveColour(4), noLoad[4].colour);

    const auto load = lvrt::BuildLoadCurves(1, kFirst, 3);
    lvrt::FillLoadCurveList(list, load, 1);
    EXPECT_EQ(list.CurveCount(), 72); // the kind-42 curve has no row
    EXPECT_EQ(TopCaptions(list),
              (QStringList{"正序分量", "三相电压", "电压有效值", "三相电流", "电流有效值", "功率"}));
    int rows = 0;
    for (int k = 0; k < list.GetRecordCount(); ++k)
        rows += Rows(list.GetRecord(k));
    EXPECT_EQ(rows, 72);
    EXPECT_EQ(list.GetRecord(0)->childCount(), 8);
    EXPECT_EQ(list.GetRecord(2)->childCount(), 3); // full, half cycle and DC voltage
    const auto* power = list.GetRecord(5);
    ASSERT_EQ(power->childCount(), 11);
    EXPECT_EQ(power->GetChildRecord(10)->GetItem(1)->GetCaption(), QStringLiteral("其它"));
    EXPECT_EQ(power->GetChildRecord(0)->childCount(), 4); // P1..P3, then ∑P
}

} // namespace
