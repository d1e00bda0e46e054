// The power meters' model descriptions, range steps and texts, the range configuration dialog over the
// panel's range tables, and the recorder window's value texts, without an instrument.
#include "devprop/RangeMenus.h"
#include "devprop/powermeter/CConfigeration.h"
#include "devprop/powermeter/CQW4XWnd.h"
#include "devprop/powermeter/Qw4XModels.h"
#include "devprop/powermeter/RangeSteps.h"
#include "devprop/recorder/CproperWnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>

#include <gtest/gtest.h>

using namespace devprop;

TEST(PowerMeterModels, ModelNamesPickTheirDescriptions)
{
    const struct {
        const wchar_t* model;
        const char* description;
    } cases[] = {{L"QW41", "Qw41"},  {L"QW41H", "Qw41"}, {L"QW45", "Qw45"},   {L"QW46", "Qw46"},
                 {L"QW46H", "Qw46"}, {L"QW43", "Qw46"},  {L"QW760", nullptr}, {L"MXR900", nullptr}};
    for (const auto& c : cases) {
        const Qw4XModel* model = CreateModelDescription(c.model);
        if (!c.description) {
            EXPECT_EQ(model, nullptr);
            continue;
        }
        ASSERT_NE(model, nullptr) << QString::fromWCharArray(c.model).toStdString();
        EXPECT_STREQ(model->name, c.description);
    }
}

