#pragma once

// The window of the cycle display: a borderless child of the host's window over its client area. It
// shows one cycle-by-cycle measurement as a table of seven columns and one row per cycle, a header with the
// synchronisation source, the cycle count and the state, page buttons, an elapsed-time bar, and up to four
// stacked trend frames with seven traces. It draws from the manager's buffers and the controller's
// settings and never changes the measurement. User-interface thread.

#include "compat/wintypes.h"
#include "terminal/glgraph/TrendGraphGL.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>

class CArrowButton;
class CCycleManager;
class QwInfo;

class CDlgCycle final : public QWidget {
public:
    static constexpr int kFirstColumnWidth = 60;
    static constexpr int kColumnWidth = 120;
    static constexpr int kRowHeight = 25;
    static constexpr int kTableWidth = 7 * kColumnWidth + kFirstColumnWidth;
    static constexpr COLORREF kHighlight = RGB(86, 112, 154);
    static constexpr std::array<COLORREF, 7> kTraceColours = {
        RGB(200, 0, 0),   RGB(191, 255, 0), RGB(0, 128, 255),  RGB(255, 0, 255),
        RGB(255, 128, 0), RGB(0, 200, 0),   RGB(216, 160, 252)};

    explicit CDlgCycle(CCycleManager* manager);
    ~CDlgCycle() override;

    // Made a child of the record's parent window on the first call, placed at the record's rectangle and
    // shown; false when there is no parent window to put it in.
    bool ShowDialog(const QwInfo* record);
    void SetCounts(int elements, int groups);
    void SetLanguage(int language);
    void StartClock();
    void StopClock();
    int ElapsedSeconds() const { return m_seconds; }
    // WM_CYC_REFRESH: a repaint while the table is shown.
    void RefreshTable();
    // The controller's commands (display type, trend reload, trend clear).
    void Command(int code, int argument);
    void StepPage(bool next);
    // 0 shown; 1 for a page below 1 or beyond the cycle count.
    int ShowPage(int page);
    int CurrentPage() const;
    int RowsPerPage() const;
    int PageCount() const;
    void SetDisplayType(int type);
    void RefreshTrends();
    void ClearTrends();

    glgraph::CTrendGraphGL* Frame(int i) const { return m_frames[static_cast<std::size_t>(i)].data(); }
    glgraph::CTrendSingleGraphGL* Trace(int i) const { return m_traces[static_cast<std::size_t>(i)].trace; }
    int TraceFrame(int i) const { return m_traces[static_cast<std::size_t>(i)].frame; }
    CArrowButton* PageButton(bool next) const { return next ? m_next : m_previous; }
    const QRect& HeaderRect(int column) const { return m_headers[static_cast<std::size_t>(column)]; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TraceSlot {
        std::int32_t function = 0;
        std::int32_t channel = 0;
        int frame = 0;
        glgraph::CTrendSingleGraphGL* trace = nullptr; // owned by this dialog
    };

    void assignTraces();
    void refreshTrace(int i);
    int frameCount() const;
    std::string traceText(std::int32_t function, std::int32_t channel) const;
    void drawHeader(QPainter& p, int a, int b);
    void drawTable(QPainter& p, int a, int b, int rows);
    void drawPageControl(QPainter& p, int x, int y, int rows);
    void drawElapsed(QPainter& p, int x, int y);

    CCycleManager* m_manager;
    CArrowButton* m_next = nullptr;
    CArrowButton* m_previous = nullptr;
    int m_language = 0;
    int m_seconds = 0;
    QElapsedTimer m_started;
    QBasicTimer m_clock;
    std::array<QPointer<glgraph::CTrendGraphGL>, 4> m_frames;
    std::array<TraceSlot, 7> m_traces;
    int m_elements = 0;
    int m_groups = 0;
    std::array<QRect, 7> m_headers;
    bool m_placed = false;
};
