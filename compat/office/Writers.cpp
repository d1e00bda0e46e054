// The forms written from the engine's own model: UTF-8 text, filtered HTML (pictures in the folder
// "<name>_files" beside the page) and RTF (JPEG and PNG pictures as blips; headers and footers with their
// PAGE fields).
#include "compat/office/DocumentImpl.h"

#include "compat/package/FolderPacker.h"
#include "compat/package/SiblingFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace compat::office {

namespace {

// Writes content to a new file that CreateSiblingFile makes for the target, then puts that file in
// the target's place. An existing target is not opened here, so a write that fails halfway does
// not cut it short. WriteHtml and WriteRtf both end here.
bool WriteAtomically(const std::string& path, const std::string& content)
{
    std::string tmp = package::CreateSiblingFile(path);
    if (tmp.empty())
        return false;
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    // Tested after close(), because the stream buffers: a full disk may show up only when the last
    // bytes are flushed.
    if (!out) {
        std::remove(tmp.c_str());
        return false;
    }
    return package::ReplaceWithSibling(tmp, path);
}

// How many rows a cell that starts a vertical merge reaches down.
int RowSpan(const std::vector<std::vector<CellPos>>& layout, std::size_t row, const CellPos& cell)
{
    // The starting cell counts itself. With a merge that starts in row 0 and continues in rows 1
    // and 2, the loop raises span from 1 to 3 and stops at row 3.
    int span = 1;
    for (std::size_t r = row + 1; r < layout.size(); ++r) {
        bool more = false;
        // Cells are matched by their starting grid column, not by their index in the row, since a
        // wide cell earlier in a row shifts the indexes of those after it.
        for (const CellPos& c : layout[r])
            if (c.start == cell.start && IsVMergeContinue(c.tc))
                more = true;
        if (!more)
            break;
        ++span;
    }
    return span;
}

// Appends the text of a container's children: each paragraph ends in a newline, each table row
// becomes one line with tabs between its cells, and content controls (w:sdt) are entered as if
// their content stood in their place. It calls itself for cells, so a cell's text is built by the
// same rules before it is flattened.
void TextOf(pugi::xml_node container, std::string& out)
{
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
        if (IsParagraph(c)) {
            out += ParagraphText(c);
            out += '\n';
        } else if (!std::strcmp(c.name(), "w:tbl")) {
            for (pugi::xml_node tr : Rows(c)) {
                bool first = true;
                for (pugi::xml_node tc : Cells(tr)) {
                    if (!first)
                        out += '\t';
                    first = false;
                    std::string cell;
                    TextOf(tc, cell);
                    // A cell has to fit on its row's line. Paragraphs "a" and "b" arrive as
                    // "a\nb\n"; the trailing newline goes, the inner one becomes a space, and the
                    // cell reads "a b". An empty cell still has its tab, so later columns keep
                    // their place.
                    while (!cell.empty() && cell.back() == '\n')
                        cell.pop_back();
                    for (char& ch : cell)
                        if (ch == '\n')
                            ch = ' ';
                    out += cell;
                }
                out += '\n';
            }
        } else if (!std::strcmp(c.name(), "w:sdt")) {
            TextOf(c.child("w:sdtContent"), out);
        }
    }
}

