// Tables of the document engine: made at the end of the main text, addressed by row and cell, merged
// (gridSpan across, vMerge down), split over a grid recomputed from every cell's edges, shaded and sized.
#include "compat/office/DocumentImpl.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace compat::office {

namespace {

// Shared by the cell lookups and the column check in SetColumnWidth, so a wrong row, cell or
// column number gives the same message.
constexpr const char* kNoSuchMember = "The requested member of the collection does not exist.";

// An attribute that is already there is overwritten and a missing one is appended. Appending
// blindly would leave two attributes of one name on the node, which is not well-formed XML.
void SetAttr(pugi::xml_node n, const char* name, const std::string& value)
{
    pugi::xml_attribute a = n.attribute(name);
    (a ? a : n.append_attribute(name)).set_value(value.c_str());
}

// Takes twentieths of a point; the type "dxa" names that unit, so a cell that had an automatic or
// percentage width is turned into a fixed one.
void SetWidth(pugi::xml_node tc, int twips)
{
    pugi::xml_node w = Ensure(Ensure(tc, "w:tcPr"), "w:tcW");
    SetAttr(w, "w:w", std::to_string(twips));
    SetAttr(w, "w:type", "dxa");
}

void SetSpan(pugi::xml_node tc, int span)
{
    pugi::xml_node tcPr = Ensure(tc, "w:tcPr");
    // A cell without w:gridSpan covers one grid column, so a span of 1 or less is stored by
    // removing the element.
    if (span <= 1)
        tcPr.remove_child("w:gridSpan");
    else
        SetAttr(Ensure(tcPr, "w:gridSpan"), "w:val", std::to_string(span));
}

void SetShading(pugi::xml_node tc, std::uint32_t colour)
{
    pugi::xml_node shd = Ensure(Ensure(tc, "w:tcPr"), "w:shd");
    // The pattern "clear" draws nothing over the background, so the cell shows the plain fill
    // colour.
    SetAttr(shd, "w:val", "clear");
    SetAttr(shd, "w:color", "auto");
    SetAttr(shd, "w:fill", ColourHex(colour));
}

// Judges by the paragraph's length and not by whether it has child nodes; MoveContent relies on
// this to tell blank paragraphs from text.
bool HasContent(pugi::xml_node p)
{
    return ParagraphLength(p) > 0;
}

// An empty cell like `like`: the same cell properties (without merges) and paragraph properties.
pugi::xml_node EmptyCellLike(pugi::xml_node like, pugi::xml_node tr, pugi::xml_node after)
{
    // With a null `after` the cell goes to the end of the row, which is how SplitCell builds new
    // rows from left to right; otherwise it stands directly right of `after`.
    pugi::xml_node tc = after ? tr.insert_child_after("w:tc", after) : tr.append_child("w:tc");
    if (pugi::xml_node tcPr = like.child("w:tcPr")) {
        pugi::xml_node copy = tc.append_copy(tcPr);
        // The new cell covers a range of its own, so the merges of its model must not come along;
        // SplitCell writes spans and vertical merges afterwards.
        copy.remove_child("w:vMerge");
        copy.remove_child("w:gridSpan");
    }
    // A cell has to hold at least one paragraph. It takes the properties of the model's first
    // paragraph, so text typed here later is aligned and spaced like its neighbour's.
    pugi::xml_node p = tc.append_child("w:p");
    if (pugi::xml_node pPr = like.child("w:p").child("w:pPr"))
        p.append_copy(pPr);
    return tc;
}

// Leaves one empty paragraph in the cell.
void EmptyCell(pugi::xml_node tc)
{
    pugi::xml_node firstPPr = tc.child("w:p").child("w:pPr");
    // The first paragraph's properties are copied into a scratch document, because the loop below
    // destroys the paragraph they belong to.
    pugi::xml_document keep;
    pugi::xml_node kept = firstPPr ? keep.append_copy(firstPPr) : pugi::xml_node();
    for (pugi::xml_node c = tc.first_child(); c;) {
        // The next sibling is fetched before the removal, since a removed node can no longer lead
        // to it.
        pugi::xml_node next = c.next_sibling();
        if (std::strcmp(c.name(), "w:tcPr") != 0)
            tc.remove_child(c);
        c = next;
    }
    // The cell must not be left without a paragraph, so a new one is made and gets the saved
    // properties back.
    pugi::xml_node p = tc.append_child("w:p");
    if (kept)
        p.append_copy(kept);
}

// Moves the paragraphs that hold something from `from` to the end of `to` (an empty `to` is replaced).
void MoveContent(pugi::xml_node from, pugi::xml_node to)
{
    // The nodes are gathered first and moved later, because moving one during the walk would
    // change the sibling chain being followed.
    std::vector<pugi::xml_node> moving;
    for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || !std::strcmp(c.name(), "w:tcPr"))
            continue;
        // Anything that is not a paragraph, such as a nested table, counts as content; paragraphs
        // of length 0 stay behind.
        if (!IsParagraph(c) || HasContent(c))
            moving.push_back(c);
    }
    // With nothing to move neither cell is touched, so a blank `from` keeps its paragraphs as they
    // are.
    if (moving.empty())
        return;
    bool toEmpty = true;
    for (pugi::xml_node c = to.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(c.name(), "w:tcPr") != 0 &&
            (!IsParagraph(c) || HasContent(c)))
            toEmpty = false;
    // Blank paragraphs of the target are removed first, otherwise the moved text would start below
    // an empty line. If the target holds text, the new content simply follows it.
    if (toEmpty) {
        for (pugi::xml_node c = to.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (std::strcmp(c.name(), "w:tcPr") != 0)
                to.remove_child(c);
            c = next;
        }
    }
    // A move keeps the nodes themselves, so the gathered handles stay good while they change
    // parents.
    for (pugi::xml_node c : moving)
        to.append_move(c);
    // What is left in `from` may be nothing or blank paragraphs; this brings it back to one empty
    // paragraph, as a cell needs.
    EmptyCell(from);
}

