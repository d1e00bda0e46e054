#pragma once

// Sheetwright: the spreadsheet export library. Callers take interfaces of the library object through
// Create_Object, use them on one thread, and end with Delete_Object on that same thread.
//
// Every thread has its own library object: Create_Object and Delete_Object on one thread never reach the
// object of another, so two exports running on two threads (two report views) cannot disturb each other.
//
// Text arguments are wide strings passed by value; the callee works on its own copy. Rows, columns and
// sheets count from 0 in IIO. Results: 1 when the operation was done, 0 when it was not (the writer kept
// its state), unless an operation says otherwise.

#include <string>

#define SHEETWRIGHT_EXPORT __attribute__((visibility("default")))

namespace report {

// Told how a save of the .xls writer proceeds; called on the thread that calls SaveAs, during that call.
class SaveObserver {
public:
    // One row of a sheet has been turned into records.
    virtual void Step() = 0;
    // True stops the save; the target file is then left as it was.
    virtual bool IsCancelled() = 0;
    // The save has ended (after a cancel too, not after a failed write).
    virtual void Finish() = 0;

protected:
    ~SaveObserver() = default;
};

// Root of the library's interfaces: type 0 or 1 IPutData, 2 IDocument, 3 IDataBase, 4 ILayout, 5 IIO.
// Writes the interface to *out and returns nonzero; any other type writes null and returns 0.
class IManage {
public:
    virtual int QueryInterface(int type, void** out) = 0;

protected:
    ~IManage() = default;
};

// The workbook automation interfaces drive the library's in-memory workbook (the stand-in for the
// spreadsheet program): IDocument opens, creates and saves it, ILayout selects and formats, IPutData writes.
// Rows, columns and sheets count from 1 here. What the spreadsheet program would refuse (a sheet below 1, a
// move off the sheet, a bad address, colour index or sheet name) returns 0 and leaves the selection as it
// was; before New or Open every operation returns 0.
class IPutData : public IManage {
public:
    // The text into every cell of the selection; a decimal number is stored as a number.
    virtual int PutValue(std::wstring text) = 0;
    virtual int PutCellText(std::wstring text, int row, int column) = 0;
    // The formula ("=SUM(A1:A3)") and its number format into the selection.
    virtual int PutFormula(std::wstring formula, std::wstring numberFormat) = 0;
    // A chart of first:last of the current sheet, series by rows named by the first column, placed in
    // points. `type` is the spreadsheet program's gallery number (1 area, 2 bar, 3 column, 4 line, 5 pie,
    // -4120 doughnut, -4151 radar, -4169 scatter; the 3-D ones drawn as their flat kinds).
    virtual int AddChart(int type, std::wstring first, std::wstring last, int left, int top, int width,
                         int height, std::wstring title) = 0;
    // The picture file stretched over the selection, on the sheet New made first; the numbers are unused.
    virtual int AddPicture(std::wstring path, int, int, int, int) = 0;
    // Merges B2:D3 and selects every cell of the sheet.
    virtual int MergeTitleCells() = 0;
    virtual int PutValueAtMarker(std::wstring text, std::wstring marker) = 0;
    virtual int PutValueAtCell(std::wstring text, int sheet, int row, int column) = 0;
    virtual int PutDbValueAtMarker(int record, int field, std::wstring marker) = 0;
    virtual int PutDbQueryAtMarker(std::wstring query, std::wstring marker) = 0;
    virtual int PutDbValueAtCell(int record, int field, int sheet, int row, int column) = 0;
    virtual int PutDbQueryAtCell(std::wstring query, int sheet, int row, int column) = 0;
    virtual int FormatInt(int number) = 0;
    virtual int PutDbColumnMatches(std::wstring field, int sheet, int row, int column) = 0;

protected:
    ~IPutData() = default;
};
class IDocument : public IManage {
public:
    // Saves to the file the workbook was opened from or last saved as; 0 when it has none.
    virtual int Save() = 0;
    virtual int SaveAs(std::wstring path) = 0;
    // Opens an existing .xlsx (values, texts, looks and sheets); 0 and nothing changed when it cannot.
    virtual int Open(std::wstring path) = 0;
    // A fresh workbook of one sheet; the text is not used.
    virtual int New(std::wstring text) = 0;
    virtual int IsAvailable(std::wstring text) = 0;
    virtual void ReleaseAll() = 0;
    // Ends the workbook. When SetVisible(true) made it visible, a saved copy is opened for the user through
    // the desktop-open service instead of discarding it.
    virtual void CloseAndQuit() = 0;
    virtual std::wstring GetVersion() = 0;

protected:
    ~IDocument() = default;
};
// Copies of a database into the workbook over ODBC. The file's kind picks the driver: .db, .sqlite and
// .sqlite3 the SQLite3 driver, anything else the MDBTools driver of Access files. Table names are quoted as
// identifiers; statements (and the suffix of QueryWithValue) are run as the caller gives them and are never
// to be built from user input.
class IDataBase : public IManage {
public:
    // Connects to the database file (a relative name is in the program folder), unless a connection is
    // open already, which then stays. A failure shows "Database error: " with the driver's text and
    // returns 0.
    virtual int Open(std::wstring name) = 0;
    // The table recordset on the statement.
    virtual int OpenRecordset(std::wstring statement) = 0;
    // Every user table of the catalogue at A1 of a sheet of its own, named after it, from sheet 1.
    virtual int WriteAllTables() = 0;
    // The table at the selection: field names in the first row, a record a row below.
    virtual int WriteTable(std::wstring table) = 0;
    virtual int SetTable(std::wstring table) = 0;
    // Field `field` of record `record` of the query recordset, counting on from where it stands; empty
    // beyond its records.
    virtual std::wstring GetFieldValue(int record, int field) = 0;
    virtual std::wstring QueryFirstField(std::wstring statement) = 0;
    // The query recordset on the statement followed by " '<FormatInt's number>'".
    virtual int QueryWithValue(std::wstring statement) = 0;

protected:
    ~IDataBase() = default;
};
class ILayout : public IManage {
public:
    virtual int SetVisible(bool visible) = 0;
    // Selects A1 of the sheet; a number past the last sheet adds exactly one sheet. Resets the movement
    // counters.
    virtual int SelectSheet(int sheet) = 0;
    virtual int NextSheet() = 0;
    virtual int SelectCell(int row, int column) = 0;
    virtual int SelectRange(std::wstring first, std::wstring last) = 0;
    virtual int SelectRangeText(std::wstring first, std::wstring last) = 0;
    // Slots 7 to 9 work on the used range of the sheet, not on the selection.
    virtual int SetWrapText() = 0;
    virtual int CenterHorizontally() = 0;
    virtual int CenterVertically() = 0;
    virtual int MergeSelection() = 0;
    virtual int MergeAcross(int columns, int) = 0;
    virtual int MergeDown(int rows) = 0;
    virtual int MoveLeft(int n) = 0;
    virtual int MoveRight(int n) = 0;
    virtual int MoveDown(int n) = 0;
    virtual int MoveUp(int n) = 0;
    virtual int ReturnToStartColumn() = 0;
    virtual int ReturnToStartRow() = 0;
    // Zero, empty and false leave that part of the font as it is.
    virtual int SetFont(int colourIndex, int size, std::wstring name, bool bold) = 0;
    virtual int SetColumnWidth(int width) = 0;
    virtual int DrawBorder(int) = 0;
    // A thin outline around the address read relative to the first cell of the used range.
    virtual int DrawRangeBorder(std::wstring address) = 0;
    virtual int SetBackgroundColor(int colourIndex) = 0;
    virtual int RenameSheet(std::wstring name) = 0;

protected:
    ~ILayout() = default;
};

// The file-writer front: writes .xls (kind 0) or .xlsx (kind 1) workbooks through the writer chosen by
// SelectWriter. Every operation before the first SelectWriter returns 0 and does nothing.
class IIO : public IManage {
public:
    // Kind 0: a fresh .xls writer; kind 1: a fresh .xlsx writer, either replacing the current writer and
    // discarding its unsaved workbook. Any other kind changes nothing and returns 0.
    virtual int SelectWriter(int kind) = 0;
    virtual int AddSheet(std::wstring name) = 0;
    // .xlsx: the template package to fill; .xls: not read, starts an empty workbook with sheet "Sheet1".
    virtual int Open(std::wstring path) = 0;
    virtual int SetCellText(int row, int column, std::wstring text) = 0;
    virtual int SetCellNumber(int row, int column, double value) = 0;
    virtual int SaveAs(std::wstring path) = 0;
    virtual int RenameSheet(std::wstring name) = 0;
    virtual int DeleteSheet(std::wstring name) = 0;
    virtual int SetSaveObserver(SaveObserver* observer) = 0;
    virtual int SetCellStyle(int row, int column, int style) = 0;
    virtual int ClearCellStyle(int row, int column) = 0;
    virtual int SelectSheet(int index) = 0;

protected:
    ~IIO() = default;
};

} // namespace report

extern "C" {
// Creates the calling thread's library object when it has none and gives its interface `type` through
// `out`. 1 on success; 0 for an unknown type (*out = null), a null `out` or when no object can be made.
SHEETWRIGHT_EXPORT int Create_Object(int type, void** out);
// Destroys the calling thread's library object, with its writer and any unsaved workbook.
SHEETWRIGHT_EXPORT void Delete_Object();
}
