/*
 * Turns a recording into the contents of the frame table. ShapeOf reads how many elements, motors
 * and sigma groups there are, BuildQw75Columns walks the item configuration in the order in which
 * the kind's filter appends cells, and RunQw75Analysis feeds the frames through that filter and
 * copies the rows out. Columns and cells are made separately and meet by position alone, so the
 * walk order, the limits in kPositions and the filter must change together. The columns must be in
 * the content before the analysis, which appends the units to their captions.
 */
#include "views/Tabulon_Qw75/Qw75Table.h"

#include "base/bytes/Utf8.h"
#include "data/Qw75DataFilter.h"
#include "data/Qw75UpdateData.h"
#include "data/detail/QwInfoFields.h"
#include "views/kit/report/core/ItemConfiguration.h"
#include "views/kit/report/core/Qw75Reader.h"

#include <algorithm>
#include <string_view>

namespace tabulon75 {

namespace {

using tabulon::ItemCategory;
using tabulon::ItemConfiguration;
using tabulon::ItemEntry;
using tabulon::ItemSetting;
using tabulon::TableColumn;

// How many item positions of an entry each filter reads: a position past them writes no cell, so it gets
// no column either. The normal filter reads its items by the catalogue functions of its position tables,
// the other filters the values of their data blocks.
struct Positions {
    // The harmonic entry is read in two stretches: positions 0 to 16 give one column each,
    // positions 17 to 39 (17 + 23 = 40 is the end) one column per order.
    size_t normalChannel = 41, normalGroup = 45, harmonicPlain = 17, harmonicOrdered = 23, harmonicGroup = 24,
           motor = 12, userdef = 8, userFunctions = 20;
    size_t cycleChannel = 12, cycleGroup = 6, cycleMotor = 7;
    size_t subGroup = 4, stat = 9, interStat = 8, flicker = 7, fftChannel = 4, fftGroup = 2;
};
constexpr Positions kPositions;

std::string Utf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text)
        bytes::AppendUtf8(out, static_cast<uint32_t>(c));
    return out;
}

// Entry `index` (0-based) of the category's channel or group list: the one stored under key index + 1.
const ItemEntry* EntryOf(const ItemConfiguration& config, const char* category, bool group, size_t index)
{
    const ItemCategory* c = tabulon::FindItemCategory(category, config);
    if (!c)
        return nullptr;
    // Matches the stored key, not the place in the list, so a reordered list or one with gaps
    // still resolves. The e.key > 0 test comes first so that a negative key is not cast to a huge
    // size_t.
    for (const ItemEntry& e : group ? c->groups : c->channels)
        if (e.key > 0 && static_cast<size_t>(e.key) == index + 1)
            return &e;
    return nullptr;
}

// Collects captions in the order of the Items calls, which thereby fixes the order of the table's
// data columns. It keeps references to the configuration and the filter, so both must outlive it.
class ColumnWalk {
public:
    ColumnWalk(const ItemConfiguration& config, const data::CDataFilterBase& filter)
        : m_config(config), m_filter(filter)
    {
    }

    // The shown items first.. first + count - 1 of an entry; per order with orders given. Entries the walk
    // passes only when enabled (the small filters) are checked by the caller.
    void Items(const ItemEntry* entry, size_t first, size_t count,
               const std::vector<int32_t>* orders = nullptr)
    {
        // A missing or disabled entry arrives as null and adds nothing, so callers can pass a
        // lookup's result straight in.
        if (!entry)
            return;
        // With 30 items, first 17 and count 23 this gives min(30, 40) = 30, so 13 positions are
        // walked; with first beyond the list the loop does not start.
        const size_t end = std::min(entry->items.size(), first + count);
        for (size_t p = first; p < end; ++p) {
            const ItemSetting& item = entry->items[p];
            if (!item.show)
                continue;
            if (!orders) {
                Add(item.name);
                continue;
            }
            // Three orders make three neighbouring columns, an empty order list makes none. Where
            // FormatOrderSuffix returns false, the text it left is the whole caption, without the
            // item name.
            for (const int32_t order : *orders) {
                std::wstring suffix;
                if (m_filter.FormatOrderSuffix(suffix, order))
                    Add(item.name + Utf8(suffix));
                else
                    Add(Utf8(suffix));
            }
        }
    }
    const ItemEntry* Entry(const char* category, bool group, size_t index) const
    {
        return EntryOf(m_config, category, group, index);
    }
    const ItemEntry* Enabled(const char* category, bool group, size_t index) const
    {
        const ItemEntry* entry = Entry(category, group, index);
        return entry && entry->enabled ? entry : nullptr;
    }
    std::vector<TableColumn> Take()
    {
        // Tested before the two frame columns go in, so that a selection without items stays an
        // empty list, which SetDataSource answers with a message.
        if (m_columns.empty())
            return {};
        // The data columns thereby start at index 2; the column numbers of the filter's header
        // suffixes count into this full list.
        m_columns.insert(m_columns.begin(), {{"帧序列", 50}, {"帧时间", 150}});
        return std::move(m_columns);
    }

private:
    void Add(std::string caption) { m_columns.push_back({std::move(caption), 100}); }

