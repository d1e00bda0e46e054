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

#include "views/kit/report/TrendExportFrame.h"
#include "views/kit/report/TrendFrameWalk.h"
#include "views/kit/report/TrendReportWriter.h"
#include "views/Tabulon_Qw75/Qw75ExportItems.h"

#include <functional>
#include <map>
#include <vector>

namespace tabulon {
class QW75_multi_file_reader;
}

namespace tabulon75 {

class Qw75ExportPane;

// The points of one row by slot (or order): (x seconds, value).
using Qw75RowPoints = tabulon::TrendRowPoints;
// The picture of each row that has one, by (section, row).
using Qw75RowPictures = std::map<std::pair<int, int>, std::wstring>;

class CTrendExportOptionDlg final : public tabulon::CTrendExportDlgBase {
public:
    explicit CTrendExportOptionDlg(QWidget* parent = nullptr);

    // The recording and its report kind (1, 2, 3, 5; 4 and others export nothing) for the next run.
    void SetSource(tabulon::QW75_multi_file_reader* reader, int kind);
    void OnExport() override;

    Qw75ExportItemConfig& Items() { return m_items; }
    const std::vector<Qw75ExportPane*>& Panes() const { return m_panes; }
    chart::IWaveRow* ChartRow() const { return m_row; }
    void SetTemplatePath(std::wstring path) { m_templatePath = std::move(path); }

private:
    void CreatePanes() override;
    void ExportThread();
    bool CollectSection(int section);
    std::vector<int> SlotsOfRow(int section, int r) const;
    bool WriteDocument(const tabulon::ExportTimeSpan& span);
    std::wstring OnCaptureItem(int section, int row, const Qw75RowPoints& points);

    tabulon::QW75_multi_file_reader* m_reader = nullptr;
    int m_kind = 0;
    Qw75ExportLayout m_layout;
    std::vector<Qw75ExportPane*> m_panes;
    Qw75ExportItemConfig m_items;
    Qw75RowPictures m_rowPictures;
    std::wstring m_templatePath;
};

} // namespace tabulon75
