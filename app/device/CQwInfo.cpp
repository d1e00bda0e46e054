/*
 * Keeps an instrument's settings as raw byte records: fixed sections plus lists of element and
 * group records, accessed through typed field descriptors. Serialize lays them out as a chain of
 * typed blocks, and Deserialize walks such a chain back into the same records. Effective ranges,
 * the group table and the formula codes are derived from the raw fields, so a setter writes its
 * field first, refreshes what depends on it, and tells the listeners last, if it tells them. Range
 * lists must be set before UpdateDerivedSettings, which takes each element's smallest ranges from
 * them.
 */
#include "app/device/CQwInfo.h"

#include "base/records/MeasModes.h"

#include <algorithm>
#include <cstring>

namespace layout = device::layout;

namespace {

namespace header = device::layout::blockheader;
constexpr std::uint32_t kHeaderFixedValue = 16;

// Room the caller must always offer besides the element and group records: the blocks of types 1, 3 and 4
// with their headers (2052 bytes), the headers of the element and group blocks (56), and the blocks of
// types 6 to 10 with their headers (571).
constexpr std::size_t kFixedBlobRoom = 2052 + 2 * CQwInfo::kBlockHeaderSize + 571;

// The wiring kinds by code (0 1P2W, 1 1P3W, 2 3P3W, 3 3P4W, 4 3V3A): elements spanned and formula code.
struct WiringKind {
    int span;
    int formula;
};
// Indexed by wiring kind, so the order of the rows matters. Kinds 3 and 4 both span three elements
// and differ only in the formula code, 2 against 3.
constexpr WiringKind kWiringKinds[] = {{1, 1}, {2, 1}, {2, 1}, {3, 2}, {3, 3}};

// Elements one wiring kind spans; 0 for a kind the instrument does not have.
int SpanOf(std::int32_t kind)
{
    // The 0 for an unknown kind is what ScanGroups tests to end its scan. It must not be used as a
    // step, since the scan would then stay on the same element.
    return kind >= 0 && kind < static_cast<std::int32_t>(std::size(kWiringKinds)) ? kWiringKinds[kind].span
                                                                                  : 0;
}

// Formula code of a group of that kind (1 for a kind the instrument does not have).
int FormulaCodeOf(std::int32_t kind)
{
    return kind >= 0 && kind < static_cast<std::int32_t>(std::size(kWiringKinds)) ? kWiringKinds[kind].formula
                                                                                  : 1;
}

// The groups of a wiring as the instrument reads it: from the first element, a kind-0 element stands
// alone, kinds 1 and 2 take the next element with them, 3 and 4 the next two. A kind it does not know, or
// a span that runs past the last element, ends the scan.
template <typename KindAt> std::vector<QwGroupEntry> ScanGroups(std::size_t count, KindAt kindAt)
{
    // Example: the kinds 3, 3, 3, 0, 1, 1 give the groups {3, 0, 2} and {1, 4, 5}. Only the kind
    // of a group's first element is read, because the scan then jumps over the others.
    std::vector<QwGroupEntry> groups;
    std::size_t i = 0;
    while (i < count) {
        const std::int32_t kind = kindAt(i);
        const int span = SpanOf(kind);
        // With six elements, a kind 3 at index 4 would need index 6 (4 + 3 = 7 > 6), so the scan
        // stops there and keeps the groups found before it.
        if (span == 0 || i + span > count)
            break;
        // An element standing alone moves the scan on but gets no entry, so the result lists only
        // groups of two or three elements.
        if (span > 1)
            groups.push_back({kind, static_cast<std::int32_t>(i), static_cast<std::int32_t>(i + span - 1)});
        i += span;
    }
    return groups;
}

float Smallest(const std::vector<float>& ranges)
{
    // The ranges may come in any order. An empty list gives 0, as min_element would return end(),
    // which must not be dereferenced.
    return ranges.empty() ? 0.0f : *std::min_element(ranges.begin(), ranges.end());
}

// The pointer is to the block itself, while blockOffset is the block's distance from the start of
// the blob. Both offsets stored in the header count from the start of the blob, as Deserialize
// reads them.
void PutHeader(std::uint8_t* block, std::uint32_t type, std::size_t blockOffset, std::size_t dataSize,
               std::uint32_t count)
{
    std::span<std::uint8_t> h(block, CQwInfo::kBlockHeaderSize);
    const std::size_t dataOffset = blockOffset + CQwInfo::kBlockHeaderSize;
    records::set(h, header::kMagic, CQwInfo::kMagic);
    records::set(h, header::kType, type);
    // The next block starts right behind this one's data: a block at 0 with 100 data bytes has its
    // data at 28 and its next block at 128. In the last block this equals the blob's length, which
    // is where Deserialize ends normally.
    records::set(h, header::kNext, static_cast<std::uint32_t>(dataOffset + dataSize));
    records::set(h, header::kFixed, kHeaderFixedValue);
    records::set(h, header::kDataSize, static_cast<std::uint32_t>(dataSize));
    records::set(h, header::kCount, count);
    records::set(h, header::kDataOffset, static_cast<std::uint32_t>(dataOffset));
}

} // namespace

