// FuncItem::GetValue: one catalogue item out of the records of one update.

#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncItem.h"
#include "base/catalogue/InfoAccess.h"
#include "base/records/MeasModes.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"

#include <algorithm>

namespace {

using Section = QwDataExSection;

// True in the measurement modes whose extended block holds FFT spectra instead of harmonic orders.
bool IsFftMode(uint32_t mode)
{
    const records::MeasModeRow* row = records::FindMeasMode(mode);
    return row != nullptr && (row->sections & records::SectionBits({Section::fft})) != 0;
}

// Everything one GetValue call reads, with the element already classified.
struct Request {
    const QW_DATA_HDR& header;
    const QW_DATA_EX& ex;
    const QwInfo& info;
    const UPDATE_DATA_EX* groups;
    int function;
    int element;
    int order;
    bool isElement;
    bool isGroup;
    uint32_t groupIndex;        // valid when isGroup
    const ELEMENT_GROUP* group; // valid when isGroup
};

bool UnderFlag(const UPDATE_DATA_EX* groups, bool current, int mode, int element)
{
    if (groups == nullptr || mode < 0 || element < 0) {
        return false;
    }
    const auto& lists = current ? groups->i_range_under : groups->u_range_under;
    if (static_cast<size_t>(mode) >= lists.size()) {
        return false;
    }
    const auto& flags = lists[static_cast<size_t>(mode)];
    return static_cast<size_t>(element) < flags.size() && flags[static_cast<size_t>(element)] != 0;
}

// Under range for a quantity measured in one mode: for an element its own flag, for a group the flags of
// every member.
bool UnderRange(const Request& r, bool current, int mode)
{
    if (r.isElement) {
        return UnderFlag(r.groups, current, mode, r.element);
    }
    for (int m = r.group->first; m <= r.group->last; ++m) {
        if (!UnderFlag(r.groups, current, mode, m)) {
            return false;
        }
    }
    return true;
}

// The power rule: an element is under range when its voltage (in its u_mode) or its current (in its
// i_mode) is; a group when every member has both flags set, read in the modes of the first member.
bool PowerUnderRange(const Request& r)
{
    if (r.isElement) {
        return UnderFlag(r.groups, false, InfoAccess::UMode(r.info, r.element), r.element) ||
               UnderFlag(r.groups, true, InfoAccess::IMode(r.info, r.element), r.element);
    }
    const int uMode = InfoAccess::UMode(r.info, r.group->first);
    const int iMode = InfoAccess::IMode(r.info, r.group->first);
    for (int m = r.group->first; m <= r.group->last; ++m) {
        if (!UnderFlag(r.groups, false, uMode, m) || !UnderFlag(r.groups, true, iMode, m)) {
            return false;
        }
    }
    return true;
}

bool Flag(const records::Array<uint8_t>& flags, int element)
{
    return element >= 0 && flags.value(static_cast<size_t>(element), 0) != 0;
}

bool PowerOverRange(const Request& r)
{
    return r.isElement && (Flag(r.header.get(qwdatahdr::u_range_over), r.element) ||
                           Flag(r.header.get(qwdatahdr::i_range_over), r.element));
}

// Order count of an element's harmonic record; 0 when it holds none or the element has no record.
int64_t OrderCount(const Request& r, int element)
{
    if (element < 0) {
        return 0;
    }
    return r.ex.get(qwdataex::order_count, static_cast<uint32_t>(element)).value_or(0);
}

// Entry k of a by-order array under the harmonic rule: only orders the record holds and the instrument's
// shown order range allows.
int HarmonicAt(const Request& r, int element, QwHarmonicArray which, int order, double& value)
{
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    const int64_t n = OrderCount(r, element);
    if (n <= 0 || order < 0) {
        return ITEM_NO_DATA;
    }
    const int64_t low = std::min<int64_t>(n - 1, InfoAccess::HrmMinOrder(r.info));
    const int64_t high = std::min<int64_t>(n - 1, InfoAccess::HrmMaxOrder(r.info));
    if (order < low || order > high) {
        return ITEM_NO_DATA;
    }
    const std::optional<float> entry =
        r.ex.get(qwdataex::harmonic_array(which), static_cast<uint32_t>(element))
            .at(static_cast<size_t>(order));
    if (!entry) {
        return ITEM_NO_DATA;
    }
    value = *entry;
    return ITEM_OK;
}

// Entry k of a by-order array without the shown-order range (phase angles of the fundamental).
bool ArrayAt(const Request& r, int element, QwHarmonicArray which, int order, double& value)
{
    if (element < 0 || order < 0) {
        return false;
    }
    const std::optional<float> entry =
        r.ex.get(qwdataex::harmonic_array(which), static_cast<uint32_t>(element))
            .at(static_cast<size_t>(order));
    if (!entry) {
        return false;
    }
    value = *entry;
    return true;
}

std::optional<QwNormal> Normal(const Request& r, int element)
{
    return element < 0 ? std::nullopt : r.ex.get(qwdataex::normal, static_cast<uint32_t>(element));
}

// The requested group's record: 5 when the update has no sigma section, 2 when it lacks this group.
int Sigma(const Request& r, QwSigmaGroup& sigma)
{
    if (!r.ex.has(Section::sigma)) {
        return ITEM_INVALID;
    }
    const std::optional<QwSigmaGroup> record = r.ex.get(qwdataex::sigma, r.groupIndex);
    if (!record) {
        return ITEM_NO_DATA;
    }
    sigma = *record;
    return ITEM_OK;
}

// One field of the requested group's record.
int SigmaValue(const Request& r, double QwSigmaGroup::*field, double& value)
{
    QwSigmaGroup sigma{};
    const int status = Sigma(r, sigma);
    if (status == ITEM_OK) {
        value = sigma.*field;
    }
    return status;
}

// Functions 1 to 8: the normal values in the four measuring modes.
int NormalValue(const Request& r, double& value)
{
    struct Row {
        bool current;
        int mode; // under-range flags of this mode; -1 for DC, which has none
        double QwNormal::*element;
        double QwSigmaGroup::*group;
    };
    static const Row kRows[8] = {
        {false, MEASURE_MODE_RMS, &QwNormal::u_rms, &QwSigmaGroup::sigma_u_rms},
        {true, MEASURE_MODE_RMS, &QwNormal::i_rms, &QwSigmaGroup::sigma_i_rms},
        {false, MEASURE_MODE_MEAN, &QwNormal::u_mn, &QwSigmaGroup::sigma_u_mn},
        {true, MEASURE_MODE_MEAN, &QwNormal::i_mn, &QwSigmaGroup::sigma_i_mn},
        {false, -1, &QwNormal::u_dc, &QwSigmaGroup::sigma_u_dc},
        {true, -1, &QwNormal::i_dc, &QwSigmaGroup::sigma_i_dc},
        {false, MEASURE_MODE_RMEAN, &QwNormal::u_rmn, &QwSigmaGroup::sigma_u_rmn},
        {true, MEASURE_MODE_RMEAN, &QwNormal::i_rmn, &QwSigmaGroup::sigma_i_rmn},
    };
    const Row& row = kRows[r.function - 1];

    if (r.order != -1) {
        // A harmonic order of the voltage or current.
        if (r.isElement) {
            return HarmonicAt(r, r.element, row.current ? QwHarmonicArray::i : QwHarmonicArray::u, r.order,
                              value);
        }
        double fundamental = 0.0;
        const int status =
            SigmaValue(r, row.current ? &QwSigmaGroup::sigma_i_1 : &QwSigmaGroup::sigma_u_1, fundamental);
        if (status != ITEM_OK) {
            return status;
        }
        if (r.order != 1) {
            return ITEM_NO_DATA;
        }
        value = fundamental;
        return ITEM_OK;
    }

    if (r.isElement) {
        const std::optional<QwNormal> normal = Normal(r, r.element);
        if (!normal) {
            return ITEM_NO_DATA; // also for a missing normal section
        }
        value = (*normal).*row.element;
        const records::Array<uint8_t> over =
            row.current ? r.header.get(qwdatahdr::i_range_over) : r.header.get(qwdatahdr::u_range_over);
        if (Flag(over, r.element)) {
            return ITEM_OVER_RANGE;
        }
        if (row.mode >= 0 && UnderRange(r, row.current, row.mode)) {
            return ITEM_UNDER_RANGE;
        }
        return ITEM_OK;
    }
    const int status = SigmaValue(r, row.group, value);
    if (status != ITEM_OK) {
        return status;
    }
    if (row.mode >= 0 && UnderRange(r, row.current, row.mode)) {
        return ITEM_UNDER_RANGE;
    }
    return ITEM_OK;
}

// Element value from the normal section or group value from the sigma section.
int NormalOrSigma(const Request& r, double QwNormal::*element, double QwSigmaGroup::*group, double& value)
{
    if (r.isElement) {
        if (!r.ex.has(Section::normal)) {
            return ITEM_INVALID;
        }
        const std::optional<QwNormal> normal = Normal(r, r.element);
        if (!normal) {
            return ITEM_NO_DATA;
        }
        value = (*normal).*element;
        return ITEM_OK;
    }
    if (group == nullptr) {
        return ITEM_NOT_APPLICABLE;
    }
    return SigmaValue(r, group, value);
}

// Element value from the power section or group value from the sigma section.
int PowerOrSigma(const Request& r, double QwPower::*element, double QwSigmaGroup::*group, double& value)
{
    if (r.isElement) {
        if (!r.ex.has(Section::power)) {
            return ITEM_INVALID;
        }
        const std::optional<QwPower> power = r.ex.get(qwdataex::power, static_cast<uint32_t>(r.element));
        if (!power) {
            return ITEM_NO_DATA;
        }
        value = (*power).*element;
        return ITEM_OK;
    }
    return SigmaValue(r, group, value);
}

// Functions 9 to 13: P, S, Q, λ and φ of the update.
int PowerValue(const Request& r, double& value)
{
    if (r.function == 9) {
        const int status = NormalOrSigma(r, &QwNormal::p, &QwSigmaGroup::sigma_p, value);
        if (status != ITEM_OK) {
            return status;
        }
        if (PowerOverRange(r)) {
            return ITEM_OVER_RANGE;
        }
        return PowerUnderRange(r) ? ITEM_UNDER_RANGE : ITEM_OK;
    }
    if (r.ex.get(qwdataex::power_validate) == 0) {
        return ITEM_NOT_APPLICABLE;
    }
    if (r.function == 10 || r.function == 11) {
        const int status = r.function == 10 ? PowerOrSigma(r, &QwPower::s, &QwSigmaGroup::sigma_s, value)
                                            : PowerOrSigma(r, &QwPower::q, &QwSigmaGroup::sigma_q, value);
        if (status != ITEM_OK) {
            return status;
        }
        if (PowerOverRange(r)) {
            return ITEM_OVER_RANGE;
        }
        return PowerUnderRange(r) ? ITEM_UNDER_RANGE : ITEM_OK;
    }
    // λ, and φ judged by λ: a power factor above 2 is invalid, one in (1, 2] counts as 1.
    double lambda = 0.0;
    int status = PowerOrSigma(r, &QwPower::lambda, &QwSigmaGroup::sigma_lambda, lambda);
    if (status != ITEM_OK) {
        return status;
    }
    if (r.function == 12) {
        value = lambda;
    } else {
        status = PowerOrSigma(r, &QwPower::phi, &QwSigmaGroup::sigma_phi, value);
        if (status != ITEM_OK) {
            return status;
        }
    }
    if (lambda > 2.0) {
        return ITEM_INVALID;
    }
    if (lambda > 1.0) {
        value = r.function == 12 ? 1.0 : 0.0;
    }
    return PowerUnderRange(r) ? ITEM_INVALID : ITEM_OK;
}

// Functions 14 to 19: harmonic U, I, P, S, Q and λ, as totals (order -1) or by order.
int HarmonicValue(const Request& r, double& value)
{
    struct Row {
        double QwHarmonicValues::*total;
        QwHarmonicArray array;
        double QwSigmaGroup::*groupTotal;
        double QwSigmaGroup::*groupFirst;
    };
    static const Row kRows[6] = {
        {&QwHarmonicValues::u_total, QwHarmonicArray::u, &QwSigmaGroup::sigma_u_t, &QwSigmaGroup::sigma_u_1},
        {&QwHarmonicValues::i_total, QwHarmonicArray::i, &QwSigmaGroup::sigma_i_t, &QwSigmaGroup::sigma_i_1},
        {&QwHarmonicValues::p_total, QwHarmonicArray::p, &QwSigmaGroup::sigma_p_t, &QwSigmaGroup::sigma_p_1},
        {&QwHarmonicValues::s_total, QwHarmonicArray::s, &QwSigmaGroup::sigma_s_t, &QwSigmaGroup::sigma_s_1},
        {&QwHarmonicValues::q_total, QwHarmonicArray::q, &QwSigmaGroup::sigma_q_t, &QwSigmaGroup::sigma_q_1},
        {&QwHarmonicValues::lambda_total, QwHarmonicArray::lambda, &QwSigmaGroup::sigma_lambda_t,
         &QwSigmaGroup::sigma_lambda_1},
    };
    const Row& row = kRows[r.function - 14];

    if (r.isElement) {
        if (!r.ex.has(Section::harmonic)) {
            return ITEM_INVALID;
        }
        if (r.order != -1) {
            return HarmonicAt(r, r.element, row.array, r.order, value);
        }
        const std::optional<QwHarmonicValues> harmonic =
            r.ex.get(qwdataex::harmonic, static_cast<uint32_t>(r.element));
        if (!harmonic || OrderCount(r, r.element) <= 0) {
            return ITEM_NO_DATA;
        }
        value = (*harmonic).*row.total;
        return ITEM_OK;
    }
    // The records hold only the totals and the fundamentals of groups; S, Q and λ of groups by order only
    // when the instrument says they are valid.
    if (r.order != -1 && r.order != 1) {
        return ITEM_NOT_APPLICABLE;
    }
    if (r.function >= 17 && r.ex.get(qwdataex::hrm_sqllambda_validate) == 0) {
        return ITEM_NOT_APPLICABLE;
    }
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    const int status = SigmaValue(r, r.order == -1 ? row.groupTotal : row.groupFirst, value);
    if (status != ITEM_OK) {
        return status;
    }
    return OrderCount(r, r.group->last) > 0 ? ITEM_OK : ITEM_NO_DATA;
}

// The extra rule of λ(k) and φ(k): at slow update rates and in the special measurement modes a power
// factor under range is invalid.
bool HarmonicLambdaUnderRange(const Request& r)
{
    return (InfoAccess::UpdateRate(r.info) > 249 ||
            !records::IsIntervalMeasMode(InfoAccess::MeasMode(r.info))) &&
           PowerUnderRange(r);
}

int JudgeByLambda(const Request& r, double lambda, double& value, bool isLambda)
{
    if (lambda > 2.0) {
        return ITEM_INVALID;
    }
    if (lambda > 1.0) {
        value = isLambda ? 1.0 : 0.0;
    }
    return HarmonicLambdaUnderRange(r) ? ITEM_INVALID : ITEM_OK;
}

// Function 20: φ(k), judged by λ of the same order.
int HarmonicPhase(const Request& r, double& value)
{
    if (r.order == 0) {
        return ITEM_NOT_APPLICABLE;
    }
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    double lambda = 0.0;
    if (r.order == -1) {
        const std::optional<QwHarmonicValues> harmonic =
            r.ex.get(qwdataex::harmonic, static_cast<uint32_t>(r.element));
        if (!harmonic || OrderCount(r, r.element) <= 0) {
            return ITEM_NO_DATA;
        }
        value = harmonic->phi_total;
        lambda = harmonic->lambda_total;
    } else {
        int status = HarmonicAt(r, r.element, QwHarmonicArray::phase, r.order, value);
        if (status != ITEM_OK) {
            return status;
        }
        status = HarmonicAt(r, r.element, QwHarmonicArray::lambda, r.order, lambda);
        if (status != ITEM_OK) {
            return status;
        }
    }
    return JudgeByLambda(r, lambda, value, false);
}

// Functions 21, 22: phase of U(k) and I(k), for orders 2 up to the highest shown and held.
int HarmonicUiPhase(const Request& r, double& value)
{
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    const int64_t high = std::min<int64_t>(OrderCount(r, r.element) - 1, InfoAccess::HrmMaxOrder(r.info));
    if (r.order < 2 || r.order > high) {
        return ITEM_NOT_APPLICABLE;
    }
    const QwHarmonicArray which = r.function == 21 ? QwHarmonicArray::u_phase : QwHarmonicArray::i_phase;
    return ArrayAt(r, r.element, which, r.order, value) ? ITEM_OK : ITEM_NO_DATA;
}

// Functions 33 to 41: distortion factors of the harmonic record.
int DistortionValue(const Request& r, double& value)
{
    static double QwHarmonicValues::*const kFields[9] = {
        &QwHarmonicValues::u_thd, &QwHarmonicValues::i_thd, &QwHarmonicValues::p_thd,
        &QwHarmonicValues::u_thf, &QwHarmonicValues::i_thf, &QwHarmonicValues::u_tif,
        &QwHarmonicValues::i_tif, &QwHarmonicValues::hvf,   &QwHarmonicValues::hcf,
    };
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    const std::optional<QwHarmonicValues> harmonic =
        r.ex.get(qwdataex::harmonic, static_cast<uint32_t>(r.element));
    if (!harmonic || OrderCount(r, r.element) <= 0) {
        return ITEM_NO_DATA;
    }
    value = (*harmonic).*kFields[r.function - 33];
    return ITEM_OK;
}

// Integration values (50 to 57, 108 to 110) and the MPPT values (142 to 144).
int IntegrationValue(const Request& r, double QwIntegChannel::*element, double QwIntegGroup::*group,
                     double& value)
{
    if (!r.ex.has(Section::integration) || r.ex.get(qwdataex::integ_validate) == 0) {
        return ITEM_NO_DATA;
    }
    if (r.isElement) {
        const std::optional<QwIntegChannel> integ =
            r.ex.get(qwdataex::integ_channel, static_cast<uint32_t>(r.element));
        if (!integ) {
            return ITEM_NO_DATA;
        }
        value = (*integ).*element;
        return ITEM_OK;
    }
    if (group == nullptr) {
        return ITEM_NOT_APPLICABLE;
    }
    const std::optional<QwIntegGroup> integ = r.ex.get(qwdataex::integ_group, r.groupIndex);
    if (!integ) {
        return ITEM_NO_DATA;
    }
    value = (*integ).*group;
    return ITEM_OK;
}

int IntegrationFunction(const Request& r, double& value)
{
    switch (r.function) {
    case 50:
        return IntegrationValue(r, &QwIntegChannel::wp, &QwIntegGroup::sigma_wp, value);
    case 51:
        return IntegrationValue(r, &QwIntegChannel::wp_f, &QwIntegGroup::sigma_wp_f, value);
    case 52:
        return IntegrationValue(r, &QwIntegChannel::wp_n, &QwIntegGroup::sigma_wp_n, value);
    case 53:
        return IntegrationValue(r, &QwIntegChannel::q, &QwIntegGroup::sigma_q, value);
    case 54:
        return IntegrationValue(r, &QwIntegChannel::q_f, &QwIntegGroup::sigma_q_f, value);
    case 55:
        return IntegrationValue(r, &QwIntegChannel::q_n, &QwIntegGroup::sigma_q_n, value);
    case 56:
        return IntegrationValue(r, &QwIntegChannel::ws, &QwIntegGroup::sigma_ws, value);
    case 57:
        return IntegrationValue(r, &QwIntegChannel::wq, &QwIntegGroup::sigma_wq, value);
    case 108:
        return IntegrationValue(r, &QwIntegChannel::p_dc, &QwIntegGroup::sigma_p_dc, value);
    case 109:
        return IntegrationValue(r, &QwIntegChannel::p_dc_f, &QwIntegGroup::sigma_p_dc_f, value);
    case 110:
        return IntegrationValue(r, &QwIntegChannel::p_dc_n, &QwIntegGroup::sigma_p_dc_n, value);
    case 142:
        return IntegrationValue(r, &QwIntegChannel::p_max, nullptr, value);
    case 143:
        return IntegrationValue(r, &QwIntegChannel::eff_mppt_s, nullptr, value);
    case 144:
        return IntegrationValue(r, &QwIntegChannel::eff_mppt_d, nullptr, value);
    default:
        return ITEM_NOT_APPLICABLE;
    }
}

// Group differences: ΔF (64 to 67, 118 to 133), ΔP, ΔQ and Δλ (113 to 115, 145 to 150).
int DeltaValue(const Request& r, double& value)
{
    QwSigmaGroup record{};
    const int status = Sigma(r, record);
    if (status != ITEM_OK) {
        return status;
    }
    const QwSigmaGroup* sigma = &record;
    const int f = r.function;
    if (f >= 64 && f <= 67) {
        const uint32_t number = static_cast<uint32_t>(f - 63);
        if (number > sigma->delta_f_count) {
            return ITEM_NO_DATA;
        }
        // ΔF4, and ΔF2 of a 1P3W or 3P3W group, are current differences.
        const bool current = f == 67 || (f == 65 && (r.group->wiring == 1 || r.group->wiring == 2));
        const int mode =
            current ? InfoAccess::IMode(r.info, r.group->first) : InfoAccess::UMode(r.info, r.group->first);
        if (mode < 0 || mode > 3) {
            return ITEM_NO_DATA;
        }
        value = sigma->delta_f[4 * (number - 1) + static_cast<uint32_t>(mode)];
        return ITEM_OK;
    }
    if (f >= 118 && f <= 133) {
        value = sigma->delta_f[static_cast<size_t>(f - 118)];
        return ITEM_OK;
    }
    const std::array<double, 3>* list = nullptr;
    int first = 0;
    if (f >= 113 && f <= 115) {
        list = &sigma->delta_p;
        first = 113;
    } else if (f >= 145 && f <= 147) {
        list = &sigma->delta_q;
        first = 145;
    } else if (f >= 148 && f <= 150) {
        list = &sigma->delta_lambda;
        first = 148;
    } else {
        return ITEM_NOT_APPLICABLE;
    }
    const uint32_t index = static_cast<uint32_t>(f - first);
    if (index >= sigma->delta_p_count) {
        return ITEM_NO_DATA;
    }
    value = (*list)[index];
    return ITEM_OK;
}

// Functions 68 to 72: fundamental phase differences between the members of a group.
int PhaseDifference(const Request& r, double& value)
{
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    const int i = r.group->first;
    const bool threeMembers = r.group->last - r.group->first + 1 == 3;
    if ((r.function == 69 || r.function == 72) && !threeMembers) {
        return ITEM_NO_DATA;
    }
    if (OrderCount(r, i) < 2) {
        return ITEM_NO_DATA;
    }
    const int j = i + 1;
    const int k = i + 2;
    int other = j;
    QwHarmonicArray otherArray = QwHarmonicArray::u_phase;
    switch (r.function) {
    case 68:
        other = j;
        break;
    case 69:
        other = k;
        break;
    case 70:
        other = i;
        otherArray = QwHarmonicArray::i_phase;
        break;
    case 71:
        other = j;
        otherArray = QwHarmonicArray::i_phase;
        break;
    default:
        other = k;
        otherArray = QwHarmonicArray::i_phase;
        break;
    }
    double first = 0.0;
    double second = 0.0;
    if (!ArrayAt(r, i, QwHarmonicArray::u_phase, 1, first) || !ArrayAt(r, other, otherArray, 1, second)) {
        return ITEM_NO_DATA;
    }
    double difference = first - second;
    if (difference < 0.0) {
        difference += 360.0;
    } else if (difference >= 360.0) {
        difference -= 360.0;
    }
    if (difference > 359.999) {
        difference = 0.0;
    }
    value = difference;
    return ITEM_OK;
}

// Motor values (73 to 77, 107, 134 to 140).
int MotorValue(const Request& r, double& value)
{
    const QwMotorData motor = r.ex.get(qwdataex::motor);
    if (motor.validate == 0) {
        return ITEM_NO_DATA;
    }
    switch (r.function) {
    case 73:
    case 74:
        value = r.function == 73 ? motor.speed : motor.torque;
        if (r.header.get(qwdatahdr::speed_range_over) != 0 ||
            r.header.get(qwdatahdr::torque_range_over) != 0) {
            return ITEM_OVER_RANGE;
        }
        return ITEM_OK;
    case 75:
        value = motor.sync_sp;
        break;
    case 76:
        value = motor.slip;
        break;
    case 77:
        value = motor.pm;
        break;
    case 107:
        value = motor.theta;
        break;
    case 134:
        value = motor.u_in;
        break;
    case 135:
        value = motor.i_in;
        break;
    case 136:
        value = motor.p_in;
        break;
    case 137:
        value = motor.ke;
        break;
    case 138:
        value = motor.kt;
        break;
    case 139:
        value = motor.losser;
        break;
    default:
        value = motor.efficiency;
        break;
    }
    return ITEM_OK;
}

// Function 104: the frequency of the harmonic PLL source.
int PllFrequency(const Request& r, double& value)
{
    const int code = InfoAccess::HrmPllSrc(r.info);
    if (code < 0 || code > 13) {
        return ITEM_INVALID;
    }
    const int element = code / 2;
    if (!Flag(r.header.get(qwdatahdr::hardware_ready), element)) {
        return ITEM_NO_DATA;
    }
    if (!r.ex.has(Section::normal)) {
        return ITEM_INVALID;
    }
    const std::optional<QwNormal> normal = Normal(r, element);
    if (!normal) {
        return ITEM_NO_DATA;
    }
    value = code % 2 == 0 ? normal->u_freq : normal->i_freq;
    return ITEM_OK;
}

} // namespace

