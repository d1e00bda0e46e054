// The settings form, its pane and the progress window offscreen: the settings file's defaults and its
// round trip (read back by python's configparser), the duration's range, the messages to the test view,
// the wiring groups and the DC-channel list, and the progress texts.

#include "app/sdk/tests/StubDevice.h"
#include "base/MemBuffer.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/WaitUntil.h"
#include "views/lvrt/settings/SettingDlg.h"
#include "views/lvrt/settings/SettingView.h"
#include "views/lvrt/settings/SettingsFile.h"
#include "views/lvrt/settings/TestProgressView.h"
#include "views/lvrt/settings/WiringGroups.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

namespace {

using namespace lvrt;
namespace fs = std::filesystem;
using compat::winmsg::HeadlessUser;
using compat::winmsg::HeadlessWindow;

// GoogleTest takes ownership of the environment and runs its set-up before the first test. The
// constant is never read; it exists so that its initialiser makes the registration before main
// runs the tests.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("LvrtSettingsTests"));

// Runs the command through the shell and returns what it wrote to standard output. The exit status
// is dropped and standard error is not captured, so a command that cannot run shows up as an empty
// or short string in the caller's comparison.
std::string Output(const std::string& command)
{
    std::string out;
    // A unique_ptr does not call its deleter on null, so a failed popen never reaches pclose; the
    // loop tests the pipe for the same reason.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    char buffer[512];
    size_t n = 0;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    return out;
}

// Finds a field by its object name, which is the control's id in decimal. The result is null when
// the form has no such field, and the callers use it without a check. In these tests 1023 is the
// rated voltage, 1024 the rated power in kilowatts, 1026 the drop threshold and 1027 the duration.
QLineEdit* Edit(CSettingDlg& form, int id)
{
    return form.findChild<QLineEdit*>(QString::number(id));
}

// A test's local form is destroyed before these members, so the window whose handle it was given
// outlives it. The user answers and records the message boxes, and the view records the messages
// the form sends or posts.
class SettingsForm : public testing::Test {
protected:
    // Removing a file that is not there is no error. Each test of this fixture therefore starts
    // without a settings file, whatever an earlier one saved.
    void SetUp() override { fs::remove(SettingsFilePath()); }
    HeadlessUser user;
    HeadlessWindow view;
};

TEST_F(SettingsForm, LoadsTheDefaultsWithoutAFileAndCreatesTheCacheFolder)
{
    // Removed first, so that the directory check below shows that loading made the folder and not
    // that an earlier run left it.
    fs::remove_all(DefaultDataDirPath());
    CSettingDlg form;
    TestSettings settings;
    form.LoadSettings(&settings);
    EXPECT_EQ(settings.ratedVoltage, 220.0);
    EXPECT_EQ(settings.ratedPower, 35000.0); // watts in the record
    EXPECT_EQ(settings.reactiveCurrent, 10.0);
    // 90 % of 220 V between lines (0.9 x 381.051 V): a dip to 20 % of 230 V (79.7 V between lines) is found.
    EXPECT_NEAR(settings.dropVoltage, 342.94606, 1e-5);
    EXPECT_EQ(settings.autoStopSeconds, 59);
    EXPECT_EQ(settings.lightLoad, 1);
    EXPECT_EQ(settings.dataDirPath, Utility::GetAppDataFolder() + "/LVRT/");
    EXPECT_TRUE(fs::is_directory(settings.dataDirPath));
    // The field shows kilowatts: 35000 W in the record, divided by 1000, reads 35.
    EXPECT_EQ(Edit(form, 1024)->text(), QStringLiteral("35"));
    EXPECT_FALSE(fs::exists(SettingsFilePath())); // written only by "应用"
}

// The threshold's default follows a rated voltage typed in the form until a threshold is typed by hand; a
// threshold of a file that is not the default stays. Defaults worked by hand: 0.9 x sqrt(3) x 230 V =
// 358.535 V, x 240 V = 374.123 V.
TEST_F(SettingsForm, TheDefaultThresholdFollowsTheRatedVoltageUntilOneIsTyped)
{
    CSettingDlg form;
    TestSettings settings;
    form.LoadSettings(&settings);
    QLineEdit* rated = Edit(form, 1023);
    QLineEdit* drop = Edit(form, 1026);
    EXPECT_EQ(drop->text(), QStringLiteral("342.946"));
    // Selecting everything makes the first key replace the old text. Real key events are used
    // because QLineEdit emits textEdited for user edits but not for setText, and this test is
    // about typed values.
    rated->selectAll();
    QTest::keyClicks(rated, QStringLiteral("230"));
    EXPECT_EQ(drop->text(), QStringLiteral("358.535"));
    drop->selectAll();
    QTest::keyClicks(drop, QStringLiteral("300"));
    rated->selectAll();
    QTest::keyClicks(rated, QStringLiteral("240"));
    // Had the field still followed the rated voltage, it would now read 374.123.
    EXPECT_EQ(drop->text(), QStringLiteral("300"));

    // A stored threshold of its own stays with a new rated voltage.
    TestSettings stored;
    // The stored threshold of 200 V differs from the 342.946 V that a rated voltage of 220 V gives
    // by default, which is what marks it as the file's own.
    stored.ratedVoltage = 220, stored.ratedPower = 35000, stored.reactiveCurrent = 10,
    stored.dropVoltage = 200;
    stored.autoStopSeconds = 59, stored.dataDirPath = DefaultDataDirPath();
    // Written directly, without a form. The test stops here on failure, because the second form
    // would otherwise load defaults and the last check would mean nothing.
    ASSERT_TRUE(SaveSettingsFile(stored, SettingsFilePath()));
    CSettingDlg second;
    TestSettings loaded;
    second.LoadSettings(&loaded);
    Edit(second, 1023)->selectAll();
    QTest::keyClicks(Edit(second, 1023), QStringLiteral("240"));
    EXPECT_EQ(Edit(second, 1026)->text(), QStringLiteral("200"));
}

TEST_F(SettingsForm, ApplyKeepsWattsInTheRecordAndKilowattsInTheFile)
{
    CSettingDlg form;
    form.SetViewWindow(view.hwnd());
    TestSettings settings;
    // The form keeps this pointer: the apply button later writes into the same record, so the
    // record has to stay alive as long as the form's buttons are used.
    form.LoadSettings(&settings);
    Edit(form, 1023)->setText(QStringLiteral("230"));
    Edit(form, 1024)->setText(QStringLiteral("6.9"));
    Edit(form, 1026)->setText(QStringLiteral("300"));
    // The answer is set before the click, because click() runs the handler at once and the box is
    // asked before the next line is reached.
    user.Answer(compat::winmsg::IDOK);
    form.findChild<QPushButton*>(QStringLiteral("1042"))->click();
    EXPECT_EQ(settings.ratedPower, 6900.0);
    EXPECT_EQ(settings.ratedVoltage, 230.0);
    ASSERT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(user.Questions()[0].text, L"配置信息已保存。");
    EXPECT_EQ(user.Questions()[0].caption, L"操作提示");
    ASSERT_EQ(view.Delivered().size(), 1u);
    EXPECT_EQ(view.Delivered()[0].message, kMsgSettingsApplied);

    // The file as another program reads it.
    const std::string ini = SettingsFilePath();
    // Python receives the path as its first argument. configparser ignores the case of keys but
    // not of section names, so this checks the spelling of Config exactly and that of the keys
    // only up to case.
    const std::string read = Output(
        "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.read(sys.argv[1]); "
        "s=c['Config']; print(s['RateU'], s['RateP'], s['RateQ'], s['DropDownU'], s['AutoStopTimeLong'])\" "
        "'" +
        ini + "'");
    // Voltages, power and current are written with five decimals, the power as 6.9 kW and not 6900
    // W, and the duration as a whole number. The line break comes from print.
    EXPECT_EQ(read, "230.00000 6.90000 10.00000 300.00000 59\n");

    // Loaded again, the record holds watts once more.
    TestSettings again;
    CSettingDlg second;
    second.LoadSettings(&again);
    EXPECT_EQ(again.ratedPower, 6900.0);
}

TEST_F(SettingsForm, TheDurationMustLieBetween5And59Seconds)
{
    CSettingDlg form;
    form.SetViewWindow(view.hwnd());
    TestSettings settings;
    form.LoadSettings(&settings);
    // A standing answer for every box, since the loop presses the apply button once for each case.
    user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDOK; });
    struct Case {
        const char* text;
        bool accepted;
    };
    // Both ends are tested from either side: 4 and 60 are refused, 5 and 59 are accepted. The last
    // text is no number at all.
    const Case cases[] = {{"4", false}, {"60", false}, {"5", true}, {"59", true}, {"x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The view is shared by all cases and its list keeps growing, so only the difference
        // counts.
        const size_t before = view.Delivered().size();
        // No accepted case yields -1, so it reveals a record left untouched. Without the reset,
        // the refused "x" would find the 59 of the case before it.
        settings.autoStopSeconds = -1;
        Edit(form, 1027)->setText(QString::fromLatin1(c.text));
        form.findChild<QPushButton*>(QStringLiteral("1042"))->click();
        EXPECT_EQ(view.Delivered().size(), before + (c.accepted ? 1 : 0));
        EXPECT_EQ(settings.autoStopSeconds, c.accepted ? std::atoi(c.text) : -1);
    }
}

