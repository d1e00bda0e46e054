#pragma once

#include <QWidget>

class QDockWidget;
class QLabel;
class QToolButton;

namespace shell {

// The caption of a docking pane: its title, and, while the pane floats, a maximise button (9458,
// "Maximize") or, once maximised, a restore button (9459, "Restore") instead; then the float and close
// buttons the pane's features allow. Dragging the caption moves the pane as usual.
class PaneTitleBar final : public QWidget {
    Q_OBJECT
public:
    explicit PaneTitleBar(QDockWidget* pane);

    bool IsMaximised() const { return m_maximised; }
    QToolButton* Button(int id) const;
    void Maximise();
    void Restore();

private:
    void Refresh();

    QDockWidget* m_pane;
    QLabel* m_title = nullptr;
    QToolButton* m_maximise = nullptr;
    QToolButton* m_restore = nullptr;
    QToolButton* m_float = nullptr;
    QToolButton* m_close = nullptr;
    bool m_maximised = false;
    QRect m_normal;
};

} // namespace shell
