/*
 * Keeps a table of 11 rows and 6 columns: row 0 holds the minute headings, column 0 the titles,
 * and columns 1 to 5 one minute each. BuildTable writes the fixed captions once at construction;
 * FillRows then rewrites the value cells from the record's minuteRows on each call and adds the
 * two maxima once five minutes are there.
 */
#include "views/gridwarden/asymmetry/AsymmetryReportView.h"

#include "views/gridwarden/panes/ReportCells.h"
#include "views/gridwarden/core/AsymmetryPromptInfo.h"

#include <cstdio>

namespace {

QString VoltAmperes(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f VA", value);
    return QString::fromLatin1(buffer);
}

constexpr int kMinutes = 5;

} // namespace

AsymmetryReportView::AsymmetryReportView(QWidget* parent) : compat::ui::ReportControl(parent)
{
    setObjectName(QStringLiteral("AsymmetryReportView"));
    BuildTable();
}

void AsymmetryReportView::BuildTable()
{
    gridwarden::BuildReportTable(*this, 6, 11, {1, 3, 5, 7, 9});
    for (int m = 1; m <= kMinutes; ++m)
        SetReportCell(*this, 0, m, QStringLiteral("第%1min均值").arg(m));
    const char* const titles[10] = {"S1",
                                    "S2",
                                    "S3",
                                    "统计",
                                    "|S1-S2|",
                                    "|S2-S3|",
                                    "|S1-S3|",
                                    "不平衡度",
                                    "最大不平衡度 = ",
                                    "300s最大不平衡度 = "};
    for (int r = 0; r < 10; ++r)
        SetReportCell(*this, r + 1, 0, QString::fromUtf8(titles[r]));
    HighlightRow(9);
    HighlightRow(10);
    Populate();
}

void AsymmetryReportView::HighlightRow(int row)
{
    if (compat::ui::ReportRecord* record = GetRecord(row))
        record->SetBackgroundColor(gridwarden::kReportGridColour);
}

void AsymmetryReportView::FillRows(const AsymmetryPromptInfo* info)
{
    if (!info)
        return;
    const auto& rows = info->minuteRows;
    for (std::size_t i = 0; i < rows.size() && i < kMinutes; ++i) {
        const int c = static_cast<int>(i) + 1;
        const AsymmetryMinuteRow& m = rows[i];
        // The order follows the titles of rows 1 to 7; the 0 only holds the place of row 4, so
        // that r + 1 stays the row number.
        const double cells[7] = {m.s1Mean, m.s2Mean, m.s3Mean, 0, m.diff12, m.diff23, m.diff13};
        for (int r = 0; r < 7; ++r)
            if (r != 3) // the "统计" row stays empty
                SetReportCell(*this, r + 1, c, VoltAmperes(cells[r]));
        SetReportCell(*this, 8, c, VoltAmperes(m.unbalance));
    }
    // Until five minutes are complete, rows 9 and 10 are not touched. Row 9 is computed here, row
    // 10 is taken as given: a largest minute value of 4050 with a maxUnbalance of 5000 shows 4050
    // and 5000.
    if (rows.size() == kMinutes) {
        double largest = rows[0].unbalance;
        for (const AsymmetryMinuteRow& m : rows)
            if (m.unbalance > largest)
                largest = m.unbalance;
        SetReportCell(*this, 9, 1, VoltAmperes(largest));
        SetReportCell(*this, 10, 1, VoltAmperes(info->maxUnbalance));
    }
    Populate();
}
