/*
 * Builds, checks, sizes and copies a record made of a fixed part, per-channel arrays packed behind
 * it, and a separate table of texts. Words in the fixed part hold either the byte position of an
 * array, with 0 for absent, or a 1-based index into the text table. Create and CopyQwInfo lay the
 * arrays out through packArrays, and FromBytes accepts positions and indexes only after checking
 * them. CopyQwInfoField moves one field by its code, using the field table to choose between text,
 * plain bytes and array entries.
 */
#include "base/records/QwInfo.h"

#include <algorithm>
#include <cstring>

using bytes::readAt;
using bytes::writeAt;

namespace {

// Rows are indexed by field code. For a per-element row the offset is that of the word holding the
// array's position, not of the data, and the size is that of one entry; otherwise offset and size
// describe the bytes in the fixed part.
constexpr std::array<QwInfoFieldRow, kQwInfoFieldCount> makeFieldTable()
{
    std::array<QwInfoFieldRow, kQwInfoFieldCount> t{};
    for (int32_t code = 0; code < int32_t(kQwInfoFieldCount); ++code)
        t[code] = {code, 0, 0, 0}; // codes without a field keep offset 0 and size 0
    // Leaves id alone, so the ids set for codes 125 to 128 survive their later row calls.
    auto row = [&t](uint32_t code, uint32_t offset, uint32_t perElement, uint32_t size) {
        t[code].offset = offset;
        t[code].per_element = perElement;
        t[code].size = size;
    };
    row(0, 0, 0, 4); // client_x, standing for the four rectangle words
    row(1, 32, 0, 4);
    row(2, 36, 1, 4);
    row(3, 40, 1, 4);
    row(4, 156, 1, 8);
    row(5, 160, 1, 8);
    row(6, 60, 1, 4);
    row(7, 76, 1, 4);
    row(8, 80, 1, 4);
    row(9, 716, 0, 4);
    row(10, 56, 1, 1);
    row(11, 168, 0, 1);
    row(12, 216, 0, 8);
    row(13, 64, 1, 1);
    row(14, 52, 0, 1);
    row(15, 233, 0, 1);
    row(16, 234, 0, 1);
    row(17, 235, 0, 1);
    row(18, 112, 0, 1);
    row(19, 113, 0, 1);
    row(20, 152, 0, 1);
    row(21, 228, 1, 8);
    row(22, 164, 1, 8);
    row(23, 44, 1, 1);
    row(24, 48, 1, 1);
    row(25, 84, 1, 1);
    row(26, 88, 1, 1);
    row(27, 92, 1, 1);
    row(28, 96, 1, 1);
    row(29, 104, 1, 1);
    row(30, 114, 0, 1);
    row(31, 115, 0, 1);
    row(32, 169, 0, 1);
    row(34, 172, 0, 1);
    row(35, 173, 0, 1);
    row(36, 176, 0, 8);
    row(37, 184, 0, 8);
    row(38, 192, 0, 6);
    row(39, 198, 0, 6);
    row(40, 204, 0, 6);
    row(41, 210, 0, 6);
    row(42, 224, 0, 1);
    row(43, 232, 0, 1);
    row(44, 236, 0, 1);
    row(45, 237, 0, 1);
    row(46, 116, 1, 4);
    row(47, 238, 0, 1);
    row(48, 120, 0, 1);
    row(49, 240, 1, 4);
    row(50, 244, 1, 4);
    row(52, 248, 0, 20);
    row(53, 268, 0, 80);
    row(54, 348, 0, 80);
    row(55, 100, 1, 1);
    row(56, 108, 1, 1);
    row(57, 500, 0, 4);
    row(58, 504, 0, 4);
    row(59, 472, 0, 8);
    row(60, 480, 0, 8);
    row(61, 488, 0, 8);
    row(62, 496, 0, 1);
    row(63, 497, 0, 1);
    row(64, 498, 0, 1);
    row(65, 499, 0, 1);
    row(66, 508, 0, 1);
    row(67, 509, 0, 1);
    row(68, 510, 0, 1);
    row(69, 512, 0, 8);
    row(70, 520, 0, 8);
    row(71, 528, 0, 8);
    row(72, 536, 0, 8);
    row(73, 544, 0, 4);
    row(74, 552, 0, 8);
    row(75, 560, 0, 4);
    row(76, 568, 0, 8);
    row(77, 576, 0, 4);
    row(78, 580, 0, 4);
    row(79, 584, 0, 1);
    row(80, 592, 0, 16);
    row(81, 608, 0, 16);
    row(82, 624, 0, 16);
    row(83, 640, 0, 16);
    row(84, 656, 0, 16);
    row(85, 672, 0, 16);
    // The motor unit texts are flagged per-element with 1-byte entries although they are text slots; the
    // size computation skips them.
    row(87, 688, 1, 1);
    row(88, 692, 1, 1);
    row(89, 696, 1, 1);
    row(95, 121, 0, 1);
    row(96, 428, 0, 3);
    row(97, 136, 0, 1);
    row(98, 137, 0, 1);
    row(99, 431, 0, 1);
    row(100, 432, 0, 1);
    row(101, 436, 1, 1);
    row(102, 440, 1, 8);
    row(103, 444, 1, 8);
    row(104, 448, 0, 1);
    row(105, 452, 1, 8);
    row(106, 456, 1, 8);
    row(107, 460, 0, 1);
    row(108, 464, 1, 4);
    row(109, 468, 0, 1);
    row(110, 140, 1, 4);
    row(111, 144, 1, 4);
    row(112, 700, 0, 4);
    row(118, 68, 0, 1);
    // Codes 119 to 124 get ids 65530 to 65535 and no row, so their size stays 0 and
    // CopyQwInfoField refuses them.
    for (int32_t code = 119; code <= 124; ++code)
        t[code].id = 65530 + (code - 119);
    for (uint32_t code = 125; code <= 128; ++code)
        t[code].id = -1;
    row(125, 72, 1, 1);
    row(126, 124, 1, 4);
    row(127, 128, 1, 4);
    row(128, 132, 1, 4);
    return t;
}

constexpr auto kFieldTable = makeFieldTable();

// Adds up the bytes one channel takes across the per-element rows. Codes 87 to 89 are left out
// because their words are text indexes with no array behind them; counting them would give 136
// instead of 133.
constexpr uint32_t perElementSum()
{
    uint32_t sum = 0;
    for (uint32_t code = 0; code < kQwInfoFieldCount; ++code)
        if (kFieldTable[code].per_element && (code < 87 || code > 89))
            sum += kFieldTable[code].size;
    return sum;
}
constexpr uint32_t kPerElementSum = perElementSum();
static_assert(kPerElementSum == 133);
static_assert(kPerElementSum + 1 == qwinfo::kPerElementBytes); // card_exist has no row

constexpr uint32_t packedSum()
{
    uint32_t sum = 0;
    for (const auto& a : qwinfo::kPackedArrays)
        sum += a.element_size;
    return sum;
}
// Ties the size formula to the list packArrays walks: if the two sums differed, a fully packed
// record would overrun its buffer or leave a gap at the end.
static_assert(packedSum() == qwinfo::kPerElementBytes);

// Lists the offsets of the 50 text index words. The first 40 are two runs of 20 words, 268 to 344
// and 348 to 424, and the last ten are single slots. The order here is also the order in which
// setTextAt numbers the texts.
constexpr std::array<uint32_t, 50> makeTextSlots()
{
    std::array<uint32_t, 50> s{};
    for (uint32_t i = 0; i < 20; ++i) {
        s[i] = 268 + 4 * i;
        s[20 + i] = 348 + 4 * i;
    }
    const uint32_t ten[] = {724, 736, 748, 760, 688, 692, 696, 840, 844, 848};
    for (uint32_t i = 0; i < 10; ++i)
        s[40 + i] = ten[i];
    return s;
}
constexpr auto kTextSlots = makeTextSlots();

// One shared empty table for records without texts, so that m_strings can be dereferenced without
// a null check.
const std::shared_ptr<const QwInfo::StringTable>& emptyTable()
{
    static const std::shared_ptr<const QwInfo::StringTable> table = std::make_shared<QwInfo::StringTable>();
    return table;
}

// Computed in 64 bits so that a large channel count cannot wrap before the caller compares it with
// UINT32_MAX. The last term is the one byte per channel for card_exist, so 4 channels add 4 x 133
// + 4 = 536 bytes to the fixed part.
uint64_t sizeForChannels64(uint64_t channels)
{
    return qwinfo::kFixedSize + channels * kPerElementSum + channels;
}

// The packed walk: every array present gets the next position behind the fixed part.
uint32_t packArrays(bytes::MutableBytes block, uint32_t channels, const uint8_t* source,
                    bytes::Bytes sourceBytes)
{
    // Without a source, all arrays are placed as long as there are channels. With one, an absent
    // array gets position 0 and takes no space, so the copy may come out shorter than the source.
    // With 2 channels, a present array of 4-byte entries moves the cursor on by 8. The caller must
    // provide room for the full size, and the buffers must not overlap because of memcpy.
    uint64_t cursor = qwinfo::kFixedSize;
    for (const auto& a : qwinfo::kPackedArrays) {
        const uint64_t bytes = uint64_t(channels) * a.element_size;
        uint32_t from = 0;
        if (source) {
            from = readAt<uint32_t>(sourceBytes, a.offset).value_or(0);
            if (from != 0 && (from < qwinfo::kFixedSize || uint64_t(from) + bytes > sourceBytes.size()))
                from = 0; // cannot happen for a record that passed its checks; treated as absent
        }
        const bool presentArray = channels != 0 && (source == nullptr || from != 0);
        if (!presentArray) {
            writeAt<uint32_t>(block, a.offset, 0);
            continue;
        }
        writeAt<uint32_t>(block, a.offset, static_cast<uint32_t>(cursor));
        if (source)
            std::memcpy(block.data() + cursor, source + from, bytes);
        cursor += bytes;
    }
    return static_cast<uint32_t>(cursor);
}

} // namespace

