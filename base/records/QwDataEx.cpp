#include "base/records/QwDataEx.h"

#include <algorithm>
#include <cstring>

using bytes::Bytes;
using bytes::MutableBytes;
using bytes::readAt;
using bytes::writeAt;
using records::Array;

namespace {

// Head slots and values.
constexpr uint32_t kNormal = 0, kPower = 4, kPowerValidate = 8, kHarmonic = 12, kExReserved = 16,
                   kFftChannels = 20, kFftMotor = 24, kFftGroupCount = 28, kFftGroups = 32, kSigma = 36,
                   kGroupCount = 40, kHrmSqlLambdaValidate = 44, kIntegTime = 48, kIntegChannels = 56,
                   kIntegGroups = 60, kIntegValidate = 64, kEta = 72, kEtaOn = 120, kUDef1 = 128,
                   kUDef2 = 136, kUserData = 144, kFlicker = 304, kCycleChannels = 308,
                   kCycleGroupCount = 312, kCycleGroups = 316, kCycleMotorCount = 320,
                   kCycleMotorStatus = 324, kCycleMotorValidate = 328, kCycleMotor = 332, kMotor = 336,
                   kIecHrmSubgroup = 448, kIecInterHrmSubgroup = 452, kIecPwrSpec = 456, kIecHrmState = 460,
                   kIecInterHrmState = 464;

constexpr uint32_t kHeadPointerSlots[] = {
    kNormal,        kPower,       kHarmonic,        kFftChannels,    kFftMotor,
    kFftGroups,     kSigma,       kIntegChannels,   kIntegGroups,    kFlicker,
    kCycleChannels, kCycleGroups, kCycleMotor,      kIecHrmSubgroup, kIecInterHrmSubgroup,
    kIecPwrSpec,    kIecHrmState, kIecInterHrmState};

// Record sizes.
constexpr uint32_t kNormalSize = 176, kPowerSize = 32, kHarmonicSize = 256, kFftChannelSize = 20,
                   kFftMotorSize = 12, kFftGroupSize = 12, kIntegChannelSize = 112, kIntegGroupSize = 88,
                   kIecTableEntrySize = 8, kIecEntrySize = 32, kIecHrmStateSize = 112,
                   kIecInterHrmStateSize = 64, kFlickerSize = 88, kFlickerIfsBytes = kQwFlickerIfsCount * 4,
                   kFlickerCpfBytes = kQwFlickerCpfCount * 8, kCycleChannelSize = 12, kCycleGroupSize = 8,
                   kCycleElementResultSize = 96, kCycleGroupResultSize = 48, kCycleMotorResultSize = 56;

// Harmonic record fields.
constexpr uint32_t kOrderCount = 160, kOrderCount2 = 164, kUFftSlot = 168, kIFftSlot = 172, kFloatSlots = 176;
// Flicker record fields.
constexpr uint32_t kFlickerIfsSlot = 76, kFlickerCpfSlot = 80;

uint64_t sectionSize(const QwDataExShape& s, QwDataExSection section)
{
    const uint64_t c = s.elements, g = s.groups;
    switch (section) {
    case QwDataExSection::normal:
        return s.normal ? kNormalSize * c : 0;
    case QwDataExSection::power:
        return s.power ? kPowerSize * c : 0;
    case QwDataExSection::harmonic:
        return s.harmonic ? (kHarmonicSize + 16ull * s.harmonic_spectrum + 76ull * s.harmonic_orders) * c : 0;
    case QwDataExSection::fft:
        return s.fft ? kFftChannelSize * c + kFftMotorSize + kFftGroupSize * g +
                           4ull * s.fft_points * (4 * c + 2 + 2 * g)
                     : 0;
    case QwDataExSection::sigma:
        return s.sigma ? kQwSigmaGroupSize * g : 0;
    case QwDataExSection::integration:
        return s.integration ? kIntegChannelSize * c + kIntegGroupSize * g : 0;
    case QwDataExSection::iec:
        return s.iec ? (3ull * kIecTableEntrySize + kIecEntrySize * (2ull * s.iec_subgroups + s.iec_spectra) +
                        kIecHrmStateSize + kIecInterHrmStateSize) *
                           c
                     : 0;
    case QwDataExSection::flicker:
        return s.flicker ? uint64_t(kFlickerSize + kFlickerIfsBytes + kFlickerCpfBytes) * c : 0;
    case QwDataExSection::cycle:
        return s.cycle ? kCycleChannelSize * c + kCycleGroupSize * g +
                             uint64_t(s.cycle_points) * (kCycleElementResultSize * c +
                                                         kCycleGroupResultSize * g + kCycleMotorResultSize)
                       : 0;
    }
    return 0;
}

bool present(const QwDataExShape& s, QwDataExSection section)
{
    switch (section) {
    case QwDataExSection::normal:
        return s.normal;
    case QwDataExSection::power:
        return s.power;
    case QwDataExSection::harmonic:
        return s.harmonic;
    case QwDataExSection::fft:
        return s.fft;
    case QwDataExSection::sigma:
        return s.sigma;
    case QwDataExSection::integration:
        return s.integration;
    case QwDataExSection::iec:
        return s.iec;
    case QwDataExSection::flicker:
        return s.flicker;
    case QwDataExSection::cycle:
        return s.cycle;
    }
    return false;
}

constexpr QwDataExSection kSectionOrder[] = {
    QwDataExSection::normal, QwDataExSection::power,   QwDataExSection::harmonic,
    QwDataExSection::fft,    QwDataExSection::sigma,   QwDataExSection::integration,
    QwDataExSection::iec,    QwDataExSection::flicker, QwDataExSection::cycle};

bool withinLimits(const QwDataExShape& s)
{
    return s.elements <= QW_DATA_EX::kMaxElements && s.groups <= QW_DATA_EX::kMaxGroups &&
           QwDataExSize(s) <= QW_DATA_EX::kMaxSize;
}

// Slot value: the offset when the target has bytes, else 0 (absent).
uint32_t slotValue(uint64_t offset, uint64_t bytes)
{
    return bytes ? static_cast<uint32_t>(offset) : 0;
}

} // namespace

std::optional<QwDataExShape> QwDataExShapeForMode(uint32_t mode, uint32_t elements, uint32_t groups,
                                                  const QwDataExCapacities& caps)
{
    QwDataExShape s;
    s.elements = elements;
    s.groups = groups;
    if (mode <= 11 || mode == 128 || mode == 129 || mode == 130) {
        s.normal = s.power = s.sigma = true;
        s.integration = mode != 130;
        if (mode == 128 || mode == 129) {
            s.fft = true;
            s.fft_points = caps.fft_points;
        } else {
            s.harmonic = true;
            s.harmonic_orders = caps.orders;
            s.harmonic_spectrum = caps.spectrum;
        }
        return s;
    }
    switch (mode) {
    case 131:
        s.iec = true;
        s.iec_subgroups = caps.iec_subgroups;
        s.iec_spectra = caps.iec_spectra;
        return s;
    case 133:
        s.flicker = true;
        return s;
    case 134:
        s.cycle = true;
        s.cycle_points = caps.cycle_points;
        return s;
    default:
        return std::nullopt;
    }
}

