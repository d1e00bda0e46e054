/*
 * Implements the workbook model and writes it out through libxlsxwriter. A sheet keeps its cells
 * in a map ordered by row and column, and lookups, merging and geometry work on that stored state.
 * Saving replays widths, merges, cells, charts and pictures, sheet by sheet, into a library
 * workbook and then closes it, which writes the file. The model counts from 1 and places things in
 * points, while the library counts from 0 and takes pixels, so saving converts both.
 */
#include "report/spreadsheet/workbook/Workbook.h"

#include "compat/office/WordDocument.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <tuple>

namespace report::book {

namespace {

// The spreadsheet program's default palette, indexes 1 to 56.
constexpr long kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

constexpr double kDefaultWidth = 8.43; // characters
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kChartPixelsWide = 480.0; // the serialiser's default chart size
constexpr double kChartPixelsHigh = 288.0;

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::size_t Utf8Length(const std::string& s)
{
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

lxw_chart_type SerialiserKind(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Area:
        return LXW_CHART_AREA;
    case ChartKind::Bar:
        return LXW_CHART_BAR;
    case ChartKind::Column:
        return LXW_CHART_COLUMN;
    case ChartKind::Line:
        return LXW_CHART_LINE;
    case ChartKind::Pie:
        return LXW_CHART_PIE;
    case ChartKind::Doughnut:
        return LXW_CHART_DOUGHNUT;
    case ChartKind::Radar:
        return LXW_CHART_RADAR;
    case ChartKind::Scatter:
        return LXW_CHART_SCATTER_STRAIGHT_WITH_MARKERS;
    }
    return LXW_CHART_COLUMN;
}

// Sets only what differs from the default. The format belongs to the library workbook and is freed
// when that is closed; on null the cell is written without one.
lxw_format* MakeFormat(lxw_workbook* wb, const Look& look)
{
    lxw_format* f = workbook_add_format(wb);
    if (!f)
        return nullptr;
    if (look.bold)
        format_set_bold(f);
    if (look.fontSize > 0)
        format_set_font_size(f, look.fontSize);
    if (!look.fontName.empty())
        format_set_font_name(f, look.fontName.c_str());
    if (PaletteColour(look.fontColour) >= 0)
        format_set_font_color(f, static_cast<lxw_color_t>(PaletteColour(look.fontColour)));
    if (PaletteColour(look.fill) >= 0) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_fg_color(f, static_cast<lxw_color_t>(PaletteColour(look.fill)));
    }
    if (look.wrap)
        format_set_text_wrap(f);
    if (look.centreHorizontally)
        format_set_align(f, LXW_ALIGN_CENTER);
    if (look.centreVertically)
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (look.borderTop)
        format_set_top(f, LXW_BORDER_THIN);
    if (look.borderBottom)
        format_set_bottom(f, LXW_BORDER_THIN);
    if (look.borderLeft)
        format_set_left(f, LXW_BORDER_THIN);
    if (look.borderRight)
        format_set_right(f, LXW_BORDER_THIN);
    if (!look.numberFormat.empty())
        format_set_num_format(f, look.numberFormat.c_str());
    return f;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Reads an optional $, letters, an optional $ and digits, with nothing after them. The outputs are
// written only on success. "$AB$12" gives column 1 * 26 + 2 = 28 and row 12.
bool ParseCell(std::string_view text, int& row, int& column)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    long long c = 0;
    std::size_t letters = 0;
    // Four letters are enough to refuse a column: the smallest, AAAA, is 18279, past the last
    // column XFD = 16384. The bound also keeps c small however long the text is.
    for (; i < text.size() && letters < 4; ++i, ++letters) {
        char ch = text[i];
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z')
            break;
        c = c * 26 + (ch - 'A' + 1);
    }
    if (letters == 0 || c > kMaxColumns)
        return false;
    if (i < text.size() && text[i] == '$')
        ++i;
    long long r = 0;
    std::size_t digits = 0;
    // Stopping after eight digits keeps r from growing without limit; a ninth leaves i short of
    // the end and is refused below.
    for (; i < text.size() && digits < 8; ++i, ++digits) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        r = r * 10 + (text[i] - '0');
    }
    if (digits == 0 || i != text.size() || r < 1 || r > kMaxRows)
        return false;
    row = static_cast<int>(r);
    column = static_cast<int>(c);
    return true;
}

