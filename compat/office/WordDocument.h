#pragma once

// The document engine that stands in for the word processor: a WordprocessingML package (.docx or .dotx)
// unpacked into a working folder, its main part and its header and footer parts held as XML trees, and one
// selection (the insertion point) that types, formats and moves as the report code expects. Parts the
// engine never edits are packed again byte for byte.
//
// Texts are UTF-8. Colours are 0x00BBGGRR (red in the low byte). Rows, columns and cells count from 1.
// Every operation that can fail returns a Status whose text says what failed, as the word processor's own
// error description would; the document keeps whatever the operation did before the failure.
//
// Threads: a document belongs to one thread at a time; separate documents share nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace compat::office {

struct Status {
    bool ok = true;
    std::string error;
    static Status Fail(std::string why) { return Status{false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

// The save formats, numbered as the word processor numbers them.
enum class SaveFormat { Document = 0, Template = 1, Text = 2, Rtf = 6, Html = 10 };

// What the selection shows: the main text, or the header or footer of the current page.
enum class StoryView { Main = 0, Header = 9, Footer = 10 };

// A rectangle on the page, in points.
struct PageRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A picture's kind and size as read from its header.
struct ImageInfo {
    std::string extension; // "png", "jpeg", "bmp", "gif"
    std::string contentType;
    std::uint32_t width = 0; // pixels
    std::uint32_t height = 0;
    double dpiX = 96.0;
    double dpiY = 96.0;
};

// Reads the kind and pixel size from the bytes of a JPEG, PNG, BMP or GIF file; false for anything else
// or for a header that is cut short or names no size.
bool ReadImageInfo(const std::uint8_t* data, std::size_t size, ImageInfo& info);

// The fifteen kinds a document's chart can be.
enum class ChartKind {
    Column,      // clustered columns
    LineMarkers, // lines with markers
    Pie,
    RadarMarkers,  // radar with markers
    Bar,           // clustered bars
    ScatterSmooth, // XY scatter with smoothed lines
    ConeColumn,    // cone columns
    Column3D,
    Line3D,
    Pie3D,
    Area3D,
    Area,
    Doughnut,
    Surface3D,
    SurfaceTopView, // surface seen from above
};

// A chart's data: series by rows, each named and with one value per category. A value that is not a
// number (NaN) is left out as a gap. `sheetRange` names the cells the values are said to come from
// (e.g. "Sheet1!$A$1:$D$2"); the chart does not need them.
struct ChartData {
    ChartKind kind = ChartKind::Column;
    std::vector<std::string> categories;
    std::vector<std::string> seriesNames;
    std::vector<std::vector<double>> values; // [series][category]
    std::string title, categoryTitle, valueTitle;
    double widthPoints = 560, heightPoints = 350;
    std::string sheet = "Sheet1"; // the sheet named in the cached formulas
};

// Limits for documents read from outside: a template is small; far beyond these is damage or an attack.
struct DocumentLimits {
    std::uint64_t maxEntries = 4096;
    std::uint64_t maxEntryBytes = 64ull << 20;
    std::uint64_t maxTotalBytes = 256ull << 20;
};

class WordDocument {
public:
    using TableId = int;

    // Opens a document or template package as a new document (a template becomes a document). Null with
    // the reason in *status when the file is no WordprocessingML package or goes beyond the limits.
    static std::unique_ptr<WordDocument> Open(const std::string& path, Status* status,
                                              const DocumentLimits& limits = {});
    // A new blank document (A4, one empty paragraph).
    static std::unique_ptr<WordDocument> CreateBlank(Status* status);
    // A document of its own holding what this one holds now, with the selection at its start.
    std::unique_ptr<WordDocument> Clone(Status* status) const;

    ~WordDocument();
    WordDocument(const WordDocument&) = delete;
    WordDocument& operator=(const WordDocument&) = delete;

    // ---- the selection ----
    // Types text at the insertion point; a selected cell or bookmark is replaced by it. '\n' becomes a line
    // break, '\t' a tab; other control characters are dropped.
    Status TypeText(const std::string& text);
    // Ends the paragraph at the insertion point; the new paragraph keeps the paragraph's formatting.
    Status TypeParagraph();
    // A page break at the insertion point.
    Status InsertPageBreak();
    // To the end of the story shown (the main text, a header or a footer).
    Status EndKey();
    // Character moves: within a paragraph one character (a picture, tab or break counts as one); from the
    // end of a paragraph to the start of the next; from the end of a cell's text to the start of the next
    // cell (the first of the next row after a row's last cell, the paragraph after the table after its last).
    // Left is the mirror image. A move beyond the story's ends stops there.
    Status MoveRight(int count);
    Status MoveLeft(int count);
    // Line moves: from a cell to the cell below in the same grid column (past cells merged into the one
    // above), at the same character offset or the end of a shorter text; from a table's last row to the
    // paragraph after it; elsewhere to the next paragraph.
    Status MoveDown(int count);
    // Selects the bookmark's text: typing replaces it; a move starts from its end.
    Status GoToBookmark(const std::string& name);
    // Selects a whole cell: typing replaces its content; a move starts from the end of its text.
    Status SelectCell(TableId table, int row, int column);
    // Shows the main text, the header or the footer of the current page (made when the section has none).
    Status SeekView(StoryView view);

    // ---- formatting of what is typed from now on ----
    void SetFontSize(double points);
    // The size set on the selection, or the document's default size (11 points without a default).
    double FontSize() const;
    void SetFontBold(bool bold);
    void SetFontColor(std::uint32_t colour);
    void SetFontName(const std::string& name);
    // Back to the formatting of the paragraph's style.
    void ResetFont();
    // Alignment of the selection's paragraph (0 left, 1 centre, 2 right, 3 justified); a selected cell's
    // paragraphs all take it. Following paragraphs keep it.
    Status SetParagraphAlignment(int alignment);
    // Shading of the selected cell, or of the selection's paragraph outside a table.
    Status SetSelectionShading(std::uint32_t colour);

    // Centred PAGE numbers in the footer; without firstPage the first page shows no number (its header and
    // footer texts stay).
    Status AddPageNumbers(bool firstPage);

    // ---- tables ----
    // After a paragraph break at the end of the main text: a table of rows x columns over the text width
    // with single borders; behaviour 1 fits to contents, 0 keeps fixed widths. The selection goes into the
    // first cell.
    Status AddTable(int rows, int columns, int behaviour, TableId* table);
    int RowCount(TableId table) const;
    // The largest number of cells in a row.
    int ColumnCount(TableId table) const;
    Status SetTableAlignment(TableId table, int alignment);
    // Appends a row shaped like the last one (merged cells stay merged, texts are empty).
    Status AddTableRow(TableId table);
    Status SetCellDiagonal(TableId table, int row, int column);
    // Every row gets at least this height.
    Status SetTableHeight(TableId table, double points);
    Status SetColumnWidth(TableId table, int column, double points);
    Status SetCellShading(TableId table, int row, int column, std::uint32_t colour);
    Status SetCellFontColor(TableId table, int row, int column, std::uint32_t colour);
    Status SetCellVerticalCentre(TableId table, int row, int column);
    // Merges the cells from (row, first) to (row, last) into one; its text is the merged cells' texts.
    Status MergeCellsInRow(TableId table, int row, int first, int last);
    // Merges the cells of a column from the first to the last row.
    Status MergeCellsInColumn(TableId table, int column, int first, int last);
    // Splits a cell into rows x columns cells; the first keeps the text.
    Status SplitCell(TableId table, int row, int column, int rows, int columns);

    // ---- bookmarks ----
    // Replaces the bookmark's text in that colour; the bookmark then holds the new text.
    Status SetBookmarkText(const std::string& name, const std::string& text, std::uint32_t colour);
    bool HasBookmark(const std::string& name) const;

    // ---- pictures ----
    // An inline picture at the insertion point (after it the insertion point follows the picture), or in
    // place of the bookmark's text when bookmark is not empty.
    Status InsertInlinePicture(const std::vector<std::uint8_t>& bytes, const std::string& bookmark = {});
    // A picture floating over the text at the rectangle, anchored in the selection's paragraph.
    Status InsertFloatingPicture(const std::vector<std::uint8_t>& bytes, const PageRect& rect);

    // ---- charts ----
    // An inline chart at the insertion point, written as a DrawingML chart part with its values cached in
    // it (no spreadsheet behind it). Fails without a series or a category.
    Status InsertChart(const ChartData& chart);
    // Saves the document in the format; the path is used as given and its folder must exist. A .docx or
    // .dotx is written beside its target and renamed over it when complete; HTML puts its pictures in the
    // folder "<name>_files" beside the page.
    Status SaveAs(const std::string& path, SaveFormat format);

    // The plain text the document holds now (what SaveAs writes for SaveFormat::Text).
    std::string PlainText() const;

    struct Impl;

private:
    explicit WordDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// UTF-32 wide text as UTF-8 and back (invalid code points become U+FFFD).
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

} // namespace compat::office
