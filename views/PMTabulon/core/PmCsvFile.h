#pragma once

// One power-meter CSV file as the report reads it: the header's column names and each data line as a
// PMCsvRecord (its date and time, then one number per value field in header order). Values are the
// instruments' numbers, state texts turned into the numbers that stand for them (9.89e37 for "------").

#include "app/record/Frame.h"
#include "data/CsvReader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pmtabulon {

// The numbers that stand for the instruments' state texts.
constexpr double kNoData = 9.89e37;   // "------", also a value the file does not hold
constexpr double kError = 9.86e37;    // "ERROR", also any text that is not a number
constexpr double kOverFlow = 9.87e37; // "---OF-"
constexpr double kOverLoad = 9.88e37; // "---OL-"
constexpr double kNan = 9.91e37;      // "NAN"
constexpr double kInf = 9.9e37;       // "INF"

struct PMCsvRecord {
    QwFrameTime time;
    std::vector<double> values; // values[i] belongs to header column i + 3
};

// A number or state text of length bytes at text: leading blanks skipped; a digit first or second reads as
// a decimal, a state text as its number, anything else as kError.
double ParseValueText(const char* text, size_t length);
// An optional "-", digits, optionally "." and digits; reading stops at the first byte that does not fit
// (so "+5" reads 0 and "1e3" reads 1). Any run of digits reads without overflow.
double ParseDecimal(const char* text, size_t length);
// "YYYY/MM/DD" and "hh:mm:ss:mmm", each part scanned in order; missing or unmatched parts read 0.
QwFrameTime ParseCsvDateTime(const char* date, size_t dateLength, const char* time, size_t timeLength);

class PM_data_file {
public:
    // Opens and indexes path; a file that cannot be read gives a data file without lines.
    PM_data_file(const std::string& path, bool unmapAfterUse);

    // Maps the file again when it was unmapped and goes to the first data line.
    void Rewind();
    // Drops the mapping when the file's reader was told to (the recording is too large to keep mapped).
    void Unmap();
    // Every column name of the header, date and time included; the index stays after the header.
    void ReadHeader(std::vector<std::string>& names);
    bool HasMore() const { return m_reader->LineIndex() < m_reader->LineCount(); }
    // Data lines of the file (lines after the header).
    size_t DataLines() const { return m_reader->LineCount() > 0 ? m_reader->LineCount() - 1 : 0; }
    // Moves to a line (0 the header).
    void SeekLine(size_t line) { m_reader->SetLineIndex(line); }
    size_t Line() const { return m_reader->LineIndex(); }
    // Parses the next line into record: with fewer than two fields the record keeps its time and has no
    // values. False when there was no line.
    bool ReadRecord(PMCsvRecord& record);

private:
    bool m_unmapAfterUse;
    std::shared_ptr<data::csv_reader> m_reader;
    std::vector<const char*> m_fields;
};

} // namespace pmtabulon
