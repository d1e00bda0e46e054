#pragma once

#include "report/spreadsheet/file/Biff8Book.h"
#include "report/spreadsheet/file/IoBase.h"

namespace report {

// The .xls writer: keeps a workbook in memory and writes it as BIFF8 records in the stream "Workbook"
// of a compound file. Open starts an empty workbook with one sheet, "Sheet1"; styles are the palette
// colour of a bold 10 pt Arial font.
class Ibiff8 final : public IoBase {
public:
    Ibiff8();
    Ibiff8(const Ibiff8&) = delete;
    Ibiff8& operator=(const Ibiff8&) = delete;

    int Open(std::wstring path) override;
    // Appends a sheet and makes it current; refused (0, current sheet kept) for a name a sheet bears.
    int AddSheet(std::wstring name) override;
    int RenameSheet(std::wstring name) override;
    // Removes the sheet of that name. The last sheet cannot be removed; when the current sheet goes, the
    // sheet that takes its place (or the one before it, for the last) becomes current.
    int DeleteSheet(std::wstring name) override;
    int SetCellText(int row, int column, std::wstring text) override;
    int SetCellNumber(int row, int column, double value) override;
    // Gives the cell the bold Arial font in palette colour `style`; returns the cell's XF index, 0 when
    // not done.
    int SetCellStyle(int row, int column, int style) override;
    // Leaves the cell's look as it is; 0.
    int ClearCellStyle(int row, int column) override;
    // Writes the workbook; the file is closed afterwards. A failed or cancelled save leaves an earlier
    // file at `path` as it was.
    int SaveAs(std::wstring path) override;
    // A non-null observer replaces the earlier one; null keeps it (result 0).
    int SetSaveObserver(SaveObserver* observer) override;
    // Makes the sheet at `index` (0-based, in workbook order) current; 0 when there is none.
    int SelectSheet(int index) override;

    const biff8::Book& Book() const { return m_book; }

private:
    bool Ready() const { return m_opened && m_current >= 0 && m_current < m_book.SheetCount(); }

    bool m_opened = false;
    int m_current = -1; // index of the current sheet in the workbook
    biff8::Book m_book;
    biff8::FontDesc m_font;
    biff8::XfDesc m_format;
    SaveObserver* m_observer = nullptr;
};

} // namespace report
