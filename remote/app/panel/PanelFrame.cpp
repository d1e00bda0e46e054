/*
 * Turns the viewer's frame into an instrument panel described by XML layouts, with the session
 * view fitted into the picture's screen area. CreateControls has to succeed first: it shapes the
 * frame, makes the controls and installs the event filter. Clicks then run from a control through
 * Route to OnCommand or OnDoubleClick and on to SendPanelKey, which also feeds a running macro
 * recording, while SetLed lights controls in the other direction. FitView derives scale and
 * geometry for both the panel and the full-screen state. A second window docks to the frame's
 * right edge, and a thread wakes the session every 30 seconds.
 */
#include "remote/app/panel/PanelFrame.h"

#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "remote/app/FrameWindow.h"
#include "remote/app/ViewerWidget.h"
#include "remote/app/panel/Controls.h"
#include "remote/app/panel/MacroDialog.h"
#include "remote/app/panel/ModifyDialog.h"
#include "remote/app/panel/Picture.h"
#include "remote/core/ClientConnection.h"
#include "remote/core/Exception.h"
#include "remote/core/Log.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace remote::panel {

namespace {

// One count for the whole process: the first id is 1, and a further panel continues the numbering
// instead of starting again.
int g_controlCounter = 0;

// Docked means flush at the frame's right edge; a panel this close to it snaps there.
constexpr int kDockDistance = 30;

// In full screen the exit box shows while the pointer is this close to the screen's top edge and hides
// once it is further down than the second distance.
constexpr int kExitBoxShowBelow = 5;
constexpr int kExitBoxHideAbove = 10;

void ErrorBox(const wchar_t* text)
{
    compat::winmsg::MessageBox(nullptr, text, L"error", compat::winmsg::MB_OK);
}

QRect ControlRect(const LayoutControl& c)
{
    return QRect(c.left, c.top, c.width, c.height);
}

// Moves a window by hand while the left button drags it (no window manager to ask, as under a bare X
// server); with a window manager its own move is used.
bool StartMove(QWidget* w)
{
    // False when the window has no native handle yet or the platform cannot do the move; the
    // callers then follow the drag themselves with m_dragging and m_dragFrom.
    return w->windowHandle() && w->windowHandle()->startSystemMove();
}

// The box that leaves the panel's full-screen view when clicked.
class ExitBox : public QLabel {
public:
    explicit ExitBox(CPanelFrame& panel) : QLabel("Click to Exit Full Screen!"), m_panel(panel)
    {
        setObjectName("CancelFullScreenDlg");
        setWindowTitle("Please wait");
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
        setPalette(QPalette(QColor(192, 192, 192)));
        setAttribute(Qt::WA_DeleteOnClose);
        // The keyboard stays with the full-screen view: the box only takes clicks.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) {
            m_panel.LeaveFullScreen();
            // LeaveFullScreen may have closed the box already. WA_DeleteOnClose deletes through
            // the event loop, not at once, so the object is still there for this second call.
            close();
        }
    }

private:
    CPanelFrame& m_panel;
};

} // namespace

int NextControlId()
{
    return ++g_controlCounter;
}

// ---- the second panel ----

CCtrlPanelDialog::CCtrlPanelDialog(CPanelFrame& panel, QWidget* owner, const QImage& picture, int width,
                                   int height)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), m_panel(panel)
{
    setObjectName("CCtrlPanelDialog");
    setWindowTitle("CCtrlPanelDialog");
    setFixedSize(width, height);
    m_background = BackgroundImage(picture, width, height);
    setMask(CreateRegionFromImage(picture, width, height, picture.width()));
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(width / 2, height / 2));
}

void CCtrlPanelDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_background);
}

void CCtrlPanelDialog::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (!StartMove(this)) {
        m_dragging = true;
        // The pointer's offset inside the window, so that the grabbed spot stays under the
        // pointer: pressed at (310,120) on a window at (300,100) it is (10,20), and a pointer at
        // (350,150) then puts the window at (340,130).
        m_dragFrom = e->globalPosition().toPoint() - pos();
    }
}

