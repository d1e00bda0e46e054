/*
 * Computes the values of each power-meter element from voltage and current samples, using formulas
 * from a library loaded at run time, and keeps them in an extended record and a header record.
 * SetSamples stores only pointers, so the caller's arrays must stay valid while Compute and
 * FillHeader read them. Compute fills the normal and power sections first and then, while
 * integration runs, adds the update to running sums held in the same record. PushSamples is a
 * separate path: it copies samples into interleaved float buffers that SampleBuffer exposes and
 * Compute does not read.
 */
#include "app/scpi/MXRDataCalculator.h"

#include "compat/module/DllLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The extended layout of the modes whose sections the calculator fills.
constexpr uint32_t kComputeLayoutMode = 0;

// Compute does nothing outside these modes, though ShapeForMode still knows a layout for some of
// the others.
bool IsComputeMode(uint32_t mode)
{
    return mode <= 9 || mode == 127;
}

// The layout the recorder's frames have in a mode (the compute modes share the one of mode 0).
std::optional<QwDataExShape> ShapeForMode(uint32_t mode, uint32_t elements, uint32_t groups,
                                          const QwDataExCapacities& caps)
{
    // These modes keep a layout of their own. A mode in neither group, such as 132, gets no shape,
    // and GetBlockSize then returns 0.
    static constexpr uint32_t kOtherLayouts[] = {128, 129, 130, 131, 133, 134};
    if (IsComputeMode(mode))
        return QwDataExShapeForMode(kComputeLayoutMode, elements, groups, caps);
    if (std::find(std::begin(kOtherLayouts), std::end(kOtherLayouts), mode) != std::end(kOtherLayouts))
        return QwDataExShapeForMode(mode, elements, groups, caps);
    return std::nullopt;
}

} // namespace

MXRDataCalculator::MXRDataCalculator(QwInfo* info, double samplingRate)
    : m_info(info), m_samplingRate(samplingRate)
{
    // Must be set before EnsureRecord below, which passes the capacities on to the shape.
    m_capacities = QwDataExCapacities{129, 260, 100001, 4000, 257, 1025};
    m_hdr = QW_DATA_HDR::Create(Elements());
    m_library = std::make_unique<dll_loader>("Numbra.dll");
    // Without the library or its export m_hasMath is not set here, and Compute and FillHeader
    // return before they call through m_math. The loader stays a member because the table's
    // functions live in that library.
    if (auto getInterface = m_library->function<MathGetInterfaceFunction>("GetInterface")) {
        getInterface(&m_math);
        m_hasMath = true;
    }
    EnsureRecord();
}

MXRDataCalculator::~MXRDataCalculator() = default;

// The info's channel count may change between calls, so the records are checked against this value
// again before they are filled.
uint32_t MXRDataCalculator::Elements() const
{
    return m_info ? std::min(m_info->channel(), QW_DATA_EX::kMaxElements) : 0;
}

bool MXRDataCalculator::Enabled(uint32_t element) const
{
    return m_info && m_info->get(qwinfo::card_exist).value(element) != 0;
}

// The size checks come first because the lists may be empty or shorter than the element count
// until SetSamples runs again.
bool MXRDataCalculator::HasArrays(uint32_t element) const
{
    return element < m_voltage.size() && element < m_current.size() && m_voltage[element] &&
           m_current[element];
}

// A record that still fits is kept, because the integration sums live in it and must survive from
// one Compute to the next. A change of element or group count replaces it and drops those sums; if
// no new record can be made, the old one stays.
void MXRDataCalculator::EnsureRecord()
{
    const uint32_t c = Elements();
    const uint32_t g = m_info ? std::min(m_info->max_element_group(), QW_DATA_EX::kMaxGroups) : 0;
    if (m_ex.elements() == c && m_ex.groups() == g && m_ex.has(QwDataExSection::normal))
        return;
    if (auto shape = QwDataExShapeForMode(kComputeLayoutMode, c, g, m_capacities))
        if (auto record = QW_DATA_EX::Create(*shape))
            m_ex = std::move(*record);
}