CQwInfo::CQwInfo()
{
    // Starts without elements, so every element setter returns false until InitDeviceInfoDefaults
    // or Deserialize brings some. One group record exists even now.
    InitDeviceInfoDefaults(0, 0, 0);
}

// ---- Sections

std::span<std::uint8_t> CQwInfo::FixedSection(int type)
{
    // By section type; the element and group records (types 2 and 5) are not fixed sections.
    using Section = std::span<std::uint8_t> (*)(CQwInfo&);
    // The position in the table is the section type, so the null entries have to stay in place.
    // They make types 2 and 5 return an empty span below.
    static constexpr Section kSections[] = {
        nullptr,
        [](CQwInfo& i) -> std::span<std::uint8_t> { return i.m_general; },
        nullptr,
        [](CQwInfo& i) -> std::span<std::uint8_t> { return i.m_measure; },
        [](CQwInfo& i) -> std::span<std::uint8_t> { return i.m_config; },
        nullptr,
        [](CQwInfo& i) -> std::span<std::uint8_t> { return i.m_other; },
        [](CQwInfo& i) -> std::span<std::uint8_t> { return i.m_fonts; },
        [](CQwInfo& i) -> std::span<std::uint8_t> { return i.m_network; },
        [](CQwInfo& i) -> std::span<std::uint8_t> { return i.m_remote; },
        [](CQwInfo& i) -> std::span<std::uint8_t> { return i.m_hardware; },
    };
    static_assert(std::size(kSections) == layout::kLastSection + 1);
    if (type < layout::kFirstSection || type > layout::kLastSection || kSections[type] == nullptr)
        return {};
    return kSections[type](*this);
}

std::span<const std::uint8_t> CQwInfo::FixedSection(int type) const
{
    // The cast lets both overloads share one table. The return type makes the bytes read-only
    // again for the caller.
    return const_cast<CQwInfo*>(this)->FixedSection(type);
}

// The index counts only for element and group records and is ignored for a fixed section. An index
// out of range or an unknown type gives an empty span. A span of a record points into its vector,
// so it ends when InitDeviceInfoDefaults or Deserialize replaces or grows that vector.
std::span<std::uint8_t> CQwInfo::MutableSection(int type, int index)
{
    if (type == layout::kElement)
        return index >= 0 && static_cast<std::size_t>(index) < m_elements.size()
                   ? std::span<std::uint8_t>(m_elements[index])
                   : std::span<std::uint8_t>();
    if (type == layout::kGroup)
        return index >= 0 && static_cast<std::size_t>(index) < m_groups.size()
                   ? std::span<std::uint8_t>(m_groups[index])
                   : std::span<std::uint8_t>();
    return FixedSection(type);
}

IQwInfo::Bytes CQwInfo::GetSection(int type, int index) const
{
    return const_cast<CQwInfo*>(this)->MutableSection(type, index);
}

IQwInfo::Bytes CQwInfo::GetGeneralInfo() const
{
    return m_general;
}

IQwInfo::Bytes CQwInfo::GetElementInfo(int index) const
{
    return GetSection(layout::kElement, index);
}

IQwInfo::Bytes CQwInfo::GetMeasureInfo() const
{
    return m_measure;
}

IQwInfo::Bytes CQwInfo::GetConfigBlock() const
{
    return m_config;
}

IQwInfo::Bytes CQwInfo::GetGroupInfo(int index) const
{
    return GetSection(layout::kGroup, index);
}

IQwInfo::Bytes CQwInfo::GetSystemInfo() const
{
    return m_hardware;
}

