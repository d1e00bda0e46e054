// Frames from a protobuf-era chained file written by fixtures/make_fixtures.py.
#include "app/record/DataDeserialization.h"
#include "app/record/FileLoad.h"
#include "app/record/QwInfoSerialize.h"
#include "app/record/tests/Support.h"

#include "app/schema/Schema.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using record::CFileLoad;

// Turns recorded frames into qwdata_frame holders and checks the values, the memory they live in
// and what is left after bad input. Recording opens a chained fixture, parses the file header and
// takes the device from it; Read then hands a record's payload, with that device and header, to
// Deserialize, so a test may change the header first. Record 0 is full, record 1 has no header and
// record 2 does not parse. The MiniData tests go another way: they build or load a PBQwData
// message and call FillFrameFromMiniData, whose rules for missing values differ.
struct Recording {
    CFileLoad loader;
    QwdFile::FileHeader header;
    QwDataSerialize::QwInfoSerialize device;

    // Each step needs the one before: the payload comes from the open file, and the device is part
    // of the parsed header. EXPECT is used because the ASSERT macros return from the function,
    // which a constructor does not allow.
    Recording()
    {
        loader.SetFileName(Fixture("chained_protobuf.qwd"));
        EXPECT_EQ(loader.Open(), 1);
        uint32_t length = 0;
        const uint8_t* p = loader.GetHeaderPayload(&length);
        EXPECT_TRUE(p && schema::ParseFromBytes(header, p, length));
        device = header.device_info(); // the connected device: 2 channels, 1 group, 8 orders
    }
    bool Read(uint32_t index, qwdata::qwdata_frame& frame)
    {
        uint32_t length = 0;
        const uint8_t* p = loader.GetRecordPayload(index, &length);
        EXPECT_NE(p, nullptr);
        // The DataDeserialization is new for each read, so the frame holder is what carries over
        // when a test reads into it twice.
        return record::DataDeserialization().Deserialize(frame, device, header, p, length);
    }
};