// Sizes the frame of the current measuring mode, which need not be the layout of m_ex: that one is
// built for mode 0.
int MXRDataCalculator::GetBlockSize() const
{
    if (!m_info)
        return 0;
    const uint32_t g = std::min(m_info->max_element_group(), QW_DATA_EX::kMaxGroups);
    const auto shape = ShapeForMode(m_info->get(qwinfo::meas_mode), Elements(), g, m_capacities);
    return shape ? static_cast<int>(QwDataExSize(*shape)) : 0;
}

// Replaces the whole store, so spans taken earlier from SampleBuffer are no longer valid.
// PushSamples has no effect until this has run.
void MXRDataCalculator::AllocSampleBuffers()
{
    m_store = std::make_unique<SampleStore>();
    m_store->buffers.assign(Elements(), std::vector<float>(2 * size_t{kSamplePairs}, 0.0f));
}

void MXRDataCalculator::SetSamples(std::span<const double* const> voltage,
                                   std::span<const double* const> current, uint32_t n)
{
    m_voltage.assign(voltage.begin(), voltage.end());
    m_current.assign(current.begin(), current.end());
    // Missing entries become null and surplus ones are dropped, so both lists match the element
    // count.
    m_voltage.resize(Elements(), nullptr);
    m_current.resize(Elements(), nullptr);
    m_sampleCount = n;
}

void MXRDataCalculator::PushSamples(std::span<const double* const> voltage,
                                    std::span<const double* const> current, uint32_t n)
{
    if (!m_store)
        return;
    m_store->count = n;
    std::fill(std::begin(m_store->work), std::end(m_store->work), 0u);
    for (uint32_t e = 0; e < m_store->buffers.size(); ++e) {
        std::vector<float>& buffer = m_store->buffers[e];
        // A buffer starts with room for kSamplePairs pairs and is not shrunk below that, so only a
        // larger n needs a new size. It therefore holds at least 2 * n floats in the loop below.
        if (n > kSamplePairs)
            buffer.assign(2 * size_t{n}, 0.0f);
        const double* u = e < voltage.size() ? voltage[e] : nullptr;
        const double* i = e < current.size() ? current[e] : nullptr;
        if (Enabled(e) && u && i) {
            for (uint32_t k = 0; k < n; ++k) {
                // Voltage goes to the even slot and current to the odd one: pair 3 fills slots 6
                // and 7.
                buffer[2 * size_t{k}] = static_cast<float>(u[k]);
                buffer[2 * size_t{k} + 1] = static_cast<float>(i[k]);
            }
        } else {
            // Zeros overwrite the samples of an earlier push, which would otherwise show up again
            // for a disabled element.
            std::fill_n(buffer.begin(), 2 * size_t{n}, 0.0f);
        }
    }
}

std::span<const float> MXRDataCalculator::SampleBuffer(uint32_t element) const
{
    if (!m_store || element >= m_store->buffers.size())
        return {};
    const std::vector<float>& buffer = m_store->buffers[element];
    // A buffer may be longer than the last push, so the view is cut to the pairs that push wrote.
    return std::span<const float>(buffer).first(std::min(buffer.size(), 2 * size_t{m_store->count}));
}

// The caller has already worked out value when the divisor is tested; a zero divisor only swaps
// that result for kNanValue.
double MXRDataCalculator::Guarded(double value, double divisor) const
{
    return divisor == 0.0 ? kNanValue : value;
}

