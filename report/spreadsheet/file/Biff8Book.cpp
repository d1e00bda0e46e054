/*
 * Keeps a workbook in memory as sheets of sparse, sorted rows and serialises it into one BIFF8
 * record stream. Cells refer to shared tables by index: texts through AddString, looks through
 * XfIndex, and fonts through FontIndex. Reset has to run before the book is filled, because it
 * makes the first sheet and the default fonts and XFs those indexes build on. BuildStream writes
 * the globals first and the sheets after them, then goes back to fill in each sheet's offset once
 * its position is known. The record helpers append to one byte vector and patch a record's size
 * when it ends.
 */
#include "report/spreadsheet/file/Biff8Book.h"

#include "report/spreadsheet/Sheetwright.h"

#include <algorithm>
#include <cstring>

namespace report::biff8 {

namespace {

// Record numbers of the BIFF8 records written.
enum Record : std::uint16_t {
    kEof = 0x000A,
    kPrecision = 0x000E,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kInterfaceHdr = 0x00E1,
    kInterfaceEnd = 0x00E2,
    kMms = 0x00C1,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kRow = 0x0208,
    kWindow2 = 0x023E,
    kStyle = 0x0293,
    kBof = 0x0809,
};

// Limit for the data of one record, without its 4-byte header. PutSst splits its data to keep to
// it; the other records are written in one piece.
constexpr std::size_t kMaxRecordData = 8224;
constexpr std::uint16_t kCodePageUtf16 = 1200;
// XFs 0 to 14 are style XFs and cell XFs start at 15, so this is both a count and the first cell
// index.
constexpr int kStyleXfs = 15;
constexpr int kRowsPerBlock = 32;

// Appends little-endian values to a vector it only refers to. It has no position of its own, so
// several can work on the same vector in turn.
class Bytes {
public:
    explicit Bytes(std::vector<std::uint8_t>& out) : m_out(out) {}
    void U8(std::uint8_t v) { m_out.push_back(v); }
    void U16(std::uint16_t v)
    {
        m_out.push_back(static_cast<std::uint8_t>(v));
        m_out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void F64(double v)
    {
        std::uint64_t bits = 0;
        // Copying the bit pattern and shifting it out gives the same byte order on any host.
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            m_out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    std::size_t Size() const { return m_out.size(); }

private:
    std::vector<std::uint8_t>& m_out;
};

// One character above 0xFF makes the whole string two bytes per character; otherwise the high
// bytes are all zero and can be dropped without loss.
bool NeedsWide(const std::u16string& text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

// Starts a record and returns the position of its size field, filled in by EndRecord.
std::size_t BeginRecord(std::vector<std::uint8_t>& out, std::uint16_t type)
{
    Bytes b(out);
    b.U16(type);
    b.U16(0);
    // A position and not a pointer, since appending the data may reallocate the vector.
    return out.size() - 2;
}

void EndRecord(std::vector<std::uint8_t>& out, std::size_t sizeAt)
{
    // The size leaves out the header. With the size field at 102 and the vector ending at 110, the
    // data is 110 - 102 - 2 = 6 bytes. Only 16 bits are stored, so the caller must keep the data
    // within the record limit.
    std::size_t size = out.size() - sizeAt - 2;
    out[sizeAt] = static_cast<std::uint8_t>(size);
    out[sizeAt + 1] = static_cast<std::uint8_t>(size >> 8);
}

void PutChars(Bytes& b, const std::u16string& text, bool wide)
{
    for (char16_t c : text) {
        if (wide)
            b.U16(c);
        else
            b.U8(static_cast<std::uint8_t>(c));
    }
}

// ShortXLUnicodeString: 8-bit count, flags, characters.
void PutShortString(Bytes& b, const std::u16string& text)
{
    bool wide = NeedsWide(text);
    // The count is a single byte, so the text may have at most 255 characters.
    b.U8(static_cast<std::uint8_t>(text.size()));
    b.U8(wide ? 1 : 0);
    PutChars(b, text, wide);
}

// Writes a record made up of 16-bit words only; an empty list gives a bare header, as EOF needs.
void PutSimple(std::vector<std::uint8_t>& out, std::uint16_t type, std::initializer_list<std::uint16_t> words)
{
    std::size_t at = BeginRecord(out, type);
    Bytes b(out);
    for (std::uint16_t w : words)
        b.U16(w);
    EndRecord(out, at);
}

void PutXf(std::vector<std::uint8_t>& out, const XfDesc& xf, bool style)
{
    std::size_t at = BeginRecord(out, kXf);
    Bytes b(out);
    b.U16(static_cast<std::uint16_t>(xf.font));
    b.U16(static_cast<std::uint16_t>(xf.numberFormat));
    // Style XFs: locked, style, no parent. Cell XFs: locked, parent style XF 0.
    b.U16(style ? 0xFFF5 : 0x0001);
    b.U8(xf.alignment);
    b.U8(xf.rotation);
    b.U8(xf.textProps);
    // Which attribute groups the XF sets itself (cell XFs) or leaves out (style XFs).
    b.U8(style ? 0xF4 : 0x7C);
    b.U32(xf.borders);
    b.U32(xf.colour1);
    b.U16(xf.colour2);
    EndRecord(out, at);
}

void PutFont(std::vector<std::uint8_t>& out, const FontDesc& font)
{
    std::size_t at = BeginRecord(out, kFont);
    Bytes b(out);
    b.U16(font.height);
    b.U16(font.options);
    b.U16(font.colour);
    b.U16(font.weight);
    b.U16(font.escapement);
    b.U8(font.underline);
    b.U8(font.family);
    b.U8(font.charset);
    b.U8(0);
    PutShortString(b, font.name);
    EndRecord(out, at);
}

// The shared-string table with its CONTINUE records, and the EXTSST index of where its buckets start.
void PutSst(std::vector<std::uint8_t>& out, const std::vector<std::u16string>& strings, std::uint32_t total)
{
    // Holds the data of the record being filled. It reaches the stream only in flush, when its
    // size is known.
    std::vector<std::uint8_t> data;
    Bytes d(data);
    d.U32(total);
    d.U32(static_cast<std::uint32_t>(strings.size()));
    std::uint16_t recordType = kSst;
    // The first flush writes the SST record and each later one a CONTINUE record. Clearing the
    // buffer gives the next record its full room again.
    auto flush = [&]() {
        Bytes b(out);
        b.U16(recordType);
        b.U16(static_cast<std::uint16_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        data.clear();
        recordType = kContinue;
    };
    // At least 8 strings a bucket and at most 128 buckets: 1000 strings give 8 per bucket, 10000
    // give 79 and so 127 buckets. EXTSST therefore stays at or below 2 + 128 * 8 = 1026 bytes and
    // needs no splitting.
    const std::size_t perBucket = std::max<std::size_t>(8, (strings.size() + 127) / 128);
    struct Bucket {
        std::uint32_t streamPos;
        std::uint16_t recordOffset;
    };
    std::vector<Bucket> buckets;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::u16string& s = strings[i];
        const bool wide = NeedsWide(s);
        const std::size_t unit = wide ? 2 : 1;
        // A string's count and flags never end a record: they start with at least one character.
        if (data.size() + 3 + (s.empty() ? 0 : unit) > kMaxRecordData)
            flush();
        // The pending record will start at the present end of the stream, so 4 header bytes and
        // the buffered data lie before the string. The first string has offset 4 + 8 = 12. This
        // must follow the flush above, or the index would point into the record just ended.
        if (i % perBucket == 0)
            buckets.push_back({static_cast<std::uint32_t>(out.size() + 4 + data.size()),
                               static_cast<std::uint16_t>(4 + data.size())});
        d.U16(static_cast<std::uint16_t>(s.size()));
        d.U8(wide ? 1 : 0);
        std::size_t done = 0;
        while (done < s.size()) {
            // Room is counted in whole characters, so a two-byte character is never split. With
            // 8223 bytes used, a wide string has room 0 and the last byte of the record stays
            // unused.
            std::size_t room = (kMaxRecordData - data.size()) / unit;
            if (room == 0) {
                // The rest goes on in a CONTINUE record that repeats the flags.
                flush();
                // The flags take one byte of the new record, which leaves room for 8223 narrow or
                // 4111 wide characters.
                d.U8(wide ? 1 : 0);
                continue;
            }
            std::size_t take = std::min(room, s.size() - done);
            for (std::size_t k = 0; k < take; ++k) {
                if (wide)
                    d.U16(s[done + k]);
                else
                    d.U8(static_cast<std::uint8_t>(s[done + k]));
            }
            done += take;
        }
    }
    // Writes the last, partly filled record. Without any strings this is still an SST record,
    // holding just the two counts.
    flush();
    std::size_t at = BeginRecord(out, kExtSst);
    Bytes b(out);
    b.U16(static_cast<std::uint16_t>(perBucket));
    for (const Bucket& bucket : buckets) {
        b.U32(bucket.streamPos);
        b.U16(bucket.recordOffset);
        b.U16(0);
    }
    EndRecord(out, at);
}

void PutBof(std::vector<std::uint8_t>& out, std::uint16_t kind)
{
    std::size_t at = BeginRecord(out, kBof);
    Bytes b(out);
    b.U16(0x0600); // BIFF8
    b.U16(kind);
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0);
    b.U32(0x00000006);
    EndRecord(out, at);
}

} // namespace

// Finds or creates the cell; null when the position is outside the sheet limits. Use the pointer
// before asking for another cell of the same row, as an insertion may move the cells.
Cell* Sheet::At(int row, int column)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return nullptr;
    if (rows.size() <= static_cast<std::size_t>(row))
        rows.resize(static_cast<std::size_t>(row) + 1);
    // The extents only grow, and the rows vector always reaches lastRow. BuildStream relies on
    // that when it indexes rows up to it.
    lastRow = std::max(lastRow, row);
    lastColumn = std::max(lastColumn, column);
    std::vector<Cell>& cells = rows[static_cast<std::size_t>(row)];
    // Cells stay sorted by column without duplicates, so the first and last written cells of a row
    // also give its column range.
    auto at = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell& c, int col) { return c.column < col; });
    if (at != cells.end() && at->column == column)
        return &*at;
    Cell cell;
    cell.column = static_cast<std::uint16_t>(column);
    // A new cell is blank with the default look, which BuildStream skips; merely asking for a cell
    // adds no record.
    cell.xf = Book::kDefaultCellXf;
    return &*cells.insert(at, cell);
}

