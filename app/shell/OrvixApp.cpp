#include "app/shell/OrvixApp.h"

#include "app/device/DeviceManager.h"
#include "app/shell/App.h"
#include "app/shell/DeviceHost.h"
#include "app/shell/CrashHandler.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ProgramDevices.h"
#include "app/shell/services/GlobalNameTables.h"
#include "app/shell/services/LanguageTexts.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "base/ProgramFolder.h"
#include "compat/ini/LogSetting.h"
#include "compat/winmsg/qt/QtWindow.h"

#include "base/bytes/Fd.h"

#include <clocale>
#include <QApplication>
#include <QLabel>

#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

namespace {

// SIGTERM and SIGINT (the session ending, Ctrl+C in the terminal) close the main frame the way the user
// would, running views stopped without the question nobody may be there to answer, so the device list is
// saved and everything is shut down in order. The handler only writes one byte into a pipe that the event
// loop watches.
int g_quitWriter = -1;

void OnQuitSignal(int)
{
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_quitWriter, &byte, 1);
}

} // namespace

int RunOrvix(int argc, char** argv)
{
    // Before anything else, so that a fault anywhere in start-up is reported too.
    InstallCrashHandler(Utility::GetProgramFolder());
    InitGlobalNameTables();
    compat::ApplyLogThresholdSetting();

    QApplication application(argc, argv);
    // QApplication takes the user's locale for everything; numbers that the suite writes into settings,
    // CSV and XML files and reads back must keep the '.' decimal point whatever the locale is.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Orvix"));

    App& app = App::GetInstance();
    CompleteLanguageFilePath(Utility::GetProgramFolder());
    LoadLanguageFile(GetLanguageDocument());

    compat::winmsg::QtMessageLayer messages;
    int result = 0;
    {
        // Installed before the frame exists, so a request that comes during start-up waits in the pipe
        // until the message loop runs.
        CMainFrame* closing = nullptr;
        int fds[2];
        bytes::Fd quitReader, quitWriter;
        std::unique_ptr<QSocketNotifier> quit;
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            quitReader.reset(fds[0]);
            quitWriter.reset(fds[1]);
            g_quitWriter = quitWriter.get();
            quit = std::make_unique<QSocketNotifier>(quitReader.get(), QSocketNotifier::Read);
            QObject::connect(quit.get(), &QSocketNotifier::activated, [&] {
                char drain[16];
                while (::read(quitReader.get(), drain, sizeof drain) > 0) {
                }
                if (closing)
                    closing->CloseWithoutQuestions();
            });
            struct sigaction action {};
            action.sa_handler = OnQuitSignal;
            sigemptyset(&action.sa_mask);
            ::sigaction(SIGTERM, &action, nullptr);
            ::sigaction(SIGINT, &action, nullptr);
        }

        // The device list and the services its devices get; both outlive the frame, which deletes the
        // devices when it closes.
        DeviceHost host(app);
        DeviceManager devices(DeviceManager::DefaultFilePath(), &host, app.GetAppFolder());
        app.SetDeviceList(
            {&devices, [&devices] { devices.LoadDeviceList(); }, [&devices] { devices.SaveAndClose(); }});
        app.SetFamilyFactories(ProgramFamilyFactories());

        CMainFrame frame(app, &devices);
        host.SetBusyListener([&frame](bool busy) {
            frame.StatusPane()->setText(busy ? QStringLiteral("正在等待仪器响应…") : QString());
        });
        closing = &frame;
        if (frame.Create()) {
            // Maximised also where no window manager does it (a bare X server).
            if (QScreen* screen = QGuiApplication::primaryScreen())
                frame.setGeometry(screen->availableGeometry());
            frame.showMaximized();
            result = QApplication::exec();
        }
        closing = nullptr;
        host.SetBusyListener(nullptr);
        app.Exit(); // while the device list it saves still exists
        app.SetDeviceList({});
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        g_quitWriter = -1;
    }
    // The frame and its ribbon are gone: the program's toolbar manager goes with them.
    ToolbarManager::DeleteInstance();
    return result;
}

} // namespace shell