    const ItemConfiguration& m_config;
    const data::CDataFilterBase& m_filter;
    std::vector<TableColumn> m_columns;
};

} // namespace

tabulon::RecordingShape ShapeOf(const IQwInfo& info)
{
    tabulon::RecordingShape shape;
    const data::Qw75FrameLimits limits = data::Qw75FrameLimitsFor(info);
    const IQwInfo::Bytes general = info.GetGeneralInfo();
    shape.elements = std::min(data::detail::ElementCount(general), limits.elements);
    shape.motors = std::min(data::detail::MotorCount(general), limits.motors);
    // The groups are built into a scratch object just to count them; shape.elements must be set by
    // now, as BuildSigmaGroups takes it as an argument.
    data::Qw75UpdateData groups = data::MakeReportUpdateData();
    data::BuildSigmaGroups(info, groups, shape.elements);
    shape.groups = static_cast<uint32_t>(groups.groups.size());
    for (uint32_t e = 0; e < shape.elements; ++e)
        shape.present.push_back(data::detail::IsInstalled(info.GetElementInfo(static_cast<int>(e))));
    return shape;
}

void AlignEntriesWithRecording(ItemConfiguration& config, const IQwInfo& info)
{
    const tabulon::RecordingShape shape = ShapeOf(info);
    for (ItemCategory& category : config.categories) {
        if (category.name == "Userdef" || category.name == "UserDefFunc")
            continue;
        const bool motor = category.name == "Motor" || category.name == "CycleMotor";
        for (ItemEntry& entry : category.channels) {
            // Keys count from 1, so key 1 is element record 0; the range test also keeps the
            // subtraction below from wrapping.
            if (entry.key < 1 || entry.key > 7)
                continue;
            const auto i = static_cast<uint32_t>(entry.key - 1);
            if (motor) {
                entry.enabled = i < shape.motors;
                continue;
            }
            const IQwInfo::Bytes record = info.GetElementInfo(static_cast<int>(i));
            if (!record.empty())
                entry.enabled = data::detail::IsInstalled(record);
        }
        if (motor)
            continue;
        // With two sigma groups, keys 1 and 2 become enabled and key 3 disabled.
        for (ItemEntry& entry : category.groups)
            if (entry.key >= 1 && entry.key <= 3)
                entry.enabled = static_cast<uint32_t>(entry.key - 1) < shape.groups;
    }
}