// The duration typed into the file by hand: whole numbers as they stand, fractions cut, numbers beyond an
// int at its ends (the test view brings them into 5 to 59 s), and what is no number at all as the default.
TEST(SettingsFile, ReadsAHandTypedDurationAsAnInt)
{
    struct Case {
        const char* text;
        int seconds;
    };
    // Out-of-range numbers must stop at the ends of int and not wrap. 4294967301 is 2^32 + 5, so
    // cutting it to 32 bits would give 5, which would pass for a valid duration. The -3 stays as
    // it is, because loading does not apply the 5 to 59 range.
    const Case cases[] = {{"30", 30},
                          {"7.9", 7},
                          {"-3", -3},
                          {"1e30", 2147483647},
                          {"-1e30", -2147483648},
                          {"inf", 2147483647},
                          {"nan", 59},
                          {"4294967301", 2147483647}};
    const std::string path = SettingsFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Opening with "w" empties the file, so each case reads only its own line; "b" keeps the
        // line ends as written.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "[Config]\r\nAutoStopTimeLong=%s\r\n", c.text);
        // Closed before loading, as the text may sit in the stream's buffer until then.
        std::fclose(f);
        TestSettings settings;
        LoadSettingsFile(settings, path);
        EXPECT_EQ(settings.autoStopSeconds, c.seconds);
    }
    fs::remove(path);
}

