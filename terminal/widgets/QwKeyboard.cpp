/*
 * Lets text be entered on the terminal screen: an edit opens a keyboard dialog over its window,
 * the dialog's keys change a field of its own, and the completed signal brings the result back. A
 * string edit holds its text as a list of character cells with a caret index, and refresh() copies
 * them to the QLineEdit text and selection block. PC keys go to a temporary native edit instead,
 * whose text replaces the cells once it is taken. Terminal keys are offered to the dialog's field
 * first, then to the soft-key column, then to the dialog itself.
 */
#include "terminal/widgets/QwKeyboard.h"

#include "terminal/Fonts.h"
#include "terminal/widgets/QwButton.h"
#include "terminal/widgets/TerminalControl.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

constexpr QRgb kColumnBack = 0x312C29;
constexpr int kFontHeight = 30;

// The captions of the character keys, in key order: three rows of 10, 9 and 10 keys.
const char* const kLower[] = {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "a", "s", "d", "f", "g",
                              "h", "j", "k", "l", "z", "x", "c", "v", "b", "n", "m", "!", "?", "\\"};
// Has to keep the key order of kLower, because caption() picks from either table with the same
// index.
const char* const kUpper[] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "A", "S", "D", "F", "G",
                              "H", "J", "K", "L", "Z", "X", "C", "V", "B", "N", "M", "!", "?", "\\"};
const char* const kSymbols1[] = {"1",  "2",  "3",  "4", "5", "6", "7",  "8", "9", "0",
                                 "￥", "@",  "[",  "]", "(", ")", ";",  ":", "-", "%",
                                 "。", "，", "、", "?", "!", "‘", "\"", "'", "."};
const char* const kSymbols2[] = {"[",  "]",  "(",  ")", "#", "%", "`",  "*", "+", "=",
                                 "_",  "/",  "|",  "~", "<", ">", "$",  "&", "-", "%",
                                 "。", "，", "、", "?", "!", "‘", "\"", "'", "^"};
// caption() indexes the tables with key numbers below kCharKeys, so a shorter table would be read
// past its end.
static_assert(std::size(kLower) == CQwKeyboard::kCharKeys && std::size(kSymbols2) == CQwKeyboard::kCharKeys);

// The soft-key column's keys, by their text names; keys 8 and 9 stay blank.
const char* const kSoftKeyNames[] = {"UpCur",     "DownCur", "Capslock", "Insert",
                                     "Backspace", "Enter",   "Cancel"};

// A run of equally wide keys in one row. A row with fewer than five groups is padded with zeros,
// and KeyRect stops at the first group whose keys count is 0.
struct Group {
    int gap;
    int keys;
    int width;
    bool function;
    int first; // index of its first key among the character or the function keys
};
// Row r: top 154 + 62 r, 55 high; a key of width w covers w + 3 pixels, its group's keys follow at a
// pitch of w + 12, and a group starts at the previous group's end (left of its last key plus w) plus its gap.
const Group kRows[4][5] = {
    {{23, 10, 64, false, 0}, {12, 1, 64, true, 0}},
    {{48, 9, 64, false, 10}, {12, 1, 116, true, 1}},
    {{23, 1, 64, true, 2}, {12, 10, 64, false, 19}},
    {{23, 1, 104, true, 3},
     {12, 1, 104, true, 4},
     {12, 1, 369, true, 5},
     {12, 1, 104, true, 6},
     {43, 1, 64, true, 7}},
};

// The key becomes a child of parent and is shown explicitly, since Qt does not show a child added
// to a widget that is already visible.
CQwButton* MakeKey(QWidget* parent, const QRect& at)
{
    auto* key = new CQwButton(kFontHeight, QStringLiteral("微软雅黑"), 600, parent);
    key->SetStyle(CQwButton::kDrawn);
    key->SetFaceColors(qRgb(87, 108, 138), qRgb(63, 79, 102), qRgb(63, 79, 102), qRgb(87, 108, 138));
    key->SetFocusBorderColors(qRgb(86, 113, 154), qRgb(86, 113, 154));
    key->SetTextColors(0xFFFFFF, 0xFFFFFF);
    // A tap must not take the focus away from the text field or from its native edit.
    key->setFocusPolicy(Qt::NoFocus);
    key->setGeometry(at);
    key->show();
    return key;
}

} // namespace

