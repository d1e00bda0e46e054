// The front panel's windows on Qt's offscreen platform, built from the program folder's layout files (or
// from broken ones of the test's own): the control tables, LEDs lighting only what has a lit picture, the
// knob turned both ways, docking of the second panel, the unusable layouts, the wake thread, and the
// logon and credentials dialogs with the boxes they show.
#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "remote/app/FrameWindow.h"
#include "remote/app/RVWviewerApp.h"
#include "remote/app/ViewerWidget.h"
#include "remote/app/panel/Controls.h"
#include "remote/app/panel/LogonDialog.h"
#include "remote/app/panel/MacroDialog.h"
#include "remote/app/panel/ModifyDialog.h"
#include "remote/app/panel/PanelFrame.h"
#include "remote/core/Exception.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"
#include "remote/tests/QtWait.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace remote::test {
namespace {

using namespace remote::panel;

// Two screens side by side, the first of the offscreen platform's usual 800 x 600, so that full screen can
// be sent from one to the other.
std::string TwoScreenPlatform()
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("farglass-screens-" + std::to_string(::getpid()) + ".json"))
                                 .string();
    // The platform reads the file as the application starts; it goes when the program ends.
    static const struct Removed {
        std::string path;
        ~Removed()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } removed{path};
    std::ofstream(path)
        << R"({"screens": [)"
        << R"({"name": "left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},)"
        << R"({"name": "right", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96})"
        << "]}";
    return "offscreen:configfile=" + path;
}

const auto* const kQt = testing::AddGlobalTestEnvironment(
    new support::OffscreenQt<>("FarglassPanelWidgetTests", TwoScreenPlatform()));

// The message boxes the panel shows, answered with OK and kept.
class Boxes {
public:
    Boxes()
    {
        m_previous = compat::winmsg::SetAsker([this](const compat::winmsg::Question& q) {
            texts.push_back(QString::fromStdWString(q.text).toStdString() + " / " +
                            QString::fromStdWString(q.caption).toStdString());
            return compat::winmsg::IDOK;
        });
    }
    ~Boxes() { compat::winmsg::SetAsker(m_previous); }
    std::vector<std::string> texts;

private:
    compat::winmsg::Asker m_previous;
};

struct Session {
    RVWviewerApp app;
    FrameWindow* frame = nullptr;
    Session()
    {
        app.Options().AutoReconnect = 0;
        frame = new FrameWindow(app, app.Options(), "127.0.3.12", 5900);
        app.RegisterConnection(frame);
    }
    ~Session() { delete frame; }
};

CControlBase* ByCaption(CPanelFrame& p, int controlId)
{
    for (const auto& [id, r] : p.CommandTable())
        if (r.controlId == controlId)
            return r.control;
    return nullptr;
}

int WindowId(CPanelFrame& p, int controlId)
{
    for (const auto& [id, r] : p.CommandTable())
        if (r.controlId == controlId)
            return id;
    return 0;
}

TEST(PanelWidgets, TheLayoutBuildsTheControlsAndTheirTables)
{
    Session s;
    ASSERT_TRUE(s.frame->AttachPanel(1));
    CPanelFrame& p = *s.frame->Panel();
    // The offscreen screen is smaller than 1241 x 827.
    EXPECT_EQ(std::filesystem::path(p.ModelFile()).filename(), "small_QW760layout.xml");
    EXPECT_EQ(s.frame->size(), QSize(p.MainWidth(), p.MainHeight()));
    EXPECT_FALSE(s.frame->mask().isEmpty());
    EXPECT_FALSE(s.frame->mask().contains(QPoint(0, 0))) << "the magenta corner is outside the shape";
    EXPECT_TRUE(s.frame->mask().contains(QPoint(p.MainWidth() / 2, p.MainHeight() / 2)));
    // Keys with a key code are in the command table; the one without (LOCAL) is not, nor lit by its LED.
    for (int code : {11, 12, 13, 14, 50, 51, 52, 21, 22, 23, 24})
        EXPECT_NE(ByCaption(p, code), nullptr) << code;
    EXPECT_EQ(ByCaption(p, 0), nullptr);
    const auto& leds = p.LedTable();
    ASSERT_TRUE(leds.count(3));
    ASSERT_EQ(leds.at(3).size(), 2u) << "HOLD and its LED picture, not LOCAL";
    EXPECT_EQ(leds.at(3)[0], ByCaption(p, 13));
    EXPECT_NE(qobject_cast<CDrawPicCtrl*>(leds.at(3)[1]), nullptr);
    for (int id : {5000, 5001, 5002, 5003, 1027})
        EXPECT_NE(p.SpecialButton(id), nullptr) << id;
    ASSERT_NE(p.SecondPanel(), nullptr);
    EXPECT_EQ(ByCaption(p, 21)->parentWidget(), p.SecondPanel());
    // Ids come from one counter in creation order, the special buttons apart.
    EXPECT_LT(WindowId(p, 11), WindowId(p, 12));
    EXPECT_LT(WindowId(p, 52), WindowId(p, 21));
}

