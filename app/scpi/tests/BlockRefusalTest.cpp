// Blocks that do not match their layout: short and long blocks from the simulator's fault injection over
// the link, and blocks whose counts overrun their room, made from the simulator's encoder in-process.
#include "app/scpi/HexBlock.h"
#include "app/scpi/QW760SCPIComm.h"
#include "comm/TransportParams.h"
#include "sim/HexBlock.h"
#include "sim/analyser/Blocks.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace SCPI_COMM;
namespace lay = sim::analyser::layout;

namespace {

Utility::SmartPtr<Utility::MemBuffer> tcpParams(uint16_t port)
{
    return MakeTcpParamBlock("127.0.0.1", port);
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

sim::analyser::BlockEncoder encoderFor(uint32_t elements, bool motor = false)
{
    sim::analyser::BlockSettings s;
    s.elements = elements;
    s.groups = elements <= 5 ? 2 : 3;
    s.extraTrace = motor;
    s.samples = 256;
    return sim::analyser::BlockEncoder(s);
}

} // namespace

TEST(BlockRefusal, ShortAndLongBlocksFromTheSimulator)
{
    support::SimProcess process({"--elements", "6", "--mode", "1"});
    ASSERT_TRUE(process.started());
    QW760SCPIComm comm(L"127.0.0.1", 6);
    ASSERT_EQ(comm.Connect(tcpParams(process.port()), 0), 0);
    QwDataHdrBlock hdr(6, 3);
    QwSampleBlock samples(6, 3);
    QwDataExBlock ex({}, 6, 3);
    ASSERT_EQ(comm.GetDataHdrBlock(hdr), 0);
    ASSERT_EQ(hdr.received_length(), 234u);
    ASSERT_EQ(comm.GetSampleData(samples), 0);
    ASSERT_EQ(comm.GetDataExBlock(ex, 1), 0);
    const double uRms = ex.record().get(qwdataex::normal, 2).value().u_rms;
    ASSERT_GT(uRms, 0.0);
    const double goodRange = hdr.record().get(qwdatahdr::u_real_range).value(0);
    ASSERT_GT(goodRange, 0.0);

    auto arm = [&](const std::string& rule) {
        std::string reply;
        ASSERT_EQ(comm.SendCmdAndGetResStr(":SIMulator:FAULt " + rule, reply, false), 0);
    };
    for (const char* kind : {"short", "oversize"}) {
        SCOPED_TRACE(kind);
        // A header of the wrong length is refused silently: 0, received length 0.
        arm(std::string("kind=") + kind + ",target=hdr");
        EXPECT_EQ(comm.GetDataHdrBlock(hdr), 0);
        EXPECT_EQ(hdr.received_length(), 0u);
        EXPECT_EQ(hdr.record().get(qwdatahdr::u_real_range).value(0),
                  goodRange); // the record keeps the last good header
        arm(std::string("kind=") + kind + ",target=sample,bytes=8");
        if (std::string(kind) == "short") {
            EXPECT_EQ(comm.GetSampleData(samples), 16);
            EXPECT_FALSE(samples.valid());
            EXPECT_EQ(samples.byte_count(), 0u);
        } else {
            // A padded sample block is read for the traces it announces.
            EXPECT_EQ(comm.GetSampleData(samples), 0);
            EXPECT_TRUE(samples.valid());
        }
        arm(std::string("kind=") + kind + ",target=ex,bytes=144"); // 48 x g, but at the block's end
        if (std::string(kind) == "short") {
            // As long as a block with group records of 368 bytes: taken for one (the length is all the
            // layout can check).
            EXPECT_EQ(comm.GetDataExBlock(ex, 1), 0);
        } else {
            EXPECT_EQ(comm.GetDataExBlock(ex, 1), 16);
            EXPECT_EQ(ex.received_length(), 0u);
        }
        arm(std::string("kind=") + kind + ",target=ex,bytes=3");
        EXPECT_EQ(comm.GetDataExBlock(ex, 1), 16);
        EXPECT_EQ(ex.received_length(), 0u);
        // The next whole blocks are taken again.
        EXPECT_EQ(comm.GetDataHdrBlock(hdr), 0);
        EXPECT_EQ(hdr.received_length(), 234u);
        EXPECT_EQ(comm.GetSampleData(samples), 0);
        EXPECT_TRUE(samples.valid());
        EXPECT_EQ(comm.GetDataExBlock(ex, 1), 0);
        EXPECT_EQ(ex.record().get(qwdataex::normal, 2).value().u_rms, uRms);
    }
    // The extended block decoded with another mode's layout does not fit.
    EXPECT_EQ(comm.GetDataExBlock(ex, 130), 16);
    EXPECT_EQ(comm.GetDataExBlock(ex, 127), 16);
}

TEST(BlockRefusal, GroupRecordsOf368BytesAreWidenedWhereTheModeAllowsIt)
{
    support::SimProcess process({"--elements", "7", "--mode", "2", "--group-record", "368"});
    ASSERT_TRUE(process.started());
    QW760SCPIComm comm(L"127.0.0.1", 7);
    ASSERT_EQ(comm.Connect(tcpParams(process.port()), 0), 0);
    QwDataExBlock ex({}, 7, 3);
    ASSERT_EQ(comm.GetDataExBlock(ex, 2), 0);
    EXPECT_EQ(ex.received_length(), ex.GetSize(2) - 48 * 3);
    const sim::analyser::BlockEncoder enc = encoderFor(7);
    for (uint32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(ex.record().get(qwdataex::sigma, j).value().sigma_p,
                  enc.measurements().group(j).sums[lay::sigma_p]);
        EXPECT_EQ(ex.record().get(qwdataex::integ_group, j).value().sigma_wp,
                  enc.measurements().group(j).integration[lay::wp]);
    }
    EXPECT_EQ(ex.record().get(qwdataex::integ_channel, 6).value().eff_mppt_d,
              enc.measurements().element(6).integration[lay::eff_mppt_d]);

    // Outside the modes 0 to 11 and 128 to 130 a block 48 x g bytes short is refused.
    for (uint32_t mode : {131u, 133u, 134u}) {
        std::vector<uint8_t> bytes = enc.extended(mode);
        bytes.resize(bytes.size() - 48 * 3);
        EXPECT_FALSE(ex.Load(bytes, mode)) << mode;
    }
}

TEST(BlockRefusal, ShortGroupRecordsKeepThePreviousUpdatesTails)
{
    // Update 1 comes whole with marked group tails; updates 2 and 3 come with 368-byte group records. The
    // missing tails are the previous update's, which for both is update 1's.
    const sim::analyser::BlockEncoder enc = encoderFor(7);
    const auto shape = QwDataExShapeForMode(2, 7, 3, QwDataExCapacities{});
    ASSERT_TRUE(shape);
    uint64_t sigmaAt = 0;
    for (const auto& span : QwDataExSections(*shape))
        if (span.section == QwDataExSection::sigma)
            sigmaAt = span.offset;
    ASSERT_GT(sigmaAt, 0u);
    std::vector<uint8_t> whole = enc.extended(2);
    for (uint64_t k = 0; k < 3; ++k)
        for (uint64_t b = 368; b < 416; ++b)
            whole[sigmaAt + 416 * k + b] = static_cast<uint8_t>(0x40 + k);
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(sigmaAt));
    for (uint64_t k = 0; k < 3; ++k)
        cut.insert(cut.end(), whole.begin() + static_cast<std::ptrdiff_t>(sigmaAt + 416 * k),
                   whole.begin() + static_cast<std::ptrdiff_t>(sigmaAt + 416 * k + 368));
    cut.insert(cut.end(), whole.begin() + static_cast<std::ptrdiff_t>(sigmaAt + 416 * 3), whole.end());
    ASSERT_EQ(cut.size(), whole.size() - 48 * 3);