// ---- the soft-key column ----

CSubMenuWnd::CSubMenuWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SubMenuWnd"));
    // Qt does not clear the background for this widget, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Works once per column: an empty rectangle or existing buttons give false and change nothing. The
// height is split evenly by integer division, so a remainder stays as a strip of background below
// the last button.
bool CSubMenuWnd::CreateMenuWindow(const QRect& rect)
{
    if (rect.isEmpty() || m_buttons[0])
        return false;
    setGeometry(rect);
    const int band = rect.height() / kButtons;
    for (unsigned i = 0; i < kButtons; ++i) {
        auto* button = new CQwButton(22, QStringLiteral("微软雅黑"), 600, this);
        button->SetStyle(CQwButton::kDrawn);
        button->SetTextColors(0xFFFFFF, 0xFFFFFF);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(0, static_cast<int>(i) * band, rect.width(), band);
        // A button stays disabled until SetButtonAction gives it an action, so a blank key cannot
        // be clicked.
        button->setEnabled(false);
        connect(button, &QAbstractButton::clicked, this, [this, i] { RunButtonAction(i); });
        m_buttons[i] = button;
    }
    show();
    raise();
    return true;
}

void CSubMenuWnd::SetButtonText(unsigned index, const QString& text)
{
    if (index < kButtons && m_buttons[index])
        m_buttons[index]->setText(text);
}

// Needs the buttons from CreateMenuWindow; before that the action is dropped. An empty action
// disables the button again.
void CSubMenuWnd::SetButtonAction(unsigned index, Action action)
{
    if (index >= kButtons || !m_buttons[index])
        return;
    m_actions[index] = std::move(action);
    m_buttons[index]->setEnabled(static_cast<bool>(m_actions[index]));
}

void CSubMenuWnd::ClearButton(unsigned index)
{
    if (index >= kButtons)
        return;
    m_actions[index] = nullptr;
    if (m_buttons[index]) {
        m_buttons[index]->setText(QString());
        m_buttons[index]->setEnabled(false);
    }
}

// False means that the index has no action. A disabled button with an action still gives true,
// although nothing runs.
bool CSubMenuWnd::RunButtonAction(unsigned index)
{
    if (index >= kButtons || !m_actions[index])
        return false;
    if (m_buttons[index] && !m_buttons[index]->isEnabled())
        return true;
    // The action may end the column's owner: run a copy.
    const Action action = m_actions[index];
    action(index);
    return true;
}

// Keys 49 to 57 stand for buttons 0 to 8, so key 51 clicks button 2. They count as used even when
// the button is blank or disabled, and so never reach the dialog behind the column.
int CSubMenuWnd::OnKey(int key)
{
    if (key < 49 || key > 57)
        return terminal::kResultNotUsed;
    const auto index = static_cast<unsigned>(key - 49);
    // Going through click() runs the action by the same clicked connection as a tap on the screen.
    if (m_buttons[index] && m_actions[index] && m_buttons[index]->isEnabled())
        m_buttons[index]->click();
    return terminal::kResultUsed;
}

void CSubMenuWnd::paintEvent(QPaintEvent*)
{
    // fromRgb ignores the alpha byte, which is 0 in this constant, so the fill is opaque.
    QPainter(this).fillRect(rect(), QColor::fromRgb(kColumnBack));
}

// ---- the string edit ----

void CFakeQwStringEdit::mousePressEvent(QMouseEvent* event)
{
    // A right press is swallowed here, while other buttons place the cursor as usual.
    if (event->button() != Qt::RightButton)
        QLineEdit::mousePressEvent(event);
}

