#pragma once

// QW_DATA_EX: the processed values of one update (normal, power, harmonic, FFT, sigma groups,
// integration, user values, motor, IEC harmonics, flicker, cycle-by-cycle), in one owned buffer.
//
// Head (472 bytes; "->" is a pointer slot holding a block-relative offset, 0 = section absent):
//   0 -> normal (c x 176)      4 -> power (c x 32)       8 power_validate      12 -> harmonic (c x 256)
//  16 ex_reserved             20 -> FFT element records 24 -> FFT motor record  28 fft_group_count (FFT word)
//  32 -> FFT group records    36 -> sigma (g x 416)     40 group_count        44 hrm_sqllambda_validate
//  48 integ_time (uint64)     56 -> integration elements (c x 112)   60 -> integration groups (g x 88)
//  64 integ_validate          72 eta[6] double         120 eta_on[6] byte      128 u_def_1   136 u_def_2
// 144 user_data[20] double   304 -> flicker records (c x 88)
// 308 -> cycle element records  312 cycle group count  316 -> cycle group records  320 motor cycle count
// 324 motor cycle status     328 motor cycle validate  332 -> motor cycle entries
// 336 motor: validate (uint64) and 13 doubles speed .. efficiency (held in place, 112 bytes)
// 448 -> IEC hrm_subgroup records  452 -> IEC inter_hrm_subgroup records  456 -> IEC pwr_spec records
// 460 -> IEC hrm_state blocks (c x 112)  464 -> IEC inter_hrm_state blocks (c x 64)  468 reserved
//
// Sections follow the head in this order, each present or not as its QwDataExShape says:
//   normal, power, harmonic, FFT, sigma, integration, IEC, flicker, cycle.
// - harmonic: c records of 256 bytes (20 doubles, order_count @160, order_count2 @164, 21 pointer slots
//   @168..248: u_fft, i_fft, then the 19 by-order float arrays); then per element: u_fft and i_fft
//   (spectrum entries of {float real; float image}), then the 19 float arrays (orders entries each).
// - FFT: c element records {count; -> u, i, p, q} (20 bytes), one motor record {count; -> speed_fft,
//   torque_fft} (12), g group records {count; -> sigma_p, sigma_q} (12); then the arrays in that order,
//   fft_points floats each.
// - sigma: g records of 416 bytes.   integration: c records of 112 bytes, then g records of 88 bytes.
// - IEC: hrm_subgroup records (c x {count; ->}) and their c arrays (subgroups x 32 bytes), the same for
//   inter_hrm_subgroup, then pwr_spec records and arrays (spectra x 32: p, s, q, phi), then c hrm_state
//   blocks (112) and c inter_hrm_state blocks (64).
// - flicker: c records of 88 bytes (status @0, doubles @4..52, counts @60..72, -> ifs @76, -> cpf @80),
//   then the c ifs arrays (4800 floats each), then the c cpf arrays (1024 float pairs each).
// - cycle: c element records {count; status; ->} (12), g group records {count; ->} (8), then the c element
//   arrays (cycle_points x 96), the g group arrays (cycle_points x 48) and the motor array
//   (cycle_points x 56).
//
// Counts stored in the records (order counts, FFT and cycle counts, IEC counts, flicker counts) say how
// many entries are valid; an array accessor returns that many entries and is empty when the count is
// larger than the room the shape gives the array. Errors otherwise follow RecordBytes.h: sub-record
// reads return std::optional (nullopt for an absent section or an index outside it), setters false.
//
// Fields are reached through the descriptors of namespace qwdataex and the accessor of Fields.h, e.g.
//     ex.get(qwdataex::power_validate)                        -> uint32_t
//     ex.get(qwdataex::normal, e)                             -> std::optional<QwNormal>
//     ex.set(qwdataex::order_count, e, 64)                    -> false above the room of the arrays
//     ex.get(qwdataex::harmonic_array(QwHarmonicArray::u), e) -> records::Array<float> (order_count entries)
//     ex.set(qwdataex::u_fft, e, values)                      -> writes at most the room, count unchanged

#include "base/records/Fields.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// ---------------------------------------------------------------------------------------------------
// Value structs of the sub-records (plain copies; reading one never hands out record memory).