const QwRangeList* CQwInfo::FindItem(std::uint32_t key) const
{
    if (m_rangeLists.empty())
        return nullptr;
    // A key without a list of its own gets the first list of the container, so null is returned
    // only when no list was set. FillSmallestRanges has no such fallback.
    auto it = m_rangeLists.find(key);
    return it != m_rangeLists.end() ? &it->second : &m_rangeLists.begin()->second;
}

std::size_t CQwInfo::GetItemCount() const
{
    // Counts the groups RebuildGroups found, not the group records of section 5, and leaves out
    // elements that stand alone.
    return m_groupTable.size();
}

std::optional<QwGroupEntry> CQwInfo::GetItem(std::size_t index) const
{
    if (index >= m_groupTable.size())
        return std::nullopt;
    return m_groupTable[index];
}

// ---- Defaults

void CQwInfo::InitDeviceInfoDefaults(std::uint32_t elements, std::uint32_t windowHandle, std::uint32_t groups)
{
    // The same limit Deserialize puts on a block's record count, so that a blob made from these
    // records is not refused for having too many.
    elements = std::min<std::uint32_t>(elements, kMaxRecords);
    groups = std::min<std::uint32_t>(groups, kMaxRecords);

    // Each section is cleared before its defaults are set, so a second call leaves nothing of
    // earlier settings. The range lists and the listeners are not touched and outlast the reset.
    m_general.fill(0);
    records::set(m_general, layout::general::kClientX, 0);
    records::set(m_general, layout::general::kClientY, 80);
    records::set(m_general, layout::general::kClientWidth, 1137);
    records::set(m_general, layout::general::kClientHeight, 674);
    records::set(m_general, layout::general::kWindowHandle, windowHandle);
    records::set(m_general, layout::general::kChannel, elements);
    records::set(m_general, layout::general::kElementRecords, elements);
    records::set(m_general, layout::general::kGroupCount, groups);
    // Every wiring group needs at least two elements, so half the count, rounded down, is the most
    // there can be: 7 elements give 3.
    records::set(m_general, layout::general::kWiringGroups, elements / 2);
    records::set(m_general, layout::general::kFuncButtons, 9);

    ElementRecord element{};
    // -1 stands for an element without a card. SetWiring refuses to take such an element into a
    // group of two or three.
    records::set(element, layout::element::kCardKind, -1);
    // The factors start at 1 rather than 0, so that switching scaling on before a factor is set
    // leaves the effective range as it was instead of making it 0.
    records::set(element, layout::element::kVoltageScale, 1.0);
    records::set(element, layout::element::kCurrentScale, 1.0);
    records::set(element, layout::element::kPowerScale, 1.0);
    records::set(element, layout::element::kExtSensorRatio, 1000.0);
    records::set(element, layout::element::kVoltageFilter, 0.0001);
    records::set(element, layout::element::kCurrentFilter, 0.0001);
    m_elements.assign(elements, element);

    m_measure.fill(0);
    records::set(m_measure, layout::measure::kInterval, 500);
    // The mode code is derived from the interval, and the two must change together, as they do in
    // SetUpdateInterval.
    records::set(m_measure, layout::measure::kModeCode, ModeCodeFromInterval(500));

    m_config.fill(0);

    GroupRecord group{};
    records::set(group, layout::group::kSpeedScaling, 1.0);
    records::set(group, layout::group::kTorqueScaling, 1.0);
    records::set(group, layout::group::kPmScaling, 1.0);
    records::set(group, layout::group::kSpeedRange, 10000.0f);
    records::set(group, layout::group::kSpeedPulseUpper, 50.0);
    records::set(group, layout::group::kTorquePulseUpper, 50.0);
    records::set(group, layout::group::kSpeedPulseLower, -50.0);
    records::set(group, layout::group::kTorquePulseLower, -50.0);
    records::set(group, layout::group::kTorqueRateFreqUpper, 15000);
    records::set(group, layout::group::kTorqueRateFreqLower, 5000);
    records::set(group, layout::group::kPulseN, 60);
    records::set(group, layout::group::kPole, 2);
    records::set(group, layout::group::kSpeedUnit, "rpm");
    records::set(group, layout::group::kTorqueUnit, "Nm");
    records::set(group, layout::group::kPmUnit, "W");
    // At least one group record is kept, so section 5 with index 0 has bytes even when groups is
    // 0. The general section still holds the count asked for, here 0.
    m_groups.assign(std::max<std::uint32_t>(groups, 1), group);

    m_other.fill(0);
    records::set(m_other, layout::other::kKeyVoice, 1);
    records::set(m_other, layout::other::kBrightness, 80);
    records::set(m_other, layout::other::kContrast, 50);
    records::set(m_other, layout::other::kVgaEnable, 1);
    records::set(m_other, layout::other::kTouchScreen, 1);

    // "微软雅黑" in the system code page (GBK), the font the instrument's screen uses.
    static constexpr char kFontName[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";
    static constexpr std::int32_t kFontSizes[layout::fonts::kCount] = {20, 17, 24, 22};
    m_fonts.fill(0);
    for (std::size_t f = 0; f < layout::fonts::kCount; ++f) {
        const auto entry = static_cast<std::uint32_t>(f);
        records::set(m_fonts, layout::fonts::Name(entry), kFontName);
        records::set(m_fonts, layout::fonts::Size(entry), kFontSizes[f]);
        records::set(m_fonts, layout::fonts::Weight(entry), 400);
    }

    static constexpr std::uint8_t kNetwork[layout::kNetworkSize] = {
        192, 168, 1, 2, 255, 255, 255, 0, 192, 168, 1, 1, 192, 168, 0, 1, 192, 168, 0, 2};
    std::copy(std::begin(kNetwork), std::end(kNetwork), m_network.begin());

    m_remote.fill(0);
    records::set(m_remote, layout::remote::kDeviceType, 1);
    records::set(m_remote, layout::remote::kGpibAddress, 2);
    records::set(m_remote, layout::remote::kComPort, 3);
    records::set(m_remote, layout::remote::kBaudRate, 115200);
    records::set(m_remote, layout::remote::kByteSize, 8);
    records::set(m_remote, layout::remote::kParity, 0);   // none
    records::set(m_remote, layout::remote::kStopBits, 0); // one stop bit

    m_hardware.fill(0);
    records::set(m_hardware, layout::hardware::kDeviceName, "QW750");
    records::set(m_hardware, layout::hardware::kFuncOptions, "/RA/HM/IEC/FA/FFT/QW/MTR");
    records::set(m_hardware, layout::hardware::kInterOptions, "/GPIB/LAN/VGA/USB/RS-232");
    // Six cards are marked as present whatever the number of elements is.
    for (std::size_t e = 0; e < 6; ++e)
        records::set(m_hardware, layout::hardware::kCardExist, static_cast<std::uint32_t>(e), 1);

    // Comes last because it works on the element records filled above. It brings their effective
    // ranges and the group table into step with the new fields.
    UpdateDerivedSettings();
}

// ---- Blob

std::size_t CQwInfo::SerializedRoom() const
{
    // An upper bound for the caller's buffer: the header of the element block is counted even when
    // there are no elements and Serialize leaves that block out.
    return kFixedBlobRoom + layout::kElementSize * m_elements.size() + layout::kGroupSize * m_groups.size();
}

int CQwInfo::Serialize(void* out, std::size_t* size) const
{
    // On entry *size is the room in the buffer, on success it becomes the number of bytes written.
    // With a result of 1 or 2 nothing is written and *size keeps its value.
    if (!out || !size)
        return 1;
    if (*size < SerializedRoom())
        return 2;

    auto* blob = static_cast<std::uint8_t*>(out);
    std::size_t at = 0;
    // The running offset at moves past header and data after each block. PutHeader needs it as it
    // was before the move, since the header's offsets are made from it.
    auto putSection = [&](int type, std::span<const std::uint8_t> data) {
        PutHeader(blob + at, static_cast<std::uint32_t>(type), at, data.size(), 1);
        std::memcpy(blob + at + kBlockHeaderSize, data.data(), data.size());
        at += kBlockHeaderSize + data.size();
    };
    auto putRecords = [&](int type, const auto& records, std::size_t recordSize) {
        // An empty list writes no block at all, because Deserialize takes a record block with a
        // count of 0 for a failure.
        if (records.empty())
            return;
        const std::size_t dataSize = recordSize * records.size();
        PutHeader(blob + at, static_cast<std::uint32_t>(type), at, dataSize,
                  static_cast<std::uint32_t>(records.size()));
        std::uint8_t* p = blob + at + kBlockHeaderSize;
        // The records are packed one behind the other without gaps, so Deserialize can find the
        // size of one by dividing the data size by the count.
        for (const auto& r : records) {
            std::memcpy(p, r.data(), recordSize);
            p += recordSize;
        }
        at += kBlockHeaderSize + dataSize;
    };

    putSection(layout::kGeneral, m_general);
    putSection(layout::kMeasure, m_measure);
    putSection(layout::kConfig, m_config);
    // The record blocks come after types 1, 3 and 4, so the chain is not sorted by type.
    // Deserialize goes by the type in each header and does not depend on this order.
    putRecords(layout::kElement, m_elements, layout::kElementSize);
    putRecords(layout::kGroup, m_groups, layout::kGroupSize);
    putSection(layout::kOther, m_other);
    putSection(layout::kFonts, m_fonts);
    putSection(layout::kNetwork, m_network);
    putSection(layout::kRemote, m_remote);
    putSection(layout::kHardware, m_hardware);
    *size = at;
    return 0;
}

IQwInfo* CQwInfo::Deserialize(const void* blob, std::size_t length)
{
    if (!blob)
        return nullptr;
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(blob), length);

    // Every offset and size comes from outside: each is checked against the blob before it is used. A
    // block without the magic, or one that does not fit, ends the walk as a failure; the blocks before it
    // stay stored. A blob without any block, or a next-block offset past its end, is a blob cut short: the
    // block it promises is not there. The walk ends normally exactly at the end of the blob or at a
    // next-block offset that does not move forward (a last block may point nowhere, or at itself).
    bool complete = !bytes.empty();
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The loop condition keeps at below the size, so the subtraction cannot wrap. Fewer than
        // 28 bytes left cannot hold a header.
        if (bytes.size() - at < kBlockHeaderSize) {
            complete = false;
            break;
        }
        const auto header = bytes.subspan(at, kBlockHeaderSize);
        if (records::get(header, header::kMagic) != kMagic) {
            complete = false;
            break;
        }
        const std::uint32_t type = records::get(header, header::kType);
        const std::size_t next = records::get(header, header::kNext);
        const std::size_t dataSize = records::get(header, header::kDataSize);
        const std::size_t count = records::get(header, header::kCount);
        const std::size_t dataOffset = records::get(header, header::kDataOffset);

        // A block of an unknown type is not a failure: its data is neither checked nor stored, and
        // the walk goes on at its next offset.
        if (type >= static_cast<std::uint32_t>(layout::kFirstSection) &&
            type <= static_cast<std::uint32_t>(layout::kLastSection)) {
            // The offset is tested first so that the subtraction cannot wrap. Adding offset and
            // size instead could overflow where size_t has 32 bits.
            if (dataOffset > bytes.size() || dataSize > bytes.size() - dataOffset) {
                complete = false;
                break;
            }
            const auto data = bytes.subspan(dataOffset, dataSize);
            if (type == layout::kElement || type == layout::kGroup) {
                // One block holds count records of dataSize / count bytes each.
                if (count == 0 || count > kMaxRecords || dataSize / count == 0) {
                    complete = false;
                    break;
                }
                // The size of a record comes from the blob and may differ from the one used here.
                // A remainder is ignored: 100 bytes for 3 records make 33 bytes each, and the last
                // byte is not read.
                const std::size_t recordSize = dataSize / count;
                // The list grows when needed but never shrinks, so records past count keep what
                // they held. Added records start as zero bytes, not with the defaults. A shorter
                // record from the blob replaces only the leading bytes of the stored one, and a
                // longer one is cut.
                auto store = [&](auto& records) {
                    if (records.size() < count)
                        records.resize(count, {});
                    for (std::size_t i = 0; i < count; ++i)
                        std::memcpy(records[i].data(), data.data() + i * recordSize,
                                    std::min(recordSize, records[i].size()));
                };
                if (type == layout::kElement)
                    store(m_elements);
                else
                    store(m_groups);
            } else {
                // The type is neither 2 nor 5 here and lies within the section range, so the table
                // has an entry for it. Data shorter than the section leaves the section's
                // remaining bytes as they were.
                const auto section = FixedSection(static_cast<int>(type));
                std::memcpy(section.data(), data.data(), std::min(dataSize, section.size()));
            }
        }
        // Tested after the block was stored, so a last block with next 0 still counts. Since at
        // can only grow, a chain that points backwards cannot keep the loop running.
        if (next <= at)
            break;
        // The block at hand is already stored, but the one it promises lies outside the blob. A
        // next offset equal to the size passes here and ends the loop normally.
        if (next > bytes.size()) {
            complete = false;
            break;
        }
        at = next;
    }

    // Runs after a failure too, because the blocks read until then stay stored and may have
    // changed the wiring. The effective and smallest ranges are not recomputed but stay as the
    // records hold them, and no listener is told.
    RebuildGroups();
    return complete ? this : nullptr;
}

