// The data recorder's derived values over the real math library (Numbra.so loaded by name): the values of
// the simulated recorder's signal (a distorted 50 Hz supply, fetched from the simulator program) against
// numpy as the reference, the averages and energies of loads whose values are known, the guarded
// divisions, both integration modes at their limits, the block sizes by mode, the sample store and the
// header.
#include "app/scpi/MXRDataCalculator.h"
#include "app/scpi/MXRScpiComm.h"
#include "comm/TransportParams.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

constexpr uint32_t kElements = 6;
// Samples per second. Together with kPeriodMs it gives 200000 x 0.2 = 40000 samples for an update
// that fills its whole period.
constexpr double kRate = 200000;
constexpr double kPeriodMs = 200;

// Builds the starting record of these tests: six elements, all marked present. A test changes
// single fields afterwards, for example setting card_exist to 0 for one element to see how an
// absent one is treated.
QwInfo RecorderInfo()
{
    QwInfo info = *QwInfo::Create(kElements, 3);
    for (uint32_t e = 0; e < kElements; ++e)
        info.set(qwinfo::card_exist, e, int8_t{1});
    // Mode 0 is a mode in which Compute fills the block. In mode 128 the same feed leaves the
    // block untouched, as BlockSizesByModeAndOnlyTheComputeModesAreComputed checks, so the value
    // tests depend on this line.
    info.set(qwinfo::meas_mode, uint8_t{0});
    // The integration tests accumulate under flag 2. IntegrationModesAtTheirLimits moves it to 3
    // together with SetPaused(true), then back to 2.
    info.set(qwinfo::integ_flag, int8_t{2});
    return info;
}

// One update's arrays for the calculator.
struct Update {
    std::vector<std::vector<double>> u, i;
    // Raw views into u and i, in the form the calculator takes. They survive a move of the Update,
    // because the heap arrays move along, but a copy would still point into the source's arrays
    // until finish() is called on it.
    std::vector<const double*> uPtr, iPtr;
    uint32_t n = 0;
    // Rebuilds the pointer lists from the arrays. Call it after the last change that can resize or
    // reallocate an array and before feed(). The loop runs over u.size(), so i must have as many
    // entries as u.
    void finish()
    {
        uPtr.clear();
        iPtr.clear();
        for (size_t e = 0; e < u.size(); ++e) {
            // data() of an empty vector need not be null, so a missing array is turned into an
            // explicit null pointer here.
            uPtr.push_back(u[e].empty() ? nullptr : u[e].data());
            iPtr.push_back(i[e].empty() ? nullptr : i[e].data());
        }
    }
    // Runs one complete update: hand over the samples, store them, compute, then fill the header.
    // Tests read DataEx(), Header() and UpdateCount() after it. The one count n goes with all the
    // arrays, so an array that is not empty must hold n values.
    void feed(MXRDataCalculator& calc) const
    {
        // The store is allocated on the first feed and kept for later ones, so a calculator can be
        // fed repeatedly and still carry its integration on from update to update.
        if (!calc.HasSampleStore())
            calc.AllocSampleBuffers();
        calc.SetSamples(uPtr, iPtr, n);
        calc.PushSamples(uPtr, iPtr, n);
        calc.Compute();
        calc.FillHeader();
    }
};

// A sinusoid of amplitude a and phase phi on every element, whole periods of 50 Hz.
Update Sine(uint32_t n, double a = 1.0, double phi = 0.0)
{
    Update up;
    up.n = n;
    up.u.assign(kElements, std::vector<double>(n));
    up.i.assign(kElements, std::vector<double>(n));
    for (uint32_t e = 0; e < kElements; ++e)
        for (uint32_t k = 0; k < n; ++k) {
            // One full cycle is spread over the n samples, whatever n is. At 200000 samples per
            // second, n = 4000 lasts 20 ms, which is 50 Hz, while n = 400 lasts 2 ms. The point k
            // = n is left out, since it would repeat k = 0 and disturb the means.
            const double w = 2 * M_PI * k / n;
            up.u[e][k] = a * std::sin(w);
            up.i[e][k] = a * std::sin(w + phi);
        }
    up.finish();
    return up;
}

