// The over-frequency test's status dialog, result table and chart offscreen: PEMax from and into its
// settings file (read back as text, not through the code under test), the step boxes' rules on a standing
// tick, the channel list filled once, and the table and chart fed from prompt records.

#include "base/ProgramFolder.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/gridwarden/core/tests/FakeTick.h"
#include "views/gridwarden/overfrequency/OverFreReportView.h"
#include "views/gridwarden/overfrequency/OverFreStatusDlg.h"
#include "views/gridwarden/overfrequency/OverFreWave.h"
#include "views/gridwarden/panes/ReportCells.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using compat::winmsg::HeadlessUser;
using gridwarden::testing::FakeTick;

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("GridwardenOverFreDialogTests"));

std::string IniPath()
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "OverFrequency.ini");
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <class W> W* Control(QWidget& dlg, int id)
{
    W* w = dlg.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

void Status(OverFreStatusDlg& dlg, int state, int channels = 0, int groups = 0)
{
    const TestStatusInfo info{state, channels, groups};
    dlg.UpdateTestStatus(&info);
}

class OverFreDialog : public testing::Test {
protected:
    void SetUp() override
    {
        fs::remove(IniPath());
        user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDOK; });
    }
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> out;
        for (const auto& q : user.Questions())
            out.push_back(q.text);
        return out;
    }
    HeadlessUser user;
};

TEST_F(OverFreDialog, MaxPowerComesFromTheFileOrIs3Point5)
{
    {
        OverFreStatusDlg dlg;
        EXPECT_DOUBLE_EQ(dlg.settings().maxPower, 3.5);
        EXPECT_EQ(Control<QLineEdit>(dlg, 1008)->text(), "3.5");
        EXPECT_TRUE(fs::is_directory(Utility::GetConfigFolder()));
    }
    std::ofstream(IniPath()) << "[Config]\nMaxPower=10000\n";
    OverFreStatusDlg dlg;
    EXPECT_DOUBLE_EQ(dlg.settings().maxPower, 10000);
    EXPECT_EQ(dlg.settings().index, 0);
    EXPECT_EQ(dlg.settings().useGroup, 0);
}

TEST_F(OverFreDialog, SetStoresPEMaxAsTypedAndRefusesWhatIsNotAbove0)
{
    OverFreStatusDlg dlg;
    struct Case {
        const char* typed;
        bool accepted;
        double maxPower; // after the click
    } cases[] = {{"0", false, 3.5},
                 {"abc", false, 3.5},
                 {"-5", false, 3.5},
                 {"10000.50", true, 10000.5},
                 {"", false, 10000.5}};
    std::size_t questions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Control<QLineEdit>(dlg, 1008)->setText(QString::fromLatin1(c.typed));
        Control<QPushButton>(dlg, 1010)->click();
        EXPECT_DOUBLE_EQ(dlg.settings().maxPower, c.maxPower);
        if (!c.accepted) {
            ASSERT_EQ(user.Questions().size(), ++questions);
            EXPECT_EQ(user.Questions().back().text, L"无效的数据");
        }
    }
    // Written as typed, in the "Config" section.
    const std::string text = FileText(IniPath());
    EXPECT_NE(text.find("[Config]"), std::string::npos) << text;
    EXPECT_NE(text.find("MaxPower=10000.50"), std::string::npos) << text;
}