TEST(PowerMeterModels, CodesAndPositions)
{
    const Qw4XModel& q41 = *CreateModelDescription(L"QW41");
    const Qw4XModel& q45 = *CreateModelDescription(L"QW45");
    const Qw4XModel& q46 = *CreateModelDescription(L"QW46");
    // The QW45 has no crest factor of U2; outside its list a position gives the first function.
    EXPECT_EQ(MathCodeToIndex(q45, 1), -1);
    EXPECT_EQ(MathIndexToCode(q45, 20), 0);
    EXPECT_EQ(MathIndexToCode(q45, 12), 15);
    EXPECT_EQ(MathIndexToCode(q41, 20), -1);
    EXPECT_EQ(MathIndexToCode(q46, 20), 20);
    EXPECT_EQ(MathCodeToIndex(q41, 13), 8);
    // The PLL lists show the voltages first: I2 is the QW46's position 4, U3 the QW45's position 1.
    EXPECT_EQ(PllCodeToIndex(q46, 3), 4);
    EXPECT_EQ(PllIndexToCode(q46, 4), 3);
    EXPECT_EQ(PllIndexToCode(q45, 1), 4);
    EXPECT_EQ(PllCodeToIndex(q45, 5), 3);
    EXPECT_EQ(PllCodeToIndex(q41, 2), -1);
    // The QW41 meters choose a line-filter frequency, the others switch the filter.
    EXPECT_EQ(LineFilterValueToIndex(q41, 5000), 2);
    EXPECT_EQ(LineFilterValueToIndex(q41, 1), -1);
    EXPECT_EQ(LineFilterIndexToCode(q41, 4), -1);
    EXPECT_EQ(LineFilterValueToIndex(q46, 500), 1);
    EXPECT_EQ(LineFilterIndexToCode(q45, 1), 1);
    QComboBox list;
    FillMathList(q45, &list);
    EXPECT_EQ(list.count(), 14);
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.itemText(13), QStringLiteral("积分平均有效功率(η(CH1~CH3))"));
    EXPECT_EQ(ScalingText(100.0), QStringLiteral("100"));
    EXPECT_EQ(ScalingText(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(ScalingText(1234567.0), QStringLiteral("1.23457e+06"));
}

TEST(PowerMeterRanges, StepsOverTheRangesInUse)
{
    std::vector<RangeEntry> volts = {{1000, false}, {600, false}, {300, true}, {150, false},
                                     {60, false},   {30, false},  {15, true}};
    EXPECT_EQ(StepRange(volts, 15, RangeStep::Up), 2u);  // 15 V up: 300 V, the next in use
    EXPECT_EQ(StepRange(volts, 300, RangeStep::Up), 2u); // nothing larger in use: stays
    EXPECT_EQ(StepRange(volts, 300, RangeStep::Down), 6u);
    EXPECT_EQ(StepRange(volts, 15, RangeStep::Down), 6u); // the last position stays
    EXPECT_EQ(StepRange(volts, 42, RangeStep::Up), 0u);   // not in the table: the largest, in use or not
    EXPECT_EQ(StepRange(volts, 42, RangeStep::Down), 0u);
    EXPECT_EQ(StepRange(volts, 0, RangeStep::Up), 2u); // unknown: the largest in use
    EXPECT_EQ(StepRange(volts, 0, RangeStep::Down), 6u);
    EXPECT_EQ(StepRange(volts, 600, RangeStep::Largest), 2u);
    for (RangeEntry& e : volts)
        e.inUse = false;
    EXPECT_FALSE(StepRange(volts, 300, RangeStep::Largest));
    EXPECT_FALSE(StepRange(volts, 300, RangeStep::Smallest));
}

TEST(PowerMeterRanges, TextsSentAndShown)
{
    EXPECT_EQ(VoltageRangeArgument(7.5), 8);
    EXPECT_EQ(VoltageRangeArgument(300), 300);
    EXPECT_EQ(VoltageRangeText(7.5), "7.5 ");
    EXPECT_EQ(VoltageRangeText(300), "300 ");
    const struct {
        double value;
        bool external;
        const char* sent;
    } sent[] = {{25, false, "25A"},        {2.5, false, "2.500000A"},
                {0.5, false, "500MA"},     {0.0025, false, "2.500000MA"},
                {0.005, false, "5MA"},     {0.4, true, "400mV"},
                {1.25, true, "1.250000V"}, {10, true, "10V"},
                {0.025, true, "25mV"}};
    for (const auto& c : sent)
        EXPECT_EQ(CurrentRangeArgument(c.value, c.external), c.sent) << c.value;
    bool milli = false;
    EXPECT_EQ(CurrentRangeText(0.4, &milli), "400 ");
    EXPECT_TRUE(milli);
    EXPECT_EQ(CurrentRangeText(0.0025, &milli), "2.5 ");
    EXPECT_EQ(CurrentRangeText(1.25, &milli), "1.25 ");
    EXPECT_FALSE(milli);
    EXPECT_EQ(CurrentRangeText(2.5, &milli), "2.5 ");
    EXPECT_EQ(CurrentRangeText(25, &milli), "25 ");
}

TEST(RangeConfiguration, BoxesFollowTheTablesAndWriteThemBack)
{
    RangeMenus menus;
    int oks = 0;
    CConfigeration dialog(menus, [&] { ++oks; });
    auto& volts3 = menus.Table(RangeTable::Voltage3);
    volts3[1].inUse = false; // 600 V
    dialog.UpdateRangeLabels(3);
    // The boxes run from the smallest range: 600 V is the sixth voltage box.
    EXPECT_EQ(dialog.Box(1, 5)->text(), QStringLiteral("600V"));
    EXPECT_FALSE(dialog.Box(1, 5)->isChecked());
    EXPECT_TRUE(dialog.Box(1, 6)->isChecked());
    EXPECT_EQ(dialog.Box(2, 0)->text(), QStringLiteral("5mA"));
    // Crest factor 6 relabels every box from its own tables.
    dialog.UpdateRangeLabels(6);
    EXPECT_EQ(dialog.Box(1, 0)->text(), QStringLiteral("7.5V"));
    EXPECT_EQ(dialog.Box(3, 9)->text(), QStringLiteral("5V"));
    EXPECT_TRUE(dialog.Box(1, 5)->isChecked());
    // A crest factor other than 3 or 6 keeps the labels; OK then stores nothing but still tells the window.
    dialog.UpdateRangeLabels(4);
    EXPECT_EQ(dialog.Box(1, 0)->text(), QStringLiteral("7.5V"));
    dialog.Box(1, 0)->setChecked(false);
    dialog.OnOkClicked();
    EXPECT_EQ(oks, 1);
    EXPECT_TRUE(menus.Table(RangeTable::Voltage6).back().inUse);
    // Unticking "使用量程配置" clears every box: OK marks every range of the crest factor as unused.
    dialog.UpdateRangeLabels(3);
    dialog.findChild<QCheckBox*>(QStringLiteral("7013"))->setChecked(false);
    dialog.OnUseRangeConfig();
    dialog.OnOkClicked();
    for (const RangeEntry& e : volts3)
        EXPECT_FALSE(e.inUse);
    EXPECT_TRUE(menus.Table(RangeTable::Voltage6).front().inUse);
    // "全部默认设置" ticks every box without a controller, the flags stay until OK.
    dialog.OnAllDefaults();
    EXPECT_TRUE(dialog.Box(1, 3)->isChecked());
    EXPECT_FALSE(volts3[3].inUse);
}

TEST(RecorderTexts, ValuesAndTriggerLimits)
{
    EXPECT_EQ(CproperWnd::VoltageText(0.5), QStringLiteral("500.000000 mV"));
    EXPECT_EQ(CproperWnd::VoltageText(2), QStringLiteral("2.000000 V"));
    EXPECT_EQ(CproperWnd::CurrentText(0.25), QStringLiteral("250.000000 mA"));
    // The trigger limits are read as shown, unit and all: the millivolts are not taken as volts.
    const struct {
        const char* text;
        std::optional<double> volts;
    } limits[] = {{"500.000000 mV", 0.5}, {"500mV", 0.5},        {"2.000000 V", 2.0},    {"-1.5", -1.5},
                  {"3 v", 3.0},           {"abc", std::nullopt}, {"5 kV", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : limits) {
        const auto volts = CproperWnd::VoltsOf(QString::fromUtf8(c.text));
        ASSERT_EQ(volts.has_value(), c.volts.has_value()) << c.text;
        if (volts) {
            EXPECT_DOUBLE_EQ(*volts, *c.volts) << c.text;
        }
    }
    for (const char* good : {"-12", "3.25", "0"})
        EXPECT_TRUE(CproperWnd::IsTableNumber(QString::fromLatin1(good))) << good;
    for (const char* bad : {"1.5e3", "", "1.", "a"})
        EXPECT_FALSE(CproperWnd::IsTableNumber(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(CproperWnd::RenamedRecorder(L"Rec-IP5", 0, "192.168.1.7", 0, 0, 0), L"Rec-IP7");
    EXPECT_EQ(CproperWnd::RenamedRecorder(L"Rec", 1, "", 0, 0, 0), L"Rec-GPIB0");
    EXPECT_EQ(CproperWnd::RenamedRecorder(L"A-B-COM1", 2, "", 0, 3, 0), L"A-B-COM3");
}

TEST(PowerMeterWindow, AConnectionChangeRenamesTheMeter)
{
    // The name's part before its last '-' stays; the suffix names the new connection.
    const struct {
        const wchar_t* name;
        int comtype;
        const wchar_t* renamed;
    } cases[] = {{L"Meter-COM:1", 2, L"Meter-COM:3"},
                 {L"Meter", 2, L"Meter-COM:3"},
                 {L"QW46-IP:127.0.0.3", 0, L"QW46-IP:10.0.0.7"},
                 {L"A-B-USB:1", 1, L"A-B-GPIB:0_5"},
                 {L"Meter-IP:1.2.3.4", 3, L"Meter-USB:2"},
                 {L"Meter-X", 9, L"Meter-"}};
    for (const auto& c : cases)
        EXPECT_EQ(CQW4XWnd::RenamedDevice(c.name, c.comtype, "10.0.0.7", 0, 5, 3, 2), c.renamed)
            << QString::fromWCharArray(c.name).toStdString();
}

TEST(PowerMeterWindow, SectionsKeepTheirRunningHeights)
{
    QWidget panel;
    RangeMenus menus;
    CQW4XWnd window(&panel, menus);
    // Without a meter the window is in the disconnected state: only connecting is offered, and the
    // sub-sections 42 to 45, 53 and 54 are closed.
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("rms"))->isEnabled());
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("disconnect_dev"))->isEnabled());
    EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("connect_dev"))->isEnabled());
    for (const char* name : {"node42", "node43", "node44", "node45", "node53", "node54"})
        EXPECT_TRUE(window.IsCollapsed(QString::fromLatin1(name))) << name;
    for (const char* name : {"node41", "node55", "node4", "node5"})
        EXPECT_FALSE(window.IsCollapsed(QString::fromLatin1(name))) << name;
    EXPECT_EQ(window.SectionHeight(QStringLiteral("node4")), 700 - 66 - 50 - 300 - 76);
    EXPECT_EQ(window.SectionHeight(QStringLiteral("node5")), 218 - 45 - 61);
    // Opening 44 adds its 300 to section 4, closing it takes them off again; a closed section 4 is 20 high
    // and opens at its running height.
    window.OnClick(QStringLiteral("node44"));
    EXPECT_EQ(window.SectionHeight(QStringLiteral("node4")), 508);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("node4outter"))->maximumHeight(), 508);
    window.OnClick(QStringLiteral("node4"));
    EXPECT_TRUE(window.IsCollapsed(QStringLiteral("node4")));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("node4outter"))->maximumHeight(), 20);
    window.OnClick(QStringLiteral("node44"));
    EXPECT_EQ(window.SectionHeight(QStringLiteral("node4")), 208);
    window.OnClick(QStringLiteral("node4"));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("node4outter"))->maximumHeight(), 208);
}
