#include "views/gridwarden/asymmetry/CAsymmetryTestView.h"

#include "app/sdk/IDevice.h"
#include "app/shell/sdk/IToolbar.h"
#include "base/catalogue/ElementGroups.h"
#include "base/records/QwDataEx.h"
#include "views/gridwarden/TestPanes.h"
#include "views/gridwarden/asymmetry/AsymmetryReportView.h"
#include "views/gridwarden/asymmetry/C3PhaseStatusView.h"
#include "views/gridwarden/asymmetry/CAsymmetryStatusDlg.h"
#include "views/gridwarden/asymmetry/CAsymmetryWaveView.h"
#include "views/gridwarden/panes/ReportCells.h"
#include "views/kit/testview/WaveShowControlView.h"

#include <cstdio>

namespace gridwarden {

namespace wm = compat::winmsg;

const wchar_t CAsymmetryTestView::kHelpText[] =
    L"\r\n  三相不平衡测试说明\r\n\r\n  1、统计300s的三相视在功率数据\r\n\r\n"
    L"  2、统计最大不平衡度\r\n\r\n"
    L"  3、最大不平衡度超过4600VA，测试不通过\r\n";

namespace {

// The catalogue's apparent power.
constexpr int kFunctionS = 10;

} // namespace

CAsymmetryTestView::CAsymmetryTestView()
{
    setObjectName(QStringLiteral("CAsymmetryTestView"));
    SetRibbonGroups({10104});
}

CAsymmetryTestView::~CAsymmetryTestView()
{
    m_process.RemoveObserver(StatusDialog());
    m_process.RemoveObserver(this);
}

CAsymmetryStatusDlg* CAsymmetryTestView::StatusDialog() const
{
    return m_statusPane ? m_statusPane->dialog() : nullptr;
}

AsymmetrySettings& CAsymmetryTestView::Settings()
{
    static AsymmetrySettings DefaultAsymmetrySettings;
    CAsymmetryStatusDlg* dialog = StatusDialog();
    return dialog ? dialog->settings() : DefaultAsymmetrySettings;
}

int CAsymmetryTestView::CreatePanes()
{
    m_frame = new TestSplitFrame(this);
    m_frame->setGeometry(rect());
    m_statusPane = new C3PhaseStatusView;
    m_help = new CHelpView;
    m_wave = new CAsymmetryWaveView;
    m_curves = new lvrt::CWaveShowControlView;
    m_curves->setObjectName(QStringLiteral("CWaveShowControlView"));
    m_report = new AsymmetryReportView;
    m_frame->ShowInCell(0, 0, m_statusPane);
    m_frame->ShowInCell(0, 1, m_help);
    m_frame->ShowInCell(1, 0, m_wave);
    m_frame->ShowInCell(1, 1, m_curves);
    // The result table waits in the top-left cell's stack, behind the status pane.
    m_frame->Cell(0, 0)->addWidget(m_report);
    m_curves->SetOwner(this);
    m_curves->AddCurve(CAsymmetryWaveView::kS1, QStringLiteral("S1"), true, RGB(255, 0, 255));
    m_curves->AddCurve(CAsymmetryWaveView::kS2, QStringLiteral("S2"), true, RGB(0, 255, 0));
    m_curves->AddCurve(CAsymmetryWaveView::kS3, QStringLiteral("S3"), true, RGB(255, 255, 255));
    m_curves->AddCurve(CAsymmetryWaveView::kMaxUnbalance, QStringLiteral("最大不平衡度"), true,
                       RGB(255, 0, 0));

    CAsymmetryStatusDlg* dialog = StatusDialog();
    m_process.AddObserver(dialog);
    m_process.AddObserver(this);
    TestStatusChangedPublisher::AddObserver(dialog);
    m_help->SetHelpText(kHelpText);
    SetPaneFrame(m_frame);
    m_frame->show();
    return 1;
}

void CAsymmetryTestView::UpdateCommand(shell::CommandUpdate* update, IToolbarCallback* host)
{
    // The group's caption carries "度", the test's name does not.
    SetControlGroupCaption(host, QStringLiteral("三相不平衡度测试"));
    if (!update || !m_frame)
        return;
    EnablePaneCommands(update, m_frame->CurrentIn(0, 0), 1112, m_statusPane, 1113, m_report, 1119);
}

void CAsymmetryTestView::OnToolbarCommand(int id, const void*, int)
{
    if (OnTestControlCommand(id, kTestName))
        return;
    switch (id) {
    case 1112:
        if (m_frame)
            m_frame->ShowInCell(0, 0, m_statusPane);
        break;
    case 1113:
        if (m_frame)
            m_frame->ShowInCell(0, 0, m_report);
        break;
    case 1119:
        if (m_report)
            ExportReportCsv(*m_report, GetHwnd());
        break;
    default:
        break;
    }
}

int CAsymmetryTestView::QueryClose(int force, int)
{
    return QueryCloseTest(force, kTestName);
}

bool CAsymmetryTestView::StartTest()
{
    if (!ConnectForTest(kTestName))
        return false;
    const AsymmetrySettings& settings = Settings();
    for (int n = 0; n < 3; ++n)
        if (!CheckTestSource(settings.useGroup[n], settings.index[n]))
            return false;
    if (m_controller && !m_device->StartView(kTestName, 0, true))
        return false;
    if (m_report)
        ClearReportCells(*m_report);
    AutoLock guard(lock());
    m_wave->ClearData();
    m_process.Start();
    SetTestState(1);
    return true;
}

wm::LRESULT CAsymmetryTestView::OnViewMessage(wm::UINT message, wm::WPARAM, wm::LPARAM)
{
    if (message == kFrameReady)
        OnFrameReady();
    return 0;
}

void CAsymmetryTestView::OnFrameReady()
{
    AutoLock guard(lock());
    if (testState() != 1 || !currentFrame() || !m_qwInfo)
        return;
    const AsymmetrySettings& settings = Settings();
    const QwLiveFrame& frame = *currentFrame();
    const QW_DATA_EX& extended = dataBlock().record();
    m_item.SetFunction(kFunctionS);
    bool complete = true;
    for (int n = 0; n < 3; ++n) {
        const int index = settings.index[n];
        const bool group = settings.useGroup[n] != 0;
        m_item.SetElement(group ? m_channelCount + index : index);
        std::wstring name, value, unit;
        if (m_item.GetItemContents(&frame.Header(), &frame.Samples(), &extended, m_qwInfo, m_updateData.get(),
                                   name, value, unit) != 0) {
            complete = false;
            continue;
        }
        double s = 0;
        if (!group) {
            const auto power = extended.get(qwdataex::power, static_cast<uint32_t>(index));
            if (!power) {
                complete = false;
                continue;
            }
            s = power->s;
        } else {
            const auto sigma =
                index >= 0 && static_cast<uint32_t>(index) < extended.get(qwdataex::group_count)
                    ? extended.get(qwdataex::sigma, static_cast<uint32_t>(index))
                    : decltype(extended.get(qwdataex::sigma, 0u)){};
            if (!sigma) {
                complete = false;
                continue;
            }
            s = sigma->sigma_s;
        }
        if (n == 0)
            m_data.values.clear();
        m_data.values.push_back(s);
    }
    if (complete)
        m_process.Process(&m_data);
}

void CAsymmetryTestView::UpdateAsymmetry(const AsymmetryPromptInfo* info)
{
    if (!info)
        return;
    m_wave->AddFrame(info);
    if (m_report)
        m_report->FillRows(info);
    if (info->progress == 100 && testState() != 0) {
        // The test ends by itself; the device keeps the view until stop or close.
        SetTestState(0);
        PublishState(0);
    }
}

void CAsymmetryTestView::OnCurveShown(int curveId, bool shown)
{
    m_wave->ShowTraceAndRedraw(curveId, shown);
}

} // namespace gridwarden
