#pragma once

// The reader of one instrument CSV record written by hand: the "***" line, the record's header line and its
// sections (values, harmonics, motor values, waveforms, IEC harmonics, the table line of a table file),
// which make up nearly all of a file's bytes. It takes the tokens and rules of the CSV grammar for the texts
// it knows whole and builds the frame the grammar builds from them; every other text (settings, a syntax
// error, a byte it does not know) it leaves to the grammar, which gives the frame or the error. The scanner
// and parser tables cost more than the rest of reading a record, and nearly every record is well formed.

#include "app/record/Frame.h"
#include "app/record/csv/CsvFrame.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace record {

class CsvRecordReader {
public:
    // Reads text for n channels and g groups (the parser's counts). The NUL behind a string's text ends
    // every run of bytes the reader scans.
    CsvRecordReader(const std::string& text, uint32_t channels, uint32_t groups);

    // True when the text is one record read whole: frame then holds its sections, time has the fields its
    // header set, kind is the kind of its last section (both start as the parser's). False: the text is
    // the grammar's to read, and frame, time and kind are not to be used.
    bool Read(CsvFrame& frame, QwFrameTime& time, int& kind);

private:
    struct Token {
        int code = 0;
        const char* begin = nullptr;
        const char* end = nullptr;
        int32_t integer = 0;
        double real = 0;
    };

    bool advance();
    bool take(int code);
    bool number(const char* p);
    bool name(const char* p);
    bool greekName(const char* p);
    bool keyword(const char* p);

    bool dataItem(CsvItem* item);
    bool itemList(std::vector<CsvItem>& items);
    bool dataList(std::vector<double>& values);
    bool triple(int separator, int32_t (&out)[3]);
    bool unit(double& value);
    bool sectionLine();
    bool header(CsvFrame& frame);
    bool normal(CsvFrame& frame);
    bool harmonics(CsvFrame& frame);
    bool motor(CsvFrame& frame);
    bool wave(CsvFrame& frame);
    bool iec(CsvFrame& frame);
    CsvFrame processedSection() const;
    void ensureProcessed(CsvFrame& frame) const;

    const char* m_p;
    const char* m_end;
    uint32_t m_channels, m_groups;
    Token m_t;
    int m_kind = kCsvNormal;
    QwFrameTime* m_time = nullptr;
    std::vector<CsvItem> m_items;
    std::vector<double> m_values;
    std::vector<size_t> m_rowEnds;
};

} // namespace record