// Normal record of an element (176 bytes, 22 doubles in this order).
struct QwNormal {
    double u_freq = 0, i_freq = 0, u_rms = 0, i_rms = 0, u_mn = 0, i_mn = 0, u_dc = 0, i_dc = 0, u_rmn = 0,
           i_rmn = 0, u_pk_p = 0, i_pk_p = 0, u_pk_n = 0, i_pk_n = 0, u_cf = 0, i_cf = 0, u_ff = 0, i_ff = 0,
           u_rmc = 0, p = 0, pc = 0, p_pk_p = 0;
    static constexpr double QwNormal::*fields[] = {
        &QwNormal::u_freq, &QwNormal::i_freq, &QwNormal::u_rms,  &QwNormal::i_rms,  &QwNormal::u_mn,
        &QwNormal::i_mn,   &QwNormal::u_dc,   &QwNormal::i_dc,   &QwNormal::u_rmn,  &QwNormal::i_rmn,
        &QwNormal::u_pk_p, &QwNormal::i_pk_p, &QwNormal::u_pk_n, &QwNormal::i_pk_n, &QwNormal::u_cf,
        &QwNormal::i_cf,   &QwNormal::u_ff,   &QwNormal::i_ff,   &QwNormal::u_rmc,  &QwNormal::p,
        &QwNormal::pc,     &QwNormal::p_pk_p};
};

// Power record of an element (32 bytes).
struct QwPower {
    double s = 0, q = 0, lambda = 0, phi = 0;
    static constexpr double QwPower::*fields[] = {&QwPower::s, &QwPower::q, &QwPower::lambda, &QwPower::phi};
};

// The 20 doubles at the start of a harmonic record (offsets 0 to 159).
struct QwHarmonicValues {
    double u_thd = 0, i_thd = 0, p_thd = 0, u_thf = 0, i_thf = 0, u_tif = 0, i_tif = 0, hvf = 0, hcf = 0,
           u_hc = 0, i_hc = 0, u_fc = 0, i_fc = 0, u_total = 0, i_total = 0, p_total = 0, s_total = 0,
           q_total = 0, lambda_total = 0, phi_total = 0;
    static constexpr double QwHarmonicValues::*fields[] = {
        &QwHarmonicValues::u_thd,        &QwHarmonicValues::i_thd,    &QwHarmonicValues::p_thd,
        &QwHarmonicValues::u_thf,        &QwHarmonicValues::i_thf,    &QwHarmonicValues::u_tif,
        &QwHarmonicValues::i_tif,        &QwHarmonicValues::hvf,      &QwHarmonicValues::hcf,
        &QwHarmonicValues::u_hc,         &QwHarmonicValues::i_hc,     &QwHarmonicValues::u_fc,
        &QwHarmonicValues::i_fc,         &QwHarmonicValues::u_total,  &QwHarmonicValues::i_total,
        &QwHarmonicValues::p_total,      &QwHarmonicValues::s_total,  &QwHarmonicValues::q_total,
        &QwHarmonicValues::lambda_total, &QwHarmonicValues::phi_total};
};

// The 19 by-order float arrays of a harmonic record, in pointer order (slots 176 to 248). Index 0 of
// each array is DC, 1 the fundamental.
enum class QwHarmonicArray : uint32_t {
    u_magnitude,
    i_magnitude,
    u_phase,
    i_phase,
    phase,
    u,
    i,
    p,
    s,
    q,
    lambda,
    z,
    rs,
    xs,
    rp,
    xp,
    u_hdf,
    i_hdf,
    p_hdf
};
inline constexpr uint32_t kQwHarmonicArrayCount = 19;

// One complex spectrum entry of u_fft / i_fft.
struct QwComplex {
    float real = 0, image = 0;
    static constexpr float QwComplex::*fields[] = {&QwComplex::real, &QwComplex::image};
};