// Starts from the stored sections, so a field that is not written here, or that a formula leaves
// alone, keeps its value from the previous update. The order matters: rms and rectified means feed
// the factors, s feeds lambda, and the sign of lambda feeds q and so phi.
void MXRDataCalculator::ComputeElement(uint32_t e)
{
    const MathFunctionTable& m = m_math;
    QwNormal normal = m_ex.get(qwdataex::normal, e).value_or(QwNormal{});
    QwPower power = m_ex.get(qwdataex::power, e).value_or(QwPower{});
    const double* u = e < m_voltage.size() ? m_voltage[e] : nullptr;
    const double* i = e < m_current.size() ? m_current[e] : nullptr;
    const uint32_t n = m_sampleCount;

    // The array formulas leave their output as it was for a missing array or no samples.
    normal.u_freq = 0;
    normal.i_freq = 0;
    m.ArrayRms(u, n, &normal.u_rms);
    m.ArrayRms(i, n, &normal.i_rms);
    m.ArrayRectMeanRms(u, n, &normal.u_mn);
    m.ArrayRectMeanRms(i, n, &normal.i_mn);
    m.ArrayMean(u, n, &normal.u_dc);
    m.ArrayMean(i, n, &normal.i_dc);
    m.ArrayAbsMean(u, n, &normal.u_rmn);
    m.ArrayAbsMean(i, n, &normal.i_rmn);
    m.ArrayMaxMin(u, n, &normal.u_pk_p, &normal.u_pk_n);
    m.ArrayMaxMin(i, n, &normal.i_pk_p, &normal.i_pk_n);
    // The peak is the larger magnitude of the two extremes: 3 and -5 give 5.
    const double uPeak = std::max(std::fabs(normal.u_pk_n), std::fabs(normal.u_pk_p));
    const double iPeak = std::max(std::fabs(normal.i_pk_n), std::fabs(normal.i_pk_p));
    normal.u_cf = Guarded(m.Divide(uPeak, normal.u_rms), normal.u_rms);
    normal.i_cf = Guarded(m.Divide(iPeak, normal.i_rms), normal.i_rms);
    // The guard here tests the first argument, the rectified mean, whereas Divide above is guarded
    // on its second.
    normal.u_ff = Guarded(m.InverseRatio(normal.u_rmn, normal.u_rms), normal.u_rmn);
    normal.i_ff = Guarded(m.InverseRatio(normal.i_rmn, normal.i_rms), normal.i_rmn);
    normal.u_rmc = m.FormFactorScale(normal.u_rmn);
    m.ArrayProductMean(u, i, n, &normal.p);
    normal.pc = Guarded(m.FormFactorCorrection(normal.u_rms, normal.u_rmn, normal.p), normal.u_rmn);

    power.s = m.Multiply(normal.u_rms, normal.i_rms);
    power.lambda = Guarded(m.DivideE(normal.p, power.s), power.s);
    const double sign = power.lambda < 0 ? -1.0 : 1.0;
    // s² - p² is below 0 only by rounding (|p| <= s for real samples): no reactive power then.
    power.q = power.s * power.s - normal.p * normal.p < 0 ? 0.0 : m.ScaledSqrtDiff(sign, power.s, normal.p);
    power.phi = m.Atan2(power.q, normal.p);

    m_ex.set(qwdataex::normal, e, normal);
    m_ex.set(qwdataex::power, e, power);
}

void MXRDataCalculator::Compute()
{
    if (!m_hasMath || !m_info || !IsComputeMode(m_info->get(qwinfo::meas_mode)))
        return;
    EnsureRecord();
    const uint32_t c = Elements();
    for (uint32_t e = 0; e < c; ++e) {
        if (Enabled(e)) {
            ComputeElement(e);
            continue;
        }
        // A disabled element has only these two fields zeroed; its other values stay as they were.
        QwNormal normal = m_ex.get(qwdataex::normal, e).value_or(QwNormal{});
        normal.u_freq = 0;
        m_ex.set(qwdataex::normal, e, normal);
        QwPower power = m_ex.get(qwdataex::power, e).value_or(QwPower{});
        power.s = 0;
        m_ex.set(qwdataex::power, e, power);
    }
    // Runs after the loop because Integrate reads the s and q just stored. Once m_finished is set,
    // updates add nothing until ResetIntegration clears it.
    if (m_info->get(qwinfo::integ_flag) == 2 && m_ex.has(QwDataExSection::integration) && !m_finished &&
        !m_paused)
        Integrate();
}