// Turns a PC key code into the text it types, or an empty string when it types none. Codes 256 to
// 271 index the keypad string directly; a negative code carries a virtual key in its low 31 bits.
QString PcKeyText(int key)
{
    static const char kKeypad[] = "0123456789*+,-./";
    if (key >= 256 && key <= 271)
        return QString(QChar::fromLatin1(kKeypad[key - 256]));
    if (key >= 0)
        return {};
    const int vk = key & 0x7FFFFFFF;
    if (vk >= '0' && vk <= '9')
        return QString(QChar::fromLatin1(static_cast<char>(vk)));
    if (vk >= 'A' && vk <= 'Z') {
        // Letters have a single virtual key for both cases, so the case comes from the Shift state
        // at this moment: key 'A' gives "a", or "A" with Shift held.
        const bool shift = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
        return QString(QChar::fromLatin1(static_cast<char>(shift ? vk : vk - 'A' + 'a')));
    }
    if (vk >= 0x60 && vk <= 0x6F)
        return PcKeyText(vk + 160);
    if (vk == ' ')
        return QStringLiteral(" ");
    return {};
}

// The selection block marks one cell rather than the whole field. Read-only keeps QLineEdit from
// editing its text itself, so the cells remain the source of what is shown.
CQwStringEdit::CQwStringEdit(int fontHeight, QWidget* parent) : CQwEdit(fontHeight, parent)
{
    SetWholeFieldMode(false);
    setReadOnly(true);
}

// With this on, the caret may stand one place after the last cell, where typing appends. Elsewhere
// typing replaces the cell under the caret.
void CQwStringEdit::SetCaretPastEnd(bool on)
{
    m_caretPastEnd = on;
    m_caret = std::min(m_caret, CellCount());
    refresh();
}

// Puts a cell before the caret and moves the caret past it. Returns 0 only when the field is full;
// while the native edit is open it reports 1 and leaves the cells alone.
int CQwStringEdit::InsertCell(const QString& c)
{
    if (m_native)
        return 1;
    if (CellCount() + 1 > m_maximum)
        return 0;
    m_cells.insert(std::min(m_caret, CellCount()), c);
    ++m_caret;
    changed();
    return 1;
}

// Overwrites the cell under the caret, or appends at the end, then steps right. With "abc" and the
// caret on b, typing x gives "axc" with the caret on c. The maximum limits appending only, so a
// full field can still be overwritten.
int CQwStringEdit::TypeCell(const QString& c)
{
    if (m_native)
        return 1;
    if (m_caret >= CellCount()) {
        if (CellCount() >= m_maximum)
            return 0;
        m_cells.append(c);
    } else {
        m_cells[m_caret] = c;
    }
    changed();
    CaretRight();
    return 1;
}

// Removes the cell under the caret, not the one before it: "abc" with the caret on b becomes "ac"
// with the caret on a. From past the end it removes the last cell and the caret stays past the
// end.
int CQwStringEdit::Backspace()
{
    if (m_native)
        return 1;
    if (m_cells.isEmpty())
        return 0;
    // Has to be read before the removal, because the shorter list changes what counts as the end.
    const bool after = m_caret >= CellCount();
    if (after)
        m_caret = CellCount() - 1;
    m_cells.removeAt(m_caret);
    if (!after && m_caret > 0)
        --m_caret;
    changed();
    return 1;
}

int CQwStringEdit::CaretLeft()
{
    if (m_native) {
        m_native->cursorBackward(false);
        return 1;
    }
    m_caret = std::max(0, m_caret - 1);
    refresh();
    return 1;
}

int CQwStringEdit::CaretRight()
{
    if (m_native) {
        m_native->cursorForward(false);
        return 1;
    }
    // The last place is the cell count when the caret may pass the end, otherwise the last cell,
    // or 0 in an empty field.
    const int last = m_caretPastEnd ? CellCount() : std::max(0, CellCount() - 1);
    m_caret = std::min({m_caret + 1, last, m_maximum});
    refresh();
    return 1;
}