QRgb Centre(QWidget* w)
{
    const QImage image = w->grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 4);
}

bool Yellowish(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 150 && qBlue(c) < 100;
}

TEST(PanelWidgets, LedsLightControlsWithALitPictureAndLedZeroDarkensAll)
{
    Session s;
    ASSERT_TRUE(s.frame->AttachPanel(1));
    CPanelFrame& p = *s.frame->Panel();
    s.frame->show();
    auto* ch1 = qobject_cast<CDrawButton*>(ByCaption(p, 11));
    auto* hold = qobject_cast<CDrawButton*>(ByCaption(p, 13));
    auto* holdLed = qobject_cast<CDrawPicCtrl*>(p.LedTable().at(3)[1]);
    ASSERT_TRUE(ch1 && hold && holdLed);
    EXPECT_FALSE(Yellowish(Centre(ch1)));
    p.SetLed(1, true);
    EXPECT_TRUE(ch1->Lit());
    EXPECT_TRUE(Yellowish(Centre(ch1))) << std::hex << Centre(ch1);
    p.SetLed(3, true);
    EXPECT_FALSE(hold->Lit()) << "HOLD has no lit picture";
    EXPECT_TRUE(holdLed->Lit());
    EXPECT_GT(qGreen(Centre(holdLed)), 200) << "the LED's lit frame";
    p.SetLed(77, true); // no control carries it
    p.SetLed(0, true);
    EXPECT_FALSE(ch1->Lit());
    EXPECT_FALSE(holdLed->Lit());
    EXPECT_FALSE(Yellowish(Centre(ch1)));
}

TEST(PanelWidgets, KnobKeysTurnTheKnobBothWaysWithWrap)
{
    Session s;
    ASSERT_TRUE(s.frame->AttachPanel(1));
    CPanelFrame& p = *s.frame->Panel();
    auto* knob = qobject_cast<CDrawRoundCtrl*>(ByCaption(p, 50));
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(knob->FrameCount(), 12);
    const int left = WindowId(p, 51), right = WindowId(p, 52);
    p.OnCommand(left, 1);
    EXPECT_EQ(knob->FrameIndex(), 11) << "back from 0 wraps to the last frame";
    p.OnCommand(right, 2);
    p.OnCommand(right, 1);
    EXPECT_EQ(knob->FrameIndex(), 1) << "forward from the last wraps to 0";
    p.OnDoubleClick(left, 3); // no double-click code: a press of kind 3, which turns the knob too
    EXPECT_EQ(knob->FrameIndex(), 0);
    p.OnDoubleClick(WindowId(p, 12), 3); // a double-click code: sent instead, nothing turns
    EXPECT_EQ(knob->FrameIndex(), 0);
}

