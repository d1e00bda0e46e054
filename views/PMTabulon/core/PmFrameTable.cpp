#include "views/PMTabulon/core/PmFrameTable.h"

#include <cstdio>

namespace pmtabulon {

namespace {

// The leading columns: the frame number and its time.
constexpr int kLeadingColumns = 2;
// Harmonic items at these positions of a channel list have one column per order: Total, DC, 1 to 50.
constexpr bool PerOrder(size_t index)
{
    return index == 4 || index == 5 || index == 6 || (index >= 9 && index <= 13);
}
constexpr int kOrderCodes = 52;

// The items the files hold in one column for every element.
bool Untagged(const std::string& dataKey)
{
    return dataKey == "IntegTime" || dataKey == "Math" || dataKey == "PFk(1)";
}

std::string OrderSuffix(int code)
{
    return code == 0 ? "(Total)" : code == 1 ? "(DC)" : "(" + std::to_string(code - 1) + ")";
}

} // namespace

std::string FrameTimeText(const QwFrameTime& t)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%u-%u-%u  %.2u:%.2u:%.2u:%.3u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds);
    return buffer;
}

int PmFrameTable::Prepare(PMDisplayConfig& config, CPMCsvFileParaser& parser)
{
    m_parser = &parser;
    m_columns.clear();
    m_rows.clear();
    m_abnormal.clear();
    m_abnormalIndex.clear();
    m_normal.clear();
    m_mode = kAll;
    m_analysed = false;

    const int elements = parser.GetElementCount();
    const int groups = parser.GetSigmaCount();
    auto add = [&](const PMItemSetting& item, const std::string& column, const std::string& caption) {
        PmTableColumn c;
        c.caption = caption;
        if (!item.unit.empty() && item.unit != "----")
            c.caption += "[" + item.unit + "]";
        c.columnName = column;
        c.item = &item;
        c.position = parser.FindColumn(column);
        m_columns.push_back(std::move(c));
    };
    auto name = [&](const PMItemSetting& item, int element, int order, bool isElement) {
        return Untagged(item.dataKey) ? item.dataKey
                                      : parser.MakeColumnName(item.dataKey, element, order, isElement);
    };
    // Items of element lists 0..elements-1 and group lists, item by item; an item a list lacks adds nothing.
    auto walk = [&](PMItemCategory& category, bool harmonic) {
        size_t count = category.channels.empty() ? 0 : category.channels[0].items.size();
        for (size_t i = 0; i < count; ++i) {
            for (int k = 0; k < elements && static_cast<size_t>(k) < category.channels.size(); ++k) {
                const auto& items = category.channels[static_cast<size_t>(k)].items;
                if (i >= items.size() || !items[i].shown)
                    continue;
                const PMItemSetting& item = items[i];
                if (harmonic && PerOrder(i)) {
                    for (int code = 0; code < kOrderCodes; ++code)
                        add(item, name(item, k + 1, code, true), item.caption + OrderSuffix(code));
                } else {
                    add(item, name(item, k + 1, -1, true), item.caption);
                }
            }
            if (harmonic)
                continue;
            for (int g = 0; g < groups && static_cast<size_t>(g) < category.groups.size(); ++g) {
                const auto& items = category.groups[static_cast<size_t>(g)].items;
                if (i < items.size() && items[i].shown)
                    add(items[i], name(items[i], 0, -1, false), items[i].caption);
            }
        }
    };
    if (PMItemCategory* normal = FindItemCategory("Normal", config))
        walk(*normal, false);
    if (PMItemCategory* integ = FindItemCategory("Integ", config)) {
        if (!integ->noChannel.empty())
            for (const PMItemSetting& item : integ->noChannel[0].items)
                if (item.shown)
                    add(item, item.dataKey, item.caption);
        walk(*integ, false);
    }
    if (PMItemCategory* harmonic = FindItemCategory("Harmonic", config))
        walk(*harmonic, true);

    m_rows.assign(parser.GetFrameCount(), {});
    m_abnormalIndex.assign(m_rows.size(), -1);
    return static_cast<int>(m_columns.size());
}

