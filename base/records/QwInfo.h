#pragma once

// QwInfo: the device-information record (window geometry, element count, device configuration,
// mathematics, motor, display and font settings, network, remote interface, hardware).
//
// Form: one owned buffer holding the 856-byte fixed part, followed in a packed record by the per-element
// arrays (`channel` entries each) in ascending order of their pointer slot's offset (36, 40, 44, 48, 56,
// 60, 64, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 116, 124, 128, 132, 140, 144, 156, 160, 164, 228, 240,
// 244, 436, 440, 444, 452, 456, 464, 852). A pointer slot holds the array's offset in the buffer (0 =
// absent). The 50 text slots (user_def_unit[20], user_def_expression[20], the four font names, the three
// motor units, device_name, func_options, inter_options) hold a 1-based index into the record's string
// table (0 = no text). The string table is immutable and shared between copies (a copy made by
// CopyQwInfo shares its source's texts); changing a text gives the record a table of its own.
//
// Fields are reached by name through the descriptors of namespace qwinfo, e.g.
//     info.get(qwinfo::update_rate)          -> uint32_t
//     info.get(qwinfo::v_range)              -> records::Array<float> (empty when absent)
//     info.set(qwinfo::v_range, 2, 15.0f)    -> false when the element or the array does not exist
//     info.text(qwinfo::speed_unit)          -> std::optional<std::string> (nullopt: no text)
//     info.text(qwinfo::user_def_unit, 3)
// The fixed part is always whole (a record is never shorter than 856 bytes), so fixed fields read
// without optional; per-element, indexed and text reads follow RecordBytes.h. `channel` fixes the length
// of every array: a record is made for its element count (Create, FromBytes, CopyQwInfo), and an array
// that no longer fits after `channel` is changed in place reads as absent.

#include "base/records/Fields.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qwinfo {

using records::CharArray; // NUL-terminated text held in place
using records::Fixed;
using records::PerElement;
using records::Scalar;
// Slots holding an index into the record's string table.
struct Text {
    uint32_t offset;
};
template <uint32_t N> struct TextTable {
    uint32_t offset;
};

inline constexpr uint32_t kFixedSize = 856;
inline constexpr uint32_t kPerElementBytes = 134; // all 36 arrays, card_exist included

// Header (0 to 31).
inline constexpr Scalar<uint32_t> client_x{0}, client_y{4}, client_width{8}, client_height{12},
    main_wnd_handle{16}, channel{20}, max_element_group{24}, func_buttons{28};
// Device configuration (32 to 151).
inline constexpr Scalar<uint32_t> update_rate{32};
inline constexpr PerElement<float> v_range{36}, c_range{40};
inline constexpr PerElement<int8_t> v_auto_range{44}, c_auto_range{48};
inline constexpr Scalar<int8_t> independent{52};
inline constexpr PerElement<int8_t> ext_sensor{56};
inline constexpr PerElement<int32_t> wiring{60};
inline constexpr PerElement<int8_t> wiring_compensation{64};
inline constexpr Scalar<int8_t> effiency_compensation{68};
inline constexpr PerElement<int8_t> compensation_3v3a{72};
inline constexpr PerElement<int32_t> u_mode{76}, i_mode{80};
inline constexpr PerElement<int8_t> sync{84}, trigger_mode{88}, ad_mode{92}, u_line_filter{96},
    i_line_filter{100}, u_freq_filter{104}, i_freq_filter{108};
inline constexpr Scalar<int8_t> hold{112}, help{113}, line_filter_switch{114}, freq_filter_switch{115};
inline constexpr PerElement<float> c_ext_range{116};
inline constexpr Scalar<uint8_t> meas_mode{120};
inline constexpr Scalar<int8_t> random_sampling{121};
inline constexpr PerElement<float> v_min_range{124}, c_min_range{128}, c_ext_min_range{132};
inline constexpr Scalar<int8_t> auto_cal{136}, freq_mode{137};
inline constexpr PerElement<float> u_digital_filter{140}, i_digital_filter{144};
// Mathematics (152 to 471).
inline constexpr Scalar<int8_t> scaling_on{152};
inline constexpr PerElement<double> vt{156}, ct{160}, sf{164};
inline constexpr Scalar<int8_t> avg_on{168}, avg_type{169}, avg_exp_count{170}, avg_lin_count{171},
    sq_format_type{172}, pc_format_type{173};
