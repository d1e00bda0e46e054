/*
 * Builds a table of seven rows and five columns once, then writes step results into it in place.
 * Row 0 holds the headings and column 0 the step frequencies, so a result's row index is its step
 * number and FillRows writes columns 1 to 4 only.
 */
#include "views/gridwarden/overfrequency/OverFreReportView.h"

#include "views/gridwarden/panes/ReportCells.h"
#include "views/gridwarden/core/OverFrePromptInfo.h"

#include <cstdio>

namespace {

QString Watts(double value)
{
    char buffer[64];
    // snprintf cuts what does not fit, so an extreme value cannot overrun the buffer.
    std::snprintf(buffer, sizeof buffer, "%.4f W", value);
    return QString::fromLatin1(buffer);
}

} // namespace

OverFreReportView::OverFreReportView(QWidget* parent) : compat::ui::ReportControl(parent)
{
    setObjectName(QStringLiteral("OverFreReportView"));
    BuildTable();
}

void OverFreReportView::BuildTable()
{
    gridwarden::BuildReportTable(*this, 5, 7, {1, 3, 5});
    const char* const heads[5] = {"频率指定值", "有功功率测量值", "有功功率指定值", "有功功率偏差",
                                  "偏差是否在10%PEMax范围内"};
    for (int c = 0; c < 5; ++c)
        SetReportCell(*this, 0, c, QString::fromUtf8(heads[c]));
    const char* const steps[6] = {"50.2Hz", "50.70Hz", "51.15Hz", "50.70Hz", "50.2Hz", "50Hz"};
    for (int r = 0; r < 6; ++r)
        SetReportCell(*this, r + 1, 0, QString::fromLatin1(steps[r]));
    Populate();
}

void OverFreReportView::FillRows(const OverFrePromptInfo* info)
{
    if (!info)
        return;
    // stepRows[0] is step 1 and goes to row 1; the bound of 6 keeps a longer record inside the
    // table.
    for (std::size_t i = 0; i < info->stepRows.size() && i < 6; ++i) {
        const OverFreStepRow& row = info->stepRows[i];
        const int r = static_cast<int>(i) + 1;
        SetReportCell(*this, r, 1, Watts(row.measuredPower));
        SetReportCell(*this, r, 2, Watts(row.targetPower));
        SetReportCell(*this, r, 3, Watts(row.deviation));
        SetReportCell(*this, r, 4, row.withinTolerance ? QStringLiteral("是") : QStringLiteral("否"));
    }
    Populate();
}