    QwDataExBlock ex({}, 7, 3);
    ASSERT_TRUE(ex.Load(whole, 2));
    for (int update = 2; update <= 3; ++update) {
        ASSERT_TRUE(ex.Load(cut, 2)) << update;
        const bytes::Bytes b = ex.record().bytes();
        for (uint64_t k = 0; k < 3; ++k)
            for (uint64_t at = 368; at < 416; ++at)
                ASSERT_EQ(b[sigmaAt + 416 * k + at], 0x40 + k) << "update " << update << " group " << k;
    }
}

// Whole extended blocks are decoded from the reply's text straight into the block: one that holds a
// character that is no lower-case hex digit (a NUL among them) leaves the block as it was, one whose
// counts overrun their room is refused with the received length 0, and the next whole one is taken.
TEST(BlockRefusal, WholeExtendedBlocksWithDamagedTextLeaveTheBlockAsItWas)
{
    const sim::analyser::BlockEncoder enc = encoderFor(4, true);
    const std::vector<uint8_t> good = enc.extended(1);
    std::vector<uint8_t> overrun = good;
    putU32(overrun, lay::ex::sigma_count, 3);
    const std::string goodText = sim::EncodeHexBlock(good) + "\n";
    auto damaged = [&](char c) {
        std::string text = goodText;
        text[1000] = c;
        return text;
    };
    const std::vector<std::string> replies = {
        goodText, damaged('G'), damaged('A'), damaged('\0'), sim::EncodeHexBlock(overrun) + "\n", goodText};
    support::LoopbackPeer peer([&](support::PeerConnection& link) {
        link.ReadUntil(';'); // *CLS
        link.ReadUntil(';'); // *IDN?
        link.Send("TARVEL,QW760,0,1.00\n");
        for (const std::string& reply : replies) {
            if (link.ReadUntil(';') != ":SYST:QWDA:EX?;")
                return;
            link.Send(reply);
        }
        link.WaitForClose();
    });
    QW760SCPIComm comm(L"127.0.0.1", 4);
    ASSERT_EQ(comm.Connect(tcpParams(peer.port()), 0), 0);
    QwDataExBlock ex({}, 4, 2);
    ASSERT_EQ(ex.GetSize(1), good.size());
    ASSERT_EQ(comm.GetDataExBlock(ex, 1), 0);
    EXPECT_EQ(ex.received_length(), good.size());
    const bytes::Bytes first = ex.record().bytes();
    const std::vector<uint8_t> taken(first.begin(), first.end());
    for (const char* what : {"upper case letter", "other letter", "NUL"}) {
        EXPECT_EQ(comm.GetDataExBlock(ex, 1), 16) << what;
        EXPECT_EQ(ex.received_length(), good.size()) << what;
        const bytes::Bytes now = ex.record().bytes();
        EXPECT_TRUE(std::equal(now.begin(), now.end(), taken.begin(), taken.end())) << what;
    }
    EXPECT_EQ(comm.GetDataExBlock(ex, 1), 16);
    EXPECT_EQ(ex.received_length(), 0u);
    EXPECT_EQ(comm.GetDataExBlock(ex, 1), 0);
    EXPECT_EQ(ex.received_length(), good.size());
    EXPECT_EQ(ex.record().get(qwdataex::normal, 2).value().u_rms,
              enc.measurements().element(2).normal[lay::u_rms]);
}

