// FuncItem::GetValue: one catalogue item out of the records of one update.

#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncBehaviour.h"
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
    const FuncItem& item;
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
        return UnderFlag(r.groups, false, catalogue::UMode(r.info, r.element), r.element) ||
               UnderFlag(r.groups, true, catalogue::IMode(r.info, r.element), r.element);
    }
    const int uMode = catalogue::UMode(r.info, r.group->first);
    const int iMode = catalogue::IMode(r.info, r.group->first);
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
    const int64_t low = std::min<int64_t>(n - 1, catalogue::HrmMinOrder(r.info));
    const int64_t high = std::min<int64_t>(n - 1, catalogue::HrmMaxOrder(r.info));
    if (order < low || order > high) {
        return ITEM_NO_DATA;
    }
    return ArrayAt(r, element, which, order, value) ? ITEM_OK : ITEM_NO_DATA;
}

std::optional<QwNormal> Normal(const Request& r, int element)
{
    return element < 0 ? std::nullopt : r.ex.get(qwdataex::normal, static_cast<uint32_t>(element));
}

// One field of an element's normal record, read alone rather than with the whole record: the record's
// doubles lie in the order of QwNormal::fields, eight bytes each. Absent exactly when the record is.
std::optional<double> NormalField(const Request& r, int element, double QwNormal::*field)
{
    if (element < 0) {
        return std::nullopt;
    }
    for (size_t k = 0; k < std::size(QwNormal::fields); ++k) {
        if (QwNormal::fields[k] == field) {
            return r.ex.get(qwdataex::doubles(QwDataExRecord::normal), static_cast<uint32_t>(element),
                            static_cast<uint32_t>(k * sizeof(double)));
        }
    }
    return std::nullopt;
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

using Behaviour = FuncBehaviour;

// U and I in one measuring mode; with an order, the harmonic of the voltage or current.
int NormalValue(const Request& r, const Behaviour& b, double& value)
{
    if (r.order != -1) {
        if (r.isElement) {
            return HarmonicAt(r, r.element, b.array, r.order, value);
        }
        double fundamental = 0.0;
        const int status = SigmaValue(r, b.sigmaFirst, fundamental);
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
        const std::optional<double> field = NormalField(r, r.element, b.normal);
        if (!field) {
            return ITEM_NO_DATA; // also for a missing normal section
        }
        value = *field;
        const records::Array<uint8_t> over =
            r.header.get(b.current ? qwdatahdr::i_range_over : qwdatahdr::u_range_over);
        if (Flag(over, r.element)) {
            return ITEM_OVER_RANGE;
        }
        if (b.mode >= 0 && UnderRange(r, b.current, b.mode)) {
            return ITEM_UNDER_RANGE;
        }
        return ITEM_OK;
    }
    const int status = SigmaValue(r, b.sigma, value);
    if (status != ITEM_OK) {
        return status;
    }
    if (b.mode >= 0 && UnderRange(r, b.current, b.mode)) {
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
        const std::optional<double> field = NormalField(r, r.element, element);
        if (!field) {
            return ITEM_NO_DATA;
        }
        value = *field;
        return ITEM_OK;
    }
    if (group == nullptr) {
        return ITEM_NOT_APPLICABLE;
    }
    return SigmaValue(r, group, value);
}

int NormalOrSigmaValue(const Request& r, const Behaviour& b, double& value)
{
    return NormalOrSigma(r, b.normal, b.sigma, value);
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

int JudgePower(const Request& r, int status)
{
    if (status != ITEM_OK) {
        return status;
    }
    if (PowerOverRange(r)) {
        return ITEM_OVER_RANGE;
    }
    return PowerUnderRange(r) ? ITEM_UNDER_RANGE : ITEM_OK;
}

// P of the update.
int ActivePower(const Request& r, const Behaviour& b, double& value)
{
    return JudgePower(r, NormalOrSigma(r, b.normal, b.sigma, value));
}

// S and Q, valid when the instrument says so.
int PowerValue(const Request& r, const Behaviour& b, double& value)
{
    if (r.ex.get(qwdataex::power_validate) == 0) {
        return ITEM_NOT_APPLICABLE;
    }
    return JudgePower(r, PowerOrSigma(r, b.power, b.sigma, value));
}

// A value judged by its power factor: above 2 it is invalid, in (1, 2] λ counts as 1 and φ as 0, and
// under range it is invalid.
int JudgeLambda(double lambda, double& value, bool isLambda, bool underRange)
{
    if (lambda > 2.0) {
        return ITEM_INVALID;
    }
    if (lambda > 1.0) {
        value = isLambda ? 1.0 : 0.0;
    }
    return underRange ? ITEM_INVALID : ITEM_OK;
}

// λ, and φ judged by λ.
int LambdaPhi(const Request& r, const Behaviour& b, double& value)
{
    if (r.ex.get(qwdataex::power_validate) == 0) {
        return ITEM_NOT_APPLICABLE;
    }
    const bool isLambda = b.power == &QwPower::lambda;
    double lambda = 0.0;
    int status = PowerOrSigma(r, &QwPower::lambda, &QwSigmaGroup::sigma_lambda, lambda);
    if (status != ITEM_OK) {
        return status;
    }
    if (isLambda) {
        value = lambda;
    } else {
        status = PowerOrSigma(r, b.power, b.sigma, value);
        if (status != ITEM_OK) {
            return status;
        }
    }
    return JudgeLambda(lambda, value, isLambda, PowerUnderRange(r));
}

// Harmonic U, I, P, S, Q and λ, as totals (order -1) or by order.
int HarmonicValue(const Request& r, const Behaviour& b, double& value)
{
    if (r.isElement) {
        if (!r.ex.has(Section::harmonic)) {
            return ITEM_INVALID;
        }
        if (r.order != -1) {
            return HarmonicAt(r, r.element, b.array, r.order, value);
        }
        const std::optional<QwHarmonicValues> harmonic =
            r.ex.get(qwdataex::harmonic, static_cast<uint32_t>(r.element));
        if (!harmonic || OrderCount(r, r.element) <= 0) {
            return ITEM_NO_DATA;
        }
        value = (*harmonic).*b.harmonic;
        return ITEM_OK;
    }
    // The records hold only the totals and the fundamentals of groups; S, Q and λ of groups by order only
    // when the instrument says they are valid.
    if (r.order != -1 && r.order != 1) {
        return ITEM_NOT_APPLICABLE;
    }
    if (b.flag && r.ex.get(qwdataex::hrm_sqllambda_validate) == 0) {
        return ITEM_NOT_APPLICABLE;
    }
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    const int status = SigmaValue(r, r.order == -1 ? b.sigma : b.sigmaFirst, value);
    if (status != ITEM_OK) {
        return status;
    }
    return OrderCount(r, r.group->last) > 0 ? ITEM_OK : ITEM_NO_DATA;
}

// The extra rule of λ(k) and φ(k): at slow update rates and in the special measurement modes a power
// factor under range is invalid.
bool HarmonicLambdaUnderRange(const Request& r)
{
    return (catalogue::UpdateRate(r.info) > 249 ||
            !records::IsIntervalMeasMode(catalogue::MeasMode(r.info))) &&
           PowerUnderRange(r);
}

int JudgeByLambda(const Request& r, double lambda, double& value, bool isLambda)
{
    return JudgeLambda(lambda, value, isLambda, HarmonicLambdaUnderRange(r));
}

// λ(k), judged by itself.
int HarmonicLambda(const Request& r, const Behaviour& b, double& value)
{
    const int status = HarmonicValue(r, b, value);
    if (status != ITEM_OK) {
        return status;
    }
    return JudgeByLambda(r, value, value, true);
}

// φ(k), judged by λ of the same order.
int HarmonicPhase(const Request& r, const Behaviour&, double& value)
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

// Phase of U(k) and I(k), for orders 2 up to the highest shown and held.
int HarmonicUiPhase(const Request& r, const Behaviour& b, double& value)
{
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    const int64_t high = std::min<int64_t>(OrderCount(r, r.element) - 1, catalogue::HrmMaxOrder(r.info));
    if (r.order < 2 || r.order > high) {
        return ITEM_NOT_APPLICABLE;
    }
    return ArrayAt(r, r.element, b.array, r.order, value) ? ITEM_OK : ITEM_NO_DATA;
}

// Z, Rs, Xs, Rp, Xp and the harmonic distortion factors by order.
int HarmonicArrayValue(const Request& r, const Behaviour& b, double& value)
{
    return HarmonicAt(r, r.element, b.array, r.order, value);
}

// Distortion factors of the harmonic record.
int DistortionValue(const Request& r, const Behaviour& b, double& value)
{
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    const std::optional<QwHarmonicValues> harmonic =
        r.ex.get(qwdataex::harmonic, static_cast<uint32_t>(r.element));
    if (!harmonic || OrderCount(r, r.element) <= 0) {
        return ITEM_NO_DATA;
    }
    value = (*harmonic).*b.harmonic;
    return ITEM_OK;
}

// Integration values and the MPPT values.
int IntegrationValue(const Request& r, const Behaviour& b, double& value)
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
        value = (*integ).*b.integ;
        return ITEM_OK;
    }
    if (b.integGroup == nullptr) {
        return ITEM_NOT_APPLICABLE;
    }
    const std::optional<QwIntegGroup> integ = r.ex.get(qwdataex::integ_group, r.groupIndex);
    if (!integ) {
        return ITEM_NO_DATA;
    }
    value = (*integ).*b.integGroup;
    return ITEM_OK;
}