// Replaces all cells and drops an open native edit with its text. Cells beyond the maximum are cut
// off, and the caret ends after the last one taken. onChanged is not called, so callers that need
// a notice send their own.
int CQwStringEdit::SetText(const QString& text)
{
    m_loading = true;
    closeNative();
    m_cells.clear();
    m_caret = 0;
    // Splitting by code point keeps a surrogate pair together in one cell, so the caret cannot
    // land in its middle.
    const QList<uint> characters = text.toUcs4();
    for (const uint c : characters)
        if (InsertCell(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1)) == 0)
            break;
    m_loading = false;
    refresh();
    return 1;
}

void CQwStringEdit::changed()
{
    refresh();
    if (!m_loading && onChanged)
        onChanged();
}

// Must follow each change of the cells or caret. During SetText it does nothing, so a load redraws
// once at the end instead of once per cell.
void CQwStringEdit::refresh()
{
    if (m_loading)
        return;
    // The extra blank gives the selection block a character to cover when the caret stands past
    // the end.
    const QString shown = GetText() + (m_caretPastEnd ? QStringLiteral(" ") : QString());
    QLineEdit::setText(shown);
    // The caret cell, counted in the UTF-16 units the painter measures.
    int start = 0;
    for (int i = 0; i < m_caret && i < CellCount(); ++i)
        start += static_cast<int>(m_cells[i].size());
    // A cell can take two UTF-16 units. With such a cell between "a" and "b" and the caret on b,
    // start is 1 + 2 = 3 and the length 1.
    const int length = m_caret < CellCount() ? static_cast<int>(m_cells[m_caret].size()) : 1;
    SetSel(start, start + length);
}

// Back, Enter, left and right are used only while the native edit is open, so otherwise the owner
// can act on them. Up and down step the caret only when it may pass the end, as in the keyboard's
// field: up moves right and down moves left.
int CQwStringEdit::onTerminalKey(int key)
{
    using namespace terminal;
    switch (key) {
    case key::kBack:
        if (!m_native)
            return kResultNotUsed;
        closeNative();
        return kResultUsed;
    case key::kUp:
    case key::kArrowUp:
        return m_caretPastEnd ? CaretRight() : kResultNotUsed;
    case key::kDown:
    case key::kArrowDown:
        return m_caretPastEnd ? CaretLeft() : kResultNotUsed;
    case key::kLeft:
    case key::kArrowLeft:
        return m_native ? CaretLeft() : kResultNotUsed;
    case key::kRight:
    case key::kArrowRight:
        return m_native ? CaretRight() : kResultNotUsed;
    case key::kEnter:
        if (!m_native)
            return kResultNotUsed;
        takeNative();
        return kResultUsed;
    case key::kLeave:
        // The native text is dropped, and the key is still reported as not used so that the owner
        // can react to leaving too.
        closeNative();
        return kResultNotUsed;
    default:
        break;
    }
    if ((key >= 256 && key <= 271) || key < 0)
        return pcKey(PcKeyText(key));
    return kResultNotUsed;
}

// Uses up each PC key, even one without text, so it does not go on to the owner as a command.
int CQwStringEdit::pcKey(const QString& text)
{
    // The first PC key only opens the native edit, which then takes the keys as the PC types them.
    if (!m_native) {
        openNative();
        return terminal::kResultUsed;
    }
    if (!text.isEmpty())
        m_native->insert(text);
    return terminal::kResultUsed;
}

