/*
 * Runs the window of one viewer session: it builds the toolbar, the scroll area and the remote
 * view, connects on a background thread, and turns buttons, menu entries and hot keys into calls
 * on the connection. Run starts that thread, which posts back to Connected or ConnectFailed;
 * Connected attaches the view before it starts the update thread. Notifications from the
 * connection are queued to the window's thread, and prompts make the asking thread wait for the
 * user's answer. SysCommand is where the frame's commands meet, whichever way they were given.
 * FinalClose shuts down once, and m_closing must be set before the thread is joined, because a
 * waiting prompt gives up on that flag.
 */
#include "remote/app/FrameWindow.h"
#include "remote/app/ExtensionWindows.h"
#include "remote/app/ChatDialog.h"
#include "remote/app/FileTransferDialog.h"
#include "remote/app/BellTone.h"

#include "compat/winmsg/WinMsg.h"
#include "remote/app/HandshakePrompts.h"
#include "remote/app/KeySyms.h"
#include "remote/app/LocalClipboard.h"
#include "remote/app/MessageBoxes.h"
#include "remote/app/OptionsDialog.h"
#include "remote/app/TitleBar.h"
#include "remote/app/RVWviewerApp.h"
#include "remote/app/ViewerWidget.h"
#include "remote/app/panel/PanelFrame.h"
#include "remote/app/panel/WaitingBox.h"
#include "remote/core/ConnectionFile.h"
#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/Texts.h"
#include "remote/core/MRU.h"
#include "remote/core/ParseDisplay.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <future>
#include <thread>

