/*
 * Runs the active-power accuracy test on live readings. Each frame's power goes to the data
 * process, whose prompt records come back through UpdatePowerAccuracy, are posted to this view's
 * own window and are judged in OnPromptUpdate against the dialog's set points. The judged record
 * then feeds the chart, the result table if one is open, and the registered prompt observers.
 * m_prompt and m_maxDeviations hold the results of the current run, so a table opened late can be
 * filled from them. MakePanes must run before OnPanesMade, which wires up the dialog and chart it
 * creates.
 */
#include "views/gridwarden/PowerAccuracyTestView.h"

#include "app/sdk/IDevice.h"
#include "base/ProgramFolder.h"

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
    : PaneTestView(QStringLiteral("PowerAccuracyTestView"), kTestName, QString::fromWCharArray(kTestName),
                   10102, {1103, 1104, 1105})
{
}

PowerAccuracyTestView::~PowerAccuracyTestView()
{
    // The publishers hold the dialog; it goes with the panes, after them.
    m_process.RemoveObserver(StatusDialog());
    m_process.RemoveObserver(this);
}

CProgressDlg* PowerAccuracyTestView::StatusDialog() const
{
    // Null until MakePanes has run, a state the destructor and SetPointList can both meet.
    return m_statusPane ? m_statusPane->Dialog() : nullptr;
}

PaneTestView::Panes PowerAccuracyTestView::MakePanes()
{
    m_statusPane = new PowerAccuracyTestStatusView;
    m_wave = new CPowerWaveView;
    // The null third entry leaves the report out of the initial panes; MakeReport builds it on
    // demand. Colours have red in the low byte, so 0x0000FF is the red limit curve.
    return {m_statusPane,
            m_wave,
            nullptr,
            {{CPowerWaveView::kMeasured, QStringLiteral("P测量值"), 0x00FF00},
             {CPowerWaveView::kSetPoint, QStringLiteral("P指定值"), 0xFF00FF},
             {CPowerWaveView::kLimit, QStringLiteral("P限定值"), 0x0000FF}},
            kHelpText};
}

void PowerAccuracyTestView::OnPanesMade()
{
    CProgressDlg* dialog = StatusDialog();
    const std::string config = Utility::GetConfigFolder();
    std::error_code ignored;
    // The error_code overload reports failure without throwing, so a folder that cannot be created
    // does not stop the view from being set up.
    std::filesystem::create_directories(config, ignored);
    dialog->LoadSettings(Utility::JoinPath(config, "PowerAccuracyTest.ini"));
    dialog->SetTestViewWindow(GetHwnd());
    m_process.AddObserver(dialog);
    m_process.AddObserver(this);
    TestStatusChangedPublisher::AddObserver(dialog);
    PromptInfoPublisher::AddObserver(dialog);
    // Both curves scale with PEmax, so they are drawn only after LoadSettings has read it.
    m_wave->DrawSetPointCurve(dialog->maxPower());
    m_wave->DrawLimitCurve(dialog->maxPower());
}

QWidget* PowerAccuracyTestView::MakeReport()
{
    m_report = new CPowerReportView;
    FillReport();
    return m_report;
}

void PowerAccuracyTestView::ExportReport()
{
    ExportReportCsv(m_report->Model(), GetHwnd());
}

std::vector<double> PowerAccuracyTestView::SetPointList() const
{
    const CProgressDlg* dialog = StatusDialog();
    if (!dialog)
        return {};
    // The braces pick the vector's iterator-range constructor, because iterators do not convert to
    // double; the result is a copy, independent of the dialog's array.
    return {dialog->setPoints().begin(), dialog->setPoints().end()};
}

// Brings a newly made table up to date with the run so far, since records handled before it
// existed were never shown in it.
void PowerAccuracyTestView::FillReport()
{
    if (!m_report)
        return;
    m_report->SetSetPoints(SetPointList());
    m_report->SetDeviations(m_maxDeviations, StatusDialog()->maxDeviation());
    m_report->SetMeans(m_prompt.minuteMeans);
}

