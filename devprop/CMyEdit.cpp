#include "devprop/CMyEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace devprop {

bool AcceptsCharacter(char16_t character, const QString& text, bool hasSelection)
{
    constexpr char16_t kBackspace = 8;
    const bool digit = character >= u'0' && character <= u'9';
    if (!digit && character != u'.' && character != kBackspace)
        return false;
    if (character != kBackspace && text.size() >= 10 && !hasSelection)
        return false;
    if (character == u'.' && (text.isEmpty() || hasSelection || text.contains(QLatin1Char('.'))))
        return false;
    return true;
}

CMyEdit::CMyEdit(QLineEdit* edit) : QObject(edit)
{
    edit->installEventFilter(this);
}

bool CMyEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Keys that type no character (arrows, Delete, Home, End) are the edit's own; only characters are
    // filtered. Backspace reaches Qt as the key with the text "\b". The other control characters are the
    // dialog's keys (Tab and Backtab move the focus on, Return presses the default button, Esc cancels).
    if (!edit || key->text().isEmpty() || key->key() == Qt::Key_Delete)
        return false;
    if (key->key() != Qt::Key_Backspace && key->text().at(0).unicode() < 0x20)
        return false;
    const char16_t character = key->key() == Qt::Key_Backspace ? char16_t(8) : key->text().at(0).unicode();
    return !AcceptsCharacter(character, edit->text(), edit->hasSelectedText());
}

} // namespace devprop