namespace remote {

namespace {

// The toolbar's buttons in order; without the server's extensions only the first nine exist.
struct ToolbarButton {
    // It also becomes the action's object name, by which ServerStateChanged finds button 50018.
    int command;
    int tooltip; // the number of its text
    QStyle::StandardPixmap icon;
};
// The position of a row matters: without extensions CreateToolbarButtons stops after nine, so
// 50019 is the last button of the short toolbar. A row inserted above it would push it out.
constexpr ToolbarButton kToolbarButtons[] = {
    {50010, 50149, QStyle::SP_ComputerIcon},
    {50013, 50150, QStyle::SP_TitleBarMaxButton},
    {50014, 50151, QStyle::SP_FileDialogDetailedView},
    {50015, 50152, QStyle::SP_BrowserReload},
    {50017, 50153, QStyle::SP_ArrowUp},
    {156, 50154, QStyle::SP_DialogApplyButton},
    {157, 50155, QStyle::SP_MessageBoxInformation},
    {50011, 50156, QStyle::SP_DialogCloseButton},
    {50019, 50157, QStyle::SP_TitleBarShadeButton},
    {50018, 50158, QStyle::SP_MediaPause},
    {50012, 50159, QStyle::SP_DirOpenIcon},
    {50020, 50160, QStyle::SP_TitleBarNormalButton},
    {50021, 50161, QStyle::SP_DesktopIcon},
    {50022, 50162, QStyle::SP_MessageBoxQuestion},
};

// Toolbar commands and the frame commands they stand for.
constexpr std::pair<int, int> kToolbarToFrame[] = {
    {50010, 108},   {50013, 110},   {50014, 1012},  {50015, 111},   {50017, 155},
    {50019, 50106}, {50020, 50110}, {50021, 50111}, {50012, 50100}, {50022, 50112},
};

// Commands whose features come with later versions of the viewer: shown, but disabled.
constexpr int kLaterCommands[] = {
    157, // status window
};

// These are X keysyms, not Qt key codes; SendKeys hands them to the connection unchanged.
constexpr uint32_t kControlL = 0xFFE3, kControlR = 0xFFE4, kAltL = 0xFFE9, kAltR = 0xFFEA, kDelete = 0xFFFF,
                   kEscape = 0xFF1B, kSuperL = 0xFFEB, kSuperR = 0xFFEC, kMenu = 0xFF67;

} // namespace

// The buttons and menu entries ask this for their enabled state, and SysCommand asks it again
// before acting, so a listed command is refused even when it comes from a hot key. Toolbar numbers
// and frame numbers are checked against the same list.
bool FrameWindow::CommandAvailable(int command)
{
    for (int c : kLaterCommands)
        if (c == command)
            return false;
    return true;
}

// Only the widgets are built here; negotiation starts with Run. The connection is made in the
// initialiser list because the body already reads its options.
FrameWindow::FrameWindow(RVWviewerApp& app, const RVWOptions& options, const std::string& host, int port)
    : m_app(app),
      m_conn(std::make_unique<ClientConnection>(static_cast<ViewerHost&>(*this), options, host, port))
{
    setObjectName("RVWMDI_Window");
    // The extension windows get a question to ask, not a value, since full screen can be switched
    // at any time during the session.
    m_extensions = std::make_unique<ExtensionWindows>(*m_conn, [this] { return InFullScreenMode(); });
    setWindowTitle("RVWviewer");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolbar();
    layout->addWidget(m_toolbar);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_viewer = new ViewerWidget(m_scroll);
    m_viewer->SetStatusText(
        QString("Connecting to %1 port %2 ...").arg(QString::fromStdString(host)).arg(port));
    // A placeholder size for the status text; SizeWindow replaces the frame's size once the remote
    // screen is known.
    m_viewer->resize(640, 400);
    m_scroll->setWidget(m_viewer);
    layout->addWidget(m_scroll, 1);
    m_toolbar->setVisible(m_conn->Options().showtoolbar);
    // The option is asked here and not isVisible(), which is still false for a child of a window
    // that has not been shown. A toolbar 30 pixels high gives a frame of 640 x 430.
    resize(640, 400 + (m_conn->Options().showtoolbar ? m_toolbar->sizeHint().height() : 0));
    m_titleBar = new TitleBar(this);
    connect(m_titleBar, &TitleBar::Command, this, [this](int command) { SysCommand(command); });
    m_viewer->SetEdgeScroll([this](const QPoint& global) { return EdgeScroll(global); });
    m_viewer->SetCommandHandler([this](int command) { SysCommand(command); });
    // The hot keys work in every window of the session, not only where the viewer has the keyboard.
    qApp->installEventFilter(this);
}

// The filter goes first, so that no key event reaches a window that is being taken apart.
// FinalClose does nothing if closeEvent has already run it. The waiting box is still there when
// the window closed before Connected or ConnectFailed got past their m_closing test, and deleting
// null is harmless otherwise. The panel is released while the connection it was given still
// exists.
FrameWindow::~FrameWindow()
{
    qApp->removeEventFilter(this);
    FinalClose();
    delete m_waiting;
    m_panel.reset();
    // A window the application never took (a cancelled new connection, a full list) was never counted:
    // it must not look like a lost session and end the program.
    if (m_registered)
        m_app.DeregisterConnection(this, m_exitCode);
}

void FrameWindow::BuildToolbar()
{
    m_toolbar = new QToolBar("RVW ToolBar", this);
    m_toolbar->setObjectName("50016");
    m_toolbar->setIconSize(QSize(20, 20));
    // The toolbar is empty at this point, so the buttons are appended; the separator and the
    // address box must follow them. Connected calls this again once it is known whether the server
    // has the extensions.
    CreateToolbarButtons(false);
    m_toolbar->addSeparator();
    auto* address = new QComboBox(m_toolbar);
    address->setObjectName("9999");
    address->setEditable(true);
    address->setMinimumWidth(160);
    address->setToolTip("Server to connect to (host, host:display or host::port)");
    {
        // The recent servers, most recent first.
        MRU mru;
        std::string item;
        // Entries for which GetItem does not return a positive result are skipped.
        for (int i = 0; i < mru.NumItems(); ++i)
            if (mru.GetItem(i, item) > 0)
                address->addItem(QString::fromStdString(item));
        // Filling an empty combo box selects its first entry; -1 clears that, so that the field
        // starts blank instead of showing the latest server.
        address->setCurrentIndex(-1);
    }
    m_toolbar->addWidget(address);
    auto* go = new QToolButton(m_toolbar);
    go->setObjectName("9998");
    go->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    go->setToolTip("Connect");
    m_toolbar->addWidget(go);
    // The typed text is cut to 256 characters and parsed. Text that does not parse, that yields no
    // host, or whose host is exactly "ID" is dropped without a message, and therefore does not
    // enter the list of recent servers either.
    connect(go, &QToolButton::clicked, this, [this, address] {
        const std::string text = address->currentText().left(256).toStdString();
        Log(5, "CLICKK %s\n", text.c_str());
        std::string host;
        int port = 0;
        if (!ParseDisplay(text, host, port) || host.empty() || host == "ID")
            return;
        MRU().AddItem(text);
        m_app.NewConnection(host, port);
    });
}

// Replaces the command buttons and leaves the separator and the address box alone, which lack the
// "button" property. actions() returns a copy of the list, so deleting inside the loop does not
// disturb the iteration, and a deleted action leaves the toolbar by itself.
void FrameWindow::CreateToolbarButtons(bool extended)
{
    for (QAction* a : m_toolbar->actions())
        if (a->property("button").toBool())
            delete a;
    // With the old buttons gone, the first action left is the separator, and inserting before it
    // keeps the buttons at the front in table order. On the first call nothing is left; a null
    // position makes insertAction append.
    QAction* before = m_toolbar->actions().isEmpty() ? nullptr : m_toolbar->actions().first();
    const std::size_t count = extended ? std::size(kToolbarButtons) : 9;
    for (std::size_t i = 0; i < count; ++i) {
        const ToolbarButton& b = kToolbarButtons[i];
        auto* a = new QAction(style()->standardIcon(b.icon), QString::fromUtf8(text::Message(b.tooltip)),
                              m_toolbar);
        a->setObjectName(QString::number(b.command));
        // The mark by which the next call recognises what it may delete. A button added without it
        // would survive the rebuild and appear twice.
        a->setProperty("button", true);
        a->setToolTip(QString::fromUtf8(text::Message(b.tooltip)));
        a->setEnabled(CommandAvailable(b.command));
        const int command = b.command;
        connect(a, &QAction::triggered, this, [this, command] { OnToolbarCommand(command); });
        m_toolbar->insertAction(before, a);
    }
}

// Run looks at Built() to choose between the waiting box and the frame, so a panel has to be
// attached before it. m_panel stays set even when its controls could not be created, which is why
// the rest of the class tests both the pointer and Built().
bool FrameWindow::AttachPanel(int instrumentType)
{
    m_panel = std::make_unique<panel::CPanelFrame>(*m_conn, *this, instrumentType);
    return m_panel->CreateControls();
}

void FrameWindow::Run()
{
    if (m_panel && m_panel->Built()) {
        // With a panel the frame itself stays hidden for now; SizeWindow shows it after the
        // connection stands.
        m_waiting = new panel::WaitingBox;
        m_waiting->show();
    } else {
        show();
    }
    // Negotiation can stop for a password or another question, and the window has to go on
    // handling events to show it. The outcome comes back as a queued call, so Connected and
    // ConnectFailed run on the window's thread and may touch widgets.
    m_connectThread.Start([this] {
        try {
            m_conn->NegotiateConnection();
            QMetaObject::invokeMethod(
                this, [this] { Connected(); }, Qt::QueuedConnection);
        } catch (const Exception& e) {
            // Text and kind are copied out because the exception is gone by the time the queued
            // call runs.
            const QString text = QString::fromStdString(e.Text());
            const int kind = static_cast<int>(e.GetKind());
            QMetaObject::invokeMethod(
                this, [this, text, kind] { ConnectFailed(text, kind); }, Qt::QueuedConnection);
        }
    });
}

// Runs on the window's thread after a successful negotiation. The call may have been waiting in
// the queue while the window closed; m_closing then stops it from reviving a finished session.
void FrameWindow::Connected()
{
    if (m_closing)
        return;
    // Posting this call was the thread's last step, so the join has next to nothing to wait for.
    m_connectThread.Join();
    delete m_waiting;
    m_waiting = nullptr;
    const RVWOptions& o = m_conn->Options();
    const QString name = QString::fromStdString(m_conn->DesktopName());
    m_viewer->setWindowTitle(o.viewonly ? name + " viewonly" : name);
    setWindowTitle(QString("%1 - RVWviewer").arg(name));
    // Whether the server has the extensions is known only after negotiation: the toolbar now grows
    // from nine buttons to the full table, or stays short.
    CreateToolbarButtons(m_conn->ExtendedServer());
    // The order counts: the view needs the connection before it can take over the framebuffer's
    // size, and SizeWindow reads the extent that results. Full screen comes after that, since
    // RealiseFullScreenMode remembers the present geometry as the one to return to. The update
    // thread starts last, when the view is ready for its notifications.
    m_viewer->SetConnection(m_conn.get());
    m_viewer->FramebufferRecreated();
    SizeWindow();
    if (m_panel && m_panel->Built())
        m_panel->ShowPanel();
    if (o.fullscreen)
        RealiseFullScreenMode();
    m_conn->StartUpdateThread();
    m_viewer->setFocus();
    // The clipboard-change notification: what the viewer put there itself is not sent back.
    if (!m_clipboardFollowed)
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
            // This runs as a slot of a Qt signal, and an exception must not travel out through the
            // event loop. A failed transfer is logged and the session goes on.
            try {
                m_conn->OnClipboardChanged(QGuiApplication::clipboard()->ownsClipboard());
                m_conn->FlushQueue();
            } catch (const Exception& e) {
                Log(0, "Exception while sending clipboard text : %s\n", e.what());
            }
        });
    // Keeps a further run of Connected from subscribing again, which would handle each clipboard
    // change twice.
    m_clipboardFollowed = true;
}

