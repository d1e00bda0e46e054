// The SCPI console: the form check, and sending typed commands to a QW760 that the simulator plays, with
// the history, the reply field and the refusals as the user sees them.
#include "app/device/Qw750Device.h"
#include "app/device/QwDevice.h"
#include "app/device/tests/TestHost.h"
#include "app/shell/sdk/ITools.h"
#include "compat/module/DllLoader.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"
#include "tests/support/Watchdog.h"
#include "tools/Orderkit/ScpiConsole.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OrderkitTests"));

struct Console {
    explicit Console(orderkit::CUtilityDlg& dialog)
        : history(dialog.findChild<QListWidget*>("7192")), command(dialog.findChild<QLineEdit*>("7193")),
          send(dialog.findChild<QPushButton*>("7194")), state(dialog.findChild<QLabel*>("7195")),
          reply(dialog.findChild<QLabel*>("7197"))
    {
    }
    void Type(const QString& text)
    {
        command->setText(text);
        send->click();
    }
    QString LastLine() const
    {
        return history->count() ? history->item(history->count() - 1)->text() : QString();
    }

    QListWidget* history;
    QLineEdit* command;
    QPushButton* send;
    QLabel* state;
    QLabel* reply;
};

// A QW760 on the simulator, connected, with a user who answers every message box.
struct Bench {
    Bench() : sim({"--elements", "4"})
    {
        info.name = L"analyser";
        info.model = L"QW760";
        info.ethernet.SetHost("127.0.0.1");
        info.ethernet.port = sim.started() ? sim.port() : 1;
        info.host = &host;
        user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDOK; });
    }
    std::vector<compat::winmsg::Question> Boxes() const { return user.Questions(); }

    compat::winmsg::HeadlessUser user;
    devtest::MainWindow window;
    devtest::TestHost host;
    support::SimProcess sim;
    DeviceCreateInfo info;
    device::QwDevice device;
};

} // namespace

TEST(ScpiConsole, CheckScpiSyntaxAcceptsOneCommandOfTheDocumentedForm)
{
    struct Case {
        std::wstring text;
        bool ok;
    };
    const Case cases[] = {
        {L"*IDN?", true},
        {L"IDN?", false},
        {L"", false},
        {L":MEAS:VOLT? 1", true},
        {L":MEAS:VOLT? A", false},
        {L":MEAS:VOLT?;", true},
        {L":MEAS:VOLT?;;", false},
        {L":MEAS:VOLT?X", false},
        {L":MEAS:VOLT? ", false},
        {L":SYST:DATE 2015 11", false},
        {L":SYST:DATE 2015,11", true},
        {L":" + std::wstring(254, L'A'), true},
        {L":" + std::wstring(255, L'A'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orderkit::CheckScpiSyntax(c.text), c.ok) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(orderkit::TrimCommand(L" \t*IDN?\r\n"), L"*IDN?");
}

TEST(ScpiConsole, SendsTypedCommandsShowsAndLogsRepliesAndRefusesMalformedOnes)
{
    Watchdog watchdog(90s, "console");
    Bench b;
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    ASSERT_TRUE(b.device.Connect(L"view"));

    orderkit::CUtilityDlg dialog(&b.device);
    Console console(dialog);
    ASSERT_NE(console.history, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("实用工具 — QW760(IP:127.0.0.1)"));
    EXPECT_EQ(console.command->text(), QStringLiteral("*IDN?"));
    EXPECT_EQ(console.state->text(), QStringLiteral("Unknown"));

    // A query: the reply in the reply field and after the arrow of its history line.
    console.send->click();
    EXPECT_EQ(console.state->text(), QStringLiteral("No Error"));
    const QString idn = console.reply->text();
    EXPECT_FALSE(idn.isEmpty());
    EXPECT_TRUE(console.LastLine().endsWith(QStringLiteral("-------<*IDN?>----->") + idn))
        << console.LastLine().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]-------<"))
                    .match(console.LastLine())
                    .hasMatch());

    // A setting, then its query: the instrument took it.
    console.Type(QStringLiteral("  :RATE 200ms \t"));
    EXPECT_TRUE(console.LastLine().endsWith(QStringLiteral("-------<:RATE 200ms>")));
    EXPECT_TRUE(console.reply->text().isEmpty());
    console.Type(QStringLiteral(":RATE?"));
    EXPECT_EQ(console.reply->text(), QStringLiteral("200MS"));
    const int lines = console.history->count();
    EXPECT_EQ(lines, 3);

    // Malformed: without a leading ':' the instrument would take it; the console refuses it and sends
    // nothing, so the rate stays.
    console.Type(QStringLiteral("RATE 500ms"));
    EXPECT_EQ(console.state->text(), QStringLiteral("Command Error"));
    EXPECT_TRUE(console.reply->text().isEmpty());
    EXPECT_EQ(console.history->count(), lines);
    ASSERT_EQ(b.Boxes().size(), 1u);
    EXPECT_EQ(b.Boxes()[0].text, L"指令异常,请检查指令格式或长度(不可超过255字符)!");
    EXPECT_EQ(b.Boxes()[0].caption, L"异常提示");
    console.Type(QStringLiteral(":RATE?"));
    EXPECT_EQ(console.reply->text(), QStringLiteral("200MS"));

    // A double click on the first line sends its command again, whatever reply follows it.
    console.history->setCurrentRow(0);
    dialog.OnHistoryDblClk();
    EXPECT_TRUE(console.LastLine().contains(QStringLiteral("-------<*IDN?>----->") + idn));
    EXPECT_EQ(console.history->count(), lines + 2);

    // An unknown header gets no reply from the instrument: "No Response", nothing logged.
    console.Type(QStringLiteral(":NOSuch:THING?"));
    EXPECT_EQ(console.state->text(), QStringLiteral("No Response"));
    EXPECT_EQ(console.history->count(), lines + 2);
    EXPECT_EQ(b.Boxes().back().text, L"操作指令失败,指令有误或网络异常!");

    console.command->setText(QStringLiteral("*IDN?"));
    console.send->click();
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(CONSOLE_SCREENSHOT)));
}

