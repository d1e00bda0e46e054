/*
 * Shows a text in a small child widget of the frame, sized to that text, until the button or the
 * timer closes it. The constructor measures, lays out and places everything, and an event filter
 * on the frame puts the popup back into the corner after each resize. Closing deletes the object,
 * so a kept pointer must not outlive the close.
 */
#include "app/shell/FramePopup.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace shell {

FramePopup::FramePopup(const QString& text, QWidget* frame) : QFrame(frame)
{
    setObjectName(QStringLiteral("FramePopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#FramePopup { background: #fdfdf2; border: 1px solid #8a9bb3; }"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("PopupText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setText(text);
    // The text item is placed at (8, 12) and at most 492 wide and 118 high, fitted to its content.
    int textWidth = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        textWidth = std::max(textWidth, m_label->fontMetrics().horizontalAdvance(line));
    // Example: a longest line of 100 pixels gives 104, one of 10 gives 60, and one of 700 gives
    // 492 and wraps.
    const int w = std::clamp(textWidth + 4, 60, 492);
    const int h = std::clamp(m_label->heightForWidth(w), m_label->fontMetrics().height(), 118);
    m_label->setGeometry(8, 12, w, h);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("PopupClose"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setAutoRaise(true);
    m_close->setGeometry(w + 12, 2, 16, 16);
    connect(m_close, &QToolButton::clicked, this, &QWidget::close);
    resize(w + 30, h + 20);
    frame->installEventFilter(this);
    Place();
    QTimer::singleShot(kShownMs, this, &QWidget::close);
}

void FramePopup::Place()
{
    QWidget* frame = parentWidget();
    if (!frame)
        return;
    // Example: in an 800 x 600 frame a 134 x 50 popup goes to (658, 542).
    move(frame->width() - width() - 8, frame->height() - height() - 8);
    raise();
}

bool FramePopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        Place();
    return QFrame::eventFilter(watched, event);
}

} // namespace shell
