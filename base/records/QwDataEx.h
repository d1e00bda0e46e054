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

#include "base/records/RecordBytes.h"

#include <array>
#include <cstdint>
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
struct QwIecPowerSpec { // pwr_spec entries (32 bytes, in this byte order)
    double p = 0, s = 0, q = 0, phi = 0;
    static constexpr double QwIecPowerSpec::*fields[] = {&QwIecPowerSpec::p, &QwIecPowerSpec::s,
                                                         &QwIecPowerSpec::q, &QwIecPowerSpec::phi};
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

class ORVIX_EXPORT QW_DATA_EX {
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

    // Decoder: a received extended block of a shape. Accepted when it is exactly QwDataExSize(shape)
    // bytes, or, for a shape with sigma groups, exactly 48 x g bytes shorter (group records of 368 bytes,
    // each widened into its 416-byte slot; the missing tail of each slot keeps what this record held
    // there when it already had this shape, else zero). The received pointer words are replaced by the
    // offsets; counts are taken as received. The buffer is reused when the size does not change.
    // False leaves the record unchanged.
    bool Load(bytes::Bytes block, const QwDataExShape& shape);
    static std::optional<QW_DATA_EX> FromBlock(bytes::Bytes block, const QwDataExShape& shape);

    const QwDataExShape& shape() const { return m_shape; }
    uint32_t elements() const { return m_shape.elements; }
    uint32_t groups() const { return m_shape.groups; }
    uint64_t size() const { return m_bytes.size(); }
    // The whole record as laid out (slots as block-relative offsets), e.g. to keep a byte copy.
    bytes::Bytes bytes() const { return m_bytes; }
    bool has(QwDataExSection section) const;

    // Head values.
    uint32_t power_validate() const;
    uint32_t ex_reserved() const;
    uint32_t fft_group_count() const;
    uint32_t group_count() const;
    uint32_t hrm_sqllambda_validate() const;
    uint64_t integ_time() const;
    uint32_t integ_validate() const;
    std::optional<double> eta(uint32_t index) const;     // index 0..5
    std::optional<uint8_t> eta_on(uint32_t index) const; // index 0..5
    double u_def_1() const;
    double u_def_2() const;
    std::optional<double> user_data(uint32_t index) const; // index 0..19
    QwMotorData motor() const;

    // One double of a record by its byte offset in the record (a multiple of 8 inside the record's double
    // area, see QwDataExRecord); nullopt / false otherwise, or when the record does not exist.
    std::optional<double> record_double(QwDataExRecord record, uint32_t index, uint32_t offset) const;
    bool set_record_double(QwDataExRecord record, uint32_t index, uint32_t offset, double value);

    // Sections by element (0..c-1) or group (0..g-1).
    std::optional<QwNormal> normal(uint32_t element) const;
    std::optional<QwPower> power(uint32_t element) const;
    std::optional<QwHarmonicValues> harmonic(uint32_t element) const;
    std::optional<uint32_t> order_count(uint32_t element) const;
    std::optional<uint32_t> order_count2(uint32_t element) const;
    records::Array<float> harmonic_array(uint32_t element, QwHarmonicArray which) const; // order_count
    records::Array<QwComplex> u_fft(uint32_t element) const;                             // order_count2
    records::Array<QwComplex> i_fft(uint32_t element) const;
    std::optional<QwSigmaGroup> sigma(uint32_t group) const;
    std::optional<QwIntegChannel> integ_channel(uint32_t element) const;
    std::optional<QwIntegGroup> integ_group(uint32_t group) const;

    std::optional<uint32_t> fft_channel_count(uint32_t element) const;
    records::Array<float> fft_channel(uint32_t element, QwFftChannelArray which) const;
    std::optional<uint32_t> fft_motor_count() const;
    records::Array<float> fft_motor(QwFftMotorArray which) const;
    std::optional<uint32_t> fft_group_points(uint32_t group) const;
    records::Array<float> fft_group(uint32_t group, QwFftGroupArray which) const;

    // Counts of the three IEC tables as stored in the record (may exceed the room in a received block).
    std::optional<uint32_t> iec_hrm_subgroup_count(uint32_t element) const;
    std::optional<uint32_t> iec_inter_hrm_subgroup_count(uint32_t element) const;
    std::optional<uint32_t> iec_pwr_spec_count(uint32_t element) const;
    records::Array<QwIecHarmonic> iec_hrm_subgroup(uint32_t element) const;
    records::Array<QwIecHarmonic> iec_inter_hrm_subgroup(uint32_t element) const;
    records::Array<QwIecPowerSpec> iec_pwr_spec(uint32_t element) const;
    std::optional<QwIecHrmState> iec_hrm_state(uint32_t element) const;
    std::optional<QwIecInterHrmState> iec_inter_hrm_state(uint32_t element) const;

    std::optional<QwFlickerChannel> flicker(uint32_t element) const;
    records::Array<float> flicker_ifs(uint32_t element) const;              // num_of_ifs entries
    records::Array<records::FloatPair> flicker_cpf(uint32_t element) const; // num_of_cpf {x, y}

