/*
 * Reads a recording frame by frame and turns the chosen item of each trend into timed points,
 * which go to a sink in batches. The tables at the top map item numbers to catalogue functions,
 * units and element types; the model uses the same tables through the exported functions, so list,
 * captions and run agree on what an item number means. RunQw75TrendAnalysis parses each record
 * into one reused container and reads the values through the helper for its kind. It moves the
 * reader's shared record position, so nothing else may step through the records during a run.
 */
#include "views/Tabulon_Qw75/Qw75TrendRun.h"

#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "base/bytes/Codec.h"
#include "data/CQwData.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75DataFilter.h"
#include "data/Qw75ItemValue.h"
#include "data/Qw75UpdateData.h"
#include "views/Tabulon_Qw75/FileInfo.h"

#include <algorithm>
#include <cmath>

namespace tabulon75 {

namespace {

// A span stands for `rows` successive list rows whose function numbers count up from
// firstFunction. The order of the spans is the row order, and the item numbers stored in trends
// index it, so inserting a span shifts the meaning of every later item.
struct Span {
    int rows;
    int firstFunction;
    bool hasOrder;
    bool motor;
};

// The normal rows as runs of consecutive item numbers. Row 20 (λ(), item 19) takes orders as the
// catalogue's item does.
constexpr Span kNormalSpans[] = {
    {6, 1, false, false},   {2, 120, false, false}, {7, 7, false, false},   {9, 14, true, false},
    {2, 23, false, false},  {8, 25, true, false},   {9, 33, false, false},  {2, 122, false, false},
    {6, 124, true, false},  {6, 42, false, false},  {2, 98, false, false},  {10, 48, false, false},
    {3, 108, false, false}, {3, 142, false, false}, {10, 58, false, false}, {1, 118, false, false},
    {3, 113, false, false}, {1, 119, false, false}, {6, 145, false, false}, {5, 68, false, false},
    {5, 73, false, true},   {1, 107, false, true},  {4, 134, false, true},  {1, 140, false, true},
    {1, 139, false, true},  {20, 78, false, false},
};

// Type 0 is read per element, type 1 per element or group, type 2 per motor.
struct CycleItem {
    const wchar_t* unit;
    int type;
};

constexpr CycleItem kCycleItems[19] = {{L"V", 0},   {L"V", 0},   {L"A", 0},  {L"A", 0},   {L"V", 1},
                                       {L"A", 1},   {L"W", 1},   {L"VA", 1}, {L"var", 1}, {L"", 1},
                                       {L"Hz", 0},  {L"Hz", 0},  {L"Nm", 2}, {L"Nm", 2},  {L"rpm", 2},
                                       {L"rpm", 2}, {L"rpm", 2}, {L"Nm", 2}, {L"W", 2}};

constexpr const wchar_t* kFlickerUnits[7] = {L"V", L"Hz", L"%", L"%", L"ms", L"", L""};

// Value `index` of a block of doubles; NaN where the block does not reach.
double ValueAt(bytes::Bytes values, int64_t index)
{
    // A negative index must be caught before the cast to size_t, which would turn it into a huge
    // offset.
    if (index < 0)
        return NAN;
    return bytes::readAt<double>(values, 8 * static_cast<size_t>(index)).value_or(NAN);
}

// The value of IEC item `item` (orders for rows 0 to 7) of element e, or NaN.
double IecValue(const data::CQwIECHarmonicData& data, uint32_t e, int item, int order)
{
    if (item >= 0 && item < 8) {
        // Rows 0 to 3 read the subgroup block and rows 4 to 7 the intermediate one, each storing
        // four doubles per order. Item 5 at order 3 is value 4 * 3 + 1 = 13 of the second block.
        const bool inter = item >= 4;
        // An order past those the block carries reads as no value, never past the frame.
        const uint32_t carried = inter ? data.GetISubGroupCount(e) : data.GetSubGroupCount(e);
        if (order < 0 || static_cast<uint32_t>(order) >= carried)
            return NAN;
        return ValueAt(inter ? data.GetISubGroupValues(e) : data.GetSubGroupValues(e),
                       4 * int64_t{order} + (inter ? item - 4 : item));
    }
    // Items past the orders index two further blocks from their own start: item 20 is value 20 -
    // 17 = 3 of the second.
    if (item >= 8 && item <= 16)
        return ValueAt(data.GetStatValues(e), item - 8);
    if (item >= 17 && item <= 24)
        return ValueAt(data.GetInterStatValues(e), item - 17);
    return NAN;
}

double CycleValue(const data::CQwCycleData& data, int channels, int element, int item)
{
    if (element < 0)
        return NAN;
    const auto e = static_cast<uint32_t>(element);
    // Each block starts its own count. Element values use the item number as it is, group values
    // start at item 4 and motor values at item 12, so item 6 of a group is value 2. Group numbers
    // likewise start after the channels.
    switch (Qw75CycleItemType(item)) {
    case 0:
        return ValueAt(data.GetCycleValues(e), item);
    case 1:
        return element < channels
                   ? ValueAt(data.GetCycleValues(e), item)
                   : ValueAt(data.GetCycleValuesEx(e - static_cast<uint32_t>(channels)), item - 4);
    case 2:
        return ValueAt(data.GetCycleMotorValues(e), item - 12);
    default:
        return NAN;
    }
}

int ChannelCount(const IQwInfo& info)
{
    const auto n = records::get(info.GetGeneralInfo(), device::layout::general::kChannel);
    // A channel count outside 1 to 7 is replaced by 7, so CycleValue always has a usable border
    // between elements and groups.
    return n >= 1 && n <= 7 ? static_cast<int>(n) : 7;
}

} // namespace

const std::vector<Qw75NormalTrendRow>& Qw75NormalTrendRows()
{
    // Built once on the first call; the language lets only one thread do it, so the worker and the
    // user interface can both ask. For example, row 6 is the first of the second span and gets
    // function 120.
    static const std::vector<Qw75NormalTrendRow> rows = [] {
        std::vector<Qw75NormalTrendRow> out;
        for (const Span& s : kNormalSpans)
            for (int i = 0; i < s.rows; ++i)
                out.push_back({s.firstFunction + i, s.hasOrder, s.motor});
        return out;
    }();
    return rows;
}

int Qw75CycleItemType(int item)
{
    // An item outside the table gives -1, which matches no type, so callers offer no motors or
    // groups and CycleValue returns NaN.
    return item >= 0 && item < 19 ? kCycleItems[item].type : -1;
}

std::wstring Qw75TrendItemUnit(int kind, int item)
{
    switch (kind) {
    case 1:
        if (item >= 0 && item < static_cast<int>(Qw75NormalTrendRows().size()))
            if (const auto* f =
                    data::FindQw75Function(Qw75NormalTrendRows()[static_cast<size_t>(item)].function))
                return f->unit ? f->unit : L"";
        return {};
    case 2:
        return item >= 0 && item < tabulon::kIecTrendItems ? tabulon::IecTrendItems()[item].unit : L"";
    case 3:
        return item >= 0 && item < 19 ? kCycleItems[item].unit : L"";
    case 5:
        return item >= 0 && item < 7 ? kFlickerUnits[item] : L"";
    default:
        return {};
    }
}

double Qw75TrendSecondsPerFrame(const IQwInfo& info, int kind)
{
    // IEC and flicker frames have a fixed length; the other kinds take the recording's update
    // rate, where 50 gives 0.05 seconds.
    if (kind == 2)
        return 0.2;
    if (kind == 5)
        return 2.0;
    return UpdateRateOf(info) / 1000.0;
}

data::Qw75UpdateData Qw75NormalUpdateData(const IQwInfo& info, int channels)
{
    // The masks are set up first and the groups then added to the same object; a negative channel
    // count is raised to 0 before it becomes unsigned.
    data::Qw75UpdateData update;
    data::InitElementMasks(update, channels);
    data::BuildSigmaGroups(info, update, static_cast<uint32_t>(std::max(channels, 0)));
    return update;
}

bool RunQw75TrendAnalysis(tabulon::QW75_multi_file_reader& reader, int kind,
                          const std::vector<tabulon::TrendRunEntry>& entries, const std::atomic<bool>& cancel,
                          tabulon::TrendRunSink& sink)
{
    const IQwInfo& info = reader.FileInfo();
    const int channels = ChannelCount(info);
    const double step = Qw75TrendSecondsPerFrame(info, kind);
    const uint32_t frames = reader.GetFrameCount();
    // Units are stored by trend number, not by position among the entries, and the full array goes
    // along with every batch.
    std::array<std::wstring, tabulon::kTrendCount> units;
    for (const tabulon::TrendRunEntry& e : entries)
        if (e.trend >= 0 && e.trend < tabulon::kTrendCount)
            units[static_cast<size_t>(e.trend)] = Qw75TrendItemUnit(kind, e.item);
    data::QW75_multi_file_reader& records = reader.Records();
    // The position may be anywhere from earlier use, and NextRecord continues from it, so the run
    // starts by rewinding.
    records.Rewind();
    sink.Started(frames);
    data::CQwDataContainer container;
    data::Qw75UpdateData update = Qw75NormalUpdateData(info, channels);
    std::vector<tabulon::TrendPoint> batch;
    double time = 0;
    bool finished = true;
    for (uint32_t k = 0; k < frames; ++k) {
        // Cancelling is noticed between frames only; the frame being read is still finished.
        if (cancel) {
            finished = false;
            break;
        }
        const data::Qw75RecordRef* record = records.NextRecord();
        container.Reset();
        // A record that does not parse adds nothing and takes no time.
        bool counted = false;
        if (record && container.Parse(record->data)) {
            if (kind == 1) {
                data::Qw75ItemRecord probe;
                data::UpdateLowSignalMasks(container, probe, &info, &update);
                const data::Qw75FrameContext frame = data::MakeQw75FrameContext(container, &info);
                for (const tabulon::TrendRunEntry& e : entries) {
                    if (e.item < 0 || e.item >= static_cast<int>(Qw75NormalTrendRows().size()))
                        continue;
                    const Qw75NormalTrendRow& row = Qw75NormalTrendRows()[static_cast<size_t>(e.item)];
                    // Rows without orders pass -1 as the order, whatever order the trend has
                    // stored.
                    const data::Qw75ItemValue v = data::GetQw75ItemValue(
                        data::MakeQw75Item(row.function, e.element, row.hasOrder ? e.order : -1, channels),
                        frame, update);
                    double value = v.value;
                    // Over-range readings are plotted too. Any other status drops just this point;
                    // the frame still counts towards the time.
                    if ((v.status == data::kQw75Value || v.status == data::kQw75OverRange) &&
                        tabulon::IsPlottableTrendValue(value))
                        batch.push_back({e.trend, value, time});
                }
                counted = true;
            } else if (kind == 2 || kind == 3 || kind == 5) {
                // A frame without the kind's block adds nothing and takes no time.
                const data::CQwData* block = container.GetData(kind == 2 ? 5 : kind == 3 ? 6 : 7);
                counted = block != nullptr;
                for (const tabulon::TrendRunEntry& e : entries) {
                    if (!block || e.element < 0)
                        break;
                    const auto element = static_cast<uint32_t>(e.element);
                    double value = NAN;
                    // GetData returns the common base type, so each cast must pair with the block
                    // number fetched above: 5 for IEC, 6 for cycle and 7 for flicker.
                    if (kind == 2)
                        value = IecValue(*static_cast<const data::CQwIECHarmonicData*>(block), element,
                                         e.item, e.order);
                    else if (kind == 3)
                        value = CycleValue(*static_cast<const data::CQwCycleData*>(block), channels,
                                           e.element, e.item);
                    else if (e.item >= 0 && e.item < 7)
                        value = ValueAt(
                            static_cast<const data::CQwFlickerData*>(block)->GetFlickerValues(element),
                            e.item + 1);
                    if (tabulon::IsPlottableTrendValue(value))
                        batch.push_back({e.trend, value, time});
                }
            }
        }
        container.Reset();
        // Time advances after the points are made, so the first counted frame lies at 0. With a
        // step of 0.2, a skipped second frame puts the third at 0.2, not 0.4.
        if (counted)
            time += step;
        // Progress counts skipped frames as well, so it reaches the total announced by Started.
        sink.Frame();
        if ((k + 1) % tabulon::kTrendBatchFrames == 0) {
            sink.Points(std::move(batch), units);
            // A moved-from vector has no guaranteed content, so it is cleared before it is filled
            // again.
            batch.clear();
        }
    }
    records.Rewind();
    // The remainder of the last batch is sent even after a cancel, and before the closing call, so
    // no points follow Finished or Stopped.
    sink.Points(std::move(batch), units);
    if (finished)
        sink.Finished();
    else
        sink.Stopped();
    return finished;
}

} // namespace tabulon75