void CCtrlPanelDialog::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging)
        move(e->globalPosition().toPoint() - m_dragFrom);
}

void CCtrlPanelDialog::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void CCtrlPanelDialog::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // Reports moves by the system, by hand and by the docking code alike; OnPanelMoved tells the
    // last kind apart by m_docking.
    m_panel.OnPanelMoved(pos());
}

// ---- the panel ----

CPanelFrame::CPanelFrame(ClientConnection& conn, FrameWindow& frame, int instrumentType, std::string folder)
    : m_conn(conn), m_frame(frame), m_type(instrumentType),
      m_folder(folder.empty() ? Utility::GetProgramFolder() : std::move(folder))
{
    // Started in the body, when the members that WakeLoop uses have been constructed.
    m_wakeThread = std::thread([this] { WakeLoop(); });
}

CPanelFrame::~CPanelFrame()
{
    // The wake thread is told to stop and joined, so it can never post to a frame that is gone.
    {
        // The flag changes under the lock, so the loop cannot test it, miss the notify and sleep
        // out its 30 seconds while the join below waits.
        std::scoped_lock lock(m_wakeLock);
        m_wakeRunning = false;
    }
    m_wakeCv.notify_all();
    if (m_wakeThread.joinable())
        m_wakeThread.join();
    // The filters go first, so events caused by the reparenting and deleting below no longer reach
    // eventFilter.
    m_frame.removeEventFilter(this);
    if (ViewerWidget* viewer = m_frame.Viewer())
        viewer->removeEventFilter(this);
    if (m_exitBox)
        m_exitBox->close();
    if (m_fullScreen)
        m_frame.ScrollArea()->setParent(&m_frame, Qt::Widget); // the viewer goes with its frame
    delete m_macro;
    delete m_secondary;
}

void CPanelFrame::WakeLoop()
{
    std::unique_lock lock(m_wakeLock);
    while (m_wakeRunning) {
        // wait_for returns the predicate's value: true as soon as the destructor stops the loop,
        // false after 30 seconds without a stop. Only the second case goes on to wake the session,
        // and spurious wake-ups just continue the wait.
        if (m_wakeCv.wait_for(lock, std::chrono::seconds(30), [this] { return !m_wakeRunning; }))
            break;
        Log(5, "%s dormant mode\n", "Leaving");
        m_conn.SetDormant(false);
        // The queued call captures the connection and not this, because it may run after the panel
        // has gone. The connection must therefore live as long as the frame can still receive
        // events.
        ClientConnection* conn = &m_conn;
        // Queued to the frame: dropped if the frame goes first.
        QMetaObject::invokeMethod(
            &m_frame, [conn] { conn->OnUpdateRequestMessage(1); }, Qt::QueuedConnection);
    }
}

// Returns false, with the frame untouched, when either layout file cannot be read. A window entry
// that names no picture is harsher: the helpers show a message and throw QuietException, which
// leaves m_built unset and the event filter uninstalled.
bool CPanelFrame::CreateControls()
{
    const std::string windowFile = Utility::JoinPath(m_folder, "windowlayout.xml");
    std::string bytes;
    WindowLayout windowLayout;
    if (!ReadWholeFile(windowFile, bytes) || !ReadWindowLayout(bytes, windowLayout)) {
        Log(0, "Panel layout %s is missing or invalid: no panel\n", windowFile.c_str());
        return false;
    }
    // The screen size is part of the model file's name, so it must be known before that file can
    // be read; 1280 x 800 stands in when no screen is found.
    QScreen* screen = m_frame.screen() ? m_frame.screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1280, 800);
    m_modelFile = Utility::JoinPath(m_folder, ModelLayoutFileName(m_type, size.width(), size.height()));
    ModelLayout model;
    if (!ReadWholeFile(m_modelFile, bytes) || !ReadModelLayout(bytes, model)) {
        Log(0, "Panel layout %s is missing or invalid: no panel\n", m_modelFile.c_str());
        return false;
    }
    for (const LayoutWindow& w : model.windows) {
        if (w.kind == LayoutWindow::Kind::MainFrame) {
            ApplyMainFrame(w);
            for (const LayoutControl& c : w.controls)
                CreateControl(c, &m_frame);
        } else {
            CreateSecondary(w);
            for (const LayoutControl& c : w.controls)
                CreateControl(c, m_secondary);
        }
    }
    m_built = true;
    // Installed last, because the filter paints m_background and moves the docked window, and both
    // are set up by the loop above.
    m_frame.installEventFilter(this);
    return true;
}

