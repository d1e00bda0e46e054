#include "report/spreadsheet/file/XlsxReporter.h"

#include "base/XmlFile.h"
#include "compat/package/FolderPacker.h"
#include "report/spreadsheet/file/TextForm.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <vector>

namespace report {

using namespace compat::package;

namespace {

// SpreadsheetML's sheet size.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

template <typename Node> Node* Adopt(TiXmlNode* parent, std::unique_ptr<Node> child)
{
    return static_cast<Node*>(parent->LinkEndChild(child.release()));
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads "ABC12" into its 0-based column; -1 when it does not start with capital letters.
int ColumnOfRef(const char* ref)
{
    if (!ref)
        return -1;
    long long n = 0;
    int letters = 0;
    for (; *ref >= 'A' && *ref <= 'Z'; ++ref, ++letters) {
        n = n * 26 + (*ref - 'A' + 1);
        if (n > kMaxColumns)
            return -1;
    }
    return letters == 0 ? -1 : static_cast<int>(n - 1);
}

int RowOfRef(const char* ref)
{
    while (*ref >= 'A' && *ref <= 'Z')
        ++ref;
    int row = 0;
    auto [end, ec] = std::from_chars(ref, ref + std::strlen(ref), row);
    return ec == std::errc() && *end == '\0' ? row : -1;
}

// Text that SpreadsheetML reads back unchanged: characters that XML 1.0 cannot hold get SpreadsheetML's
// "_xHHHH_" escape, and a literal "_xHHHH_" in the text has its '_' escaped so that it is not read as one.
std::string XmlSafe(const std::string& utf8, bool spreadsheetEscapes)
{
    std::string out;
    out.reserve(utf8.size());
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (spreadsheetEscapes && c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_x%04X_", c);
            out += buf;
        } else if (spreadsheetEscapes && c == 0xEF && i + 2 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(utf8[i + 2]) == 0xBE ||
                    static_cast<unsigned char>(utf8[i + 2]) == 0xBF)) {
            out += static_cast<unsigned char>(utf8[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
            i += 2;
        } else if (spreadsheetEscapes && c == '_' && i + 6 < utf8.size() && utf8[i + 1] == 'x' &&
                   isHex(utf8[i + 2]) && isHex(utf8[i + 3]) && isHex(utf8[i + 4]) && isHex(utf8[i + 5]) &&
                   utf8[i + 6] == '_') {
            out += "_x005F_";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A sheet name that spreadsheet programs open: 1 to 31 UTF-16 units, none of : \ / ? * [ ], no
// apostrophe at either end, and no character that XML cannot hold.
bool IsValidSheetName(const std::u16string& name)
{
    if (name.empty() || name.size() > 31 || name.front() == u'\'' || name.back() == u'\'')
        return false;
    return std::none_of(name.begin(), name.end(), [](char16_t c) {
        return c < 0x20 || c == 0xFFFE || c == 0xFFFF ||
               std::u16string_view(u":\\/?*[]").find(c) != std::u16string_view::npos;
    });
}

// Sheet names are one name whatever the case of their Latin letters.
bool SameSheetName(const char* a, const std::string& b)
{
    auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    std::size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i])))
            return false;
    return a[i] == '\0' && i == b.size();
}

// The shortest decimal form that reads back as the same double.
void AppendNumberText(std::string& out, double value)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec == std::errc())
        out.append(buf, end);
    else
        out += '0';
}

std::string NumberText(double value)
{
    std::string text;
    AppendNumberText(text, value);
    return text;
}

void AppendInt(std::string& out, int n)
{
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    out.append(buf, end);
}

