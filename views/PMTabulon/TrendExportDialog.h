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

#include "views/PMTabulon/TrendReport.h"
#include "views/PMTabulon/WndColorDlg.h"
#include "views/kit/report/TrendExportFrame.h"
#include "views/kit/report/TrendFrameWalk.h"

#include <functional>
#include <vector>

namespace pmtabulon {

class CHarmCfgDlg;
class CNoOrderCfgDlg;
class CPMCsvFileParaser;

// The points of one entry, by slot (element slot or order slot), in frame order: (x seconds, value).
using EntryPoints = tabulon::TrendRowPoints;

class CTrendExportOptionDlg final : public tabulon::CTrendExportDlgBase {
public:
    explicit CTrendExportOptionDlg(QWidget* parent = nullptr);

    // The recording and the trend screens' colours for the next run of the dialog.
    void SetSource(CPMCsvFileParaser* parser, const TrendViewColours& colours);
    void OnExport() override;

    const std::wstring& OutputPath() const { return m_outputPath; }
    TrendReportData& Data() { return m_data; }
    CNoOrderCfgDlg* ItemPane() const { return m_items; }
    CHarmCfgDlg* HarmonicPane() const { return m_harmonics; }
    chart::IWaveRow* ChartRow() const { return m_row; }
    // The template the document is written on (the shipped one unless set).
    void SetTemplatePath(std::wstring path) { m_templatePath = std::move(path); }

private:
    void CreateTrendChart() override;
    void CreatePanes() override;
    int CountSelectedItems() const;
    void ExportThread();
    bool CollectItems(int kind);
    // User-interface thread: the entry's series drawn, named and saved as a picture, then removed.
    std::wstring OnItemDone(int kind, int entry, const EntryPoints& points);

    CPMCsvFileParaser* m_parser = nullptr;
    TrendViewColours m_colours;
    CNoOrderCfgDlg* m_items = nullptr;
    CHarmCfgDlg* m_harmonics = nullptr;
    TrendReportData m_data;
    TrendReportPictures m_entryPictures;
    std::wstring m_templatePath;
};

} // namespace pmtabulon
