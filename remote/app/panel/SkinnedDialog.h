#pragma once

#include "remote/core/panel/PanelLayout.h"

#include <QDialog>
#include <QImage>

namespace remote::panel {

// A dialog drawn from a picture of windowlayout.xml: no title or borders, the picture's shape, dragged by
// its body. Enter and Escape run the dialog's commands 1000 and 1001 from any of its fields, Tab moves to
// the next field. Window thread only.
class SkinnedDialog : public QDialog {
    Q_OBJECT
public:
    SkinnedDialog(QWidget* owner, const char* className, const char* title);
    // Loads the dialog's picture and shapes the window: false when the picture does not load. A layout
    // without Image shows "Not found image" and throws QuietException("<which> Not found image").
    bool Shape(const std::string& folder, const DialogLayout& layout, const char* which);
    // Runs the dialog: 1 (done) or 2 (closed).
    int DoModal();
    const QImage& Background() const { return m_background; }

protected:
    virtual void OnCommand(int id) = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Fields whose Enter, Escape and Tab the dialog takes.
    void WatchKeys(QWidget* field);

private:
    QImage m_background;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

} // namespace remote::panel
