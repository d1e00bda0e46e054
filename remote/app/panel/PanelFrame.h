#pragma once

#include "remote/core/panel/PanelLayout.h"

#include <QImage>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace remote {
class ClientConnection;
class FrameWindow;
} // namespace remote

namespace remote::panel {

class CControlBase;
class CDrawButton;
class CDrawRoundCtrl;
class CPanelFrame;
class MacroDialog;

// A control made from a Control element and what its press does.
struct PanelControlRecord {
    int controlId = 0;
    int dclickId = 0;
    int roundId = 0;
    int actionType = 0;
    CControlBase* control = nullptr; // owned by its parent window
};

// The second panel: a shaped window of its own that stays docked at the frame's right edge.
class CCtrlPanelDialog : public QWidget {
    Q_OBJECT
public:
    CCtrlPanelDialog(CPanelFrame& panel, QWidget* owner, const QImage& picture, int width, int height);
    const QImage& Background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    CPanelFrame& m_panel;
    QImage m_background;
    QPoint m_dragFrom; // the press's offset into the window while it is dragged by hand
    bool m_dragging = false;
};

// The instrument's front panel around a session's screen: it shapes the frame window after the panel
// picture, places the viewer in the picture's screen rectangle, builds the keys, knobs and LEDs of the
// model's layout file, sends their presses as panel keys and lights the LEDs the instrument reports.
// Window thread only, apart from the wake thread, which only asks for an update every 30 s.
class CPanelFrame : public QObject {
    Q_OBJECT
public:
    // folder: where the layout files lie (the program folder when empty).
    CPanelFrame(ClientConnection& conn, FrameWindow& frame, int instrumentType, std::string folder = {});
    ~CPanelFrame() override;

    // Loads the layout files and builds the panel. False (with a log line naming the file) when a layout
    // file is missing or invalid: the session then goes on without a panel. A window without its Image
    // shows its box and throws QuietException, which ends the session.
    bool CreateControls();
    bool Built() const { return m_built; }
    ClientConnection& Connection() { return m_conn; }
    // The session is up: shows the second panel docked at the frame's right edge.
    void ShowPanel();
    // Fits the remote screen's whole width into the view rectangle and places the viewer there.
    void FitView();

    void OnCommand(int id, int kind);
    void OnDoubleClick(int id, int kind);
    // An LED change of the instrument (queued here from the update thread).
    void SetLed(uint32_t led, bool lit);
    void SendPanelKey(unsigned key, unsigned kind);
    // The panel's FULL button: the view covers the frame's screen.
    void ToggleFullScreen();
    // The view covers the area (a screen's, in global coordinates), the exit box at its top.
    void EnterFullScreen(const QRect& area);
    void LeaveFullScreen();
    // A pointer move over the full-screen view (screen position): shows or hides the exit box.
    void OnFullScreenPointer(const QPoint& global);
    bool FullScreen() const { return m_fullScreen; }
    // Whether a top-level window is one of the panel's own (the second panel, the macro dialog, the exit
    // box), which the session's hot keys reach as well.
    bool OwnsWindow(const QWidget* window) const;
    void ChangeCredentials();

    // Docking: the frame moved, or the second panel was moved to pos.
    void OnFrameMoved();
    void OnPanelMoved(const QPoint& pos);
    bool Docked() const { return m_docked; }

    int MainWidth() const { return m_mainWidth; }
    int MainHeight() const { return m_mainHeight; }
    QRect ViewRect() const { return {m_viewLeft, m_viewTop, m_viewWidth, m_viewHeight}; }
    const QImage& Background() const { return m_background; }
    CCtrlPanelDialog* SecondPanel() { return m_secondary; }
    const std::string& ModelFile() const { return m_modelFile; }
    const std::map<int, PanelControlRecord>& CommandTable() const { return m_commands; }
    const std::map<int, std::vector<CControlBase*>>& LedTable() const { return m_leds; }
    CDrawButton* SpecialButton(int id) const;
    MacroDialog* Macro();
    bool Recording() const { return m_recording; }
    void SetRecording(bool on) { m_recording = on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyMainFrame(const LayoutWindow& w);
    void CreateSecondary(const LayoutWindow& w);
    void CreateControl(const LayoutControl& c, QWidget* parent);
    void Route(CControlBase* control);
    void WakeLoop();
    // Raises and activates the window that now shows the session, its viewer taking the keyboard.
    void TakeKeyboard(QWidget* window);

    ClientConnection& m_conn;
    FrameWindow& m_frame;
    int m_type;
    std::string m_folder;
    std::string m_modelFile;
    bool m_built = false;

    std::map<int, std::vector<CControlBase*>> m_leds;
    std::vector<PanelControlRecord> m_owned;
    std::map<int, PanelControlRecord> m_commands;
    std::map<int, QPointer<CDrawButton>> m_specials; // 5000 shut down, 5001 modify, 5002 close, 5003, 1027
    QPointer<MacroDialog> m_macro;
    bool m_recording = false;

    int m_mainWidth = 1440;
    int m_mainHeight = 844;
    int m_viewLeft = 50;
    int m_viewTop = 10;
    int m_viewWidth = 972;
    int m_viewHeight = 608;
    QImage m_picture;
    QImage m_background;

    QPointer<CCtrlPanelDialog> m_secondary;
    bool m_docked = false;
    bool m_docking = false; // a move of our own is under way
    QPoint m_dragFrom;
    bool m_dragging = false;

    bool m_fullScreen = false;
    QRect m_fullScreenArea;
    int m_savedViewWidth = 0;
    QPalette m_savedPalette; // the view's colours in the panel
    QPointer<QWidget> m_exitBox;

    // The wake thread ends the session's dormant mode every 30 s.
    std::mutex m_wakeLock;
    std::condition_variable m_wakeCv;
    bool m_wakeRunning = true;
    std::thread m_wakeThread;
};

// Every control made from a layout file takes the next number of this counter as its id.
int NextControlId();

} // namespace remote::panel