inline constexpr Scalar<double> pc_p1{176}, pc_p2{184};
inline constexpr Fixed<int8_t, 6> eta_molecular{192}, eta_denominator{198}, u_def1_param{204},
    u_def2_param{210};
inline constexpr Scalar<int64_t> integ_time{216};
inline constexpr Scalar<int8_t> integ_flag{224};
inline constexpr PerElement<double> ext_ratio{228};
inline constexpr Scalar<int8_t> hrm_freq_band{232}, hrm_pll_src{233}, hrm_min_order{234};
inline constexpr Scalar<uint8_t> hrm_max_order{235};
inline constexpr Scalar<int8_t> hrm_thd_formula{236}, crest_factor{237}, phase{238};
inline constexpr PerElement<float> ug{240}, ig{244};
inline constexpr Fixed<int8_t, 20> user_define{248};
inline constexpr TextTable<20> user_def_unit{268}, user_def_expression{348};
inline constexpr Fixed<int8_t, 3> delta_config{428};
inline constexpr Scalar<int8_t> limits_show_dlg{431}, limits_alarm{432};
inline constexpr PerElement<int8_t> limits_on{436};
inline constexpr PerElement<double> u_limits{440}, i_limits{444};
inline constexpr Scalar<int8_t> offset_on{448};
inline constexpr PerElement<double> u_offset{452}, i_offset{456};
inline constexpr Scalar<int8_t> phase_offset_on{460};
inline constexpr PerElement<float> phase_offset{464};
inline constexpr Scalar<int8_t> hrm_freq_on{468};
// Motor (472 to 703).
inline constexpr Scalar<double> speed_scaling{472}, torque_scaling{480}, pm_scaling{488};
inline constexpr Scalar<int8_t> speed_sense{496}, torque_sense{497}, speed_auto_range{498},
    torque_auto_range{499};
inline constexpr Scalar<uint32_t> speed_range{500}, torque_range{504};
inline constexpr Scalar<int8_t> speed_line_filter{508}, torque_line_filter{509}, sync_source{510};
inline constexpr Scalar<double> speed_pulse_range_upper{512}, torque_pulse_range_upper{520},
    speed_pulse_range_lower{528}, torque_pulse_range_lower{536};
inline constexpr Scalar<uint32_t> torque_rate_freq_upper{544};
inline constexpr Scalar<double> torque_pulse_rate_upper{552};
inline constexpr Scalar<uint32_t> torque_rate_freq_lower{560};
inline constexpr Scalar<double> torque_pulse_rate_lower{568};
inline constexpr Scalar<uint32_t> pulse_n{576}, pole{580};
inline constexpr Scalar<int8_t> source{584};
inline constexpr Fixed<double, 2> speed_ab{592}, torque_ab{608}, speed_x1y1{624}, speed_x2y2{640},
    torque_x1y1{656}, torque_x2y2{672};
inline constexpr Text speed_unit{688}, torque_unit{692}, pm_unit{696};
inline constexpr Scalar<uint32_t> input_element{700};
// Other settings (704 to 723).
inline constexpr Scalar<int8_t> key_lock{704}, shift_lock{705}, key_voice{706}, brightness{707},
    contrast{708}, color{709}, vga_enable{710};
inline constexpr Scalar<uint8_t> resolution{711};
inline constexpr Scalar<int8_t> mainboard_fan_speed{712};
inline constexpr Scalar<int32_t> language{716};
inline constexpr Scalar<int8_t> card_fan_speed{720}, touch_screen{721};
// Fonts (724 to 771).
inline constexpr Text mode_text_font_name{724}, update_text_font_name{736}, dialog_font_name{748},
    func_btn_font_name{760};
inline constexpr Scalar<int8_t> mode_text_font_size{728}, update_text_font_size{740}, dialog_font_size{752},
    func_btn_font_size{764};
