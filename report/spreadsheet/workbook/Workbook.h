#pragma once

// The in-memory workbook that the automation interfaces (IDocument, ILayout, IPutData) drive: sheets,
// cells with their looks, merges, column widths, charts and pictures. Saved as .xlsx through
// libxlsxwriter. Rows and columns count from 1, as the automation interfaces do. Texts are UTF-8.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace report::book {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// A rectangle of cells, first corner top-left.
struct CellRange {
    int row1 = 1, column1 = 1, row2 = 1, column2 = 1;
    int Rows() const { return row2 - row1 + 1; }
    int Columns() const { return column2 - column1 + 1; }
    bool Contains(int row, int column) const
    {
        return row >= row1 && row <= row2 && column >= column1 && column <= column2;
    }
    bool Intersects(const CellRange& o) const
    {
        return row1 <= o.row2 && o.row1 <= row2 && column1 <= o.column2 && o.column1 <= column2;
    }
    bool operator==(const CellRange&) const = default;
};

// "B2" (absolute marks allowed) into row and column; false for anything else or a cell off the sheet.
bool ParseCell(std::string_view text, int& row, int& column);
// "B2" or "B2:D4", corners in any order (normalised); false when either corner is not a cell.
bool ParseRange(std::string_view text, CellRange& range);
// Column letters ("A", "Z", "AA") of a column from 1.
std::string ColumnName(int column);
std::string CellName(int row, int column);

// Palette index (1 to 56 of the spreadsheet program's default palette) as 0xRRGGBB; -1 for any other.
long PaletteColour(int index);

// How a cell looks. Zero and empty mean "as the sheet's default".
struct Look {
    int fontColour = 0; // palette index
    int fontSize = 0;   // points
    std::string fontName;
    bool bold = false;
    bool wrap = false;
    bool centreHorizontally = false;
    bool centreVertically = false;
    int fill = 0; // palette index of the interior
    bool borderTop = false, borderBottom = false, borderLeft = false, borderRight = false; // thin
    std::string numberFormat;
    bool operator==(const Look&) const = default;
    bool operator<(const Look& o) const;
};

struct Cell {
    enum class Kind { Empty, Text, Number, Formula };
    Kind kind = Kind::Empty;
    std::string text; // text, or the formula with its leading '='
    double number = 0;
    Look look;
};

// The kinds a chart can be drawn as.
enum class ChartKind { Area, Bar, Column, Line, Pie, Doughnut, Radar, Scatter };

// A chart of the source range, series taken from its rows, the first column naming them; placed in points
// from the sheet's top-left corner.
struct Chart {
    ChartKind kind = ChartKind::Column;
    CellRange source;
    double left = 0, top = 0, width = 0, height = 0;
    std::string title;
};

// An embedded picture stretched over a rectangle in points.
struct Picture {
    std::string path;
    double left = 0, top = 0, width = 0, height = 0;
};

class Sheet {
public:
    explicit Sheet(std::string name) : m_name(std::move(name)) {}

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    Cell& At(int row, int column) { return m_cells[{row, column}]; }
    const Cell* Find(int row, int column) const;
    const std::map<std::pair<int, int>, Cell>& Cells() const { return m_cells; }

    // The smallest rectangle holding every cell with a value or a look; false on a sheet without any.
    bool UsedRange(CellRange& range) const;

    // Merges the range with every merged area it touches into one; the values of all cells but the
    // top-left one of the result are cleared, as the spreadsheet program does.
    void Merge(const CellRange& range);
    const std::vector<CellRange>& Merges() const { return m_merges; }

    void SetColumnWidth(int column, double characters) { m_widths[column] = characters; }
    double ColumnWidth(int column) const; // in characters
    const std::map<int, double>& ColumnWidths() const { return m_widths; }

    // Geometry in points, as the saved sheet lays it out (default row height 15 points).
    double ColumnLeft(int column) const;
    double RowTop(int row) const;
    double ColumnWidthPoints(int column) const;
    static constexpr double kRowHeight = 15.0;

    std::vector<Chart>& Charts() { return m_charts; }
    const std::vector<Chart>& Charts() const { return m_charts; }
    std::vector<Picture>& Pictures() { return m_pictures; }
    const std::vector<Picture>& Pictures() const { return m_pictures; }

private:
    std::string m_name;
    std::map<std::pair<int, int>, Cell> m_cells; // (row, column)
    std::vector<CellRange> m_merges;
    std::map<int, double> m_widths;
    std::vector<Chart> m_charts;
    std::vector<Picture> m_pictures;
};

// A valid and unused sheet name: 1 to 31 characters, none of : \ / ? * [ ], not beginning or ending with
// an apostrophe, and no other sheet (but `except`) of that name in any case.
class Workbook {
public:
    Workbook();
    std::vector<Sheet>& Sheets() { return m_sheets; }
    const std::vector<Sheet>& Sheets() const { return m_sheets; }

    bool IsValidSheetName(const std::string& name, const Sheet* except = nullptr) const;
    // Appends a sheet named "Sheet<n>" with the first unused n.
    Sheet& AddSheet();

    // Writes the workbook as .xlsx; false with a reason when it could not be written.
    bool Save(const std::string& path, std::string* error) const;

private:
    std::vector<Sheet> m_sheets;
};

// Reads an .xlsx workbook into `workbook` (replacing what it held): sheets and their names, texts, numbers,
// formulas, merges, column widths and the looks this model holds (colours only where they are palette
// colours). False with a reason, `workbook` untouched, when the file is not a readable workbook.
bool ReadXlsx(const std::string& path, Workbook& workbook, std::string* error);

} // namespace report::book
