/*
 * Builds the nested widgets and splitters of the window arrangements and computes their pane
 * sizes. CreateFrame makes an arrangement with its windows, FrameSet keeps it under its kind, and
 * Show picks the current one. Move then places the outer window in its parent's coordinates and
 * the splitter inside it from the origin. Create has to come before Move or the resize handlers,
 * which do nothing while there are no windows.
 */
#include "views/Overtonelist/FrameLayouts.h"

#include <QResizeEvent>
#include <QSplitter>

#include <algorithm>

namespace overtonelist {

CFrameView::CFrameView(QWidget* parent) : QWidget(parent)
{
    // No layout manages this window: it fills the parent once here and follows later sizes through
    // Move.
    if (parent)
        setGeometry(parent->rect());
    show();
}

CInnerView::CInnerView(QWidget* parent) : QWidget(parent) {}

void CInnerView::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first; the handler then gets a rectangle that starts at
    // 0,0.
    QWidget::resizeEvent(event);
    if (m_handler)
        m_handler(rect());
}

std::vector<QWidget*> FrameView::GetPanes() const
{
    return {m_frame};
}

void FrameView::Move(int left, int top, int right, int bottom)
{
    if (m_frame)
        m_frame->setGeometry(left, top, right - left, bottom - top);
}

CFrameView* SingleFrame::Create(QWidget* parent)
{
    m_frame = new CFrameView(parent);
    return m_frame;
}

namespace {

QSplitter* MakeSplitter(Qt::Orientation orientation, QWidget* parent)
{
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(4);
    return splitter;
}

} // namespace

CFrameView* MultiFrame::Create(QWidget* parent)
{
    m_frame = new CFrameView(parent);
    m_panes.clear();
    m_outer = MakeSplitter(Qt::Horizontal, m_frame);
    m_nested = MakeSplitter(Qt::Vertical, m_outer);
    auto* top = new CInnerView(m_nested);
    auto* bottom = new CInnerView(m_nested);
    auto* right = new CInnerView(m_outer);
    // The order of addWidget decides the places: top above bottom here, then the nested column to
    // the left of the right pane.
    m_nested->addWidget(top);
    m_nested->addWidget(bottom);
    m_outer->addWidget(m_nested);
    m_outer->addWidget(right);
    // The order differs from the nesting: index 1 is the right pane and index 2 the lower left
    // one.
    m_panes = {top, right, bottom};
    m_outer->setGeometry(m_frame->rect());
    m_outer->show();
    return m_frame;
}

void MultiFrame::Move(int left, int top, int right, int bottom)
{
    FrameView::Move(left, top, right, bottom);
    if (!m_frame || !m_outer)
        return;
    // Reversed edges count as size zero, so no negative share reaches the splitters.
    const int width = std::max(0, right - left), height = std::max(0, bottom - top);
    m_outer->setGeometry(0, 0, width, height);
    // The handles take their room from the second pane, so that the first ends where its share says.
    const int column = std::max(0, width * 2 / 5);
    // With a width of 1000 and the 4-pixel handle, the first pane gets 400 and the second 596.
    m_outer->setSizes({column, std::max(0, width - column - m_outer->handleWidth())});
    const int row = height / 2;
    m_nested->setSizes({row, std::max(0, height - row - m_nested->handleWidth())});
}

CFrameView* CHalfSplitWindow::Create(QWidget* parent)
{
    m_frame = new CFrameView(parent);
    m_panes.clear();
    m_splitter = MakeSplitter(Qt::Horizontal, m_frame);
    auto* left = new CInnerView(m_splitter);
    auto* right = new CInnerView(m_splitter);
    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    m_panes = {left, right};
    m_splitter->setGeometry(m_frame->rect());
    m_splitter->show();
    return m_frame;
}

void CHalfSplitWindow::Move(int left, int top, int right, int bottom)
{
    FrameView::Move(left, top, right, bottom);
    if (!m_frame || !m_splitter)
        return;
    const int width = std::max(0, right - left), height = std::max(0, bottom - top);
    m_splitter->setGeometry(0, 0, width, height);
    // A width of 1000 gives 750 to the left pane and 246 to the right, after the 4-pixel handle.
    const int column = width * 3 / 4;
    m_splitter->setSizes({column, std::max(0, width - column - m_splitter->handleWidth())});
}

void CHalfSplitWindow::SetLeftResizeHandler(CInnerView::ResizeHandler handler)
{
    // Before Create there are no panes and the handler is dropped. The cast holds because Create
    // puts nothing but CInnerView objects into m_panes.
    if (m_panes.size() > 0)
        static_cast<CInnerView*>(m_panes[0])->SetResizeHandler(std::move(handler));
}

void CHalfSplitWindow::SetRightResizeHandler(CInnerView::ResizeHandler handler)
{
    if (m_panes.size() > 1)
        static_cast<CInnerView*>(m_panes[1])->SetResizeHandler(std::move(handler));
}

std::shared_ptr<FrameView> CreateFrame(int kind, QWidget* parent)
{
    std::shared_ptr<FrameView> frame;
    if (kind == 0)
        frame = std::make_shared<SingleFrame>();
    else if (kind == 1)
        frame = std::make_shared<MultiFrame>();
    else
        return {};
    frame->Create(parent);
    return frame;
}

std::shared_ptr<FrameView> FrameSet::Get(int kind) const
{
    const auto it = m_frames.find(kind);
    return it == m_frames.end() ? nullptr : it->second;
}

void FrameSet::Show(int kind)
{
    // The first call always applies: until then every arrangement is up, the last made on top.
    if (m_applied && kind == m_current)
        return;
    m_applied = true;
    for (const auto& [key, frame] : m_frames) {
        frame->visible = key == kind;
        if (frame->Frame())
            frame->Frame()->setVisible(frame->visible);
    }
    // A kind without an arrangement is stored too, so Move then finds nothing to place.
    m_current = kind;
}

void FrameSet::Move(int left, int top, int right, int bottom)
{
    // Hidden arrangements keep their old geometry, so one that has just been shown needs a Move to
    // take the present size.
    if (const auto frame = Get(m_current))
        frame->Move(left, top, right, bottom);
}

} // namespace overtonelist
