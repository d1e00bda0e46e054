// The report object: the IReport operations over the document engine, the exports of the library.
#include "compat/odbc/Odbc.h"
#include "compat/office/WordDocument.h"
#include "compat/package/FolderPacker.h"
#include "compat/winmsg/WinMsg.h"
#include "report/word_report/Docwright.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

namespace report {

// The handle a caller holds for a table. It carries nothing but the engine's table id, so a table
// method first tests the pointer for null and then hands the id to the document. The caller does
// not free it: the Reports object that made it keeps it in m_tables and releases it with itself.
struct ReportTable {
    compat::office::WordDocument::TableId id = 0;
};

namespace {

using compat::office::ChartData;
using compat::office::ChartKind;
using compat::office::FromUtf8;
using compat::office::SaveFormat;
using compat::office::Status;
using compat::office::StoryView;
using compat::office::ToUtf8;
using compat::office::WordDocument;

// The title of the boxes shown by Box and ShowWord. The database messages in FillFromDb and
// FillLayout pass an empty title instead, and CreateReportObj, which stands outside this unnamed
// namespace, repeats the literal.
const wchar_t* const kCaption = L"提示";
// A picture larger than a package part may be would make a document that does not open again.
constexpr std::uint64_t kMaxPictureBytes = compat::office::DocumentLimits{}.maxEntryBytes;

// Reads a whole picture file into bytes. On false, why holds a sentence ready for the user and the
// caller must not use bytes. An empty file is not an error here: it gives true and no bytes, which
// leaves the verdict to the document's picture call.
bool ReadAll(const std::wstring& path, std::vector<std::uint8_t>& bytes, std::string& why)
{
    // A folder opens as a stream too, and tells an end beyond any memory: only a regular file is read.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ToUtf8(path), ec)) {
        why = "The picture file " + ToUtf8(path) + " cannot be opened.";
        return false;
    }
    // Opening at the end makes tellg give the file's size at once. A stream that did not open is
    // given the size -1, so one test below catches both the failed open and a failed tellg.
    std::ifstream in(ToUtf8(path), std::ios::binary | std::ios::ate);
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    // The negative test has to come first: cast to an unsigned type, -1 would be a huge number. A
    // file of exactly kMaxPictureBytes still passes. The check stands before the resize, so the
    // memory asked for is bounded by the limit.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxPictureBytes) {
        why = "The picture file " + ToUtf8(path) + " cannot be opened.";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    // The stream still stands at the end after the size was taken. Without going back to the
    // start, the read of a non-empty file would fail.
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        why = "The picture file " + ToUtf8(path) + " cannot be read.";
        return false;
    }
    return true;
}

// A chart value as the spreadsheet reads typed input: a plain decimal number, anything else a gap.
double AsNumber(const std::string& text)
{
    // The character list shuts out forms that strtod would accept by itself: "0x10" fails on the
    // x, and "inf" and "nan" on their letters. A grouped number such as "1,000" fails on the comma
    // and becomes a gap, not 1.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE ") != std::string::npos)
        return std::nan("");
    // strtod sets errno on a range error but does not reset it on success, so a value left by an
    // earlier call would turn a good number into a gap.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Trailing spaces are stepped over so that "12 " still counts as fully read.
    while (end && *end == ' ')
        ++end;
    // The whole text must have been used. "1.5e3" gives 1500; "1-2" stops at the minus sign and
    // "1e999" overflows, so both become gaps.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(v) ? v : std::nan("");
}

// Implements IReport over one document that it owns. Text comes in as wide strings and goes to the
// document as UTF-8. The document answers with a Status, and the methods end in one of two ways:
// Box shows a failure to the user, Pass or Refuse only hands it back as false. Both store the text
// in m_error for ErrorText. Most content is typed at the document's cursor, so the order of the
// caller's calls decides where it lands, and a method that moves the cursor affects the next one.
class Reports final : public IReport {
public:
    explicit Reports(std::unique_ptr<WordDocument> doc) : m_doc(std::move(doc)) {}

    // ---- 0 ----
    void Release() override { delete this; }

    // ---- 1, 2 ----
    bool FillTablesFromDbWithLogin(const std::wstring& connect, const std::wstring& markup,
                                   const std::wstring& user, const std::wstring& password,
                                   const std::wstring& suffix) override
    {
        // The login variant differs only in passing a user and a password; the other one passes
        // both empty, and FillFromDb then leaves the connection string as the caller wrote it.
        return FillFromDb(ToUtf8(connect), ToUtf8(markup), ToUtf8(user), ToUtf8(password), ToUtf8(suffix));
    }
    bool FillTablesFromDb(const std::wstring& connect, const std::wstring& markup,
                          const std::wstring& suffix) override
    {
        return FillFromDb(ToUtf8(connect), ToUtf8(markup), {}, {}, ToUtf8(suffix));
    }

