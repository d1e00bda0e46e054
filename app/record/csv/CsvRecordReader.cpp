#include "app/record/csv/CsvRecordReader.h"

#include "app/record/csv/CsvScanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace record {

using namespace csv_parser_util;

namespace {

// Bytes of names: letters, '_', '(', ')', '+', '-', '.'.
constexpr std::array<bool, 256> kNameBytes = [] {
    std::array<bool, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[static_cast<size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        t[static_cast<size_t>(c)] = true;
    for (const char c : {'_', '(', ')', '+', '-', '.'})
        t[static_cast<size_t>(c)] = true;
    return t;
}();

inline bool IsName(char c)
{
    return kNameBytes[static_cast<unsigned char>(c)];
}

inline bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// The second bytes of the GBK Greek letters that start names (Σ, η, λ, φ).
inline bool IsGreekSecond(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b == 0xB2 || b == 0xC7 || b == 0xCB || b == 0xD5;
}

bool StartsWith(const char* p, const char* end, std::string_view word)
{
    return static_cast<size_t>(end - p) >= word.size() && std::memcmp(p, word.data(), word.size()) == 0;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The magnitude of an integer of more than 10 digits: leading zeros do not count, and it is beyond 32 bits
// (either way saturated) with more than 11 others.
[[gnu::noinline]] uint64_t LongInteger(const char* begin, const char* end)
{
    while (begin != end - 1 && *begin == '0')
        ++begin;
    uint64_t v = 0;
    for (int k = 0; begin != end && k < 11; ++begin, ++k)
        v = v * 10 + static_cast<uint64_t>(*begin - '0');
    return v;
}

[[gnu::noinline]] double LongDouble(const char* begin, const char* end)
{
    return CsvTextToDouble(std::string_view(begin, static_cast<size_t>(end - begin)));
}

// A number token.
struct Number {
    int code = kTINTEGER;
    int32_t integer = 0;
    double real = 0;
};

// "-"?digits, or with a fraction (digits, or "#INF" and digits) and an exponent ("E", a sign, digits) a
// double. Integers beyond 32 bits saturate. A double is the one CsvTextToDouble gives: "#INF" a quiet
// NaN; a short decimal w x 10^e (w at most 2^53, |e| at most 22) is a single correctly rounded operation
// on two exact doubles, so it is computed here, and any other goes to CsvTextToDouble. The loops stop at
// the NUL behind the text.
[[gnu::always_inline]] inline const char* ScanNumber(const char* p, const char* end, Number& out)
{
    const char* const begin = p;
    const bool negative = *p == '-';
    p += negative;
    const char* const digitsBegin = p;
    uint64_t mantissa = 0;
    unsigned d;
    while ((d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10) {
        mantissa = mantissa * 10 + d;
        ++p;
    }
    ptrdiff_t digits = p - digitsBegin;
    bool real = false, infinite = false;
    ptrdiff_t fraction = 0;
    if (*p == '.') {
        if (IsDigit(p[1])) {
            real = true;
            const char* const fractionBegin = ++p;
            while ((d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10) {
                mantissa = mantissa * 10 + d;
                ++p;
            }
            fraction = p - fractionBegin;
            digits += fraction;
        } else if (end - p > 5 && std::memcmp(p + 1, "#INF", 4) == 0 && IsDigit(p[5])) {
            real = infinite = true;
            p += 5;
            while (IsDigit(*p))
                ++p;
        }
    }
    if (!real) {
        out.code = kTINTEGER;
        if (digits > 10)
            mantissa = LongInteger(digitsBegin, p);
        const int64_t magnitude = static_cast<int64_t>(std::min<uint64_t>(mantissa, uint64_t{1} << 32));
        out.integer = static_cast<int32_t>(
            std::clamp<int64_t>(negative ? -magnitude : magnitude, INT32_MIN, INT32_MAX));
        return p;
    }
    int exponent = 0;
    if (*p == 'E' && (p[1] == '+' || p[1] == '-') && IsDigit(p[2])) {
        const bool down = p[1] == '-';
        p += 2;
        while (IsDigit(*p)) {
            exponent = std::min(exponent * 10 + (*p - '0'), 100000);
            ++p;
        }
        if (down)
            exponent = -exponent;
    }
    out.code = kTDOUBLE;
    if (infinite) {
        out.real = std::numeric_limits<double>::quiet_NaN();
        return p;
    }
    const ptrdiff_t scale = exponent - fraction;
    if (digits <= 19 && mantissa <= (uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        const double w = static_cast<double>(mantissa);
        const double v = scale >= 0 ? w * kPowersOfTen[scale] : w / kPowersOfTen[-scale];
        out.real = negative ? -v : v;
        return p;
    }
    out.real = LongDouble(begin, p);
    return p;
}

} // namespace

CsvRecordReader::CsvRecordReader(const std::string& text, uint32_t channels, uint32_t groups)
    : m_p(text.data()), m_end(text.data() + text.size()), m_channels(channels), m_groups(groups)
{
    // Room for the lines of a usual record, so that the lists rarely grow while it is read.
    m_items.reserve(64);
    m_values.reserve(1024);
}

// The scanner's rules for the bytes of records: longest match, the earlier rule on equal length. False for
// what this reader leaves to the scanner (a NUL, a tab or other unknown byte, a function switch, a Δ name,
// a '<' of no section keyword).
bool CsvRecordReader::advance()
{
    while (*m_p == ' ')
        ++m_p;
    m_t.begin = m_p;
    if (m_p == m_end) {
        m_t.code = kTokEnd;
        return true;
    }
    const char c = *m_p;
    switch (c) {
    case ',':
        do
            ++m_p;
        while (*m_p == ',');
        m_t.code = kTCHG_FIELD;
        return true;
    case '\r':
    case '\n':
        do
            ++m_p;
        while (*m_p == '\r' || *m_p == '\n');
        if (m_p != m_end && *m_p == '\0')
            return false; // a NUL joins the line end: the scanner's
        m_t.code = kTCHG_LINE;
        return true;
    case '"':
        ++m_p;
        m_t.code = kTQUOTE;
        return true;
    case '/':
        ++m_p;
        m_t.code = kTSLASH;
        return true;
    case ':':
        ++m_p;
        m_t.code = kTCOLON;
        return true;
    case '*':
        do
            ++m_p;
        while (*m_p == '*');
        m_t.code = kTSTARS;
        return true;
    case '<':
        return keyword(m_p);
    case '-':
        if (IsDigit(m_p[1]))
            return number(m_p);
        return name(m_p);
    default:
        break;
    }
    if (IsDigit(c))
        return number(m_p);
    if (IsName(c))
        return name(m_p);
    if (static_cast<unsigned char>(c) == 0xA6)
        return greekName(m_p);
    return false;
}

bool CsvRecordReader::keyword(const char* p)
{
    static constexpr std::pair<std::string_view, int> kKeywords[] = {
        {"<Data>", kTNORMAL_DATA},      {"<Harmonics Data>", kTHRM_DATA}, {"<Wave>", kTWAVE_DATA},
        {"<Motor Data>", kTMOTOR_DATA}, {"<Iec Data>", kTIEC_HRM_DATA},   {"<Device>", kTDEVICEVER},
        {"<Settings>", kTCONFIG}};
    for (const auto& [word, code] : kKeywords)
        if (StartsWith(p, m_end, word)) {
            m_p = p + word.size();
            m_t.code = code;
            return true;
        }
    return false;
}

bool CsvRecordReader::number(const char* p)
{
    Number n;
    m_p = ScanNumber(p, m_end, n);
    m_t.code = n.code;
    m_t.integer = n.integer;
    m_t.real = n.real;
    return true;
}

// A name: name bytes, inner runs of spaces followed by a name byte; "Up100", "Ip100", "IUp100" and
// "IIp100" whole; "NaN" and "INF" alone are doubles (NaN).
bool CsvRecordReader::name(const char* p)
{
    if (*p == 'U' || *p == 'I')
        for (const std::string_view word : {"Up100", "Ip100", "IUp100", "IIp100"})
            if (StartsWith(p, m_end, word)) {
                m_p = p + word.size();
                m_t.end = m_p;
                m_t.code = kTSTRING;
                return true;
            }
    if (*p == 'F' && p + 1 != m_end && IsDigit(p[1])) {
        // F<n>,On or F<n>,Off: a function switch, the scanner's
        const char* q = p + 1;
        while (q != m_end && IsDigit(*q))
            ++q;
        if (q != m_end && *q == ',') {
            while (q != m_end && *q == ',')
                ++q;
            if (StartsWith(q, m_end, "On") || StartsWith(q, m_end, "Off"))
                return false;
        }
    }
    const char* q = p + 1;
    while (q != m_end) {
        if (IsName(*q)) {
            ++q;
            continue;
        }
        if (*q == ' ') {
            const char* r = q;
            while (r != m_end && *r == ' ')
                ++r;
            if (r != m_end && IsName(*r)) {
                q = r + 1;
                continue;
            }
        }
        break;
    }
    m_p = q;
    m_t.end = q;
    const std::string_view word(p, static_cast<size_t>(q - p));
    if (word == "NaN" || word == "INF") {
        m_t.code = kTDOUBLE;
        m_t.real = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    m_t.code = kTSTRING;
    return true;
}

// Greek letters, then name bytes without spaces, or then one of I, P, Q, S, U and "(1)".
bool CsvRecordReader::greekName(const char* p)
{
    const char* q = p;
    while (m_end - q >= 2 && static_cast<unsigned char>(q[0]) == 0xA6 && IsGreekSecond(q[1]))
        q += 2;
    if (q == p)
        return false; // Δ names and other bytes: the scanner's
    const char* r = q;
    if (r != m_end && (*r == 'I' || *r == 'P' || *r == 'Q' || *r == 'S' || *r == 'U'))
        ++r;
    if (StartsWith(r, m_end, "(1)")) {
        q = r + 3;
    } else {
        while (q != m_end && IsName(*q))
            ++q;
    }
    m_p = q;
    m_t.end = q;
    m_t.code = kTSTRING;
    return true;
}

bool CsvRecordReader::take(int code)
{
    return m_t.code == code && advance();
}

// data_item: a name and an optional element number (1-based).
bool CsvRecordReader::dataItem(CsvItem* item)
{
    if (m_t.code != kTSTRING)
        return false;
    const std::string_view word(m_t.begin, static_cast<size_t>(m_t.end - m_t.begin));
    if (!advance())
        return false;
    int element = 0;
    if (m_t.code == kTINTEGER) {
        element = CsvElementOf(m_t.integer);
        if (!advance())
            return false;
    }
    if (item) {
        *item = FindCsvItemByName(word, m_kind);
        item->element = element;
    }
    return true;
}

// item_list: one or more of "," data_item.
bool CsvRecordReader::itemList(std::vector<CsvItem>& items)
{
    if (m_t.code != kTCHG_FIELD)
        return false;
    while (m_t.code == kTCHG_FIELD) {
        if (!advance())
            return false;
        CsvItem item;
        if (!dataItem(&item))
            return false;
        items.push_back(item);
    }
    return true;
}

// data_list: "," and a number, then more of them, with any '/' between ignored. The common line, numbers
// between single commas, is read here without the token switch.
bool CsvRecordReader::dataList(std::vector<double>& values)
{
    if (m_t.code != kTCHG_FIELD)
        return false;
    const char* p = m_p;
    while (true) {
        // After a separator: a number.
        while (*p == ' ')
            ++p;
        if (IsDigit(*p) || (*p == '-' && IsDigit(p[1]))) {
            Number n;
            p = ScanNumber(p, m_end, n);
            values.push_back(n.code == kTINTEGER ? static_cast<double>(n.integer) : n.real);
        } else {
            m_p = p;
            if (!advance() || m_t.code != kTDOUBLE) // "NaN" and "INF"; anything else is the grammar's
                return false;
            values.push_back(m_t.real);
            p = m_p;
        }
        // After a number: a separator and the next number, slashes, or the end of the list.
        while (*p == ' ')
            ++p;
        if (*p == ',') {
            do
                ++p;
            while (*p == ',');
            continue;
        }
        m_p = p;
        do
            if (!advance())
                return false;
        while (m_t.code == kTSLASH);
        if (m_t.code != kTCHG_FIELD)
            return true;
        p = m_p;
    }
}

// A date (integers between '/') or a time (between ':').
bool CsvRecordReader::triple(int separator, int32_t (&out)[3])
{
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !take(separator))
            return false;
        if (m_t.code != kTINTEGER)
            return false;
        out[k] = m_t.integer;
        if (!advance())
            return false;
    }
    return true;
}

// unit_data: a number and its unit word.
bool CsvRecordReader::unit(double& value)
{
    if (m_t.code == kTDOUBLE)
        value = m_t.real;
    else if (m_t.code == kTINTEGER)
        value = m_t.integer;
    else
        return false;
    return advance() && take(kTSTRING);
}

// The rest of a section line after its keyword.
bool CsvRecordReader::sectionLine()
{
    return advance() && take(kTQUOTE) && take(kTCHG_LINE);
}

CsvFrame CsvRecordReader::processedSection() const
{
    CsvFrame section;
    section.processed = std::make_unique<CsvProcessed>(m_channels, m_groups);
    return section;
}

void CsvRecordReader::ensureProcessed(CsvFrame& frame) const
{
    if (!frame.processed)
        frame.processed = std::make_unique<CsvProcessed>(m_channels, m_groups);
}

// data_header: item "," integer, then any of: "," item "," date; "," item "," time "," unit; "," item ","
// time line end.
bool CsvRecordReader::header(CsvFrame& frame)
{
    if (!dataItem(nullptr) || !take(kTCHG_FIELD) || m_t.code != kTINTEGER || !advance())
        return false;
    QW_DATA_HDR made = QW_DATA_HDR::Create(m_channels);
    while (m_t.code == kTCHG_FIELD) {
        if (!advance() || !dataItem(nullptr) || !take(kTCHG_FIELD))
            return false;
        if (m_t.code != kTINTEGER)
            return false;
        // The separator after the first number tells a date from a time.
        const char* const mark = m_p;
        const Token first = m_t;
        if (!advance())
            return false;
        const int separator = m_t.code;
        m_p = mark;
        m_t = first;
        int32_t v[3];
        if (separator == kTSLASH) {
            if (!triple(kTSLASH, v))
                return false;
            SetCsvDate(*m_time, v[0], v[1], v[2]);
        } else if (separator == kTCOLON) {
            if (!triple(kTCOLON, v))
                return false;
            if (m_t.code == kTCHG_FIELD) {
                double milliseconds = 0;
                if (!advance() || !unit(milliseconds))
                    return false;
                SetCsvTime(*m_time, v[0], v[1], v[2], milliseconds);
            } else if (!take(kTCHG_LINE)) {
                return false;
            }
        } else {
            return false;
        }
    }
    frame.header = std::move(made);
    return true;
}

// "<Data>": lines of items, each followed by a line of values; or a table line (a name, items, then the
// record's number, date, time, milliseconds, end time and values).
bool CsvRecordReader::normal(CsvFrame& frame)
{
    if (!sectionLine())
        return false;
    m_kind = kCsvNormal;
    CsvFrame section;
    while (true) {
        if (m_t.code == kTCHG_FIELD) {
            m_items.clear();
            m_values.clear();
            if (!itemList(m_items) || !take(kTCHG_LINE) || !dataList(m_values) || !take(kTCHG_LINE))
                return false;
            if (!section.processed)
                section = processedSection();
            StoreCsvLine(&section, m_items, m_values, 0, 0);
        } else if (m_t.code == kTSTRING) {
            m_items.clear();
            m_values.clear();
            int32_t date[3], time[3], end[3];
            double milliseconds = 0;
            if (!advance() || !itemList(m_items) || !take(kTCHG_LINE) || !take(kTINTEGER) ||
                !take(kTCHG_FIELD) || !triple(kTSLASH, date) || !take(kTCHG_FIELD) ||
                !triple(kTCOLON, time) || !take(kTCHG_FIELD) || !unit(milliseconds) || !take(kTCHG_FIELD) ||
                !triple(kTCOLON, end))
                return false;
            if (m_t.code == kTCHG_FIELD) {
                if (!dataList(m_values) || !take(kTCHG_LINE))
                    return false;
                if (!section.processed)
                    section = processedSection();
                SetCsvDate(*m_time, date[0], date[1], date[2]);
                SetCsvTime(*m_time, time[0], time[1], time[2], milliseconds);
                StoreCsvLine(&section, m_items, m_values, 4, 4);
            } else {
                if (!take(kTCHG_LINE))
                    return false;
                SetCsvDate(*m_time, date[0], date[1], date[2]);
                SetCsvTime(*m_time, time[0], time[1], time[2], milliseconds);
            }
        } else {
            break;
        }
    }
    // The section's values replace the record's, harmonics and the rest with them.
    if (section.processed)
        frame.processed = std::move(section.processed);
    return true;
}

// "<Harmonics Data>": lines of items, each followed by rows of an order number and values; item k takes
// value k of every row.
bool CsvRecordReader::harmonics(CsvFrame& frame)
{
    if (!sectionLine())
        return false;
    m_kind = kCsvHarmonic;
    CsvFrame section;
    while (m_t.code == kTCHG_FIELD) {
        m_items.clear();
        m_values.clear();
        m_rowEnds.clear();
        if (!itemList(m_items) || !take(kTCHG_LINE) || m_t.code != kTINTEGER)
            return false;
        while (m_t.code == kTINTEGER) {
            if (!advance() || !dataList(m_values) || !take(kTCHG_LINE))
                return false;
            m_rowEnds.push_back(m_values.size());
        }
        if (!section.processed) {
            section = processedSection();
            section.processed->harmonicArrays = std::make_unique<CsvHarmonicArrays>(m_channels);
        }
        // Item k takes value k of each row (0 from a short row), for the orders an array holds.
        const size_t rows = std::min<size_t>(m_rowEnds.size(), kCsvHarmonicOrders);
        for (size_t k = 0; k < m_items.size(); ++k) {
            float* out = CsvHarmonicArrayOf(section, m_items[k], static_cast<uint32_t>(rows));
            if (!out)
                continue;
            size_t rowBegin = 0;
            for (size_t r = 0; r < rows; ++r) {
                const size_t rowEnd = m_rowEnds[r];
                out[r] = static_cast<float>(k < rowEnd - rowBegin ? m_values[rowBegin + k] : 0.0);
                rowBegin = rowEnd;
            }
        }
    }
    ensureProcessed(frame);
    if (section.processed && section.processed->harmonicArrays)
        frame.processed->harmonicArrays = std::move(section.processed->harmonicArrays);
    return true;
}

// "<Motor Data>": lines of items, each followed by a line of values.
bool CsvRecordReader::motor(CsvFrame& frame)
{
    if (!sectionLine())
        return false;
    m_kind = kCsvMotor;
    CsvFrame section;
    while (m_t.code == kTCHG_FIELD) {
        m_items.clear();
        m_values.clear();
        if (!itemList(m_items) || !take(kTCHG_LINE) || !dataList(m_values) || !take(kTCHG_LINE))
            return false;
        if (!section.processed) {
            section = processedSection();
            section.processed->motor = QwMotorData{};
        }
        StoreCsvLine(&section, m_items, m_values, 0, 0);
    }
    ensureProcessed(frame);
    if (section.processed && section.processed->motor)
        frame.processed->motor = section.processed->motor;
    return true;
}

// "<Wave>": an item line, then lines of samples, for each waveform.
bool CsvRecordReader::wave(CsvFrame& frame)
{
    if (!sectionLine())
        return false;
    // The section's waveforms replace the record's; they are stored when the frame is laid out.
    CsvWaves& waves = frame.waves.emplace();
    waves.channels = m_channels;
    waves.values.reserve(kCsvWaveSamples);
    m_kind = kCsvWave;
    while (m_t.code == kTSTRING) {
        CsvItem item;
        if (!dataItem(&item) || !take(kTCHG_LINE) || m_t.code != kTCHG_FIELD)
            return false;
        while (m_t.code == kTCHG_FIELD)
            if (!dataList(waves.values) || !take(kTCHG_LINE))
                return false;
        waves.items.push_back(item);
        waves.ends.push_back(waves.values.size());
    }
    return true;
}

// "<Iec Data>": lines of "," item and values, or of "," item, more items and, on the next line, values
// (the first for the first item, the next ones for the others).
bool CsvRecordReader::iec(CsvFrame& frame)
{
    if (!sectionLine())
        return false;
    m_kind = kCsvIec;
    CsvFrame section;
    while (m_t.code == kTCHG_FIELD) {
        CsvItem first;
        m_items.clear();
        m_values.clear();
        if (!advance() || !dataItem(&first) || m_t.code != kTCHG_FIELD)
            return false;
        // Items or values follow the comma.
        const char* const mark = m_p;
        const Token comma = m_t;
        if (!advance())
            return false;
        const bool items = m_t.code == kTSTRING;
        m_p = mark;
        m_t = comma;
        if (items) {
            if (!itemList(m_items) || !take(kTCHG_LINE) || !dataList(m_values) || !take(kTCHG_LINE))
                return false;
        } else if (!dataList(m_values) || !take(kTCHG_LINE)) {
            return false;
        }
        if (!section.processed) {
            section = processedSection();
            section.processed->iec = std::make_unique<CsvIecTables>(m_channels);
        }
        if (items) {
            if (!m_values.empty())
                StoreCsvItemValue(&section, m_values.front(), first);
            StoreCsvLine(&section, m_items, m_values, 0, static_cast<size_t>(-1));
        } else {
            StoreCsvItemValues(&section, std::span<const double>(m_values), first);
        }
    }
    ensureProcessed(frame);
    if (section.processed && section.processed->iec)
        frame.processed->iec = std::move(section.processed->iec);
    return true;
}

bool CsvRecordReader::Read(CsvFrame& frame, QwFrameTime& time, int& kind)
{
    m_time = &time;
    m_kind = kind;
    if (!advance() || !take(kTSTARS) || !take(kTCHG_LINE))
        return false;
    while (true) {
        switch (m_t.code) {
        case kTokEnd:
            kind = m_kind;
            return true;
        case kTSTRING:
            if (!header(frame))
                return false;
            break;
        case kTQUOTE: {
            if (!advance())
                return false;
            bool read = false;
            switch (m_t.code) {
            case kTNORMAL_DATA:
                read = normal(frame);
                break;
            case kTHRM_DATA:
                read = harmonics(frame);
                break;
            case kTMOTOR_DATA:
                read = motor(frame);
                break;
            case kTWAVE_DATA:
                read = wave(frame);
                break;
            case kTIEC_HRM_DATA:
                read = iec(frame);
                break;
            default: // a settings or device block inside a record: the grammar's error
                break;
            }
            if (!read)
                return false;
            break;
        }
        default: // a second record, or what the grammar does not take here
            return false;
        }
    }
}

} // namespace record
