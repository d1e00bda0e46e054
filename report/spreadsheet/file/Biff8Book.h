#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace report {
class SaveObserver;
}

namespace report::biff8 {

// A BIFF8 sheet holds rows 0..65535 and columns 0..255; a text cell at most 32767 characters.
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr std::size_t kMaxTextUnits = 32767;
constexpr std::size_t kMaxSheetName = 31;

// A FONT record's fields.
struct FontDesc {
    std::u16string name = u"Arial";
    std::uint16_t height = 200; // twentieths of a point
    std::uint16_t weight = 400;
    std::uint16_t options = 0;
    std::uint16_t colour = 0x7FFF; // palette index; 0x7FFF is the automatic colour
    std::uint16_t escapement = 0;
    std::uint8_t underline = 0;
    std::uint8_t family = 0;
    std::uint8_t charset = 0;
    bool operator==(const FontDesc&) const = default;
};

// A cell XF record's fields (font is the BIFF8 font index).
struct XfDesc {
    int font = 0;
    int numberFormat = 0;
    std::uint8_t alignment = 0x20; // horizontal general, vertical bottom
    std::uint8_t rotation = 0;
    std::uint8_t textProps = 0;
    std::uint32_t borders = 0;
    std::uint32_t colour1 = 0;
    std::uint16_t colour2 = 0x20C0; // pattern colours 0x40 and 0x41, the system window colours
    bool operator==(const XfDesc&) const = default;
};

enum class CellKind : std::uint8_t { Blank, Number, Text };

struct Cell {
    std::uint16_t column = 0;
    CellKind kind = CellKind::Blank;
    std::uint16_t xf = 0;
    double number = 0;
    std::uint32_t text = 0; // index into the book's string table
};

struct Sheet {
    std::u16string name;
    std::vector<std::vector<Cell>> rows; // by row; each row's cells by column
    int lastRow = -1;                    // highest row and column ever addressed; -1 when none
    int lastColumn = -1;

    // The cell, made when missing; null outside the sheet.
    Cell* At(int row, int column);
};

// True for a name Excel takes for a sheet: 1 to 31 characters, none of : \ / ? * [ ], not starting
// or ending with an apostrophe.
bool IsValidSheetName(const std::u16string& name);

// A workbook in memory and its BIFF8 form.
class Book {
public:
    // The cell XF that cells get until a style is set.
    static constexpr std::uint16_t kDefaultCellXf = 15;

    Book();

    // Drops everything: one empty sheet "Sheet1" and the default fonts and formats.
    void Reset();

    int SheetCount() const { return static_cast<int>(m_sheets.size()); }
    Sheet& SheetAt(int index) { return m_sheets[static_cast<std::size_t>(index)]; }
    const Sheet& SheetAt(int index) const { return m_sheets[static_cast<std::size_t>(index)]; }
    int FindSheet(const std::u16string& name) const; // -1 when none
    // Appends an empty sheet; -1 when a sheet bears the name or the name is not valid.
    int AppendSheet(const std::u16string& name);
    bool RenameSheet(int index, const std::u16string& name);
    void RemoveSheet(int index);

    // BIFF8 index of a FONT record equal to the description, appended when there is none (indices skip 4).
    int FontIndex(const FontDesc& font);
    // Index of a cell XF record equal to the description, appended when there is none.
    int XfIndex(const XfDesc& xf);
    std::uint32_t AddString(const std::u16string& text);

    std::size_t FontRecordCount() const { return m_fonts.size(); }
    std::size_t XfRecordCount() const { return m_xfs.size(); }

    enum class SaveResult { Done, Cancelled, Failed };
    // The whole workbook as the "Workbook" stream; Cancelled when the observer stopped it.
    SaveResult BuildStream(std::vector<std::uint8_t>& stream, SaveObserver* observer) const;

private:
    std::vector<Sheet> m_sheets;
    std::vector<FontDesc> m_fonts;
    std::vector<XfDesc> m_xfs; // the first 15 are style XFs
    std::vector<std::u16string> m_strings;
    // The index of the string table, open addressing with linear probing: each slot holds a string's
    // hash and its position + 1 (0 when the slot is free), at most half of the slots in use. A report
    // adds hundreds of thousands of texts; a table of nodes spent a third of the writer's time finding them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_stringSlots;
    void GrowStringSlots();
};

} // namespace report::biff8
