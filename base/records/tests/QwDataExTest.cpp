/*
 * Exercises the extended record, whose sections depend on the measuring mode. A test turns a mode
 * and its element and group counts into a shape, then creates a record from it or loads a byte
 * block against it, and reads the result through the field tables. Some tests also follow the
 * pointer words through the raw bytes, so that an error made alike by setter and getter still
 * shows. The loading tests cover blocks filled with garbage, blocks of the wrong length, blocks
 * written in place and blocks with shortened group records.
 */
#include "base/records/QwDataEx.h"
#include "tests/support/DocumentedSizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Gives the group count used with each element count tested here: 2 for 4 elements, 3 for 6 and 7.
uint32_t groupsFor(uint32_t c)
{
    return c == 4 ? 2 : 3;
}

// The sizes as the block table states them, written out independently of the layout code.
uint64_t formulaSize(uint32_t mode, uint64_t c, uint64_t g)
{
    return support::DocumentedExSize(mode, c, g);
}

// The optional is dereferenced unchecked, so callers may only pass offsets inside the record. That
// holds for offsets read from other slots too, which makes a wrong pointer word undefined
// behaviour here rather than a plain failure.
uint32_t slot(const QW_DATA_EX& ex, uint64_t offset)
{
    return *bytes::readAt<uint32_t>(ex.bytes(), offset);
}

TEST(QwDataEx, EveryModeHasTheSizeOfItsFormula)
{
    std::vector<uint32_t> modes;
    for (uint32_t m = 0; m <= 11; ++m)
        modes.push_back(m);
    // Modes 127 and 132 are left out because they have no sections and so no shape; they are
    // checked for that further down.
    modes.insert(modes.end(), {128, 129, 130, 131, 133, 134});
    for (uint32_t c : {4u, 6u, 7u}) {
        for (uint32_t mode : modes) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " c " << c);
            const auto shape = QwDataExShapeForMode(mode, c, groupsFor(c));
            ASSERT_TRUE(shape);
            EXPECT_EQ(QwDataExSize(*shape), formulaSize(mode, c, groupsFor(c)));
            // The sections tile the record behind the head without gaps.
            uint64_t cursor = kQwDataExHeadSize;
            // The cursor starts behind the head and moves by each span's size. A gap, an overlap
            // or a span out of order therefore fails at the first span it touches, and the last
            // check ties the end to the total size.
            for (const auto& span : QwDataExSections(*shape)) {
                EXPECT_EQ(span.offset, cursor);
                cursor += span.size;
            }
            EXPECT_EQ(cursor, QwDataExSize(*shape));
        }
        for (uint32_t mode : {127u, 132u, 135u, 200u})
            EXPECT_FALSE(QwDataExShapeForMode(mode, c, groupsFor(c)));
    }
    // Creating the largest ones allocates exactly that much.
    for (uint32_t mode : {2u, 128u, 131u, 133u, 134u}) {
        auto ex = QW_DATA_EX::Create(*QwDataExShapeForMode(mode, 7, 3));
        ASSERT_TRUE(ex);
        EXPECT_EQ(ex->size(), formulaSize(mode, 7, 3));
    }
}