// The clipboard belongs to the window's thread, so the write is queued. True therefore means that
// the write was posted, not that it has happened.
bool FrameWindow::SetLocalClipboard(ClipboardContents contents)
{
    QMetaObject::invokeMethod(
        this, [c = std::move(contents)] { WriteLocalClipboard(c); }, Qt::QueuedConnection);
    return true;
}

bool FrameWindow::GetLocalClipboard(ClipboardContents& contents)
{
    return ReadLocalClipboard(contents);
}

// Takes the failure's kind as an integer and shows a box for warnings and errors; with another
// kind the window closes without one. The exit code set here reaches the application through the
// destructor.
void FrameWindow::ConnectFailed(QString text, int kind)
{
    if (m_closing)
        return;
    m_connectThread.Join();
    // The waiting box is removed first, so that it does not stand beside the message.
    delete m_waiting;
    m_waiting = nullptr;
    // The texts of the handshake do not say which server they mean; with several sessions (or a start
    // from a script) the address is what tells the user where to look.
    m_exitCode = 1;
    text += QString("\n\n%1 port %2").arg(QString::fromStdString(m_conn->Host())).arg(m_conn->Port());
    m_viewer->SetStatusText(text);
    if (kind == static_cast<int>(Exception::Kind::Warning))
        ShowBox(this, QMessageBox::Warning, "RVWviewer", text);
    else if (kind == static_cast<int>(Exception::Kind::Error))
        ShowBox(this, QMessageBox::Critical, "RVWviewer", text);
    close();
}

// Fits the frame to the remote picture, or leaves the size to the panel where there is one. It
// reads the scale options, the view's extent and the toolbar's visibility, so callers change those
// first and call this afterwards.
void FrameWindow::SizeWindow()
{
    if (m_panel && m_panel->Built()) {
        // The panel fixes the frame's size: the screen's whole width fills the panel's view.
        m_panel->FitView();
        // In the panel's full-screen view (the options' full screen at the start, say) the frame stays
        // under the view: raised, it would cover the view with its empty screen rectangle.
        if (m_panel->FullScreen())
            return;
        show();
        raise();
        activateWindow();
        return;
    }
    RVWOptions& o = m_conn->Options();
    // The fallback rectangle serves a window that has no screen to ask.
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    if (o.AutoScaling && m_conn->FbWidth() > 0 && m_conn->FbHeight() > 0) {
        // The smaller percentage wins, so that the whole picture fits. With a work area of 1920 x
        // 1040 and a remote screen of 2560 x 1440, height gives 980 * 100 / 1440 = 68 and width
        // 1904 * 100 / 2560 = 74, so the scale becomes 68/100. The lower bound of 1 keeps a huge
        // remote screen from rounding down to a scale of zero, and the test for positive sizes
        // above guards both divisions.
        const int byHeight = (work.height() - 2 * 30) * 100 / m_conn->FbHeight();
        const int byWidth = (work.width() - 16) * 100 / m_conn->FbWidth();
        o.scale_num = std::max(1, std::min(byHeight, byWidth));
        o.scale_den = 100;
        o.Scaling = true;
    }
    // The view has to take in the new scale before its extent is read.
    m_viewer->FramebufferRecreated();
    const QSize extent = m_viewer->ViewExtent();
    const int toolbarHeight = m_toolbar->isVisible() ? m_toolbar->sizeHint().height() : 0;
    QSize want(extent.width(), extent.height() + toolbarHeight);
    // In a work area of 1920 x 1040 the frame gets at most 1904 x 1000; what does not fit is
    // reached by scrolling.
    want = want.boundedTo(work.size() - QSize(16, 40));
    resize(want);
    move(work.center() - QPoint(want.width() / 2, want.height() / 2));
    raise();
    activateWindow();
}

// ---- ViewerHost, queued to the window thread ----

void FrameWindow::PostUpdateRequest(int kind)
{
    // Queued even when the caller is already on the window's thread, as SetFullScreenMode is, so
    // the request goes out after the current event has been handled.
    QMetaObject::invokeMethod(
        this, [this, kind] { m_conn->OnUpdateRequestMessage(kind); }, Qt::QueuedConnection);
}

void FrameWindow::InvalidateRects(std::vector<Rect> rects)
{
    // The list moves into the queued call, so the caller need not keep it alive until the view is
    // repainted.
    QMetaObject::invokeMethod(
        this, [this, rects = std::move(rects)] { m_viewer->InvalidateRects(rects); }, Qt::QueuedConnection);
}

void FrameWindow::FramebufferRecreated()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Both conditions are tested when the queued call runs, not when it was posted: a
            // session that has ended meanwhile must not resize its window.
            if (m_viewer->isVisible() && m_conn->Running())
                SizeWindow();
        },
        Qt::QueuedConnection);
}

void FrameWindow::Bell()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            RingBell();
            // The connection is woken and asked for an update before the window is restored. The
            // state change that showNormal causes then makes changeEvent leave dormant mode too.
            if (m_conn->Options().belldeiconify && isMinimized()) {
                Log(5, "%s dormant mode\n", "Leaving");
                m_conn->SetDormant(false);
                m_conn->OnUpdateRequestMessage(1);
                showNormal();
            }
        },
        Qt::QueuedConnection);
}

// The choice falls on the window's thread: if StartReconnect accepts, the window stays and its
// title shows the attempts left; otherwise the loss is reported and the window closes. When
// m_serverMayClose is set, the report is skipped, and with it the failing exit code.
void FrameWindow::ConnectionLost(int attemptsLeft)
{
    QMetaObject::invokeMethod(
        this,
        [this, attemptsLeft] {
            if (m_closing)
                return;
            if (m_conn->StartReconnect(attemptsLeft)) {
                setWindowTitle(
                    QString("RVWviewer - the connection dropped, reconnecting (%1)").arg(attemptsLeft));
                m_conn->Options().nostatus = true;
                return;
            }
            if (!m_serverMayClose)
                ReportLostConnection();
            close();
        },
        Qt::QueuedConnection);
}

