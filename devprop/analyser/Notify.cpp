/*
 * Forwards clicks, list changes, typing and focus loss to one handler, which runs inside the
 * signal or event that caused it.
 */
#include "devprop/analyser/Notify.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace devprop {

NotifyAdapter::NotifyAdapter(QObject* parent, Handler handler)
    : QObject(parent), m_handler(std::move(handler))
{
}

void NotifyAdapter::Watch(QAbstractButton* button)
{
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        m_handler({Notify::Kind::Click, button->objectName()});
    });
}

void NotifyAdapter::Watch(QComboBox* list)
{
    // Qt emits this for changes made by code too, unless the list's signals are blocked.
    connect(list, &QComboBox::currentIndexChanged, this, [this, list](int position) {
        m_handler({Notify::Kind::ItemSelect, list->objectName(), position});
    });
}

void NotifyAdapter::Watch(QLineEdit* edit)
{
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
        m_handler({Notify::Kind::TextChanged, edit->objectName()});
    });
    edit->installEventFilter(this);
}

bool NotifyAdapter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        m_handler({Notify::Kind::KillFocus, watched->objectName()});
    // The event is only observed; passing it on lets the edit do its own focus handling.
    return QObject::eventFilter(watched, event);
}

} // namespace devprop