// Sigma (group) record (416 bytes).
struct QwSigmaGroup {
    double sigma_u_rms = 0, sigma_u_mn = 0, sigma_u_dc = 0, sigma_u_rmn = 0, sigma_i_rms = 0, sigma_i_mn = 0,
           sigma_i_dc = 0, sigma_i_rmn = 0, sigma_p = 0, sigma_s = 0, sigma_q = 0, sigma_pc = 0,
           sigma_lambda = 0, sigma_phi = 0, sigma_u_1 = 0, sigma_i_1 = 0, sigma_p_1 = 0, sigma_s_1 = 0,
           sigma_q_1 = 0, sigma_lambda_1 = 0, sigma_u_t = 0, sigma_i_t = 0, sigma_p_t = 0, sigma_s_t = 0,
           sigma_q_t = 0, sigma_lambda_t = 0;
    uint32_t delta_f_count = 0; // valid entries of delta_f (ΔF1..ΔF4 x RMS, MEAN, DC, RMEAN)
    uint32_t delta_p_count = 0; // valid entries of delta_p, delta_q, delta_lambda
    std::array<double, 16> delta_f{};
    std::array<double, 3> delta_p{};
    std::array<double, 3> delta_q{};
    std::array<double, 3> delta_lambda{};
};

// Integration record of an element (112 bytes) and of a group (88 bytes: the first eleven fields).
struct QwIntegChannel {
    double wp = 0, wp_f = 0, wp_n = 0, ws = 0, wq = 0, q = 0, q_f = 0, q_n = 0, p_dc = 0, p_dc_f = 0,
           p_dc_n = 0, p_max = 0, eff_mppt_s = 0, eff_mppt_d = 0;
    static constexpr double QwIntegChannel::*fields[] = {
        &QwIntegChannel::wp,         &QwIntegChannel::wp_f,      &QwIntegChannel::wp_n,
        &QwIntegChannel::ws,         &QwIntegChannel::wq,        &QwIntegChannel::q,
        &QwIntegChannel::q_f,        &QwIntegChannel::q_n,       &QwIntegChannel::p_dc,
        &QwIntegChannel::p_dc_f,     &QwIntegChannel::p_dc_n,    &QwIntegChannel::p_max,
        &QwIntegChannel::eff_mppt_s, &QwIntegChannel::eff_mppt_d};
};
struct QwIntegGroup {
    double sigma_wp = 0, sigma_wp_f = 0, sigma_wp_n = 0, sigma_ws = 0, sigma_wq = 0, sigma_q = 0,
           sigma_q_f = 0, sigma_q_n = 0, sigma_p_dc = 0, sigma_p_dc_f = 0, sigma_p_dc_n = 0;
    static constexpr double QwIntegGroup::*fields[] = {
        &QwIntegGroup::sigma_wp,     &QwIntegGroup::sigma_wp_f,  &QwIntegGroup::sigma_wp_n,
        &QwIntegGroup::sigma_ws,     &QwIntegGroup::sigma_wq,    &QwIntegGroup::sigma_q,
        &QwIntegGroup::sigma_q_f,    &QwIntegGroup::sigma_q_n,   &QwIntegGroup::sigma_p_dc,
        &QwIntegGroup::sigma_p_dc_f, &QwIntegGroup::sigma_p_dc_n};
};

// Motor values held in the head at 336 (112 bytes).
struct QwMotorData {
    uint64_t validate = 0; // the values below are valid when non-zero
    double speed = 0, torque = 0, theta = 0, sync_sp = 0, pm = 0, slip = 0, u_in = 0, i_in = 0, p_in = 0,
           ke = 0, kt = 0, losser = 0, efficiency = 0;
};

// FFT arrays of an element record, of the motor record and of a group record.
enum class QwFftChannelArray : uint32_t { u, i, p, q };
enum class QwFftMotorArray : uint32_t { speed_fft, torque_fft };
enum class QwFftGroupArray : uint32_t { sigma_p, sigma_q };

