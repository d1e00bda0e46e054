/*
 * Builds, paints and slides the full-screen title strip and turns its buttons, double click and
 * menu into Command ids. m_showing holds the wanted direction: the handlers set it and start
 * m_slideTimer, and Slide then does the moving until the bar reaches that end. m_awayTimer runs
 * only while auto-hide is on and is what sends the bar up again. Positions are measured from
 * m_top, so MoveToScreen belongs before the first slide and after a change of screen.
 */
#include "remote/app/TitleBar.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QToolButton>

namespace remote {

namespace {
const QPolygon kShape({QPoint(0, 0), QPoint(10, 20), QPoint(690, 20), QPoint(700, 0)});

// The buttons' pictures, drawn here: a cross, a restore frame, a bar, and the pin in or out.
QPixmap ButtonPicture(int id, bool pinned)
{
    QPixmap p(16, 14);
    p.fill(QColor(0x50, 0x50, 0x50));
    QPainter g(&p);
    g.setPen(QPen(QColor(0xDC, 0xDC, 0xDC), 2));
    switch (id) {
    case 10:
        g.drawLine(4, 3, 11, 10);
        g.drawLine(11, 3, 4, 10);
        break;
    case 20:
        g.drawRect(4, 3, 8, 7);
        break;
    case 30:
        g.drawLine(4, 10, 11, 10);
        break;
    default:
        if (pinned) {
            g.drawLine(8, 2, 8, 12);
            g.drawLine(4, 6, 12, 6);
        } else {
            g.drawLine(2, 7, 12, 7);
            g.drawLine(8, 3, 8, 11);
        }
        break;
    }
    return p;
}
} // namespace

// The right-hand buttons are 16 wide and 17 apart, leaving a one-pixel gap (630 to 646, then 647).
// The pin starts with the "out" picture because m_autoHide starts true.
TitleBar::TitleBar(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FSTITLEBAR");
    setFixedSize(700, 20);
    setMask(QRegion(kShape));
    setCursor(Qt::ArrowCursor);
    const std::pair<int, int> buttons[] = {{10, 664}, {20, 647}, {30, 630}, {40, 20}};
    for (const auto& [id, x] : buttons) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::number(id));
        b->setGeometry(x, 3, 16, 14);
        b->setAutoRaise(true);
        b->setIcon(ButtonPicture(id, false));
        b->setIconSize(QSize(16, 14));
        if (id == 40)
            m_pin = b;
        // The pin (40) falls into the 2025 branch too, but its click handler toggles the pin and
        // never emits this value.
        const int command = id == 10 ? 2024 : id == 20 ? 2026 : 2025;
        // clang before 16 cannot capture a structured binding, so the id is captured by a name of its own.
        connect(b, &QToolButton::clicked, this, [this, button = id, command] {
            if (button == 40)
                TogglePin();
            else
                emit Command(command);
        });
    }
    m_slideTimer.setInterval(20);
    m_awayTimer.setInterval(100);
    connect(&m_slideTimer, &QTimer::timeout, this, &TitleBar::Slide);
    connect(&m_awayTimer, &QTimer::timeout, this, &TitleBar::CheckAway);
}

void TitleBar::SetText(const QString& text)
{
    m_text = text;
    update();
}

void TitleBar::MoveToScreen(const QRect& screen)
{
    m_top = screen.top();
    // Places the bar in its raised position, with 350 being half its width: a 1920 wide screen at
    // 0,0 gives x = 610, y = -19, so just the last of the 20 rows is on the screen.
    move(screen.left() + screen.width() / 2 - 350, m_top - 19);
}

void TitleBar::DisplayWindow(bool show, bool slide)
{
    // A fresh count gives the bar a full second before CheckAway may raise it.
    m_awayCount = 0;
    if (show) {
        if (slide) {
            m_hideAfterSlide = false;
            m_showing = true;
        }
        QWidget::show();
        raise();
    } else if (slide) {
        // Hiding now would cut the slide short, so Slide calls hide() once the bar is up.
        m_hideAfterSlide = true;
        m_showing = false;
    }
    m_slideTimer.start();
    if (m_autoHide)
        m_awayTimer.start();
    else
        m_awayTimer.stop();
}

void TitleBar::Slide()
{
    const int y = this->y() - m_top;
    // The test comes before the move, so a timer started with the bar already at its end stops on
    // the first tick without moving it. A full slide is 19 steps of 20 ms, about 0.4 s.
    if ((m_showing && y >= 0) || (!m_showing && y <= -19)) {
        m_slideTimer.stop();
        if (m_hideAfterSlide) {
            m_hideAfterSlide = false;
            hide();
        }
        return;
    }
    move(x(), this->y() + (m_showing ? 1 : -1));
}

void TitleBar::CheckAway()
{
    // The pointer is polled rather than awaiting a leave event; a single tick with it over the bar
    // starts the count again. Ten misses of 100 ms make the one second.
    if (frameGeometry().contains(QCursor::pos())) {
        m_awayCount = 0;
        return;
    }
    if (++m_awayCount >= 10) {
        m_showing = false;
        m_slideTimer.start();
    }
}

void TitleBar::TogglePin()
{
    m_autoHide = !m_autoHide;
    m_awayCount = 0;
    // Pinning brings the bar down at once; unpinning leaves it where it is until CheckAway has
    // counted its second.
    if (!m_autoHide) {
        m_showing = true;
        QWidget::show();
    }
    m_slideTimer.start();
    if (m_autoHide)
        m_awayTimer.start();
    else
        m_awayTimer.stop();
    static_cast<QToolButton*>(m_pin)->setIcon(ButtonPicture(40, !m_autoHide));
}

void TitleBar::enterEvent(QEnterEvent*)
{
    // A bar on its way to being hidden must not be turned round by the pointer crossing it.
    if (m_hideAfterSlide)
        return;
    m_showing = true;
    m_slideTimer.start();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent*)
{
    emit Command(2026);
}

void TitleBar::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* restore = menu.addAction("Restore");
    QAction* minimise = menu.addAction("Minimize");
    QAction* close = menu.addAction("Close");
    menu.setDefaultAction(restore);
    // exec returns null when the menu is dismissed, which matches none of the actions and so emits
    // nothing.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == restore)
        emit Command(2026);
    else if (chosen == minimise)
        emit Command(2025);
    else if (chosen == close)
        emit Command(2024);
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < 20; ++i) {
        // A vertical gradient from 64 in the top row to 33 in the bottom one: row 19 gives 64 / 20
        // = 3 plus 608 / 20 = 30, each division truncated by itself.
        const int grey = (1280 - 64 * i) / 20 + (32 * i) / 20;
        p.setPen(QColor(grey, grey, grey));
        p.drawLine(0, i, 699, i);
    }
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 2));
    p.drawPolyline(QPolygon({QPoint(0, 0), QPoint(10, 20), QPoint(690, 20), QPoint(700, 0), QPoint(0, 0)}));
    p.setPen(QPen(QColor(0x64, 0x64, 0x64), 2));
    p.drawLine(11, 19, 689, 19);
    QFont font("Arial");
    font.setPointSize(10);
    p.setFont(font);
    p.setPen(QColor(0xDC, 0xDC, 0xDC));
    // The text area spans x 37 to 628, between the pin's right edge and the first button at 630.
    p.drawText(QRect(37, 2, 592, 16), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace remote