void CPanelFrame::ApplyMainFrame(const LayoutWindow& w)
{
    if (w.image.empty()) {
        ErrorBox(L"Not found background image");
        throw QuietException("Not found background image");
    }
    const std::string path = ResolvePicture(m_folder, w.image);
    m_picture = LoadPicture(path);
    if (m_picture.isNull())
        Log(0, "Panel picture %s of %s does not load\n", w.image.c_str(), m_modelFile.c_str());
    // A positive size in the layout wins, otherwise the picture's own size counts: width 0 with a
    // picture 900 wide gives 900. If the picture did not load either, the result is 0 and
    // setFixedSize below raises it to 1.
    m_mainWidth = w.width > 0 ? w.width : m_picture.width();
    m_mainHeight = w.height > 0 ? w.height : m_picture.height();
    if (w.viewLeft > 0)
        m_viewLeft = w.viewLeft;
    if (w.viewTop > 0)
        m_viewTop = w.viewTop;
    if (w.viewWidth > 0)
        m_viewWidth = w.viewWidth;
    if (w.viewHeight > 0)
        m_viewHeight = w.viewHeight;
    m_background = BackgroundImage(m_picture, m_mainWidth, m_mainHeight);
    // The frame becomes the panel: no title or borders, the picture's shape, the viewer in its screen.
    if (m_frame.layout())
        m_frame.layout()->setEnabled(false);
    // The frame's layout is switched off above, since it would otherwise place the scroll area
    // itself and undo the geometry set here.
    m_frame.Toolbar()->hide();
    QScrollArea* scroll = m_frame.ScrollArea();
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setGeometry(ViewRect());
    // Changing window flags hides a window that is already shown, so the frame has to be shown
    // again after the panel is built.
    m_frame.setWindowFlag(Qt::FramelessWindowHint, true);
    m_frame.setFixedSize(std::max(1, m_mainWidth), std::max(1, m_mainHeight));
    m_frame.setMask(CreateRegionFromImage(m_picture, m_mainWidth, m_mainHeight, m_picture.width()));
    if (QScreen* s = m_frame.screen() ? m_frame.screen() : QGuiApplication::primaryScreen())
        m_frame.move(s->availableGeometry().center() - QPoint(m_mainWidth / 2, m_mainHeight / 2));
}

void CPanelFrame::CreateSecondary(const LayoutWindow& w)
{
    if (w.image.empty()) {
        ErrorBox(L"Not found image");
        throw QuietException("CtrlPanelDialog Not found image");
    }
    const QImage picture = LoadPicture(ResolvePicture(m_folder, w.image));
    // Unlike a missing picture name, a picture that does not load only costs the second window;
    // the main panel still comes up.
    if (picture.isNull()) {
        Log(0, "Second panel picture %s of %s does not load\n", w.image.c_str(), m_modelFile.c_str());
        return;
    }
    delete m_secondary;
    m_secondary = new CCtrlPanelDialog(*this, &m_frame, picture, w.width > 0 ? w.width : 0,
                                       w.height > 0 ? w.height : 0);
}