// IEC harmonic tables.
struct QwIecHarmonic { // hrm_subgroup and inter_hrm_subgroup entries (32 bytes)
    double u = 0, i = 0, u_100 = 0, i_100 = 0;
    static constexpr double QwIecHarmonic::*fields[] = {&QwIecHarmonic::u, &QwIecHarmonic::i,
                                                        &QwIecHarmonic::u_100, &QwIecHarmonic::i_100};
};
struct QwIecPowerSpec { // pwr_spec entries (32 bytes, in this byte order: reactive before apparent)
    double p = 0, q = 0, s = 0, phi = 0;
    static constexpr double QwIecPowerSpec::*fields[] = {&QwIecPowerSpec::p, &QwIecPowerSpec::q,
                                                         &QwIecPowerSpec::s, &QwIecPowerSpec::phi};
};
struct QwIecHrmState { // hrm_state block (112 bytes); the last five doubles are carried, never interpreted
    double u_thd = 0, thd_ind = 0, thd_cmp = 0, tdd = 0, din = 0, i_thd = 0, pwhd = 0, thc = 0, pohc = 0,
           extra0 = 0, extra1 = 0, extra2 = 0, extra3 = 0, extra4 = 0;
    static constexpr double QwIecHrmState::*fields[] = {
        &QwIecHrmState::u_thd,  &QwIecHrmState::thd_ind, &QwIecHrmState::thd_cmp, &QwIecHrmState::tdd,
        &QwIecHrmState::din,    &QwIecHrmState::i_thd,   &QwIecHrmState::pwhd,    &QwIecHrmState::thc,
        &QwIecHrmState::pohc,   &QwIecHrmState::extra0,  &QwIecHrmState::extra1,  &QwIecHrmState::extra2,
        &QwIecHrmState::extra3, &QwIecHrmState::extra4};
};
struct QwIecInterHrmState { // inter_hrm_state block (64 bytes)
    double u_tdc = 0, u_tdr = 0, u_tid = 0, u_tshd = 0, i_tdc = 0, i_tdr = 0, i_tid = 0, i_tshd = 0;
    static constexpr double QwIecInterHrmState::*fields[] = {
        &QwIecInterHrmState::u_tdc,  &QwIecInterHrmState::u_tdr, &QwIecInterHrmState::u_tid,
        &QwIecInterHrmState::u_tshd, &QwIecInterHrmState::i_tdc, &QwIecInterHrmState::i_tdr,
        &QwIecInterHrmState::i_tid,  &QwIecInterHrmState::i_tshd};
};

// Flicker record of an element (88 bytes; the arrays are reached through flicker_ifs / flicker_cpf).
struct QwFlickerChannel {
    uint32_t status = 0;
    double u_n = 0, freq = 0, dc = 0, d_max = 0, dt = 0, pst = 0, plt = 0; // at 4, 12, 20, 28, 36, 44, 52
    uint32_t pst_is_valid = 0, plt_is_valid = 0, num_of_ifs = 0, num_of_cpf = 0; // at 60, 64, 68, 72
};

// Cycle-by-cycle results.
struct QwCycleElementResult { // 96 bytes
    double u_p_p = 0, u_p_n = 0, i_p_p = 0, i_p_n = 0, u_rms = 0, i_rms = 0, p = 0, s = 0, q = 0, lambda = 0,
           freq_u = 0, freq_i = 0;
    static constexpr double QwCycleElementResult::*fields[] = {
        &QwCycleElementResult::u_p_p,  &QwCycleElementResult::u_p_n,  &QwCycleElementResult::i_p_p,
        &QwCycleElementResult::i_p_n,  &QwCycleElementResult::u_rms,  &QwCycleElementResult::i_rms,
        &QwCycleElementResult::p,      &QwCycleElementResult::s,      &QwCycleElementResult::q,
        &QwCycleElementResult::lambda, &QwCycleElementResult::freq_u, &QwCycleElementResult::freq_i};
};
struct QwCycleGroupResult { // 48 bytes
    double sigma_u_rms = 0, sigma_i_rms = 0, sigma_p = 0, sigma_s = 0, sigma_q = 0, sigma_lambda = 0;
    static constexpr double QwCycleGroupResult::*fields[] = {
        &QwCycleGroupResult::sigma_u_rms, &QwCycleGroupResult::sigma_i_rms,
        &QwCycleGroupResult::sigma_p,     &QwCycleGroupResult::sigma_s,
        &QwCycleGroupResult::sigma_q,     &QwCycleGroupResult::sigma_lambda};
};
struct QwCycleMotorResult { // 56 bytes
    double torque_p_p = 0, torque_p_n = 0, speed_p_p = 0, speed_p_n = 0, speed = 0, torque = 0, pm = 0;
    static constexpr double QwCycleMotorResult::*fields[] = {
        &QwCycleMotorResult::torque_p_p, &QwCycleMotorResult::torque_p_n, &QwCycleMotorResult::speed_p_p,
        &QwCycleMotorResult::speed_p_n,  &QwCycleMotorResult::speed,      &QwCycleMotorResult::torque,
        &QwCycleMotorResult::pm};
};

// ---------------------------------------------------------------------------------------------------
// Shapes: which sections a record has and how much room each array gets.

