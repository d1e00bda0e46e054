/*
 * Shows and edits a number as text, digit by digit or by typing in a field laid over the edit.
 * m_wholeField tells whether the field is marked as a whole or one digit is selected, and
 * m_keyboardMode whether the typing field is open; onTerminalKey reads both to decide what a key
 * does. New values end in setText, whose textChanged signal brings them into range and format in
 * onTextChanged and starts the timer behind valueChanged. The painted selection is m_selStart to
 * m_selEnd, kept apart from QLineEdit's own.
 */
#include "terminal/widgets/QwEdit.h"

#include "terminal/Fonts.h"
#include "terminal/widgets/QwDialog.h"
#include "terminal/widgets/QwMiniKeyboard.h"
#include "terminal/widgets/TerminalControl.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr QRgb kHighBack = 0x56709A, kFieldBack = 0xCCD7E3, kDigitBack = 0xFFBF00, kTextColour = 0x124472,
               kOuter = 0x2878BB, kSelection = 0x044AB3;

QFont EditFont(int height)
{
    return terminal::TerminalFont(height, 600);
}

// The text read as "%lf" reads it: the longest number at its start, 0 when there is none.
double ReadNumber(const QString& text)
{
    // Kept in a variable because end points into these bytes.
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    const double v = std::strtod(bytes.constData(), &end);
    // "12abc" gives 12, "abc" gives 0. Infinity and NaN, which strtod accepts, count as 0 too, so
    // they never reach the clamping and digit counting.
    return end == bytes.constData() || !std::isfinite(v) ? 0.0 : v;
}

// The format must take exactly one double; longer results are cut at 127 bytes.
QString Printf(const QString& format, double v)
{
    char out[128];
    const QByteArray f = format.toUtf8();
    std::snprintf(out, sizeof out, f.constData(), v);
    return QString::fromUtf8(out);
}

} // namespace

CQwEdit::CQwEdit(int fontHeight, QWidget* parent) : QLineEdit(parent)
{
    setFont(EditFont(fontHeight));
    setFrame(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

// A start of -1 clears the selection, an end of -1 means the end of the text, and other pairs are
// put in order. SetSel(0, -1) on "012.5" selects 0 to 5.
void CQwEdit::SetSel(int start, int end)
{
    if (start == -1) {
        m_selStart = m_selEnd = -1;
    } else if (end == -1) {
        m_selStart = start;
        m_selEnd = static_cast<int>(text().size());
    } else {
        m_selStart = std::min(start, end);
        m_selEnd = std::max(start, end);
    }
    update();
}

int CQwEdit::textX(int chars) const
{
    // The left edge of character number chars, with the margin paintEvent uses; the mouse hit test
    // relies on the same positions.
    return kMargin + fontMetrics().horizontalAdvance(text().left(chars));
}

void CQwEdit::replaceSelected(QChar ch)
{
    // Overwrites one character and keeps the length. In whole-field state, or with no character at
    // the selection's start, nothing happens.
    if (m_wholeField || m_selStart < 0 || m_selStart >= text().size())
        return;
    QString t = text();
    t[m_selStart] = ch;
    setText(t);
}

bool CQwEdit::event(QEvent* event)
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
    return QLineEdit::event(event);
}

int CQwEdit::onTerminalKey(int)
{
    return terminal::kResultNotUsed;
}

void CQwEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    SetSel(0, -1);
    // Losing the focus ends digit editing and the field is marked as a whole again.
    m_wholeField = true;
    update();
}

void CQwEdit::keyPressEvent(QKeyEvent* event)
{
    // A key press never moves the selection; an empty one becomes the last or first character.
    if (m_selStart == m_selEnd && !text().isEmpty()) {
        const int n = static_cast<int>(text().size());
        if (cursorPosition() >= n)
            SetSel(n - 1, n);
        else if (cursorPosition() == 0)
            SetSel(0, 1);
    }
    // The base class is not called, so a key typed on a PC keyboard inserts nothing: it overwrites
    // the selected character, or does nothing in whole-field state.
    if (!m_wholeField && !event->text().isEmpty() && event->text()[0].isPrint())
        replaceSelected(event->text()[0]);
    update();
}

void CQwEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QRect t = r.adjusted(kMargin, 0, 0, 0);
    const QString s = text();
    const int length = static_cast<int>(s.size());
    // The leading zeros [z0, z1) vanish while the other characters keep their places.
    int z0 = -1, z1 = -1;
    if (m_numberLook) {
        z0 = static_cast<int>(s.indexOf(u'0'));
        int n = -1;
        for (int i = 0; i < length && n < 0; ++i)
            if (s[i] >= u'1' && s[i] <= u'9')
                n = i;
        const int d = static_cast<int>(s.indexOf(u'.'));
        // Ends before the first digit 1 to 9, or one place before the point if the point comes
        // sooner, so a zero stays in front of it. "0012.50" hides two zeros, "000.50" shows as
        // "0.50", and "0000" keeps its last zero.
        z1 = n < 0 ? (d < 0 ? length - 1 : d - 1) : ((d < 0 || d > n) ? n : d - 1);
    }
    // In "12.50" the first zero is at 4 and z1 is 0, so nothing is hidden.
    const bool hide = z0 >= 0 && z0 < z1;
    const auto hideZeros = [&](const QColor& c) {
        // Paints over the zeros, so it has to follow drawText. The -1 is there because a QRect
        // built from two points includes the second.
        if (hide)
            p.fillRect(QRect(QPoint(textX(z0), t.top()), QPoint(textX(z1) - 1, t.bottom())), c);
    };
    p.setFont(font());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (!m_highlight) {
        p.fillRect(r, QColor::fromRgb(kFieldBack));
        p.setPen(QColor::fromRgb(kTextColour));
        p.drawText(t, flags, s);
        hideZeros(QColor::fromRgb(kFieldBack));
    } else if (m_wholeField) {
        p.fillRect(r, QColor::fromRgb(kHighBack));
        p.setPen(Qt::white);
        p.drawText(t, flags, s);
        hideZeros(QColor::fromRgb(kHighBack));
    } else if (m_selStart >= 0 && m_selStart < m_selEnd) {
        p.fillRect(r, QColor::fromRgb(kFieldBack));
        QColor under = QColor::fromRgb(kFieldBack);
        if (m_numberLook) {
            under = QColor::fromRgb(kDigitBack);
            p.fillRect(QRect(QPoint(t.left(), t.top()), QPoint(textX(length) - 1, t.bottom())), under);
            p.setPen(Qt::black);
        } else {
            p.setPen(QColor::fromRgb(kTextColour));
        }
        p.drawText(t, flags, s);
        hideZeros(under);
        // The selected part is filled and its text drawn a second time in white over the first
        // drawing.
        const QRect sel(QPoint(textX(m_selStart), t.top()), QPoint(textX(m_selEnd) - 1, t.bottom()));
        p.fillRect(sel, QColor::fromRgb(kSelection));
        if (hide && m_selStart >= z0 && m_selEnd <= z1) {
            // a selected hidden zero shows as an empty blue block
        } else {
            p.setPen(Qt::white);
            p.drawText(sel, flags, s.mid(m_selStart, m_selEnd - m_selStart));
        }
    }
    p.setPen(QColor::fromRgb(kOuter));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(r.adjusted(1, 1, -2, -2));
}

CQwNumberInputEdit::CQwNumberInputEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("1234"));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

void CQwNumberInputEdit::InputChar(QChar ch)
{
    const QString t = text();
    // Where the character will land: the start of a selection it replaces, else the cursor.
    const int start = hasSelectedText() ? static_cast<int>(selectionStart()) : cursorPosition();
    // A second point, or a point in an empty field, is refused.
    if (ch == u'.' && (t.contains(u'.') || t.isEmpty()))
        return;
    if (ch == u'-') {
        // A minus goes in at the very front, and not beside an existing one unless a selection is
        // being replaced.
        if (start == 0 && (!t.contains(u'-') || hasSelectedText()))
            insert(QStringLiteral("-"));
        return;
    }
    if (cursorPosition() == 0 && !hasSelectedText() && t.contains(u'-'))
        return; // nothing goes before the sign
    if (ch == u'\b')
        backspace();
    else if (ch.isDigit() || ch == u'.')
        insert(QString(ch));
}

CQwNumberEdit::CQwNumberEdit(int keyboardId, QWidget* parent) : CQwEdit(19, parent), m_keyboardId(keyboardId)
{
    m_numberLook = true;
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setTimerType(Qt::PreciseTimer);
    // onTextChanged restarts this timer, so a run of quick changes ends in one valueChanged, sent
    // kChangeDelay after the last of them.
    connect(&m_changeTimer, &QTimer::timeout, this, [this] {
        m_changePending = false;
        emit valueChanged();
    });
    connect(this, &QLineEdit::textChanged, this, &CQwNumberEdit::onTextChanged);
}