// ---- Setters

template <typename Fn> bool CQwInfo::ForElements(int element, Fn fn)
{
    // An element of -1 means all of them; any other index outside the list is refused before fn
    // runs. With no elements even -1 returns false, so a caller never reports a change that
    // reached no record.
    std::size_t first = 0;
    std::size_t last = m_elements.size();
    if (element != -1) {
        if (element < 0 || static_cast<std::size_t>(element) >= m_elements.size())
            return false;
        first = static_cast<std::size_t>(element);
        last = first + 1;
    }
    if (first >= last)
        return false;
    for (std::size_t i = first; i < last; ++i)
        fn(m_elements[i]);
    return true;
}

// Like the other range and auto-range setters, returns its result without telling the listeners.
// The effective range is recomputed at once, so the record never holds a new range beside an old
// effective one.
bool CQwInfo::SetVoltageRange(int element, float range)
{
    return ForElements(element, [&](ElementRecord& r) {
        records::set(r, layout::element::kVoltageRange, range);
        RecomputeEffectiveRanges(r);
    });
}

bool CQwInfo::SetCurrentRange(int element, float range)
{
    return ForElements(element, [&](ElementRecord& r) {
        records::set(r, layout::element::kCurrentRange, range);
        RecomputeEffectiveRanges(r);
    });
}