void CPanelFrame::CreateControl(const LayoutControl& c, QWidget* parent)
{
    // These classes have fixed ids that OnCommand handles itself, apart from the counted ids of
    // the ordinary controls.
    static const std::pair<const char*, int> kSpecials[] = {{"CShutDownButton", 5000},
                                                            {"CCloseButton", 5002},
                                                            {"CModifyButton", 5001},
                                                            {"CRecordMicro", 5003},
                                                            {"CFullScreen", 1027}};
    for (const auto& [cls, id] : kSpecials) {
        if (c.cls != cls)
            continue;
        // The first control of each special class wins and duplicates are ignored. The id is
        // entered only after Create succeeds, so a later entry of the same class still gets its
        // chance when an earlier one failed.
        if (!parent || m_specials.count(id))
            return;
        auto* button = new CDrawButton(parent);
        if (!button->Create(id, ControlRect(c), QString::fromStdString(c.caption),
                            ResolvePicture(m_folder, c.imageNormal),
                            ResolvePicture(m_folder, c.imageLighting), 0, 0)) {
            delete button;
            return;
        }
        m_specials[id] = button;
        Route(button);
        return;
    }
    const bool button = c.cls == "CDrawButton", picture = c.cls == "CDrawPicCtrl",
               knob = c.cls == "CDrawRoundCtrl";
    if (!button && !picture && !knob)
        return;
    // Taken before the parent test, so a control of a second window that could not be built still
    // uses up its number and the ids after it do not shift.
    const int id = NextControlId();
    if (!parent)
        return;
    const std::string normal = ResolvePicture(m_folder, c.imageNormal);
    const QString caption = QString::fromStdString(c.caption);
    CControlBase* control = nullptr;
    if (button) {
        auto* b = new CDrawButton(parent);
        if (b->Create(id, ControlRect(c), caption, normal, ResolvePicture(m_folder, c.imageLighting),
                      c.textSize, c.textColor))
            control = b;
        else
            delete b;
    } else if (picture) {
        auto* p = new CDrawPicCtrl(parent);
        if (p->Create(id, ControlRect(c), caption, normal))
            control = p;
        else
            delete p;
    } else {
        auto* k = new CDrawRoundCtrl(parent);
        if (k->Create(id, ControlRect(c), caption, normal, c.roundFrameCount))
            control = k;
        else
            delete k;
    }
    if (!control) {
        Log(0, "Panel control picture %s does not load\n", c.imageNormal.c_str());
        return;
    }
    const PanelControlRecord record{c.controlId, c.dclickId, c.roundId, c.actionType, control};
    m_owned.push_back(record);
    // Pictures act only as lamps: they join the list of their LED number but are neither routed
    // nor entered as commands.
    if (picture) {
        if (c.ledId != 0)
            m_leds[c.ledId].push_back(control);
        return;
    }
    Route(control);
    // A control with controlId 0 is still routed, but OnCommand finds no record for its id, so a
    // click on it sends nothing. Its LED number is not registered either.
    if (c.controlId != 0) {
        if (c.ledId != 0)
            m_leds[c.ledId].push_back(control);
        m_commands[id] = record;
    }
}

void CPanelFrame::Route(CControlBase* control)
{
    // Code 0 is handled as a click and code 5 as a double click; other codes are dropped. Only the
    // low four bits of kind are passed on, so 0x12 arrives as 2.
    connect(control, &CControlBase::Command, this, [this](int id, int code, int kind) {
        if (code == 0)
            OnCommand(id, kind & 0xF);
        else if (code == 5)
            OnDoubleClick(id, kind & 0xF);
    });
}

MacroDialog* CPanelFrame::Macro()
{
    return m_macro.data();
}

bool CPanelFrame::OwnsWindow(const QWidget* window) const
{
    // The null test comes first because a window not yet created is a null pointer too and would
    // match a null argument.
    return window && (window == m_secondary.data() || window == static_cast<const QWidget*>(m_macro.data()) ||
                      window == m_exitBox.data());
}

CDrawButton* CPanelFrame::SpecialButton(int id) const
{
    // Looked up with find, since operator[] would add an empty entry that CreateControl's
    // duplicate test would take for an existing button.
    const auto it = m_specials.find(id);
    return it == m_specials.end() ? nullptr : it->second.data();
}

void CPanelFrame::ShowPanel()
{
    if (!m_secondary)
        return;
    m_secondary->show();
    // Set after show(), which delivers the pending move event: OnPanelMoved then judges the
    // window's centred start position and may clear the flag.
    m_docked = true;
    OnFrameMoved();
}