int EtaValue(const Request& r, const Behaviour& b, double& value)
{
    if (r.ex.get(qwdataex::eta_on, b.index).value_or(0) == 0) {
        return ITEM_NO_DATA;
    }
    value = r.ex.get(qwdataex::eta, b.index).value_or(0.0);
    return ITEM_OK;
}

// ΔF1 to ΔF4 in the measuring mode of the group's first member.
int DeltaF(const Request& r, const Behaviour& b, double& value)
{
    QwSigmaGroup sigma{};
    const int status = Sigma(r, sigma);
    if (status != ITEM_OK) {
        return status;
    }
    if (b.index > sigma.delta_f_count) {
        return ITEM_NO_DATA;
    }
    // ΔF2 of a 1P3W or 3P3W group is a current difference.
    const bool current = b.side == DeltaSide::current || (b.side == DeltaSide::currentInTwoWire &&
                                                          (r.group->wiring == 1 || r.group->wiring == 2));
    const int mode =
        current ? catalogue::IMode(r.info, r.group->first) : catalogue::UMode(r.info, r.group->first);
    if (mode < 0 || mode > 3) {
        return ITEM_NO_DATA;
    }
    value = sigma.delta_f[4 * (b.index - 1u) + static_cast<uint32_t>(mode)];
    return ITEM_OK;
}