bool CQwInfo::SetExtSensorRange(int element, float range)
{
    return ForElements(element, [&](ElementRecord& r) {
        records::set(r, layout::element::kExtSensorRange, range);
        RecomputeEffectiveRanges(r);
    });
}

bool CQwInfo::SetVoltageAutoRange(int element, std::uint8_t on)
{
    // The effective ranges do not depend on the auto flags, so nothing is recomputed here.
    return ForElements(element,
                       [&](ElementRecord& r) { records::set(r, layout::element::kVoltageAuto, on); });
}

bool CQwInfo::SetCurrentAutoRange(int element, std::uint8_t on)
{
    return ForElements(element,
                       [&](ElementRecord& r) { records::set(r, layout::element::kCurrentAuto, on); });
}

bool CQwInfo::SetExtSensor(int element, std::uint8_t on)
{
    return ForElements(element, [&](ElementRecord& r) {
        records::set(r, layout::element::kExtSensor, on);
        // The switch decides whether the effective current range comes from the sensor range or
        // from the current range, so it changes even though no range was set.
        RecomputeEffectiveRanges(r);
    });
}

namespace {
// Field ids told to the listeners.
constexpr int kCodeWiring = 6;
constexpr int kCodeExtRatio = 21;
constexpr int kCodeSync = 25;
constexpr int kCodeVoltageLineFilter = 28;
constexpr int kCodeVoltageFreqFilter = 29;
constexpr int kCodeModeCode = 48;
constexpr int kCodeCurrentLineFilter = 55;
constexpr int kCodeCurrentFreqFilter = 56;
} // namespace

