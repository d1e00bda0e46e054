/*
 * Turns the rows of a prompt record into formatted text cells below a caption row. The constructor
 * builds the table and its captions; after that FillRows rewrites cells from the record and
 * ClearRows blanks them. Captions and row texts are matched by column position alone, so a column
 * change has to be made in both lists.
 */
#include "views/gridwarden/curve/CharacterCurveReportView.h"

#include "views/gridwarden/core/CurveTestRecords.h"
#include "views/gridwarden/panes/ReportCells.h"

#include <cstdio>
#include <memory>

namespace {

// The format must consume exactly one double. Text longer than 127 characters is cut off, still
// terminated.
QString Format(const char* format, double value)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, value);
    return QString::fromUtf8(buf);
}

} // namespace

CharacterCurveReportView::CharacterCurveReportView(QWidget* parent) : compat::ui::ReportControl(parent)
{
    setObjectName(QStringLiteral("CharacterCurveReportView"));
    BuildTable();
}

void CharacterCurveReportView::BuildTable()
{
    // Eleven records to start with, the odd ones tinted.
    gridwarden::BuildReportTable(*this, kColumns, 11, {1, 3, 5, 7, 9});
    static const char* const kCaptions[kColumns] = {
        "P跳变",     "P测量值", "P/PEMax",       "S测量值", "Lamda测量值",   "Lamda特征线指定值",
        "Lamda偏差", "Q测量值", "Q特征线指定值", "Q偏差",   "是否符合特征线"};
    for (int c = 0; c < kColumns; ++c)
        SetReportCell(*this, 0, c, QString::fromUtf8(kCaptions[c]));
    Populate();
}

// row is the index the new record will get, so the tint carries on the initial pattern: record 11,
// the first one appended, is odd and tinted. The items must exist before a cell text can be set.
void CharacterCurveReportView::AppendRecord(int row)
{
    auto* record = AddRecord(std::make_unique<compat::ui::ReportRecord>());
    for (int c = 0; c < kColumns; ++c)
        record->AddItem(std::make_unique<compat::ui::ReportRecordItem>());
    if (row % 2 == 1)
        record->SetBackgroundColor(gridwarden::kReportShadeColour);
}

void CharacterCurveReportView::FillRows(const CurvePromptInfo* info, double maxPower)
{
    if (!info)
        return;
    const QString none = QStringLiteral("不存在");
    // Bounded by both the announced count and the rows really held, so a count that is too large
    // reads nothing past the end.
    for (int i = 0; i < info->rowCount && i < static_cast<int>(info->rows.size()); ++i) {
        const int r = i + 1;
        // The initial 11 records hold the captions and 10 rows. Result row 10 (counted from 0)
        // goes to record 11, which needs 12 records, so one is appended.
        while (GetRecordCount() < r + 1)
            AppendRecord(GetRecordCount());
        const CurveTestRow& row = info->rows[static_cast<std::size_t>(i)];
        const bool has = row.hasCharacteristic != 0;
        // Same order as the captions. Without a characteristic the four cells that depend on it
        // show the placeholder. The verdict is independent of that: exactly 1 counts as
        // conforming, any other value as not.
        const QString texts[kColumns] = {QString::fromStdWString(row.hopText),
                                         Format("%.4f W", row.P),
                                         Format("%.4f", row.P / maxPower),
                                         Format("%.4f VA", row.S),
                                         Format("%.5f", row.lambda),
                                         has ? Format("%.5f", row.lambdaChar) : none,
                                         has ? Format("%.5f", row.lambdaDiff) : none,
                                         Format("%.4f var", row.Q),
                                         has ? Format("%.4f var", row.qChar) : none,
                                         has ? Format("%.4f var", row.qDiff) : none,
                                         row.conforms == 1 ? QStringLiteral("符合")
                                                           : QStringLiteral("不符合")};
        for (int c = 0; c < kColumns; ++c)
            SetReportCell(*this, r, c, texts[c]);
    }
    Populate();
}

// Starts at 1 to spare the captions. FillRows does not blank rows beyond its record's count, so
// old texts disappear only here.
void CharacterCurveReportView::ClearRows()
{
    for (int r = 1; r < GetRecordCount(); ++r)
        for (int c = 0; c < kColumns; ++c)
            SetReportCell(*this, r, c, QString());
    Populate();
}
