#pragma once

// The flicker test's report dialogs: the options ("报表选项", CSummaryChannelDlg) with the cover dialog
// inside, the per-unit texts and the units to report; the preview ("报表预览", CSummaryPreView) with one
// read-only document per selected unit behind thumbnails; the generation bar ("生成报表",
// CCreateSummaryPross) and the export ("导出测试报告", CExportDlg).
//
// The export runs on a worker that only posts to the dialog; one export at a time, the preview does not
// regenerate the reports while it runs, and the dialog joins the worker before it goes. A unit whose report
// could not be written is named at the end instead of a success text; the files already written stay.

#include "views/iec61000_3_3/FlickerReport.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class IDevice;
class IReportBase;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabBar;

namespace compat::ui {
class CFramerControl;
}
namespace overtonia {
class CPictureCtrl;
}

namespace glimmer33 {

class CResultViewManager;
class FlickerEvaluation;
class CSummaryChannelDlg;

class CCreateSummaryPross : public QDialog {
public:
    explicit CCreateSummaryPross(QWidget* parent = nullptr);
    QProgressBar* Bar() const { return m_bar; }

protected:
    void closeEvent(QCloseEvent* event) override; // the user cannot close it

private:
    QProgressBar* m_bar;
};

// One unit of an export: its number (0..6), the prepared backup document (empty when its report was not
// generated) and the target file.
struct ExportEntry {
    int unit = 0;
    std::string backup;
    std::string target;
    bool blank = false; // the report view is not exported: a new, empty document
};

class CExportDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExportDlg(QWidget* parent);
    ~CExportDlg() override;

    void ResetProgress();
    // Starts the worker; false while an export runs. viewSteps: the progress steps each unit adds for its
    // views (the flags "DMAX" to "CPF").
    bool StartExport(std::vector<ExportEntry> entries, int viewSteps);
    bool Running() const { return m_running; }
    // The target name of a unit: folder + name + "_Element_%d" (unit + 1) + ".docx".
    static std::string TargetName(const std::string& folder, const std::wstring& name, int unit);

    int Position() const;
    int Maximum() const;
    QString Text() const;
    const std::vector<std::string>& Written() const { return m_written; }
    const std::vector<int>& Failed() const { return m_failed; }

    void reject() override; // Escape and the window's close only once the export has ended

signals:
    void exportEnded();

private:
    void Job(std::vector<ExportEntry> entries);
    void JobEnded(std::vector<std::string> written, std::vector<int> failed);

    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QPushButton* m_open;
    int m_viewSteps = 0;
    bool m_running = false;
    std::thread m_thread;
    std::vector<std::string> m_written;
    std::vector<int> m_failed;
};

class CSummaryPreView : public QDialog {
public:
    explicit CSummaryPreView(CSummaryChannelDlg& owner);
    ~CSummaryPreView() override;

    void SetTestData(const std::array<int, 7>& unitFlags, FlickerEvaluation* evaluation,
                     CResultViewManager* views, IDevice* device, const ViewFlags* flags);
    void SetSelectedUnits(const std::array<int, 7>& selected);
    // Generates and opens the documents of the selected units; false when an export runs (nothing is
    // generated then) or a document control cannot be made.
    bool GeneratePreviews();
    // Regenerates, then exports the selected units' reports into folder (ending in '/').
    bool ExportReports(const std::string& folder, const std::array<std::wstring, 7>& names);
    void CloseDocuments();
    void SelectUnit(int k);
    void UpdateThumbnails();

    int CurrentUnit() const { return m_current; }
    FlickerReport& Report(int unit) { return m_reports[static_cast<size_t>(unit)]; }
    compat::ui::CFramerControl& Framer(int unit) { return *m_framers[static_cast<size_t>(unit)]; }
    overtonia::CPictureCtrl* Thumbnail(int k) const { return m_thumbs[static_cast<size_t>(k)]; }
    CExportDlg* ExportDialog() const { return m_export; }
    CCreateSummaryPross* Progress() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    QRect DocumentRect() const;

    CSummaryChannelDlg& m_owner;
    std::array<std::unique_ptr<compat::ui::CFramerControl>, 7> m_framers;
    std::array<bool, 7> m_open{};
    std::array<FlickerReport, 7> m_reports;
    CExportDlg* m_export = nullptr;
    CCreateSummaryPross* m_progress = nullptr;
    std::array<overtonia::CPictureCtrl*, 7> m_thumbs{};
    QPushButton* m_exportButton;
    QPushButton* m_cancelButton;
    CResultViewManager* m_views = nullptr;
    IDevice* m_device = nullptr;
    const ViewFlags* m_flags = nullptr;
    FlickerEvaluation* m_evaluation = nullptr;
    int m_current = 0;
    std::array<int, 7> m_selected{};
};

class CSummaryChannelDlg : public QDialog {
public:
    explicit CSummaryChannelDlg(QWidget* parent = nullptr);
    ~CSummaryChannelDlg() override;

    void SetTestData(const std::array<int, 7>& unitFlags, FlickerEvaluation* evaluation,
                     CResultViewManager* views, IDevice* device);
    std::wstring GetEutName(int unit) const;
    std::wstring GetReportName(int unit) const;
    std::wstring GetReportDescription(int unit) const;
    ReportCoverInfo GetCoverInfo();
    bool CheckSelectedUnits();

    void Preview();
    void Export();

    CSummaryPreView& PreviewDialog() { return *m_preview; }
    QTabBar* Tabs() const { return m_tabs; }
    QCheckBox* UnitBox(int unit) const { return m_unitBoxes[static_cast<size_t>(unit)]; }
    QLineEdit* Edit(int k) const { return m_edits[static_cast<size_t>(k)]; }
    const ViewFlags& Flags() const { return m_flags; }
    IReportBase* Cover() const { return m_cover; }

private:
    int TabUnit(int tab) const;
    void LoadTexts();

    int m_current = 0;
    std::array<int, 7> m_unitFlags{};
    std::array<std::wstring, 7> m_eutNames, m_reportNames, m_descriptions;
    std::array<QCheckBox*, 7> m_unitBoxes{};
    std::array<QLineEdit*, 3> m_edits{};
    ViewFlags m_flags{1, 1, 1, 1, 1, 1};
    std::array<QCheckBox*, 6> m_flagBoxes{};
    ReportCoverInfo m_coverInfo;
    IReportBase* m_cover = nullptr;
    QTabBar* m_tabs;
    std::unique_ptr<CSummaryPreView> m_preview;
    bool m_loading = false;
};

} // namespace glimmer33