// A relative file name as a URL path: characters a URL gives a meaning of its own ("#" starts a fragment,
// "?" a query, "%" an escape) or cannot hold (spaces, quotes) are percent-encoded; letters of any script
// stay as they are.
std::string UrlPath(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        // The test for c <= 0x20 has to come before strchr, which would also match a zero byte, as
        // it counts the string's terminator. Bytes from 0x80 up match nothing here, so UTF-8
        // letters pass through. The slash is not in the list either, so folder separators survive:
        // "my #1_files/image1.png" becomes "my%20%231_files/image1.png".
        if (c <= 0x20 || c == 0x7F || std::strchr("\"#%<>?\\^`{|}", c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Escapes for element text and for double-quoted attribute values alike, which is why the double
// quote is covered. It works byte by byte; that suits UTF-8, where the bytes of a multi-byte
// character are all 0x80 or above and cannot be taken for one of these cases.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&emsp;";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// RRGGBB as a number; a text that is no hexadecimal colour (a damaged document's) is black.
unsigned HexColour(const std::string& text)
{
    // Each digit shifts the value by four bits, so "FF8000" gives 0xFF8000, which Document splits
    // into red 255, green 128 and blue 0. The callers register six-character texts, so the value
    // stays within 24 bits.
    unsigned v = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return 0;
        v = v * 16 + static_cast<unsigned>(digit);
    }
    return v;
}

// Maps a w:jc value to CSS. Null means that no alignment is written, which covers left, a value
// not listed here and a missing attribute: pugixml returns an empty string for the latter, so
// strcmp does not see a null pointer.
const char* JcToCss(const char* jc)
{
    if (!std::strcmp(jc, "center"))
        return "center";
    if (!std::strcmp(jc, "right") || !std::strcmp(jc, "end"))
        return "right";
    if (!std::strcmp(jc, "both"))
        return "justify";
    return nullptr;
}

// The formatting set directly on a run. Zero or an empty string means "not set", and both writers
// then write nothing for that property; formatting that comes from a style is not looked up.
struct RunLook {
    bool bold = false;
    int halfPoints = 0;
    std::string colour; // RRGGBB
    std::string font;
};

// Reads the run's own w:rPr. Missing elements need no checks, because pugixml's null nodes and
// attributes give empty values and the defaults passed in.
RunLook LookOf(pugi::xml_node r)
{
    RunLook look;
    pugi::xml_node rPr = r.child("w:rPr");
    // The element's presence switches bold on when it has no w:val; a value such as "0" or "false"
    // switches it off, so presence alone is not enough to decide.
    if (pugi::xml_node b = rPr.child("w:b")) {
        std::string v = b.attribute("w:val").value();
        look.bold = v.empty() || v == "1" || v == "true" || v == "on";
    }
    look.halfPoints = rPr.child("w:sz").attribute("w:val").as_int(0);
    std::string c = rPr.child("w:color").attribute("w:val").value();
    // The length test drops "auto", which names no fixed colour. The same test guards the fill
    // attributes further down.
    if (c.size() == 6)
        look.colour = c;
    look.font = rPr.child("w:rFonts").attribute("w:ascii").value();
    return look;
}

// The relationship id of the picture inside a drawing, found at whatever depth the a:blip element
// sits, so inline and floating pictures work alike. A drawing without a blip, such as a chart,
// gives an empty id.
std::string BlipOf(pugi::xml_node drawing)
{
    pugi::xml_node blip =
        drawing.find_node([](pugi::xml_node n) { return !std::strcmp(n.name(), "a:blip"); });
    return blip.attribute("r:embed").value();
}

// The drawn size in EMU (914400 to the inch), or zeros when the drawing has no wp:extent. The size
// on the page comes from here and not from the image's pixels, since a picture may be scaled.
void ExtentOf(pugi::xml_node drawing, long long& cx, long long& cy)
{
    pugi::xml_node ext =
        drawing.find_node([](pugi::xml_node n) { return !std::strcmp(n.name(), "wp:extent"); });
    cx = ext.attribute("cx").as_llong(0);
    cy = ext.attribute("cy").as_llong(0);
}

// Builds the page in `out` by walking the tree: Container hands paragraphs and tables on, and
// Table calls Container again for each cell, so nested tables need no code of their own. Picture
// files are written to disk during the walk; the caller has to check `ok` afterwards, before it
// saves the page.
class HtmlWriter {
public:
    HtmlWriter(const WordDocument::Impl& doc, const std::string& folder, const std::string& folderName)
        : m_doc(doc), m_folder(folder), m_folderName(folderName)
    {
    }
    std::string out;
    bool ok = true;

    // Elements other than paragraphs, tables and content controls are passed over, for example the
    // section properties at the end of the body.
    void Container(pugi::xml_node container)
    {
        for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
            if (IsParagraph(c))
                Paragraph(c);
            else if (!std::strcmp(c.name(), "w:tbl"))
                Table(c);
            else if (!std::strcmp(c.name(), "w:sdt"))
                Container(c.child("w:sdtContent"));
        }
    }

private:
    void Paragraph(pugi::xml_node p)
    {
        out += "<p";
        pugi::xml_node pPr = p.child("w:pPr");
        std::string style;
        if (const char* align = JcToCss(pPr.child("w:jc").attribute("w:val").value()))
            style += std::string("text-align:") + align + ";";
        std::string fill = pPr.child("w:shd").attribute("w:fill").value();
        if (fill.size() == 6)
            style += "background:#" + fill + ";";
        if (!style.empty())
            out += " style=\"" + style + "\"";
        out += ">";
        Inline(p);
        out += "</p>\n";
    }

    // Goes down through every wrapper that is not a run, so text inside a hyperlink or a simple
    // field is found at any depth. w:pPr is left out because it holds properties and no text.
    void Inline(pugi::xml_node n)
    {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (!std::strcmp(c.name(), "w:r"))
                Run(c);
            else if (std::strcmp(c.name(), "w:pPr") != 0)
                Inline(c);
        }
    }

    // Collects the run's content before writing anything, so that a run with nothing to show, such
    // as one holding field marks alone, leaves no empty span. Field instructions are not written,
    // but the stored result of a field is ordinary w:t text and does appear.
    void Run(pugi::xml_node r)
    {
        RunLook look = LookOf(r);
        std::string style;
        if (look.bold)
            style += "font-weight:bold;";
        // Sizes are in half points. 21 gives 10.5, which to_string turns into "10.500000", and the
        // first four characters leave "10.5".
        if (look.halfPoints > 0)
            style += "font-size:" + std::to_string(look.halfPoints / 2.0).substr(0, 4) + "pt;";
        if (!look.colour.empty())
            style += "color:#" + look.colour + ";";
        if (!look.font.empty())
            style += "font-family:'" + HtmlEscape(look.font) + "';";
        std::string body;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            const char* name = c.name();
            if (!std::strcmp(name, "w:t"))
                body += HtmlEscape(c.text().get());
            else if (!std::strcmp(name, "w:tab"))
                body += "&emsp;";
            else if (!std::strcmp(name, "w:br"))
                body += !std::strcmp(c.attribute("w:type").value(), "page")
                            ? "<br style=\"page-break-before:always\">"
                            : "<br>";
            else if (!std::strcmp(name, "w:drawing"))
                body += Picture(c);
        }
        if (body.empty())
            return;
        if (style.empty())
            out += body;
        else
            out += "<span style=\"" + style + "\">" + body + "</span>";
    }

    // Writes the picture into the page's folder and returns the img tag for it. Bytes that
    // ReadImageInfo does not recognise give an empty string and use up no number.
    std::string Picture(pugi::xml_node drawing)
    {
        std::vector<std::uint8_t> bytes = m_doc.ReadMedia(*m_doc.main, BlipOf(drawing));
        ImageInfo info;
        if (!ReadImageInfo(bytes.data(), bytes.size(), info))
            return {};
        // Files are numbered in the order the walk meets the drawings, so a picture used twice is
        // written twice, as image1 and image2, each with its own displayed size.
        std::string name = "image" + std::to_string(++m_pictures) + "." + info.extension;
        std::error_code ec;
        // Made here, so a document without pictures creates no folder. The error code needs no
        // check: if the folder is missing, the stream below fails to open and clears `ok`.
        fs::create_directories(m_folder, ec);
        std::ofstream f(m_folder + "/" + name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f.close();
        if (!f)
            ok = false;
        long long cx = 0;
        long long cy = 0;
        ExtentOf(drawing, cx, cy);
        // The order matters: UrlPath first makes the name a URL, then HtmlEscape makes that URL
        // fit for an attribute, turning an "&" in the name into "&amp;". 9525 EMU are one pixel at
        // 96 dpi, so a width of 1905000 becomes 200.
        return "<img src=\"" + HtmlEscape(UrlPath(m_folderName + "/" + name)) + "\" width=\"" +
               std::to_string(cx / 9525) + "\" height=\"" + std::to_string(cy / 9525) + "\" alt=\"\">";
    }

    void Table(pugi::xml_node tbl)
    {
        const char* align = JcToCss(tbl.child("w:tblPr").child("w:jc").attribute("w:val").value());
        out += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" style=\"border-collapse:collapse";
        out += align && !std::strcmp(align, "center") ? ";margin-left:auto;margin-right:auto\">\n" : "\">\n";
        auto layout = TableLayout(tbl);
        for (std::size_t r = 0; r < layout.size(); ++r) {
            out += "<tr>";
            for (const CellPos& c : layout[r]) {
                // The rowspan of the cell that starts the merge already covers this place. Writing
                // a td here as well would push the rest of the row one column to the right.
                if (IsVMergeContinue(c.tc))
                    continue;
                out += "<td";
                if (c.span > 1)
                    out += " colspan=\"" + std::to_string(c.span) + "\"";
                if (IsVMergeRestart(c.tc))
                    if (int rs = RowSpan(layout, r, c); rs > 1)
                        out += " rowspan=\"" + std::to_string(rs) + "\"";
                pugi::xml_node tcPr = c.tc.child("w:tcPr");
                std::string style;
                std::string fill = tcPr.child("w:shd").attribute("w:fill").value();
                if (fill.size() == 6)
                    style += "background:#" + fill + ";";
                if (!std::strcmp(tcPr.child("w:vAlign").attribute("w:val").value(), "center"))
                    style += "vertical-align:middle;";
                // Only widths of type dxa are twentieths of a point, so other types, such as
                // percentages, are left to the browser. 2880 gives 144pt.
                if (int w = tcPr.child("w:tcW").attribute("w:w").as_int(0);
                    w > 0 && !std::strcmp(tcPr.child("w:tcW").attribute("w:type").value(), "dxa"))
                    style += "width:" + std::to_string(w / 20) + "pt;";
                if (!style.empty())
                    out += " style=\"" + style + "\"";
                out += ">";
                Container(c.tc);
                out += "</td>";
            }
            out += "</tr>\n";
        }
        out += "</table>\n";
    }

    const WordDocument::Impl& m_doc;
    std::string m_folder;
    std::string m_folderName;
    int m_pictures = 0;
};

