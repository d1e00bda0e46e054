// Reading an existing .xlsx into the in-memory workbook: the package is unpacked into a private folder
// (with the package layer's limits against damaged or hostile archives) and its parts read with pugixml.
#include "report/spreadsheet/workbook/Workbook.h"

#include "compat/package/FolderPacker.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace report::book {

namespace {

// Removes the unpacked package on each way out of ReadXlsx, early failures included. It must not
// be copied, or the folder would be deleted while still in use.
struct Folder {
    std::string path;
    ~Folder()
    {
        if (!path.empty())
            compat::package::DeleteFolderTree(path);
    }
};

// Default parsing drops text made of white space alone; the extra flag keeps it when it is an
// element's only content, so a text of one space does not turn empty. A missing file gives false,
// as a malformed one does.
bool Load(pugi::xml_document& doc, const std::string& path)
{
    return doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single);
}

// The text of a string item: plain <t>, or the runs of rich text.
std::string ItemText(pugi::xml_node si)
{
    if (pugi::xml_node t = si.child("t"))
        return t.text().get();
    std::string text;
    for (pugi::xml_node r : si.children("r"))
        text += r.child("t").text().get();
    return text;
}

// Compares the last six hex digits, so the opacity in front is ignored: FFFF0000 becomes 0xFF0000,
// index 3. Some colours occur twice in the palette; the lowest index wins, which still saves as
// the same colour. 0 means the sheet's default.
int PaletteIndexOf(const char* argb)
{
    std::size_t n = std::strlen(argb);
    if (n != 8 && n != 6)
        return 0;
    long rgb = std::strtol(argb + (n - 6), nullptr, 16);
    for (int i = 1; i <= 56; ++i)
        if (PaletteColour(i) == rgb)
            return i;
    return 0;
}

// A part's target, relative to the folder of xl/workbook.xml unless absolute.
std::string PartPath(const std::string& root, const std::string& target)
{
    if (!target.empty() && target[0] == '/')
        return root + target;
    return root + "/xl/" + target;
}

// Must be asked before PartPath is used: the target comes from the file, and a parent step or a
// backslash could lead out of the unpacked folder.
bool SafeTarget(const std::string& target)
{
    return target.find("..") == std::string::npos && target.find('\\') == std::string::npos;
}

// Gives one look for each xf of cellXfs, in file order, because a cell's s attribute is a position
// in that list; skipping one would shift the looks of those after it. Without a styles part the
// list is empty and cells keep the default look.
std::vector<Look> ReadLooks(const std::string& root)
{
    std::vector<Look> looks;
    pugi::xml_document doc;
    if (!Load(doc, root + "/xl/styles.xml"))
        return looks;
    pugi::xml_node ss = doc.child("styleSheet");
    std::map<int, std::string> numFmts;
    for (pugi::xml_node f : ss.child("numFmts").children("numFmt"))
        numFmts[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").as_string();
    // These are handles into doc, gathered in order because an xf names its font, fill and border
    // by position.
    std::vector<pugi::xml_node> fonts, fills, borders;
    for (pugi::xml_node f : ss.child("fonts").children("font"))
        fonts.push_back(f);
    for (pugi::xml_node f : ss.child("fills").children("fill"))
        fills.push_back(f);
    for (pugi::xml_node b : ss.child("borders").children("border"))
        borders.push_back(b);
    for (pugi::xml_node xf : ss.child("cellXfs").children("xf")) {
        Look look;
        auto fontId = xf.attribute("fontId").as_uint();
        // Font 0 is the workbook's default font, so it leaves the look at its defaults.
        if (fontId != 0 && fontId < fonts.size()) {
            pugi::xml_node f = fonts[fontId];
            look.bold = f.child("b") && f.child("b").attribute("val").as_bool(true);
            look.fontSize = static_cast<int>(f.child("sz").attribute("val").as_double());
            look.fontName = f.child("name").attribute("val").as_string();
            look.fontColour = PaletteIndexOf(f.child("color").attribute("rgb").as_string());
            // Indexed colours 8 to 63 are palette entries 1 to 56, so 10 becomes 3, red. Others,
            // such as 64 for the system colour, land outside 1 to 56 and end as 0 below.
            if (f.child("color").attribute("indexed"))
                look.fontColour = f.child("color").attribute("indexed").as_int() - 7;
        }
        auto fillId = xf.attribute("fillId").as_uint();
        if (fillId < fills.size()) {
            pugi::xml_node p = fills[fillId].child("patternFill");
            if (std::strcmp(p.attribute("patternType").as_string(), "solid") == 0)
                look.fill = PaletteIndexOf(p.child("fgColor").attribute("rgb").as_string());
        }
        auto borderId = xf.attribute("borderId").as_uint();
        if (borderId < borders.size()) {
            pugi::xml_node b = borders[borderId];
            look.borderTop = b.child("top").attribute("style");
            look.borderBottom = b.child("bottom").attribute("style");
            look.borderLeft = b.child("left").attribute("style");
            look.borderRight = b.child("right").attribute("style");
        }
        pugi::xml_node a = xf.child("alignment");
        look.wrap = a.attribute("wrapText").as_bool();
        look.centreHorizontally = std::strcmp(a.attribute("horizontal").as_string(), "center") == 0;
        look.centreVertically = std::strcmp(a.attribute("vertical").as_string(), "center") == 0;
        auto numFmt = numFmts.find(xf.attribute("numFmtId").as_int());
        if (numFmt != numFmts.end())
            look.numberFormat = numFmt->second;
        if (look.fontColour < 0 || look.fontColour > 56)
            look.fontColour = 0;
        looks.push_back(look);
    }
    return looks;
}

} // namespace

