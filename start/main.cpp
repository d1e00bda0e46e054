// OrvixStart: the program the user starts. It shows the splash window, launches the main program from its
// own folder and closes when the main program reports that its main window exists, or when the main
// program's process is gone.
#include "base/ProgramFolder.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "start/CommandThread.h"
#include "start/SplashWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    compat::winmsg::QtMessageLayer messages;
    start::SplashWindow splash;
    splash.show();
    splash.activateWindow();
    {
        start::CommandThread worker(splash.hwnd(), Utility::JoinPath(Utility::GetProgramFolder(), "Orvix"));
        worker.Start();
        QApplication::exec();
    }
    return 0;
}