// Lays a plain line edit over the field, loaded with the present text and the cursor at its end.
// The cells stay as they are until takeNative() copies the text back.
void CQwStringEdit::openNative()
{
    if (m_native)
        return;
    m_native = new CFakeQwStringEdit(this);
    m_native->setObjectName(QStringLiteral("NativeStringEdit"));
    m_native->setGeometry(rect().adjusted(2, 2, -2, -2));
    m_native->setMaxLength(m_maximum);
    m_native->setFont(font());
    QPalette colours = m_native->palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, Qt::white);
    m_native->setPalette(colours);
    m_native->setText(GetText());
    m_native->end(false);
    connect(m_native, &QLineEdit::returnPressed, this, [this] { takeNative(); });
    m_native->show();
    m_native->setFocus();
}

void CQwStringEdit::takeNative()
{
    if (!m_native)
        return;
    // The text must be read before closeNative() clears the pointer.
    const QString text = m_native->text();
    closeNative();
    const QString before = GetText();
    SetText(text);
    // SetText is silent, so the change is reported here, once. Comparing the cells rather than the
    // typed text means that input cut back to the old text by the maximum gives no notice.
    if (GetText() != before && onChanged)
        onChanged();
}

// The pointer is cleared first, so events caused by hiding already find the native mode off.
// Deletion is deferred because this can run inside the native edit's own returnPressed signal.
void CQwStringEdit::closeNative()
{
    if (!m_native)
        return;
    CFakeQwStringEdit* native = m_native;
    m_native = nullptr;
    native->hide();
    native->deleteLater();
}

// Puts the caret on the first cell whose right edge lies beyond the press. With cells 10 pixels
// wide, a press at 27 gives x = 22; the edges are 10, 20 and 30, so the caret goes to cell 2. A
// press after the text goes to the end.
void CQwStringEdit::mousePressEvent(QMouseEvent* event)
{
    if (m_native)
        return;
    const int x = static_cast<int>(event->position().x()) - kMargin;
    int sum = 0;
    m_caret = CellCount();
    for (int i = 0; i < CellCount(); ++i) {
        sum += fontMetrics().horizontalAdvance(m_cells[i]);
        if (sum > x) {
            m_caret = i;
            break;
        }
    }
    if (!m_caretPastEnd)
        m_caret = std::min(m_caret, std::max(0, CellCount() - 1));
    refresh();
}

void CQwStringEdit::keyPressEvent(QKeyEvent* event)
{
    // A PC key with a text of its own types that text (the native edit, once open, takes the keys itself).
    if (event->text().isEmpty() || !event->text()[0].isPrint()) {
        // An ignored key event goes on to the parent widget, so keys such as Escape or the arrows
        // still work there.
        event->ignore();
        return;
    }
    pcKey(event->text());
}

void CQwStringEdit::resizeEvent(QResizeEvent* event)
{
    CQwEdit::resizeEvent(event);
    if (m_native)
        m_native->setGeometry(rect().adjusted(2, 2, -2, -2));
}

// ---- the keyboard ----

CQwKeyboard::CQwKeyboard(QWidget* parent) : CQwDialog(parent, false)
{
    setWindowTitle(QStringLiteral("__qw_keyboard_dlg__"));
    setObjectName(QStringLiteral("QwKeyboard"));
}

CQwKeyboard::~CQwKeyboard()
{
    destroyKeys();
}

// Walks the row's groups from the left until it meets key n. For function key 1, nine keys end at
// 48 + 8 * 76 + 64 = 720, the gap of 12 gives x = 732, and the result is 732, 216, 119 x 55. An
// unknown key gives an empty rectangle.
QRect CQwKeyboard::KeyRect(bool function, int n)
{
    for (int r = 0; r < 4; ++r) {
        int left = 0;
        for (const Group& g : kRows[r]) {
            if (g.keys == 0)
                break;
            left += g.gap;
            for (int k = 0; k < g.keys; ++k) {
                const int x = left + k * (g.width + 12);
                if (g.function == function && g.first + k == n)
                    return QRect(x, 154 + 62 * r, g.width + 3, 55);
            }
            left += (g.keys - 1) * (g.width + 12) + g.width;
        }
    }
    return {};
}