    // ---- 3 ----
    void FillBookmarksFromMarkup(const std::wstring& markup) override
    {
        // The error is cleared here because markup without a col or row element makes no fill
        // call, and an earlier failure would otherwise stay in ErrorText. When fills do run, each
        // sets the error anew through Box, so ErrorText speaks for the last of them.
        Clear();
        pugi::xml_document xml;
        std::string text = ToUtf8(markup);
        // Markup that is not well-formed is read as far as it goes.
        xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_fragment);
        // The outermost element is found by type because fragment parsing allows text or several
        // elements at the top level. The first element is taken whatever its name is; if there is
        // none, root stays null and the loop over its children does nothing.
        pugi::xml_node root;
        for (pugi::xml_node n = xml.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element) {
                root = n;
                break;
            }
        for (pugi::xml_node fill = root.first_child(); fill; fill = fill.next_sibling()) {
            if (fill.type() != pugi::node_element)
                continue;
            std::string tag = fill.name();
            if (tag != "col" && tag != "row")
                continue;
            // The values of repeated bk attributes are joined in order: "A" followed by "B" names
            // the bookmark "AB". With no such attribute the name stays empty and is still passed
            // on to the fill.
            std::wstring name;
            for (pugi::xml_attribute a = fill.first_attribute(); a; a = a.next_attribute())
                if (std::string(a.name()) == "bk")
                    name += FromUtf8(a.value());
            // Each child element gives one value whatever its name is. An element without text
            // adds an empty string, so the values after it keep their positions: "1", nothing, "3"
            // fills the first and third places and leaves the second place blank.
            std::vector<std::wstring> values;
            for (pugi::xml_node v = fill.first_child(); v; v = v.next_sibling())
                if (v.type() == pugi::node_element)
                    values.push_back(FromUtf8(v.text().get()));
            // Elements are filled in markup order, col downwards and row to the right. With no
            // values the count is 0, but the fill still goes to the bookmark, so a missing
            // bookmark is reported all the same.
            if (tag == "col")
                FillColumnAtBookmark(name, values.data(), static_cast<std::int32_t>(values.size()));
            else
                FillRowAtBookmark(name, values.data(), static_cast<std::int32_t>(values.size()));
        }
    }

    // ---- 4-8 ----
    void SaveAsDocument(const std::wstring& path) override { Save(path, SaveFormat::Document); }
    void SaveAsTemplate(const std::wstring& path) override { Save(path, SaveFormat::Template); }
    void SaveAsHtml(const std::wstring& path) override { Save(path, SaveFormat::Html); }
    void SaveAsRtf(const std::wstring& path) override { Save(path, SaveFormat::Rtf); }
    void SaveAsText(const std::wstring& path) override { Save(path, SaveFormat::Text); }

    // ---- 9, 10 ----
    WordDocument* GetDocument() override { return m_doc.get(); }

    // Saves a copy as a .docx and has the desktop open it; the report itself stays open for more
    // edits. A missing document gets a box of its own, while other failures are only returned and
    // kept for ErrorText.
    bool ShowWord() override
    {
        Clear();
        if (!m_doc) {
            compat::winmsg::MessageBox(nullptr, L"请先生成报表", kCaption, compat::winmsg::MB_OK);
            return false;
        }
        // Each showing gets a folder of its own, so a viewer still holding an earlier copy keeps it.
        std::string folder = compat::package::MakeUniqueTempFolder("docwright-show");
        if (folder.empty())
            return Refuse(Status::Fail("No folder can be made for the copy to show."));
        std::string path = folder + "/report.docx";
        Status st = m_doc->SaveAs(path, SaveFormat::Document);
        // The copy is opened only if the save succeeded. A save error thus keeps its own message
        // and is not replaced by the one about the desktop.
        if (st && !compat::winmsg::OpenDocument(FromUtf8(path)))
            st = Status::Fail("The desktop cannot open " + path + ".");
        // After a success the folder must stay, because the viewer has only been started and may
        // still be reading the copy.
        if (!st)
            compat::package::DeleteFolderTree(folder); // nobody will read the copy
        return Refuse(st);
    }

    // ---- 11-23 ----
    void SetFontSize(float size) override
    {
        // The comma expression joins a setter without a result to a default Status, which counts
        // as success. An illegal size leaves the font untouched and shows the range message.
        Box(SizeOk(size) ? (m_doc->SetFontSize(size), Status{}) : OutOfRange());
    }
    // The slots that cannot fail still end what an earlier failure left in ErrorText.
    void SetFontColor(std::uint32_t colour) override
    {
        Clear();
        m_doc->SetFontColor(colour);
    }
    void SetFontBold(bool bold) override
    {
        Clear();
        m_doc->SetFontBold(bold);
    }
    void SetFontName(const std::wstring& name) override
    {
        Clear();
        m_doc->SetFontName(ToUtf8(name));
    }
    void TypeParagraphs(std::int32_t count) override
    {
        // The count is a 16-bit value: 65537 is 1.
        Paragraphs(static_cast<std::int16_t>(static_cast<std::uint16_t>(count & 0xFFFF)));
    }
    void InsertPageBreak() override { Box(m_doc->InsertPageBreak()); }
    void SetHeaderText(const std::wstring& text, float size) override
    {
        HeaderFooterText(StoryView::Header, text, size);
    }
    void SetFooterText(const std::wstring& text, float size) override
    {
        HeaderFooterText(StoryView::Footer, text, size);
    }
    void InsertPageNumbers(bool numberOnFirstPage) override { Box(m_doc->AddPageNumbers(numberOnFirstPage)); }
    void ResetFont() override
    {
        Clear();
        m_doc->ResetFont();
    }
    // The alignment is set before the text and the paragraph mark comes last. A failed step stops
    // the rest, so an alignment the document refuses leaves no text behind.
    void WriteParagraph(const std::wstring& text, std::int32_t alignment) override
    {
        Status st = m_doc->SetParagraphAlignment(alignment);
        if (st)
            st = m_doc->TypeText(ToUtf8(text));
        if (st)
            st = m_doc->TypeParagraph();
        Box(st);
    }
    void NewParagraphs(std::int32_t count) override { Paragraphs(count); }
    bool MoveToEnd() override { return Pass(m_doc->EndKey()); }

    // ---- tables ----
    ReportTable* AddTable(std::int32_t rows, std::int32_t columns, std::int32_t behaviour) override
    {
        // The handle is stored only after the document accepted the table, so a refused size
        // leaves no entry in m_tables and the caller gets null. The pointer returned points into
        // the list and stays good while further tables are added.
        WordDocument::TableId id = 0;
        if (!Pass(m_doc->AddTable(rows, columns, behaviour, &id)))
            return nullptr;
        m_tables.push_back(ReportTable{id});
        return &m_tables.back();
    }
    bool SetTableAlignment(ReportTable* table, std::int32_t alignment) override
    {
        return Pass(table ? m_doc->SetTableAlignment(table->id, alignment) : NoTable());
    }
    void AddTableRow(ReportTable* table) override { Box(table ? m_doc->AddTableRow(table->id) : NoTable()); }
    void DrawCellDiagonal(ReportTable* table, std::int32_t row, std::int32_t column) override
    {
        Box(table ? m_doc->SetCellDiagonal(table->id, row, column) : NoTable());
    }
    bool SetTableRowHeight(ReportTable* table, float height) override
    {
        return Pass(table ? m_doc->SetTableHeight(table->id, height) : NoTable());
    }
    void SetTableRowColor(ReportTable* table, std::int32_t row, std::uint32_t colour) override
    {
        if (!table)
            return Box(NoTable());
        // The column count is read again before every cell: exactly the table's columns are shaded.
        for (int i = 1; i <= m_doc->ColumnCount(table->id); ++i)
            if (Status st = m_doc->SetCellShading(table->id, row, i, colour); !st)
                return Box(st);
    }
    void SetTableColumnColor(ReportTable* table, std::int32_t column, std::uint32_t colour) override
    {
        if (!table)
            return Box(NoTable());
        // Rows count from 1. The first cell that fails ends the loop, and the cells shaded before
        // it keep their colour.
        for (int i = 1; i <= m_doc->RowCount(table->id); ++i)
            if (Status st = m_doc->SetCellShading(table->id, i, column, colour); !st)
                return Box(st);
    }
    bool SetTableColumnWidth(ReportTable* table, std::int32_t column, float width) override
    {
        return Pass(table ? m_doc->SetColumnWidth(table->id, column, width) : NoTable());
    }
    void MergeCellsInRow(ReportTable* table, std::int32_t row, std::int32_t first, std::int32_t last) override
    {
        Box(table ? m_doc->MergeCellsInRow(table->id, row, first, last) : NoTable());
    }
    void MergeCellsInColumn(ReportTable* table, std::int32_t column, std::int32_t first,
                            std::int32_t last) override
    {
        Box(table ? m_doc->MergeCellsInColumn(table->id, column, first, last) : NoTable());
    }
    void SplitCell(ReportTable* table, std::int32_t row, std::int32_t column, std::int32_t rows,
                   std::int32_t columns) override
    {
        Box(table ? m_doc->SplitCell(table->id, row, column, rows, columns) : NoTable());
    }
    // Selecting the cell has to come first, since the font calls and the typing work on the cursor
    // and not on a named cell. Size and weight are set before the text is typed so that it takes
    // them. Unlike HeaderFooterText, this method puts no earlier font size back.
    void SetCellText(ReportTable* table, std::int32_t row, std::int32_t column, const std::wstring& text,
                     bool moveToEnd, bool bold) override
    {
        if (!table)
            return Box(NoTable());
        Status st = m_doc->SelectCell(table->id, row, column);
        if (!st)
            return Box(st);
        m_doc->SetFontSize(11.0);
        m_doc->SetFontBold(bold);
        st = m_doc->TypeText(ToUtf8(text));
        if (st)
            st = m_doc->SetCellVerticalCentre(table->id, row, column);
        if (st)
            st = m_doc->SetParagraphAlignment(1);
        // Only this step takes the cursor out of the cell. With moveToEnd false the method makes
        // no such move, and whatever the caller types next starts from where the cell work left
        // the cursor.
        if (st && moveToEnd)
            st = m_doc->EndKey();
        Box(st);
    }
    void SetCellColor(ReportTable* table, std::int32_t row, std::int32_t column,
                      std::uint32_t colour) override
    {
        if (!table)
            return Box(NoTable());
        Status st = m_doc->SelectCell(table->id, row, column);
        if (st)
            st = m_doc->SetSelectionShading(colour);
        Box(st);
    }

    // ---- bookmarks ----
    void SetBookmarkText(const std::wstring& bookmark, const std::wstring& text,
                         std::uint32_t colour) override
    {
        Box(m_doc->SetBookmarkText(ToUtf8(bookmark), ToUtf8(text), colour));
    }
    // Texts go down from the given cell, one per step. The caller must supply at least count
    // strings; a null array is accepted and then only the cell's colour is set. FillRowFromCell
    // runs the same code towards the right.
    void FillColumnFromCell(ReportTable* table, std::int32_t row, std::int32_t column,
                            const std::wstring* texts, std::uint32_t colour, std::int32_t count) override
    {
        FillFromCell(table, row, column, texts, colour, count, true);
    }
    void FillColumnAtBookmark(std::wstring bookmark, const std::wstring* texts, std::int32_t count) override
    {
        FillAtBookmark(bookmark, texts, count, true);
    }
    void FillRowFromCell(ReportTable* table, std::int32_t row, std::int32_t column, const std::wstring* texts,
                         std::uint32_t colour, std::int32_t count) override
    {
        FillFromCell(table, row, column, texts, colour, count, false);
    }
    void FillRowAtBookmark(std::wstring bookmark, const std::wstring* texts, std::int32_t count) override
    {
        FillAtBookmark(bookmark, texts, count, false);
    }
    bool FillCellBlock(ReportTable* table, std::int32_t row, std::int32_t column, std::int32_t rows,
                       std::int32_t columns, const std::wstring* texts) override
    {
        if (!table)
            return Pass(NoTable());
        // The first cell is checked before the block's size is looked at, so a wrong cell fails
        // even when there is nothing to write. An empty block or a null array then counts as
        // success.
        if (Status st = m_doc->SelectCell(table->id, row, column); !st)
            return Pass(st);
        if (rows <= 0 || columns <= 0 || !texts)
            return Pass({});
        // Each text goes straight to its cell of the block, replacing what it held: stepping the cursor
        // over cells typed with texts of different lengths lands the next row in the wrong column.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // The texts lie row by row. In a block of 2 rows and 3 columns, r = 1 and c = 2
                // gives 1 * 3 + 2 = 5, the last of six. The casts come before the multiplication
                // so that a large block does not overflow 32 bits.
                const std::wstring& text =
                    texts[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                          static_cast<std::size_t>(c)];
                Status st = m_doc->SelectCell(table->id, row + r, column + c);
                if (st)
                    st = m_doc->TypeText(ToUtf8(text));
                // The first failing cell ends the fill. Cells already written keep their new text,
                // so false can mean a block that is partly filled.
                if (!st)
                    return Pass(st);
            }
        return true;
    }

    // ---- pictures ----
    bool InsertPictureAtBookmark(const std::wstring& bookmark, const std::wstring& path) override
    {
        Clear();
        std::vector<std::uint8_t> bytes;
        std::string why;
        // The bookmark is looked up before the file is read. A missing bookmark is given back
        // without a box, while an unreadable file or a refused picture is also shown to the user.
        if (!m_doc->HasBookmark(ToUtf8(bookmark)))
            return Refuse(Status::Fail("The requested member of the collection does not exist."));
        m_doc->EndKey();
        if (!ReadAll(path, bytes, why))
            return Box(Status::Fail(why)), false;
        Status st = m_doc->InsertInlinePicture(bytes, ToUtf8(bookmark));
        // The cursor goes to the end whether or not the picture went in, so what is typed next
        // does not depend on the outcome.
        m_doc->EndKey();
        // The comma form, used by the picture methods and by Chart, shows a failure to the user
        // and also returns it.
        return Box(st), static_cast<bool>(st);
    }
    bool InsertImageData(const std::uint8_t* bytes, std::uint32_t size, const ReportRect& rect) override
    {
        Clear();
        // A null pointer is refused only when a size comes with it. Null with size 0 makes an
        // empty vector and is left for the document to judge.
        if (!bytes && size > 0)
            return Refuse(Status::Fail("No picture bytes were given."));
        // The bytes go into the document directly; no file is written on the way.
        std::vector<std::uint8_t> data(bytes, bytes + size);
        Status st = m_doc->InsertFloatingPicture(data, {rect.left, rect.top, rect.right, rect.bottom});
        return Box(st), static_cast<bool>(st);
    }
    void InsertPictureAt(const std::wstring& path, const ReportRect& rect) override
    {
        std::vector<std::uint8_t> bytes;
        std::string why;
        if (!ReadAll(path, bytes, why))
            return Box(Status::Fail(why));
        Box(m_doc->InsertFloatingPicture(bytes, {rect.left, rect.top, rect.right, rect.bottom}));
    }
    bool InsertPicture(const std::wstring& path) override
    {
        Clear();
        // The cursor moves before the file is read, so a file that cannot be read still leaves it
        // at the end.
        m_doc->EndKey();
        std::vector<std::uint8_t> bytes;
        std::string why;
        if (!ReadAll(path, bytes, why))
            return Box(Status::Fail(why)), false;
        Status st = m_doc->InsertInlinePicture(bytes);
        // Stepping past the new picture lets the next text or picture follow it.
        if (st)
            st = m_doc->MoveRight(1);
        return Box(st), static_cast<bool>(st);
    }

    // ---- 47-61 ----
    bool InsertColumnChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                           const std::wstring& title, const std::wstring& categoryTitle,
                           const std::wstring& valueTitle) override
    {
        // The chart methods differ only in the kind they pass; Chart checks and reads the grid for
        // them all.
        return Chart(ChartKind::Column, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertLineChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                         const std::wstring& title, const std::wstring& categoryTitle,
                         const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::LineMarkers, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertPieChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                        const std::wstring& title, const std::wstring& categoryTitle,
                        const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::Pie, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertRadarChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                          const std::wstring& title, const std::wstring& categoryTitle,
                          const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::RadarMarkers, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertBarChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                        const std::wstring& title, const std::wstring& categoryTitle,
                        const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::Bar, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertScatterChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                            const std::wstring& title, const std::wstring& categoryTitle,
                            const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::ScatterSmooth, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertConeChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                         const std::wstring& title, const std::wstring& categoryTitle,
                         const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::ConeColumn, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool Insert3DColumnChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                             const std::wstring& title, const std::wstring& categoryTitle,
                             const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::Column3D, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool Insert3DLineChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                           const std::wstring& title, const std::wstring& categoryTitle,
                           const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::Line3D, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool Insert3DPieChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                          const std::wstring& title, const std::wstring& categoryTitle,
                          const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::Pie3D, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool Insert3DAreaChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                           const std::wstring& title, const std::wstring& categoryTitle,
                           const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::Area3D, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertAreaChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                         const std::wstring& title, const std::wstring& categoryTitle,
                         const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::Area, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertDoughnutChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                             const std::wstring& title, const std::wstring& categoryTitle,
                             const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::Doughnut, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertSurfaceChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                            const std::wstring& title, const std::wstring& categoryTitle,
                            const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::Surface3D, grid, rows, columns, title, categoryTitle, valueTitle);
    }
    bool InsertSurfaceTopViewChart(const std::wstring* grid, std::int32_t rows, std::int32_t columns,
                                   const std::wstring& title, const std::wstring& categoryTitle,
                                   const std::wstring& valueTitle) override
    {
        return Chart(ChartKind::SurfaceTopView, grid, rows, columns, title, categoryTitle, valueTitle);
    }

    // Tells the last failure recorded in m_error, as a copy that outlives the report object.
    std::wstring ErrorText() const override { return m_error; }