// Returns at least `needed` column widths, each 1 or more. A grid of 3000 and 2000 with 4 needed
// gives 3000, 2000, 2000, 2000; without a grid, a total of 8306 gives 2076 four times. Surplus
// grid columns are kept.
std::vector<int> GridWidths(pugi::xml_node tbl, int needed, int fallbackTotal)
{
    std::vector<int> widths;
    // A missing or non-positive width becomes 1 here, which marks it for the last loop.
    for (pugi::xml_node g : tbl.child("w:tblGrid").children("w:gridCol"))
        widths.push_back(std::max(1, g.attribute("w:w").as_int(0)));
    int known = widths.empty() ? fallbackTotal / std::max(needed, 1) : widths.back();
    while (static_cast<int>(widths.size()) < needed)
        widths.push_back(std::max(known, 1));
    // Widths still at 1 carry no usable measure and get an even share of the fallback total.
    for (int& w : widths)
        if (w <= 1)
            w = std::max(fallbackTotal / std::max(needed, 1), 1);
    return widths;
}

} // namespace

// The width between the side margins of the last section, in twips. The defaults give 11906 - 1800
// - 1800 = 8306.
double WordDocument::Impl::TextWidthTwips()
{
    pugi::xml_node sect = SectPr();
    int page = sect.child("w:pgSz").attribute("w:w").as_int(11906);
    int left = sect.child("w:pgMar").attribute("w:left").as_int(1800);
    int right = sect.child("w:pgMar").attribute("w:right").as_int(1800);
    int width = page - left - right;
    // Margins that leave 720 twips or less, or even a negative width, would make useless columns,
    // so the default text width is used instead.
    return width > 720 ? width : 8306;
}

Status WordDocument::Impl::Table(TableId id, pugi::xml_node& tbl) const
{
    // An id is a position in `tables` counted from 1, so 0 is not a table. An entry whose handle
    // has no parent is refused too.
    if (id < 1 || id > static_cast<int>(tables.size()) || !tables[static_cast<std::size_t>(id - 1)].parent())
        return Status::Fail("The object is not a table of this document.");
    tbl = tables[static_cast<std::size_t>(id - 1)];
    return {};
}

// `column` counts the cells of this row, not grid columns: if the first cell spans two grid
// columns, cell 2 starts at the third. `tc` is written on success alone.
Status WordDocument::Impl::CellOf(pugi::xml_node tbl, int row, int column, pugi::xml_node& tc) const
{
    std::vector<pugi::xml_node> rows = Rows(tbl);
    if (row < 1 || row > static_cast<int>(rows.size()))
        return Status::Fail(kNoSuchMember);
    std::vector<pugi::xml_node> cells = Cells(rows[static_cast<std::size_t>(row - 1)]);
    if (column < 1 || column > static_cast<int>(cells.size()))
        return Status::Fail(kNoSuchMember);
    tc = cells[static_cast<std::size_t>(column - 1)];
    return {};
}

