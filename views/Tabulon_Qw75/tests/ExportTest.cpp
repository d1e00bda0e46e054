// The QW750 trend report's choices offscreen: the export record's counts, resets and the recording's
// counts bounded to a row's slots, and the selection panes per report kind on device information of the
// test's own (present elements, Σ groups and motor cards as a recording's index gives them).
#include "views/Tabulon_Qw75/Qw75ExportItems.h"
#include "views/Tabulon_Qw75/Qw75ExportPanes.h"

#include "app/device/CQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportRows.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

using namespace tabulon75;
namespace layout = device::layout;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TabulonQw75ExportTests"));

// Device information of `elements` present elements, the first `groups` pairs of them wired into a Σ
// group each (1P3W; the information declares half the elements as its group count, as the instrument's
// does), and the motor count.
struct Info {
    Info(uint32_t elements, uint32_t groups, uint32_t motors, uint32_t channelCount = 0)
    {
        info.InitDeviceInfoDefaults(elements, 0, motors);
        for (uint32_t e = 0; e < elements; ++e) {
            auto element = info.MutableSection(layout::kElement, static_cast<int>(e));
            records::set(element, layout::element::kCardKind, 1);
            records::set(element, layout::element::kWiring, e % 2 == 0 && e / 2 < groups ? 1 : 0);
        }
        if (channelCount)
            records::set(info.MutableSection(layout::kGeneral), layout::general::kChannel, channelCount);
    }
    Qw75ExportLayout Layout() const { return ExportLayoutOf(&info); }
    CQwInfo info;
};

} // namespace

// A new record counts no columns and exports harmonic and sub-group rows 0 and 1; a normal row with
// elements 1, 2 and ΣA counts 3 columns on two channels and 2 on one; a reset keeps the choices; counts
// the recording names past a row's slots are bounded to 7 elements, 3 groups and 7 motors.
TEST(Qw75ExportItems, CountsResetsAndBoundedLayouts)
{
    Qw75ExportItemConfig config;
    const Info two(2, 1, 1);
    for (int s :
         {kSectionNormal, kSectionMotor, kSectionIec, kSectionCycle, kSectionCycleMotor, kSectionFlicker})
        for (int r = 0; r < Qw75ExportItemConfig::RowCount(s); ++r)
            EXPECT_EQ(config.SelectedColumns(s, r, two.Layout()), 0);
    EXPECT_TRUE(config.harmonicRows[0].exported && config.harmonicRows[1].exported &&
                !config.harmonicRows[2].exported);
    EXPECT_TRUE(config.subGroupRows[0].exported && config.subGroupRows[1].exported);
    EXPECT_EQ(config.subGroupRows[8].item, 0);
    EXPECT_EQ(config.subGroupRows[9].item, 1);
    EXPECT_EQ(config.CountExported(1), 2);
    EXPECT_EQ(config.CountExported(4), 0);

    config.normalRows[3].elements[0] = config.normalRows[3].elements[1] = config.normalRows[3].elements[7] =
        true;
    config.normalRows[3].exported = true;
    EXPECT_EQ(config.SelectedColumns(kSectionNormal, 3, two.Layout()), 3);
    EXPECT_EQ(config.SelectedColumns(kSectionNormal, 3, Info(1, 1, 1).Layout()), 2);
    EXPECT_EQ(config.SelectedColumns(kSectionNormal, 95, two.Layout()), 0);
    config.normalRows[3].extremes[0].Take(5, L"5V", {});
    config.normalRows[3].seriesCount = 3;
    config.Reset(1);
    EXPECT_EQ(config.normalRows[3].extremes[0].maxText, L"------");
    EXPECT_EQ(config.normalRows[3].seriesCount, 0);
    EXPECT_TRUE(config.normalRows[3].exported && config.normalRows[3].elements[7]);

    // A recording naming nine channels, five groups and twelve motors: a row has slots for 7, 3 and 7.
    const Info wide(7, 5, 12, 9);
    const Qw75ExportLayout bounded = wide.Layout();
    EXPECT_EQ(bounded.channels, 7);
    EXPECT_EQ(bounded.groups, 3);
    EXPECT_EQ(bounded.motors, 7);
    config.motorRows[0].elements.fill(true);
    EXPECT_EQ(config.SelectedColumns(kSectionMotor, 0, bounded), 7);
}

