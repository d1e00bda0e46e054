// FuncItem: captions, ranges, number texts and the per-update range state.

#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncBehaviour.h"
#include "base/catalogue/FuncItem.h"
#include "base/catalogue/InfoAccess.h"
#include "base/catalogue/ValueText.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives a text for functions without an order too: their order is set to -1 beforehand, and the
// short GetItemContents leaves the resulting "(Tot)" out of the caption.
std::wstring OrderText(int order)
{
    if (order == -1) {
        return L"(Tot)";
    }
    if (order == 0) {
        return L"(dc)";
    }
    return L"(" + std::to_wstring(order) + L")";
}

// The group entry of an element number, or nullptr when it names no listed group.
const ELEMENT_GROUP* GroupOf(const FuncItem& item, const UPDATE_DATA_EX* groups, int element)
{
    if (groups == nullptr || !item.IsGroup(element)) {
        return nullptr;
    }
    const size_t index = static_cast<size_t>(element - item.GetFirstGroup());
    // The layout and the group list are set separately, so a number can be a group of the layout
    // and still have no entry here.
    return index < groups->groups.size() ? &groups->groups[index] : nullptr;
}

double ArrayValue(const records::Array<double>& values, int element)
{
    // The sign is tested before the cast, since -1, the number for "no element", would turn into a
    // huge index.
    return element >= 0 ? values.value(static_cast<size_t>(element), 0.0) : 0.0;
}

// The range of an element, or for a group the largest among its members, starting from range.
template <class RangeOfElement>
void RangeOf(const FuncItem& item, const UPDATE_DATA_EX* groups, int element, RangeOfElement rangeOf,
             double& range)
{
    if (item.IsInputElement(element)) {
        // An input element replaces the value passed in, while a group can only raise it. A number
        // that is neither leaves it as it came.
        range = rangeOf(element);
    } else if (const ELEMENT_GROUP* group = GroupOf(item, groups, element)) {
        // first and last are both members. Ranges 300, 600 and 150 with a starting value of 0 give
        // 600.
        for (int m = group->first; m <= group->last; ++m) {
            range = std::max(range, rangeOf(m));
        }
    }
}

bool IsUnderThreshold(double value, double range, bool atMinimum)
{
    // The limit is 0.5 % of the range, or 1.5 % on the smallest one: for a range of 300 that is
    // 1.5 or 4.5. A value exactly on the limit counts as under range.
    const double threshold = 0.005 * range * (atMinimum ? 3.0 : 1.0);
    return value <= threshold;
}

// Makes a flag list hold at least count entries, so that a record sized for fewer elements (or not
// sized at all) is written inside its bounds.
std::vector<uint8_t>& FlagList(std::vector<std::vector<uint8_t>>& lists, int mode, size_t count)
{
    // The mode is used directly as an index, so it must lie in 0 to 3. Growing the outer list can
    // move the inner ones, so a returned reference should be used before the next call on the same
    // lists.
    if (lists.size() < 4) {
        lists.resize(4);
    }
    std::vector<uint8_t>& list = lists[static_cast<size_t>(mode)];
    // The list grows but never shrinks; entries already there keep their flags and new ones start
    // at 0.
    if (list.size() < count) {
        list.resize(count, 0);
    }
    return list;
}

// What GetItemInfo may change for one item.
struct ItemText {
    // The strings are references to the caller's output arguments, so a rule writes straight into
    // the result and the object must not outlive the GetItemInfo call.
    const FuncItem& item;
    const QwInfo* info;
    const UPDATE_DATA_EX* groups;
    // Null for input elements and for groups without an entry. When it is set, groups is set as
    // well, because GroupOf finds no entry without it.
    const ELEMENT_GROUP* group;
    int element;
    std::wstring& name;
    std::wstring& unit;
    std::wstring& elementText;
};

// Keeps the catalogue texts that GetItemInfo has filled in before the rule runs.
void Plain(const ItemText&, const FuncBehaviour&) {}

void Blank(const ItemText& t, const FuncBehaviour&)
{
    // The short GetItemContents compares the name with this same text to leave the element text
    // off, so the two literals must stay equal.
    t.name = L"------";
    t.unit.clear();
}

void Caption(const ItemText& t, const FuncBehaviour& b)
{
    t.name = b.caption;
}