void FrameWindow::ReportLostConnection()
{
    // The session ran and its link is gone for good: the user is told why, as far as the session knows,
    // and the program's end says that it failed.
    m_exitCode = 1;
    QString text = QString("The connection to %1 port %2 was lost: %3.")
                       .arg(QString::fromStdString(m_conn->Host()))
                       .arg(m_conn->Port())
                       .arg(QString::fromStdString(m_conn->LostReason()));
    // One failure gets its own wording. With three, the text reads "All 3 reconnections failed,
    // the last: ..." and quotes the latest reason.
    if (const int failed = m_conn->FailedReconnects(); failed > 0) {
        const QString why = QString::fromStdString(m_conn->ReconnectFailure());
        text += failed == 1 ? QString("\n\nThe reconnection failed: %1.").arg(why)
                            : QString("\n\nAll %1 reconnections failed, the last: %2.").arg(failed).arg(why);
    }
    // The box must not hide under the full-screen view.
    if (InFullScreenMode())
        SetFullScreenMode(false);
    m_viewer->SetStatusText(text);
    ShowBox(this, QMessageBox::Warning, "RVWviewer", text);
}

void FrameWindow::ShowWarning(std::string text)
{
    // Returns at once without waiting for the user, unlike ShowError, which holds its caller until
    // the box is dismissed or the window closes.
    QMetaObject::invokeMethod(
        this,
        [this, t = QString::fromStdString(text)] { ShowBox(this, QMessageBox::Warning, "RVWviewer", t); },
        Qt::QueuedConnection);
}

void FrameWindow::PanelLed(uint32_t led, bool lit)
{
    QMetaObject::invokeMethod(
        this,
        [this, led, lit] {
            if (m_panel && m_panel->Built())
                m_panel->SetLed(led, lit);
        },
        Qt::QueuedConnection);
}

void FrameWindow::CursorChanged()
{
    QMetaObject::invokeMethod(
        this, [this] { m_viewer->CursorChanged(); }, Qt::QueuedConnection);
}

void FrameWindow::ServerStateChanged()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Button 50018 is the tenth row of the table and is missing from the short toolbar, so
            // the search may find nothing. The icon shows what a press would do: play while input
            // is disabled, pause while it is enabled.
            if (QAction* a = m_toolbar->findChild<QAction*>("50018"))
                a->setIcon(style()->standardIcon(m_conn->ServerInputDisabled() ? QStyle::SP_MediaPlay
                                                                               : QStyle::SP_MediaPause));
        },
        Qt::QueuedConnection);
}

// One QTimer is kept for each id. A new id yields a null map entry, which is filled and connected
// once; later calls restart the same timer with the new interval. The timer repeats, so OnTimer
// keeps coming until KillTimer stops it.
void FrameWindow::StartTimer(int id, unsigned ms)
{
    QMetaObject::invokeMethod(
        this,
        [this, id, ms] {
            QTimer*& t = m_timers[id];
            if (!t) {
                t = new QTimer(this);
                connect(t, &QTimer::timeout, this, [this, id] { m_conn->OnTimer(id); });
            }
            t->start(int(ms));
        },
        Qt::QueuedConnection);
}

void FrameWindow::KillTimer(int id)
{
    // Queued like StartTimer, so a start and a stop posted by the same thread take effect in that
    // order. The timer is stopped but kept for the next start; an unknown id is ignored.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (auto it = m_timers.find(id); it != m_timers.end() && it->second)
                it->second->stop();
        },
        Qt::QueuedConnection);
}

// Runs a question on the window's thread and blocks the calling thread until it is answered.
// Returns the given cancelled value if the window closes first.
template <class T> T FrameWindow::AskOnWindowThread(std::function<T()> ask, T cancelled)
{
    // Asked on the window thread itself (a reconnect reloads the plug-in there): a queued question would
    // wait for the very loop that waits for its answer.
    if (QThread::currentThread() == thread())
        return ask();
    // The promise is shared because the asking thread may give up while the question is still
    // open. The queued call then holds the last reference and can set a late answer that nobody
    // reads.
    auto answer = std::make_shared<std::promise<T>>();
    std::future<T> result = answer->get_future();
    QMetaObject::invokeMethod(
        this, [answer, ask = std::move(ask)] { answer->set_value(ask()); }, Qt::QueuedConnection);
    // The wait is cut into steps of 50 ms to look at m_closing. FinalClose joins the connection
    // thread from the window's thread; if that thread waited here without a limit for an answer
    // the window's thread must give, neither would go on.
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (m_closing)
            return cancelled;
    return result.get();
}

