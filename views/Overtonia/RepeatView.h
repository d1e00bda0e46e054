#pragma once

// The repeatability comparison view (213): two to ten stored tests of the same conditions ticked in a
// list, each order's average current averaged over them beside the class limit, and how far the largest
// and the smallest test lie from that mean, as a table and as bars against the ±5 % lines.
//
// User-interface thread only; ExportTo runs while the report dialog is modal.

#include "views/kit/harmonic/BaseChart.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"

#include <array>
#include <vector>

class QPushButton;

namespace compat::ui {
class CXTPChartControl;
class ReportControl;
} // namespace compat::ui

namespace overtonia {

class CHarmonicTestFile;
class COwnStatic;
class HarmonicLimitTable;

class CRepeatView : public CBaseChart {
public:
    explicit CRepeatView(QWidget* parent);
    void UpdateData(int id, const void* data) override;
    int ExportTo(report::IReport* report, int unit) override;
    bool CanExport() const override { return m_analysed; }

    // "添加其他测试": the chosen files' headers join the list.
    void AddFiles();
    // "开始分析".
    void Analyse();
    // Ticks the list row (file-list order).
    void Tick(int row, bool on);

    compat::ui::ReportControl* Files() const { return m_files; }
    compat::ui::ReportControl* Results() const { return m_results; }
    compat::ui::CXTPChartControl* Chart() const { return m_chart; }
    double Mean(int n) const { return m_mean[static_cast<size_t>(n)]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillFiles();
    void AddRow(int key, const CHarmonicTestFile& file);
    void Shade();

    compat::ui::ReportControl* m_files;
    compat::ui::ReportControl* m_results;
    compat::ui::CXTPChartControl* m_chart;
    QPushButton* m_add;
    QPushButton* m_start;
    COwnStatic* m_squares[3] = {};
    COwnStatic* m_labels[3] = {};
    const HarmonicLimitTable* m_limits = nullptr;
    TestFileList* m_list = nullptr;
    std::vector<int> m_compared;
    bool m_analysed = false;
    std::array<double, 41> m_mean{}, m_max{}, m_min{}, m_dx{}, m_dn{};
};

} // namespace overtonia
