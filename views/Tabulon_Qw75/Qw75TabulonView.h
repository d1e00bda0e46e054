#pragma once

// The QW750 numeric report view: the numeric report view's frame table, item lists, dialogs and workbook
// export over a QW750 recording. It loads the QW750 import tool (Harvester_75.so) and takes the reader of
// each successful import (a reference of its own), keeps its item configuration in its own file
// (Config/Current/75_display.xml), decides the report kind from the recording's storage mode (1 normal,
// 2 IEC harmonic, 3 cycle, 4 FFT, 5 flicker; any other mode is refused) and lays out its panes: the
// display view (frame table) over the waveform pane on the left, the file information over the item lists
// and the waveform item lists on the right. The table's rows come from the kind's data filter.
//
// Commands: 101 import, 201/202 table or trend (the trend screens with the trend item list), 301 table
// analysis, 302 trend analysis, 401 to 403 the filters, 501 the workbook export, 601 to 609 the trend's
// display, 32778/32779 the FFT chart's bars or curves. The waveform pane draws the frames picked in the table
// (frame 0 after an analysis) by the recording's kind: waveforms, IEC power spectra, the FFT spectrum of one
// frame, or the flicker IFS (and the CPF of a single frame that carries one); the chart list of that kind
// stands beside it.
//
// Every operation runs on the user-interface thread; the table and trend analyses run on a worker behind
// the modal progress dialog.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/kit/report/ReportCommands.h"
#include "views/kit/report/TrendDisplay.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/kit/report/core/SpreadsheetExport.h"

#include <QPointer>

#include <memory>
#include <string>

class IDevice;
class QDialog;
class IQwInfo;
class ITools;
class QLabel;
class QSplitter;
class QWidget;
class dll_loader;

namespace data {
class CDataFilterBase;
}

namespace tabulon {
class FrameTable;
class ItemConfiguration;
class ItemList;
} // namespace tabulon

namespace tabulon75 {

class CFlickerCPFConfigList;
class CFlickerCPFView;
class CFlickerIFSConfigList;
class CFlickerIFSView;
class CHarmControl;
class CIECPowerWaveCfgList;
class CIECPowerWaveDisplay;
class CQw75Driftline;
class CQw75TrendCfgList;
class CTrendExportOptionDlg;
class CWaveConfigList;
class CWaveformDisplay;
class Qw75FrameSource;
struct Qw75ChartTables;
class FileInfoPane;
class Qw75Configuration;

class Qw75TabulonView final : public IAnalysis, public IQw750Display, public IToolbar {
public:
    Qw75TabulonView();
    ~Qw75TabulonView();
    Qw75TabulonView(const Qw75TabulonView&) = delete;
    Qw75TabulonView& operator=(const Qw75TabulonView&) = delete;

    // IBase / IView / IAnalysis
    bool QueryInterface(int id, void** out) override;
    void Release() override;
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override { return m_window; }
    void Activate(int on) override;
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int, int) override { return 0; }
    void SetSource(void* source) override;
    void Start() override;

