#include "data/Qw75UpdateData.h"

#include "data/Qw75ItemValue.h"

#include "data/detail/QwInfoFields.h"

#include <algorithm>
#include <array>

namespace data {

namespace layout = device::layout;
using detail::IsInstalled;

Qw75FrameLimits Qw75FrameLimitsFor(const IQwInfo& info)
{
    const IQwInfo::Bytes general = info.GetGeneralInfo();
    const uint32_t declared = detail::ElementCount(general);
    uint32_t elements = 0;
    while (elements < declared && !info.GetElementInfo(static_cast<int>(elements)).empty())
        ++elements;
    const uint32_t declaredMotors = detail::MotorCount(general);
    uint32_t motors = 0;
    while (motors < declaredMotors && !info.GetGroupInfo(static_cast<int>(motors)).empty())
        ++motors;
    Qw75FrameLimits limits;
    limits.elements = elements;
    // A wiring group joins at least two elements.
    limits.wiringGroups = elements / 2;
    limits.motors = std::max<uint32_t>(motors, 1);
    return limits;
}

void CreateLowSignalTables(Qw75UpdateData& record, uint32_t elementCount)
{
    for (int row = 0; row < kQw75QuantityRows; ++row) {
        record.voltageLow[row].assign(elementCount, 0);
        record.currentLow[row].assign(elementCount, 0);
    }
}

void BuildSigmaGroups(const IQwInfo& info, Qw75UpdateData& record, uint32_t elementCount)
{
    std::vector<Qw75Group> groups;
    uint32_t i = 0;
    while (i < elementCount) {
        const IQwInfo::Bytes element = info.GetElementInfo(static_cast<int>(i));
        // Element records are numbered without gaps: past the first missing one there are none.
        if (element.empty())
            break;
        // An empty slot joins nothing, whatever wiring code its record holds: the groups start at the
        // installed elements behind it.
        if (!IsInstalled(element)) {
            i += 1;
            continue;
        }
        const int32_t code = records::get(element, layout::element::kWiring);
        const int32_t at = static_cast<int32_t>(i);
        if (code == 1 || code == 2) {
            groups.push_back({code, at, at + 1});
            i += 2;
        } else if (code == 3 || code == 4) {
            groups.push_back({code, at, at + 2});
            i += 3;
        } else {
            i += 1;
        }
    }
    record.groups = std::move(groups);
}

namespace {

// A plain function: every value cell of voltage, current or power asks for its range.
using ElementValue = double (*)(IQwInfo::Bytes);

void GroupRange(const Qw75UpdateData& record, const Qw75ItemRecord& item, int32_t index, const IQwInfo& info,
                double& range, ElementValue value)
{
    const Qw75IndexRanges& r = item.ranges;
    if (r.IsElement(index)) {
        const IQwInfo::Bytes element = info.GetElementInfo(index);
        if (IsInstalled(element))
            range = value(element);
        return;
    }
    if (!r.IsGroup(index))
        return;
    const int32_t g = r.GroupNumber(index);
    if (g < 0 || static_cast<size_t>(g) >= record.groups.size())
        return;
    const Qw75Group& group = record.groups[static_cast<size_t>(g)];
    bool found = false;
    double best = 0;
    for (int32_t e = group.first; e <= group.last; ++e) {
        const IQwInfo::Bytes element = info.GetElementInfo(e);
        if (!IsInstalled(element))
            break;
        const double v = value(element);
        if (!found || v > best)
            best = v;
        found = true;
    }
    if (found)
        range = best;
}

double VoltageRangeOf(IQwInfo::Bytes element)
{
    return records::get(element, layout::element::kEffectiveVoltageRange);
}

double CurrentRangeOf(IQwInfo::Bytes element)
{
    return records::get(element, layout::element::kEffectiveCurrentRange);
}

} // namespace

void GetQw75VoltageRange(const Qw75UpdateData& record, const Qw75ItemRecord& item, int32_t index,
                         const IQwInfo& info, double& range)
{
    GroupRange(record, item, index, info, range, VoltageRangeOf);
}

void GetQw75CurrentRange(const Qw75UpdateData& record, const Qw75ItemRecord& item, int32_t index,
                         const IQwInfo& info, double& range)
{
    GroupRange(record, item, index, info, range, CurrentRangeOf);
}

void GetQw75PowerRange(const Qw75UpdateData& record, const Qw75ItemRecord& item, int32_t index,
                       const IQwInfo& info, double& range)
{
    GroupRange(record, item, index, info, range,
               [](IQwInfo::Bytes element) { return VoltageRangeOf(element) * CurrentRangeOf(element); });
}

namespace {

// elementOf(j) gives element j's record of the device information; elements j below 64 whose bit of wanted
// is clear keep their flags.
template <class ElementOf>
void UpdateMasks(const CQwDataStatus* status, const CQwNormalData* normal, IQwInfo::Bytes general,
                 const Qw75ItemRecord& item, const IQwInfo& info, Qw75UpdateData* record, ElementOf elementOf,
                 uint64_t wanted)
{
    if (status == nullptr || normal == nullptr || general.empty())
        return;
    // Block 3 offsets of the quantities of each row (rms, mean, dc, rmean, ac) and their factors.
    struct Row {
        int64_t voltage; // -1: the row is never set
        int64_t current;
        double factor;
    };
    static constexpr Row kRows[kQw75QuantityRows] = {
        {16, 24, 1.0}, {32, 40, 2.0}, {-1, -1, 0.0}, {64, 72, 2.0}, {336, 344, 1.0},
    };
    const uint32_t count = detail::ElementCount(general);
    // The tables were sized by their owner; elements past all of them have no flags (the declared count
    // comes from the device information and may be far larger). Each row's tables, and how far both reach,
    // are taken once: a trend refreshes every element at every frame.
    std::array<uint8_t*, kQw75QuantityRows> uFlags{}, iFlags{};
    std::array<size_t, kQw75QuantityRows> rowReach{};
    size_t reach = 0;
    for (int row = 0; row < kQw75QuantityRows; ++row) {
        uFlags[row] = record->voltageLow[row].data();
        iFlags[row] = record->currentLow[row].data();
        rowReach[row] = std::min(record->voltageLow[row].size(), record->currentLow[row].size());
        reach = std::max(reach, rowReach[row]);
    }
    // Element by element: its record, ranges and values serve all five rows (a report looks them up for
    // every frame).
    for (uint32_t j = 0; j < count; ++j) {
        // (An element not wanted is passed before the reach: an element past the tables has every one
        // after it past them too.)
        if (j < 64 && (wanted >> j & 1) == 0)
            continue;
        if (j >= reach)
            break;
        const IQwInfo::Bytes element = elementOf(static_cast<int32_t>(j));
        // An element that is not installed has no signal to call low.
        if (!IsInstalled(element)) {
            for (int row = 0; row < kQw75QuantityRows; ++row)
                if (j < rowReach[row])
                    uFlags[row][j] = iFlags[row][j] = 0;
            continue;
        }
        const bytes::Bytes values = normal->GetElementValues(j);
        double uRange = 0;
        double iRange = 0;
        const int32_t index = static_cast<int32_t>(j);
        if (item.ranges.IsElement(index)) {
            // The element's own ranges: the record just asked for serves both, not two more look-ups.
            uRange = VoltageRangeOf(element);
            iRange = CurrentRangeOf(element);
        } else {
            GetQw75VoltageRange(*record, item, index, info, uRange);
            GetQw75CurrentRange(*record, item, index, info, iRange);
        }
        const bool lowestU = detail::OnLowestVoltageRange(element);
        const bool lowestI = detail::OnLowestCurrentRange(element);
        // The element's values first, all rows together: they lie on several lines of a record the frame
        // has just brought in, and reading them before any flag is written lets those reads overlap. A
        // record that holds them all (every filed one does) is read without a check per value.
        double us[kQw75QuantityRows] = {};
        double is[kQw75QuantityRows] = {};
        constexpr uint64_t kLastValueEnd = 352;
        for (int row = 0; row < kQw75QuantityRows; ++row) {
            if (kRows[row].voltage < 0)
                continue;
            if (values.size() >= kLastValueEnd) {
                us[row] = bytes::Codec<double>::read(values.data() + kRows[row].voltage);
                is[row] = bytes::Codec<double>::read(values.data() + kRows[row].current);
            } else {
                us[row] = bytes::readAt<double>(values, kRows[row].voltage).value_or(0.0);
                is[row] = bytes::readAt<double>(values, kRows[row].current).value_or(0.0);
            }
        }
        for (int row = 0; row < kQw75QuantityRows; ++row) {
            if (j >= rowReach[row])
                continue;
            if (kRows[row].voltage < 0) {
                uFlags[row][j] = iFlags[row][j] = 0;
                continue;
            }
            double uLimit = uRange * 0.005 * kRows[row].factor;
            double iLimit = iRange * 0.005 * kRows[row].factor;
            if (lowestU)
                uLimit *= 3;
            if (lowestI)
                iLimit *= 3;
            uFlags[row][j] = us[row] <= uLimit ? 1 : 0;
            iFlags[row][j] = is[row] <= iLimit ? 1 : 0;
        }
    }
}

} // namespace

void UpdateLowSignalMasks(const CQwDataContainer& container, const Qw75ItemRecord& item, const IQwInfo* info,
                          Qw75UpdateData* record)
{
    if (info == nullptr || record == nullptr)
        return;
    UpdateMasks(
        container.GetData<CQwDataStatus>(), container.GetData<CQwNormalData>(), info->GetGeneralInfo(), item,
        *info, record, [info](int32_t j) { return info->GetElementInfo(j); }, ~uint64_t{0});
}

void UpdateLowSignalMasks(const Qw75FrameContext& frame, const Qw75ItemRecord& item, Qw75UpdateData* record,
                          uint64_t elements)
{
    if (frame.info == nullptr || record == nullptr)
        return;
    // The element records the context fetched for this frame serve, not a fetch per element again.
    UpdateMasks(
        frame.status, frame.normal, frame.general, item, *frame.info, record,
        [&frame](int32_t j) { return frame.ElementInfo(j); }, elements);
}

} // namespace data
