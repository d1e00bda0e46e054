/*
 * Checks how the block tables turn element and group counts into a length and a set of offsets,
 * and how the header and sample records behave on top of them. The layout tests load raw bytes and
 * read the pointer words back directly, bypassing the accessors. The record tests set values
 * through the field tables and read them back the same way, for the header also from a byte copy.
 * Each test builds its own records, so they share no state.
 */
#include "base/records/BlockLayout.h"
#include "base/records/QwData.h"
#include "base/records/QwDataHdr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The optional is dereferenced without a check, so the four bytes at offset must lie inside b.
uint32_t slot(bytes::Bytes b, uint32_t offset)
{
    return *bytes::readAt<uint32_t>(b, offset);
}

TEST(BlockLayout, HeaderBlockSizeAndOffsetsForEveryElementCount)
{
    for (uint32_t c : {0u, 1u, 4u, 6u, 7u}) {
        SCOPED_TRACE(c);
        // An element costs 4 + 4 + 1 + 1 + 1 + 8 + 8 = 27 bytes, one value in each of seven
        // arrays. For c = 4 the arrays start at 72, 88, 104, 108, 112, 116 and 148, and the block
        // ends at 180.
        EXPECT_EQ(records::LayoutBlockSize(records::kQwDataHdrLayout, c, 0), 72u + 27u * c);
        // Received bytes: the pointer words hold garbage that must not survive.
        std::vector<uint8_t> block(72 + 27 * c, 0xEE);
        auto hdr = QW_DATA_HDR::FromBlock(block, c);
        ASSERT_TRUE(hdr.has_value());
        const bytes::Bytes b = hdr->bytes();
        if (c == 0)
            continue;
        EXPECT_EQ(slot(b, 0), 72u);
        EXPECT_EQ(slot(b, 4), 72u + 4 * c);
        EXPECT_EQ(slot(b, 8), 72u + 8 * c);
        EXPECT_EQ(slot(b, 12), 72u + 9 * c);
        EXPECT_EQ(slot(b, 16), 72u + 10 * c);
        EXPECT_EQ(slot(b, 28), 72u + 11 * c);
        EXPECT_EQ(slot(b, 32), 72u + 19 * c);
        EXPECT_EQ(hdr->get(qwdatahdr::u_real_range).size(), c);
    }
}

TEST(BlockLayout, HeaderBlockOfWrongLengthIsRefusedAndLeavesRecordAlone)
{
    // The length must match exactly: 4 elements need 180 bytes, so 179 and 181 both fail.
    for (uint32_t c : {4u, 7u}) {
        std::vector<uint8_t> shorter(72 + 27 * c - 1), longer(72 + 27 * c + 1);
        EXPECT_FALSE(QW_DATA_HDR::FromBlock(shorter, c));
        EXPECT_FALSE(QW_DATA_HDR::FromBlock(longer, c));
        EXPECT_FALSE(QW_DATA_HDR::FromBlock({}, c));
    }
    QW_DATA_HDR hdr = QW_DATA_HDR::Create(4);
    hdr.set(qwdatahdr::current_meas_mode, 134);
    // 234 bytes would suit 6 elements but not the 4 passed along, so the refusal depends on the
    // count.
    std::vector<uint8_t> wrong(72 + 27 * 6);
    EXPECT_FALSE(hdr.Attach(wrong, 4));
    EXPECT_EQ(hdr.get(qwdatahdr::current_meas_mode), 134u);
    EXPECT_EQ(hdr.size(), 72u + 27 * 4);
}

