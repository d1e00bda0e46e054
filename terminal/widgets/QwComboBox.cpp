/*
 * Draws and drives a drop-down list worked by terminal keys, highlight events and touch. event()
 * takes the terminal's own events before QComboBox sees them, and onTerminalKey opens the list,
 * moves in it through step or closes it through hidePopup. While the list is open, moves change
 * the view's current row and m_tracked; the choice becomes m_committed when hidePopup calls
 * SetCurSel, and paintEvent draws that item. m_dropped and m_cancel steer hidePopup, so they have
 * to be set before it runs.
 */
#include "terminal/widgets/QwComboBox.h"

#include "terminal/Fonts.h"
#include "terminal/widgets/TerminalControl.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

QFont ComboFont(int height)
{
    return terminal::TerminalFont(height, 600);
}

// The list's items: 20 px high, the current one filled RGB(86,112,154) with a RGB(4,74,179) outline and
// white text, the others white with RGB(17,17,17) text.
class ItemPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool current = option.state & QStyle::State_Selected;
        // drawRect with a one-pixel pen reaches one pixel further right and down than its
        // rectangle, so a 20-pixel item needs a rectangle 19 high.
        const QRect r = option.rect.adjusted(1, 0, -1, -1);
        p->setPen(current ? QColor(4, 74, 179) : QColor(Qt::white));
        p->setBrush(current ? QColor(86, 112, 154) : QColor(Qt::white));
        p->drawRect(r);
        p->setFont(ComboFont(current ? 20 : 18));
        p->setPen(current ? QColor(Qt::white) : QColor(17, 17, 17));
        p->drawText(r.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {400, 20}; }
};

} // namespace

CQwComboBox::CQwComboBox(QWidget* parent) : QComboBox(parent)
{
    setFont(ComboFont(20));
    setItemDelegate(new ItemPainter(this));
    setFocusPolicy(Qt::StrongFocus);
    // The two one-pixel frames of paintEvent take 4 pixels of the 26, which leaves 22 for the
    // button picture.
    setFixedHeight(22 + 4);
}

int CQwComboBox::SetCurSel(int index)
{
    setCurrentIndex(index);
    // Read back instead of using index: Qt turns a row outside the list into -1, and the field
    // then draws no text.
    m_committed = m_tracked = currentIndex();
    update();
    return currentIndex();
}

void CQwComboBox::showPopup()
{
    if (!isEnabled())
        return;
    m_dropped = true;
    QComboBox::showPopup();
    // The highlight starts on the committed row; with nothing committed, -1 becomes row 0.
    view()->setCurrentIndex(model()->index(std::max(m_committed, 0), modelColumn(), rootModelIndex()));
}

void CQwComboBox::hidePopup()
{
    // m_dropped is cleared before anything else happens, so a repeated or nested call takes this
    // plain path and closedUp goes out once per opening.
    if (!m_dropped) {
        QComboBox::hidePopup();
        return;
    }
    m_dropped = false;
    if (m_cancel) {
        m_cancel = false;
        SetCurSel(m_committed);
    } else {
        // The row has to be taken from the view, because step moves the view and leaves
        // currentIndex() alone.
        const int picked = view()->currentIndex().isValid() ? view()->currentIndex().row() : currentIndex();
        SetCurSel(picked);
    }
    QComboBox::hidePopup();
    update();
    emit closedUp();
}

// Stops at the ends without wrapping: with 3 items, row 2 plus 1 gives 3 and is cut back to 2. In
// an empty list the second check has the last word and gives -1.
void CQwComboBox::step(int delta)
{
    const int n = count();
    const int c = view()->currentIndex().isValid() ? view()->currentIndex().row() : currentIndex();
    int next = c + delta;
    if (next < 0)
        next = 0;
    if (next >= n)
        next = n - 1;
    m_previous = c;
    m_tracked = next;
    view()->setCurrentIndex(model()->index(next, modelColumn(), rootModelIndex()));
}

