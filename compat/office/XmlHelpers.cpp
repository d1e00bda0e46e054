/*
 * Reads and edits the XML of a word-processing document through pugixml, treating elements as
 * literal "w:" names. On the writing side, a child is found or created at its schema position and
 * its value attribute is then set. On the reading side, the code walks paragraphs, runs and tables
 * to collect nodes, measure lengths, extract text and place cells on the table grid. No state is
 * kept between calls: nodes are light handles into the caller's document, so edits made through
 * them change that document directly. Text is UTF-8 inside the XML and is converted to and from
 * wide strings here.
 */
#include "compat/office/DocumentImpl.h"

#include "base/bytes/Utf8.h"

#include <cstdio>
#include <cstring>

namespace compat::office {

namespace {

// The schema's order of the children of the property elements the engine writes into (a consumer may
// refuse a part whose elements are out of order). Names not listed go last.
const char* const kRunOrder[] = {"w:rStyle",
                                 "w:rFonts",
                                 "w:b",
                                 "w:bCs",
                                 "w:i",
                                 "w:iCs",
                                 "w:caps",
                                 "w:smallCaps",
                                 "w:strike",
                                 "w:dstrike",
                                 "w:outline",
                                 "w:shadow",
                                 "w:emboss",
                                 "w:imprint",
                                 "w:noProof",
                                 "w:snapToGrid",
                                 "w:vanish",
                                 "w:webHidden",
                                 "w:color",
                                 "w:spacing",
                                 "w:w",
                                 "w:kern",
                                 "w:position",
                                 "w:sz",
                                 "w:szCs",
                                 "w:highlight",
                                 "w:u",
                                 "w:effect",
                                 "w:bdr",
                                 "w:shd",
                                 "w:fitText",
                                 "w:vertAlign",
                                 "w:rtl",
                                 "w:cs",
                                 "w:em",
                                 "w:lang",
                                 "w:eastAsianLayout",
                                 "w:specVanish",
                                 "w:oMath",
                                 nullptr};
const char* const kParaOrder[] = {"w:pStyle",
                                  "w:keepNext",
                                  "w:keepLines",
                                  "w:pageBreakBefore",
                                  "w:framePr",
                                  "w:widowControl",
                                  "w:numPr",
                                  "w:suppressLineNumbers",
                                  "w:pBdr",
                                  "w:shd",
                                  "w:tabs",
                                  "w:suppressAutoHyphens",
                                  "w:kinsoku",
                                  "w:wordWrap",
                                  "w:overflowPunct",
                                  "w:topLinePunct",
                                  "w:autoSpaceDE",
                                  "w:autoSpaceDN",
                                  "w:bidi",
                                  "w:adjustRightInd",
                                  "w:snapToGrid",
                                  "w:spacing",
                                  "w:ind",
                                  "w:contextualSpacing",
                                  "w:mirrorIndents",
                                  "w:suppressOverlap",
                                  "w:jc",
                                  "w:textDirection",
                                  "w:textAlignment",
                                  "w:textboxTightWrap",
                                  "w:outlineLvl",
                                  "w:divId",
                                  "w:cnfStyle",
                                  "w:rPr",
                                  "w:sectPr",
                                  "w:pPrChange",
                                  nullptr};
const char* const kCellOrder[] = {"w:cnfStyle",  "w:tcW",    "w:gridSpan", "w:hMerge", "w:vMerge",
                                  "w:tcBorders", "w:shd",    "w:noWrap",   "w:tcMar",  "w:textDirection",
                                  "w:tcFitText", "w:vAlign", "w:hideMark", nullptr};
const char* const kTableOrder[] = {"w:tblStyle",
                                   "w:tblpPr",
                                   "w:tblOverlap",
                                   "w:bidiVisual",
                                   "w:tblStyleRowBandSize",
                                   "w:tblStyleColBandSize",
                                   "w:tblW",
                                   "w:jc",
                                   "w:tblCellSpacing",
                                   "w:tblInd",
                                   "w:tblBorders",
                                   "w:shd",
                                   "w:tblLayout",
                                   "w:tblCellMar",
                                   "w:tblLook",
                                   nullptr};
// A section may hold several header and footer references. Ensure looks up by name alone, so for
// these it returns the first one present, whatever its other attributes say.
const char* const kSectOrder[] = {
    "w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr", "w:type",          "w:pgSz",
    "w:pgMar",           "w:paperSrc",        "w:pgBorders",  "w:lnNumType", "w:pgNumType",     "w:cols",
    "w:formProt",        "w:vAlign",          "w:noEndnote",  "w:titlePg",   "w:textDirection", "w:bidi",
    "w:rtlGutter",       "w:docGrid",         nullptr};
// Shared by cell and table borders. Both spellings of the side borders, w:start beside w:left and
// w:end beside w:right, are ranked, so either may already be in the document.
const char* const kBorderOrder[] = {"w:top",     "w:start",   "w:left",  "w:bottom", "w:end", "w:right",
                                    "w:insideH", "w:insideV", "w:tl2br", "w:tr2bl",  nullptr};

// The tables are kept per parent because the same name can rank differently: w:spacing comes
// before w:sz in run properties but sits between w:snapToGrid and w:ind in paragraph properties. A
// null result means no order is known, and it must be checked before calling Rank, which reads the
// table without a test.
const char* const* OrderOf(const char* parent)
{
    if (!std::strcmp(parent, "w:rPr"))
        return kRunOrder;
    if (!std::strcmp(parent, "w:pPr"))
        return kParaOrder;
    if (!std::strcmp(parent, "w:tcPr"))
        return kCellOrder;
    if (!std::strcmp(parent, "w:tblPr"))
        return kTableOrder;
    if (!std::strcmp(parent, "w:sectPr"))
        return kSectOrder;
    if (!std::strcmp(parent, "w:tcBorders") || !std::strcmp(parent, "w:tblBorders"))
        return kBorderOrder;
    return nullptr;
}

int Rank(const char* const* order, const char* name)
{
    // The scan stops at the closing nullptr, so each order table must keep that entry last.
    for (int i = 0; order[i]; ++i)
        if (!std::strcmp(order[i], name))
            return i;
    // Larger than any index in the tables, so unlisted names sort after the listed ones and tie
    // with each other.
    return 1000;
}

// Children that come first in their parent whatever else it holds.
bool IsLeadingProperty(const char* name)
{
    return !std::strcmp(name, "w:pPr") || !std::strcmp(name, "w:rPr") || !std::strcmp(name, "w:tcPr") ||
           !std::strcmp(name, "w:trPr") || !std::strcmp(name, "w:tblPr");
}

} // namespace

// Lookup without side effects: a missing child gives a null node and the tree stays as it was,
// whereas Ensure would create it.
pugi::xml_node Child(pugi::xml_node node, const char* name)
{
    return node.child(name);
}

// Returns the existing child or creates an empty one in the right place. Calling it twice with the
// same arguments yields the same element, so property elements are not duplicated.
pugi::xml_node Ensure(pugi::xml_node parent, const char* name)
{
    if (pugi::xml_node found = parent.child(name))
        return found;
    // Tested before the order tables because these elements must precede the content of their
    // parent, for example w:pPr ahead of the runs in a paragraph that already has text.
    if (IsLeadingProperty(name))
        return parent.prepend_child(name);
    const char* const* order = OrderOf(parent.name());
    if (!order)
        return parent.append_child(name);
    int mine = Rank(order, name);
    // Inserts before the first element of higher rank. Adding w:i (rank 4) to a w:rPr holding w:b
    // (2) and w:sz (23) passes w:b and lands before w:sz. The comparison is strict, so an unlisted
    // name, at 1000, finds nothing above it and is appended.
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && Rank(order, c.name()) > mine)
            return parent.insert_child_before(name, c);
    }
    return parent.append_child(name);
}

