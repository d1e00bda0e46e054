#pragma once

// The harmonic test's result views: bar charts over the orders (average 202, maximum 200, maximum over the
// limit 201), over the frames (total harmonic current 209, partial odd harmonic current 208), one order's
// curve over the frames (205) and the limit table (211), each a CBaseChart of the framework.
//
// User-interface thread only; ExportTo may run on the report worker while the report dialog is modal.

#include "compat/ui/ReportControl.h"
#include "compat/ui/bizchart/CXTPChartControl.h"
#include "views/kit/harmonic/BaseChart.h"

class QComboBox;
class QLabel;

namespace overtonia {

class COwnStatic;

// The factory the test view hands its view manager: the classes of ids 200, 201, 202, 205, 208, 209, 211.
std::unique_ptr<CBaseChart> CreateResultView(int id, QWidget* parent);
// The ids of the views an analysis creates at once.
const std::vector<int>& EvaluationViewIds();

// What every chart view shares: the unit list above the chart, the chart, its export as a picture.
class CChartView : public CBaseChart {
public:
    CChartView(int unitListId, QWidget* parent);
    void UpdateData(int id, const void* data) override;
    int ExportTo(report::IReport* report, int unit) override;
    compat::ui::CXTPChartControl* Chart() const { return m_chart; }
    QComboBox* UnitList() const { return m_units; }
    // Draws the chart for the chosen unit.
    virtual void Draw() = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The series all drawing goes into, and the chart's first title.
    compat::ui::CXTPChartSeries& Series() { return m_chart->GetContent().GetSeries(0); }
    void InitChart(const QString& title, compat::ui::ChartSeriesKind kind, const QString& xTitle,
                   const QString& yTitle);
    int Unit() const;
    // The row of controls right of the unit list: x from 101.
    virtual void PlaceControls(int width) { (void)width; }
    // Exports the chart once for each of the first two choices of options (none: once as it is), then
    // draws the choice the user had again.
    int ExportEachOption(report::IReport* report, int unit, QComboBox* options);
    int m_chartTop = 30;

private:
    compat::ui::CXTPChartControl* m_chart;
    QComboBox* m_units;
    QLabel* m_unitLabel;
};

// The order charts: points 2..40 by their rule, coloured by status, and the legend of the three colours.
class COrderChart : public CChartView {
public:
    enum class Kind { average, linearMax, normalisedMax };
    COrderChart(Kind kind, QWidget* parent);
    int SetFrames(const FrameList* frames) override;
    void Draw() override;

protected:
    void PlaceControls(int width) override;

private:
    Kind m_kind;
    COwnStatic* m_legend[6] = {};
};

// The frame charts: THC or POHC of the unit per frame, in blocks of 40 frames.
class CFrameChart : public CChartView {
public:
    CFrameChart(bool pohc, QWidget* parent);
    int SetFrames(const FrameList* frames) override;
    void Draw() override;
    QComboBox* Blocks() const { return m_blocks; }

protected:
    void PlaceControls(int width) override;

private:
    bool m_pohc;
    FrameList m_frames;
    QComboBox* m_blocks;
    QLabel* m_blockLabel;
};

// One order's current or voltage over the frames.
class CSingleHarmonicPlot : public CChartView {
public:
    explicit CSingleHarmonicPlot(QWidget* parent);
    int SetFrames(const FrameList* frames) override;
    void Draw() override;
    QComboBox* Quantity() const { return m_quantity; }
    QComboBox* Order() const { return m_order; }

protected:
    void PlaceControls(int width) override;

private:
    FrameList m_frames;
    QComboBox* m_quantity;
    QComboBox* m_order;
    QLabel* m_quantityLabel;
    QLabel* m_orderLabel;
    bool m_drawn = false;
};

// The limit table: per enabled unit a parent row and 39 child rows for orders 2..40.
class CTableView : public CBaseChart {
public:
    explicit CTableView(QWidget* parent);
    int SetFrames(const FrameList* frames) override;
    void UpdateData(int id, const void* data) override;
    int ExportTo(report::IReport* report, int unit) override;
    compat::ui::ReportControl* Table() const { return m_table; }
    // The nine texts of order n of the enabled-unit index unit: the table's child row, or (report) the
    // row as a report's table gives it, its numbers with four decimals.
    std::vector<QString> RowTexts(int unit, int n, bool report = false) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    compat::ui::ReportControl* m_table;
};

} // namespace overtonia
