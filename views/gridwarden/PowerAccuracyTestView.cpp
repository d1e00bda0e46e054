#include "views/gridwarden/PowerAccuracyTestView.h"

#include "app/sdk/IDevice.h"
#include "app/shell/sdk/IToolbar.h"
#include "base/ProgramFolder.h"
#include "base/catalogue/ElementGroups.h"
#include "base/records/QwDataEx.h"
#include "views/kit/testview/WaveShowControlView.h"

#include <filesystem>

#include <cmath>

namespace gridwarden {

namespace wm = compat::winmsg;

namespace {

const wchar_t kHelpText[] =
    L"有功功率精度测试操作步骤\n\n"
    L"  1. 将被测设备的有功功率设置为最大有功功率PEmax；\n\n"
    L"  2. 在软件中输入最大有功功率PEmax并点击设置；\n\n"
    L"  3. 选择测试通道，点击启动测试；\n\n"
    L"  4. 测试启动后，在测试时间的每个两分钟点（0, 2, 4, … 16分钟）将被测设备的有功功率"
    L"调整为对应的有功功率指定值。";

} // namespace

PowerAccuracyTestView::PowerAccuracyTestView()
{
    setObjectName(QStringLiteral("PowerAccuracyTestView"));
    SetRibbonGroups({10102});
}

PowerAccuracyTestView::~PowerAccuracyTestView()
{
    // The publishers hold the dialog; it goes with the panes, after them.
    m_process.RemoveObserver(StatusDialog());
    m_process.RemoveObserver(this);
}

CProgressDlg* PowerAccuracyTestView::StatusDialog() const
{
    return m_statusPane ? m_statusPane->Dialog() : nullptr;
}

int PowerAccuracyTestView::CreatePanes()
{
    m_frame = new TestSplitFrame(this);
    m_frame->setGeometry(rect());
    m_statusPane = new PowerAccuracyTestStatusView;
    m_help = new CHelpView;
    m_wave = new CPowerWaveView;
    m_curves = new lvrt::CWaveShowControlView;
    m_curves->setObjectName(QStringLiteral("CWaveShowControlView"));
    m_frame->ShowInCell(0, 0, m_statusPane);
    m_frame->ShowInCell(0, 1, m_help);
    m_frame->ShowInCell(1, 0, m_wave);
    m_frame->ShowInCell(1, 1, m_curves);
    m_curves->SetOwner(this);
    m_curves->AddCurve(CPowerWaveView::kMeasured, QStringLiteral("P测量值"), true, 0x00FF00);
    m_curves->AddCurve(CPowerWaveView::kSetPoint, QStringLiteral("P指定值"), true, 0xFF00FF);
    m_curves->AddCurve(CPowerWaveView::kLimit, QStringLiteral("P限定值"), true, 0x0000FF);

    CProgressDlg* dialog = StatusDialog();
    const std::string config = Utility::GetConfigFolder();
    std::error_code ignored;
    std::filesystem::create_directories(config, ignored);
    dialog->LoadSettings(Utility::JoinPath(config, "PowerAccuracyTest.ini"));
    dialog->SetTestViewWindow(GetHwnd());
    m_process.AddObserver(dialog);
    m_process.AddObserver(this);
    TestStatusChangedPublisher::AddObserver(dialog);
    PromptInfoPublisher::AddObserver(dialog);
    m_wave->DrawSetPointCurve(dialog->maxPower());
    m_wave->DrawLimitCurve(dialog->maxPower());
    m_help->SetHelpText(kHelpText);
    SetPaneFrame(m_frame);
    m_frame->show();
    return 1;
}

void PowerAccuracyTestView::UpdateCommand(shell::CommandUpdate* update, IToolbarCallback* host)
{
    SetControlGroupCaption(host, QString::fromWCharArray(kTestName));
    if (!update || !m_frame)
        return;
    EnablePaneCommands(update, m_frame->CurrentIn(0, 0), 1103, m_statusPane, 1104, m_report, 1105);
}

void PowerAccuracyTestView::OnToolbarCommand(int id, const void*, int)
{
    if (OnTestControlCommand(id, kTestName))
        return;
    switch (id) {
    case 1103:
        if (m_frame)
            m_frame->ShowInCell(0, 0, m_statusPane);
        break;
    case 1104:
        if (!m_frame)
            break;
        if (!m_report) {
            m_report = new CPowerReportView;
            m_frame->ShowInCell(0, 0, m_report);
            FillReport();
        } else {
            m_frame->ShowInCell(0, 0, m_report);
        }
        break;
    case 1105:
        if (m_report)
            ExportReportCsv(m_report->Model(), GetHwnd());
        break;
    default:
        break;
    }
}

std::vector<double> PowerAccuracyTestView::SetPointList() const
{
    const CProgressDlg* dialog = StatusDialog();
    if (!dialog)
        return {};
    return {dialog->setPoints().begin(), dialog->setPoints().end()};
}

void PowerAccuracyTestView::FillReport()
{
    if (!m_report)
        return;
    m_report->SetSetPoints(SetPointList());
    m_report->SetDeviations(m_maxDeviations, StatusDialog()->maxDeviation());
    m_report->SetMeans(m_prompt.minuteMeans);
}

int PowerAccuracyTestView::QueryClose(int force, int)
{
    return QueryCloseTest(force, kTestName);
}

bool PowerAccuracyTestView::StartTest()
{
    if (!ConnectForTest(kTestName))
        return false;
    const CProgressDlg* dialog = StatusDialog();
    if (!CheckTestSource(dialog->groupSelected(), dialog->selection()))
        return false;
    if (!m_device->StartView(kTestName, 0, true))
        return false;
    m_maxDeviations.clear();
    if (m_report)
        m_report->ClearResults();
    AutoLock guard(lock());
    m_wave->ResetCurves();
    m_process.Start();
    m_prompt = PowerAccuracyPromptInfo{};
    SetTestState(1);
    return true;
}

wm::LRESULT PowerAccuracyTestView::OnViewMessage(wm::UINT message, wm::WPARAM wParam, wm::LPARAM)
{
    switch (message) {
    case kFrameReady:
        OnFrameReady();
        break;
    case kMaxPowerChanged:
        if (wParam)
            OnMaxPowerChanged();
        break;
    case kCurveShown:
        break;
    case kPromptArrived:
        OnPromptUpdate(wm::TakePosted<PowerAccuracyPromptInfo>(wParam));
        break;
    default:
        break;
    }
    return 0;
}

void PowerAccuracyTestView::OnFrameReady()
{
    AutoLock guard(lock());
    // A frame posted before a stop or pause is not taken: the chain moves only while the test runs.
    if (testState() != 1 || !currentFrame() || !m_qwInfo)
        return;
    const CProgressDlg* dialog = StatusDialog();
    const bool group = dialog->groupSelected();
    const int index = dialog->selection();
    m_item.SetFunction(9);
    m_item.SetElement(group ? m_channelCount + index : index);
    const QwLiveFrame& frame = *currentFrame();
    const QW_DATA_EX& extended = dataBlock().record();
    std::wstring name, value, unit;
    if (m_item.GetItemContents(&frame.Header(), &frame.Samples(), &extended, m_qwInfo, m_updateData.get(),
                               name, value, unit) != 0)
        return;
    double power = 0;
    if (!group) {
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
    m_process.Process(&m_data);
}

void PowerAccuracyTestView::UpdatePowerAccuracy(const PowerAccuracyPromptInfo* info)
{
    if (!info)
        return;
    // Each record travels with its own message: two records of one frame (its own and the minute's end)
    // are judged each as it was, not both as the later one.
    wm::PostOwned(GetHwnd(), kPromptArrived, std::make_unique<PowerAccuracyPromptInfo>(*info));
}

void PowerAccuracyTestView::OnPromptUpdate(std::unique_ptr<PowerAccuracyPromptInfo> record)
{
    if (!record)
        return;
    m_prompt = std::move(*record);
    m_wave->AddMeasuredPoint(m_prompt.minutes * 60.0, m_prompt.power);
    const CProgressDlg* dialog = StatusDialog();
    if (m_prompt.phase == 1) {
        const size_t step = static_cast<size_t>(m_prompt.meanCount);
        const auto& points = dialog->setPoints();
        if (step < points.size()) {
            const double deviation = std::fabs(m_prompt.power - points[step]);
            m_prompt.deviation = deviation;
            if (m_maxDeviations.size() <= step) {
                m_maxDeviations.resize(step + 1, 0.0);
                m_maxDeviations[step] = deviation;
            } else if (deviation > m_maxDeviations[step]) {
                m_maxDeviations[step] = deviation;
            }
            m_prompt.statText = AccuracyDeviationPasses(deviation, dialog->maxDeviation())
                                    ? L"统计状态：偏差正常"
                                    : L"统计状态：偏差超过最大允许范围，测试不通过！";
        }
        if (m_report)
            m_report->SetDeviations(m_maxDeviations, dialog->maxDeviation());
    } else {
        m_prompt.deviation = -1;
        m_prompt.statText = L"统计状态：不统计";
    }
    // A minute's mean comes with the record that ends the minute, which is no frame to judge: the table
    // takes the means from every record, or the last step's would never reach an open table.
    if (m_report)
        m_report->SetMeans(m_prompt.minuteMeans);
    NotifyPowerAccuracy(&m_prompt);
    if (m_prompt.progress == 100 && testState() != 0) {
        SetTestState(0);
        PublishState(0);
        if (m_device) {
            m_device->StopView(kTestName, 0);
            m_device->Disconnect(kTestName);
        }
    }
}

void PowerAccuracyTestView::OnMaxPowerChanged()
{
    const double maxPower = StatusDialog()->maxPower();
    m_wave->DrawSetPointCurve(maxPower);
    m_wave->DrawLimitCurve(maxPower);
    if (m_report)
        m_report->SetSetPoints(SetPointList());
}

void PowerAccuracyTestView::OnCurveShown(int curveId, bool shown)
{
    // What the list's message to its view carries: the curve and whether it is shown.
    if (m_wave)
        m_wave->ShowCurve(curveId, shown);
}

} // namespace gridwarden
