#pragma once

// The QW750 trend's export dialog "导出趋势" (6008) of the trend's command 701: the cover dialog in the
// group "封面信息", the selection panes of the recording's report kind (Qw75ExportPanes) and 导出(&E). The
// export runs on a worker behind the report progress dialog: it reads every frame once per chosen row of
// the kind's sections, keeps each chosen slot's maximum and minimum with the frame times, and asks the
// dialog (on the user-interface thread, the worker waiting and holding no lock) to draw the row's trend
// into the hidden chart and save its picture. The document takes the kind's title ("常规数据分析报告",
// "IEC谐波分析报告", "周期分析报告", "闪变分析报告") and a page per chosen row. FFT recordings export
// nothing ("请选择需要导出的趋势项！"). A run ends finished, failed (the path, no document) or cancelled (no
// document, no series left in the chart).
//
// User-interface thread, but for the worker, which touches no widget and no chart.

#include "report/cover_info/IReportBase.h"
#include "views/Tabulon/ChartSnapshot.h"
#include "views/Tabulon/TrendExportFrame.h"
#include "views/Tabulon/TrendReportWriter.h"
#include "views/Tabulon_Qw75/Qw75ExportItems.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QGroupBox;

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace tabulon {
class CExportProgress;
class QW75_multi_file_reader;
} // namespace tabulon

namespace tabulon75 {

class Qw75ExportPane;

// The points of one row by slot (or order): (x seconds, value).
using Qw75RowPoints = std::vector<std::vector<std::pair<double, double>>>;
// The picture of each row that has one, by (section, row).
using Qw75RowPictures = std::map<std::pair<int, int>, std::wstring>;

class CTrendExportOptionDlg final : public QDialog {
public:
    explicit CTrendExportOptionDlg(QWidget* parent = nullptr);
    ~CTrendExportOptionDlg() override;

    // The recording and its report kind (1, 2, 3, 5; 4 and others export nothing) for the next run.
    void SetSource(tabulon::QW75_multi_file_reader* reader, int kind);
    int exec() override;
    void Prepare();
    // 导出(&E).
    void OnExport();

    using Outcome = tabulon::TrendExportOutcome;
    Outcome LastOutcome() const { return m_outcome; }
    Qw75ExportItemConfig& Items() { return m_items; }
    const std::vector<Qw75ExportPane*>& Panes() const { return m_panes; }
    tabulon::CExportProgress* Progress() const { return m_progress; }
    chart::IWaveRow* ChartRow() const { return m_row; }
    void SetTemplatePath(std::wstring path) { m_templatePath = std::move(path); }
    // Told on the user-interface thread after each row's picture, while the worker waits.
    void SetCaptureObserver(std::function<void(int section, int row)> observer)
    {
        m_captured = std::move(observer);
    }

private:
    struct Release {
        void operator()(IReportBase* r) const { r->Release(); }
    };

    void CreateTrendChart();
    void CreateCoverPane();
    void CreatePanes();
    void ExportThread();
    bool CollectSection(int section);
    std::vector<int> SlotsOfRow(int section, int r) const;
    bool WriteDocument(const tabulon::ExportTimeSpan& span);
    std::wstring OnCaptureItem(int section, int row, const Qw75RowPoints& points);

    tabulon::QW75_multi_file_reader* m_reader = nullptr;
    int m_kind = 0;
    Qw75ExportLayout m_layout;
    chart::IChartform* m_chart = nullptr;
    chart::IWaveRow* m_row = nullptr;
    std::unique_ptr<IReportBase, Release> m_cover;
    QGroupBox* m_coverBox = nullptr;
    std::vector<Qw75ExportPane*> m_panes;
    tabulon::CExportProgress* m_progress = nullptr;
    Qw75ExportItemConfig m_items;
    ReportCoverInfo m_coverInfo;
    tabulon::ChartSnapshot m_pictures;
    Qw75RowPictures m_rowPictures;
    std::wstring m_templatePath;
    std::atomic<bool> m_cancel{false};
    double m_secondsPerFrame = 0;
    std::wstring m_outputPath;
    std::function<void(int, int)> m_captured;
    std::atomic<Outcome> m_outcome{Outcome::None};
};

} // namespace tabulon75