CQwNumberEdit::~CQwNumberEdit()
{
    // A change still waiting for the timer is reported now, or its listeners would never hear of
    // it.
    if (m_changePending) {
        m_changeTimer.stop();
        m_changePending = false;
        emit valueChanged();
    }
    // The keyboard is a child of the window, not of this edit, and would otherwise stay behind.
    closeKeyboard();
}

QString CQwNumberEdit::print(double v) const
{
    QString s = Printf(m_format, v);
    if (m_integerOnly) {
        // Cuts without rounding: 12.75 printed with two decimals becomes "12".
        const auto dot = s.indexOf(u'.');
        if (dot >= 0)
            s.truncate(dot);
    }
    return s;
}

double CQwNumberEdit::Value() const
{
    return ReadNumber(text());
}

// Sets a zero-padded format and prints the current value with it. The integer part gets at least
// as many places as the value needs: 12345 with integerDigits 3 gets 5.
bool CQwNumberEdit::SetDigits(int integerDigits, int decimals)
{
    const float v = static_cast<float>(ReadNumber(text()));
    long whole = std::labs(static_cast<long>(v));
    int digits = 1;
    while (whole >= 10) {
        whole /= 10;
        ++digits;
    }
    m_integerDigits = std::max(digits, integerDigits);
    m_decimals = decimals;
    char format[32];
    if (decimals > 0) {
        // The width counts the point as well: 3 integer digits and 2 decimals give "%06.2f", which
        // prints 12.5 as "012.50".
        std::snprintf(format, sizeof format, "%%0%d.%df", m_integerDigits + decimals + 1, decimals);
    } else {
        m_integerOnly = true;
        std::snprintf(format, sizeof format, "%%0%d.%df", m_integerDigits, 0);
    }
    m_format = QString::fromLatin1(format);
    setText(print(v));
    return true;
}

void CQwNumberEdit::SetRange(double maximum, double minimum)
{
    // A reversed range is ignored and the old one kept, because std::clamp in onTextChanged needs
    // the minimum not above the maximum. The text itself is fitted to a new range at its next
    // change.
    if (minimum > maximum)
        return;
    m_max = maximum;
    m_min = minimum;
}

// Unlike SetDigits this pads with no zeros and leaves the shown text alone until it next changes.
void CQwNumberEdit::SetDecimals(int n)
{
    char format[32];
    std::snprintf(format, sizeof format, "%%.%dlf", n);
    m_format = QString::fromLatin1(format);
}

void CQwNumberEdit::SelectDigit(int p)
{
    const int n = static_cast<int>(text().size());
    // A position past the end becomes the last character: 9 in "012.5" selects 4. In an empty text
    // the position is -1, which makes SetSel clear the selection.
    m_digitPos = p < n ? p : n - 1;
    SetSel(m_digitPos, m_digitPos + 1);
}

void CQwNumberEdit::onTextChanged()
{
    // setText below raises textChanged again at once; the flag keeps that nested call from
    // formatting a second time.
    if (m_reformatting)
        return; // the formatted text set below
    const QString s = text();
    // A lone minus reads as 0 and would be replaced by a number, so it is left as it is where the
    // field allows it.
    if (!(m_allowLoneMinus && s == QStringLiteral("-"))) {
        double v = ReadNumber(s);
        // With a maximum of 100 and three integer digits, "250" becomes "100" and "7" becomes
        // "007".
        v = std::clamp(v, m_min, m_max);
        const QString formatted = print(v);
        if (formatted != s) {
            int start = m_selStart, end = m_selEnd;
            m_reformatting = true;
            setText(formatted);
            m_reformatting = false;
            if (start >= 0) {
                // An empty selection is widened to the character before it, so that a digit stays
                // selected.
                if (start == end)
                    start = end - 1;
                m_selStart = start;
                m_selEnd = end;
            }
        }
    }
    update();
    m_changeTimer.start(kChangeDelay);
    // Lets the destructor know that a valueChanged is still owed.
    m_changePending = true;
    emit textReformatted();
}