// Two motor cards: the motor pane shows seven motor columns, motors 3 to 7 disabled and cleared in every
// row; the first motor column's header sets motor 1 of every row and each row's export follows it (and
// clears both again).
TEST(Qw75ExportPanes, TwoMotorCardsDisableMotorsThreeToSevenAndTheHeaderKeepsExportsRight)
{
    for (int kind : {1, 3}) {
        SCOPED_TRACE(kind);
        QWidget parent;
        Qw75ExportItemConfig config;
        const int section = kind == 1 ? kSectionMotor : kSectionCycleMotor;
        for (int r = 0; r < Qw75ExportItemConfig::RowCount(section); ++r)
            config.ItemRow(section, r)->elements.fill(true);
        const Info info(4, 2, 2);
        Qw75ExportPane pane(&parent);
        ASSERT_TRUE(pane.CreatePane(Qw75ExportPane::Motor, QRect(460, 175, 540, 145), &config, info.Layout(),
                                    kind, 5));
        CItemCfgReport& list = *pane.Items();
        ASSERT_EQ(list.columnCount(), 9);
        EXPECT_EQ(list.headerItem()->text(8), QStringLiteral("电机7"));
        for (int r = 0; r < Qw75ExportItemConfig::RowCount(section); ++r)
            for (int m = 0; m < 7; ++m) {
                EXPECT_EQ(list.CheckAt(r, 2 + m)->IsCheckEnabled(), m < 2) << r << " " << m;
                EXPECT_EQ(config.ItemRow(section, r)->elements[m], m < 2) << r << " " << m;
            }
        // Clear everything, then the 电机1 header: motor 1 of every row, and with it every row's export.
        list.HeaderClicked(0);
        list.HeaderClicked(0);
        EXPECT_EQ(config.CountExported(kind) - (kind == 1 ? 2 : 0), 0);
        list.HeaderClicked(2);
        for (int r = 0; r < Qw75ExportItemConfig::RowCount(section); ++r) {
            EXPECT_TRUE(config.ItemRow(section, r)->elements[0]);
            EXPECT_TRUE(config.ItemRow(section, r)->exported) << r;
            EXPECT_TRUE(list.CheckAt(r, 0)->IsChecked());
        }
        list.HeaderClicked(2);
        for (int r = 0; r < Qw75ExportItemConfig::RowCount(section); ++r)
            EXPECT_FALSE(config.ItemRow(section, r)->exported || config.ItemRow(section, r)->elements[0])
                << r;
    }
}