// Capacities that the owner of a live extended block sets once (the analyser device's values).
struct QwDataExCapacities {
    uint32_t orders = 129;        // O: entries of each by-order float array
    uint32_t spectrum = 260;      // K: entries of u_fft / i_fft
    uint32_t fft_points = 100001; // F
    uint32_t cycle_points = 4000; // Y
    uint32_t iec_subgroups = 257; // A
    uint32_t iec_spectra = 1025;  // B
};

struct QwDataExShape {
    uint32_t elements = 0; // c
    uint32_t groups = 0;   // g
    bool normal = false;
    bool power = false;
    bool harmonic = false;
    uint32_t harmonic_orders = 0;   // entries of each by-order float array
    uint32_t harmonic_spectrum = 0; // entries of u_fft / i_fft
    bool fft = false;
    uint32_t fft_points = 0;
    bool sigma = false;
    bool integration = false;
    bool iec = false;
    uint32_t iec_subgroups = 0;
    uint32_t iec_spectra = 0;
    bool flicker = false;
    bool cycle = false;
    uint32_t cycle_points = 0;

    bool operator==(const QwDataExShape&) const = default;
};

// Records of doubles that table-driven readers address by byte offset within the record.
enum class QwDataExRecord : uint32_t {
    normal,              // 176 bytes, doubles at 0..168
    power,               // 32 bytes
    harmonic,            // the 20 doubles at 0..152 (the counts and slots behind them are not doubles)
    sigma,               // doubles at 0..200 and 216..408 (the two counts at 208 are not)
    integ_channel,       // 112 bytes
    integ_group,         // 88 bytes
    iec_hrm_state,       // 112 bytes
    iec_inter_hrm_state, // 64 bytes
};

enum class QwDataExSection : uint32_t {
    normal,
    power,
    harmonic,
    fft,
    sigma,
    integration,
    iec,
    flicker,
    cycle
};

struct QwDataExSectionSpan {
    QwDataExSection section;
    uint64_t offset = 0; // from the start of the record
    uint64_t size = 0;
};

inline constexpr uint32_t kQwDataExHeadSize = 472;
inline constexpr uint32_t kQwSigmaGroupSize = 416;
// Group records as some instruments send them: without the last six doubles (ΔQ, Δλ).
inline constexpr uint32_t kQwSigmaGroupShortSize = 368;
inline constexpr uint32_t kQwFlickerIfsCount = 4800;
inline constexpr uint32_t kQwFlickerCpfCount = 1024;

// The live block layout of a measurement-mode code: 0..11 normal, power, harmonic, sigma, integration;
// 128, 129 normal, power, FFT, sigma, integration; 130 normal, power, harmonic, sigma; 131 IEC;
// 133 flicker; 134 cycle. nullopt for codes without a layout (127, 132, others).
ORVIX_EXPORT std::optional<QwDataExShape>
QwDataExShapeForMode(uint32_t mode, uint32_t elements, uint32_t groups, const QwDataExCapacities& caps = {});
// The processed part of a recorded frame before any optional section is added: normal, power, harmonic
// records without arrays (orders 0), sigma and integration.
ORVIX_EXPORT QwDataExShape QwDataExFrameShape(uint32_t elements, uint32_t groups);
// Record size of a shape (472 + the sections), in 64 bits.
ORVIX_EXPORT uint64_t QwDataExSize(const QwDataExShape& shape);
// Where each present section lies, in layout order.
ORVIX_EXPORT std::vector<QwDataExSectionSpan> QwDataExSections(const QwDataExShape& shape);

// ---------------------------------------------------------------------------------------------------
// The value structs of mixed members, member by member.

template <> struct records::Layout<QwSigmaGroup> {
    using G = QwSigmaGroup;
    static constexpr uint32_t size = 416;
    static constexpr auto members =
        std::tuple{at(&G::sigma_u_rms, 0),     at(&G::sigma_u_mn, 8),       at(&G::sigma_u_dc, 16),
                   at(&G::sigma_u_rmn, 24),    at(&G::sigma_i_rms, 32),     at(&G::sigma_i_mn, 40),
                   at(&G::sigma_i_dc, 48),     at(&G::sigma_i_rmn, 56),     at(&G::sigma_p, 64),
                   at(&G::sigma_s, 72),        at(&G::sigma_q, 80),         at(&G::sigma_pc, 88),
                   at(&G::sigma_lambda, 96),   at(&G::sigma_phi, 104),      at(&G::sigma_u_1, 112),
                   at(&G::sigma_i_1, 120),     at(&G::sigma_p_1, 128),      at(&G::sigma_s_1, 136),
                   at(&G::sigma_q_1, 144),     at(&G::sigma_lambda_1, 152), at(&G::sigma_u_t, 160),
                   at(&G::sigma_i_t, 168),     at(&G::sigma_p_t, 176),      at(&G::sigma_s_t, 184),
                   at(&G::sigma_q_t, 192),     at(&G::sigma_lambda_t, 200), at(&G::delta_f_count, 208),
                   at(&G::delta_p_count, 212), at(&G::delta_f, 216),        at(&G::delta_p, 344),
                   at(&G::delta_q, 368),       at(&G::delta_lambda, 392)};
};