void NoElementText(const ItemText& t, const FuncBehaviour&)
{
    // A group keeps its symbol, so the caption still tells ∑A from ∑B.
    if (t.item.IsInputElement(t.element)) {
        t.elementText.clear();
    }
}

// ΔF2 of a 1P3W or 3P3W group is a current difference.
void DeltaF2(const ItemText& t, const FuncBehaviour& b)
{
    if (t.group != nullptr && (t.group->wiring == 1 || t.group->wiring == 2)) {
        t.unit = L"A";
    }
    NoElementText(t, b);
}

// "φUi-Uj": the first member against the other member's U or I.
void PhaseName(const ItemText& t, const FuncBehaviour& b)
{
    // The caption built below names its elements itself. The element text is dropped even when one
    // of the early returns keeps the catalogue name.
    t.elementText.clear();
    if (t.group == nullptr || t.groups->phase_name_flag != 0) {
        return;
    }
    // Members are stored from 0 and shown from 1. A group of members 0 to 2 with index 1 on the
    // voltage phase array gives "φU1-U2"; with index 2 it gives "φU1-U3".
    const int first = t.group->first + 1;
    const bool threeMembers = t.group->last - t.group->first + 1 == 3;
    if (b.flag && !threeMembers) {
        return; // the differences to a third member exist only for groups of three
    }
    const wchar_t* other = b.array == QwHarmonicArray::u_phase ? L"-U" : L"-I";
    t.name = L"φU" + std::to_wstring(first) + other + std::to_wstring(first + b.index);
}

void SpeedUnit(const ItemText& t, const FuncBehaviour&)
{
    // Without device information the catalogue's unit stays; the torque, Pm and user-defined rules
    // do the same.
    if (t.info != nullptr) {
        t.unit = catalogue::SpeedUnit(*t.info);
    }
}

void TorqueUnit(const ItemText& t, const FuncBehaviour&)
{
    if (t.info != nullptr) {
        t.unit = catalogue::TorqueUnit(*t.info);
    }
}

void PmUnit(const ItemText& t, const FuncBehaviour&)
{
    if (t.info != nullptr) {
        t.unit = catalogue::PmUnit(*t.info);
    }
}

void UserUnit(const ItemText& t, const FuncBehaviour& b)
{
    // The unit from the device information applies only when the user definition at this index is
    // switched on; otherwise the catalogue's unit remains.
    if (t.info != nullptr && catalogue::UserDefine(*t.info, b.index)) {
        t.unit = catalogue::UserDefUnit(*t.info, b.index);
    }
}

// Rules by FuncInfo.
using InfoRule = void (*)(const ItemText&, const FuncBehaviour&);
// Indexed by the FuncInfo value, so the entries must follow the order of that enumeration. The
// assertion below checks the count alone: two swapped entries would still compile.
constexpr InfoRule kInfoRules[] = {Plain,     Blank,     Caption,    NoElementText, DeltaF2,
                                   PhaseName, SpeedUnit, TorqueUnit, PmUnit,        UserUnit};
static_assert(std::size(kInfoRules) == static_cast<size_t>(FuncInfo::Count), "one rule per kind");

} // namespace

void FuncItem::GetItemInfo(const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element,
                           int order, std::wstring& name, std::wstring& unit, std::wstring& elementText,
                           std::wstring& orderText) const
{
    // The catalogue texts go in first, because a rule changes only what differs for its function
    // and relies on the rest being set. A function without a behaviour row keeps them as they are.
    name = GetFunctionName(function);
    unit = GetFunctionSI(function);
    elementText = GetElementSymbol(element);
    orderText = OrderText(order);

    const FuncBehaviour* behaviour = GetFuncBehaviour(function);
    if (behaviour == nullptr) {
        return;
    }
    const ItemText text{*this,   info, groups, GroupOf(*this, groups, element),
                        element, name, unit,   elementText};
    kInfoRules[static_cast<size_t>(behaviour->info)](text, *behaviour);
}

void FuncItem::GetVRange(const QW_DATA_HDR* header, const UPDATE_DATA_EX* groups, int element,
                         double& range) const
{
    // Without a header the caller's value stays untouched, so it should be initialised before the
    // call. The current and power versions work the same way.
    if (header != nullptr) {
        RangeOf(
            *this, groups, element,
            [header](int m) { return ArrayValue(header->get(qwdatahdr::u_real_range), m); }, range);
    }
}

