/*
 * Edits a word-processing package that lies unpacked in a temporary folder, holding its XML parts
 * as trees and working at one current selection. Open, CreateBlank and Clone fill a folder and
 * pass it to Impl::Load, which finds the main part and puts the point in its first paragraph.
 * Further parts and relationships are read on demand; dirty flags tell WritePackage what to write
 * back before it packs the folder. The point is a paragraph and the child before which text goes,
 * so moving may split a run. A selected cell or bookmark is replaced or collapsed before new text
 * goes in, and savedMain keeps the main selection while a header or footer is shown.
 */
#include "compat/office/DocumentImpl.h"

#include "compat/package/FolderPacker.h"
#include "compat/package/SiblingFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace compat::office {

namespace {

// Keeps text that is a lone blank inside its element; without it a w:t holding one space would
// load empty and words would run together.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
// Document and template types, without and with macros. Load turns a template type into the
// matching document type, and WritePackage picks the one for the wanted format while keeping the
// macro side.
constexpr const char* kTypeDocument =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr const char* kTypeTemplate =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr const char* kTypeMacroDocument = "application/vnd.ms-word.document.macroEnabled.main+xml";
constexpr const char* kTypeMacroTemplate = "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
constexpr const char* kNoSuchMember = "The requested member of the collection does not exist.";
// The deepest nesting GetPart accepts in a part, which bounds the recursion of the functions that
// walk the trees.
constexpr int kMaxDepth = 256;

// Must name the parts that CreateBlank writes. Load checks the entry of the main part, so its type
// has to be one of the document types above.
const char* const kBlankTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(</Types>)";
// The relationship type ends in "/officeDocument", which is what Load looks for to find the main
// part.
const char* const kBlankRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";
// The target is relative to the folder of the main part, so "styles.xml" here means
// word/styles.xml.
const char* const kBlankDocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";
// Sizes count in half-points: 22 is the 11 points that FontSize reports for a blank document.
const char* const kBlankStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:eastAsia="SimSun" w:cs="Arial"/>)"
    R"(<w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/></w:rPr></w:rPrDefault>)"
    R"(<w:pPrDefault/></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
    R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>)"
    R"(<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/>)"
    R"(<w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/>)"
    R"(</w:tblCellMar></w:tblPr></w:style></w:styles>)";
// Holds one empty paragraph for the point to start in. The prefixes r and wp are bound because
// references and pictures are written with them.
const char* const kBlankDocument =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><w:body><w:p/>)"
    R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1800" w:bottom="1440" )"
    R"(w:left="1800" w:header="851" w:footer="992" w:gutter="0"/></w:sectPr></w:body></w:document>)";

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the last buffered bytes, so the state is tested afterwards; an error such as
    // a full disk may show up only then.
    out.close();
    return static_cast<bool>(out);
}

bool SaveXml(const pugi::xml_document& doc, const std::string& path)
{
    // Raw output adds no line breaks or indentation, which could otherwise turn into blanks in the
    // document.
    return doc.save_file(path.c_str(), "", pugi::format_raw, pugi::encoding_utf8);
}

// A relationship target resolved against its source's folder into a part name; empty when it leaves the
// package or names nothing.
std::string ResolvePartName(const std::string& sourceFolder, const std::string& target)
{
    // A backslash or a colon, as in a drive letter or a web address, does not belong in a part
    // name.
    if (target.empty() || target.find('\\') != std::string::npos || target.find(':') != std::string::npos)
        return {};
    // A leading slash counts from the package root, otherwise from the source's folder:
    // "../docProps/a.xml" seen from "word/" gives "docProps/a.xml".
    std::string joined = target.front() == '/' ? target.substr(1) : sourceFolder + target;
    std::vector<std::string> parts;
    std::stringstream in(joined);
    std::string item;
    while (std::getline(in, item, '/')) {
        if (item.empty() || item == ".")
            continue;
        if (item == "..") {
            // A step up from the root would leave the package, so the whole target is refused and
            // not cut short.
            if (parts.empty())
                return {};
            parts.pop_back();
            continue;
        }
        parts.push_back(item);
    }
    std::string name;
    for (const std::string& p : parts)
        name += (name.empty() ? "" : "/") + p;
    return name;
}

// The slash stays on, so a target can be appended directly: "word/document.xml" gives "word/", and
// a name at the root gives an empty string.
std::string FolderOf(const std::string& partName)
{
    std::size_t slash = partName.rfind('/');
    return slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
}

// Relationships lie in a "_rels" folder next to their part: "word/document.xml" gives
// "word/_rels/document.xml.rels".
std::string RelsNameOf(const std::string& partName)
{
    std::size_t slash = partName.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? partName : partName.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

bool IsRegularFile(const std::string& path)
{
    // lstat does not follow symbolic links, so a link in the package folder counts as no regular
    // file and is not read through.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The run properties a typed run may take from a paragraph mark (revision marks stay behind).
void CopyRunProperties(pugi::xml_node from, pugi::xml_node run)
{
    // Without a source the run is left as it is, with no empty properties added.
    if (!from)
        return;
    // The properties have to come first in a run, before its text.
    pugi::xml_node rPr = run.prepend_child("w:rPr");
    for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* n = c.name();
        // These elements record who changed the mark and when; copied to a run they would make
        // newly typed text look like a tracked change.
        if (!std::strcmp(n, "w:ins") || !std::strcmp(n, "w:del") || !std::strcmp(n, "w:moveFrom") ||
            !std::strcmp(n, "w:moveTo") || !std::strcmp(n, "w:rPrChange"))
            continue;
        rPr.append_copy(c);
    }
}

// Values that are not set leave what the run has, so a format laid over copied properties changes
// just the parts it names.
void ApplyFormat(pugi::xml_node run, const RunFormat& f)
{
    // Nothing is set, so no empty w:rPr is created.
    if (!f.bold && !f.size && !f.colour && !f.font)
        return;
    pugi::xml_node rPr = Ensure(run, "w:rPr");
    if (f.font) {
        pugi::xml_node fonts = Ensure(rPr, "w:rFonts");
        for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"}) {
            pugi::xml_attribute at = fonts.attribute(a);
            (at ? at : fonts.append_attribute(a)).set_value(f.font->c_str());
        }
        // A theme font wins over the plain name beside it, so the new font would not show while
        // these attributes remain.
        for (const char* a : {"w:asciiTheme", "w:hAnsiTheme", "w:eastAsiaTheme", "w:cstheme"})
            fonts.remove_attribute(a);
    }
    if (f.bold) {
        // Bold off is written as "0" and not by removal, because a style may turn bold on. The
        // second element does the same for complex scripts.
        SetVal(Ensure(rPr, "w:b"), *f.bold ? "1" : "0");
        SetVal(Ensure(rPr, "w:bCs"), *f.bold ? "1" : "0");
    }
    if (f.colour) {
        pugi::xml_node c = Ensure(rPr, "w:color");
        SetVal(c, ColourHex(*f.colour).c_str());
        // A theme colour would win over the value just set.
        c.remove_attribute("w:themeColor");
        c.remove_attribute("w:themeShade");
        c.remove_attribute("w:themeTint");
    }
    if (f.size) {
        // Sizes are stored in half-points, rounded to the nearest: 10.5 becomes 21 and 10.3
        // becomes 21 too.
        std::string half = std::to_string(static_cast<int>(*f.size * 2.0 + 0.5));
        SetVal(Ensure(rPr, "w:sz"), half.c_str());
        SetVal(Ensure(rPr, "w:szCs"), half.c_str());
    }
}

// Characters XML 1.0 cannot hold are dropped; tabs and line breaks become their elements.
void AppendTextContent(pugi::xml_node run, const std::string& text)
{
    std::string chunk;
    // Puts the characters gathered so far into one w:t. It runs before each tab or break, so that
    // text and elements keep their order, and once more at the end.
    auto flush = [&] {
        if (chunk.empty())
            return;
        pugi::xml_node t = run.append_child("w:t");
        // Without this a reader may drop spaces at the start or end of the text.
        t.append_attribute("xml:space").set_value("preserve");
        t.text().set(chunk.c_str());
        chunk.clear();
    };
    std::wstring wide = FromUtf8(text);
    for (wchar_t wc : wide) {
        auto c = static_cast<std::uint32_t>(wc);
        if (c == '\t') {
            flush();
            run.append_child("w:tab");
        } else if (c == '\n' || c == '\v') {
            flush();
            run.append_child("w:br");
        } else if (c == '\r') {
            flush();
            run.append_child("w:br");
        } else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
            continue;
        } else {
            chunk += ToUtf8(std::wstring(1, wc));
        }
    }
    flush();
}