// Finds the table and then the cell. Methods that change one cell go through here before touching
// the tree, so a wrong number leaves the document as it was.
Status WordDocument::Impl::Cell(TableId id, int row, int column, pugi::xml_node& tc) const
{
    pugi::xml_node tbl;
    if (Status st = Table(id, tbl); !st)
        return st;
    return CellOf(tbl, row, column, tc);
}

Status WordDocument::AddTable(int rows, int columns, int behaviour, TableId* table)
{
    // Both limits are checked before the selection moves or a node is made, so a refused call has
    // no side effects.
    if (columns < 1 || columns > 63)
        return Status::Fail("The number must be between 1 and 63.");
    if (rows < 1 || rows > 32767)
        return Status::Fail("The number must be between 1 and 32767.");
    Impl& d = *m_impl;
    // The table goes into the body, so a shown header or footer is left first; EndKey and
    // TypeParagraph would otherwise work in that story.
    if (d.sel.view != StoryView::Main)
        SeekView(StoryView::Main);
    EndKey();
    // The paragraph made here stays after the table, which is inserted before it, so later text
    // has a place to go.
    TypeParagraph();
    pugi::xml_node last = d.sel.point.para;
    pugi::xml_node tbl = last.parent().insert_child_before("w:tbl", last);
    const int total = static_cast<int>(d.TextWidthTwips());
    // Integer division drops the remainder: 8306 over 4 columns gives 2076 each. The table width
    // is then written as 2076 * 4 = 8304, so that it equals the sum of the grid.
    const int width = total / columns;
    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    pugi::xml_node tblW = Ensure(tblPr, "w:tblW");
    // Behaviour 1 lets the columns fit their content, with no preferred table width; any other
    // value fixes the layout at the computed widths.
    SetAttr(tblW, "w:w", behaviour == 1 ? "0" : std::to_string(width * columns));
    SetAttr(tblW, "w:type", behaviour == 1 ? "auto" : "dxa");
    pugi::xml_node borders = Ensure(tblPr, "w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        SetAttr(b, "w:val", "single");
        SetAttr(b, "w:sz", "4");
        SetAttr(b, "w:space", "0");
        SetAttr(b, "w:color", "auto");
    }
    SetAttr(Ensure(tblPr, "w:tblLayout"), "w:type", behaviour == 1 ? "autofit" : "fixed");
    SetAttr(Ensure(tblPr, "w:tblLook"), "w:val", "04A0");
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int c = 0; c < columns; ++c)
        SetAttr(grid.append_child("w:gridCol"), "w:w", std::to_string(width));
    // Cell paragraphs take over the properties of the paragraph after the table, except a section
    // break, which has no place inside a cell.
    pugi::xml_node pPr = last.child("w:pPr");
    for (int r = 0; r < rows; ++r) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        for (int c = 0; c < columns; ++c) {
            pugi::xml_node tc = tr.append_child("w:tc");
            SetWidth(tc, width);
            pugi::xml_node p = tc.append_child("w:p");
            if (pPr)
                p.append_copy(pPr).remove_child("w:sectPr");
        }
    }
    // The handle is stored before the id is read, because the id is the new size of the list: the
    // first table gets 1.
    d.tables.push_back(tbl);
    // Typing goes on in the first cell of the new table.
    d.StartOf(tbl.child("w:tr").child("w:tc").child("w:p"));
    d.main->dirty = true;
    if (table)
        *table = static_cast<TableId>(d.tables.size());
    return {};
}

// An unknown table gives 0 and no error, unlike the methods that return a Status.
int WordDocument::RowCount(TableId table) const
{
    pugi::xml_node tbl;
    if (!m_impl->Table(table, tbl))
        return 0;
    return static_cast<int>(Rows(tbl).size());
}

// The cell count of the row with the most cells, not the number of grid columns: rows of 3 and 5
// cells give 5, whatever they span.
int WordDocument::ColumnCount(TableId table) const
{
    pugi::xml_node tbl;
    if (!m_impl->Table(table, tbl))
        return 0;
    std::size_t most = 0;
    for (pugi::xml_node tr : Rows(tbl))
        most = std::max(most, Cells(tr).size());
    return static_cast<int>(most);
}

