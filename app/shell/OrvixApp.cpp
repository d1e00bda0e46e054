#include "app/shell/OrvixApp.h"

#include "app/shell/App.h"
#include "app/shell/CrashHandler.h"
#include "app/shell/MainFrame.h"
#include "app/shell/services/GlobalNameTables.h"
#include "app/shell/services/LanguageTexts.h"
#include "base/ProgramFolder.h"
#include "compat/ini/LogSetting.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QApplication>

namespace shell {

int RunOrvix(int argc, char** argv)
{
    // Before anything else, so that a fault anywhere in start-up is reported too.
    InstallCrashHandler(Utility::GetProgramFolder());
    InitGlobalNameTables();
    compat::ApplyLogThresholdSetting();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvix"));

    App& app = App::GetInstance();
    CompleteLanguageFilePath(Utility::GetProgramFolder());
    LoadLanguageFile(GetLanguageDocument());

    compat::winmsg::QtMessageLayer messages;
    int result = 0;
    {
        MainFrame frame(app);
        if (!frame.Create())
            return 0;
        frame.showMaximized();
        result = QApplication::exec();
    }
    app.Exit();
    return result;
}

} // namespace shell
