#pragma once

// The pieces every grid-code result table shares: a table of text cells laid out alike (columns of 120
// pixels without captions, header hidden, no selection, vertical grid lines, shaded rows), and the two
// operations by which the tests fill and empty it. Row 0 and column 0 hold the table's fixed titles.
//
// User-interface thread only.

#include "compat/winmsg/WinMsg.h"
#include "compat/wintypes.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace compat::ui {
class ReportControl;
}

namespace gridwarden {

// The grid lines of every result table, and the shade of its alternate rows.
inline constexpr COLORREF kReportGridColour = 0x00E9C1A2;  // RGB(162, 193, 233)
inline constexpr COLORREF kReportShadeColour = 0x00FFEFE3; // RGB(227, 239, 255)

// Fills a table that has no columns yet with rows x columns empty text cells, laid out as above, with the
// rows of `shaded` on the shaded background.
void BuildReportTable(compat::ui::ReportControl& table, int columns, int rows,
                      std::initializer_list<int> shaded);

} // namespace gridwarden

// Empties every cell of rows 1.. and columns 1.. (the titles stay) and shows the table again.
void ClearReportCells(compat::ui::ReportControl& table);
// Sets one cell's text; a cell that does not exist is left alone. The caller repopulates.
void SetReportCell(compat::ui::ReportControl& table, int row, int column, const QString& text);
// Every row's captions, one per item, in row order: what the CSV export writes.
std::vector<QStringList> ReportCaptions(const compat::ui::ReportControl& table);

namespace gridwarden {
// The CSV export of the result tables (the one writer of the test views, with its questions and messages)
// for a report control: its captions, row by row.
bool ExportReportCsv(const compat::ui::ReportControl& table, compat::winmsg::HWND owner);
} // namespace gridwarden