QwDataExShape QwDataExFrameShape(uint32_t elements, uint32_t groups)
{
    QwDataExShape s;
    s.elements = elements;
    s.groups = groups;
    s.normal = s.power = s.harmonic = s.sigma = s.integration = true;
    return s;
}

uint64_t QwDataExSize(const QwDataExShape& shape)
{
    uint64_t size = kQwDataExHeadSize;
    for (QwDataExSection section : kSectionOrder)
        size += sectionSize(shape, section);
    return size;
}

std::vector<QwDataExSectionSpan> QwDataExSections(const QwDataExShape& shape)
{
    std::vector<QwDataExSectionSpan> out;
    uint64_t cursor = kQwDataExHeadSize;
    for (QwDataExSection section : kSectionOrder) {
        if (!present(shape, section))
            continue;
        const uint64_t size = sectionSize(shape, section);
        out.push_back({section, cursor, size});
        cursor += size;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------

QW_DATA_EX::QW_DATA_EX() : m_bytes(kQwDataExHeadSize, 0) {}

bool QW_DATA_EX::has(QwDataExSection section) const
{
    return present(m_shape, section);
}

void QW_DATA_EX::layOut()
{
    bytes::MutableBytes b(m_bytes);
    const QwDataExShape& s = m_shape;
    const uint64_t c = s.elements, g = s.groups;
    for (uint32_t slot : kHeadPointerSlots)
        writeAt<uint32_t>(b, slot, 0);
    auto put = [&](uint64_t slot, uint64_t offset, uint64_t bytes) {
        writeAt<uint32_t>(b, slot, slotValue(offset, bytes));
    };
    for (const QwDataExSectionSpan& span : QwDataExSections(s)) {
        const uint64_t at = span.offset;
        switch (span.section) {
        case QwDataExSection::normal:
            put(kNormal, at, span.size);
            break;
        case QwDataExSection::power:
            put(kPower, at, span.size);
            break;
        case QwDataExSection::harmonic: {
            put(kHarmonic, at, span.size);
            uint64_t arr = at + kHarmonicSize * c;
            const uint64_t fftBytes = 8ull * s.harmonic_spectrum, floatBytes = 4ull * s.harmonic_orders;
            for (uint64_t e = 0; e < c; ++e) {
                const uint64_t rec = at + kHarmonicSize * e;
                put(rec + kUFftSlot, arr, fftBytes);
                arr += fftBytes;
                put(rec + kIFftSlot, arr, fftBytes);
                arr += fftBytes;
                for (uint32_t j = 0; j < kQwHarmonicArrayCount; ++j) {
                    put(rec + kFloatSlots + 4 * j, arr, floatBytes);
                    arr += floatBytes;
                }
            }
            break;
        }
        case QwDataExSection::fft: {
            const uint64_t motor = at + kFftChannelSize * c, groups = motor + kFftMotorSize;
            put(kFftChannels, at, kFftChannelSize * c);
            put(kFftMotor, motor, kFftMotorSize);
            put(kFftGroups, groups, kFftGroupSize * g);
            const uint64_t bytes = 4ull * s.fft_points;
            uint64_t arr = groups + kFftGroupSize * g;
            for (uint64_t e = 0; e < c; ++e)
                for (uint32_t j = 0; j < 4; ++j, arr += bytes)
                    put(at + kFftChannelSize * e + 4 + 4 * j, arr, bytes);
            for (uint32_t j = 0; j < 2; ++j, arr += bytes)
                put(motor + 4 + 4 * j, arr, bytes);
            for (uint64_t k = 0; k < g; ++k)
                for (uint32_t j = 0; j < 2; ++j, arr += bytes)
                    put(groups + kFftGroupSize * k + 4 + 4 * j, arr, bytes);
            break;
        }
        case QwDataExSection::sigma:
            put(kSigma, at, span.size);
            break;
        case QwDataExSection::integration:
            put(kIntegChannels, at, kIntegChannelSize * c);
            put(kIntegGroups, at + kIntegChannelSize * c, kIntegGroupSize * g);
            break;
        case QwDataExSection::iec: {
            uint64_t cursor = at;
            auto table = [&](uint32_t headSlot, uint32_t entries) {
                put(headSlot, cursor, kIecTableEntrySize * c);
                const uint64_t records = cursor;
                cursor += kIecTableEntrySize * c;
                const uint64_t bytes = uint64_t(kIecEntrySize) * entries;
                for (uint64_t e = 0; e < c; ++e, cursor += bytes)
                    put(records + kIecTableEntrySize * e + 4, cursor, bytes);
            };
            table(kIecHrmSubgroup, s.iec_subgroups);
            table(kIecInterHrmSubgroup, s.iec_subgroups);
            table(kIecPwrSpec, s.iec_spectra);
            put(kIecHrmState, cursor, kIecHrmStateSize * c);
            cursor += kIecHrmStateSize * c;
            put(kIecInterHrmState, cursor, kIecInterHrmStateSize * c);
            break;
        }
        case QwDataExSection::flicker: {
            put(kFlicker, at, kFlickerSize * c);
            const uint64_t ifs = at + kFlickerSize * c, cpf = ifs + uint64_t(kFlickerIfsBytes) * c;
            for (uint64_t e = 0; e < c; ++e) {
                put(at + kFlickerSize * e + kFlickerIfsSlot, ifs + kFlickerIfsBytes * e, kFlickerIfsBytes);
                put(at + kFlickerSize * e + kFlickerCpfSlot, cpf + kFlickerCpfBytes * e, kFlickerCpfBytes);
            }
            break;
        }
        case QwDataExSection::cycle: {
            const uint64_t groups = at + kCycleChannelSize * c;
            put(kCycleChannels, at, kCycleChannelSize * c);
            put(kCycleGroups, groups, kCycleGroupSize * g);
            uint64_t arr = groups + kCycleGroupSize * g;
            const uint64_t eBytes = uint64_t(kCycleElementResultSize) * s.cycle_points;
            const uint64_t gBytes = uint64_t(kCycleGroupResultSize) * s.cycle_points;
            for (uint64_t e = 0; e < c; ++e, arr += eBytes)
                put(at + kCycleChannelSize * e + 8, arr, eBytes);
            for (uint64_t k = 0; k < g; ++k, arr += gBytes)
                put(groups + kCycleGroupSize * k + 4, arr, gBytes);
            put(kCycleMotor, arr, uint64_t(kCycleMotorResultSize) * s.cycle_points);
            break;
        }
        }
    }
}

std::optional<QW_DATA_EX> QW_DATA_EX::Create(const QwDataExShape& shape)
{
    if (!withinLimits(shape))
        return std::nullopt;
    QW_DATA_EX ex;
    ex.m_shape = shape;
    ex.m_bytes.assign(QwDataExSize(shape), 0);
    ex.layOut();
    const uint32_t c = shape.elements, g = shape.groups;
    for (uint32_t e = 0; e < c; ++e) {
        if (shape.harmonic) {
            ex.set_order_count(e, shape.harmonic_orders);
            ex.set_order_count2(e, shape.harmonic_spectrum);
        }
        if (shape.fft)
            ex.set_fft_channel_count(e, shape.fft_points);
        if (shape.iec) {
            ex.set_iec_hrm_subgroup_count(e, shape.iec_subgroups);
            ex.set_iec_inter_hrm_subgroup_count(e, shape.iec_subgroups);
            ex.set_iec_pwr_spec_count(e, shape.iec_spectra);
        }
        if (shape.flicker) {
            const uint64_t rec = *ex.recordOffset(kFlicker, e, c, kFlickerSize);
            writeAt<uint32_t>(ex.m_bytes, rec + 68, kQwFlickerIfsCount);
            writeAt<uint32_t>(ex.m_bytes, rec + 72, kQwFlickerCpfCount);
        }
        if (shape.cycle)
            ex.set_cycle_count(e, shape.cycle_points);
    }
    if (shape.sigma)
        ex.set_group_count(g);
    if (shape.fft) {
        ex.set_fft_group_count(g);
        ex.set_fft_motor_count(shape.fft_points);
        for (uint32_t k = 0; k < g; ++k)
            ex.set_fft_group_points(k, shape.fft_points);
    }
    if (shape.cycle) {
        ex.set_cycle_group_count(g);
        for (uint32_t k = 0; k < g; ++k)
            ex.set_cycle_group_results_count(k, shape.cycle_points);
        ex.set_cycle_motor_count(shape.cycle_points);
    }
    return ex;
}

bool QW_DATA_EX::Load(bytes::Bytes block, const QwDataExShape& shape)
{
    if (block.empty() || !withinLimits(shape))
        return false;
    const uint64_t expected = QwDataExSize(shape);
    if (block.size() == expected) {
        m_bytes.resize(expected);
        std::memcpy(m_bytes.data(), block.data(), block.size());
    } else {
        const uint64_t missing = uint64_t(kQwSigmaGroupSize - kQwSigmaGroupShortSize) * shape.groups;
        if (!shape.sigma || shape.groups == 0 || expected - block.size() != missing ||
            block.size() > expected)
            return false;
        uint64_t sigmaAt = 0;
        for (const QwDataExSectionSpan& span : QwDataExSections(shape))
            if (span.section == QwDataExSection::sigma)
                sigmaAt = span.offset;
        // The tail of each widened slot keeps what this record held there under the same shape.
        if (!(m_shape == shape && m_bytes.size() == expected))
            m_bytes.assign(expected, 0);
        std::memcpy(m_bytes.data(), block.data(), sigmaAt);
        for (uint64_t k = 0; k < shape.groups; ++k)
            std::memcpy(m_bytes.data() + sigmaAt + kQwSigmaGroupSize * k,
                        block.data() + sigmaAt + kQwSigmaGroupShortSize * k, kQwSigmaGroupShortSize);
        const uint64_t restFrom = sigmaAt + uint64_t(kQwSigmaGroupShortSize) * shape.groups;
        std::memcpy(m_bytes.data() + sigmaAt + uint64_t(kQwSigmaGroupSize) * shape.groups,
                    block.data() + restFrom, block.size() - restFrom);
    }
    m_shape = shape;
    layOut();
    return true;
}

std::optional<QW_DATA_EX> QW_DATA_EX::FromBlock(bytes::Bytes block, const QwDataExShape& shape)
{
    QW_DATA_EX ex;
    if (!ex.Load(block, shape))
        return std::nullopt;
    return ex;
}

// ---------------------------------------------------------------------------------------------------
// Reading helpers.

std::optional<uint64_t> QW_DATA_EX::recordOffset(uint32_t headSlot, uint32_t index, uint32_t count,
                                                 uint32_t recordSize) const
{
    if (index >= count)
        return std::nullopt;
    const uint32_t base = readAt<uint32_t>(m_bytes, headSlot).value_or(0);
    if (base == 0)
        return std::nullopt;
    const uint64_t at = uint64_t(base) + uint64_t(index) * recordSize;
    if (at + recordSize > m_bytes.size())
        return std::nullopt;
    return at;
}

namespace {

template <class T> Array<T> arrayAt(bytes::Bytes bytes, uint64_t pointerSlot, uint64_t count, uint64_t room)
{
    if (count > room)
        return {};
    return Array<T>(bytes, readAt<uint32_t>(bytes, pointerSlot).value_or(0), count);
}

// Writes values from entry 0 into the array a pointer slot names, at most `room` entries.
template <class T>
bool writeArray(bytes::MutableBytes bytes, uint64_t pointerSlot, uint64_t room, std::span<const T> v)
{
    const uint32_t at = readAt<uint32_t>(bytes, pointerSlot).value_or(0);
    if (at == 0 && room > 0)
        return false;
    const size_t n = std::min<uint64_t>(v.size(), room);
    for (size_t k = 0; k < n; ++k)
        if (!writeAt<T>(bytes, uint64_t(at) + k * bytes::Codec<T>::size, v[k]))
            return false;
    return true;
}

QwSigmaGroup readSigma(bytes::Bytes b, uint64_t at)
{
    QwSigmaGroup g{};
    double* firsts[] = {&g.sigma_u_rms,   &g.sigma_u_mn, &g.sigma_u_dc,   &g.sigma_u_rmn, &g.sigma_i_rms,
                        &g.sigma_i_mn,    &g.sigma_i_dc, &g.sigma_i_rmn,  &g.sigma_p,     &g.sigma_s,
                        &g.sigma_q,       &g.sigma_pc,   &g.sigma_lambda, &g.sigma_phi,   &g.sigma_u_1,
                        &g.sigma_i_1,     &g.sigma_p_1,  &g.sigma_s_1,    &g.sigma_q_1,   &g.sigma_lambda_1,
                        &g.sigma_u_t,     &g.sigma_i_t,  &g.sigma_p_t,    &g.sigma_s_t,   &g.sigma_q_t,
                        &g.sigma_lambda_t};
    for (size_t i = 0; i < std::size(firsts); ++i)
        *firsts[i] = *readAt<double>(b, at + 8 * i);
    g.delta_f_count = *readAt<uint32_t>(b, at + 208);
    g.delta_p_count = *readAt<uint32_t>(b, at + 212);
    for (size_t i = 0; i < 16; ++i)
        g.delta_f[i] = *readAt<double>(b, at + 216 + 8 * i);
    for (size_t i = 0; i < 3; ++i) {
        g.delta_p[i] = *readAt<double>(b, at + 344 + 8 * i);
        g.delta_q[i] = *readAt<double>(b, at + 368 + 8 * i);
        g.delta_lambda[i] = *readAt<double>(b, at + 392 + 8 * i);
    }
    return g;
}

void writeSigma(bytes::MutableBytes b, uint64_t at, const QwSigmaGroup& g)
{
    const double firsts[] = {g.sigma_u_rms,   g.sigma_u_mn, g.sigma_u_dc,   g.sigma_u_rmn, g.sigma_i_rms,
                             g.sigma_i_mn,    g.sigma_i_dc, g.sigma_i_rmn,  g.sigma_p,     g.sigma_s,
                             g.sigma_q,       g.sigma_pc,   g.sigma_lambda, g.sigma_phi,   g.sigma_u_1,
                             g.sigma_i_1,     g.sigma_p_1,  g.sigma_s_1,    g.sigma_q_1,   g.sigma_lambda_1,
                             g.sigma_u_t,     g.sigma_i_t,  g.sigma_p_t,    g.sigma_s_t,   g.sigma_q_t,
                             g.sigma_lambda_t};
    for (size_t i = 0; i < std::size(firsts); ++i)
        writeAt<double>(b, at + 8 * i, firsts[i]);
    writeAt<uint32_t>(b, at + 208, g.delta_f_count);
    writeAt<uint32_t>(b, at + 212, g.delta_p_count);
    for (size_t i = 0; i < 16; ++i)
        writeAt<double>(b, at + 216 + 8 * i, g.delta_f[i]);
    for (size_t i = 0; i < 3; ++i) {
        writeAt<double>(b, at + 344 + 8 * i, g.delta_p[i]);
        writeAt<double>(b, at + 368 + 8 * i, g.delta_q[i]);
        writeAt<double>(b, at + 392 + 8 * i, g.delta_lambda[i]);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Head values.

uint32_t QW_DATA_EX::power_validate() const
{
    return *readAt<uint32_t>(m_bytes, kPowerValidate);
}
uint32_t QW_DATA_EX::ex_reserved() const
{
    return *readAt<uint32_t>(m_bytes, kExReserved);
}
uint32_t QW_DATA_EX::fft_group_count() const
{
    return *readAt<uint32_t>(m_bytes, kFftGroupCount);
}
uint32_t QW_DATA_EX::group_count() const
{
    return *readAt<uint32_t>(m_bytes, kGroupCount);
}
uint32_t QW_DATA_EX::hrm_sqllambda_validate() const
{
    return *readAt<uint32_t>(m_bytes, kHrmSqlLambdaValidate);
}
uint64_t QW_DATA_EX::integ_time() const
{
    return *readAt<uint64_t>(m_bytes, kIntegTime);
}
uint32_t QW_DATA_EX::integ_validate() const
{
    return *readAt<uint32_t>(m_bytes, kIntegValidate);
}
std::optional<double> QW_DATA_EX::eta(uint32_t i) const
{
    return i < 6 ? readAt<double>(m_bytes, kEta + 8 * i) : std::nullopt;
}
std::optional<uint8_t> QW_DATA_EX::eta_on(uint32_t i) const
{
    return i < 6 ? readAt<uint8_t>(m_bytes, kEtaOn + i) : std::nullopt;
}
double QW_DATA_EX::u_def_1() const
{
    return *readAt<double>(m_bytes, kUDef1);
}
double QW_DATA_EX::u_def_2() const
{
    return *readAt<double>(m_bytes, kUDef2);
}
std::optional<double> QW_DATA_EX::user_data(uint32_t i) const
{
    return i < 20 ? readAt<double>(m_bytes, kUserData + 8 * i) : std::nullopt;
}
QwMotorData QW_DATA_EX::motor() const
{
    QwMotorData m{};
    m.validate = *readAt<uint64_t>(m_bytes, kMotor);
    double* v[] = {&m.speed, &m.torque, &m.theta, &m.sync_sp, &m.pm,     &m.slip,      &m.u_in,
                   &m.i_in,  &m.p_in,   &m.ke,    &m.kt,      &m.losser, &m.efficiency};
    for (size_t i = 0; i < std::size(v); ++i)
        *v[i] = *readAt<double>(m_bytes, kMotor + 8 + 8 * i);
    return m;
}

void QW_DATA_EX::set_power_validate(uint32_t v)
{
    writeAt<uint32_t>(m_bytes, kPowerValidate, v);
}
void QW_DATA_EX::set_ex_reserved(uint32_t v)
{
    writeAt<uint32_t>(m_bytes, kExReserved, v);
}
void QW_DATA_EX::set_fft_group_count(uint32_t v)
{
    writeAt<uint32_t>(m_bytes, kFftGroupCount, v);
}
void QW_DATA_EX::set_group_count(uint32_t v)
{
    writeAt<uint32_t>(m_bytes, kGroupCount, v);
}
void QW_DATA_EX::set_hrm_sqllambda_validate(uint32_t v)
{
    writeAt<uint32_t>(m_bytes, kHrmSqlLambdaValidate, v);
}
void QW_DATA_EX::set_integ_time(uint64_t v)
{
    writeAt<uint64_t>(m_bytes, kIntegTime, v);
}
void QW_DATA_EX::set_integ_validate(uint32_t v)
{
    writeAt<uint32_t>(m_bytes, kIntegValidate, v);
}
bool QW_DATA_EX::set_eta(uint32_t i, double v)
{
    return i < 6 && writeAt<double>(m_bytes, kEta + 8 * i, v);
}
bool QW_DATA_EX::set_eta_on(uint32_t i, uint8_t v)
{
    return i < 6 && writeAt<uint8_t>(m_bytes, kEtaOn + i, v);
}
void QW_DATA_EX::set_u_def_1(double v)
{
    writeAt<double>(m_bytes, kUDef1, v);
}
void QW_DATA_EX::set_u_def_2(double v)
{
    writeAt<double>(m_bytes, kUDef2, v);
}
bool QW_DATA_EX::set_user_data(uint32_t i, double v)
{
    return i < 20 && writeAt<double>(m_bytes, kUserData + 8 * i, v);
}
void QW_DATA_EX::set_motor(const QwMotorData& m)
{
    writeAt<uint64_t>(m_bytes, kMotor, m.validate);
    const double v[] = {m.speed, m.torque, m.theta, m.sync_sp, m.pm,     m.slip,      m.u_in,
                        m.i_in,  m.p_in,   m.ke,    m.kt,      m.losser, m.efficiency};
    for (size_t i = 0; i < std::size(v); ++i)
        writeAt<double>(m_bytes, kMotor + 8 + 8 * i, v[i]);
}

// ---------------------------------------------------------------------------------------------------
// Normal, power, harmonic, sigma, integration.

std::optional<QwNormal> QW_DATA_EX::normal(uint32_t e) const
{
    const auto at = recordOffset(kNormal, e, elements(), kNormalSize);
    return at ? readAt<QwNormal>(m_bytes, *at) : std::nullopt;
}
std::optional<QwPower> QW_DATA_EX::power(uint32_t e) const
{
    const auto at = recordOffset(kPower, e, elements(), kPowerSize);
    return at ? readAt<QwPower>(m_bytes, *at) : std::nullopt;
}
std::optional<QwHarmonicValues> QW_DATA_EX::harmonic(uint32_t e) const
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    return at ? readAt<QwHarmonicValues>(m_bytes, *at) : std::nullopt;
}
std::optional<uint32_t> QW_DATA_EX::order_count(uint32_t e) const
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    return at ? readAt<uint32_t>(m_bytes, *at + kOrderCount) : std::nullopt;
}
std::optional<uint32_t> QW_DATA_EX::order_count2(uint32_t e) const
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    return at ? readAt<uint32_t>(m_bytes, *at + kOrderCount2) : std::nullopt;
}
Array<float> QW_DATA_EX::harmonic_array(uint32_t e, QwHarmonicArray which) const
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    const uint32_t j = static_cast<uint32_t>(which);
    if (!at || j >= kQwHarmonicArrayCount)
        return {};
    return arrayAt<float>(m_bytes, *at + kFloatSlots + 4 * j, *readAt<uint32_t>(m_bytes, *at + kOrderCount),
                          m_shape.harmonic_orders);
}
Array<QwComplex> QW_DATA_EX::u_fft(uint32_t e) const
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    if (!at)
        return {};
    return arrayAt<QwComplex>(m_bytes, *at + kUFftSlot, *readAt<uint32_t>(m_bytes, *at + kOrderCount2),
                              m_shape.harmonic_spectrum);
}
Array<QwComplex> QW_DATA_EX::i_fft(uint32_t e) const
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    if (!at)
        return {};
    return arrayAt<QwComplex>(m_bytes, *at + kIFftSlot, *readAt<uint32_t>(m_bytes, *at + kOrderCount2),
                              m_shape.harmonic_spectrum);
}
std::optional<QwSigmaGroup> QW_DATA_EX::sigma(uint32_t k) const
{
    const auto at = recordOffset(kSigma, k, groups(), kQwSigmaGroupSize);
    if (!at)
        return std::nullopt;
    return readSigma(m_bytes, *at);
}
std::optional<QwIntegChannel> QW_DATA_EX::integ_channel(uint32_t e) const
{
    const auto at = recordOffset(kIntegChannels, e, elements(), kIntegChannelSize);
    return at ? readAt<QwIntegChannel>(m_bytes, *at) : std::nullopt;
}
std::optional<QwIntegGroup> QW_DATA_EX::integ_group(uint32_t k) const
{
    const auto at = recordOffset(kIntegGroups, k, groups(), kIntegGroupSize);
    return at ? readAt<QwIntegGroup>(m_bytes, *at) : std::nullopt;
}