void FuncItem::GetCRange(const QW_DATA_HDR* header, const UPDATE_DATA_EX* groups, int element,
                         double& range) const
{
    if (header != nullptr) {
        RangeOf(
            *this, groups, element,
            [header](int m) { return ArrayValue(header->get(qwdatahdr::i_real_range), m); }, range);
    }
}

void FuncItem::GetPRange(const QW_DATA_HDR* header, const UPDATE_DATA_EX* groups, int element,
                         double& range) const
{
    if (header != nullptr) {
        RangeOf(
            *this, groups, element,
            [header](int m) {
                // The product is taken per member before the largest is chosen. Members with 300 V
                // and 5 A, and 150 V and 20 A, give 1500 and 3000, so the result is 3000 and not
                // 300 times 20.
                return ArrayValue(header->get(qwdatahdr::u_real_range), m) *
                       ArrayValue(header->get(qwdatahdr::i_real_range), m);
            },
            range);
    }
}

void FuncItem::GetDataFormat(const QW_DATA_HDR* header, const QwInfo* /*info*/, const UPDATE_DATA_EX* groups,
                             DATA_FORMAT& kind, int function, int element, std::wstring& prefix,
                             double& value) const
{
    const FuncCatalogueRow* row = GetFuncCatalogueRow(function);
    kind = row != nullptr ? row->format : DATA_FORMAT_4DEC_LIMIT;
    // Starting from 0 lets the largest member decide for a group. It is also the range used when
    // the header is missing or the element number is unknown.
    double range = 0.0;
    switch (kind) {
    case DATA_FORMAT_VRANGE:
        GetVRange(header, groups, element, range);
        break;
    case DATA_FORMAT_CRANGE:
        GetCRange(header, groups, element, range);
        break;
    case DATA_FORMAT_PRANGE:
        GetPRange(header, groups, element, range);
        break;
    default:
        // The fixed kinds need no range: prefix and value go back as they came in.
        return;
    }
    catalogue::ApplyRangeFormat(range, kind, prefix, value);
}

int FuncItem::GetItemContents(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                              const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element,
                              int order, std::wstring& name, std::wstring& value, std::wstring& unit,
                              std::wstring& elementText, std::wstring& prefix, std::wstring& orderText) const
{
    name = L"------";
    unit.clear();
    elementText.clear();
    orderText.clear();
    // Normalising the order and the element here lets callers pass whatever is selected. An
    // element of -1 yields an empty element text and also skips the readiness test in ValueText,
    // which applies to input elements.
    if (HaveOrder(function) == 0) {
        order = -1;
    }
    if (HaveElement(function) == ELEMENT_NONE) {
        element = -1;
    }
    GetItemInfo(info, groups, function, element, order, name, unit, elementText, orderText);
    bool numberShown = false;
    const int result = ValueText(header, sample, extended, info, groups, function, element, order, value,
                                 prefix, numberShown);
    // data_valid needs its own test: ValueText replaces the text by dashes when it is 0 but leaves
    // numberShown as it was, so the flag alone could keep a unit beside the dashes.
    if (groups != nullptr && groups->hide_unit != 0 && (!numberShown || groups->data_valid == 0)) {
        unit.clear();
    }
    return result;
}

int FuncItem::GetItemValue(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                           const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element,
                           int order, std::wstring& value, std::wstring& prefix) const
{
    // These two adjustments must match those in GetItemContents, or the same item would give
    // different texts through the two calls.
    if (HaveOrder(function) == 0) {
        order = -1;
    }
    if (HaveElement(function) == ELEMENT_NONE) {
        element = -1;
    }
    bool numberShown = false;
    return ValueText(header, sample, extended, info, groups, function, element, order, value, prefix,
                     numberShown);
}