// Writes one byte field and tells the listeners once, even when -1 changed several elements. They
// get the field id and the value but not which element changed.
bool CQwInfo::SetElementByte(int element, device::layout::Scalar<std::uint8_t> field, std::uint8_t value,
                             int code)
{
    if (!ForElements(element, [&](ElementRecord& r) { records::set(r, field, value); }))
        return false;
    // The pointer is to a local parameter, so a listener must copy the byte during the call and
    // not keep the pointer.
    NotifyChange(code, &value);
    return true;
}

bool CQwInfo::SetSyncSource(int element, std::uint8_t source)
{
    return SetElementByte(element, layout::element::kSync, source, kCodeSync);
}

bool CQwInfo::SetVoltageLineFilter(int element, std::uint8_t filter)
{
    return SetElementByte(element, layout::element::kVoltageLineFilter, filter, kCodeVoltageLineFilter);
}

bool CQwInfo::SetCurrentLineFilter(int element, std::uint8_t filter)
{
    return SetElementByte(element, layout::element::kCurrentLineFilter, filter, kCodeCurrentLineFilter);
}

bool CQwInfo::SetVoltageFreqFilter(int element, std::uint8_t filter)
{
    return SetElementByte(element, layout::element::kVoltageFreqFilter, filter, kCodeVoltageFreqFilter);
}