TEST_F(SettingsForm, ModeLoadCancelAndAnElementWithoutADevice)
{
    CSettingDlg form;
    form.SetViewWindow(view.hwnd());
    form.findChild<QPushButton*>(QStringLiteral("1043"))->click();
    ASSERT_EQ(view.Delivered().size(), 1u);
    EXPECT_EQ(view.Delivered()[0].message, kMsgSettingsCancelled);
    form.findChild<QWidget*>(QStringLiteral("1060"))->setFocus();
    // The widget is looked up as a plain QWidget, which has no click(); the cast relies on control
    // 1060 being a button.
    static_cast<QAbstractButton*>(form.findChild<QWidget*>(QStringLiteral("1060")))->click();
    // This message is posted, not sent like the cancel message above, so it is read from the
    // queue. No waiting time is needed because it is queued by the time click() returns.
    auto posted = view.WaitPosted(std::chrono::milliseconds(0));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->message, kMsgTestMode);
    EXPECT_EQ(posted->wParam, 1u);
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("1062"))->isEnabled());
    form.SetOfflineMode();
    // click() does nothing on a disabled button, so the message that follows also proves that
    // offline mode enabled this one.
    form.findChild<QPushButton*>(QStringLiteral("1062"))->click();
    posted = view.WaitPosted(std::chrono::milliseconds(0));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->message, kMsgLoadFiles);

    user.Answer(compat::winmsg::IDOK);
    form.findChild<QPushButton*>(QStringLiteral("10070"))->click();
    ASSERT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(user.Questions()[0].text, L"设备未连接，请先连接设备。");
}