inline constexpr Scalar<int32_t> mode_text_font_weight{732}, update_text_font_weight{744},
    dialog_font_weight{756}, func_btn_font_weight{768};
// Network (772 to 791).
inline constexpr Scalar<int32_t> ip_address{772}, net_mask{776}, net_gate{780}, dns_server1{784},
    dns_server2{788};
// Remote interface (792 to 839).
inline constexpr Scalar<uint8_t> device_type{792}, gpib_address{793};
inline constexpr CharArray<16> user_name{794}, user_password{810};
inline constexpr Scalar<uint32_t> com_port{828}, baud_rate{832};
inline constexpr Scalar<uint8_t> byte_size{836}, parity{837}, stop_bits{838};
// Hardware (840 to 855).
inline constexpr Text device_name{840}, func_options{844}, inter_options{848};
inline constexpr PerElement<int8_t> card_exist{852};

// Section byte ranges by which device objects hand out parts of their record.
inline constexpr uint32_t kDeviceInfoOffset = 32, kDeviceInfoSize = 120;
inline constexpr uint32_t kMathParamOffset = 152, kMathParamSize = 320;
inline constexpr uint32_t kMotorConfigOffset = 472, kMotorConfigSize = 232;
inline constexpr uint32_t kOtherConfigOffset = 704, kFontInfoOffset = 724;
inline constexpr uint32_t kNetworkConfigOffset = 772, kNetworkConfigSize = 20;
inline constexpr uint32_t kRemoteInfoOffset = 792;
inline constexpr uint32_t kHardwareInfoOffset = 840, kHardwareInfoSize = 16;

// The per-element arrays in packed order: {pointer slot offset, element size}.
struct PackedArray {
    uint32_t offset;
    uint32_t element_size;
};
inline constexpr std::array<PackedArray, 36> kPackedArrays = {{
    {36, 4},  {40, 4},  {44, 1},  {48, 1},  {56, 1},  {60, 4},  {64, 1},  {72, 1},  {76, 4},
    {80, 4},  {84, 1},  {88, 1},  {92, 1},  {96, 1},  {100, 1}, {104, 1}, {108, 1}, {116, 4},
    {124, 4}, {128, 4}, {132, 4}, {140, 4}, {144, 4}, {156, 8}, {160, 8}, {164, 8}, {228, 8},
    {240, 4}, {244, 4}, {436, 1}, {440, 8}, {444, 8}, {452, 8}, {456, 8}, {464, 4}, {852, 1},
}};

// The 50 text slots, in the order the owner of a record keeps their strings: user_def_unit[0..19],
// user_def_expression[0..19], the four font names, speed/torque/pm unit, device_name, func_options,
// inter_options.
ORVIX_EXPORT const std::array<uint32_t, 50>& TextSlots();

} // namespace qwinfo

// One row of the field table: {field id, offset, per-element flag, element size}; the row index is the
// field code. See QwInfo.cpp for the rows.
struct QwInfoFieldRow {
    int32_t id;
    uint32_t offset;
    uint32_t per_element;
    uint32_t size;
};
inline constexpr uint32_t kQwInfoFieldCount = 129;
ORVIX_EXPORT extern const std::array<QwInfoFieldRow, kQwInfoFieldCount> QwInfoFieldTable;

class CQwInfoWrapper;

class ORVIX_EXPORT QwInfo : public records::Fields<QwInfo> {
public:
    using StringTable = std::vector<std::string>;
    static constexpr uint32_t kMaxChannels = 1024;

    // An empty record: 856 zero bytes, no elements, no texts.
    QwInfo();

    // Builder: zero-filled packed record for that many elements (every array present; none with 0
    // elements), `channel` and `max_element_group` set, no texts. nullopt above kMaxChannels.
    static std::optional<QwInfo> Create(uint32_t channels, uint32_t groups);