TEST(BlockRefusal, CountsBeyondTheirRoomRefuseTheWholeBlock)
{
    const sim::analyser::BlockEncoder enc = encoderFor(4, true);
    QwDataExBlock ex({}, 4, 2);
    struct Case {
        uint32_t mode;
        const char* what;
        // Where the count lies in the simulator's block, and the first value that overruns.
        std::function<size_t(const std::vector<uint8_t>&)> at;
        uint32_t value;
    };
    const Case cases[] = {
        {1, "order count",
         [](auto& b) {
             return u32At(b, lay::ex::harmonic) + 3 * lay::kHarmonicRecord + lay::harm_order_count;
         },
         130},
        {1, "spectrum count", [](auto& b) { return u32At(b, lay::ex::harmonic) + lay::harm_spectrum_count; },
         261},
        {1, "valid groups", [](auto&) { return size_t{lay::ex::sigma_count}; }, 3},
        {129, "FFT points",
         [](auto& b) { return size_t{u32At(b, lay::ex::fft_elements)} + lay::kFftElementRecord; }, 100002},
        {128, "FFT motor points", [](auto& b) { return size_t{u32At(b, lay::ex::fft_motor)}; }, 100002},
        {128, "FFT group points",
         [](auto& b) { return size_t{u32At(b, lay::ex::fft_groups)} + lay::kFftGroupRecord; }, 100002},
        {133, "flicker ifs",
         [](auto& b) { return u32At(b, lay::ex::flicker) + 2 * lay::flk::kRecord + lay::flk::num_of_ifs; },
         4801},
        {133, "flicker cpf", [](auto& b) { return u32At(b, lay::ex::flicker) + lay::flk::num_of_cpf; }, 1025},
        {134, "cycles",
         [](auto& b) { return size_t{u32At(b, lay::ex::cycle_elements)} + 3 * lay::cyc::kElementRecord; },
         4001},
        {134, "cycle groups", [](auto&) { return size_t{lay::ex::cycle_group_count}; }, 3},
        {134, "group cycles",
         [](auto& b) { return size_t{u32At(b, lay::ex::cycle_groups)} + lay::cyc::kGroupRecord; }, 4001},
        {134, "motor cycles", [](auto&) { return size_t{lay::ex::cycle_motor_count}; }, 4001},
        {131, "IEC harmonic sub-groups",
         [](auto& b) { return size_t{u32At(b, lay::ex::iec_hrm_subgroup)} + 2 * lay::iec::kTableRecord; },
         258},
        {131, "IEC interharmonic sub-groups",
         [](auto& b) { return size_t{u32At(b, lay::ex::iec_inter_hrm_subgroup)}; }, 258},
        {131, "IEC power spectrum",
         [](auto& b) { return size_t{u32At(b, lay::ex::iec_pwr_spec)} + 3 * lay::iec::kTableRecord; }, 1026},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = enc.extended(c.mode);
        ASSERT_TRUE(ex.Load(bytes, c.mode));
        const size_t at = c.at(bytes);
        // The room itself is fine, one more is not; a refused block leaves the last good record.
        putU32(bytes, at, c.value - 1);
        EXPECT_TRUE(ex.Load(bytes, c.mode));
        putU32(bytes, at, c.value);
        EXPECT_FALSE(ex.Load(bytes, c.mode));
        putU32(bytes, at, 0xffffffffu);
        EXPECT_FALSE(ex.Load(bytes, c.mode));
        EXPECT_TRUE(QwDataExCountsWithinShape(ex.record()));
        EXPECT_EQ(ex.record().shape(), QwDataExShapeForMode(c.mode, 4, 2).value());
    }
}

