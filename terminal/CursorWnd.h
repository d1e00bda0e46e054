#pragma once

// The cursor read-out window of the terminal graphs: the X and Y values of two cursors A ("+") and B
// ("x") and their differences, in grey outlined text centred in the window. Everything the window leaves
// black is see-through (a colour key), so it floats over the graph it belongs to.
//
// The read-out renders into its own image only in answer to its own queued update, which every change of
// what it shows posts once the window exists (Create); paint only copies the image. Before Create the
// operations store their values and post nothing. User-interface thread only; texts are UTF-8.

#include "terminal/QwCursor.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <ctime>
#include <string>
#include <vector>

namespace terminal {

// A span of milliseconds in its largest fitting unit, "%g ms", "%g s", "%g h" or "%g day" (whole days,
// toward zero): within one second ms, within one hour s, within one day h.
std::string FormatDuration(double milliseconds);

} // namespace terminal

class CCursorWnd : public QWidget, public IQwCursor {
public:
    // X texts with one decimal (0), without decimals (2), or as durations with dates (any other mode).
    enum XMode : int { kDecimal = 0, kTime = 1, kWhole = 2 };

    explicit CCursorWnd(QWidget* parent = nullptr);
    // Detaches both sources, so that neither keeps a pointer to a read-out that is gone.
    ~CCursorWnd() override;

    // Places the window at rect in parent and shows it; from then on changes repaint it.
    bool Create(const QRect& rect, QWidget* parent);

    void SetSourceA(IQwCursorSource* source) override;
    void SetSourceB(IQwCursorSource* source) override;
    void SetValueA(double value) override;
    void SetValueB(double value) override;
    void InvalidateA() override;
    void InvalidateB() override;
    void SetPositionA(double position) override;
    void SetPositionB(double position) override;
    void SetXUnitA(const char* unit) override;
    void SetXUnitB(const char* unit) override;
    void SetYUnitA(const char* unit) override;
    void SetYUnitB(const char* unit) override;
    bool DetachSourceA(IQwCursorSource* source) override;
    bool DetachSourceB(IQwCursorSource* source) override;
    IQwCursorSource* GetSourceA() const override { return m_sources[0]; }
    IQwCursorSource* GetSourceB() const override { return m_sources[1]; }
    void SetCursorParam(int param) override;
    void SetCursorsVisible(int visible) override;
    void SetTimeReference(double reference, double second) override;

    virtual void SetXMode(int mode);
    void ShowXLines(bool on);
    void ShowDeltaLines(bool on);

    // The lines in the order they are drawn, with the date lines' present moment at now.
    std::vector<std::string> ReadoutLines(std::time_t now) const;
    bool ValidA() const { return m_cursors[0].valid; }
    bool ValidB() const { return m_cursors[1].valid; }
    double ValueA() const { return m_cursors[0].y; }
    double ValueB() const { return m_cursors[1].y; }
    double PositionA() const { return m_cursors[0].x; }
    double PositionB() const { return m_cursors[1].x; }
    // Renders the read-out at once (what the queued update runs).
    void UpdateReadout();
    // The rendered read-out as shown: the key colour black made transparent.
    const QImage& Shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Cursor {
        double x = 0;
        double y = 0;
        std::string xUnit;
        std::string yUnit;
        bool valid = false;
    };
    struct Texts;
    Texts texts(std::time_t now) const;
    void setSource(int which, IQwCursorSource* source);
    bool detachSource(int which, IQwCursorSource* source);
    void setValue(int which, double value, bool valid);
    void post();

    IQwCursorSource* m_sources[2] = {nullptr, nullptr};
    bool m_cursorsVisible = false;
    int m_cursorParam = 0;
    Cursor m_cursors[2];
    QImage m_memory;
    QImage m_shown;
    QFont m_font;
    int m_xMode = kDecimal;
    bool m_showXLines = true;
    bool m_showDeltaLines = true;
    double m_timeReference = 0;
    double m_secondReference = 0;
    bool m_created = false;
};