// Relative comparison with a floor. A wanted value of 230 may be off by 2.3e-7; below 1e-3 in size
// the tolerance stops shrinking and stays at 1e-12, so a wanted 0 can still be met. A NaN result
// compares false and fails.
bool Near(double got, double want)
{
    return std::fabs(got - want) <= 1e-9 * std::max(std::fabs(want), 1e-3);
}

// Runs the reference script on the sample file and returns all it prints. The result is empty when
// the pipe cannot be opened or nothing is printed, and the caller checks for that.
std::string RunReference(const std::string& samplesPath)
{
    char command[1024];
    // Seventeen significant digits carry a double through text without loss, so the script works
    // with exactly the same rate and period as the calculator.
    std::snprintf(command, sizeof command, "/usr/bin/python3 %s %s %.17g %.17g", MXR_REFERENCE,
                  samplesPath.c_str(), kRate, kPeriodMs);
    std::string out;
    if (FILE* p = ::popen(command, "r")) {
        char buffer[4096];
        size_t n;
        // fread returns 0 at the end of the output or on an error. Until then each chunk is
        // appended with its own length, so output longer than the buffer is kept whole.
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

} // namespace

TEST(RecorderCalculator, LoadsTheMathLibraryByName)
{
    QwInfo info = RecorderInfo();
    MXRDataCalculator calc(&info, kRate);
    EXPECT_TRUE(calc.HasMath());
}

// The same reply text feeds both sides: it is parsed into arrays for the calculator and written
// unchanged to a file for the script. A difference in the results therefore comes from the
// calculation and not from the input.
TEST(RecorderCalculator, TheRecordersSignalGivesTheValuesNumpyGives)
{
    support::SimProcess sim({"--model", "MXR900"});
    ASSERT_TRUE(sim.started());
    MXRScpiComm comm(L"127.0.0.1");
    ASSERT_NE(comm.GetIntermedComm(), nullptr);
    ASSERT_EQ(comm.GetIntermedComm()->Open(0, MakeTcpParamBlock("127.0.0.1", sim.port())), 0);

    QwInfo info = RecorderInfo();
    // The fetch loop below stops at element 4, so element 5 also has empty arrays and reaches the
    // calculator as null pointers.
    info.set(qwinfo::card_exist, 5, int8_t{0}); // the last element is off
    MXRDataCalculator calc(&info, kRate);
    // A limit of 0 does not end the integration: all three updates are accumulated and
    // UpdateCount() is 3 at the end.
    calc.SetIntegration(MXRDataCalculator::StopAtLimit, 0, kPeriodMs);

    // mkstemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/orvix-mxr-samples-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed from here on; the stream below opens the file again by its
    // path.
    close(fd);
    std::ofstream file(path);
    // Three updates: two whole periods of 4000 samples, then a part period.
    const uint32_t counts[] = {4000, 4000, 3000};
    // Index of the next sample in the simulator's signal: 0, 4000, then 8000. Carrying it on keeps
    // the waveform continuous from one update to the next.
    uint64_t first = 0;
    for (int update = 0; update < 3; ++update) {
        Update up;
        up.n = counts[update];
        up.u.assign(kElements, {});
        up.i.assign(kElements, {});
        for (uint32_t e = 0; e < 5; ++e) {
            std::string reply;
            ASSERT_EQ(comm.GetResponse(":simulator:samples? " + std::to_string(e) + "," +
                                           std::to_string(first) + "," + std::to_string(up.n),
                                       reply, true),
                      0);
            // One line per update and element: the update number, the element number and the
            // unchanged reply.
            file << update << " " << e << " " << reply << "\n";
            std::stringstream values(reply);
            std::string field;
            // The reply alternates voltage and current, so even fields go to u and odd ones to i:
            // 4000 samples arrive as 8000 fields. The two size checks after the loop catch a reply
            // that is too short or too long.
            for (uint32_t k = 0; std::getline(values, field, ','); ++k)
                (k % 2 == 0 ? up.u[e] : up.i[e]).push_back(std::strtod(field.c_str(), nullptr));
            ASSERT_EQ(up.u[e].size(), up.n);
            ASSERT_EQ(up.i[e].size(), up.n);
        }
        up.finish();
        up.feed(calc);
        first += up.n;
    }
    // Closing flushes the stream. Without it the script could read a file whose last lines are
    // still in the buffer.
    file.close();
    const std::string reference = RunReference(path);
    // Removed before the result is checked, because a failing ASSERT returns from the test at once
    // and would leave the file behind.
    std::remove(path);
    ASSERT_FALSE(reference.empty()) << "the numpy reference did not run";

    const QW_DATA_EX& ex = calc.DataEx();
    // These three maps tie the names the script prints to struct members, so one loop can compare
    // all values. The "integ." prefix keeps the two members called q apart, one in QwPower and one
    // in QwIntegChannel.
    std::map<std::string, double QwNormal::*> normalFields = {
        {"u_rms", &QwNormal::u_rms},   {"i_rms", &QwNormal::i_rms},   {"u_mn", &QwNormal::u_mn},
        {"i_mn", &QwNormal::i_mn},     {"u_dc", &QwNormal::u_dc},     {"i_dc", &QwNormal::i_dc},
        {"u_rmn", &QwNormal::u_rmn},   {"i_rmn", &QwNormal::i_rmn},   {"u_pk_p", &QwNormal::u_pk_p},
        {"u_pk_n", &QwNormal::u_pk_n}, {"i_pk_p", &QwNormal::i_pk_p}, {"i_pk_n", &QwNormal::i_pk_n},
        {"u_cf", &QwNormal::u_cf},     {"i_cf", &QwNormal::i_cf},     {"u_ff", &QwNormal::u_ff},
        {"i_ff", &QwNormal::i_ff},     {"u_rmc", &QwNormal::u_rmc},   {"p", &QwNormal::p},
        {"pc", &QwNormal::pc}};
    std::map<std::string, double QwPower::*> powerFields = {
        {"s", &QwPower::s}, {"q", &QwPower::q}, {"lambda", &QwPower::lambda}, {"phi", &QwPower::phi}};
    std::map<std::string, double QwIntegChannel::*> integFields = {
        {"integ.wp", &QwIntegChannel::wp},        {"integ.wp_f", &QwIntegChannel::wp_f},
        {"integ.wp_n", &QwIntegChannel::wp_n},    {"integ.q", &QwIntegChannel::q},
        {"integ.q_f", &QwIntegChannel::q_f},      {"integ.q_n", &QwIntegChannel::q_n},
        {"integ.ws", &QwIntegChannel::ws},        {"integ.wq", &QwIntegChannel::wq},
        {"integ.p_dc", &QwIntegChannel::p_dc},    {"integ.p_dc_f", &QwIntegChannel::p_dc_f},
        {"integ.p_dc_n", &QwIntegChannel::p_dc_n}};
    std::stringstream lines(reference);
    uint32_t element = 0;
    std::string name;
    double want = 0;
    int compared = 0;
    // Reads element, name and value until a triple cannot be parsed. A malformed line would end
    // the loop early without an error of its own; the count after the loop is what reveals it.
    while (lines >> element >> name >> want) {
        SCOPED_TRACE(std::to_string(element) + " " + name);
        const QwNormal normal = *ex.get(qwdataex::normal, element);
        const QwPower power = *ex.get(qwdataex::power, element);
        const QwIntegChannel integ = *ex.get(qwdataex::integ_channel, element);
        double got = 0;
        // An unknown name is reported as a failure, and got stays 0 for the comparison that
        // follows.
        if (auto f = normalFields.find(name); f != normalFields.end())
            got = normal.*(f->second);
        else if (auto g = powerFields.find(name); g != powerFields.end())
            got = power.*(g->second);
        else if (auto h = integFields.find(name); h != integFields.end())
            got = integ.*(h->second);
        else
            ADD_FAILURE() << "unknown reference value";
        EXPECT_TRUE(Near(got, want)) << got << " against " << want;
        ++compared;
    }
    // Five present elements with 19 normal, 4 power and 11 integration values each: 170
    // comparisons. A reference that prints less cannot pass by leaving values out.
    EXPECT_EQ(compared, 5 * (19 + 4 + 11));
    // A lagging, distorted load: neither the power factor nor the reactive power is trivial.
    const QwPower power0 = *ex.get(qwdataex::power, 0);
    EXPECT_GT(power0.lambda, 0.5);
    EXPECT_LT(power0.lambda, 0.99);
    EXPECT_GT(power0.q, 0.0);
    EXPECT_EQ(ex.get(qwdataex::integ_validate), 1u);
    // The shorter third update counts as a full one.
    EXPECT_EQ(calc.UpdateCount(), 3);
    // The element that is off: apparent power 0, no integration.
    EXPECT_EQ(ex.get(qwdataex::power, 5)->s, 0.0);
    EXPECT_EQ(ex.get(qwdataex::integ_channel, 5)->wp, 0.0);
}

// Averages and energies of loads whose values are known without the formulas: updates of exactly one
// period T each (n = rate x T samples), so the integration covers 3 T of signal. A steady 10 V, 2 A load
// draws 20 W; a load that takes 2 A for the first half of every update and gives 2 A back in the second
// half draws +20 W half of the time and -20 W the other half.
TEST(RecorderCalculator, AveragePowersOfKnownLoadsAreInWatts)
{
    QwInfo info = RecorderInfo();
    MXRDataCalculator calc(&info, kRate);
    calc.SetIntegration(MXRDataCalculator::StopAtLimit, 0, kPeriodMs);
    // 200000 x 200 / 1000 = 40000 samples, so the signal in one update lasts exactly one period.
    const uint32_t n = static_cast<uint32_t>(kRate * kPeriodMs / 1000);
    Update up;
    up.n = n;
    up.u.assign(kElements, std::vector<double>(n, 10.0));
    up.i.assign(kElements, std::vector<double>(n, 2.0));
    // Element 1 gives current back from sample 20000 on. The voltage stays at 10 V, so its power
    // changes from +20 W to -20 W halfway through.
    for (uint32_t k = n / 2; k < n; ++k)
        up.i[1][k] = -2.0;
    up.finish();
    for (int update = 0; update < 3; ++update)
        up.feed(calc);

    // Three updates of 0.2 s make 0.6 s, or 1/6000 of an hour. Element 0 then collects 20 / 6000 =
    // 0.00333 Wh and 2 / 6000 = 0.000333 Ah.
    const double seconds = 3 * 0.2;
    const double hours = seconds / 3600;
    struct Case {
        uint32_t element;
        double p_dc, p_dc_f, p_dc_n; // W
        double wp, q, ws, wq;        // Wh, Ah, VAh, varh
    };
    // Element 1 draws 20 W for half of the time, and averaged over the whole time that is 10 W in
    // p_dc_f and -10 W in p_dc_n. Energy and charge cancel to 0. The rms values are still 10 V and
    // 2 A, so the apparent power is 20 VA and, with a mean power of 0, all of it is reactive.
    const Case cases[] = {
        {0, 20, 20, 0, 20 * hours, 2 * hours, 20 * hours, 0},
        {1, 0, 10, -10, 0, 0, 20 * hours, 20 * hours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const QwIntegChannel in = *calc.DataEx().get(qwdataex::integ_channel, c.element);
        EXPECT_NEAR(in.p_dc, c.p_dc, 1e-9);
        EXPECT_NEAR(in.p_dc_f, c.p_dc_f, 1e-9);
        EXPECT_NEAR(in.p_dc_n, c.p_dc_n, 1e-9);
        EXPECT_NEAR(in.wp, c.wp, 1e-12);
        EXPECT_NEAR(in.q, c.q, 1e-12);
        EXPECT_NEAR(in.ws, c.ws, 1e-12);
        // Looser than the others because reactive power is the root of a difference. For element
        // 0, a rounding error of 4e-14 in s² = 400 already gives 2e-7 var, which is about 3e-11
        // varh over 1/6000 h.
        EXPECT_NEAR(in.wq, c.wq, 1e-9);
    }
}

TEST(RecorderCalculator, AUnitSinusoidInPhase)
{
    QwInfo info = RecorderInfo();
    MXRDataCalculator calc(&info, kRate);
    Sine(4000).feed(calc);
    // Sine() gives all elements the same signal, so element 2 stands for any of them.
    const QwNormal n = *calc.DataEx().get(qwdataex::normal, 2);
    const QwPower p = *calc.DataEx().get(qwdataex::power, 2);
    EXPECT_NEAR(n.u_rms, std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(n.u_mn, std::sqrt(0.5), 1e-4); // the rectified mean scaled by pi / (2 sqrt 2)
    // Peak over rms: 1 / 0.7071 = 1.4142. With 4000 samples the peak falls on sample 1000, so
    // sampling does not lower it.
    EXPECT_NEAR(n.u_cf, std::sqrt(2.0), 1e-6);
    // Rms over the plain rectified mean: 0.7071 / 0.6366 = 1.1107.
    EXPECT_NEAR(n.u_ff, M_PI / (2 * std::sqrt(2.0)), 1e-6);
    EXPECT_NEAR(n.p, 0.5, 1e-9);
    EXPECT_NEAR(p.s, 0.5, 1e-9);
    EXPECT_NEAR(p.lambda, 1.0, 1e-9);
}

TEST(RecorderCalculator, DivisionsByZeroGiveTheNanValueAndRoundingNeverMakesQNotANumber)
{
    QwInfo info = RecorderInfo();
    MXRDataCalculator calc(&info, kRate);
    const uint32_t n = 64;
    Update up = Sine(n);
    // Element 0: no signal at all; every divisor is 0.
    up.u[0].assign(n, 0.0);
    up.i[0].assign(n, 0.0);
    // Element 1: a DC voltage and no current; the current's divisors are 0.
    up.u[1].assign(n, 3.0);
    up.i[1].assign(n, 0.0);
    // assign() is allowed to reallocate, so the pointers are built again after the arrays have
    // been replaced.
    up.finish();
    up.feed(calc);
    const QW_DATA_EX& ex = calc.DataEx();
    const QwNormal zero = *ex.get(qwdataex::normal, 0);
    const QwPower zeroPower = *ex.get(qwdataex::power, 0);
    EXPECT_EQ(zero.u_cf, MXRDataCalculator::kNanValue);
    EXPECT_EQ(zero.i_cf, MXRDataCalculator::kNanValue);
    EXPECT_EQ(zero.u_ff, MXRDataCalculator::kNanValue);
    EXPECT_EQ(zero.i_ff, MXRDataCalculator::kNanValue);
    EXPECT_EQ(zero.pc, MXRDataCalculator::kNanValue);
    // The power factor of no signal is 0 / 0 and takes the marker value, while q and phi below are
    // plain zeros.
    EXPECT_EQ(zeroPower.lambda, MXRDataCalculator::kNanValue);
    EXPECT_EQ(zeroPower.q, 0.0);
    EXPECT_EQ(zeroPower.phi, 0.0);
    const QwNormal dc = *ex.get(qwdataex::normal, 1);
    // For a constant 3 V the peak, the rms value and the rectified mean are all 3, so both ratios
    // are 1.
    EXPECT_DOUBLE_EQ(dc.u_cf, 1.0);
    EXPECT_DOUBLE_EQ(dc.u_ff, 1.0);
    EXPECT_EQ(dc.i_cf, MXRDataCalculator::kNanValue);
    // Element 1 has voltage but no current: its apparent power is 3 x 0 = 0, and the power factor
    // has no divisor.
    EXPECT_EQ(ex.get(qwdataex::power, 1)->lambda, MXRDataCalculator::kNanValue);

    // The same array as voltage and current: p = mean(x²) and s = rms(x)² differ only by rounding, and
    // for some arrays p comes out above s. q is then 0, not the root of a negative number.
    bool found = false;
    // Tries one ramp after another until rounding lifts p above s. The first ramp runs from 0.1 to
    // 0.163, and each further one starts 0.1 higher.
    for (int k = 1; k < 2000 && !found; ++k) {
        Update same;
        same.n = n;
        same.u.assign(kElements, std::vector<double>(n));
        for (uint32_t j = 0; j < n; ++j)
            same.u[3][j] = 0.1 * k + 0.001 * j;
        same.i = same.u;
        same.finish();
        same.feed(calc);
        const double p = ex.get(qwdataex::normal, 3)->p;
        const QwPower pw = *ex.get(qwdataex::power, 3);
        // With p above s the ratio p / s exceeds 1, which has no arc cosine, so phi needs the same
        // guard as q.
        if (p > pw.s) {
            found = true;
            EXPECT_EQ(pw.q, 0.0);
            EXPECT_EQ(pw.phi, 0.0);
        }
        EXPECT_FALSE(std::isnan(pw.q));
    }
    // Without this check the test would also pass if no ramp ever reached the guarded case.
    EXPECT_TRUE(found) << "no array with p above s by rounding";
}

TEST(RecorderCalculator, IntegrationModesAtTheirLimits)
{
    struct Case {
        int32_t mode;
        int32_t limit;
    };
    // Limit 1 is the edge case: the very first update already reaches it, so the loop before the
    // limit feeds nothing.
    for (const Case c :
         {Case{MXRDataCalculator::RestartAtLimit, 10}, Case{MXRDataCalculator::StopAtLimit, 10},
          Case{MXRDataCalculator::StopAtLimit, 1}, Case{MXRDataCalculator::RestartAtLimit, 1}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " limit " + std::to_string(c.limit));
        QwInfo info = RecorderInfo();
        MXRDataCalculator calc(&info, kRate);
        calc.SetIntegration(c.mode, c.limit, kPeriodMs);
        // Amplitude 2 on both sides gives 2 VA of apparent power, so ws grows with each
        // accumulated update, whatever the phase.
        const Update up = Sine(400, 2.0, 0.4);
        for (int k = 1; k < c.limit; ++k)
            up.feed(calc);
        EXPECT_EQ(calc.UpdateCount(), c.limit - 1);
        // With a limit of 1 nothing has been fed yet, so there is no energy to check.
        if (c.limit > 1) {
            EXPECT_GT(calc.DataEx().get(qwdataex::integ_channel, 0)->ws, 0.0);
        }
        EXPECT_FALSE(calc.IsFinished());

        up.feed(calc); // the update that reaches the limit
        // A copy, not a reference: the later feeds must not change the values they are compared
        // with.
        const QwIntegChannel atLimit = *calc.DataEx().get(qwdataex::integ_channel, 0);
        if (c.mode == MXRDataCalculator::RestartAtLimit) {
            EXPECT_FALSE(calc.IsFinished());
            // The restart happens within the update that reaches the limit, so after that feed the
            // block shows zeros and not the final totals.
            EXPECT_EQ(calc.UpdateCount(), 0);
            for (auto field : QwIntegChannel::fields)
                EXPECT_EQ(atLimit.*field, 0.0);
            up.feed(calc); // and it starts again (a limit of 1 ends every update at zero)
            // With a limit of 10 this is update 1 of a new run. With a limit of 1 it reaches the
            // limit again and the count is back at 0.
            EXPECT_EQ(calc.UpdateCount(), c.limit > 1 ? 1 : 0);
            EXPECT_EQ(calc.DataEx().get(qwdataex::integ_channel, 0)->ws > 0.0, c.limit > 1);
        } else {
            EXPECT_TRUE(calc.IsFinished());
            EXPECT_EQ(calc.UpdateCount(), c.limit);
            EXPECT_GT(atLimit.ws, 0.0);
            // What the record set does then, and later updates change nothing.
            info.set(qwinfo::integ_flag, int8_t{3});
            calc.SetPaused(true);
            up.feed(calc);
            info.set(qwinfo::integ_flag, int8_t{2});
            up.feed(calc);
            // Finishing outlasts the pause and the return to flag 2. The totals are compared
            // exactly because nothing may be added or recomputed.
            EXPECT_EQ(calc.UpdateCount(), c.limit);
            const QwIntegChannel later = *calc.DataEx().get(qwdataex::integ_channel, 0);
            for (auto field : QwIntegChannel::fields)
                EXPECT_EQ(later.*field, atLimit.*field);
        }
    }
}

TEST(RecorderCalculator, BlockSizesByModeAndOnlyTheComputeModesAreComputed)
{
    QwInfo info = RecorderInfo();
    MXRDataCalculator calc(&info, kRate);
    const QwDataExCapacities caps{129, 260, 100001, 4000, 257, 1025};
    // Size of a block for 6 elements in the given mode. The shape is dereferenced unchecked, so it
    // may be asked only for modes that have one; the cases without a block use a literal 0 below.
    auto size = [&](uint32_t mode) {
        return static_cast<int>(QwDataExSize(*QwDataExShapeForMode(mode, 6, 3, caps)));
    };
    struct Case {
        uint8_t mode;
        int expected;
    };
    // Modes 9 and 127 share the block of mode 0. For 10, 11, 132 and 200 there is no block and the
    // size is 0.
    const Case cases[] = {{0, size(0)},     {9, size(0)},     {127, size(0)},   {128, size(128)},
                          {129, size(129)}, {130, size(130)}, {131, size(131)}, {133, size(133)},
                          {134, size(134)}, {10, 0},          {11, 0},          {132, 0},
                          {200, 0}};
    for (const Case& c : cases) {
        // The calculator was given a pointer to info, so the new mode takes effect with the next
        // call, without building a new calculator.
        info.set(qwinfo::meas_mode, c.mode);
        EXPECT_EQ(calc.GetBlockSize(), c.expected) << int(c.mode);
    }
    EXPECT_GT(size(128), size(0)); // the FFT section
    EXPECT_EQ(size(131) - static_cast<int>(kQwDataExHeadSize) > 0, true);

    info.set(qwinfo::meas_mode, uint8_t{128});
    // Copied out, because bytes() shows the live block and would otherwise be compared with itself
    // after the feed.
    const std::vector<uint8_t> before(calc.DataEx().bytes().begin(), calc.DataEx().bytes().end());
    Sine(400).feed(calc);
    const std::vector<uint8_t> after(calc.DataEx().bytes().begin(), calc.DataEx().bytes().end());
    EXPECT_EQ(before, after);
}

TEST(RecorderCalculator, TheSampleStoreKeepsFloatPairsAndZerosForMissingArrays)
{
    QwInfo info = RecorderInfo();
    info.set(qwinfo::card_exist, 4, int8_t{0});
    MXRDataCalculator calc(&info, kRate);
    EXPECT_FALSE(calc.HasSampleStore());
    calc.AllocSampleBuffers();
    ASSERT_TRUE(calc.HasSampleStore());
    Update up = Sine(100, 3.0);
    up.u[2].clear(); // no voltage array: the element's buffer stays zero
    up.finish();
    // Called without SetSamples or Compute: filling the store does not depend on either.
    calc.PushSamples(up.uPtr, up.iPtr, up.n);
    const std::span<const float> e0 = calc.SampleBuffer(0);
    ASSERT_EQ(e0.size(), 200u);
    // Sample k is stored at 2k for the voltage and 2k + 1 for the current. Sample 25 of 100 is a
    // quarter of the cycle, where the sine is at its peak of 3.
    EXPECT_FLOAT_EQ(e0[2 * 25], static_cast<float>(up.u[0][25]));
    EXPECT_FLOAT_EQ(e0[2 * 25 + 1], static_cast<float>(up.i[0][25]));
    // Element 2 still has a current array, yet its whole buffer is zero: a pair is stored only
    // when both arrays are there.
    for (uint32_t e : {2u, 4u}) // no array, and an element that is off
        for (float v : calc.SampleBuffer(e))
            ASSERT_EQ(v, 0.0f) << e;
    // More samples than the buffers hold at first: they grow.
    const Update big = Sine(MXRDataCalculator::kSamplePairs + 10);
    calc.PushSamples(big.uPtr, big.iPtr, big.n);
    // The visible length follows the last push, two floats per sample, and not the room that was
    // allocated. The span e0 is not read after this push, since growing can move a buffer.
    EXPECT_EQ(calc.SampleBuffer(1).size(), 2 * size_t{big.n});
    EXPECT_FLOAT_EQ(calc.SampleBuffer(1).back(), static_cast<float>(big.i[1].back()));
}

TEST(RecorderCalculator, TheHeaderTakesRangesScalingAndOverRangeFromTheRecord)
{
    QwInfo info = RecorderInfo();
    info.set(qwinfo::card_exist, 3, int8_t{0});
    for (uint32_t e = 0; e < kElements; ++e) {
        info.set(qwinfo::v_range, e, 10.0f);
        info.set(qwinfo::c_range, e, 5.0f);
        info.set(qwinfo::vt, e, 2.0);
        info.set(qwinfo::ct, e, 4.0);
        info.set(qwinfo::ext_ratio, e, 1.5);
    }
    // The sine peaks at 3, so a range of 1 is exceeded while the 10 V of the other elements is
    // not. In the same way 2 A is exceeded and 5 A is not.
    info.set(qwinfo::v_range, 0, 1.0f); // below the 3 V peak
    info.set(qwinfo::c_range, 1, 2.0f); // below the 3 A peak
    info.set(qwinfo::ext_sensor, 2, int8_t{1});
    info.set(qwinfo::speed_range, 3000u);
    MXRDataCalculator calc(&info, kRate);
    Update up = Sine(400, 3.0);
    up.feed(calc);
    // A reference to the calculator's own header, so the checks after the second feed see the new
    // values through it.
    const QW_DATA_HDR& h = calc.Header();
    ASSERT_EQ(h.elements(), kElements);
    EXPECT_EQ(h.get(qwdatahdr::sample_u_freq).value(5), 200000u);
    EXPECT_EQ(h.get(qwdatahdr::u_range_over).toVector(), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.get(qwdatahdr::i_range_over).toVector(), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(h.get(qwdatahdr::hardware_ready).toVector(), (std::vector<uint8_t>{1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(h.get(qwdatahdr::u_real_range).value(0), 1.0);
    // The external sensor's ratio applies even while scaling is off: 5 x 1.5 = 7.5. The factors vt
    // and ct are ignored until scaling_on is set.
    EXPECT_EQ(h.get(qwdatahdr::i_real_range).value(2), 5.0 * 1.5);
    EXPECT_EQ(h.get(qwdatahdr::speed_real_range), 3000.0);
    info.set(qwinfo::scaling_on, int8_t{1});
    up.feed(calc);
    // With scaling on, element 0 reads 1 x 2 = 2. The current range of element 2 becomes 5 x 4 x
    // 1.5 = 30, and element 1, without a sensor, gets 2 x 4 = 8.
    EXPECT_EQ(h.get(qwdatahdr::u_real_range).value(0), 2.0);
    EXPECT_EQ(h.get(qwdatahdr::i_real_range).value(2), 5.0 * 4.0 * 1.5);
    EXPECT_EQ(h.get(qwdatahdr::i_real_range).value(1), 2.0 * 4.0);
}