// Without a colon, substr takes the whole text and the single cell becomes both corners. "D4:B2"
// comes out as rows 2 to 4 and columns 2 to 4. The output is left alone when either corner fails.
bool ParseRange(std::string_view text, CellRange& range)
{
    auto colon = text.find(':');
    int r1, c1, r2, c2;
    if (!ParseCell(text.substr(0, colon), r1, c1))
        return false;
    if (colon == std::string_view::npos) {
        r2 = r1;
        c2 = c1;
    } else if (!ParseCell(text.substr(colon + 1), r2, c2)) {
        return false;
    }
    range = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    return true;
}

// Takes letters from the right, subtracting 1 first because the digits run from 1 to 26 with no
// zero: 28 gives 27 % 26 = 1, B, then 27 / 26 = 1, A, so "AB". A column below 1 gives an empty
// name.
std::string ColumnName(int column)
{
    std::string name;
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}

std::string CellName(int row, int column)
{
    return ColumnName(column) + std::to_string(row);
}

long PaletteColour(int index)
{
    return index >= 1 && index <= 56 ? kPalette[index - 1] : -1;
}

// Orders looks for the format map in Save. The key must name each field that the defaulted ==
// compares; with one left out, looks differing only there would share one format.
bool Look::operator<(const Look& o) const
{
    auto key = [](const Look& l) {
        return std::tie(l.fontColour, l.fontSize, l.fontName, l.bold, l.wrap, l.centreHorizontally,
                        l.centreVertically, l.fill, l.borderTop, l.borderBottom, l.borderLeft, l.borderRight,
                        l.numberFormat);
    };
    return key(*this) < key(o);
}

const Cell* Sheet::Find(int row, int column) const
{
    auto it = m_cells.find({row, column});
    return it == m_cells.end() ? nullptr : &it->second;
}

bool Sheet::UsedRange(CellRange& range) const
{
    if (m_cells.empty())
        return false;
    range = {kMaxRows, kMaxColumns, 1, 1};
    for (const auto& [at, cell] : m_cells) {
        range.row1 = std::min(range.row1, at.first);
        range.row2 = std::max(range.row2, at.first);
        range.column1 = std::min(range.column1, at.second);
        range.column2 = std::max(range.column2, at.second);
    }
    return true;
}

// Grows the area until no stored merge touches it, which keeps the stored merges from overlapping
// one another. With A1:B2 and C3:D4 merged, merging B2:C3 first grows to A1:C3 and then to A1:D4.
void Sheet::Merge(const CellRange& range)
{
    CellRange area = range;
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = m_merges.begin(); it != m_merges.end(); ++it) {
            if (!it->Intersects(area))
                continue;
            area = {std::min(area.row1, it->row1), std::min(area.column1, it->column1),
                    std::max(area.row2, it->row2), std::max(area.column2, it->column2)};
            // Erasing invalidates the iterator, so the scan starts over; it must anyway, because
            // the larger area may now touch a merge already passed. Each round removes one merge,
            // so the loop ends.
            m_merges.erase(it);
            grew = true;
            break;
        }
    }
    for (auto& [at, cell] : m_cells) {
        // Only the value goes: the look stays, so Save still writes the covered cell with its
        // borders and fill.
        if (area.Contains(at.first, at.second) && at != std::pair{area.row1, area.column1}) {
            cell.kind = Cell::Kind::Empty;
            cell.text.clear();
        }
    }
    // A single cell that touched no older merge is not stored, as the library refuses one-cell
    // merges.
    if (area.Rows() > 1 || area.Columns() > 1)
        m_merges.push_back(area);
}

double Sheet::ColumnWidth(int column) const
{
    auto it = m_widths.find(column);
    return it == m_widths.end() ? kDefaultWidth : it->second;
}