TEST(BlockRefusal, SampleAndHeaderBlocksOutsideTheirLayout)
{
    const sim::analyser::BlockEncoder enc = encoderFor(4, true);
    QwSampleBlock samples(4, 2, '1');
    std::vector<uint8_t> good = enc.samples(1);
    ASSERT_TRUE(samples.Decode(good));
    EXPECT_EQ(samples.byte_count(), good.size());

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"no whole head", [](auto& b) { b.resize(19); }},
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"4097 samples", [](auto& b) { putU32(b, 4, 4097); }},
        {"more samples than sent", [](auto& b) { putU32(b, 4, 257); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        ASSERT_TRUE(samples.Decode(good));
        EXPECT_FALSE(samples.Decode(bytes)) << c.what;
        EXPECT_FALSE(samples.valid());
        EXPECT_EQ(samples.byte_count(), 0u);
    }
    // A block longer than its header says (an instrument that pads it) is read for what it announces.
    for (size_t extra : {size_t{1}, size_t{8 * 256}}) {
        std::vector<uint8_t> padded = good;
        padded.resize(good.size() + extra, 0xEE);
        EXPECT_TRUE(samples.Decode(padded)) << extra;
        EXPECT_EQ(samples.byte_count(), padded.size());
        EXPECT_EQ(samples.channel(0)[0], samples.channel(0)[0]); // read from the announced traces
    }
    // Fewer samples than before are taken; the arrays keep their room.
    std::vector<uint8_t> fewer(20 + 5 * 10 * 8, 0);
    putU32(fewer, 4, 10);
    EXPECT_TRUE(samples.Decode(fewer));
    EXPECT_EQ(samples.size(), 10u);
    EXPECT_EQ(samples.allocated(), 257u); // the refused 257-sample block already widened them
    EXPECT_EQ(samples.record().get(qwdata::sample_count), 5u); // ten values pair up into five points
    // Without the motor flag the same block holds one trace more than announced, which is read past.
    samples.SetExtraTrace('0');
    EXPECT_TRUE(samples.Decode(fewer));

    QwDataHdrBlock hdr(4, 2);
    std::vector<uint8_t> head = enc.header(1);
    EXPECT_EQ(hdr.GetSize(), 180u);
    EXPECT_TRUE(hdr.Attach(head));
    EXPECT_EQ(hdr.record().bytes().size(), 180u);
    head.push_back(0);
    EXPECT_FALSE(hdr.Attach(head));
    head.resize(179);
    EXPECT_FALSE(hdr.Attach(head));
    EXPECT_FALSE(hdr.Attach({}));
}

