// The three data blocks of every measurement mode, fetched from the simulator over the real stack and read
// back through the record accessors, against the values the simulator's own model computes (its encoder,
// run in-process with the same settings, shares no code with our decoders).
#include "app/scpi/QW760SCPIComm.h"
#include "comm/TransportParams.h"
#include "sim/analyser/Blocks.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace SCPI_COMM;
namespace lay = sim::analyser::layout;

namespace {

// Describes one analyser. The same values go to the simulator's command line, the in-process
// encoder and the decoding blocks, and the comparison only holds if the three agree.
struct Config {
    uint32_t elements;
    std::string channels; // enable flags, one per element
    // Whether there is a motor trace beside the element traces. Without it the motor values are
    // expected as zero and the motor sections as empty.
    bool extraTrace;
    // Values per trace, not points in time: voltage and current alternate, so 2048 values make
    // 1024 points.
    uint32_t samples;
};

// Turns one digit per element into numbers: "1101" becomes {1, 1, 0, 1}. The text may hold only
// digits, as '0' is subtracted from each character.
std::vector<uint8_t> flagsOf(const std::string& text)
{
    std::vector<uint8_t> flags;
    for (char c : text)
        flags.push_back(static_cast<uint8_t>(c - '0'));
    return flags;
}

Utility::SmartPtr<Utility::MemBuffer> tcpParams(uint16_t port)
{
    return MakeTcpParamBlock("127.0.0.1", port);
}

// Holds the two sides of the comparison: the simulator process reached through the real
// connection, and an encoder in this process that computes the expected values. The three blocks
// are created once and filled again for each mode.
class SimBlocks : public testing::TestWithParam<Config> {
protected:
    void SetUp() override
    {
        const Config& c = GetParam();
        // Four elements give 2 groups, six and seven give 3. The process is told no group count,
        // so this rule has to match the one the simulator applies itself; otherwise the block
        // sizes would differ.
        groups = c.elements <= 5 ? 2 : 3;
        sim::analyser::BlockSettings settings;
        settings.elements = c.elements;
        settings.groups = groups;
        settings.channelEnable = flagsOf(c.channels);
        settings.extraTrace = c.extraTrace;
        settings.samples = c.samples;
        // Provides the expected values. It never talks to the process, so equal results mean that
        // both worked from equal settings.
        encoder = std::make_unique<sim::analyser::BlockEncoder>(settings);
        process = std::make_unique<support::SimProcess>(std::vector<std::string>{
            "--elements", std::to_string(c.elements), "--channels", c.channels, "--extra-trace",
            c.extraTrace ? "1" : "0", "--samples", std::to_string(c.samples)});
        ASSERT_TRUE(process->started());
        comm = std::make_unique<QW760SCPIComm>(L"127.0.0.1", static_cast<int>(c.elements));
        ASSERT_EQ(comm->Connect(tcpParams(process->port()), 0), 0);
        hdr = std::make_unique<QwDataHdrBlock>(c.elements, groups);
        // The block takes the motor trace as a character flag, '1' or '0', not as a bool.
        samples = std::make_unique<QwSampleBlock>(c.elements, groups, c.extraTrace ? '1' : '0');
        // The block gets the same enable flags as the simulator, since the tests expect zeros in
        // the trace of a disabled element.
        samples->SetChannelEnable(flagsOf(c.channels));
        ex = std::make_unique<QwDataExBlock>(QwDataExCapacities{}, c.elements, groups);
    }

    // Switches the simulator through its own command. The last argument is false because no answer
    // is expected; the range query in checkHeader passes true and reads the reply.
    void setMode(uint32_t mode)
    {
        std::string reply;
        ASSERT_EQ(comm->SendCmdAndGetResStr(":SIMulator:MEASmode " + std::to_string(mode), reply, false), 0);
    }

    // The cycle section carries results only once a run has started: a run of count cycles carries that
    // many from its start on.
    void startCycleRun(uint32_t count)
    {
        // The count has to be set before the start, as the run takes its length from it.
        std::string reply;
        ASSERT_EQ(comm->SendCmdAndGetResStr(":CBCYcle:COUNt " + std::to_string(count), reply, false), 0);
        ASSERT_EQ(comm->SendCmdAndGetResStr(":CBCYcle:STARt", reply, false), 0);
    }

    const sim::analyser::Measurements& values() const { return encoder->measurements(); }