private:
    // The destructor is private, so an object can only be made with new and ended through Release.
    // A local variable or a plain unique_ptr of this class does not compile.
    ~Reports() = default;

    // Both ends are included. A NaN fails both comparisons and so is refused as well.
    static bool SizeOk(float size) { return size >= 1.0f && size <= 1638.0f; }
    static Status OutOfRange() { return Status::Fail("The value is out of range."); }
    static Status NoTable() { return Status::Fail("The object is not a table of this document."); }

    void Clear() { m_error.clear(); }
    // A failure the slot shows to the user.
    void Box(const Status& st)
    {
        // A success empties the text too, so a good call ends an earlier error. It is set before
        // the box opens because the box shows this very string.
        m_error = st ? std::wstring() : FromUtf8(st.error);
        if (!st)
            compat::winmsg::MessageBox(nullptr, m_error, kCaption,
                                       compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
    }
    // A failure the slot gives back to its caller.
    bool Pass(const Status& st)
    {
        m_error = st ? std::wstring() : FromUtf8(st.error);
        return st.ok;
    }
    // Does the same as Pass; the name marks the places where a method turns a request down by
    // itself.
    bool Refuse(const Status& st) { return Pass(st); }

    // One field of a layout: the bookmark that receives the column's value(s).
    struct DbField {
        std::string bookmark, column;
        std::vector<std::string> values; // one for "Table", up to ten for "Tables"
    };
    // One query and the fields it feeds. A "Table" layout uses the first record and one bookmark
    // per field; a "Tables" layout writes a run of count cells downwards from each bookmark. The
    // count is read only for the second kind and stays 0 otherwise.
    struct DbLayout {
        bool multi = false;
        std::string table;
        int count = 0;
        std::vector<DbField> fields; // newest first, as the markup's fields are chained
    };

    // Works in three passes: read the markup into layouts, query the database for them, then write
    // the values into the document. Database failures are shown in a box and do not reach the
    // return value or ErrorText; both tell only how the writing went.
    bool FillFromDb(const std::string& connect, const std::string& markup, const std::string& user,
                    const std::string& password, const std::string& suffix)
    {
        m_error.clear();
        compat::odbc::Connection db;
        std::string why;
        std::string full = connect;
        if (!user.empty())
            full += ";UID=" + user;
        if (!password.empty())
            full += ";PWD=" + password;
        if (!db.Open(full, &why))
            compat::winmsg::MessageBox(nullptr, FromUtf8(why), L"", compat::winmsg::MB_OK);

        // Groups and layouts are chained newest first: filled and written in the reverse of the markup order.
        std::vector<std::vector<DbLayout>> groups;
        pugi::xml_document xml;
        xml.load_buffer(markup.data(), markup.size());
        for (pugi::xml_node group : xml.document_element().children()) {
            if (group.type() != pugi::node_element)
                continue;
            if (std::string(group.name()) != "ReportTable")
                break; // the parse ends at the first other element
            // Inserting at the front gives the reverse order: groups A and B with layouts A1, A2
            // and B1 are handled as B1, A2, A1. An insert moves the elements of the vector, so
            // this reference holds only until the next group is added; the layout and field
            // references below live by the same rule.
            std::vector<DbLayout>& layouts = *groups.emplace(groups.begin());
            for (pugi::xml_node l : group.children()) {
                std::string tag = l.name();
                if (tag != "Table" && tag != "Tables")
                    continue;
                DbLayout& layout = *layouts.emplace(layouts.begin());
                layout.multi = tag == "Tables";
                layout.table = l.attribute("name").as_string();
                // strtol gives 0 for a missing or non-numeric count, and then the write pass goes
                // to the bookmark but types nothing.
                if (layout.multi)
                    layout.count =
                        static_cast<int>(std::strtol(l.attribute("count").as_string(), nullptr, 10));
                for (pugi::xml_node f : l.children()) {
                    if (f.type() != pugi::node_element)
                        continue;
                    DbField& field = *layout.fields.emplace(layout.fields.begin());
                    field.bookmark = f.attribute("name").as_string();
                    field.column = f.attribute("Chinese").as_string();
                }
            }
        }
        // All queries run before the first bookmark is written, so the document does not change
        // while the data is being read.
        for (auto& layouts : groups)
            for (DbLayout& layout : layouts)
                FillLayout(db, layout, suffix);
        Status st;
        for (auto& layouts : groups)
            for (DbLayout& layout : layouts)
                for (DbField& field : layout.fields) {
                    // This leaves only the loop over the fields, but st stays failed, so each
                    // later layout stops here at once. Nothing is written after the first failure,
                    // and that failure is the one returned.
                    if (!st)
                        break;
                    // A field that got no value, because the query failed or found no record,
                    // writes an empty text over its bookmark.
                    if (!layout.multi) {
                        st = m_doc->SetBookmarkText(field.bookmark,
                                                    field.values.empty() ? "" : field.values[0], 0);
                        continue;
                    }
                    st = m_doc->GoToBookmark(field.bookmark);
                    // The count decides how many cells are written, not the number of records.
                    // With count 5 and three records, three values and two empty texts are typed;
                    // with count 2 and five records, only the first two values are used.
                    for (int i = 0; st && i < layout.count; ++i) {
                        st = m_doc->TypeText(i < static_cast<int>(field.values.size())
                                                 ? field.values[static_cast<std::size_t>(i)]
                                                 : "");
                        if (st)
                            st = m_doc->MoveDown(1);
                    }
                }
        return Pass(st);
    }

    // A field holds at most ten values: more records, or a count above ten, keep the first ten and say so.
    void FillLayout(compat::odbc::Connection& db, DbLayout& layout, const std::string& suffix)
    {
        constexpr int kMaxValues = 10;
        // The count is cut before the query runs, so the write pass in FillFromDb keeps to ten
        // cells even when this method returns early.
        if (layout.count > kMaxValues) {
            compat::winmsg::MessageBox(nullptr, L"每个字段最多写入十个值，只写入前十个", L"",
                                       compat::winmsg::MB_OK);
            layout.count = kMaxValues;
        }
        compat::odbc::Result set(db);
        std::string why;
        // The table name is an identifier; the suffix is the caller's SQL, never built from user input.
        if (!set.Execute("SELECT * FROM " + db.QuoteIdentifier(layout.table) + " " + suffix, &why)) {
            compat::winmsg::MessageBox(nullptr, FromUtf8(why), L"", compat::winmsg::MB_OK);
            return;
        }
        // Next is called once here to tell an empty result from a filled one. The loop below is
        // therefore a do-while: the first record is already current and another call before
        // reading would skip it.
        if (!set.Next()) {
            compat::winmsg::MessageBox(nullptr, L"表内数据为空", L"", compat::winmsg::MB_OK);
            return;
        }
        // Holds a result column for each field, at the same index as in layout.fields. The names
        // must match exactly; if a name occurs twice in the result, the last one is taken. One
        // unknown column ends the layout before any value is read, so all its fields stay empty.
        std::vector<int> columns;
        for (DbField& field : layout.fields) {
            int found = -1;
            for (int c = 0; c < set.Columns(); ++c)
                if (set.ColumnName(c) == field.column)
                    found = c;
            if (found < 0) {
                compat::winmsg::MessageBox(nullptr, FromUtf8("The table has no column " + field.column + "."),
                                           L"", compat::winmsg::MB_OK);
                return;
            }
            columns.push_back(found);
        }
        int records = 0;
        do {
            // The limit is tested before a record is stored. Exactly ten records bring no message,
            // since Next ends the loop first; the eleventh brings the message and is dropped. A
            // "Table" layout stops at its second record without a word.
            if (records == (layout.multi ? kMaxValues : 1)) {
                if (layout.multi)
                    compat::winmsg::MessageBox(nullptr, L"每个字段最多写入十个值，只写入前十个", L"",
                                               compat::winmsg::MB_OK);
                break;
            }
            for (std::size_t f = 0; f < layout.fields.size(); ++f)
                layout.fields[f].values.push_back(set.Value(columns[f]));
            ++records;
        } while (set.Next());
    }

    // Each grid row a series; the chart is written straight into the document, never through the clipboard.
    bool Chart(ChartKind kind, const std::wstring* grid, std::int32_t rows, std::int32_t columns,
               const std::wstring& title, const std::wstring& categoryTitle, const std::wstring& valueTitle)
    {
        // A grid is at most a worksheet's size (the cells the chart names).
        if (!grid || rows < 2 || columns < 2 || rows > 1048576 || columns > 16384)
            return Refuse(Status::Fail("A chart needs at least one series and one category.")), false;
        ChartData data;
        data.kind = kind;
        data.title = ToUtf8(title);
        data.categoryTitle = ToUtf8(categoryTitle);
        data.valueTitle = ToUtf8(valueTitle);
        const auto at = [&](std::int32_t r, std::int32_t c) -> const std::wstring& {
            // The index is computed in size_t because the largest grid allowed has 1048576 * 16384
            // = 17179869184 cells, more than 32 bits can hold.
            return grid[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                        static_cast<std::size_t>(c)];
        };
        for (std::int32_t c = 1; c < columns; ++c)
            data.categories.push_back(ToUtf8(at(0, c)));
        for (std::int32_t r = 1; r < rows; ++r) {
            data.seriesNames.push_back(ToUtf8(at(r, 0)));
            std::vector<double>& values = data.values.emplace_back();
            // A cell that is not a number is stored as NaN and not left out, so the values stay in
            // line with the categories.
            for (std::int32_t c = 1; c < columns; ++c)
                values.push_back(AsNumber(ToUtf8(at(r, c))));
        }
        // The chart gets a new paragraph, so it does not land in the line that was being typed.
        Status st = m_doc->TypeParagraph();
        if (st)
            st = m_doc->InsertChart(data);
        return Box(st), static_cast<bool>(st);
    }

    void Save(const std::wstring& path, SaveFormat format) { Box(m_doc->SaveAs(ToUtf8(path), format)); }

    void Paragraphs(int count)
    {
        // A default Status is a success, so a count of zero or less types nothing and just clears
        // the error.
        Status st;
        for (int i = 0; i < count && st; ++i)
            st = m_doc->TypeParagraph();
        Box(st);
    }

    // Types into the header or footer and comes back to the main text. Once the view has been
    // entered, the font size and the main view are restored even if the size was out of range or
    // the typing failed; otherwise later text would go into the header or footer.
    void HeaderFooterText(StoryView view, const std::wstring& text, float size)
    {
        Status st = m_doc->SeekView(view);
        if (!st)
            return Box(st);
        double kept = m_doc->FontSize();
        if (SizeOk(size))
            m_doc->SetFontSize(size);
        else
            st = OutOfRange();
        if (st)
            st = m_doc->TypeText(ToUtf8(text));
        m_doc->SetFontSize(kept);
        Status back = m_doc->SeekView(StoryView::Main);
        // The first failure wins: trouble on the way back is reported only if the typing itself
        // went well.
        Box(st ? back : st);
    }

    // Serves both the column and the row fill. The colour is set once, on the starting cell,
    // before anything is typed. The cursor also steps on after the last text, so a failure of that
    // step is reported like any other; after a success it goes to the end.
    void FillFromCell(ReportTable* table, int row, int column, const std::wstring* texts,
                      std::uint32_t colour, int count, bool down)
    {
        if (!table)
            return Box(NoTable());
        Status st = m_doc->SelectCell(table->id, row, column);
        if (st)
            st = m_doc->SetCellFontColor(table->id, row, column, colour);
        for (int i = 0; st && texts && i < count; ++i) {
            st = m_doc->TypeText(ToUtf8(texts[i]));
            if (st)
                st = down ? m_doc->MoveDown(1) : m_doc->MoveRight(1);
        }
        if (st)
            st = m_doc->EndKey();
        Box(st);
    }

    // Like FillFromCell, but starts at a bookmark, sets no colour and does not go to the end: the
    // cursor stays one step past the last text.
    void FillAtBookmark(const std::wstring& bookmark, const std::wstring* texts, int count, bool down)
    {
        Status st = m_doc->GoToBookmark(ToUtf8(bookmark));
        for (int i = 0; st && texts && i < count; ++i) {
            st = m_doc->TypeText(ToUtf8(texts[i]));
            if (st)
                st = down ? m_doc->MoveDown(1) : m_doc->MoveRight(1);
        }
        Box(st);
    }

    std::unique_ptr<WordDocument> m_doc;
    // Handles stay where they are while more are added: a list, released with the object.
    std::list<ReportTable> m_tables;
    std::wstring m_error;
};

} // namespace

} // namespace report

