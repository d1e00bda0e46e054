#pragma once

// The scanner of instrument CSV text: turns the text of one CSV header or record into the tokens of the
// CSV grammar. Longest match, the earlier rule on equal length; names may hold inner spaces but no digits
// (a digit starts a number), except the IEC names and the GBK Greek-letter names; a tab, '%', '#', '[',
// ']', '>', a '<' that starts no section keyword or any other unknown byte ends the text there (what was
// read before it stands). Every scanner keeps its own state (a reentrant scanner): two texts are scanned
// independently, on any threads, one thread per scanner.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

union CSVYYSTYPE;

namespace csv_parser_util {

// Token codes; 0 is the end of the text.
enum CsvTokenCode : int {
    kTokEnd = 0,
    kTSTRING = 258,
    kTFUNC,
    kTFUNCINFO,
    kTINTEGER,
    kTDOUBLE,
    kTCHG_FIELD,
    kTCHG_LINE,
    kTQUOTE,
    kTSLASH,
    kTCOLON,
    kTSTARS,
    kTDEVICEVER,
    kTCONFIG,
    kTNORMAL_DATA,
    kTHRM_DATA,
    kTMOTOR_DATA,
    kTWAVE_DATA,
    kTIEC_HRM_DATA,
    // Not a token of the grammar: the scanner's buffers failed (no memory); the parse fails on it.
    kTokFatal = 300,
};

// Begin and end of a token or rule, lines and columns from 1.
struct CsvLocation {
    int first_line = 1;
    int first_column = 1;
    int last_line = 1;
    int last_column = 1;
};

// One token with its value, for callers other than the parser.
struct CsvToken {
    int code = kTokEnd;
    std::string text; // TSTRING, TFUNC, TFUNCINFO
    int32_t integer = 0;
    double real = 0;
};

// "INF" or "NaN" anywhere (and the empty text) give a quiet NaN, never infinity; otherwise the number.
ORVIX_EXPORT double CsvTextToDouble(std::string_view text);

class ORVIX_EXPORT csv_scanner {
public:
    // Scans a copy of text. bufferLimit: the most bytes the scanner's buffers may take; a text that needs
    // more ends the scan with fatal() set (the parse then fails), as running out of memory would. The
    // buffers are set up at the first token (at once when limited).
    explicit csv_scanner(std::string_view text, size_t bufferLimit = SIZE_MAX);
    // The same over a text the scanner takes over (no copy made).
    explicit csv_scanner(std::string&& text, size_t bufferLimit = SIZE_MAX);
    explicit csv_scanner(const char* text, size_t bufferLimit = SIZE_MAX)
        : csv_scanner(std::string_view(text), bufferLimit)
    {
    }
    ~csv_scanner();
    csv_scanner(const csv_scanner&) = delete;
    csv_scanner& operator=(const csv_scanner&) = delete;

    // The next token; its value goes into *value (text tokens: a new string the caller owns) and its place
    // into *location.
    int yylex(CSVYYSTYPE* value, CsvLocation* location) { return lex(value, location); }
    int lex(CSVYYSTYPE* value, CsvLocation* location);
    // The same, with the value as a CsvToken.
    CsvToken Next(CsvLocation* location = nullptr);

    // The text being scanned, and whether the scan is still at its start with unlimited buffers (so that
    // a reader of its own may take the text instead).
    const std::string& text() const { return m_text; }
    bool fresh() const { return !m_started && m_limit == SIZE_MAX; }

    // Line feeds read so far, plus 1.
    int lineno() const;
    // "Unknown token "<c>"! line(<l>, <c>)" when an unknown byte ended the text, else empty.
    const std::string& unknown() const;
    // The failure of the scanner's buffers, when one ended the text, else empty.
    const std::string& fatal() const;

    struct Extra;

private:
    // Sets up the scanner's buffers over the text: at the first token, or at once for limited buffers.
    void start();

    std::string m_text;
    size_t m_limit;
    bool m_started = false;
    std::unique_ptr<Extra> m_extra;
    void* m_scanner = nullptr;
    std::unique_ptr<CsvLocation> m_ownLocation;
};

} // namespace csv_parser_util