// Reuses the attribute if present, since appending without the lookup would leave two w:val
// attributes on one element, which is not well-formed XML.
void SetVal(pugi::xml_node node, const char* value)
{
    pugi::xml_attribute a = node.attribute("w:val");
    if (!a)
        a = node.append_attribute("w:val");
    a.set_value(value);
}

// The input keeps red in its lowest byte, while the text form puts red first, so the bytes come
// out reversed: 0x00332211 becomes "112233". Bits above the low 24 are ignored.
std::string ColourHex(std::uint32_t colour)
{
    // Six hex digits and the terminator need seven bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

bool IsParagraph(pugi::xml_node n)
{
    return n.type() == pugi::node_element && !std::strcmp(n.name(), "w:p");
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so the two-byte sequence C3 A9
// counts once. The input is not validated.
std::size_t CodePoints(const std::string& utf8)
{
    std::size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Length in character positions. Text counts by code point and an inline object counts as one,
// without looking inside it, so text held in a drawing adds nothing to the paragraph around it.
std::size_t NodeLength(pugi::xml_node n)
{
    if (n.type() != pugi::node_element)
        return 0;
    const char* name = n.name();
    // Children not named here, such as w:rPr and w:delText, add nothing, so formatting and deleted
    // text take up no positions.
    if (!std::strcmp(name, "w:r")) {
        std::size_t len = 0;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const char* cn = c.name();
            if (!std::strcmp(cn, "w:t"))
                len += CodePoints(c.text().get());
            else if (!std::strcmp(cn, "w:tab") || !std::strcmp(cn, "w:br") || !std::strcmp(cn, "w:cr") ||
                     !std::strcmp(cn, "w:drawing") || !std::strcmp(cn, "w:sym") || !std::strcmp(cn, "w:pict"))
                len += 1;
        }
        return len;
    }
    if (!std::strcmp(name, "w:pPr") || !std::strcmp(name, "w:bookmarkStart") ||
        !std::strcmp(name, "w:bookmarkEnd"))
        return 0;
    std::size_t len = 0; // hyperlinks, fields, smart tags, inserted text: their runs
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        len += NodeLength(c);
    return len;
}

// This can differ from the length of ParagraphText: a page break or a w:sym counts as one here but
// yields no character there. Do not use offsets from one in the other without allowing for that.
std::size_t ParagraphLength(pugi::xml_node p)
{
    std::size_t len = 0;
    for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling())
        len += NodeLength(c);
    return len;
}

// Appends in document order and does not clear the output first. Tables and content wrappers are
// entered recursively, so cell paragraphs appear where their table stands. A paragraph itself is
// not entered, so paragraphs nested inside one, as in a text box, are not collected.
void CollectParagraphs(pugi::xml_node container, std::vector<pugi::xml_node>& out)
{
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* name = c.name();
        if (!std::strcmp(name, "w:p"))
            out.push_back(c);
        else if (!std::strcmp(name, "w:tbl") || !std::strcmp(name, "w:tr") || !std::strcmp(name, "w:tc") ||
                 !std::strcmp(name, "w:sdt") || !std::strcmp(name, "w:sdtContent") ||
                 !std::strcmp(name, "w:customXml"))
            CollectParagraphs(c, out);
    }
}

