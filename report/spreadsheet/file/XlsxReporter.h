#pragma once

#include <map>
#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace report {

// Column letters of a 0-based column: 0 is A, 25 Z, 26 AA, 701 ZZ, 702 AAA (bijective base 26).
std::string ColumnLetters(int column);

// Order of cell references: by the length of their letters, then the letters, then the rest as text.
// Negative, zero or positive as a sorts before, with or after b.
int CompareCellRefs(const std::string& a, const std::string& b);

// Edits an .xlsx template package: Open unpacks it into a folder of its own, the cell and sheet
// operations edit the workbook part, the worksheet parts and the shared-string table in memory, and
// SaveAs writes them back and packs the folder into the target file. Everything else of the template
// (styles, theme, relationships) reaches the output unchanged.
//
// Each editor unpacks into its own unique temporary folder, removed by Close, so any number of editors
// in any number of processes work side by side. One thread at a time.
class CXlsxReporter {
public:
    CXlsxReporter();
    ~CXlsxReporter();
    CXlsxReporter(const CXlsxReporter&) = delete;
    CXlsxReporter& operator=(const CXlsxReporter&) = delete;

    // Results: 1 done, 0 not done.
    int Open(const std::wstring& templatePath);
    void Close();
    bool IsOpen() const { return m_open; }

    // Names the workbook entry of the sheet; 0 for a name that spreadsheet programs refuse (empty, over 31
    // characters, holding : \ / ? * [ ] or a control character, or one another sheet bears in any case).
    int RenameSheet(int sheet, const std::wstring& name);
    // Takes the sheet's entry out of the workbook; 0 when it is the only one left.
    int RemoveSheet(int sheet);
    int SetText(int sheet, int row, int column, const std::wstring& text);
    int SetNumber(int sheet, int row, int column, double value);
    // Gives the cell the template's cell format `style`; 0 for a format the template does not define.
    int SetStyle(int sheet, int row, int column, unsigned short style);
    int ClearStyle(int sheet, int row, int column);
    // Writes the edited parts back, packs the package into `target` and closes the editor. A failure
    // leaves an earlier file at `target` as it was.
    int SaveAs(const std::wstring& target);

    // Why the last Open or SaveAs failed (empty after success).
    const std::string& LastError() const { return m_lastError; }
    // The folder that holds the unpacked package while open (empty while closed).
    const std::string& PackageFolder() const { return m_packageFolder; }
    const std::string& TempFolder() const { return m_tempFolder; }

    // Longest text in UTF-8 bytes that a text cell takes; longer texts are cut at a character boundary.
    static constexpr std::size_t kMaxTextBytes = 1000;
    // Worksheet parts looked for in the template: sheet1.xml .. sheet20.xml.
    static constexpr int kMaxSheets = 20;

private:
    struct SheetCell;
    struct SheetPart;

    // The cell, made when missing; null where none can be.
    SheetCell* FindOrCreateCell(int sheet, int row, int column);
    TiXmlElement* FindSheetEntry(int sheet) const;
    int Fail(std::string why);

    bool m_open = false;
    std::string m_tempFolder;
    std::string m_packageFolder;
    std::string m_lastError;
    std::unique_ptr<TiXmlDocument> m_workbook;
    std::map<int, std::unique_ptr<SheetPart>> m_sheets;
    std::unique_ptr<TiXmlDocument> m_sharedStrings;
    TiXmlElement* m_sst = nullptr;
    std::string m_newStrings; // the entries added to the shared-string table, as the part holds them
    int m_stringCount = 0;
    int m_cellFormats = 0; // cell formats the template's style part defines
};

} // namespace report