void CPanelFrame::FitView()
{
    RVWOptions& o = m_conn.Options();
    ViewerWidget* viewer = m_frame.Viewer();
    if (m_conn.FbWidth() > 0) {
        // Scaling that is already on keeps its denominator; otherwise it is switched on with steps
        // of 1/10000.
        if (!o.Scaling) {
            o.Scaling = true;
            o.scale_den = 10000;
        }
        // Fits the desktop's width to the view: 800 pixels for a desktop 1024 wide give 800 *
        // 10000 / 1024 = 7812, rounded down. The product is formed in 64 bits so that it cannot
        // overflow an int.
        o.scale_num = int(int64_t(m_viewWidth) * o.scale_den / m_conn.FbWidth());
        // In full screen the smaller ratio wins. For a 1024 x 768 desktop on 1920 x 1080 the width
        // allows 18750 and the height 14062, so 14062 is used and the picture is about 1440 wide.
        if (m_fullScreen && m_conn.FbHeight() > 0)
            o.scale_num = std::min(o.scale_num,
                                   int(int64_t(m_fullScreenArea.height()) * o.scale_den / m_conn.FbHeight()));
        viewer->FramebufferRecreated();
    }
    const QSize extent = viewer->ViewExtent();
    QScrollArea* scroll = m_frame.ScrollArea();
    if (m_fullScreen) {
        // The view covers the screen; the picture fills its width, or its height where a desktop of
        // another shape would grow taller than the screen (then it sits in the middle), so that every
        // row of the desktop can be seen and clicked.
        scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        scroll->setGeometry(m_fullScreenArea);
        return;
    }
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The panel state fits only the width, so a tall desktop is cut off at the lower edge of the
    // panel picture.
    scroll->setGeometry(m_viewLeft, m_viewTop, extent.width(),
                        std::min(extent.height(), m_mainHeight - m_viewTop));
}

void CPanelFrame::OnCommand(int id, int kind)
{
    switch (id) {
    case 1027:
        ToggleFullScreen();
        return;
    case 5000:
        // The frame is told before the request goes out, so it already expects the close when the
        // server reacts. A failed send is only logged, and the viewer ends all the same.
        m_frame.ExpectServerClose();
        try {
            m_conn.SendPanelShutdown();
        } catch (const Exception& e) {
            Log(0, "PanelShutdown not sent: %s\n", e.what());
        }
        // The instrument is given half a second before the viewer ends.
        QTimer::singleShot(500, qApp, [] { QApplication::closeAllWindows(); });
        return;
    case 5001:
        ChangeCredentials();
        return;
    case 5002:
        QApplication::closeAllWindows();
        return;
    case 5003:
        if (CDrawButton* b = SpecialButton(5003))
            b->SetState(CDrawButton::kDisabled);
        if (!m_macro)
            m_macro = new MacroDialog(*this);
        m_macro->show();
        m_macro->raise();
        return;
    default:
        break;
    }
    const auto it = m_commands.find(id);
    if (it == m_commands.end())
        return;
    const PanelControlRecord r = it->second;
    SendPanelKey(unsigned(r.controlId), unsigned(kind));
    // Some buttons also turn a knob, named by its controlId. With controlId 40, roundId 7 and
    // actionType 1, key 40 is sent and the knob with controlId 7 gets Step(-1); actionType 2 gives
    // Step(1). No extra key is sent for the knob.
    if (r.roundId == 0 || (r.actionType != 1 && r.actionType != 2))
        return;
    for (const auto& [otherId, other] : m_commands) {
        if (other.controlId != r.roundId)
            continue;
        if (auto* knob = qobject_cast<CDrawRoundCtrl*>(other.control))
            knob->Step(r.actionType == 1 ? -1 : 1);
        break;
    }
}

void CPanelFrame::OnDoubleClick(int id, int kind)
{
    const auto it = m_commands.find(id);
    if (it != m_commands.end() && it->second.dclickId != 0) {
        SendPanelKey(unsigned(it->second.dclickId), unsigned(kind));
        return;
    }
    // Without a key of its own a double click counts as another click, so fast repeated presses
    // are not lost. Special buttons have no record in m_commands and take this way too.
    OnCommand(id, kind);
}

