#pragma once

// CQwDialog: the base of every terminal dialog. It gives the dark look (background RGB(43,47,51), text
// RGB(190,191,192), the 22-pixel face "微软雅黑"), a focus grid through which the terminal keys move a
// highlight from control to control, help requests to the terminal, and the speech-balloon shape placed
// beside the soft key that opened it (ShowCallout; the shape is the widget's mask). Dialogs made with a
// parent are child widgets of it, so they draw inside the host's window; without one they are frameless
// windows of their own.
//
// While a dialog made with the hook flag is shown it owns the terminal mouse hook (an application event
// filter, one per module: the dialog shown last owns it, hiding any dialog removes it). The hook turns a
// touch outside the dialog into the terminal's back key and passes touches on the terminal's soft keys on
// to them; the PC host has no terminal main window, so there it passes every touch on.
//
// User-interface thread only.

#include "terminal/widgets/TerminalControl.h"

#include <QColor>
#include <QDialog>
#include <QPainterPath>
#include <QPointer>

#include <map>
#include <vector>

class CQwDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr QRgb kBackground = 0x2B2F33; // RGB(43,47,51)
    static constexpr QRgb kText = 0xBEBFC0;       // RGB(190,191,192)
    static constexpr QRgb kFrame = 0x757882;      // RGB(117,120,130)
    static constexpr unsigned kNone = ~0u;

    CQwDialog(QWidget* parent, bool hookOnShow);
    ~CQwDialog() override;

    // Controls go in row by row: a null control ends the row, the next control starts a new one.
    void AddFocusCtrl(QWidget* ctrl);
    void AddFocusCtrlWithHelp(QWidget* ctrl, int helpId);
    void SetCtrlHelpId(QWidget* ctrl, int helpId);
    QWidget* GetFocusCtrl() const;
    // 1 when ctrl is in the grid and was not current (it is highlighted now); 0 otherwise.
    int SetFocusCtrl(QWidget* ctrl);
    void ResetFocusGrid();
    // A move along the grid; the highlight stays when no other position holds a visible control.
    void FocusNextInRow();
    void FocusPrevInRow();
    void FocusNextRow();
    void FocusPrevRow();
    bool IsSingleRow() const { return m_grid.size() == 1; }
    bool IsSingleColumn() const { return m_widest <= 1; }
    unsigned CurrentColumn() const { return m_column; }
    unsigned CurrentRow() const { return m_row; }
    void SetFocusFollowing(bool follow) { m_focusFollowing = follow; }

    // Places the dialog left of the anchor (the soft key's rectangle in the parent's coordinates), its
    // pointer at the anchor's middle height, and gives it the balloon shape.
    void ShowCallout(const QRect& anchor);
    QPainterPath FrameShape() const { return m_frame; }

    // A terminal key: 1 handled, 2 not handled, 3 the dialog closed itself.
    int OnTerminalKey(int key, int extra = 0);

    bool HelpShown() const { return m_helpShown; }
    bool OwnsMouseHook() const;
    // Runs the show path again (a child dialog that had the hook closed).
    void ReclaimMouseHook();

    virtual void LoadDefaults() {}
    virtual void RefreshCtrls() {}

signals:
    // The dialog hid itself on the back or leave key (the WM_CLOSE that follows the hide).
    void closeRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Enter goes to the focused control and Escape to nothing: the dialog never ends through them.
    void reject() override {}
    void accept() override {}

private:
    friend class TerminalMouseHook;
    void highlightCtrl(QWidget* ctrl);
    int moveFocusTo(unsigned column, unsigned row);
    template <class Step> void walk(Step step);
    void hideHelp();
    void installHook();
    void close();

    std::vector<std::vector<QPointer<QWidget>>> m_grid;
    unsigned m_column = kNone;
    unsigned m_row = kNone;
    bool m_newRow = true;
    unsigned m_widest = 0;
    QPainterPath m_frame;
    bool m_focusFollowing = true;
    std::map<QWidget*, int> m_help;
    bool m_helpShown = false;
    bool m_hookOnShow;
};
