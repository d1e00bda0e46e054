#pragma once

#include "remote/core/ClientConnection.h"
#include "remote/core/JoinableThread.h"
#include "remote/core/ViewerHost.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QScrollArea;
class QTimer;
class QScreen;
class QToolBar;

namespace remote {

namespace panel {
class CPanelFrame;
class WaitingBox;
} // namespace panel

class RVWviewerApp;
class TitleBar;
class ViewerWidget;

// One session's frame window ("RVWviewer"): toolbar, the scrolled viewer window and the frame commands.
// It owns the session. Connecting and the handshake run on a thread of their own and reading on the
// session's update thread; what they report arrives here through the ViewerHost, queued to the window
// thread.
class ExtensionWindows;

class FrameWindow : public QWidget, private ViewerHost {
    Q_OBJECT
public:
    FrameWindow(RVWviewerApp& app, const RVWOptions& options, const std::string& host, int port);
    ~FrameWindow() override;

    // Shows the frame and starts connecting; with a panel the waiting box shows instead until the session
    // is up.
    void Run();
    // Makes the frame the instrument's front panel for the type (before Run). False when the layout files
    // are unusable: the session then shows in the plain frame. Throws QuietException when a window of the
    // layout lacks its picture (its box has been shown).
    bool AttachPanel(int instrumentType);
    // The user asked the server to end the session (the instrument's shut-down): its closing the link
    // then is no lost connection.
    void ExpectServerClose() { m_serverMayClose = true; }
    panel::CPanelFrame* Panel() { return m_panel.get(); }
    panel::WaitingBox* WaitingBoxWidget() { return m_waiting; }
    // A frame command (the toolbar, the menus and the shortcuts all end here).
    void SysCommand(int command);
    // Full screen on the screen the option selectedscreen names (0: all displays), with the title bar.
    void SetFullScreenMode(bool on);
    // In full screen a pointer at a screen edge scrolls the view: true when it did (the event is not sent).
    bool EdgeScroll(const QPoint& global);
    TitleBar* TitleBarWidget() { return m_titleBar; }
    QScrollArea* ScrollArea() { return m_scroll; }
    // Whether a command is offered in this version.
    static bool CommandAvailable(int command);
    // The viewer window's messages for the instrument panel: set the scale (1125; 1/1 switches scaling
    // off), set view-only (1126), and the view extents the scroll bars use (1127).
    void SetScale(int num, int den);
    void SetViewOnly(bool on);
    QSize ViewExtents() const;
    ClientConnection& Connection() { return *m_conn; }
    ExtensionWindows& Extensions() { return *m_extensions; }
    ViewerWidget* Viewer() { return m_viewer; }
    QToolBar* Toolbar() { return m_toolbar; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The session's hot keys, from whichever of its windows has the keyboard (installed on the application).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class RVWviewerApp; // marks the window registered
    // ViewerHost: called from the session's threads, queued to this window.
    void PostUpdateRequest(int kind) override;
    void InvalidateRects(std::vector<Rect> rects) override;
    void FramebufferRecreated() override;
    void Bell() override;
    void ConnectionLost(int attemptsLeft) override;
    void ShowWarning(std::string text) override;
    void CursorChanged() override;
    void ServerStateChanged() override;
    void StartTimer(int id, unsigned ms) override;
    void KillTimer(int id) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool AskPassword(bool passphrase, std::string& password) override;
    bool AskLogon(bool unsecure, std::string& user, std::string& password) override;
    int SelectSession(const std::vector<std::string>& names) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    void PanelLed(uint32_t led, bool lit) override;
    bool SetLocalClipboard(ClipboardContents contents) override;
    bool GetLocalClipboard(ClipboardContents& contents) override;
    // Runs ask on the window thread for the handshake's thread and waits for its answer; a close of the
    // window meanwhile ends the prompt (its dialog is rejected) and gives cancelled.
    template <class T> T AskOnWindowThread(std::function<T()> ask, T cancelled);

    void BuildToolbar();
    // (Re)creates the buttons: all 14 against a server with the family's extensions, else the first 9.
    void CreateToolbarButtons(bool extended);
    void OnToolbarCommand(int command);
    void Connected();
    void ConnectFailed(QString text, int kind);
    void SizeWindow();
    void SendKeys(std::initializer_list<std::pair<uint32_t, bool>> events);
    void SendCustomKey();
    void ShowConnectionInfo();
    void FinalClose();
    // The warning of a session whose link was lost for good (no reconnection left).
    void ReportLostConnection();
    void ShowOptions();
    void SaveConnectionAs();
    void RealiseFullScreenMode();
    // Full screen as the user sees it: the panel's full-screen view where the frame is a panel.
    bool InFullScreenMode() const;
    QScreen* SelectedScreen() const;
    // Whether a top-level window belongs to this session.
    bool SessionWindow(const QWidget* window) const;

    RVWviewerApp& m_app;
    std::unique_ptr<ClientConnection> m_conn;
    ViewerWidget* m_viewer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QToolBar* m_toolbar = nullptr;
    TitleBar* m_titleBar = nullptr;
    QRect m_windowed; // the window's place before full screen
    std::map<int, QTimer*> m_timers;
    JoinableThread m_connectThread;
    std::atomic<bool> m_closing{false};
    bool m_closed = false;
    bool m_singleWindowSelect = false;
    bool m_clipboardFollowed = false;
    // Handed to the application when the window goes: 1 when the session never ran or its link was lost.
    int m_exitCode = 0;
    bool m_serverMayClose = false;
    bool m_registered = false; // in the application's list: only then does it leave it when it goes
    // The front panel (after the connection, so that it goes first) and the waiting box while connecting.
    std::unique_ptr<panel::CPanelFrame> m_panel;
    panel::WaitingBox* m_waiting = nullptr;
    // The file-transfer and chat windows and engines (they go before the connection's objects they use;
    // the update thread has ended by then).
    std::unique_ptr<ExtensionWindows> m_extensions;
};

} // namespace remote