template <> struct records::Layout<QwMotorData> {
    using M = QwMotorData;
    static constexpr uint32_t size = 112;
    static constexpr auto members =
        std::tuple{at(&M::validate, 0), at(&M::speed, 8),       at(&M::torque, 16), at(&M::theta, 24),
                   at(&M::sync_sp, 32), at(&M::pm, 40),         at(&M::slip, 48),   at(&M::u_in, 56),
                   at(&M::i_in, 64),    at(&M::p_in, 72),       at(&M::ke, 80),     at(&M::kt, 88),
                   at(&M::losser, 96),  at(&M::efficiency, 104)};
};

// The array slots at 76 and 80 are not members: writing a record keeps them.
template <> struct records::Layout<QwFlickerChannel> {
    using F = QwFlickerChannel;
    static constexpr uint32_t size = 76;
    static constexpr auto members = std::tuple{
        at(&F::status, 0),        at(&F::u_n, 4),           at(&F::freq, 12),       at(&F::dc, 20),
        at(&F::d_max, 28),        at(&F::dt, 36),           at(&F::pst, 44),        at(&F::plt, 52),
        at(&F::pst_is_valid, 60), at(&F::plt_is_valid, 64), at(&F::num_of_ifs, 68), at(&F::num_of_cpf, 72)};
    static bool accept(const F& f)
    {
        return f.num_of_ifs <= kQwFlickerIfsCount && f.num_of_cpf <= kQwFlickerCpfCount;
    }
};

// ---------------------------------------------------------------------------------------------------
// The field table.