TEST(PanelWidgets, TheSecondPanelDocksWithinThirtyPixels)
{
    Session s;
    ASSERT_TRUE(s.frame->AttachPanel(1));
    CPanelFrame& p = *s.frame->Panel();
    s.frame->move(10, 10);
    s.frame->show();
    p.ShowPanel();
    QWidget* side = p.SecondPanel();
    const auto edge = [&] { return s.frame->frameGeometry().x() + s.frame->frameGeometry().width(); };
    ASSERT_TRUE(ProcessEventsUntil([&] { return side->pos() == QPoint(edge(), s.frame->y()); }));
    EXPECT_TRUE(p.Docked());
    side->move(edge() + 31, s.frame->y() + 40);
    ASSERT_TRUE(ProcessEventsUntil([&] { return side->x() == edge() + 31; }));
    EXPECT_FALSE(p.Docked());
    s.frame->move(20, 10); // an undocked panel stays where it is
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.frame->x() == 20; }));
    EXPECT_EQ(side->x(), 10 + p.MainWidth() + 31);
    side->move(edge() + 30, s.frame->y() + 40);
    ASSERT_TRUE(ProcessEventsUntil([&] { return side->pos() == QPoint(edge(), s.frame->y()); }))
        << side->x() << " " << edge();
    EXPECT_TRUE(p.Docked());
    s.frame->move(40, 30); // a docked one follows the frame
    EXPECT_TRUE(ProcessEventsUntil([&] { return side->pos() == QPoint(edge(), 30); }));
}

TEST(PanelWidgets, RecordingKeepsTheKeysAsSent)
{
    Session s;
    ASSERT_TRUE(s.frame->AttachPanel(1));
    CPanelFrame& p = *s.frame->Panel();
    p.OnCommand(5003, 1);
    MacroDialog* macro = p.Macro();
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(p.SpecialButton(5003)->State(), CDrawButton::kDisabled);
    auto* text = macro->findChild<QPlainTextEdit*>("1165");
    auto* addWait = macro->findChild<QPushButton*>("1175");
    auto* replay = macro->findChild<QPushButton*>("1172");
    EXPECT_FALSE(addWait->isEnabled());
    macro->OnCommand(1173);
    EXPECT_TRUE(p.Recording());
    EXPECT_TRUE(addWait->isEnabled());
    EXPECT_FALSE(replay->isEnabled());
    p.OnCommand(WindowId(p, 11), 1);
    p.OnDoubleClick(WindowId(p, 12), 3); // its double-click code is what is sent, and recorded
    macro->findChild<QLineEdit*>("1167")->setText("250");
    macro->OnCommand(1175);
    macro->OnCommand(1173);
    p.OnCommand(WindowId(p, 13), 1); // not recording any more
    EXPECT_EQ(text->toPlainText(), "11 1\n112 3\n-1 250\n");
    EXPECT_TRUE(replay->isEnabled());
    macro->close();
    EXPECT_EQ(p.SpecialButton(5003)->State(), CDrawButton::kNormal);
}

TEST(PanelWidgets, FullScreenTakesTheScreenUntilTheExitBoxIsClicked)
{
    Session s;
    ASSERT_TRUE(s.frame->AttachPanel(1));
    CPanelFrame& p = *s.frame->Panel();
    s.frame->show();
    QScrollArea* view = s.frame->ScrollArea();
    const QRect screen = s.frame->screen()->geometry();
    p.ToggleFullScreen();
    EXPECT_TRUE(p.FullScreen());
    EXPECT_TRUE(view->isWindow());
    EXPECT_EQ(view->width(), screen.width());
    QWidget* exitBox = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "CancelFullScreenDlg" && w->isVisible())
            exitBox = w;
    ASSERT_NE(exitBox, nullptr);
    EXPECT_EQ(exitBox->geometry(), QRect(screen.width() / 2 - 100, 0, 200, 40));
    EXPECT_EQ(qobject_cast<QLabel*>(exitBox)->text(), "Click to Exit Full Screen!");
    // The box keeps out of the picture: it goes when the pointer moves down into the view and comes back
    // at the top edge; between the two distances it stays as it is.
    struct Move {
        int y;
        bool boxShown;
    };
    for (const Move m :
         {Move{11, false}, Move{5, false}, Move{4, true}, Move{10, true}, Move{300, false}, Move{0, true}}) {
        const QPointF at(screen.x() + 200, screen.y() + m.y);
        QMouseEvent move(QEvent::MouseMove, s.frame->Viewer()->mapFromGlobal(at), at, Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s.frame->Viewer(), &move);
        EXPECT_EQ(exitBox->isVisible(), m.boxShown) << "pointer at y " << m.y;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(exitBox, &release);
    EXPECT_FALSE(p.FullScreen());
    EXPECT_FALSE(view->isWindow());
    EXPECT_EQ(view->parentWidget(), s.frame);
}

