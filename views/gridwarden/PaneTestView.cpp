/*
 * Builds the four-cell view of a test and routes its ribbon commands, while the derived test
 * supplies the panes, the table and the export. CreatePanes has to run first: the pane commands
 * and their enabling are skipped until the split frame exists. ReadPower serves the judging of
 * frames from the block the base has filled.
 */
#include "views/gridwarden/PaneTestView.h"

#include "base/records/QwDataEx.h"
#include "base/records/QwInfo.h"
#include "views/gridwarden/TestPanes.h"
#include "views/kit/testview/WaveShowControlView.h"

namespace gridwarden {

namespace wm = compat::winmsg;

namespace {

// The catalogue's active and apparent power.
constexpr int kFunctionP = 9;
constexpr int kFunctionS = 10;

} // namespace

PaneTestView::PaneTestView(const QString& objectName, const wchar_t* testName, const QString& caption,
                           int ribbonGroup, Commands commands)
    : m_testName(testName), m_caption(caption), m_commands(commands)
{
    setObjectName(objectName);
    SetRibbonGroups({ribbonGroup});
}

int PaneTestView::CreatePanes()
{
    m_frame = new TestSplitFrame(this);
    m_frame->setGeometry(rect());
    // MakePanes is pure virtual, so it is called here and not in the constructor, when the derived
    // test does not exist yet.
    const Panes panes = MakePanes();
    m_status = panes.status;
    m_report = panes.report;
    m_help = new CHelpView;
    m_curves = new lvrt::CWaveShowControlView;
    m_curves->setObjectName(QStringLiteral("CWaveShowControlView"));
    m_frame->ShowInCell(0, 0, m_status);
    m_frame->ShowInCell(0, 1, m_help);
    m_frame->ShowInCell(1, 0, panes.wave);
    m_frame->ShowInCell(1, 1, m_curves);
    // The result table waits in the top-left cell's stack, behind the status pane.
    if (m_report)
        m_frame->Cell(0, 0)->addWidget(m_report);
    m_curves->SetOwner(this);
    for (const Curve& curve : panes.curves)
        m_curves->AddCurve(curve.id, curve.name, true, curve.colour);
    OnPanesMade();
    m_help->SetHelpText(panes.help);
    SetPaneFrame(m_frame);
    m_frame->show();
    return 1;
}

void PaneTestView::UpdateCommand(shell::CommandUpdate* update, IToolbarCallback* host)
{
    SetControlGroupCaption(host, m_caption);
    if (!update || !m_frame)
        return;
    EnablePaneCommands(update, m_frame->CurrentIn(0, 0), m_commands.status, m_status, m_commands.report,
                       m_report, m_commands.exportTable);
}

void PaneTestView::OnToolbarCommand(int id, const void*, int)
{
    // The control commands come first and need no panes; the three pane ids are compared only when
    // that call answers false.
    if (OnTestControlCommand(id, m_testName) || !m_frame)
        return;
    if (id == m_commands.status) {
        m_frame->ShowInCell(0, 0, m_status);
    } else if (id == m_commands.report) {
        // MakeReport may also give null; the cell then keeps what it shows, and the next report
        // command tries again.
        if (!m_report)
            m_report = MakeReport();
        if (m_report)
            m_frame->ShowInCell(0, 0, m_report);
    } else if (id == m_commands.exportTable) {
        if (m_report)
            ExportReport();
    }
}

// The catalogue only decides whether the item is usable; its texts are dropped and the number
// comes from the extended record, unrounded.
std::optional<double> PaneTestView::ReadPower(const QwLiveFrame& frame, Power kind, bool group, int index)
{
    if (!m_qwInfo)
        return std::nullopt;
    m_item.SetFunction(kind == Power::active ? kFunctionP : kFunctionS);
    // The catalogue numbers the groups after the channels: with 6 channels, group index 1 is
    // element 7.
    m_item.SetElement(group ? m_channelCount + index : index);
    const QW_DATA_EX& extended = dataBlock().record();
    std::wstring name, value, unit;
    if (m_item.GetItemContents(&frame.Header(), &frame.Samples(), &extended, m_qwInfo, m_updateData.get(),
                               name, value, unit) != 0)
        return std::nullopt;
    const auto element = static_cast<uint32_t>(index);
    if (!group) {
        if (kind == Power::active) {
            const auto normal = extended.get(qwdataex::normal, element);
            return normal ? std::optional<double>(normal->p) : std::nullopt;
        }
        const auto power = extended.get(qwdataex::power, element);
        return power ? std::optional<double>(power->s) : std::nullopt;
    }
    // The record's own count bounds the group: with 2 groups, indices 0 and 1 are read and 2 gives
    // nothing.
    if (index < 0 || element >= extended.get(qwdataex::group_count))
        return std::nullopt;
    const auto sigma = extended.get(qwdataex::sigma, element);
    if (!sigma)
        return std::nullopt;
    return kind == Power::active ? sigma->sigma_p : sigma->sigma_s;
}

} // namespace gridwarden
