#pragma once

#include <QLabel>

class QTimer;

namespace remote::panel {

// "Please wait" while a session connects after the logon: a 300 x 80 box centred on the screen whose
// text gains a full stop a second (0 to 4, then again from none). It lives on the window thread, which
// goes on serving every window while the handshake runs on its own thread. Enter and Escape do nothing.
class WaitingBox : public QLabel {
    Q_OBJECT
public:
    WaitingBox();
    static QString TextFor(int dots);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTimer* m_timer = nullptr;
    int m_dots = 0;
};

} // namespace remote::panel
