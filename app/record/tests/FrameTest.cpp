// Frames moved between holders and the sections one frame's processed record hands to another's.
#include "app/record/Frame.h"
#include "app/record/MemPool.h"
#include "app/record/tests/Support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A pool of its own for each test, and its free bytes while nothing is allocated.
struct Pool {
    TestAllocator allocator;
    record::mempool_lite pool{&allocator, 4 << 20};
    const uint64_t whole = pool.freeBytes();
};

// A processed record of `elements` channels and one group with the sections the tests move: harmonic
// arrays of 4 orders and 3 spectrum entries, IEC tables of 3 sub-groups and 2 spectra, and cycle
// results of 2 points (laid out behind the IEC tables, so that taking those out moves them).
QwDataExShape SectionShape(uint32_t elements)
{
    QwDataExShape s = QwDataExFrameShape(elements, 1);
    s.harmonic_orders = 4;
    s.harmonic_spectrum = 3;
    s.iec = true;
    s.iec_subgroups = 3;
    s.iec_spectra = 2;
    s.cycle = true;
    s.cycle_points = 2;
    return s;
}

// Distinct values by element, so that each element's tables tell where they came from.
QwIecHarmonic Harmonic(uint32_t e, uint32_t k)
{
    return {100.0 * e + k, 200.0 * e + k, 300.0 * e + k, 400.0 * e + k};
}

void FillIec(QW_DATA_EX& ex)
{
    for (uint32_t e = 0; e < ex.elements(); ++e) {
        const std::vector<QwIecHarmonic> sub{Harmonic(e, 0), Harmonic(e, 1), Harmonic(e, 2)};
        const std::vector<QwIecHarmonic> inter{Harmonic(e, 5), Harmonic(e, 6)};
        const std::vector<QwIecPowerSpec> spec{{1.0 + e, 2, 3, 4}, {5.0 + e, 6, 7, 8}};
        ASSERT_TRUE(ex.set(qwdataex::iec_hrm_subgroup, e, std::span<const QwIecHarmonic>(sub)));
        ASSERT_TRUE(ex.set(qwdataex::iec_inter_hrm_subgroup, e, std::span<const QwIecHarmonic>(inter)));
        ASSERT_TRUE(ex.set(qwdataex::iec_inter_hrm_subgroup_count, e, 2u));
        ASSERT_TRUE(ex.set(qwdataex::iec_pwr_spec, e, std::span<const QwIecPowerSpec>(spec)));
        QwIecHrmState state;
        state.u_thd = 7.0 + e;
        ASSERT_TRUE(ex.set(qwdataex::iec_hrm_state, e, state));
        QwIecInterHrmState interState;
        interState.i_tshd = 9.0 + e;
        ASSERT_TRUE(ex.set(qwdataex::iec_inter_hrm_state, e, interState));
    }
}

void ExpectIecOf(const QW_DATA_EX& ex, uint32_t e, uint32_t from)
{
    SCOPED_TRACE(e);
    const auto sub = ex.get(qwdataex::iec_hrm_subgroup, e).toVector();
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(sub[2].i_100, Harmonic(from, 2).i_100);
    const auto inter = ex.get(qwdataex::iec_inter_hrm_subgroup, e).toVector();
    ASSERT_EQ(inter.size(), 2u);
    EXPECT_EQ(inter[1].u, Harmonic(from, 6).u);
    const auto spec = ex.get(qwdataex::iec_pwr_spec, e).toVector();
    ASSERT_EQ(spec.size(), 2u);
    EXPECT_EQ(spec[1].p, 5.0 + from);
    EXPECT_EQ(ex.get(qwdataex::iec_hrm_state, e)->u_thd, 7.0 + from);
    EXPECT_EQ(ex.get(qwdataex::iec_inter_hrm_state, e)->i_tshd, 9.0 + from);
}

// The five IEC table slots of a record's head, read from its bytes (offsets 448 to 467).
std::vector<uint32_t> IecSlots(const QW_DATA_EX& ex)
{
    std::vector<uint32_t> slots(5);
    std::memcpy(slots.data(), ex.bytes().data() + 448, 20);
    return slots;
}