double Sheet::ColumnWidthPoints(int column) const
{
    // The saved sheet draws a width of w characters as this many pixels (7-pixel digits and padding).
    double w = ColumnWidth(column);
    // Below one character the padding shrinks with the width; both forms give 12 pixels at a width
    // of 1. The default 8.43 gives 59 + 5 = 64 pixels, which is 48 points.
    double pixels = w < 1 ? std::floor(w * 12 + 0.5) : std::floor(w * 7 + 0.5) + 5;
    return pixels / kPixelsPerPoint;
}

// With column 2 set to 10 characters (75 pixels, 56.25 points), column 4 begins at 3 * 48 + 8.25 =
// 152.25. Column kMaxColumns + 1 stands for one without a width of its own, so no width may be set
// for it.
double Sheet::ColumnLeft(int column) const
{
    // Columns without their own width are all as wide; only the set ones are walked.
    double left = (column - 1) * ColumnWidthPoints(kMaxColumns + 1);
    for (const auto& [c, w] : m_widths) {
        if (c >= column)
            break;
        left += ColumnWidthPoints(c) - ColumnWidthPoints(kMaxColumns + 1);
    }
    return left;
}

double Sheet::RowTop(int row) const
{
    return (row - 1) * kRowHeight;
}

Workbook::Workbook()
{
    AddSheet();
}

bool Workbook::IsValidSheetName(const std::string& name, const Sheet* except) const
{
    std::size_t length = Utf8Length(name);
    if (length < 1 || length > 31 || name.front() == '\'' || name.back() == '\'')
        return false;
    if (name.find_first_of(":\\/?*[]") != std::string::npos)
        return false;
    for (const Sheet& s : m_sheets)
        if (&s != except && Lower(s.Name()) == Lower(name))
            return false;
    return true;
}

// Takes the lowest free number, so a gap left by a removed or renamed sheet is filled. The
// reference points into the vector and can dangle once another sheet is added.
Sheet& Workbook::AddSheet()
{
    for (int n = 1;; ++n) {
        std::string name = "Sheet" + std::to_string(n);
        if (IsValidSheetName(name))
            return m_sheets.emplace_back(name);
    }
}

