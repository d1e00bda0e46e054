// The QW750 trend item list over a recording fake of the trend model: the rows the list builds for each data
// kind, the cells it reads from the model, and every edit (group check, row check, colour, combos) reaching
// the model as the call it should be. Writes the build folder's screenshots/qw750-trend-list.png.
#include "views/Tabulon_Qw75/Qw75TrendList.h"

#include "base/ProgramFolder.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordColorItem.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordPropertyGroup.h"
#include "views/Tabulon_Qw75/Qw75Trend.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tabulon75;
using compat::ui::CPropertyItemCombo;
using compat::ui::kGroupCheckKind;

namespace {

// Writes down every call of the list; properties answer from a table the test fills.
class RecordingTrendModel final : public IQw75TrendModel {
public:
    uint32_t GetTrendProperty(int property, int trend) const override
    {
        const auto it = properties.find({property, trend});
        return it == properties.end() ? 0 : it->second;
    }
    void ApplyTrendListEdit(int source, int kind, int trend, int value) override
    {
        calls.push_back("edit " + std::to_string(source) + " " + std::to_string(kind) + " " +
                        std::to_string(trend) + " " + std::to_string(value));
    }
    void FillTrendElementCombo(int trend, CPropertyItemCombo* element,
                               const CPropertyItemCombo* item) override
    {
        calls.push_back("elements " + std::to_string(trend) + " " + std::to_string(item->GetSelectedValue()));
        element->ClearComboItems();
        element->AddComboItem(QStringLiteral("单元1"), 0);
        element->AddComboItem(QStringLiteral("电机1"), 7);
        element->SetSelectedValue(trend % 2 == 0 ? 0 : 7);
    }
    void RefreshTrendListCell(int trend, int cell, CPropertyItemCombo* combo) override
    {
        calls.push_back("cell " + std::to_string(trend) + " " + std::to_string(cell));
        combo->ClearComboItems();
        combo->AddComboItem(QStringLiteral("3"), 3);
        combo->SetSelectedValue(3);
    }
    int ScreenCount() const override { return screens; }

    std::map<std::pair<int, int>, uint32_t> properties;
    std::vector<std::string> calls;
    int screens = 2;
};

// Trends 0, 3 and 4 shown, trend t of colour 0x010101 * t, item t + 1, screen t % 2 (trend 9 on screen 5,
// which two screens do not have).
RecordingTrendModel Model()
{
    RecordingTrendModel model;
    for (int t = 0; t < 16; ++t) {
        model.properties[{tabulon::kTrendShown, t}] = (t == 0 || t == 3 || t == 4) ? 1 : 0;
        model.properties[{tabulon::kTrendColour, t}] = 0x010101u * static_cast<uint32_t>(t);
        model.properties[{tabulon::kTrendItem, t}] = static_cast<uint32_t>(t + 1);
        model.properties[{tabulon::kTrendScreen, t}] = static_cast<uint32_t>(t % 2);
    }
    model.properties[{tabulon::kTrendScreen, 9}] = 5;
    return model;
}

QString Name(const CPropertyItemCombo* combo, size_t at)
{
    return combo->GetEntries().at(at).text;
}

} // namespace