void CQwNumberEdit::StepDigit(bool up)
{
    const QString s = text();
    const int length = static_cast<int>(s.size());
    const int dot = s.contains(u'.') ? static_cast<int>(s.indexOf(u'.')) : length;
    const bool lone = s == QStringLiteral("-");
    // One below the minimum, so that a step up from "-", where the step is 1, arrives exactly at
    // m_min.
    double v = lone ? m_min - 1 : ReadNumber(s);
    const int p = m_digitPos;
    // The place value of the selected digit. In "012.5" the point is at 3: position 1 gives 10 to
    // the power 1, so 10, and position 4 gives 10 to the power -1, so 0.1. Without a point the
    // text's length stands in for it.
    const double step = dot < p ? std::pow(10.0, dot - p) : std::pow(10.0, dot - p - 1);
    if (up) {
        v = std::min(v + step, m_max);
    } else {
        v -= step;
        if (v < m_min) {
            // Where a lone minus is allowed, it is the state below the minimum; other fields stop
            // at m_min.
            if (m_allowLoneMinus) {
                setText(QStringLiteral("-"));
                SelectDigit(p);
                return;
            }
            v = m_min;
        }
    }
    const QString next = print(v);
    int pos = p;
    if (lone) {
        pos = static_cast<int>(next.size()) - 1;
    } else if (next.size() > length) {
        // The selection follows its digit when the number changes length: the 1-step on "99" gives
        // "100" and moves from 1 to 2, and the 10-step down from "100" gives "90" and moves from 1
        // to 0.
        pos = p + 1;
        if (pos < next.size() && next[pos] == u'.')
            --pos;
    } else if (next.size() < length) {
        pos = std::max(p - 1, 0);
    }
    // The text goes first, since SelectDigit limits the position to the length of the text it
    // finds.
    setText(next);
    SelectDigit(pos);
}

// Strips the padding so the user types on a short number; the text must carry m_decimals decimals.
QString CQwNumberEdit::prepareTyping(const QString& s) const
{
    if (m_allowLoneMinus && s == QStringLiteral("-"))
        return s;
    if (m_integerOnly)
        return QString::number(static_cast<int>(static_cast<float>(ReadNumber(s))));
    const int d = static_cast<int>(s.indexOf(u'.'));
    if (d > 0) {
        const bool negative = s.startsWith(u'-');
        QString whole = s.left(d - 1);
        if (negative)
            whole.remove(0, 1);
        while (whole.startsWith(u'0'))
            whole.remove(0, 1);
        // The digit before the point and the one after it are kept even when zero. With two
        // decimals "012.50" splits into "1", "2.5" and nothing, giving "12.5", and "000.00" gives
        // "0.0".
        const QString middle = s.mid(d - 1, 3);
        QString rest = m_decimals > 1 ? s.right(m_decimals - 1) : QString();
        while (rest.endsWith(u'0'))
            rest.chop(1);
        return (negative ? QStringLiteral("-") : QString()) + whole + middle + rest;
    }
    return s;
}

void CQwNumberEdit::openInput()
{
    m_input = new CQwNumberInputEdit(this);
    m_input->setGeometry(rect().adjusted(2, 2, -2, -2));
    m_input->setFont(font());
    // Remembered for closeKeyboard, which climbs from here to the dialog that gets the mouse hook
    // back.
    m_notify = parentWidget();
    m_input->setText(prepareTyping(text()));
    m_input->show();
    if (m_keyboardId)
        showKeyboard();
    m_input->setEnabled(true);
    m_input->setFocus(Qt::OtherFocusReason);
    // Selects all the text, so the first digit typed replaces the old value.
    KeyAction(5);
}

void CQwNumberEdit::closeInput()
{
    if (m_input) {
        m_input->hide();
        // Deleted later because a call may come from inside the field's own event handling; the
        // null below makes the m_input checks see it as closed at once.
        m_input->deleteLater();
        m_input = nullptr;
    }
    if (m_keyboardId)
        closeKeyboard();
}