// The sheets are built in a local workbook and moved into the caller's only at the end, so a
// failure leaves that one untouched. Shared texts and looks are read before the sheets, because
// cells refer to both by index.
bool ReadXlsx(const std::string& path, Workbook& workbook, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    Folder folder{compat::package::MakeUniqueTempFolder("sheetwright-open")};
    if (folder.path.empty())
        return fail("no temporary folder");
    std::string why;
    if (!compat::package::FolderPacker::Unpack(path, folder.path, {}, &why))
        return fail(why);
    const std::string& root = folder.path;

    pugi::xml_document book, rels;
    if (!Load(book, root + "/xl/workbook.xml") || !Load(rels, root + "/xl/_rels/workbook.xml.rels"))
        return fail("not a workbook");
    // The workbook part gives each sheet a name and a relationship id; this map leads from the id
    // to the sheet's file.
    std::map<std::string, std::string> targets;
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
        targets[r.attribute("Id").as_string()] = r.attribute("Target").as_string();

    std::vector<std::string> strings;
    pugi::xml_document shared;
    // A workbook without shared texts may lack this part, so its absence is no error; a cell that
    // then refers to one fails below.
    if (Load(shared, root + "/xl/sharedStrings.xml"))
        for (pugi::xml_node si : shared.child("sst").children("si"))
            strings.push_back(ItemText(si));
    std::vector<Look> looks = ReadLooks(root);

    Workbook result;
    // Drops the Sheet1 that the constructor adds; otherwise it would stay in the result, and a
    // sheet of that name in the file would be refused as a duplicate.
    result.Sheets().clear();
    for (pugi::xml_node s : book.child("workbook").child("sheets").children("sheet")) {
        std::string name = s.attribute("name").as_string();
        auto target = targets.find(s.attribute("r:id").as_string());
        if (target == targets.end() || !SafeTarget(target->second) || !result.IsValidSheetName(name))
            return fail("sheet " + name + " cannot be read");
        pugi::xml_document part;
        if (!Load(part, PartPath(root, target->second)))
            return fail("sheet " + name + " cannot be read");
        Sheet& sheet = result.Sheets().emplace_back(name);
        pugi::xml_node ws = part.child("worksheet");
        for (pugi::xml_node col : ws.child("cols").children("col")) {
            if (!col.attribute("width"))
                continue;
            // A file stores a width with the cell padding in it; the model holds characters.
            double characters = std::max(0.0, (col.attribute("width").as_double() * 7 - 5) / 7);
            int from = col.attribute("min").as_int(), to = col.attribute("max").as_int();
            // One element can cover the whole sheet, so at most 256 columns from its first are
            // set: 1 to 16384 sets 1 to 256.
            for (int c = std::max(from, 1); c <= std::min(to, 255 + from) && c <= kMaxColumns; ++c)
                sheet.SetColumnWidth(c, characters);
        }
        for (pugi::xml_node row : ws.child("sheetData").children("row")) {
            for (pugi::xml_node c : row.children("c")) {
                int r = 0, column = 0;
                if (!ParseCell(c.attribute("r").as_string(), r, column))
                    return fail("a cell of sheet " + name + " has no place");
                Cell cell;
                auto style = c.attribute("s").as_uint();
                if (style < looks.size())
                    cell.look = looks[style];
                std::string type = c.attribute("t").as_string();
                pugi::xml_node v = c.child("v");
                // A formula comes first whatever the type, since the type describes its stored
                // result; that result is not kept.
                if (pugi::xml_node f = c.child("f")) {
                    cell.kind = Cell::Kind::Formula;
                    cell.text = std::string("=") + f.text().get();
                } else if (type == "s" && v) {
                    auto index = v.text().as_uint();
                    if (index >= strings.size())
                        return fail("a cell of sheet " + name + " names a missing text");
                    cell.kind = Cell::Kind::Text;
                    cell.text = strings[index];
                } else if (type == "inlineStr") {
                    cell.kind = Cell::Kind::Text;
                    cell.text = ItemText(c.child("is"));
                } else if (type == "str" && v) {
                    cell.kind = Cell::Kind::Text;
                    cell.text = v.text().get();
                } else if (v && (type.empty() || type == "n")) {
                    cell.kind = Cell::Kind::Number;
                    cell.number = v.text().as_double();
                }
                // Empty cells with the default look are not stored, so they do not stretch
                // UsedRange.
                if (cell.kind != Cell::Kind::Empty || !(cell.look == Look{}))
                    sheet.At(r, column) = std::move(cell);
            }
        }
        // Merges follow the cells because Merge clears only values already stored; done earlier,
        // values under a merged area would survive. A reference that does not parse is passed
        // over.
        for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell")) {
            CellRange range;
            if (ParseRange(m.attribute("ref").as_string(), range))
                sheet.Merge(range);
        }
    }
    if (result.Sheets().empty())
        return fail("a workbook without sheets");
    workbook = std::move(result);
    return true;
}

} // namespace report::book