// A frame of the pool with a processed record of the shape, its other values marked.
void MakeProcessed(qwdata::qwdata_frame& frame, const QwDataExShape& shape)
{
    std::optional<QW_DATA_EX> ex =
        frame.pool() ? QW_DATA_EX::CreateIn(*frame.pool(), shape) : QW_DATA_EX::Create(shape);
    ASSERT_TRUE(ex);
    QwNormal normal;
    normal.u_rms = 230.0;
    ex->set(qwdataex::normal, 0, normal);
    QwSigmaGroup sigma;
    sigma.sigma_p = 42.0;
    ex->set(qwdataex::sigma, 0, sigma);
    ex->set(qwdataex::user_data, 3, 1.25);
    if (shape.cycle) {
        const std::vector<QwCycleGroupResult> cycle{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
        ex->set(qwdataex::cycle_group_results, 0, std::span<const QwCycleGroupResult>(cycle));
    }
    frame.AttachProcessedData(std::move(*ex));
}

void ExpectOtherValuesKept(const QW_DATA_EX& ex)
{
    EXPECT_EQ(ex.get(qwdataex::normal, 0)->u_rms, 230.0);
    EXPECT_EQ(ex.get(qwdataex::sigma, 0)->sigma_p, 42.0);
    EXPECT_EQ(*ex.get(qwdataex::user_data, 3), 1.25);
    if (ex.shape().cycle) {
        const auto cycle = ex.get(qwdataex::cycle_group_results, 0).toVector();
        ASSERT_EQ(cycle.size(), 2u);
        EXPECT_EQ(cycle[1].sigma_lambda, 12.0);
    }
}

} // namespace