int FuncItem::ValueText(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                        const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element,
                        int order, std::wstring& value, std::wstring& prefix, bool& numberShown) const
{
    // Dashes and ITEM_NO_DATA are the starting state, so a branch that finds nothing can simply
    // fall through. The cases are tested from general to specific: missing records, PLL source,
    // element readiness, integration time, and then ordinary numbers through GetValue.
    value = L"------";
    prefix.clear();
    numberShown = false;
    const FuncBehaviour* behaviour = GetFuncBehaviour(function);
    const FuncText text = behaviour != nullptr ? behaviour->text : FuncText::Number;
    int result = ITEM_NO_DATA;
    if (header == nullptr || extended == nullptr || info == nullptr) {
        // Nothing measured yet (a missing header or device information counts the same).
        if (function == 0) {
            // Function 0 shows an empty text instead of dashes, here and in the data_valid test at
            // the end.
            value.clear();
        }
    } else if (text == FuncText::PllSource) {
        // Comes before the readiness test because the source is read from the device information
        // and does not depend on an element's values.
        value = GetPllSourceName(catalogue::HrmPllSrc(*info));
        result = ITEM_OK;
    } else if (IsInputElement(element) &&
               header->get(qwdatahdr::hardware_ready).value(static_cast<size_t>(element), 0) == 0) {
        result = ITEM_NO_DATA; // the element is not ready: its values mean nothing
    } else if (text == FuncText::IntegrationTime) {
        if (!IsInputElement(element)) {
            value.clear();
            // The time exists per input element, so a group gets an empty text. An input element
            // whose integration is not valid keeps the dashes and ITEM_NO_DATA.
            result = ITEM_NOT_APPLICABLE;
        } else if (extended->get(qwdataex::integ_validate) != 0) {
            // The instrument counts the time in a 64-bit field; the text shows its low 32 bits.
            value = catalogue::FormatIntegrationTime(
                static_cast<int32_t>(extended->get(qwdataex::integ_time) & 0xffffffffu));
            result = ITEM_OK;
            numberShown = true;
        }
    } else {
        double number = 0.0;
        const int status = GetValue(header, sample, extended, info, groups, function, element, order, number);
        result = status;
        switch (status) {
        case ITEM_NOT_APPLICABLE:
            value.clear();
            break;
        case ITEM_NO_DATA:
            value = L"------";
            break;
        case ITEM_OVERFLOW:
            value = L"-OF-";
            break;
        case ITEM_INVALID:
            value = L"Error";
            break;
        case ITEM_OVER_RANGE:
            // A number that stands for a mark is shown as that mark. The result stays
            // ITEM_OVER_RANGE, but numberShown remains false, so the unit can be hidden.
            if (!catalogue::GetMarkText(number, value)) {
                DATA_FORMAT kind = DATA_FORMAT_4DEC_LIMIT;
                // Must run before FormatNumber: it settles the digit kind and may scale the number
                // and set the prefix that the text depends on.
                GetDataFormat(header, info, groups, kind, function, element, prefix, number);
                if (catalogue::FormatNumber(kind, number, prefix, value)) {
                    numberShown = true;
                } else {
                    result = ITEM_INVALID;
                }
            }
            break;
        case ITEM_OK:
        case ITEM_UNDER_RANGE:
            if (catalogue::GetMarkText(number, value)) {
                // Unlike the over-range case, a mark found under a good status turns the result
                // into ITEM_INVALID.
                result = ITEM_INVALID;
                break;
            }
            if (status == ITEM_UNDER_RANGE) {
                // The zero replaces the number before the format is chosen, so the range still
                // decides digits and prefix. Negative zero prints with its minus sign, so -0.2
                // under range appears as a zero with a minus.
                number = number > 0.0 ? 0.0 : -0.0; // under range shows zero with the value's sign
            }
            {
                DATA_FORMAT kind = DATA_FORMAT_4DEC_LIMIT;
                GetDataFormat(header, info, groups, kind, function, element, prefix, number);
                if (catalogue::FormatNumber(kind, number, prefix, value)) {
                    numberShown = true;
                    // An under-range value that was formatted is reported as ITEM_OK, so callers
                    // cannot recognise it by the result.
                    result = ITEM_OK;
                }
            }
            break;
        default:
            break;
        }
    }

    // Applied last so that it overrides the text of every branch above. The status is still the
    // one found for the item, and a null groups counts as valid.
    if (groups != nullptr && groups->data_valid == 0) {
        value = function == 0 ? L"" : L"------";
        prefix.clear();
    }
    return result;
}