void MXRDataCalculator::Integrate()
{
    // One copy serves the whole update, so a SetIntegration call meanwhile cannot mix old and new
    // settings.
    const IntegrationSettings settings = Integration();
    // Counted before hours is derived, so the first update already has a time to divide by. Hours
    // uses the present period for all updates, so a changed period also re-times the earlier ones.
    ++m_updateCount;
    const uint32_t c = Elements();
    const uint32_t n = m_sampleCount;
    // Turns a sum of samples into a value per hour: 1000 samples of 3.6 W at 1000 Hz sum to 3600,
    // and 3600 / 3600000 is 0.001 Wh.
    const double d = m_samplingRate * 3600.0;
    // T is in milliseconds: the integrated time in hours, so that the averages come out in watts.
    const double hours = m_updateCount * settings.periodMs / 3600000.0;
    for (uint32_t e = 0; e < c; ++e) {
        if (!Enabled(e) || !HasArrays(e)) {
            QwPower power = m_ex.get(qwdataex::power, e).value_or(QwPower{});
            power.s = 0;
            m_ex.set(qwdataex::power, e, power);
            continue;
        }
        const double* u = m_voltage[e];
        const double* i = m_current[e];
        double iPos = 0, iNeg = 0, pPos = 0, pNeg = 0;
        // Current and power are split by their own signs: u = -3 and i = -2 add -2 to iNeg but +6
        // to pPos.
        for (uint32_t k = 0; k < n; ++k) {
            (i[k] > 0 ? iPos : iNeg) += i[k];
            const double p = u[k] * i[k];
            (p > 0 ? pPos : pNeg) += p;
        }
        QwIntegChannel in = m_ex.get(qwdataex::integ_channel, e).value_or(QwIntegChannel{});
        const QwPower power = m_ex.get(qwdataex::power, e).value_or(QwPower{});
        in.wp += (pPos + pNeg) / d;
        in.wp_f += pPos / d;
        in.wp_n += pNeg / d;
        in.q += (iPos + iNeg) / d;
        in.q_f += iPos / d;
        in.q_n += iNeg / d;
        in.p_dc = Guarded(in.wp / hours, hours);
        in.p_dc_f = Guarded(in.wp_f / hours, hours);
        in.p_dc_n = Guarded(in.wp_n / hours, hours);
        // These two use the update period instead of the sample count: s = 100 over 36000 ms adds
        // 1. The magnitude of q is taken so that opposite signs do not cancel.
        in.ws += power.s * settings.periodMs / 3600000.0;
        in.wq += std::fabs(power.q) * settings.periodMs / 3600000.0;
        m_ex.set(qwdataex::integ_channel, e, in);
    }
    // A limit of 0 means no limit. StopAtLimit keeps the final sums; otherwise the update that
    // reaches the limit also clears the sums and the count together.
    if (settings.limit > 0 && m_updateCount >= settings.limit) {
        if (settings.mode == StopAtLimit) {
            m_finished = true;
        } else {
            for (uint32_t e = 0; e < c; ++e)
                m_ex.set(qwdataex::integ_channel, e, QwIntegChannel{});
            m_updateCount = 0;
        }
    }
    m_ex.set(qwdataex::integ_validate, 1u);
}

// Any mode but RestartAtLimit becomes StopAtLimit, and a negative limit becomes 0. Sums and count
// are left alone, so new settings apply from the next Integrate on.
void MXRDataCalculator::SetIntegration(int32_t mode, int32_t limit, double periodMs)
{
    std::scoped_lock lock(m_settingsLock);
    m_settings.mode = mode == RestartAtLimit ? RestartAtLimit : StopAtLimit;
    m_settings.limit = std::max(limit, 0);
    m_settings.periodMs = periodMs;
}

MXRDataCalculator::IntegrationSettings MXRDataCalculator::Integration() const
{
    std::scoped_lock lock(m_settingsLock);
    return m_settings;
}

