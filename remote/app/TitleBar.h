#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace remote {

// The full-screen title bar: a frameless 700 x 20 strip shaped as a trapezoid, centred at the top of the
// session's screen. It slides down while the pointer is over it and, unless pinned, slides up one second
// after the pointer left it, leaving one pixel row to touch. Its buttons ask the frame to close (2024),
// leave full screen (2026) or minimise (2025); the pin turns the hiding off.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* owner);
    void SetText(const QString& text);
    // Shows (sliding down) or hides (sliding up, then hidden) the bar.
    void DisplayWindow(bool show, bool slide);
    // Centres the bar at the top of screen (its y follows the slide).
    void MoveToScreen(const QRect& screen);
    bool AutoHide() const { return m_autoHide; }
    bool Showing() const { return m_showing; }

signals:
    void Command(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Slide();
    void CheckAway();
    void TogglePin();

    QString m_text;
    bool m_showing = true;
    bool m_autoHide = true;
    bool m_hideAfterSlide = false;
    int m_awayCount = 0;
    int m_top = 0; // the screen's top: the bar lies between m_top - 19 and m_top
    QTimer m_slideTimer;
    QTimer m_awayTimer;
    QWidget* m_pin = nullptr;
};

} // namespace remote
