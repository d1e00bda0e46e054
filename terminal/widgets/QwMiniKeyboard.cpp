/*
 * A fixed table of 25 keys decides the size, places, captions and pictures of the buttons and what
 * a click does. The constructor sizes the window from the table and makes one button per entry. A
 * click passes its entry to pressed(), which turns the id into a digit, action or step call on the
 * owner edit. The owner is a guarded pointer, so a click does nothing before it is set or after
 * the edit is gone.
 */
#include "terminal/widgets/QwMiniKeyboard.h"

#include "terminal/widgets/QwButton.h"
#include "terminal/widgets/QwEdit.h"

#include <QPainter>

#include <cstdlib>

// Each entry gives label, row, column, width, id and kind. Entries need not stand in row order,
// because KeyRect compares row and column, not the index. Digit and step labels are also data:
// pressed() reads them back from the button.
const CQwMiniKeyboard::Key CQwMiniKeyboard::kKeys[25] = {
    {"Copy", 1, 1, 80, 107, 3},   {"Paste", 1, 2, 80, 108, 3},   {"10000", 2, 1, 170, 300, 2},
    {"", 1, 3, 68, 100, 5},       {"", 1, 4, 68, 101, 6},        {"", 1, 5, 146, 102, 7},
    {"1000", 3, 1, 80, 301, 1},   {"100", 3, 2, 80, 302, 1},     {"1", 2, 3, 68, 201, 0},
    {"2", 2, 4, 68, 202, 0},      {"3", 2, 5, 68, 203, 0},       {"-", 2, 6, 68, 103, 3},
    {"4", 3, 3, 68, 204, 0},      {"5", 3, 4, 68, 205, 0},       {"6", 3, 5, 68, 206, 0},
    {".", 3, 6, 68, 104, 3},      {"0.01", 4, 1, 80, 305, 1},    {"0.001", 4, 2, 80, 306, 1},
    {"7", 4, 3, 68, 207, 0},      {"8", 4, 4, 68, 208, 0},       {"9", 4, 5, 68, 209, 0},
    {"0", 4, 6, 68, 200, 0},      {"0.0001", 5, 1, 170, 307, 2}, {"All", 5, 3, 146, 105, 4},
    {"Enter", 5, 5, 146, 106, 4},
};

namespace {
// The picture file of each key kind.
constexpr const char* kKindPictures[8] = {"l-keybg1", "l-keybg2", "l-keybg3", "l-keybg6",
                                          "l-keybg4", "l-keybg7", "l-keybg8", "l-keybg5"};
} // namespace

CQwMiniKeyboard::CQwMiniKeyboard(QWidget* parent) : CQwDialog(parent, true)
{
    setWindowTitle(QStringLiteral("__qw_minikeyboard_dlg__"));
    setObjectName(QStringLiteral("__qw_minikeyboard_dlg__"));
    m_background = QImage(terminal::SkinFolder() + QStringLiteral("minikeyboard.png"));
    resize(KeyboardWidth(), KeyboardHeight());
    createKeys();
}

// Only row 1 is summed: 80 + 80 + 68 + 68 + 146 plus five gaps of 10 and the left margin of 10
// give 502. A wider row elsewhere would run past the edge.
int CQwMiniKeyboard::KeyboardWidth()
{
    int w = 10;
    for (const Key& k : kKeys)
        if (k.row == 1)
            w += k.width + 10;
    return w;
}

// The index must be 0 to 24. Index 13 (row 3, column 4) starts at 10 + 90 + 90 + 78 = 268 and at
// 66 * 2 + 16 = 148. A QRect made from two points includes both, hence the - 1.
QRect CQwMiniKeyboard::KeyRect(int index)
{
    const Key& key = kKeys[index];
    int left = 10;
    for (const Key& k : kKeys)
        if (k.row == key.row && k.column < key.column)
            left += k.width + 10;
    const int top = 66 * (key.row - 1) + 16;
    return QRect(QPoint(left, top), QPoint(left + key.width - 1, top + 56 - 1));
}

void CQwMiniKeyboard::createKeys()
{
    const QString skin = terminal::SkinFolder() + QStringLiteral("mini_btn/");
    for (int i = 0; i < 25; ++i) {
        const Key& key = kKeys[i];
        auto* button = new CQwButton(30, QStringLiteral("微软雅黑"), 600, this);
        button->setObjectName(QString::number(key.id));
        button->setText(QString::fromUtf8(key.label));
        // A click must not take the keyboard focus away from the field being edited.
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(KeyRect(i));
        const QString stem = skin + QString::fromUtf8(kKindPictures[key.kind]);
        button->SetStyle(CQwButton::kSkin);
        button->SetDownImage(stem + QStringLiteral("-p.png"), false);
        button->SetUpImage(stem + QStringLiteral(".png"), false);
        button->SetSelImage(stem + QStringLiteral("-x.png"), false);
        if (key.kind == 3 || key.kind == 4)
            button->SetTextColors(0xFFFFFF, 0xFFFFFF);
        // Capturing key by reference is sound because it refers to the static table, not to a loop
        // copy.
        connect(button, &QAbstractButton::clicked, this, [this, &key, button] { pressed(key, button); });
        m_keys.push_back(button);
    }
}

CQwButton* CQwMiniKeyboard::KeyButton(int id) const
{
    for (CQwButton* b : m_keys)
        if (b->objectName().toInt() == id)
            return b;
    return nullptr;
}

// Action 5 is what the All key gives too (id 105 less 100).
void CQwMiniKeyboard::SelectAllInOwner()
{
    if (m_owner)
        m_owner->KeyAction(5);
}

// Id 107 becomes action 7, id 205 inserts the 5 read from its caption, and id 301 passes the text
// "1000". An id outside the three ranges does nothing.
void CQwMiniKeyboard::pressed(const Key& key, CQwButton* button)
{
    if (!m_owner)
        return;
    if (key.id >= 200 && key.id <= 209)
        m_owner->InsertDigit(std::atoi(button->text().toUtf8().constData()));
    else if (key.id >= 100 && key.id <= 108)
        m_owner->KeyAction(key.id - 100);
    else if (key.id >= 300 && key.id <= 307)
        m_owner->ApplyStep(button->text());
}

void CQwMiniKeyboard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_background.isNull())
        p.fillRect(rect(), QColor::fromRgb(kBackground));
    else
        p.drawImage(rect(), m_background);
}
