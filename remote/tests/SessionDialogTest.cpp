// The session dialog on Qt's offscreen platform: the unseen session pass over the options as they were
// loaded (quick option, monitor, the data-stream plug-in of the program folder), and the visible dialog
// loading a connection file chosen by the file question. Boxes and file questions are answered here.
#include "compat/winmsg/WinMsg.h"
#include "remote/app/FrameWindow.h"
#include "remote/app/RVWviewerApp.h"
#include "remote/app/SessionDialog.h"
#include "remote/core/ConnectionFile.h"
#include "remote/core/Credentials.h"
#include "remote/tests/TestHost.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace remote::test {
namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("FarglassSessionTests"));

// Answers every message box with OK and keeps its text; every file question with the given files.
class Answers {
public:
    explicit Answers(std::vector<std::wstring> files = {})
    {
        m_boxes = compat::winmsg::SetAsker([this](const compat::winmsg::Question& q) {
            boxes.push_back(QString::fromStdWString(q.text).toStdString());
            return compat::winmsg::IDOK;
        });
        m_files = compat::winmsg::SetFileAsker([this, files](const compat::winmsg::FileQuestion& q) {
            questions.push_back(QString::fromStdWString(q.name).toStdString());
            return files;
        });
    }
    ~Answers()
    {
        compat::winmsg::SetAsker(std::move(m_boxes));
        compat::winmsg::SetFileAsker(std::move(m_files));
    }
    std::vector<std::string> boxes;
    std::vector<std::string> questions;

private:
    compat::winmsg::Asker m_boxes;
    compat::winmsg::FileAsker m_files;
};

class SessionDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", std::getenv("ORVIX_DATA_DIR"), 1);
        ::setenv("XDG_DATA_HOME", std::getenv("ORVIX_DATA_DIR"), 1);
    }
    std::unique_ptr<ClientConnection> Connection(const RVWOptions& options)
    {
        return std::make_unique<ClientConnection>(m_host, options, "127.0.0.1", 5900);
    }
    TestHost m_host;
};

QAbstractButton* ButtonOf(QDialog& d, int id)
{
    return d.findChild<QAbstractButton*>(QString::number(id));
}

// The pass takes the quick option as loaded: values without a radio of their own come out as manual (8),
// and the chosen one is applied to the options.
TEST_F(SessionDialogTest, ThePassTakesTheQuickOptionAsLoaded)
{
    struct Case {
        int loaded;
        int passed;
        bool autoDetect;
    };
    for (const Case& c : {Case{0, 8, false}, Case{6, 8, false}, Case{8, 8, false}, Case{1, 1, true},
                          Case{3, 3, false}, Case{7, 7, false}}) {
        SCOPED_TRACE(c.loaded);
        RVWOptions o;
        o.QuickOption = c.loaded;
        o.autoDetect = false;
        o.viewonly = true;
        o.selectedscreen = 1;
        auto conn = Connection(o);
        Answers answers;
        ASSERT_TRUE(SessionDialog::RunPass(*conn));
        EXPECT_EQ(conn->Options().QuickOption, c.passed);
        EXPECT_EQ(conn->Options().autoDetect, c.autoDetect);
        EXPECT_TRUE(conn->Options().viewonly);
        EXPECT_EQ(conn->Options().selectedscreen, 1);
        EXPECT_TRUE(answers.boxes.empty());
    }
}