// Builds everything anew on each call, so the name, text, maximum and host have to be set before
// it.
void CQwKeyboard::Open()
{
    destroyKeys();
    QWidget* p = parentWidget();
    // The keyboard's own soft keys stand over the host's soft-key column; the keyboard is centred in what
    // the column leaves of the parent (beside the keyboard when the host has no column).
    QRect column;
    if (p && m_host.GetSoftKeyRect) {
        for (int i = 0; i < CSubMenuWnd::kButtons; ++i) {
            RECT r{};
            m_host.GetSoftKeyRect(i, &r);
            // RECT excludes its right and bottom edge while QRect built from two points includes
            // them, hence the - 1. Empty rectangles are skipped so they do not stretch the column.
            if (r.right > r.left && r.bottom > r.top)
                column |= QRect(p->mapFromGlobal(QPoint(r.left, r.top)),
                                p->mapFromGlobal(QPoint(r.right - 1, r.bottom - 1)));
        }
    }
    QRect area = p ? p->rect() : QRect(0, 0, kWidth, kHeight);
    // The area is narrowed only if the keyboard fits to the left of the column; otherwise it is
    // centred in the whole parent.
    if (!column.isEmpty() && column.left() > area.left() + kWidth)
        area.setRight(column.left() - 1);
    setGeometry(area.center().x() - kWidth / 2, area.center().y() - kHeight / 2, kWidth, kHeight);

    m_edit = new CQwStringEdit(kFontHeight, this);
    m_edit->setObjectName(QStringLiteral("KeyboardField"));
    m_edit->setGeometry(QRect(QPoint(192, 67), QPoint(849, 112)));
    // The maximum goes in before the text, because SetText cuts the text at the limit in force at
    // that time.
    m_edit->SetMaximum(m_maximum);
    m_edit->SetCaretPastEnd(true);
    m_edit->SetText(m_text);
    m_edit->show();
    terminal::SendCtrlFocus(m_edit, true);
    for (int n = 0; n < kCharKeys; ++n) {
        CQwButton* key = MakeKey(this, KeyRect(false, n));
        connect(key, &QAbstractButton::clicked, this, [this, n] { OnCharKey(n); });
        m_chars[static_cast<unsigned>(n)] = key;
    }
    for (int n = 0; n < kFunctionKeys; ++n) {
        CQwButton* key = MakeKey(this, KeyRect(true, n));
        connect(key, &QAbstractButton::clicked, this, [this, n] { OnFunctionKey(n); });
        m_functions[static_cast<unsigned>(n)] = key;
    }
    // The function keys without a caption show what they do.
    m_functions[0]->setText(QStringLiteral("⌫"));
    m_functions[1]->setText(QStringLiteral("Enter"));
    m_functions[2]->setText(QStringLiteral("⇧"));
    m_functions[4]->setText(QStringLiteral("INS"));
    m_functions[7]->setText(QStringLiteral("✕"));
    UpdateCaptions();

    if (p) {
        if (column.isEmpty())
            column = QRect(geometry().right() + 8, geometry().top(), 132, kHeight);
        // The column is a child of the parent window, not of the keyboard, so that it can stand
        // outside the keyboard's rectangle. Its actions capture this keyboard, and destroyKeys()
        // therefore has to delete it.
        m_softKeys = new CSubMenuWnd(p);
        m_softKeys->CreateMenuWindow(column);
        const std::function<void()> actions[] = {[this] { FocusPrevRow(); },   [this] { FocusNextRow(); },
                                                 [this] { OnFunctionKey(2); }, [this] { OnFunctionKey(4); },
                                                 [this] { OnFunctionKey(0); }, [this] { enter(); },
                                                 [this] { cancel(); }};
        for (unsigned i = 0; i < std::size(kSoftKeyNames); ++i) {
            // The host supplies the caption for each name. If it leaves the text null, the key is
            // blank but still works.
            DisplayTextRequest request{kSoftKeyNames[i], nullptr};
            CallRequest(m_host.Request, displayrequest::kText, &request);
            m_softKeys->SetButtonText(i, QString::fromUtf8(request.text ? request.text : ""));
            m_softKeys->SetButtonAction(i, [action = actions[i]](unsigned) {
                action();
                return 1;
            });
        }
        for (unsigned i = std::size(kSoftKeyNames); i < CSubMenuWnd::kButtons; ++i)
            m_softKeys->ClearButton(i);
    }
    show();
    raise();
    if (m_softKeys)
        m_softKeys->raise();
}