TEST(Qw75TrendList, EachDataKindOffersItsItemsAndHidesOrdersWhereItHasNone)
{
    struct Case {
        int kind;
        size_t items;
        const char* first;
        const char* last;
        bool orders;
    };
    const Case cases[] = {
        {1, 133, "Urms", "F20", true}, {2, 25, nullptr, nullptr, true}, {3, 19, "UPp", "Pm", false},
        {5, 7, "Un", "PLT", false},    {4, 0, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        RecordingTrendModel model = Model();
        CQw75TrendCfgList list(nullptr);
        list.SetTrendModel(&model);
        list.LoadTrendItems(c.kind);
        ASSERT_EQ(list.Group()->childCount(), 16) << c.kind;
        const CPropertyItemCombo* item = list.GetRow(15).item;
        ASSERT_EQ(item->GetEntries().size(), c.items) << c.kind;
        if (c.first) {
            EXPECT_EQ(Name(item, 0), QString::fromUtf8(c.first)) << c.kind;
            EXPECT_EQ(Name(item, c.items - 1), QString::fromUtf8(c.last)) << c.kind;
            EXPECT_EQ(item->GetEntries().back().value, static_cast<int>(c.items) - 1) << c.kind;
        }
        EXPECT_EQ(list.isColumnHidden(5), !c.orders) << c.kind;
    }
    // A few normal items by their place in the QW750 table.
    const std::vector<std::wstring> normal = Qw75TrendItemNames(1);
    EXPECT_EQ(normal.at(45), L"WP()");
    EXPECT_EQ(normal.at(73), L"ηMPPTS");
    EXPECT_EQ(normal.at(101), L"Speed");
    EXPECT_EQ(normal.at(112), L"Loss");
    EXPECT_EQ(normal.at(113), L"F1");
    EXPECT_EQ(Qw75TrendItemNames(3).at(16), L"Speed");
}

TEST(Qw75TrendList, RowsComeFromTheModelAndEveryEditReachesIt)
{
    RecordingTrendModel model = Model();
    CQw75TrendCfgList list(nullptr);
    EXPECT_EQ(list.objectName(), QStringLiteral("4034"));
    EXPECT_EQ(list.headerItem()->text(5), QStringLiteral("次数"));
    list.SetTrendModel(&model);
    list.LoadTrendItems(1);

    for (int t = 0; t < 16; ++t) {
        const CQw75TrendCfgList::Row& row = list.GetRow(t);
        EXPECT_EQ(row.shown->IsChecked(), t == 0 || t == 3 || t == 4) << t;
        EXPECT_EQ(row.colour->GetColor(), 0x010101u * static_cast<uint32_t>(t)) << t;
        EXPECT_EQ(row.item->GetSelectedValue(), t + 1) << t;
        EXPECT_EQ(row.element->GetSelectedValue(), t % 2 == 0 ? 0 : 7) << t;
        EXPECT_EQ(row.order->GetSelectedValue(), 3) << t;
        EXPECT_EQ(row.screen->GetEntries().size(), 2u) << t;
    }
    EXPECT_EQ(list.GetRow(8).screen->GetSelectedValue(), 0);
    EXPECT_EQ(list.GetRow(9).screen->GetSelectedValue(), 1); // 9 mod 2, told to the model
    EXPECT_TRUE(list.Group()->GetCheck()->IsChecked());
    // Each trend's element and order cells are filled by the model for the item it holds; the one trend on
    // a screen that is gone is moved, through the model.
    std::vector<std::string> load;
    for (int t = 0; t < 16; ++t) {
        load.push_back("elements " + std::to_string(t) + " " + std::to_string(t + 1));
        load.push_back("cell " + std::to_string(t) + " 5");
    }
    load.push_back("edit 2 6 9 1");
    EXPECT_EQ(model.calls, load);

    // The group check, clicked: the model hears of it once, and every row takes its state.
    list.resize(520, 420);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QRect group = list.GetCellRect(list.Group(), 0);
    const QRect glyph = list.Group()->GetCheck()->GlyphRect(group);
    model.calls.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, glyph.center());
    EXPECT_EQ(model.calls, std::vector<std::string>{"edit 0 -999 0 0"});
    for (int t = 0; t < 16; ++t)
        EXPECT_FALSE(list.GetRow(t).shown->IsChecked()) << t;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, glyph.center());
    for (int t = 0; t < 16; ++t)
        EXPECT_TRUE(list.GetRow(t).shown->IsChecked()) << t;

    // Edits of one row, each told with its source, the cell's code, the trend and the value; an item
    // change lets the model refill that trend's element and order cells.
    model.calls.clear();
    list.OnCheckChanged({0, 0, 6});
    list.OnColorChanged({static_cast<int>(0x7F123456), 1, 2});
    list.GetRow(2).item->SetSelectedValue(14);
    list.OnComboChanged({14, 3, 2});
    list.OnComboChanged({7, 4, 11});
    list.OnComboChanged({250, 5, 12});
    list.OnComboChanged({1, 6, 13});
    list.OnComboChanged({1, 6, 16}); // no such trend
    const std::vector<std::string> edits{"edit 0 0 6 0",    "edit 1 1 2 1193046", "edit 2 3 2 14",
                                         "elements 2 14",   "cell 2 5",           "edit 2 4 11 7",
                                         "edit 2 5 12 250", "edit 2 6 13 1"};
    EXPECT_EQ(model.calls, edits);

    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(list.grab().save(QString::fromStdString((shots / "qw750-trend-list.png").string())));
}