// The options dialog of the frame, changed by change and accepted with its OK button.
void ChangeOptions(FrameWindow& frame, const std::function<void(QDialog&)>& change)
{
    bool answered = false;
    // A timer of this call's own: it goes with the call, whatever the dialog did.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w);
                dialog && dialog->objectName() == "151" && dialog->isVisible() && !answered) {
                answered = true;
                answer.stop();
                change(*dialog);
                dialog->findChild<QPushButton*>("1")->click();
                return;
            }
    });
    answer.start();
    frame.SysCommand(1012);
    EXPECT_TRUE(answered);
}

// Full screen is one state whichever way it comes: the panel's FULL button sets the option that the
// options dialog shows and a connection file saves, unticking it there leaves, and naming another screen
// there while full screen moves the view and its exit box to that screen.
TEST(PanelWidgets, FullScreenIsTheOptionTheDialogShowsAndChanges)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    // The sessions of earlier tests ended the application as their last connection went, which ends
    // every local loop (the options dialog's) at once until the application's own loop runs again: it runs
    // here for a moment.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    Session s;
    ASSERT_TRUE(s.frame->AttachPanel(1));
    CPanelFrame& p = *s.frame->Panel();
    RVWOptions& o = s.frame->Connection().Options();
    o.selectedscreen = 1;
    s.frame->show();
    QScrollArea* view = s.frame->ScrollArea();
    const auto exitBox = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "CancelFullScreenDlg" && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };

    p.ToggleFullScreen();
    ASSERT_TRUE(p.FullScreen());
    EXPECT_TRUE(o.fullscreen);
    bool shownTicked = false;
    ChangeOptions(*s.frame, [&](QDialog& d) {
        auto* full = d.findChild<QAbstractButton*>("1027");
        ASSERT_TRUE(full && full->isEnabled());
        shownTicked = full->isChecked();
        full->click();
    });
    EXPECT_TRUE(shownTicked) << "the dialog showed the full-screen view as windowed";
    EXPECT_FALSE(p.FullScreen());
    EXPECT_FALSE(o.fullscreen);
    EXPECT_FALSE(view->isWindow());
    EXPECT_EQ(exitBox(), nullptr);

    s.frame->SysCommand(110);
    ASSERT_TRUE(p.FullScreen());
    EXPECT_EQ(view->geometry().topLeft(), screens[0]->geometry().topLeft());
    ChangeOptions(*s.frame, [](QDialog& d) {
        auto* screen = d.findChild<QComboBox*>("1166");
        ASSERT_TRUE(screen && screen->isEnabled());
        ASSERT_EQ(screen->count(), 3);
        screen->setCurrentIndex(2);
    });
    const QRect right = screens[1]->geometry();
    EXPECT_TRUE(p.FullScreen());
    EXPECT_EQ(view->geometry().topLeft(), right.topLeft());
    EXPECT_EQ(view->width(), right.width());
    EXPECT_GE(view->height(), right.height());
    ASSERT_NE(exitBox(), nullptr);
    EXPECT_EQ(exitBox()->geometry(), QRect(right.x() + right.width() / 2 - 100, right.y(), 200, 40));
    s.frame->SysCommand(110);
    EXPECT_FALSE(p.FullScreen());
    EXPECT_FALSE(o.fullscreen);
}