// The panes of each kind: normal (harmonic, general, motor), IEC (harmonic, general), cycle (general,
// motor), flicker (general), FFT none; the harmonic pane's order combos 0 to 500 for kinds 1 and 2 and
// the 23 harmonic items of kind 1; a cycle item of element type 0 has no Σ checks to choose, a type 1 one
// has.
TEST(Qw75ExportPanes, EveryKindGetsItsPanesAndItsChoices)
{
    using P = Qw75ExportPane;
    const auto whichOf = [](int kind) {
        std::vector<int> out;
        for (const Qw75PanePlace& p : Qw75PanesOfKind(kind))
            out.push_back(p.which);
        return out;
    };
    EXPECT_EQ(whichOf(1), (std::vector<int>{P::Harmonic, P::General, P::Motor}));
    EXPECT_EQ(whichOf(2), (std::vector<int>{P::Harmonic, P::General}));
    EXPECT_EQ(whichOf(3), (std::vector<int>{P::General, P::Motor}));
    EXPECT_EQ(whichOf(5), (std::vector<int>{P::General}));
    EXPECT_TRUE(whichOf(4).empty());
    const Info info(4, 2, 1);
    Qw75ExportItemConfig config;
    QWidget parent;
    P fft(&parent);
    EXPECT_FALSE(fft.CreatePane(P::General, QRect(460, 0, 540, 270), &config, info.Layout(), 4, 7));

    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        P harmonic(&parent);
        ASSERT_TRUE(
            harmonic.CreatePane(P::Harmonic, QRect(460, 320, 540, 235), &config, info.Layout(), kind, 0));
        compat::ui::CHarmCfgRecord* row = harmonic.Harmonics()->Row(0);
        for (compat::ui::CReportItemCombox* order : row->GetOrderCombos())
            EXPECT_EQ(order->GetItemCount(), 501);
        EXPECT_EQ(row->GetItemCombo()->GetItemCount(), kind == 1 ? 23 : 8);
        EXPECT_EQ(row->GetUnitCombo()->GetItemCount(), 4);
        harmonic.Harmonics()->OnComboChanged({500, 8, 0});
        EXPECT_EQ(config.HarmRow(kind == 1 ? kSectionHarmonic : kSectionSubGroup, 0)->orders[5], 500);
    }

    // Cycle items: FreqU (10, type 0) without Σ checks, Urms (4, type 1) with them; ΣA and ΣB columns.
    for (tabulon::ItemCfgRow& row : config.cycleRows)
        row.elements.fill(true);
    P cycle(&parent);
    ASSERT_TRUE(cycle.CreatePane(P::General, QRect(460, 0, 540, 270), &config, info.Layout(), 3, 12));
    CItemCfgReport& list = *cycle.Items();
    ASSERT_EQ(list.columnCount(), 2 + 4 + 2);
    EXPECT_EQ(list.headerItem()->text(6), QStringLiteral("ΣA"));
    EXPECT_FALSE(list.CheckAt(10, 6)->IsCheckEnabled());
    EXPECT_FALSE(config.cycleRows[10].elements[7]);
    EXPECT_TRUE(list.CheckAt(4, 6)->IsCheckEnabled());
    EXPECT_TRUE(config.cycleRows[4].elements[7] && config.cycleRows[4].elements[8]);
    // The third group the record never names is cleared.
    EXPECT_FALSE(config.cycleRows[4].elements[9]);
    // Flicker items: elements only.
    P flicker(&parent);
    ASSERT_TRUE(flicker.CreatePane(P::General, QRect(460, 0, 540, 270), &config, info.Layout(), 5, 7));
    EXPECT_EQ(flicker.Items()->columnCount(), 2 + 4);
    EXPECT_EQ(flicker.Items()->GetRecordCount(), 7);
}

// The Σ columns of the normal and cycle panes are the groups the elements' wiring forms, not the count the
// information declares (half the elements): six elements wired into two groups offer ΣA and ΣB, no ΣC, and
// a ΣC chosen for an earlier recording counts no column of this one.
TEST(Qw75ExportPanes, TheSigmaColumnsAreTheGroupsTheWiringForms)
{
    const auto threePhase = [](Info& i) {
        for (int e = 0; e < 6; ++e)
            records::set(i.info.MutableSection(layout::kElement, e), layout::element::kWiring,
                         e % 3 == 0 ? 3 : 0);
    };
    struct Case {
        const char* what;
        uint32_t pairs;
        bool threePhaseFourWire;
        QStringList sigma;
    } const cases[] = {
        {"two pairs of six", 2, false, {"ΣA", "ΣB"}},
        {"three pairs of six", 3, false, {"ΣA", "ΣB", "ΣC"}},
        {"unwired", 0, false, {}},
        {"two 3P4W groups of six", 0, true, {"ΣA", "ΣB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Info info(6, c.pairs, 1);
        if (c.threePhaseFourWire)
            threePhase(info);
        EXPECT_EQ(records::get(info.info.GetGeneralInfo(), layout::general::kWiringGroups), 3u);
        EXPECT_EQ(info.Layout().groups, c.sigma.size());
        for (const int kind : {1, 3}) {
            QWidget parent;
            Qw75ExportItemConfig config;
            Qw75ExportPane pane(&parent);
            ASSERT_TRUE(pane.CreatePane(Qw75ExportPane::General, QRect(460, 0, 540, 175), &config,
                                        info.Layout(), kind, 7));
            QStringList sigma;
            for (int col = 0; col < pane.Items()->columnCount(); ++col)
                if (pane.Items()->headerItem()->text(col).startsWith(QStringLiteral("Σ")))
                    sigma << pane.Items()->headerItem()->text(col);
            EXPECT_EQ(sigma, c.sigma) << kind;
        }
        Qw75ExportItemConfig config;
        config.normalRows[0].elements[0] = config.normalRows[0].elements[9] = true; // element 1 and ΣC
        EXPECT_EQ(config.SelectedColumns(kSectionNormal, 0, info.Layout()), c.sigma.size() == 3 ? 2 : 1);
    }
}