// A part written to its file through a buffer of about a megabyte.
class PartFile {
public:
    explicit PartFile(const std::string& path) : m_file(std::fopen(path.c_str(), "wb"))
    {
        m_buffer.reserve(kFlushAt + 4096);
    }
    ~PartFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    std::string& Text() { return m_buffer; }
    void Flush(bool always = false)
    {
        if (!always && m_buffer.size() < kFlushAt)
            return;
        m_ok = m_ok && m_file && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size();
        m_buffer.clear();
    }
    bool Finish()
    {
        Flush(true);
        if (!m_file)
            return false;
        m_ok = std::fclose(m_file) == 0 && m_ok;
        m_file = nullptr;
        return m_ok;
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    std::FILE* m_file;
    std::string m_buffer;
    bool m_ok = true;
};

// The node as tinyxml prints it without indentation or line breaks.
void AppendNode(std::string& out, const TiXmlNode& node)
{
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    node.Accept(&printer);
    out.append(printer.CStr(), printer.Size());
}

void AppendStartTag(std::string& out, const TiXmlElement& element)
{
    out += '<';
    out += element.Value();
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        out += ' ';
        a->Print(nullptr, 0, &out);
    }
    out += '>';
}

void AppendEndTag(std::string& out, const TiXmlElement& element)
{
    out += "</";
    out += element.Value();
    out += '>';
}

// Text as element content: the markup characters as entities, and the control characters a text may
// still hold (tab, line feed, carriage return) as character references, so that a reader keeps a
// carriage return rather than folding it into a line feed; tinyxml writes the template's texts the same.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
            out += "&#x09;";
            break;
        case '\n':
            out += "&#x0A;";
            break;
        case '\r':
            out += "&#x0D;";
            break;
        default:
            out += c;
        }
    }
}

bool Holds(const TiXmlNode* node, const TiXmlNode* inner)
{
    for (; inner; inner = inner->Parent())
        if (inner == node)
            return true;
    return false;
}

// Writes `node` as tinyxml prints it, except that the content of `hook` (an element inside it) is
// written by `content`: the parts whose bulk the editor keeps outside the document are written straight
// from where it keeps them.
template <typename Content>
void AppendWithHook(PartFile& out, const TiXmlNode& node, const TiXmlElement* hook, Content&& content)
{
    const TiXmlElement* element = node.ToElement();
    if (&node == hook) {
        AppendStartTag(out.Text(), *element);
        content();
        AppendEndTag(out.Text(), *element);
    } else if (!Holds(&node, hook)) {
        AppendNode(out.Text(), node);
    } else {
        if (element)
            AppendStartTag(out.Text(), *element);
        for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
            AppendWithHook(out, *child, hook, content);
        if (element)
            AppendEndTag(out.Text(), *element);
    }
    out.Flush();
}

bool WriteDocument(const TiXmlDocument& doc, const std::string& path)
{
    PartFile out(path);
    AppendWithHook(out, doc, nullptr, [] {});
    return out.Finish();
}

// Deepest element nesting taken in a part. SpreadsheetML parts nest a dozen levels or so; tinyxml
// recurses once per level, so a part nested far deeper would exhaust the stack.
constexpr int kMaxNesting = 256;

// True when no element of the XML text lies deeper than kMaxNesting. Comments, processing instructions,
// CDATA sections and declarations are skipped; quoted attribute values may hold '>'.
bool NestingWithinLimit(const std::string& xml)
{
    int depth = 0;
    std::size_t i = 0;
    auto skipPast = [&xml, &i](const char* end) {
        std::size_t at = xml.find(end, i);
        i = at == std::string::npos ? xml.size() : at + std::strlen(end);
    };
    while ((i = xml.find('<', i)) != std::string::npos) {
        if (xml.compare(i, 4, "<!--") == 0) {
            skipPast("-->");
        } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
            skipPast("]]>");
        } else if (xml.compare(i, 2, "<?") == 0) {
            skipPast("?>");
        } else if (xml.compare(i, 2, "<!") == 0) {
            skipPast(">");
        } else if (xml.compare(i, 2, "</") == 0) {
            --depth;
            skipPast(">");
        } else {
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < xml.size(); ++j) {
                if (quote) {
                    if (xml[j] == quote)
                        quote = 0;
                } else if (xml[j] == '"' || xml[j] == '\'') {
                    quote = xml[j];
                } else if (xml[j] == '>') {
                    break;
                }
            }
            if (j >= xml.size() || xml[j - 1] != '/')
                ++depth;
            if (depth > kMaxNesting)
                return false;
            i = j;
        }
    }
    return true;
}