    // Takes a record laid out in this form (e.g. a block written by CopyQwInfo) with the string table
    // its text slots index. Refused (nullopt) unless it is at least 856 bytes and at most
    // CalcQwInfoSize of its `channel`, every array slot is 0 or names an array of `channel` entries that
    // lies behind the fixed part inside the block, and every text slot is 0 or a valid table index.
    static std::optional<QwInfo> FromBytes(bytes::Bytes block, StringTable strings = {});

    uint32_t channel() const { return get(qwinfo::channel); }
    uint32_t max_element_group() const { return get(qwinfo::max_element_group); }
    uint64_t size() const { return m_bytes.size(); }
    // The whole block in this form (text slots as indices into strings()).
    bytes::Bytes bytes() const { return m_bytes; }
    const StringTable& strings() const;

    // Fields by descriptor (get / set) come from records::Fields; texts of the string table:
    std::optional<std::string> text(qwinfo::Text f) const { return textAt(f.offset); }
    std::optional<std::string> text(qwinfo::TextTable<20> f, uint32_t index) const
    {
        if (index >= 20)
            return std::nullopt;
        return textAt(f.offset + 4 * index);
    }
    // Points the slot at a copy of the text (in a string table of this record's own).
    void setText(qwinfo::Text f, std::string_view value) { setTextAt(f.offset, value); }
    bool setText(qwinfo::TextTable<20> f, uint32_t index, std::string_view value)
    {
        if (index >= 20)
            return false;
        setTextAt(f.offset + 4 * index, value);
        return true;
    }
    void clearText(qwinfo::Text f) { set(qwinfo::Scalar<uint32_t>{f.offset}, 0u); }

private:
    friend class records::Fields<QwInfo>;
    friend class CQwInfoWrapper;
    friend uint32_t CopyQwInfo(QwInfo* destination, const QwInfo* source);
    friend bool CopyQwInfoField(QwInfo& destination, const QwInfo& source, uint32_t code);

    std::optional<std::string> textAt(uint32_t slot) const;
    void setTextAt(uint32_t slot, std::string_view value);
    bytes::Bytes fieldBytes() const { return m_bytes; }
    bytes::MutableBytes fieldBytes() { return m_bytes; }
    records::Context fieldContext() const
    {
        return {.elements = records::get(bytes::Bytes(m_bytes), qwinfo::channel)};
    }

    std::vector<uint8_t> m_bytes;
    std::shared_ptr<const StringTable> m_strings;
};

// Size of a record's packed copy: 856 + 134 x channel (every per-element row of the field table except the
// motor unit texts, plus card_exist); 0 for null and when the size does not fit in 32 bits.
ORVIX_EXPORT uint32_t CalcQwInfoSize(const QwInfo* info);
ORVIX_EXPORT uint32_t CalcQwInfoSizeForChannels(uint32_t channels);
// CalcQwInfoSize plus, for every text slot that is set, the text's length + 1; 0 for null.
ORVIX_EXPORT uint32_t CalcQwInfoSizeWithStrings(const QwInfo* info);

// Packed copy into a caller's block: the fixed part, then each present array (source slot non-zero and
// channel non-zero) in packed order, the destination slots pointing at the copies (relative to the block)
// and absent arrays left 0. Text slots are copied as they are (they index the source's string table).
// Returns the bytes written (856 + the arrays copied); 0 when the source is null or the block is smaller
// than CalcQwInfoSize of the source (nothing written then).
ORVIX_EXPORT uint32_t CopyQwInfo(bytes::MutableBytes destination, const QwInfo* source);
// Packed copy into a record, which then shares the source's texts. Returns the bytes written; 0 (and the
// destination unchanged) when either is null.
ORVIX_EXPORT uint32_t CopyQwInfo(QwInfo* destination, const QwInfo* source);

// Applies one field, named by its field code (row of QwInfoFieldTable), from one record to another: code 0
// the four rectangle words, 53 and 54 the 20 texts of their table, 87 to 89 the motor unit text, any other
// code with a field its bytes, or for a per-element array the entries both records have (the destination's
// array must be present). False for a code without a field or out of range, or an array absent in
// either record.
ORVIX_EXPORT bool CopyQwInfoField(QwInfo& destination, const QwInfo& source, uint32_t code);
