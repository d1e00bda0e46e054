#pragma once

// The inside of WordDocument, shared by its source files (the model and selection, the tables, the
// pictures, the writers). Not for callers.

#include "compat/office/WordDocument.h"

#include <pugixml.hpp>

#include <map>
#include <optional>
#include <set>

namespace compat::office {

inline constexpr const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kNsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr const char* kRelImage =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* kRelHeader =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
inline constexpr const char* kRelFooter =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";

// One XML part of the package with its relationships.
struct Part {
    std::string name; // inside the package, e.g. "word/document.xml"
    pugi::xml_document xml;
    bool dirty = false;
    pugi::xml_document rels;
    bool relsLoaded = false;
    bool relsDirty = false;
};

// Character formatting put on the selection; what is not set comes from the text around the point.
struct RunFormat {
    std::optional<bool> bold;
    std::optional<double> size;
    std::optional<std::uint32_t> colour;
    std::optional<std::string> font;
    bool reset = false; // ResetFont: nothing from the text around, only the style
};

// The insertion point: in `para`, before its child `before` (null: at the paragraph's end).
struct Point {
    pugi::xml_node para;
    pugi::xml_node before;
};

struct CellPos {
    pugi::xml_node tc;
    int start = 0; // grid column, from 0
    int span = 1;
};

struct SelectionState {
    Part* part = nullptr;
    pugi::xml_node story; // w:body, w:hdr or w:ftr
    StoryView view = StoryView::Main;
    Point point;
    pugi::xml_node selectedCell;
    std::string selectedBookmark;
    RunFormat format;
};

struct WordDocument::Impl {
    std::string folder; // the working folder, removed with the document
    std::string mainName;
    pugi::xml_document types;
    bool typesDirty = false;
    std::map<std::string, std::unique_ptr<Part>> parts;
    Part* main = nullptr;
    std::vector<pugi::xml_node> tables;
    SelectionState sel;
    SelectionState savedMain;     // while a header or footer is shown
    Point* returnPoint = nullptr; // where an operation brings the selection back to, kept valid meanwhile
    bool noNumberOnFirstPage = false;
    std::set<std::string> generatedParts; // first-page twins made at save time
    int nextDrawingId = 1;

    ~Impl();

    // ---- package ----
    Status Load(const std::string& packagePath, const DocumentLimits& limits);
    Part* GetPart(const std::string& name, Status* status);
    pugi::xml_document& Rels(Part& part);
    std::string RelTarget(Part& part, const std::string& id);
    std::string AddRel(Part& part, const std::string& type, const std::string& target);
    void AddOverride(const std::string& partName, const std::string& contentType);
    void AddDefault(const std::string& extension, const std::string& contentType);
    std::string UniquePartName(const std::string& stem, const std::string& extension) const;
    Status WritePackage(const std::string& path, bool asTemplate);
    Status WriteHtml(const std::string& path) const;
    Status WriteRtf(const std::string& path) const;
    std::string Text() const;
    std::vector<std::uint8_t> ReadMedia(const Part& part, const std::string& relId) const;

    // ---- model ----
    pugi::xml_node Body() const;
    pugi::xml_node SectPr();
    pugi::xml_node EnsureLastParagraph();
    Part* HeaderFooter(StoryView view, const char* type, bool create, Status* status);
    void ApplyFirstPageRule();

    // ---- selection ----
    void Collapse();
    pugi::xml_node InsertAtPoint(const char* name);
    Status TypeRuns(const std::string& text);
    pugi::xml_node NewRun(Point at);
    void StartOf(pugi::xml_node para);
    void EndOf(pugi::xml_node para);

    // ---- tables ----
    Status Table(TableId id, pugi::xml_node& tbl) const;
    Status Cell(TableId id, int row, int column, pugi::xml_node& tc) const;
    Status CellOf(pugi::xml_node tbl, int row, int column, pugi::xml_node& tc) const;
    double TextWidthTwips();

    // ---- pictures ----
    Status PictureRun(const std::vector<std::uint8_t>& bytes, Part& part, pugi::xml_node run,
                      const PageRect* floating);
};

// ---- XML helpers shared by the source files ----
pugi::xml_node Child(pugi::xml_node node, const char* name);
// The child named `name`, made at its place in the schema's order when missing.
pugi::xml_node Ensure(pugi::xml_node parent, const char* name);
void SetVal(pugi::xml_node node, const char* value);
std::string ColourHex(std::uint32_t colour);
bool IsParagraph(pugi::xml_node n);
// Characters a paragraph child counts (texts, tabs, breaks and pictures); containers count their runs.
std::size_t NodeLength(pugi::xml_node n);
std::size_t ParagraphLength(pugi::xml_node p);
// Paragraphs of a story (or of a cell) in reading order, tables included.
void CollectParagraphs(pugi::xml_node container, std::vector<pugi::xml_node>& out);
pugi::xml_node EnclosingCell(pugi::xml_node node);
std::vector<std::vector<CellPos>> TableLayout(pugi::xml_node tbl);
std::vector<pugi::xml_node> Rows(pugi::xml_node tbl);
std::vector<pugi::xml_node> Cells(pugi::xml_node tr);
bool IsVMergeContinue(pugi::xml_node tc);
bool IsVMergeRestart(pugi::xml_node tc);
// The text of a paragraph, tabs as '\t', breaks as '\n'.
std::string ParagraphText(pugi::xml_node p);
std::size_t CodePoints(const std::string& utf8);

} // namespace compat::office
