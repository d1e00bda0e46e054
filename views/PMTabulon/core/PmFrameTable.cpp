/*
 * Turns the shown items of the configuration into a flat list of columns, then fills one row of
 * texts per frame along that list and sorts the frames into abnormal and normal. Prepare has to
 * run before Analyse, which works on the parser, columns and row count it left. The columns point
 * into the configuration's own items, and Analyse reads the limits through them, so the
 * configuration must outlive the analysis with its item lists unchanged.
 */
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
// An element list with all eight per-order items shown gives 8 * 52 = 416 columns for them alone.
constexpr int kOrderCodes = 52;

// The items the files hold in one column for every element.
bool Untagged(const std::string& dataKey)
{
    return dataKey == "IntegTime" || dataKey == "Math" || dataKey == "PFk(1)";
}

std::string OrderSuffix(int code)
{
    // Codes run two ahead of a 0-based order: code 2 gives "(1)" and the last code, 51, gives
    // "(50)".
    return code == 0 ? "(Total)" : code == 1 ? "(DC)" : "(" + std::to_string(code - 1) + ")";
}

} // namespace

std::string FrameTimeText(const QwFrameTime& t)
{
    char buffer[64];
    // Only the time is zero-padded: 5 March 2024, 9:07:02.015 gives "2024-3-5  09:07:02:015".
    std::snprintf(buffer, sizeof buffer, "%u-%u-%u  %.2u:%.2u:%.2u:%.3u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds);
    return buffer;
}

int PmFrameTable::Prepare(PMDisplayConfig& config, CPMCsvFileParaser& parser)
{
    m_parser = &parser;
    m_columns.clear();
    // A new object instead of a cleared one, so whoever still holds the previous Content() keeps
    // that table unchanged.
    m_content = std::make_shared<tabulon::FrameTableContent>();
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
        // Looked up once per column, so Analyse can index the records directly instead of
        // searching by name in every frame.
        c.position = parser.FindColumn(column);
        m_columns.push_back(std::move(c));
    };
    auto name = [&](const PMItemSetting& item, int element, int order, bool isElement) {
        return Untagged(item.dataKey) ? item.dataKey
                                      : parser.MakeColumnName(item.dataKey, element, order, isElement);
    };
    // Items of element lists 0..elements-1 and group lists, item by item; an item a list lacks adds nothing.
    auto walk = [&](PMItemCategory& category, bool harmonic) {
        // The first element list sets how many items are walked; without element lists the groups
        // give no columns either.
        size_t count = category.channels.empty() ? 0 : category.channels[0].items.size();
        for (size_t i = 0; i < count; ++i) {
            // Elements and groups vary within an item: two elements and one group give item 0 of
            // element 1, element 2 and the group, then item 1 of each.
            for (int k = 0; k < elements; ++k) {
                const PMItemList* list = ListFor(category.channels, k + 1);
                if (!list)
                    continue;
                const auto& items = list->items;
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
            for (int g = 0; g < groups; ++g) {
                const PMItemList* list = ListFor(category.groups, g + 1);
                if (!list)
                    continue;
                const auto& items = list->items;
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

    if (!m_columns.empty()) {
        m_content->columns = {{"帧序列", 50}, {"帧时间", 150}};
        for (const PmTableColumn& column : m_columns)
            m_content->columns.push_back({column.caption, 100});
    }
    // Analyse reads as many records as there are rows here.
    m_content->rows.assign(parser.GetFrameCount(), {});
    return static_cast<int>(m_columns.size());
}

// Cancel is checked before each frame, so setting it during the last one no longer stops the run.
// Without an earlier Prepare it returns false at once.
bool PmFrameTable::Analyse(const std::atomic<bool>& cancel, const std::function<void(int)>& progress)
{
    if (!m_parser || !m_content)
        return false;
    tabulon::FrameTableContent& content = *m_content;
    content.abnormal.clear();
    content.normal.clear();
    m_parser->Rewind();
    std::string text;
    std::vector<int> failed;
    for (size_t f = 0; f < content.rows.size(); ++f) {
        if (cancel.load())
            return false;
        const PMCsvRecord* record = m_parser->ReadNextRecord();
        std::vector<std::string>& row = content.rows[f];
        row.clear();
        row.reserve(m_columns.size() + 1);
        // The frame number is not stored in the row: data column 0 is cell 1 here, but table
        // column 2 in the failed list.
        row.push_back(FrameTimeText(record->time));
        failed.clear();
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const PmTableColumn& column = m_columns[c];
            const auto position = static_cast<size_t>(column.position);
            if (column.position < 0 || position >= record->values.size()) {
                // The placeholder keeps later cells under their own headings.
                row.emplace_back("------");
                continue;
            }
            const double value = record->values[position];
            // A state value is shown as its text and never checked; a value equal to a limit is in range.
            if (CPMCsvFileParaser::FormatValue(value, text) && column.item->rangeCheck &&
                (value < column.item->minimum || value > column.item->maximum))
                failed.push_back(static_cast<int>(c) + kLeadingColumns);
            // FormatValue fills text, so it must stay first in the condition above; behind
            // rangeCheck, an unchecked column would repeat an earlier cell's text.
            row.push_back(text);
        }
        if (failed.empty())
            content.normal.push_back(static_cast<int>(f));
        else
            content.abnormal.push_back({static_cast<int>(f), failed});
        if (progress)
            progress(static_cast<int>(f));
    }
    m_analysed = true;
    return true;
}

} // namespace pmtabulon