void CQwNumberEdit::showKeyboard()
{
    if (m_keyboard)
        return;
    QWidget* top = window();
    m_keyboard = new CQwMiniKeyboard(top);
    m_keyboard->SetOwnerEdit(this);
    const int w = CQwMiniKeyboard::KeyboardWidth(), h = CQwMiniKeyboard::KeyboardHeight();
    const QRect e(mapTo(top, QPoint(0, 0)), size());
    // Centred under the edit and then moved 100 pixels left: an edit at 300, 100 wide, with a
    // keyboard 200 wide gives x = 150.
    int x = e.left() + e.width() / 2 - w / 2 - 100;
    int y = e.bottom() + 1;
    if (y + h > top->height())
        y = e.top() - h;
    // Kept inside the window: on the PC the host's window is smaller than the terminal's screen.
    x = std::clamp(x, 0, std::max(0, top->width() - w));
    // The inner max keeps the upper bound from falling below 0 when the keyboard is larger than
    // the window.
    y = std::clamp(y, 0, std::max(0, top->height() - h));
    m_keyboard->setGeometry(x, y, w, h);
    m_keyboard->show();
    m_keyboard->raise();
}

void CQwNumberEdit::closeKeyboard()
{
    if (!m_keyboard)
        return;
    CQwMiniKeyboard* keyboard = m_keyboard.data();
    // Cleared before hiding, so a nested call finds no keyboard and returns.
    m_keyboard = nullptr;
    keyboard->hide();
    keyboard->deleteLater();
    // The dialog behind gets the mouse hook back.
    for (QWidget* w = m_notify.data(); w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<CQwDialog*>(w)) {
            dialog->ReclaimMouseHook();
            break;
        }
}

void CQwNumberEdit::SetKeyboardMode(bool on)
{
    // Asking for the current mode does nothing, so openInput cannot lay a second field over the
    // first.
    if (on == m_keyboardMode)
        return;
    m_keyboardMode = on;
    if (on)
        openInput();
    else
        closeInput();
    update();
}

void CQwNumberEdit::InsertDigit(int n)
{
    if (!m_input)
        return;
    // Taken before the key, which changes both selection and cursor.
    const int end =
        m_input->hasSelectedText() ? static_cast<int>(m_input->selectionEnd()) : m_input->cursorPosition();
    onTerminalKey(terminal::key::kDigit0 + n);
    if (m_input) {
        m_input->setFocus(Qt::OtherFocusReason);
        // QLineEdit limits a position past its end, as when one digit has replaced a longer
        // selection.
        m_input->setCursorPosition(end + 1);
    }
}

// Codes 0 to 4 stand for the keys in kKeys, 5 selects all, 6 is Enter, 7 copies and 8 pastes.
// Pasted text goes round InputChar's rules and is read as a number when Enter commits it.
void CQwNumberEdit::KeyAction(int code)
{
    using namespace terminal::key;
    if (!m_input)
        return;
    static constexpr int kKeys[] = {kLeft, kRight, kBackspace, kMinus, kPoint};
    if (code >= 0 && code < 5) {
        onTerminalKey(kKeys[code]);
    } else if (code == 5) {
        m_input->selectAll();
        m_input->setFocus(Qt::OtherFocusReason);
    } else if (code == 6) {
        onTerminalKey(kEnter);
    } else if (code == 7) {
        m_input->copy();
    } else if (code == 8) {
        m_input->paste();
    }
    // Enter has closed the field by now, so it is checked again.
    if (m_input)
        m_input->setFocus(Qt::OtherFocusReason);
}

void CQwNumberEdit::ApplyStep(const QString& label)
{
    if (!m_input)
        return;
    // The label replaces what was typed, apart from a lone minus, which becomes its sign: "-" and
    // "50" give "-50".
    m_input->setText(m_input->text() == QStringLiteral("-") ? QStringLiteral("-") + label : label);
    m_input->setFocus(Qt::OtherFocusReason);
    m_input->end(false);
}

