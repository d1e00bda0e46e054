// The records a block shares with live frames: a record someone holds keeps its update while later updates
// are decoded, and a display that keeps only the latest frame lets the block take turns between two
// records instead of making a new one for each update. The blocks come from the simulator's encoder.
#include "app/scpi/DataBlocks.h"
#include "sim/analyser/Blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>

using namespace SCPI_COMM;

namespace {

sim::analyser::BlockEncoder Encoder()
{
    sim::analyser::BlockSettings s;
    s.elements = 4;
    s.groups = 2;
    s.samples = 256;
    return sim::analyser::BlockEncoder(s);
}

// Update u's sample block: the encoder's, with u as element 1's first voltage value.
std::vector<uint8_t> SamplesOf(const sim::analyser::BlockEncoder& enc, uint32_t u)
{
    std::vector<uint8_t> b = enc.samples(u);
    const double v = u;
    std::memcpy(b.data() + QwSampleBlock::kHeadSize, &v, sizeof v);
    return b;
}

float FirstVoltage(const QW_DATA& record)
{
    return record.get(qwdata::channel_samples, 0).value(0).u;
}

// Decodes updates 1 to 12 with `decode` while holding the latest shared record, as a display keeping the
// latest frame does: the block uses at most two records after the first update.
template <class Block>
void ExpectTurnsBetweenTwoRecords(Block& block, const std::function<bool(uint32_t)>& decode)
{
    std::set<const void*> used;
    auto held = block.shared_record();
    for (uint32_t u = 1; u <= 12; ++u) {
        ASSERT_TRUE(decode(u)) << u;
        held = block.shared_record();
        if (u > 1)
            used.insert(held.get());
    }
    EXPECT_LE(used.size(), 2u);
}

} // namespace

TEST(SharedRecords, AHeldSampleRecordKeepsItsUpdate)
{
    const sim::analyser::BlockEncoder enc = Encoder();
    QwSampleBlock samples(4, 2);
    ASSERT_TRUE(samples.Decode(SamplesOf(enc, 1)));
    const std::shared_ptr<const QW_DATA> first = samples.shared_record();
    ASSERT_TRUE(samples.Decode(SamplesOf(enc, 2)));
    const std::shared_ptr<const QW_DATA> second = samples.shared_record();
    // Two more updates while both are held: neither may become the decoding target.
    ASSERT_TRUE(samples.Decode(SamplesOf(enc, 3)));
    ASSERT_TRUE(samples.Decode(SamplesOf(enc, 4)));
    EXPECT_EQ(FirstVoltage(*first), 1.0f);
    EXPECT_EQ(FirstVoltage(*second), 2.0f);
    EXPECT_EQ(FirstVoltage(samples.record()), 4.0f);
    // A refused block changes neither the record nor what is held.
    std::vector<uint8_t> cut = SamplesOf(enc, 5);
    cut.pop_back();
    EXPECT_FALSE(samples.Decode(cut));
    EXPECT_EQ(FirstVoltage(*first), 1.0f);
    EXPECT_EQ(FirstVoltage(samples.record()), 4.0f);
}

TEST(SharedRecords, EachBlockTakesTurnsBetweenTwoRecordsWhenOnlyTheLatestIsHeld)
{
    const sim::analyser::BlockEncoder enc = Encoder();
    QwSampleBlock samples(4, 2);
    ExpectTurnsBetweenTwoRecords(samples, [&](uint32_t u) {
        return samples.Decode(SamplesOf(enc, u)) && FirstVoltage(samples.record()) == float(u);
    });
    QwDataHdrBlock header(4, 2);
    ExpectTurnsBetweenTwoRecords(header, [&](uint32_t) { return header.Attach(enc.header(0)); });
    QwDataExBlock extended({}, 4, 2);
    ExpectTurnsBetweenTwoRecords(extended, [&](uint32_t) { return extended.Load(enc.extended(0), 0); });
}