    // IQw750Display
    int Attach(const void* hostTable, IQwInfo* cache) override;
    void Show(IQwInfo* cache) override;
    void OnData(const void*, int) override {}
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}

    // For the tests and the demo.
    tabulon::FrameTable* Table() const { return m_table; }
    tabulon::QW75_multi_file_reader* Reader() const { return m_reader.get(); }
    tabulon::ItemConfiguration* Configuration() const;
    // The item list of report kind 1 to 5.
    tabulon::ItemList* List(int kind) const;
    FileInfoPane* FileInfo() const { return m_fileInfo; }
    int ReportKind() const { return m_kind; }
    bool Analysed() const { return m_state.analysed; }
    bool HasData() const { return m_state.hasData; }
    int DisplayMode() const { return m_state.displayMode; }
    CQw75Driftline* TrendModel() const { return m_trendModel.get(); }
    CQw75TrendCfgList* TrendList() const { return m_trendList; }
    // 701: the trend report's export dialog over the recording (made at its first opening).
    void ExportTrendReport();
    CTrendExportOptionDlg* TrendExport() const;
    QWidget* TrendArea() const { return m_trend; }
    bool BottomRowShown() const;
    // The waveform pane's charts and their lists.
    CWaveformDisplay* WaveDisplay() const { return m_waveDisplay.get(); }
    CIECPowerWaveDisplay* IecDisplay() const { return m_iecDisplay.get(); }
    CHarmControl* Harm() const { return m_harm.get(); }
    CFlickerIFSView* IfsView() const { return m_ifsView.get(); }
    CFlickerCPFView* CpfView() const { return m_cpfView.get(); }
    CWaveConfigList* WaveList() const { return m_waveList; }
    CIECPowerWaveCfgList* IecList() const { return m_iecList; }
    CFlickerIFSConfigList* IfsList() const { return m_ifsList; }
    CFlickerCPFConfigList* CpfList() const { return m_cpfList; }
    Qw75ChartTables& ChartTables() const { return *m_chartTables; }
    // Draws the frames picked in the table in the waveform pane.
    void ShowPickedFrames();
    const std::string& ExportPath() const { return m_exportPath; }
    const tabulon::ExportResult& LastExport() const { return m_lastExport; }

private:
    void LoadRecording(const shell::Notification* notification);
    void ShowTip();
    void Refresh();
    void ApplyBottomRow();
    void ShowLists();
    void SetDisplayMode(int mode);
    void RunTableAnalysis();
    bool SetDataSource();
    void LayoutTrendPanes();
    void CreateCharts();
    void PrepareCharts();

    std::unique_ptr<dll_loader> m_library;
    ITools* m_tool = nullptr;
    IDevice* m_source = nullptr;
    IQwInfo* m_info = nullptr;
    std::unique_ptr<Qw75Configuration> m_config; // null when its file did not load
    tabulon::Qw75ReaderRef m_reader;
    std::shared_ptr<data::CDataFilterBase> m_filter;
    int m_kind = 0;
    tabulon::ReportState m_state;
    bool m_loadOffered = false;
    std::unique_ptr<CQw75Driftline> m_trendModel;
    std::string m_exportPath;
    tabulon::ExportResult m_lastExport;

    QWidget* m_window = nullptr;
    QPointer<QDialog> m_trendExport; // the CTrendExportOptionDlg, a child of the window
    QLabel* m_tip = nullptr;
    QWidget* m_frame = nullptr;
    QSplitter* m_columns = nullptr;     // splitter 1: the left and the right column
    QSplitter* m_left = nullptr;        // display view over the waveform pane
    QSplitter* m_right = nullptr;       // splitter 2 over the waveform configuration view
    QSplitter* m_information = nullptr; // splitter 2: file information over the item lists
    QWidget* m_displayView = nullptr;
    tabulon::FrameTable* m_table = nullptr;
    QWidget* m_trend = nullptr;
    tabulon::TrendPanes m_trendPanes{};
    CQw75TrendCfgList* m_trendList = nullptr;
    QWidget* m_tracePane = nullptr;
    QWidget* m_pages[5] = {};
    QWidget* m_waveConfigView = nullptr;
    QWidget* m_cpfPane = nullptr;
    std::unique_ptr<Qw75ChartTables> m_chartTables;
    std::unique_ptr<Qw75FrameSource> m_frames;
    std::unique_ptr<CWaveformDisplay> m_waveDisplay;
    std::unique_ptr<CIECPowerWaveDisplay> m_iecDisplay;
    std::unique_ptr<CHarmControl> m_harm;
    std::unique_ptr<CFlickerIFSView> m_ifsView;
    std::unique_ptr<CFlickerCPFView> m_cpfView;
    CWaveConfigList* m_waveList = nullptr;
    CIECPowerWaveCfgList* m_iecList = nullptr;
    CFlickerIFSConfigList* m_ifsList = nullptr;
    CFlickerCPFConfigList* m_cpfList = nullptr;
    FileInfoPane* m_fileInfo = nullptr;
    QWidget* m_configView = nullptr;
    tabulon::ItemList* m_lists[5] = {};
};

} // namespace tabulon75