TEST(FrameMove, TargetTakesEverythingAndTheSourceIsLeftEmpty)
{
    Pool p;
    {
        qwdata::qwdata_frame source(&p.pool), target(&p.pool);
        source.AttachFrameHeader(*QW_DATA_HDR::CreateIn(p.pool, 3));
        MakeProcessed(source, QwDataExFrameShape(3, 1));
        source.frame()->frame_time = QwFrameTime{2024, 1, 2, 3, 4, 5, 6, 7};
        source.frame()->frame_number = 9;
        const uint64_t sourceUses = p.whole - p.pool.freeBytes();
        MakeProcessed(target, SectionShape(2));

        qwdata::MoveFrame(&source, &target);
        // The target's own records went back to the pool; the source's moved without a copy.
        EXPECT_EQ(p.whole - p.pool.freeBytes(), sourceUses);
        const QW_FRAME& moved = *target.frame();
        EXPECT_EQ(moved.frame_time, (QwFrameTime{2024, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(moved.frame_number, 9u);
        EXPECT_EQ(moved.hdr, target.header());
        EXPECT_EQ(moved.ex, target.processed());
        EXPECT_EQ(moved.data, nullptr);
        EXPECT_EQ(target.count(), 3u);
        EXPECT_EQ(target.pool(), &p.pool);
        ASSERT_NE(moved.ex, nullptr);
        ExpectOtherValuesKept(*moved.ex);

        EXPECT_EQ(source.frame()->frame_time, QwFrameTime{});
        EXPECT_EQ(source.frame()->frame_number, 0u);
        EXPECT_EQ(source.frame()->hdr, nullptr);
        EXPECT_EQ(source.frame()->ex, nullptr);
        EXPECT_EQ(source.processed(), nullptr);
        EXPECT_EQ(source.count(), 0u);

        // Without a target or a source, or onto itself: nothing changes.
        qwdata::MoveFrame(&target, nullptr);
        qwdata::MoveFrame(nullptr, &target);
        qwdata::MoveFrame(&target, &target);
        EXPECT_EQ(target.frame()->ex, target.processed());
        EXPECT_EQ(target.frame()->frame_number, 9u);
    }
    EXPECT_EQ(p.pool.freeBytes(), p.whole);
}

TEST(FrameSections, MotorValuesMoveAndLeaveZeroBehind)
{
    qwdata::qwdata_frame donor, receiver, bare;
    MakeProcessed(donor, QwDataExFrameShape(2, 1));
    MakeProcessed(receiver, QwDataExFrameShape(2, 1));
    QwMotorData motor;
    motor.validate = 1;
    motor.speed = 1500.0;
    motor.efficiency = 0.93;
    donor.processed()->set(qwdataex::motor, motor);

    const std::optional<QwMotorData> taken = qwdata::DetachMotorData(donor);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->speed, 1500.0);
    EXPECT_EQ(taken->efficiency, 0.93);
    EXPECT_EQ(taken->validate, 1u);
    const QwMotorData left = donor.processed()->get(qwdataex::motor);
    EXPECT_EQ(left.validate, 0u);
    EXPECT_EQ(left.speed, 0.0);
    EXPECT_EQ(left.efficiency, 0.0);
    ExpectOtherValuesKept(*donor.processed());

    ASSERT_TRUE(qwdata::AttachMotorData(receiver, taken));
    EXPECT_EQ(receiver.processed()->get(qwdataex::motor).efficiency, 0.93);
    ASSERT_TRUE(qwdata::AttachMotorData(receiver, std::nullopt));
    EXPECT_EQ(receiver.processed()->get(qwdataex::motor).speed, 0.0);

    // A frame without processed values has no motor values to give or take.
    EXPECT_FALSE(qwdata::DetachMotorData(bare));
    EXPECT_FALSE(qwdata::AttachMotorData(bare, taken));
    EXPECT_EQ(bare.processed(), nullptr);
}

TEST(FrameSections, IecTablesMoveIntoAFrameOfMoreElements)
{
    Pool p;
    {
        qwdata::qwdata_frame donor(&p.pool), receiver(&p.pool);
        MakeProcessed(donor, SectionShape(2));
        FillIec(*donor.processed());
        // The receiver has a third element and no IEC tables of its own yet.
        QwDataExShape plain = SectionShape(3);
        plain.iec = false;
        plain.iec_subgroups = plain.iec_spectra = 0;
        MakeProcessed(receiver, plain);

        std::optional<QW_DATA_EX> section;
        ASSERT_TRUE(qwdata::DetachIecHarmonicData(donor, section));
        ASSERT_TRUE(section);
        EXPECT_TRUE(section->has(QwDataExSection::iec));
        EXPECT_FALSE(section->has(QwDataExSection::normal));
        EXPECT_EQ(section->elements(), 2u);
        for (uint32_t e = 0; e < 2; ++e)
            ExpectIecOf(*section, e, e);
        // The donor no longer holds them: slots 0, tables empty, everything else as it was.
        const QW_DATA_EX& rest = *donor.processed();
        EXPECT_EQ(donor.frame()->ex, &rest);
        EXPECT_FALSE(rest.has(QwDataExSection::iec));
        EXPECT_EQ(IecSlots(rest), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
        EXPECT_TRUE(rest.get(qwdataex::iec_hrm_subgroup, 0).empty());
        EXPECT_FALSE(rest.get(qwdataex::iec_hrm_state, 0));
        ExpectOtherValuesKept(rest);

        ASSERT_TRUE(qwdata::AttachIecHarmonicData(receiver, &*section));
        const QW_DATA_EX& got = *receiver.processed();
        EXPECT_EQ(receiver.frame()->ex, &got);
        EXPECT_TRUE(got.has(QwDataExSection::iec));
        for (uint32_t e = 0; e < 2; ++e)
            ExpectIecOf(got, e, e);
        // The element the section lacks has empty tables.
        EXPECT_TRUE(got.get(qwdataex::iec_hrm_subgroup, 2).empty());
        EXPECT_EQ(got.get(qwdataex::iec_hrm_subgroup_count, 2), 0u);
        EXPECT_EQ(got.get(qwdataex::iec_hrm_state, 2)->u_thd, 0.0);
        ExpectOtherValuesKept(got);

        // A second detach finds nothing; a null section drops the receiver's tables.
        ASSERT_TRUE(qwdata::DetachIecHarmonicData(donor, section));
        EXPECT_FALSE(section);
        ASSERT_TRUE(qwdata::AttachIecHarmonicData(receiver, nullptr));
        EXPECT_FALSE(receiver.processed()->has(QwDataExSection::iec));
        EXPECT_EQ(IecSlots(*receiver.processed()), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
        ExpectOtherValuesKept(*receiver.processed());
    }
    EXPECT_EQ(p.pool.freeBytes(), p.whole);
}

TEST(FrameSections, IecTablesReplaceTheReceiversOwn)
{
    qwdata::qwdata_frame donor, receiver, bare;
    MakeProcessed(donor, SectionShape(2));
    FillIec(*donor.processed());
    // The receiver has the same room and tables of its own for three elements: element 2 keeps none of
    // them, elements 0 and 1 take the donor's.
    MakeProcessed(receiver, SectionShape(3));
    FillIec(*receiver.processed());
    std::optional<QW_DATA_EX> section;
    ASSERT_TRUE(qwdata::DetachIecHarmonicData(donor, section));
    ASSERT_TRUE(qwdata::AttachIecHarmonicData(receiver, &*section));
    const QW_DATA_EX& got = *receiver.processed();
    ExpectIecOf(got, 1, 1);
    EXPECT_EQ(got.get(qwdataex::iec_pwr_spec_count, 2), 0u);
    EXPECT_EQ(got.get(qwdataex::iec_inter_hrm_state, 2)->i_tshd, 0.0);

    // Without processed values nothing is given or taken.
    EXPECT_TRUE(qwdata::DetachIecHarmonicData(bare, section));
    EXPECT_FALSE(section);
    EXPECT_FALSE(qwdata::AttachIecHarmonicData(bare, &got));
}

TEST(FrameSections, IecMoveWithoutRoomInThePoolChangesNothing)
{
    // A pool that holds the donor's record and little more.
    const QwDataExShape shape = SectionShape(2);
    TestAllocator allocator;
    record::mempool_lite pool(&allocator, static_cast<uint32_t>(QwDataExSize(shape) + 64));
    qwdata::qwdata_frame donor(&pool);
    MakeProcessed(donor, shape);
    ASSERT_NE(donor.processed(), nullptr);
    FillIec(*donor.processed());
    const QW_DATA_EX* before = donor.processed();
    std::optional<QW_DATA_EX> section;
    EXPECT_FALSE(qwdata::DetachIecHarmonicData(donor, section));
    EXPECT_FALSE(section);
    EXPECT_EQ(donor.processed(), before);
    ExpectIecOf(*donor.processed(), 1, 1);
    EXPECT_FALSE(qwdata::AttachIecHarmonicData(donor, nullptr));
    ExpectIecOf(*donor.processed(), 0, 0);
}

namespace {

// Harmonic arrays of element e: u_magnitude and p_hdf by order, u_fft by spectrum entry; both counts set.
void FillHarmonicArrays(QW_DATA_EX& ex, uint32_t e, float base)
{
    const std::vector<float> magnitude{base, base + 1, base + 2, base + 3};
    const std::vector<float> hdf{base + 10, base + 11, base + 12, base + 13};
    const std::vector<QwComplex> spectrum{{base, -base}, {base + 1, -base - 1}, {base + 2, -base - 2}};
    ASSERT_TRUE(
        ex.set(qwdataex::harmonic_array(QwHarmonicArray::u_magnitude), e, std::span<const float>(magnitude)));
    ASSERT_TRUE(ex.set(qwdataex::harmonic_array(QwHarmonicArray::p_hdf), e, std::span<const float>(hdf)));
    ASSERT_TRUE(ex.set(qwdataex::u_fft, e, std::span<const QwComplex>(spectrum)));
    QwHarmonicValues values;
    values.u_thd = base / 10;
    values.phi_total = base / 100;
    ASSERT_TRUE(ex.set(qwdataex::harmonic, e, values));
}

} // namespace

TEST(FrameSections, ResetHarmonicArraysClearsTheFirstChannelsOnly)
{
    QW_DATA_EX ex = *QW_DATA_EX::Create(SectionShape(3));
    for (uint32_t e = 0; e < 3; ++e)
        FillHarmonicArrays(ex, e, 10.0f * (e + 1));
    qwdata::ResetHarmonicArrays(2, ex);
    for (uint32_t e = 0; e < 2; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(ex.get(qwdataex::order_count, e), 0u);
        EXPECT_EQ(ex.get(qwdataex::order_count2, e), 0u);
        EXPECT_TRUE(ex.get(qwdataex::harmonic_array(QwHarmonicArray::u_magnitude), e).empty());
        EXPECT_TRUE(ex.get(qwdataex::u_fft, e).empty());
        EXPECT_EQ(ex.get(qwdataex::harmonic, e)->u_thd, (e + 1) * 1.0);
        // The values are gone, not only hidden behind a count of 0.
        ASSERT_TRUE(ex.set(qwdataex::order_count, e, 4u));
        EXPECT_EQ(ex.get(qwdataex::harmonic_array(QwHarmonicArray::p_hdf), e).toVector(),
                  (std::vector<float>{0, 0, 0, 0}));
    }
    EXPECT_EQ(ex.get(qwdataex::harmonic_array(QwHarmonicArray::u_magnitude), 2).toVector(),
              (std::vector<float>{30, 31, 32, 33}));
    EXPECT_EQ(ex.get(qwdataex::order_count2, 2), 3u);
    // A count beyond the record's elements stops at its elements.
    qwdata::ResetHarmonicArrays(1000, ex);
    EXPECT_EQ(ex.get(qwdataex::order_count, 2), 0u);
}

TEST(FrameSections, HarmonicArraysMoveToAFrameWithoutRoomForThem)
{
    Pool p;
    {
        qwdata::qwdata_frame donor(&p.pool), receiver(&p.pool);
        MakeProcessed(donor, SectionShape(2));
        for (uint32_t e = 0; e < 2; ++e)
            FillHarmonicArrays(*donor.processed(), e, 10.0f * (e + 1));
        donor.processed()->set(qwdataex::order_count, 1, 2u); // element 1 holds two orders
        // The receiver's harmonic records have no arrays (a recorded frame's first shape), a third element
        // and values of their own.
        MakeProcessed(receiver, QwDataExFrameShape(3, 1));
        QwHarmonicValues own;
        own.u_thd = 99.0;
        receiver.processed()->set(qwdataex::harmonic, 0, own);

        ASSERT_TRUE(qwdata::AttachHarmonicData(receiver, donor.processed()));
        qwdata::ResetHarmonicArrays(2, *donor.processed());
        const QW_DATA_EX& got = *receiver.processed();
        EXPECT_EQ(receiver.frame()->ex, &got);
        EXPECT_EQ(got.shape().harmonic_orders, 4u);
        EXPECT_EQ(got.get(qwdataex::harmonic_array(QwHarmonicArray::u_magnitude), 0).toVector(),
                  (std::vector<float>{10, 11, 12, 13}));
        EXPECT_EQ(got.get(qwdataex::harmonic_array(QwHarmonicArray::p_hdf), 1).toVector(),
                  (std::vector<float>{30, 31}));
        const auto spectrum = got.get(qwdataex::i_fft, 0);
        EXPECT_EQ(spectrum.size(), 3u);
        EXPECT_EQ(got.get(qwdataex::u_fft, 1).value(2).image, -22.0f);
        EXPECT_EQ(got.get(qwdataex::harmonic, 0)->u_thd, 99.0); // the receiver's own values stay
        EXPECT_EQ(got.get(qwdataex::harmonic, 1)->u_thd, 0.0);  // not the donor's
        EXPECT_EQ(got.get(qwdataex::order_count, 2), 0u);       // the element the donor lacks
        EXPECT_TRUE(got.get(qwdataex::harmonic_array(QwHarmonicArray::u), 2).empty());
        ExpectOtherValuesKept(got);
        // The donor shows no arrays any more; the receiver's do not depend on it.
        EXPECT_TRUE(donor.processed()->get(qwdataex::u_fft, 1).empty());
        donor.ReleaseRecords();
        EXPECT_EQ(got.get(qwdataex::harmonic_array(QwHarmonicArray::u_magnitude), 1).toVector(),
                  (std::vector<float>{20, 21}));

        // A null source drops the arrays and keeps the values.
        ASSERT_TRUE(qwdata::AttachHarmonicData(receiver, nullptr));
        EXPECT_EQ(receiver.processed()->get(qwdataex::order_count, 0), 0u);
        EXPECT_TRUE(receiver.processed()->get(qwdataex::u_fft, 0).empty());
        EXPECT_EQ(receiver.processed()->get(qwdataex::harmonic, 0)->u_thd, 99.0);
        qwdata::qwdata_frame bare;
        EXPECT_FALSE(qwdata::AttachHarmonicData(bare, &got));
    }
    EXPECT_EQ(p.pool.freeBytes(), p.whole);
}
