#pragma once

// The report object of Docwright: one per document, made by CreateReportObj from a .dotx or .docx template
// (or by CreateReportDoc from an engine document), filled through these operations in their fixed order,
// saved and destroyed with DestroyReportObj. The document engine (compat/office) stands in for the word
// processor, so no outside program runs.
//
// Errors: operations that return nothing show what failed in a message box (compat/winmsg, which brings it
// to the user-interface thread when called from a worker) and return; the document keeps what the operation
// did before the failure. Operations that return bool (or a table) give a failure back to the caller as
// false (or null) without a box; ErrorText() says what failed. No operation throws.
//
// Threads: an object is made, used and destroyed on one thread; separate objects share nothing.
// Texts are wide strings; colours 0x00BBGGRR; rows and columns count from 1; sizes are in points.

#include <cstdint>
#include <string>

namespace compat::office {
class WordDocument;
}

namespace report {

// A table made by AddTable; valid until its report object is destroyed, which releases it.
struct ReportTable;

struct ReportRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

class IReport {
public:
    // 0: destroys the object; unsaved changes are discarded.
    virtual void Release() = 0;
    // 1, 2: bookmarks filled from a database over ODBC (the connection string as given). The layout markup's
    // "ReportTable" groups hold "Table" (the first record's values) and "Tables" (the first "count" values,
    // at most ten, typed downwards from the bookmark) layouts, whose fields name a bookmark ("name") and a
    // column ("Chinese"); the parse stops at a group of another name. Table names are quoted as
    // identifiers; the query suffix is the caller's SQL and is never to be built from user input. Database
    // errors are shown and the layout keeps empty values; false when a bookmark is missing.
    virtual bool FillTablesFromDbWithLogin(const std::wstring& connection, const std::wstring& layout,
                                           const std::wstring& user, const std::wstring& password,
                                           const std::wstring& querySuffix) = 0;
    virtual bool FillTablesFromDb(const std::wstring& connection, const std::wstring& layout,
                                  const std::wstring& querySuffix) = 0;
    // 3: "col" and "row" elements (attribute "bk") under any root, each child's text one value.
    virtual void FillBookmarksFromMarkup(const std::wstring& markup) = 0;
    // 4-8: the save family; the path is used as given.
    virtual void SaveAsDocument(const std::wstring& path) = 0;
    virtual void SaveAsTemplate(const std::wstring& path) = 0;
    virtual void SaveAsHtml(const std::wstring& path) = 0;
    virtual void SaveAsRtf(const std::wstring& path) = 0;
    virtual void SaveAsText(const std::wstring& path) = 0;
    // 9: the engine document inside the object; valid until the object is destroyed.
    virtual compat::office::WordDocument* GetDocument() = 0;
    // 10: saves a temporary copy and opens it in the desktop's document viewer.
    virtual bool ShowWord() = 0;
    // 11-23: text and formatting at the selection.
    virtual void SetFontSize(float size) = 0;
    virtual void SetFontColor(std::uint32_t colour) = 0;
    virtual void SetFontBold(bool bold) = 0;
    virtual void SetFontName(const std::wstring& name) = 0;
    virtual void TypeParagraphs(std::int32_t count) = 0; // the low 16 bits, signed
    virtual void InsertPageBreak() = 0;
    virtual void SetHeaderText(const std::wstring& text, float size) = 0;
    virtual void SetFooterText(const std::wstring& text, float size) = 0;
    virtual void InsertPageNumbers(bool numberOnFirstPage) = 0;
    virtual void ResetFont() = 0;
    virtual void WriteParagraph(const std::wstring& text, std::int32_t alignment) = 0;
    virtual void NewParagraphs(std::int32_t count) = 0;
    virtual bool MoveToEnd() = 0;
    // 24-36, 38, 40, 42: tables.
    virtual ReportTable* AddTable(std::int32_t rows, std::int32_t columns, std::int32_t behaviour) = 0;
    virtual bool SetTableAlignment(ReportTable* table, std::int32_t alignment) = 0;
    virtual void AddTableRow(ReportTable* table) = 0;
    virtual void DrawCellDiagonal(ReportTable* table, std::int32_t row, std::int32_t column) = 0;
    virtual bool SetTableRowHeight(ReportTable* table, float height) = 0;
    virtual void SetTableRowColor(ReportTable* table, std::int32_t row, std::uint32_t colour) = 0;
    virtual void SetTableColumnColor(ReportTable* table, std::int32_t column, std::uint32_t colour) = 0;
    virtual bool SetTableColumnWidth(ReportTable* table, std::int32_t column, float width) = 0;
    virtual void MergeCellsInRow(ReportTable* table, std::int32_t row, std::int32_t first,
                                 std::int32_t last) = 0;
    virtual void MergeCellsInColumn(ReportTable* table, std::int32_t column, std::int32_t first,
                                    std::int32_t last) = 0;
    virtual void SplitCell(ReportTable* table, std::int32_t row, std::int32_t column, std::int32_t rows,
                           std::int32_t columns) = 0;
    virtual void SetCellText(ReportTable* table, std::int32_t row, std::int32_t column,
                             const std::wstring& text, bool moveToEnd, bool bold) = 0;
    virtual void SetCellColor(ReportTable* table, std::int32_t row, std::int32_t column,
                              std::uint32_t colour) = 0;
    // 37: the bookmark's text replaced, in the colour.
    virtual void SetBookmarkText(const std::wstring& bookmark, const std::wstring& text,
                                 std::uint32_t colour) = 0;
    virtual void FillColumnFromCell(ReportTable* table, std::int32_t row, std::int32_t column,
                                    const std::wstring* texts, std::uint32_t colour, std::int32_t count) = 0;
    virtual void FillColumnAtBookmark(std::wstring bookmark, const std::wstring* texts,
                                      std::int32_t count) = 0;
    virtual void FillRowFromCell(ReportTable* table, std::int32_t row, std::int32_t column,
                                 const std::wstring* texts, std::uint32_t colour, std::int32_t count) = 0;
    virtual void FillRowAtBookmark(std::wstring bookmark, const std::wstring* texts, std::int32_t count) = 0;
    virtual bool FillCellBlock(ReportTable* table, std::int32_t row, std::int32_t column, std::int32_t rows,
                               std::int32_t columns, const std::wstring* texts) = 0;
    // 43-46: pictures (JPEG, PNG, BMP, GIF).
    virtual bool InsertPictureAtBookmark(const std::wstring& bookmark, const std::wstring& path) = 0;
    virtual bool InsertImageData(const std::uint8_t* bytes, std::uint32_t size, const ReportRect& rect) = 0;
    virtual void InsertPictureAt(const std::wstring& path, const ReportRect& rect) = 0;
    virtual bool InsertPicture(const std::wstring& path) = 0;
    // 47-61: a chart of the value grid after a new paragraph at the selection, 560 x 350 points, series by
    // rows. The grid is `rows` x `columns` texts, row by row: row 0 from column 1 the category names,
    // column 0 from row 1 the series names, the rest the values (numeric texts are numbers, others gaps);
    // grid[0] is not read. False, with nothing inserted, for a grid without a series or a category.
    virtual bool InsertColumnChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                   const std::wstring& title, const std::wstring& categoryTitle,
                                   const std::wstring& valueTitle) = 0;
    virtual bool InsertLineChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                 const std::wstring& title, const std::wstring& categoryTitle,
                                 const std::wstring& valueTitle) = 0;
    virtual bool InsertPieChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                const std::wstring& title, const std::wstring& categoryTitle,
                                const std::wstring& valueTitle) = 0;
    virtual bool InsertRadarChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                  const std::wstring& title, const std::wstring& categoryTitle,
                                  const std::wstring& valueTitle) = 0;
    virtual bool InsertBarChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                const std::wstring& title, const std::wstring& categoryTitle,
                                const std::wstring& valueTitle) = 0;
    virtual bool InsertScatterChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                    const std::wstring& title, const std::wstring& categoryTitle,
                                    const std::wstring& valueTitle) = 0;
    virtual bool InsertConeChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                 const std::wstring& title, const std::wstring& categoryTitle,
                                 const std::wstring& valueTitle) = 0;
    virtual bool Insert3DColumnChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                     const std::wstring& title, const std::wstring& categoryTitle,
                                     const std::wstring& valueTitle) = 0;
    virtual bool Insert3DLineChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                   const std::wstring& title, const std::wstring& categoryTitle,
                                   const std::wstring& valueTitle) = 0;
    virtual bool Insert3DPieChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                  const std::wstring& title, const std::wstring& categoryTitle,
                                  const std::wstring& valueTitle) = 0;
    virtual bool Insert3DAreaChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                   const std::wstring& title, const std::wstring& categoryTitle,
                                   const std::wstring& valueTitle) = 0;
    virtual bool InsertAreaChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                 const std::wstring& title, const std::wstring& categoryTitle,
                                 const std::wstring& valueTitle) = 0;
    virtual bool InsertDoughnutChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                     const std::wstring& title, const std::wstring& categoryTitle,
                                     const std::wstring& valueTitle) = 0;
    virtual bool InsertSurfaceChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                    const std::wstring& title, const std::wstring& categoryTitle,
                                    const std::wstring& valueTitle) = 0;
    virtual bool InsertSurfaceTopViewChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                           const std::wstring& title, const std::wstring& categoryTitle,
                                           const std::wstring& valueTitle) = 0;

    // What the last failed operation reported (empty after a success); not a slot of the table above.
    virtual std::wstring ErrorText() const = 0;

protected:
    ~IReport() = default;
};

} // namespace report