// The length counts UTF-16 units. An apostrophe is refused only at either end.
bool IsValidSheetName(const std::u16string& name)
{
    if (name.empty() || name.size() > kMaxSheetName || name.front() == u'\'' || name.back() == u'\'')
        return false;
    return name.find_first_of(u":\\/?*[]") == std::u16string::npos;
}

Book::Book() = default;

void Book::Reset()
{
    m_sheets.clear();
    // Extents of -1 mark an empty sheet: the stored row and column ends become 0 and the row loop
    // does not run.
    m_sheets.push_back(Sheet{u"Sheet1", {}, -1, -1});
    // Excel's four default fonts (index 4 is never used) and its fifteen style XFs plus the default cell XF.
    m_fonts.assign(4, FontDesc{});
    m_xfs.assign(kStyleXfs + 1, XfDesc{});
    m_strings.clear();
    // The slots hold positions in m_strings, so both must be emptied together.
    m_stringSlots.clear();
}

int Book::FindSheet(const std::u16string& name) const
{
    for (std::size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int Book::AppendSheet(const std::u16string& name)
{
    if (!IsValidSheetName(name) || FindSheet(name) >= 0)
        return -1;
    m_sheets.push_back(Sheet{name, {}, -1, -1});
    return SheetCount() - 1;
}

// Any name already in the book is refused, including the sheet's present one.
bool Book::RenameSheet(int index, const std::u16string& name)
{
    if (index < 0 || index >= SheetCount() || !IsValidSheetName(name) || FindSheet(name) >= 0)
        return false;
    m_sheets[static_cast<std::size_t>(index)].name = name;
    return true;
}

// The sheets behind the removed one move down by one, so indexes held by a caller may change
// meaning.
void Book::RemoveSheet(int index)
{
    if (index >= 0 && index < SheetCount())
        m_sheets.erase(m_sheets.begin() + index);
}

int Book::FontIndex(const FontDesc& font)
{
    // Maps a vector position to the file's font number, which skips 4: positions 0 to 3 stay,
    // position 4 becomes 5.
    auto toBiff = [](std::size_t i) { return static_cast<int>(i < 4 ? i : i + 1); };
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font)
            return toBiff(i);
    m_fonts.push_back(font);
    return toBiff(m_fonts.size() - 1);
}

int Book::XfIndex(const XfDesc& xf)
{
    // The search starts behind the style XFs because they can equal a cell XF: a default XfDesc
    // must give 15, not 0.
    for (std::size_t i = kStyleXfs; i < m_xfs.size(); ++i)
        if (m_xfs[i] == xf)
            return static_cast<int>(i);
    m_xfs.push_back(xf);
    return static_cast<int>(m_xfs.size() - 1);
}

// Returns the index of the text, adding it when new. The lookup is an open-addressing table with
// linear probing, where position 0 means a free slot and anything else is the string index plus
// one.
std::uint32_t Book::AddString(const std::u16string& text)
{
    if (m_stringSlots.empty())
        m_stringSlots.resize(1024);
    // The slot count starts at 1024 and only doubles, so it is a power of two and the mask can
    // replace a modulo.
    const auto hash = static_cast<std::uint32_t>(std::hash<std::u16string>{}(text));
    const std::size_t mask = m_stringSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        auto& [slotHash, position] = m_stringSlots[i];
        if (position == 0) {
            const auto index = static_cast<std::uint32_t>(m_strings.size());
            m_strings.push_back(text);
            slotHash = hash;
            position = index + 1;
            // Keeps at least half of the slots free, so probing always ends. The 513th string
            // doubles 1024 slots to 2048. Growing replaces the table that slotHash and position
            // refer to, so neither may be used after it.
            if (m_strings.size() * 2 > m_stringSlots.size())
                GrowStringSlots();
            return index;
        }
        // The hash rules out most slots cheaply; the texts are still compared because different
        // ones can share a 32-bit hash.
        if (slotHash == hash && m_strings[position - 1] == text)
            return position - 1;
    }
}