    std::optional<uint32_t> cycle_count(uint32_t element) const;
    std::optional<uint32_t> cycle_status(uint32_t element) const;
    records::Array<QwCycleElementResult> cycle_results(uint32_t element) const;
    uint32_t cycle_group_count() const;
    std::optional<uint32_t> cycle_group_results_count(uint32_t group) const;
    records::Array<QwCycleGroupResult> cycle_group_results(uint32_t group) const;
    uint32_t cycle_motor_count() const;
    uint32_t cycle_motor_status() const;
    uint32_t cycle_motor_validate() const;
    records::Array<QwCycleMotorResult> cycle_motor_results() const;

    // Setters. Array setters write the given values from entry 0 (at most the room of the array; the
    // stored count is not changed: set it with the matching count setter).
    void set_power_validate(uint32_t value);
    void set_ex_reserved(uint32_t value);
    void set_fft_group_count(uint32_t value);
    void set_group_count(uint32_t value);
    void set_hrm_sqllambda_validate(uint32_t value);
    void set_integ_time(uint64_t value);
    void set_integ_validate(uint32_t value);
    bool set_eta(uint32_t index, double value);
    bool set_eta_on(uint32_t index, uint8_t value);
    void set_u_def_1(double value);
    void set_u_def_2(double value);
    bool set_user_data(uint32_t index, double value);
    void set_motor(const QwMotorData& value);

    bool set_normal(uint32_t element, const QwNormal& value);
    bool set_power(uint32_t element, const QwPower& value);
    bool set_harmonic(uint32_t element, const QwHarmonicValues& value);
    bool set_order_count(uint32_t element, uint32_t count);  // refused above the room
    bool set_order_count2(uint32_t element, uint32_t count); // refused above the room
    bool set_harmonic_array(uint32_t element, QwHarmonicArray which, std::span<const float> values);
    bool set_u_fft(uint32_t element, std::span<const QwComplex> values);
    bool set_i_fft(uint32_t element, std::span<const QwComplex> values);
    bool set_sigma(uint32_t group, const QwSigmaGroup& value);
    bool set_integ_channel(uint32_t element, const QwIntegChannel& value);
    bool set_integ_group(uint32_t group, const QwIntegGroup& value);

    bool set_fft_channel_count(uint32_t element, uint32_t count);
    bool set_fft_channel(uint32_t element, QwFftChannelArray which, std::span<const float> values);
    bool set_fft_motor_count(uint32_t count);
    bool set_fft_motor(QwFftMotorArray which, std::span<const float> values);
    bool set_fft_group_points(uint32_t group, uint32_t count);
    bool set_fft_group(uint32_t group, QwFftGroupArray which, std::span<const float> values);

    bool set_iec_hrm_subgroup_count(uint32_t element, uint32_t count);
    bool set_iec_hrm_subgroup(uint32_t element, std::span<const QwIecHarmonic> values);
    bool set_iec_inter_hrm_subgroup_count(uint32_t element, uint32_t count);
    bool set_iec_inter_hrm_subgroup(uint32_t element, std::span<const QwIecHarmonic> values);
    bool set_iec_pwr_spec_count(uint32_t element, uint32_t count);
    bool set_iec_pwr_spec(uint32_t element, std::span<const QwIecPowerSpec> values);
    bool set_iec_hrm_state(uint32_t element, const QwIecHrmState& value);
    bool set_iec_inter_hrm_state(uint32_t element, const QwIecInterHrmState& value);

    // Writes the record's values; num_of_ifs / num_of_cpf are refused above 4800 / 1024.
    bool set_flicker(uint32_t element, const QwFlickerChannel& value);
    bool set_flicker_ifs(uint32_t element, std::span<const float> values);
    bool set_flicker_cpf(uint32_t element, std::span<const records::FloatPair> values);

    bool set_cycle_count(uint32_t element, uint32_t count);
    bool set_cycle_status(uint32_t element, uint32_t status);
    bool set_cycle_results(uint32_t element, std::span<const QwCycleElementResult> values);
    bool set_cycle_group_count(uint32_t count);
    bool set_cycle_group_results_count(uint32_t group, uint32_t count);
    bool set_cycle_group_results(uint32_t group, std::span<const QwCycleGroupResult> values);
    bool set_cycle_motor_count(uint32_t count);
    bool set_cycle_motor_status(uint32_t status);
    bool set_cycle_motor_validate(uint32_t value);
    bool set_cycle_motor_results(std::span<const QwCycleMotorResult> values);

private:
    struct Slot; // where one array lives: pointer slot, count field, room
    std::optional<uint64_t> doubleOffset(QwDataExRecord record, uint32_t index, uint32_t offset) const;
    std::optional<uint64_t> recordOffset(uint32_t headSlot, uint32_t index, uint32_t count,
                                         uint32_t recordSize) const;
    void layOut();

    std::vector<uint8_t> m_bytes;
    QwDataExShape m_shape;
};