// Used both before a rebuild and by the destructor, so each pointer is nulled as its object goes.
// The soft-key column needs an explicit delete because Qt would not remove it with the keyboard.
void CQwKeyboard::destroyKeys()
{
    for (CQwButton*& key : m_chars)
        delete std::exchange(key, nullptr);
    for (CQwButton*& key : m_functions)
        delete std::exchange(key, nullptr);
    delete std::exchange(m_edit, nullptr);
    delete m_softKeys.data();
}

QString CQwKeyboard::caption(int n) const
{
    const char* const* table = m_layer == kDigits    ? kSymbols1
                               : m_layer == kSymbols ? kSymbols2
                               : m_caps              ? kUpper
                                                     : kLower;
    return QString::fromUtf8(table[n]);
}

void CQwKeyboard::UpdateCaptions()
{
    for (int n = 0; n < kCharKeys; ++n)
        if (CQwButton* key = m_chars[static_cast<unsigned>(n)])
            key->setText(caption(n));
    // The two layer keys name the layer they lead to, so each shows "ABC" while its own layer is
    // on.
    if (m_functions[3])
        m_functions[3]->setText(m_layer == kDigits ? QStringLiteral("ABC") : QStringLiteral(".?123"));
    if (m_functions[6])
        m_functions[6]->setText(m_layer == kSymbols ? QStringLiteral("ABC") : QStringLiteral("#+="));
}

void CQwKeyboard::OnCharKey(int n)
{
    if (m_edit && n >= 0 && n < kCharKeys)
        m_edit->TypeCell(caption(n));
}

void CQwKeyboard::OnFunctionKey(int n)
{
    switch (n) {
    case 0:
        if (m_edit)
            m_edit->Backspace();
        break;
    case 1:
        enter();
        break;
    case 2:
        // Capitals can be switched only on the letters layer. The setting survives a visit to the
        // other layers, so the letters come back in the same case.
        if (m_layer == kLetters) {
            m_caps = !m_caps;
            UpdateCaptions();
        }
        break;
    case 3:
        m_layer = m_layer == kDigits ? kLetters : kDigits;
        UpdateCaptions();
        break;
    case 4:
        // Inserts a blank and shifts the rest right: "ab" with the caret on b becomes "a b". The
        // space key below overwrites instead and would give "a " with the caret past the end.
        if (m_edit)
            m_edit->InsertCell(QStringLiteral(" "));
        break;
    case 5:
        if (m_edit)
            m_edit->TypeCell(QStringLiteral(" "));
        break;
    case 6:
        m_layer = m_layer == kSymbols ? kLetters : kSymbols;
        UpdateCaptions();
        break;
    case 7:
        cancel();
        break;
    default:
        break;
    }
}

void CQwKeyboard::enter()
{
    const QString before = m_text;
    if (m_edit) {
        // What the PC keyboard typed counts too.
        m_edit->CommitNative();
        m_text = m_edit->GetText();
    }
    // The first flag says whether the text differs, the second that it was accepted. This can run
    // inside a click of one of the keyboard's own keys, so a receiver must defer deleting the
    // keyboard.
    emit completed(m_text != before, true);
}

void CQwKeyboard::cancel()
{
    emit completed(false, false);
}

