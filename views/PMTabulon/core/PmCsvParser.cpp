#include "views/PMTabulon/core/PmCsvParser.h"

#include "base/TextConvert.h"
#include "views/PMTabulon/core/PmTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace pmtabulon {

namespace {

// The value columns start after the date and time columns.
constexpr size_t kFirstValueColumn = 2;
// A frame interval the two first frames cannot give (one frame, or equal or reversed times).
constexpr uint32_t kSingleFrameInterval = 2000;
constexpr uint32_t kDefaultInterval = 1000;

struct ItemField {
    const char* name;
    int index;
};

// Normal-record items with element and sigma columns.
constexpr ItemField kNormalItems[] = {
    {"U", qw40::kU},
    {"I", qw40::kI},
    {"P", qw40::kP},
    {"S", qw40::kS},
    {"Q", qw40::kQ},
    {"PF", qw40::kLambda},
    {"Angle", qw40::kPhi},
    {"Ufreq", qw40::kFu},
    {"Ifreq", qw40::kFi},
    {"Upeak(+)", qw40::kUPPeak},
    {"Upeak(-)", qw40::kUMPeak},
    {"Ipeak(-)", qw40::kIMPeak},
    {"Ipeak(+)", qw40::kIPPeak},
    {"Ppeak(+)", qw40::kPPPeak},
    {"Ppeak(-)", qw40::kPMPeak},
};
// Integration-record items with element and sigma columns.
constexpr ItemField kIntegItems[] = {
    {"Wh", qw40::kWh}, {"Wh(+)", qw40::kWhp}, {"Wh(-)", qw40::kWhm},
    {"Ah", qw40::kAh}, {"Ah(+)", qw40::kAhp}, {"Ah(-)", qw40::kAhm},
};
// Harmonic order-record items: columns per element and order.
constexpr ItemField kOrderItems[] = {
    {"Uk", 0},       {"Ik", 1},    {"Pk", 2},    {"Phi", 4},   {"Udegreek", 5},
    {"Idegreek", 6}, {"Uhdfk", 7}, {"Ihdfk", 8}, {"Phdfk", 9},
};
constexpr int kOrderCodes = 52; // 0 total, 1 DC, 2..51 orders 1..50

// The order record of an order code.
int OrderRecord(int orderCode)
{
    return orderCode == 0 ? 50 : orderCode == 1 ? 51 : orderCode - 2;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

} // namespace

int CPMCsvFileParaser::GetElementCount() const
{
    return ModelOf(m_modelType).elements;
}

int CPMCsvFileParaser::GetSigmaCount() const
{
    return ModelOf(m_modelType).sigmaGroups;
}

std::string CPMCsvFileParaser::GetModelName() const
{
    return ModelOf(m_modelType).name;
}

namespace {

// True for names that hold bytes beyond 7 bits and read as legal UTF-8 as a whole. The instrument's GBK
// names do not: a GBK "Σ" (A6 B2) starts with a UTF-8 continuation byte, and a header of GBK texts
// practically never forms only legal UTF-8 sequences.
bool SavedAsUtf8(const std::vector<std::string>& names)
{
    std::string all;
    for (const std::string& name : names)
        all += name;
    const bool wide = std::any_of(all.begin(), all.end(), [](char c) { return (c & 0x80) != 0; });
    return wide && Utility::isLegalUTF8Sequence(all.data(), all.data() + all.size());
}

} // namespace

bool CPMCsvFileParaser::Load(const std::vector<std::string>& paths, std::string& message)
{
    // The new reader is built aside: a refused recording never replaces the one the view shows.
    PmReaderRef reader(new PM_mutil_file_reader);
    const int code = reader->Open(paths);
    message = LoadResultText(code);
    if (!reader->Failure().empty())
        message += "\n" + reader->Failure();
    if (code != tabulon::kReaderOk)
        return false;
    m_reader = reader;
    m_columns = m_reader->Header();
    // The instrument writes its names in the system's code page; a file an editor saved again as UTF-8
    // holds the same names in UTF-8, which are read as the instrument's (else every Σ column is missing).
    if (SavedAsUtf8(m_columns))
        for (std::string& name : m_columns)
            name = wcpWideChar2MultiByte(UTF8ToUnicode(name.c_str()).c_str(), kCodePageAnsi);
    DetectModel();
    MeasureInterval();
    m_frame = new qw40::MeasureData(static_cast<uint32_t>(GetElementCount()));
    BuildFieldMap();
    m_record = PMCsvRecord();
    return true;
}

void CPMCsvFileParaser::DetectModel()
{
    m_modelType = 1;
    for (const std::string& name : m_columns) {
        if (name.find("<E-") == std::string::npos)
            continue;
        m_modelType = 2;
        if (name.find("<E-3>") != std::string::npos) {
            m_modelType = 3;
            break;
        }
    }
}

void CPMCsvFileParaser::MeasureInterval()
{
    m_frameInterval = kSingleFrameInterval;
    if (m_reader->GetFrameCount() < 2)
        return;
    PMCsvRecord first, second;
    m_reader->RestartSequential();
    m_reader->ReadNextFrame(first);
    m_reader->ReadNextFrame(second);
    m_reader->RestartSequential();
    // Whole times, so that two frames across midnight are a step apart and not a day.
    const int64_t step =
        tabulon::SystemTimeToMilliseconds(second.time) - tabulon::SystemTimeToMilliseconds(first.time);
    if (step <= 0)
        m_frameInterval = kDefaultInterval;
    else
        m_frameInterval = step > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                      : static_cast<uint32_t>(step);
}

std::string CPMCsvFileParaser::MakeColumnName(const std::string& name, int element, int orderCode,
                                              bool isElement) const
{
    std::string column = name;
    if (m_modelType != 1)
        column += isElement ? "<E-" + std::to_string(element) + ">" : std::string("<E-Σ>");
    if (orderCode == 0)
        column += "<K-Total>";
    else if (orderCode == 1)
        column += "<K-DC>";
    else if (orderCode >= 2)
        column += "<K-" + std::to_string(orderCode - 1) + ">";
    return column;
}

bool CPMCsvFileParaser::FormatValue(double value, std::string& text)
{
    static const struct {
        double number;
        const char* text;
    } kStates[] = {{kNoData, "------"}, {kError, "ERROR"},     {kNan, "NAN"},
                   {kInf, "INF"},       {kOverLoad, "---OL-"}, {kOverFlow, "---OF-"}};
    for (const auto& state : kStates) {
        if (Near(value, state.number)) {
            text = state.text;
            return false;
        }
    }
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    text = buffer;
    return true;
}

int CPMCsvFileParaser::FindColumn(const std::string& name) const
{
    // The files hold their names in the system's code page.
    const std::string wanted = wcpWideChar2MultiByte(UTF8ToUnicode(name.c_str()).c_str(), kCodePageAnsi);
    for (size_t k = kFirstValueColumn; k < m_columns.size(); ++k)
        if (m_columns[k] == wanted)
            return static_cast<int>(k - kFirstValueColumn);
    return -1;
}

bool CPMCsvFileParaser::GetColumnValue(const PMCsvRecord* record, const std::string& name, std::string& text,
                                       double& value) const
{
    const int position = record ? FindColumn(name) : -1;
    if (position < 0 || static_cast<size_t>(position) >= record->values.size()) {
        text = "------";
        value = kNoData;
        return false;
    }
    value = record->values[static_cast<size_t>(position)];
    return FormatValue(value, text);
}

const PMCsvRecord* CPMCsvFileParaser::ReadNextRecord()
{
    if (!m_reader)
        return nullptr;
    m_reader->ReadNextFrame(m_record);
    return &m_record;
}

bool CPMCsvFileParaser::Rewind()
{
    if (!m_reader)
        return false;
    m_reader->RestartSequential();
    return true;
}

void CPMCsvFileParaser::BuildFieldMap()
{
    // Names are looked up once per load; each frame then copies its values by position.
    m_fieldMap.clear();
    qw40::MeasureData& frame = *m_frame;
    const int elements = GetElementCount();
    const int sigma = GetSigmaCount();
    auto add = [&](const std::string& column, double* field) {
        *field = kNoData;
        if (const int position = FindColumn(column); position >= 0)
            m_fieldMap.emplace_back(static_cast<size_t>(position), field);
    };
    auto addGrouped = [&](const ItemField& item, auto&& fieldOfRow) {
        for (int n = 1; n <= elements; ++n)
            add(MakeColumnName(item.name, n, -1, true), fieldOfRow(n - 1));
        for (int j = 0; j < sigma; ++j)
            add(MakeColumnName(item.name, 0, -1, false), fieldOfRow(elements + j));
    };
    const auto rows = static_cast<size_t>(elements + sigma);
    for (const ItemField& item : kNormalItems)
        addGrouped(item, [&](int row) {
            return &frame.normal[static_cast<size_t>(row)][static_cast<size_t>(item.index)];
        });
    for (size_t row = 0; row < rows; ++row)
        add("Math", &frame.normal[row][qw40::kMath]);
    for (size_t row = 0; row < rows; ++row)
        add("IntegTime", &frame.integ[row][qw40::kTime]);
    for (const ItemField& item : kIntegItems)
        addGrouped(item, [&](int row) {
            return &frame.integ[static_cast<size_t>(row)][static_cast<size_t>(item.index)];
        });
    for (int n = 1; n <= elements; ++n) {
        qw40::HarmonicRecord& harmonic = frame.harmonics[static_cast<size_t>(n - 1)];
        add("PFk(1)", &harmonic.table[0][3]);
        add(MakeColumnName("U(Total)", n, -1, true), &harmonic.totals[0]);
        add(MakeColumnName("I(Total)", n, -1, true), &harmonic.totals[1]);
        add(MakeColumnName("P(Total)", n, -1, true), &harmonic.totals[2]);
        add(MakeColumnName("Uthd", n, -1, true), &harmonic.thdU);
        add(MakeColumnName("Ithd", n, -1, true), &harmonic.thdI);
        for (const ItemField& item : kOrderItems)
            for (int code = 0; code < kOrderCodes; ++code)
                add(MakeColumnName(item.name, n, code, true),
                    &harmonic.table[static_cast<size_t>(OrderRecord(code))][static_cast<size_t>(item.index)]);
    }
}

void CPMCsvFileParaser::FillMeasureData()
{
    // Fields without a column hold 9.89e37 from the load on; those with one take its value, or 9.89e37
    // when the line is short.
    const std::vector<double>& values = m_record.values;
    for (const auto& [position, field] : m_fieldMap)
        *field = position < values.size() ? values[position] : kNoData;
}

Utility::SmartPtr<qw40::MeasureData> CPMCsvFileParaser::GetNextFrame()
{
    if (!m_reader || !m_frame)
        return {};
    m_record.values.clear();
    m_reader->ReadNextFrame(m_record);
    FillMeasureData();
    return m_frame;
}

Utility::SmartPtr<qw40::MeasureData> CPMCsvFileParaser::GetFrameAt(uint32_t n)
{
    if (!m_reader || !m_frame)
        return {};
    m_record.values.clear();
    m_reader->ReadFrameAt(n, m_record);
    FillMeasureData();
    return m_frame;
}

} // namespace pmtabulon