// Nothing listens at the address: the connecting box shows while the connect runs and goes with the
// failure, whose warning names the address.
TEST(PanelWidgets, AFailedConnectClosesTheConnectingBox)
{
    RVWviewerApp app;
    app.Options().AutoReconnect = 0;
    QString warning;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->accept();
        }
    });
    answer.start(10);
    const auto waitingBox = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "CWaitingDialog" && w->isVisible())
                return true;
        return false;
    };
    ASSERT_TRUE(app.NewPanelConnection("127.0.3.14", 5900, "admin", "secret", 1));
    EXPECT_TRUE(waitingBox());
    EXPECT_TRUE(ProcessEventsUntil([&] { return app.Connections() == 0; }, 20000));
    EXPECT_FALSE(waitingBox());
    EXPECT_TRUE(warning.contains("127.0.3.14 port 5900")) << warning.toStdString();
}

// The default options file of the test's own, naming a server when server is not empty.
class DefaultOptions {
public:
    explicit DefaultOptions(const std::string& server)
    {
        const std::filesystem::path config =
            std::filesystem::path(std::getenv("ORVIX_DATA_DIR")) / "default-server";
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(config / "Skyvane");
        if (!server.empty())
            std::ofstream(config / "Skyvane" / "options.rvw") << server;
        const char* was = std::getenv("XDG_CONFIG_HOME");
        m_previous = was ? was : "";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    ~DefaultOptions() { ::setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1); }

private:
    std::string m_previous;
};

// Answers the session dialog (confirmed or cancelled) and keeps the server it offered; accepts the
// warning of a failed connect.
class SessionAnswer {
public:
    explicit SessionAnswer(bool confirm)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, confirm] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->accept();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal);
                       dialog && dialog->objectName() == "135") {
                offered = dialog->findChild<QComboBox*>("1001")->currentText();
                confirm ? dialog->accept() : dialog->reject();
            }
        });
        m_timer.start(10);
    }
    QString offered;

private:
    QTimer m_timer;
};

// A server saved as the default is offered in the session dialog before any logon; confirmed, the panel
// session starts on that server. Without one the logon goes on.
TEST(PanelWidgets, ADefaultServerIsOfferedBeforeTheLogon)
{
    {
        DefaultOptions none("");
        RVWviewerApp app;
        SessionAnswer answer(true);
        EXPECT_EQ(app.ConnectDefaultServer(), -1);
        EXPECT_TRUE(answer.offered.isEmpty());
    }
    DefaultOptions saved("[connection]\nhost=127.0.3.176\nport=5901\n");
    RVWviewerApp app;
    app.Options().AutoReconnect = 0;
    SessionAnswer answer(true);
    ASSERT_EQ(app.ConnectDefaultServer(), 0);
    EXPECT_EQ(answer.offered, "127.0.3.176::5901");
    FrameWindow* frame = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FrameWindow*>(w))
            frame = f;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Connection().Host(), "127.0.3.176");
    EXPECT_EQ(frame->Connection().Port(), 5901);
    ASSERT_NE(frame->Panel(), nullptr);
    EXPECT_TRUE(frame->Panel()->Built());
    EXPECT_TRUE(ProcessEventsUntil([&] { return app.Connections() == 0; }, 20000));
}

TEST(PanelWidgets, ACancelledDefaultServerStartsNoSession)
{
    DefaultOptions saved("[connection]\nhost=127.0.3.177\nport=5900\n");
    RVWviewerApp app;
    SessionAnswer answer(false);
    EXPECT_EQ(app.ConnectDefaultServer(), 2);
    EXPECT_EQ(answer.offered, "127.0.3.177");
    EXPECT_EQ(app.Connections(), 0u);
}

std::string CopyFolder(const std::string& name)
{
    // A program folder of the test's own: the real layout files and pictures, which a case then breaks.
    const std::filesystem::path to = std::filesystem::path(std::getenv("ORVIX_DATA_DIR")) / name;
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to / "panel");
    const std::filesystem::path from = Utility::GetProgramFolder();
    for (const char* f : {"windowlayout.xml", "QW760layout.xml", "small_QW760layout.xml"})
        std::filesystem::copy_file(from / f, to / f);
    std::filesystem::copy(from / "panel", to / "panel");
    return to.string();
}

void Edit(const std::string& file, const std::string& from, const std::string& to)
{
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc) << text;
}