Status WordDocument::SetTableAlignment(TableId table, int alignment)
{
    static const char* const kJc[] = {"left", "center", "right"};
    pugi::xml_node tbl;
    if (Status st = m_impl->Table(table, tbl); !st)
        return st;
    // Checked before the value is used as an index into kJc and before the properties are created.
    if (alignment < 0 || alignment > 2)
        return Status::Fail("The value is out of range.");
    SetAttr(Ensure(Ensure(tbl, "w:tblPr"), "w:jc"), "w:val", kJc[alignment]);
    m_impl->main->dirty = true;
    return {};
}

Status WordDocument::AddTableRow(TableId table)
{
    pugi::xml_node tbl;
    if (Status st = m_impl->Table(table, tbl); !st)
        return st;
    std::vector<pugi::xml_node> rows = Rows(tbl);
    if (rows.empty())
        return Status::Fail(kNoSuchMember);
    // Copying the last row carries over its height, cell widths, spans, borders and shading; the
    // loop below then takes out the text.
    pugi::xml_node copy = tbl.insert_copy_after(rows.back(), rows.back());
    for (pugi::xml_node tc : Cells(copy)) {
        // Without this the new cell would carry on a vertical merge that ends in the row above,
        // and would not show as a cell of its own.
        tc.child("w:tcPr").remove_child("w:vMerge");
        EmptyCell(tc);
    }
    m_impl->main->dirty = true;
    return {};
}

Status WordDocument::SetCellDiagonal(TableId table, int row, int column)
{
    pugi::xml_node tc;
    if (Status st = m_impl->Cell(table, row, column, tc); !st)
        return st;
    // The line runs from the top left to the bottom right corner. Border sizes count in eighths of
    // a point, so 4 is half a point.
    pugi::xml_node b = Ensure(Ensure(Ensure(tc, "w:tcPr"), "w:tcBorders"), "w:tl2br");
    SetAttr(b, "w:val", "single");
    SetAttr(b, "w:sz", "4");
    SetAttr(b, "w:space", "0");
    SetAttr(b, "w:color", "auto");
    m_impl->main->dirty = true;
    return {};
}

// Sets the height of each row, not of the table as a whole.
Status WordDocument::SetTableHeight(TableId table, double points)
{
    pugi::xml_node tbl;
    if (Status st = m_impl->Table(table, tbl); !st)
        return st;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(points >= 0.0 && points <= 1584.0))
        return Status::Fail("The value is out of range.");
    for (pugi::xml_node tr : Rows(tbl)) {
        pugi::xml_node h = Ensure(Ensure(tr, "w:trPr"), "w:trHeight");
        // Points become twips, rounded to the nearest: 14.3 points give 286. With the rule
        // "atLeast" a row still grows when its text needs more room.
        SetAttr(h, "w:val", std::to_string(static_cast<int>(points * 20.0 + 0.5)));
        SetAttr(h, "w:hRule", "atLeast");
    }
    m_impl->main->dirty = true;
    return {};
}

// Here `column` is a grid column, unlike the cell numbers used elsewhere, so it can name a column
// that lies inside a merged cell. The whole grid and the cell widths are written anew to agree
// with it.
Status WordDocument::SetColumnWidth(TableId table, int column, double points)
{
    pugi::xml_node tbl;
    if (Status st = m_impl->Table(table, tbl); !st)
        return st;
    if (!(points > 0.0 && points <= 1584.0))
        return Status::Fail("The value is out of range.");
    auto layout = TableLayout(tbl);
    // The grid is as wide as the furthest right edge that a cell reaches, whatever w:tblGrid says.
    int gridCount = 0;
    for (const auto& row : layout)
        for (const CellPos& c : row)
            gridCount = std::max(gridCount, c.start + c.span);
    if (column < 1 || column > gridCount)
        return Status::Fail(kNoSuchMember);
    const int twips = static_cast<int>(points * 20.0 + 0.5);
    std::vector<int> widths = GridWidths(tbl, gridCount, static_cast<int>(m_impl->TextWidthTwips()));
    // GridWidths returns at least gridCount entries, so the checked column number is within the
    // vector.
    widths[static_cast<std::size_t>(column - 1)] = twips;
    pugi::xml_node grid = tbl.child("w:tblGrid");
    if (!grid)
        grid = tbl.insert_child_after("w:tblGrid", tbl.child("w:tblPr"));
    while (grid.first_child())
        grid.remove_child(grid.first_child());
    for (int w : widths)
        SetAttr(grid.append_child("w:gridCol"), "w:w", std::to_string(w));
    for (const auto& row : layout)
        for (const CellPos& c : row) {
            // A cell is as wide as the grid columns it covers: with columns of 1000 and 3000, a
            // cell over both gets 4000.
            int sum = 0;
            for (int g = c.start; g < c.start + c.span && g < static_cast<int>(widths.size()); ++g)
                sum += widths[static_cast<std::size_t>(g)];
            SetWidth(c.tc, sum);
        }
    m_impl->main->dirty = true;
    return {};
}