// The field comes first, so Back with a native edit open closes just that edit, and the next Back
// cancels the keyboard. Leave cancels too, but is reported as not used so that the caller also
// handles it.
int CQwKeyboard::OnKey(int key)
{
    using namespace terminal;
    if (m_edit && SendTerminalKey(m_edit, key) == kResultUsed)
        return kResultUsed;
    if (m_softKeys && m_softKeys->OnKey(key) == kResultUsed)
        return kResultUsed;
    if (key == key::kBack) {
        cancel();
        return kResultClosed;
    }
    if (key == key::kLeave) {
        cancel();
        return kResultNotUsed;
    }
    return kResultNotUsed;
}

void CQwKeyboard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(43, 47, 51));
    p.setPen(QPen(QColor(94, 97, 104), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
    const auto text = [&p](const QRect& band, const QString& s, QColor colour, int height) {
        p.setFont(terminal::TerminalFont(height, 600));
        p.setPen(colour);
        p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s);
    };
    text(QRect(23, 0, 160, 53), m_name + QStringLiteral(" :"), Qt::white, 22);
    // m_text changes only on Enter, so the red line keeps showing the starting text while the
    // field below is edited.
    text(QRect(192, 0, kWidth - 200, 53), m_text, QColor(255, 0, 0), 22);
    text(QRect(23, 67, 160, 45), QStringLiteral("Modify:"), Qt::white, 22);
    text(QRect(23, 408, kWidth - 30, 42), QStringLiteral("Suggest you touch the screen"),
         QColor(123, 133, 143), 18);
}

// ---- the keyboard edit ----

CQwKeyboardEdit::CQwKeyboardEdit(QWidget* parent) : CQwStringEdit(19, parent) {}

CQwKeyboardEdit::~CQwKeyboardEdit()
{
    // The keyboard is a child of the top window, so it would otherwise outlive this edit.
    delete m_keyboard.data();
}

// Opens one keyboard at a time; a call while one is open does nothing. The keyboard works on a
// copy of the text, so cancelling leaves this edit unchanged.
void CQwKeyboardEdit::OpenKeyboard()
{
    if (m_keyboard)
        return;
    QWidget* top = window();
    m_keyboard = new CQwKeyboard(top);
    m_keyboard->SetHost(m_host);
    m_keyboard->SetName(m_title);
    m_keyboard->SetText(GetText());
    m_keyboard->SetMaximum(Maximum());
    connect(m_keyboard, &CQwKeyboard::completed, this, [this](bool changed, bool enter) {
        CQwKeyboard* keyboard = m_keyboard;
        // Cleared before the callbacks run, so onEdited finds no keyboard open and could open a
        // new one.
        m_keyboard = nullptr;
        if (enter && keyboard) {
            SetText(keyboard->GetText());
            // SetText does not call onChanged, so a text accepted from the keyboard is reported
            // through onEdited alone.
            if (changed && onEdited)
                onEdited();
        }
        if (keyboard)
            keyboard->deleteLater();
        if (parentWidget())
            parentWidget()->update();
    });
    m_keyboard->Open();
}

// An open keyboard gets each key first, and its closing answer counts as used. An Enter it does
// not use falls through to OpenKeyboard(), which does nothing while a keyboard is open, so the key
// is simply consumed.
int CQwKeyboardEdit::onTerminalKey(int key)
{
    if (m_keyboard) {
        const int answer = m_keyboard->OnKey(key);
        if (answer != terminal::kResultNotUsed)
            return terminal::kResultUsed;
    }
    if (key == terminal::key::kEnter && !IsNativeMode()) {
        OpenKeyboard();
        return terminal::kResultUsed;
    }
    return CQwStringEdit::onTerminalKey(key);
}

// The base class places this edit's caret, but the keyboard's field loads the text anew and starts
// with its caret at the end.
void CQwKeyboardEdit::mousePressEvent(QMouseEvent* event)
{
    CQwStringEdit::mousePressEvent(event);
    OpenKeyboard();
}