// The search begins at the parent, so passing a cell gives the cell around its table, if there is
// one. With nested tables the innermost cell wins; outside a table the result is a null node.
pugi::xml_node EnclosingCell(pugi::xml_node node)
{
    for (pugi::xml_node n = node.parent(); n; n = n.parent())
        if (n.type() == pugi::node_element && !std::strcmp(n.name(), "w:tc"))
            return n;
    return {};
}

// Takes direct children, so the rows of a table nested in a cell are not mixed in.
std::vector<pugi::xml_node> Rows(pugi::xml_node tbl)
{
    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node tr = tbl.child("w:tr"); tr; tr = tr.next_sibling("w:tr"))
        rows.push_back(tr);
    return rows;
}

std::vector<pugi::xml_node> Cells(pugi::xml_node tr)
{
    std::vector<pugi::xml_node> cells;
    for (pugi::xml_node tc = tr.child("w:tc"); tc; tc = tc.next_sibling("w:tc"))
        cells.push_back(tc);
    return cells;
}

// True for a cell that continues the vertical merge from above. A w:vMerge without a value means
// continue, so anything except "restart" counts.
bool IsVMergeContinue(pugi::xml_node tc)
{
    pugi::xml_node v = tc.child("w:tcPr").child("w:vMerge");
    // Needed because a cell with no w:vMerge also reads as an empty value and would otherwise pass
    // for a continuation.
    if (!v)
        return false;
    const char* val = v.attribute("w:val").value();
    return std::strcmp(val, "restart") != 0;
}