bool CQwInfo::SetCurrentFreqFilter(int element, std::uint8_t filter)
{
    return SetElementByte(element, layout::element::kCurrentFreqFilter, filter, kCodeCurrentFreqFilter);
}

bool CQwInfo::SetExtSensorRatio(int element, double ratio)
{
    if (!ForElements(element, [&](ElementRecord& r) {
            records::set(r, layout::element::kExtSensorRatio, ratio);
            RecomputeEffectiveRanges(r);
        }))
        return false;
    // The value told here is a double, while the filter and sync setters pass a single byte. A
    // listener has to choose the type by the code.
    NotifyChange(kCodeExtRatio, &ratio);
    return true;
}

// Gives the elements from element on the wiring kind and dissolves the old groups this cuts into.
// All checks come before the first write, so a refused call changes nothing. Kind 0 on one element
// of a group splits the whole group into single elements.
bool CQwInfo::SetWiring(int element, int kind)
{
    const std::size_t n = m_elements.size();
    if (element < 0 || static_cast<std::size_t>(element) >= n || kind < 0 || kind > 4)
        return false;
    const std::size_t k = static_cast<std::size_t>(element);
    // The last element of the span: kind 3 at element 1 reaches 1 + 3 - 1 = 3. For kind 0 it is
    // the element itself, so it needs no check against n.
    const std::size_t last = k + SpanOf(kind) - 1;
    auto cardKind = [&](std::size_t i) { return records::get(m_elements[i], layout::element::kCardKind); };
    if (kind != 0) {
        if (last >= n)
            return false;
        // With the independent setting on, cards of different kinds may share a group. An element
        // without a card is refused either way.
        const bool independent = records::get(m_measure, layout::measure::kIndependent) != 0;
        for (std::size_t i = k; i <= last; ++i) {
            if (cardKind(i) == -1)
                return false;
            if (!independent && cardKind(i) != cardKind(k))
                return false;
        }
    }

    // Where each element stood before: the first and last element of its old group (itself when single).
    auto wiringAt = [&](std::size_t i) { return records::get(m_elements[i], layout::element::kWiring); };
    // Has to be worked out before any wiring is written, because ScanGroups reads the same fields.
    // Example: with old groups 0-2 and 3-5, kind 1 at element 2 spans 2-3. Elements 0 and 1 go to
    // 0 as the front part, 4 and 5 as the part behind, which leaves 0, 0, 1, 1, 0, 0.
    std::vector<std::pair<std::size_t, std::size_t>> oldGroup(n);
    for (std::size_t i = 0; i < n; ++i)
        oldGroup[i] = {i, i};
    for (const QwGroupEntry& g : ScanGroups(n, wiringAt))
        for (auto i = static_cast<std::size_t>(g.first); i <= static_cast<std::size_t>(g.last); ++i)
            oldGroup[i] = {static_cast<std::size_t>(g.first), static_cast<std::size_t>(g.last)};

    auto setWiring = [&](std::size_t i, std::int32_t w) {
        records::set(m_elements[i], layout::element::kWiring, w);
    };
    // The part of k's old group in front of k falls apart into single elements...
    for (std::size_t i = oldGroup[k].first; i < k; ++i)
        setWiring(i, 0);
    // ...and so does the part of a group behind the span that the span cut into.
    for (std::size_t i = last + 1; i <= oldGroup[last].second; ++i)
        setWiring(i, 0);
    // Every element of the span gets the kind, though ScanGroups reads only the first. Groups
    // lying wholly inside the span are overwritten by this as well.
    for (std::size_t i = k; i <= last; ++i)
        setWiring(i, kind);

    // Comes before the listeners are told, so that one asking for the groups during the call gets
    // the new table.
    RebuildGroups();
    std::int32_t told = kind;
    NotifyChange(kCodeWiring, &told);
    return true;
}

void CQwInfo::SetUpdateInterval(std::uint32_t ms)
{
    // An interval without a code is stored all the same, with 135 as its mode code. The listeners
    // are told the code, not the milliseconds.
    std::uint8_t code = ModeCodeFromInterval(ms);
    records::set(m_measure, layout::measure::kInterval, ms);
    records::set(m_measure, layout::measure::kModeCode, code);
    NotifyChange(kCodeModeCode, &code);
}