    void checkHeader(uint32_t mode);
    void checkSamples();
    void checkNormalPowerGroups(bool integration);
    void checkHarmonic();
    void checkFft(std::uint32_t mode);
    void checkIec();
    void checkFlicker();
    void checkCycle();

    uint32_t groups = 0;
    std::unique_ptr<sim::analyser::BlockEncoder> encoder;
    std::unique_ptr<support::SimProcess> process;
    std::unique_ptr<QW760SCPIComm> comm;
    std::unique_ptr<QwDataHdrBlock> hdr;
    std::unique_ptr<QwSampleBlock> samples;
    std::unique_ptr<QwDataExBlock> ex;
};

// Must run before the extended block is fetched: the test takes the mode for that fetch from the
// header read here.
void SimBlocks::checkHeader(uint32_t mode)
{
    ASSERT_EQ(comm->GetDataHdrBlock(*hdr), 0);
    const Config& c = GetParam();
    // A fixed part of 72 bytes and 27 per element: 180 bytes for four elements, 234 for six and
    // 261 for seven.
    ASSERT_EQ(hdr->received_length(), 72u + 27u * c.elements);
    const QW_DATA_HDR& r = hdr->record();
    EXPECT_EQ(r.get(qwdatahdr::current_meas_mode), mode);
    for (uint32_t e = 0; e < c.elements; ++e) {
        EXPECT_EQ(r.get(qwdatahdr::sample_u_freq).value(e), sim::analyser::BlockEncoder::kSampleRate);
        EXPECT_EQ(r.get(qwdatahdr::sample_i_freq).value(e), sim::analyser::BlockEncoder::kSampleRate);
        // The flag follows the enable digit, so with "1101" the element at index 2 has to report
        // 0.
        EXPECT_EQ(r.get(qwdatahdr::hardware_ready).value(e), static_cast<uint8_t>(c.channels[e] - '0'));
        EXPECT_EQ(r.get(qwdatahdr::u_range_over).value(e, 9), 0);
        // The header reports the ranges the instrument says are set.
        const auto range = [&](const char* input) {
            std::string reply;
            EXPECT_EQ(comm->SendCmdAndGetResStr(std::string(":INPut:") + input + ":RANGe:ELEMent" +
                                                    std::to_string(e + 1) + "?",
                                                reply, true),
                      0);
            return std::strtod(reply.c_str(), nullptr);
        };
        EXPECT_EQ(r.get(qwdatahdr::u_real_range).value(e), range("VOLTage"));
        EXPECT_EQ(r.get(qwdatahdr::i_real_range).value(e), range("CURRent"));
    }
    // Without a motor trace both motor ranges must be zero, not left at a default.
    EXPECT_EQ(r.get(qwdatahdr::speed_real_range), c.extraTrace ? 3000.0 : 0.0);
    EXPECT_EQ(r.get(qwdatahdr::torque_real_range), c.extraTrace ? 20.0 : 0.0);
}

// Checks the samples in two shapes: the raw trace of doubles as received, and the record's pairs
// narrowed to float.
void SimBlocks::checkSamples()
{
    ASSERT_EQ(comm->GetSampleData(*samples), 0);
    const Config& c = GetParam();
    ASSERT_TRUE(samples->valid());
    EXPECT_EQ(samples->size(), c.samples);
    EXPECT_EQ(samples->flag(), 1u);
    EXPECT_EQ(samples->header_word(3), sim::analyser::BlockEncoder::kSampleRate);
    const QW_DATA& r = samples->record();
    // A trace's values pair up in time (voltage, current), so the record holds half as many points.
    EXPECT_EQ(r.get(qwdata::sample_count), c.samples / 2);
    EXPECT_EQ(r.get(qwdata::flag), 1u);
    const sim::analyser::SignalModel& model = encoder->model();
    // Time of a point in seconds. The conversion to double comes first, since an integer division
    // would give 0 for all points of the first second.
    auto at = [](uint32_t point) { return double(point) / sim::analyser::BlockEncoder::kSampleRate; };
    for (uint32_t e = 0; e < c.elements; ++e) {
        const auto trace = samples->channel(e);
        const auto pairs = r.get(qwdata::channel_samples, e);
        // The sizes are checked fatally because the loop below indexes both views without further
        // tests.
        ASSERT_EQ(trace.size(), c.samples);
        ASSERT_EQ(pairs.size(), c.samples / 2);
        const bool on = c.channels[e] == '1';
        // A stride of 37 keeps the number of checks low: 1024 points give 28 of them, from 0 to
        // 999, and the 50 points of the shortest configuration give two.
        for (uint32_t k = 0; k < c.samples / 2; k += 37) {
            // A disabled element still has a trace of full length, but it is filled with zeros.
            const double u = on ? model.voltage(e, at(k)) : 0.0;
            const double i = on ? model.current(e, at(k)) : 0.0;
            // Exact equality is intended. The trace carries doubles, and both sides evaluate the
            // same model at the same time, so there is no rounding to allow for.
            ASSERT_EQ(trace[2 * k], u) << e << " " << k;
            ASSERT_EQ(trace[2 * k + 1], i) << e << " " << k;
            ASSERT_EQ(pairs.value(k).u, static_cast<float>(u));
            ASSERT_EQ(pairs.value(k).i, static_cast<float>(i));
            // Matching the model alone would also pass if both sides were flat at zero. Point 0 is
            // left out, so a current that starts at zero is allowed.
            if (on && k > 0) {
                ASSERT_NE(pairs.value(k).i, 0.0f) << "current waveform of element " << e << " at " << k;
            }
        }
    }
    const auto motor = r.get(qwdata::motor_samples);
    ASSERT_EQ(motor.size(), c.samples / 2);
    // Speed is a constant, while torque is evaluated at the time of the point. In the raw trace
    // they alternate in the same way as voltage and current: speed at 2k, torque at 2k + 1.
    for (uint32_t k = 0; k < c.samples / 2; k += 41) {
        const double speed = c.extraTrace ? sim::analyser::SignalModel::kSpeedRpm : 0.0;
        const double torque = c.extraTrace ? model.torque(at(k)) : 0.0;
        ASSERT_EQ(samples->extra()[2 * k], speed);
        ASSERT_EQ(samples->extra()[2 * k + 1], torque);
        ASSERT_EQ(motor.value(k).speed, static_cast<float>(speed));
        ASSERT_EQ(motor.value(k).torque, static_cast<float>(torque));
    }
}

// Works on the extended block fetched just before. The argument tells whether the mode's layout
// has an integration section to compare.
void SimBlocks::checkNormalPowerGroups(bool integration)
{
    const QW_DATA_EX& r = ex->record();
    const Config& c = GetParam();
    for (uint32_t e = 0; e < c.elements; ++e) {
        const sim::analyser::ElementValues& v = values().element(e);
        const QwNormal n = r.get(qwdataex::normal, e).value();
        // Walks the members through a table of member pointers. Index k must mean the same
        // quantity in QwNormal::fields and in the simulator's layout, so a new field has to be
        // added at the same position in both.
        for (int k = 0; k < lay::kNormalFields; ++k)
            EXPECT_EQ(n.*(QwNormal::fields[k]), v.normal[k]) << "normal " << e << " " << k;
        const QwPower p = r.get(qwdataex::power, e).value();
        for (int k = 0; k < lay::kPowerFields; ++k)
            EXPECT_EQ(p.*(QwPower::fields[k]), v.power[k]);
        // No integration has run on this instrument, so its section counts nothing yet.
        if (integration) {
            const QwIntegChannel ic = r.get(qwdataex::integ_channel, e).value();
            for (int k = 0; k < lay::kIntegrationFields; ++k)
                EXPECT_EQ(ic.*(QwIntegChannel::fields[k]), 0.0);
        }
    }
    EXPECT_EQ(r.get(qwdataex::power_validate), 1u);
    // Counts the groups that have members. The record's group count is compared with this number,
    // not with the number of group slots.
    uint32_t valid = 0;
    for (uint32_t j = 0; j < groups; ++j) {
        const sim::analyser::GroupValues& g = values().group(j);
        valid += g.members.empty() ? 0 : 1;
        const QwSigmaGroup s = r.get(qwdataex::sigma, j).value();
        EXPECT_EQ(s.sigma_u_rms, g.sums[lay::sigma_u_rms]);
        EXPECT_EQ(s.sigma_p, g.sums[lay::sigma_p]);
        EXPECT_EQ(s.sigma_phi, g.sums[lay::sigma_phi]);
        EXPECT_EQ(s.sigma_lambda_t, g.sums[lay::sigma_lambda_t]);
        EXPECT_EQ(s.delta_f_count, 0u);
        if (integration) {
            const QwIntegGroup ig = r.get(qwdataex::integ_group, j).value();
            // The group sums are zero for the same reason as the element values above: no
            // integration was started.
            for (size_t k = 0; k < lay::kIntegGroupFields; ++k)
                EXPECT_EQ(ig.*(QwIntegGroup::fields[k]), 0.0);
        }
    }
    EXPECT_EQ(r.get(qwdataex::group_count), valid);
    if (integration) {
        EXPECT_EQ(r.get(qwdataex::integ_time), 0u);
        // The section is marked valid although its time and values are zero, so the flag says
        // nothing about a run having taken place.
        EXPECT_EQ(r.get(qwdataex::integ_validate), 1u);
    }
    const QwMotorData m = r.get(qwdataex::motor);
    EXPECT_EQ(m.validate, c.extraTrace ? 1u : 0u);
    // The values are compared only with a motor trace; without one the flag checked above is what
    // counts.
    if (c.extraTrace) {
        EXPECT_EQ(m.speed, values().motor().values[lay::speed]);
        EXPECT_EQ(m.pm, values().motor().values[lay::pm]);
        EXPECT_EQ(m.efficiency, values().motor().values[lay::efficiency]);
    }
}

// Compares each element's single values first, then the arrays that hold one entry per harmonic
// order.
void SimBlocks::checkHarmonic()
{
    const QW_DATA_EX& r = ex->record();
    const uint32_t orders = sim::analyser::BlockEncoder::kOrderCount;
    for (uint32_t e = 0; e < GetParam().elements; ++e) {
        const sim::analyser::ElementValues& v = values().element(e);
        const QwHarmonicValues h = r.get(qwdataex::harmonic, e).value();
        for (int k = 0; k < lay::kHarmonicScalars; ++k)
            EXPECT_EQ(h.*(QwHarmonicValues::fields[k]), v.harmonic[k]);
        EXPECT_EQ(r.get(qwdataex::order_count, e), orders);
        EXPECT_EQ(r.get(qwdataex::order_count2, e), orders);
        for (uint32_t a = 0; a < kQwHarmonicArrayCount; ++a) {
            const auto array = r.get(qwdataex::harmonic_array(static_cast<QwHarmonicArray>(a)), e);
            ASSERT_EQ(array.size(), orders);
            // The simulator's list starts with the complex arrays, which the record serves through
            // separate accessors. Plain array 0 is therefore found at index kComplexArrays.
            for (uint32_t k = 0; k < orders; ++k)
                ASSERT_EQ(array.value(k), v.byOrder[a + lay::kComplexArrays][k]) << e << " " << a << " " << k;
        }
        const auto uFft = r.get(qwdataex::u_fft, e);
        const auto iFft = r.get(qwdataex::i_fft, e);
        ASSERT_EQ(uFft.size(), orders);
        for (uint32_t k = 0; k < orders; ++k) {
            // The simulator keeps a complex array flat, real and imaginary part in turn: order 3
            // has its real part at index 6 and its imaginary part at 7.
            ASSERT_EQ(uFft.value(k).real, v.byOrder[lay::ha_u_fft][2 * k]);
            ASSERT_EQ(uFft.value(k).image, v.byOrder[lay::ha_u_fft][2 * k + 1]);
            ASSERT_EQ(iFft.value(k).image, v.byOrder[lay::ha_i_fft][2 * k + 1]);
        }
    }
    EXPECT_EQ(r.get(qwdataex::hrm_sqllambda_validate), 1u);
}

// The modes 128 and 129 share one layout and differ in line count and spacing, so the expected
// position of an order is worked out from the mode.
void SimBlocks::checkFft(std::uint32_t mode)
{
    const QW_DATA_EX& r = ex->record();
    // 10000 lines of 10 Hz in kind 128, 100000 of 1 Hz in kind 129: the 50 Hz order sits at line 5 or 50.
    const uint32_t bins = mode == 129 ? 100000 : 10000;
    const int perOrder = mode == 129 ? 50 : 5;
    EXPECT_EQ(r.get(qwdataex::fft_group_count), groups); // the simulator's FFT word
    for (uint32_t e = 0; e < GetParam().elements; ++e) {
        const sim::analyser::ElementValues& v = values().element(e);
        EXPECT_EQ(r.get(qwdataex::fft_channel_count, e), bins);
        const auto u = r.get(qwdataex::fft_channel(QwFftChannelArray::u), e);
        const auto q = r.get(qwdataex::fft_channel(QwFftChannelArray::q), e);
        ASSERT_EQ(u.size(), bins);
        for (uint32_t k = 0; k < bins; ++k) {
            // A line belongs to an order when it is a multiple of the spacing and the model still
            // has that order. The second test also keeps the lookups below within the arrays;
            // other lines must be zero.
            const bool atOrder = k % perOrder == 0 && k / perOrder < v.uRms.size();
            ASSERT_EQ(u.value(k), atOrder ? static_cast<float>(v.uRms[k / perOrder]) : 0.0f) << e << " " << k;
            ASSERT_EQ(q.value(k), atOrder ? static_cast<float>(v.q[k / perOrder]) : 0.0f);
        }
    }
    const bool motor = GetParam().extraTrace;
    EXPECT_EQ(r.get(qwdataex::fft_motor_count, 0), motor ? bins : 0u);
    if (motor) {
        EXPECT_EQ(r.get(qwdataex::fft_motor(QwFftMotorArray::speed_fft)).value(0),
                  static_cast<float>(sim::analyser::SignalModel::kSpeedRpm));
        EXPECT_EQ(r.get(qwdataex::fft_motor(QwFftMotorArray::torque_fft)).value(0),
                  static_cast<float>(sim::analyser::SignalModel::kTorqueNm));
    }
    for (uint32_t j = 0; j < groups; ++j) {
        const sim::analyser::GroupValues& g = values().group(j);
        // A group without members has no points at all, so there is no line to compare and the
        // loop goes on to the next group.
        EXPECT_EQ(r.get(qwdataex::fft_group_points, j), g.members.empty() ? 0u : bins);
        if (g.members.empty())
            continue;
        double p1 = 0;
        // Adds the members' power of order 1, which sits on line perOrder of the spectrum. The sum
        // is formed in double and narrowed once at the end.
        for (uint32_t e : g.members)
            p1 += values().element(e).p[1];
        EXPECT_EQ(r.get(qwdataex::fft_group(QwFftGroupArray::sigma_p), j).value(perOrder),
                  static_cast<float>(p1));
    }
}

void SimBlocks::checkIec()
{
    const QW_DATA_EX& r = ex->record();
    for (uint32_t e = 0; e < GetParam().elements; ++e) {
        const sim::analyser::ElementValues& v = values().element(e);
        const auto harmonics = r.get(qwdataex::iec_hrm_subgroup, e);
        ASSERT_EQ(harmonics.size(), sim::analyser::BlockEncoder::kIecOrders);
        for (uint32_t h = 0; h < harmonics.size(); ++h) {
            // The orders are counted from 0 here, so h indexes the model's arrays directly.
            ASSERT_EQ(harmonics.value(h).u, v.uRms[h]);
            ASSERT_EQ(harmonics.value(h).i, v.iRms[h]);
            // Percentage of the voltage of order 1, which makes order 1 itself exactly 100.
            ASSERT_EQ(harmonics.value(h).u_100, v.uRms[h] / v.uRms[1] * 100.0);
        }
        const auto inter = r.get(qwdataex::iec_inter_hrm_subgroup, e);
        ASSERT_EQ(inter.size(), sim::analyser::BlockEncoder::kIecInterOrders);
        // The expected current is 0.2 % of that of order 1, divided by 4: with 10 A there it would
        // be 0.005 A.
        EXPECT_EQ(inter.value(3).i, v.iRms[1] * 0.002 / 4);
        // Ten power lines per order, the order's own on line 10 n, the lines between empty.
        const auto spectra = r.get(qwdataex::iec_pwr_spec, e);
        ASSERT_EQ(spectra.size(), 10 * sim::analyser::BlockEncoder::kIecOrders);
        for (uint32_t k = 0; k < spectra.size(); ++k) {
            const uint32_t h = k / 10;
            const bool own = k % 10 == 0;
            ASSERT_EQ(spectra.value(k).p, own ? v.p[h] : 0.0) << k;
            ASSERT_EQ(spectra.value(k).q, own ? v.q[h] : 0.0) << k;
            ASSERT_EQ(spectra.value(k).s, own ? v.s[h] : 0.0) << k;
            ASSERT_EQ(spectra.value(k).phi, own ? v.phiDeg[h] : 0.0) << k;
        }
        const QwIecHrmState state = r.get(qwdataex::iec_hrm_state, e).value();
        EXPECT_EQ(state.u_thd, v.harmonic[lay::uthd]);
        // Defined by the simulator as 98 % of the current distortion, so the two fields cannot be
        // confused without a failure.
        EXPECT_EQ(state.thd_cmp, v.harmonic[lay::ithd] * 0.98);
        EXPECT_EQ(state.extra0, v.power[lay::pw_lambda]) << "the power factor follows POHC";
        const QwIecInterHrmState interState = r.get(qwdataex::iec_inter_hrm_state, e).value();
        EXPECT_EQ(interState.i_tdc, v.harmonic[lay::ithd]);
        EXPECT_EQ(interState.i_tshd, 0.15);
    }
}

// The scalar results come first. The two curves are then recomputed from the rule the simulator
// follows.
void SimBlocks::checkFlicker()
{
    const QW_DATA_EX& r = ex->record();
    for (uint32_t e = 0; e < GetParam().elements; ++e) {
        const QwFlickerChannel f = r.get(qwdataex::flicker, e).value();
        EXPECT_EQ(f.status, 4u);
        EXPECT_EQ(f.u_n, values().element(e).uRms[1]);
        EXPECT_EQ(f.freq, 50.0);
        // Rises by 0.01 per element, to 0.38 at index 3, so reading the section of a wrong element
        // is noticed.
        EXPECT_EQ(f.pst, 0.35 + 0.01 * e);
        EXPECT_EQ(f.plt, 0.31 + 0.01 * e);
        EXPECT_EQ(f.pst_is_valid, 1u);
        const auto ifs = r.get(qwdataex::flicker_ifs, e);
        const auto cpf = r.get(qwdataex::flicker_cpf, e);
        ASSERT_EQ(ifs.size(), 4800u);
        ASSERT_EQ(cpf.size(), 1024u);
        // The simulator's stated curves: ten rising ramps up to 0.1 + 2 Pst, and for each level of a
        // logarithmic scale from 0.01 to 10000 the share of those samples above it, counted here.
        const double amplitude = 0.1 + 2.0 * (0.35 + 0.01 * e);
        for (uint32_t k = 0; k < 4800; k += 97)
            ASSERT_EQ(ifs.value(k), static_cast<float>(amplitude * (k % 480 + 1) / 480));
        for (uint32_t j = 0; j < 1024; j += 31) {
            // Index 0 gives 0.01 and index 1023 gives 10000. The stride of 31 lands on both ends,
            // as 33 times 31 is 1023. The level is narrowed to float before the counting, so it is
            // the same value the record returns.
            const auto level = static_cast<float>(0.01 * std::pow(10.0, 6.0 * j / 1023));
            // Counts over the decoded ramp samples, all 4800 of them, so this curve is also
            // checked for consistency with the first one.
            int above = 0;
            for (uint32_t k = 0; k < 4800; ++k)
                above += ifs.value(k) > level ? 1 : 0;
            ASSERT_EQ(cpf.value(j).first, level);
            ASSERT_EQ(cpf.value(j).second, static_cast<float>(100.0 * above / 4800));
        }
    }
}

// Needs the run started by startCycleRun; its count is the number of results expected for each
// element here.
void SimBlocks::checkCycle()
{
    const QW_DATA_EX& r = ex->record();
    const uint32_t cycles = sim::analyser::BlockEncoder::kCycles;
    // Factor by which the simulated results vary from cycle to cycle: 1 % up and down with a
    // period of 50 cycles, and exactly 1 at cycle 0.
    auto swing = [](size_t k) { return 1.0 + 0.01 * std::sin(2.0 * std::numbers::pi * k / 50.0); };
    for (uint32_t e = 0; e < GetParam().elements; ++e) {
        const sim::analyser::ElementValues& v = values().element(e);
        EXPECT_EQ(r.get(qwdataex::cycle_count, e), cycles);
        EXPECT_EQ(r.get(qwdataex::cycle_status, e), 0u);
        const auto results = r.get(qwdataex::cycle_results, e);
        ASSERT_EQ(results.size(), cycles);
        for (uint32_t k = 0; k < cycles; k += 13) {
            const QwCycleElementResult x = results.value(k);
            ASSERT_EQ(x.u_rms, v.normal[lay::u_rms] * swing(k));
            // Power takes the factor twice, voltage once. The power factor below takes none, as it
            // is a ratio.
            ASSERT_EQ(x.p, v.normal[lay::p] * swing(k) * swing(k));
            ASSERT_EQ(x.lambda, v.power[lay::pw_lambda]);
            ASSERT_EQ(x.freq_i, 50.0);
        }
    }
    EXPECT_EQ(r.get(qwdataex::cycle_group_count), groups);
    for (uint32_t j = 0; j < groups; ++j) {
        const sim::analyser::GroupValues& g = values().group(j);
        const auto results = r.get(qwdataex::cycle_group_results, j);
        // Groups without members have no results, so the list must be empty before the single
        // check at index 7 is skipped.
        ASSERT_EQ(results.size(), g.members.empty() ? 0u : cycles);
        if (!results.empty()) {
            EXPECT_EQ(results.value(7).sigma_q, g.sums[lay::sigma_q] * swing(7) * swing(7));
        }
    }
    const bool motor = GetParam().extraTrace;
    EXPECT_EQ(r.get(qwdataex::cycle_motor_count), motor ? cycles : 0u);
    EXPECT_EQ(r.get(qwdataex::cycle_motor_validate), motor ? 1u : 0u);
    if (motor) {
        // The motor power does not follow the swing; it is the same in each cycle.
        EXPECT_EQ(r.get(qwdataex::cycle_motor_results).value(5).pm, values().motor().values[lay::pm]);
    }
}

} // namespace