TEST(QwDataEx, BuiltFromValuesReadsBackInTheNormalModes)
{
    const auto shape = *QwDataExShapeForMode(2, 4, 2);
    auto built = QW_DATA_EX::Create(shape);
    ASSERT_TRUE(built);
    QW_DATA_EX& ex = *built;
    EXPECT_EQ(ex.get(qwdataex::group_count), 2u);
    // A new record starts with its counts at the full room of the arrays: 129 orders and 260
    // spectrum points. The counts can be lowered later but not raised past that room.
    EXPECT_EQ(ex.get(qwdataex::order_count, 0), 129u);
    EXPECT_EQ(ex.get(qwdataex::order_count2, 0), 260u);

    for (uint32_t e = 0; e < 4; ++e) {
        QwNormal n{};
        // Walking the member table gives each field a value of its own, 100 x element + index. For
        // element 3, u_rms at index 2 gets 302 and p_pk_p at index 21 gets 321, so a swapped field
        // or element shows on reading.
        for (size_t k = 0; k < std::size(QwNormal::fields); ++k)
            n.*(QwNormal::fields[k]) = 100.0 * e + k;
        ASSERT_TRUE(ex.set(qwdataex::normal, e, n));
        ASSERT_TRUE(ex.set(qwdataex::power, e, {1.0 + e, 2.0 + e, 0.5, -30.0}));
        QwHarmonicValues h{};
        h.u_thd = e + 0.1;
        h.phi_total = e + 0.2;
        ASSERT_TRUE(ex.set(qwdataex::harmonic, e, h));
        // Lowering the count shortens what the order arrays return, from 129 values to 51. The
        // u_fft array has its own count and still returns 260 values below.
        ASSERT_TRUE(ex.set(qwdataex::order_count, e, 51));
        std::vector<float> phase(51);
        for (size_t k = 0; k < phase.size(); ++k)
            phase[k] = float(e * 1000 + k);
        // Two arrays of the same record are filled while u is left alone, so the zero expected
        // from u later shows that the writes stayed in their own arrays.
        ASSERT_TRUE(ex.set(qwdataex::harmonic_array(QwHarmonicArray::phase), e, phase));
        ASSERT_TRUE(ex.set(qwdataex::harmonic_array(QwHarmonicArray::p_hdf), e, phase));
        // A list shorter than the array is accepted; it fills the front and does not change the
        // array's length.
        ASSERT_TRUE(ex.set(qwdataex::u_fft, e, std::vector<QwComplex>{{1.5f, -1.5f}}));
        QwIntegChannel ic{};
        ic.wp = 10.0 * e;
        ic.eff_mppt_d = 99.0;
        ASSERT_TRUE(ex.set(qwdataex::integ_channel, e, ic));
    }
    // Element 4 is the first index past the four elements, and group 2 is refused below for the
    // same reason.
    EXPECT_FALSE(ex.set(qwdataex::normal, 4, {}));
    EXPECT_FALSE(ex.set(qwdataex::order_count, 0, 130)) << "more orders than the arrays have room for";
    for (uint32_t k = 0; k < 2; ++k) {
        QwSigmaGroup s{};
        s.sigma_u_rms = 230.0 + k;
        s.sigma_lambda_t = 0.9;
        // The counts of 16 and 3 go with the last entries written, delta_f[15] and delta_q[2], so
        // both ends of the fixed arrays inside the group record are covered.
        s.delta_f_count = 16;
        s.delta_p_count = 3;
        s.delta_f[15] = 15.0;
        s.delta_q[2] = -2.0;
        s.delta_lambda[0] = 0.25;
        ASSERT_TRUE(ex.set(qwdataex::sigma, k, s));
        QwIntegGroup ig{};
        ig.sigma_p_dc_n = -double(k) - 1.0;
        ASSERT_TRUE(ex.set(qwdataex::integ_group, k, ig));
    }
    EXPECT_FALSE(ex.set(qwdataex::sigma, 2, {}));
    ex.set(qwdataex::power_validate, 1);
    ex.set(qwdataex::hrm_sqllambda_validate, 1);
    ex.set(qwdataex::integ_time, 3725);
    ex.set(qwdataex::integ_validate, 1);
    // Index 5 is the last of six efficiency entries, so index 6 must be refused two lines on.
    ASSERT_TRUE(ex.set(qwdataex::eta, 5, 97.5));
    ASSERT_TRUE(ex.set(qwdataex::eta_on, 5, 1));
    EXPECT_FALSE(ex.set(qwdataex::eta, 6, 1.0));
    ex.set(qwdataex::u_def_1, 1.25);
    ex.set(qwdataex::u_def_2, -1.25);
    ASSERT_TRUE(ex.set(qwdataex::user_data, 19, 42.0));
    QwMotorData m{};
    m.validate = 1;
    m.speed = 1500.0;
    m.efficiency = 0.93;
    ex.set(qwdataex::motor, m);

    // Read back from the record and from a decoded byte copy of it.
    auto decoded = QW_DATA_EX::FromBlock(ex.bytes(), shape);
    ASSERT_TRUE(decoded);
    for (const QW_DATA_EX* r : {&ex, &*decoded}) {
        for (uint32_t e = 0; e < 4; ++e) {
            const auto n = r->get(qwdataex::normal, e);
            ASSERT_TRUE(n);
            EXPECT_EQ(n->u_freq, 100.0 * e);
            EXPECT_EQ(n->u_rms, 100.0 * e + 2);
            EXPECT_EQ(n->p_pk_p, 100.0 * e + 21);
            EXPECT_EQ(r->get(qwdataex::power, e)->s, 1.0 + e);
            EXPECT_EQ(r->get(qwdataex::power, e)->phi, -30.0);
            EXPECT_EQ(r->get(qwdataex::harmonic, e)->u_thd, e + 0.1);
            EXPECT_EQ(r->get(qwdataex::harmonic, e)->phi_total, e + 0.2);
            const auto phase = r->get(qwdataex::harmonic_array(QwHarmonicArray::phase), e);
            ASSERT_EQ(phase.size(), 51u);
            EXPECT_EQ(phase.value(50), float(e * 1000 + 50));
            EXPECT_EQ(r->get(qwdataex::harmonic_array(QwHarmonicArray::p_hdf), e).value(3),
                      float(e * 1000 + 3));
            EXPECT_EQ(r->get(qwdataex::harmonic_array(QwHarmonicArray::u), e).value(3), 0.0f);
            EXPECT_EQ(r->get(qwdataex::u_fft, e).size(), 260u);
            EXPECT_EQ(r->get(qwdataex::u_fft, e).at(0)->image, -1.5f);
            EXPECT_EQ(r->get(qwdataex::integ_channel, e)->wp, 10.0 * e);
            EXPECT_EQ(r->get(qwdataex::integ_channel, e)->eff_mppt_d, 99.0);
        }
        EXPECT_FALSE(r->get(qwdataex::normal, 4));
        EXPECT_EQ(r->get(qwdataex::sigma, 1)->sigma_u_rms, 231.0);
        EXPECT_EQ(r->get(qwdataex::sigma, 1)->sigma_lambda_t, 0.9);
        EXPECT_EQ(r->get(qwdataex::sigma, 1)->delta_f_count, 16u);
        EXPECT_EQ(r->get(qwdataex::sigma, 1)->delta_f[15], 15.0);
        EXPECT_EQ(r->get(qwdataex::sigma, 1)->delta_q[2], -2.0);
        EXPECT_EQ(r->get(qwdataex::sigma, 1)->delta_lambda[0], 0.25);
        EXPECT_EQ(r->get(qwdataex::integ_group, 1)->sigma_p_dc_n, -2.0);
        EXPECT_FALSE(r->get(qwdataex::sigma, 2));
        EXPECT_EQ(r->get(qwdataex::power_validate), 1u);
        EXPECT_EQ(r->get(qwdataex::integ_time), 3725u);
        EXPECT_EQ(r->get(qwdataex::eta, 5), 97.5);
        EXPECT_EQ(r->get(qwdataex::eta_on, 5), 1);
        EXPECT_FALSE(r->get(qwdataex::eta, 6));
        EXPECT_EQ(r->get(qwdataex::u_def_2), -1.25);
        EXPECT_EQ(r->get(qwdataex::user_data, 19), 42.0);
        EXPECT_EQ(r->get(qwdataex::motor).speed, 1500.0);
        EXPECT_EQ(r->get(qwdataex::motor).efficiency, 0.93);
        // Sections of other modes are absent.
        EXPECT_FALSE(r->get(qwdataex::fft_channel_count, 0));
        EXPECT_FALSE(r->get(qwdataex::flicker, 0));
        EXPECT_TRUE(r->get(qwdataex::iec_pwr_spec, 0).empty());
        EXPECT_TRUE(r->get(qwdataex::cycle_motor_results).empty());
    }
}