std::unique_ptr<TiXmlDocument> LoadDocument(const std::string& path)
{
    {
        std::ifstream in(path, std::ios::binary);
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            return nullptr;
        if (!NestingWithinLimit(xml))
            return nullptr;
    }
    // tinyxml folds runs of blanks in texts by default, which would change the template's own texts
    // (and their blanks at either end). The setting is the library's, set once before the first load.
    static std::once_flag keepBlanks;
    std::call_once(keepBlanks, [] { TiXmlBase::SetCondenseWhiteSpace(false); });
    auto doc = std::make_unique<TiXmlDocument>();
    if (!Utility::LoadXmlFile(*doc, path, TIXML_ENCODING_UTF8))
        return nullptr;
    return doc;
}

} // namespace

// A worksheet part with an index of its rows and cells, so that writing a cell does not walk the sheet.
// The template's rows and cells stay elements of its document and are edited there; the rows and cells
// written anew (a report's bulk, a million cells and more) are kept here in a few bytes each and written
// straight into the part on saving, in their places among the template's.
struct CXlsxReporter::SheetCell {
    enum Kind : unsigned char { kEmpty, kNumber, kText };
    int column = 0;
    TiXmlElement* element = nullptr; // the template's cell; null for one written anew
    // A cell written anew:
    Kind kind = kEmpty;
    int style = -1; // the cell format, -1 for none
    int string = 0; // kText: the shared-string entry
    double number = 0.0;
};

struct CXlsxReporter::SheetPart {
    using Cell = SheetCell;
    struct Row {
        TiXmlElement* element = nullptr; // the template's row; null for one written anew
        std::vector<Cell> cells;         // by column; the first element of each reference
    };

    std::string path;
    std::unique_ptr<TiXmlDocument> doc;
    TiXmlElement* sheetData = nullptr;
    TiXmlElement* dimension = nullptr;
    std::map<int, Row> rows; // by row number (1-based, as in "r")
    // Area covered by the template's dimension and the cells written; empty while maxRow is 0.
    int minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;

    void Cover(int row, int column)
    {
        if (maxRow == 0) {
            minRow = maxRow = row;
            minColumn = maxColumn = column;
            return;
        }
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
        minColumn = std::min(minColumn, column);
        maxColumn = std::max(maxColumn, column);
    }

    void Index()
    {
        TiXmlElement* root = doc->RootElement();
        if (!root || std::strcmp(root->Value(), "worksheet") != 0)
            return;
        sheetData = root->FirstChildElement("sheetData");
        dimension = root->FirstChildElement("dimension");
        if (dimension) {
            if (const char* ref = dimension->Attribute("ref")) {
                std::string text = ref;
                std::size_t colon = text.find(':');
                std::string first = text.substr(0, colon);
                std::string last = colon == std::string::npos ? first : text.substr(colon + 1);
                int c1 = ColumnOfRef(first.c_str()), r1 = RowOfRef(first.c_str());
                int c2 = ColumnOfRef(last.c_str()), r2 = RowOfRef(last.c_str());
                if (c1 >= 0 && r1 > 0 && c2 >= 0 && r2 > 0) {
                    Cover(r1, c1);
                    Cover(r2, c2);
                }
            }
        }
        if (!sheetData)
            return;
        for (TiXmlElement* row = sheetData->FirstChildElement("row"); row;
             row = row->NextSiblingElement("row")) {
            int number = 0;
            if (row->QueryIntAttribute("r", &number) != TIXML_SUCCESS || rows.count(number))
                continue;
            Row& slot = rows[number];
            slot.element = row;
            for (TiXmlElement* c = row->FirstChildElement("c"); c; c = c->NextSiblingElement("c")) {
                int column = ColumnOfRef(c->Attribute("r"));
                if (column < 0)
                    continue;
                auto at = std::lower_bound(slot.cells.begin(), slot.cells.end(), column,
                                           [](const Cell& cell, int col) { return cell.column < col; });
                if (at == slot.cells.end() || at->column != column)
                    slot.cells.insert(at, Cell{column, c});
            }
        }
    }

