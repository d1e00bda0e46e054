/*
 * Carries terminal keys and highlight events to widgets and runs the dialogs' focus grid, help
 * requests and shared mouse hook. A key reaches event() and then OnTerminalKey, which offers it to
 * the focused control first and acts on it when the control leaves it unused: it walks the grid,
 * asks for help, loads defaults or closes. Grid moves go through walk, moveFocusTo and
 * highlightCtrl. The hook is one application filter with a single owner, taken in showEvent and
 * given up in hideEvent, ResetFocusGrid or the destructor.
 */
#include "terminal/widgets/QwDialog.h"

#include "base/ProgramFolder.h"
#include "terminal/Fonts.h"
#include "terminal/widgets/QwEdit.h"
#include "terminal/widgets/QwMiniKeyboard.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

namespace terminal {

// Synchronous: the event lives on the stack and its result is read once the receiver has returned.
// A null target gives 0.
int SendTerminalKey(QWidget* target, int key, int extra)
{
    if (!target)
        return 0;
    TerminalKeyEvent event(key, extra);
    QCoreApplication::sendEvent(target, &event);
    return event.result();
}

void SendCtrlFocus(QWidget* target, bool on)
{
    // highlightCtrl passes grid entries unchecked, and an entry is null once its control has been
    // destroyed.
    if (!target)
        return;
    CtrlFocusEvent event(on);
    QCoreApplication::sendEvent(target, &event);
}

namespace {
QWidget* TopLevelNamed(const char* name)
{
    // Hidden windows are in this list too, so a match says that the window exists, not that it is
    // on screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}
} // namespace

QWidget* TerminalMainWindow()
{
    return TopLevelNamed("QwTerminalMainDlg");
}

QWidget* FunctionMenuWindow()
{
    return TopLevelNamed("QW_FUNC_MENU_DIALOG");
}

bool PostTerminalHelp(QWidget* control, int helpId)
{
    QWidget* main = TerminalMainWindow();
    if (!main)
        return false;
    // Posted, so the main window handles it after the caller has returned, and the event queue
    // deletes it. A null control with id 0 is how this file asks for the help to go away.
    QCoreApplication::postEvent(main, new TerminalHelpEvent(control, helpId));
    return true;
}

QString SkinFolder()
{
    return QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin")) + u'/';
}

} // namespace terminal

// The terminal mouse hook: an application event filter that sees every left-button press while a dialog
// with the hook flag is shown.
class TerminalMouseHook final : public QObject {
public:
    static TerminalMouseHook& Instance()
    {
        static TerminalMouseHook hook; // one per module, as the dialogs that share it
        return hook;
    }
    void Install(CQwDialog* owner)
    {
        // The owner changes even when the filter is already in place, so a second dialog takes
        // over without installing a second filter.
        m_owner = owner;
        if (!m_installed && qApp) {
            qApp->installEventFilter(this);
            m_installed = true;
        }
    }
    // Drops the hook whoever owns it; callers that must not take it from another dialog check
    // OwnsMouseHook first.
    void Remove()
    {
        if (m_installed && qApp)
            qApp->removeEventFilter(this);
        m_installed = false;
        m_owner = nullptr;
    }
    CQwDialog* Owner() const { return m_installed ? m_owner.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An application filter also sees events of objects that are not widgets; this check is
        // what makes the cast to QWidget below valid. Returning false lets an event go on, true
        // swallows it.
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        CQwDialog* owner = m_owner.data();
        if (mouse->button() != Qt::LeftButton || !owner)
            return false;
        auto* target = static_cast<QWidget*>(watched);
        const QPoint global = mouse->globalPosition().toPoint();
        // A touch on a control of the dialog highlights it (controls outside the grid change nothing).
        if (owner->isAncestorOf(target)) {
            // Climbs from the touched widget to the grid control that contains it. SetFocusCtrl
            // answers 0 for the control that is already current, so the second test is needed to
            // stop there and not climb on.
            for (QWidget* w = target; w && w != owner; w = w->parentWidget())
                if (owner->SetFocusCtrl(w) || owner->GetFocusCtrl() == w)
                    break;
            PostTerminalHelpHide();
            return false;
        }
        QWidget* main = terminal::TerminalMainWindow();
        // Goes by position, not parentage, so a touch on a widget lying over the dialog's
        // rectangle is passed on as well.
        if (!main || owner->rect().contains(owner->mapFromGlobal(global)))
            return false;
        if (insideOwner(target, owner))
            return false;
        QWidget* menu = terminal::FunctionMenuWindow();
        QWidget* softKey = menu ? menu->childAt(menu->mapFromGlobal(global)) : nullptr;
        bool isKey = false;
        // Soft keys are known by a number as object name: "1203" is in the range, while a name
        // that is not a number leaves isKey false.
        const int id = softKey ? softKey->objectName().toInt(&isKey) : 0;
        if (isKey && id >= 1200 && id <= 1209) {
            if (QApplication::widgetAt(global) == softKey)
                terminal::SendTerminalKey(main, terminal::key::kBack, 1);
            const QPointF local = softKey->mapFromGlobal(mouse->globalPosition());
            // The real press is swallowed by the return below and a copy is posted. The back key
            // above is sent synchronously, so it has been dealt with before the copied press and
            // release arrive.
            QCoreApplication::postEvent(softKey, new QMouseEvent(QEvent::MouseButtonPress, local,
                                                                 mouse->globalPosition(), Qt::LeftButton,
                                                                 Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(softKey, new QMouseEvent(QEvent::MouseButtonRelease, local,
                                                                 mouse->globalPosition(), Qt::LeftButton,
                                                                 Qt::NoButton, Qt::NoModifier));
        } else {
            terminal::SendTerminalKey(main, terminal::key::kBack, 1);
        }
        return true;
    }

private:
    static void PostTerminalHelpHide() { terminal::PostTerminalHelp(nullptr, 0); }
    // The open list of a combo box and the typing field of a number edit count as the dialog's own.
    static bool insideOwner(QWidget* target, CQwDialog* owner)
    {
        for (QWidget* w = target; w; w = w->parentWidget()) {
            // The list's container is a private Qt class that cannot be named in a cast, so it is
            // recognised by its class name.
            if (w == owner || qobject_cast<CQwNumberInputEdit*>(w) ||
                w->inherits("QComboBoxPrivateContainer"))
                return true;
        }
        return false;
    }

    QPointer<CQwDialog> m_owner;
    bool m_installed = false;
};

CQwDialog::CQwDialog(QWidget* parent, bool hookOnShow) : QDialog(parent), m_hookOnShow(hookOnShow)
{
    // A QDialog is a window of its own even with a parent; Qt::Widget makes it a plain child.
    setWindowFlags(parent ? Qt::Widget : (Qt::Tool | Qt::FramelessWindowHint));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(kBackground));
    p.setColor(QPalette::WindowText, QColor::fromRgb(kText));
    p.setColor(QPalette::Text, QColor::fromRgb(kText));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(terminal::TerminalFont(22, 400));
    ResetFocusGrid();
}

CQwDialog::~CQwDialog()
{
    hideHelp();
    // When the base destructor hides the widget, this class's hideEvent is no longer reached, so
    // help and hook are given up here. The hook stays if another dialog has taken it meanwhile.
    if (OwnsMouseHook())
        TerminalMouseHook::Instance().Remove();
}

void CQwDialog::AddFocusCtrl(QWidget* ctrl)
{
    if (!ctrl) {
        // The new row is made when the next control arrives, so repeated or trailing nulls leave
        // no empty row, which FocusPrevInRow relies on. A, B, null, C gives the rows {A, B} and
        // {C} and a widest row of 2.
        m_newRow = true;
        return;
    }
    if (m_newRow) {
        m_grid.emplace_back();
        m_newRow = false;
    }
    m_grid.back().emplace_back(ctrl);
    m_widest = std::max(m_widest, static_cast<unsigned>(m_grid.back().size()));
}

void CQwDialog::AddFocusCtrlWithHelp(QWidget* ctrl, int helpId)
{
    SetCtrlHelpId(ctrl, helpId);
    AddFocusCtrl(ctrl);
}

void CQwDialog::SetCtrlHelpId(QWidget* ctrl, int helpId)
{
    // Keyed by the control itself and not cleared by ResetFocusGrid; a second call for the same
    // control replaces its id.
    m_help[ctrl] = helpId;
}

QWidget* CQwDialog::GetFocusCtrl() const
{
    // Null before the first focus, after a reset, and, through QPointer, when the current control
    // has been destroyed.
    if (m_column == kNone || m_row == kNone || m_row >= m_grid.size() || m_column >= m_grid[m_row].size())
        return nullptr;
    return m_grid[m_row][m_column].data();
}

int CQwDialog::SetFocusCtrl(QWidget* ctrl)
{
    if (!ctrl || ctrl == GetFocusCtrl())
        return 0;
    for (unsigned r = 0; r < m_grid.size(); ++r)
        for (unsigned c = 0; c < m_grid[r].size(); ++c)
            if (m_grid[r][c] == ctrl) {
                // The position is stored before highlightCtrl, because setFocus runs focus
                // handlers at once and they may ask for the current control.
                m_column = c;
                m_row = r;
                highlightCtrl(ctrl);
                return 1;
            }
    return 0;
}

void CQwDialog::ResetFocusGrid()
{
    m_grid.clear();
    m_column = m_row = kNone;
    m_widest = 0;
    m_newRow = true;
    // A reset turns focus following on again, so SetFocusFollowing(false) has to come after it.
    m_focusFollowing = true;
    if (OwnsMouseHook())
        TerminalMouseHook::Instance().Remove();
}

void CQwDialog::highlightCtrl(QWidget* ctrl)
{
    // Everything is switched off first, ctrl included, so one grid control at most is left
    // highlighted.
    for (const auto& row : m_grid)
        for (const auto& c : row)
            terminal::SendCtrlFocus(c.data(), false);
    terminal::SendCtrlFocus(ctrl, true);
    if (m_focusFollowing)
        ctrl->setFocus(Qt::OtherFocusReason);
}

int CQwDialog::moveFocusTo(unsigned column, unsigned row)
{
    if (row >= m_grid.size() || column >= m_grid[row].size())
        return 0;
    QWidget* ctrl = m_grid[row][column].data();
    // isHidden is about the control itself: it stays false for a control that is unseen only
    // because its dialog is not shown yet, where isVisible would refuse it.
    if (!ctrl || ctrl->isHidden())
        return 0;
    m_column = column;
    m_row = row;
    highlightCtrl(ctrl);
    return 1;
}

// Applies step until moveFocusTo accepts a position. Gaps of short rows and hidden or destroyed
// controls are refused and walked over; back at the start it gives up and the highlight stays.
// step must leave r a valid row.
template <class Step> void CQwDialog::walk(Step step)
{
    if (m_grid.empty())
        return;
    unsigned c = m_column == kNone ? 0 : m_column;
    unsigned r = m_row == kNone ? 0 : m_row;
    const unsigned startC = c, startR = r;
    // Every position of the grid is visited at most once before the walk is back at its start.
    for (std::size_t guard = 0; guard <= (m_grid.size() + 1) * (m_widest + 1); ++guard) {
        step(c, r);
        if (c == startC && r == startR)
            return;
        if (moveFocusTo(c, r))
            return;
    }
}

void CQwDialog::FocusNextInRow()
{
    // Runs on into the next row and from the last to the first: rows {A, B} and {C} give A, B, C,
    // A.
    walk([this](unsigned& c, unsigned& r) {
        const unsigned rows = static_cast<unsigned>(m_grid.size());
        ++c;
        if (c >= m_grid[r].size()) {
            c = 0;
            r = (r + 1) % rows;
        }
    });
}

void CQwDialog::FocusPrevInRow()
{
    walk([this](unsigned& c, unsigned& r) {
        const unsigned rows = static_cast<unsigned>(m_grid.size());
        if (c == 0) {
            // rows is added before subtracting because the values are unsigned. c is put one past
            // the end of the row above and the decrement brings it to the last control.
            r = (r + rows - 1) % rows;
            c = static_cast<unsigned>(m_grid[r].size());
        }
        --c;
    });
}

void CQwDialog::FocusNextRow()
{
    // Goes down a column and on to the top of the next: rows {A, B} and {C} give A, C, B, then
    // over the gap below B back to A.
    walk([this](unsigned& c, unsigned& r) {
        ++r;
        if (r >= m_grid.size()) {
            r = 0;
            c = (c + 1) % m_widest;
        }
    });
}

void CQwDialog::FocusPrevRow()
{
    walk([this](unsigned& c, unsigned& r) {
        if (r == 0) {
            // Mirror of FocusNextRow: from the top row it goes to the bottom of the column to the
            // left, and from the first column to the widest one.
            c = (c + m_widest - 1) % m_widest;
            r = static_cast<unsigned>(m_grid.size());
        }
        --r;
    });
}

// The dialog must have its final size, since position, outline and mask are worked out here once.
void CQwDialog::ShowCallout(const QRect& anchor)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QRect p = parent->rect();
    const int top = anchor.top();
    // Uses the anchor's width and not its left edge, so it fits a key at the parent's right
    // border: parent 800, dialog 300 and anchor 80 give x = 425, and the pointer ends at 725, 5
    // pixels over the key.
    const int x = p.right() + 1 - width() - anchor.width() + 5;
    // Too tall for the room below the anchor's top, the dialog is set on the parent's bottom:
    // parent 600, dialog 400, top 300 give y = 200. With an anchor 60 high the pointer is then at
    // ty = 130.
    const int y = height() > p.height() - top ? p.bottom() + 1 - height() : top;
    move(QPoint(x, y));
    const int ty = anchor.top() + anchor.height() / 2 - y;
    const QRectF d(0, 0, width(), height());
    QPainterPath body;
    body.addRoundedRect(QRectF(d.left(), d.top(), d.width() - 10, d.height()), 7.5, 7.5);
    QPainterPath pointer;
    // The pointer's base lies 5 pixels inside the body, which ends 10 from the right, so united
    // yields one closed outline.
    pointer.moveTo(d.right() - 15, ty - 15);
    pointer.lineTo(d.right(), ty);
    pointer.lineTo(d.right() - 15, ty + 15);
    pointer.closeSubpath();
    m_frame = body.united(pointer);
    setMask(QRegion(m_frame.toFillPolygon().toPolygon()));
    update();
}

int CQwDialog::OnTerminalKey(int key, int extra)
{
    using namespace terminal;
    QWidget* ctrl = GetFocusCtrl();
    if (!ctrl) {
        if (key == key::kBack || key == key::kLeave) {
            close();
            return kResultClosed;
        }
        return kResultNotUsed;
    }
    // Any key takes the help away before the control sees it. kHelp asks for it again further
    // down, and the two posted requests are handled in that order.
    hideHelp();
    if (SendTerminalKey(ctrl, key, extra) != kResultNotUsed)
        return kResultUsed;
    switch (key) {
    case key::kBack:
    case key::kLeave:
        close();
        return kResultClosed;
    case key::kUp:
        // In a single row there is no other row to go to, so kUp walks forward along it and kDown
        // back.
        IsSingleRow() ? FocusNextInRow() : FocusPrevRow();
        return kResultUsed;
    case key::kDown:
        IsSingleRow() ? FocusPrevInRow() : FocusNextRow();
        return kResultUsed;
    case key::kLeft:
        // In a single column kLeft goes down and kRight goes up; the kArrow keys keep their own
        // axis in every grid.
        IsSingleColumn() ? FocusNextRow() : FocusPrevInRow();
        return kResultUsed;
    case key::kRight:
        IsSingleColumn() ? FocusPrevRow() : FocusNextInRow();
        return kResultUsed;
    case key::kArrowUp:
        FocusPrevRow();
        return kResultUsed;
    case key::kArrowDown:
        FocusNextRow();
        return kResultUsed;
    case key::kArrowLeft:
        FocusPrevInRow();
        return kResultUsed;
    case key::kArrowRight:
        FocusNextInRow();
        return kResultUsed;
    case key::kHelp: {
        const auto found = m_help.find(ctrl);
        if (found == m_help.end())
            return kResultNotUsed;
        PostTerminalHelp(ctrl, found->second);
        m_helpShown = true;
        return kResultUsed;
    }
    case key::kDefaults:
        LoadDefaults();
        return kResultUsed;
    default:
        return kResultNotUsed;
    }
}

void CQwDialog::close()
{
    // hide() runs hideEvent first, so hook and help are already given up when the listener hears
    // the signal.
    hide();
    emit closeRequested();
}

void CQwDialog::hideHelp()
{
    if (!m_helpShown)
        return;
    terminal::PostTerminalHelp(nullptr, 0);
    m_helpShown = false;
}

bool CQwDialog::OwnsMouseHook() const
{
    return TerminalMouseHook::Instance().Owner() == this;
}

void CQwDialog::installHook()
{
    if (m_hookOnShow)
        TerminalMouseHook::Instance().Install(this);
}

// CQwNumberEdit::closeKeyboard calls this after hiding its keyboard; a dialog that is not on
// screen must not take the hook.
void CQwDialog::ReclaimMouseHook()
{
    if (!isVisible())
        return;
    if (m_hookOnShow)
        TerminalMouseHook::Instance().Remove();
    installHook();
}

bool CQwDialog::event(QEvent* event)
{
    if (event->type() == terminal::TerminalKeyEvent::kType) {
        auto* key = static_cast<terminal::TerminalKeyEvent*>(event);
        key->setResult(OnTerminalKey(key->key(), key->extra()));
        return true;
    }
    return QDialog::event(event);
}

void CQwDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kBackground));
    if (!m_frame.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so the widget's mask cuts away its outer half.
        painter.setPen(QPen(QColor::fromRgb(kFrame), 2));
        painter.drawPath(m_frame);
    }
}

void CQwDialog::showEvent(QShowEvent* event)
{
    if (m_hookOnShow)
        TerminalMouseHook::Instance().Remove();
    QDialog::showEvent(event);
    // A dialog shown again keeps its current control; otherwise the first control of the first row
    // is highlighted.
    QWidget* ctrl = GetFocusCtrl();
    if (!ctrl && !m_grid.empty() && !m_grid.front().empty())
        ctrl = m_grid.front().front().data();
    if (ctrl && ctrl != GetFocusCtrl())
        SetFocusCtrl(ctrl);
    installHook();
}

void CQwDialog::hideEvent(QHideEvent* event)
{
    // A spontaneous hide comes from the window system, not from the program, and leaves the hook
    // in place.
    if (m_hookOnShow && !event->spontaneous())
        TerminalMouseHook::Instance().Remove();
    QDialog::hideEvent(event);
    hideHelp();
}