TEST(BlockLayout, OtherRowKindsWalkGroupsAndChunks)
{
    // With 3 elements, 2 groups and a chunk of 16, the first row takes 2 x 3 = 6 bytes, the second
    // 8 x 2 = 16, and the third two chunks of 16 whose offsets go to words 8 and 12. The last row
    // adds nothing. The parts start at 72, 78, 94 and 110 and end at 126.
    const records::LayoutRow rows[] = {{1, 0, 2, 0}, {2, 4, 8, 0}, {3, 8, 8, 0}, {0, 20, 4, 0}};
    EXPECT_EQ(records::LayoutBlockSize(rows, 3, 2, 16), 72u + 6 + 16 + 32);
    std::vector<uint8_t> block(72 + 6 + 16 + 32);
    ASSERT_TRUE(records::FillLayoutOffsets(block, rows, 3, 2, 16));
    EXPECT_EQ(slot(block, 0), 72u);
    EXPECT_EQ(slot(block, 4), 78u);
    EXPECT_EQ(slot(block, 8), 94u);
    EXPECT_EQ(slot(block, 12), 110u);
    EXPECT_EQ(records::LayoutBlockSize({}, 3, 2), 0u);
    // A slot beyond the head is refused rather than written.
    const records::LayoutRow bad[] = {{1, 70, 4, 0}};
    // The length of 76 is right for this table, so only the slot can cause the refusal: a word at
    // 70 would run over the head's end at 72.
    std::vector<uint8_t> b2(72 + 4);
    EXPECT_FALSE(records::FillLayoutOffsets(b2, bad, 1, 0));
}

TEST(QwDataHdr, BuiltFromValuesReadsBack)
{
    QW_DATA_HDR hdr = QW_DATA_HDR::Create(7);
    EXPECT_EQ(hdr.size(), 72u + 27 * 7);
    for (uint32_t e = 0; e < 7; ++e)
        EXPECT_EQ(hdr.get(qwdatahdr::hardware_ready).value(e), 1)
            << "a new header reports every element ready";
    for (uint32_t e = 0; e < 7; ++e) {
        ASSERT_TRUE(hdr.set(qwdatahdr::sample_u_freq, e, 1000 + e));
        ASSERT_TRUE(hdr.set(qwdatahdr::sample_i_freq, e, 2000 + e));
        // The two flag arrays alternate in opposite phase, so mixing them up would fail for every
        // element.
        ASSERT_TRUE(hdr.set(qwdatahdr::u_range_over, e, e % 2));
        ASSERT_TRUE(hdr.set(qwdatahdr::i_range_over, e, (e + 1) % 2));
        ASSERT_TRUE(hdr.set(qwdatahdr::hardware_ready, e, e == 3 ? 0 : 1));
        ASSERT_TRUE(hdr.set(qwdatahdr::u_real_range, e, 15.0 * (e + 1)));
        ASSERT_TRUE(hdr.set(qwdatahdr::i_real_range, e, 0.5 * (e + 1)));
    }
    EXPECT_FALSE(hdr.set(qwdatahdr::u_real_range, 7, 1.0));
    hdr.set(qwdatahdr::speed_range_over, 1);
    hdr.set(qwdatahdr::torque_range_over, 2);
    hdr.set(qwdatahdr::current_meas_mode, 131);
    hdr.set(qwdatahdr::speed_real_range, 10000.0);
    hdr.set(qwdatahdr::torque_real_range, -50.0);
    std::array<uint8_t, 16> extra{};
    extra[15] = 9;
    hdr.set(qwdatahdr::hdr_extra, extra);

    // Through a byte copy, as a recording or a second decoder would see it.
    auto again = QW_DATA_HDR::FromBlock(hdr.bytes(), 7);
    ASSERT_TRUE(again);
    // The same expectations run on the original and the copy, whose pointer words were laid out
    // anew on loading.
    for (const QW_DATA_HDR* h : {&hdr, &*again}) {
        for (uint32_t e = 0; e < 7; ++e) {
            EXPECT_EQ(h->get(qwdatahdr::sample_u_freq).value(e), 1000 + e);
            EXPECT_EQ(h->get(qwdatahdr::sample_i_freq).value(e), 2000 + e);
            EXPECT_EQ(h->get(qwdatahdr::u_range_over).value(e), e % 2);
            EXPECT_EQ(h->get(qwdatahdr::i_range_over).value(e), (e + 1) % 2);
            EXPECT_EQ(h->get(qwdatahdr::hardware_ready).value(e), e == 3 ? 0 : 1);
            EXPECT_EQ(h->get(qwdatahdr::u_real_range).value(e), 15.0 * (e + 1));
            EXPECT_EQ(h->get(qwdatahdr::i_real_range).value(e), 0.5 * (e + 1));
        }
        EXPECT_FALSE(h->get(qwdatahdr::u_real_range).at(7).has_value());
        EXPECT_EQ(h->get(qwdatahdr::speed_range_over), 1);
        EXPECT_EQ(h->get(qwdatahdr::torque_range_over), 2);
        EXPECT_EQ(h->get(qwdatahdr::current_meas_mode), 131u);
        EXPECT_EQ(h->get(qwdatahdr::speed_real_range), 10000.0);
        EXPECT_EQ(h->get(qwdatahdr::torque_real_range), -50.0);
        EXPECT_EQ(h->get(qwdatahdr::hdr_extra), extra);
    }
}

