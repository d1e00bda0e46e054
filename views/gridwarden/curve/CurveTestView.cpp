/*
 * Runs the characteristic-curve test on live frames and ties its four panes together. CreatePanes
 * binds the status dialog to this view's settings record and registers dialog and view with the
 * data process. Each frame taken is reduced to P, Q, S and lambda of the chosen source and given
 * to the process; its prompts return through UpdateCurve, which feeds the charts and the table.
 * Toolbar commands swap panes within the split frame and do not recreate them. StartTest empties
 * the result panes before the process starts.
 */
#include "views/gridwarden/curve/CurveTestView.h"

#include "app/sdk/IDevice.h"
#include "app/shell/sdk/IToolbar.h"
#include "base/catalogue/ElementGroups.h"
#include "base/records/QwDataEx.h"
#include "views/gridwarden/TestPanes.h"
#include "views/gridwarden/curve/CCurveTestWaveView.h"
#include "views/gridwarden/curve/CharacterCurveReportView.h"
#include "views/gridwarden/curve/CureCompareWaveView.h"
#include "views/gridwarden/curve/CurveTestStatusDlg.h"
#include "views/gridwarden/curve/CurveTestStatusView.h"
#include "views/gridwarden/panes/ReportCells.h"

#include <cstdio>

namespace gridwarden {

namespace wm = compat::winmsg;

namespace {

// The catalogue's functions of P, Q, S and lambda, in the order the data process takes them.
constexpr int kFunctions[4] = {9, 11, 10, 12};

} // namespace

CurveTestView::CurveTestView()
{
    setObjectName(QStringLiteral("CurveTestView"));
    SetRibbonGroups({10107, 10108});
}

CurveTestView::~CurveTestView()
{
    // The publishers hold the dialog and this view; the dialog goes with the panes, after them.
    m_process.RemoveObserver(StatusDialog());
    // Undoes the registrations made in CreatePanes, so that no publisher is left with a pointer to
    // this view or its dialog.
    m_process.RemoveObserver(this);
    TestStatusChangedPublisher::RemoveObserver(StatusDialog());
}

CCurveTestStatusDlg* CurveTestView::StatusDialog() const
{
    // Null until CreatePanes has run.
    return m_statusView ? m_statusView->dialog() : nullptr;
}

const CurveTestSettings& CurveTestView::settings() const
{
    return m_settings.Get();
}

int CurveTestView::CreatePanes()
{
    m_frame = new TestSplitFrame(this);
    m_frame->setObjectName(QStringLiteral("SplitFrame"));
    m_frame->setGeometry(rect());
    m_statusView = new CurveTestStatusView;
    m_wave = new CCurveTestWaveView;
    m_report = new CharacterCurveReportView;
    m_compare = new CureCompareWaveView;
    m_frame->ShowInCell(0, 0, m_statusView);
    m_frame->ShowInCell(1, 0, m_wave);
    // The table and the comparison chart wait in the hidden column until a command swaps them in.
    m_frame->ShowInCell(0, 1, m_report);
    // The hidden cells still hold live panes, so the table and the comparison chart collect
    // results while out of sight.
    m_frame->ShowInCell(1, 1, m_compare);
    m_frame->Cell(0, 1)->hide();
    m_frame->Cell(1, 1)->hide();

    CCurveTestStatusDlg* dialog = StatusDialog();
    // Bound before the dialog is registered with the publishers: from here on settings() reads the
    // record into which the dialog hands its changes.
    dialog->BindSettings(m_settings);
    TestStatusChangedPublisher::AddObserver(dialog);
    m_process.AddObserver(dialog);
    m_process.AddObserver(this);
    SetPaneFrame(m_frame);
    m_frame->show();
    return 1;
}

void CurveTestView::UpdateCommand(shell::CommandUpdate* update, IToolbarCallback* host)
{
    SetControlGroupCaption(host, QString::fromWCharArray(kTestName));
    if (!update || !m_frame)
        return;
    EnablePaneCommands(update, m_frame->CurrentIn(0, 0), 1120, m_statusView, 1121, m_report, 1122);
    // The command of the pane already in the bottom cell is disabled, leaving the other one as the
    // possible swap.
    const QWidget* bottom = m_frame->CurrentIn(1, 0);
    switch (update->id) {
    case 1123:
        update->Enable(bottom != m_wave);
        break;
    case 1124:
        update->Enable(bottom != m_compare);
        break;
    default:
        break;
    }
}

void CurveTestView::OnToolbarCommand(int id, const void*, int)
{
    // Test control commands come first; once one is handled there, the pane commands below are not
    // looked at.
    if (OnTestControlCommand(id, kTestName))
        return;
    switch (id) {
    case 1120:
        if (m_frame)
            m_frame->ShowInCell(0, 0, m_statusView);
        break;
    case 1121:
        if (m_frame)
            m_frame->ShowInCell(0, 0, m_report);
        break;
    case 1122:
        // Exports from the report pane itself, so it works whether or not the table is the one on
        // show.
        if (m_report)
            ExportReportCsv(*m_report, GetHwnd());
        break;
    case 1123:
        if (m_frame)
            m_frame->ShowInCell(1, 0, m_wave);
        break;
    case 1124:
        if (m_frame)
            m_frame->ShowInCell(1, 0, m_compare);
        break;
    default:
        break;
    }
}

int CurveTestView::QueryClose(int force, int)
{
    return QueryCloseTest(force, kTestName);
}

bool CurveTestView::CheckSources()
{
    const CurveTestSettings& s = settings();
    // Any kind other than 0 means a wiring group, and the index then counts groups instead of
    // channels.
    return CheckTestSource(s.sourceKind != 0, s.sourceIndex);
}

bool CurveTestView::StartTest()
{
    // A run that cannot be opened returns here, before the results of the previous test are
    // cleared.
    if (!OpenRun(kTestName, 3))
        return false;
    const CurveTestSettings& s = settings();
    m_report->ClearRows();
    m_compare->ClearTestCurve();
    m_wave->ClearData();
    // The process gets the address of this view's own record, not a copy. m_settings is declared
    // before m_process and therefore outlives it. State 1 is set last, once panes and process are
    // ready.
    m_process.Start(&s);
    SetTestState(1);
    return true;
}

// Works in two passes: the catalogue item first confirms that all four quantities can be shown,
// then the numbers are taken from the extended record. The output is filled only on success, in
// the order P, Q, S, lambda.
bool CurveTestView::ReadFrameValues(const QwLiveFrame& frame, const CurveTestSettings& s, double (&values)[4])
{
    const QW_DATA_EX& extended = dataBlock().record();
    // Wiring groups are numbered after the channels.
    m_item.SetElement(s.sourceKind == 0 ? s.sourceIndex : m_channelCount + s.sourceIndex);
    const auto e = static_cast<uint32_t>(s.sourceIndex);
    std::optional<QwNormal> normal;
    std::optional<QwPower> power;
    std::optional<QwSigmaGroup> sigma;
    if (s.sourceKind == 0) {
        normal = extended.get(qwdataex::normal, e);
        power = extended.get(qwdataex::power, e);
    } else if (s.sourceIndex >= 0 && e < extended.get(qwdataex::group_count)) {
        sigma = extended.get(qwdataex::sigma, e);
    }
    for (int i = 0; i < 4; ++i) {
        m_item.SetFunction(kFunctions[i]);
        std::wstring name, value, unit;
        // Over range, no data or an error: the frame is not used at all.
        if (m_item.GetItemContents(&frame.Header(), &frame.Samples(), &extended, m_qwInfo, m_updateData.get(),
                                   name, value, unit) != 0)
            return false;
    }
    if (s.sourceKind == 0) {
        if (!normal || !power)
            return false;
        // A channel's quantities are single-precision values, widened: a unit at exactly PEMax reads
        // P/PEMax 1, not a hair above the curve's end.
        const double channel[4] = {normal->p, power->q, power->s, power->lambda};
        for (int i = 0; i < 4; ++i)
            values[i] = static_cast<double>(static_cast<float>(channel[i]));
    } else {
        if (!sigma)
            return false;
        values[0] = sigma->sigma_p;
        values[1] = sigma->sigma_q;
        values[2] = sigma->sigma_s;
        values[3] = sigma->sigma_lambda;
    }
    return true;
}

void CurveTestView::OnFrameTaken(const QwLiveFrame& frame)
{
    if (!m_qwInfo)
        return;
    double values[4] = {};
    // An unusable frame is dropped whole: Process is not called for it and m_data keeps the values
    // of the last good frame.
    if (!ReadFrameValues(frame, settings(), values))
        return;
    m_data.values.assign(std::begin(values), std::end(values));
    m_process.Process(&m_data);
}

void CurveTestView::UpdateCurve(const CurvePromptInfo* info)
{
    if (!info)
        return;
    // The status dialog gets the same prompt through its own registration, so it is not called
    // from here. The maximum power goes along because the panes receive P in the prompt as an
    // absolute value.
    const CurveTestSettings& s = settings();
    if (m_wave)
        m_wave->AddPoints(*info, s);
    if (m_report)
        m_report->FillRows(info, s.maxPower);
    if (m_compare)
        m_compare->AddTestPoint(info, s.maxPower);
}

} // namespace gridwarden