bool QW_DATA_EX::set_normal(uint32_t e, const QwNormal& v)
{
    const auto at = recordOffset(kNormal, e, elements(), kNormalSize);
    return at && writeAt(MutableBytes(m_bytes), *at, v);
}
bool QW_DATA_EX::set_power(uint32_t e, const QwPower& v)
{
    const auto at = recordOffset(kPower, e, elements(), kPowerSize);
    return at && writeAt(MutableBytes(m_bytes), *at, v);
}
bool QW_DATA_EX::set_harmonic(uint32_t e, const QwHarmonicValues& v)
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    return at && writeAt(MutableBytes(m_bytes), *at, v);
}
bool QW_DATA_EX::set_order_count(uint32_t e, uint32_t count)
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    return at && count <= m_shape.harmonic_orders && writeAt<uint32_t>(m_bytes, *at + kOrderCount, count);
}
bool QW_DATA_EX::set_order_count2(uint32_t e, uint32_t count)
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    return at && count <= m_shape.harmonic_spectrum && writeAt<uint32_t>(m_bytes, *at + kOrderCount2, count);
}
bool QW_DATA_EX::set_harmonic_array(uint32_t e, QwHarmonicArray which, std::span<const float> values)
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    const uint32_t j = static_cast<uint32_t>(which);
    return at && j < kQwHarmonicArrayCount &&
           writeArray<float>(m_bytes, *at + kFloatSlots + 4 * j, m_shape.harmonic_orders, values);
}
bool QW_DATA_EX::set_u_fft(uint32_t e, std::span<const QwComplex> values)
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    return at && writeArray<QwComplex>(m_bytes, *at + kUFftSlot, m_shape.harmonic_spectrum, values);
}
bool QW_DATA_EX::set_i_fft(uint32_t e, std::span<const QwComplex> values)
{
    const auto at = recordOffset(kHarmonic, e, elements(), kHarmonicSize);
    return at && writeArray<QwComplex>(m_bytes, *at + kIFftSlot, m_shape.harmonic_spectrum, values);
}
bool QW_DATA_EX::set_sigma(uint32_t k, const QwSigmaGroup& v)
{
    const auto at = recordOffset(kSigma, k, groups(), kQwSigmaGroupSize);
    if (!at)
        return false;
    writeSigma(m_bytes, *at, v);
    return true;
}
bool QW_DATA_EX::set_integ_channel(uint32_t e, const QwIntegChannel& v)
{
    const auto at = recordOffset(kIntegChannels, e, elements(), kIntegChannelSize);
    return at && writeAt(MutableBytes(m_bytes), *at, v);
}
bool QW_DATA_EX::set_integ_group(uint32_t k, const QwIntegGroup& v)
{
    const auto at = recordOffset(kIntegGroups, k, groups(), kIntegGroupSize);
    return at && writeAt(MutableBytes(m_bytes), *at, v);
}