// Missing elements along the chain give null nodes and finally an empty string, so an unmerged
// cell is false here and in IsVMergeContinue alike.
bool IsVMergeRestart(pugi::xml_node tc)
{
    return !std::strcmp(tc.child("w:tcPr").child("w:vMerge").attribute("w:val").value(), "restart");
}

// Gives each cell its starting grid column and width. A row that skips one column and has cells
// spanning 2 and 1 gets starts 1 and 3. Entry i matches Rows(tbl)[i], and a row without cells
// keeps an empty entry so the indexes stay aligned. Vertically merged cells are not joined:
// continuation cells have their own entries.
std::vector<std::vector<CellPos>> TableLayout(pugi::xml_node tbl)
{
    std::vector<std::vector<CellPos>> layout;
    for (pugi::xml_node tr : Rows(tbl)) {
        std::vector<CellPos> row;
        int at = tr.child("w:trPr").child("w:gridBefore").attribute("w:val").as_int(0);
        // Out-of-range values fall back to the default, so a damaged file cannot give a negative
        // column or push it to a huge one.
        if (at < 0 || at > 10000)
            at = 0;
        for (pugi::xml_node tc : Cells(tr)) {
            int span = tc.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1);
            // A span of at least 1 keeps the starting columns strictly increasing along the row.
            if (span < 1 || span > 10000)
                span = 1;
            row.push_back(CellPos{tc, at, span});
            at += span;
        }
        layout.push_back(std::move(row));
    }
    return layout;
}

namespace {

// Depth-first walk that adds text in document order. Unnamed elements are entered, which is how
// runs inside hyperlinks or insertions are reached. Field instructions and deleted text are
// skipped, as they are not part of the visible text.
void AppendText(pugi::xml_node n, std::string& out)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* name = c.name();
        if (!std::strcmp(name, "w:t"))
            out += c.text().get();
        else if (!std::strcmp(name, "w:tab"))
            out += '\t';
        else if (!std::strcmp(name, "w:br") || !std::strcmp(name, "w:cr")) {
            // A page break adds no character; a break with no type or another type becomes a
            // newline.
            if (std::strcmp(c.attribute("w:type").value(), "page") != 0)
                out += '\n';
        } else if (!std::strcmp(name, "w:pPr") || !std::strcmp(name, "w:rPr") ||
                   !std::strcmp(name, "w:instrText") || !std::strcmp(name, "w:delText"))
            continue;
        else
            AppendText(c, out);
    }
}

} // namespace

std::string ParagraphText(pugi::xml_node p)
{
    std::string out;
    AppendText(p, out);
    return out;
}

// Converts each wchar_t on its own, as one code point.
std::string ToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<std::uint32_t>(wc);
        // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so U+FFFD takes their
        // place.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        bytes::AppendUtf8(out, c);
    }
    return out;
}

// The lead byte sets the sequence length and supplies the top bits, then each continuation byte
// adds six more: E2 82 AC starts as 2, becomes 0x82, then 0x20AC. Malformed input yields U+FFFD
// instead of an error.
std::wstring FromUtf8(const std::string& text)
{
    std::wstring out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // A stray continuation byte or an impossible lead byte is replaced singly, and
            // decoding resumes at the next byte.
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        // The sequence would run past the end, so one U+FFFD stands for all that remains. This
        // check also keeps the reads of text[i + k] below within the string.
        if (i + len > n) {
            out += static_cast<wchar_t>(0xFFFD);
            break;
        }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Steps over the lead byte alone, so the byte that broke the sequence is examined again as
        // a possible start.
        if (!ok) {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(cp);
        i += len;
    }
    return out;
}

} // namespace compat::office