bool FrameWindow::AskYesNo(const std::string& text, const std::string& caption)
{
    // A close meanwhile counts as No.
    return AskOnWindowThread<bool>(
        [this, t = QString::fromStdString(text), c = QString::fromStdString(caption)] {
            return ShowBox(this, QMessageBox::Question, c, t, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        },
        false);
}

bool FrameWindow::AskPassword(bool passphrase, std::string& password)
{
    using Answer = std::pair<bool, std::string>;
    // The question fills a string of its own and returns it. A reference to the caller's password
    // must not be captured, since the call may have returned by the time the dialog ends.
    const Answer a = AskOnWindowThread<Answer>(
        [this, passphrase] {
            std::string p;
            const bool ok = RunPasswordDialog(this, passphrase, p);
            return Answer{ok, p};
        },
        Answer{false, {}});
    // Written on the asking thread, and also when the answer is false: a cancelled wait replaces
    // the caller's earlier text.
    password = a.second;
    return a.first;
}

bool FrameWindow::AskLogon(bool unsecure, std::string& user, std::string& password)
{
    // Carries the result by value for the same reason as in AskPassword: the dialog may outlive
    // the call, so it must not write into the caller's strings.
    struct Answer {
        bool ok = false;
        std::string user, password;
    };
    const Answer a = AskOnWindowThread<Answer>(
        [this, unsecure] {
            Answer r;
            r.ok = RunLogonDialog(this, unsecure, r.user, r.password);
            return r;
        },
        Answer{});
    user = a.user;
    password = a.password;
    return a.ok;
}

int FrameWindow::SelectSession(const std::vector<std::string>& names)
{
    // The names are copied into the question, as the selector can still be open after the asking
    // thread has given up. A close meanwhile answers 0.
    return AskOnWindowThread<int>([this, names] { return RunSessionSelector(this, names); }, 0);
}

void FrameWindow::ShowError(const std::string& text, const std::string& caption)
{
    // The bool carries no news; it is there so that the caller waits until the box has been
    // dismissed.
    AskOnWindowThread<bool>(
        [this, t = QString::fromStdString(text), c = QString::fromStdString(caption)] {
            ShowBox(this, QMessageBox::Critical, c, t);
            return true;
        },
        false);
}

// ---- commands ----

void FrameWindow::OnToolbarCommand(int command)
{
    if (command == 50011) {
        close();
        return;
    }
    // One button serves two commands, chosen by the present state: 50109 while the server's input
    // is disabled, else 50108. ServerStateChanged picks the icon by the same state.
    if (command == 50018) {
        SysCommand(m_conn->ServerInputDisabled() ? 50109 : 50108);
        return;
    }
    if (command == 156) {
        SendCustomKey();
        return;
    }
    // The remaining buttons are translated by the table; 50013, for example, becomes 110 and
    // toggles full screen. A number that has no entry does nothing.
    for (const auto& [toolbar, frame] : kToolbarToFrame)
        if (toolbar == command)
            SysCommand(frame);
}

// Sends key events in the order listed and flushes once at the end, so that a combination leaves
// together. Nothing is sent in view-only mode or without a running session. The function adds no
// releases: a caller that lists a press without one leaves the key down on the server.
void FrameWindow::SendKeys(std::initializer_list<std::pair<uint32_t, bool>> events)
{
    if (m_conn->Options().viewonly || !m_conn->Running())
        return;
    try {
        for (const auto& [keysym, down] : events)
            m_conn->SendKeyEvent(keysym, down);
        m_conn->FlushQueue();
    } catch (const Exception&) {
    }
}

// Carries out a frame command from the toolbar, context menu, title bar, view or hot keys. The
// options are the connection's own, taken by reference, so a toggle counts at once for the calls
// that follow it. An Exception from the connection is logged and the window stays usable; unknown
// numbers are ignored.
void FrameWindow::SysCommand(int command)
{
    if (!CommandAvailable(command))
        return;
    RVWOptions& o = m_conn->Options();
    try {
        switch (command) {
        case 103:
            ShowConnectionInfo();
            break;
        case 50100:
            m_extensions->OpenFileTransfer();
            break;
        case 50112:
            m_extensions->OpenChat();
            break;
        // Two commands share a key: 104 presses Control and leaves it down, 105 lets go. The same
        // pattern holds for 106 and 107, and for 605 to 607 with 608 to 610.
        case 104:
        case 105:
            SendKeys({{kControlL, command == 104}});
            break;
        case 106:
        case 107:
            SendKeys({{kAltL, command == 106}});
            break;
        case 108:
            // The keys are released in the reverse of the order in which they were pressed, as a
            // hand on the keyboard would do.
            SendKeys({{kControlL, true},
                      {kAltL, true},
                      {kDelete, true},
                      {kDelete, false},
                      {kAltL, false},
                      {kControlL, false}});
            break;
        case 111:
            m_conn->SendFullFramebufferUpdateRequest();
            break;
        case 112:
            o.AutoScaling = !o.AutoScaling;
            // Switching off returns to 100/100 without scaling; switching on leaves the numbers to
            // SizeWindow, which works out the fit.
            if (!o.AutoScaling) {
                o.scale_num = o.scale_den = 100;
                o.Scaling = false;
            }
            SizeWindow();
            break;
        case 113:
            // The option changes first, so the test below sees the new value: the local clipboard
            // is sent when view-only has just been left, provided the clipboard is not disabled.
            SetViewOnly(!o.viewonly);
            m_conn->SendClipboardCaps(false);
            if (!o.viewonly && !o.disableclipboard)
                m_conn->SendLocalClipboard(0);
            break;
        case 201:
            o.disableclipboard = !o.disableclipboard;
            m_conn->SendClipboardCaps(false);
            if (!o.disableclipboard && !o.viewonly)
                m_conn->SendLocalClipboard(0);
            break;
        case 202:
        case 203:
        case 204:
            m_conn->ToggleClipboardFormat(command == 202   ? ClientConnection::kClipText
                                          : command == 203 ? ClientConnection::kClipRtf
                                                           : ClientConnection::kClipHtml);
            break;
        case 205:
            m_conn->SendLocalClipboard(ClientConnection::kClipAllFormats);
            break;
        case 206:
            m_conn->RequestServerClipboard();
            break;
        case 155:
            SendKeys({{kControlL, true}, {kEscape, true}, {kControlL, false}, {kEscape, false}});
            break;
        case 605:
        case 608:
            SendKeys({{kSuperL, command == 605}});
            break;
        case 606:
        case 609:
            SendKeys({{kSuperR, command == 606}});
            break;
        case 607:
        case 610:
            SendKeys({{kMenu, command == 607}});
            break;
        case 50001:
            // This ends the whole program with its other sessions, not just this window, so No is
            // the default button.
            if (ShowBox(this, QMessageBox::Question, "Closing RVWviewer", "Are you sure you want to exit?",
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
                QApplication::exit(0);
            break;
        case 50101:
        case 50102:
        case 50107: {
            // The three commands set both scales: 50107 gives server scale 1 and no local scaling,
            // 50101 server scale 2 shown at 100/100, and 50102 server scale 2 shown at 200/100.
            const int serverScale = command == 50107 ? 1 : 2;
            const bool same = o.ServerScale == serverScale;
            o.ServerScale = serverScale;
            o.scale_num = command == 50102 ? 200 : 100;
            o.scale_den = 100;
            o.AutoScaling = false;
            o.Scaling = command != 50107;
            // If the server already uses this scale, just the local view changes and the window is
            // fitted here. Otherwise the server is told, and fitting the window is left to
            // FramebufferRecreated.
            if (same) {
                SizeWindow();
                m_conn->SetPendingFormatChange();
            } else {
                m_conn->SendScale(serverScale);
            }
            break;
        }
        case 50104:
        case 50105:
            o.eightBit = command == 50104 ? 0 : 1;
            m_conn->SetPendingFormatChange();
            m_viewer->update();
            break;
        case 109:
            ShowAboutBox(this);
            break;
        case 110:
            SetFullScreenMode(!InFullScreenMode());
            break;
        case 153:
            SaveConnectionAs();
            break;
        case 50006:
            m_app.NewConnectionFromDialog();
            break;
        case 1012:
            ShowOptions();
            break;
        case 2024:
            close();
            break;
        case 2025:
            showMinimized();
            break;
        case 2026:
            SetFullScreenMode(false);
            break;
        case 50106:
            o.showtoolbar = !o.showtoolbar;
            // Must come before SizeWindow, which adds the toolbar's height only while it is
            // visible.
            m_toolbar->setVisible(o.showtoolbar);
            SizeWindow();
            break;
        case 50108:
        case 50109:
            // A view-only session must not change whether the server accepts input.
            if (!o.viewonly)
                m_conn->SendServerInput(command == 50108);
            break;
        case 50110:
            m_singleWindowSelect = true;
            break;
        case 50111:
            if (!m_singleWindowSelect)
                m_conn->SendSingleWindow(1, 1);
            break;
        default:
            break;
        }
    } catch (const Exception& e) {
        Log(0, "frame command %d failed: %s\n", command, e.what());
    }
}

// Asks for a number and a modifier and sends the combination. The number is used as a keysym:
// 65473 is 0xFFC1, the keysym of F4, so with ALT chosen the server receives Alt+F4.
void FrameWindow::SendCustomKey()
{
    QDialog dialog(this);
    dialog.setObjectName("168");
    dialog.setWindowTitle(" Send Custom Key (Experimental ...)");
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("KeyCode (decimal) :"));
    auto* code = new QLineEdit;
    code->setObjectName("1039");
    row->addWidget(code);
    layout->addLayout(row);
    // Declared after the dialog on purpose: it is destroyed first and drops out of the dialog's
    // children. In the other order the dialog would try to delete an object that lives on the
    // stack.
    QButtonGroup group(&dialog);
    const std::pair<int, const char*> radios[] = {
        {1043, "ALT GR"}, {1044, "CTRL"}, {1045, "ALT"}, {1046, "NORMAL"}};
    auto* radioRow = new QHBoxLayout;
    for (const auto& [id, label] : radios) {
        auto* r = new QRadioButton(label);
        r->setObjectName(QString::number(id));
        // The id given here is what checkedId() returns in the switch below.
        group.addButton(r, id);
        radioRow->addWidget(r);
    }
    group.button(1046)->setChecked(true);
    layout->addLayout(radioRow);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Send", QDialogButtonBox::AcceptRole)->setObjectName("1");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    code->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return;
    bool ok = false;
    // Conversion fails on empty text, on anything but digits and on values above 4294967295; zero
    // is turned away as well.
    const uint32_t key = code->text().toUInt(&ok);
    if (!ok || key == 0)
        return;
    Log(5, "START Send Custom Key %u\n", key);
    switch (group.checkedId()) {
    case 1045:
        SendKeys({{kAltL, true}, {key, true}, {key, false}, {kAltL, false}});
        break;
    // ALT GR is sent as the right Alt together with the right Control, both held around the key.
    case 1043:
        SendKeys({{kAltR, true},
                  {kControlR, true},
                  {key, true},
                  {key, false},
                  {kAltR, false},
                  {kControlR, false}});
        break;
    case 1044:
        SendKeys({{kControlR, true}, {key, true}, {key, false}, {kControlR, false}});
        break;
    default:
        SendKeys({{key, true}, {key, false}});
        break;
    }
    Log(5, "END   Send Custom Key %u\n", key);
    m_viewer->setFocus();
}

void FrameWindow::ShowConnectionInfo()
{
    const PixelFormat server = m_conn->ServerFormat();
    const PixelFormat mine = m_conn->MyFormat();
    char text[1024];
    // The output is bounded by the buffer, so a very long desktop name cuts the text short instead
    // of running past its end. Two depths are shown: the server's own and the one this session
    // uses.
    std::snprintf(
        text, sizeof text,
        "Connected to: %s\n\r\n\rHost: %s  Port: %d\n\r%s %s  %s\n\r\n\rDesktop geometry: %d x %d x %d\n\r"
        "Using depth: %d\n\rLine speed estimate: %d kbit/s\nCurrent protocol version: %d.%d\n\r\n\r"
        "Current keyboard name: %s\n\r\n\rUsing Plugin : %s - %s\n\r\n\r",
        m_conn->DesktopName().c_str(), m_conn->Host().c_str(), m_conn->Port(), "", "", "", m_conn->FbWidth(),
        m_conn->FbHeight(), server.depth, mine.depth, int(m_conn->LineSpeedKbps()), m_conn->MajorVersion(),
        m_conn->MinorVersion(), QLocale::system().name().toUtf8().constData(), "", "");
    QMessageBox box(QMessageBox::Information, "RVW connection info", QString::fromUtf8(text), QMessageBox::Ok,
                    this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    SpeakSuiteLanguage(box);
    box.exec();
}

// ---- options, connection file, full screen ----

void FrameWindow::ShowOptions()
{
    RVWOptions& o = m_conn->Options();
    // The dialog gets the live options by reference, so a copy is needed to tell afterwards what
    // has changed.
    const RVWOptions before = o;
    OptionsDialog dialog(this, o, m_conn->Running());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Set before the window is fitted below, because SizeWindow looks at the toolbar's visibility.
    m_toolbar->setVisible(o.showtoolbar);
    // The server hears the new settings: a new server scale at once, else encodings, levels, colours and
    // cursor with the next update request.
    if (o.ServerScale != before.ServerScale && m_conn->Running())
        m_conn->SendScale(o.ServerScale);
    else
        m_conn->SetPendingFormatChange();
    if (o.fullscreen != before.fullscreen || o.selectedscreen != before.selectedscreen)
        RealiseFullScreenMode();
    else
        SizeWindow();
    if ((o.viewonly != before.viewonly || o.disableclipboard != before.disableclipboard) &&
        m_conn->Running()) {
        try {
            m_conn->SendClipboardCaps(false);
            if (!o.viewonly && !o.disableclipboard)
                m_conn->SendLocalClipboard(0);
            m_conn->FlushQueue();
        } catch (const Exception&) {
        }
    }
}

// Asks for a file and then whether the password goes into it, and writes the address, proxy and
// options. An empty list of files means that the question was cancelled, and nothing is written.
void FrameWindow::SaveConnectionAs()
{
    Log(2, "Saving connection info\n");
    const QString suggested =
        QString::fromStdString(SuggestedConnectionFileName(m_conn->Host(), m_conn->Port()));
    compat::winmsg::FileQuestion question;
    question.kind = compat::winmsg::FileQuestionKind::SaveFile;
    question.caption = L"Save Connection";
    question.start = suggested.toStdWString();
    question.filter = L"RVW files (*.rvw);;All files (*.*)";
    question.defaultSuffix = L"rvw";
    question.name = L"SaveConnection";
    const std::vector<std::wstring> files = compat::winmsg::AskFiles(question);
    if (files.empty())
        return;
    const std::string path = QString::fromStdWString(files.front()).toStdString();
    Log(1, "Saving to %s\n", path.c_str());
    const bool withPassword =
        ShowBox(this, QMessageBox::Warning, "Security warning",
                "Do you want to save the password in this file?\n\r (Yes) Saving a password to a file is "
                "unsecure.",
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    ConnectionFileData data;
    data.host = m_conn->Host();
    data.port = m_conn->Port();
    data.proxyHost = m_conn->ProxyHost();
    data.proxyPort = m_conn->ProxyPort();
    // Filled in whatever the user answered; the answer itself travels separately in withPassword.
    data.password = m_conn->StoredPassword();
    if (!WriteConnectionFile(path, data, withPassword, m_conn->Options()))
        ShowBox(this, QMessageBox::Critical, "Error saving file", "Invalid filename");
    else
        RVWOptions::RegisterFileAssociation();
}

// Screens are numbered from 1, so 2 means screens[1]. For 0, or for a number beyond the screens
// present, such as a monitor since unplugged, the window's current screen is used, then the
// primary one.
QScreen* FrameWindow::SelectedScreen() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int n = m_conn->Options().selectedscreen;
    if (n >= 1 && n <= screens.size())
        return screens[n - 1];
    return screen() ? screen() : QGuiApplication::primaryScreen();
}

// The option holds the wanted state and RealiseFullScreenMode brings the windows into line with
// it, so the option has to be set first.
void FrameWindow::SetFullScreenMode(bool on)
{
    m_conn->Options().fullscreen = on;
    RealiseFullScreenMode();
    if (m_conn->Options().ServerScale > 1 && m_conn->Running())
        PostUpdateRequest(0);
}

// A panel keeps its own full-screen state, which its FULL button can change, so with a panel the
// option is not the answer.
bool FrameWindow::InFullScreenMode() const
{
    if (m_panel && m_panel->Built())
        return m_panel->FullScreen();
    return m_conn->Options().fullscreen;
}

void FrameWindow::RealiseFullScreenMode()
{
    const RVWOptions& o = m_conn->Options();
    QScreen* target = SelectedScreen();
    // Selected screen 0 is all displays: the window spans the virtual desktop.
    const QRect area = !target                 ? QRect()
                       : o.selectedscreen == 0 ? target->virtualGeometry()
                                               : target->geometry();
    if (m_panel && m_panel->Built()) {
        // The frame is the panel's picture, of its fixed size and shape: the panel's full-screen view covers
        // the screen instead, as its FULL button does.
        if (o.fullscreen)
            m_panel->EnterFullScreen(area);
        else
            m_panel->LeaveFullScreen();
        return;
    }
    if (o.fullscreen) {
        // Remembered only when coming from a normal window. This function also runs while already
        // in full screen, when another screen is chosen in the options, and would otherwise store
        // the full-screen rectangle as the one to return to.
        if (!isFullScreen())
            m_windowed = geometry();
        // The native window may not exist yet, in which case there is no handle to move.
        if (windowHandle())
            windowHandle()->setScreen(target);
        // Changing window flags hides a Qt window, so both branches must show it again afterwards:
        // showFullScreen here, showNormal below.
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setWindowFlag(Qt::FramelessWindowHint, true);
        setGeometry(area);
        m_toolbar->setVisible(o.showtoolbar);
        showFullScreen();
        m_titleBar->SetText(
            QString::fromStdString(o.viewonly ? m_conn->DesktopName() + " viewonly" : m_conn->DesktopName()));
        m_titleBar->MoveToScreen(area);
        m_titleBar->DisplayWindow(true, true);
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        setWindowFlag(Qt::FramelessWindowHint, false);
        showNormal();
        // Empty if this window was never in full screen, as when the options dialog merely changed
        // the selected screen.
        if (m_windowed.isValid())
            setGeometry(m_windowed);
        m_titleBar->DisplayWindow(false, false);
        m_titleBar->hide();
        // Fits and centres the frame anew, within the work area of the screen the window is now
        // on.
        SizeWindow();
    }
}

// Scrolls the full-screen view while the pointer is near an edge. Returns true if the view moved;
// false tells the caller that there was nothing to scroll or that the end has been reached.
bool FrameWindow::EdgeScroll(const QPoint& global)
{
    const RVWOptions& o = m_conn->Options();
    // The panel's full-screen view fits the screen's width and scrolls as its own window.
    if (!o.fullscreen || (m_panel && m_panel->Built()))
        return false;
    const QRect area = geometry();
    const int x = global.x() - area.left(), y = global.y() - area.top();
    const int w = area.width(), h = area.height();
    // The steps follow the scale, so that scrolling covers the same stretch of the remote screen.
    // At 200/100 the horizontal step is 64 pixels instead of 32, at 50/100 it is 16. A zero
    // denominator is replaced by 1.
    const int n = o.Scaling ? o.scale_num : 1, d = o.Scaling && o.scale_den ? o.scale_den : 1;
    // The strips at the left, right and top are 8 pixels wide, the one at the bottom 36. On a
    // screen of 1920 x 1080 scrolling starts at x below 8 or from 1912, and at y below 8 or from
    // 1044.
    const int dx = x < 8 ? -32 * n / d : x >= w - 8 ? 32 * n / d : 0;
    const int dy = y < 8 ? -8 * n / d : y >= h - 8 - 28 ? 8 * n / d : 0;
    if (dx == 0 && dy == 0)
        return false;
    QScrollBar* hs = m_scroll->horizontalScrollBar();
    QScrollBar* vs = m_scroll->verticalScrollBar();
    const int oldX = hs->value(), oldY = vs->value();
    hs->setValue(oldX + dx);
    vs->setValue(oldY + dy);
    // The scroll bars limit their own values, so unchanged positions mean that the end has been
    // reached. Returning here also ends the chain of timers.
    if (hs->value() == oldX && vs->value() == oldY)
        return false;
    // While the pointer rests at the edge the view goes on scrolling. The X server reports no move for a
    // pointer set where it already is, so the next step is taken from a timer instead.
    QTimer::singleShot(20, this, [this, global] {
        // A moved pointer ends this chain. Passing this as the timer's context drops a pending
        // step if the window is destroyed.
        if (QCursor::pos() == global)
            EdgeScroll(global);
    });
    return true;
}

// ---- hot keys ----

bool FrameWindow::SessionWindow(const QWidget* window) const
{
    if (!window)
        return false;
    // The frame with the windows it owns (the second panel, the title bar), the full-screen view, and
    // the session's own windows that stand alone.
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == this || w == m_scroll)
            return true;
    // Either may be null while its window does not exist, hence the test before comparing.
    const QWidget* own[] = {m_extensions->FileTransferWindow(), m_extensions->ChatWindow()};
    for (const QWidget* w : own)
        if (w && w == window)
            return true;
    return m_panel && m_panel->OwnsWindow(window);
}

// Installed on the application, so it sees the events of all its widgets; the cheap tests come
// first. With several sessions each window has its own filter, and SessionWindow keeps a hot key
// from acting on a session it was not typed in. False lets the event go on, true swallows it.
bool FrameWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Zero means that the key is not a hot key and goes on to the widget that has the keyboard.
    const int command = HotKeyCommand(*key);
    // A modal dialog or box of the session (the options, a question) keeps its keys: a command behind it
    // would open another over it.
    if (command == 0 || !m_conn->Running() || m_conn->Options().nohotkeys ||
        QApplication::activeModalWidget() || !SessionWindow(static_cast<QWidget*>(watched)->window()))
        return false;
    // A held hot key runs its command once; its repeats reach nothing either. The hot keys work in
    // view-only mode too: Ctrl+Alt+F3 is the way back out of it.
    if (!key->isAutoRepeat()) {
        // The command may itself end the session or switch to view-only, which is why both states
        // are asked again after it.
        SysCommand(command);
        // A command that ends input (view-only) lets go of the Control and Alt the session holds.
        if (m_conn->Options().viewonly || !m_conn->Running())
            m_viewer->ReleasePressedKeys();
    }
    return true;
}

// ---- closing ----

void FrameWindow::FinalClose()
{
    // Both closeEvent and the destructor come here; the second call must not shut down again.
    if (m_closed)
        return;
    m_closed = true;
    // Has to precede the join below: it releases a thread waiting in AskOnWindowThread and turns
    // queued calls such as Connected into no-ops.
    m_closing = true;
    // A prompt of the handshake that is open goes with the window (its thread has stopped waiting).
    for (QDialog* d : findChildren<QDialog*>())
        if (d->isVisible())
            d->reject();
    // Cancelling comes before the join, since a negotiation still under way would otherwise hold
    // up the window's thread. The view lets go of the connection after the thread has ended.
    m_conn->CancelConnect();
    m_conn->FinalClose();
    m_connectThread.Join();
    m_viewer->SetConnection(nullptr);
}

// The question is asked only if the option wants it, the session is running and the closing has
// not already begun. Any answer but Yes keeps the window and the session.
void FrameWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closing && m_conn->Options().ExitCheck && m_conn->Running() &&
        ShowBox(this, QMessageBox::Question, "Closing RVWviewer", "Are you sure you want to exit?",
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    FinalClose();
    event->accept();
}

void FrameWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.setObjectName("215");
    QAction* info = menu.addAction("Connection info...");
    QAction* refresh = menu.addAction("Refresh Screen");
    QAction* toolbar = menu.addAction(m_toolbar->isVisible() ? "Hide Toolbar" : "Show Toolbar");
    menu.addSeparator();
    // Frame commands; those of later versions are shown disabled, so that the user sees where they will be.
    const std::pair<int, const char*> commands[] = {
        {50006, "New Connection..."}, {110, "Full Screen"},       {1012, "Connection Options..."},
        {50100, "File Transfer..."},  {50112, "Text Chat..."},    {206, "Request Clipboard"},
        {205, "Send Clipboard"},      {201, "Disable Clipboard"}, {153, "Save Connection..."},
        {109, "About RVWviewer..."},
    };
    for (const auto& [command, text] : commands) {
        QAction* a = menu.addAction(text);
        // The number is stored as the name and read back after the menu closes, so a new entry in
        // the table needs no branch below.
        a->setObjectName(QString::number(command));
        a->setEnabled(CommandAvailable(command));
    }
    menu.addSeparator();
    QAction* closeAction = menu.addAction("Close");
    closeAction->setObjectName("50025");
    // Null when the menu is dismissed, and then no branch applies. The entries compared by pointer
    // carry no command number as their name; "Close" among them ends the program, not just this
    // window.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == info)
        SysCommand(103);
    else if (chosen == refresh)
        SysCommand(111);
    else if (chosen == toolbar)
        SysCommand(50106);
    else if (chosen == closeAction)
        QApplication::exit(0);
    else if (chosen)
        SysCommand(chosen->objectName().toInt());
}

