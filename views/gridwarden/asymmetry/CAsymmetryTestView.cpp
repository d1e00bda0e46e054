/*
 * Feeds the three apparent powers of each taken frame to m_process, and passes the prompt records
 * arriving in UpdateAsymmetry to the chart and, if there is one, the result table. The record at
 * 100 % also ends the run.
 */
#include "views/gridwarden/asymmetry/CAsymmetryTestView.h"

namespace gridwarden {

const wchar_t CAsymmetryTestView::kHelpText[] =
    L"\r\n  三相不平衡测试说明\r\n\r\n  1、统计300s的三相视在功率数据\r\n\r\n"
    L"  2、统计最大不平衡度\r\n\r\n"
    L"  3、最大不平衡度超过4600VA，测试不通过\r\n";

// The group's caption carries "度", the test's name does not.
CAsymmetryTestView::CAsymmetryTestView()
    : TableTestView(QStringLiteral("CAsymmetryTestView"), kTestName, QStringLiteral("三相不平衡度测试"),
                    10104, {1112, 1113, 1119},
                    {{CAsymmetryWaveView::kS1, QStringLiteral("S1"), RGB(255, 0, 255)},
                     {CAsymmetryWaveView::kS2, QStringLiteral("S2"), RGB(0, 255, 0)},
                     {CAsymmetryWaveView::kS3, QStringLiteral("S3"), RGB(255, 255, 255)},
                     {CAsymmetryWaveView::kMaxUnbalance, QStringLiteral("最大不平衡度"), RGB(255, 0, 0)}},
                    kHelpText)
{
}

bool CAsymmetryTestView::SourcesPresent(const AsymmetrySettings& settings)
{
    for (int n = 0; n < 3; ++n)
        if (!CheckTestSource(settings.useGroup[n], settings.index[n]))
            return false;
    return true;
}

void CAsymmetryTestView::OnFrameTaken(const QwLiveFrame& frame)
{
    const AsymmetrySettings& settings = m_settings.Get();
    m_data.values.clear();
    // S1, S2 and S3 together or not at all.
    for (int n = 0; n < 3; ++n) {
        const std::optional<double> s =
            ReadPower(frame, Power::apparent, settings.useGroup[n] != 0, settings.index[n]);
        // The frame does not reach m_process; values read so far are dropped by the clear at the
        // next frame.
        if (!s)
            return;
        m_data.values.push_back(*s);
    }
    m_process.Process(&m_data);
}

void CAsymmetryTestView::UpdateAsymmetry(const AsymmetryPromptInfo* info)
{
    if (!info)
        return;
    m_wave->AddFrame(info);
    if (m_report)
        m_report->FillRows(info);
    // The state is set to 0 before the run is ended, so a further record at 100 % only updates the
    // chart and table.
    if (info->progress == 100 && testState() != 0) {
        // The test ends by itself; the device keeps the view until stop or close.
        SetTestState(0);
        PublishState(0);
        EndRunKeepingView();
    }
}

// The constructor uses the chart's trace indices as curve ids, so the id passes through unchanged.
void CAsymmetryTestView::OnCurveShown(int curveId, bool shown)
{
    m_wave->ShowTraceAndRedraw(curveId, shown);
}

} // namespace gridwarden
