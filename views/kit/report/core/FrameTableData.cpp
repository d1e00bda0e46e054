#include "views/kit/report/core/FrameTableData.h"

#include "app/record/Frame.h"
#include "base/TextConvert.h"
#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncItem.h"
#include "base/records/QwInfo.h"
#include "views/kit/report/core/MultiFileReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <thread>

namespace tabulon {

namespace {

// The table shows at most the analysers' seven elements and three sigma groups, however many the file
// claims.
constexpr uint32_t kMaxElements = 7;
constexpr uint32_t kMaxGroups = 3;
constexpr double kIecLimit = 9.999e12;

// Catalogue functions by entry position. Table A: Normal channel entries.
constexpr int kNormalChannel[] = {23,  24, 1,  2,  3,  4,  5,   6,   7,   8,   42,  44, 43, 45,
                                  141, 46, 47, 98, 99, 9,  48,  10,  11,  12,  13,  49, 50, 51,
                                  52,  56, 57, 53, 54, 55, 108, 109, 110, 142, 143, 144};
// Table B: Normal group entries.
constexpr int kNormalGroup[] = {1,   3,   5,   7,   2,   4,   6,   8,   9,   10,  11,  48,  12,  13,
                                50,  51,  52,  56,  57,  53,  54,  55,  108, 109, 110, 118, 119, 120,
                                121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 113,
                                114, 115, 145, 146, 147, 148, 149, 150, 68,  69,  70,  71,  72};
// Table C: Harmonic channel entries; positions 9 and on once per order of the list.
constexpr int kHarmonicChannel[] = {33, 34, 35, 36, 37, 38, 39, 40, 41, 14, 15, 16, 17,
                                    18, 19, 25, 26, 27, 28, 29, 30, 31, 32, 20, 21, 22};
constexpr size_t kFirstOrderPosition = 9;
// Table D: Harmonic group entries, the first six with order 1, the rest with order -1.
constexpr int kHarmonicGroup[] = {14, 15, 16, 17, 18, 19, 14, 15, 16, 17, 18, 19};
// Tables E to G.
constexpr int kMotor[] = {73, 74, 107, 75, 77, 76, 134, 135, 136, 137, 140, 139};
constexpr int kUserdef[] = {111, 112, 58, 59, 60, 61, 62, 63};
constexpr size_t kUserDefFuncCount = 20;
// IEC categories: items per entry.
constexpr size_t kSubGroupItems = 4, kStatItems = 9, kInterStatItems = 8;

static_assert(std::size(kNormalChannel) == 40 && std::size(kNormalGroup) == 55 &&
              std::size(kHarmonicChannel) == 26 && std::size(kHarmonicGroup) == 12 &&
              std::size(kMotor) == 12 && std::size(kUserdef) == 8);

void Utf8(const std::wstring& text, std::string& out)
{
    // Value texts are digits, signs and points: those need no conversion.
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c <= 0 || c >= 0x80) {
            out = Utility::wstringToString(text, Utility::lenientConversion);
            return;
        }
        out[i] = static_cast<char>(c);
    }
}

std::string Utf8(const std::wstring& text)
{
    std::string out;
    Utf8(text, out);
    return out;
}

// The number a value text starts with (0 when none): leading blanks and a '+' are skipped. A plain
// fixed-point text of at most 15 digits, which is what the value formatting writes, is read without the
// general parser: its digits as an integer and the power of ten are both exact doubles, so their one
// correctly rounded quotient is the double nearest the text, as std::from_chars finds it.
double LeadingNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && *first == ' ')
        ++first;
    if (first != last && *first == '+')
        ++first;
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative)
        ++p;
    uint64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false, plain = p != last;
    for (; p != last && plain; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            ++count;
            decimals += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            plain = false;
        }
    }
    if (plain && count > 0 && count <= 15) {
        const double value = static_cast<double>(digits) / kPowers[decimals];
        return negative ? -value : value;
    }
    double value = 0.0;
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0;
    return value;
}

// The elements and groups of a recording that the table considers, bounded by the table's own limits
// and by what the information record holds.
struct Layout {
    uint32_t elements = 0;     // E: element count of the information (catalogue numbering)
    std::vector<bool> present; // per element below min(E, 7): installed and recorded
    uint32_t groups = 0;       // groups considered, below 3
};