// Builds the RTF text. The walk has the same shape as HtmlWriter's, but the methods append to a
// string passed in, while fonts and colours are gathered in two lists that all stories share.
// Document then writes those lists as the tables that the \f and \cf numbers refer to.
class RtfWriter {
public:
    explicit RtfWriter(const WordDocument::Impl& doc) : m_doc(doc) {}

    std::string Document(pugi::xml_node body, pugi::xml_node header, pugi::xml_node footer,
                         pugi::xml_node firstHeader, pugi::xml_node firstFooter, bool titlePage)
    {
        // The stories are written into `content` first, although they come last in the file. Font
        // and Colour fill their lists while the walk runs, and the font and colour tables have to
        // stand ahead of the text that uses them, so they can be written only once the walk is
        // over.
        std::string content;
        // Writes one header or footer as a group of its own. A null root means that the document
        // has no such part, and no group is written.
        auto story = [&](const char* group, pugi::xml_node root) {
            if (!root)
                return;
            content += std::string("{\\") + group + " ";
            Container(root, content, false);
            content += "}\n";
        };
        story("header", header);
        story("footer", footer);
        if (titlePage) {
            story("headerf", firstHeader);
            story("footerf", firstFooter);
        }
        // \titlepg makes the reader use the first-page groups. It goes with them under the same
        // flag; without it they would not be shown.
        if (titlePage)
            content += "\\titlepg\n";
        Container(body, content, false);
        std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n{\\fonttbl";
        for (std::size_t i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset134 " + Escape(m_fonts[i]) + ";}";
        // The lone semicolon is entry 0, the automatic colour. The listed colours therefore count
        // from 1, as Colour numbers them.
        out += "}\n{\\colortbl;";
        for (const std::string& c : m_colours) {
            unsigned v = HexColour(c);
            out += "\\red" + std::to_string((v >> 16) & 0xFF) + "\\green" + std::to_string((v >> 8) & 0xFF) +
                   "\\blue" + std::to_string(v & 0xFF) + ";";
        }
        // Lengths are in twips, 1440 to the inch: an A4 page with side margins of 1.25 inches and
        // one inch at top and bottom.
        out += "}\n\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\n";
        out += content;
        out += "}\n";
        return out;
    }

private:
    // The font's index in the font table, adding the font at first use. Indexes already stand in
    // the text, so entries must not be reordered or removed afterwards.
    int Font(const std::string& name)
    {
        for (std::size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i] == name)
                return static_cast<int>(i);
        m_fonts.push_back(name);
        return static_cast<int>(m_fonts.size() - 1);
    }
    // As Font, but the number is one above the position in the list, because entry 0 of the colour
    // table is the automatic colour. The first colour used gets 1.
    int Colour(const std::string& hex)
    {
        for (std::size_t i = 0; i < m_colours.size(); ++i)
            if (m_colours[i] == hex)
                return static_cast<int>(i + 1);
        m_colours.push_back(hex);
        return static_cast<int>(m_colours.size());
    }