    std::string DimensionRef() const
    {
        std::string first = ColumnLetters(minColumn) + std::to_string(minRow);
        std::string last = ColumnLetters(maxColumn) + std::to_string(maxRow);
        return first == last ? first : first + ":" + last;
    }
    // The content of sheetData: the template's rows where they stand, each new row before the first
    // template row of a higher number, each new cell of a template row before its first cell of a
    // higher column.
    void WriteSheetData(PartFile& out) const
    {
        auto next = rows.begin();
        auto newRowsBefore = [&](long long limit) {
            for (; next != rows.end() && next->first < limit; ++next)
                if (!next->second.element)
                    WriteRow(out, next->first, next->second);
        };
        for (const TiXmlNode* child = sheetData->FirstChild(); child; child = child->NextSibling()) {
            const TiXmlElement* element = child->ToElement();
            int number = 0;
            if (element && std::strcmp(element->Value(), "row") == 0 &&
                element->QueryIntAttribute("r", &number) == TIXML_SUCCESS) {
                newRowsBefore(number);
                auto at = rows.find(number);
                if (at != rows.end() && at->second.element == element) {
                    WriteRow(out, number, at->second);
                    continue;
                }
            }
            AppendNode(out.Text(), *child);
            out.Flush();
        }
        newRowsBefore(LLONG_MAX);
    }

    static void WriteRow(PartFile& out, int number, const Row& row)
    {
        std::string& text = out.Text();
        auto cell = row.cells.begin();
        auto newCellsBefore = [&](int limit) {
            for (; cell != row.cells.end() && cell->column < limit; ++cell)
                if (!cell->element)
                    WriteNewCell(text, number, *cell);
        };
        if (!row.element) {
            text += "<row r=\"";
            AppendInt(text, number);
            text += "\">";
        } else {
            AppendStartTag(text, *row.element);
            for (const TiXmlNode* child = row.element->FirstChild(); child; child = child->NextSibling()) {
                const TiXmlElement* element = child->ToElement();
                if (element && std::strcmp(element->Value(), "c") == 0) {
                    const int column = ColumnOfRef(element->Attribute("r"));
                    if (column >= 0)
                        newCellsBefore(column);
                }
                AppendNode(text, *child);
            }
        }
        newCellsBefore(INT_MAX);
        text += "</row>";
        out.Flush();
    }

    static void WriteNewCell(std::string& text, int row, const Cell& cell)
    {
        text += "<c r=\"";
        text += ColumnLetters(cell.column);
        AppendInt(text, row);
        text += '"';
        if (cell.style >= 0) {
            text += " s=\"";
            AppendInt(text, cell.style);
            text += '"';
        }
        if (cell.kind == Cell::kEmpty) {
            text += " />";
            return;
        }
        if (cell.kind == Cell::kText) {
            text += " t=\"s\"><v>";
            AppendInt(text, cell.string);
        } else {
            text += "><v>";
            AppendNumberText(text, cell.number);
        }
        text += "</v></c>";
    }
};

std::string ColumnLetters(int column)
{
    if (column < 0)
        return {};
    std::string letters;
    long long n = static_cast<long long>(column) + 1;
    while (n > 0) {
        int r = static_cast<int>(n % 26);
        letters += r == 0 ? 'Z' : static_cast<char>('A' + r - 1);
        if (r == 0)
            --n;
        n /= 26;
    }
    std::reverse(letters.begin(), letters.end());
    return letters;
}

