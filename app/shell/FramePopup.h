#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace shell {

// The popup notification of the main frame: the text, always as plain text (device names, typed
// addresses and instrument replies are shown as they are, never read as markup), and a 16 x 16 close
// button; it sits 8 pixels inside the frame's lower right corner and closes itself after a few seconds.
class FramePopup final : public QFrame {
    Q_OBJECT
public:
    FramePopup(const QString& text, QWidget* frame);

    QLabel* label() const { return m_label; }
    // Back into the frame's corner (the frame was resized).
    void Place();

    static constexpr int kShownMs = 6000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace shell
