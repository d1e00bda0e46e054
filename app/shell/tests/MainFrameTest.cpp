#include "app/shell/MainFrame.h"

#include "app/shell/App.h"
#include "app/shell/AppCommands.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/Messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QMdiArea>
#include <QShortcut>
#include <QStatusBar>

using namespace shell;
using namespace compat::winmsg;

TEST(MainFrame, CreationInitialisesTheAppAndTheFrameServesItsMessages)
{
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    App app({Utility::GetProgramFolder(), Utility::GetDataRoot()}, {&views, &images, &hooks});
    {
        MainFrame frame(app);
        ASSERT_TRUE(frame.Create());
        EXPECT_EQ(GetMainWindow(), frame.hwnd());
        EXPECT_EQ(app.MainWindow(), frame.hwnd());

        app.PostStatusText(L"状态");
        app.PostSearchedDevice(L"QW760", L"127.0.0.2", 9988, 0); // freed by the frame
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("状态"));

        // Ctrl+N: an empty child, which closes without a word.
        emit frame.findChild<QShortcut*>()->activated();
        ASSERT_EQ(frame.mdiArea()->subWindowList().size(), 1);

        // While a device connects the frame stays; afterwards it closes with its children.
        SendMessage(frame.hwnd(), WM_CAN_CLOSE, 0, kCanCloseMark);
        EXPECT_FALSE(frame.close());
        SendMessage(frame.hwnd(), WM_CAN_CLOSE, 1, 99); // not the mark: ignored
        EXPECT_FALSE(frame.close());
        SendMessage(frame.hwnd(), WM_CAN_CLOSE, 1, kCanCloseMark);
        EXPECT_TRUE(frame.close());
        ChildFrame::SetMainFrameClosing(false);
    }
    EXPECT_EQ(GetMainWindow(), nullptr);
    app.Exit();
}

TEST(AppCommands, AboutShowsTheVersionAndAMissingManualIsSaid)
{
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    App app({Utility::GetProgramFolder(), Utility::GetDataRoot()}, {&views, &images, &hooks});
    MainFrame frame(app);
    ASSERT_TRUE(frame.Create());

    QString shown, caption;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                caption = dialog->windowTitle();
                shown = dialog->findChild<QLabel*>(QStringLiteral("1000"))->text();
                dialog->accept();
            }
    });
    EXPECT_TRUE(RunAppCommand(kCommandAbout, frame));
    EXPECT_EQ(caption, QStringLiteral("关于 Orvix 3.0"));
    EXPECT_EQ(shown, QStringLiteral("软件版本 : ") + QString::fromStdWString(app.GetVersion()));

    std::vector<Question> asked;
    Asker previous = SetAsker([&](const Question& q) {
        asked.push_back(q);
        return IDOK;
    });
    EXPECT_FALSE(OpenUserManual(Utility::GetDataRoot())); // no Language folder there
    SetAsker(previous);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, L"软件使用手册缺失,请保证安装文件的完整性!");
    EXPECT_EQ(asked[0].caption, L"帮助提示");
    EXPECT_EQ(asked[0].type, MB_ICONINFORMATION);
    EXPECT_FALSE(RunAppCommand(12345, frame));
    frame.close();
    app.Exit();
}
