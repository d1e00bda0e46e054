/*
 * Checks that CQwInfo can write its device information as one run of blocks and read it back, and
 * that damaged input is refused without a read outside the buffer. The blocks form a chain: a
 * 28-byte header gives each block's type, data size, record count, data offset and the offset of
 * the next block, and Deserialize follows those offsets from 0. Most tests build a source,
 * serialize it with SerializeOf, change single header words with PutU32 and look at what a fresh
 * target took over. The fixed offsets in them, such as 112 and 2052, hold only while the section
 * sizes stay as BlocksAppearInTheirOrderAndPlaces lists them.
 */
#include "app/device/CQwInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace layout = device::layout;

namespace {

using Blob = std::vector<std::uint8_t>;

// A read that does not fit in the blob gives 0, so a missing header word shows up as a failed
// comparison.
std::uint32_t U32(const Blob& b, std::size_t at)
{
    return bytes::readAt<std::uint32_t>(b, at).value_or(0);
}

void PutU32(Blob& b, std::size_t at, std::uint32_t v)
{
    bytes::writeAt<std::uint32_t>(b, at, v);
}

Blob SerializeOf(const CQwInfo& info)
{
    // The size goes in as the room available and comes back as the bytes written, so the blob is
    // cut to that afterwards.
    Blob blob(info.SerializedRoom());
    std::size_t size = blob.size();
    EXPECT_EQ(info.Serialize(blob.data(), &size), 0);
    blob.resize(size);
    return blob;
}

// A device information that differs from the defaults in every section, so that a copy shows.
void Fill(CQwInfo& info, std::uint32_t elements, std::uint32_t groups)
{
    info.InitDeviceInfoDefaults(elements, 0x42, groups);
    for (int t = layout::kFirstSection; t <= layout::kLastSection; ++t) {
        const int records = t == layout::kElement ? static_cast<int>(elements)
                            : t == layout::kGroup ? static_cast<int>(groups)
                                                  : 1;
        for (int i = 0; i < records; ++i) {
            auto s = info.MutableSection(t, i);
            // The mark tells type and record apart: type 2, record 6 gets 2 * 16 + 6 + 1 = 39. A
            // section or record copied to the wrong place would therefore not compare equal. The
            // marks sit at bytes 40, 81, 122 and so on.
            for (std::size_t b = 40; b < s.size(); b += 41)
                s[b] = static_cast<std::uint8_t>(t * 16 + i + 1);
        }
    }
}

Blob Section(const IQwInfo& info, int type, int index = 0)
{
    auto s = info.GetSection(type, index);
    return {s.begin(), s.end()};
}

TEST(QwInfoBlob, RoomBoundariesAndBlobSizes)
{
    struct Case {
        std::uint32_t elements, groups;
    } cases[] = {{1, 1}, {7, 1}, {4, 3}, {7, 8}};
    for (const Case& c : cases) {
        CQwInfo info;
        info.InitDeviceInfoDefaults(c.elements, 0, c.groups);
        // 2679 is the ten headers, 280 bytes, plus the sections whose size does not depend on the
        // counts. Each element adds 184 bytes and each group 296, so 7 elements and 1 group need
        // 2679 + 1288 + 296 = 4263.
        const std::size_t room = 2679 + 184 * c.elements + 296 * c.groups;
        EXPECT_EQ(info.SerializedRoom(), room);

        // The 16 extra bytes filled with 0xEE are a guard: blob[room] is the first byte behind the
        // blob and must keep that value.
        Blob blob(room + 16, 0xEE);
        // One byte too few must give 2 and leave both buffer and size alone; result 1 is for a
        // null buffer or null size.
        std::size_t size = room - 1;
        EXPECT_EQ(info.Serialize(blob.data(), &size), 2) << c.elements << "/" << c.groups;
        EXPECT_EQ(size, room - 1) << "a refused size stays as it was";
        EXPECT_EQ(blob[0], 0xEE) << "nothing written";

        size = room;
        ASSERT_EQ(info.Serialize(blob.data(), &size), 0);
        EXPECT_EQ(size, 2052 + (28 + 184 * c.elements) + (28 + 296 * c.groups) + 571);
        EXPECT_EQ(blob[room], 0xEE) << "nothing written past the blob";
    }

    CQwInfo info;
    std::size_t size = 1 << 16;
    EXPECT_EQ(info.Serialize(nullptr, &size), 1);
    Blob blob(size);
    EXPECT_EQ(info.Serialize(blob.data(), nullptr), 1);
}

TEST(QwInfoBlob, BlocksAppearInTheirOrderAndPlaces)
{
    CQwInfo info;
    info.InitDeviceInfoDefaults(2, 0, 1);
    const Blob blob = SerializeOf(info);

    // Each block starts where the one before it ends: the first has 28 + 84 bytes, so the next is
    // at 112. The element block comes after type 4 although its type is 2, so the order is not
    // that of the type numbers. Its 368 bytes are two records of 184.
    struct Block {
        std::uint32_t type, at, size, count;
    } expected[] = {{1, 0, 84, 1},     {3, 112, 28, 1},   {4, 168, 1856, 1}, {2, 2052, 368, 2},
                    {5, 2448, 296, 1}, {6, 2772, 20, 1},  {7, 2820, 112, 1}, {8, 2960, 20, 1},
                    {9, 3008, 52, 1},  {10, 3088, 227, 1}};
    for (const Block& b : expected) {
        SCOPED_TRACE(b.type);
        EXPECT_EQ(U32(blob, b.at + 0), CQwInfo::kMagic);
        EXPECT_EQ(U32(blob, b.at + 4), b.type);
        // The next offset of the last block has no block to point at and equals the blob's size,
        // 3088 + 28 + 227 = 3343. That is how a whole blob ends.
        EXPECT_EQ(U32(blob, b.at + 8), b.at + 28 + b.size);
        EXPECT_EQ(U32(blob, b.at + 12), 16u);
        EXPECT_EQ(U32(blob, b.at + 16), b.size);
        EXPECT_EQ(U32(blob, b.at + 20), b.count);
        EXPECT_EQ(U32(blob, b.at + 24), b.at + 28);
    }
    EXPECT_EQ(blob.size(), 3088u + 28 + 227);
}

TEST(QwInfoBlob, RoundTripCopiesEverySection)
{
    CQwInfo source;
    Fill(source, 7, 2);
    const Blob blob = SerializeOf(source);

    CQwInfo copy;
    // Success is reported as a pointer to the object itself, failure as null.
    ASSERT_EQ(copy.Deserialize(blob.data(), blob.size()), &copy);
    EXPECT_EQ(copy.ElementCount(), 7u);
    EXPECT_EQ(copy.GroupRecordCount(), 2u);
    for (int t = layout::kFirstSection; t <= layout::kLastSection; ++t) {
        const int records = t == layout::kElement ? 7 : t == layout::kGroup ? 2 : 1;
        for (int i = 0; i < records; ++i)
            EXPECT_EQ(Section(copy, t, i), Section(source, t, i)) << "type " << t << " record " << i;
    }
}

TEST(QwInfoBlob, RemoteCredentialsStayInTheRecordAsLaidOut)
{
    CQwInfo source;
    source.InitDeviceInfoDefaults(1, 0, 0);
    auto remote = source.MutableSection(layout::kRemote);
    records::set(remote, layout::remote::kUserName, "operator");
    records::set(remote, layout::remote::kUserPassword, "s3cret-but-long-enough");
    EXPECT_EQ(records::get(remote, layout::remote::kUserPassword), "s3cret-but-long")
        << "cut to 15 and a NUL";
    // The fifteen kept characters fill bytes 0 to 14 of the field, so byte 15 has to be the
    // terminator.
    EXPECT_EQ(remote[layout::remote::kUserPassword.offset + 15], 0);

    const Blob blob = SerializeOf(source);
    CQwInfo copy;
    ASSERT_NE(copy.Deserialize(blob.data(), blob.size()), nullptr);
    EXPECT_EQ(records::get(copy.GetSection(layout::kRemote, 0), layout::remote::kUserName), "operator");
    EXPECT_EQ(records::get(copy.GetSection(layout::kRemote, 0), layout::remote::kUserPassword),
              "s3cret-but-long");
}

TEST(QwInfoBlob, EachDeviceKeepsItsOwnInformation)
{
    CQwInfo first;
    first.InitDeviceInfoDefaults(4, 0, 1);
    CQwInfo second;
    second.InitDeviceInfoDefaults(7, 0, 2);
    const Blob blobOfFirst = SerializeOf(first);
    const Blob blobOfSecond = SerializeOf(second);

    CQwInfo deviceA, deviceB;
    ASSERT_EQ(deviceA.Deserialize(blobOfFirst.data(), blobOfFirst.size()), &deviceA);
    ASSERT_EQ(deviceB.Deserialize(blobOfSecond.data(), blobOfSecond.size()), &deviceB);
    // The first device is read only after the second was deserialized. Storage shared between
    // objects would show here as 7 channels instead of 4.
    EXPECT_EQ(records::get(deviceA.GetGeneralInfo(), layout::general::kChannel), 4u);
    EXPECT_EQ(records::get(deviceB.GetGeneralInfo(), layout::general::kChannel), 7u);
    EXPECT_EQ(deviceA.ElementCount(), 4u);
}

TEST(QwInfoBlob, MissingMagicInTheSecondBlockKeepsTheFirst)
{
    CQwInfo source;
    source.InitDeviceInfoDefaults(3, 0, 1);
    records::set(source.MutableSection(layout::kGeneral), layout::general::kClientX, 77);
    records::set(source.MutableSection(layout::kMeasure), layout::measure::kInterval, 2000);
    Blob blob = SerializeOf(source);
    // Offset 112 is the magic word of the second block, the one the first block's next offset
    // leads to.
    PutU32(blob, 112, 0x11223345); // the measurement block

    CQwInfo target;
    // A null result does not mean an untouched target: blocks are stored as the walk reaches them,
    // and those before the bad one stay.
    EXPECT_EQ(target.Deserialize(blob.data(), blob.size()), nullptr);
    EXPECT_EQ(records::get(target.GetGeneralInfo(), layout::general::kClientX), 77) << "first block stored";
    EXPECT_EQ(records::get(target.GetMeasureInfo(), layout::measure::kInterval), 500u) << "nothing after it";

    // 64 zero bytes have room for a header but hold no magic.
    Blob empty(64, 0);
    EXPECT_EQ(target.Deserialize(empty.data(), empty.size()), nullptr);
    EXPECT_EQ(target.Deserialize(blob.data(), 0), nullptr) << "no block at all is no device information";
    EXPECT_EQ(target.Deserialize(nullptr, 100), nullptr);
}

TEST(QwInfoBlob, EveryTruncationStopsCleanly)
{
    CQwInfo source;
    Fill(source, 7, 1);
    const Blob blob = SerializeOf(source);
    // A blob cut right behind a block reads as a shorter, whole blob; cut anywhere else it is incomplete.
    std::vector<std::size_t> boundaries;
    // Collects each block's next offset, which is also its end. The walk stops because the last
    // one equals the blob's size; the first boundaries are 112, 168 and 2052.
    for (std::size_t at = 0; at < blob.size(); at = U32(blob, at + 8))
        boundaries.push_back(U32(blob, at + 8));
    for (std::size_t length = 1; length < blob.size(); ++length) {
        // A copy of exactly that many bytes, so that the sanitizer sees any read past the end.
        const Blob cut(blob.begin(), blob.begin() + length);
        CQwInfo target;
        const bool whole = std::find(boundaries.begin(), boundaries.end(), length) != boundaries.end();
        EXPECT_EQ(target.Deserialize(cut.data(), length), whole ? &target : nullptr) << "cut at " << length;
    }
}

TEST(QwInfoBlob, HostileHeadersAreRefused)
{
    CQwInfo source;
    source.InitDeviceInfoDefaults(2, 0, 1);
    const Blob good = SerializeOf(source);
    constexpr std::size_t kElementBlock = 2052;

    // Each case changes one header word of a good blob of 3343 bytes. In the wrapping case, offset
    // 28 plus size 0xFFFFFFE4 is 0 in 32 bits, so a check on that sum alone would let it through.
    // One data byte shared by two records leaves zero bytes for each. A next offset of 100 lands
    // in the first block's data, where no magic stands.
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    } cases[] = {
        {"data offset past the end", 24, 0xFFFFFF00u},
        {"data size past the end", 16, 0xFFFFFFFFu},
        {"data size wraps with the offset", 16, 0xFFFFFFE4u},
        {"zero element count", kElementBlock + 20, 0},
        {"records of zero bytes", kElementBlock + 16, 1},
        {"more records than an instrument has", kElementBlock + 20, CQwInfo::kMaxRecords + 1},
        {"absurd element count", kElementBlock + 20, 0x7FFFFFFF},
        {"next block inside the blob but not a block", 8, 100},
        {"next block past the end of the blob", 8, 0x00FFFFFFu},
        {"last block points one byte past the end", 3088 + 8, 3088 + 28 + 227 + 1},
    };
    for (const Case& c : cases) {
        Blob blob = good;
        PutU32(blob, c.at, c.value);
        CQwInfo target;
        EXPECT_EQ(target.Deserialize(blob.data(), blob.size()), nullptr) << c.what;
        // A refused count must not be kept either, since callers use ElementCount as a loop bound.
        EXPECT_LE(target.ElementCount(), CQwInfo::kMaxRecords) << c.what;
    }
}

