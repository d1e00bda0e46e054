/*
 * Runs the search dialog against peers on loopback addresses and checks what it shows, hands on
 * and returns. The first three tests build the dialog from settings in memory and open it with
 * show(), which does not block, so the tests that wait for it pump the event loop through
 * SpinUntil. LabelText then reads the labels by their numeric object names. The last test goes
 * through the settings file and a modal run that blocks, so its checks are queued on a timer
 * beforehand.
 */
#include "app/shell/connect/SearchDevDlg.h"

#include "Responders.h"
#include "app/shell/connect/ConnectDialogs.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace shell::connect;
using Clock = std::chrono::steady_clock;

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of 0. It must run on the user-interface thread, because the dialog's queued updates arrive only
// while events are processed here.
bool SpinUntil(const std::function<bool()>& done, int limitMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return true;
}

// A missing label reads as an empty text, so a wrong id fails the comparison instead of
// dereferencing null.
QString LabelText(QWidget& dialog, const char* id)
{
    auto* label = dialog.findChild<QLabel*>(id);
    return label ? label->text() : QString();
}

// Two simulated instruments are found and handed on as Ethernet entries while the dialog runs; the dialog
// is photographed with both, then closes itself when the search is complete.
TEST(SearchDevDlg, ShowsTwoFoundInstrumentsAndClosesWhenComplete)
{
    support::SimProcess analyser(
        {"--address", "127.0.1.128", "--model", "QW760", "--elements", "7", "--discovery-port", "4567"});
    support::SimProcess meter({"--address", "127.0.1.129", "--model", "QW41", "--discovery-port", "2100"});
    ASSERT_TRUE(analyser.started() && meter.started());
    SearchSettings settings;
    settings.probeTargets = {"127.0.1.128", "127.0.1.129"};
    settings.localAddresses = {"127.0.1.136", "127.0.1.137"};
    // The port is taken from the running simulator, so the test does not depend on a fixed number
    // here.
    settings.channelCountPort = analyser.port();
    // The main window receives the search hints as a popup when the search starts.
    std::vector<std::wstring> popups;
    compat::winmsg::QtWindow mainWindow([&](compat::winmsg::UINT message, compat::winmsg::WPARAM w,
                                            compat::winmsg::LPARAM l) -> compat::winmsg::LRESULT {
        // WPARAM carries a pointer to the text; it is copied into a wstring before the handler
        // returns, so nothing relies on how long the sender keeps it.
        if (message == compat::winmsg::WM_POPUP_TEXT && l == compat::winmsg::kPopupIcon)
            popups.emplace_back(reinterpret_cast<const wchar_t*>(w));
        return 1;
    });
    compat::winmsg::SetMainWindow(mainWindow.hwnd());
    // Clears the global main window handle even when an ASSERT returns early. Being declared after
    // mainWindow, it is destroyed first, so the handle never outlives the window.
    struct ClearMain {
        ~ClearMain() { compat::winmsg::SetMainWindow(nullptr); }
    } clearMain;
    // Declared before the dialog, whose callback holds a reference to it, so it is destroyed after
    // the dialog.
    std::vector<DeviceEntry> handed;
    SearchDevDlg dialog(settings, {}, [&](const DeviceEntry& e) { handed.push_back(e); });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "搜索设备中");
    ASSERT_TRUE(SpinUntil([&] { return LabelText(dialog, "1003") == "2"; }, 30000));
    // The status is copied at once, because the running search later replaces it with "搜索完毕".
    const QString status = LabelText(dialog, "1029");
    const QPixmap shot = dialog.grab();
    ASSERT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/SearchDevDlg.png")));

    EXPECT_EQ(status.toStdString(), "发现设备: QW41 — 127.0.1.129");
    // An ASSERT, because popups[0] is read next.
    ASSERT_EQ(popups.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(popups[0].rfind(L"搜索设备提示:\n         1.当前搜索终端设备只针对以太网通信方式;", 0), 0u);
    // A label left on Qt's automatic format would render markup found in its text; plain text
    // shows it as it is.
    EXPECT_EQ(dialog.findChild<QLabel*>("1029")->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.findChild<QLabel*>("1003")->textFormat(), Qt::PlainText);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].type, L"QW760");
    EXPECT_STREQ(handed[0].ip, "127.0.1.128");
    EXPECT_EQ(handed[0].port, 9988);
    // The analyser was started with 7 elements, which the entry reports as 1.
    EXPECT_EQ(handed[0].senvenChannel, 1);
    EXPECT_EQ(handed[0].comtype, 0);
    EXPECT_TRUE(handed[0].name.empty());
    EXPECT_EQ(handed[1].type, L"QW41");
    EXPECT_EQ(handed[1].port, 5025);

    ASSERT_TRUE(SpinUntil([&] { return !dialog.isVisible(); }, 30000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(LabelText(dialog, "1029").toStdString(), "搜索完毕");
    EXPECT_EQ(dialog.Found().size(), 2u);
    EXPECT_FALSE(dialog.Searching());
}

// Closing the window or pressing the cancel button mid-search ends the thread and the dialog within the
// quiet time; the button says it is cancelling, the window's close does not touch it.
TEST(SearchDevDlg, ClosingMidSearchReturnsAtOnce)
{
    for (bool byButton : {false, true}) {
        // With no replies the peer only notes the probe, so the search is still waiting when the
        // dialog is closed.
        testpeers::UdpResponder silent("127.0.1.130", 4567, "Get Your IP", {});
        ASSERT_TRUE(silent.bound());
        SearchSettings settings;
        settings.probeTargets = {"127.0.1.130"};
        settings.localAddresses = {"127.0.1.138", "127.0.1.139"};
        SearchDevDlg dialog(settings, {}, {});
        dialog.show();
        // No events are processed during this wait, so the probe has to go out without the help of
        // this thread's event loop.
        ASSERT_TRUE(silent.waitForProbe(10000));
        auto* cancel = dialog.findChild<QPushButton*>("1001");
        const auto start = Clock::now();
        if (byButton)
            cancel->click();
        else
            dialog.close();
        // The wait allows far more than the 250 ms checked next, so a slow close is reported with
        // its measured time.
        EXPECT_TRUE(SpinUntil([&] { return !dialog.isVisible(); }, 10000));
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 250);
        EXPECT_FALSE(dialog.Searching());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The dialog is a local object that is only hidden by now, so the button pointer is still
        // valid.
        EXPECT_EQ(cancel->text().toStdString(), byButton ? "取 消 中 ..." : "取 消");
        // Two local addresses are set, yet just one probe may have reached the peer by the time
        // the dialog has closed.
        EXPECT_EQ(silent.probes(), 1);
    }
}