void Book::GrowStringSlots()
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> slots(m_stringSlots.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const auto& slot : m_stringSlots) {
        if (slot.second == 0)
            continue;
        // The stored hash is enough to place an entry again. Hash 1025 sat at slot 1 of 1024 and
        // goes to slot 1025 of 2048. The entries are known to differ, so only a free slot is
        // looked for.
        std::size_t i = slot.first & mask;
        while (slots[i].second != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    m_stringSlots = std::move(slots);
}

// The observer may be null. After Cancelled the stream is incomplete and must not be used.
Book::SaveResult Book::BuildStream(std::vector<std::uint8_t>& out, SaveObserver* observer) const
{
    out.clear();
    // The string table states uses as well as distinct strings: three cells sharing two texts give
    // 3 here and 2 strings.
    std::uint32_t textCells = 0;
    for (const Sheet& sheet : m_sheets)
        for (const auto& row : sheet.rows)
            for (const Cell& cell : row)
                textCells += cell.kind == CellKind::Text ? 1 : 0;

    // Workbook globals.
    PutBof(out, 0x0005);
    PutSimple(out, kInterfaceHdr, {kCodePageUtf16});
    PutSimple(out, kMms, {0});
    PutSimple(out, kInterfaceEnd, {});
    PutSimple(out, kCodePage, {kCodePageUtf16});
    PutSimple(out, kWindow1, {0x0000, 0x0000, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258});
    PutSimple(out, kDateMode, {0});
    PutSimple(out, kPrecision, {1});
    for (const FontDesc& font : m_fonts)
        PutFont(out, font);
    for (std::size_t i = 0; i < m_xfs.size(); ++i)
        PutXf(out, m_xfs[i], i < static_cast<std::size_t>(kStyleXfs));
    PutSimple(out, kStyle, {0x8000, 0xFF00}); // built-in style "Normal" on XF 0
    std::vector<std::size_t> sheetOffsets;
    for (const Sheet& sheet : m_sheets) {
        std::size_t at = BeginRecord(out, kBoundSheet);
        Bytes b(out);
        // Remembers where the offset field lies, since the sheets come after all the globals.
        sheetOffsets.push_back(out.size());
        b.U32(0); // stream offset of the sheet's BOF, filled in below
        b.U8(0);  // visible
        b.U8(0);  // worksheet
        PutShortString(b, sheet.name);
        EndRecord(out, at);
    }
    PutSst(out, m_strings, textCells);
    PutSimple(out, kEof, {});

    for (std::size_t s = 0; s < m_sheets.size(); ++s) {
        const Sheet& sheet = m_sheets[s];
        std::uint32_t bofAt = static_cast<std::uint32_t>(out.size());
        for (int i = 0; i < 4; ++i)
            out[sheetOffsets[s] + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bofAt >> (8 * i));
        PutBof(out, 0x0010);
        {
            std::size_t at = BeginRecord(out, kDimensions);
            Bytes b(out);
            b.U32(0);
            // The ends are exclusive: a last row of 9 is stored as 10.
            b.U32(static_cast<std::uint32_t>(sheet.lastRow + 1));
            b.U16(0);
            b.U16(static_cast<std::uint16_t>(sheet.lastColumn + 1));
            b.U16(0);
            EndRecord(out, at);
        }
        // A blank cell is worth a record only when its look differs from the default.
        auto written = [](const Cell& c) { return c.kind != CellKind::Blank || c.xf != kDefaultCellXf; };
        // Each block of up to 32 rows has its ROW records first and then its cells. A last row of
        // 69 gives the blocks 0-31, 32-63 and 64-69.
        for (int block = 0; block <= sheet.lastRow; block += kRowsPerBlock) {
            const int blockEnd = std::min(block + kRowsPerBlock, sheet.lastRow + 1);
            for (int r = block; r < blockEnd; ++r) {
                const auto& cells = sheet.rows[static_cast<std::size_t>(r)];
                auto first = std::find_if(cells.begin(), cells.end(), written);
                if (first == cells.end())
                    continue;
                // Exists because a first written cell was found. The end column is exclusive:
                // written cells from column 2 to 5 are stored as 2 and 6.
                auto last = std::find_if(cells.rbegin(), cells.rend(), written);
                PutSimple(out, kRow,
                          {static_cast<std::uint16_t>(r), first->column,
                           static_cast<std::uint16_t>(last->column + 1), 0x00FF, 0, 0, 0x0100, 0x000F});
            }
            for (int r = block; r < blockEnd; ++r) {
                for (const Cell& cell : sheet.rows[static_cast<std::size_t>(r)]) {
                    if (!written(cell))
                        continue;
                    std::uint16_t type = cell.kind == CellKind::Number
                                             ? kNumber
                                             : (cell.kind == CellKind::Text ? kLabelSst : kBlank);
                    std::size_t at = BeginRecord(out, type);
                    Bytes b(out);
                    b.U16(static_cast<std::uint16_t>(r));
                    b.U16(cell.column);
                    b.U16(cell.xf);
                    if (cell.kind == CellKind::Number)
                        b.F64(cell.number);
                    else if (cell.kind == CellKind::Text)
                        b.U32(cell.text);
                    EndRecord(out, at);
                }
                // Reported once for every row up to lastRow, empty ones included, so a cancel
                // takes effect between rows.
                if (observer) {
                    observer->Step();
                    if (observer->IsCancelled()) {
                        observer->Finish();
                        return SaveResult::Cancelled;
                    }
                }
            }
        }
        // Sheet view: the first sheet is selected and shown (fSelected 0x0200, fPaged 0x0400); the others
        // are neither, or every sheet would open grouped and take the edits made to one.
        PutSimple(out, kWindow2,
                  {static_cast<std::uint16_t>(s == 0 ? 0x06B6 : 0x00B6), 0, 0, 0x0040, 0, 0, 0, 0, 0});
        PutSimple(out, kEof, {});
    }
    // Finish is not called on this path; the observer hears it from here only after a cancel.
    return SaveResult::Done;
}

} // namespace report::biff8