Layout LayoutOf(const QwInfo& info, const UPDATE_DATA_EX* groups)
{
    Layout layout;
    layout.elements = info.get(qwinfo::channel);
    const auto cards = info.get(qwinfo::card_exist);
    const uint32_t shown =
        std::min<uint32_t>({layout.elements, kMaxElements, static_cast<uint32_t>(cards.size())});
    for (uint32_t e = 0; e < shown; ++e)
        layout.present.push_back(cards.value(e) == 1);
    uint32_t g = std::min<uint32_t>(info.get(qwinfo::max_element_group), kMaxGroups);
    if (groups)
        g = std::min<uint32_t>(g, static_cast<uint32_t>(groups->groups.size()));
    layout.groups = g;
    return layout;
}

// The entry stored under key number `key` (1-based), or null.
const ItemEntry* EntryOf(const std::vector<ItemEntry>& entries, uint32_t key)
{
    for (const ItemEntry& entry : entries)
        if (entry.key == static_cast<int>(key))
            return &entry;
    return nullptr;
}

std::string OrderCaption(const std::string& name, int order)
{
    return order == 0 ? name + "-dc" : name + "-" + std::to_string(order);
}

// Walks the considered entries in table order, calling visit(category position, entry, element or group,
// isGroup). Shared by the column builder and the row builder, so every column has its cell.
template <class Visit>
void WalkEntries(int kind, const Layout& layout, const ItemConfiguration& config, Visit&& visit)
{
    const auto channels = [&](int position) {
        const ItemCategory* category = FindItemCategory(kCategoryNames[position], config);
        if (!category)
            return;
        for (uint32_t e = 0; e < layout.present.size(); ++e) {
            const ItemEntry* entry = EntryOf(category->channels, e + 1);
            if (layout.present[e] && entry && entry->enabled)
                visit(position, *entry, e, false);
        }
    };
    const auto groups = [&](int position) {
        const ItemCategory* category = FindItemCategory(kCategoryNames[position], config);
        if (!category)
            return;
        for (uint32_t g = 0; g < layout.groups; ++g) {
            const ItemEntry* entry = EntryOf(category->groups, g + 1);
            if (entry && entry->enabled)
                visit(position, *entry, g, true);
        }
    };
    const auto first = [&](int position) {
        const ItemCategory* category = FindItemCategory(kCategoryNames[position], config);
        if (!category)
            return;
        const ItemEntry* entry = EntryOf(category->channels, 1);
        if (entry && entry->enabled)
            visit(position, *entry, 0, false);
    };
    if (kind == 1) {
        channels(0);
        groups(0);
        channels(1);
        groups(1);
        first(2);
        first(3);
        first(4);
    } else if (kind == 2) {
        for (int position = 5; position <= 8; ++position)
            channels(position);
    }
}

// How many items of an entry of that category position have a value, and whether item p is expanded
// over the orders list.
size_t PositionsOf(int position, bool group)
{
    switch (position) {
    case 0:
        return group ? std::size(kNormalGroup) : std::size(kNormalChannel);
    case 1:
        return group ? std::size(kHarmonicGroup) : std::size(kHarmonicChannel);
    case 2:
        return std::size(kMotor);
    case 3:
        return std::size(kUserdef);
    case 4:
        return kUserDefFuncCount;
    case 5:
    case 6:
        return kSubGroupItems;
    case 7:
        return kStatItems;
    case 8:
        return kInterStatItems;
    default:
        return 0;
    }
}

bool ExpandsOverOrders(int position, bool group, size_t p)
{
    return (position == 1 && !group && p >= kFirstOrderPosition) || position == 5 || position == 6;
}

// The normal and abnormal frames of one run of consecutive frames, each ascending.
struct FrameMarks {
    std::vector<AbnormalFrame> abnormal;
    std::vector<int> normal;
};

