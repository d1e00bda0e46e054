#pragma once

// What the terminal dialogs and their controls say to each other. The instrument's keys reach a dialog as
// terminal keys; the dialog hands each to its highlighted control first, as a TerminalKeyEvent sent
// synchronously, and reads the control's answer from the event: 1 used, 2 not used (the dialog moves the
// highlight or acts itself), 3 the dialog closed itself. A widget that does not know the event leaves the
// answer at 0, which the dialog counts as used, as a control that takes every key. The highlight is
// switched with CtrlFocusEvent. User-interface thread only.

#include <QEvent>

class QWidget;

namespace terminal {

// Terminal key codes the widgets take.
namespace key {
inline constexpr int kBack = 0;
inline constexpr int kUp = 7; // also caret right in a text field
inline constexpr int kDown = 8;
inline constexpr int kLeft = 9;
inline constexpr int kRight = 10;
inline constexpr int kEnter = 11;
inline constexpr int kHelp = 38;
inline constexpr int kDefaultValue = 47;
inline constexpr int kDefaults = 113;
inline constexpr int kLeave = 241;
inline constexpr int kDigit0 = 256; // 256 + n is the digit n
inline constexpr int kMinus = 269;
inline constexpr int kPoint = 270;
inline constexpr int kArrowUp = 272;
inline constexpr int kArrowDown = 273;
inline constexpr int kArrowLeft = 274;
inline constexpr int kArrowRight = 275;
inline constexpr int kBackspace = 276;
inline constexpr int kDelete = 277;
} // namespace key

inline constexpr int kResultUsed = 1;
inline constexpr int kResultNotUsed = 2;
inline constexpr int kResultClosed = 3;

class TerminalKeyEvent final : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1126);
    TerminalKeyEvent(int key, int extra) : QEvent(kType), m_key(key), m_extra(extra) {}
    int key() const { return m_key; }
    int extra() const { return m_extra; }
    int result() const { return m_result; }
    void setResult(int result) { m_result = result; }

private:
    int m_key;
    int m_extra;
    int m_result = 0;
};

class CtrlFocusEvent final : public QEvent {
public:
    static constexpr QEvent::Type kOn = static_cast<QEvent::Type>(QEvent::User + 0x8400);
    static constexpr QEvent::Type kOff = static_cast<QEvent::Type>(QEvent::User + 0x8401);
    explicit CtrlFocusEvent(bool on) : QEvent(on ? kOn : kOff) {}
};

// Sends a terminal key to a widget and gives its answer (0 when it does not take terminal keys, or for
// a null widget).
int SendTerminalKey(QWidget* target, int key, int extra = 0);
void SendCtrlFocus(QWidget* target, bool on);

// The terminal program's main window and its soft-key window, found by their names ("QwTerminalMainDlg",
// "QW_FUNC_MENU_DIALOG") among the application's windows; null on the PC, which has neither. What the
// widgets would tell the terminal (help requests, the back key of a touch outside a dialog, the digit-mode
// state) goes to the main window when it exists and is dropped otherwise.
QWidget* TerminalMainWindow();
QWidget* FunctionMenuWindow();

// A help request for a control (helpId 0 and a null control withdraw it), posted to the main window as a
// TerminalHelpEvent; dropped without one. Returns whether it was posted.
bool PostTerminalHelp(QWidget* control, int helpId);

class TerminalHelpEvent final : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1384);
    TerminalHelpEvent(QWidget* control, int helpId) : QEvent(kType), m_control(control), m_helpId(helpId) {}
    QWidget* control() const { return m_control; }
    int helpId() const { return m_helpId; }

private:
    QWidget* m_control;
    int m_helpId;
};

// The folder of the widget pictures: the program folder's skin/, with a closing '/'.
QString SkinFolder();

} // namespace terminal
