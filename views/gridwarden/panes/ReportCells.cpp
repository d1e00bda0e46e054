/*
 * Lays out a report table as blank text items, then writes, empties and reads them by row and
 * column index. Building puts every record and item in place, so the later calls only change or
 * read captions. For the CSV export the captions are first gathered into string lists, one per
 * record, and those are handed on to the writer.
 */
#include "views/gridwarden/panes/ReportCells.h"

#include "compat/ui/ReportControl.h"
#include "views/gridwarden/TestPanes.h"

#include <QHeaderView>

#include <memory>

namespace gridwarden {

void BuildReportTable(compat::ui::ReportControl& table, int columns, int rows,
                      std::initializer_list<int> shaded)
{
    // Drops records but not columns, which is why the table must come without any.
    table.RemoveAllRecords();
    for (int c = 0; c < columns; ++c)
        table.AddColumn(QString(), 120);
    table.header()->setStretchLastSection(false);
    table.header()->hide();
    table.setRootIsDecorated(false);
    table.setSelectionMode(QAbstractItemView::NoSelection);
    table.SetAllowEdit(false);
    table.SetGridColor(kReportGridColour);
    for (int r = 0; r < rows; ++r) {
        auto* record = table.AddRecord(std::make_unique<compat::ui::ReportRecord>());
        for (int c = 0; c < columns; ++c)
            record->AddItem(std::make_unique<compat::ui::ReportRecordItem>());
    }
    for (int r : shaded)
        if (compat::ui::ReportRecord* record = table.GetRecord(r))
            record->SetBackgroundColor(kReportShadeColour);
    table.Populate();
}

} // namespace gridwarden

void ClearReportCells(compat::ui::ReportControl& table)
{
    // Both loops start at 1 to spare the titles: with 7 rows of 5 items, 6 x 4 = 24 captions are
    // blanked.
    for (int r = 1; r < table.GetRecordCount(); ++r) {
        compat::ui::ReportRecord* record = table.GetRecord(r);
        for (int c = 1; record && c < record->GetItemCount(); ++c)
            record->GetItem(c)->SetCaption(QString());
    }
    table.Populate();
}

void SetReportCell(compat::ui::ReportControl& table, int row, int column, const QString& text)
{
    compat::ui::ReportRecord* record = table.GetRecord(row);
    if (!record)
        return;
    if (compat::ui::ReportRecordItem* item = record->GetItem(column))
        item->SetCaption(text);
}

std::vector<QStringList> ReportCaptions(const compat::ui::ReportControl& table)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < table.GetRecordCount(); ++r) {
        QStringList row;
        if (const compat::ui::ReportRecord* record = table.GetRecord(r))
            for (int c = 0; c < record->GetItemCount(); ++c)
                row << record->GetItem(c)->GetCaption();
        // A null record still adds an empty list, so list index and row index stay equal.
        rows.push_back(row);
    }
    return rows;
}

bool gridwarden::ExportReportCsv(const compat::ui::ReportControl& table, compat::winmsg::HWND owner)
{
    // Picks the overload that takes rows of strings, so this is no recursion.
    return ExportReportCsv(ReportCaptions(table), owner);
}
