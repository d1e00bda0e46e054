#pragma once

// What the trend export dialogs of the report views share: their frame (title, cover group, 导出(&E) and
// 取消(&C)), the hidden chart the rows' trends are drawn into and photographed, the cover pane, the checks
// before an export asks for its path, and the run of the worker behind the report progress dialog with the
// report of how it ended. The dialogs differ in what they read and how they name and colour a series;
// those stay theirs.
//
// User-interface thread, but for FinishTrendExport, which the worker calls.

#include "chart/ChartTypes.h"
#include "report/cover_info/IReportBase.h"
#include "views/kit/report/ChartSnapshot.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QGroupBox;
class QWidget;

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace tabulon {

class CExportProgress;
class ChartSnapshot;

enum class TrendExportOutcome { None, Written, Failed, Cancelled };

// The colour of a series by slot number (element, group or order slot), wrapping after sixteen.
chart::COLORREF TrendSeriesColour(int n);
// A value with four decimals and its unit, as the report's tables print the values the device gives no
// text for.
std::wstring FixedFourText(double value, const wchar_t* unit);
// A box "导出提示" with the text.
void TellTrendExport(const wchar_t* text);

// Where the frame puts its parts: the dialog's height, the cover group's height, the buttons' top and the
// place of the cover dialog's window.
struct TrendExportFrameLayout {
    int height;
    int coverHeight;
    int buttonsTop;
    QPoint coverAt{20, 20};
};
// Titles and sizes the dialog "导出趋势", makes its cover group and its two buttons (导出(&E) runs onExport,
// 取消(&C) rejects); the cover group.
QGroupBox* BuildTrendExportFrame(QDialog* dialog, const QString& objectName,
                                 const TrendExportFrameLayout& layout, std::function<void()> onExport);

// The chart the export paints into pictures only: one row with a legend, its window hidden. The styles
// are told the chart before its row is made and the row before it shows its legend. Null row without a
// chart.
chart::IWaveRow* CreateHiddenTrendChart(QWidget* parent, chart::IChartform*& chart,
                                        const std::function<void(chart::IChartform*)>& styleChart = {},
                                        const std::function<void(chart::IWaveRow*)>& styleRow = {});

// Shows the cover dialog's window at the place, once.
void ShowTrendExportCover(IReportBase* cover, QWidget* parent, QPoint at);

// The checks before an export, each refusing with its box: the document engine, a dialog ready to export,
// a recording with frames (frameCount rewinds it and counts) and a row chosen (selected); then the path
// asked for. Empty when refused or not given.
std::wstring AskTrendExportPath(bool ready, const std::function<uint32_t()>& frameCount,
                                const std::function<int()>& selected);

// One series of a row's picture: its colour, its legend name and its points (x seconds, value).
struct TrendSeries {
    chart::COLORREF colour;
    std::wstring name;
    const std::vector<std::pair<double, double>>* points;
};
// Draws the series into the row, photographs the chart and empties the row again; the picture's path.
std::wstring CaptureTrendSeries(chart::IChartform* chart, chart::IWaveRow* row, ChartSnapshot& pictures,
                                const std::vector<TrendSeries>& series);

// Opens the progress dialog, runs work on a worker when it opens (cancel asks it to stop, the open button
// opens path) and, when the dialog has closed after the worker's last report, joins the worker while
// answering any box it still asks. True when the user ended the dialog with 完成(&D) or 打开报表(&O).
bool RunTrendExportWorker(CExportProgress* progress, std::function<void()> work, std::function<void()> cancel,
                          const std::wstring& path);
// The folder of path when it does not exist (the document could not be saved there), else empty.
std::wstring MissingTargetFolder(const std::wstring& path);
// Why no document can be saved in path's folder, for the user ("报表无法保存, <why>: <folder>"): it does not
// exist, or it takes no new file (no write permission, a read-only file system); empty when it can.
std::wstring TargetFolderRefusal(const std::wstring& path);
// On the worker: the end of a run reported to the progress dialog. A run stopped before the document
// (collected false) or cancelled closes it; a document not written names the path; else finished.
TrendExportOutcome FinishTrendExport(CExportProgress* progress, bool collected, bool written, bool cancelled,
                                     const std::wstring& path);

// What every trend export dialog holds and does alike: its frame, the cover, the hidden chart and its
// pictures, the progress dialog, the run's state and how it ended. The dialog itself sets it up (Prepare,
// on every opening) and exports (OnExport, 导出(&E)).
class CTrendExportDlgBase : public QDialog {
public:
    using Outcome = TrendExportOutcome;

    ~CTrendExportDlgBase() override;

    int exec() override;
    // Sets up the chart, the cover and the panes (done when the dialog is shown).
    void Prepare();
    // 导出(&E).
    virtual void OnExport() = 0;

    Outcome LastOutcome() const { return m_outcome; }
    // The picture folder of the last export (removed when it ended).
    const std::string& LastPictureFolder() const { return m_lastPictureFolder; }
    // Runs an export to m_outputPath behind the progress dialog (RunTrendExportWorker): work on the worker,
    // cancel asked by the dialog. The dialog stays open after the export, for another one; 取消(&C) closes
    // it. A target whose folder does not exist or takes no new file is refused without running work: the
    // dialog fails with the reason and the folder's name (TargetFolderRefusal) and the outcome is Failed.
    bool RunExport(std::function<void()> work, std::function<void()> cancel);
    CExportProgress* Progress() const { return m_progress; }
    // Told on the user-interface thread after each row's picture, while the worker waits (a test cancels
    // the run there).
    void SetCaptureObserver(std::function<void(int kind, int row)> observer)
    {
        m_captured = std::move(observer);
    }

protected:
    CTrendExportDlgBase(QWidget* parent, const QString& objectName, const TrendExportFrameLayout& layout);

    // Prepare's steps: the hidden chart (made once unless a dialog makes its own) and the dialog's panes.
    virtual void CreateTrendChart();
    virtual void CreatePanes() = 0;
    // Before a run to path: a fresh outcome and cancel, the frame interval, the chart's time axis from 0 to
    // span seconds, the pictures begun in a new folder and the cover's texts taken.
    void BeginExport(const std::wstring& path, double secondsPerFrame, double span);

    // On the worker: the progress dialog starts again over total steps, or takes one step.
    void PostProgressReset(int total) const;
    void PostProgressStep() const;
    // On the worker: capture runs on the user-interface thread while the worker waits (holding no lock);
    // the row's picture it returns.
    std::wstring CaptureOnUiThread(const std::function<std::wstring()>& capture);

    struct Release {
        void operator()(IReportBase* r) const { r->Release(); }
    };

    chart::IChartform* m_chart = nullptr;
    chart::IWaveRow* m_row = nullptr;
    std::unique_ptr<IReportBase, Release> m_cover;
    QGroupBox* m_coverBox = nullptr;
    CExportProgress* m_progress = nullptr;
    ReportCoverInfo m_coverInfo;
    ChartSnapshot m_pictures;
    std::atomic<bool> m_cancel{false};
    double m_secondsPerFrame = 0;
    std::wstring m_outputPath;
    std::function<void(int, int)> m_captured;
    std::atomic<Outcome> m_outcome{Outcome::None};
    QPoint m_coverAt;
    std::string m_lastPictureFolder;
};

} // namespace tabulon