    static std::string Escape(const std::string& utf8)
    {
        std::string out;
        for (wchar_t wc : FromUtf8(utf8)) {
            auto c = static_cast<std::uint32_t>(wc);
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\t') {
                out += "\\tab ";
            } else if (c == '\n') {
                out += "\\line ";
            } else if (c >= 0x20 && c < 0x80) {
                out += static_cast<char>(c);
            } else if (c >= 0x80) {
                auto unit = [&](std::uint32_t u) {
                    out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
                };
                if (c > 0xFFFF) {
                    c -= 0x10000;
                    unit(0xD800 + (c >> 10));
                    unit(0xDC00 + (c & 0x3FF));
                } else {
                    unit(c);
                }
            }
        }
        return out;
    }

    void Container(pugi::xml_node container, std::string& out, bool inTable)
    {
        // In a cell, a paragraph with no w:p after it gets no \par, because the \cell that Table
        // writes ends it; a \par as well would add an empty line to the cell. Outside tables each
        // paragraph ends with \par.
        for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
            if (IsParagraph(c))
                Paragraph(c, out, inTable, c.next_sibling("w:p") || !inTable);
            else if (!std::strcmp(c.name(), "w:tbl"))
                Table(c, out);
            else if (!std::strcmp(c.name(), "w:sdt"))
                Container(c.child("w:sdtContent"), out, inTable);
        }
    }

    void Paragraph(pugi::xml_node p, std::string& out, bool inTable, bool endWithPar)
    {
        // RTF formatting carries over from one paragraph to the next, so \pard and \plain clear
        // the paragraph and character settings first. \intbl has to follow them, since \pard
        // clears it too.
        out += "\\pard\\plain";
        if (inTable)
            out += "\\intbl";
        std::string jc = p.child("w:pPr").child("w:jc").attribute("w:val").value();
        if (jc == "center")
            out += "\\qc";
        else if (jc == "right" || jc == "end")
            out += "\\qr";
        else if (jc == "both")
            out += "\\qj";
        // Ends the last control word; the reader swallows this space. Without it, letters that
        // follow would be read as part of the word.
        out += " ";
        Inline(p, out);
        if (endWithPar)
            out += "\\par\n";
    }

    // Writes each run as a group in braces, so its formatting ends with it, and turns both forms
    // of field into \field groups. Field marks and instructions go straight to `out`, while the
    // run's visible content waits in `group`: a field spans several runs and cannot be opened
    // inside the braces of one.
    void Inline(pugi::xml_node n, std::string& out)
    {
        bool inField = false;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || !std::strcmp(c.name(), "w:pPr"))
                continue;
            if (std::strcmp(c.name(), "w:r") != 0) {
                // A simple field holds its stored result as child runs, so the recursive call
                // between these two steps fills the \fldrslt group.
                if (!std::strcmp(c.name(), "w:fldSimple"))
                    out += "{\\field{\\*\\fldinst " + Escape(c.attribute("w:instr").value()) + "}{\\fldrslt ";
                Inline(c, out);
                if (!std::strcmp(c.name(), "w:fldSimple"))
                    out += "}}";
                continue;
            }
            RunLook look = LookOf(c);
            std::string group = "{";
            if (look.bold)
                group += "\\b";
            if (look.halfPoints > 0)
                group += "\\fs" + std::to_string(look.halfPoints);
            if (!look.colour.empty())
                group += "\\cf" + std::to_string(Colour(look.colour));
            if (!look.font.empty())
                group += "\\f" + std::to_string(Font(look.font));
            if (group.size() > 1)
                group += " "; // ends the last control word; a space after "{" would be text
            bool any = false;
            for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling()) {
                const char* name = k.name();
                if (!std::strcmp(name, "w:fldChar")) {
                    std::string type = k.attribute("w:fldCharType").value();
                    // "begin" opens two groups, "separate" closes one and opens the next, and
                    // "end" closes two. A field without a result therefore balances as well: two
                    // opened, two closed.
                    if (type == "begin") {
                        out += "{\\field{\\*\\fldinst ";
                        inField = true;
                    } else if (type == "separate") {
                        // Ends the instruction group and starts the one for the result, which the
                        // runs up to the end mark fill.
                        out += "}{\\fldrslt ";
                    } else if (type == "end" && inField) {
                        out += "}}";
                        inField = false;
                    }
                } else if (!std::strcmp(name, "w:instrText")) {
                    out += Escape(k.text().get());
                } else if (!std::strcmp(name, "w:t")) {
                    group += Escape(k.text().get());
                    any = true;
                } else if (!std::strcmp(name, "w:tab")) {
                    group += "\\tab ";
                    any = true;
                } else if (!std::strcmp(name, "w:br")) {
                    group += !std::strcmp(k.attribute("w:type").value(), "page") ? "\\page " : "\\line ";
                    any = true;
                } else if (!std::strcmp(name, "w:drawing")) {
                    group += Picture(k);
                    any = true;
                }
            }
            // A run that held field marks or instructions alone has nothing in its group, so the
            // group is dropped.
            if (any)
                out += group + "}";
        }
    }

    // Returns the picture as a \pict group with its bytes in hexadecimal, inside the document and
    // not in a separate file. Kinds other than PNG and JPEG give an empty string, as these two are
    // the ones written as blips here.
    std::string Picture(pugi::xml_node drawing)
    {
        std::vector<std::uint8_t> bytes = m_doc.ReadMedia(*m_doc.main, BlipOf(drawing));
        ImageInfo info;
        if (!ReadImageInfo(bytes.data(), bytes.size(), info) ||
            (info.extension != "png" && info.extension != "jpeg"))
            return {};
        long long cx = 0;
        long long cy = 0;
        ExtentOf(drawing, cx, cy);
        std::string out = "{\\pict";
        out += info.extension == "png" ? "\\pngblip" : "\\jpegblip";
        // \picw and \pich give the image's own pixels, the goal values the size on the page in
        // twips. 635 EMU are one twip, so 1905000 becomes 3000.
        out += "\\picw" + std::to_string(info.width) + "\\pich" + std::to_string(info.height);
        out += "\\picwgoal" + std::to_string(cx / 635) + "\\pichgoal" + std::to_string(cy / 635) + "\n";
        static const char kHex[] = "0123456789abcdef";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            out += kHex[bytes[i] >> 4];
            out += kHex[bytes[i] & 15];
            // Breaks the line after every 64 bytes, that is 128 digits; line breaks within the
            // data mean nothing to the reader.
            if (i % 64 == 63)
                out += '\n';
        }
        out += "}";
        return out;
    }

    // RTF has no table object: each row repeats its full definition, then its cell contents, then
    // \row. Both loops run over the same layout row, because the number of \cellx definitions has
    // to equal the number of \cell marks.
    void Table(pugi::xml_node tbl, std::string& out)
    {
        auto layout = TableLayout(tbl);
        // Right edges of the grid columns as running sums, with the table's left edge first:
        // widths 2000 and 3000 give 0, 2000, 5000. A width below 1 counts as 1, so the edges keep
        // rising.
        std::vector<int> x{0};
        for (pugi::xml_node g : tbl.child("w:tblGrid").children("w:gridCol"))
            x.push_back(x.back() + std::max(1, g.attribute("w:w").as_int(1)));
        std::string jc = tbl.child("w:tblPr").child("w:jc").attribute("w:val").value();
        for (std::size_t r = 0; r < layout.size(); ++r) {
            out += "\\trowd\\trgaph108";
            if (jc == "center")
                out += "\\trqc";
            else if (jc == "right")
                out += "\\trqr";
            out += "\n";
            for (const CellPos& c : layout[r]) {
                pugi::xml_node tcPr = c.tc.child("w:tcPr");
                // Cells that continue a vertical merge are written too, marked \clvmrg, whereas
                // the HTML table leaves them out: in RTF they still need their own definition and
                // \cell.
                if (IsVMergeRestart(c.tc))
                    out += "\\clvmgf";
                else if (IsVMergeContinue(c.tc))
                    out += "\\clvmrg";
                if (!std::strcmp(tcPr.child("w:vAlign").attribute("w:val").value(), "center"))
                    out += "\\clvertalc";
                out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr"
                       "\\brdrs"
                       "\\brdrw10";
                if (tcPr.child("w:tcBorders").child("w:tl2br"))
                    out += "\\cldglu\\brdrs\\brdrw10";
                std::string fill = tcPr.child("w:shd").attribute("w:fill").value();
                if (fill.size() == 6)
                    out += "\\clcbpat" + std::to_string(Colour(fill));
                // The grid column just past the cell is also the index of its right edge, so a
                // cell at start 0 with span 2 ends at x[2]. Where a row reaches beyond the grid,
                // each missing column counts as 1440 twips: with edges 0, 2000, 5000 an end of 3
                // gives 6440.
                std::size_t end = static_cast<std::size_t>(c.start + c.span);
                int right = end < x.size() ? x[end] : x.back() + 1440 * static_cast<int>(end + 1 - x.size());
                out += "\\cellx" + std::to_string(right) + "\n";
            }
            for (const CellPos& c : layout[r]) {
                Container(c.tc, out, true);
                out += "\\cell\n";
            }
            out += "\\row\n";
        }
        // Clears the in-table state, so that what follows the table is not taken as part of it.
        out += "\\pard\n";
    }

    // A reference, so the document must outlive the writer; WriteRtf keeps the writer as a local.
    const WordDocument::Impl& m_doc;
    // The entry set here is font 0, the one \deff0 names, used by runs that name no font of their
    // own.
    std::vector<std::string> m_fonts{"Arial"};
    std::vector<std::string> m_colours;
};

} // namespace