// The pass loads the plug-in the options name from the program folder, or unloads one it no longer
// names; one that cannot be loaded shows its box, stays out, and the pass confirms all the same.
TEST_F(SessionDialogTest, ThePassLoadsOrUnloadsThePlugin)
{
    RVWOptions o;
    o.QuickOption = 8;
    o.UseQSXPlugin = true;
    o.QSXPlugin = "XorPlugin.qsx";
    auto conn = Connection(o);
    {
        Answers answers;
        ASSERT_TRUE(SessionDialog::RunPass(*conn));
        EXPECT_TRUE(answers.boxes.empty());
        EXPECT_TRUE(conn->Plugin().Loaded());
        EXPECT_TRUE(conn->Plugin().Enabled());
        EXPECT_EQ(conn->Plugin().DisplayName(), "Keyed XOR");
        EXPECT_TRUE(conn->Options().oldplugin) << "it offers no interface object";
    }
    {
        // Another plug-in by name: the loaded one goes first.
        conn->Options().QSXPlugin = "XorPluginIntegrated.qsx";
        Answers answers;
        ASSERT_TRUE(SessionDialog::RunPass(*conn));
        EXPECT_EQ(conn->Plugin().LoadedName(), "XorPluginIntegrated.qsx");
        EXPECT_TRUE(conn->Plugin().OffersIntegratedInterface());
        EXPECT_FALSE(conn->Options().oldplugin);
    }
    {
        conn->Options().UseQSXPlugin = false;
        Answers answers;
        ASSERT_TRUE(SessionDialog::RunPass(*conn));
        EXPECT_FALSE(conn->Plugin().Loaded());
        EXPECT_FALSE(conn->Plugin().Enabled());
        EXPECT_FALSE(conn->Options().UseQSXPlugin);
    }
    for (const char* name : {"Missing.qsx", "XorPluginNoFree.qsx"}) {
        SCOPED_TRACE(name);
        conn->Options().UseQSXPlugin = true;
        conn->Options().QSXPlugin = name;
        Answers answers;
        EXPECT_TRUE(SessionDialog::RunPass(*conn));
        EXPECT_EQ(answers.boxes, std::vector<std::string>{
                                     "The Plugin cannot be loaded.\n\rPlease check its name integrity."});
        EXPECT_FALSE(conn->Plugin().Enabled());
    }
}

// The plug-in box lists the program folder's *.qsx files, the named one checked and selected.
TEST_F(SessionDialogTest, ThePluginBoxListsTheProgramFolder)
{
    RVWOptions o;
    o.UseQSXPlugin = true;
    o.QSXPlugin = "XorPluginIntegrated.qsx";
    auto conn = Connection(o);
    SessionDialog dialog(nullptr, *conn);
    auto* box = dialog.findChild<QComboBox*>("1091");
    ASSERT_NE(box, nullptr);
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    EXPECT_EQ(names, (QStringList{"XorPlugin.qsx", "XorPluginIntegrated.qsx", "XorPluginNoFree.qsx"}));
    EXPECT_EQ(box->currentText(), "XorPluginIntegrated.qsx");
    EXPECT_TRUE(ButtonOf(dialog, 1090)->isChecked());
    EXPECT_TRUE(ButtonOf(dialog, 1092)->isEnabled());
    ButtonOf(dialog, 1090)->setChecked(false);
    EXPECT_FALSE(ButtonOf(dialog, 1092)->isEnabled());
}

