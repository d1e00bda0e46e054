#pragma once

// The parser of instrument CSV text: checks the tokens of one CSV header or one CSV record against the CSV
// grammar and, while it reduces the rules, applies the settings of a header and builds the frame of a
// record. One parser serves one parse; everything it reads or changes (setting tables, the kind of the
// section being read, the record time) belongs to that parse, so two texts parsed one after the other, or
// on two threads, give independent results. A record text the record reader knows whole (nearly every
// record of a file) is read by it instead, with the same frame as a result; every other text, and every
// error, is the grammar's.

#include "app/record/Frame.h"
#include "app/record/csv/CsvFrame.h"
#include "app/record/csv/CsvScanner.h"
#include "app/record/csv/CsvSettings.h"
#include "base/records/QwInfo.h"

#include <memory>
#include <optional>
#include <string>

namespace csv_parser_util {

class ORVIX_EXPORT csv_parser {
public:
    // source: for a header the opening device's record, for a record the file's own (channel and group
    // counts). error receives the message of a failed parse; holder receives the record's frame; out the
    // QwInfo a settings block builds (the last block's when there are several).
    csv_parser(csv_scanner& scanner, const QwInfo* source, std::string& error, qwdata::qwdata_frame& holder,
               std::optional<QwInfo>& out);
    ~csv_parser();
    csv_parser(const csv_parser&) = delete;
    csv_parser& operator=(const csv_parser&) = delete;

    // 0 when the whole text forms CSV data (the holder then has the record's frame, stamped with the record
    // time, when the text held a record); 1 after a syntax error or a failure of the scanner; 2 when the
    // parser's stack is exhausted. On failure the holder is left as it was.
    int parse();
    // Reads with the grammar alone, never with the record reader (to compare the two).
    void setGrammarOnly(bool on) { m_grammarOnly = on; }
    // Whether the last parse was the record reader's (the grammar did not run).
    bool readByRecordReader() const { return m_readByRecordReader; }
    // Stores "Error: <message> line(b, c) to line(e, c)\r\n" in the error text.
    void error(const CsvLocation& location, const std::string& message);

    // For the grammar's actions.
    uint32_t channels() const { return m_channels; }
    uint32_t groups() const { return m_groups; }
    const QwInfo* source() const { return m_source; }
    record::CsvSettings& settings() { return m_settings; }
    std::optional<QwInfo>& out() { return m_out; }
    int sectionKind = record::kCsvNormal;
    QwFrameTime recordTime;
    std::unique_ptr<record::CsvFrame> result;

private:
    csv_scanner& m_scanner;
    const QwInfo* m_source;
    std::string& m_error;
    qwdata::qwdata_frame& m_holder;
    std::optional<QwInfo>& m_out;
    record::CsvSettings m_settings;
    uint32_t m_channels = 0;
    uint32_t m_groups = 0;
    bool m_grammarOnly = false;
    bool m_readByRecordReader = false;
};

} // namespace csv_parser_util