TEST(DataDeserialization, FillsEveryPartOfAFrame)
{
    Recording r;
    EXPECT_EQ(r.loader.GetVersion(), 60000u);
    EXPECT_EQ(r.loader.GetChannelCount(), 2u);
    ASSERT_EQ(r.loader.GetRecordCount(), 3u);
    qwdata::qwdata_frame frame;
    ASSERT_TRUE(r.Read(0, frame));
    const QW_FRAME& f = *frame.frame();
    EXPECT_EQ(f.damaged, 0u);
    EXPECT_EQ(f.frame_time, (QwFrameTime{2024, 5, 3, 15, 10, 20, 30, 400}));
    ASSERT_TRUE(f.hdr && f.data && f.ex);

    EXPECT_EQ(f.hdr->get(qwdatahdr::sample_u_freq).toVector(), (std::vector<uint32_t>{1000, 2000}));
    EXPECT_EQ(f.hdr->get(qwdatahdr::u_range_over).toVector(), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(f.hdr->get(qwdatahdr::hardware_ready).toVector(), (std::vector<uint8_t>{1, 1})); // empty field
    EXPECT_EQ(f.hdr->get(qwdatahdr::current_meas_mode), 7u);
    EXPECT_EQ(f.hdr->get(qwdatahdr::torque_real_range), 2.5);

    // 10 voltage values repeat twice over 20 points; 40 current values keep every second one.
    const auto pairs = f.data->get(qwdata::channel_samples, 0).toVector();
    ASSERT_EQ(pairs.size(), 20u);
    for (uint32_t k = 0; k < 20; ++k) {
        // Point k takes voltage value k * 10 / 20 and current value k * 40 / 20, rounded down:
        // point 5 has u = 2 and i = 10.
        EXPECT_EQ(pairs[k].u, static_cast<float>(k / 2)) << k;
        EXPECT_EQ(pairs[k].i, static_cast<float>(2 * k)) << k;
    }
    // The sample block is taken for every channel, selected or not.
    EXPECT_EQ(f.data->get(qwdata::channel_samples, 1).value(5).u, 9.f);
    EXPECT_EQ(f.data->get(qwdata::motor_samples).value(19).torque, 3.f);
    EXPECT_EQ(f.data->get(qwdata::flag), 5u);
    EXPECT_EQ(f.data->get(qwdata::trigger_pos), 11u);

    const QW_DATA_EX& ex = *f.ex;
    EXPECT_EQ(ex.get(qwdataex::normal, 0)->u_freq, 50.0);
    EXPECT_EQ(ex.get(qwdataex::normal, 0)->p_pk_p, 22.0);
    EXPECT_EQ(ex.get(qwdataex::normal, 1)->u_freq, 0.0); // not selected
    EXPECT_EQ(ex.get(qwdataex::harmonic, 0)->u_thd, 1.5);
    const auto magnitude = ex.get(qwdataex::harmonic_array(QwHarmonicArray::u_magnitude), 0).toVector();
    // Three magnitudes against the device's eight orders: the table keeps all eight places and the
    // last five stay zero.
    EXPECT_EQ(magnitude, (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0}));
    // Both order counts are the device's order count, and u_fft / i_fft are there, all zero.
    EXPECT_EQ(ex.get(qwdataex::order_count2, 1), 8u);
    ASSERT_EQ(ex.get(qwdataex::u_fft, 0).size(), 8u);
    EXPECT_EQ(ex.get(qwdataex::i_fft, 1).value(7).real, 0.f);
    EXPECT_EQ(ex.get(qwdataex::power_validate), 1u);
    const QwSigmaGroup g = *ex.get(qwdataex::sigma, 0);
    EXPECT_EQ(g.sigma_u_rms, 230.0);
    EXPECT_EQ(g.delta_f[15], 15.0);
    EXPECT_EQ(g.delta_p, (std::array<double, 3>{1.0, 0.0, 0.0}));
    EXPECT_EQ(ex.get(qwdataex::user_data, 1), 5.0);
    EXPECT_EQ(ex.get(qwdataex::user_data, 2), 0.0);
    EXPECT_EQ(ex.get(qwdataex::eta, 0), 0.9);
    EXPECT_EQ(ex.get(qwdataex::motor).efficiency, 0.8);
    // The IEC table has room for the widest entry; missing records are NaN, and q, s keep their places.
    const auto subgroups = ex.get(qwdataex::iec_hrm_subgroup, 0).toVector();
    ASSERT_EQ(subgroups.size(), 2u);
    EXPECT_EQ(subgroups[1].u, 2.0);
    const auto spectrum = ex.get(qwdataex::iec_pwr_spec, 0).toVector();
    ASSERT_EQ(spectrum.size(), 1u);
    EXPECT_EQ(spectrum[0].s, 2.0);
    EXPECT_EQ(spectrum[0].q, 3.0);
    // The record has no inter-harmonic sub-groups: that table stays as made.
    EXPECT_EQ(ex.get(qwdataex::iec_inter_hrm_subgroup, 0).value(0).u, 0.0);
    EXPECT_EQ(ex.get(qwdataex::fft_channel(QwFftChannelArray::u), 0).toVector(),
              (std::vector<float>{1, 2, 3, 4}));
}

TEST(DataDeserialization, ARecordWithoutHeaderHasNoHdr)
{
    Recording r;
    qwdata::qwdata_frame frame;
    ASSERT_TRUE(r.Read(1, frame));
    EXPECT_EQ(frame.frame()->hdr, nullptr);
    ASSERT_NE(frame.frame()->data, nullptr);
    ASSERT_NE(frame.frame()->ex, nullptr);
    // The time is filled although hdr is null, so dating a frame does not depend on its header
    // section.
    EXPECT_EQ(frame.frame()->frame_time.year, 2023);
    // One value fills every point.
    EXPECT_EQ(frame.frame()->data->get(qwdata::channel_samples, 0).value(19).u, 1.f);
}