// Computes the rows of one recording into a content object: each builder fills the rows of the frames it
// is given and its own marks, and only the one given the first frame touches the columns, so builders on
// several threads share nothing they write.
class RowBuilder {
public:
    RowBuilder(const QwInfo& info, const ItemConfiguration& config, FrameTableContent& content,
               FrameMarks& marks, bool csv)
        : m_info(info), m_config(config), m_content(content), m_marks(marks), m_kind(ReportKindOf(&info)),
          m_csv(csv)
    {
        const uint32_t e = info.get(qwinfo::channel);
        m_groups.u_range_under.assign(4, std::vector<uint8_t>(e, 0));
        m_groups.i_range_under.assign(4, std::vector<uint8_t>(e, 0));
        m_item.SetElementLayout(static_cast<int>(e), static_cast<int>(info.get(qwinfo::max_element_group)));
        // The groups and the entries shown follow from the information and the configuration alone: they
        // are laid out once, and each frame only reads its values along that plan.
        UpdateElementGroup(m_info, m_groups, e);
        if (m_kind == 1)
            PlanNormalRow();
    }

    void Build(const QW_FRAME& frame, uint32_t index, bool firstFrame)
    {
        m_index = index;
        m_first = firstFrame;
        m_frameNormal = true;
        m_column = 1;
        m_row = &m_content.rows[index];
        m_row->clear();
        m_row->reserve(m_cells + 1);
        m_row->push_back(FrameTimeText(frame));
        if (m_kind == 1)
            BuildNormalRow(frame);
        else if (m_kind == 2)
            BuildIecRow(frame);
        if (m_frameNormal) {
            m_marks.normal.push_back(static_cast<int>(index));
        } else {
            // Kept in a vector of its own size, gathered in one whose memory serves every row.
            m_marks.abnormal.push_back(AbnormalFrame{static_cast<int>(index), m_failed});
            m_failed.clear();
        }
    }

private:
    // One step of a normal row: an entry selects its element or group, a shown item adds its cell. The
    // selection carries from step to step as in one walk over the entries, so the plan keeps the steps
    // whose cells hold nothing as well.
    struct Step {
        const ItemSetting* item = nullptr; // null: select element
        int function = 0;                  // or the element selected
        std::optional<int> order;
    };

    void PlanNormalRow()
    {
        const Layout layout = LayoutOf(m_info, &m_groups);
        WalkEntries(1, layout, m_config,
                    [&](int position, const ItemEntry& entry, uint32_t which, bool group) {
                        if (position <= 1)
                            m_plan.push_back(
                                {nullptr, static_cast<int>(group ? layout.elements + which : which), {}});
                        PlanCatalogueCells(position, entry, group);
                    });
        m_cells = static_cast<size_t>(std::count_if(m_plan.begin(), m_plan.end(),
                                                    [](const Step& step) { return step.item != nullptr; }));
    }

    void PlanCatalogueCells(int position, const ItemEntry& entry, bool group)
    {
        const size_t count = std::min(entry.items.size(), PositionsOf(position, group));
        for (size_t p = 0; p < count; ++p) {
            const ItemSetting& item = entry.items[p];
            if (!item.show)
                continue;
            int function = 0;
            std::optional<int> order;
            switch (position) {
            case 0:
                function = group ? kNormalGroup[p] : kNormalChannel[p];
                break;
            case 1:
                function = group ? kHarmonicGroup[p] : kHarmonicChannel[p];
                if (group)
                    order = p < 6 ? 1 : -1;
                break;
            case 2:
                function = kMotor[p];
                break;
            case 3:
                function = kUserdef[p];
                break;
            default:
                function = 78 + static_cast<int>(p);
                break;
            }
            if (ExpandsOverOrders(position, group, p)) {
                for (const int32_t o : m_config.orders)
                    m_plan.push_back({&item, function, o});
            } else {
                m_plan.push_back({&item, function, order});
            }
        }
    }

    void BuildNormalRow(const QW_FRAME& frame)
    {
        const QW_DATA_HDR* header = frame.hdr;
        std::optional<QW_DATA_HDR> ranged;
        if (m_csv && header)
            header = &ranged.emplace(WithRecordedRanges(*header));
        FuncItem::UpdateUIRangeUnder(header, frame.ex, &m_info, &m_groups);
        for (const Step& step : m_plan) {
            if (!step.item) {
                m_item.SetElement(step.function);
                continue;
            }
            ++m_column;
            m_item.SetFunction(step.function);
            if (step.order)
                m_item.SetOrder(*step.order);
            AddItemValue(*step.item, header, frame);
        }
    }