// Settings that cannot be read are said plainly and nothing is searched; cancel closes at once.
TEST(SearchDevDlg, SaysWhenItsSettingsAreBad)
{
    // The settings are plain defaults; the message in the second argument is what makes the dialog
    // refuse to search.
    SearchDevDlg dialog(SearchSettings{},
                        "[LanSearch] ProbeTarget: \"<b>x</b>\" is not a dotted IPv4 address", {});
    dialog.show();
    EXPECT_TRUE(
        LabelText(dialog, "1029").startsWith(QString::fromUtf8("搜索设置无效: [LanSearch] ProbeTarget")));
    EXPECT_FALSE(dialog.Searching());
    // With no search running the dialog hides within this call, so no SpinUntil is needed. Even
    // reject() is expected to give Accepted.
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace

namespace {

// The entry point reads [LanSearch] of Config/App.ini: a bad value is shown, nothing is searched, and the
// dialog returns no instruments.
TEST(RunSearchDialog, ShowsABadSettingAndFindsNothing)
{
    std::filesystem::create_directories(Utility::GetConfigFolder());
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the dialog reads it.
        std::ofstream(AppIniPath()) << "[LanSearch]\nProbePorts=4567\n";
    }
    QString shown;
    // Queued before the blocking call below; it fires once the modal loop runs, and its click on
    // cancel lets RunSearchDialog return.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        shown = LabelText(*modal, "1029");
        modal->findChild<QPushButton*>("1001")->click();
    });
    EXPECT_TRUE(RunSearchDialog(nullptr).empty());
    EXPECT_TRUE(shown.contains(QStringLiteral("ProbePorts"))) << shown.toStdString();
    // Removed so that a later test does not read the bad setting.
    std::filesystem::remove(AppIniPath());
}

} // namespace