TEST(DataDeserialization, AHolderReadAgainShowsOnlyTheNewRecord)
{
    Recording r;
    TestAllocator allocator;
    record::mempool_lite pool(&allocator, 1 << 20);
    const uint64_t whole = pool.freeBytes();
    {
        // The holder has a block of its own: its records go back to the pool when it is destroyed,
        // and freeBytes can equal whole again only after that.
        qwdata::qwdata_frame frame(&pool);
        ASSERT_TRUE(r.Read(0, frame));
        ASSERT_NE(frame.frame()->hdr, nullptr);
        // This read sets damaged, and the next good one has to clear it.
        EXPECT_FALSE(r.Read(2, frame)); // damaged
        EXPECT_EQ(frame.frame()->damaged, 1u);
        ASSERT_TRUE(r.Read(1, frame)); // no header of its own: none from the record before
        EXPECT_EQ(frame.frame()->hdr, nullptr);
        EXPECT_EQ(frame.frame()->damaged, 0u);
        // Record 0 left 9 here and 50 in the u_freq below; record 1 brings neither, so both must
        // read zero and not the old values.
        EXPECT_EQ(frame.frame()->data->get(qwdata::channel_samples, 1).value(0).u, 0.f);
        EXPECT_EQ(frame.frame()->ex->get(qwdataex::normal, 0)->u_freq, 0.0);
        // A mini record read into the same holder leaves nothing of the file record behind either.
        pb::PBQwData mini;
        // Only the sample count is set. The frame still gets a hdr, unlike a file record without a
        // header, and the two announced samples replace the earlier 20.
        mini.mutable_d()->set_size(2);
        ASSERT_TRUE(record::FillFrameFromMiniData(frame, mini, 2, 1));
        EXPECT_NE(frame.frame()->hdr, nullptr);
        EXPECT_EQ(frame.frame()->data->get(qwdata::sample_count), 2u);
    }
    EXPECT_EQ(pool.freeBytes(), whole);
}

TEST(DataDeserialization, AFrameThatDoesNotParseIsMarkedDamaged)
{
    Recording r;
    qwdata::qwdata_frame frame;
    // False does not mean an empty frame: the holder keeps what could be read and is marked, so a
    // caller that needs whole frames must look at the result or at damaged.
    EXPECT_FALSE(r.Read(2, frame));
    EXPECT_EQ(frame.frame()->damaged, 1u);
    EXPECT_NE(frame.frame()->data, nullptr); // what could be read, zeros elsewhere
    QwFrameTime time;
    uint32_t length = 0;
    const uint8_t* p = r.loader.GetRecordPayload(2, &length);
    EXPECT_FALSE(record::ParseFrameTime(time, length, p));
}

TEST(DataDeserialization, NoSelectedChannelLeavesPerChannelValuesZero)
{
    Recording r;
    // Changes this Recording's own copy of the header; the device still has 2 channels, so the
    // tables keep their size and only the values go missing.
    r.header.set_channel_selected(0);
    qwdata::qwdata_frame frame;
    ASSERT_TRUE(r.Read(0, frame));
    const QW_DATA_EX& ex = *frame.frame()->ex;
    EXPECT_EQ(ex.get(qwdataex::normal, 0)->u_freq, 0.0);
    EXPECT_EQ(ex.get(qwdataex::harmonic_array(QwHarmonicArray::u_magnitude), 0).value(0), 0.f);
    EXPECT_EQ(ex.get(qwdataex::sigma, 0)->sigma_u_rms, 230.0); // groups, user and motor still filled
    EXPECT_EQ(ex.get(qwdataex::motor).efficiency, 0.8);
    // The header and the samples are converted for every channel whatever the selection.
    EXPECT_EQ(frame.frame()->hdr->get(qwdatahdr::sample_u_freq).toVector(),
              (std::vector<uint32_t>{1000, 2000}));
    // Point 2 is voltage value 2 / 2 = 1, the same as with channel 0 selected.
    EXPECT_EQ(frame.frame()->data->get(qwdata::channel_samples, 0).value(2).u, 1.f);
    EXPECT_EQ(frame.frame()->data->get(qwdata::channel_samples, 1).value(0).u, 9.f);
}

// True when the whole record lies inside the pool's buffer. The two ends may be equal, as both are
// one past the last byte. The caller has to pass the start of the pool's memory, noted before
// anything is allocated.
bool InBuffer(const record::mempool_lite& pool, const uint8_t* buffer, bytes::Bytes record)
{
    return record.data() >= buffer && record.data() + record.size() <= buffer + pool.bufferSize();
}