TEST(QwData, SampleRecordSizesAndValues)
{
    EXPECT_EQ(QW_DATA::SizeFor(4, 0), 20u + 16);
    // Each channel has a 4-byte word and 8 bytes per sample, and the motor has another 8 bytes per
    // sample: 20 + 28 + 57344 + 8192 = 65584.
    EXPECT_EQ(QW_DATA::SizeFor(7, 1024), 20u + 28 + 8 * 1024 * 7 + 8 * 1024);
    EXPECT_FALSE(QW_DATA::Create(4, QW_DATA::kMaxSamples + 1));
    EXPECT_FALSE(QW_DATA::Create(QW_DATA::kMaxChannels + 1, 4));

    auto data = QW_DATA::Create(4, 8);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), QW_DATA::SizeFor(4, 8));
    EXPECT_EQ(data->get(qwdata::sample_count), 8u);
    data->set(qwdata::flag, 0xA5A5);
    data->set(qwdata::trigger_pos, 3);
    // The decoder fills float pairs from its 64-bit samples; surplus values are ignored.
    std::vector<double> u(10), i(8);
    for (size_t k = 0; k < u.size(); ++k)
        u[k] = 100.25 + k;
    for (size_t k = 0; k < i.size(); ++k)
        i[k] = -0.5 * k;
    // Voltage and current are two halves of the same float pairs, so the second call must leave
    // the first one's values in place.
    ASSERT_TRUE(data->SetVoltageSamples(2, u));
    ASSERT_TRUE(data->SetCurrentSamples(2, i));
    EXPECT_FALSE(data->SetVoltageSamples(4, u));
    // Both lists are shorter than the 8 samples. The unfilled entries stay zero, as the torque at
    // index 1 shows below.
    data->SetSpeedSamples(std::vector<double>{1500.0, 1501.0});
    data->SetTorqueSamples(std::vector<double>{2.5});
    ASSERT_TRUE(data->set(qwdata::channel_samples, 0, 7, {1.0f, 2.0f}));
    EXPECT_FALSE(data->set(qwdata::channel_samples, 0, 8, {1.0f, 2.0f}));

    EXPECT_EQ(data->get(qwdata::flag), 0xA5A5u);
    EXPECT_EQ(data->get(qwdata::trigger_pos), 3u);
    const auto ch2 = data->get(qwdata::channel_samples, 2);
    ASSERT_EQ(ch2.size(), 8u);
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(ch2.at(k)->u, static_cast<float>(100.25 + k));
        EXPECT_EQ(ch2.at(k)->i, static_cast<float>(-0.5 * k));
    }
    EXPECT_EQ(data->get(qwdata::channel_samples, 0).at(7)->i, 2.0f);
    // The channel next to the filled one must still be zero, which would catch a wrong stride.
    EXPECT_EQ(data->get(qwdata::channel_samples, 1).at(0)->u, 0.0f);
    EXPECT_TRUE(data->get(qwdata::channel_samples, 4).empty());
    const auto motor = data->get(qwdata::motor_samples);
    ASSERT_EQ(motor.size(), 8u);
    EXPECT_EQ(motor.at(1)->speed, 1501.0f);
    EXPECT_EQ(motor.at(0)->torque, 2.5f);
    EXPECT_EQ(motor.at(1)->torque, 0.0f);
    EXPECT_FALSE(motor.at(8));

    const QW_DATA empty;
    EXPECT_EQ(empty.size(), 20u);
    EXPECT_TRUE(empty.get(qwdata::channel_samples, 0).empty());
    EXPECT_TRUE(empty.get(qwdata::motor_samples).empty());
}

} // namespace
