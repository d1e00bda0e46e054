#pragma once

// Byte layouts of the analysers' three data blocks (header, sample, extended), written down here on
// their own, independently of the suite's record code, so that a misreading on either side shows up in
// the tests. All fields are little-endian; doubles are IEEE-754 binary64, floats binary32; pointer slots
// are 32 bits wide on the wire (their values mean nothing to the receiver; we write block-relative
// offsets, 0 for an absent section).

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim::analyser::layout {

// Capacities the suite's device sets once for every extended block; sizes use them, not the valid counts.
struct Capacities {
    std::uint32_t orders = 129;       // O: entries of each by-order array
    std::uint32_t spectrum = 260;     // K: complex entries of u_fft, i_fft
    std::uint32_t fftPoints = 100001; // F: floats of each FFT spectrum
    std::uint32_t cycles = 4000;      // Y: entries of each cycle array
    std::uint32_t iecOrders = 257;    // A: entries of the (inter)harmonic sub-group arrays
    std::uint32_t iecSpectrum = 1025; // B: entries of the power spectrum arrays
};

// ---- Header block: 72-byte head, then per-element arrays in this order.
namespace hdr {
inline constexpr std::size_t kHead = 72;
inline constexpr std::size_t sample_u_freq = 0;      // -> c x u32
inline constexpr std::size_t sample_i_freq = 4;      // -> c x u32
inline constexpr std::size_t u_range_over = 8;       // -> c x u8
inline constexpr std::size_t i_range_over = 12;      // -> c x u8
inline constexpr std::size_t hardware_ready = 16;    // -> c x u8
inline constexpr std::size_t speed_range_over = 20;  // u8
inline constexpr std::size_t torque_range_over = 21; // u8
inline constexpr std::size_t current_meas_mode = 24; // u32
inline constexpr std::size_t u_real_range = 28;      // -> c x f64
inline constexpr std::size_t i_real_range = 32;      // -> c x f64
inline constexpr std::size_t speed_real_range = 40;  // f64
inline constexpr std::size_t torque_real_range = 48; // f64

struct ArrayRow {
    std::size_t slot;
    std::size_t elementSize;
};
// The per-element arrays behind the head, each directly behind the previous one.
inline constexpr ArrayRow kArrays[] = {{sample_u_freq, 4}, {sample_i_freq, 4},  {u_range_over, 1},
                                       {i_range_over, 1},  {hardware_ready, 1}, {u_real_range, 8},
                                       {i_real_range, 8}};
inline constexpr std::size_t kPerElement = 4 + 4 + 1 + 1 + 1 + 8 + 8; // 27
} // namespace hdr

// ---- Sample block: five 32-bit header words, then N doubles per enabled channel, then the extra trace.
namespace sample {
inline constexpr std::size_t word0 = 0;
inline constexpr std::size_t count = 4; // N, samples per channel
inline constexpr std::size_t flag = 8;
inline constexpr std::size_t word3 = 12;
inline constexpr std::size_t trigge_pos = 16;
inline constexpr std::size_t kHead = 20;
inline constexpr std::uint32_t kMaxSamples = 4096;
} // namespace sample

// ---- Extended block head (472 bytes).
namespace ex {
inline constexpr std::size_t kHead = 472;
inline constexpr std::size_t normal = 0;
inline constexpr std::size_t power = 4;
inline constexpr std::size_t power_validate = 8;
inline constexpr std::size_t harmonic = 12;
inline constexpr std::size_t fft_elements = 20;
inline constexpr std::size_t fft_motor = 24;
inline constexpr std::size_t fft_word = 28;
inline constexpr std::size_t fft_groups = 32;
inline constexpr std::size_t sigma = 36;
inline constexpr std::size_t sigma_count = 40;
inline constexpr std::size_t hrm_sqllambda_validate = 44;
inline constexpr std::size_t integ_time = 48; // u64 seconds
inline constexpr std::size_t integ_elements = 56;
inline constexpr std::size_t integ_groups = 60;
inline constexpr std::size_t integ_validate = 64;
inline constexpr std::size_t eta = 72;     // 6 x f64
inline constexpr std::size_t eta_on = 120; // 6 x u8
inline constexpr std::size_t u_def_1 = 128;
inline constexpr std::size_t u_def_2 = 136;
inline constexpr std::size_t user_data = 144; // 20 x f64
inline constexpr std::size_t flicker = 304;
inline constexpr std::size_t cycle_elements = 308;
inline constexpr std::size_t cycle_group_count = 312;
inline constexpr std::size_t cycle_groups = 316;
inline constexpr std::size_t cycle_motor_count = 320;
inline constexpr std::size_t cycle_motor_status = 324;
inline constexpr std::size_t cycle_motor_validate = 328;
inline constexpr std::size_t cycle_motor = 332;
inline constexpr std::size_t motor_validate = 336; // u64
inline constexpr std::size_t motor_values = 344;   // 13 x f64, MotorField order
inline constexpr std::size_t iec_hrm_subgroup = 448;
inline constexpr std::size_t iec_inter_hrm_subgroup = 452;
inline constexpr std::size_t iec_pwr_spec = 456;
inline constexpr std::size_t iec_hrm_state = 460;
inline constexpr std::size_t iec_inter_hrm_state = 464;
} // namespace ex

// clang-format off
enum MotorField { speed, torque, theta, sync_sp, pm, slip, u_in, i_in, p_in, ke, kt, losser, efficiency, kMotorFields };
static_assert(ex::motor_values + 8 * kMotorFields == ex::iec_hrm_subgroup);

// Normal record of an element: 22 doubles in this order (offset = 8 x index).
enum NormalField {
    u_freq, i_freq, u_rms, i_rms, u_mn, i_mn, u_dc, i_dc, u_rmn, i_rmn, u_pk_p, i_pk_p, u_pk_n, i_pk_n,
    u_cf, i_cf, u_ff, i_ff, u_rmc, p, pc, p_pk_p, kNormalFields
};
inline constexpr std::size_t kNormalRecord = 176;
static_assert(kNormalFields * 8 == kNormalRecord);

// Power record of an element: s, q, lambda, phi.
enum PowerField { pw_s, pw_q, pw_lambda, pw_phi, kPowerFields };
inline constexpr std::size_t kPowerRecord = 32;

// Harmonic record of an element (256 bytes): 20 doubles, two counts, 21 array pointers, 4 reserved.
enum HarmonicScalar {
    uthd, ithd, pthd, uthf, ithf, utif, itif, hvf, hcf, // offset 0
    u_hc, i_hc, u_fc, i_fc,                              // offset 72
    tot_u, tot_i, tot_p, tot_s, tot_q, tot_lambda, tot_phi, // offset 104
    kHarmonicScalars
};
inline constexpr std::size_t kHarmonicRecord = 256;
inline constexpr std::size_t harm_order_count = 160;
inline constexpr std::size_t harm_spectrum_count = 164;
inline constexpr std::size_t harm_pointers = 168;
static_assert(kHarmonicScalars * 8 == harm_order_count);
// Array pointers in slot order (slot offset = 168 + 4 x index); the arrays follow in the same order.
enum HarmonicArray {
    ha_u_fft, ha_i_fft, // K complex {float real, float image}
    ha_u_magnitude, ha_i_magnitude, ha_phi_u, ha_phi_i, ha_phi, ha_u, ha_i, ha_p, ha_s, ha_q, ha_lambda, ha_z,
    ha_rs, ha_xs, ha_rp, ha_xp, ha_uhdf, ha_ihdf, ha_phdf, // O floats each
    kHarmonicArrays
};
static_assert(harm_pointers + 4 * kHarmonicArrays + 4 == kHarmonicRecord);
inline constexpr int kComplexArrays = 2;

// Group (sigma) record: 26 doubles, two counts, then the delta arrays.
enum GroupField {
    sigma_u_rms, sigma_u_mn, sigma_u_dc, sigma_u_rmn, sigma_i_rms, sigma_i_mn, sigma_i_dc, sigma_i_rmn,
    sigma_p, sigma_s, sigma_q, sigma_pc, sigma_lambda, sigma_phi,
    sigma_u_1, sigma_i_1, sigma_p_1, sigma_s_1, sigma_q_1, sigma_lambda_1,
    sigma_u_t, sigma_i_t, sigma_p_t, sigma_s_t, sigma_q_t, sigma_lambda_t, kGroupFields
};
inline constexpr std::size_t grp_delta_f_count = 208;
inline constexpr std::size_t grp_delta_p_count = 212;
inline constexpr std::size_t grp_delta_f = 216;      // 16 doubles: dF1..dF4 x {RMS, MEAN, DC, RMEAN}
inline constexpr std::size_t grp_delta_p = 344;      // 3 doubles
inline constexpr std::size_t grp_delta_q = 368;      // 3 doubles
inline constexpr std::size_t grp_delta_lambda = 392; // 3 doubles
inline constexpr std::size_t kGroupRecord = 416;
// Some instruments send each group record cut before delta_q.
inline constexpr std::size_t kGroupRecordShort = 368;
static_assert(kGroupFields * 8 == grp_delta_f_count);

// Integration records: 14 doubles per element, the first 11 per group.
enum IntegrationField {
    wp, wp_f, wp_n, ws, wq, iq, iq_f, iq_n, p_dc, p_dc_f, p_dc_n, p_max, eff_mppt_s, eff_mppt_d, kIntegrationFields
};
inline constexpr std::size_t kIntegElement = 112;
inline constexpr std::size_t kIntegGroupFields = 11;
inline constexpr std::size_t kIntegGroup = 88;

// FFT section: c element records {count, u, i, p, q}, one motor record {count, speed, torque}, g group
// records {count, sigma_p, sigma_q}; then every spectrum (F floats) in record order.
inline constexpr std::size_t kFftElementRecord = 20;
inline constexpr std::size_t kFftMotorRecord = 12;
inline constexpr std::size_t kFftGroupRecord = 12;
inline constexpr int kFftElementSpectra = 4;
inline constexpr int kFftMotorSpectra = 2;
inline constexpr int kFftGroupSpectra = 2;

// Flicker record of an element (88 bytes, 4-byte packing); the ifs arrays of all elements follow the
// records, then the cpf arrays.
namespace flk {
inline constexpr std::size_t status = 0;
inline constexpr std::size_t u_n = 4;
inline constexpr std::size_t freq = 12;
inline constexpr std::size_t dc = 20;
inline constexpr std::size_t d_max = 28;
inline constexpr std::size_t dt = 36;
inline constexpr std::size_t pst = 44;
inline constexpr std::size_t plt = 52;
inline constexpr std::size_t pst_is_valid = 60;
inline constexpr std::size_t plt_is_valid = 64;
inline constexpr std::size_t num_of_ifs = 68;
inline constexpr std::size_t num_of_cpf = 72;
inline constexpr std::size_t ifs = 76;
inline constexpr std::size_t cpf = 80;
inline constexpr std::size_t kRecord = 88;
inline constexpr std::size_t kIfsFloats = 4800;
inline constexpr std::size_t kCpfPairs = 1024;
inline constexpr std::size_t kIfsBytes = kIfsFloats * 4; // 19200
inline constexpr std::size_t kCpfBytes = kCpfPairs * 8;  // 8192
} // namespace flk

// Cycle section: c element records {count, status, pointer}, g group records {count, pointer}; then the
// element arrays, the group arrays and the motor array, each with room for Y entries.
namespace cyc {
inline constexpr std::size_t kElementRecord = 12;
inline constexpr std::size_t kGroupRecord = 8;
inline constexpr std::size_t kElementEntry = 96; // 12 doubles
inline constexpr std::size_t kGroupEntry = 48;   // 6 doubles
inline constexpr std::size_t kMotorEntry = 56;   // 7 doubles
enum ElementEntryField { u_p_p, u_p_n, i_p_p, i_p_n, u_rms, i_rms, p, s, q, lambda, freq_u, freq_i, kElementFields };
enum GroupEntryField { g_u_rms, g_i_rms, g_p, g_s, g_q, g_lambda, kGroupFields };
enum MotorEntryField { torque_p_p, torque_p_n, speed_p_p, speed_p_n, m_speed, m_torque, m_pm, kMotorFields };
} // namespace cyc

// IEC harmonic section: three tables of c records {count, pointer} each followed by their c arrays
// (hrm_subgroup and inter_hrm_subgroup: A entries {u, i, u_100, i_100}; pwr_spec: B entries {p, q, s, phi},
// ten lines per harmonic order, the order's own on line 10 n), then c hrm_state blocks and c
// inter_hrm_state blocks.
namespace iec {
inline constexpr std::size_t kTableRecord = 8;
inline constexpr std::size_t kEntry = 32;
inline constexpr std::size_t kLinesPerOrder = 10; // pwr_spec lines per harmonic order
inline constexpr std::size_t kHrmState = 112; // u_thd, thd_ind, thd_cmp, tdd, din, i_thd, pwhd, thc, pohc, pf, 4 spare
inline constexpr std::size_t kInterHrmState = 64; // u_tdc, u_tdr, u_tid, u_tshd, i_tdc, i_tdr, i_tid, i_tshd
inline constexpr int kHrmStateValues = 10;
inline constexpr int kInterHrmStateValues = 8;
} // namespace iec

// clang-format on

// Sections of the extended block, in the order they follow the head for each measurement-mode code.
enum class Section { Normal, Power, Harmonic, Fft, Group, Integration, Iec, Flicker, Cycle };

// The sections of a mode code; empty for a code without an extended layout (127, 132, ...).
std::span<const Section> SectionsOf(std::uint32_t modeCode);
bool HasExLayout(std::uint32_t modeCode);
// Whether the instrument may cut the group records to 368 bytes in this mode.
bool AllowsShortGroups(std::uint32_t modeCode);

struct Dimensions {
    std::uint32_t elements = 4; // c
    std::uint32_t groups = 2;   // g
    Capacities caps;
    std::size_t groupRecord = kGroupRecord; // 416, or 368 when the instrument cuts the group records
};

std::size_t SectionSize(Section section, const Dimensions& d);
std::size_t HeaderBlockSize(std::uint32_t elements);
std::size_t ExBlockSize(std::uint32_t modeCode, const Dimensions& d); // 0 without a layout
std::size_t SampleBlockSize(std::uint32_t samples, std::uint32_t enabledChannels, bool extraTrace);

} // namespace sim::analyser::layout