// ---------------------------------------------------------------------------------------------------
// FFT.

std::optional<uint32_t> QW_DATA_EX::fft_channel_count(uint32_t e) const
{
    const auto at = recordOffset(kFftChannels, e, elements(), kFftChannelSize);
    return at ? readAt<uint32_t>(m_bytes, *at) : std::nullopt;
}
Array<float> QW_DATA_EX::fft_channel(uint32_t e, QwFftChannelArray which) const
{
    const auto at = recordOffset(kFftChannels, e, elements(), kFftChannelSize);
    const uint32_t j = static_cast<uint32_t>(which);
    if (!at || j >= 4)
        return {};
    return arrayAt<float>(m_bytes, *at + 4 + 4 * j, *readAt<uint32_t>(m_bytes, *at), m_shape.fft_points);
}
std::optional<uint32_t> QW_DATA_EX::fft_motor_count() const
{
    const auto at = recordOffset(kFftMotor, 0, 1, kFftMotorSize);
    return at ? readAt<uint32_t>(m_bytes, *at) : std::nullopt;
}
Array<float> QW_DATA_EX::fft_motor(QwFftMotorArray which) const
{
    const auto at = recordOffset(kFftMotor, 0, 1, kFftMotorSize);
    const uint32_t j = static_cast<uint32_t>(which);
    if (!at || j >= 2)
        return {};
    return arrayAt<float>(m_bytes, *at + 4 + 4 * j, *readAt<uint32_t>(m_bytes, *at), m_shape.fft_points);
}
std::optional<uint32_t> QW_DATA_EX::fft_group_points(uint32_t k) const
{
    const auto at = recordOffset(kFftGroups, k, groups(), kFftGroupSize);
    return at ? readAt<uint32_t>(m_bytes, *at) : std::nullopt;
}
Array<float> QW_DATA_EX::fft_group(uint32_t k, QwFftGroupArray which) const
{
    const auto at = recordOffset(kFftGroups, k, groups(), kFftGroupSize);
    const uint32_t j = static_cast<uint32_t>(which);
    if (!at || j >= 2)
        return {};
    return arrayAt<float>(m_bytes, *at + 4 + 4 * j, *readAt<uint32_t>(m_bytes, *at), m_shape.fft_points);
}
bool QW_DATA_EX::set_fft_channel_count(uint32_t e, uint32_t count)
{
    const auto at = recordOffset(kFftChannels, e, elements(), kFftChannelSize);
    return at && count <= m_shape.fft_points && writeAt<uint32_t>(m_bytes, *at, count);
}
bool QW_DATA_EX::set_fft_channel(uint32_t e, QwFftChannelArray which, std::span<const float> values)
{
    const auto at = recordOffset(kFftChannels, e, elements(), kFftChannelSize);
    const uint32_t j = static_cast<uint32_t>(which);
    return at && j < 4 && writeArray<float>(m_bytes, *at + 4 + 4 * j, m_shape.fft_points, values);
}
bool QW_DATA_EX::set_fft_motor_count(uint32_t count)
{
    const auto at = recordOffset(kFftMotor, 0, 1, kFftMotorSize);
    return at && count <= m_shape.fft_points && writeAt<uint32_t>(m_bytes, *at, count);
}
bool QW_DATA_EX::set_fft_motor(QwFftMotorArray which, std::span<const float> values)
{
    const auto at = recordOffset(kFftMotor, 0, 1, kFftMotorSize);
    const uint32_t j = static_cast<uint32_t>(which);
    return at && j < 2 && writeArray<float>(m_bytes, *at + 4 + 4 * j, m_shape.fft_points, values);
}
bool QW_DATA_EX::set_fft_group_points(uint32_t k, uint32_t count)
{
    const auto at = recordOffset(kFftGroups, k, groups(), kFftGroupSize);
    return at && count <= m_shape.fft_points && writeAt<uint32_t>(m_bytes, *at, count);
}
bool QW_DATA_EX::set_fft_group(uint32_t k, QwFftGroupArray which, std::span<const float> values)
{
    const auto at = recordOffset(kFftGroups, k, groups(), kFftGroupSize);
    const uint32_t j = static_cast<uint32_t>(which);
    return at && j < 2 && writeArray<float>(m_bytes, *at + 4 + 4 * j, m_shape.fft_points, values);
}