TEST_F(OverFreDialog, StepBoxesFollowTheRulesOfTheTest)
{
    FakeTick tick(1000);
    OverFreStatusDlg dlg;
    // What a click does: the state it is made in, the tick, the steps the last record had judged (-1: no
    // record before the click), the box, the step afterwards and the message.
    struct Click {
        int state;
        std::uint32_t tick;
        int judged;
        int box;
        int stepAfter;
        const wchar_t* message; // null: none
    } clicks[] = {
        {0, 2000, -1, 1, 0, L"测试未开始，请先启动测试"},
        {1, 10000, -1, 1, 1, nullptr},                  // step 1 has no spacing rule
        {1, 10000 + 59999, 1, 2, 1, L"调整不能过快！"}, // 59.999 s after step 1
        // A minute has passed but no frame has judged step 1 yet: the step would be left without a row.
        {1, 10000 + 60000, 0, 2, 1, L"调整不能过快！"},
        {1, 10000 + 60000, 1, 2, 2, nullptr},
        {2, 200000, 2, 3, 2, L"测试未开始，请先启动测试"}, // paused
        {1, 200000, -1, 3, 3, nullptr}, // continuing keeps the step reached before the pause
        // After a stop the next start begins at step 0, and the rows of the last run count no more.
        {0, 300000, -1, 1, 3, L"测试未开始，请先启动测试"},
        {1, 300000, -1, 1, 1, nullptr},
        {1, 360000, -1, 2, 1, L"调整不能过快！"},
    };
    int state = 0;
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.box);
        const std::size_t before = user.Questions().size();
        if (c.state != state)
            Status(dlg, state = c.state);
        tick.set(c.tick);
        if (c.judged >= 0) {
            OverFrePromptInfo info;
            info.statisticsOn = c.judged > 0;
            info.stepRows.assign(static_cast<std::size_t>(c.judged), OverFreStepRow{800, 800, 0, 1});
            dlg.UpdateOverFrequency(&info);
        }
        QCheckBox* box = Control<QCheckBox>(dlg, 1040 + c.box);
        box->setEnabled(true);
        box->click();
        EXPECT_EQ(dlg.settings().step, c.stepAfter);
        if (c.message) {
            ASSERT_EQ(user.Questions().size(), before + 1);
            EXPECT_EQ(user.Questions().back().text, c.message);
            EXPECT_EQ(user.Questions().back().caption, L"操作提示");
            EXPECT_FALSE(box->isChecked());
        } else {
            EXPECT_EQ(user.Questions().size(), before);
            EXPECT_EQ(dlg.settings().stepTick, c.tick);
            EXPECT_TRUE(box->isChecked());
        }
    }
}

TEST_F(OverFreDialog, BoxesShowTheStepReachedAndAStartBeginsAtStep0)
{
    FakeTick tick(1000);
    OverFreStatusDlg dlg;
    const auto boxes = [&dlg] {
        std::string out; // per box: 'x' ticked, 'e' enabled and unticked, '-' disabled and unticked
        for (int i = 0; i < OverFreStatusDlg::kSteps; ++i) {
            auto* box = Control<QCheckBox>(dlg, 1040 + i);
            out += box->isChecked() ? 'x' : box->isEnabled() ? 'e' : '-';
        }
        return out;
    };
    EXPECT_EQ(boxes(), "xe-----");
    Status(dlg, 1);
    Control<QCheckBox>(dlg, 1041)->click();
    EXPECT_EQ(boxes(), "-xe----");
    EXPECT_FALSE(Control<QComboBox>(dlg, 1021)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dlg, 1010)->isEnabled());
    // A pause does not end the step: its frames are judged again as soon as the test continues.
    Status(dlg, 2);
    Status(dlg, 1);
    EXPECT_EQ(dlg.settings().step, 1);
    EXPECT_EQ(boxes(), "-xe----");
    Status(dlg, 0);
    EXPECT_EQ(boxes(), "xe-----");
    EXPECT_TRUE(Control<QComboBox>(dlg, 1021)->isEnabled());
    Status(dlg, 1);
    EXPECT_EQ(dlg.settings().step, 0);
}

TEST_F(OverFreDialog, TheChannelListFillsOnceFromTheFirstStoppedStatus)
{
    OverFreStatusDlg dlg;
    auto* combo = Control<QComboBox>(dlg, 1021);
    EXPECT_EQ(combo->count(), 7);
    combo->setCurrentIndex(4);
    EXPECT_EQ(dlg.settings().index, 4);
    Status(dlg, 0, 4, 2);
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(3), "通道4");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(dlg.settings().index, 0); // applied as the user's choice
    combo->setCurrentIndex(2);
    EXPECT_EQ(dlg.settings().index, 2);
    Status(dlg, 1);
    Status(dlg, 0, 6, 0);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(dlg.settings().index, 2);
}