void CPanelFrame::SendPanelKey(unsigned key, unsigned kind)
{
    try {
        m_conn.SendPanelKey(key, kind);
    } catch (const Exception& e) {
        Log(0, "PanelKey %u not sent: %s\n", key, e.what());
    }
    // Recorded whether or not the send succeeded, so a macro can also be written while sending
    // fails.
    if (m_recording && m_macro)
        m_macro->AppendMacroLine(int(key), int(kind));
}

void CPanelFrame::SetLed(uint32_t led, bool lit)
{
    // Number 0 means all LEDs and can only switch them off, whatever lit says. No control is
    // registered under 0, so it cannot clash with a real LED; one number may light several
    // controls.
    if (led != 0) {
        const auto it = m_leds.find(int(led));
        if (it == m_leds.end())
            return;
        for (CControlBase* c : it->second)
            c->SetLight(lit);
        return;
    }
    for (auto& [number, list] : m_leds)
        for (CControlBase* c : list)
            c->SetLight(false);
}

void CPanelFrame::ChangeCredentials()
{
    CModifyDialog dialog(m_folder, &m_frame);
    if (dialog.DoModal() != 1)
        return;
    try {
        m_conn.SendChangeCredentials(dialog.UserName(), dialog.Password());
    } catch (const Exception& e) {
        Log(0, "ChangeCredentials not sent: %s\n", e.what());
    }
}

namespace {
// The exit box sits at the top of the full-screen area, in its middle.
QRect ExitBoxPlace(const QRect& area)
{
    // Centres a box of 200 x 40: an area starting at x 1920 and 1920 wide gives 1920 + 960 - 100 =
    // 2780.
    return QRect(area.x() + area.width() / 2 - 100, area.y(), 200, 40);
}
} // namespace

// Only enters full screen or moves it to the frame's screen. If the view already covers that
// screen, EnterFullScreen changes nothing; the way back is LeaveFullScreen.
void CPanelFrame::ToggleFullScreen()
{
    if (QScreen* s = m_frame.screen() ? m_frame.screen() : QGuiApplication::primaryScreen())
        EnterFullScreen(s->geometry());
}

void CPanelFrame::EnterFullScreen(const QRect& area)
{
    if (area.isEmpty())
        return;
    // The option is the one record of full screen: the options dialog and a saved connection file read it.
    m_conn.Options().fullscreen = true;
    if (m_fullScreen) {
        // Already full screen elsewhere (the options name another screen): the view moves there.
        if (area == m_fullScreenArea)
            return;
        // m_savedViewWidth is left alone here: it still holds the panel's width, which
        // LeaveFullScreen needs.
        m_viewWidth = area.width();
        m_fullScreenArea = area;
        FitView();
        if (m_exitBox)
            m_exitBox->setGeometry(ExitBoxPlace(area));
        return;
    }
    // Width, flag and area are set before FitView, which reads all three to choose its branch and
    // scale.
    m_savedViewWidth = m_viewWidth;
    m_viewWidth = area.width();
    m_fullScreen = true;
    m_fullScreenArea = area;
    QScrollArea* scroll = m_frame.ScrollArea();
    // Without a parent the scroll area becomes a window of its own. Reparenting hides it, hence
    // the show() after FitView has placed it.
    scroll->setParent(nullptr);
    scroll->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Black bands beside a picture that fills the screen's height.
    m_savedPalette = scroll->palette();
    QPalette black = m_savedPalette;
    black.setColor(scroll->backgroundRole(), Qt::black);
    scroll->setPalette(black);
    FitView();
    scroll->show();
    TakeKeyboard(scroll);
    // The viewer is watched only during full screen, to show and hide the exit box as the pointer
    // moves.
    m_frame.Viewer()->installEventFilter(this);
    auto* box = new ExitBox(*this);
    box->setGeometry(ExitBoxPlace(area));
    box->show();
    box->raise();
    m_exitBox = box;
}