int CompareCellRefs(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& ref, std::string& letters, std::string& rest) {
        for (char c : ref)
            (c >= 'A' && c <= 'Z' ? letters : rest) += c;
    };
    std::string la, ra, lb, rb;
    split(a, la, ra);
    split(b, lb, rb);
    if (la.size() != lb.size())
        return la.size() < lb.size() ? -1 : 1;
    if (int c = la.compare(lb))
        return c < 0 ? -1 : 1;
    int c = ra.compare(rb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

CXlsxReporter::CXlsxReporter() = default;

CXlsxReporter::~CXlsxReporter()
{
    Close();
}

int CXlsxReporter::Fail(std::string why)
{
    Close();
    m_lastError = std::move(why);
    return 0;
}

void CXlsxReporter::Close()
{
    if (!m_tempFolder.empty())
        DeleteFolderTree(m_tempFolder);
    m_tempFolder.clear();
    m_open = false;
    m_packageFolder.clear();
    m_sharedStrings.reset();
    m_workbook.reset();
    m_sheets.clear();
    m_sst = nullptr;
    m_newStrings.clear();
    m_newStrings.shrink_to_fit();
    m_stringCount = 0;
    m_cellFormats = 0;
}

int CXlsxReporter::Open(const std::wstring& templatePath)
{
    Close();
    m_lastError.clear();
    std::string source = PathFromWide(templatePath);
    if (source.empty() || !FileExists(source))
        return Fail("the template " + source + " does not exist");
    m_tempFolder = MakeUniqueTempFolder("Sheetwright");
    if (m_tempFolder.empty())
        return Fail("no temporary folder can be made");
    // Unpack a copy, so that a template replaced meanwhile cannot mix two packages.
    std::string copy = m_tempFolder + "/STF.ZIP";
    std::error_code ec;
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        return Fail("the template " + source + " cannot be copied");
    std::string folder = m_tempFolder + "/RPTMP_ZIP";
    std::string why;
    if (!FolderPacker::Unpack(copy, folder, UnpackLimits{}, &why))
        return Fail("the template " + source + " is refused: " + why);
    std::filesystem::remove(copy, ec);

    std::string workbookPath = folder + "/xl/workbook.xml";
    if (!FileExists(workbookPath))
        return Fail("the template " + source + " has no workbook part");
    m_workbook = LoadDocument(workbookPath);
    if (!m_workbook)
        return Fail("the template's workbook part does not parse");

    for (int n = 1; n <= kMaxSheets; ++n) {
        std::string path = folder + "/xl/worksheets/sheet" + std::to_string(n) + ".xml";
        if (!FileExists(path))
            break;
        auto part = std::make_unique<SheetPart>();
        part->path = path;
        part->doc = LoadDocument(path);
        if (!part->doc)
            continue; // this sheet number gets no document; the others still work
        part->Index();
        m_sheets[n - 1] = std::move(part);
    }
    if (m_sheets.empty())
        return Fail("the template " + source + " has no worksheet");

    std::string stringsPath = folder + "/xl/sharedStrings.xml";
    if (FileExists(stringsPath)) {
        m_sharedStrings = LoadDocument(stringsPath);
        if (m_sharedStrings) {
            m_sst = m_sharedStrings->FirstChildElement("sst");
            // New entries are numbered after the ones the table holds, counted rather than taken from
            // "uniqueCount", so that a template with a wrong count cannot make cells show other texts.
            if (m_sst)
                for (TiXmlElement* si = m_sst->FirstChildElement("si"); si; si = si->NextSiblingElement("si"))
                    ++m_stringCount;
        }
    }
    // The cell formats the style part defines: a cell naming one beyond them makes a workbook that
    // spreadsheet programs refuse or repair.
    if (auto styles = LoadDocument(folder + "/xl/styles.xml")) {
        TiXmlElement* root = styles->RootElement();
        TiXmlElement* formats = root ? root->FirstChildElement("cellXfs") : nullptr;
        for (TiXmlElement* xf = formats ? formats->FirstChildElement("xf") : nullptr; xf;
             xf = xf->NextSiblingElement("xf"))
            ++m_cellFormats;
    }
    m_packageFolder = folder;
    m_open = true;
    return 1;
}

TiXmlElement* CXlsxReporter::FindSheetEntry(int sheet) const
{
    if (!m_open || !m_workbook)
        return nullptr;
    TiXmlElement* root = m_workbook->RootElement();
    TiXmlElement* sheets = root ? root->FirstChildElement("sheets") : nullptr;
    if (!sheets)
        return nullptr;
    for (TiXmlElement* entry = sheets->FirstChildElement("sheet"); entry;
         entry = entry->NextSiblingElement("sheet")) {
        int id = 0;
        if (entry->QueryIntAttribute("sheetId", &id) == TIXML_SUCCESS && id == sheet + 1)
            return entry;
    }
    return nullptr;
}

int CXlsxReporter::RenameSheet(int sheet, const std::wstring& name)
{
    TiXmlElement* entry = FindSheetEntry(sheet);
    if (!entry || !IsValidSheetName(ToUtf16(name)))
        return 0;
    // Two sheets of one name make the workbook one that spreadsheet programs repair or refuse.
    std::string utf8 = ToUtf8(name);
    for (TiXmlElement* other = entry->Parent()->FirstChildElement("sheet"); other;
         other = other->NextSiblingElement("sheet")) {
        const char* taken = other->Attribute("name");
        if (other != entry && taken && SameSheetName(taken, utf8))
            return 0;
    }
    entry->SetAttribute("name", utf8.c_str());
    return 1;
}

int CXlsxReporter::RemoveSheet(int sheet)
{
    TiXmlElement* entry = FindSheetEntry(sheet);
    if (!entry)
        return 0;
    // A workbook keeps at least one sheet: spreadsheet programs do not open one without any.
    TiXmlNode* sheets = entry->Parent();
    if (sheets->FirstChildElement("sheet") == entry && !entry->NextSiblingElement("sheet"))
        return 0;
    sheets->RemoveChild(entry);
    return 1;
}

CXlsxReporter::SheetCell* CXlsxReporter::FindOrCreateCell(int sheet, int row, int column)
{
    if (!m_open || row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return nullptr;
    auto found = m_sheets.find(sheet);
    if (found == m_sheets.end() || !found->second->sheetData)
        return nullptr;
    SheetPart& part = *found->second;
    const int rowNumber = row + 1;
    auto byColumn = [](const SheetCell& cell, int col) { return cell.column < col; };

    auto rowAt = part.rows.find(rowNumber);
    if (rowAt != part.rows.end()) {
        auto& cells = rowAt->second.cells;
        auto at = std::lower_bound(cells.begin(), cells.end(), column, byColumn);
        if (at != cells.end() && at->column == column)
            return &*at;
    }
    // A new cell needs the sheet's dimension, which is widened to cover it on saving.
    if (!part.dimension)
        return nullptr;
    if (rowAt == part.rows.end())
        rowAt = part.rows.emplace(rowNumber, SheetPart::Row{}).first;
    auto& cells = rowAt->second.cells;
    // The common case, cells written left to right, appends.
    auto at = !cells.empty() && cells.back().column < column
                  ? cells.end()
                  : std::lower_bound(cells.begin(), cells.end(), column, byColumn);
    at = cells.insert(at, SheetCell{column});
    part.Cover(rowNumber, column);
    return &*at;
}

namespace {

// The cell's "v" element, made when missing. A value written into a cell replaces a formula or an
// inline text it held.
TiXmlElement* ValueElement(TiXmlElement* cell)
{
    for (const char* stale : {"f", "is"})
        while (TiXmlElement* old = cell->FirstChildElement(stale))
            cell->RemoveChild(old);
    TiXmlElement* v = cell->FirstChildElement("v");
    if (!v)
        v = Adopt(cell, std::make_unique<TiXmlElement>("v"));
    return v;
}

void SetElementText(TiXmlElement* element, const std::string& text)
{
    if (TiXmlNode* first = element->FirstChild()) {
        if (TiXmlText* t = first->ToText()) {
            t->SetValue(text.c_str());
            return;
        }
    }
    element->Clear();
    Adopt(element, std::make_unique<TiXmlText>(text.c_str()));
}

} // namespace

int CXlsxReporter::SetNumber(int sheet, int row, int column, double value)
{
    // XML has no form for an infinite or undefined number that a reader would take.
    if (!m_open || !std::isfinite(value))
        return 0;
    SheetCell* cell = FindOrCreateCell(sheet, row, column);
    if (!cell)
        return 0;
    if (!cell->element) {
        cell->kind = SheetCell::kNumber;
        cell->number = value;
        return 1;
    }
    cell->element->RemoveAttribute("t");
    SetElementText(ValueElement(cell->element), NumberText(value));
    return 1;
}

int CXlsxReporter::SetText(int sheet, int row, int column, const std::wstring& text)
{
    if (!m_open || !m_sst)
        return 0;
    SheetCell* cell = FindOrCreateCell(sheet, row, column);
    if (!cell)
        return 0;
    std::string utf8 = ToUtf8(text);
    utf8.resize(Utf8CutPoint(utf8, kMaxTextBytes));
    bool edgeSpace = !utf8.empty() && (std::isspace(static_cast<unsigned char>(utf8.front())) ||
                                       std::isspace(static_cast<unsigned char>(utf8.back())));
    m_newStrings += edgeSpace || utf8.find_first_of("\t\n\r") != std::string::npos
                        ? "<si><t xml:space=\"preserve\">"
                        : "<si><t>";
    AppendEscaped(m_newStrings, XmlSafe(utf8, true));
    m_newStrings += "</t></si>";
    const int index = m_stringCount++;
    if (!cell->element) {
        cell->kind = SheetCell::kText;
        cell->string = index;
        return 1;
    }
    cell->element->RemoveAttribute("t");
    cell->element->SetAttribute("t", "s");
    std::string v;
    AppendInt(v, index);
    SetElementText(ValueElement(cell->element), v);
    return 1;
}

int CXlsxReporter::SetStyle(int sheet, int row, int column, unsigned short style)
{
    // Format 0 is the default look, taken also when the template has no style part.
    if (style != 0 && style >= m_cellFormats)
        return 0;
    SheetCell* cell = FindOrCreateCell(sheet, row, column);
    if (!cell)
        return 0;
    if (cell->element)
        cell->element->SetAttribute("s", style);
    else
        cell->style = style;
    return 1;
}

int CXlsxReporter::ClearStyle(int sheet, int row, int column)
{
    SheetCell* cell = FindOrCreateCell(sheet, row, column);
    if (!cell)
        return 0;
    if (cell->element)
        cell->element->RemoveAttribute("s");
    else
        cell->style = -1;
    return 1;
}

int CXlsxReporter::SaveAs(const std::wstring& target)
{
    if (!m_open)
        return 0;
    m_lastError.clear();
    std::string path = PathFromWide(target);
    if (path.empty())
        return Fail("no target file given");
    // The packer makes a missing folder; a save is refused instead, as a save dialog would.
    if (const auto slash = path.rfind('/');
        slash != std::string::npos && slash > 0 && !FolderExists(path.substr(0, slash)))
        return Fail("the folder " + path.substr(0, slash) + " does not exist");
    for (auto& entry : m_sheets) {
        auto& part = entry.second; // a plain reference: clang 14 takes no structured binding into a lambda
        if (part->dimension && part->maxRow > 0)
            part->dimension->SetAttribute("ref", part->DimensionRef().c_str());
        PartFile out(part->path);
        AppendWithHook(out, *part->doc, part->sheetData, [&] { part->WriteSheetData(out); });
        if (!out.Finish())
            return Fail("the worksheet part " + part->path + " cannot be written");
    }
    if (m_sst) {
        m_sst->SetAttribute("count", m_stringCount);
        m_sst->SetAttribute("uniqueCount", m_stringCount);
    }
    if (m_sharedStrings) {
        // The template's entries, then the new ones.
        PartFile out(m_packageFolder + "/xl/sharedStrings.xml");
        AppendWithHook(out, *m_sharedStrings, m_sst, [&] {
            for (const TiXmlNode* child = m_sst->FirstChild(); child; child = child->NextSibling())
                AppendNode(out.Text(), *child);
            out.Flush();
            out.Text() += m_newStrings;
        });
        if (!out.Finish())
            return Fail("the shared-string part cannot be written");
    }
    if (!WriteDocument(*m_workbook, m_packageFolder + "/xl/workbook.xml"))
        return Fail("the workbook part cannot be written");
    std::string why;
    bool packed = FolderPacker::Pack(m_packageFolder, path, &why);
    Close();
    if (!packed) {
        m_lastError = why;
        return 0;
    }
    return 1;
}

} // namespace report
