/*
 * Declares the single object behind five interfaces, which falls into parts with separate state.
 * IIO calls go to m_writer and need SelectWriter first. IDocument creates or opens m_book, and
 * ILayout and IPutData then work on its current sheet and selection, so New or Open has to come
 * before them. IDataBase has its own connection and recordsets. Small front classes sit between
 * the interfaces and the object so that operations with the same name can be implemented
 * separately.
 */
#pragma once

#include "report/spreadsheet/Sheetwright.h"

#include "compat/odbc/Odbc.h"
#include "report/spreadsheet/workbook/Workbook.h"

#include <memory>
#include <string>

namespace report {

// A forward declaration is enough because the header only holds a shared_ptr, which stores how to
// delete the writer at the moment it is made.
class IoBase;

// IIO, IDocument and ILayout share operation names (Open, SaveAs, SelectSheet, RenameSheet) with different
// meanings; these fronts give each interface's operations their own names in the object.
class IoFront : public IIO {
public:
    // These are final so that a call through IIO ends in the renamed Io operation. The object
    // overrides IoOpen and its companions; an Open declared in the object itself would clash with
    // the other interfaces.
    int Open(std::wstring path) final { return IoOpen(std::move(path)); }
    int SaveAs(std::wstring path) final { return IoSaveAs(std::move(path)); }
    int RenameSheet(std::wstring name) final { return IoRenameSheet(std::move(name)); }
    int SelectSheet(int index) final { return IoSelectSheet(index); }

protected:
    // Protected and not virtual, so the object cannot be deleted through a pointer to this front.
    // The other fronts follow the same rule.
    ~IoFront() = default;
    virtual int IoOpen(std::wstring path) = 0;
    virtual int IoSaveAs(std::wstring path) = 0;
    virtual int IoRenameSheet(std::wstring name) = 0;
    virtual int IoSelectSheet(int index) = 0;
};
class DocumentFront : public IDocument {
public:
    // Opening and saving here concern m_book, whereas the functions of the same name in IoFront go
    // to the writer.
    int Open(std::wstring path) final { return DocumentOpen(std::move(path)); }
    int SaveAs(std::wstring path) final { return DocumentSaveAs(std::move(path)); }

protected:
    ~DocumentFront() = default;
    virtual int DocumentOpen(std::wstring path) = 0;
    virtual int DocumentSaveAs(std::wstring path) = 0;
};
class DataBaseFront : public IDataBase {
public:
    // Open is the only name this interface shares with the others, so it is the only one
    // forwarded.
    int Open(std::wstring name) final { return DataBaseOpen(std::move(name)); }

protected:
    ~DataBaseFront() = default;
    virtual int DataBaseOpen(std::wstring name) = 0;
};
class LayoutFront : public ILayout {
public:
    // Sheet numbers count from 1 on this path, and a number past the end adds a sheet. IoFront's
    // SelectSheet passes its index to the writer unchanged.
    int SelectSheet(int sheet) final { return LayoutSelectSheet(sheet); }
    int RenameSheet(std::wstring name) final { return LayoutRenameSheet(std::move(name)); }

protected:
    ~LayoutFront() = default;
    virtual int LayoutSelectSheet(int sheet) = 0;
    virtual int LayoutRenameSheet(std::wstring name) = 0;
};

// The library object. The IPutData view is the object itself (first base). Each thread has its own
// object (see Sheetwright.h), so nothing here is shared between threads.
class CSheetwright : public IPutData,
                     public DocumentFront,
                     public DataBaseFront,
                     public LayoutFront,
                     public IoFront {
public:
    CSheetwright();
    virtual ~CSheetwright();
    // Callers hold interface pointers into this very object, and it is the sole owner of its
    // workbook, so it cannot be copied.
    CSheetwright(const CSheetwright&) = delete;
    CSheetwright& operator=(const CSheetwright&) = delete;

    int QueryInterface(int type, void** out) override;

    // IPutData
    int PutValue(std::wstring text) override;
    int PutCellText(std::wstring text, int row, int column) override;
    int PutFormula(std::wstring formula, std::wstring numberFormat) override;
    int AddChart(int type, std::wstring first, std::wstring last, int left, int top, int width, int height,
                 std::wstring title) override;
    int AddPicture(std::wstring path, int, int, int, int) override;
    int MergeTitleCells() override;
    int PutValueAtMarker(std::wstring text, std::wstring marker) override;
    int PutValueAtCell(std::wstring text, int sheet, int row, int column) override;
    int PutDbValueAtMarker(int record, int field, std::wstring marker) override;
    int PutDbQueryAtMarker(std::wstring query, std::wstring marker) override;
    int PutDbValueAtCell(int record, int field, int sheet, int row, int column) override;
    int PutDbQueryAtCell(std::wstring query, int sheet, int row, int column) override;
    int FormatInt(int number) override;
    int PutDbColumnMatches(std::wstring field, int sheet, int row, int column) override;

    // IDocument
    int Save() override;
    int New(std::wstring text) override;
    int IsAvailable(std::wstring text) override;
    void ReleaseAll() override;
    void CloseAndQuit() override;
    std::wstring GetVersion() override;

    // IDataBase
    int OpenRecordset(std::wstring statement) override;
    int WriteAllTables() override;
    int WriteTable(std::wstring table) override;
    int SetTable(std::wstring table) override;
    std::wstring GetFieldValue(int record, int field) override;
    std::wstring QueryFirstField(std::wstring statement) override;
    int QueryWithValue(std::wstring statement) override;

    // ILayout
    int SetVisible(bool visible) override;
    int NextSheet() override;
    int SelectCell(int row, int column) override;
    int SelectRange(std::wstring first, std::wstring last) override;
    int SelectRangeText(std::wstring first, std::wstring last) override;
    int SetWrapText() override;
    int CenterHorizontally() override;
    int CenterVertically() override;
    int MergeSelection() override;
    int MergeAcross(int columns, int) override;
    int MergeDown(int rows) override;
    int MoveLeft(int n) override;
    int MoveRight(int n) override;
    int MoveDown(int n) override;
    int MoveUp(int n) override;
    int ReturnToStartColumn() override;
    int ReturnToStartRow() override;
    int SetFont(int colourIndex, int size, std::wstring name, bool bold) override;
    int SetColumnWidth(int width) override;
    int DrawBorder(int) override;
    int DrawRangeBorder(std::wstring address) override;
    int SetBackgroundColor(int colourIndex) override;

    // IIO
    int SelectWriter(int kind) override;
    int AddSheet(std::wstring name) override;
    int SetCellText(int row, int column, std::wstring text) override;
    int SetCellNumber(int row, int column, double value) override;
    int DeleteSheet(std::wstring name) override;
    int SetSaveObserver(SaveObserver* observer) override;
    int SetCellStyle(int row, int column, int style) override;
    int ClearCellStyle(int row, int column) override;

protected:
    int DocumentOpen(std::wstring path) override;
    int DocumentSaveAs(std::wstring path) override;
    int DataBaseOpen(std::wstring name) override;
    int LayoutSelectSheet(int sheet) override;
    int LayoutRenameSheet(std::wstring name) override;
    int IoOpen(std::wstring path) override;
    int IoSaveAs(std::wstring path) override;
    int IoRenameSheet(std::wstring name) override;
    int IoSelectSheet(int index) override;

private:
    // The result may be null and has to be tested before use.
    book::Sheet* CurrentSheet();
    void Start();
    void Attach(std::unique_ptr<book::Workbook> workbook);
    // The four directional moves and both returns go through this, which keeps the counters in
    // step with the selection.
    int Move(int rows, int columns);
    // Applies `change` to the look of every cell of the range (made when missing).
    template <typename Change> void ChangeLooks(const book::CellRange& range, Change change);
    // Takes a plain function pointer, so only lambdas without captures can be passed; changes that
    // need values from the caller use ChangeLooks.
    int ChangeUsedRange(void (*change)(book::Look&));
    // Does not check the sheet or the size of the range; that is left to the callers.
    int Outline(const book::CellRange& range);
    // A recordset as the database layer's: positioned on its first record once run.
    bool Run(compat::odbc::Result& set, const std::string& sql);
    bool FieldValue(int record, int field, std::string& value);

    std::shared_ptr<IoBase> m_writer; // empty until SelectWriter

    // The automation's workbook and where it stands.
    std::unique_ptr<book::Workbook> m_book;
    // Set by Start and cleared by ReleaseAll. SetVisible returns 0 and GetVersion an empty string
    // while it is false.
    bool m_started = false;
    // Decides whether CloseAndQuit opens a copy of the workbook for the user or just drops it.
    bool m_visible = false;
    std::string m_path;      // file the workbook came from or was last saved as (UTF-8)
    // Compared with the number of sheets in CurrentSheet each time it is used, so an old value is
    // harmless while there is no workbook.
    std::size_t m_sheet = 0; // current sheet, from 0
    // Rows and columns count from 1 and both ends are included; a single cell has equal corners.
    // The selecting methods keep row1 <= row2 and column1 <= column2, which the loops over cells
    // depend on.
    book::CellRange m_selection;
    int m_shapeSheet = -1; // the sheet pictures go to (sheet 1 of the workbook New made), -1 none
    // The number of the sheet NextSheet last went to, which can differ from m_sheet after a direct
    // selection.
    int m_sheetCounter = 1;
    // Net columns moved since the sheet was selected, positive to the right. SelectCell and
    // SelectRange do not change it.
    int m_columnCounter = 0;
    // The same for rows, positive downwards.
    int m_rowCounter = 0;
    // FormatInt leaves its number here as decimal text instead of writing it to a cell.
    std::wstring m_queryValue;

    // The database connection and its two recordsets (made by IDataBase::Open).
    compat::odbc::Connection m_db;
    // Declared after m_db on purpose of order: members are destroyed in reverse, so both
    // recordsets go before the connection.
    std::unique_ptr<compat::odbc::Result> m_tableSet;
    std::unique_ptr<compat::odbc::Result> m_querySet;
    std::wstring m_table;
};

} // namespace report