std::vector<TableColumn> BuildQw75Columns(int kind, const IQwInfo& info, const ItemConfiguration& config,
                                          const data::CDataFilterBase& filter)
{
    const tabulon::RecordingShape shape = ShapeOf(info);
    const auto& k = kPositions;
    ColumnWalk walk(config, filter);
    // The columns follow the cells each filter appends, in its order (data/Qw75DataFilter).
    switch (kind) {
    case 1: {
        // Kind 1 goes by the presence flags and ignores the entries' enabled flag, whereas the
        // Enabled lookups of the other kinds need AlignEntriesWithRecording to have run first.
        std::vector<size_t> present;
        for (size_t e = 0; e < shape.present.size(); ++e)
            if (shape.present[e])
                present.push_back(e);
        for (const size_t e : present)
            walk.Items(walk.Entry("Normal", false, e), 0, k.normalChannel);
        for (size_t g = 0; g < shape.groups; ++g)
            walk.Items(walk.Entry("Normal", true, g), 0, k.normalGroup);
        // A second pass over the elements: the harmonic columns follow the normal columns of all
        // elements and groups, not those of their own element.
        for (const size_t e : present) {
            const ItemEntry* entry = walk.Entry("Harmonic", false, e);
            walk.Items(entry, 0, k.harmonicPlain);
            walk.Items(entry, k.harmonicPlain, k.harmonicOrdered, &config.orders);
        }
        for (size_t g = 0; g < shape.groups; ++g)
            walk.Items(walk.Entry("Harmonic", true, g), 0, k.harmonicGroup);
        for (size_t m = 0; m < shape.motors; ++m)
            walk.Items(walk.Entry("Motor", false, m), 0, k.motor);
        walk.Items(walk.Entry("Userdef", false, 0), 0, k.userdef);
        walk.Items(walk.Entry("UserDefFunc", false, 0), 0, k.userFunctions);
        break;
    }
    case 2:
        // The category is the outer loop: SubGroup for the elements in turn, then ISubGroup for
        // them again.
        for (const char* category : {"SubGroup", "ISubGroup"})
            for (size_t e = 0; e < shape.elements; ++e)
                walk.Items(walk.Enabled(category, false, e), 0, k.subGroup, &config.orders);
        for (size_t e = 0; e < shape.elements; ++e)
            walk.Items(walk.Enabled("Stat", false, e), 0, k.stat);
        for (size_t e = 0; e < shape.elements; ++e)
            walk.Items(walk.Enabled("InterStat", false, e), 0, k.interStat);
        break;
    case 3:
        for (size_t e = 0; e < shape.elements; ++e)
            walk.Items(walk.Enabled("CycleNormal", false, e), 0, k.cycleChannel);
        for (size_t g = 0; g < shape.groups; ++g)
            walk.Items(walk.Enabled("CycleNormal", true, g), 0, k.cycleGroup);
        for (size_t m = 0; m < shape.motors; ++m)
            walk.Items(walk.Entry("CycleMotor", false, m), 0, k.cycleMotor);
        break;
    case 4: {
        // Every shown spectrum gives its ten largest lines, whatever the item's order flag says.
        std::vector<int32_t> orders(kFftOrderCount);
        for (int32_t o = 0; o < kFftOrderCount; ++o)
            orders[static_cast<size_t>(o)] = o;
        for (size_t e = 0; e < shape.elements; ++e)
            walk.Items(walk.Enabled("FFTNormal", false, e), 0, k.fftChannel, &orders);
        for (size_t g = 0; g < shape.groups; ++g)
            walk.Items(walk.Enabled("FFTNormal", true, g), 0, k.fftGroup, &orders);
        break;
    }
    case 5:
        for (size_t e = 0; e < shape.elements; ++e)
            walk.Items(walk.Enabled("Flicker", false, e), 0, k.flicker);
        break;
    default:
        break;
    }
    return walk.Take();
}

bool RunQw75Analysis(tabulon::QW75_multi_file_reader& reader, const ItemConfiguration& config,
                     data::CDataFilterBase& filter, tabulon::FrameTableContent& content,
                     const std::atomic<bool>& cancel, tabulon::AnalysisProgress* progress)
{
    const uint32_t count = reader.GetFrameCount();
    data::QW75_multi_file_reader& records = reader.Records();
    records.Rewind();
    filter.Init(count, &reader.FileInfo(), &config);
    if (progress)
        progress->Started(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The flag is a bare stop request with no data behind it, so relaxed order is enough. It
        // is read once before each frame.
        if (cancel.load(std::memory_order_relaxed)) {
            filter.Reset();
            records.Rewind();
            content.rows.clear();
            return false;
        }
        // A frame without a record adds nothing to the filter but still counts as progress, so the
        // count reaches its total.
        if (const data::Qw75RecordRef* record = records.NextRecord())
            filter.AddFrame(static_cast<int>(i), record);
        if (progress)
            progress->FrameDone();
    }
    records.Rewind();

    // The rows are copied while the filter still has them; the Reset at the end empties its
    // tables.
    const auto& rows = filter.Rows();
    content.rows.assign(rows.size(), {});
    for (size_t f = 0; f < rows.size(); ++f) {
        std::vector<std::string>& row = content.rows[f];
        row.reserve(rows[f].size());
        for (const std::string_view cell : rows[f])
            row.emplace_back(cell); // UTF-8 already
    }
    content.abnormal.clear();
    for (const data::AbnormalFrame& a : filter.AbnormalFrames())
        content.abnormal.push_back({a.frame, a.columns});
    content.normal = filter.NormalFrames();
    content.cpf = filter.CpfFrames();
    // Units join the captions once, after a complete walk.
    for (const auto& [column, suffix] : filter.HeaderSuffixes())
        if (column >= 0 && static_cast<size_t>(column) < content.columns.size())
            content.columns[static_cast<size_t>(column)].caption += Utf8(suffix);
    // The table's content holds the rows from here on: they are not kept twice.
    filter.Reset();
    return true;
}

} // namespace tabulon75
