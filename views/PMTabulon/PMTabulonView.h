#pragma once

// The power-meter numeric report view: the user picks one to ten CSV segments of a recording, the
// analysis fills the frame table with the shown items of the item configuration, and the table shows every
// frame, or only the abnormal or only the normal ones, out-of-range cells in red. No instrument is needed.
// Left pane the frame table (a model that fetches each visible cell from the rows), right pane the item
// configuration; the panes share the width 70 to 30.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/PMTabulon/core/PmFrameTable.h"
#include "views/kit/report/FrameTable.h"
#include "views/kit/report/TrendDisplay.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QSplitter;
class QTableView;

namespace pmtabulon {

class CConfigList;
class CTrendCfgList;
class CTrendExportOptionDlg;
class TrendModel;

class PMTabulonView final : public IAnalysis, public IToolbar, public IPMView {
public:
    PMTabulonView();
    ~PMTabulonView();

    bool QueryInterface(int id, void** out) override;
    void Release() override { delete this; }
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override { return m_window; }
    void Activate(int on) override;
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int, int) override { return 0; }
    void SetSource(void*) override {}
    void Start() override {}

    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}

    // A report of stored files takes no live readings.
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>&) override {}
    void OnADData(const Utility::SmartPtr<qw40::ADData>&) override {}

    // Asks for the files and loads them; false when none were picked or the load was refused.
    bool LoadFiles();
    // Runs the analysis behind the progress dialog; true when it went through every frame.
    bool Analyse();
    void ShowFrames(int mode);
    bool Analysed() const { return m_analysed; }
    const tabulon::FrameTableData& ShownTable() const { return m_model->Data(); }
    CConfigList* ConfigList() const { return m_configList; }
    // Asks for the workbook's path and writes the analysed table into it behind the progress dialog.
    void ExportTable();
    // 201 (0) and 202 (1): the frame table and item list, or the trend screens and trend list.
    void SetViewMode(int mode);
    int ViewMode() const { return m_viewMode; }
    TrendModel* Trend() const { return m_trend.get(); }
    CTrendCfgList* TrendList() const { return m_trendList; }
    QWidget* TrendArea() const { return m_trendArea; }
    // 701: the trend report's export dialog over the loaded recording (made at its first opening).
    void ExportTrendReport();
    CTrendExportOptionDlg* TrendExportDialog() const;

private:
    void ResetTable();
    void LayoutTrendPanes();
    void HandleTrendCommand(int id, IToolbarCallback* bars);
    void UpdateTrendCommand(shell::CommandUpdate* update, IToolbarCallback* bars);

    QPointer<QWidget> m_window;
    QSplitter* m_splitter = nullptr;
    QTableView* m_tableView = nullptr;
    CConfigList* m_configList = nullptr;
    QWidget* m_trendArea = nullptr;
    tabulon::TrendPanes m_trendPanes{};
    CTrendCfgList* m_trendList = nullptr;
    QPointer<QDialog> m_trendExport; // the CTrendExportOptionDlg, a child of the window
    std::unique_ptr<TrendModel> m_trend;
    int m_viewMode = 0;
    bool m_trendStartPending = true;
    PMDisplayConfig m_config;
    CPMCsvFileParaser m_parser;
    PmFrameTable m_table;
    // The rows of the last finished analysis through the filter, the abnormal cells red while
    // highlighting is on, odd rows shaded; a report without a waveform pane marks no frame shown.
    std::unique_ptr<tabulon::FrameTableModel> m_model =
        std::make_unique<tabulon::FrameTableModel>(nullptr, tabulon::FrameTableLook{true, false});
    bool m_filesAsked = false;
    bool m_loaded = false;
    bool m_analysed = false;
    bool m_analysedOnce = false; // an analysis of the loaded files went through
    bool m_highlight = true;
};

} // namespace pmtabulon
