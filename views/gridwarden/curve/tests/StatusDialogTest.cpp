// The characteristic-curve test's settings and status dialog offscreen: a first opening with a fresh data
// folder and the file it writes (read back by python's configparser, keys as written), the point editor's
// ranges, deletion, clearing and defaults, the settings' conversions and messages, the source list and the
// live values.

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/gridwarden/core/CharacterCurve.h"
#include "views/gridwarden/curve/CurveTestStatusDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using compat::winmsg::HeadlessUser;

// Works the dialog through its controls, found by numeric id, and checks what follows in
// settings(), points(), the shared CharacterCurve and CurveTest.ini. The dialog reads the file
// while it is constructed, so a test that needs stored values writes them first; the fixture
// deletes the file before each test, which otherwise starts from the defaults. HeadlessUser
// answers the message boxes and keeps their texts for the checks. Files are read back through
// Python's parser, not the profile functions that tests here write with, so a mistake shared by
// writing and reading would still show.
const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("GridwardenCurveDialogTests"));

std::string IniPath()
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "CurveTest.ini");
}

// The file as python's configparser reads it, keys as written: "section.key=value" lines.
std::map<std::string, std::string> ReadBack()
{
    // Setting optionxform to str keeps the case of the keys, which configparser lowers by default,
    // and interpolation=None leaves a percent sign as it is. A missing file is skipped without an
    // error and gives an empty map.
    const std::string command = "/usr/bin/python3 -c \"import configparser,sys\n"
                                "c=configparser.ConfigParser(interpolation=None)\n"
                                "c.optionxform=str\n"
                                "c.read(sys.argv[1],encoding='utf-8')\n"
                                "[print(s+'.'+k+'='+v) for s in c.sections() for k,v in c[s].items()]\" '" +
                                IniPath() + "'";
    std::map<std::string, std::string> values;
    // unique_ptr does not call pclose on a null pipe. If popen or Python fails the map stays
    // empty, and at() then throws, which fails the calling test.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    char line[512];
    while (pipe && std::fgets(line, sizeof line, pipe.get())) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        // Split at the first equals sign, so a value may contain further ones.
        const auto eq = s.find('=');
        if (eq != std::string::npos)
            values[s.substr(0, eq)] = s.substr(eq + 1);
    }
    return values;
}

// The dialog's controls carry their numeric id as object name. A control of another widget class
// counts as missing too. EXPECT is used because googletest's ASSERT macros need a function
// returning void.
template <class W> W* Control(CCurveTestStatusDlg& dlg, int id)
{
    W* w = dlg.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// The texts in list order, which the tests compare as well as the contents; they show two
// decimals, fewer than the points themselves have.
QStringList Entries(CCurveTestStatusDlg& dlg)
{
    QStringList out;
    auto* list = Control<QListWidget>(dlg, 1033);
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// click() does nothing on a disabled button. Callers check the outcome right after it, without
// running the event loop.
void Click(CCurveTestStatusDlg& dlg, int id)
{
    Control<QPushButton>(dlg, id)->click();
}

// Replaces the whole text. setText emits textChanged but not textEdited, so a handler on the
// latter would not notice this typing.
void Type(CCurveTestStatusDlg& dlg, int id, const QString& text)
{
    Control<QLineEdit>(dlg, id)->setText(text);
}

// The default points as the list shows them; the file has the same values with four decimals.
const QStringList kDefaultEntries = {"(0.00, 1.00)", "(0.20, 1.00)", "(0.50, 1.00)", "(1.00, 0.90)"};

// The dialog user is a member, so it is there before a test body opens a dialog and outlives the
// dialogs local to that body. CharacterCurve is not reset here: opening a dialog fills it.
class StatusDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // No error if the file does not exist, as on the very first test.
        fs::remove(IniPath());
        // Every message box is answered with OK at once, so a refused input cannot block the test.
        user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDOK; });
    }
    HeadlessUser user;
};

