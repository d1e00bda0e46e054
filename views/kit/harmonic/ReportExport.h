#pragma once

// The harmonic test views' report: the report dialog (CExportOption, "报表选项") with its view and unit
// boxes and the cover dialog, the units' summary documents made behind the wait dialog in the summary
// cache, their preview (CSummayPreview, "预览") and the export behind the progress dialog. The 3-2 and 3-12
// views share it; each gives its own summary documents through a factory.
//
// The summaries are made again before a preview or an export whenever the cover information (its test
// time aside), the analysis or the settings changed since they were last made: a report after a new test
// must not carry the summary of the one before.

#include "report/cover_info/ReportCoverInfo.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IReportBase;
class QCheckBox;

namespace compat::ui {
class CFramerControl;
}

namespace overtonia {

class CBaseChart;
class CChartViewManager;
class CPictureCtrl;

// One enabled unit's summary document and its copy, which the export opens as the unit document's template.
class ISummaryDocument {
public:
    virtual ~ISummaryDocument() = default;
    // Writes both files anew for the cover (on the summary job's thread); without its template the unit is
    // not ready and nothing is written.
    virtual void Generate(const ReportCoverInfo& cover) = 0;
    virtual bool Ready() const = 0;
    virtual std::string DocumentPath() const = 0;
    virtual std::string CopyPath() const = 0;
};

// <data root>/app_data/IEC61000/summary_cache/, made when missing.
std::string SummaryCacheFolder();

class CExportOption : public QDialog {
public:
    // The summary document of an enabled-unit index, named in the cache folder with the dialog's stamp.
    using SummaryFactory = std::function<std::unique_ptr<ISummaryDocument>(
        int unit, const std::string& folder, const std::string& stamp)>;
    // The view ids of the seven view boxes 6179 .. 6185, in box order.
    static constexpr int kViewIds[7] = {211, 202, 205, 208, 209, 200, 201};

    CExportOption(QWidget* parent, SummaryFactory factory);
    ~CExportOption() override;

    // unitFlags: the test's enabled units (1); evaluated: how many units the analysis judged; analysis:
    // what the summaries are made from (the analysis and its settings), whose change makes them again.
    void SetSources(const std::array<int32_t, 7>& unitFlags, CChartViewManager* manager, size_t evaluated,
                    std::string analysis);
    void SelectView(int id, bool on);
    int CountCheckedUnits();
    // Makes the summaries when needed; false without cover dialog or when the analysis judged another
    // number of units than the settings enable.
    bool PrepareSummaries();
    bool CoverInfoChanged();
    // The comparison export: the comparison view alone into one document.
    void ExportDirect();

    int exec() override;
    void Preview();
    void Export();
    // "导出" of the report and of the preview: the file question, then the progress dialog. No regeneration.
    void ExportTicked();

    // For the preview and the tests.
    const std::array<int32_t, 7>& UnitFlags() const { return m_unitFlags; }
    ISummaryDocument* Summary(int unit) const;
    const std::map<int, CBaseChart*>& ExportMap() const { return m_exportMap; }
    int Generations() const { return m_generations; }
    QCheckBox* ViewBox(int index) const { return m_viewBoxes[static_cast<size_t>(index)]; }
    QCheckBox* UnitBox(int index) const { return m_unitBoxes[static_cast<size_t>(index)]; }
    QCheckBox* AllViews() const { return m_allViews; }
    QCheckBox* AllUnits() const { return m_allUnits; }
    IReportBase* Cover() const { return m_cover; }

private:
    void RunExport(const std::wstring& basePath, bool comparison);
    int EnabledCount() const;

    SummaryFactory m_factory;
    std::string m_stamp;
    std::array<int32_t, 7> m_unitFlags{};
    CChartViewManager* m_manager = nullptr;
    size_t m_evaluated = 0;
    std::string m_analysis;
    std::string m_summarised; // the analysis the summaries were made from
    IReportBase* m_cover = nullptr;
    ReportCoverInfo m_coverInfo;
    std::array<int, 7> m_unitTicks{};
    bool m_firstUse = true;
    int m_generations = 0;
    std::vector<std::unique_ptr<ISummaryDocument>> m_summaries;
    std::map<int, CBaseChart*> m_exportMap;
    std::array<QCheckBox*, 7> m_viewBoxes{};
    std::array<QCheckBox*, 7> m_unitBoxes{};
    QCheckBox* m_allViews = nullptr;
    QCheckBox* m_allUnits = nullptr;
};

// "预览": one picture button per enabled unit at the left, the chosen unit's summary shown read-only.
class CSummayPreview : public QDialog {
public:
    explicit CSummayPreview(CExportOption& report);
    ~CSummayPreview() override;

    int exec() override;
    void Choose(int k);
    int ShownIndex() const { return m_shown; }
    int Opens() const { return m_opens; }
    compat::ui::CFramerControl& Framer() { return *m_framer; }
    CPictureCtrl* Picture(int k) const { return m_pictures[static_cast<size_t>(k)]; }
    // What the control said when the last document could not be shown, else empty.
    QString FailureText() const { return m_failure; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClosePreview();
    QRect FramerRect() const;

    CExportOption& m_report;
    std::unique_ptr<compat::ui::CFramerControl> m_framer;
    std::array<CPictureCtrl*, 7> m_pictures{};
    bool m_open = false;
    int m_shown = -1;
    int m_opens = 0;
    QString m_failure;
};

} // namespace overtonia