    void AddItemValue(const ItemSetting& item, const QW_DATA_HDR* header, const QW_FRAME& frame)
    {
        // The texts are members, so that their memory is reused from cell to cell. The caption parts are
        // the same in every frame: only the first frame, which gives the columns their units, asks for
        // them.
        std::wstring& value = m_value;
        std::wstring& prefix = m_prefix;
        const int status =
            m_first
                ? m_item.GetItemContents(header, frame.data, frame.ex, &m_info, &m_groups,
                                         m_item.GetFunction(), m_item.GetElement(), m_item.GetOrder(), m_name,
                                         value, m_unit, m_elementText, prefix, m_orderText)
                : m_item.GetItemValue(header, frame.data, frame.ex, &m_info, &m_groups, m_item.GetFunction(),
                                      m_item.GetElement(), m_item.GetOrder(), value, prefix);
        std::string& text = m_row->emplace_back();
        Utf8(value, text);
        if (FuncItem::ItemValueOK(status)) {
            // The limits are in the item's base unit; the text carries the SI prefix separately.
            if (item.filter) {
                const double number = LeadingNumber(text) * SiPrefixFactor(prefix);
                if (number < item.min || number > item.max)
                    MarkAbnormalCell();
            }
            if (m_first)
                AppendUnitToCaption(Utf8(prefix + m_unit));
        } else if (item.filter) {
            MarkAbnormalCell();
        }
    }

    void BuildIecRow(const QW_FRAME& frame)
    {
        const Layout layout = LayoutOf(m_info, nullptr);
        const QW_DATA_EX* ex = frame.ex;
        WalkEntries(2, layout, m_config, [&](int position, const ItemEntry& entry, uint32_t e, bool) {
            const size_t count = std::min(entry.items.size(), PositionsOf(position, false));
            if (position == 5 || position == 6) {
                const auto table =
                    ex ? ex->get(
                             position == 5 ? qwdataex::iec_hrm_subgroup : qwdataex::iec_inter_hrm_subgroup, e)
                       : records::Array<QwIecHarmonic>();
                for (size_t k = 0; k < count; ++k)
                    for (const int32_t o : m_config.orders) {
                        const auto entryValue = o >= 0 ? table.at(static_cast<size_t>(o)) : std::nullopt;
                        AddIecValue(entry.items[k],
                                    entryValue ? (*entryValue).*QwIecHarmonic::fields[k] : NAN);
                    }
            } else if (position == 7) {
                const auto state = ex ? ex->get(qwdataex::iec_hrm_state, e) : std::nullopt;
                for (size_t k = 0; k < count; ++k)
                    AddIecValue(entry.items[k], state ? (*state).*QwIecHrmState::fields[k] : NAN);
            } else {
                const auto state = ex ? ex->get(qwdataex::iec_inter_hrm_state, e) : std::nullopt;
                for (size_t k = 0; k < count; ++k)
                    AddIecValue(entry.items[k], state ? (*state).*QwIecInterHrmState::fields[k] : NAN);
            }
        });
    }

    void AddIecValue(const ItemSetting& item, double value)
    {
        if (!item.show)
            return;
        ++m_column;
        if (std::isfinite(value) && std::fabs(value) <= kIecLimit) {
            char text[64];
            std::snprintf(text, sizeof text, "%.6f", value);
            if (item.filter && (value < item.min || value > item.max))
                MarkAbnormalCell();
            if (m_first)
                AppendUnitToCaption(item.text);
            m_row->push_back(text);
        } else {
            if (item.filter)
                MarkAbnormalCell();
            m_row->push_back("------");
        }
    }

    void MarkAbnormalCell()
    {
        m_frameNormal = false;
        // A row's cells come in ascending column order, each once: a column already kept is the last.
        if (m_failed.empty() || m_failed.back() != m_column)
            m_failed.push_back(m_column);
    }

    void AppendUnitToCaption(const std::string& unit)
    {
        if (m_column < 0 || static_cast<size_t>(m_column) >= m_content.columns.size() || unit.empty() ||
            unit == "----")
            return;
        m_content.columns[static_cast<size_t>(m_column)].caption += "[" + unit + "]";
    }

