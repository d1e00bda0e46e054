#pragma once

// The dialog "导出趋势" (4023) of the trend display's command 701: the cover dialog embedded in the group
// "封面信息", the general and harmonic selection panes, and the export. 导出(&E) walks every frame of the
// recording once per chosen row on a worker behind the report progress dialog, keeps each chosen slot's
// maximum and minimum with the frame times, hands the row's points to the user-interface thread, which
// draws them into the hidden chart and takes the row's picture (the worker waits for it), and writes the
// document. The dialog stays open after an export; 取消(&C) closes it. The choices live as long as the
// dialog.
//
// User-interface thread, but for the worker, which touches no widget and no chart.

#include "report/cover_info/IReportBase.h"
#include "views/Tabulon/ChartSnapshot.h"
#include "views/Tabulon/ExportItemConfig.h"
#include "views/Tabulon/ExportPanes.h"
#include "views/Tabulon/TrendExportFrame.h"
#include "views/Tabulon/TrendReportWriter.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace tabulon {

class CExportProgress;
class QW_multi_file_reader;

// The points of one row, by slot (or order) then in frame order: (x, y).
using RowPoints = std::vector<std::vector<std::pair<double, double>>>;

class CTrendExportOptionDlg final : public QDialog {
public:
    explicit CTrendExportOptionDlg(QWidget* parent = nullptr);
    ~CTrendExportOptionDlg() override;

    // The recording the next run of the dialog reports on (the panes follow a new recording).
    void SetDataSource(QW_multi_file_reader* reader);
    int exec() override;

    // 导出(&E).
    void OnExport();

    using Outcome = TrendExportOutcome;
    Outcome LastOutcome() const { return m_outcome; }
    const std::wstring& OutputPath() const { return m_outputPath; }
    ExportItemConfig& Items() { return m_items; }
    CNoOrderCfgDlg* GeneralPane() const { return m_general; }
    CHarmCfgDlg* HarmonicPane() const { return m_harmonic; }
    IReportBase* Cover() const { return m_cover.get(); }
    CExportProgress* Progress() const { return m_progress; }
    // The picture folder of the last export (removed when it ended).
    const std::string& LastPictureFolder() const { return m_lastPictureFolder; }
    // The points of the last row drawn into the chart, and the writer's task (its template).
    const RowPoints& LastPoints() const { return m_lastPoints; }
    WordReportTask& ReportTask() { return m_task; }
    // Told on the user-interface thread after each row's picture, while the worker waits (a test cancels
    // the run there).
    void SetCaptureObserver(std::function<void(int rowKind, int row)> observer)
    {
        m_captured = std::move(observer);
    }
    // Set up the chart, the cover and the panes (done when the dialog is first shown).
    void Prepare();

private:
    struct Release {
        void operator()(IReportBase* r) const { r->Release(); }
    };

    void CreateExportChart();
    void CreateCoverPane();
    void CreatePanes();
    int DataKind() const;
    void Worker();
    bool RunRows(int rowKind);
    // User-interface thread: the row's trend drawn, named and photographed; the picture's path.
    std::wstring CaptureRow(int rowKind, int number, const RowPoints& points);

    QW_multi_file_reader* m_reader = nullptr;
    const QwInfo* m_panesInfo = nullptr;
    chart::IChartform* m_chart = nullptr;
    chart::IWaveRow* m_row = nullptr;
    std::unique_ptr<IReportBase, Release> m_cover;
    QGroupBox* m_coverBox = nullptr;
    CNoOrderCfgDlg* m_general = nullptr;
    CHarmCfgDlg* m_harmonic = nullptr;
    CExportProgress* m_progress = nullptr;
    ExportItemConfig m_items;
    ReportCoverInfo m_coverInfo;
    ChartSnapshot m_pictures;
    RowPictures m_rowPictures;
    WordReportTask m_task;
    std::atomic<bool> m_cancel{false};
    double m_secondsPerFrame = 0;
    std::wstring m_outputPath;
    std::string m_lastPictureFolder;
    RowPoints m_lastPoints;
    std::function<void(int, int)> m_captured;
    std::atomic<Outcome> m_outcome{Outcome::None};
};

} // namespace tabulon