Status WordDocument::SetCellShading(TableId table, int row, int column, std::uint32_t colour)
{
    pugi::xml_node tc;
    if (Status st = m_impl->Cell(table, row, column, tc); !st)
        return st;
    SetShading(tc, colour);
    m_impl->main->dirty = true;
    return {};
}

Status WordDocument::SetCellFontColor(TableId table, int row, int column, std::uint32_t colour)
{
    pugi::xml_node tc;
    if (Status st = m_impl->Cell(table, row, column, tc); !st)
        return st;
    const std::string hex = ColourHex(colour);
    // Reaches runs at any depth, so text in links and nested tables is coloured too.
    for (pugi::xpath_node r : tc.select_nodes(".//w:r"))
        SetAttr(Ensure(Ensure(r.node(), "w:rPr"), "w:color"), "w:val", hex);
    // The paragraph marks are coloured as well, because NewRun takes its look from the mark when
    // no run stands before the point.
    for (pugi::xml_node p : tc.children("w:p"))
        SetAttr(Ensure(Ensure(Ensure(p, "w:pPr"), "w:rPr"), "w:color"), "w:val", hex);
    m_impl->main->dirty = true;
    return {};
}

Status WordDocument::SetCellVerticalCentre(TableId table, int row, int column)
{
    pugi::xml_node tc;
    if (Status st = m_impl->Cell(table, row, column, tc); !st)
        return st;
    SetAttr(Ensure(Ensure(tc, "w:tcPr"), "w:vAlign"), "w:val", "center");
    m_impl->main->dirty = true;
    return {};
}

