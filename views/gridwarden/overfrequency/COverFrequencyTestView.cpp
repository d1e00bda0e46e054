#include "views/gridwarden/overfrequency/COverFrequencyTestView.h"

#include "base/records/QwDataEx.h"

namespace gridwarden {

const wchar_t COverFrequencyTestView::kHelpText[] =
    L"\r\n  过频测试操作步骤\r\n\r\n  1、设置软件最大有功功率PEMax\r\n\r\n"
    L"  2、按照50.2Hz、50.7Hz、51.15Hz、50.7Hz、50.2Hz、50Hz顺序调节设备频率\r\n\r\n"
    L"  3、调节设备频率后，再调节软件的频率值";

COverFrequencyTestView::COverFrequencyTestView()
    : TableTestView(QStringLiteral("COverFrequencyTestView"), kTestName, QString::fromWCharArray(kTestName),
                    10103, {1116, 1117, 1118},
                    {{OverFreWave::kMeasured, QStringLiteral("P测量值"), RGB(0, 255, 0)},
                     {OverFreWave::kUpper, QStringLiteral("P上限"), RGB(255, 0, 255)},
                     {OverFreWave::kTarget, QStringLiteral("P指定值"), RGB(255, 0, 0)},
                     {OverFreWave::kLower, QStringLiteral("P下限"), RGB(255, 255, 0)}},
                    kHelpText)
{
}

bool COverFrequencyTestView::SourcesPresent(const OverFreSettings& settings)
{
    return CheckTestSource(settings.useGroup, settings.index);
}

void COverFrequencyTestView::StartProcess()
{
    // The process reads the record at every frame: the step the operator reaches is handed back into it.
    m_process.Start(&m_settings.Get());
}

void COverFrequencyTestView::OnFrameTaken(const QwLiveFrame& frame)
{
    const OverFreSettings& settings = m_settings.Get();
    const int index = settings.index;
    const std::optional<double> power = ReadPower(frame, Power::active, settings.useGroup != 0, index);
    if (!power)
        return;
    m_data.values.clear();
    m_data.values.push_back(*power);
    // The frequency of the channel of the same number, also when a wiring group is judged: the group's
    // elements share the grid's frequency.
    const auto normal =
        dataBlock().record().get(qwdataex::normal, static_cast<uint32_t>(index < 0 ? 0 : index));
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
