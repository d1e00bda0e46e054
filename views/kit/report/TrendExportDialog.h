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

#include "views/kit/report/ExportItemConfig.h"
#include "views/kit/report/ExportPanes.h"
#include "views/kit/report/TrendExportFrame.h"
#include "views/kit/report/TrendFrameWalk.h"
#include "views/kit/report/TrendReportWriter.h"

#include <functional>
#include <vector>

namespace tabulon {

class QW_multi_file_reader;

// The points of one row, by slot (or order) then in frame order: (x, y).
using RowPoints = TrendRowPoints;

class CTrendExportOptionDlg final : public CTrendExportDlgBase {
public:
    explicit CTrendExportOptionDlg(QWidget* parent = nullptr);

    // The recording the next run of the dialog reports on (the panes follow a new recording).
    void SetDataSource(QW_multi_file_reader* reader);
    void OnExport() override;

    const std::wstring& OutputPath() const { return m_outputPath; }
    ExportItemConfig& Items() { return m_items; }
    CNoOrderCfgDlg* GeneralPane() const { return m_general; }
    CHarmCfgDlg* HarmonicPane() const { return m_harmonic; }
    IReportBase* Cover() const { return m_cover.get(); }
    // The points of the last row drawn into the chart, and the writer's task (its template).
    const RowPoints& LastPoints() const { return m_lastPoints; }
    WordReportTask& ReportTask() { return m_task; }

private:
    void CreatePanes() override;
    int DataKind() const;
    void Worker();
    bool RunRows(int rowKind);
    // User-interface thread: the row's trend drawn, named and photographed; the picture's path.
    std::wstring CaptureRow(int rowKind, int number, const RowPoints& points);

    QW_multi_file_reader* m_reader = nullptr;
    const QwInfo* m_panesInfo = nullptr;
    CNoOrderCfgDlg* m_general = nullptr;
    CHarmCfgDlg* m_harmonic = nullptr;
    ExportItemConfig m_items;
    RowPictures m_rowPictures;
    WordReportTask m_task;
    RowPoints m_lastPoints;
};

} // namespace tabulon
