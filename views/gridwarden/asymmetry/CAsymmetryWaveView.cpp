/*
 * Draws four traces against the test's elapsed time: AddFrame appends one point to each trace per
 * prompt record, and ShowTraceAndRedraw shows or hides a single trace.
 */
#include "views/gridwarden/asymmetry/CAsymmetryWaveView.h"

#include "views/gridwarden/core/AsymmetryPromptInfo.h"

CAsymmetryWaveView::CAsymmetryWaveView(QWidget* parent)
    : TraceChartPane(L"VA",
                     {{L"S1---", RGB(255, 0, 255)},
                      {L"S2---", RGB(0, 255, 0)},
                      {L"S3---", RGB(255, 255, 255)},
                      {L"最大不平衡度---", RGB(255, 0, 0)}},
                     parent)
{
    setObjectName(QStringLiteral("CAsymmetryWaveView"));
}

void CAsymmetryWaveView::AddFrame(const AsymmetryPromptInfo* info)
{
    if (!info)
        return;
    // The order must match the enum in the header and the constructor's trace list, because i
    // serves as the trace index.
    const double values[4] = {info->s1, info->s2, info->s3, info->maxUnbalance};
    for (int i = 0; i < 4; ++i) {
        AddPoint(i, info->elapsed, values[i]);
        // The time axis follows the test, so that all five minutes stay in sight.
        UpdateAndRedraw(i == 3);
    }
}

void CAsymmetryWaveView::ShowTraceAndRedraw(int index, bool shown)
{
    ShowTrace(index, shown);
    UpdateAndRedraw(false);
}
