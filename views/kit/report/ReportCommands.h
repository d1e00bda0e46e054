#pragma once

// What the numeric report views (TabulonView, and the QW750's Qw75TabulonView) answer alike on their ribbon
// tab: the table's filters (401 to 403), the states of the view switch, the
// analysis starts, the filters and the workbook export, the export itself (501), the trend's start (302)
// and its display commands (601 to 609). What differs between the two views (the import, the report
// kinds, the analyses, 701) stays each view's own.
//
// Every function runs on the user-interface thread.

#include "views/kit/report/TrendDisplay.h"
#include "views/kit/report/TrendRibbon.h"
#include "views/kit/report/core/SpreadsheetExport.h"

#include <cstdint>
#include <memory>
#include <string>

class IDevice;
class ITools;
class IToolbarCallback;
class QWidget;

namespace shell {
struct CommandUpdate;
struct Notification;
} // namespace shell

namespace tabulon {

class CPMDriftline;
class FrameTableModel;
struct FrameTableContent;

// The report's state the ribbon shows.
struct ReportState {
    int displayMode = 0;      // 0 the frame table, 1 the trend
    int filterMode = 0;       // the table's filter: 0 none, 1 the abnormal frames only, 2 the normal ones
    bool tableCaption = true; // 301 reads 开始分析 until the table was analysed, then 重新分析
    bool trendCaption = true; // the same for 302 and the trend
    bool hasData = false;     // a recording is there to analyse
    bool analysed = false;    // the table holds an analysis
};

// 401 turns the marking of abnormal frames on or off and shows every frame; 402 and 403 show only the
// abnormal or the normal frames, unmarked. False for another id.
bool HandleFilterCommand(ReportState& state, FrameTableModel& model, int id);

// The states of 201 and 202 (the display mode's check), 301 and 302 (enabled with a recording, their
// captions), 401 to 403 and 501 (enabled once analysed; the filter's check). False for another id.
bool UpdateReportCommand(const ReportState& state, const FrameTableModel& model,
                         shell::CommandUpdate& update);

// 501: asks for the workbook's path and writes the analysed table into it behind the modal progress
// dialog; path and result tell what was written. Nothing without an analysis or when the user cancels.
void ExportTableToWorkbook(const ReportState& state, std::shared_ptr<const FrameTableContent> content,
                           QWidget* window, std::string& path, ExportResult& result);

// 101 (notification given) or the view's first activation (null): the import tool's dialog over source,
// told the device information (info) first when the user asked; the reader the import made, whose
// reference the caller takes, or null without a tool or when the dialog closed without an import.
void* ImportRecording(ITools* tool, const shell::Notification* notification, IDevice* source,
                      std::intptr_t info);

// Without a recording (hasReader false) the warning that there is none to analyse; returns hasReader.
bool RecordingOrWarn(bool hasReader);

// 302: the trend's analysis over the recording (hasReader), or the message that there is none; the
// caption turns to 重新分析 once the analysis ran.
void RunTrendAnalysis(ReportState& state, bool hasReader, CPMDriftline& model, QWidget* window);

// 601 to 609 on the view's trend: a new screen count shows the panes of its screens, lays them out and has
// the trend list (TrendList: FillScreenCombos(int)) refill its screen choices.
template <class TrendList>
void HandleTrendDisplayCommand(CPMDriftline& model, TrendPanes& panes, TrendList& list, int id,
                               IToolbarCallback* bars)
{
    if (HandleTrendRibbonCommand(model, id, bars, [&panes](int n) { ShowTrendPanes(panes, n + 1); })) {
        LayoutTrendPanes(panes, model.ScreenCount());
        list.FillScreenCombos(model.ScreenCount());
    }
}

} // namespace tabulon