// ---------------------------------------------------------------------------------------------------
// IEC harmonics: three tables of {count; -> entries} per element, then the two state blocks.

namespace {

template <class T> Array<T> iecEntries(bytes::Bytes b, std::optional<uint64_t> record, uint32_t room)
{
    if (!record)
        return {};
    return arrayAt<T>(b, *record + 4, *readAt<uint32_t>(b, *record), room);
}

template <class T>
bool setIecEntries(bytes::MutableBytes b, std::optional<uint64_t> record, uint32_t room, std::span<const T> v)
{
    return record && writeArray<T>(b, *record + 4, room, v);
}

std::optional<uint32_t> iecCount(bytes::Bytes b, std::optional<uint64_t> record)
{
    return record ? readAt<uint32_t>(b, *record) : std::nullopt;
}

bool setIecCount(bytes::MutableBytes b, std::optional<uint64_t> record, uint32_t room, uint32_t count)
{
    return record && count <= room && writeAt<uint32_t>(b, *record, count);
}

} // namespace

std::optional<uint32_t> QW_DATA_EX::iec_hrm_subgroup_count(uint32_t e) const
{
    return iecCount(m_bytes, recordOffset(kIecHrmSubgroup, e, elements(), kIecTableEntrySize));
}
std::optional<uint32_t> QW_DATA_EX::iec_inter_hrm_subgroup_count(uint32_t e) const
{
    return iecCount(m_bytes, recordOffset(kIecInterHrmSubgroup, e, elements(), kIecTableEntrySize));
}
std::optional<uint32_t> QW_DATA_EX::iec_pwr_spec_count(uint32_t e) const
{
    return iecCount(m_bytes, recordOffset(kIecPwrSpec, e, elements(), kIecTableEntrySize));
}
Array<QwIecHarmonic> QW_DATA_EX::iec_hrm_subgroup(uint32_t e) const
{
    return iecEntries<QwIecHarmonic>(
        m_bytes, recordOffset(kIecHrmSubgroup, e, elements(), kIecTableEntrySize), m_shape.iec_subgroups);
}
Array<QwIecHarmonic> QW_DATA_EX::iec_inter_hrm_subgroup(uint32_t e) const
{
    return iecEntries<QwIecHarmonic>(m_bytes,
                                     recordOffset(kIecInterHrmSubgroup, e, elements(), kIecTableEntrySize),
                                     m_shape.iec_subgroups);
}
Array<QwIecPowerSpec> QW_DATA_EX::iec_pwr_spec(uint32_t e) const
{
    return iecEntries<QwIecPowerSpec>(m_bytes, recordOffset(kIecPwrSpec, e, elements(), kIecTableEntrySize),
                                      m_shape.iec_spectra);
}
std::optional<QwIecHrmState> QW_DATA_EX::iec_hrm_state(uint32_t e) const
{
    const auto at = recordOffset(kIecHrmState, e, elements(), kIecHrmStateSize);
    return at ? readAt<QwIecHrmState>(m_bytes, *at) : std::nullopt;
}
std::optional<QwIecInterHrmState> QW_DATA_EX::iec_inter_hrm_state(uint32_t e) const
{
    const auto at = recordOffset(kIecInterHrmState, e, elements(), kIecInterHrmStateSize);
    return at ? readAt<QwIecInterHrmState>(m_bytes, *at) : std::nullopt;
}
bool QW_DATA_EX::set_iec_hrm_subgroup_count(uint32_t e, uint32_t count)
{
    return setIecCount(m_bytes, recordOffset(kIecHrmSubgroup, e, elements(), kIecTableEntrySize),
                       m_shape.iec_subgroups, count);
}
bool QW_DATA_EX::set_iec_hrm_subgroup(uint32_t e, std::span<const QwIecHarmonic> values)
{
    return setIecEntries(m_bytes, recordOffset(kIecHrmSubgroup, e, elements(), kIecTableEntrySize),
                         m_shape.iec_subgroups, values);
}
bool QW_DATA_EX::set_iec_inter_hrm_subgroup_count(uint32_t e, uint32_t count)
{
    return setIecCount(m_bytes, recordOffset(kIecInterHrmSubgroup, e, elements(), kIecTableEntrySize),
                       m_shape.iec_subgroups, count);
}
bool QW_DATA_EX::set_iec_inter_hrm_subgroup(uint32_t e, std::span<const QwIecHarmonic> values)
{
    return setIecEntries(m_bytes, recordOffset(kIecInterHrmSubgroup, e, elements(), kIecTableEntrySize),
                         m_shape.iec_subgroups, values);
}
bool QW_DATA_EX::set_iec_pwr_spec_count(uint32_t e, uint32_t count)
{
    return setIecCount(m_bytes, recordOffset(kIecPwrSpec, e, elements(), kIecTableEntrySize),
                       m_shape.iec_spectra, count);
}
bool QW_DATA_EX::set_iec_pwr_spec(uint32_t e, std::span<const QwIecPowerSpec> values)
{
    return setIecEntries(m_bytes, recordOffset(kIecPwrSpec, e, elements(), kIecTableEntrySize),
                         m_shape.iec_spectra, values);
}
bool QW_DATA_EX::set_iec_hrm_state(uint32_t e, const QwIecHrmState& v)
{
    const auto at = recordOffset(kIecHrmState, e, elements(), kIecHrmStateSize);
    return at && writeAt(MutableBytes(m_bytes), *at, v);
}
bool QW_DATA_EX::set_iec_inter_hrm_state(uint32_t e, const QwIecInterHrmState& v)
{
    const auto at = recordOffset(kIecInterHrmState, e, elements(), kIecInterHrmStateSize);
    return at && writeAt(MutableBytes(m_bytes), *at, v);
}