namespace qwdataex {

using records::Count;
using records::Entries;
using records::Fixed;
using records::Record;
using records::Scalar;
using records::Table;

// Section ids (bits of the record's context) and the rooms the shape gives the arrays.
inline constexpr uint8_t kCycle = static_cast<uint8_t>(QwDataExSection::cycle);
enum Room : uint8_t { kOrders, kSpectrum, kFftPoints, kCyclePoints, kIecSubgroups, kIecSpectra, kIfs, kCpf };

// Head slots and the record tables they name.
inline constexpr Table kNormalTable{0, 176, Count::elements}, kPowerTable{4, 32, Count::elements},
    kHarmonicTable{12, 256, Count::elements}, kFftChannelTable{20, 20, Count::elements},
    kFftMotorTable{24, 12, Count::one}, kFftGroupTable{32, 12, Count::groups},
    kSigmaTable{36, kQwSigmaGroupSize, Count::groups}, kIntegChannelTable{56, 112, Count::elements},
    kIntegGroupTable{60, 88, Count::groups}, kFlickerTable{304, 88, Count::elements},
    kCycleChannelTable{308, 12, Count::elements}, kCycleGroupTable{316, 8, Count::groups},
    kIecHrmSubgroupTable{448, 8, Count::elements}, kIecInterHrmSubgroupTable{452, 8, Count::elements},
    kIecPwrSpecTable{456, 8, Count::elements}, kIecHrmStateTable{460, 112, Count::elements},
    kIecInterHrmStateTable{464, 64, Count::elements}, kHeadTable{records::kHead, 0, Count::one};
inline constexpr uint32_t kCycleMotorSlot = 332;

// Head values.
inline constexpr Scalar<uint32_t> power_validate{8}, ex_reserved{16}, fft_group_count{28}, group_count{40},
    hrm_sqllambda_validate{44}, integ_validate{64};
inline constexpr Scalar<uint64_t> integ_time{48};
inline constexpr Fixed<double, 6> eta{72};
inline constexpr Fixed<uint8_t, 6> eta_on{120};
inline constexpr Scalar<double> u_def_1{128}, u_def_2{136};
inline constexpr Fixed<double, 20> user_data{144};
inline constexpr Scalar<QwMotorData> motor{336};
// The cycle words of the head are written only in a record with the cycle section.
inline constexpr Scalar<uint32_t> cycle_group_count{312, kCycle},
    cycle_motor_count{320, kCycle, kCyclePoints}, cycle_motor_status{324, kCycle},
    cycle_motor_validate{328, kCycle};

// Records by element or group, and their counts.
inline constexpr Record<QwNormal> normal{kNormalTable};
inline constexpr Record<QwPower> power{kPowerTable};
inline constexpr Record<QwHarmonicValues> harmonic{kHarmonicTable};
inline constexpr Record<uint32_t> order_count{kHarmonicTable, 160, kOrders},
    order_count2{kHarmonicTable, 164, kSpectrum};
inline constexpr Record<QwSigmaGroup> sigma{kSigmaTable};
inline constexpr Record<QwIntegChannel> integ_channel{kIntegChannelTable};
inline constexpr Record<QwIntegGroup> integ_group{kIntegGroupTable};
inline constexpr Record<uint32_t> fft_channel_count{kFftChannelTable, 0, kFftPoints},
    fft_motor_count{kFftMotorTable, 0, kFftPoints}, fft_group_points{kFftGroupTable, 0, kFftPoints};
// Counts of the three IEC tables as stored (may exceed the room in a received block).
inline constexpr Record<uint32_t> iec_hrm_subgroup_count{kIecHrmSubgroupTable, 0, kIecSubgroups},
    iec_inter_hrm_subgroup_count{kIecInterHrmSubgroupTable, 0, kIecSubgroups},
    iec_pwr_spec_count{kIecPwrSpecTable, 0, kIecSpectra};
inline constexpr Record<QwIecHrmState> iec_hrm_state{kIecHrmStateTable};
inline constexpr Record<QwIecInterHrmState> iec_inter_hrm_state{kIecInterHrmStateTable};
// num_of_ifs / num_of_cpf above 4800 / 1024 are refused.
inline constexpr Record<QwFlickerChannel> flicker{kFlickerTable};
inline constexpr Record<uint32_t> cycle_count{kCycleChannelTable, 0, kCyclePoints},
    cycle_status{kCycleChannelTable, 4}, cycle_group_results_count{kCycleGroupTable, 0, kCyclePoints};

// Arrays, as many entries long as their count says.
constexpr Entries<float> harmonic_array(QwHarmonicArray which) // order_count entries
{
    return {kHarmonicTable, 176 + 4 * static_cast<uint32_t>(which), 160, kOrders};
}
inline constexpr Entries<QwComplex> u_fft{kHarmonicTable, 168, 164, kSpectrum}, // order_count2 entries
    i_fft{kHarmonicTable, 172, 164, kSpectrum};
constexpr Entries<float> fft_channel(QwFftChannelArray which)
{
    return {kFftChannelTable, 4 + 4 * static_cast<uint32_t>(which), 0, kFftPoints};
}
constexpr Entries<float> fft_motor(QwFftMotorArray which)
{
    return {kFftMotorTable, 4 + 4 * static_cast<uint32_t>(which), 0, kFftPoints};
}
constexpr Entries<float> fft_group(QwFftGroupArray which)
{
    return {kFftGroupTable, 4 + 4 * static_cast<uint32_t>(which), 0, kFftPoints};
}
inline constexpr Entries<QwIecHarmonic> iec_hrm_subgroup{kIecHrmSubgroupTable, 4, 0, kIecSubgroups},
    iec_inter_hrm_subgroup{kIecInterHrmSubgroupTable, 4, 0, kIecSubgroups};
inline constexpr Entries<QwIecPowerSpec> iec_pwr_spec{kIecPwrSpecTable, 4, 0, kIecSpectra};
inline constexpr Entries<float> flicker_ifs{kFlickerTable, 76, 68, kIfs};              // num_of_ifs
inline constexpr Entries<records::FloatPair> flicker_cpf{kFlickerTable, 80, 72, kCpf}; // num_of_cpf {x, y}
inline constexpr Entries<QwCycleElementResult> cycle_results{kCycleChannelTable, 8, 0, kCyclePoints};
inline constexpr Entries<QwCycleGroupResult> cycle_group_results{kCycleGroupTable, 4, 0, kCyclePoints};
inline constexpr Entries<QwCycleMotorResult> cycle_motor_results{kHeadTable,   kCycleMotorSlot, 320,
                                                                 kCyclePoints, kCycle,          true};

// The doubles of a record by byte offset, for readers driven by item tables; indexed by QwDataExRecord.
inline constexpr records::Doubles kRecordDoubles[] = {
    {kNormalTable, 176},       {kPowerTable, 32},
    {kHarmonicTable, 160},     {kSigmaTable, kQwSigmaGroupSize, 208},
    {kIntegChannelTable, 112}, {kIntegGroupTable, 88},
    {kIecHrmStateTable, 112},  {kIecInterHrmStateTable, 64},
};
constexpr records::Doubles doubles(QwDataExRecord record)
{
    const auto k = static_cast<size_t>(record);
    return k < std::size(kRecordDoubles) ? kRecordDoubles[k] : records::Doubles{kHeadTable, 0};
}

} // namespace qwdataex

