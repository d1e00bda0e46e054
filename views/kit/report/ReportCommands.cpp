/*
 * Carries out the ribbon commands that report views share and answers what state their controls
 * show. The commands change ReportState and the table model together, and the update function
 * later reads both back, so a change to one without the other would leave the ribbon out of step
 * with the table. The export, import and trend functions check their preconditions first and
 * return quietly, or after a message, when there is nothing to work on.
 */
#include "views/kit/report/ReportCommands.h"

#include "app/shell/sdk/CommandUpdate.h"
#include "app/shell/sdk/ITools.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/FrameTable.h"
#include "views/kit/report/TrendDisplay.h"

namespace tabulon {

namespace winmsg = compat::winmsg;

bool HandleFilterCommand(ReportState& state, FrameTableModel& model, int id)
{
    switch (id) {
    case 401:
        model.SetMarking(!model.Marking());
        state.filterMode = 0;
        model.SetFilterMode(0);
        return true;
    case 402:
    case 403:
        model.SetMarking(false);
        // The command id gives the mode: 402 becomes 1 and 403 becomes 2, the same sum the update
        // uses for the check.
        state.filterMode = id - 401;
        model.SetFilterMode(state.filterMode);
        return true;
    default:
        return false;
    }
}

bool UpdateReportCommand(const ReportState& state, const FrameTableModel& model, shell::CommandUpdate& update)
{
    switch (update.id) {
    case 201:
    case 202:
        update.SetCheck(state.displayMode == update.id - 201 ? 1 : 0);
        return true;
    case 301:
    case 302:
        update.Enable(state.hasData);
        update.SetText((update.id == 301 ? state.tableCaption : state.trendCaption) ? L"开始分析"
                                                                                    : L"重新分析");
        return true;
    case 401:
        update.Enable(state.analysed);
        update.SetCheck(model.Marking() ? 1 : 0);
        return true;
    case 402:
    case 403:
        update.Enable(state.analysed);
        update.SetCheck(state.filterMode == update.id - 401 ? 1 : 0);
        return true;
    case 501:
        update.Enable(state.analysed);
        return true;
    default:
        return false;
    }
}

void ExportTableToWorkbook(const ReportState& state, std::shared_ptr<const FrameTableContent> content,
                           QWidget* window, std::string& path, ExportResult& result)
{
    // An empty path from the dialog counts as a cancel too; in both cases path and result keep
    // what the caller put there.
    if (!state.analysed || !content)
        return;
    const std::wstring chosen = AskSavePath(L"Excel文件(*.xlsx)", L"xlsx", L"ExcelReportFile");
    if (chosen.empty())
        return;
    path = Utility::wstringToString(chosen, Utility::lenientConversion);
    result = ExportToSpreadsheet(std::move(content), path, window);
}

void* ImportRecording(ITools* tool, const shell::Notification* notification, IDevice* source,
                      std::intptr_t info)
{
    if (!tool)
        return nullptr;
    // The device information goes to the tool before OnNotify, whose integer result is the
    // reader's pointer.
    if (notification)
        tool->OnMessage(0, info);
    return reinterpret_cast<void*>(tool->OnNotify(notification, source));
}

bool RecordingOrWarn(bool hasReader)
{
    if (!hasReader)
        winmsg::MessageBox(nullptr, L"当前无有效数据文件,请重新导入文件！", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONWARNING);
    return hasReader;
}

void RunTrendAnalysis(ReportState& state, bool hasReader, CPMDriftline& model, QWidget* window)
{
    if (!RecordingOrWarn(hasReader))
        return;
    // A start that returns false leaves the caption as it was.
    if (model.Start(window))
        state.trendCaption = false;
}

} // namespace tabulon