// ---------------------------------------------------------------------------------------------------
// Flicker: status @0, seven doubles @4..52 (packed to 4 bytes), counts @60..72, array slots @76, @80.

std::optional<QwFlickerChannel> QW_DATA_EX::flicker(uint32_t e) const
{
    const auto at = recordOffset(kFlicker, e, elements(), kFlickerSize);
    if (!at)
        return std::nullopt;
    QwFlickerChannel f{};
    f.status = *readAt<uint32_t>(m_bytes, *at);
    double* d[] = {&f.u_n, &f.freq, &f.dc, &f.d_max, &f.dt, &f.pst, &f.plt};
    for (size_t i = 0; i < std::size(d); ++i)
        *d[i] = *readAt<double>(m_bytes, *at + 4 + 8 * i);
    f.pst_is_valid = *readAt<uint32_t>(m_bytes, *at + 60);
    f.plt_is_valid = *readAt<uint32_t>(m_bytes, *at + 64);
    f.num_of_ifs = *readAt<uint32_t>(m_bytes, *at + 68);
    f.num_of_cpf = *readAt<uint32_t>(m_bytes, *at + 72);
    return f;
}
Array<float> QW_DATA_EX::flicker_ifs(uint32_t e) const
{
    const auto at = recordOffset(kFlicker, e, elements(), kFlickerSize);
    if (!at)
        return {};
    return arrayAt<float>(m_bytes, *at + kFlickerIfsSlot, *readAt<uint32_t>(m_bytes, *at + 68),
                          kQwFlickerIfsCount);
}
Array<records::FloatPair> QW_DATA_EX::flicker_cpf(uint32_t e) const
{
    const auto at = recordOffset(kFlicker, e, elements(), kFlickerSize);
    if (!at)
        return {};
    return arrayAt<records::FloatPair>(m_bytes, *at + kFlickerCpfSlot, *readAt<uint32_t>(m_bytes, *at + 72),
                                       kQwFlickerCpfCount);
}
bool QW_DATA_EX::set_flicker(uint32_t e, const QwFlickerChannel& f)
{
    const auto at = recordOffset(kFlicker, e, elements(), kFlickerSize);
    if (!at || f.num_of_ifs > kQwFlickerIfsCount || f.num_of_cpf > kQwFlickerCpfCount)
        return false;
    writeAt<uint32_t>(m_bytes, *at, f.status);
    const double d[] = {f.u_n, f.freq, f.dc, f.d_max, f.dt, f.pst, f.plt};
    for (size_t i = 0; i < std::size(d); ++i)
        writeAt<double>(m_bytes, *at + 4 + 8 * i, d[i]);
    writeAt<uint32_t>(m_bytes, *at + 60, f.pst_is_valid);
    writeAt<uint32_t>(m_bytes, *at + 64, f.plt_is_valid);
    writeAt<uint32_t>(m_bytes, *at + 68, f.num_of_ifs);
    writeAt<uint32_t>(m_bytes, *at + 72, f.num_of_cpf);
    return true;
}
bool QW_DATA_EX::set_flicker_ifs(uint32_t e, std::span<const float> values)
{
    const auto at = recordOffset(kFlicker, e, elements(), kFlickerSize);
    return at && writeArray<float>(m_bytes, *at + kFlickerIfsSlot, kQwFlickerIfsCount, values);
}
bool QW_DATA_EX::set_flicker_cpf(uint32_t e, std::span<const records::FloatPair> values)
{
    const auto at = recordOffset(kFlicker, e, elements(), kFlickerSize);
    return at && writeArray<records::FloatPair>(m_bytes, *at + kFlickerCpfSlot, kQwFlickerCpfCount, values);
}

