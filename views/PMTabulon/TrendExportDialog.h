#pragma once

// The power-meter trend's export dialog "导出趋势" (5005) of the trend's command 701: the cover dialog in
// the group "封面信息", the item and harmonic selection panes, and 导出(&E). The export runs on a worker
// behind the progress dialog: it reads every frame once per chosen entry, keeps each chosen slot's maximum
// and minimum with the frame times, and asks the dialog (on the user-interface thread, the worker waiting
// and holding no lock) to draw the entry's trend into the hidden chart, save its picture and clear the
// chart again. The worker alone uses the document engine; its boxes reach the user through the message
// layer, which asks on the user-interface thread. A run ends finished (完成, 打开报表(&O)), failed (the
// path, no document) or cancelled (no document, no series left in the chart).
//
// User-interface thread, but for the worker, which touches no widget and no chart.

#include "report/cover_info/IReportBase.h"
#include "views/PMTabulon/TrendReport.h"
#include "views/PMTabulon/WndColorDlg.h"
#include "views/Tabulon/ChartSnapshot.h"
#include "views/Tabulon/TrendExportFrame.h"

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
}

namespace pmtabulon {

class CHarmCfgDlg;
class CNoOrderCfgDlg;
class CPMCsvFileParaser;

// The points of one entry, by slot (element slot or order slot), in frame order: (x seconds, value).
using EntryPoints = std::vector<std::vector<std::pair<double, double>>>;

class CTrendExportOptionDlg final : public QDialog {
public:
    explicit CTrendExportOptionDlg(QWidget* parent = nullptr);
    ~CTrendExportOptionDlg() override;

    // The recording and the trend screens' colours for the next run of the dialog.
    void SetSource(CPMCsvFileParaser* parser, const TrendViewColours& colours);
    int exec() override;
    // Sets up the chart, the cover and the panes (done when the dialog is shown).
    void Prepare();
    // 导出(&E).
    void OnExport();

    using Outcome = tabulon::TrendExportOutcome;
    Outcome LastOutcome() const { return m_outcome; }
    const std::wstring& OutputPath() const { return m_outputPath; }
    TrendReportData& Data() { return m_data; }
    CNoOrderCfgDlg* ItemPane() const { return m_items; }
    CHarmCfgDlg* HarmonicPane() const { return m_harmonics; }
    tabulon::CExportProgress* Progress() const { return m_progress; }
    chart::IWaveRow* ChartRow() const { return m_row; }
    const std::string& LastPictureFolder() const { return m_lastPictureFolder; }
    // The template the document is written on (the shipped one unless set).
    void SetTemplatePath(std::wstring path) { m_templatePath = std::move(path); }
    // Told on the user-interface thread after each entry's picture, while the worker waits (a test cancels
    // the run there).
    void SetCaptureObserver(std::function<void(int kind, int entry)> observer)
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
    int CountSelectedItems() const;
    void ExportThread();
    bool CollectItems(int kind);
    // User-interface thread: the entry's series drawn, named and saved as a picture, then removed.
    std::wstring OnItemDone(int kind, int entry, const EntryPoints& points);

    CPMCsvFileParaser* m_parser = nullptr;
    TrendViewColours m_colours;
    chart::IChartform* m_chart = nullptr;
    chart::IWaveRow* m_row = nullptr;
    std::unique_ptr<IReportBase, Release> m_cover;
    QGroupBox* m_coverBox = nullptr;
    CNoOrderCfgDlg* m_items = nullptr;
    CHarmCfgDlg* m_harmonics = nullptr;
    tabulon::CExportProgress* m_progress = nullptr;
    TrendReportData m_data;
    ReportCoverInfo m_coverInfo;
    tabulon::ChartSnapshot m_pictures;
    TrendReportPictures m_entryPictures;
    std::wstring m_templatePath;
    std::atomic<bool> m_cancel{false};
    double m_secondsPerFrame = 0;
    std::wstring m_outputPath;
    std::string m_lastPictureFolder;
    std::function<void(int, int)> m_captured;
    std::atomic<Outcome> m_outcome{Outcome::None};
};

} // namespace pmtabulon
