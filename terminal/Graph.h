#pragma once

// The graph frame of the terminal displays and the trace base: CQwGraph is a child window that owns the
// plot frame (background, grid, margins, divisions) and three off-screen layers (composition, background,
// trace), CQwSingleGraph one trace inside such a frame (rectangle, colours, name, unit, two read-out
// cursors). Derived graphs paint; the frame only keeps its layers the size of the window. User-interface
// thread; Lock and Unlock are for callers that change a graph's data from another thread.
//
// Colours are COLORREF values (0x00BBGGRR); texts are UTF-8.

#include "compat/wintypes.h"
#include "terminal/QwCursor.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>
#include <mutex>
#include <string>

class QPainter;

namespace terminal {
QColor ToQColor(COLORREF colour);
// The sixteen trace colours, in the order traces take them.
extern const std::array<COLORREF, 16> kTracePalette;
// The text four times in 0x101010 offset by one pixel diagonally, then in the painter's pen colour.
void DrawOutlinedText(QPainter& painter, const QString& text, int x, int y);
} // namespace terminal

class CQwGraph : public QWidget {
public:
    explicit CQwGraph(QWidget* parent = nullptr);
    ~CQwGraph() override;

    virtual void Refresh();
    virtual void SetRepaintOnData(bool on) { m_repaintOnData = on; }
    virtual void Invalidate() { update(); }
    virtual void ClearTraceLayer();
    virtual void ShowGrid(bool on);
    virtual void SetBkColor(COLORREF colour);
    virtual void SetGridColor(COLORREF colour);
    virtual bool RepaintOnData();
    virtual void DrawBackground();
    virtual int IndexOfTrace(const void* trace) const;
    virtual int GetTraceCount() const { return 0; }
    virtual double GetXDivisionsF() const { return m_xDivisions; }
    virtual int GetXDivisions() const { return m_xDivisions; }
    virtual double GetYDivisionsF() const { return m_yDivisions; }
    virtual int GetYDivisions() const { return m_yDivisions; }
    virtual void SetLeftMargin(int margin) { m_leftMargin = margin; }
    virtual int GetLeftMargin() const { return m_leftMargin; }
    virtual void Lock() { m_lock.lock(); }
    virtual void Unlock() { m_lock.unlock(); }

    COLORREF BkColor() const { return m_bkColor; }
    COLORREF GridColor() const { return m_gridColor; }
    bool GridVisible() const { return m_gridVisible; }
    QImage* TraceLayer() { return &m_traceLayer; }
    QImage* BackgroundLayer() { return &m_backgroundLayer; }
    QImage* CompositionLayer() { return &m_compositionLayer; }
    void SetMargins(int left, int right, int top, int bottom);
    void SetDivisions(int x, int y);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The layers at the window's size (every layer recreated; DrawBackground, trace layer cleared).
    void resizeLayers();

    bool m_repaintOnData = false;
    bool m_gridVisible = false;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    int m_topMargin = 0;
    int m_bottomMargin = 0;
    int m_xDivisions = 10;
    int m_yDivisions = 8;
    QImage m_compositionLayer;
    QImage m_backgroundLayer;
    COLORREF m_bkColor = 0x000000;
    COLORREF m_gridColor = RGB(100, 100, 100);
    QFont m_font;
    COLORREF m_textColor = 0x515151;
    QImage m_traceLayer;
    std::recursive_mutex m_lock;
};

class CQwSingleGraph : public CQwCursorLinks {
public:
    CQwSingleGraph();
    ~CQwSingleGraph() override;

    virtual void SetName(const std::string& name);
    virtual void SetUnit(const std::string& unit);
    virtual void SetColor(COLORREF colour);
    virtual void SetSecondColor(COLORREF colour) { m_secondColor = colour; }
    virtual void SetOwner(CQwGraph* owner);
    virtual CQwGraph* GetOwner() { return m_owner; }
    virtual void Update() {}
    // Ignored for a null context. The context (a layer of the owner) must outlive the trace's use of it.
    virtual void Attach(QImage* context, int left, int top, int right, int bottom);
    virtual void Detach();
    virtual void Resize(int width, int height);
    virtual void FillBackground();
    virtual void SetPrefixFormat(bool on) { m_prefixFormat = on; }
    virtual bool GetPrefixFormat() const { return m_prefixFormat; }
    virtual void SetXOffset(int offset) { m_xOffset = offset; }
    virtual int GetXOffset() const { return m_xOffset; }

    const std::string& Name() const { return m_name; }
    const std::string& Unit() const { return m_unit; }
    const QFont& LabelFont() const { return m_labelFont; }
    COLORREF Color() const { return m_colour; }
    void SetBackgroundColor(COLORREF colour) { m_bkColor = colour; }
    QImage* Context() const { return m_context; }
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }

protected:
    CQwGraph* m_owner = nullptr;
    QImage* m_context = nullptr;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    COLORREF m_bkColor = 0;
    COLORREF m_colour = 255;
    COLORREF m_secondColor = 255;
    QFont m_labelFont;
    QFont m_smallFont;
    std::string m_name;
    std::string m_unit;
    bool m_prefixFormat = true;
    int m_xOffset = 0;
};