TEST(QwInfoBlob, NextOffsetThatDoesNotAdvanceEndsTheWalk)
{
    CQwInfo source;
    source.InitDeviceInfoDefaults(2, 0, 1);
    records::set(source.MutableSection(layout::kMeasure), layout::measure::kInterval, 1000);
    const Blob good = SerializeOf(source);

    // 0 leads back to the first block, 112 to the block itself and 50 into the first block's data.
    // Following them could loop forever, so the walk ends there, and what was read so far counts
    // as a success, unlike a forward offset that hits no block.
    for (std::uint32_t next : {0u, 112u, 50u}) {
        Blob blob = good;
        PutU32(blob, 112 + 8, next); // the measurement block points back (or at itself)
        CQwInfo target;
        EXPECT_EQ(target.Deserialize(blob.data(), blob.size()), &target) << next;
        EXPECT_EQ(records::get(target.GetMeasureInfo(), layout::measure::kInterval), 1000u);
        EXPECT_EQ(records::get(target.GetConfigBlock(), layout::Scalar<std::uint32_t>{0}), 0u);
        EXPECT_EQ(target.ElementCount(), 0u) << "blocks behind it are not read";
    }
}

TEST(QwInfoBlob, UnknownTypesAreSkippedAndOddRecordSizesFit)
{
    CQwInfo source;
    Fill(source, 2, 1);
    Blob blob = SerializeOf(source);
    // The walk passes over the unknown type by its next offset, so the element block behind it is
    // still read.
    PutU32(blob, 112 + 4, 11); // the measurement block becomes an unknown type

    // The element block claims 3 records in its 368 bytes: 122 bytes each, the rest of each record keeps
    // what it had.
    PutU32(blob, 2052 + 20, 3);

    CQwInfo target;
    ASSERT_EQ(target.Deserialize(blob.data(), blob.size()), &target);
    EXPECT_EQ(records::get(target.GetMeasureInfo(), layout::measure::kInterval), 500u);
    ASSERT_EQ(target.ElementCount(), 3u);
    EXPECT_EQ(target.GetElementInfo(2).size(), 184u);
    // 368 / 3 rounds down to 122, so record 1 now starts at byte 122 of the data. That byte
    // carries a mark from Fill for element 0, 2 * 16 + 0 + 1 = 33, which a step of 184 would miss.
    EXPECT_EQ(target.GetElementInfo(1)[0], blob[2052 + 28 + 122]);
}

