/*
 * Shows a borderless notice that stays on top and animates its own text. A one-second timer
 * advances a counter and rebuilds the label, so the thread that owns the box must keep its event
 * loop running.
 */
#include "remote/app/panel/WaitingBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace remote::panel {

WaitingBox::WaitingBox() : QLabel(TextFor(-1))
{
    setObjectName("CWaitingDialog");
    setWindowTitle("Please wait");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(192, 192, 192)));
    setFixedSize(300, 80);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move((s->geometry().width() - 300) / 2, (s->geometry().height() - 80) / 2);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The count runs 1, 2, 3, 4, 0 from the first tick.
        m_dots = (m_dots + 1) % 5;
        setText(TextFor(m_dots));
    });
    m_timer->start(1000);
}

QString WaitingBox::TextFor(int dots)
{
    // Negative marks the text shown before the first tick, which carries its own full stop.
    if (dots < 0)
        return "Connecting to server, please wait.";
    return QString("Connecting to server, please wait") + QString(dots, '.');
}

void WaitingBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)
        return;
    QLabel::keyPressEvent(e);
}

} // namespace remote::panel
