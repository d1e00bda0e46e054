#pragma once

// The phasor graphs of the vector display: CVectorGraph, a circular diagram with four circles, three axes
// and five columns of read-out text; CVectorSingleGraph, one arrow from the centre labelled with its
// angle; CVectorTriangleGraph, the three line voltages of a 3V3A group drawn as a triangle.
//
// Angles are radians clockwise from straight up; magnitudes are in the quantity's unit, turned into pixels
// by each trace's full scale and magnification. A trace whose full scale is 0 (or not finite) has no
// length to scale to and draws nothing. Colours are COLORREF; texts UTF-8. User-interface thread.

#include "terminal/Graph.h"

#include <QRect>

#include <array>
#include <memory>
#include <string>
#include <vector>

struct Phasor {
    double angle = 0;     // radians, clockwise from up
    double magnitude = 0; // in the quantity's unit
};

class CVectorGraph;

class CVectorSingleGraph : public CQwSingleGraph {
public:
    ~CVectorSingleGraph() override = default;
    // False without an owner; else DrawPhasors, and when it drew, the owner's RepaintOnData.
    virtual bool SetPhasors(const Phasor* phasors, std::uint32_t count);
    // The first phasor only; false without a drawing context, phasors, a count or a full scale.
    virtual bool DrawPhasors(const Phasor* phasors, std::uint32_t count);

    void SetFullScale(double fullScale) { m_fullScale = fullScale; }
    double FullScale() const { return m_fullScale; }
    void SetMagnification(double magnification) { m_magnification = magnification; }
    double Magnification() const { return m_magnification; }
    const QRect& LabelRect() const { return m_label; }
    // The phasors the last SetPhasors was given, drawn or not.
    const std::vector<Phasor>& LastPhasors() const { return m_last; }

protected:
    CVectorGraph* vectorOwner() const;

    double m_fullScale = 0;
    double m_magnification = 1.0;
    QRect m_label; // empty until drawn
    std::vector<Phasor> m_last;
};

class CVectorTriangleGraph final : public CVectorSingleGraph {
public:
    bool SetColors(const std::vector<COLORREF>& colours);
    const std::vector<COLORREF>& GetColors() const { return m_colours; }
    bool SetNames(const std::vector<std::string>& names);
    const std::vector<std::string>& GetNames() const { return m_names; }
    bool SetUnits(const std::vector<std::string>& units);
    const std::vector<std::string>& GetUnits() const { return m_units; }
    // Six points: the three sides' ends, centred on the triangle's centroid in the trace rectangle. False
    // with fewer than 3 phasors.
    bool BuildTriangle(const Phasor* phasors, std::uint32_t count, std::array<QPointF, 6>* points) const;
    bool DrawPhasors(const Phasor* phasors, std::uint32_t count) override;

private:
    std::vector<COLORREF> m_colours;
    std::vector<std::string> m_names;
    std::vector<std::string> m_units;
    std::vector<QRect> m_placed;
};

class CVectorGraph final : public CQwGraph {
public:
    static constexpr int kColumns = 5;

    explicit CVectorGraph(QWidget* parent = nullptr);
    ~CVectorGraph() override;

    CVectorSingleGraph* AddPhasorTrace();
    CVectorTriangleGraph* AddTriangleTrace();
    bool RemoveTrace(CQwSingleGraph* trace);
    void SetText(std::uint32_t row, std::uint32_t column, const std::string& text);
    void ClearTexts();
    // The label rectangle of the last trace before `trace` whose label overlaps trace's; empty for none.
    QRect FindLabelOverlap(const CVectorSingleGraph* trace) const;
    // The label rectangles of every trace but the last, as the triangle trace tests them.
    std::vector<QRect> LabelsBeforeLast() const;

    const QFont& ReadOutFont() const { return m_textFont; }
    void SetNumeric(bool on) { m_numeric = on; }
    bool Numeric() const { return m_numeric; }
    void SetHasData(bool on) { m_hasData = on; }
    bool HasData() const { return m_hasData; }
    const std::vector<std::string>& Column(int column) const { return m_columns[column]; }
    int GetTraceCount() const override { return static_cast<int>(m_traces.size()); }
    const std::vector<std::unique_ptr<CVectorSingleGraph>>& Traces() const { return m_traces; }
    void DrawBackground() override;

    static bool Overlaps(const QRect& r, const QRect& label);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void attach(CVectorSingleGraph& trace);
    void drawTextColumn(QPainter& painter, int x, int y, int column);

    std::vector<std::unique_ptr<CVectorSingleGraph>> m_traces;
    std::array<std::vector<std::string>, kColumns> m_columns;
    bool m_numeric = true;
    QFont m_textFont;
    bool m_hasData = false;
};