std::size_t ByteOffsetOfCodePoint(const std::string& s, std::size_t index)
{
    std::size_t cp = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so the other bytes start a character.
        // In "a", "é", "b" the index 2 gives byte 3, as "é" takes two.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (cp == index)
                return i;
            ++cp;
        }
    }
    // An index at or past the end gives the full length, so the second part of a cut is empty.
    return s.size();
}

// Splits a run after `chars` characters; returns the second half (inserted after the run).
pugi::xml_node SplitRun(pugi::xml_node run, std::size_t chars)
{
    pugi::xml_node second = run.parent().insert_child_after("w:r", run);
    // Both halves keep the same look.
    if (pugi::xml_node rPr = run.child("w:rPr"))
        second.append_copy(rPr);
    std::size_t seen = 0;
    std::vector<pugi::xml_node> move;
    for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || !std::strcmp(c.name(), "w:rPr"))
            continue;
        // The split point is reached, so this child and those after it belong to the second run.
        // They are noted and moved after the walk, which follows their sibling links.
        if (seen >= chars) {
            move.push_back(c);
            continue;
        }
        // How many characters the child counts for, which has to agree with NodeLength: text by
        // its code points, the listed elements as one, others as none.
        std::size_t len = 0;
        if (!std::strcmp(c.name(), "w:t"))
            len = CodePoints(c.text().get());
        else
            len = NodeLength(run) > 0 &&
                          (!std::strcmp(c.name(), "w:tab") || !std::strcmp(c.name(), "w:br") ||
                           !std::strcmp(c.name(), "w:cr") || !std::strcmp(c.name(), "w:drawing") ||
                           !std::strcmp(c.name(), "w:sym") || !std::strcmp(c.name(), "w:pict"))
                      ? 1
                      : 0;
        // Text is the one child that can be cut. In a run of "ab", a tab and "cd", a split after 4
        // finds 3 characters seen before "cd", so "c" stays and "d" goes over.
        if (seen + len > chars && !std::strcmp(c.name(), "w:t")) {
            std::string text = c.text().get();
            std::size_t cut = ByteOffsetOfCodePoint(text, chars - seen);
            c.text().set(text.substr(0, cut).c_str());
            // The cut may leave a space at the end of the first half, which must not be lost.
            if (!c.attribute("xml:space"))
                c.append_attribute("xml:space").set_value("preserve");
            pugi::xml_node rest = second.append_child("w:t");
            rest.append_attribute("xml:space").set_value("preserve");
            rest.text().set(text.substr(cut).c_str());
        }
        seen += len;
    }
    // The rest of the cut text is already in the second run, so the later children line up behind
    // it.
    for (pugi::xml_node c : move)
        second.append_move(c);
    return second;
}

// Adds up the nodes before the point. A point without `before` stands at the end, so the whole
// paragraph is counted.
std::size_t OffsetOf(const Point& p)
{
    std::size_t off = 0;
    for (pugi::xml_node c = p.para.first_child(); c && c != p.before; c = c.next_sibling())
        off += NodeLength(c);
    return off;
}

// The first element after the paragraph properties, or null in an empty paragraph. Put into a
// Point, null means the end, so both cases give a usable point.
pugi::xml_node FirstContent(pugi::xml_node para)
{
    for (pugi::xml_node c = para.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(c.name(), "w:pPr") != 0)
            return c;
    return {};
}

// May change the tree: an offset inside a run splits it, so that the point falls between two
// nodes. With runs "abc" and "de", offset 3 lies before "de", while offset 4 splits it into "d"
// and "e".
Point PointAt(pugi::xml_node para, std::size_t offset)
{
    for (pugi::xml_node c = FirstContent(para); c; c = c.next_sibling()) {
        if (offset == 0)
            return {para, c};
        std::size_t len = NodeLength(c);
        if (offset < len) {
            if (!std::strcmp(c.name(), "w:r"))
                return {para, SplitRun(c, offset)};
            // Other elements, such as a link, are not split; the point goes behind them.
            return {para, c.next_sibling()};
        }
        offset -= len;
    }
    // An offset past the text ends at the end of the paragraph.
    return {para, {}};
}

pugi::xml_node FindBookmarkStart(pugi::xml_node root, const std::string& name)
{
    // An exact match is tried first, so of two names that differ only in case the one asked for is
    // found.
    pugi::xml_node found = root.find_node([&](pugi::xml_node n) {
        return !std::strcmp(n.name(), "w:bookmarkStart") && name == n.attribute("w:name").value();
    });
    if (found)
        return found;
    // Bookmark names are told apart without regard to case.
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return s;
    };
    std::string want = lower(name);
    return root.find_node([&](pugi::xml_node n) {
        return !std::strcmp(n.name(), "w:bookmarkStart") && want == lower(n.attribute("w:name").value());
    });
}

// An end carries no name, so it is matched through the id of its start. The result is null if
// there is none.
pugi::xml_node FindBookmarkEnd(pugi::xml_node root, pugi::xml_node start)
{
    std::string id = start.attribute("w:id").value();
    return root.find_node([&](pugi::xml_node n) {
        return !std::strcmp(n.name(), "w:bookmarkEnd") && id == n.attribute("w:id").value();
    });
}

// Brings a bookmark's ends into paragraphs (a start between paragraphs goes to the start of the next, an
// end to the end of the previous) and makes a missing end follow the start.
bool NormaliseBookmark(pugi::xml_node root, pugi::xml_node& start, pugi::xml_node& end)
{
    end = FindBookmarkEnd(root, start);
    if (!IsParagraph(start.parent())) {
        pugi::xml_node next = start.next_sibling();
        // Only siblings are searched. If no paragraph follows in the same container, the bookmark
        // is given up and callers treat it as missing or leave the selection where it was.
        while (next && !IsParagraph(next))
            next = next.next_sibling();
        if (!next)
            return false;
        pugi::xml_node at = FirstContent(next);
        // The start goes behind the paragraph properties, which have to stay first. `start` is a
        // reference, so the caller gets the handle of the moved node.
        start = at ? next.insert_move_before(start, at) : next.append_move(start);
    }
    if (!end) {
        // The new end shares the start's id and follows it directly, which makes an empty bookmark
        // that can still take text.
        end = start.parent().insert_child_after("w:bookmarkEnd", start);
        end.append_attribute("w:id").set_value(start.attribute("w:id").value());
    } else if (!IsParagraph(end.parent())) {
        pugi::xml_node prev = end.previous_sibling();
        while (prev && !IsParagraph(prev))
            prev = prev.previous_sibling();
        if (!prev)
            return false;
        // The handle is renewed here too, as the caller inserts and removes relative to `end`.
        end = prev.append_move(end);
    }
    return true;
}

// Whether the node is `holder` or lies inside it.
bool Within(pugi::xml_node node, pugi::xml_node holder)
{
    for (; node; node = node.parent())
        if (node == holder)
            return true;
    return false;
}

