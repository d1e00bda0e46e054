/*
 * Turns raw device-information fields into plain values with a fixed fallback, so that callers
 * such as FuncItem::GetValue need no checks of their own. Per-element reads go through
 * ElementValue, text reads through Wide, and the remaining fields are read directly. Nothing is
 * cached, so each call reads the record again.
 */
#include "base/catalogue/InfoAccess.h"

#include "base/TextConvert.h"
#include "base/records/QwInfo.h"

#include <algorithm>

namespace catalogue {

namespace {

template <class T> T ElementValue(const QwInfo& info, qwinfo::PerElement<T> field, int element, T fallback)
{
    // Must precede the cast: -1 as size_t would become a huge index. Indexes past the end of the
    // array are left to value(), which gets the same fallback.
    if (element < 0) {
        return fallback;
    }
    return info.get(field).value(static_cast<size_t>(element), fallback);
}

// Texts of the record are UTF-8.
std::wstring Wide(const std::optional<std::string>& text)
{
    return text ? UTF8ToUnicode(text->c_str()) : std::wstring();
}

} // namespace

uint32_t Channel(const QwInfo& info)
{
    // A stored count of 5000 comes back as 1024, while 7 stays 7.
    return std::min(info.channel(), kMaxInfoCount);
}

uint32_t MaxElementGroup(const QwInfo& info)
{
    return std::min(info.max_element_group(), kMaxInfoCount);
}

uint32_t UpdateRate(const QwInfo& info)
{
    return info.get(qwinfo::update_rate);
}

uint32_t MeasMode(const QwInfo& info)
{
    return info.get(qwinfo::meas_mode);
}

bool CardExist(const QwInfo& info, int element)
{
    return ElementValue<int8_t>(info, qwinfo::card_exist, element, 0) != 0;
}

int UMode(const QwInfo& info, int element)
{
    // The fallback is -1 because 0 is a real mode; UnderFlag, DeltaF and MeasuringMode all reject
    // negative modes.
    return ElementValue<int32_t>(info, qwinfo::u_mode, element, -1);
}

int IMode(const QwInfo& info, int element)
{
    return ElementValue<int32_t>(info, qwinfo::i_mode, element, -1);
}

int32_t Wiring(const QwInfo& info, int element)
{
    return ElementValue<int32_t>(info, qwinfo::wiring, element, 0);
}

int HrmMinOrder(const QwInfo& info)
{
    // The cast keeps the result in 0 to 255. A stored 0xFF gives 255, not -1, so with 51 orders
    // held HarmonicAt's lower limit is 50.
    return static_cast<uint8_t>(info.get(qwinfo::hrm_min_order));
}

int HrmMaxOrder(const QwInfo& info)
{
    return info.get(qwinfo::hrm_max_order);
}

int HrmPllSrc(const QwInfo& info)
{
    // Unsigned for PllFrequency, which accepts 0 to 13 and halves the code to get the element.
    return static_cast<uint8_t>(info.get(qwinfo::hrm_pll_src));
}

bool UserDefine(const QwInfo& info, uint32_t index)
{
    return info.get(qwinfo::user_define, index).value_or(0) != 0;
}

std::wstring UserDefUnit(const QwInfo& info, uint32_t index)
{
    return Wide(info.text(qwinfo::user_def_unit, index));
}

std::wstring SpeedUnit(const QwInfo& info)
{
    return Wide(info.text(qwinfo::speed_unit));
}

std::wstring TorqueUnit(const QwInfo& info)
{
    return Wide(info.text(qwinfo::torque_unit));
}

std::wstring PmUnit(const QwInfo& info)
{
    return Wide(info.text(qwinfo::pm_unit));
}

double VRange(const QwInfo& info, int element)
{
    // The float is widened unrounded, which ApplyRangeFormat's tolerance allows for.
    return ElementValue<float>(info, qwinfo::v_range, element, 0.0f);
}

double VMinRange(const QwInfo& info, int element)
{
    return ElementValue<float>(info, qwinfo::v_min_range, element, 0.0f);
}

double CRange(const QwInfo& info, int element)
{
    return ElementValue<float>(info, qwinfo::c_range, element, 0.0f);
}

double CMinRange(const QwInfo& info, int element)
{
    return ElementValue<float>(info, qwinfo::c_min_range, element, 0.0f);
}

double CExtRange(const QwInfo& info, int element)
{
    return ElementValue<float>(info, qwinfo::c_ext_range, element, 0.0f);
}

double CExtMinRange(const QwInfo& info, int element)
{
    return ElementValue<float>(info, qwinfo::c_ext_min_range, element, 0.0f);
}

bool ExtSensor(const QwInfo& info, int element)
{
    return ElementValue<int8_t>(info, qwinfo::ext_sensor, element, 0) != 0;
}

} // namespace catalogue