TEST_F(StatusDialog, FirstOpeningShowsAndStoresTheDefaults)
{
    // Goes further than the fixture, which removes just the file: the dialog has to create the
    // folder as well.
    fs::remove_all(Utility::GetConfigFolder());
    CCurveTestStatusDlg dlg;
    EXPECT_TRUE(fs::is_directory(Utility::GetConfigFolder()));
    EXPECT_EQ(Control<QLineEdit>(dlg, 1008)->text(), "19000");
    // 5 % of the default PEMax: 19000 * 0.05 = 950. The field stays disabled while no custom
    // threshold is chosen.
    EXPECT_EQ(Control<QLineEdit>(dlg, 1088)->text(), "950");
    EXPECT_EQ(Control<QLineEdit>(dlg, 1019)->text(), "0.01");
    EXPECT_FALSE(Control<QCheckBox>(dlg, 1040)->isChecked());
    EXPECT_FALSE(Control<QLineEdit>(dlg, 1088)->isEnabled());
    EXPECT_EQ(Entries(dlg), kDefaultEntries);
    EXPECT_EQ(dlg.settings().maxPower, 19000.0);
    EXPECT_EQ(dlg.settings().qDeviation, 0.01);
    EXPECT_EQ(dlg.settings().hopThreshold, 950.0);
    EXPECT_EQ(dlg.settings().sourceKind, 0);
    EXPECT_EQ(dlg.settings().sourceIndex, 0);
    ASSERT_EQ(CharacterCurve::Instance().points().size(), 4u);
    EXPECT_EQ(CharacterCurve::Instance().points()[3].y, 0.9);

    // Compared as a whole map, so it also shows that opening the dialog stores the points but no
    // Config section; that one appears once settings are applied.
    const auto file = ReadBack();
    const std::map<std::string, std::string> expected = {
        {"CharacterPoints.Count", "4"},         {"CharacterPoints.point0_x", "0.0000"},
        {"CharacterPoints.point0_y", "1.0000"}, {"CharacterPoints.point1_x", "0.2000"},
        {"CharacterPoints.point1_y", "1.0000"}, {"CharacterPoints.point2_x", "0.5000"},
        {"CharacterPoints.point2_y", "1.0000"}, {"CharacterPoints.point3_x", "1.0000"},
        {"CharacterPoints.point3_y", "0.9000"}};
    EXPECT_EQ(file, expected);
}

TEST_F(StatusDialog, AddingAPointChecksBothRangesInclusive)
{
    struct Case {
        const char* x;
        const char* y;
        const wchar_t* message; // null: accepted
    };
    // Values outside either range, then two corners that must pass, (1, -1) and (0, 1). In the
    // third case P/PEMax is valid, so the message can only come from the cosφ check.
    const Case cases[] = {
        {"1.5", "0.9", L"参数P/PEMax范围错误! P/PEMax范围为：0 <= P/PEMax <= 1"},
        {"-0.01", "0.9", L"参数P/PEMax范围错误! P/PEMax范围为：0 <= P/PEMax <= 1"},
        {"0.5", "-1.2", L"参数cosφ范围错误! cosφ范围为：-1 <= P/PEMax <= 1"},
        {"1", "-1", nullptr},
        {"0", "1", nullptr},
    };
    CCurveTestStatusDlg dlg;
    std::size_t points = dlg.points().size();
    for (const Case& c : cases) {
        // Questions() grows over the whole test, so each case compares with the count before its
        // own click.
        const std::size_t asked = user.Questions().size();
        Type(dlg, 1023, c.x);
        Type(dlg, 1024, c.y);
        Click(dlg, 1032);
        if (c.message) {
            ASSERT_EQ(user.Questions().size(), asked + 1) << c.x << "," << c.y;
            EXPECT_EQ(user.Questions().back().text, c.message);
            EXPECT_EQ(user.Questions().back().caption, L"操作提示");
        } else {
            EXPECT_EQ(user.Questions().size(), asked) << c.x << "," << c.y;
            ++points;
        }
        // A refused point must leave the number as it was; an accepted one adds exactly one.
        EXPECT_EQ(dlg.points().size(), points);
    }
    // Kept by ascending P/PEMax, the new (1, -1) after the default (1, 0.9); the file follows.
    EXPECT_EQ(Entries(dlg), (QStringList{"(0.00, 1.00)", "(0.00, 1.00)", "(0.20, 1.00)", "(0.50, 1.00)",
                                         "(1.00, 0.90)", "(1.00, -1.00)"}));
    const auto file = ReadBack();
    // Four defaults and two accepted points make six, numbered from 0, so point5 is the last.
    EXPECT_EQ(file.at("CharacterPoints.Count"), "6");
    EXPECT_EQ(file.at("CharacterPoints.point5_y"), "-1.0000");
}

