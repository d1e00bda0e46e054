#include "views/gridwarden/overfrequency/COverFrequencyTestView.h"

#include "app/sdk/IDevice.h"
#include "app/shell/sdk/IToolbar.h"
#include "base/catalogue/ElementGroups.h"
#include "base/records/QwDataEx.h"
#include "views/gridwarden/TestPanes.h"
#include "views/gridwarden/overfrequency/OverFreReportView.h"
#include "views/gridwarden/overfrequency/OverFreStatusDlg.h"
#include "views/gridwarden/overfrequency/OverFreStatusView.h"
#include "views/gridwarden/overfrequency/OverFreWave.h"
#include "views/gridwarden/panes/ReportCells.h"
#include "views/kit/testview/WaveShowControlView.h"

#include <cstdio>

namespace gridwarden {

namespace wm = compat::winmsg;

const wchar_t COverFrequencyTestView::kHelpText[] =
    L"\r\n  过频测试操作步骤\r\n\r\n  1、设置软件最大有功功率PEMax\r\n\r\n"
    L"  2、按照50.2Hz、50.7Hz、51.15Hz、50.7Hz、50.2Hz、50Hz顺序调节设备频率\r\n\r\n"
    L"  3、调节设备频率后，再调节软件的频率值";

namespace {

// The catalogue's active power and voltage frequency.
constexpr int kFunctionP = 9;
constexpr int kFunctionFreqU = 23;

} // namespace

COverFrequencyTestView::COverFrequencyTestView()
{
    setObjectName(QStringLiteral("COverFrequencyTestView"));
    SetRibbonGroups({10103});
}

COverFrequencyTestView::~COverFrequencyTestView()
{
    m_process.RemoveObserver(StatusDialog());
    m_process.RemoveObserver(this);
}

OverFreStatusDlg* COverFrequencyTestView::StatusDialog() const
{
    return m_statusPane ? m_statusPane->dialog() : nullptr;
}

OverFreSettings& COverFrequencyTestView::Settings()
{
    static OverFreSettings DefaultOverFreSettings;
    OverFreStatusDlg* dialog = StatusDialog();
    return dialog ? dialog->settings() : DefaultOverFreSettings;
}

int COverFrequencyTestView::CreatePanes()
{
    m_frame = new TestSplitFrame(this);
    m_frame->setGeometry(rect());
    m_statusPane = new OverFreStatusView;
    m_help = new CHelpView;
    m_wave = new OverFreWave;
    m_curves = new lvrt::CWaveShowControlView;
    m_curves->setObjectName(QStringLiteral("CWaveShowControlView"));
    m_report = new OverFreReportView;
    m_frame->ShowInCell(0, 0, m_statusPane);
    m_frame->ShowInCell(0, 1, m_help);
    m_frame->ShowInCell(1, 0, m_wave);
    m_frame->ShowInCell(1, 1, m_curves);
    // The result table waits in the top-left cell's stack, behind the status pane.
    m_frame->Cell(0, 0)->addWidget(m_report);
    m_curves->SetOwner(this);
    m_curves->AddCurve(OverFreWave::kMeasured, QStringLiteral("P测量值"), true, RGB(0, 255, 0));
    m_curves->AddCurve(OverFreWave::kUpper, QStringLiteral("P上限"), true, RGB(255, 0, 255));
    m_curves->AddCurve(OverFreWave::kTarget, QStringLiteral("P指定值"), true, RGB(255, 0, 0));
    m_curves->AddCurve(OverFreWave::kLower, QStringLiteral("P下限"), true, RGB(255, 255, 0));

    OverFreStatusDlg* dialog = StatusDialog();
    m_process.AddObserver(dialog);
    m_process.AddObserver(this);
    TestStatusChangedPublisher::AddObserver(dialog);
    m_help->SetHelpText(kHelpText);
    SetPaneFrame(m_frame);
    m_frame->show();
    return 1;
}

void COverFrequencyTestView::UpdateCommand(shell::CommandUpdate* update, IToolbarCallback* host)
{
    SetControlGroupCaption(host, QString::fromWCharArray(kTestName));
    if (!update || !m_frame)
        return;
    EnablePaneCommands(update, m_frame->CurrentIn(0, 0), 1116, m_statusPane, 1117, m_report, 1118);
}

void COverFrequencyTestView::OnToolbarCommand(int id, const void*, int)
{
    if (OnTestControlCommand(id, kTestName))
        return;
    switch (id) {
    case 1116:
        if (m_frame)
            m_frame->ShowInCell(0, 0, m_statusPane);
        break;
    case 1117:
        if (m_frame)
            m_frame->ShowInCell(0, 0, m_report);
        break;
    case 1118:
        if (m_report)
            ExportReportCsv(*m_report, GetHwnd());
        break;
    default:
        break;
    }
}

int COverFrequencyTestView::QueryClose(int force, int)
{
    return QueryCloseTest(force, kTestName);
}

bool COverFrequencyTestView::StartTest()
{
    if (!ConnectForTest(kTestName))
        return false;
    OverFreSettings& settings = Settings();
    if (!CheckTestSource(settings.useGroup, settings.index))
        return false;
    if (m_controller && !m_device->StartView(kTestName, 0, true))
        return false;
    if (m_report)
        ClearReportCells(*m_report);
    AutoLock guard(lock());
    m_wave->ClearData();
    m_process.Start(&settings);
    SetTestState(1);
    return true;
}

wm::LRESULT COverFrequencyTestView::OnViewMessage(wm::UINT message, wm::WPARAM, wm::LPARAM)
{
    if (message == kFrameReady)
        OnFrameReady();
    return 0;
}

void COverFrequencyTestView::OnFrameReady()
{
    AutoLock guard(lock());
    // A frame posted before a stop or pause is not taken.
    if (testState() != 1 || !currentFrame() || !m_qwInfo)
        return;
    const OverFreSettings& settings = Settings();
    const int index = settings.index;
    m_item.SetFunction(kFunctionP);
    m_item.SetElement(settings.useGroup ? m_channelCount + index : index);
    const QwLiveFrame& frame = *currentFrame();
    const QW_DATA_EX& extended = dataBlock().record();
    std::wstring name, value, unit;
    if (m_item.GetItemContents(&frame.Header(), &frame.Samples(), &extended, m_qwInfo, m_updateData.get(),
                               name, value, unit) != 0)
        return;
    double power = 0;
    if (!settings.useGroup) {
        const auto normal = extended.get(qwdataex::normal, static_cast<uint32_t>(index));
        if (!normal)
            return;
        power = normal->p;
    } else {
        if (index < 0 || static_cast<uint32_t>(index) >= extended.get(qwdataex::group_count))
            return;
        const auto sigma = extended.get(qwdataex::sigma, static_cast<uint32_t>(index));
        if (!sigma)
            return;
        power = sigma->sigma_p;
    }
    m_data.values.clear();
    m_data.values.push_back(power);
    // The frequency of the channel of the same number, also when a wiring group is judged: the group's
    // elements share the grid's frequency.
    m_item.SetFunction(kFunctionFreqU);
    m_item.SetElement(index);
    const auto normal = extended.get(qwdataex::normal, static_cast<uint32_t>(index < 0 ? 0 : index));
    m_data.values.push_back(normal ? normal->u_freq : 0.0);
    m_process.Process(&m_data);
}

void COverFrequencyTestView::UpdateOverFrequency(const OverFrePromptInfo* info)
{
    if (m_wave)
        m_wave->AddFrame(info);
    if (m_report)
        m_report->FillRows(info);
}

void COverFrequencyTestView::OnCurveShown(int curveId, bool shown)
{
    if (m_wave)
        m_wave->ShowTrace(curveId, shown);
}

} // namespace gridwarden