// Once workbook_new succeeds, each path must reach workbook_close, which writes the file and frees
// the library's objects. That is why a failed sheet, chart or picture only clears ok and the work
// goes on to the close. The file can therefore exist although the result is false.
bool Workbook::Save(const std::string& path, std::string* error) const
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb)
        return fail("cannot create " + path);
    bool ok = true;
    std::map<Look, lxw_format*> formats;
    auto format = [&](const Look& look) -> lxw_format* {
        if (look == Look{})
            return nullptr;
        auto [it, added] = formats.try_emplace(look, nullptr);
        if (added)
            it->second = MakeFormat(wb, look);
        return it->second;
    };
    for (const Sheet& sheet : m_sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.Name().c_str());
        if (!ws) {
            ok = false;
            break;
        }
        for (const auto& [column, width] : sheet.ColumnWidths())
            worksheet_set_column(ws, static_cast<lxw_col_t>(column - 1), static_cast<lxw_col_t>(column - 1),
                                 width, nullptr);
        // Merges go before the cells: worksheet_merge_range writes an empty text and blanks over
        // the whole area, and the cell loop then puts the top-left value on top. The other way
        // round the merge would wipe that value.
        for (const CellRange& m : sheet.Merges()) {
            const Cell* first = sheet.Find(m.row1, m.column1);
            worksheet_merge_range(ws, static_cast<lxw_row_t>(m.row1 - 1),
                                  static_cast<lxw_col_t>(m.column1 - 1), static_cast<lxw_row_t>(m.row2 - 1),
                                  static_cast<lxw_col_t>(m.column2 - 1), "",
                                  first ? format(first->look) : nullptr);
        }
        for (const auto& [at, cell] : sheet.Cells()) {
            auto row = static_cast<lxw_row_t>(at.first - 1);
            auto col = static_cast<lxw_col_t>(at.second - 1);
            lxw_format* f = format(cell.look);
            switch (cell.kind) {
            case Cell::Kind::Empty:
                if (f)
                    worksheet_write_blank(ws, row, col, f);
                break;
            case Cell::Kind::Text:
                worksheet_write_string(ws, row, col, cell.text.c_str(), f);
                break;
            case Cell::Kind::Number:
                worksheet_write_number(ws, row, col, cell.number, f);
                break;
            case Cell::Kind::Formula:
                // No cached result: the plain call stores 0 as the result, which readers that show
                // stored results (LibreOffice converting, openpyxl's values) take for the formula's value.
                // An empty result is computed by the spreadsheet program on load.
                worksheet_write_formula_str(ws, row, col, cell.text.c_str(), f, "");
                break;
            }
        }
        for (const Chart& c : sheet.Charts()) {
            lxw_chart* chart = workbook_add_chart(wb, static_cast<std::uint8_t>(SerialiserKind(c.kind)));
            if (!chart) {
                ok = false;
                continue;
            }
            // Each source row becomes a series. For B2:E4 that is three: names from B2, B3 and B4,
            // values from C to E of the same row.
            for (int r = c.source.row1; r <= c.source.row2; ++r) {
                lxw_chart_series* s = chart_add_series(chart, nullptr, nullptr);
                if (!s)
                    continue;
                chart_series_set_name_range(s, sheet.Name().c_str(), static_cast<lxw_row_t>(r - 1),
                                            static_cast<lxw_col_t>(c.source.column1 - 1));
                // With a one-column source there is no cell right of the name, so the name's own
                // cell serves as the value; B2:E4 gives min(3, 5) = 3.
                int firstValue = std::min(c.source.column1 + 1, c.source.column2);
                chart_series_set_values(s, sheet.Name().c_str(), static_cast<lxw_row_t>(r - 1),
                                        static_cast<lxw_col_t>(firstValue - 1), static_cast<lxw_row_t>(r - 1),
                                        static_cast<lxw_col_t>(c.source.column2 - 1));
            }
            if (!c.title.empty())
                chart_title_set_name(chart, c.title.c_str());
            chart_legend_set_position(chart, LXW_CHART_LEGEND_RIGHT);
            lxw_chart_options options{};
            options.x_offset = static_cast<std::int32_t>(std::lround(c.left * kPixelsPerPoint));
            options.y_offset = static_cast<std::int32_t>(std::lround(c.top * kPixelsPerPoint));
            // Charts are sized by a factor on the default size: a width of 360 points is 480
            // pixels, factor 1.
            options.x_scale = c.width * kPixelsPerPoint / kChartPixelsWide;
            options.y_scale = c.height * kPixelsPerPoint / kChartPixelsHigh;
            if (worksheet_insert_chart_opt(ws, 0, 0, chart, &options) != LXW_NO_ERROR)
                ok = false;
        }
        for (const Picture& p : sheet.Pictures()) {
            std::vector<std::uint8_t> bytes = ReadBytes(p.path);
            compat::office::ImageInfo info;
            // A picture of zero width or height is refused, since its own size is the divisor of
            // the scale below.
            if (bytes.empty() || !compat::office::ReadImageInfo(bytes.data(), bytes.size(), info) ||
                !info.width || !info.height) {
                ok = false;
                continue;
            }
            // The serialiser draws a picture at its own size at 96 dpi, times the scale.
            double ownWide = info.width * 96.0 / (info.dpiX > 0 ? info.dpiX : 96.0);
            double ownHigh = info.height * 96.0 / (info.dpiY > 0 ? info.dpiY : 96.0);
            lxw_image_options options{};
            options.x_offset = static_cast<std::int32_t>(std::lround(p.left * kPixelsPerPoint));
            options.y_offset = static_cast<std::int32_t>(std::lround(p.top * kPixelsPerPoint));
            // A 300-pixel picture at 150 dpi has an own width of 192 pixels; over 72 points, 96
            // pixels, the scale is 0.5.
            options.x_scale = p.width * kPixelsPerPoint / ownWide;
            options.y_scale = p.height * kPixelsPerPoint / ownHigh;
            if (worksheet_insert_image_opt(ws, 0, 0, p.path.c_str(), &options) != LXW_NO_ERROR)
                ok = false;
        }
    }
    lxw_error closed = workbook_close(wb);
    if (closed != LXW_NO_ERROR)
        return fail(lxw_strerror(closed));
    if (!ok)
        return fail("a sheet, chart or picture could not be written");
    return true;
}

} // namespace report::book