// Load... reads the file the question chose into the session: server, repeater, the stored password and
// the options; OK then keeps the file's options (the quick-option radio is not applied over them) and the
// server the dialog shows. A file without a port, or no file, changes nothing.
TEST_F(SessionDialogTest, LoadReadsAConnectionFileIntoTheSession)
{
    const std::string path = std::string(std::getenv("ORVIX_DATA_DIR")) + "/bench.rvw";
    ConnectionFileData data;
    data.host = "bench.example";
    data.port = 5902;
    data.proxyHost = "repeater.example";
    data.proxyPort = 5500;
    data.password = ObfuscatePassword("s3cret");
    RVWOptions fileOptions;
    fileOptions.viewonly = true;
    fileOptions.QuickOption = 3;
    fileOptions.preferred_encoding = 5;
    fileOptions.eightBit = 0;
    fileOptions.UseProxy = true;
    ASSERT_TRUE(WriteConnectionFile(path, data, true, fileOptions));
    const std::string noPort = std::string(std::getenv("ORVIX_DATA_DIR")) + "/noport.rvw";
    {
        FILE* f = std::fopen(noPort.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[connection]\nhost=nowhere\n", f);
        std::fclose(f);
    }

    RVWOptions o;
    o.QuickOption = 1;
    auto conn = Connection(o);
    SessionDialog dialog(nullptr, *conn);
    {
        Answers answers;
        EXPECT_FALSE(dialog.LoadConnectionFile());
        EXPECT_EQ(answers.questions, std::vector<std::string>{"LoadConnection"});
        EXPECT_TRUE(answers.boxes.empty());
    }
    {
        Answers answers({QString::fromStdString(noPort).toStdWString()});
        EXPECT_FALSE(dialog.LoadConnectionFile());
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_NE(answers.boxes[0].find("names no server"), std::string::npos);
        EXPECT_EQ(conn->Host(), "127.0.0.1");
        EXPECT_FALSE(dialog.ConfigLoaded());
    }
    Answers answers({QString::fromStdString(path).toStdWString()});
    ASSERT_TRUE(dialog.LoadConnectionFile());
    EXPECT_TRUE(dialog.ConfigLoaded());
    EXPECT_EQ(conn->Host(), "bench.example");
    EXPECT_EQ(conn->Port(), 5902);
    EXPECT_EQ(conn->ProxyHost(), "repeater.example");
    EXPECT_EQ(conn->ProxyPort(), 5500);
    EXPECT_EQ(RevealPassword(conn->StoredPassword()), "s3cret");
    EXPECT_TRUE(ButtonOf(dialog, 1098)->isChecked());
    EXPECT_TRUE(ButtonOf(dialog, 1126)->isChecked());
    EXPECT_TRUE(ButtonOf(dialog, 1095)->isChecked());
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << (answers.boxes.empty() ? "" : answers.boxes.front());
    EXPECT_EQ(conn->Host(), "bench.example");
    EXPECT_EQ(conn->Port(), 5902);
    EXPECT_TRUE(conn->UseProxy());
    EXPECT_EQ(conn->Options().QuickOption, 3);
    // Applying quick option 3 would have made them ZRLE at colour level 1.
    EXPECT_EQ(conn->Options().preferred_encoding, 5);
    EXPECT_EQ(conn->Options().eightBit, 0);
    EXPECT_TRUE(conn->Options().viewonly);
}

// The visible dialog needs a server: an address it cannot read keeps it open with a box; a typed one
// with a display number becomes the session's host and port.
TEST_F(SessionDialogTest, OkTakesTheTypedServer)
{
    RVWOptions o;
    o.QuickOption = 8;
    ClientConnection conn(m_host, o);
    SessionDialog dialog(nullptr, conn);
    auto* host = dialog.findChild<QComboBox*>("1001");
    ASSERT_NE(host, nullptr);
    Answers answers;
    host->setEditText("bench.example:");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(answers.boxes.size(), 1u);
    host->setEditText("bench.example:3");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(conn.Host(), "bench.example");
    EXPECT_EQ(conn.Port(), 5903);
}

// Cancelling the dialog of a new connection opens no session.
TEST_F(SessionDialogTest, ACancelledNewConnectionOpensNoSession)
{
    RVWviewerApp app;
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "135")
                d->reject();
    });
    EXPECT_FALSE(app.NewConnectionFromDialog());
    EXPECT_EQ(app.Connections(), 0u);
}

// Cancelled from a running session (the frame command, inside the program's event loop), the dialog ends
// neither that session nor the program.
TEST_F(SessionDialogTest, ACancelledNewConnectionLeavesTheProgramRunning)
{
    RVWviewerApp app;
    auto* running = new FrameWindow(app, app.Options(), "127.0.0.1", 5900);
    ASSERT_TRUE(app.RegisterConnection(running));
    QTimer::singleShot(0, [&app] {
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "135")
                    d->reject();
        });
        EXPECT_FALSE(app.NewConnectionFromDialog());
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(QCoreApplication::exec(), 7) << "the program was told to end";
    EXPECT_EQ(app.Connections(), 1u);
    delete running;
}

// The frame's context menu runs the frame command it offers: New Connection... opens the session dialog
// (cancelled here, so no session is added).
TEST_F(SessionDialogTest, TheContextMenuOpensANewConnectionsDialog)
{
    // After the earlier tests' dialogs, the menu's modal loop returned at once unless the application's
    // own loop had run: let it run once first, as the window tests do.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    RVWviewerApp app;
    FrameWindow frame(app, app.Options(), "127.0.0.1", 5900);
    bool dialogOpened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->objectName() == "215") {
                // Chosen as a user chooses it: the entry made active, then Return.
                for (QAction* a : m->actions())
                    if (a->objectName() == "50006" && a->isEnabled())
                        m->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(m, &enter);
            }
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "135") {
                dialogOpened = true;
                d->reject();
            }
        }
    });
    poll.start(20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
    QApplication::sendEvent(&frame, &event);
    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(app.Connections(), 0u);
}

} // namespace
} // namespace remote::test