TEST(DataDeserialization, FramesOverAPoolLiveInItAndGiveEveryByteBack)
{
    Recording r;
    TestAllocator allocator;
    record::mempool_lite pool(&allocator, 1 << 20);
    const uint64_t whole = pool.freeBytes();
    // Taken while the pool is untouched: the first free extent is then the whole buffer, and once
    // blocks are handed out it need not start there.
    const uint8_t* buffer = pool.freeList().front().address;
    {
        qwdata::qwdata_frame frame(&pool);
        ASSERT_TRUE(r.Read(0, frame));
        const QW_FRAME& f = *frame.frame();
        ASSERT_TRUE(f.hdr && f.data && f.ex);
        EXPECT_TRUE(InBuffer(pool, buffer, f.hdr->bytes()));
        EXPECT_TRUE(InBuffer(pool, buffer, f.data->bytes()));
        EXPECT_TRUE(InBuffer(pool, buffer, f.ex->bytes()));
        EXPECT_EQ(f.hdr->get(qwdatahdr::sample_u_freq).toVector(), (std::vector<uint32_t>{1000, 2000}));
        EXPECT_EQ(f.ex->get(qwdataex::motor).efficiency, 0.8);
        EXPECT_LT(pool.freeBytes(), whole);
        // Both frames hold blocks at the same time. They are destroyed in reverse order, second
        // first.
        qwdata::qwdata_frame second(&pool);
        ASSERT_TRUE(r.Read(1, second));
        EXPECT_TRUE(InBuffer(pool, buffer, second.frame()->ex->bytes()));
    }
    // Freed in any order, the frames' blocks merge back into the one extent of the whole buffer.
    EXPECT_EQ(pool.freeBytes(), whole);
    EXPECT_EQ(pool.freeList().size(), 1u);
}

TEST(DataDeserialization, APoolWithoutRoomLeavesTheSectionsThatDoNotFitOut)
{
    Recording r;
    qwdata::qwdata_frame heap;
    ASSERT_TRUE(r.Read(0, heap));
    // The heap frame is read just to measure its hdr. The size is rounded up to a multiple of 8
    // and the pool's prefix added: 61 bytes would give 68 / 8 * 8 = 64, plus kPrefix.
    const uint64_t hdrBlock = (heap.frame()->hdr->size() + 7) / 8 * 8 + record::mempool_lite::kPrefix;
    // Room for the header only: samples and processed values are left out, nothing else goes wrong.
    TestAllocator allocator(static_cast<int>(hdrBlock + 8));
    record::mempool_lite pool(&allocator, 0);
    qwdata::qwdata_frame frame(&pool);
    // The read succeeds although two sections found no room, so true does not promise that data
    // and ex are there; code that reads over a pool must test each pointer.
    ASSERT_TRUE(r.Read(0, frame));
    EXPECT_NE(frame.frame()->hdr, nullptr);
    EXPECT_EQ(frame.frame()->data, nullptr);
    EXPECT_EQ(frame.frame()->ex, nullptr);
    EXPECT_EQ(frame.frame()->frame_time.year, 2024);
    // An empty pool gives a frame with no records at all.
    TestAllocator none(0, true);
    record::mempool_lite empty(&none, 1 << 20);
    qwdata::qwdata_frame bare(&empty);
    ASSERT_TRUE(r.Read(0, bare));
    EXPECT_TRUE(!bare.frame()->hdr && !bare.frame()->data && !bare.frame()->ex);
}

TEST(DataDeserialization, TwoRecordingsReadAtOnceKeepTheirFramesApart)
{
    Recording a, b;
    // Only b loses its selection, so state shared between the two recordings would show in u_freq,
    // which is 50 for a and 0 for b.
    b.header.set_channel_selected(0);
    TestAllocator allocator;
    record::mempool_lite poolA(&allocator, 1 << 20), poolB(&allocator, 1 << 20);
    qwdata::qwdata_frame fa(&poolA), fb(&poolB);
    ASSERT_TRUE(a.Read(0, fa));
    ASSERT_TRUE(b.Read(0, fb));
    ASSERT_TRUE(a.Read(0, fa)); // a re-read of one recording leaves the other's frame alone
    EXPECT_EQ(fa.frame()->ex->get(qwdataex::normal, 0)->u_freq, 50.0);
    EXPECT_EQ(fb.frame()->ex->get(qwdataex::normal, 0)->u_freq, 0.0);
    EXPECT_NE(fa.frame()->data->bytes().data(), fb.frame()->data->bytes().data());
}

