#pragma once

// The window arrangements that give the strategies their panes: a single frame, a three-pane frame (a left
// column of two panes beside a right pane) and the half-split window of two panes side by side that every
// strategy group embeds; and the frame set through which the graph manager shows one arrangement at a time.
// The splitters are QSplitters whose shares are set again at every move: the three-pane frame's left column
// takes two fifths of the width and its top pane half the height, the half-split window's left pane three
// quarters of the width. User-interface thread only.

#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSplitter;

namespace overtonelist {

// The outer window of every arrangement.
class CFrameView final : public QWidget {
public:
    explicit CFrameView(QWidget* parent);
};

// A pane of the splitters: tells its resize handler its new rectangle in its own coordinates.
class CInnerView final : public QWidget {
public:
    using ResizeHandler = std::function<void(QRect)>;
    explicit CInnerView(QWidget* parent = nullptr);
    void SetResizeHandler(ResizeHandler handler) { m_handler = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ResizeHandler m_handler;
};

class FrameView {
public:
    virtual ~FrameView() = default;
    // Creates the arrangement's windows under parent, visible; returns the outer window.
    virtual CFrameView* Create(QWidget* parent) = 0;
    // The pane windows (the outer window alone for a single frame).
    virtual std::vector<QWidget*> GetPanes() const;
    virtual void Move(int left, int top, int right, int bottom);

    CFrameView* Frame() const { return m_frame; }
    bool visible = true;

protected:
    CFrameView* m_frame = nullptr; // owned by its Qt parent
};

class SingleFrame final : public FrameView {
public:
    CFrameView* Create(QWidget* parent) override;
};

class MultiFrame final : public FrameView {
public:
    CFrameView* Create(QWidget* parent) override;
    std::vector<QWidget*> GetPanes() const override { return m_panes; }
    void Move(int left, int top, int right, int bottom) override;

private:
    QSplitter* m_outer = nullptr;
    QSplitter* m_nested = nullptr;
    std::vector<QWidget*> m_panes;
};

class CHalfSplitWindow final : public FrameView {
public:
    CFrameView* Create(QWidget* parent) override;
    std::vector<QWidget*> GetPanes() const override { return m_panes; }
    void Move(int left, int top, int right, int bottom) override;
    void SetLeftResizeHandler(CInnerView::ResizeHandler handler);
    void SetRightResizeHandler(CInnerView::ResizeHandler handler);
    QSplitter* Splitter() const { return m_splitter; }

private:
    QSplitter* m_splitter = nullptr;
    std::vector<QWidget*> m_panes;
};

// Kind 0 a single frame, 1 a three-pane frame, created at once under parent; null for any other kind.
std::shared_ptr<FrameView> CreateFrame(int kind, QWidget* parent);

class FrameSet {
public:
    void Add(int kind, std::shared_ptr<FrameView> frame) { m_frames[kind] = std::move(frame); }
    std::shared_ptr<FrameView> Get(int kind) const;
    // Shows the arrangement of that kind and hides the others (all of them for a kind without one);
    // nothing when the kind is current already and has been shown.
    void Show(int kind);
    // Moves the current arrangement.
    void Move(int left, int top, int right, int bottom);
    int Current() const { return m_current; }

private:
    std::map<int, std::shared_ptr<FrameView>> m_frames;
    int m_current = 0;
    bool m_applied = false;
};

} // namespace overtonelist