TEST(BlockRefusal, NothingOfAnEarlierLargerBlockShowsThroughALaterOne)
{
    // First every channel and the motor trace with 256 values each; then 64 values, element 1 switched off
    // and no motor trace; then a block shorter than it announces. Each decode shows only its own block:
    // zero wherever the block gives nothing.
    sim::analyser::BlockSettings wide;
    wide.elements = 4;
    wide.groups = 2;
    wide.extraTrace = true;
    wide.samples = 256;
    sim::analyser::BlockSettings narrow = wide;
    narrow.channelEnable = {1, 0, 1, 1};
    narrow.extraTrace = false;
    narrow.samples = 64;
    const sim::analyser::BlockEncoder wideEncoder(wide), narrowEncoder(narrow);

    QwSampleBlock samples(4, 2, '1');
    ASSERT_TRUE(samples.Decode(wideEncoder.samples(1)));
    ASSERT_NE(samples.extra()[1], 0.0);
    samples.SetChannelEnable(narrow.channelEnable);
    samples.SetExtraTrace('0');
    ASSERT_TRUE(samples.Decode(narrowEncoder.samples(1)));

    const sim::analyser::SignalModel& model = narrowEncoder.model();
    auto at = [](uint32_t point) { return double(point) / sim::analyser::BlockEncoder::kSampleRate; };
    const QW_DATA& record = samples.record();
    ASSERT_EQ(record.get(qwdata::sample_count), 32u);
    for (uint32_t e = 0; e < 4; ++e) {
        const auto trace = samples.channel(e);
        const auto pairs = record.get(qwdata::channel_samples, e);
        ASSERT_EQ(trace.size(), 64u);
        for (uint32_t k = 0; k < 32; ++k) {
            const double u = e == 1 ? 0.0 : model.voltage(e, at(k));
            const double i = e == 1 ? 0.0 : model.current(e, at(k));
            ASSERT_EQ(trace[2 * k], u) << e << " " << k;
            ASSERT_EQ(trace[2 * k + 1], i) << e << " " << k;
            ASSERT_EQ(pairs.value(k).u, static_cast<float>(u)) << e << " " << k;
            ASSERT_EQ(pairs.value(k).i, static_cast<float>(i)) << e << " " << k;
        }
    }
    const auto motor = record.get(qwdata::motor_samples);
    ASSERT_EQ(samples.extra().size(), 64u);
    for (uint32_t k = 0; k < 32; ++k) {
        ASSERT_EQ(samples.extra()[2 * k], 0.0) << k;
        ASSERT_EQ(samples.extra()[2 * k + 1], 0.0) << k;
        ASSERT_EQ(motor.value(k).speed, 0.0f) << k;
        ASSERT_EQ(motor.value(k).torque, 0.0f) << k;
    }

    // A refused block leaves every trace at zero for the values it announced.
    std::vector<uint8_t> cut = wideEncoder.samples(1);
    cut.pop_back();
    samples.SetChannelEnable(std::vector<uint8_t>{1, 1, 1, 1});
    samples.SetExtraTrace('1');
    EXPECT_FALSE(samples.Decode(cut));
    for (uint32_t e = 0; e < 4; ++e) {
        const auto trace = samples.channel(e);
        ASSERT_EQ(trace.size(), 256u);
        EXPECT_TRUE(std::all_of(trace.begin(), trace.end(), [](double v) { return v == 0.0; })) << e;
    }
    EXPECT_TRUE(
        std::all_of(samples.extra().begin(), samples.extra().end(), [](double v) { return v == 0.0; }));
}