// ---------------------------------------------------------------------------------------------------
// Cycle-by-cycle: element records {count; status; ->}, group records {count; ->}, motor fields in the head.

std::optional<uint32_t> QW_DATA_EX::cycle_count(uint32_t e) const
{
    const auto at = recordOffset(kCycleChannels, e, elements(), kCycleChannelSize);
    return at ? readAt<uint32_t>(m_bytes, *at) : std::nullopt;
}
std::optional<uint32_t> QW_DATA_EX::cycle_status(uint32_t e) const
{
    const auto at = recordOffset(kCycleChannels, e, elements(), kCycleChannelSize);
    return at ? readAt<uint32_t>(m_bytes, *at + 4) : std::nullopt;
}
Array<QwCycleElementResult> QW_DATA_EX::cycle_results(uint32_t e) const
{
    const auto at = recordOffset(kCycleChannels, e, elements(), kCycleChannelSize);
    if (!at)
        return {};
    return arrayAt<QwCycleElementResult>(m_bytes, *at + 8, *readAt<uint32_t>(m_bytes, *at),
                                         m_shape.cycle_points);
}
uint32_t QW_DATA_EX::cycle_group_count() const
{
    return *readAt<uint32_t>(m_bytes, kCycleGroupCount);
}
std::optional<uint32_t> QW_DATA_EX::cycle_group_results_count(uint32_t k) const
{
    const auto at = recordOffset(kCycleGroups, k, groups(), kCycleGroupSize);
    return at ? readAt<uint32_t>(m_bytes, *at) : std::nullopt;
}
Array<QwCycleGroupResult> QW_DATA_EX::cycle_group_results(uint32_t k) const
{
    const auto at = recordOffset(kCycleGroups, k, groups(), kCycleGroupSize);
    if (!at)
        return {};
    return arrayAt<QwCycleGroupResult>(m_bytes, *at + 4, *readAt<uint32_t>(m_bytes, *at),
                                       m_shape.cycle_points);
}
uint32_t QW_DATA_EX::cycle_motor_count() const
{
    return *readAt<uint32_t>(m_bytes, kCycleMotorCount);
}
uint32_t QW_DATA_EX::cycle_motor_status() const
{
    return *readAt<uint32_t>(m_bytes, kCycleMotorStatus);
}
uint32_t QW_DATA_EX::cycle_motor_validate() const
{
    return *readAt<uint32_t>(m_bytes, kCycleMotorValidate);
}
Array<QwCycleMotorResult> QW_DATA_EX::cycle_motor_results() const
{
    if (!m_shape.cycle)
        return {};
    return arrayAt<QwCycleMotorResult>(m_bytes, kCycleMotor, cycle_motor_count(), m_shape.cycle_points);
}