// One ΔF entry by number and mode.
int DeltaFEntry(const Request& r, const Behaviour& b, double& value)
{
    QwSigmaGroup sigma{};
    const int status = Sigma(r, sigma);
    if (status == ITEM_OK) {
        value = sigma.delta_f[b.index];
    }
    return status;
}

// ΔP, ΔQ and Δλ, valid up to the record's count.
int DeltaList(const Request& r, const Behaviour& b, double& value)
{
    QwSigmaGroup sigma{};
    const int status = Sigma(r, sigma);
    if (status != ITEM_OK) {
        return status;
    }
    if (b.index >= sigma.delta_p_count) {
        return ITEM_NO_DATA;
    }
    value = (sigma.*b.deltaList)[b.index];
    return ITEM_OK;
}

// Fundamental phase differences between the first member of a group and another member's U or I.
int PhaseDifference(const Request& r, const Behaviour& b, double& value)
{
    if (!r.ex.has(Section::harmonic)) {
        return ITEM_INVALID;
    }
    const int i = r.group->first;
    const bool threeMembers = r.group->last - r.group->first + 1 == 3;
    if (b.flag && !threeMembers) {
        return ITEM_NO_DATA;
    }
    if (OrderCount(r, i) < 2) {
        return ITEM_NO_DATA;
    }
    double first = 0.0;
    double second = 0.0;
    if (!ArrayAt(r, i, QwHarmonicArray::u_phase, 1, first) || !ArrayAt(r, i + b.index, b.array, 1, second)) {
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

// Motor values; speed and torque are over range with the motor input's range flags.
int MotorValue(const Request& r, const Behaviour& b, double& value)
{
    const QwMotorData motor = r.ex.get(qwdataex::motor);
    if (motor.validate == 0) {
        return ITEM_NO_DATA;
    }
    value = motor.*b.motor;
    if (b.flag &&
        (r.header.get(qwdatahdr::speed_range_over) != 0 || r.header.get(qwdatahdr::torque_range_over) != 0)) {
        return ITEM_OVER_RANGE;
    }
    return ITEM_OK;
}

// The frequency of the harmonic PLL source.
int PllFrequency(const Request& r, const Behaviour&, double& value)
{
    const int code = catalogue::HrmPllSrc(r.info);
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

int UserFormula(const Request& r, const Behaviour& b, double& value)
{
    value = r.ex.get(b.index == 0 ? qwdataex::u_def_1 : qwdataex::u_def_2);
    return ITEM_OK;
}

// U and I in the element's own measuring mode (a group's: its first member's).
int MeasuringMode(const Request& r, const Behaviour& b, double& value)
{
    const int member = r.isGroup ? r.group->first : r.element;
    const int mode = b.current ? catalogue::IMode(r.info, member) : catalogue::UMode(r.info, member);
    if (mode < 0 || mode > 3) {
        return ITEM_NO_DATA;
    }
    static const int kByMode[4] = {1, 3, 5, 7}; // Urms, Umn, Udc, Urmn
    const int chosen = kByMode[mode] + (b.current ? 1 : 0);
    return r.item.GetValue(&r.header, nullptr, &r.ex, &r.info, r.groups, chosen, r.element, r.order, value);
}

int UserData(const Request& r, const Behaviour& b, double& value)
{
    if (!catalogue::UserDefine(r.info, b.index)) {
        return ITEM_NO_DATA;
    }
    value = r.ex.get(qwdataex::user_data, b.index).value_or(0.0);
    return ITEM_OK;
}

int NoValue(const Request&, const Behaviour&, double&)
{
    return ITEM_NOT_APPLICABLE;
}

// Readers by FuncValue.
using Reader = int (*)(const Request&, const Behaviour&, double&);
constexpr Reader kReaders[] = {
    NoValue,          NormalValue,   ActivePower,     PowerValue,         LambdaPhi,       HarmonicValue,
    HarmonicLambda,   HarmonicPhase, HarmonicUiPhase, HarmonicArrayValue, DistortionValue, NormalOrSigmaValue,
    IntegrationValue, EtaValue,      DeltaF,          DeltaFEntry,        DeltaList,       PhaseDifference,
    MotorValue,       PllFrequency,  UserFormula,     MeasuringMode,      UserData,
};
static_assert(std::size(kReaders) == static_cast<size_t>(FuncValue::Count), "one reader per kind");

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
    if (isElement && !catalogue::CardExist(*info, element)) {
        return ITEM_NOT_APPLICABLE;
    }
    const uint32_t mode = header->get(qwdatahdr::current_meas_mode);
    if (IsFftMode(mode) && order != -1) {
        return ITEM_NO_DATA; // the FFT modes carry no harmonic orders
    }
    const FuncCatalogueRow* row = GetFuncCatalogueRow(function);
    const FuncBehaviour* behaviour = GetFuncBehaviour(function);
    if (row == nullptr || behaviour == nullptr) {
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
    if (row->hasOrder == 0 && order != -1 && behaviour->value != FuncValue::Normal) {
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
    const Request r{*this,        *header,    *extended,
                    *info,        groups,     function,
                    element,      order,      row->element != ELEMENT_NONE && isElement,
                    groupRequest, groupIndex, group};

    return kReaders[static_cast<size_t>(behaviour->value)](r, *behaviour, value);
}