void FrameWindow::SetScale(int num, int den)
{
    RVWOptions& o = m_conn->Options();
    // Exactly 1/1 turns scaling off; 2/1 or 1/2 turns it on. While AutoScaling is on, SizeWindow
    // replaces these numbers with its own fit.
    o.Scaling = !(num == 1 && num == den);
    o.scale_num = num;
    o.scale_den = den;
    SizeWindow();
    m_viewer->update();
}

// Changes just the option and the view's title. Telling the server about the clipboard is left to
// SysCommand, and letting go of held keys to the hot-key filter.
void FrameWindow::SetViewOnly(bool on)
{
    m_conn->Options().viewonly = on;
    m_viewer->setWindowTitle(QString::fromStdString(m_conn->DesktopName()) + (on ? " viewonly" : ""));
}

QSize FrameWindow::ViewExtents() const
{
    return m_viewer->ViewExtent();
}

void FrameWindow::resizeEvent(QResizeEvent* event)
{
    // Frames narrower than 562 pixels get the small toolbar buttons.
    const QSize icons = width() < 562 ? QSize(12, 12) : QSize(20, 20);
    // Set only on a real change, so that dragging the frame's edge does not lay out the toolbar
    // again at every step.
    if (m_toolbar->iconSize() != icons)
        m_toolbar->setIconSize(icons);
    QWidget::resizeEvent(event);
}

void FrameWindow::changeEvent(QEvent* event)
{
    // A minimised window puts the connection into dormant mode. Any other change of state,
    // maximising included, counts as leaving it, and a running session then asks for an update to
    // bring the picture up to date.
    if (event->type() == QEvent::WindowStateChange) {
        const bool minimised = isMinimized();
        Log(5, "%s dormant mode\n", minimised ? "Entering" : "Leaving");
        m_conn->SetDormant(minimised);
        if (!minimised && m_conn->Running())
            m_conn->OnUpdateRequestMessage(1);
    }
    QWidget::changeEvent(event);
}

} // namespace remote