TEST(PanelWidgets, UnusableLayoutsGiveNoPanelOrEndTheSession)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> breakIt;
        bool built;
        std::string quiet{}; // the QuietException's text, when the session ends
        std::string box{};
    };
    const Case cases[] = {
        {"no windowlayout.xml",
         [](const std::string& f) { std::filesystem::remove(f + "/windowlayout.xml"); }, false},
        {"another Class",
         [](const std::string& f) { Edit(f + "/windowlayout.xml", "RVWMDI_Window", "RVWviewer"); }, false},
        {"no model file", [](const std::string& f) { std::filesystem::remove(f + "/small_QW760layout.xml"); },
         false},
        {"a model file that does not parse",
         [](const std::string& f) { Edit(f + "/small_QW760layout.xml", "</QWViewer>", ""); }, false},
        {"a MainFrame without Image",
         [](const std::string& f) {
             Edit(f + "/small_QW760layout.xml", "<MainFrame Image=", "<MainFrame I=");
         },
         false, "Not found background image", "Not found background image / error"},
        {"a CtrlPanelDialog without Image",
         [](const std::string& f) {
             Edit(f + "/small_QW760layout.xml", "<CtrlPanelDialog Image=", "<CtrlPanelDialog I=");
         },
         false, "CtrlPanelDialog Not found image", "Not found image / error"},
        {"a control whose picture is missing",
         [](const std::string& f) { std::filesystem::remove(f + "/panel/small_knob.png"); }, true},
        {"a picture path that leaves the folder",
         [](const std::string& f) {
             std::filesystem::copy_file(f + "/panel/small_side.png", f + "/../outside.png",
                                        std::filesystem::copy_options::overwrite_existing);
             Edit(f + "/small_QW760layout.xml", "panel\\small_side.png", "..\\outside.png");
         },
         true},
    };
    for (const Case& c : cases) {
        const std::string folder = CopyFolder("layout");
        c.breakIt(folder);
        Boxes boxes;
        Session s;
        auto panel = std::make_unique<CPanelFrame>(s.frame->Connection(), *s.frame, 1, folder);
        std::string quiet;
        bool built = false;
        try {
            built = panel->CreateControls();
        } catch (const QuietException& e) {
            quiet = e.Text();
        }
        EXPECT_EQ(built, c.built) << c.name;
        EXPECT_EQ(quiet, c.quiet) << c.name;
        EXPECT_EQ(boxes.texts, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box})
            << c.name;
        if (std::string(c.name) == "a control whose picture is missing") {
            EXPECT_EQ(ByCaption(*panel, 50), nullptr);
        }
        if (std::string(c.name) == "a picture path that leaves the folder") {
            EXPECT_EQ(panel->SecondPanel(), nullptr) << "refused like a missing picture";
        }
    }
}

int Threads()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

TEST(PanelWidgets, ThePanelEndsItsWakeThreadWhenItGoes)
{
    Session s;
    const int before = Threads();
    auto panel = std::make_unique<CPanelFrame>(s.frame->Connection(), *s.frame, 1);
    EXPECT_EQ(Threads(), before + 1);
    panel.reset(); // within its first 30 s: the thread is woken and joined, not left to sleep on
    EXPECT_EQ(Threads(), before);
}

// Fills the dialog's fields once it shows, then presses Enter in the confirmation; answers run in order.
void WhenShown(const char* name, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(w);
                return;
            }
    });
    timer->start(20);
}

void Type(QWidget* dialog, const char* field, const QString& text)
{
    auto* e = dialog->findChild<QLineEdit*>(field);
    ASSERT_NE(e, nullptr) << field;
    e->setText(e->maxLength() < text.size() ? text.left(e->maxLength()) : text);
}