    // Instrument CSV files carry no ranges in their frames: the header gets the recording's ranges with
    // their scaling, as the value formatting expects them.
    QW_DATA_HDR WithRecordedRanges(const QW_DATA_HDR& source) const
    {
        QW_DATA_HDR header = source;
        const bool scaling = m_info.get(qwinfo::scaling_on) != 0;
        const uint32_t n = std::min<uint32_t>(m_info.get(qwinfo::channel), kMaxElements);
        const auto v = m_info.get(qwinfo::v_range), c = m_info.get(qwinfo::c_range);
        const auto cExt = m_info.get(qwinfo::c_ext_range);
        const auto ext = m_info.get(qwinfo::ext_sensor);
        const auto ratio = m_info.get(qwinfo::ext_ratio), vt = m_info.get(qwinfo::vt),
                   ct = m_info.get(qwinfo::ct);
        for (uint32_t e = 0; e < n; ++e) {
            double u = v.value(e);
            double i = ext.value(e) != 0 ? cExt.value(e) * ratio.value(e, 1.0) : c.value(e);
            if (scaling) {
                u *= vt.value(e, 1.0);
                i *= ct.value(e, 1.0);
            }
            header.set(qwdatahdr::u_real_range, e, u);
            header.set(qwdatahdr::i_real_range, e, i);
        }
        return header;
    }

    const QwInfo& m_info;
    const ItemConfiguration& m_config;
    FrameTableContent& m_content;
    FrameMarks& m_marks;
    const int m_kind;
    const bool m_csv;
    FuncItem m_item;
    UPDATE_DATA_EX m_groups;
    std::wstring m_name, m_value, m_unit, m_elementText, m_prefix, m_orderText;
    std::vector<Step> m_plan;
    size_t m_cells = 0; // of a normal row, so that each row is sized once
    std::vector<std::string>* m_row = nullptr;
    uint32_t m_index = 0;
    int m_column = 1;
    bool m_first = false;
    bool m_frameNormal = true;
    std::vector<int> m_failed; // table columns of the current row that failed their limits
};

} // namespace

double SiPrefixFactor(const std::wstring& prefix)
{
    if (prefix.size() != 1)
        return 1.0;
    switch (prefix[0]) {
    case L'k':
        return 1e3;
    case L'M':
        return 1e6;
    case L'G':
        return 1e9;
    case L'm':
        return 1e-3;
    case L'u':
    case L'μ':
    case L'µ':
        return 1e-6;
    default:
        return 1.0;
    }
}

int ReportKindOf(const QwInfo* info)
{
    if (!info)
        return 0;
    const uint8_t mode = info->get(qwinfo::meas_mode);
    if (mode == 131)
        return 2;
    return mode <= 11 ? 1 : 0;
}

double UpdateIntervalSeconds(const QwInfo* info)
{
    return info ? info->get(qwinfo::update_rate) / 1000.0 : 0.0;
}