bool QW_DATA_EX::set_cycle_count(uint32_t e, uint32_t count)
{
    const auto at = recordOffset(kCycleChannels, e, elements(), kCycleChannelSize);
    return at && count <= m_shape.cycle_points && writeAt<uint32_t>(m_bytes, *at, count);
}
bool QW_DATA_EX::set_cycle_status(uint32_t e, uint32_t status)
{
    const auto at = recordOffset(kCycleChannels, e, elements(), kCycleChannelSize);
    return at && writeAt<uint32_t>(m_bytes, *at + 4, status);
}
bool QW_DATA_EX::set_cycle_results(uint32_t e, std::span<const QwCycleElementResult> values)
{
    const auto at = recordOffset(kCycleChannels, e, elements(), kCycleChannelSize);
    return at && writeArray<QwCycleElementResult>(m_bytes, *at + 8, m_shape.cycle_points, values);
}
bool QW_DATA_EX::set_cycle_group_count(uint32_t count)
{
    if (!m_shape.cycle)
        return false;
    return writeAt<uint32_t>(m_bytes, kCycleGroupCount, count);
}
bool QW_DATA_EX::set_cycle_group_results_count(uint32_t k, uint32_t count)
{
    const auto at = recordOffset(kCycleGroups, k, groups(), kCycleGroupSize);
    return at && count <= m_shape.cycle_points && writeAt<uint32_t>(m_bytes, *at, count);
}
bool QW_DATA_EX::set_cycle_group_results(uint32_t k, std::span<const QwCycleGroupResult> values)
{
    const auto at = recordOffset(kCycleGroups, k, groups(), kCycleGroupSize);
    return at && writeArray<QwCycleGroupResult>(m_bytes, *at + 4, m_shape.cycle_points, values);
}
bool QW_DATA_EX::set_cycle_motor_count(uint32_t count)
{
    return m_shape.cycle && count <= m_shape.cycle_points &&
           writeAt<uint32_t>(m_bytes, kCycleMotorCount, count);
}
bool QW_DATA_EX::set_cycle_motor_status(uint32_t status)
{
    return m_shape.cycle && writeAt<uint32_t>(m_bytes, kCycleMotorStatus, status);
}
bool QW_DATA_EX::set_cycle_motor_validate(uint32_t value)
{
    return m_shape.cycle && writeAt<uint32_t>(m_bytes, kCycleMotorValidate, value);
}
bool QW_DATA_EX::set_cycle_motor_results(std::span<const QwCycleMotorResult> values)
{
    return m_shape.cycle &&
           writeArray<QwCycleMotorResult>(m_bytes, kCycleMotor, m_shape.cycle_points, values);
}

// ---------------------------------------------------------------------------------------------------
// Doubles by offset, for readers driven by item tables.

std::optional<uint64_t> QW_DATA_EX::doubleOffset(QwDataExRecord record, uint32_t index, uint32_t offset) const
{
    struct Area {
        uint32_t headSlot;
        uint32_t recordSize;
        bool perGroup;
        uint32_t doublesEnd;
    };
    static constexpr Area kAreas[] = {
        {kNormal, kNormalSize, false, kNormalSize},
        {kPower, kPowerSize, false, kPowerSize},
        {kHarmonic, kHarmonicSize, false, kOrderCount},
        {kSigma, kQwSigmaGroupSize, true, kQwSigmaGroupSize},
        {kIntegChannels, kIntegChannelSize, false, kIntegChannelSize},
        {kIntegGroups, kIntegGroupSize, true, kIntegGroupSize},
        {kIecHrmState, kIecHrmStateSize, false, kIecHrmStateSize},
        {kIecInterHrmState, kIecInterHrmStateSize, false, kIecInterHrmStateSize},
    };
    const uint32_t which = static_cast<uint32_t>(record);
    if (which >= std::size(kAreas) || offset % 8 != 0)
        return std::nullopt;
    const Area& area = kAreas[which];
    if (offset + 8 > area.doublesEnd || (record == QwDataExRecord::sigma && offset == 208))
        return std::nullopt;
    const auto at =
        recordOffset(area.headSlot, index, area.perGroup ? groups() : elements(), area.recordSize);
    if (!at)
        return std::nullopt;
    return *at + offset;
}

std::optional<double> QW_DATA_EX::record_double(QwDataExRecord record, uint32_t index, uint32_t offset) const
{
    const auto at = doubleOffset(record, index, offset);
    return at ? readAt<double>(m_bytes, *at) : std::nullopt;
}

bool QW_DATA_EX::set_record_double(QwDataExRecord record, uint32_t index, uint32_t offset, double value)
{
    const auto at = doubleOffset(record, index, offset);
    return at && writeAt<double>(m_bytes, *at, value);
}
