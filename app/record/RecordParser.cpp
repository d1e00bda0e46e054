/*
 * Decodes legacy binary headers and data records into device information and frames. The header
 * lists which items and channels were recorded, while the data record holds offset words leading
 * to plain runs of values without tags, so the parser walks the header's lists in step with a
 * cursor over each run. A value is consumed or skipped only by those lists; one wrong step shifts
 * everything behind it. Reads past the end yield 0 or not-a-number instead of failing. FillFrame
 * releases the frame's records and attaches new ones, and the size methods work from the same
 * words without building anything. The owner's record supplies the channel count, so the owner
 * must outlive the parser.
 */
#include "app/record/RecordParser.h"

#include "app/record/ItemTable.h"
#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace record {

namespace {

// Marks a value that was not recorded or could not be read, which a measured 0 must not be
// confused with.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

template <class T> std::optional<T> ReadAt(bytes::Bytes b, uint64_t offset)
{
    // The offset is compared first so that the subtraction cannot go below zero. Adding the size
    // to the offset instead could wrap for a huge offset.
    if (offset > b.size() || b.size() - offset < bytes::Codec<T>::size)
        return std::nullopt;
    return bytes::Codec<T>::read(b.data() + offset);
}

uint32_t Word(bytes::Bytes b, uint64_t offset)
{
    // A word outside the bytes reads as 0, which the callers take as a count of nothing or as an
    // area that is not there.
    return ReadAt<uint32_t>(b, offset).value_or(0);
}

// Reads consecutive values of a value area; past the end of the bytes every read fails.
class Cursor {
public:
    Cursor(bytes::Bytes b, uint64_t start) : m_b(b), m_pos(start) {}
    template <class T> std::optional<T> next()
    {
        std::optional<T> v = ReadAt<T>(m_b, m_pos);
        // A failed read parks the position behind the end so that later, smaller reads fail too.
        // With 4 bytes left, a failed double would otherwise let the next float succeed and return
        // a piece of the wrong value.
        if (v)
            m_pos += bytes::Codec<T>::size;
        else
            m_pos = m_b.size() + 1;
        return v;
    }

private:
    bytes::Bytes m_b;
    uint64_t m_pos;
};

// An item-id list of the header: count word and offset word.
std::vector<uint16_t> IdList(bytes::Bytes header, uint64_t countWord, uint64_t offsetWord)
{
    std::vector<uint16_t> ids;
    const uint32_t count = Word(header, countWord);
    const uint32_t offset = Word(header, offsetWord);
    // Offset 0 means that the header has no such list, whatever the count word says.
    if (offset == 0)
        return ids;
    // The count is limited to the whole 16-bit ids between the offset and the end of the header.
    // In an 800-byte header with offset 790 and count 100, 5 ids fit and 5 are read, so a wild
    // count cannot cause a huge allocation.
    const uint64_t fits = offset < header.size() ? (header.size() - offset) / 2 : 0;
    const uint64_t n = std::min<uint64_t>(count, fits);
    ids.reserve(n);
    for (uint64_t k = 0; k < n; ++k)
        ids.push_back(bytes::Codec<uint16_t>::read(header.data() + offset + 2 * k));
    return ids;
}

bool Recorded(uint32_t mask, uint32_t channel, uint32_t fileChannels)
{
    // The test against 32 must come before the shift, since shifting a 32-bit word by 32 or more
    // is undefined. Mask bits at or above the file's channel count are ignored.
    return channel < fileChannels && channel < 32 && ((mask >> channel) & 1u) != 0;
}

// Harmonic array items 0 to 16.
constexpr QwHarmonicArray kHarmonicItems[] = {
    QwHarmonicArray::u,       QwHarmonicArray::i,      QwHarmonicArray::p,     QwHarmonicArray::s,
    QwHarmonicArray::q,       QwHarmonicArray::lambda, QwHarmonicArray::phase, QwHarmonicArray::u_phase,
    QwHarmonicArray::i_phase, QwHarmonicArray::z,      QwHarmonicArray::rs,    QwHarmonicArray::xs,
    QwHarmonicArray::rp,      QwHarmonicArray::xp,     QwHarmonicArray::u_hdf, QwHarmonicArray::i_hdf,
    QwHarmonicArray::p_hdf};

// The index is the motor item id, 0 to 5, so the order is part of the file format.
constexpr double QwMotorData::*kMotorItems[] = {&QwMotorData::speed, &QwMotorData::torque,
                                                &QwMotorData::theta, &QwMotorData::sync_sp,
                                                &QwMotorData::pm,    &QwMotorData::slip};

// Header offsets of the setting arrays.
constexpr uint32_t kHeaderKind = 8, kHeaderChannels = 32, kHeaderMask = 712, kHeaderSamples = 768;
// Record offsets of the value areas.
constexpr uint32_t kChannelValues = 44, kGroupValues = 48, kGroupCount = 52, kHarmonicArrays = 56,
                   kOrderCount = 60, kUserValues = 64, kSampleValues = 68, kMotorValues = 92,
                   kHeaderImage = 96;

// Record positions of the offset words for the cycle values and their headers. Channel and group
// headers are 24 bytes apart; a header starts with its entry count, followed for channels and the
// motor by a status word.
constexpr uint32_t kCycleValues = 76, kCycleChannelHeaders = 80, kCycleGroupHeaders = 84,
                   kCycleMotorHeader = 88;

// The entry counts of a record's cycle values, each bounded by what the record could hold (8 bytes a value).
struct CycleHeaders {
    std::vector<uint32_t> channelCount, channelStatus; // by channel (0 for channels not recorded)
    std::vector<uint32_t> groupCount;
    uint32_t motorCount = 0, motorStatus = 0, motorValidate = 0;
    uint32_t points = 0; // the largest count
    // Cycle item ids in list order, which is also the order of the values in the record.
    std::vector<uint16_t> items;
};

// The entry counts, status words and validity of the record's cycle headers, whatever the header lists.
CycleHeaders ReadCycleCounts(bytes::Bytes record, uint32_t n, uint32_t g, uint32_t fileChannels,
                             uint32_t mask)
{
    CycleHeaders c;
    c.channelCount.assign(n, 0);
    c.channelStatus.assign(n, 0);
    c.groupCount.assign(g, 0);
    // A record of 80,000 bytes allows at most 10,000 entries per count, and no record allows more
    // than 1,048,576. These counts size the result arrays, so they are bounded before anything is
    // allocated.
    const uint32_t most = static_cast<uint32_t>(std::min<uint64_t>(record.size() / 8, 1u << 20));
    auto bounded = [&](uint32_t v) { return std::min(v, most); };
    if (const uint32_t at = Word(record, kCycleChannelHeaders); at != 0) {
        // With mask 5 and three file channels, channel 0 has the header at the start and channel 2
        // the one 24 bytes on. Channel 1 has none and keeps count 0, so k must advance for
        // recorded channels only.
        uint32_t k = 0; // headers follow each other for the recorded channels
        for (uint32_t i = 0; i < n; ++i) {
            if (!Recorded(mask, i, fileChannels))
                continue;
            c.channelCount[i] = bounded(Word(record, uint64_t(at) + 24ull * k));
            c.channelStatus[i] = Word(record, uint64_t(at) + 24ull * k + 4);
            ++k;
        }
    }
    // Group headers are not subject to the channel mask: group j has header j.
    if (const uint32_t at = Word(record, kCycleGroupHeaders); at != 0)
        for (uint32_t j = 0; j < g; ++j)
            c.groupCount[j] = bounded(Word(record, uint64_t(at) + 24ull * j));
    if (const uint32_t at = Word(record, kCycleMotorHeader); at != 0) {
        c.motorCount = bounded(Word(record, at));
        c.motorStatus = Word(record, uint64_t(at) + 4);
        c.motorValidate = Word(record, uint64_t(at) + 8);
    }
    // One number of points serves the whole processed record, so it must cover the longest of the
    // channel, group and motor lists.
    for (uint32_t v : c.channelCount)
        c.points = std::max(c.points, v);
    for (uint32_t v : c.groupCount)
        c.points = std::max(c.points, v);
    c.points = std::max(c.points, c.motorCount);
    return c;
}

// The cycle headers as the reading takes them: only a record with cycle values and a header with cycle
// items has any entries.
CycleHeaders ReadCycleHeaders(bytes::Bytes header, bytes::Bytes record, uint32_t n, uint32_t g,
                              uint32_t fileChannels, uint32_t mask)
{
    std::vector<uint16_t> items = IdList(header, 748, 752);
    // Both are needed: the items say what the values mean, and the offset says where they are.
    const bool cycles = !items.empty() && Word(record, kCycleValues) != 0;
    // Without cycle values no header is read: every count stays 0.
    CycleHeaders c = ReadCycleCounts(cycles ? record : bytes::Bytes{}, n, g, fileChannels, mask);
    c.items = std::move(items);
    return c;
}

// Sizes announced by a file are summed without wrapping: a sum or product beyond 64 bits is the largest
// value.
uint64_t SizeSum(uint64_t a, uint64_t b)
{
    uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}
uint64_t SizeProduct(uint64_t a, uint64_t b)
{
    uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

// Cycle values: for each listed item, the entry count of values of every recorded channel (items 0 to 11),
// of every group (12 to 17) or of the motor (18 to 24), value k into result k. A result array that an item
// uses starts as not-a-number.
// A processed record for the frame, in its pool when it has one; nullopt when it cannot be made.
std::optional<QW_DATA_EX> MakeProcessed(const qwdata::qwdata_frame& frame, const QwDataExShape& shape)
{
    return frame.pool() ? QW_DATA_EX::CreateIn(*frame.pool(), shape) : QW_DATA_EX::Create(shape);
}

void FillCycles(QW_DATA_EX& ex, bytes::Bytes record, const CycleHeaders& c, uint32_t n, uint32_t g)
{
    // Values arrive item by item across all channels, while the record takes complete results per
    // channel. They are gathered here first and stored at the end.
    std::vector<std::vector<QwCycleElementResult>> channels(n);
    std::vector<std::vector<QwCycleGroupResult>> groups(g);
    std::vector<QwCycleMotorResult> motor;
    auto nanFilled = []<class R>(std::vector<R>& v, uint32_t count) {
        // Only the first item that uses an array fills it; a later one must not wipe the values
        // already read. With a count of 0 the array stays empty, which later marks it as having
        // nothing to store.
        if (!v.empty() || count == 0)
            return;
        R r;
        for (auto m : R::fields)
            r.*m = kNaN;
        v.assign(count, r);
    };
    Cursor cursor(record, Word(record, kCycleValues));
    // The order is item, then channel or group, then entry. With items 0 and 1 and two channels of
    // two entries each, the area holds 8 doubles, and item 1 of channel 1, entry 0, is the
    // seventh, 48 bytes from the start.
    for (uint16_t id : c.items) {
        // The id range selects the table, and taking off the start of the range gives the field:
        // id 14 is group field 2, id 20 is motor field 2. Ids from 25 up consume no value.
        if (id < 12) {
            for (uint32_t i = 0; i < n; ++i) {
                nanFilled(channels[i], c.channelCount[i]);
                for (uint32_t k = 0; k < c.channelCount[i]; ++k)
                    channels[i][k].*QwCycleElementResult::fields[id] = cursor.next<double>().value_or(kNaN);
            }
        } else if (id < 18) {
            for (uint32_t j = 0; j < g; ++j) {
                nanFilled(groups[j], c.groupCount[j]);
                for (uint32_t k = 0; k < c.groupCount[j]; ++k)
                    groups[j][k].*QwCycleGroupResult::fields[id - 12] = cursor.next<double>().value_or(kNaN);
            }
        } else if (id < 25) {
            nanFilled(motor, c.motorCount);
            for (uint32_t k = 0; k < c.motorCount; ++k)
                motor[k].*QwCycleMotorResult::fields[id - 18] = cursor.next<double>().value_or(kNaN);
        }
    }
    // Counts and status words are stored even when they are 0; result arrays are stored only where
    // an item used them.
    for (uint32_t i = 0; i < n; ++i) {
        ex.set(qwdataex::cycle_count, i, c.channelCount[i]);
        ex.set(qwdataex::cycle_status, i, c.channelStatus[i]);
        if (!channels[i].empty())
            ex.set(qwdataex::cycle_results, i, std::span<const QwCycleElementResult>(channels[i]));
    }
    ex.set(qwdataex::cycle_group_count, g);
    for (uint32_t j = 0; j < g; ++j) {
        ex.set(qwdataex::cycle_group_results_count, j, c.groupCount[j]);
        if (!groups[j].empty())
            ex.set(qwdataex::cycle_group_results, j, std::span<const QwCycleGroupResult>(groups[j]));
    }
    ex.set(qwdataex::cycle_motor_count, c.motorCount);
    ex.set(qwdataex::cycle_motor_status, c.motorStatus);
    ex.set(qwdataex::cycle_motor_validate, c.motorValidate);
    if (!motor.empty())
        ex.set(qwdataex::cycle_motor_results, 0, std::span<const QwCycleMotorResult>(motor));
}

// What every record parser keeps: the owner, the integer properties and the item-id lists.
class CRecordParseBase : public IRecordParser {
public:
    // The wrapper is not owned and is consulted again at each use, so a record replaced in it
    // takes effect at the next call.
    explicit CRecordParseBase(const CQwInfoWrapper* owner) : m_owner(owner) {}

    void SetProperty1(int32_t value) override { m_properties[0] = value; }
    int32_t GetProperty1() const override { return m_properties[0]; }
    int32_t GetProperty2() const override { return m_properties[1]; }
    int32_t GetProperty3() const override { return m_properties[2]; }
    int32_t GetProperty4() const override { return m_properties[3]; }
    const uint16_t* GetItemList1() const override { return First(0); }
    uint32_t GetItemList1Size() const override { return Size(0); }
    const uint16_t* GetItemList2() const override { return First(1); }
    uint32_t GetItemList2Size() const override { return Size(1); }
    const uint16_t* GetItemList3() const override { return First(2); }
    uint32_t GetItemList3Size() const override { return Size(2); }
    const uint16_t* GetItemList4() const override { return First(3); }
    uint32_t GetItemList4Size() const override { return Size(3); }
    const uint16_t* GetItemList5() const override { return First(4); }
    uint32_t GetItemList5Size() const override { return Size(4); }
    const uint16_t* GetItemList6() const override { return First(5); }
    uint32_t GetItemList6Size() const override { return Size(5); }
    int32_t GetProperty5() const override { return m_properties[4]; }
    int32_t GetProperty6() const override { return m_properties[5]; }
    const uint16_t* GetItemList7() const override { return First(6); }
    uint32_t GetItemList7Size() const override { return Size(6); }
    void SetProperty5(int32_t value) override { m_properties[4] = value; }
    void SetProperty6(int32_t value) override { m_properties[5] = value; }

protected:
    // Without an owner or a record the count is 0, and frames are then made without channels.
    uint32_t channels() const { return m_owner && m_owner->record() ? m_owner->record()->channel() : 0; }

    const CQwInfoWrapper* m_owner;

private:
    const uint16_t* First(size_t list) const
    {
        // An empty list is given out as null, because the data pointer of an empty vector has no
        // defined value.
        return m_lists[list].empty() ? nullptr : m_lists[list].data();
    }
    uint32_t Size(size_t list) const { return static_cast<uint32_t>(m_lists[list].size()); }

    // Index i holds property i + 1; the sixth starts at 1, the others at 0.
    std::array<int32_t, 6> m_properties{0, 0, 0, 0, 0, 1};
    std::array<std::vector<uint16_t>, 7> m_lists;
};

// Keeps no state between calls beyond what the base holds: each call works from the bytes passed
// in and the owner's record, so the header has to be supplied again with every data record.
class CRecordInfoParser final : public CRecordParseBase {
public:
    using CRecordParseBase::CRecordParseBase;

    uint64_t GetHeaderSectionSize(bytes::Bytes record) const override;
    uint64_t GetSampleSectionSize(bytes::Bytes header) const override;
    uint64_t GetProcessedSectionSize(bytes::Bytes header, bytes::Bytes record) const override;
    uint32_t GetInfoSize(bytes::Bytes header) const override;
    std::optional<QwInfo> FillInfo(bytes::Bytes header) override;
    bool FillFrame(bytes::Bytes header, bytes::Bytes record, qwdata::qwdata_frame& frame) override;

private:
    // The channels a frame gets: the owner's, at most what a processed record holds.
    uint32_t frameChannels() const { return std::min<uint32_t>(channels(), QW_DATA_EX::kMaxElements); }
    // The three fill helpers return false only when their record cannot be made. An area that is
    // missing from the data or does not fit leaves its part of the frame absent or at defaults and
    // still counts as success.
    bool FillHeader(bytes::Bytes record, uint32_t n, uint32_t fileChannels, qwdata::qwdata_frame& frame);
    bool FillSamples(bytes::Bytes header, bytes::Bytes record, uint32_t n, uint32_t fileChannels,
                     qwdata::qwdata_frame& frame);
    bool FillProcessed(bytes::Bytes header, bytes::Bytes record, uint32_t n, uint32_t fileChannels,
                       qwdata::qwdata_frame& frame);
};

uint64_t CRecordInfoParser::GetHeaderSectionSize(bytes::Bytes record) const
{
    if (Word(record, kHeaderImage) == 0)
        return 0;
    // The size follows the channels of the frame, not those of the file, just as FillHeader makes
    // the record.
    return QW_DATA_HDR::kHeadSize + uint64_t(QW_DATA_HDR::kBytesPerElement) * frameChannels();
}

uint64_t CRecordInfoParser::GetSampleSectionSize(bytes::Bytes header) const
{
    const uint32_t kind = Word(header, kHeaderKind);
    // Only kinds 1 and 2 carry samples.
    if (kind != 1 && kind != 2)
        return 0;
    const uint64_t fileChannels = Word(header, kHeaderChannels);
    // Voltage and current of a channel share one pair array; speed and torque have one each here.
    std::vector<bool> channelSeen(1u << 15, false);
    uint64_t arrays = 0;
    // With 2 file channels and codes 0, 1, 2, 4 and 5, codes 0 and 1 share the array of channel 0,
    // code 2 adds one for channel 1, and 4 and 5 add one each for speed and torque: 4 arrays.
    for (uint16_t code : IdList(header, 772, 776)) {
        if (code >= 2 * fileChannels) {
            ++arrays;
        } else if (!channelSeen[code / 2u]) {
            // Half of a 16-bit code is at most 32767, so it fits the 32768 flags for any list.
            channelSeen[code / 2u] = true;
            ++arrays;
        }
    }
    // Each array counts 8 bytes per sample. For 4 frame channels, 1000 samples and 4 arrays the
    // result is 20 + 16 + 32,000 = 32,036 bytes.
    const uint64_t pairs = SizeProduct(8ull * Word(header, kHeaderSamples), arrays);
    return SizeSum(20 + 4ull * frameChannels(), pairs);
}

uint64_t CRecordInfoParser::GetProcessedSectionSize(bytes::Bytes header, bytes::Bytes record) const
{
    const uint32_t kind = Word(header, kHeaderKind);
    // Only kinds 0 and 2 carry processed values.
    if (kind != 0 && kind != 2)
        return 0;
    const uint64_t n = frameChannels();
    const uint32_t g = std::min<uint32_t>(Word(record, kGroupCount), QW_DATA_EX::kMaxGroups);
    // The order count is cut to what the record could hold as 4-byte floats, the same limit that
    // FillProcessed uses.
    const uint64_t orders = std::min<uint64_t>(Word(record, kOrderCount), record.size() / 4);
    const uint64_t items = IdList(header, 724, 728).size();
    const uint64_t harmonic = SizeProduct(n * orders, items + 9);
    // For one channel with no groups, orders or cycle entries this gives 584 + 664 = 1248 bytes,
    // and the cycle part below adds 12 to make 1260.
    uint64_t size = SizeSum(584 + 4 * (166 * n + 126ull * g), SizeProduct(4, harmonic));
    // The counts are read whether or not the header lists cycle items, so entries can be included
    // here that FillProcessed would not read.
    const CycleHeaders cycles = ReadCycleCounts(record, static_cast<uint32_t>(n), g,
                                                Word(header, kHeaderChannels), Word(header, kHeaderMask));
    // The entry sizes match the item ranges at 8 bytes a value: 7 motor items make 56, 12 channel
    // items 96 and 6 group items 48.
    size = SizeSum(size, 12 * n + 8ull * g + 56ull * cycles.motorCount);
    for (uint32_t entries : cycles.channelCount)
        size = SizeSum(size, 96ull * entries);
    for (uint32_t entries : cycles.groupCount)
        size = SizeSum(size, 48ull * entries);
    return size;
}

uint32_t CRecordInfoParser::GetInfoSize(bytes::Bytes /*header*/) const
{
    // Depends on the owner's record alone; the header has no influence on it.
    return m_owner ? CalcQwInfoSizeWithStrings(m_owner->record()) : 0;
}

std::optional<QwInfo> CRecordInfoParser::FillInfo(bytes::Bytes header)
{
    if (header.empty() || !m_owner || !m_owner->record())
        return std::nullopt;
    // Starts from a copy of the device's record, so a setting the header does not carry keeps the
    // device's value. The copy also keeps the device's channel count.
    QwInfo info = *m_owner->record();
    // Only channels known to both sides are overwritten. With 6 device channels and 4 in the
    // header, elements 0 to 3 come from the file and 4 and 5 stay as the device has them.
    const uint32_t n = std::min(info.channel(), Word(header, kHeaderChannels));
    // These settings lie directly in the header. If the header is too short for one, it becomes 0
    // instead of keeping the device's value, unlike the arrays below.
    info.set(qwinfo::update_rate, Word(header, 40));
    info.set(qwinfo::independent, ReadAt<int8_t>(header, 60).value_or(0));
    info.set(qwinfo::effiency_compensation, ReadAt<int8_t>(header, 76).value_or(0));
    info.set(qwinfo::meas_mode, ReadAt<uint8_t>(header, 128).value_or(0));
    // The field's type also sets the stride: a one-byte setting is read from consecutive bytes, a
    // double from every eighth.
    auto copy = [&]<class T>(qwinfo::PerElement<T> field, uint32_t offsetWord) {
        const uint32_t offset = Word(header, offsetWord);
        if (offset == 0)
            return;
        for (uint32_t e = 0; e < n; ++e) {
            const std::optional<T> v = ReadAt<T>(header, uint64_t(offset) + uint64_t(e) * sizeof(T));
            if (!v)
                return; // the array runs past the header: the rest stays as the device has it
            info.set(field, e, *v);
        }
    };
    // The number is the header position of a word that holds the array's offset, not the position
    // of the values themselves.
    copy(qwinfo::v_range, 44);
    copy(qwinfo::c_range, 48);
    copy(qwinfo::v_auto_range, 52);
    copy(qwinfo::c_auto_range, 56);
    copy(qwinfo::ext_sensor, 64);
    copy(qwinfo::wiring, 68);
    copy(qwinfo::wiring_compensation, 72);
    copy(qwinfo::compensation_3v3a, 80);
    copy(qwinfo::u_mode, 84);
    copy(qwinfo::i_mode, 88);
    copy(qwinfo::sync, 92);
    copy(qwinfo::trigger_mode, 96);
    copy(qwinfo::ad_mode, 100);
    copy(qwinfo::u_line_filter, 104);
    copy(qwinfo::i_line_filter, 108);
    copy(qwinfo::u_freq_filter, 112);
    copy(qwinfo::i_freq_filter, 116);
    copy(qwinfo::c_ext_range, 124);
    copy(qwinfo::v_min_range, 132);
    copy(qwinfo::c_min_range, 136);
    copy(qwinfo::c_ext_min_range, 140);
    copy(qwinfo::vt, 164);
    copy(qwinfo::ct, 168);
    copy(qwinfo::sf, 172);
    copy(qwinfo::ext_ratio, 236);
    copy(qwinfo::ug, 248);
    copy(qwinfo::ig, 252);
    copy(qwinfo::limits_on, 444);
    copy(qwinfo::u_limits, 448);
    copy(qwinfo::i_limits, 452);
    copy(qwinfo::u_offset, 460);
    copy(qwinfo::i_offset, 464);
    copy(qwinfo::phase_offset, 472);
    // The user-defined function texts of the device do not describe the recording.
    for (uint32_t k = 0; k < 20; ++k) {
        // The slots are addressed as plain 32-bit words 4 bytes apart, so slot 3 lies 12 bytes
        // behind the start of its table.
        info.set(qwinfo::Scalar<uint32_t>{qwinfo::user_def_unit.offset + 4 * k}, 0u);
        info.set(qwinfo::Scalar<uint32_t>{qwinfo::user_def_expression.offset + 4 * k}, 0u);
    }
    return info;
}

bool CRecordInfoParser::FillHeader(bytes::Bytes record, uint32_t n, uint32_t fileChannels,
                                   qwdata::qwdata_frame& frame)
{
    const uint32_t image = Word(record, kHeaderImage);
    // An absent image, or one that does not fit, is no failure: the frame simply gets no header.
    // The bound is tested before the subtraction, which could otherwise wrap.
    if (image == 0 || image > record.size() || record.size() - image < QW_DATA_HDR::kHeadSize)
        return true;
    std::optional<QW_DATA_HDR> made =
        frame.pool() ? QW_DATA_HDR::CreateIn(*frame.pool(), n) : QW_DATA_HDR::Create(n);
    if (!made)
        return false; // no room in the frame's pool
    QW_DATA_HDR& hdr = *made;
    // Elements the file does not have are still written below, as zero.
    const uint32_t count = std::min(n, fileChannels);
    auto copy = [&]<class T>(qwdatahdr::PerElement<T> field, uint32_t slot) {
        // Two bases are in play: the slot is counted from the start of the image, but the offset
        // found there is counted from the start of the record.
        const uint32_t offset = Word(record, uint64_t(image) + slot);
        for (uint32_t e = 0; e < n; ++e) {
            const std::optional<T> v = offset != 0 && e < count
                                           ? ReadAt<T>(record, uint64_t(offset) + uint64_t(e) * sizeof(T))
                                           : std::nullopt;
            hdr.set(field, e, v.value_or(T{}));
        }
    };
    copy(qwdatahdr::sample_u_freq, 0);
    copy(qwdatahdr::sample_i_freq, 4);
    copy(qwdatahdr::u_range_over, 8);
    copy(qwdatahdr::i_range_over, 12);
    copy(qwdatahdr::hardware_ready, 16);
    copy(qwdatahdr::u_real_range, 28);
    copy(qwdatahdr::i_real_range, 32);
    // The single values lie in the image itself and are read in place, without an offset word.
    hdr.set(qwdatahdr::speed_range_over, ReadAt<uint8_t>(record, uint64_t(image) + 20).value_or(0));
    hdr.set(qwdatahdr::torque_range_over, ReadAt<uint8_t>(record, uint64_t(image) + 21).value_or(0));
    hdr.set(qwdatahdr::current_meas_mode, Word(record, uint64_t(image) + 24));
    hdr.set(qwdatahdr::speed_real_range, ReadAt<double>(record, uint64_t(image) + 40).value_or(0));
    hdr.set(qwdatahdr::torque_real_range, ReadAt<double>(record, uint64_t(image) + 48).value_or(0));
    std::array<uint8_t, 16> extra{};
    // This copy has no bounds check of its own. It reads bytes 56 to 71 of the image and relies on
    // the size test at the top, so kHeadSize must not drop below 72.
    std::copy_n(record.data() + image + 56, extra.size(), extra.begin());
    hdr.set(qwdatahdr::hdr_extra, extra);
    frame.AttachFrameHeader(std::move(hdr));
    return true;
}

bool CRecordInfoParser::FillSamples(bytes::Bytes header, bytes::Bytes record, uint32_t n,
                                    uint32_t fileChannels, qwdata::qwdata_frame& frame)
{
    const std::vector<uint16_t> codes = IdList(header, 772, 776);
    const uint64_t samples = Word(header, kHeaderSamples);
    // A sample area as long as the record or longer cannot be in it.
    if (samples * codes.size() * 4 >= record.size() || samples > QW_DATA::kMaxSamples)
        return true;
    std::optional<QW_DATA> data = frame.pool()
                                      ? QW_DATA::CreateIn(*frame.pool(), n, static_cast<uint32_t>(samples))
                                      : QW_DATA::Create(n, static_cast<uint32_t>(samples));
    if (!data)
        return false; // no room in the frame's pool
    const std::vector<double> nan(samples, kNaN);
    // One flag per channel and one more, at index n, for the speed and torque pair.
    std::vector<bool> laidOut(n + 1, false);
    const uint32_t offset = Word(record, kSampleValues);
    Cursor cursor(record, offset);
    std::vector<double> values(samples);
    for (uint16_t code : codes) {
        // The values are read before it is decided whether the code is wanted, because a skipped
        // channel's samples still occupy the area and the next code starts behind them.
        for (uint64_t k = 0; k < samples; ++k)
            values[k] = offset != 0 ? static_cast<double>(cursor.next<float>().value_or(kNaNf)) : kNaN;
        // With 3 file channels, code 4 is the voltage of channel 2 and code 5 its current, while 6
        // is speed and 7 torque. The limit is even, so an even code is the first of its pair in
        // both ranges.
        const bool motor = code >= 2u * fileChannels;
        const uint32_t channel = motor ? n : code / 2u;
        if (channel > n)
            continue; // a channel the device does not have
        // On the first code of a pair both halves are set to not-a-number, so a voltage recorded
        // alone leaves its current marked as missing. Doing this again for the second code would
        // erase the first.
        if (!laidOut[channel]) {
            laidOut[channel] = true;
            if (motor) {
                data->SetSpeedSamples(nan);
                data->SetTorqueSamples(nan);
            } else {
                data->SetVoltageSamples(channel, nan);
                data->SetCurrentSamples(channel, nan);
            }
        }
        const bool first = code % 2 == 0;
        if (motor)
            first ? data->SetSpeedSamples(values) : data->SetTorqueSamples(values);
        else
            first ? data->SetVoltageSamples(channel, values) : data->SetCurrentSamples(channel, values);
    }
    frame.AttachSampleData(std::move(*data));
    return true;
}

bool CRecordInfoParser::FillProcessed(bytes::Bytes header, bytes::Bytes record, uint32_t n,
                                      uint32_t fileChannels, qwdata::qwdata_frame& frame)
{
    const uint32_t mask = Word(header, kHeaderMask);
    const std::vector<uint16_t> normalIds = IdList(header, 716, 720);
    const std::vector<uint16_t> harmonicIds = IdList(header, 724, 728);
    const std::vector<uint16_t> userIds = IdList(header, 732, 736);
    const std::vector<uint16_t> motorIds = IdList(header, 756, 760);
    // The group count comes from the data record, not the header, and is capped at what a
    // processed record can hold.
    const uint32_t g = std::min<uint32_t>(Word(record, kGroupCount), QW_DATA_EX::kMaxGroups);
    // Orders beyond what the record could hold for one array are not believed.
    const uint32_t orders =
        static_cast<uint32_t>(std::min<uint64_t>(Word(record, kOrderCount), record.size() / 4));
    const uint32_t harmonicArea = Word(record, kHarmonicArrays);

    const CycleHeaders cycles = ReadCycleHeaders(header, record, n, g, fileChannels, mask);
    // The shape has to be complete before the record is made, because room for cycles and harmonic
    // orders is fixed at creation. That is why the cycle counts are read first.
    QwDataExShape shape = QwDataExFrameShape(n, g);
    if (cycles.points > 0) {
        shape.cycle = true;
        shape.cycle_points = cycles.points;
    }
    if (orders > 0) {
        shape.harmonic_orders = orders;
        shape.harmonic_spectrum = orders;
    }
    // If this fails, the whole frame read fails; there is no frame with only part of its processed
    // values.
    std::optional<QW_DATA_EX> made = MakeProcessed(frame, shape);
    if (!made)
        return false; // no room in the frame's pool
    QW_DATA_EX& ex = *made;
    ex.set(qwdataex::power_validate, 1u);
    ex.set(qwdataex::integ_validate, 1u);

    // Per-channel values.
    const uint32_t channelValues = Word(record, kChannelValues);
    if (!normalIds.empty() && channelValues != 0) {
        Cursor cursor(record, channelValues);
        for (uint32_t i = 0; i < n; ++i) {
            // Every channel is marked as missing before the mask is looked at, so a channel that
            // was not recorded shows not-a-number. When the record has no channel area at all,
            // these values stay as creation left them.
            for (uint32_t k = 0; k < 21; ++k)
                ex.set(qwdataex::doubles(QwDataExRecord::normal), i, 8 * k, kNaN);
            for (uint32_t k = 0; k < 4; ++k)
                ex.set(qwdataex::doubles(QwDataExRecord::power), i, 8 * k, kNaN);
            for (uint32_t k = 0; k < 13; ++k)
                ex.set(qwdataex::doubles(QwDataExRecord::harmonic), i, 8 * k, kNaN);
            for (uint32_t k = 0; k < 11; ++k)
                ex.set(qwdataex::doubles(QwDataExRecord::integ_channel), i, 8 * k, kNaN);
            // The area has no gap for a channel that was not recorded, so the cursor must not move
            // here. With mask 5 and two per-channel ids, the third value belongs to channel 2.
            if (!Recorded(mask, i, fileChannels))
                continue;
            for (uint16_t id : normalIds) {
                const auto place = ItemPlaceOf(id);
                // Ids from 62 up belong to the group area, and an id without a place is unknown;
                // neither consumes a value here.
                if (id > 61 || !place)
                    continue;
                // A failed read leaves the not-a-number set above.
                if (const auto v = cursor.next<double>())
                    ex.set(qwdataex::doubles(place->record), i, place->offset, *v);
            }
        }
    }
    // Per-group values.
    const uint32_t groupValues = Word(record, kGroupValues);
    if (groupValues != 0) {
        Cursor cursor(record, groupValues);
        // The same id list serves the groups, of which only ids 62 to 98 are used. No mask applies
        // and nothing is preset, so a value that cannot be read stays as creation left it.
        for (uint32_t j = 0; j < g; ++j) {
            for (uint16_t id : normalIds) {
                const auto place = ItemPlaceOf(id);
                if (id < 62 || id > 98 || !place)
                    continue;
                if (const auto v = cursor.next<double>())
                    ex.set(qwdataex::doubles(place->record), j, place->offset, *v);
            }
        }
    }
    // Without any entries the shape above was made without cycles, so there is nothing to fill.
    if (cycles.points > 0)
        FillCycles(ex, record, cycles, n, g);
    // Motor values.
    QwMotorData motor;
    // The motor block is stored in any case; without a motor area its six values are all
    // not-a-number.
    motor.validate = 1;
    for (auto member : kMotorItems)
        motor.*member = kNaN;
    if (const uint32_t motorValues = Word(record, kMotorValues); motorValues != 0) {
        Cursor cursor(record, motorValues);
        for (uint16_t id : motorIds) {
            // This guards the table lookup below and, since it comes before the read, keeps the
            // cursor in place for ids outside the table.
            if (id > 5)
                continue;
            if (const auto v = cursor.next<double>())
                motor.*kMotorItems[id] = *v;
        }
    }
    ex.set(qwdataex::motor, motor);
    // Harmonic arrays: each recorded channel reads its own arrays, one after the other.
    if (orders > 0 && harmonicArea != 0) {
        Cursor cursor(record, harmonicArea);
        std::vector<float> values(orders);
        // With 50 orders and two known ids, each recorded channel takes 2 * 50 * 4 = 400 bytes,
        // and the next recorded channel follows directly.
        for (uint32_t i = 0; i < n; ++i) {
            if (!Recorded(mask, i, fileChannels))
                continue;
            for (uint16_t id : harmonicIds) {
                if (id >= std::size(kHarmonicItems))
                    continue;
                // Orders past the end of the record become 0 here, not the not-a-number used for
                // the other values.
                for (uint32_t k = 0; k < orders; ++k)
                    values[k] = cursor.next<float>().value_or(0.0f);
                ex.set(qwdataex::harmonic_array(kHarmonicItems[id]), i, std::span<const float>(values));
            }
        }
    }
    // User values.
    for (uint32_t k = 0; k < 20; ++k)
        ex.set(qwdataex::user_data, k, kNaN);
    if (const uint32_t userValues = Word(record, kUserValues); userValues != 0) {
        Cursor cursor(record, userValues);
        // The id is the slot while the list order is the order of the values: with ids 3 and 7,
        // the first double goes to slot 3 and the second to slot 7.
        for (uint16_t id : userIds) {
            if (id >= 20)
                continue;
            if (const auto v = cursor.next<double>())
                ex.set(qwdataex::user_data, id, *v);
        }
    }
    // The record is handed over only once it is complete, so the frame never holds one that is
    // half filled.
    frame.AttachProcessedData(std::move(ex));
    return true;
}

bool CRecordInfoParser::FillFrame(bytes::Bytes header, bytes::Bytes record, qwdata::qwdata_frame& frame)
{
    // The fixed part of a data record reaches its header-image word.
    if (header.size() < kHeaderKind + 4 || record.size() < kHeaderImage + 4)
        return false;
    // Two channel counts travel together from here: n, from the device, sizes what is built, and
    // the file's count decides how the bytes are laid out. Swapping them would misread any
    // recording whose channel count differs from the device's.
    const uint32_t n = frameChannels();
    const uint32_t fileChannels = Word(header, kHeaderChannels);
    const uint32_t kind = Word(header, kHeaderKind);
    // The frame's records come from its pool when it has one; a pool without room fails the read.
    frame.ReleaseRecords();
    if (!FillHeader(record, n, fileChannels, frame))
        return false;
    // Kind 0 has processed values, 1 samples and 2 both. Any other kind gets a processed record
    // without values and succeeds. After a failure the frame may still hold what was attached
    // before it, so the result decides whether the frame can be used.
    if (kind == 0 || kind == 2) {
        if (!FillProcessed(header, record, n, fileChannels, frame))
            return false;
    } else if (std::optional<QW_DATA_EX> zero = MakeProcessed(frame, QwDataExFrameShape(n, 0))) {
        frame.AttachProcessedData(std::move(*zero)); // a samples-only record has no processed values
    } else {
        return false;
    }
    if ((kind == 1 || kind == 2) && !FillSamples(header, record, n, fileChannels, frame))
        return false;
    return true;
}

} // namespace

std::unique_ptr<IRecordParser> CreateRecordInfoParser(int type, const CQwInfoWrapper* owner)
{
    // Types 0 and 1 get the same parser; any other type gives null, which the caller has to test
    // for.
    if (type != 0 && type != 1)
        return nullptr;
    return std::make_unique<CRecordInfoParser>(owner);
}

} // namespace record