// Removes the bookmark's content; returns the run properties of its first run (the look of the text that
// takes its place). A point that stood in what goes is moved after the bookmark's end, and one in the
// paragraph of the end (which joins the start's) follows it there: a point never names a removed node.
pugi::xml_node ClearBookmark(pugi::xml_node start, pugi::xml_node end, pugi::xml_document& keep,
                             std::initializer_list<Point*> points = {})
{
    pugi::xml_node ps = start.parent();
    pugi::xml_node pe = end.parent();
    pugi::xml_node look;
    std::vector<Point*> lost;
    auto remember = [&](pugi::xml_node n) {
        if (look)
            return;
        // The node may be a run or hold one, as a link does. A first run without properties sets
        // no look, so the next removed node is tried. The copy in `keep` outlives the run.
        pugi::xml_node r = !std::strcmp(n.name(), "w:r")
                               ? n
                               : n.find_node([](pugi::xml_node x) { return !std::strcmp(x.name(), "w:r"); });
        if (r && r.child("w:rPr"))
            look = keep.append_copy(r.child("w:rPr"));
    };
    // Points are tested before the removal, while the node still hangs in the tree and Within can
    // climb from it. A point is noted once, however many of its nodes go.
    auto remove = [&](pugi::xml_node n) {
        for (Point* p : points)
            if (p && (Within(p->para, n) || (p->before && Within(p->before, n))) &&
                std::find(lost.begin(), lost.end(), p) == lost.end())
                lost.push_back(p);
        n.parent().remove_child(n);
    };
    // Lost points are placed at the very end, because joining paragraphs may still move the end
    // mark.
    auto finish = [&] {
        for (Point* p : lost)
            *p = Point{end.parent(), end.next_sibling()};
        return look;
    };
    // Both marks stand in one paragraph, so just the nodes between them go. In "x[abc]y" this
    // leaves "x[]y", with the marks kept.
    if (ps == pe) {
        // The end may stand before the start (a collapsed or crossed bookmark): nothing then lies between.
        bool ordered = false;
        for (pugi::xml_node n = start.next_sibling(); n; n = n.next_sibling())
            if (n == end)
                ordered = true;
        if (!ordered)
            return look;
        while (start.next_sibling() != end) {
            remember(start.next_sibling());
            remove(start.next_sibling());
        }
        return finish();
    }
    if (ps.parent() != pe.parent()) {
        // Ends in different containers (across a table's cells): only the text between goes.
        while (start.next_sibling()) {
            remember(start.next_sibling());
            remove(start.next_sibling());
        }
        while (end.previous_sibling() && std::strcmp(end.previous_sibling().name(), "w:pPr") != 0)
            remove(end.previous_sibling());
        return finish();
    }
    // If the end's paragraph does not come after the start's, the loops below would run past it,
    // so nothing is removed.
    bool ordered = false;
    for (pugi::xml_node n = ps.next_sibling(); n; n = n.next_sibling())
        if (n == pe)
            ordered = true;
    if (!ordered)
        return look;
    while (start.next_sibling()) {
        remember(start.next_sibling());
        remove(start.next_sibling());
    }
    // Whole paragraphs and tables between the two go.
    while (ps.next_sibling() != pe)
        remove(ps.next_sibling());
    // The paragraph properties stop the walk; they disappear later with the paragraph itself.
    while (end.previous_sibling() && std::strcmp(end.previous_sibling().name(), "w:pPr") != 0)
        remove(end.previous_sibling());
    // The end mark and the text behind it join the start's paragraph, whose properties now apply
    // to the joined text.
    for (pugi::xml_node c = end; c;) {
        pugi::xml_node next = c.next_sibling();
        ps.append_move(c);
        c = next;
    }
    // The node such a point stands before has just moved along, so only its paragraph has to be
    // changed.
    for (Point* p : points)
        if (p && p->para == pe)
            p->para = ps;
    // The paragraph has handed over its text and is removed last, after no point names it any
    // more.
    ps.parent().remove_child(pe);
    return finish();
}

// Tests the first word of a field instruction: " PAGE \* MERGEFORMAT " counts, while NUMPAGES and
// PAGEREF do not. Both forms of a field are covered, the instruction text in runs and the simple
// field with its attribute.
bool HasPageField(pugi::xml_node p)
{
    return p.find_node([](pugi::xml_node n) {
        if (!std::strcmp(n.name(), "w:instrText")) {
            std::string t = n.text().get();
            std::istringstream in(t);
            std::string word;
            in >> word;
            return word == "PAGE";
        }
        if (!std::strcmp(n.name(), "w:fldSimple")) {
            std::istringstream in(n.attribute("w:instr").value());
            std::string word;
            in >> word;
            return word == "PAGE";
        }
        return false;
    });
}

// The elements in which FirstParagraphIn and LastParagraphIn look for paragraphs. Others, such as
// section properties, are passed over.
bool IsContainer(pugi::xml_node n)
{
    const char* name = n.name();
    return !std::strcmp(name, "w:tbl") || !std::strcmp(name, "w:tr") || !std::strcmp(name, "w:tc") ||
           !std::strcmp(name, "w:sdt") || !std::strcmp(name, "w:sdtContent") ||
           !std::strcmp(name, "w:customXml");
}

// The first (last) paragraph in reading order within a node, the node itself when it is one.
pugi::xml_node FirstParagraphIn(pugi::xml_node n)
{
    if (IsParagraph(n))
        return n;
    if (n.type() != pugi::node_element || !IsContainer(n))
        return {};
    // Tries the children in turn, so a container without a paragraph is skipped and the search
    // goes on behind it.
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (pugi::xml_node p = FirstParagraphIn(c))
            return p;
    return {};
}

// Mirrors FirstParagraphIn from the last child backwards; PreviousParagraph uses it to enter a
// table at its last cell.
pugi::xml_node LastParagraphIn(pugi::xml_node n)
{
    if (IsParagraph(n))
        return n;
    if (n.type() != pugi::node_element || !IsContainer(n))
        return {};
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
        if (pugi::xml_node p = LastParagraphIn(c))
            return p;
    return {};
}

// The paragraph after (before) a node in reading order, within the story; walks only the node's neighbours,
// so a move costs the same in a long document as in a short one.
pugi::xml_node NextParagraph(pugi::xml_node n, pugi::xml_node story)
{
    // Looks through the later siblings, then climbs one level and repeats: from the last paragraph
    // of a cell this leads to the next cell, then the next row, then behind the table. It stops at
    // the story, so text outside is not reached.
    for (; n && n != story; n = n.parent())
        for (pugi::xml_node s = n.next_sibling(); s; s = s.next_sibling())
            if (pugi::xml_node p = FirstParagraphIn(s))
                return p;
    return {};
}