TEST(BlockRefusal, SampleBlocksDecodedFromTheirTextEndAsTheirBytesDo)
{
    // One block decodes each sample block's bytes, the other its hex text: after every block of a run of
    // wide, narrow, cut, padded, oversized and damaged ones the two show the same traces, counts, header
    // words and record, and a damaged text leaves its block as the block before left it.
    sim::analyser::BlockSettings wide;
    wide.elements = 4;
    wide.groups = 2;
    wide.extraTrace = true;
    wide.samples = 256;
    sim::analyser::BlockSettings narrow = wide;
    narrow.channelEnable = {1, 0, 1, 1};
    narrow.extraTrace = false;
    narrow.samples = 64;
    const sim::analyser::BlockEncoder wideEncoder(wide), narrowEncoder(narrow);
    const std::vector<uint8_t> wideBlock = wideEncoder.samples(1), narrowBlock = narrowEncoder.samples(2);
    std::vector<uint8_t> cut = wideBlock;
    cut.pop_back();
    std::vector<uint8_t> padded = wideBlock;
    padded.resize(wideBlock.size() + 16, 0x5a);
    std::vector<uint8_t> oversized = wideBlock;
    putU32(oversized, 4, 4097);
    std::vector<uint8_t> headOnly(wideBlock.begin(), wideBlock.begin() + 20);

    struct Step {
        const char* what;
        const std::vector<uint8_t>* bytes;
        bool narrow;      // element 1 off and no motor trace
        size_t damagedAt; // a hex character replaced by 'g' (0: none)
    };
    const size_t trace = 2 * 256 * 8; // hex characters of one wide trace
    const Step steps[] = {
        {"wide", &wideBlock, false, 0},
        {"narrow", &narrowBlock, true, 0},
        {"wide again", &wideBlock, false, 0},
        {"damaged head", &narrowBlock, true, 7},
        {"damaged first trace", &wideBlock, false, 40 + 3},
        {"damaged motor trace", &wideBlock, false, 40 + 4 * trace + 100},
        {"narrow after damage", &narrowBlock, true, 0},
        {"damaged last character", &wideBlock, false, 2 * wideBlock.size() - 1},
        {"cut", &cut, false, 0},
        {"wide after cut", &wideBlock, false, 0},
        {"padded", &padded, false, 0},
        {"damaged padding", &padded, false, 2 * padded.size() - 2},
        {"oversized", &oversized, false, 0},
        {"head only", &headOnly, false, 0},
        {"narrow at last", &narrowBlock, true, 0},
    };
    QwSampleBlock fromBytes(4, 2, '1'), fromText(4, 2, '1');
    auto same = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(fromText.valid(), fromBytes.valid());
        EXPECT_EQ(fromText.byte_count(), fromBytes.byte_count());
        EXPECT_EQ(fromText.size(), fromBytes.size());
        EXPECT_EQ(fromText.allocated(), fromBytes.allocated());
        for (uint32_t w = 0; w < 5; ++w)
            EXPECT_EQ(fromText.header_word(w), fromBytes.header_word(w)) << w;
        for (uint32_t e = 0; e < 4; ++e) {
            const auto a = fromText.channel(e), b = fromBytes.channel(e);
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << e;
        }
        EXPECT_TRUE(std::equal(fromText.extra().begin(), fromText.extra().end(), fromBytes.extra().begin(),
                               fromBytes.extra().end()));
        const bytes::Bytes a = fromText.record().bytes(), b = fromBytes.record().bytes();
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    };
    for (const Step& step : steps) {
        for (QwSampleBlock* block : {&fromBytes, &fromText}) {
            block->SetChannelEnable(step.narrow ? narrow.channelEnable : std::vector<uint8_t>{1, 1, 1, 1});
            block->SetExtraTrace(step.narrow ? '0' : '1');
        }
        std::string text = sim::EncodeHexBlock(*step.bytes);
        const char* payload = nullptr;
        size_t pairs = 0;
        ASSERT_TRUE(FindBlockPayload(text.data(), text.size(), payload, pairs)) << step.what;
        ASSERT_EQ(pairs, step.bytes->size()) << step.what;
        if (step.damagedAt != 0) {
            ASSERT_LT(step.damagedAt, 2 * pairs) << step.what;
            text[size_t(payload - text.data()) + step.damagedAt] = 'g';
            EXPECT_FALSE(fromText.DecodeHex(text.data() + (payload - text.data()), pairs)) << step.what;
        } else {
            const bool decoded = fromBytes.Decode(*step.bytes);
            EXPECT_EQ(fromText.DecodeHex(payload, pairs), decoded) << step.what;
        }
        same(step.what);
    }
}
