#pragma once

// The 3-12 test's result views on the 3-2 framework: the average (202) and maximum (200) of In/I1, THD and
// PWHD against their limits or the Rsce each needs, the maxima over their limits (201), one order over the
// frames (205), PWHD (208) and THD (209) per frame, and the results table (211). The chart views are the
// 3-2 test's CChartView (unit list, chart, picture export); what they draw comes from the 3-12 evaluators
// in the view's data, which the factory hands them.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/Overtonia/RealTimeView.h"
#include "views/Overtonia/ResultViews.h"
#include "views/iec61000_3_12/core/HarmonicAnalysis.h"
#include "views/iec61000_3_12/core/TestFile.h"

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

// The live view (212) in the 3-12 form: per order current and voltage rms, In/I1, Un/U1 and the phase
// angle; the summary beside the rated supply and the limit table; bars of any of the four quantities.
class CRealTimeView : public overtonia::CRealTimeView {
public:
    explicit CRealTimeView(QWidget* parent);

protected:
    void TakeSettings(const void* data) override;
    bool TestTimes(int& seconds, int& reachedMs) const override;
    void FillTables(const overtonia::HarmonicFrame& frame, uint32_t u, int channel) override;
    double BarValue(const overtonia::HarmonicFrame& frame, uint32_t u, uint32_t n) const override;
    void SetValueMaximum() override;

private:
    const TestSettings* m_settings312 = nullptr;
};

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

// The comparison of saved tests (213): the test-file table with a check box per file, "添加其他测试" and
// "开始分析", the deviation table of orders 1..40 and the deviation chart.
class CRepeatView : public overtonia::CBaseChart {
public:
    explicit CRepeatView(QWidget* parent);
    void UpdateData(int id, const void* data) override;
    int ExportTo(report::IReport* report, int unit) override;
    bool CanExport() const override { return m_analysed; }
    // Ticks the file rows (by list index) as a user does; Analyse is "开始分析".
    void Tick(int index, bool on);
    void Analyse();
    void AddOther();
    compat::ui::ReportControl* Files() const { return m_files; }
    compat::ui::ReportControl* Deviations() const { return m_deviations; }
    compat::ui::CXTPChartControl* Chart() const { return m_chart; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillFiles();
    TestFileIndex* m_index = nullptr;
    bool m_analysed = false;
    std::vector<int> m_analysedFiles;
    compat::ui::ReportControl* m_files;
    compat::ui::ReportControl* m_deviations;
    compat::ui::CXTPChartControl* m_chart;
    QWidget *m_add, *m_start;
};

} // namespace iec312