TEST(QwInfoBlob, MangledBlobsNeverReadOutside)
{
    CQwInfo source;
    Fill(source, 7, 2);
    const Blob good = SerializeOf(source);
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(20141009);
    std::uniform_int_distribution<std::size_t> header(0, 27);
    for (int round = 0; round < 3000; ++round) {
        Blob blob = good;
        // Rewrite one header word of a random block position, or cut the blob, or both.
        const std::size_t block = std::uniform_int_distribution<std::size_t>(0, blob.size() / 28)(rng) * 28;
        // Rounds down to a whole header word and keeps it inside the blob. With 4559 bytes the
        // highest pick is 4536 + 24 = 4560, which is pulled back to 4555.
        const std::size_t at = std::min(block + header(rng) / 4 * 4, blob.size() - 4);
        PutU32(blob, at, static_cast<std::uint32_t>(rng()));
        if (round % 3 == 0)
            blob.resize(std::uniform_int_distribution<std::size_t>(1, blob.size())(rng));
        CQwInfo target;
        // The result is ignored because a changed blob may still be valid; only the limits below
        // must hold either way.
        target.Deserialize(blob.data(), blob.size());
        EXPECT_LE(target.ElementCount(), CQwInfo::kMaxRecords);
        EXPECT_LE(target.GroupRecordCount(), CQwInfo::kMaxRecords);
        // Every group must end at an existing element. The cast makes a negative index huge, so it
        // fails the check too.
        for (std::size_t g = 0; g < target.GetItemCount(); ++g)
            EXPECT_LT(static_cast<std::size_t>(target.GetItem(g)->last), target.ElementCount());
    }
}

TEST(QwInfoBlob, DeserializeRebuildsTheGroupTable)
{
    CQwInfo source;
    source.InitDeviceInfoDefaults(4, 0, 1);
    for (int e = 0; e < 4; ++e)
        records::set(source.MutableSection(layout::kElement, e), layout::element::kCardKind, 0);
    // Joins elements 1 to 3, counted from 0, into one group. The target makes no such call, so its
    // group can only come from Deserialize.
    ASSERT_TRUE(source.SetWiring(1, 3));
    const Blob blob = SerializeOf(source);
    CQwInfo target;
    ASSERT_NE(target.Deserialize(blob.data(), blob.size()), nullptr);
    ASSERT_EQ(target.GetItemCount(), 1u);
    EXPECT_EQ(target.GetItem(0)->first, 1);
    EXPECT_EQ(target.GetItem(0)->last, 3);
}

} // namespace