TEST_F(SettingsForm, TheDcChannelsLeaveOutTheFirstThreePhaseGroup)
{
    struct Case {
        const char* name;
        WiringKinds wiring;
        QStringList channels;
        int first, count;
        bool moved;
    };
    // Kind 3 spans three elements and kind 1 spans two. In the second case the 1P3W pair keeps
    // units 1 and 2 in the list; the first 3P4W group starts at index 2 and takes out units 3 to
    // 5, leaving 1, 2 and 6. Without such a group nothing is taken out and the count is 0.
    const Case cases[] = {
        {"3P4W on 1-3", {3, 3, 3, 0, 0, 0, 0}, {"单元4", "单元5", "单元6"}, 0, 1, true},
        {"1P3W on 1-2, 3P4W on 3-5", {1, 1, 3, 3, 3, 0, 0}, {"单元1", "单元2", "单元6"}, 2, 1, true},
        {"all single",
         {0, 0, 0, 0, 0, 0, 0},
         {"单元1", "单元2", "单元3", "单元4", "单元5", "单元6"},
         0,
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessWindow window;
        CSettingDlg form;
        form.SetViewWindow(window.hwnd());
        TestSettings settings;
        form.LoadSettings(&settings);
        // The last list holds one flag per element. Its seventh is false, and no expected list
        // names a seventh unit.
        form.ApplyRecordWiring(c.wiring, {}, {true, true, true, true, true, true, false});
        EXPECT_EQ(form.DcChannels(), c.channels);
        EXPECT_EQ(settings.groupFirstElement, c.first);
        EXPECT_EQ(settings.groupCount, c.count);
        EXPECT_EQ(window.Delivered().size(), c.moved ? 1u : 0u);
    }
}

// The instrument's side of the form: which elements are installed, and whether groups may mix inputs.
class Controller final : public IDevController {
public:
    bool QueryInterface(int, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    int GetElementInstalledList(std::uint8_t* buffer, int length) override
    {
        // Bounded by the caller's length and by the seven stored entries: a shorter buffer is not
        // overrun, and bytes past the seventh are left as they were.
        for (int k = 0; k < length && k < 7; ++k)
            buffer[k] = installed[k];
        return 0;
    }
    int GetSystemVersionCardMotor(char*) override { return 1; }
    std::array<std::uint8_t, 7> installed{};
};

class ConfigDevice final : public sdktest::StubDevice {
public:
    int GetInfoData(int type, Utility::MemBuffer** buffer, int) override
    {
        // The caller supplies the buffer object. Other types, or a missing buffer, get 1 and
        // nothing is written; the outer pointer is tested before it is followed.
        if (type != 2 || !buffer || !*buffer)
            return 1;
        const std::uint8_t block[8] = {0, 0, 0, 0, 1, 0, 0, 0};
        (*buffer)->CopyData(block, sizeof block);
        return 0;
    }
};

TEST_F(SettingsForm, TheInstrumentsInstalledElementsEnableTheirButtonsAndChannels)
{
    CSettingDlg form;
    form.SetViewWindow(view.hwnd());
    Controller controller;
    controller.installed = {1, 1, 1, 1, 0, 1, 1};
    ConfigDevice device;
    form.SetDevice(6, &controller, &device);
    // The button ids do not run in sequence, the first and the last lie apart from the rest, so
    // they are listed in element order.
    const int ids[7] = {1047, 10069, 10070, 10071, 10072, 10073, 10089};
    const bool enabled[7] = {true, true, true, true, false, true, false}; // 7 lies beyond six elements
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(form.findChild<QPushButton*>(QString::number(ids[k]))->isEnabled(), enabled[k]) << k;
    // Element 5 is not installed and element 7 lies beyond the six. The extra parentheses keep the
    // macro from splitting the braced list at its commas.
    EXPECT_EQ(form.DcChannels(), (QStringList{"单元1", "单元2", "单元3", "单元4", "单元6"}));
}

// A device that keeps the listeners it was given, by subscription id.
class ListeningDevice final : public sdktest::StubDevice {
public:
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override
    {
        // Ids count up from 1 and are not reused, so a stale id cannot end a later subscription.
        const std::string id = std::to_string(++m_next);
        listeners[id] = {event, std::move(listener)};
        return id;
    }
    int Unsubscribe(const std::string& id) override { return listeners.erase(id) ? 0 : 1; }
    int Count(DevEvent event) const
    {
        int n = 0;
        for (const auto& [id, l] : listeners)
            n += l.first == event;
        return n;
    }
    std::map<std::string, std::pair<DevEvent, std::function<void(void*)>>> listeners;

private:
    int m_next = 0;
};

TEST_F(SettingsForm, ASettingsChangeOfTheDeviceRefreshesTheElementsOnTheFormsThread)
{
    Controller controller;
    controller.installed = {1, 1, 1, 1, 0, 1, 1};
    // Declared outside the inner block, so that both devices outlive the form and can still be
    // examined after it has unsubscribed.
    ListeningDevice first, second;
    {
        CSettingDlg form;
        form.SetViewWindow(view.hwnd());
        form.SetDevice(6, &controller, &first);
        auto* five = form.findChild<QPushButton*>("10072");
        ASSERT_NE(five, nullptr);
        EXPECT_FALSE(five->isEnabled());
        ASSERT_EQ(first.Count(DevEvent::SettingsChanged), 1);
        // The card in slot 5 arrives; the device tells so from a thread of its own.
        controller.installed[4] = 1;
        // The thread is joined while this one handles no events. The listener may therefore only
        // hand the refresh over: one that waited for the form's thread would hang here. It must
        // not unsubscribe during the call either, as that would erase the map entry being visited.
        std::thread([&first] {
            for (auto& [id, l] : first.listeners)
                if (l.first == DevEvent::SettingsChanged)
                    l.second(nullptr);
        }).join();
        // The refresh reaches the button through this thread's event loop, so the events have to
        // be processed while waiting.
        EXPECT_TRUE(support::WaitUntil([&] {
            QCoreApplication::processEvents();
            return five->isEnabled();
        }));
        EXPECT_EQ(form.DcChannels(), (QStringList{"单元1", "单元2", "单元3", "单元4", "单元5", "单元6"}));
        // Another device: the first one's subscription ends.
        form.SetDevice(6, &controller, &second);
        EXPECT_EQ(first.Count(DevEvent::SettingsChanged), 0);
        EXPECT_EQ(second.Count(DevEvent::SettingsChanged), 1);
    }
    // The form's end ends it too.
    EXPECT_TRUE(second.listeners.empty());
}

TEST(WiringGroups, GroupsThatDoNotFitAreRefused)
{
    const std::map<int, float> sevenAlike = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}};
    struct Case {
        const char* name;
        int element, kind;
        bool mixed;
        std::map<int, float> values;
        bool accepted;
        WiringKinds after;
    };
    // Elements are counted from 0 here and from 1 in the names. A 3P4W group at index 4 takes 4, 5
    // and 6 and just fits seven elements; at index 5 it would need a seventh index and is refused.
    // The last case passes no values at all, so with mixing allowed its acceptance cannot depend
    // on them.
    const Case cases[] = {
        {"3P4W on element 6 of 7", 5, 3, false, sevenAlike, false, {}},
        {"3P4W on element 5 of 7", 4, 3, false, sevenAlike, true, {0, 0, 0, 0, 3, 3, 3}},
        {"1P3W on the last element", 6, 1, true, sevenAlike, false, {}},
        {"kind 5", 0, 5, true, sevenAlike, false, {}},
        {"another range inside the group", 0, 3, false, {{0, 5}, {1, 5}, {2, 1}}, false, {}},
        {"another range, mixed allowed", 0, 3, true, {}, true, {3, 3, 3, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WiringKinds kinds{};
        EXPECT_EQ(ApplyWiring(kinds, 7, c.values, c.mixed, c.element, c.kind), c.accepted);
        // A refused call must leave the kinds as they were, all zero.
        EXPECT_EQ(kinds, c.accepted ? c.after : WiringKinds{});
    }
    // A 3P4W group cut by a new 1P3W group behind its start falls apart into single elements.
    WiringKinds kinds = {3, 3, 3, 0, 0, 0, 0};
    // The new pair takes indexes 1 and 2. Index 0 cannot remain a three-element group alone, so
    // {3, 3, 3} becomes {0, 1, 1}.
    ASSERT_TRUE(ApplyWiring(kinds, 7, sevenAlike, false, 1, 1));
    EXPECT_EQ(kinds, (WiringKinds{0, 1, 1, 0, 0, 0, 0}));
}

TEST(TestProgress, ShowsThePercentageOrTheElapsedTimeAndSkipsMissingChildren)
{
    TestProgressView window;
    TestProgressInfo info;
    info.caption = L"离线测试正在进行中... ... ";
    info.showPercent = 1;
    info.percent = 45;
    ShowProgress(info, &window);
    EXPECT_EQ(window.findChild<QLabel*>("testpercent")->text(), QStringLiteral("45%"));
    EXPECT_EQ(window.findChild<QLabel*>("timewarninglabel")->text(), QString());
    EXPECT_EQ(window.findChild<QProgressBar*>("testprogress")->value(), 45);
    // No status was set in the record, so the label shows the default text.
    EXPECT_EQ(window.findChild<QLabel*>("teststatustext")->text(), QStringLiteral("测试未开始"));

    info.showPercent = 0;
    info.elapsedSeconds = 3.456;
    info.autoStopSeconds = 59;
    // The same window is used again, so texts left from the percentage display have to be
    // replaced. The elapsed 3.456 s is shown rounded to two decimals.
    ShowProgress(info, &window);
    EXPECT_EQ(window.findChild<QLabel*>("testpercent")->text(), QStringLiteral("已测试时长: 3.46 秒"));
    EXPECT_EQ(window.findChild<QLabel*>("timewarninglabel")->text(),
              QStringLiteral("将连续测试59秒,59秒后将自动停止！"));

    // A window with only some of the five children.
    QWidget partial;
    auto* caption = new QLabel(&partial);
    caption->setObjectName(QStringLiteral("testcaption"));
    ShowProgress(info, &partial);
    EXPECT_EQ(caption->text(), QString::fromStdWString(info.caption));
}

TEST(SettingPane, KeepsTheFormCentredOnItsBackground)
{
    CSettingView pane;
    pane.resize(1400, 900);
    // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is
    // checked only after this call.
    pane.show();
    QWidget* form = pane.hostedDialog();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(pane.GetDialogId(), 10068u);
    // QRect::center() works in whole pixels, so an odd difference between the two widths or
    // heights can move the centre by one.
    EXPECT_NEAR(form->geometry().center().x(), pane.rect().center().x(), 1);
    EXPECT_NEAR(form->geometry().center().y(), pane.rect().center().y(), 1);
    const QImage image = pane.grab().toImage();
    EXPECT_EQ(image.pixelColor(3, 3), QColor(196, 212, 233));

    CViewUseDlgInflate empty(nullptr);
    empty.resize(200, 100);
    EXPECT_EQ(empty.hostedDialog(), nullptr);
}

} // namespace