TEST(DataDeserialization, BrokenContainersAreRefused)
{
    CFileLoad outside;
    outside.SetFileName(Fixture("chained_payload_outside.qwd"));
    ASSERT_EQ(outside.Open(), 1);
    // This file opens, and the payload is refused only when it is asked for, so callers must test
    // the pointer for each record. The bad header below already stops Open.
    EXPECT_EQ(outside.GetRecordPayload(0, nullptr), nullptr);
    CFileLoad badHeader;
    badHeader.SetFileName(Fixture("chained_bad_header.qwd"));
    EXPECT_EQ(badHeader.Open(), 0);
}

TEST(DataDeserialization, MissingIecRecordsAreNaNAndNoSpectrumMeansNoTable)
{
    QwdFile::FileHeader header;
    // Both channels are selected, one bit each; with a bit cleared the per-channel values would
    // stay zero.
    header.set_channel_selected(0b11);
    header.set_sample_count(4);
    QwDataSerialize::QwInfoSerialize device;
    device.set_channel(2);
    device.set_max_element_group(1);
    QwdFile::FileFrame message;
    auto* iec = message.mutable_frame_proc()->mutable_iec();
    // Channel 0 gets one entry and channel 1 three, so the common table width is 3 and channel 0
    // is two entries short.
    iec->add_hrm_subgroup()->add_data()->set_u(1.0);
    auto* wide = iec->add_hrm_subgroup();
    for (int k = 0; k < 3; ++k)
        wide->add_data()->set_u(10.0 + k);
    // Serialized here and again after the spectrum is added, so the two byte strings differ in the
    // spectrum alone.
    const std::string withoutSpectrum = message.SerializeAsString();
    iec->add_pwr_spec()->add_data()->set_p(7.0);
    const std::string bytes = message.SerializeAsString();

    qwdata::qwdata_frame frame;
    ASSERT_TRUE(record::DataDeserialization().Deserialize(frame, device, header,
                                                          reinterpret_cast<const uint8_t*>(bytes.data()),
                                                          static_cast<uint32_t>(bytes.size())));
    const auto first = frame.frame()->ex->get(qwdataex::iec_hrm_subgroup, 0).toVector();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].u, 1.0);
    // The padding is NaN, which tells a missing entry from a measured zero. It has to be tested
    // with isnan, as NaN never compares equal.
    EXPECT_TRUE(std::isnan(first[1].u) && std::isnan(first[2].i_100));
    EXPECT_EQ(frame.frame()->ex->get(qwdataex::iec_hrm_subgroup, 1).value(2).u, 12.0);
    // Channel 1 has no spectrum element: its entry stays as made.
    EXPECT_EQ(frame.frame()->ex->get(qwdataex::iec_pwr_spec, 1).value(0).p, 0.0);

    qwdata::qwdata_frame bare;
    ASSERT_TRUE(record::DataDeserialization().Deserialize(
        bare, device, header, reinterpret_cast<const uint8_t*>(withoutSpectrum.data()),
        static_cast<uint32_t>(withoutSpectrum.size())));
    // The sub-groups are in these bytes, yet without a power spectrum the whole IEC section is
    // left out, so has tells whether there are tables to read.
    EXPECT_FALSE(bare.frame()->ex->has(QwDataExSection::iec));
}