bool PowerAccuracyTestView::CheckSources()
{
    const CProgressDlg* dialog = StatusDialog();
    return CheckTestSource(dialog->groupSelected(), dialog->selection());
}

bool PowerAccuracyTestView::StartTest()
{
    // Opening the run comes first, so a refused start leaves the previous results and curves
    // untouched.
    if (!OpenRun(kTestName, 0))
        return false;
    m_maxDeviations.clear();
    if (m_report)
        m_report->ClearResults();
    m_wave->ResetCurves();
    m_process.Start();
    // Drops the last run's means, which FillReport would otherwise put into a table opened before
    // the first new record.
    m_prompt = PowerAccuracyPromptInfo{};
    SetTestState(1);
    return true;
}

wm::LRESULT PowerAccuracyTestView::OnViewMessage(wm::UINT message, wm::WPARAM wParam, wm::LPARAM)
{
    switch (message) {
    case kMaxPowerChanged:
        if (wParam)
            OnMaxPowerChanged();
        break;
    case kCurveShown:
        break;
    case kPromptArrived:
        // The message carries ownership of the record; TakePosted turns wParam back into the
        // unique_ptr that frees it.
        OnPromptUpdate(wm::TakePosted<PowerAccuracyPromptInfo>(wParam));
        break;
    default:
        break;
    }
    return 0;
}

// Passes on one value per frame, read from the channel or group selected at that moment. A frame
// without a reading is skipped, so the process sees no sample for it.
void PowerAccuracyTestView::OnFrameTaken(const QwLiveFrame& frame)
{
    const CProgressDlg* dialog = StatusDialog();
    const std::optional<double> power =
        ReadPower(frame, Power::active, dialog->groupSelected(), dialog->selection());
    if (!power)
        return;
    // m_data is reused between frames; without the clear, older values would stay in front of the
    // new one.
    m_data.values.clear();
    m_data.values.push_back(*power);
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
    // Minutes become the chart's seconds: 2.5 minutes is plotted at 150.
    m_wave->AddMeasuredPoint(m_prompt.minutes * 60.0, m_prompt.power);
    const CProgressDlg* dialog = StatusDialog();
    if (m_prompt.phase == 1) {
        // The number of finished means is also the index of the step being judged. With PEmax 3.5
        // and two means done, step 2 has the 80 % set point, 2.8; a reading of 2.9 deviates by
        // 0.1, against a permitted 5 % of PEmax, 0.175.
        const size_t step = static_cast<size_t>(m_prompt.meanCount);
        const auto& points = dialog->setPoints();
        if (step < points.size()) {
            const double deviation = std::fabs(m_prompt.power - points[step]);
            m_prompt.deviation = deviation;
            if (m_maxDeviations.size() <= step) {
                // Growing to step + 1 keeps the index equal to the step even if earlier steps had
                // no judged frame; those entries stay 0.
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
        // A real deviation comes from fabs and is never negative, so -1 can mark a record that was
        // not judged.
        m_prompt.deviation = -1;
        m_prompt.statText = L"统计状态：不统计";
    }
    // A minute's mean comes with the record that ends the minute, which is no frame to judge: the table
    // takes the means from every record, or the last step's would never reach an open table.
    if (m_report)
        m_report->SetMeans(m_prompt.minuteMeans);
    // Sent after the judging, so that observers receive the deviation and status text filled in
    // above.
    NotifyPowerAccuracy(&m_prompt);
    // The state is cleared first inside this block, so a further record at 100 does not stop the
    // run twice.
    if (m_prompt.progress == 100 && testState() != 0) {
        SetTestState(0);
        PublishState(0);
        StopRun(kTestName);
        if (m_device)
            m_device->Disconnect(kTestName);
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