TEST_F(StatusDialog, DeletingRemovesThePointItsEntryShows)
{
    // Six points after the additions, in the order 0, 0.101, 0.104, 0.2, 0.5, 1. Both new ones
    // show 0.10, so the entry's text alone does not give back the exact P/PEMax.
    CCurveTestStatusDlg dlg;
    // Two points equal to two decimals whose texts sort the other way round from their P/PEMax.
    for (const auto& [x, y] : {std::pair{"0.101", "0.95"}, std::pair{"0.104", "0.9"}}) {
        Type(dlg, 1023, x);
        Type(dlg, 1024, y);
        Click(dlg, 1032);
    }
    auto* list = Control<QListWidget>(dlg, 1033);
    // Index 2 shows that the list follows P/PEMax: sorted by text, "(0.10, 0.90)" would come
    // before "(0.10, 0.95)" and stand at 1. Deleting by such an order would take the wrong point.
    ASSERT_EQ(Entries(dlg).indexOf("(0.10, 0.90)"), 2);
    list->setCurrentRow(2);
    Click(dlg, 1034);
    ASSERT_EQ(dlg.points().size(), 5u);
    // The full value is compared because the two-decimal text cannot tell 0.104 from 0.101.
    for (const CurvePoint& p : dlg.points())
        EXPECT_NE(p.x, 0.104);
    EXPECT_TRUE(Entries(dlg).contains("(0.10, 0.95)"));
    EXPECT_FALSE(Entries(dlg).contains("(0.10, 0.90)"));
    // The shared curve follows a deletion at once, with no click on 1010.
    EXPECT_EQ(CharacterCurve::Instance().points().size(), 5u);

    // Without a selection: the message and nothing removed.
    list->clearSelection();
    Click(dlg, 1034);
    EXPECT_EQ(user.Questions().back().text, L"请选择要删除的特征点");
    EXPECT_EQ(dlg.points().size(), 5u);
}

TEST_F(StatusDialog, ClearingWritesCountZeroAndTheNextOpeningShowsTheDefaults)
{
    {
        // The added 0.7 moves the default (1, 0.9) from point3 to point4, which leaves a key
        // beyond the four defaults to look for after clearing. The scope closes this dialog, so
        // that the next one has to start from the file.
        CCurveTestStatusDlg dlg;
        Type(dlg, 1023, "0.7");
        Type(dlg, 1024, "0.95");
        Click(dlg, 1032);
        Click(dlg, 1035);
        EXPECT_TRUE(Entries(dlg).isEmpty());
        EXPECT_TRUE(CharacterCurve::Instance().points().empty());
        const auto file = ReadBack();
        EXPECT_EQ(file.at("CharacterPoints.Count"), "0");
        // Keys beyond Count stay in the file.
        EXPECT_EQ(file.at("CharacterPoints.point4_x"), "1.0000");
    }
    CCurveTestStatusDlg dlg;
    // A count of 0 is treated like a missing one: the defaults come back and are written again
    // with count 4. The old point4 keys do no harm, since Count limits what is read.
    EXPECT_EQ(Entries(dlg), kDefaultEntries);
    EXPECT_EQ(ReadBack().at("CharacterPoints.Count"), "4");
}

TEST_F(StatusDialog, StoredPointsAreReadBackSorted)
{
    const std::string ini = IniPath();
    // The folder may not exist yet when this test runs alone; otherwise an earlier dialog has made
    // it.
    fs::create_directories(Utility::GetConfigFolder());
    for (const auto& [k, v] : std::map<std::string, std::string>{{"Count", "3"},
                                                                 {"point0_x", "0.9"},
                                                                 {"point0_y", "0.95"},
                                                                 {"point1_x", "0.1"},
                                                                 {"point1_y", "1"},
                                                                 {"point2_x", "abc"},
                                                                 {"point2_y", "0.97"}})
        WritePrivateProfileString("CharacterPoints", k.c_str(), v.c_str(), ini.c_str());
    CCurveTestStatusDlg dlg;
    // Taken without a range check; a non-number reads as 0.
    EXPECT_EQ(Entries(dlg), (QStringList{"(0.00, 0.97)", "(0.10, 1.00)", "(0.90, 0.95)"}));
    // Opening also rewrites the file in sorted order: the point stored as point0 (0.9, 0.95) is
    // now point2, and the one with the unreadable x has become point0.
    const auto file = ReadBack();
    EXPECT_EQ(file.at("CharacterPoints.point0_x"), "0.0000");
    EXPECT_EQ(file.at("CharacterPoints.point2_y"), "0.9500");
}