int FuncItem::GetValue(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                       const QwInfo* info, const UPDATE_DATA_EX* groups, double& value) const
{
    return GetValue(header, sample, extended, info, groups, m_function, m_element, m_order, value);
}

int FuncItem::GetValue(const QW_DATA_HDR* header, const QW_DATA* /*sample*/, const QW_DATA_EX* extended,
                       const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element, int order,
                       double& value) const
{
    // Without the update's header, processed values or device information there is nothing to read.
    if (header == nullptr || extended == nullptr || info == nullptr) {
        return ITEM_NO_DATA;
    }
    const bool isElement = IsInputElement(element);
    const bool isGroup = IsGroup(element);
    if (isElement && !InfoAccess::CardExist(*info, element)) {
        return ITEM_NOT_APPLICABLE;
    }
    const uint32_t mode = header->get(qwdatahdr::current_meas_mode);
    if (IsFftMode(mode) && order != -1) {
        return ITEM_NO_DATA; // the FFT modes carry no harmonic orders
    }
    const FuncCatalogueRow* row = GetFuncCatalogueRow(function);
    if (row == nullptr) {
        return ITEM_NOT_APPLICABLE;
    }
    switch (row->element) {
    case ELEMENT_NONE:
        break;
    case ELEMENT_ANY:
        if (!isElement && !isGroup) {
            return ITEM_NOT_APPLICABLE;
        }
        break;
    case ELEMENT_INPUT_ONLY:
        if (!isElement) {
            return ITEM_NOT_APPLICABLE;
        }
        break;
    case ELEMENT_GROUP_ONLY:
        if (!isGroup) {
            return ITEM_NOT_APPLICABLE;
        }
        break;
    }
    // Functions without orders take only -1; U and I (1 to 8) also read harmonic orders.
    if (row->hasOrder == 0 && order != -1 && !(function >= 1 && function <= 8)) {
        return ITEM_NOT_APPLICABLE;
    }
    uint32_t groupIndex = 0;
    const ELEMENT_GROUP* group = nullptr;
    const bool groupRequest = row->element != ELEMENT_NONE && isGroup;
    if (groupRequest) {
        groupIndex = static_cast<uint32_t>(element - m_firstGroup);
        if (groups == nullptr || groupIndex >= groups->groups.size()) {
            return ITEM_NO_DATA;
        }
        group = &groups->groups[groupIndex];
    }
    const Request r{*header,      *extended,  *info, groups,
                    function,     element,    order, row->element != ELEMENT_NONE && isElement,
                    groupRequest, groupIndex, group};

    switch (function) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return NormalValue(r, value);
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return PowerValue(r, value);
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
        return HarmonicValue(r, value);
    case 19: {
        const int status = HarmonicValue(r, value);
        if (status != ITEM_OK) {
            return status;
        }
        return JudgeByLambda(r, value, value, true);
    }
    case 20:
        return HarmonicPhase(r, value);
    case 21:
    case 22:
        return HarmonicUiPhase(r, value);
    case 23:
        return NormalOrSigma(r, &QwNormal::u_freq, nullptr, value);
    case 24:
        return NormalOrSigma(r, &QwNormal::i_freq, nullptr, value);
    case 25:
        return HarmonicAt(r, element, QwHarmonicArray::z, order, value);
    case 26:
        return HarmonicAt(r, element, QwHarmonicArray::rs, order, value);
    case 27:
        return HarmonicAt(r, element, QwHarmonicArray::xs, order, value);
    case 28:
        return HarmonicAt(r, element, QwHarmonicArray::rp, order, value);
    case 29:
        return HarmonicAt(r, element, QwHarmonicArray::xp, order, value);
    case 30:
        return HarmonicAt(r, element, QwHarmonicArray::u_hdf, order, value);
    case 31:
        return HarmonicAt(r, element, QwHarmonicArray::i_hdf, order, value);
    case 32:
        return HarmonicAt(r, element, QwHarmonicArray::p_hdf, order, value);
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
        return DistortionValue(r, value);
    case 42:
        return NormalOrSigma(r, &QwNormal::u_pk_p, nullptr, value);
    case 43:
        return NormalOrSigma(r, &QwNormal::u_pk_n, nullptr, value);
    case 44:
        return NormalOrSigma(r, &QwNormal::i_pk_p, nullptr, value);
    case 45:
        return NormalOrSigma(r, &QwNormal::i_pk_n, nullptr, value);
    case 46:
        return NormalOrSigma(r, &QwNormal::u_cf, nullptr, value);
    case 47:
        return NormalOrSigma(r, &QwNormal::i_cf, nullptr, value);
    case 48:
        return NormalOrSigma(r, &QwNormal::pc, &QwSigmaGroup::sigma_pc, value);
    case 141:
        return NormalOrSigma(r, &QwNormal::p_pk_p, nullptr, value);
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 108:
    case 109:
    case 110:
    case 142:
    case 143:
    case 144:
        return IntegrationFunction(r, value);
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63: {
        const uint32_t index = static_cast<uint32_t>(function - 58);
        if (extended->get(qwdataex::eta_on, index).value_or(0) == 0) {
            return ITEM_NO_DATA;
        }
        value = extended->get(qwdataex::eta, index).value_or(0.0);
        return ITEM_OK;
    }
    case 68:
    case 69:
    case 70:
    case 71:
    case 72:
        return PhaseDifference(r, value);
    case 73:
    case 74:
    case 75:
    case 76:
    case 77:
    case 107:
    case 134:
    case 135:
    case 136:
    case 137:
    case 138:
    case 139:
    case 140:
        return MotorValue(r, value);
    case 104:
        return PllFrequency(r, value);
    case 111:
        value = extended->get(qwdataex::u_def_1);
        return ITEM_OK;
    case 112:
        value = extended->get(qwdataex::u_def_2);
        return ITEM_OK;
    case 116:
    case 117: {
        // U and I in the element's own measuring mode (a group's: its first member's).
        const int member = isGroup ? group->first : element;
        const int mode =
            function == 116 ? InfoAccess::UMode(*info, member) : InfoAccess::IMode(*info, member);
        if (mode < 0 || mode > 3) {
            return ITEM_NO_DATA;
        }
        static const int kByMode[4] = {1, 3, 5, 7}; // Urms, Umn, Udc, Urmn
        const int chosen = kByMode[mode] + (function == 117 ? 1 : 0);
        return GetValue(header, nullptr, extended, info, groups, chosen, element, order, value);
    }
    default:
        break;
    }
    if (function >= 64 && function <= 67) {
        return DeltaValue(r, value);
    }
    if ((function >= 113 && function <= 115) || (function >= 118 && function <= 133) ||
        (function >= 145 && function <= 150)) {
        return DeltaValue(r, value);
    }
    if (function >= 78 && function <= 97) {
        const uint32_t index = static_cast<uint32_t>(function - 78);
        if (!InfoAccess::UserDefine(*info, index)) {
            return ITEM_NO_DATA;
        }
        value = extended->get(qwdataex::user_data, index).value_or(0.0);
        return ITEM_OK;
    }
    // 0, 49 (the time is a text of its own), 98 to 103, 105, 106: no value.
    return ITEM_NOT_APPLICABLE;
}