// ---------------------------------------------------------------------------------------------------

class ORVIX_EXPORT QW_DATA_EX : public records::Fields<QW_DATA_EX> {
public:
    static constexpr uint32_t kMaxElements = 64;
    static constexpr uint32_t kMaxGroups = 64;
    static constexpr uint64_t kMaxSize = 1ull << 30;

    // An empty record: head only, every section absent.
    QW_DATA_EX();

    // Builder: zeroed record of a shape with every pointer slot set and every stored count equal to the
    // room of its array (order counts, FFT points, IEC counts, flicker counts 4800 / 1024, cycle counts;
    // group_count = g with sigma groups, fft_group_count = g with FFT, the cycle group count = g).
    // Pointer slots of arrays or sections of no bytes stay 0. nullopt for a shape beyond the limits above.
    static std::optional<QW_DATA_EX> Create(const QwDataExShape& shape);
    // The same record in a block of source (see RecordBytes.h); nullopt also when source has no room.
    static std::optional<QW_DATA_EX> CreateIn(records::BlockSource& source, const QwDataExShape& shape);

    // Decoder: a received extended block of a shape. Accepted when it is exactly QwDataExSize(shape)
    // bytes, or, for a shape with sigma groups, exactly 48 x g bytes shorter (group records of 368 bytes,
    // each widened into its 416-byte slot; the missing tail of each slot keeps what this record held
    // there when it already had this shape, else zero). The received pointer words are replaced by the
    // offsets; counts are taken as received. The buffer is reused when the size does not change.
    // False leaves the record unchanged.
    bool Load(bytes::Bytes block, const QwDataExShape& shape);
    // As Load for a whole block (exactly QwDataExSize(shape) bytes) that `fill` writes straight into the
    // record, for a decoder that produces the bytes itself and so spares their copy. False before `fill`
    // runs when the shape is beyond the limits or `size` is not the whole size; false, with the record
    // left empty (as a new one), when `fill` fails.
    bool LoadFilled(uint64_t size, const QwDataExShape& shape, const std::function<bool(uint8_t* out)>& fill);
    // After a Load of the short group form into a spare record: the 48-byte tail of each group slot takes
    // what `previous` (the record of the previous update) holds there, when both have the same shape.
    void AdoptGroupTails(const QW_DATA_EX& previous);
    static std::optional<QW_DATA_EX> FromBlock(bytes::Bytes block, const QwDataExShape& shape);

    const QwDataExShape& shape() const { return m_shape; }
    uint32_t elements() const { return m_shape.elements; }
    uint32_t groups() const { return m_shape.groups; }
    uint64_t size() const { return m_bytes.size(); }
    // The whole record as laid out (slots as block-relative offsets), e.g. to keep a byte copy.
    bytes::Bytes bytes() const { return m_bytes; }
    bool has(QwDataExSection section) const;

private:
    friend class records::Fields<QW_DATA_EX>;
    bytes::Bytes fieldBytes() const { return m_bytes; }
    bytes::MutableBytes fieldBytes() { return m_bytes; }
    records::Context fieldContext() const;
    void layOut();

    static std::optional<QW_DATA_EX> Build(const QwDataExShape& shape, records::BlockSource* source);

    records::Storage m_bytes;
    QwDataExShape m_shape;
};