int CQwComboBox::onTerminalKey(int key)
{
    using namespace terminal;
    if (!m_dropped) {
        if (key == key::kEnter) {
            if (isEnabled())
                showPopup();
            return kResultUsed;
        }
        // An unused key goes back to CQwDialog::OnTerminalKey, which moves the highlight with it.
        return kResultNotUsed;
    }
    switch (key) {
    case key::kEnter:
        hidePopup();
        return kResultUsed;
    case key::kUp:
    // kRight steps back and kLeft steps forward, the same sense CQwDialog gives them in a
    // single-column grid; kArrowLeft and kArrowRight run the other way.
    case key::kRight:
    case key::kArrowUp:
    case key::kArrowLeft:
        step(-1);
        return kResultUsed;
    case key::kDown:
    case key::kLeft:
    case key::kArrowDown:
    case key::kArrowRight:
        step(1);
        return kResultUsed;
    case key::kBack:
        // Has to come before hidePopup, which reads the flag to restore instead of commit and then
        // clears it.
        m_cancel = true;
        hidePopup();
        m_tracked = m_committed;
        return kResultUsed;
    case key::kLeave:
        hidePopup(); // commits; the dialog closes as well
        return kResultNotUsed;
    default:
        return kResultNotUsed;
    }
}

bool CQwComboBox::event(QEvent* event)
{
    if (event->type() == terminal::TerminalKeyEvent::kType) {
        auto* key = static_cast<terminal::TerminalKeyEvent*>(event);
        key->setResult(onTerminalKey(key->key()));
        return true;
    }
    if (event->type() == terminal::CtrlFocusEvent::kOn || event->type() == terminal::CtrlFocusEvent::kOff) {
        const bool on = event->type() == terminal::CtrlFocusEvent::kOn;
        if (on != m_highlight) {
            m_highlight = on;
            update();
        }
        return true;
    }
    return QComboBox::event(event);
}

void CQwComboBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QColor face =
        m_highlight ? QColor(86, 112, 154) : (isEnabled() ? QColor(204, 215, 227) : QColor(142, 142, 142));
    const QColor text =
        m_highlight ? QColor(Qt::white) : (isEnabled() ? QColor(17, 17, 17) : QColor(98, 98, 98));
    p.fillRect(r, face);
    if (m_committed != -1) {
        p.setFont(font());
        p.setPen(text);
        p.drawText(r.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   itemText(m_committed));
    }
    // Loaded at the first paint and shared by all combo boxes; without the file the image is null
    // and the face colour stays.
    static const QImage enabledTile(terminal::SkinFolder() + QStringLiteral("combo_btn.bmp"));
    static const QImage disabledTile(terminal::SkinFolder() + QStringLiteral("combo_btn_dis.bmp"));
    const QImage& tile = isEnabled() ? enabledTile : disabledTile;
    // right() is the last pixel inside, so right() + 1 is the width: at 200 the button covers 170
    // to 197, the frames 198 and 199, and the dividing line stands at 169.
    const QRect button(r.right() + 1 - 30, r.top() + 2, 28, r.height() - 4);
    if (!tile.isNull())
        p.drawImage(button.topLeft(), tile, QRect(QPoint(0, 0), button.size()));
    p.setPen(QColor(40, 120, 187));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.drawLine(r.right() + 1 - 31, r.top() + 1, r.right() + 1 - 31, r.bottom() - 1);
}

void CQwComboBox::wheelEvent(QWheelEvent* event)
{
    event->accept(); // the wheel never changes the selection
}

void CQwComboBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // QComboBox would open its list on the press; here the press is just noted and the release
        // opens it.
        m_mouseDown = true;
        event->accept();
        return;
    }
    QComboBox::mousePressEvent(event);
}

void CQwComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_mouseDown && event->button() == Qt::LeftButton) {
        m_mouseDown = false;
        update();
        showPopup();
        return;
    }
    QComboBox::mouseReleaseEvent(event);
}