const std::array<QwInfoFieldRow, kQwInfoFieldCount> QwInfoFieldTable = kFieldTable;

const std::array<uint32_t, 50>& qwinfo::TextSlots()
{
    return kTextSlots;
}

uint32_t CalcQwInfoSizeForChannels(uint32_t channels)
{
    const uint64_t size = sizeForChannels64(channels);
    // 0 reports a size that does not fit 32 bits; it cannot be a real result, since the fixed part
    // alone is larger.
    return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

uint32_t CalcQwInfoSize(const QwInfo* info)
{
    return info ? CalcQwInfoSizeForChannels(info->channel()) : 0;
}

uint32_t CalcQwInfoSizeWithStrings(const QwInfo* info)
{
    if (!info)
        return 0;
    uint64_t size = CalcQwInfoSize(info);
    // A text counts its length plus one byte, so "abc" adds 4. Counting goes by slot, so a text
    // named by two slots is added twice.
    for (uint32_t slot : kTextSlots)
        if (auto text = info->text(qwinfo::Text{slot}))
            size += text->size() + 1;
    return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

QwInfo::QwInfo() : m_bytes(qwinfo::kFixedSize, 0), m_strings(emptyTable()) {}

std::optional<QwInfo> QwInfo::Create(uint32_t channels, uint32_t groups)
{
    if (channels > kMaxChannels)
        return std::nullopt;
    QwInfo info;
    info.m_bytes.assign(CalcQwInfoSizeForChannels(channels), 0);
    info.set(qwinfo::channel, channels);
    info.set(qwinfo::max_element_group, groups);
    packArrays(info.m_bytes, channels, nullptr, {});
    return info;
}

// Takes over a received block only after checking what later reads rely on. The length test comes
// first because the channel count and the position words are read from the fixed part without a
// further check.
std::optional<QwInfo> QwInfo::FromBytes(bytes::Bytes block, StringTable strings)
{
    if (block.size() < qwinfo::kFixedSize)
        return std::nullopt;
    const uint32_t channels = *readAt<uint32_t>(block, qwinfo::channel.offset);
    // The computed size is only an upper limit: a block with absent arrays is legitimately
    // shorter.
    if (channels > kMaxChannels || block.size() > CalcQwInfoSizeForChannels(channels))
        return std::nullopt;
    for (const auto& a : qwinfo::kPackedArrays) {
        const uint32_t at = *readAt<uint32_t>(block, a.offset);
        if (at == 0)
            continue;
        // The sum is done in 64 bits, so a position near UINT32_MAX cannot wrap round and pass.
        if (at < qwinfo::kFixedSize || uint64_t(at) + uint64_t(channels) * a.element_size > block.size())
            return std::nullopt;
    }
    for (uint32_t slot : kTextSlots)
        if (*readAt<uint32_t>(block, slot) > strings.size())
            return std::nullopt;
    QwInfo info;
    info.m_bytes.assign(block.begin(), block.end());
    info.m_strings = std::make_shared<const StringTable>(std::move(strings));
    return info;
}

const QwInfo::StringTable& QwInfo::strings() const
{
    return *m_strings;
}

std::optional<std::string> QwInfo::textAt(uint32_t slot) const
{
    const uint32_t index = readAt<uint32_t>(m_bytes, slot).value_or(0);
    if (index == 0 || index > m_strings->size())
        return std::nullopt;
    return (*m_strings)[index - 1];
}

void QwInfo::setTextAt(uint32_t slot, std::string_view value)
{
    // A fresh, compact table holding exactly the texts the slots name: the shared one stays untouched
    // for the copies that use it, and repeated changes do not make the table grow.
    auto table = std::make_shared<StringTable>();
    // The slot's old index is read through textAt before it is overwritten, and m_strings is
    // replaced only after the loop, because the remaining slots still refer to the old table. Two
    // slots that shared an entry end up with one each.
    for (uint32_t s : kTextSlots) {
        std::optional<std::string> text =
            s == slot ? std::optional<std::string>(std::string(value)) : textAt(s);
        if (!text) {
            writeAt<uint32_t>(m_bytes, s, 0);
            continue;
        }
        table->push_back(std::move(*text));
        writeAt<uint32_t>(m_bytes, s, static_cast<uint32_t>(table->size()));
    }
    m_strings = std::move(table);
}

// Writes a compacted copy and returns the bytes used, or 0 on failure. The destination must hold
// the full computed size even if absent arrays make the result shorter. Text words are copied as
// plain indexes, so they mean something only together with the source's table.
uint32_t CopyQwInfo(bytes::MutableBytes destination, const QwInfo* source)
{
    if (!source)
        return 0;
    const uint32_t size = CalcQwInfoSize(source);
    if (size == 0 || destination.size() < size)
        return 0;
    const bytes::Bytes from = source->bytes();
    // The fixed part brings the source's array positions along; packArrays then replaces them with
    // positions valid in the destination.
    std::memcpy(destination.data(), from.data(), qwinfo::kFixedSize);
    return packArrays(destination, source->channel(), from.data(), from);
}

uint32_t CopyQwInfo(QwInfo* destination, const QwInfo* source)
{
    if (!destination || !source)
        return 0;
    // Packing into a separate buffer lets a record be copied onto itself and leaves the
    // destination unchanged on failure.
    std::vector<uint8_t> block(CalcQwInfoSize(source), 0);
    const uint32_t written = CopyQwInfo(block, source);
    if (written == 0)
        return 0;
    block.resize(written);
    // Sharing the table is enough because the indexes are copied unchanged and setTextAt swaps in
    // a new table instead of editing this one.
    destination->m_strings = source->m_strings;
    destination->m_bytes = std::move(block);
    return written;
}

// Returns false for a code out of range, a code without a field, or an array that either record
// lacks.
bool CopyQwInfoField(QwInfo& destination, const QwInfo& source, uint32_t code)
{
    if (code >= kQwInfoFieldCount)
        return false;
    const QwInfoFieldRow& row = QwInfoFieldTable[code];
    if (row.size == 0)
        return false;
    // Texts have to be copied by value, since an index from the source would name a different
    // entry, or none, in the destination's table. The same holds for codes 87 to 89, which must be
    // caught before their per-element flag leads to the array path.
    if (code == 53 || code == 54) {
        const qwinfo::TextTable<20> table{row.offset};
        for (uint32_t i = 0; i < 20; ++i) {
            if (auto text = source.text(table, i))
                destination.setText(table, i, *text);
            else
                destination.set(qwinfo::Scalar<uint32_t>{row.offset + 4 * i}, 0u);
        }
        return true;
    }
    if (code >= 87 && code <= 89) {
        const qwinfo::Text slot{row.offset};
        if (auto text = source.text(slot))
            destination.setText(slot, *text);
        else
            destination.clearText(slot);
        return true;
    }
    if (!row.per_element) {
        const uint32_t size = code == 0 ? 16 : row.size; // code 0 stands for the whole rectangle
        std::memcpy(destination.m_bytes.data() + row.offset, source.m_bytes.data() + row.offset, size);
        return true;
    }
    const uint32_t from = *readAt<uint32_t>(source.m_bytes, row.offset);
    const uint32_t to = *readAt<uint32_t>(destination.m_bytes, row.offset);
    if (from == 0 || to == 0)
        return false;
    // Only the channels both records have are copied: from 4 channels into 2, the first 2 entries
    // move; from 2 into 4, the last 2 keep their values.
    const uint64_t entries = std::min(source.channel(), destination.channel());
    const uint64_t bytes = entries * row.size;
    // Both arrays were checked against their own buffers when the records were made; check again in case
    // `channel` was changed in place since.
    if (from + bytes > source.m_bytes.size() || to + bytes > destination.m_bytes.size())
        return false;
    std::memcpy(destination.m_bytes.data() + to, source.m_bytes.data() + from, bytes);
    return true;
}