// Walks the body alone, so header and footer texts are not part of the plain text.
std::string WordDocument::Impl::Text() const
{
    std::string out;
    TextOf(Body(), out);
    return out;
}

Status WordDocument::Impl::WriteHtml(const std::string& path) const
{
    fs::path target(path);
    // The stem drops the last extension and nothing more: "report.v2.html" gives the title
    // "report.v2" and the folder "report.v2_files". The writer gets the folder twice, as a path
    // for saving and as a bare name for the links, which keeps the links relative to the page.
    std::string stem = target.stem().string();
    std::string folderName = stem + "_files";
    std::string pictures = (target.parent_path() / folderName).string();
    HtmlWriter writer(*this, pictures, folderName);
    writer.out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(stem) +
                 "</title>\n</head>\n<body>\n";
    writer.Container(Body());
    writer.out += "</body>\n</html>\n";
    // The pictures are on disk by now. If one of them failed, the short circuit leaves the page
    // unwritten, so no new page points to a missing picture.
    if (!writer.ok || !WriteAtomically(path, writer.out))
        return Status::Fail(path + " cannot be written.");
    return {};
}

Status WordDocument::Impl::WriteRtf(const std::string& path) const
{
    // The calls below go through a non-const reference, so this const method may still touch the
    // model; do not treat it as a pure read.
    Impl& self = const_cast<Impl&>(*this);
    // Comes before the header and footer parts and w:titlePg are read, so that whatever it changes
    // in them reaches the output.
    self.ApplyFirstPageRule();
    // The root element of a header or footer part, or a null node when there is none, which
    // Document takes as "write no group".
    auto root = [&](StoryView view, const char* type) {
        Part* part = self.HeaderFooter(view, type, false, nullptr);
        return part ? part->xml.document_element() : pugi::xml_node();
    };
    pugi::xml_node sect = self.SectPr();
    RtfWriter writer(*this);
    std::string text =
        writer.Document(Body(), root(StoryView::Header, "default"), root(StoryView::Footer, "default"),
                        root(StoryView::Header, "first"), root(StoryView::Footer, "first"),
                        static_cast<bool>(sect.child("w:titlePg")));
    if (!WriteAtomically(path, text))
        return Status::Fail(path + " cannot be written.");
    return {};
}

} // namespace compat::office