TEST_F(StatusDialog, SettingsAreAppliedAsTypedOrRefused)
{
    CCurveTestStatusDlg dlg;
    struct Case {
        const char* maxPower;
        const char* deviation;
        const wchar_t* message; // null: applied
        double liveMaxPower;
    };
    // Zero is refused as PEMax just like text that is no number. In the third case PEMax is valid
    // but the deviation is not, and the live PEMax stays at 19000: either both values are applied
    // or neither is. Exponent notation is accepted, 2e4 being 20000.
    const Case cases[] = {
        {"abc", "50", L"无效的数据最大有功功率", 19000},
        {"0", "50", L"无效的数据最大有功功率", 19000},
        {"2e4", "-1", L"无效的误差范围", 19000},
        {"2e4", "50", nullptr, 20000},
    };
    for (const Case& c : cases) {
        const std::size_t asked = user.Questions().size();
        Type(dlg, 1008, c.maxPower);
        Type(dlg, 1019, c.deviation);
        Click(dlg, 1010);
        if (c.message) {
            ASSERT_EQ(user.Questions().size(), asked + 1) << c.maxPower;
            EXPECT_EQ(user.Questions().back().text, c.message);
        } else {
            EXPECT_EQ(user.Questions().size(), asked);
        }
        EXPECT_EQ(dlg.settings().maxPower, c.liveMaxPower) << c.maxPower;
    }
    EXPECT_EQ(dlg.settings().qDeviation, 50.0);
    // Exactly 20000 * 0.05; the disabled field is updated along with the live value.
    EXPECT_EQ(dlg.settings().hopThreshold, 1000.0); // 5 % of the new PEMax without a custom threshold
    EXPECT_EQ(Control<QLineEdit>(dlg, 1088)->text(), "1000");
    auto file = ReadBack();
    // PEMax is stored as the text typed, the deviation with five decimals, and -1 stands for "no
    // custom threshold".
    EXPECT_EQ(file.at("Config.MaxPower"), "2e4");
    EXPECT_EQ(file.at("Config.QDeviation"), "50.00000");
    EXPECT_EQ(file.at("Config.UserDefineHopValue"), "-1");

    // A custom threshold: stored at once, live with the next "设置".
    Control<QCheckBox>(dlg, 1040)->click();
    EXPECT_TRUE(Control<QLineEdit>(dlg, 1088)->isEnabled());
    Type(dlg, 1088, "123.45678");
    Click(dlg, 1010);
    // The live value keeps every digit typed, while the file rounds it to four decimals: 123.45678
    // becomes 123.4568.
    EXPECT_EQ(dlg.settings().hopThreshold, 123.45678);
    EXPECT_EQ(ReadBack().at("Config.UserDefineHopValue"), "123.4568");
}

TEST_F(StatusDialog, AStoredThresholdOfZeroIsACustomOne)
{
    fs::create_directories(Utility::GetConfigFolder());
    // Only -1 was seen to mean "none", so 0 must be taken as the user's own value. Otherwise the
    // threshold would become 5 % of the stored PEMax, 1000.
    WritePrivateProfileString("Config", "UserDefineHopValue", "0", IniPath().c_str());
    WritePrivateProfileString("Config", "MaxPower", "2e4", IniPath().c_str());
    CCurveTestStatusDlg dlg;
    EXPECT_EQ(dlg.settings().hopThreshold, 0.0);
    EXPECT_EQ(dlg.settings().maxPower, 20000.0);
    EXPECT_TRUE(Control<QCheckBox>(dlg, 1040)->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(dlg, 1088)->isEnabled());
}