std::uint8_t CQwInfo::ModeCodeFromInterval(std::uint32_t ms)
{
    // Every interval of a normal measurement, 25 ms and 200 ms included; 135 marks one without a code.
    return records::MeasModeForInterval(ms, false).value_or(135);
}

// ---- Derived settings

void CQwInfo::SetRangeList(std::uint32_t key, QwRangeList list)
{
    // Replaces an earlier list of the same key. The smallest ranges in the element records follow
    // only at the next UpdateDerivedSettings.
    m_rangeLists[key] = std::move(list);
}

void CQwInfo::FillSmallestRanges(ElementRecord& record) const
{
    const auto key = static_cast<std::uint32_t>(records::get(record, layout::element::kCardKind));
    auto it = m_rangeLists.find(key);
    // Without a list for this kind of card the three smallest ranges keep their present values. A
    // list that exists but is empty sets them to 0.
    if (it == m_rangeLists.end())
        return;
    records::set(record, layout::element::kMinVoltageRange, Smallest(it->second.voltage));
    records::set(record, layout::element::kMinCurrentRange, Smallest(it->second.current));
    records::set(record, layout::element::kMinExtSensorRange, Smallest(it->second.extSensor));
}

void CQwInfo::RecomputeEffectiveRanges(ElementRecord& r)
{
    const double voltage = records::get(r, layout::element::kVoltageRange);
    // Example: a range of 100 with a factor of 10 gives 1000 while scaling is on and 100 while it
    // is off.
    const double effectiveVoltage = records::get(r, layout::element::kVoltageScaleOn)
                                        ? voltage * records::get(r, layout::element::kVoltageScale)
                                        : voltage;

    double effectiveCurrent = records::get(r, layout::element::kCurrentRange);
    // The external sensor goes before current scaling, and the scale factor is then not applied. A
    // sensor range of 2 with a ratio of 1000 gives 2000; without the sensor, a current range of 5
    // with a factor of 20 gives 100.
    if (records::get(r, layout::element::kExtSensor))
        effectiveCurrent = records::get(r, layout::element::kExtSensorRange) *
                           records::get(r, layout::element::kExtSensorRatio);
    else if (records::get(r, layout::element::kCurrentScaleOn))
        effectiveCurrent *= records::get(r, layout::element::kCurrentScale);

    records::set(r, layout::element::kEffectiveVoltageRange, effectiveVoltage);
    records::set(r, layout::element::kEffectiveCurrentRange, effectiveCurrent);
}

void CQwInfo::RebuildGroups()
{
    m_groupTable = ScanGroups(m_elements.size(), [&](std::size_t i) {
        return records::get(m_elements[i], layout::element::kWiring);
    });
    // Filled anew in the order of the group table, so the code at an index belongs to the group at
    // that index.
    m_formulaCodes.clear();
    m_cardKindsDiffer = false;
    for (const QwGroupEntry& g : m_groupTable) {
        m_formulaCodes.push_back(FormulaCodeOf(g.wiring));
        // Comparing each element with the first of its group is enough to find a mix. Cards that
        // differ between two groups do not set the flag.
        const std::int32_t firstKind = records::get(m_elements[g.first], layout::element::kCardKind);
        for (std::int32_t i = g.first + 1; i <= g.last; ++i)
            if (records::get(m_elements[i], layout::element::kCardKind) != firstKind)
                m_cardKindsDiffer = true;
    }
}

void CQwInfo::UpdateDerivedSettings()
{
    for (ElementRecord& r : m_elements) {
        FillSmallestRanges(r);
        RecomputeEffectiveRanges(r);
    }
    RebuildGroups();
}

// ---- Listeners

void CQwInfo::AddListener(IQwInfoListener* listener)
{
    // A listener added twice is kept once, so it is told once per change and a single
    // RemoveListener ends it.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CQwInfo::RemoveListener(IQwInfoListener* listener)
{
    std::erase(m_listeners, listener);
}

void CQwInfo::NotifyChange(int code, const void* value)
{
    // A copy, so that a listener may remove itself (or another) while being told.
    const std::vector<IQwInfoListener*> listeners = m_listeners;
    // The second look into the live list skips a listener that another one removed during this
    // round, as it may no longer exist. One added during the round is told only from the next
    // change on.
    for (IQwInfoListener* l : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end())
            l->OnInfoChanged(code, value);
}