Status WordDocument::MergeCellsInRow(TableId table, int row, int first, int last)
{
    Impl& d = *m_impl;
    pugi::xml_node a;
    pugi::xml_node b;
    // Both ends are looked up before anything changes, so a wrong number cannot leave the row half
    // merged.
    if (Status st = d.Cell(table, row, first, a); !st)
        return st;
    if (Status st = d.Cell(table, row, last, b); !st)
        return st;
    if (first == last)
        return {};
    if (first > last)
        std::swap(first, last);
    pugi::xml_node tbl;
    d.Table(table, tbl);
    // The cells are listed before the first removal, so the numbers from `first` to `last` keep
    // their meaning while cells disappear.
    std::vector<pugi::xml_node> cells = Cells(Rows(tbl)[static_cast<std::size_t>(row - 1)]);
    pugi::xml_node keep = cells[static_cast<std::size_t>(first - 1)];
    int span = 0;
    int width = 0;
    for (int c = first; c <= last; ++c) {
        pugi::xml_node tc = cells[static_cast<std::size_t>(c - 1)];
        // Adding the spans keeps the row on the same grid columns: cells of span 1, 2 and 1 become
        // one of span 4.
        span += std::max(1, tc.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
        width += tc.child("w:tcPr").child("w:tcW").attribute("w:w").as_int(0);
        if (c > first) {
            // The text must move before the cell goes, since removing the cell destroys what is in
            // it.
            MoveContent(tc, keep);
            tc.parent().remove_child(tc);
        }
    }
    SetSpan(keep, span);
    // If none of the cells states a width, the kept cell is left without a computed one.
    if (width > 0)
        SetWidth(keep, width);
    // The selected cell or the point may lie in a removed cell, so the selection is put at the
    // start of the kept one.
    d.sel.selectedCell = {};
    d.StartOf(keep.child("w:p"));
    d.main->dirty = true;
    return {};
}

Status WordDocument::MergeCellsInColumn(TableId table, int column, int first, int last)
{
    Impl& d = *m_impl;
    pugi::xml_node a;
    pugi::xml_node b;
    if (Status st = d.Cell(table, first, column, a); !st)
        return st;
    if (Status st = d.Cell(table, last, column, b); !st)
        return st;
    if (first == last)
        return {};
    if (first > last)
        std::swap(first, last);
    pugi::xml_node tbl;
    d.Table(table, tbl);
    auto layout = TableLayout(tbl);
    const CellPos top = layout[static_cast<std::size_t>(first - 1)][static_cast<std::size_t>(column - 1)];
    // The whole range is checked before the first mark is set. Cells must share the start and span
    // of the top one: if that covers two grid columns and a cell below covers one, the merge fails
    // with nothing changed.
    for (int r = first + 1; r <= last; ++r) {
        const auto& cells = layout[static_cast<std::size_t>(r - 1)];
        if (column > static_cast<int>(cells.size()) ||
            cells[static_cast<std::size_t>(column - 1)].start != top.start ||
            cells[static_cast<std::size_t>(column - 1)].span != top.span)
            return Status::Fail("The cells cannot be merged: they do not form one column.");
    }
    // The cells stay in their rows: "restart" marks the top one, and those below continue it.
    SetAttr(Ensure(Ensure(top.tc, "w:tcPr"), "w:vMerge"), "w:val", "restart");
    for (int r = first + 1; r <= last; ++r) {
        pugi::xml_node tc = layout[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(column - 1)].tc;
        MoveContent(tc, top.tc);
        pugi::xml_node v = Ensure(Ensure(tc, "w:tcPr"), "w:vMerge");
        // A w:vMerge without a value means "continue". A lower cell that headed a merge of its own
        // still says "restart", which would begin a second merge here.
        v.remove_attribute("w:val");
    }
    d.sel.selectedCell = {};
    d.StartOf(top.tc.child("w:p"));
    d.main->dirty = true;
    return {};
}

// Works on the cells' left and right edges in twips instead of spans: the cell is replaced by
// narrower pieces, rows are added below, and grid, spans and widths are then derived again from
// the edges.
Status WordDocument::SplitCell(TableId table, int row, int column, int rows, int columns)
{
    Impl& d = *m_impl;
    pugi::xml_node target;
    if (Status st = d.Cell(table, row, column, target); !st)
        return st;
    if (rows < 1 || columns < 1 || columns > 63 || rows > 32767)
        return Status::Fail("The number must be between 1 and 63.");
    if (rows == 1 && columns == 1)
        return {};
    // The top cell of a vertical merge and those that continue it both carry w:vMerge, so neither
    // can be split.
    if (target.child("w:tcPr").child("w:vMerge"))
        return Status::Fail("A cell merged with the cells below cannot be split.");
    pugi::xml_node tbl;
    d.Table(table, tbl);
    auto layout = TableLayout(tbl);
    int gridCount = 0;
    for (const auto& r : layout)
        for (const CellPos& c : r)
            gridCount = std::max(gridCount, c.start + c.span);
    std::vector<int> widths = GridWidths(tbl, gridCount, static_cast<int>(d.TextWidthTwips()));
    // x[g] is the left edge of grid column g and x[g + 1] its right edge: widths of 1000 and 2000
    // give 0, 1000, 3000.
    std::vector<int> x(widths.size() + 1, 0);
    for (std::size_t g = 0; g < widths.size(); ++g)
        x[g + 1] = x[g] + widths[g];

    // Every cell by its left and right edge.
    struct Edge {
        pugi::xml_node tc;
        int x0;
        int x1;
    };
    std::vector<std::pair<pugi::xml_node, std::vector<Edge>>> edges;
    std::vector<pugi::xml_node> trs = Rows(tbl);
    for (std::size_t r = 0; r < layout.size(); ++r) {
        std::vector<Edge> row;
        for (const CellPos& c : layout[r])
            row.push_back(Edge{c.tc, x[static_cast<std::size_t>(c.start)],
                               x[static_cast<std::size_t>(std::min(c.start + c.span, gridCount))]});
        edges.emplace_back(trs[r], std::move(row));
    }
    // `own` refers into `edges`, so it must not be used after rows are inserted there. `split` is
    // a copy, because its entry is erased below.
    auto& own = edges[static_cast<std::size_t>(row - 1)].second;
    const Edge split = own[static_cast<std::size_t>(column - 1)];
    const int width = split.x1 - split.x0;
    // Each piece needs at least 20 twips, one point: 59 twips cannot be split into 3.
    if (width < columns * 20)
        return Status::Fail("The cell is too narrow to be split.");

    // The columns: the cell itself and its new neighbours to the right.
    std::vector<Edge> pieces;
    pugi::xml_node after = split.tc;
    for (int k = 0; k < columns; ++k) {
        // Edges are computed from the full width, so rounding errors do not add up and neighbours
        // share an edge: 1000 in 3 gives 0, 333, 666, 1000.
        int x0 = split.x0 + width * k / columns;
        int x1 = k + 1 == columns ? split.x1 : split.x0 + width * (k + 1) / columns;
        // The first piece is the old cell and keeps its text; the others start empty.
        pugi::xml_node tc = k == 0 ? split.tc : EmptyCellLike(split.tc, split.tc.parent(), after);
        after = tc;
        pieces.push_back(Edge{tc, x0, x1});
    }
    own.erase(own.begin() + (column - 1));
    own.insert(own.begin() + (column - 1), pieces.begin(), pieces.end());

    // The rows: new rows under this one; the row's other cells reach down over them.
    pugi::xml_node rowNode = edges[static_cast<std::size_t>(row - 1)].first;
    pugi::xml_node previous = rowNode;
    std::vector<std::pair<pugi::xml_node, std::vector<Edge>>> added;
    for (int k = 1; k < rows; ++k) {
        pugi::xml_node tr = tbl.insert_child_after("w:tr", previous);
        if (pugi::xml_node trPr = rowNode.child("w:trPr"))
            tr.append_copy(trPr);
        std::vector<Edge> newRow;
        for (const Edge& e : own) {
            bool isPiece =
                std::any_of(pieces.begin(), pieces.end(), [&](const Edge& p) { return p.tc == e.tc; });
            pugi::xml_node tc = EmptyCellLike(e.tc, tr, {});
            if (!isPiece) {
                // A neighbour that is not yet merged becomes the top of a merge over the new rows.
                // One already in a merge keeps its mark, and the new cell below continues it.
                if (!e.tc.child("w:tcPr").child("w:vMerge"))
                    SetAttr(Ensure(Ensure(e.tc, "w:tcPr"), "w:vMerge"), "w:val", "restart");
                Ensure(Ensure(tc, "w:tcPr"), "w:vMerge");
            }
            newRow.push_back(Edge{tc, e.x0, e.x1});
        }
        added.emplace_back(tr, std::move(newRow));
        previous = tr;
    }
    // `row` counts from 1, so as an index it names the place right after the split row.
    edges.insert(edges.begin() + row, added.begin(), added.end());

    // The grid again from every edge.
    std::vector<int> bounds{x.front(), x.back()};
    for (const auto& [tr, row2] : edges)
        for (const Edge& e : row2) {
            bounds.push_back(e.x0);
            bounds.push_back(e.x1);
        }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    // The position of an edge among the sorted bounds, which is its grid column. The match is
    // exact, since the cell edges were put there above.
    auto index = [&](int pos) {
        return static_cast<int>(std::lower_bound(bounds.begin(), bounds.end(), pos) - bounds.begin());
    };
    pugi::xml_node grid = tbl.child("w:tblGrid");
    if (!grid)
        grid = tbl.insert_child_after("w:tblGrid", tbl.child("w:tblPr"));
    while (grid.first_child())
        grid.remove_child(grid.first_child());
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
        SetAttr(grid.append_child("w:gridCol"), "w:w", std::to_string(bounds[i + 1] - bounds[i]));
    for (const auto& [tr, row2] : edges) {
        if (!row2.empty()) {
            // A row that does not start at the left edge has its skipped columns counted in the
            // new grid. An existing value is rewritten even when it becomes 0, as its old count
            // may no longer fit.
            int before = index(row2.front().x0);
            if (pugi::xml_node gb = tr.child("w:trPr").child("w:gridBefore"); gb || before > 0)
                SetAttr(Ensure(Ensure(tr, "w:trPr"), "w:gridBefore"), "w:val", std::to_string(before));
        }
        for (const Edge& e : row2) {
            // Two cells of 3000 with the first split in two give bounds 0, 1500, 3000, 6000; a
            // cell above it from 0 to 3000 then spans 2 columns and looks as before.
            SetSpan(e.tc, index(e.x1) - index(e.x0));
            SetWidth(e.tc, e.x1 - e.x0);
        }
    }
    d.sel.selectedCell = {};
    d.StartOf(split.tc.child("w:p"));
    d.main->dirty = true;
    return {};
}

} // namespace compat::office
