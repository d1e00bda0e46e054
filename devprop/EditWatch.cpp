/*
 * Focus loss arrives through the event filter and Enter and typing through the edit's signals, and
 * all three end in a handler called with the edit's object name.
 */
#include "devprop/EditWatch.h"

#include <QEvent>
#include <QLineEdit>

namespace devprop {

EditWatch::EditWatch(QLineEdit* edit, Handler finished, Handler edited)
    : QObject(edit), m_finished(std::move(finished))
{
    edit->installEventFilter(this);
    if (edited)
        connect(edit, &QLineEdit::textEdited, this,
                [edit, edited = std::move(edited)] { edited(edit->objectName()); });
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] { m_finished(edit->objectName()); });
}

bool EditWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        m_finished(watched->objectName());
    // The base class returns false, so the edit still handles its own focus change.
    return QObject::eventFilter(watched, event);
}

} // namespace devprop