TEST_F(OverFreDialog, ShowsTheLastRecordAfterItsQueuedRedraw)
{
    OverFreStatusDlg dlg;
    OverFrePromptInfo info;
    info.text = L"测试进行中...";
    info.measuredPower = 8000;
    info.frequency = 50.2;
    info.targetPower = 6400;
    info.deviation = -1100.25;
    dlg.UpdateOverFrequency(&info);
    EXPECT_EQ(Control<QLineEdit>(dlg, 1023)->text(), "");
    QCoreApplication::processEvents();
    EXPECT_EQ(Control<QLabel>(dlg, 1022)->text(), "测试进行中...");
    EXPECT_EQ(Control<QLineEdit>(dlg, 1023)->text(), "8000.0000");
    EXPECT_EQ(Control<QLineEdit>(dlg, 1024)->text(), "50.2000");
    // Before the first evaluated step the specified power and the deviation are not shown.
    EXPECT_EQ(Control<QLineEdit>(dlg, 1025)->text(), "");
    info.statisticsOn = 1;
    dlg.UpdateOverFrequency(&info);
    QCoreApplication::processEvents();
    EXPECT_EQ(Control<QLineEdit>(dlg, 1025)->text(), "6400.0000");
    EXPECT_EQ(Control<QLineEdit>(dlg, 1019)->text(), "-1100.2500");
}

TEST(OverFreReportView, FillsTheStepsReachedAndClearsAllButTheTitles)
{
    OverFreReportView table;
    ASSERT_EQ(table.GetRecordCount(), 7);
    EXPECT_EQ(table.GetRecord(0)->GetItem(4)->GetCaption(), "偏差是否在10%PEMax范围内");
    EXPECT_EQ(table.GetRecord(6)->GetItem(0)->GetCaption(), "50Hz");
    OverFrePromptInfo info;
    info.stepRows = {{8000, 8000, 0, 1}, {5300, 6400, 1100, 0}};
    table.FillRows(&info);
    const auto caption = [&table](int r, int c) { return table.GetRecord(r)->GetItem(c)->GetCaption(); };
    EXPECT_EQ(caption(1, 1), "8000.0000 W");
    EXPECT_EQ(caption(2, 1), "5300.0000 W");
    EXPECT_EQ(caption(2, 2), "6400.0000 W");
    EXPECT_EQ(caption(2, 3), "1100.0000 W");
    EXPECT_EQ(caption(1, 4), "是");
    EXPECT_EQ(caption(2, 4), "否");
    EXPECT_EQ(caption(3, 1), "");
    // What the export writes: every row, every column.
    const auto rows = ReportCaptions(table);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2].join(','), "50.70Hz,5300.0000 W,6400.0000 W,1100.0000 W,否");
    EXPECT_EQ(rows[6].join(','), "50Hz,,,,");
    ClearReportCells(table);
    for (int r = 1; r < 7; ++r)
        for (int c = 1; c < 5; ++c)
            EXPECT_EQ(caption(r, c), "") << r << "," << c;
    EXPECT_EQ(caption(2, 0), "50.70Hz");
    EXPECT_EQ(caption(0, 3), "有功功率偏差");
}

TEST(OverFreWave, LimitsAndTargetAppearOnceTheFirstStepIsEvaluated)
{
    OverFreWave wave;
    OverFrePromptInfo info;
    info.measuredPower = 8000;
    wave.AddFrame(&info);
    info.frameCount = 1;
    info.statisticsOn = 1;
    info.targetPower = 8000;
    info.upperLimit = 9000;
    info.lowerLimit = 7000;
    wave.AddFrame(&info);
    EXPECT_EQ(wave.sampleCount(OverFreWave::kMeasured), 2);
    EXPECT_EQ(wave.sampleCount(OverFreWave::kUpper), 1);
    EXPECT_EQ(wave.sampleCount(OverFreWave::kTarget), 1);
    EXPECT_EQ(wave.sampleCount(OverFreWave::kLower), 1);
    wave.ShowTrace(OverFreWave::kUpper, false);
    EXPECT_FALSE(wave.traceShown(OverFreWave::kUpper));
    wave.ClearData();
    EXPECT_EQ(wave.sampleCount(OverFreWave::kMeasured), 0);
}

} // namespace