// The same climb in the other direction, through earlier siblings and their last paragraphs.
pugi::xml_node PreviousParagraph(pugi::xml_node n, pugi::xml_node story)
{
    for (; n && n != story; n = n.parent())
        for (pugi::xml_node s = n.previous_sibling(); s; s = s.previous_sibling())
            if (pugi::xml_node p = LastParagraphIn(s))
                return p;
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// package

WordDocument::Impl::~Impl()
{
    // The working folder belongs to the document and goes with it, also when opening fails
    // half-way. The name is empty if no folder could be made.
    if (!folder.empty())
        package::DeleteFolderTree(folder);
}

// The given folder has to be `folder` + "/pkg", because GetPart and Rels build their paths from
// `folder` and not from this argument.
Status WordDocument::Impl::Load(const std::string& packageFolder, const DocumentLimits& limits)
{
    (void)limits;
    pugi::xml_parse_result r =
        types.load_file((packageFolder + "/[Content_Types].xml").c_str(), kParseOptions);
    if (!r || !types.child("Types"))
        return Status::Fail("The file is not a Word document: it has no content types.");
    pugi::xml_document rootRels;
    if (!rootRels.load_file((packageFolder + "/_rels/.rels").c_str(), kParseOptions))
        return Status::Fail("The file is not a Word document: it has no package relationships.");
    for (pugi::xml_node rel : rootRels.child("Relationships").children("Relationship")) {
        std::string type = rel.attribute("Type").value();
        // Compares the last 15 characters, so the relationship is found whichever namespace its
        // type begins with.
        if (type.size() >= 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0) {
            mainName = ResolvePartName("", rel.attribute("Target").value());
            break;
        }
    }
    // GetPart makes an empty part when a file is missing, so the file is checked here first.
    if (mainName.empty() || !IsRegularFile(packageFolder + "/" + mainName))
        return Status::Fail("The file is not a Word document: it names no main part.");
    Status st;
    main = GetPart(mainName, &st);
    if (!main)
        return st;
    // The code finds elements by literal names such as "w:p", so the prefix w has to be bound to
    // the expected namespace.
    pugi::xml_node root = main->xml.document_element();
    if (std::strcmp(root.name(), "w:document") != 0 ||
        std::strcmp(root.attribute("xmlns:w").value(), kNsW) != 0 || !root.child("w:body"))
        return Status::Fail("The file is not a Word document: its main part holds no document body.");
    // Missing prefixes are added for the references and pictures written later. A prefix with
    // another meaning is refused, because new elements would then land in the wrong namespace.
    for (auto [prefix, ns] : {std::pair{"xmlns:r", kNsR}, std::pair{"xmlns:wp", kNsWp}}) {
        pugi::xml_attribute a = root.attribute(prefix);
        if (!a)
            root.append_attribute(prefix).set_value(ns);
        else if (std::strcmp(a.value(), ns) != 0)
            return Status::Fail(std::string("The document binds ") + prefix + " to another namespace.");
    }
    // A template opens as a new document of its own.
    std::string partName = "/" + mainName;
    // The comparison needs the leading slash, as content types name parts from the package root.
    for (pugi::xml_node o : types.child("Types").children("Override")) {
        if (partName == o.attribute("PartName").value()) {
            std::string type = o.attribute("ContentType").value();
            // The macro variant is kept: a macro template becomes a macro document, not a plain
            // one.
            if (type == kTypeTemplate || type == kTypeMacroTemplate) {
                o.attribute("ContentType")
                    .set_value(type == kTypeTemplate ? kTypeDocument : kTypeMacroDocument);
                typesDirty = true;
            } else if (type != kTypeDocument && type != kTypeMacroDocument) {
                return Status::Fail("The file is not a Word document: its main part is of type " + type +
                                    ".");
            }
        }
    }
    main->dirty = true;
    sel = SelectionState{};
    sel.part = main;
    sel.story = Body();
    std::vector<pugi::xml_node> paras;
    CollectParagraphs(sel.story, paras);
    // The selection needs a paragraph to stand in, so a body without one gets it.
    if (paras.empty())
        paras.push_back(EnsureLastParagraph());
    StartOf(paras.front());
    // Picture ids continue after the largest the document holds.
    for (pugi::xpath_node n : main->xml.select_nodes("//wp:docPr"))
        nextDrawingId = std::max(nextDrawingId, n.node().attribute("id").as_int(0) + 1);
    return {};
}

// Gives each part one tree, so changes made through different calls meet. A missing file is no
// error: the part comes back without a root element, which is how new headers start and what
// callers test for.
Part* WordDocument::Impl::GetPart(const std::string& name, Status* status)
{
    auto it = parts.find(name);
    if (it != parts.end())
        return it->second.get();
    std::string path = folder + "/pkg/" + name;
    auto part = std::make_unique<Part>();
    part->name = name;
    if (IsRegularFile(path)) {
        pugi::xml_parse_result r = part->xml.load_file(path.c_str(), kParseOptions);
        if (!r) {
            // A failed part is not cached, so a later call tries again; `status` may be null.
            if (status)
                *status = Status::Fail("The part " + name + " is damaged: " + r.description() + ".");
            return nullptr;
        }
        // The model walks its trees recursively; no real document comes near this depth.
        struct Depth : pugi::xml_tree_walker {
            // Returning false stops the walk, and traverse then reports failure: a node at level
            // 256 is enough to refuse the part.
            bool for_each(pugi::xml_node&) override { return depth() < kMaxDepth; }
        } depth;
        if (!part->xml.traverse(depth)) {
            if (status)
                *status = Status::Fail("The part " + name + " is nested too deeply.");
            return nullptr;
        }
    }
    // The map owns the part through a pointer, so the raw pointer stays good while other parts are
    // added.
    Part* raw = part.get();
    parts.emplace(name, std::move(part));
    return raw;
}

pugi::xml_document& WordDocument::Impl::Rels(Part& part)
{
    if (!part.relsLoaded) {
        // Set before loading, so the file is read once and changes in memory are not overwritten
        // by a second read.
        part.relsLoaded = true;
        std::string path = folder + "/pkg/" + RelsNameOf(part.name);
        if (!IsRegularFile(path) || !part.rels.load_file(path.c_str(), kParseOptions) ||
            !part.rels.child("Relationships")) {
            // A missing or unreadable file gives an empty list, so that AddRel has something to
            // append to. It is marked dirty to be written at the next save.
            part.rels.reset();
            part.rels.append_child("Relationships")
                .append_attribute("xmlns")
                .set_value("http://schemas.openxmlformats.org/package/2006/relationships");
            part.relsDirty = true;
        }
    }
    return part.rels;
}

std::string WordDocument::Impl::RelTarget(Part& part, const std::string& id)
{
    for (pugi::xml_node rel : Rels(part).child("Relationships").children("Relationship"))
        if (id == rel.attribute("Id").value()) {
            // An external target lies outside the package and has no part name; like an unknown id
            // it gives an empty string.
            if (!std::strcmp(rel.attribute("TargetMode").value(), "External"))
                return {};
            return ResolvePartName(FolderOf(part.name), rel.attribute("Target").value());
        }
    return {};
}

std::string WordDocument::Impl::AddRel(Part& part, const std::string& type, const std::string& target)
{
    pugi::xml_node rels = Rels(part).child("Relationships");
    std::set<std::string> ids;
    for (pugi::xml_node rel : rels.children("Relationship"))
        ids.insert(rel.attribute("Id").value());
    // Counting starts behind the number of entries and skips what is taken: with rId1 and rId3
    // present, rId3 is tried first and rId4 is used.
    int n = static_cast<int>(ids.size()) + 1;
    std::string id;
    do
        id = "rId" + std::to_string(n++);
    while (ids.count(id));
    pugi::xml_node rel = rels.append_child("Relationship");
    rel.append_attribute("Id").set_value(id.c_str());
    rel.append_attribute("Type").set_value(type.c_str());
    rel.append_attribute("Target").set_value(target.c_str());
    part.relsDirty = true;
    return id;
}

// A part has one entry; if it is already listed, its type stays as it is.
void WordDocument::Impl::AddOverride(const std::string& partName, const std::string& contentType)
{
    pugi::xml_node t = types.child("Types");
    std::string name = "/" + partName;
    for (pugi::xml_node o : t.children("Override"))
        if (name == o.attribute("PartName").value())
            return;
    pugi::xml_node o = t.append_child("Override");
    o.append_attribute("PartName").set_value(name.c_str());
    o.append_attribute("ContentType").set_value(contentType.c_str());
    typesDirty = true;
}

void WordDocument::Impl::AddDefault(const std::string& extension, const std::string& contentType)
{
    pugi::xml_node t = types.child("Types");
    for (pugi::xml_node d : t.children("Default")) {
        std::string ext = d.attribute("Extension").value();
        // Extensions are compared without regard to case by lowering the stored one, so the caller
        // has to pass a lower-case extension.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == extension)
            return;
    }
    // Defaults go to the front, ahead of the entries for single parts.
    pugi::xml_node d =
        t.first_child() ? t.insert_child_before("Default", t.first_child()) : t.append_child("Default");
    d.append_attribute("Extension").set_value(extension.c_str());
    d.append_attribute("ContentType").set_value(contentType.c_str());
    typesDirty = true;
}

std::string WordDocument::Impl::UniquePartName(const std::string& stem, const std::string& extension) const
{
    for (int n = 1;; ++n) {
        std::string name = stem + std::to_string(n) + "." + extension;
        std::error_code ec;
        // Both places are checked: a new part may exist in memory alone until the next save, and a
        // file may lie in the folder without having been loaded.
        if (!parts.count(name) &&
            !fs::exists(folder + "/pkg/" + name, ec)) // an error shows when it is written
            return name;
    }
}

// Writes what has changed into the working folder and packs it to `path`. With an empty path the
// packing is left out, which is how Clone brings the folder up to date.
Status WordDocument::Impl::WritePackage(const std::string& path, bool asTemplate)
{
    // Runs first, because it may add parts, relationships and content types that the loops below
    // have to write.
    ApplyFirstPageRule();
    std::string mainType = "/" + mainName;
    for (pugi::xml_node o : types.child("Types").children("Override")) {
        if (mainType == o.attribute("PartName").value()) {
            std::string type = o.attribute("ContentType").value();
            bool macro = type == kTypeMacroDocument || type == kTypeMacroTemplate;
            // The format decides between document and template, the present type decides about
            // macros, so a macro document saved as a template stays one with macros.
            const char* want = asTemplate ? (macro ? kTypeMacroTemplate : kTypeTemplate)
                                          : (macro ? kTypeMacroDocument : kTypeDocument);
            if (type != want) {
                o.attribute("ContentType").set_value(want);
                typesDirty = true;
            }
        }
    }
    const std::string pkg = folder + "/pkg/";
    for (auto& [name, part] : parts) {
        if (part->dirty) {
            package::CreateFolderChain(fs::path(pkg + name).parent_path().string());
            if (!SaveXml(part->xml, pkg + name))
                return Status::Fail("The document cannot be written: " + name + ".");
            // The flag is cleared after a successful write, so what failed is tried again at the
            // next save.
            part->dirty = false;
        }
        if (part->relsDirty) {
            std::string relsName = RelsNameOf(name);
            package::CreateFolderChain(fs::path(pkg + relsName).parent_path().string());
            if (!SaveXml(part->rels, pkg + relsName))
                return Status::Fail("The document cannot be written: " + relsName + ".");
            part->relsDirty = false;
        }
    }
    if (typesDirty) {
        if (!SaveXml(types, pkg + "[Content_Types].xml"))
            return Status::Fail("The document cannot be written: [Content_Types].xml.");
        typesDirty = false;
    }
    main->dirty = true; // the tree may change again; written again at the next save
    // The folder now holds the current state, which is enough for copying it.
    if (path.empty())
        return {};
    std::string why;
    if (!package::FolderPacker::Pack(pkg, path, &why))
        return Status::Fail("The document cannot be saved as " + path + ": " + why + ".");
    return {};
}

// ---------------------------------------------------------------------------------------------------------
// model

pugi::xml_node WordDocument::Impl::Body() const
{
    return main->xml.document_element().child("w:body");
}

// The section properties that end the body describe the last section. They are created when
// missing, so callers get a node they can read from and write to.
pugi::xml_node WordDocument::Impl::SectPr()
{
    pugi::xml_node body = Body();
    pugi::xml_node s = body.last_child();
    // Comments and stray text behind the last element are skipped.
    while (s && s.type() != pugi::node_element)
        s = s.previous_sibling();
    if (s && !std::strcmp(s.name(), "w:sectPr"))
        return s;
    pugi::xml_node made = body.append_child("w:sectPr");
    // The same page size and margins as in the blank document, which gives a text width of 8306
    // twips.
    pugi::xml_node sz = made.append_child("w:pgSz");
    sz.append_attribute("w:w").set_value("11906");
    sz.append_attribute("w:h").set_value("16838");
    pugi::xml_node mar = made.append_child("w:pgMar");
    for (auto [a, v] :
         {std::pair{"w:top", "1440"}, std::pair{"w:right", "1800"}, std::pair{"w:bottom", "1440"},
          std::pair{"w:left", "1800"}, std::pair{"w:header", "851"}, std::pair{"w:footer", "992"},
          std::pair{"w:gutter", "0"}})
        mar.append_attribute(a).set_value(v);
    return made;
}

// The end of the main text is a paragraph before the section properties. If a table stands last, a
// new paragraph is put behind it, so the point does not end up inside the table.
pugi::xml_node WordDocument::Impl::EnsureLastParagraph()
{
    pugi::xml_node body = Body();
    pugi::xml_node last = body.last_child();
    while (last && (last.type() != pugi::node_element || !std::strcmp(last.name(), "w:sectPr")))
        last = last.previous_sibling();
    if (last && IsParagraph(last))
        return last;
    pugi::xml_node sect = body.child("w:sectPr");
    return last ? body.insert_child_after("w:p", last)
                : (sect ? body.insert_child_before("w:p", sect) : body.append_child("w:p"));
}

// Finds the header or footer of the given type in the last section, or makes one if `create` is
// set. Without `create`, a missing one gives null and leaves `status` alone, so null alone does
// not mean an error.
Part* WordDocument::Impl::HeaderFooter(StoryView view, const char* type, bool create, Status* status)
{
    const bool header = view == StoryView::Header;
    const char* refName = header ? "w:headerReference" : "w:footerReference";
    pugi::xml_node sect = SectPr();
    for (pugi::xml_node ref : sect.children(refName)) {
        if (!std::strcmp(ref.attribute("w:type").value(), type)) {
            // The reference holds a relationship id of the main part, which leads to the part
            // name.
            std::string name = RelTarget(*main, ref.attribute("r:id").value());
            if (name.empty()) {
                if (status)
                    *status = Status::Fail("The document's header or footer cannot be found.");
                return nullptr;
            }
            Part* part = GetPart(name, status);
            // A part without a root was named by the document but has no content to show, so it is
            // not taken for a new one.
            if (part && !part->xml.document_element()) {
                if (status)
                    *status = Status::Fail("The part " + name + " is missing.");
                return nullptr;
            }
            if (part) {
                pugi::xml_node root = part->xml.document_element();
                if (std::strcmp(root.name(), header ? "w:hdr" : "w:ftr") != 0) {
                    if (status)
                        *status = Status::Fail("The part " + name + " is no header or footer.");
                    return nullptr;
                }
                // Adds the prefixes for pictures and references to parts that were written without
                // them, as Load does for the main part.
                for (auto [prefix, ns] : {std::pair{"xmlns:r", kNsR}, std::pair{"xmlns:wp", kNsWp}})
                    if (!root.attribute(prefix))
                        root.append_attribute(prefix).set_value(ns);
            }
            return part;
        }
    }
    if (!create)
        return nullptr;
    std::string name = UniquePartName(header ? "word/header" : "word/footer", "xml");
    Part* part = GetPart(name, status);
    if (!part)
        return nullptr;
    pugi::xml_node root = part->xml.append_child(header ? "w:hdr" : "w:ftr");
    root.append_attribute("xmlns:w").set_value(kNsW);
    root.append_attribute("xmlns:r").set_value(kNsR);
    root.append_attribute("xmlns:wp").set_value(kNsWp);
    // A header or footer needs a paragraph, and SeekView needs one to put the point in.
    root.append_child("w:p");
    part->dirty = true;
    // The target is relative to the main part's folder, so "word/" is cut off: word/header1.xml
    // becomes header1.xml.
    std::string id = AddRel(*main, header ? kRelHeader : kRelFooter, name.substr(5));
    AddOverride(name, header ? "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"
                             : "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
    // References come first among the section properties, before page size and margins.
    pugi::xml_node ref = sect.prepend_child(refName);
    ref.append_attribute("w:type").set_value(type);
    ref.append_attribute("r:id").set_value(id.c_str());
    main->dirty = true;
    return part;
}

// Page numbers left off the first page: the first page gets headers and footers of its own, copies of the
// section's usual ones without the PAGE paragraphs, made again at every save from what they hold then.
void WordDocument::Impl::ApplyFirstPageRule()
{
    if (!noNumberOnFirstPage)
        return;
    pugi::xml_node sect = SectPr();
    for (StoryView view : {StoryView::Header, StoryView::Footer}) {
        const bool header = view == StoryView::Header;
        // Nothing is created here: without a usual header there is nothing to copy, and the first
        // page stays without one.
        Part* usual = HeaderFooter(view, "default", false, nullptr);
        Part* first = HeaderFooter(view, "first", false, nullptr);
        if (first && !generatedParts.count(first->name))
            continue; // the template's own first page
        if (!usual)
            continue;
        if (!first) {
            std::string name = UniquePartName(header ? "word/header" : "word/footer", "xml");
            first = GetPart(name, nullptr);
            if (!first)
                continue;
            // Remembering the name lets later saves tell this part from one the document brought
            // along, and make it anew.
            generatedParts.insert(name);
            std::string id = AddRel(*main, header ? kRelHeader : kRelFooter, name.substr(5));
            AddOverride(name,
                        header ? "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"
                               : "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
            pugi::xml_node ref = sect.prepend_child(header ? "w:headerReference" : "w:footerReference");
            ref.append_attribute("w:type").set_value("first");
            ref.append_attribute("r:id").set_value(id.c_str());
        }
        // The old copy is replaced completely, so changes made to the usual header since the last
        // save reach the first page too.
        first->xml.reset(usual->xml);
        // The paragraphs are listed first, as removing one during the walk would break the
        // iteration.
        std::vector<pugi::xml_node> drop;
        for (pugi::xml_node p : first->xml.document_element().children("w:p"))
            if (HasPageField(p))
                drop.push_back(p);
        for (pugi::xml_node p : drop)
            first->xml.document_element().remove_child(p);
        // If the page number was all there was, an empty paragraph takes its place, since the part
        // must not be left without one.
        if (!first->xml.document_element().child("w:p"))
            first->xml.document_element().append_child("w:p");
        // The copied tree names pictures and links by relationship id, so it needs the same list
        // as its source.
        first->rels.reset(Rels(*usual));
        first->relsLoaded = true;
        first->relsDirty = true;
        first->dirty = true;
    }
    // This element switches the separate first page on; without it the "first" references have no
    // effect.
    Ensure(sect, "w:titlePg");
    main->dirty = true;
}

// ---------------------------------------------------------------------------------------------------------
// selection

void WordDocument::Impl::StartOf(pugi::xml_node para)
{
    // In an empty paragraph FirstContent is null, which puts the point at the end and so in the
    // same place.
    sel.point = Point{para, FirstContent(para)};
}

void WordDocument::Impl::EndOf(pugi::xml_node para)
{
    // No node to stand before means behind the last one.
    sel.point = Point{para, {}};
}

// Turns a selected cell or bookmark into a point at its end. Methods that insert at the point call
// this first, so the selected content is kept and not replaced.
void WordDocument::Impl::Collapse()
{
    if (sel.selectedCell) {
        std::vector<pugi::xml_node> paras;
        CollectParagraphs(sel.selectedCell, paras);
        if (!paras.empty())
            EndOf(paras.back());
        sel.selectedCell = {};
    }
    if (!sel.selectedBookmark.empty()) {
        // The bookmark is looked up again by name, because its marks may have moved or gone since
        // it was selected.
        pugi::xml_node start = FindBookmarkStart(sel.story, sel.selectedBookmark);
        pugi::xml_node end;
        if (start && NormaliseBookmark(sel.story, start, end))
            sel.point = Point{end.parent(), end.next_sibling()};
        sel.selectedBookmark.clear();
    }
}

// The point is left before the same node, so the next insertion lands behind this one and texts
// typed in turn keep their order.
pugi::xml_node WordDocument::Impl::InsertAtPoint(const char* name)
{
    Point& p = sel.point;
    return p.before ? p.para.insert_child_before(name, p.before) : p.para.append_child(name);
}

// A new run at the point, looking like the text before it (or the paragraph mark), with the selection's
// own formatting on top.
pugi::xml_node WordDocument::Impl::NewRun(Point at)
{
    pugi::xml_node look;
    // After ResetFont nothing is taken from the surroundings; the new run has just what was set
    // since.
    if (!sel.format.reset) {
        for (pugi::xml_node c = at.before ? at.before.previous_sibling() : at.para.last_child(); c;
             c = c.previous_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            // The nearest run before the point decides, even across bookmarks and other nodes in
            // between.
            if (!std::strcmp(c.name(), "w:r")) {
                look = c.child("w:rPr");
                break;
            }
            if (!std::strcmp(c.name(), "w:pPr"))
                break;
        }
        // Used when no run stands before the point and also when that run has no properties of its
        // own.
        if (!look)
            look = at.para.child("w:pPr").child("w:rPr");
    }
    pugi::xml_node run = InsertAtPoint("w:r");
    CopyRunProperties(look, run);
    ApplyFormat(run, sel.format);
    // Copying may leave an empty element, for instance if the source held nothing but revision
    // marks.
    if (pugi::xml_node rPr = run.child("w:rPr"); rPr && !rPr.first_child())
        run.remove_child(rPr);
    return run;
}

// Replaces what is selected, then types at the point. The look of the replaced text is copied to
// `keep` before its nodes go, and the new run gets it with the selection's format on top.
Status WordDocument::Impl::TypeRuns(const std::string& text)
{
    pugi::xml_document keep;
    pugi::xml_node look;
    if (sel.selectedCell) {
        pugi::xml_node tc = sel.selectedCell;
        // The look comes from the first run of the cell's first paragraph, or from its paragraph
        // mark if that run has no properties or there is none.
        pugi::xml_node firstPara = tc.child("w:p");
        pugi::xml_node pPr = firstPara.child("w:pPr");
        if (pugi::xml_node r =
                firstPara.find_node([](pugi::xml_node x) { return !std::strcmp(x.name(), "w:r"); });
            r && r.child("w:rPr"))
            look = keep.append_copy(r.child("w:rPr"));
        else if (pPr.child("w:rPr"))
            look = keep.append_copy(pPr.child("w:rPr"));
        // Alignment and spacing are saved too, since all content but the cell properties is
        // removed next.
        pugi::xml_node keptPPr = pPr ? keep.append_copy(pPr) : pugi::xml_node();
        for (pugi::xml_node c = tc.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (std::strcmp(c.name(), "w:tcPr") != 0)
                tc.remove_child(c);
            c = next;
        }
        pugi::xml_node p = tc.append_child("w:p");
        if (keptPPr)
            p.append_copy(keptPPr);
        EndOf(p);
        sel.selectedCell = {};
    } else if (!sel.selectedBookmark.empty()) {
        pugi::xml_node start = FindBookmarkStart(sel.story, sel.selectedBookmark);
        pugi::xml_node end;
        sel.selectedBookmark.clear();
        if (start && NormaliseBookmark(sel.story, start, end)) {
            // returnPoint is handed over so that, if set, it is moved out of the removed text as
            // well.
            look = ClearBookmark(start, end, keep, {returnPoint});
            // Directly behind the start mark, so the typed text lies inside the bookmark and its
            // name still finds it.
            sel.point = Point{start.parent(), start.next_sibling()};
        }
    }
    // Set before the test for empty text, because the selected content may already be gone.
    sel.part->dirty = true;
    // Typing an empty text deletes the selection and adds no run.
    if (text.empty())
        return {};
    pugi::xml_node run;
    if (look && !sel.format.reset) {
        run = InsertAtPoint("w:r");
        CopyRunProperties(look, run);
        ApplyFormat(run, sel.format);
    } else {
        run = NewRun(sel.point);
    }
    AppendTextContent(run, text);
    return {};
}

// ---------------------------------------------------------------------------------------------------------
// WordDocument

WordDocument::WordDocument(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
WordDocument::~WordDocument() = default;

// Unpacks the file within the given limits and loads it. On failure it returns null with the
// reason in `status`, which may be null, and the Impl's destructor removes the working folder.
std::unique_ptr<WordDocument> WordDocument::Open(const std::string& path, Status* status,
                                                 const DocumentLimits& limits)
{
    auto impl = std::make_unique<Impl>();
    impl->folder = package::MakeUniqueTempFolder("docwright");
    if (impl->folder.empty()) {
        if (status)
            *status = Status::Fail("No working folder can be made for the document.");
        return nullptr;
    }
    std::string why;
    package::UnpackLimits unpack{limits.maxEntries, limits.maxEntryBytes, limits.maxTotalBytes};
    if (!package::FolderPacker::Unpack(path, impl->folder + "/pkg", unpack, &why)) {
        if (status)
            *status = Status::Fail("The document " + path + " cannot be opened: " + why + ".");
        return nullptr;
    }
    Status st = impl->Load(impl->folder + "/pkg", limits);
    if (!st) {
        if (status)
            *status = Status::Fail(path + ": " + st.error);
        return nullptr;
    }
    if (status)
        *status = {};
    return std::unique_ptr<WordDocument>(new WordDocument(std::move(impl)));
}

// Writes the five files of a minimal package and loads them the way Open does, so a blank document
// passes the same checks and starts in the same state.
std::unique_ptr<WordDocument> WordDocument::CreateBlank(Status* status)
{
    auto impl = std::make_unique<Impl>();
    impl->folder = package::MakeUniqueTempFolder("docwright");
    const std::string pkg = impl->folder + "/pkg";
    // The parts are tried in order and the first failure ends the chain; the folder name is tested
    // first because the paths are built on it.
    if (impl->folder.empty() || !package::CreateFolderChain(pkg + "/_rels") ||
        !package::CreateFolderChain(pkg + "/word/_rels") ||
        !WriteText(pkg + "/[Content_Types].xml", kBlankTypes) ||
        !WriteText(pkg + "/_rels/.rels", kBlankRootRels) ||
        !WriteText(pkg + "/word/_rels/document.xml.rels", kBlankDocumentRels) ||
        !WriteText(pkg + "/word/styles.xml", kBlankStyles) ||
        !WriteText(pkg + "/word/document.xml", kBlankDocument)) {
        if (status)
            *status = Status::Fail("No working folder can be made for the document.");
        return nullptr;
    }
    Status st = impl->Load(pkg, {});
    if (status)
        *status = st;
    if (!st)
        return nullptr;
    return std::unique_ptr<WordDocument>(new WordDocument(std::move(impl)));
}

// Copies through the folder: changes are written out, the files copied and loaded afresh. The copy
// starts at its first paragraph, and table ids of this document do not carry over to it.
std::unique_ptr<WordDocument> WordDocument::Clone(Status* status) const
{
    // The empty path writes the trees without packing. Without this step the copy would miss what
    // changed since the last save.
    Status st = m_impl->WritePackage({}, false);
    auto impl = std::make_unique<Impl>();
    impl->folder = package::MakeUniqueTempFolder("docwright");
    std::error_code ec;
    if (st && !impl->folder.empty())
        fs::copy(m_impl->folder + "/pkg", impl->folder + "/pkg", fs::copy_options::recursive, ec);
    if (!st || impl->folder.empty() || ec) {
        if (status)
            *status = st ? Status::Fail("The document cannot be copied.") : st;
        return nullptr;
    }
    st = impl->Load(impl->folder + "/pkg", {});
    if (status)
        *status = st;
    if (!st)
        return nullptr;
    // The package does not record these two, but without them the copy would take the generated
    // first page for one of the document's own and stop renewing it.
    impl->noNumberOnFirstPage = m_impl->noNumberOnFirstPage;
    impl->generatedParts = m_impl->generatedParts;
    return std::unique_ptr<WordDocument>(new WordDocument(std::move(impl)));
}

Status WordDocument::TypeText(const std::string& text)
{
    return m_impl->TypeRuns(text);
}

// Splits the paragraph at the point: what follows goes into a new paragraph with the same
// properties, and the point moves to its start. At the end of a paragraph the new one is empty.
Status WordDocument::TypeParagraph()
{
    Impl& d = *m_impl;
    d.Collapse();
    pugi::xml_node p = d.sel.point.para;
    pugi::xml_node next = p.parent().insert_child_after("w:p", p);
    if (pugi::xml_node pPr = p.child("w:pPr")) {
        pugi::xml_node copy = next.append_copy(pPr);
        // The section break and the record of a tracked change belong to the old paragraph and
        // must not appear twice.
        copy.remove_child("w:sectPr");
        copy.remove_child("w:pPrChange");
    }
    for (pugi::xml_node c = d.sel.point.before; c;) {
        // Read before the move, since afterwards the node's next sibling is the one in the new
        // paragraph.
        pugi::xml_node after = c.next_sibling();
        next.append_move(c);
        c = after;
    }
    d.StartOf(next);
    d.sel.part->dirty = true;
    return {};
}

Status WordDocument::InsertPageBreak()
{
    // The break stands in a paragraph of its own and the text goes on in the next one, so that the text
    // before the point stays on its page.
    Impl& d = *m_impl;
    d.Collapse();
    // At the start of a paragraph no new one is needed, and an empty line before the break is
    // avoided.
    if (OffsetOf(d.sel.point) > 0)
        TypeParagraph();
    pugi::xml_node run = d.InsertAtPoint("w:r");
    run.append_child("w:br").append_attribute("w:type").set_value("page");
    // Behind the break, so that the following TypeParagraph takes over the text after it and
    // leaves the break where it is.
    d.sel.point.before = run.next_sibling();
    TypeParagraph();
    d.sel.part->dirty = true;
    return {};
}

Status WordDocument::EndKey()
{
    Impl& d = *m_impl;
    // The selection is dropped without collapsing, as the point moves to the end of the story
    // anyway. Font, size, colour and bold settings stay; only the reset mark goes.
    d.sel.selectedCell = {};
    d.sel.selectedBookmark.clear();
    d.sel.format.reset = false;
    if (d.sel.view == StoryView::Main) {
        d.EndOf(d.EnsureLastParagraph());
        return {};
    }
    // A header or footer has no section properties at its end, so the last paragraph directly in
    // the story is taken, or one is added.
    pugi::xml_node last = d.sel.story.last_child();
    while (last && !IsParagraph(last))
        last = last.previous_sibling();
    if (!last)
        last = d.sel.story.append_child("w:p");
    d.EndOf(last);
    return {};
}

// Moves by characters; going from the end of a paragraph to the start of the next takes one step
// as well. From "ab" before the "b", two steps lead to the start of the next paragraph.
Status WordDocument::MoveRight(int count)
{
    Impl& d = *m_impl;
    if (count <= 0)
        return {};
    if (d.sel.selectedCell || !d.sel.selectedBookmark.empty()) {
        d.Collapse();
        --count; // collapsing a selection is the first step
    }
    // Once the point moves, typed text takes the look of its surroundings again, even after
    // ResetFont.
    d.sel.format.reset = false;
    for (; count > 0; --count) {
        Point& p = d.sel.point;
        std::size_t off = OffsetOf(p);
        if (off < ParagraphLength(p.para)) {
            // May split a run so that the point can stand inside a word.
            p = PointAt(p.para, off + 1);
            continue;
        }
        pugi::xml_node next = NextParagraph(p.para, d.sel.story);
        // At the end of the story the remaining steps are dropped without an error.
        if (!next)
            break;
        d.StartOf(next);
    }
    return {};
}

Status WordDocument::MoveLeft(int count)
{
    Impl& d = *m_impl;
    if (count <= 0)
        return {};
    if (d.sel.selectedCell || !d.sel.selectedBookmark.empty()) {
        d.Collapse();
        --count;
    }
    d.sel.format.reset = false;
    // The mirror of MoveRight: back one character, or from the start of a paragraph to the end of
    // the one before, which again costs one step.
    for (; count > 0; --count) {
        Point& p = d.sel.point;
        std::size_t off = OffsetOf(p);
        if (off > 0) {
            p = PointAt(p.para, off - 1);
            continue;
        }
        pugi::xml_node previous = PreviousParagraph(p.para, d.sel.story);
        if (!previous)
            break;
        d.EndOf(previous);
    }
    return {};
}

// Moves by paragraphs, not by lines as displayed, and keeps the character offset. In a table it
// goes to the next paragraph of the cell, then to the cell below, then behind the table.
Status WordDocument::MoveDown(int count)
{
    Impl& d = *m_impl;
    d.Collapse();
    d.sel.format.reset = false;
    for (; count > 0; --count) {
        Point& p = d.sel.point;
        std::size_t off = OffsetOf(p);
        pugi::xml_node target;
        pugi::xml_node tc = EnclosingCell(p.para);
        if (tc) {
            std::vector<pugi::xml_node> inCell;
            CollectParagraphs(tc, inCell);
            // While the cell has a further paragraph, the move stays inside it.
            auto it = std::find(inCell.begin(), inCell.end(), p.para);
            if (it != inCell.end() && it + 1 != inCell.end()) {
                target = *(it + 1);
            } else {
                pugi::xml_node tbl = tc.parent().parent();
                // Cells are compared by grid column, not by number, because merged cells shift the
                // numbers from row to row.
                auto layout = TableLayout(tbl);
                int row = -1;
                int grid = 0;
                for (std::size_t r = 0; r < layout.size() && row < 0; ++r)
                    for (const CellPos& c : layout[r])
                        if (c.tc == tc) {
                            row = static_cast<int>(r);
                            grid = c.start;
                        }
                for (std::size_t r = static_cast<std::size_t>(row + 1);
                     row >= 0 && r < layout.size() && !target; ++r) {
                    for (const CellPos& c : layout[r]) {
                        // The cell below is the one that covers the left grid column of this cell:
                        // from column 2, a row with cells over 0-1 and 2-3 gives the second.
                        if (c.start <= grid && grid < c.start + c.span) {
                            // A cell that continues a vertical merge is hidden behind the one
                            // above, so the search goes on in the next row.
                            if (!IsVMergeContinue(c.tc)) {
                                std::vector<pugi::xml_node> below;
                                CollectParagraphs(c.tc, below);
                                if (!below.empty())
                                    target = below.front();
                            }
                            break;
                        }
                    }
                }
                if (!target) // below the last row: the paragraph after the table
                    target = NextParagraph(tbl, d.sel.story);
            }
        } else {
            target = NextParagraph(p.para, d.sel.story);
        }
        if (!target)
            break;
        // A shorter paragraph limits the offset: from 12 characters in, a paragraph of 5 puts the
        // point at its end.
        p = PointAt(target, std::min(off, ParagraphLength(target)));
    }
    return {};
}

Status WordDocument::GoToBookmark(const std::string& name)
{
    Impl& d = *m_impl;
    // Bookmarks are looked for in the main text, so the call fails while a header or footer is
    // shown instead of switching the view.
    if (d.sel.view != StoryView::Main)
        return Status::Fail(kNoSuchMember);
    pugi::xml_node start = FindBookmarkStart(d.Body(), name);
    pugi::xml_node end;
    if (!start || !NormaliseBookmark(d.Body(), start, end))
        return Status::Fail(kNoSuchMember);
    d.sel.selectedCell = {};
    // The name is kept as the document spells it, so later lookups match exactly even if the
    // caller used other capitals.
    d.sel.selectedBookmark = start.attribute("w:name").value();
    d.sel.point = Point{start.parent(), start.next_sibling()};
    // NormaliseBookmark may have moved the marks or added an end.
    d.main->dirty = true;
    return {};
}

Status WordDocument::SelectCell(TableId table, int row, int column)
{
    Impl& d = *m_impl;
    pugi::xml_node tc;
    if (Status st = d.Cell(table, row, column, tc); !st)
        return st;
    // The view is changed before the cell is selected, because returning to the main text restores
    // the saved selection and would overwrite it.
    if (d.sel.view != StoryView::Main)
        SeekView(StoryView::Main);
    d.sel.selectedBookmark.clear();
    d.sel.selectedCell = tc;
    pugi::xml_node p = tc.child("w:p");
    // Makes sure that the point has a paragraph to stand in.
    if (!p)
        p = tc.append_child("w:p");
    d.StartOf(p);
    return {};
}

// Switches between the main text and its header or footer, creating that part if there is none.
// Each header or footer visit begins at its first paragraph, while the main text resumes where it
// was left.
Status WordDocument::SeekView(StoryView view)
{
    Impl& d = *m_impl;
    if (view == d.sel.view)
        return {};
    if (view == StoryView::Main) {
        d.sel = d.savedMain;
        return {};
    }
    Status st;
    Part* part = d.HeaderFooter(view, "default", true, &st);
    if (!part)
        return st;
    // Saved only when leaving the main text: going from header to footer would otherwise overwrite
    // its selection with the header's.
    if (d.sel.view == StoryView::Main)
        d.savedMain = d.sel;
    // A fresh selection also clears the font settings, so those of the main text do not apply here
    // and come back with savedMain.
    d.sel = SelectionState{};
    d.sel.part = part;
    d.sel.view = view;
    d.sel.story = part->xml.document_element();
    std::vector<pugi::xml_node> paras;
    CollectParagraphs(d.sel.story, paras);
    if (paras.empty())
        paras.push_back(d.sel.story.append_child("w:p"));
    d.StartOf(paras.front());
    part->dirty = true;
    return {};
}

// Changes no text that is already there; like the other font setters it is applied by ApplyFormat
// to runs typed later.
void WordDocument::SetFontSize(double points)
{
    m_impl->sel.format.size = points;
}

// Gives the size set on the selection, else the default of the document's styles, else 11. It does
// not look at the text around the point.
double WordDocument::FontSize() const
{
    const Impl& d = *m_impl;
    if (d.sel.format.size)
        return *d.sel.format.size;
    Impl& m = *m_impl;
    if (Part* styles = m.GetPart(FolderOf(d.mainName) + "styles.xml", nullptr)) {
        int half = styles->xml.document_element()
                       .child("w:docDefaults")
                       .child("w:rPrDefault")
                       .child("w:rPr")
                       .child("w:sz")
                       .attribute("w:val")
                       .as_int(0);
        // Stored in half-points: 21 gives 10.5. A missing value reads as 0 and falls through to
        // the default.
        if (half > 0)
            return half / 2.0;
    }
    return 11.0;
}

void WordDocument::SetFontBold(bool bold)
{
    m_impl->sel.format.bold = bold;
}

void WordDocument::SetFontColor(std::uint32_t colour)
{
    // Keeps the lower 24 bits, which hold the colour: 0xFF123456 becomes 0x123456.
    m_impl->sel.format.colour = colour & 0xFFFFFF;
}

void WordDocument::SetFontName(const std::string& name)
{
    m_impl->sel.format.font = name;
}

// Clears the settings and marks the selection as reset, so new text takes nothing from the run
// before it. Settings made afterwards still apply; moving the point or EndKey takes the mark away.
void WordDocument::ResetFont()
{
    m_impl->sel.format = RunFormat{};
    m_impl->sel.format.reset = true;
}

Status WordDocument::SetParagraphAlignment(int alignment)
{
    static const char* const kJc[] = {"left", "center", "right", "both"};
    // The number is used as an index into kJc, so it is checked before use; 3 stands for justified
    // text.
    if (alignment < 0 || alignment > 3)
        return Status::Fail("The value is out of range.");
    Impl& d = *m_impl;
    std::vector<pugi::xml_node> paras;
    // With a cell selected, the paragraphs collected from it are aligned; otherwise just the one
    // with the point.
    if (d.sel.selectedCell)
        CollectParagraphs(d.sel.selectedCell, paras);
    else
        paras.push_back(d.sel.point.para);
    for (pugi::xml_node p : paras)
        SetVal(Ensure(Ensure(p, "w:pPr"), "w:jc"), kJc[alignment]);
    d.sel.part->dirty = true;
    return {};
}

Status WordDocument::SetSelectionShading(std::uint32_t colour)
{
    Impl& d = *m_impl;
    // The same element serves both cases: in the cell properties it fills the cell, in the
    // paragraph properties the lines of the paragraph.
    pugi::xml_node holder =
        d.sel.selectedCell ? Ensure(d.sel.selectedCell, "w:tcPr") : Ensure(d.sel.point.para, "w:pPr");
    pugi::xml_node shd = Ensure(holder, "w:shd");
    SetVal(shd, "clear");
    for (auto [a, v] : {std::pair{"w:color", std::string("auto")}, std::pair{"w:fill", ColourHex(colour)}}) {
        pugi::xml_attribute at = shd.attribute(a);
        (at ? at : shd.append_attribute(a)).set_value(v.c_str());
    }
    d.sel.part->dirty = true;
    return {};
}

// Adds a centred number in a new paragraph at the end of the footer. Each call adds another, as
// existing ones are not looked for.
Status WordDocument::AddPageNumbers(bool firstPage)
{
    Impl& d = *m_impl;
    Status st;
    Part* footer = d.HeaderFooter(StoryView::Footer, "default", true, &st);
    if (!footer)
        return st;
    auto addNumber = [](Part& part) {
        pugi::xml_node p = part.xml.document_element().append_child("w:p");
        SetVal(p.append_child("w:pPr").append_child("w:jc"), "center");
        // A field is a row of runs: begin, instruction, separator, shown result, end. The "1" is
        // the result displayed until the field is updated.
        p.append_child("w:r").append_child("w:fldChar").append_attribute("w:fldCharType").set_value("begin");
        pugi::xml_node instr = p.append_child("w:r").append_child("w:instrText");
        instr.append_attribute("xml:space").set_value("preserve");
        instr.text().set(" PAGE ");
        p.append_child("w:r")
            .append_child("w:fldChar")
            .append_attribute("w:fldCharType")
            .set_value("separate");
        p.append_child("w:r").append_child("w:t").text().set("1");
        p.append_child("w:r").append_child("w:fldChar").append_attribute("w:fldCharType").set_value("end");
        part.dirty = true;
    };
    addNumber(*footer);
    if (firstPage) {
        // A first page with a footer of its own gets the number too. Generated footers are left
        // out, since they are made again from the usual one at saving.
        if (Part* first = d.HeaderFooter(StoryView::Footer, "first", false, nullptr);
            first && !d.generatedParts.count(first->name))
            addNumber(*first);
    } else {
        // The flag makes ApplyFirstPageRule build a first page without the number at the next
        // save.
        d.noNumberOnFirstPage = true;
        Ensure(d.SectPr(), "w:titlePg");
    }
    d.main->dirty = true;
    return {};
}

// Replaces a bookmark's text without using the selection. The new run keeps the look of the old
// text except for the colour, and the marks stay around it so the bookmark can be filled again.
Status WordDocument::SetBookmarkText(const std::string& name, const std::string& text, std::uint32_t colour)
{
    Impl& d = *m_impl;
    pugi::xml_node start = FindBookmarkStart(d.Body(), name);
    pugi::xml_node end;
    if (!start || !NormaliseBookmark(d.Body(), start, end))
        return Status::Fail(kNoSuchMember);
    pugi::xml_document keep;
    // The main text's selection waits in savedMain only while a header or footer is shown.
    pugi::xml_node look = ClearBookmark(
        start, end, keep,
        {&d.sel.point, d.sel.view != StoryView::Main ? &d.savedMain.point : nullptr, d.returnPoint});
    d.main->dirty = true;
    // Inserted right behind the start and therefore before the end, inside the bookmark.
    pugi::xml_node run = start.parent().insert_child_after("w:r", start);
    // The old look goes in first, so that the given colour replaces the one it brings along.
    if (look)
        CopyRunProperties(look, run);
    RunFormat f;
    f.colour = colour & 0xFFFFFF;
    ApplyFormat(run, f);
    AppendTextContent(run, text);
    return {};
}

bool WordDocument::HasBookmark(const std::string& name) const
{
    // Searches the body alone, so bookmarks in headers and footers are not found.
    return static_cast<bool>(FindBookmarkStart(m_impl->Body(), name));
}

Status WordDocument::SaveAs(const std::string& path, SaveFormat format)
{
    if (path.empty())
        return Status::Fail("The file name is not valid.");
    fs::path target(path);
    std::error_code ec;
    fs::path parent = target.parent_path();
    // A path without a folder part means the current folder and needs no check.
    if (!parent.empty() && !fs::is_directory(parent, ec))
        return Status::Fail("The folder of " + path + " does not exist.");
    if (fs::is_directory(target, ec))
        return Status::Fail(path + " is a folder.");
    switch (format) {
    case SaveFormat::Document:
    case SaveFormat::Template:
        return m_impl->WritePackage(path, format == SaveFormat::Template);
    case SaveFormat::Html:
        return m_impl->WriteHtml(path);
    case SaveFormat::Rtf:
        return m_impl->WriteRtf(path);
    case SaveFormat::Text: {
        // The text goes into a file beside the target, which then takes its place, so an error
        // while writing leaves an earlier file as it was.
        std::string tmp = package::CreateSiblingFile(path);
        if (tmp.empty() || !WriteText(tmp, m_impl->Text()) || !package::ReplaceWithSibling(tmp, path)) {
            // The half-done file is removed, unless none could be made.
            if (!tmp.empty())
                std::remove(tmp.c_str());
            return Status::Fail(path + " cannot be written.");
        }
        return {};
    }
    }
    // Reached only with a value that is none of the named formats.
    return Status::Fail("The file format is not known.");
}

std::string WordDocument::PlainText() const
{
    return m_impl->Text();
}

} // namespace compat::office