TEST_F(StatusDialog, TheSourceListComesFromTheInstrumentAndSetsTheSource)
{
    CCurveTestStatusDlg dlg;
    // State 0 is stopped; the 4 and the 1 give four channel entries followed by one wiring group.
    TestStatusInfo stopped{0, 4, 1};
    dlg.UpdateTestStatus(&stopped);
    auto* combo = Control<QComboBox>(dlg, 1021);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{"通道1", "通道2", "通道3", "通道4", "∑A"}));
    // Rebuilt only the first time.
    TestStatusInfo later{0, 0, 0};
    dlg.UpdateTestStatus(&later);
    EXPECT_EQ(combo->count(), 5);

    combo->setCurrentText("∑A");
    // Kind 1 is a wiring group, kind 0 a channel, and the index counts from 0 within the kind: ∑A
    // is the fifth entry but group 0, and 通道3 is channel 2.
    EXPECT_EQ(dlg.settings().sourceKind, 1);
    EXPECT_EQ(dlg.settings().sourceIndex, 0);
    combo->setCurrentText("通道3");
    EXPECT_EQ(dlg.settings().sourceKind, 0);
    EXPECT_EQ(dlg.settings().sourceIndex, 2);

    TestStatusInfo running{1, 0, 0};
    dlg.UpdateTestStatus(&running);
    // While a test runs, points and settings cannot be changed, nor can the source it is judged
    // on.
    for (int id : {1032, 1034, 1035, 1010, 1039})
        EXPECT_FALSE(Control<QPushButton>(dlg, id)->isEnabled()) << id;
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(dlg, 1088)->isEnabled());
    // A pause does not release the source; only the stopped state sent next does.
    TestStatusInfo paused{2, 0, 0};
    dlg.UpdateTestStatus(&paused);
    EXPECT_EQ(Control<QLabel>(dlg, 1022)->text(), "测试状态：测试暂停中");
    EXPECT_FALSE(combo->isEnabled());
    dlg.UpdateTestStatus(&later);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(Control<QLabel>(dlg, 1022)->text(), "测试状态：测试未开始");
}

TEST_F(StatusDialog, TheDefaultRecordOfAnInstrumentWithAllGroups)
{
    CCurveTestStatusDlg dlg;
    // The template's own list until an instrument tells its channels: "∑B" is the second group.
    Control<QComboBox>(dlg, 1021)->setCurrentText("∑B");
    EXPECT_EQ(dlg.settings().sourceKind, 1);
    EXPECT_EQ(dlg.settings().sourceIndex, 1);
}

TEST_F(StatusDialog, LiveValuesFollowTheLatestPrompt)
{
    CCurveTestStatusDlg dlg;
    CurvePromptInfo info;
    info.text = L"测试进行中,已检测到有功功率跳变，即将校验特征曲线...";
    // Shown with five decimals, rounded: 17100.123456 becomes 17100.12346. The NaN and the
    // infinity below must appear as 0.00000, not as "nan" or "inf".
    info.P = 17100.123456;
    info.Q = std::nan("");
    info.S = INFINITY;
    info.lambda = 0.92;
    info.waitingAfterHop = 1;
    info.progress = 37;
    dlg.UpdateCurve(&info);
    // Posted: nothing shown until the event queue runs.
    EXPECT_EQ(Control<QLineEdit>(dlg, 1025)->text(), "");
    // Delivers the posted update; the fields checked next would still be empty without it.
    QCoreApplication::processEvents();
    EXPECT_EQ(Control<QLineEdit>(dlg, 1025)->text(), "17100.12346");
    EXPECT_EQ(Control<QLineEdit>(dlg, 1026)->text(), "0.00000");
    EXPECT_EQ(Control<QLineEdit>(dlg, 1027)->text(), "0.00000");
    EXPECT_EQ(Control<QLineEdit>(dlg, 1030)->text(), "0.92000");
    EXPECT_EQ(Control<QLabel>(dlg, 1022)->text(), QString::fromStdWString(info.text));
    EXPECT_EQ(Control<QLabel>(dlg, 9097)->text(), "37%");
    EXPECT_EQ(Control<QProgressBar>(dlg, 9300)->value(), 37);

    // progress stays at 37 on purpose: outside the wait after a jump, the label and the bar must
    // show 0 whatever it holds.
    info.waitingAfterHop = 0;
    dlg.UpdateCurve(&info);
    QCoreApplication::processEvents();
    EXPECT_EQ(Control<QLabel>(dlg, 9097)->text(), "0%");
    EXPECT_EQ(Control<QProgressBar>(dlg, 9300)->value(), 0);
}

} // namespace