TEST(DataDeserialization, ResamplingRule)
{
    const std::vector<float> three{1, 2, 3};
    // Place k takes value k * 3 / 7 rounded down: k = 2 gives index 0, k = 3 gives 1 and k = 5
    // gives 2, so the first value appears three times and the others twice.
    EXPECT_EQ(record::Resample(three, 7), (std::vector<double>{1, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(record::Resample(three, 1), (std::vector<double>{1}));
    // No values give an empty result, not five zeros.
    EXPECT_TRUE(record::Resample({}, 5).empty());
}

} // namespace

namespace {

TEST(MiniData, SamplesAreAsManyAsTheValuesAndIecNeedsAllFiveTables)
{
    pb::PBQwData m;
    m.mutable_d()->set_size(8);
    auto* u = m.mutable_d()->add_u();
    // The three values stay at places 0 to 2 of the eight and the rest is zero. They are not
    // stretched as in a file record, where place 2 would repeat the first value, since 2 * 3 / 8
    // rounds down to 0.
    for (float v : {1.f, 2.f, 3.f})
        u->add_data(v);
    m.mutable_d()->add_i()->add_data(9.f); // one current value: the rest are 0
    m.mutable_d()->mutable_speed()->add_data(5.f);
    m.mutable_d()->mutable_torque()->add_data(6.f);
    m.mutable_h()->add_hardware_ready(1);
    auto* hc = m.mutable_ex()->mutable_harmonic()->add_channel_data();
    hc->set_u_thd(2.0);
    // Four values of u make channel 0's order count 4; the single magnitude added below does not
    // lower it.
    for (float v : {1.f, 2.f, 3.f, 4.f})
        hc->add_u(v);
    hc->add_u_magnitude(7.f);
    auto* iec = m.mutable_ex()->mutable_iec();
    // Four of the five IEC lists get an element; one missing list is enough to leave the section
    // out.
    iec->add_hrm_subgroup()->add_data()->set_u(1.0);
    iec->add_pwr_spec()->add_data()->set_p(1.0);
    iec->add_inter_hrm_subgroup()->add_data()->set_u(1.0);
    iec->add_hrm_state()->set_u_thd(3.0);
    // no inter_hrm_state: no IEC tables at all
    m.mutable_ex()->mutable_motor()->set_speed(1500.0);

    qwdata::qwdata_frame frame;
    ASSERT_TRUE(record::FillFrameFromMiniData(frame, m, 2, 1));
    const QW_FRAME& f = *frame.frame();
    ASSERT_TRUE(f.hdr && f.data && f.ex);
    // One flag for two channels: the second reads 0, whereas the empty field of the file record
    // gave 1 for both.
    EXPECT_EQ(f.hdr->get(qwdatahdr::hardware_ready).toVector(), (std::vector<uint8_t>{1, 0}));
    const auto pairs = f.data->get(qwdata::channel_samples, 0).toVector();
    ASSERT_EQ(pairs.size(), 8u);
    EXPECT_EQ(pairs[2].u, 3.f);
    EXPECT_EQ(pairs[0].i, 9.f);
    EXPECT_EQ(pairs[1].i, 0.f);
    EXPECT_EQ(pairs[3].u, 0.f); // beyond the channel's values
    EXPECT_EQ(f.data->get(qwdata::motor_samples).value(0).torque, 6.f);
    EXPECT_EQ(f.ex->get(qwdataex::harmonic, 0)->u_thd, 2.0);
    EXPECT_EQ(f.ex->get(qwdataex::order_count, 0), 4u);
    EXPECT_EQ(f.ex->get(qwdataex::harmonic_array(QwHarmonicArray::u_magnitude), 0).value(0), 7.f);
    EXPECT_FALSE(f.ex->has(QwDataExSection::iec));
    EXPECT_EQ(f.ex->get(qwdataex::motor).speed, 1500.0);
}

TEST(MiniData, CountsAreEachElementsOwn)
{
    pb::PBQwData m;
    // Channel 0 has harmonic orders, channel 1 has no element at all.
    auto* hc = m.mutable_ex()->mutable_harmonic()->add_channel_data();
    for (float v : {1.f, 2.f, 3.f})
        hc->add_u(v);
    m.mutable_ex()->mutable_sigma()->add_group_data()->set_sigma_u_rms(230.0);
    auto* iec = m.mutable_ex()->mutable_iec();
    // Two entries for channel 0 and one for channel 1: each keeps its own size here, with no NaN
    // padding to the widest.
    auto* h0 = iec->add_hrm_subgroup();
    h0->add_data()->set_u(1.0);
    h0->add_data()->set_u(2.0);
    iec->add_hrm_subgroup()->add_data()->set_u(3.0);
    auto* inter = iec->add_inter_hrm_subgroup();
    for (double v : {4.0, 5.0, 6.0})
        inter->add_data()->set_u(v);
    auto* spectrum = iec->add_pwr_spec()->add_data();
    spectrum->set_p(1.0);
    spectrum->set_s(2.0);
    spectrum->set_q(3.0);
    // With both state lists filled all five IEC lists are present, which the section needs.
    iec->add_hrm_state()->set_u_thd(3.0);
    iec->add_inter_hrm_state()->set_u_tdc(4.0);

    qwdata::qwdata_frame frame;
    ASSERT_TRUE(record::FillFrameFromMiniData(frame, m, 2, 2));
    const QW_DATA_EX& ex = *frame.frame()->ex;
    EXPECT_EQ(ex.get(qwdataex::order_count, 0), 3u);
    EXPECT_EQ(ex.get(qwdataex::order_count, 1), 0u);
    // The second order count is separate and the u values do not raise it: code that took it for
    // the first would see 0 orders instead of 3.
    EXPECT_EQ(ex.get(qwdataex::order_count2, 0), 0u);
    EXPECT_TRUE(ex.get(qwdataex::harmonic_array(QwHarmonicArray::u), 1).empty());
    // The call passes two groups, but the count follows the record's single element.
    EXPECT_EQ(ex.get(qwdataex::group_count), 1u); // one sigma group in the record
    ASSERT_TRUE(ex.has(QwDataExSection::iec));
    EXPECT_EQ(ex.get(qwdataex::iec_hrm_subgroup, 0).size(), 2u);
    EXPECT_EQ(ex.get(qwdataex::iec_hrm_subgroup, 1).toVector().size(), 1u);
    const auto wide = ex.get(qwdataex::iec_inter_hrm_subgroup, 0).toVector();
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[2].u, 6.0);
    // A channel without an element gets an empty table here, where Deserialize gives one of the
    // common width.
    EXPECT_TRUE(ex.get(qwdataex::iec_inter_hrm_subgroup, 1).empty());
    const auto spectra = ex.get(qwdataex::iec_pwr_spec, 0).toVector();
    ASSERT_EQ(spectra.size(), 1u);
    EXPECT_EQ(spectra[0].q, 3.0);
    EXPECT_TRUE(ex.get(qwdataex::iec_pwr_spec, 1).empty());
}

TEST(MiniData, AMiniModelsIndexedFileReadsFrameByFrameOverAPool)
{
    auto loader = record::CreateFileLoad(0);
    loader->SetFileName(Fixture("indexed_mini.qwd"));
    ASSERT_EQ(loader->Open(), 1);
    uint32_t length = 0;
    const uint8_t* p = loader->GetHeader(&length);
    pb::PBQwInfo header;
    ASSERT_TRUE(p && schema::ParseFromBytes(header, p, length));
    // The channel and group counts come from the file header and are passed in with each record,
    // so the header has to be converted before the loop.
    const std::optional<QwInfo> info = record::FillQwInfoFromMiniInfo(header);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->channel(), 2u);
    TestAllocator allocator;
    record::mempool_lite pool(&allocator, 1 << 16);
    const uint64_t whole = pool.freeBytes();
    ASSERT_EQ(loader->GetRecordCount(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        p = loader->GetRecord(k, &length);
        pb::PBQwData message;
        ASSERT_TRUE(p && schema::ParseFromBytes(message, p, length));
        // Made anew in each pass, so its blocks are back in the pool before the next record is
        // read.
        qwdata::qwdata_frame frame(&pool);
        ASSERT_TRUE(
            record::FillFrameFromMiniData(frame, message, info->channel(), info->max_element_group()));
        const QW_FRAME& f = *frame.frame();
        ASSERT_TRUE(f.hdr && f.data && f.ex);
        // Each record carries its own index as flag, which shows that GetRecord(k) returned the
        // right one.
        EXPECT_EQ(f.data->get(qwdata::flag), k);
        // No values in the record: the announced four pairs per channel are there, all zero.
        EXPECT_EQ(f.data->get(qwdata::sample_count), 4u);
        EXPECT_EQ(f.data->get(qwdata::channel_samples, 1).toVector().size(), 4u);
        EXPECT_EQ(f.data->get(qwdata::channel_samples, 1).value(3).u, 0.f);
        EXPECT_EQ(f.hdr->get(qwdatahdr::hardware_ready).toVector(), (std::vector<uint8_t>{0, 0}));
        EXPECT_LT(pool.freeBytes(), whole);
    }
    // A block kept back by any of the three frames would show here.
    EXPECT_EQ(pool.freeBytes(), whole);
}

} // namespace
