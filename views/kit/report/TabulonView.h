#pragma once

// The numeric report view: one open report of recorded analyser data. It loads the data import tool
// (Harvester.so) and takes the reader of each import (a reference of its own, so a later import in this
// or another view never frees a reader this view reads), keeps the report's item configuration in the
// device's display store, lays out its five panes in nested splitters and dispatches its ribbon tab's
// commands: 101 import, 201/202 table or trend, 301 table analysis, 302 trend analysis, 401 to 403 the
// filters, 501 the workbook export, 601 to 609 the trend display, 701 the trend report ("导出趋势").
//
// Every operation runs on the user-interface thread; the table analysis runs on a worker behind the modal
// progress dialog.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/kit/report/core/ItemConfiguration.h"
#include "views/kit/report/core/MultiFileReader.h"
#include "views/kit/report/ReportCommands.h"
#include "views/kit/report/ReportProfile.h"
#include "views/kit/report/ReportWaveform.h"
#include "views/kit/report/TrendDisplay.h"
#include "views/kit/report/core/SpreadsheetExport.h"

#include <QPointer>

#include <memory>
#include <string>

class IDevice;
class ITools;
class QLabel;
class QSplitter;
class QWidget;
class dll_loader;

namespace tabulon {

class CConfigList;
class CPMDriftline;
class CTrendExportOptionDlg;
class CTrendCfgList;
class CIECConfigList;
class CIECPowerWaveCfgList;
class CWaveConfigList;
class FrameTable;

class TabulonView final : public IAnalysis, public IToolbar, public IQwDisplay {
public:
    // profile: what the plug-in that creates the view changes of it (the numeric report view's own when
    // defaulted).
    explicit TabulonView(ReportProfile profile = {});
    ~TabulonView();
    TabulonView(const TabulonView&) = delete;
    TabulonView& operator=(const TabulonView&) = delete;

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

    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}

    // IQwDisplay
    int Attach(const void* hostTable, QwInfo* info) override;
    void Show(QwInfo* info) override;
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    // Takes a recording read elsewhere (the plug-in's own loader) as the view's data set, in place of the
    // current one, runs the profile's hook after an open and then starts its report.
    void TakeReader(QwReaderRef reader);
    // Forgets the data set: the analyse buttons go off until the next recording.
    void DropReader();
    // The device given by SetSource and the device information given by Show (null until given).
    IDevice* Source() const { return m_source; }
    QwInfo* Info() const { return m_info; }
    // The view's window, the window in front of the report and the report frame.
    QWidget* Window() const { return m_window; }
    QWidget* Front() const { return m_front; }
    QWidget* Frame() const { return m_frame; }
    // 0 the frame table, 1 the trend.
    int DisplayMode() const { return m_state.displayMode; }

    // For the tests and the demo.
    FrameTable* Table() const { return m_table; }
    QW_multi_file_reader* Reader() const { return m_reader.get(); }
    ItemConfiguration* Configuration() const { return m_config.get(); }
    CConfigList* NormalList() const { return m_normalList; }
    CIECConfigList* IecList() const { return m_iecList; }
    bool Analysed() const { return m_state.analysed; }
    CPMDriftline* TrendModel() const { return m_trendModel.get(); }
    CWaveformDisplay* WaveDisplay() const { return m_waveDisplay.get(); }
    CIECPowerWaveDisplay* IecDisplay() const { return m_iecDisplay.get(); }
    CWaveConfigList* WaveList() const { return m_waveList; }
    CIECPowerWaveCfgList* IecWaveList() const { return m_iecWaveList; }
    CTrendCfgList* TrendList() const { return m_trendList; }
    QWidget* TrendArea() const { return m_trend; }
    // The path of the last spreadsheet export (501) and what it gave.
    const std::string& ExportPath() const { return m_exportPath; }
    const ExportResult& LastExport() const { return m_lastExport; }
    // The trend report's dialog of command 701 (null until first opened).
    CTrendExportOptionDlg* TrendExport() const;

private:
    void LoadRecording(const shell::Notification* notification);
    void RunTableAnalysis();
    void RunTrendAnalysis();
    void LayoutTrendPanes();
    void ShowPickedFrames();
    void FillWaveList();
    void ExportTrendReport();
    bool SetDataSource();
    void AlignEntriesWithRecording();
    void FillConfigView();
    void ShowPanesForKind();
    int ReportKind() const;

    ReportProfile m_profile;
    std::unique_ptr<dll_loader> m_library;
    ITools* m_tool = nullptr;
    IDevice* m_source = nullptr;
    QwInfo* m_info = nullptr;
    QwReaderRef m_reader;
    std::unique_ptr<ItemConfiguration> m_config;
    ReportState m_state;
    bool m_loadOffered = false;
    std::string m_exportPath;
    ExportResult m_lastExport;

    QWidget* m_window = nullptr;
    QWidget* m_front = nullptr; // the tip picture, or what the profile puts in front of the report
    QWidget* m_frame = nullptr;
    QSplitter* m_splitters[4] = {};
    QWidget* m_displayView = nullptr;
    FrameTable* m_table = nullptr;
    QWidget* m_trend = nullptr; // the trend area: the panes of trend screens 1 to 4
    TrendPanes m_trendPanes{};
    std::unique_ptr<CPMDriftline> m_trendModel;
    QPointer<CTrendExportOptionDlg> m_trendExport; // a child of the view's window, kept for its choices
    QWidget* m_configView = nullptr;               // the item lists' pane
    CConfigList* m_normalList = nullptr;
    CIECConfigList* m_iecList = nullptr;
    CTrendCfgList* m_trendList = nullptr;
    QWidget* m_tracePanes[2] = {}; // the waveform pane and the IEC power-spectrum pane
    WaveItemTables m_waveItems;
    std::unique_ptr<CWaveformDisplay> m_waveDisplay;
    std::unique_ptr<CIECPowerWaveDisplay> m_iecDisplay;
    QWidget* m_waveConfigView = nullptr; // the waveform item lists' pane: one list shows, by the recording
    CWaveConfigList* m_waveList = nullptr;
    CIECPowerWaveCfgList* m_iecWaveList = nullptr;
};

} // namespace tabulon