void Enter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(PanelWidgets, TheCredentialsDialogRefusesAConfirmationInAnotherCase)
{
    Boxes boxes;
    CModifyDialog dialog(Utility::GetProgramFolder(), nullptr);
    WhenShown("CModifyDialog", [&](QWidget* d) {
        Type(d, "1002", "service-engineer-1234");
        Type(d, "1003", "Secret99x");
        Type(d, "1004", "secret99");
        Enter(d->findChild<QLineEdit*>("1004"));
        Type(d, "1004", "Secret99");
        Enter(d->findChild<QLineEdit*>("1004"));
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{"Please reenter your password to confirm it is correct! / Error"});
    EXPECT_EQ(dialog.UserName(), "service-engineer-12") << "at most 19 characters";
    EXPECT_EQ(dialog.Password(), "Secret99");

    CModifyDialog cancelled(Utility::GetProgramFolder(), nullptr);
    WhenShown("CModifyDialog", [](QWidget* d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d->findChild<QLineEdit*>("1002"), &esc);
    });
    EXPECT_EQ(cancelled.DoModal(), 2);
}

// The application is told to end while the logon window is up (as on SIGTERM): the window goes while
// still shown, its address box closing its list after the window's own part is gone.
TEST(PanelWidgets, TheLogonWindowGoesSafelyWhenTheApplicationEnds)
{
    auto dialog = std::make_unique<CLogonDialog>("QW_IP:127.0.3.178", std::vector<std::string>{});
    QApplication::exit(0);
    EXPECT_EQ(dialog->DoModal(), 2);
    EXPECT_TRUE(dialog->isVisible());
    dialog.reset();
}

TEST(PanelWidgets, TheLogonWindowListsTheCommandLineAndTheRemembered)
{
    ::setenv("XDG_CONFIG_HOME", std::getenv("ORVIX_DATA_DIR"), 1);
    std::filesystem::remove_all(std::string(std::getenv("ORVIX_DATA_DIR")) + "/Orvix");
    support::SimProcess qw720({"--address", "127.0.3.11", "--model", "QW720", "--discovery-port", "4567"});
    ASSERT_TRUE(qw720.started());
    Boxes boxes;
    {
        // Nothing remembered: the command line's entry is selected with its type; an empty password is
        // refused; the discovered instrument is listed.
        CLogonDialog dialog("QW_IP:127.0.3.12::5901 QW_TYPE:3", {"127.0.3.11"});
        WhenShown("CLogonDialog", [&](QWidget* d) {
            auto* box = d->findChild<QComboBox*>("1002");
            ASSERT_EQ(box->count(), 2);
            EXPECT_EQ(box->currentText(), "127.0.3.12::5901");
            EXPECT_EQ(box->itemText(1), "127.0.3.11");
            Type(d, "1165", "admin");
            Enter(d->findChild<QLineEdit*>("1165"));
            Type(d, "1166", "secret");
            Enter(d->findChild<QLineEdit*>("1166"));
        });
        ASSERT_EQ(dialog.DoModal(), 1);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Please enter the password! / Error"});
        EXPECT_EQ(dialog.Address(), "127.0.3.12::5901");
        EXPECT_EQ(dialog.Type(), 3) << "the entry's type, not asked";
    }
    {
        // Remembered: that entry is selected, the user name filled in; another address typed beside the
        // selected entry is asked its type.
        CLogonDialog dialog("QW_IP:127.0.3.13 QW_TYPE:5", {});
        WhenShown("CLogonDialog", [&](QWidget* d) {
            auto* box = d->findChild<QComboBox*>("1002");
            ASSERT_EQ(box->count(), 2);
            EXPECT_EQ(box->currentText(), "127.0.3.12::5901");
            EXPECT_EQ(d->findChild<QLineEdit*>("1165")->text(), "admin");
            box->setCurrentText("127.0.3.11");
            EXPECT_EQ(box->currentIndex(), 1) << "typing keeps the selection";
            Type(d, "1166", "secret");
            Enter(box->lineEdit());
        });
        ASSERT_EQ(dialog.DoModal(), 1);
        EXPECT_EQ(dialog.Address(), "127.0.3.11");
        EXPECT_EQ(dialog.Type(), 3) << "QW720's type from its answer";
    }
    CLogonDialog closed("", {});
    WhenShown("CLogonDialog", [](QWidget* d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d->findChild<QLineEdit*>("1165"), &esc);
    });
    EXPECT_EQ(closed.DoModal(), 2);
}

} // namespace
} // namespace remote::test