void CPanelFrame::LeaveFullScreen()
{
    if (!m_fullScreen)
        return;
    // The panel's width and the cleared flag must be in place before FitView, or it would lay the
    // view out for the full screen again.
    m_viewWidth = m_savedViewWidth;
    m_fullScreen = false;
    m_conn.Options().fullscreen = false;
    // Left by the frame's command, the exit box goes too.
    if (m_exitBox)
        m_exitBox->close();
    m_frame.Viewer()->removeEventFilter(this);
    QScrollArea* scroll = m_frame.ScrollArea();
    // Back inside the frame the scroll area is hidden and has lost its place; FitView and show()
    // below restore both.
    scroll->setParent(&m_frame, Qt::Widget);
    scroll->setPalette(m_savedPalette);
    FitView();
    scroll->show();
    TakeKeyboard(&m_frame);
}

void CPanelFrame::TakeKeyboard(QWidget* window)
{
    // A window that is only shown is not given the keyboard (without a window manager nobody else gives
    // it either): keys would go to the window that had it, or nowhere once that window has gone, and no
    // hot key could leave the mode again. The view that shows the session takes it.
    window->raise();
    window->activateWindow();
    m_frame.Viewer()->setFocus(Qt::ActiveWindowFocusReason);
}

void CPanelFrame::OnFrameMoved()
{
    if (!m_docked || !m_secondary)
        return;
    const QRect f = m_frame.frameGeometry();
    // The frame's top right corner: a frame at (100,50) that is 900 wide puts the docked window at
    // (1000,50).
    const QPoint corner(f.x() + f.width(), f.y());
    if (m_secondary->pos() != corner) {
        // Keeps OnPanelMoved from treating this move as the user's and deciding about docking
        // again.
        m_docking = true;
        m_secondary->move(corner);
        m_docking = false;
    }
}

void CPanelFrame::OnPanelMoved(const QPoint& pos)
{
    if (m_docking || !m_secondary)
        return;
    const QRect f = m_frame.frameGeometry();
    const int right = f.x() + f.width(), bottom = f.y() + f.height();
    // Docking needs a left edge within 30 pixels of the frame's right edge, on either side, and
    // some overlap in height. With that edge at 1000 and the frame from y 50 to 650, a panel
    // dropped at (1025,300) snaps to (1000,50); at (1031,300) it comes loose and no longer follows
    // the frame.
    const bool near = std::abs(right - pos.x()) <= kDockDistance && pos.y() < bottom &&
                      f.y() < pos.y() + m_secondary->height();
    m_docked = near;
    if (near && pos != QPoint(right, f.y())) {
        m_docking = true;
        m_secondary->move(right, f.y());
        m_docking = false;
    }
}

void CPanelFrame::OnFullScreenPointer(const QPoint& global)
{
    if (!m_fullScreen || !m_exitBox)
        return;
    // Measured from the top of the area, so it also works on a screen below another: global y 1083
    // on an area starting at 1080 gives 3 and shows the box.
    const int y = global.y() - m_fullScreenArea.y();
    // The box stays out of the picture's way: it comes back when the pointer reaches the top edge and
    // goes when the pointer moves down into the picture; in between it stays as it is.
    if (y < kExitBoxShowBelow && !m_exitBox->isVisible()) {
        m_exitBox->show();
        m_exitBox->raise();
    } else if (y > kExitBoxHideAbove && m_exitBox->isVisible()) {
        m_exitBox->hide();
    }
}

bool CPanelFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_frame.Viewer()) {
        if (event->type() == QEvent::MouseMove)
            OnFullScreenPointer(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return false; // the pointer goes on to the instrument as well
    }
    if (watched != &m_frame)
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter p(&m_frame);
        p.drawImage(0, 0, m_background);
        // The event ends here, so the frame's own painting cannot cover the background.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && !StartMove(&m_frame)) {
            m_dragging = true;
            m_dragFrom = e->globalPosition().toPoint() - m_frame.pos();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging)
            m_frame.move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragFrom);
        // Swallowed only during a drag by hand; otherwise the frame handles the move as usual.
        return m_dragging;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return false;
    case QEvent::MouseButtonDblClick:
        ToggleFullScreen();
        return true;
    case QEvent::Move:
        // Lets the docked second window follow, and the frame still gets the event.
        OnFrameMoved();
        return false;
    default:
        return false;
    }
}

} // namespace remote::panel