int CQwNumberEdit::onTerminalKey(int key)
{
    using namespace terminal;
    using namespace terminal::key;
    const bool typing = m_keyboardMode && m_input;
    const bool digitKey =
        (key >= kDigit0 && key <= kDigit0 + 9) || key == kMinus || key == kPoint || key == kBackspace;
    // While the field is marked as a whole, direction and back keys are handed back unused, so the
    // dialog can move its highlight or close.
    if (!m_keyboardMode && m_wholeField && key != kEnter && !(key >= kDigit0 && key <= kDelete))
        return kResultNotUsed;
    // Reported as used, so the key has no effect elsewhere either.
    if (key == kPoint && m_integerOnly)
        return kResultUsed;
    const auto sendKey = [this](Qt::Key k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(m_input.data(), &press);
    };
    switch (key) {
    case kBack:
        if (!typing)
            return kResultNotUsed;
        // The typed text is dropped: closing the field does not copy it into the edit.
        SetKeyboardMode(false);
        m_wholeField = true;
        update();
        return kResultUsed;
    case kUp:
    case kArrowUp:
    case kDown:
    case kArrowDown: {
        const bool up = key == kUp || key == kArrowUp;
        if (typing)
            sendKey(up ? Qt::Key_Up : Qt::Key_Down);
        else if (!m_wholeField)
            StepDigit(up);
        else
            return kResultNotUsed;
        return kResultUsed;
    }
    case kLeft:
    case kArrowLeft:
    case kRight:
    case kArrowRight: {
        const bool left = key == kLeft || key == kArrowLeft;
        if (typing) {
            left ? m_input->cursorBackward(false) : m_input->cursorForward(false);
            return kResultUsed;
        }
        if (m_wholeField)
            return kResultNotUsed;
        const QString s = text();
        const int last = static_cast<int>(s.size()) - 1;
        const auto moveOne = [&](int p) { return left ? std::max(p - 1, 0) : std::min(p + 1, last); };
        int p = moveOne(m_digitPos);
        // The point is not a digit, so it is stepped over: going right from 2 in "012.5" lands on
        // 4.
        if (p >= 0 && p <= last && s[p] == u'.')
            p = moveOne(p);
        SelectDigit(p);
        return kResultUsed;
    }
    case kEnter:
        if (typing) {
            // Copied first, because closing the typing field lets go of m_input. Enter then has
            // three outcomes: it commits what was typed, ends digit editing, or starts it at the
            // last character.
            const QString typed = m_input->text();
            SetKeyboardMode(false);
            setText(typed);
        } else if (!m_wholeField) {
            SetSel(0, -1);
            m_wholeField = true;
        } else {
            SelectDigit(static_cast<int>(text().size()) - 1);
            m_wholeField = false;
        }
        update();
        emit enterPressed();
        return kResultUsed;
    case kDefaultValue:
        if (typing)
            SetKeyboardMode(false);
        // Printed with six decimals; onTextChanged then brings it into the field's own format and
        // range.
        setText(Printf(QStringLiteral("%lf"), m_default));
        return kResultUsed;
    case kDelete:
        if (typing)
            sendKey(Qt::Key_Delete);
        return kResultUsed;
    default:
        break;
    }
    if (!digitKey)
        return kResultNotUsed;
    const QChar ch = key == kMinus       ? u'-'
                     : key == kPoint     ? u'.'
                     : key == kBackspace ? u'\b'
                                         : QChar(u'0' + (key - kDigit0));
    if (m_keyboardMode || m_wholeField) {
        // The first digit in whole-field state opens the typing field and then goes into it, over
        // the selected old value.
        if (!m_keyboardMode)
            SetKeyboardMode(true);
        if (m_input)
            m_input->InputChar(ch);
        return kResultUsed;
    }
    // In digit editing the length stays fixed, so backspace writes a zero; minus and point change
    // nothing but still count as used.
    if (ch == u'\b')
        replaceSelected(u'0');
    else if (ch.isDigit())
        replaceSelected(ch);
    return kResultUsed;
}

void CQwNumberEdit::mousePressEvent(QMouseEvent* event)
{
    if (!m_wholeField && event->button() == Qt::LeftButton) {
        const int x = static_cast<int>(event->position().x());
        // Finds the first character whose right edge lies beyond the touch; a touch to the right
        // of the text leaves the selection as it was.
        for (int i = 1; i <= text().size(); ++i)
            if (x < textX(i)) {
                SelectDigit(i - 1);
                break;
            }
    }
    update();
}

void CQwNumberEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // In a dialog that owns the mouse hook the press has already highlighted this control, so a
    // single touch opens typing.
    if (event->button() == Qt::LeftButton && m_highlight)
        SetKeyboardMode(true);
}

void CQwNumberEdit::mouseDoubleClickEvent(QMouseEvent*)
{
    SetKeyboardMode(true);
}

void CQwNumberEdit::hideEvent(QHideEvent* event)
{
    CQwEdit::hideEvent(event);
    // The keyboard belongs to the window and would stay on screen without its edit.
    closeKeyboard();
}

void CQwNumberEdit::resizeEvent(QResizeEvent* event)
{
    CQwEdit::resizeEvent(event);
    // Keeps the typing field inside the 2-pixel frame, as openInput placed it.
    if (m_input)
        m_input->setGeometry(rect().adjusted(2, 2, -2, -2));
}