// Takes one connection through the modes in turn, reusing the same three blocks, so values left
// over from the mode before would be found by the comparisons.
TEST_P(SimBlocks, EveryModeDecodesToTheSimulatedValues)
{
    const uint32_t modes[] = {1, 4, 9, 11, 128, 129, 130, 131, 133, 134};
    for (uint32_t mode : modes) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        setMode(mode);
        // The cycle section would carry no results without a run, so one has to be started after
        // the switch and before the fetch.
        if (mode == 134)
            startCycleRun(sim::analyser::BlockEncoder::kCycles);
        checkHeader(mode);
        // Takes the mode from the header just read and not from the loop, because the extended
        // block is laid out according to it.
        ASSERT_EQ(comm->GetDataExBlock(*ex, hdr->record().get(qwdatahdr::current_meas_mode)), 0);
        // The number of bytes received must equal the size the decoder computes for this mode, so
        // sections too many or too few are noticed even where no value is compared.
        EXPECT_EQ(ex->received_length(), ex->GetSize(mode));
        // The samples do not depend on the mode and are therefore checked in each one.
        checkSamples();
        // Covers modes 1, 4, 9 and 11 of the list, which share one layout.
        if (mode <= 11) {
            checkNormalPowerGroups(true);
            checkHarmonic();
        } else if (mode == 128 || mode == 129) {
            checkNormalPowerGroups(true);
            checkFft(mode);
        } else if (mode == 130) {
            // Mode 130 is compared without an integration section, although its other parts match
            // those of the first modes.
            checkNormalPowerGroups(false);
            checkHarmonic();
        } else if (mode == 131) {
            checkIec();
        } else if (mode == 133) {
            checkFlicker();
        } else {
            checkCycle();
        }
    }
    // Codes without an extended layout get the empty block "10": 16, block unchanged.
    for (uint32_t mode : {127u, 132u}) {
        setMode(mode);
        // The length of the last successful fetch, mode 134. The refused fetches must leave it
        // standing.
        const uint32_t before = ex->received_length();
        EXPECT_EQ(comm->GetDataExBlock(*ex, mode), 16);
        EXPECT_EQ(ex->received_length(), before);
    }
}

// Four elements with one disabled and a motor trace, six all enabled without one, and seven with
// one disabled and only 100 samples. This covers both group counts, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Analysers, SimBlocks,
                         testing::Values(Config{4, "1101", true, 2048}, Config{6, "111111", false, 4096},
                                         Config{7, "1011111", true, 100}),
                         [](const testing::TestParamInfo<Config>& info) {
                             // Yields names such as "c4_1101_motor" and "c6_111111". They must be
                             // unique and consist of letters, digits and underscores, or the test
                             // framework rejects them.
                             return "c" + std::to_string(info.param.elements) + "_" + info.param.channels +
                                    (info.param.extraTrace ? "_motor" : "");
                         });