bool PmFrameTable::Analyse(const std::atomic<bool>& cancel, const std::function<void(int)>& progress)
{
    if (!m_parser)
        return false;
    m_parser->Rewind();
    std::string text;
    for (size_t f = 0; f < m_rows.size(); ++f) {
        if (cancel.load())
            return false;
        const PMCsvRecord* record = m_parser->ReadNextRecord();
        std::vector<std::string>& row = m_rows[f];
        row.clear();
        row.reserve(m_columns.size() + 1);
        row.push_back(FrameTimeText(record->time));
        bool normal = true;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const PmTableColumn& column = m_columns[c];
            const auto position = static_cast<size_t>(column.position);
            if (column.position < 0 || position >= record->values.size()) {
                row.emplace_back("------");
                continue;
            }
            const double value = record->values[position];
            // A state value is shown as its text and never checked; a value equal to a limit is in range.
            if (CPMCsvFileParaser::FormatValue(value, text) && column.item->rangeCheck &&
                (value < column.item->minimum || value > column.item->maximum)) {
                normal = false;
                if (m_abnormalIndex[f] < 0) {
                    m_abnormalIndex[f] = static_cast<int>(m_abnormal.size());
                    m_abnormal.push_back({static_cast<int>(f), {}});
                }
                m_abnormal[static_cast<size_t>(m_abnormalIndex[f])].columns.push_back(static_cast<int>(c) +
                                                                                      kLeadingColumns);
            }
            row.push_back(text);
        }
        if (normal)
            m_normal.push_back(static_cast<int>(f));
        if (progress)
            progress(static_cast<int>(f));
    }
    m_analysed = true;
    return true;
}

std::vector<std::string> PmFrameTable::Captions() const
{
    std::vector<std::string> captions;
    if (m_columns.empty())
        return captions;
    captions = {"帧序列", "帧时间"};
    for (const PmTableColumn& column : m_columns)
        captions.push_back(column.caption);
    return captions;
}

int PmFrameTable::RowCount() const
{
    switch (m_mode) {
    case kAbnormal:
        return static_cast<int>(m_abnormal.size());
    case kNormal:
        return static_cast<int>(m_normal.size());
    default:
        return static_cast<int>(m_rows.size());
    }
}

int PmFrameTable::FrameOfRow(int row) const
{
    if (row < 0 || row >= RowCount())
        return -1;
    switch (m_mode) {
    case kAbnormal:
        return m_abnormal[static_cast<size_t>(row)].frame;
    case kNormal:
        return m_normal[static_cast<size_t>(row)];
    default:
        return row;
    }
}

std::string PmFrameTable::CellText(int column, int row) const
{
    const int frame = FrameOfRow(row);
    if (frame < 0 || column < 0)
        return {};
    if (column == 0)
        return std::to_string(frame + 1);
    const auto& cells = m_rows[static_cast<size_t>(frame)];
    return static_cast<size_t>(column - 1) < cells.size() ? cells[static_cast<size_t>(column - 1)]
                                                          : std::string();
}

const AbnormalFrame* PmFrameTable::FindAbnormalFrame(int frame) const
{
    if (frame < 0 || static_cast<size_t>(frame) >= m_abnormalIndex.size() ||
        m_abnormalIndex[static_cast<size_t>(frame)] < 0)
        return nullptr;
    return &m_abnormal[static_cast<size_t>(m_abnormalIndex[static_cast<size_t>(frame)])];
}

bool PmFrameTable::IsAbnormalCell(int column, int row) const
{
    const AbnormalFrame* abnormal = FindAbnormalFrame(FrameOfRow(row));
    if (!abnormal)
        return false;
    if (column == 0)
        return true;
    for (int c : abnormal->columns)
        if (c == column)
            return true;
    return false;
}

} // namespace pmtabulon