TEST(ScpiConsole, ReachesTheQw750SeriesThroughItsController)
{
    // The tool offers its button for the QW750 series too: there the console must send as well.
    Watchdog watchdog(90s, "console qw750");
    compat::winmsg::HeadlessUser user;
    user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDOK; });
    devtest::MainWindow window;
    devtest::TestHost host;
    support::SimProcess sim({"--model", "QW780"});
    ASSERT_TRUE(sim.started());
    DeviceCreateInfo info;
    info.name = L"qw780";
    info.model = L"QW780";
    info.ethernet.SetHost("127.0.0.1");
    info.ethernet.port = sim.port();
    info.host = &host;
    device::Qw750Device device;
    ASSERT_TRUE(device.Create(&info));

    {
        orderkit::CUtilityDlg dialog(&device);
        Console console(dialog);
        console.send->click(); // connects first, with the console as the requester
        EXPECT_EQ(console.state->text(), QStringLiteral("No Error"));
        EXPECT_TRUE(console.reply->text().contains(QStringLiteral("QW780")))
            << console.reply->text().toStdString();
        ASSERT_EQ(console.history->count(), 1);
        EXPECT_TRUE(console.LastLine().contains(QStringLiteral("-------<*IDN?>----->")));
        EXPECT_TRUE(device.IsConnected());
    }
    EXPECT_FALSE(device.IsConnected()); // the console's connection ends with it
    EXPECT_TRUE(device.Close(true));
}

TEST(ScpiConsole, WithoutDeviceOrConnectionNothingIsLogged)
{
    Watchdog watchdog(90s, "console offline");
    Bench b;
    {
        orderkit::CUtilityDlg dialog(nullptr);
        Console console(dialog);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("实用工具 — 未知设备类型"));
        console.send->click();
        EXPECT_EQ(console.history->count(), 0);
        EXPECT_EQ(console.state->text(), QStringLiteral("Unknown"));
        dialog.OnHelp(); // no manual in the program folder
        ASSERT_FALSE(b.Boxes().empty());
        EXPECT_EQ(b.Boxes().back().text, L"手册文件缺失,请保证安装文件的完整性!");
        EXPECT_EQ(b.Boxes().back().caption, L"帮助提示");
    }
    // A device nobody listens for: the connect is refused and the history stays empty.
    b.info.ethernet.port = 1;
    ASSERT_TRUE(b.device.Create(&b.info));
    orderkit::CUtilityDlg dialog(&b.device);
    Console console(dialog);
    console.send->click();
    EXPECT_FALSE(b.device.IsConnected());
    EXPECT_EQ(console.history->count(), 0);
    // A history line resent while the device is not connected: "Net Error".
    dialog.SendAndLog(L"*IDN?");
    EXPECT_EQ(console.state->text(), QStringLiteral("Net Error"));
    EXPECT_EQ(b.Boxes().back().text, L"操作指令失败,网络异常!");
}

TEST(Orderkit, DescribesItselfAsTheConsoleToolOfTheAnalysers)
{
    dll_loader library("tools/Orderkit.so");
    ASSERT_TRUE(library) << library.error();
    auto getInterface = library.function<GetToolInterfaceFunction>("GetInterface");
    ASSERT_NE(getInterface, nullptr);
    ITools* tool = getInterface();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool, getInterface()); // one object per process
    ToolInfo info;
    ASSERT_EQ(tool->GetToolInfo(&info), 1);
    EXPECT_EQ(info.id, 4);
    EXPECT_EQ(info.caption, L"实用工具");
    EXPECT_EQ(info.tooltip, L"命令控制仪器");
    EXPECT_EQ(info.families, 9);
    ASSERT_NE(info.icon, nullptr);
    EXPECT_FALSE(info.icon->isNull());
    ToolInfo again;
    tool->GetToolInfo(&again);
    EXPECT_EQ(again.icon, info.icon); // the icon is made once
    EXPECT_EQ(tool->GetVersion(), L"0.0.0.1");
    EXPECT_EQ(tool->GetMessageHook(), nullptr);
    shell::CommandUpdate update;
    update.enabled = false;
    tool->OnUpdateCmdUI(&update);
    EXPECT_TRUE(update.enabled);
    EXPECT_EQ(tool->Exit(), 1);
}