int FuncItem::GetItemContents(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                              const QwInfo* info, const UPDATE_DATA_EX* groups, std::wstring& name,
                              std::wstring& value, std::wstring& unit)
{
    // The layout comes first because the selected element number is read against it. Without
    // device information the previous layout stays in force.
    if (info != nullptr) {
        SetElementLayout(static_cast<int>(catalogue::Channel(*info)),
                         static_cast<int>(catalogue::MaxElementGroup(*info)));
    }
    std::wstring elementText;
    std::wstring prefix;
    std::wstring orderText;
    const int result = GetItemContents(header, sample, extended, info, groups, m_function, m_element, m_order,
                                       name, value, unit, elementText, prefix, orderText);
    // The element text is added before the order text, so a harmonic function on element 0 with
    // order 3 ends in "1(3)". Functions not tied to an element, and names shown as dashes, get no
    // element text.
    if (HaveElement(m_function) != ELEMENT_NONE && !elementText.empty() && !name.empty() &&
        name != L"------") {
        name += elementText;
    }
    if (HaveOrder(m_function) != 0) {
        name += orderText;
    }
    // The prefix belongs to the scaled number, so it has to go with the unit: "k" and "W" become
    // "kW".
    unit = prefix + unit;
    return result;
}

void FuncItem::UpdateUIRangeUnder(const QW_DATA_HDR* header, const QW_DATA_EX* extended, const QwInfo* info,
                                  UPDATE_DATA_EX* groups)
{
    if (header == nullptr || extended == nullptr || info == nullptr || groups == nullptr) {
        return;
    }
    // Flags are kept for input elements only; groups have no entries of their own.
    const size_t count = catalogue::Channel(*info);
    static const int kModes[3] = {MEASURE_MODE_RMS, MEASURE_MODE_MEAN, MEASURE_MODE_RMEAN};
    for (size_t e = 0; e < count; ++e) {
        const int element = static_cast<int>(e);
        // The DC flags are cleared for each element and never set here, so DC values are not
        // marked under range by this method.
        FlagList(groups->u_range_under, MEASURE_MODE_DC, count)[e] = 0;
        FlagList(groups->i_range_under, MEASURE_MODE_DC, count)[e] = 0;
        const std::optional<QwNormal> normal = extended->get(qwdataex::normal, static_cast<uint32_t>(e));
        const double uRange = ArrayValue(header->get(qwdatahdr::u_real_range), element);
        const double iRange = ArrayValue(header->get(qwdatahdr::i_real_range), element);
        // The threshold is three times larger on the smallest range, where the instrument's own floor is.
        const bool uAtMinimum =
            std::fabs(catalogue::VRange(*info, element) - catalogue::VMinRange(*info, element)) <= 1e-6;
        // With an external sensor the current is measured on the sensor's own ranges, so its pair
        // of settings is compared. The tolerance of 1e-6 absorbs rounding in the floating-point
        // settings.
        const bool iAtMinimum =
            catalogue::ExtSensor(*info, element)
                ? std::fabs(catalogue::CExtRange(*info, element) - catalogue::CExtMinRange(*info, element)) <=
                      1e-6
                : std::fabs(catalogue::CRange(*info, element) - catalogue::CMinRange(*info, element)) <= 1e-6;
        for (int mode : kModes) {
            // The flags start at 0 and are written even when the element has no normal record, so
            // a flag from the previous update cannot survive.
            uint8_t uUnder = 0;
            uint8_t iUnder = 0;
            if (normal) {
                // The last branch takes whatever is neither RMS nor MEAN, so a mode added to
                // kModes needs its own case here and in the current below.
                const double u = mode == MEASURE_MODE_RMS    ? normal->u_rms
                                 : mode == MEASURE_MODE_MEAN ? normal->u_mn
                                                             : normal->u_rmn;
                const double i = mode == MEASURE_MODE_RMS    ? normal->i_rms
                                 : mode == MEASURE_MODE_MEAN ? normal->i_mn
                                                             : normal->i_rmn;
                // On a 300 V range a reading of 1.2 V is under the limit of 1.5 V and sets the
                // flag, while 2 V does so only if 300 V is the smallest range, where the limit is
                // 4.5 V.
                uUnder = IsUnderThreshold(u, uRange, uAtMinimum) ? 1 : 0;
                iUnder = IsUnderThreshold(i, iRange, iAtMinimum) ? 1 : 0;
            }
            FlagList(groups->u_range_under, mode, count)[e] = uUnder;
            FlagList(groups->i_range_under, mode, count)[e] = iUnder;
        }
    }
}