std::string FrameTimeText(const QW_FRAME& frame)
{
    const QwFrameTime& t = frame.frame_time;
    char text[64];
    std::snprintf(text, sizeof text, "%u-%u-%u  %.2u:%.2u:%.2u:%.3u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds);
    return text;
}

const AbnormalFrame* FrameTableContent::FindAbnormal(int frame) const
{
    const auto found = std::lower_bound(abnormal.begin(), abnormal.end(), frame,
                                        [](const AbnormalFrame& a, int f) { return a.frame < f; });
    return found != abnormal.end() && found->frame == frame ? &*found : nullptr;
}

std::vector<TableColumn> BuildColumns(int kind, const QwInfo* info, const ItemConfiguration& config)
{
    std::vector<TableColumn> columns;
    if (!info)
        return columns;
    UPDATE_DATA_EX groups;
    UpdateElementGroup(*info, groups, info->get(qwinfo::channel));
    const Layout layout = LayoutOf(*info, &groups);
    const auto add = [&columns](std::string caption) {
        if (columns.empty()) {
            columns.push_back({"帧序列", 50});
            columns.push_back({"帧时间", 150});
        }
        columns.push_back({std::move(caption), 100});
    };
    WalkEntries(kind, layout, config, [&](int position, const ItemEntry& entry, uint32_t, bool group) {
        const size_t count = std::min(entry.items.size(), PositionsOf(position, group));
        for (size_t p = 0; p < count; ++p) {
            const ItemSetting& item = entry.items[p];
            if (!item.show)
                continue;
            if (ExpandsOverOrders(position, group, p))
                for (const int32_t o : config.orders)
                    add(OrderCaption(item.name, o));
            else
                add(item.name);
        }
    });
    return columns;
}

namespace {

// Below this many frames for each further thread the analysis stays on the calling thread: opening a
// reader of its own costs a thread about as much as a few hundred frames.
constexpr uint32_t kFramesPerExtraThread = 2048;
constexpr unsigned kMaxThreads = 4;

unsigned ThreadsFor(uint32_t frames, unsigned wished)
{
    if (wished == 0) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        wished = std::min({cores, kMaxThreads, 1 + frames / kFramesPerExtraThread});
    }
    return std::max(1u, std::min<unsigned>(wished, std::max<uint32_t>(frames, 1)));
}

// One run of consecutive frames [first, end) and what its builder found.
struct Block {
    uint32_t first = 0, end = 0;
    FrameMarks marks;
    bool done = false; // every frame of the run was analysed
};

// Tells the caller's progress of the frames of the calling thread and, with each, of those the other
// threads finished meanwhile, so that it is only ever called on the calling thread.
class RelayedProgress final : public AnalysisProgress {
public:
    RelayedProgress(AnalysisProgress* outer, std::atomic<uint32_t>& others) : m_outer(outer), m_others(others)
    {
    }
    void Started(uint32_t) override {}
    void FrameDone() override
    {
        m_outer->FrameDone();
        ReportOthers();
    }
    void ReportOthers()
    {
        for (uint32_t d = m_others.exchange(0, std::memory_order_relaxed); d > 0; --d)
            m_outer->FrameDone();
    }

private:
    AnalysisProgress* m_outer;
    std::atomic<uint32_t>& m_others;
};

// Analyses the block's frames from the reader's sequential reading, which must stand at block.first.
// Stops before a frame when cancel or stop is set. progress (if any) is told of each frame; done counts
// them otherwise.
bool AnalyseBlock(QW_multi_file_reader& reader, const QwInfo* info, const ItemConfiguration& config,
                  FrameTableContent& content, Block& block, bool csv, const std::atomic<bool>& cancel,
                  const std::atomic<bool>& stop, AnalysisProgress* progress, std::atomic<uint32_t>& done)
{
    std::optional<RowBuilder> builder;
    if (info)
        builder.emplace(*info, config, content, block.marks, csv);
    for (uint32_t i = block.first; i < block.end; ++i) {
        if (cancel.load(std::memory_order_relaxed) || stop.load(std::memory_order_relaxed))
            return false;
        const QW_FRAME* frame = reader.NextFrame();
        if (builder && frame)
            builder->Build(*frame, i, i == 0);
        else
            block.marks.normal.push_back(static_cast<int>(i));
        if (progress)
            progress->FrameDone();
        else
            done.fetch_add(1, std::memory_order_relaxed);
    }
    block.done = true;
    return true;
}

} // namespace