// Answers true without checking anything.
bool TestInstallWord()
{
    return true;
}

// Starts a report from a template, or from a blank document when the path is empty. A failure is
// shown to the user and gives null, so the caller must test the result. A good result belongs to
// the caller and is ended with DestroyReportObj.
report::IReport* CreateReportObj(std::wstring templatePath)
{
    compat::office::Status st;
    auto doc = templatePath.empty()
                   ? compat::office::WordDocument::CreateBlank(&st)
                   : compat::office::WordDocument::Open(compat::office::ToUtf8(templatePath), &st);
    if (!doc) {
        compat::winmsg::MessageBox(nullptr, compat::office::FromUtf8(st.error), L"提示",
                                   compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
        return nullptr;
    }
    return new report::Reports(std::move(doc));
}

// Builds the report on a clone, so the document passed in stays with its owner and is not edited
// by the report. A null document or a failed clone gives null without a message, unlike
// CreateReportObj.
report::IReport* CreateReportDoc(const compat::office::WordDocument* document)
{
    if (!document)
        return nullptr;
    compat::office::Status st;
    auto copy = document->Clone(&st);
    if (!copy)
        return nullptr;
    return new report::Reports(std::move(copy));
}

// Null is accepted. Otherwise the object deletes itself, and the table handles and the document
// pointer it gave out end with it.
void DestroyReportObj(report::IReport* report)
{
    if (report)
        report->Release();
}