// Count and sums must be cleared together, since the averages divide one by the time taken from
// the other. The loop follows the record's own element count, which may differ from Elements()
// until EnsureRecord runs.
void MXRDataCalculator::ResetIntegration()
{
    m_updateCount = 0;
    m_finished = false;
    m_paused = false;
    for (uint32_t e = 0; e < m_ex.elements(); ++e)
        m_ex.set(qwdataex::integ_channel, e, QwIntegChannel{});
}

void MXRDataCalculator::FillHeader()
{
    if (!m_hasMath || !m_info)
        return;
    const uint32_t c = Elements();
    if (m_hdr.elements() != c)
        m_hdr = QW_DATA_HDR::Create(c);
    // The fraction is cut off: 1000.7 is stored as 1000.
    const auto rate = static_cast<uint32_t>(m_samplingRate);
    const records::Array<int8_t> cards = m_info->get(qwinfo::card_exist);
    const records::Array<float> vRange = m_info->get(qwinfo::v_range);
    const records::Array<float> cRange = m_info->get(qwinfo::c_range);
    const records::Array<double> vt = m_info->get(qwinfo::vt);
    const records::Array<double> ct = m_info->get(qwinfo::ct);
    const records::Array<int8_t> extSensor = m_info->get(qwinfo::ext_sensor);
    const records::Array<double> extRatio = m_info->get(qwinfo::ext_ratio);
    const bool scaling = m_info->get(qwinfo::scaling_on) != 0;
    for (uint32_t e = 0; e < c; ++e) {
        m_hdr.set(qwdatahdr::sample_u_freq, e, rate);
        m_hdr.set(qwdatahdr::sample_i_freq, e, rate);
        m_hdr.set(qwdatahdr::i_range_over, e, uint8_t{0});
        m_hdr.set(qwdatahdr::hardware_ready, e, static_cast<uint8_t>(cards.value(e)));
    }
    m_hdr.set(qwdatahdr::current_meas_mode, static_cast<uint32_t>(m_info->get(qwinfo::meas_mode)));
    m_hdr.set(qwdatahdr::speed_range_over, uint8_t{0});
    m_hdr.set(qwdatahdr::torque_range_over, uint8_t{0});
    m_hdr.set(qwdatahdr::speed_real_range, static_cast<double>(m_info->get(qwinfo::speed_range)));
    m_hdr.set(qwdatahdr::torque_real_range, static_cast<double>(m_info->get(qwinfo::torque_range)));
    m_hdr.set(qwdatahdr::hdr_extra, std::array<uint8_t, 16>{});
    for (uint32_t e = 0; e < c; ++e) {
        const double* u = e < m_voltage.size() ? m_voltage[e] : nullptr;
        const double* i = e < m_current.size() ? m_current[e] : nullptr;
        // Starting from 0 matters: ArrayMaxMin leaves these alone for a missing array, so a range
        // of 0 or more is then not reported as exceeded.
        double uMax = 0, uMin = 0, iMax = 0, iMin = 0;
        m_math.ArrayMaxMin(u, m_sampleCount, &uMax, &uMin);
        m_math.ArrayMaxMin(i, m_sampleCount, &iMax, &iMin);
        double uRange = vRange.value(e);
        double iRange = cRange.value(e);
        // The flags compare samples with the range before any ratio is applied: with range 10 and
        // vt 100, a sample of 12 sets the flag, while the real range stored is 1000 if scaling is
        // on.
        m_hdr.set(qwdatahdr::u_range_over, e, static_cast<uint8_t>(uRange < uMax ? 1 : 0));
        m_hdr.set(qwdatahdr::i_range_over, e, static_cast<uint8_t>(iRange < iMax ? 1 : 0));
        if (scaling) {
            uRange *= vt.value(e);
            iRange *= ct.value(e);
        }
        // The sensor ratio applies whether or not scaling is on, and on top of ct: range 5, ct 10
        // and ratio 2 give 100.
        if (extSensor.value(e) != 0)
            iRange *= extRatio.value(e);
        m_hdr.set(qwdatahdr::u_real_range, e, uRange);
        m_hdr.set(qwdatahdr::i_real_range, e, iRange);
    }
}
