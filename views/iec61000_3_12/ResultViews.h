#pragma once

// The 3-12 test's result views on the 3-2 framework: the average (202) and maximum (200) of In/I1, THD and
// PWHD against their limits or the Rsce each needs, the maxima over their limits (201), one order over the
// frames (205), PWHD (208) and THD (209) per frame, and the results table (211). The chart views are the
// 3-2 test's CChartView (unit list, chart, picture export); what they draw comes from the 3-12 evaluators
// in the view's data, which the factory hands them.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/Overtonia/ResultViews.h"
#include "views/iec61000_3_12/core/HarmonicAnalysis.h"

class QComboBox;
class QLabel;

namespace iec312 {

// What the views read: the test view's evaluators and the analysed frames (owned by the test view).
struct ViewData {
    const Evaluators* evaluators = nullptr;
    const overtonia::FrameList* frames = nullptr;
};

std::unique_ptr<overtonia::CBaseChart> CreateResultView(int id, QWidget* parent, const ViewData* data);
// The views an evaluation creates at once: 200, 201, 202, 205, 208, 209, 211.
const std::vector<int>& EvaluationViewIds();

class COrderView : public overtonia::CChartView {
public:
    enum class Kind { average, maximum, normalised };
    COrderView(Kind kind, const ViewData* data, QWidget* parent);
    int SetFrames(const overtonia::FrameList* frames) override;
    int ExportTo(report::IReport* report, int unit) override;
    void Draw() override;
    QComboBox* Options() const { return m_options; }

protected:
    void PlaceControls(int width) override;

private:
    const CHarmonicAnalysis* Unit312() const;
    Kind m_kind;
    const ViewData* m_data;
    QLabel* m_optionLabel = nullptr;
    QComboBox* m_options = nullptr;
    std::vector<QWidget*> m_legend;
};

class CFrameView : public overtonia::CChartView {
public:
    CFrameView(bool pwhd, const ViewData* data, QWidget* parent);
    int SetFrames(const overtonia::FrameList* frames) override;
    int ExportTo(report::IReport* report, int unit) override;
    void Draw() override;
    QComboBox* Pages() const { return m_pages; }

protected:
    void PlaceControls(int width) override;

private:
    bool m_pwhd;
    overtonia::FrameList m_frames;
    QLabel *m_optionLabel = nullptr, *m_pageLabel;
    QComboBox *m_options = nullptr, *m_pages;
};

class CSingleHarmCurveView : public overtonia::CChartView {
public:
    CSingleHarmCurveView(QWidget* parent);
    int SetFrames(const overtonia::FrameList* frames) override;
    void Draw() override;

protected:
    void PlaceControls(int width) override;

private:
    overtonia::FrameList m_frames;
    QLabel *m_optionLabel, *m_orderLabel;
    QComboBox *m_options, *m_order;
};

class CTableView : public overtonia::CBaseChart {
public:
    CTableView(const ViewData* data, QWidget* parent);
    void UpdateData(int id, const void* data) override;
    int SetFrames(const overtonia::FrameList* frames) override;
    int ExportTo(report::IReport* report, int unit) override;
    compat::ui::ReportControl* Table() const { return m_table; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const ViewData* m_data;
    compat::ui::ReportControl* m_table;
};

} // namespace iec312
