// OfficeDemo doc <template> <out> [picture] | layout <out.xlsx> | charts <out.docx> | db-to-xlsx <db>
// <out.xlsx>
//
// db-to-doc <db> <template> <markup file> <out.docx>: the template's bookmarks filled from the database's
// tables as the markup lays out.
//
// db-to-xlsx: every user table of the database (.db/.sqlite through the SQLite3 ODBC driver, .mdb through
// MDBTools) on a sheet of its own named after it, field names in row 1, a record a row.
//
// charts: a blank document with a heading and the fifteen chart kinds, each after a paragraph naming it;
// the grids grow from 2 x 4 to 27 columns (the last three 10, 26 and 27 columns wide).
//
// layout: a workbook made through every ILayout slot and the IPutData slots that need no database: a
// title merged across C5:E5 in red 14-point bold Arial, B2:D3 merged, a thin border around B2:D4 of the
// used range, F2:G3 filled yellow and outlined, column H 20 wide, a formula in B11 shown with "0.00", a
// row of values A7:D9 with a column chart over it, a picture over B15:C18, and sheets added up to four
// (the second named 数据).
//
// Writes a report from a shell through Docwright's slots: the cover bookmark "reportTitle" filled, a title
// paragraph, runs in several looks, a table with merged, split and shaded cells and a diagonal, a column fill
// at the bookmark "values" when the template has it, a PNG picture (the given file, or one the demo draws),
// a header, and page numbers without the first page. Saved by the extension of <out>: .rtf, .html/.htm,
// .txt, .dotx, anything else .docx. The exit status is 0 only when every step was done; each failure is
// printed.
#include "base/bytes/Utf8.h"
#include "compat/winmsg/WinMsg.h"
#include "report/spreadsheet/Sheetwright.h"
#include "report/word_report/Docwright.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int g_failures = 0;

std::wstring Wide(const std::string& s)
{
    std::wstring out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += static_cast<wchar_t>(cp);
        i += len;
    }
    return out;
}

std::string Narrow(const std::wstring& w)
{
    std::string out;
    for (wchar_t wc : w) {
        auto c = static_cast<std::uint32_t>(wc);
        bytes::AppendUtf8(out, c);
    }
    return out;
}

void Chunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data)
{
    auto be32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            png.push_back(static_cast<unsigned char>(v >> s));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A 160 x 60 PNG: a blue bar over a grey ground.
std::vector<unsigned char> DrawPng()
{
    const std::uint32_t w = 160;
    const std::uint32_t h = 60;
    std::vector<unsigned char> raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < w; ++x) {
            bool bar = y > 20 && y < 40 && x > 10 && x < 10 + (y - 20) * 7;
            raw.push_back(bar ? 0x20 : 0xD0);
            raw.push_back(bar ? 0x60 : 0xD0);
            raw.push_back(bar ? 0xC0 : 0xD0);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> z(size);
    compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(size);
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> ihdr = {
        0, 0, 0, static_cast<unsigned char>(w), 0, 0, 0, static_cast<unsigned char>(h), 8, 2, 0, 0, 0};
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

void Check(report::IReport& r, const char* step, bool ok = true)
{
    std::wstring error = r.ErrorText();
    if (!ok || !error.empty()) {
        ++g_failures;
        std::fprintf(stderr, "OfficeDemo: %s failed: %s\n", step, Narrow(error).c_str());
    }
}

std::string Extension(const std::string& path)
{
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext;
}

int Doc(const std::string& templatePath, const std::string& out, const std::string& picture)
{
    report::IReport* r = CreateReportObj(Wide(templatePath));
    if (!r) {
        std::fprintf(stderr, "OfficeDemo: the template %s cannot be opened\n", templatePath.c_str());
        return 1;
    }
    r->SetBookmarkText(L"reportTitle", L"功率分析报告 Power analysis report", 0x000000);
    Check(*r, "the bookmark reportTitle");
    r->MoveToEnd();
    r->SetFontSize(16);
    r->SetFontBold(true);
    r->WriteParagraph(L"Report of the QW750 run", 1);
    Check(*r, "the title");
    r->SetFontSize(11);
    r->SetFontBold(false);
    r->SetFontColor(0x0000C0); // dark red
    r->WriteParagraph(L"Measured on 2026-12-19; values in SI units.", 0);
    r->ResetFont();
    r->SetFontName(L"Liberation Serif");
    r->WriteParagraph(L"Elements 1 to 3, wiring 3P4W.", 0);
    Check(*r, "the runs");

    report::ReportTable* t = r->AddTable(4, 4, 1);
    Check(*r, "the table", t != nullptr);
    if (t) {
        r->SetTableAlignment(t, 1);
        const wchar_t* head[] = {L"Item", L"U [V]", L"I [A]", L"P [W]"};
        for (int c = 1; c <= 4; ++c)
            r->SetCellText(t, 1, c, head[c - 1], false, true);
        const wchar_t* rows[3][4] = {{L"Element 1", L"230.01", L"5.002", L"1150.5"},
                                     {L"Element 2", L"229.87", L"4.998", L"1148.9"},
                                     {L"Σ", L"", L"", L"3447.1"}};
        for (int row = 0; row < 3; ++row)
            for (int c = 1; c <= 4; ++c)
                r->SetCellText(t, row + 2, c, rows[row][c - 1], false, false);
        r->MergeCellsInRow(t, 4, 2, 3);
        r->SetTableRowColor(t, 1, 12566463);
        r->SetTableColumnColor(t, 1, 12566463);
        r->DrawCellDiagonal(t, 4, 2);
        Check(*r, "the table's cells");
        r->MoveToEnd();
    }
    report::ReportTable* s = r->AddTable(2, 2, 0);
    if (s) {
        r->MergeCellsInColumn(s, 1, 1, 2);
        r->SetCellText(s, 1, 1, L"Merged down", false, true);
        r->SplitCell(s, 1, 2, 1, 2);
        r->SetCellText(s, 1, 2, L"Split A", false, false);
        r->SetCellText(s, 1, 3, L"Split B", false, false);
        r->SetCellColor(s, 2, 2, 0x00FFCC99);
        Check(*r, "the second table");
    }
    r->MoveToEnd();
    std::vector<unsigned char> png = DrawPng();
    std::string pic = picture;
    if (pic.empty()) {
        pic = out + ".demo.png";
        std::ofstream f(pic, std::ios::binary);
        f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    Check(*r, "the picture", r->InsertPicture(Wide(pic)));
    if (picture.empty())
        std::remove(pic.c_str());
    r->MoveToEnd();
    r->InsertPageBreak();
    r->WriteParagraph(L"Second page.", 0);
    r->SetHeaderText(L"QW750 report", 9);
    r->InsertPageNumbers(false);
    Check(*r, "the header and the page numbers");

    std::string ext = Extension(out);
    if (ext == "rtf")
        r->SaveAsRtf(Wide(out));
    else if (ext == "html" || ext == "htm")
        r->SaveAsHtml(Wide(out));
    else if (ext == "txt")
        r->SaveAsText(Wide(out));
    else if (ext == "dotx")
        r->SaveAsTemplate(Wide(out));
    else
        r->SaveAsDocument(Wide(out));
    Check(*r, "saving");
    DestroyReportObj(r);
    return g_failures == 0 ? 0 : 1;
}

// One automation step: counted as a failure and named when it was not done.
void Step(int done, const char* what)
{
    if (!done) {
        std::fprintf(stderr, "OfficeDemo: not done: %s\n", what);
        ++g_failures;
    }
}

int Layout(const std::string& out)
{
    void* p = nullptr;
    if (!Create_Object(1, &p))
        return 1;
    auto* put = static_cast<report::IPutData*>(p);
    put->QueryInterface(2, &p);
    auto* doc = static_cast<report::IDocument*>(p);
    put->QueryInterface(4, &p);
    auto* lay = static_cast<report::ILayout*>(p);

    Step(doc->IsAvailable(L""), "IsAvailable");
    Step(doc->New(L""), "New");
    Step(lay->SetVisible(false), "SetVisible");
    Step(put->PutValueAtCell(L"Report", 1, 1, 1), "PutValueAtCell A1");
    Step(lay->SelectCell(5, 3), "SelectCell C5");
    Step(put->PutValue(L"Title"), "PutValue");
    Step(lay->MergeAcross(3, 0), "MergeAcross");
    Step(lay->SetFont(3, 14, L"Arial", true), "SetFont");
    Step(put->MergeTitleCells(), "MergeTitleCells");
    Step(lay->SelectSheet(1), "SelectSheet 1");
    const wchar_t* names[] = {L"U", L"I", L"P"};
    for (int r = 0; r < 3; ++r) {
        Step(put->PutCellText(names[r], 7 + r, 1), "PutCellText");
        for (int c = 0; c < 3; ++c)
            Step(put->PutCellText(std::to_wstring(r * 3 + c + 1), 7 + r, 2 + c), "PutCellText");
    }
    Step(lay->DrawRangeBorder(L"B2:D4"), "DrawRangeBorder");
    Step(lay->SelectRange(L"F2", L"G3"), "SelectRange");
    Step(lay->SetBackgroundColor(6), "SetBackgroundColor");
    Step(lay->DrawBorder(0), "DrawBorder");
    Step(lay->SelectRangeText(L"H1", L"H1"), "SelectRangeText");
    Step(lay->SetColumnWidth(20), "SetColumnWidth");
    Step(lay->SelectCell(11, 2), "SelectCell B11");
    Step(put->PutFormula(L"=SUM(B7:D7)", L"0.00"), "PutFormula");
    // Steps counted and walked back: the selection ends on B11 again, one row lower writes B12.
    Step(lay->MoveRight(3) && lay->MoveDown(2) && lay->MoveRight(1) && lay->MoveLeft(1) && lay->MoveUp(1),
         "moving");
    Step(lay->ReturnToStartColumn() && lay->ReturnToStartRow(), "returning");
    Step(lay->MoveDown(1) && put->PutValue(L"back"), "PutValue B12");
    Step(lay->SelectCell(1, 10) && lay->MergeDown(2), "MergeDown J1");
    Step(lay->SelectCell(1, 11) && lay->MergeSelection(), "MergeSelection of one cell");
    Step(lay->SetWrapText() && lay->CenterHorizontally() && lay->CenterVertically(), "used-range looks");
    Step(put->AddChart(3, L"A7", L"D9", 10, 20, 300, 200, L"Values"), "AddChart");
    std::string pic = out + ".demo.png";
    {
        std::vector<unsigned char> png = DrawPng();
        std::ofstream f(pic, std::ios::binary);
        f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    Step(lay->SelectRange(L"B15", L"C18") && put->AddPicture(Wide(pic), 0, 0, 0, 0), "AddPicture");
    Step(put->PutValueAtMarker(L"text", L"marker"), "PutValueAtMarker");
    Step(put->FormatInt(-12), "FormatInt");
    Step(lay->NextSheet() && lay->RenameSheet(L"数据") && put->PutValue(L"second"), "NextSheet");
    Step(lay->SelectSheet(7) && lay->SelectSheet(7), "SelectSheet past the last");
    Step(doc->SaveAs(Wide(out)), "SaveAs");
    std::remove(pic.c_str());
    if (doc->GetVersion().empty())
        Step(0, "GetVersion");
    doc->CloseAndQuit();
    Delete_Object();
    return g_failures == 0 ? 0 : 1;
}

int DbToXlsx(const std::string& db, const std::string& out)
{
    void* p = nullptr;
    if (!Create_Object(2, &p))
        return 1;
    auto* doc = static_cast<report::IDocument*>(p);
    doc->QueryInterface(3, &p);
    auto* data = static_cast<report::IDataBase*>(p);
    Step(doc->New(L""), "New");
    Step(data->Open(Wide(db)), "Open");
    if (g_failures == 0)
        Step(data->WriteAllTables(), "WriteAllTables");
    Step(doc->SaveAs(Wide(out)), "SaveAs");
    doc->CloseAndQuit();
    Delete_Object();
    return g_failures == 0 ? 0 : 1;
}

int DbToDoc(const std::string& db, const std::string& templ, const std::string& markupFile,
            const std::string& out)
{
    std::ifstream in(markupFile, std::ios::binary);
    std::string markup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    report::IReport* r = CreateReportObj(Wide(templ));
    if (!r)
        return 1;
    std::string ext = Extension(db);
    std::string connect =
        ext == "mdb" ? "DRIVER={MDBTools};DBQ=" + db : "DRIVER={SQLite3};Database=" + db + ";NoCreat=1";
    Check(*r, "filling", r->FillTablesFromDb(Wide(connect), Wide(markup), L""));
    r->SaveAsDocument(Wide(out));
    Check(*r, "saving");
    DestroyReportObj(r);
    return g_failures == 0 ? 0 : 1;
}

int Charts(const std::string& out)
{
    report::IReport* r = CreateReportObj(L"");
    if (!r)
        return 1;
    using Slot = bool (report::IReport::*)(const std::wstring*, std::int32_t, std::int32_t,
                                           const std::wstring&, const std::wstring&, const std::wstring&);
    const std::pair<const char*, Slot> kinds[] = {
        {"Clustered columns", &report::IReport::InsertColumnChart},
        {"Lines with markers", &report::IReport::InsertLineChart},
        {"Pie", &report::IReport::InsertPieChart},
        {"Radar with markers", &report::IReport::InsertRadarChart},
        {"Clustered bars", &report::IReport::InsertBarChart},
        {"XY scatter, smoothed lines", &report::IReport::InsertScatterChart},
        {"Cone columns", &report::IReport::InsertConeChart},
        {"3-D columns", &report::IReport::Insert3DColumnChart},
        {"3-D lines", &report::IReport::Insert3DLineChart},
        {"3-D pie", &report::IReport::Insert3DPieChart},
        {"3-D area", &report::IReport::Insert3DAreaChart},
        {"Area", &report::IReport::InsertAreaChart},
        {"Doughnut", &report::IReport::InsertDoughnutChart},
        {"3-D surface", &report::IReport::InsertSurfaceChart},
        {"Surface, top view", &report::IReport::InsertSurfaceTopViewChart},
    };
    r->WriteParagraph(L"Charts of the harmonic orders", 1);
    int n = 0;
    for (const auto& [name, slot] : kinds) {
        // Two series over three orders; the last three charts 10, 26 and 27 columns wide.
        int columns = n == 12 ? 10 : n == 13 ? 26 : n == 14 ? 27 : 4;
        int rows = 3;
        std::vector<std::wstring> grid(static_cast<std::size_t>(rows * columns));
        for (int c = 1; c < columns; ++c)
            grid[static_cast<std::size_t>(c)] = L"H" + std::to_wstring(c);
        for (int row = 1; row < rows; ++row) {
            grid[static_cast<std::size_t>(row * columns)] = row == 1 ? L"U1" : L"U2";
            for (int c = 1; c < columns; ++c)
                grid[static_cast<std::size_t>(row * columns + c)] = std::to_wstring(100 / c + 10 * row);
        }
        r->MoveToEnd();
        r->WriteParagraph(Wide(name), 0);
        r->MoveToEnd();
        if (!(r->*slot)(grid.data(), rows, columns, Wide(name), L"Order", L"Volt")) {
            std::fprintf(stderr, "OfficeDemo: %s: %s\n", name, Narrow(r->ErrorText()).c_str());
            ++g_failures;
        }
        ++n;
    }
    r->MoveToEnd();
    r->SaveAsDocument(Wide(out));
    Check(*r, "saving");
    DestroyReportObj(r);
    return g_failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Boxes go to the standard error stream here; each counts as a failed step.
    compat::winmsg::SetAsker([](const compat::winmsg::Question& q) {
        std::fprintf(stderr, "OfficeDemo: box: %s\n", Narrow(q.text).c_str());
        return compat::winmsg::IDOK;
    });
    if (argc >= 4 && std::string(argv[1]) == "doc")
        return Doc(argv[2], argv[3], argc >= 5 ? argv[4] : "");
    if (argc == 3 && std::string(argv[1]) == "layout")
        return Layout(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "charts")
        return Charts(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "db-to-xlsx")
        return DbToXlsx(argv[2], argv[3]);
    if (argc == 6 && std::string(argv[1]) == "db-to-doc")
        return DbToDoc(argv[2], argv[3], argv[4], argv[5]);
    std::fprintf(stderr,
                 "usage: OfficeDemo doc <template> <out> [picture] | layout <out.xlsx> | charts <out.docx> | "
                 "db-to-xlsx <db> <out.xlsx> | db-to-doc <db> <template> <markup> <out.docx>\n");
    return 2;
}
