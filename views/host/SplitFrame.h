#pragma once

// The split frame inside a live view's window: one splitter of one row and two columns, the implementation
// pane left and the control pane right, linked to each other.

#include <QPointer>
#include <QWidget>

#include <functional>

class QSplitter;

namespace views {

class LivePane;

class SplitFrame final : public QWidget {
public:
    // Width of column 0 for a view width (the rest goes to the control pane).
    using LeftWidthRule = std::function<int(int viewWidth)>;

    // The frame ("SplitFrame") and its splitter ("0xE900") as children of parent; no panes yet.
    explicit SplitFrame(QWidget* parent);

    // Puts pane left and control right (both at size 0 x 0 until the first layout; the splitter owns
    // them from now on) and gives each the other. control may be null: an empty pane takes its place.
    void SetPanes(LivePane* pane, QWidget* control);
    // Fills the parent's rectangle (0, 0, width, height) and gives column 0 the rule's width.
    void Fit(int width, int height, const LeftWidthRule& rule);

    QSplitter* Splitter() const { return m_splitter; }
    LivePane* Pane() const;
    QWidget* Control() const { return m_control; }

private:
    QSplitter* m_splitter;
    QPointer<QWidget> m_pane;
    QPointer<QWidget> m_control;
};

// The column rules of the views: three quarters of the width (FFT and vector views), the width less 200
// pixels (cycle view); never below 0.
int ThreeQuartersWidth(int viewWidth);
int WidthLess200(int viewWidth);

} // namespace views