bool RunAnalysis(QW_multi_file_reader& reader, const ItemConfiguration& config, FrameTableContent& content,
                 const std::atomic<bool>& cancel, AnalysisProgress* progress, CsvRanges csvRanges,
                 unsigned threads)
{
    const uint32_t count = reader.GetFrameCount();
    content.rows.assign(count, {});
    content.abnormal.clear();
    content.normal.clear();
    reader.Rewind();
    if (progress)
        progress->Started(count);
    const QwInfo* info = reader.GetFileInfo();
    const bool csv = reader.IsCsvRecording() && csvRanges == CsvRanges::FromInfo;

    // The frames are cut into consecutive runs, one a thread. The calling thread takes the first run
    // through the reader it was given; every other run is read by a reader of its own over the same
    // files (a reader holds one frame at a time), each filling its own rows and marks, which are joined
    // in frame order afterwards. A run whose reader does not open as the given one did is analysed by the
    // calling thread after the others.
    const QwInfo* device = reader.GetDeviceInfo();
    const unsigned n = info && device ? ThreadsFor(count, threads) : 1;
    std::vector<Block> blocks(n);
    for (unsigned k = 0; k < n; ++k) {
        blocks[k].first = static_cast<uint32_t>(uint64_t{count} * k / n);
        blocks[k].end = static_cast<uint32_t>(uint64_t{count} * (k + 1) / n);
    }
    std::atomic<uint32_t> done{0};
    std::atomic<bool> stop{false};
    const std::vector<std::string>& files = reader.GetFileList();
    std::vector<std::thread> workers;
    workers.reserve(n - 1);
    for (unsigned k = 1; k < n; ++k) {
        workers.emplace_back([&, k, deviceCopy = *device] {
            QwReaderRef own(new QW_multi_file_reader);
            if (own->Open(files, &deviceCopy) != kReaderOk || own->GetFrameCount() != count ||
                own->GetFileList() != files || !own->GetFileInfo())
                return;
            own->SeekTo(blocks[k].first);
            AnalyseBlock(*own, own->GetFileInfo(), config, content, blocks[k], csv, cancel, stop, nullptr,
                         done);
        });
    }
    std::optional<RelayedProgress> relay;
    if (progress)
        relay.emplace(progress, done);
    AnalysisProgress* mine = relay ? &*relay : nullptr;
    bool finished = AnalyseBlock(reader, info, config, content, blocks[0], csv, cancel, stop, mine, done);
    if (!finished)
        stop.store(true, std::memory_order_relaxed);
    for (std::thread& worker : workers)
        worker.join();
    if (relay)
        relay->ReportOthers();
    for (unsigned k = 1; k < n && finished; ++k)
        if (!blocks[k].done) {
            // A run another reader could not take, or one it left when cancelled: this reader takes it
            // from its start.
            blocks[k].marks = {};
            reader.SeekTo(blocks[k].first);
            finished = AnalyseBlock(reader, info, config, content, blocks[k], csv, cancel, stop, mine, done);
        }
    reader.Rewind();
    if (!finished)
        return false;
    for (Block& block : blocks) {
        content.normal.insert(content.normal.end(), block.marks.normal.begin(), block.marks.normal.end());
        std::move(block.marks.abnormal.begin(), block.marks.abnormal.end(),
                  std::back_inserter(content.abnormal));
    }
    return true;
}

void FrameTableData::SetContent(std::shared_ptr<const FrameTableContent> content)
{
    m_content = std::move(content);
    m_mode = kAllFrames;
}

void FrameTableData::Clear()
{
    m_content.reset();
    m_mode = kAllFrames;
}

bool FrameTableData::SetFilterMode(int mode)
{
    if ((mode == kAbnormalFrames || mode == kNormalFrames) && mode == m_mode)
        return false;
    if (!HasRows() || mode < kAllFrames || mode > kNormalFrames)
        return false;
    m_mode = mode;
    return true;
}

int FrameTableData::RowCount() const
{
    if (!m_content)
        return 0;
    switch (m_mode) {
    case kAbnormalFrames:
        return static_cast<int>(m_content->abnormal.size());
    case kNormalFrames:
        return static_cast<int>(m_content->normal.size());
    default:
        return static_cast<int>(m_content->rows.size());
    }
}

int FrameTableData::ColumnCount() const
{
    return m_content ? static_cast<int>(m_content->columns.size()) : 0;
}

int FrameTableData::FrameOfRow(int row) const
{
    if (!m_content || row < 0 || row >= RowCount())
        return -1;
    switch (m_mode) {
    case kAbnormalFrames:
        return m_content->abnormal[static_cast<size_t>(row)].frame;
    case kNormalFrames:
        return m_content->normal[static_cast<size_t>(row)];
    default:
        return row;
    }
}

std::string FrameTableData::CellText(int column, int row) const
{
    const int frame = FrameOfRow(row);
    if (frame < 0 || column < 0)
        return {};
    if (column == 0)
        return std::to_string(frame + 1);
    const auto& cells = m_content->rows[static_cast<size_t>(frame)];
    return static_cast<size_t>(column) <= cells.size() ? cells[static_cast<size_t>(column) - 1]
                                                       : std::string();
}

bool FrameTableData::CellAbnormal(int column, int row) const
{
    const int frame = FrameOfRow(row);
    const AbnormalFrame* entry = frame >= 0 ? m_content->FindAbnormal(frame) : nullptr;
    return entry && std::find(entry->columns.begin(), entry->columns.end(), column) != entry->columns.end();
}

bool FrameTableData::RowAbnormal(int row) const
{
    const int frame = FrameOfRow(row);
    return frame >= 0 && m_content->FindAbnormal(frame) != nullptr;
}

} // namespace tabulon