// Covers the FFT, IEC, flicker and cycle modes. Small point counts are passed where the shape
// allows it, which keeps the limits easy to reach. The values are mostly put in the last element
// or group, where a wrong stride does the most harm.
TEST(QwDataEx, OtherModesRoundTripTheirSections)
{
    auto fft = QW_DATA_EX::Create(*QwDataExShapeForMode(128, 4, 2, {.fft_points = 16}));
    ASSERT_TRUE(fft);
    EXPECT_EQ(fft->get(qwdataex::fft_group_count), 2u);
    ASSERT_TRUE(fft->set(qwdataex::fft_channel_count, 3, 4));
    // Five values are written against a count of 4. The write succeeds, but reading stops at the
    // count and returns 1 to 4.
    ASSERT_TRUE(fft->set(qwdataex::fft_channel(QwFftChannelArray::q), 3, std::vector<float>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(fft->set(qwdataex::fft_motor(QwFftMotorArray::torque_fft), 0, std::vector<float>{7}));
    ASSERT_TRUE(fft->set(qwdataex::fft_group(QwFftGroupArray::sigma_q), 1, std::vector<float>{8, 9}));
    // The shape gave each array room for 16 points, so a count of 17 would let readers run into
    // the next array.
    EXPECT_FALSE(fft->set(qwdataex::fft_channel_count, 0, 17));
    EXPECT_EQ(fft->get(qwdataex::fft_channel(QwFftChannelArray::q), 3).toVector(),
              (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(fft->get(qwdataex::fft_channel(QwFftChannelArray::p), 3).value(0), 0.0f);
    // The motor arrays are not shortened by the channel count set above; they return all 16 points
    // although one was written.
    EXPECT_EQ(fft->get(qwdataex::fft_motor(QwFftMotorArray::torque_fft)).size(), 16u);
    EXPECT_EQ(fft->get(qwdataex::fft_motor(QwFftMotorArray::torque_fft)).value(0), 7.0f);
    EXPECT_EQ(fft->get(qwdataex::fft_group(QwFftGroupArray::sigma_q), 1).value(1), 9.0f);
    EXPECT_TRUE(fft->get(qwdataex::fft_group(QwFftGroupArray::sigma_q), 2).empty());
    EXPECT_EQ(fft->get(qwdataex::order_count, 0), std::nullopt) << "no harmonic section in FFT mode";

    auto iec = QW_DATA_EX::Create(*QwDataExShapeForMode(131, 6, 3));
    ASSERT_TRUE(iec);
    EXPECT_FALSE(iec->get(qwdataex::normal, 0));
    ASSERT_TRUE(iec->set(qwdataex::iec_pwr_spec, 5, std::vector<QwIecPowerSpec>{{1.0, 2.0, 3.0, 4.0}}));
    ASSERT_TRUE(iec->set(qwdataex::iec_hrm_subgroup, 0,
                         std::vector<QwIecHarmonic>{{0, 0, 0, 0}, {5.0, 6.0, 7.0, 8.0}}));
    // This count is set without writing any values, and the array then reads as 10 entries.
    ASSERT_TRUE(iec->set(qwdataex::iec_inter_hrm_subgroup_count, 2, 10));
    ASSERT_TRUE(iec->set(qwdataex::iec_hrm_state, 1, {.u_thd = 3.5, .pohc = 4.5}));
    ASSERT_TRUE(iec->set(qwdataex::iec_inter_hrm_state, 1, {.i_tshd = 6.5}));
    const auto spec = iec->get(qwdataex::iec_pwr_spec, 5);
    ASSERT_EQ(spec.size(), 1025u);
    // Reactive before apparent: {p, q, s, phi}.
    EXPECT_EQ(spec.at(0)->q, 2.0);
    EXPECT_EQ(spec.at(0)->s, 3.0);
    EXPECT_EQ(iec->get(qwdataex::iec_hrm_subgroup, 0).at(1)->i_100, 8.0);
    EXPECT_EQ(iec->get(qwdataex::iec_inter_hrm_subgroup, 2).size(), 10u);
    EXPECT_EQ(iec->get(qwdataex::iec_hrm_state, 1)->pohc, 4.5);
    EXPECT_EQ(iec->get(qwdataex::iec_inter_hrm_state, 1)->i_tshd, 6.5);
    EXPECT_FALSE(iec->get(qwdataex::iec_hrm_state, 6));
    // The power spectrum entry lies as p, s, q, phi in the bytes.
    {
        const uint32_t table = slot(*iec, 456);
        // The head word at 456 leads to a table with 8 bytes per element. Element 5 starts at byte
        // 40 of it, and its second word, at byte 44, is the offset of its entries.
        const uint32_t entries = slot(*iec, table + 8 * 5 + 4);
        EXPECT_EQ(bytes::readAt<double>(iec->bytes(), entries + 8), 2.0);
        EXPECT_EQ(bytes::readAt<double>(iec->bytes(), entries + 16), 3.0);
    }

    auto flicker = QW_DATA_EX::Create(*QwDataExShapeForMode(133, 4, 2));
    ASSERT_TRUE(flicker);
    QwFlickerChannel f{};
    f.status = 7;
    f.u_n = 230.0;
    f.plt = 0.65;
    f.pst_is_valid = 1;
    f.num_of_ifs = 3;
    f.num_of_cpf = 2;
    // Setting the channel record also sets its counts, so the list of four values written next
    // reads back as three.
    ASSERT_TRUE(flicker->set(qwdataex::flicker, 2, f));
    ASSERT_TRUE(flicker->set(qwdataex::flicker_ifs, 2, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    ASSERT_TRUE(flicker->set(qwdataex::flicker_cpf, 2, std::vector<records::FloatPair>{{1, 2}, {3, 4}}));
    // A count beyond the room refuses the whole record, not just that field. The list still has
    // three entries afterwards, which shows that the stored count was not touched.
    f.num_of_ifs = 4801;
    EXPECT_FALSE(flicker->set(qwdataex::flicker, 2, f));
    EXPECT_EQ(flicker->get(qwdataex::flicker, 2)->plt, 0.65);
    EXPECT_EQ(flicker->get(qwdataex::flicker, 2)->status, 7u);
    EXPECT_EQ(flicker->get(qwdataex::flicker_ifs, 2).toVector(), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(flicker->get(qwdataex::flicker_cpf, 2).at(1)->second, 4.0f);
    {
        // Doubles packed to 4 bytes: u_n at 4, plt at 52; counts at 60 to 72.
        const uint32_t rec = slot(*flicker, 304) + 88 * 2;
        EXPECT_EQ(bytes::readAt<double>(flicker->bytes(), rec + 4), 230.0);
        EXPECT_EQ(bytes::readAt<double>(flicker->bytes(), rec + 52), 0.65);
        EXPECT_EQ(bytes::readAt<uint32_t>(flicker->bytes(), rec + 60), 1u);
        EXPECT_EQ(bytes::readAt<uint32_t>(flicker->bytes(), rec + 72), 2u);
    }

    auto cycle = QW_DATA_EX::Create(*QwDataExShapeForMode(134, 7, 3, {.cycle_points = 50}));
    ASSERT_TRUE(cycle);
    EXPECT_EQ(cycle->get(qwdataex::cycle_group_count), 3u);
    // Two results are in use out of room for 50, which is why 51 is refused below.
    ASSERT_TRUE(cycle->set(qwdataex::cycle_count, 6, 2));
    ASSERT_TRUE(cycle->set(qwdataex::cycle_status, 6, 4));
    ASSERT_TRUE(cycle->set(qwdataex::cycle_results, 6,
                           std::vector<QwCycleElementResult>{{.u_p_p = 1}, {.freq_i = 50.0}}));
    ASSERT_TRUE(cycle->set(qwdataex::cycle_group_results_count, 2, 1));
    ASSERT_TRUE(
        cycle->set(qwdataex::cycle_group_results, 2, std::vector<QwCycleGroupResult>{{.sigma_lambda = 0.8}}));
    ASSERT_TRUE(cycle->set(qwdataex::cycle_motor_count, 1));
    ASSERT_TRUE(cycle->set(qwdataex::cycle_motor_validate, 1));
    // The motor has a single result list, so the setter takes the index 0 where the other lists
    // take an element or a group, and the getter takes none.
    ASSERT_TRUE(cycle->set(qwdataex::cycle_motor_results, 0, std::vector<QwCycleMotorResult>{{.pm = 750.0}}));
    EXPECT_FALSE(cycle->set(qwdataex::cycle_count, 0, 51));
    EXPECT_EQ(cycle->get(qwdataex::cycle_status, 6), 4u);
    EXPECT_EQ(cycle->get(qwdataex::cycle_results, 6).size(), 2u);
    EXPECT_EQ(cycle->get(qwdataex::cycle_results, 6).at(1)->freq_i, 50.0);
    EXPECT_EQ(cycle->get(qwdataex::cycle_group_results, 2).at(0)->sigma_lambda, 0.8);
    EXPECT_EQ(cycle->get(qwdataex::cycle_motor_validate), 1u);
    EXPECT_EQ(cycle->get(qwdataex::cycle_motor_results).at(0)->pm, 750.0);
    // Element 7 does not exist, so the accessor gives an empty array, and asking that array for an
    // entry is still allowed and yields nothing.
    EXPECT_FALSE(cycle->get(qwdataex::cycle_results, 7).at(0));
}

TEST(QwDataEx, ReceivedBlocksAreCheckedBeforeAnyRead)
{
    for (uint32_t mode : {2u, 128u, 131u, 133u, 134u}) {
        SCOPED_TRACE(mode);
        const auto shape = *QwDataExShapeForMode(mode, 4, 2, {.fft_points = 32, .cycle_points = 20});
        const uint64_t size = QwDataExSize(shape);
        // Every byte 0xEE: pointers must be replaced, counts beyond the room must not be followed.
        std::vector<uint8_t> garbage(size, 0xEE);
        auto ex = QW_DATA_EX::FromBlock(garbage, shape);
        ASSERT_TRUE(ex);
        for (const auto& span : QwDataExSections(shape)) {
            // The table is indexed by the section's enum value and gives the head word that must
            // point to it: normal at 0, harmonic at 12, flicker at 304. Adding or reordering
            // sections means changing this list as well.
            const uint32_t headSlot[] = {0, 4, 12, 20, 36, 56, 448, 304, 308};
            EXPECT_EQ(slot(*ex, headSlot[uint32_t(span.section)]), span.offset);
        }
        // Where the section exists, its count reads 0xEEEEEEEE, about four billion, which exceeds
        // the room and gives an empty array. Where it does not, the array is empty because the
        // section is absent. Both cases must look the same to the caller.
        EXPECT_TRUE(ex->get(qwdataex::harmonic_array(QwHarmonicArray::u), 0).empty());
        EXPECT_TRUE(ex->get(qwdataex::fft_channel(QwFftChannelArray::u), 0).empty());
        EXPECT_TRUE(ex->get(qwdataex::iec_pwr_spec, 0).empty());
        EXPECT_TRUE(ex->get(qwdataex::flicker_ifs, 0).empty());
        EXPECT_TRUE(ex->get(qwdataex::cycle_results, 0).empty());
        EXPECT_TRUE(ex->get(qwdataex::cycle_motor_results).empty());
        // Of the modes in this loop only 2 and 128 have the normal section. In the others the
        // garbage in word 0 must be cleared, or it would pass for an offset.
        if (mode == 2 || mode == 128)
            EXPECT_TRUE(ex->get(qwdataex::normal, 3));
        else
            EXPECT_EQ(slot(*ex, 0), 0u) << "the pointer word of an absent section reads as absent";

        for (int64_t delta : {-1, 1, -4096})
            EXPECT_FALSE(QW_DATA_EX::FromBlock(std::vector<uint8_t>(size + delta), shape)) << delta;
        EXPECT_FALSE(QW_DATA_EX::FromBlock({}, shape));
    }
    // The shape itself is still handed out for 65 elements; it is Create that enforces the limit.
    auto tooMany = *QwDataExShapeForMode(2, 65, 2);
    EXPECT_FALSE(QW_DATA_EX::Create(tooMany));
    // With this many points one float array alone would take about 16 GiB, more than a 32-bit
    // offset can reach, so Create must refuse it.
    EXPECT_FALSE(QW_DATA_EX::Create({.elements = 7, .groups = 3, .fft = true, .fft_points = 0xFFFFFFFF}));
}

// A whole block written straight into the record reads as the same block loaded; any other length is
// refused before the writer runs, and a writer that fails leaves an empty record.
TEST(QwDataEx, WholeBlocksFilledInPlaceReadAsLoadedOnes)
{
    for (uint32_t mode : {2u, 128u, 133u, 134u}) {
        SCOPED_TRACE(mode);
        const auto shape = *QwDataExShapeForMode(mode, 4, 2, {.fft_points = 32, .cycle_points = 20});
        const uint64_t size = QwDataExSize(shape);
        std::vector<uint8_t> block(size);
        // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a
        // block shifted by a few bytes would not compare equal.
        for (uint64_t k = 0; k < size; ++k)
            block[k] = static_cast<uint8_t>(k * 7 + 1);
        // The writer receives the start of the record's buffer, must fill exactly the agreed size,
        // and reports success by its return value.
        auto copyBlock = [&](uint8_t* out) {
            std::copy(block.begin(), block.end(), out);
            return true;
        };
        QW_DATA_EX filled;
        ASSERT_TRUE(filled.LoadFilled(size, shape, copyBlock));
        const auto loaded = QW_DATA_EX::FromBlock(block, shape);
        ASSERT_TRUE(loaded);
        const bytes::Bytes a = filled.bytes(), b = loaded->bytes();
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
        EXPECT_EQ(filled.shape().elements, 4u);

        int runs = 0;
        // The comma expression counts the run and then returns true, so the counter shows whether
        // the writer was called. The length size - 96 is what two shortened groups would give;
        // Load accepts that for modes 2 and 128, but filling in place does not.
        for (uint64_t other : {size - 1, size + 1, size - 96, uint64_t{0}})
            EXPECT_FALSE(filled.LoadFilled(other, shape, [&](uint8_t*) { return ++runs, true; })) << other;
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(std::equal(filled.bytes().begin(), filled.bytes().end(), b.begin(), b.end()))
            << "a refused length leaves the record";

        // The length is right here, so the writer runs and fails. The earlier contents cannot be
        // kept at that point, because the writer was given the record's own buffer.
        EXPECT_FALSE(filled.LoadFilled(size, shape, [](uint8_t*) { return false; }));
        EXPECT_EQ(filled.size(), QW_DATA_EX().size());
        EXPECT_FALSE(filled.has(QwDataExSection::normal));
    }
}

TEST(QwDataEx, ShortGroupRecordsAreWidenedOnlyWhereAllowed)
{
    const auto shape = *QwDataExShapeForMode(2, 4, 2);
    auto full = QW_DATA_EX::Create(shape);
    ASSERT_TRUE(full);
    for (uint32_t k = 0; k < 2; ++k) {
        QwSigmaGroup s{};
        s.sigma_u_rms = 100.0 + k;
        s.delta_p[2] = 3.0 + k;
        s.delta_q[0] = 9.0;
        ASSERT_TRUE(full->set(qwdataex::sigma, k, s));
        ASSERT_TRUE(full->set(qwdataex::integ_group, k, {.sigma_wp = 5.0 + k}));
    }
    // What the instrument sends: each group without its last 48 bytes.
    uint64_t sigmaAt = 0;
    // The start of the group section is looked up from the shape, as it depends on the sizes of
    // the sections before it.
    for (const auto& span : QwDataExSections(shape))
        if (span.section == QwDataExSection::sigma)
            sigmaAt = span.offset;
    const bytes::Bytes b = full->bytes();
    std::vector<uint8_t> sent(b.begin(), b.begin() + sigmaAt);
    // A full group record has 416 bytes, and only the first 368 of each are copied. The loop
    // leaves out the tail of every group, not just 96 bytes at the end of the section.
    for (uint32_t k = 0; k < 2; ++k)
        sent.insert(sent.end(), b.begin() + sigmaAt + 416 * k, b.begin() + sigmaAt + 416 * k + 368);
    // Everything behind the two full groups, 2 x 416 = 832 bytes on, follows unchanged and so lies
    // 96 bytes earlier than in the full block.
    sent.insert(sent.end(), b.begin() + sigmaAt + 832, b.end());
    ASSERT_EQ(sent.size(), QwDataExSize(shape) - 48 * 2);

    QW_DATA_EX fresh;
    ASSERT_TRUE(fresh.Load(sent, shape));
    EXPECT_EQ(fresh.size(), QwDataExSize(shape));
    EXPECT_EQ(fresh.get(qwdataex::sigma, 1)->sigma_u_rms, 101.0);
    // delta_p[2] lies ahead of the cut and delta_q[0] behind it, so these two checks show where
    // the sent part of a group ends.
    EXPECT_EQ(fresh.get(qwdataex::sigma, 1)->delta_p[2], 4.0);
    EXPECT_EQ(fresh.get(qwdataex::sigma, 1)->delta_q[0], 0.0) << "a new record has nothing to keep there";
    EXPECT_EQ(fresh.get(qwdataex::integ_group, 1)->sigma_wp, 6.0)
        << "the bytes behind the groups moved up by 48 x g";

    // The copy already holds 9.0 in the part that is not sent. Loading a short block must spread
    // the groups back to 416 bytes without clearing those tails.
    QW_DATA_EX reused = *full;
    ASSERT_TRUE(reused.Load(sent, shape));
    EXPECT_EQ(reused.get(qwdataex::sigma, 0)->delta_q[0], 9.0) << "the tail of the slot keeps what was there";

    // Eight bytes less than the short form matches neither accepted length, so the load fails and
    // the record stays as it was.
    std::vector<uint8_t> odd(sent.begin(), sent.end() - 8);
    EXPECT_FALSE(reused.Load(odd, shape));
    EXPECT_EQ(reused.get(qwdataex::sigma, 0)->delta_q[0], 9.0);

    const auto fftShape = *QwDataExShapeForMode(128, 4, 2, {.fft_points = 8});
    EXPECT_TRUE(QW_DATA_EX::FromBlock(std::vector<uint8_t>(QwDataExSize(fftShape) - 96), fftShape));
    // The IEC shape has no group section, so nothing could account for 96 missing bytes and the
    // block is refused.
    const auto iecShape = *QwDataExShapeForMode(131, 4, 2);
    EXPECT_FALSE(QW_DATA_EX::FromBlock(std::vector<uint8_t>(QwDataExSize(iecShape) - 96), iecShape));
}

// Reaches single doubles by record kind, index and byte offset instead of by member name. Each
// value is written by offset and read by name, which ties the offsets to the value structs.
TEST(QwDataEx, TableDrivenReadersReachDoublesByOffset)
{
    auto ex = QW_DATA_EX::Create(QwDataExFrameShape(4, 2));
    ASSERT_TRUE(ex);
    ASSERT_TRUE(ex->set(qwdataex::doubles(QwDataExRecord::normal), 3, 16, 230.5));  // u_rms
    ASSERT_TRUE(ex->set(qwdataex::doubles(QwDataExRecord::power), 0, 24, -12.0));   // phi
    ASSERT_TRUE(ex->set(qwdataex::doubles(QwDataExRecord::harmonic), 1, 152, 0.5)); // phi_total
    ASSERT_TRUE(ex->set(qwdataex::doubles(QwDataExRecord::sigma), 1, 200, 0.97));   // sigma_lambda_t
    // This is the last double of the group record, 408 + 8 = 416. The next line does the same for
    // the integration group, where 80 + 8 = 88.
    ASSERT_TRUE(ex->set(qwdataex::doubles(QwDataExRecord::sigma), 1, 408, -1.0));   // delta_lambda[2]
    ASSERT_TRUE(ex->set(qwdataex::doubles(QwDataExRecord::integ_group), 1, 80, 8.0));
    EXPECT_EQ(ex->get(qwdataex::normal, 3)->u_rms, 230.5);
    EXPECT_EQ(ex->get(qwdataex::power, 0)->phi, -12.0);
    EXPECT_EQ(ex->get(qwdataex::harmonic, 1)->phi_total, 0.5);
    EXPECT_EQ(ex->get(qwdataex::sigma, 1)->sigma_lambda_t, 0.97);
    EXPECT_EQ(ex->get(qwdataex::sigma, 1)->delta_lambda[2], -1.0);
    EXPECT_EQ(ex->get(qwdataex::integ_group, 1)->sigma_p_dc_n, 8.0);
    EXPECT_EQ(ex->get(qwdataex::doubles(QwDataExRecord::normal), 3, 16), 230.5);

    EXPECT_FALSE(ex->set(qwdataex::doubles(QwDataExRecord::normal), 4, 0, 1.0)) << "no such element";
    EXPECT_FALSE(ex->set(qwdataex::doubles(QwDataExRecord::normal), 0, 176, 1.0)) << "past the record";
    EXPECT_FALSE(ex->set(qwdataex::doubles(QwDataExRecord::normal), 0, 4, 1.0)) << "not a double's offset";
    // The harmonic record holds doubles only up to byte 160. A double written over the counts or
    // the array slots behind them would corrupt how the arrays are found, so both offsets are
    // refused although they are multiples of 8 inside the record.
    EXPECT_FALSE(ex->set(qwdataex::doubles(QwDataExRecord::harmonic), 0, 160, 1.0)) << "the counts";
    EXPECT_FALSE(ex->set(qwdataex::doubles(QwDataExRecord::harmonic), 0, 168, 1.0)) << "the array slots";
    EXPECT_FALSE(ex->set(qwdataex::doubles(QwDataExRecord::sigma), 0, 208, 1.0)) << "the delta counts";
    EXPECT_FALSE(ex->set(qwdataex::doubles(QwDataExRecord::iec_hrm_state), 0, 0, 1.0)) << "no IEC section";
    // Reading applies the index check too: group 2 is past the two groups.
    EXPECT_FALSE(ex->get(qwdataex::doubles(QwDataExRecord::sigma), 2, 0));
}

TEST(QwDataEx, FrameShapeHasHarmonicRecordsWithoutArrays)
{
    auto frame = QW_DATA_EX::Create(QwDataExFrameShape(4, 2));
    ASSERT_TRUE(frame);
    // Per element there are 176 + 32 + 256 + 112 = 576 bytes, per group 416 + 88 = 504, so the
    // record has 472 + 2304 + 1008 = 3784 bytes and no room for any order array.
    EXPECT_EQ(frame->size(), 472u + (176 + 32 + 256 + 112) * 4 + (416 + 88) * 2);
    EXPECT_EQ(frame->get(qwdataex::order_count, 0), 0u);
    EXPECT_TRUE(frame->get(qwdataex::harmonic, 3));
    EXPECT_TRUE(frame->get(qwdataex::harmonic_array(QwHarmonicArray::u), 3).empty());
    EXPECT_TRUE(frame->get(qwdataex::u_fft, 3).empty());
    // Follows head word 12 to the first harmonic record and checks its 21 array slots, bytes 168
    // to 251. They must be 0, since any other value would count as an offset.
    for (uint32_t j = 0; j < 21; ++j)
        EXPECT_EQ(slot(*frame, slot(*frame, 12) + 168 + 4 * j), 0u);

    // The frame shape can be extended before creation. Orders and an IEC section are added here,
    // and the record's arrays then take their lengths from these numbers rather than from a mode's
    // defaults.
    QwDataExShape withOrders = QwDataExFrameShape(4, 2);
    withOrders.harmonic_orders = withOrders.harmonic_spectrum = 51;
    withOrders.iec = true;
    withOrders.iec_subgroups = 40;
    withOrders.iec_spectra = 50;
    auto rich = QW_DATA_EX::Create(withOrders);
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->get(qwdataex::order_count, 2), 51u);
    EXPECT_EQ(rich->get(qwdataex::harmonic_array(QwHarmonicArray::xp), 2).size(), 51u);
    EXPECT_EQ(rich->get(qwdataex::iec_pwr_spec, 2).size(), 50u);
    EXPECT_EQ(rich->size(), QwDataExSize(withOrders));
}

} // namespace
