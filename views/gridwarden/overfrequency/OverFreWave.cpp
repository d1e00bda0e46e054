/*
 * Plots each prompt record at its frame count: the measured power on every call, the limits and
 * target only with statistics on, then one redraw for all.
 */
#include "views/gridwarden/overfrequency/OverFreWave.h"

#include "views/gridwarden/core/OverFrePromptInfo.h"

// The order must follow the enum, whose values AddPoint is given as trace indices.
OverFreWave::OverFreWave(QWidget* parent)
    : TraceChartPane(L"W",
                     {{L"P测量值---", RGB(0, 255, 0)},
                      {L"  P上限---", RGB(255, 0, 255)},
                      {L"P指定值---", RGB(255, 0, 0)},
                      {L"  P下限---", RGB(255, 255, 0)}},
                     parent)
{
    setObjectName(QStringLiteral("OverFreWave"));
}

void OverFreWave::AddFrame(const OverFrePromptInfo* info)
{
    if (!info)
        return;
    AddPoint(kMeasured, info->frameCount, info->measuredPower);
    if (info->statisticsOn) {
        AddPoint(kUpper, info->frameCount, info->upperLimit);
        AddPoint(kTarget, info->frameCount, info->targetPower);
        AddPoint(kLower, info->frameCount, info->lowerLimit);
    }
    UpdateAndRedraw(true);
}
