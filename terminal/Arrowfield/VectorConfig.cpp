/*
 * Loads the vector display's settings from the host store, writes each change back at once, and
 * works out which elements form the wiring group that an entry names. Load must come before the
 * setters for their changes to reach a store, since it keeps the store and the section they write
 * to. The group search follows the current entry, so SetCurrent has to be called before it.
 */
#include "terminal/Arrowfield/VectorConfig.h"

#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwInfo.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kSection = "Vector";
// Tells save which store setter to use, as every setting is passed to it as a double.
enum Kind { kInt, kBool, kDouble };

std::string Key(const char* name, std::uint32_t i)
{
    return name + std::to_string(i);
}

} // namespace

bool CVectorConfig::Load(DisplayConfiger* store)
{
    // Kept before the checks, so loading with a null store also detaches the setters from the
    // previous one.
    m_store = store;
    if (!store || !m_record)
        return false;
    m_section = store->GetDisplay(kSection);
    const int format = store->GetInt(m_section, "format", 0);
    m_format = format == 0 ? 1 : static_cast<std::uint32_t>(format);
    const auto groups = static_cast<std::int32_t>(m_record->max_element_group());
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        VectorEntry& entry = m_entries[i];
        // std::max keeps the upper bound from falling below 0, as std::clamp needs a range in
        // order.
        entry.object =
            std::clamp(store->GetInt(m_section, Key("object", i).c_str(), 0), 0, std::max(groups, 0));
        entry.numeric = store->GetBool(m_section, Key("numeric", i).c_str(), false);
        // A missing key reads as 0 and is raised to 1, meaning no magnification; a stored 250
        // becomes 100.
        entry.umag = std::clamp(static_cast<float>(store->GetDouble(m_section, Key("umag", i).c_str(), 0.0)),
                                1.0f, 100.0f);
        entry.imag = std::clamp(static_cast<float>(store->GetDouble(m_section, Key("imag", i).c_str(), 0.0)),
                                1.0f, 100.0f);
        entry.magSync = store->GetBool(m_section, Key("magSync", i).c_str(), false);
    }
    return true;
}

bool CVectorConfig::save(std::uint32_t i, const char* key, double value, int kind)
{
    if (!m_store)
        return false;
    // An i of kEntries or more means a setting without an index: SetFormat passes kEntries and
    // writes "format", while entry 1 writes names such as "umag1".
    const std::string name = i < kEntries ? Key(key, i) : std::string(key);
    if (kind == kInt)
        m_store->SetInt(m_section, name.c_str(), static_cast<int>(value));
    else if (kind == kBool)
        m_store->SetBool(m_section, name.c_str(), value != 0);
    else
        m_store->SetDouble(m_section, name.c_str(), value);
    return m_store->Save();
}

bool CVectorConfig::SetObject(std::uint32_t i, std::int32_t value)
{
    if (i >= kEntries)
        return false;
    // The entry changes before the save, here and in the other setters, so false can also mean
    // that the new value is in use but was not stored.
    m_entries[i].object = value;
    return save(i, "object", value, kInt);
}

bool CVectorConfig::SetNumeric(std::uint32_t i, bool value)
{
    if (i >= kEntries)
        return false;
    m_entries[i].numeric = value;
    return save(i, "numeric", value, kBool);
}

bool CVectorConfig::SetUMag(std::uint32_t i, float value)
{
    if (i >= kEntries)
        return false;
    m_entries[i].umag = value;
    return save(i, "umag", value, kDouble);
}

bool CVectorConfig::SetIMag(std::uint32_t i, float value)
{
    if (i >= kEntries)
        return false;
    m_entries[i].imag = value;
    return save(i, "imag", value, kDouble);
}

bool CVectorConfig::SetMagSync(std::uint32_t i, bool value)
{
    if (i >= kEntries)
        return false;
    m_entries[i].magSync = value;
    return save(i, "magSync", value, kBool);
}

bool CVectorConfig::SetFormat(std::uint32_t format)
{
    if (format > 2)
        return false;
    m_format = format;
    return save(kEntries, "format", format, kInt);
}

bool CVectorConfig::SetCurrent(std::uint32_t i)
{
    if (i >= kEntries)
        return false;
    // Held in memory only; the store is not touched.
    m_current = i;
    return true;
}

bool CVectorConfig::FindGroupItems(std::vector<TerminalItem>* voltages, std::vector<TerminalItem>* currents,
                                   std::uint32_t* count) const
{
    if (count)
        *count = 0;
    if (!m_record)
        return false;
    // Groups are numbered in element order by the wiring code of their first element; codes 1 and
    // 2 span two elements, 3 and 4 span three. With codes 3, 3, 3, 0, 1, 1, group 0 is elements 0
    // to 2, element 3 stands alone, and group 1 is elements 4 and 5. Items are appended, so the
    // caller clears the lists first.
    const records::Array<std::int32_t> wiring = m_record->get(qwinfo::wiring);
    const std::uint32_t elements =
        std::min<std::uint32_t>(m_record->channel(), static_cast<std::uint32_t>(wiring.size()));
    std::int32_t group = 0;
    for (std::uint32_t x = 0; x < elements;) {
        const std::int32_t code = wiring.value(x);
        if (code < 1 || code > 4) {
            ++x; // a single element, no group
            continue;
        }
        const std::uint32_t size = code <= 2 ? 2 : 3;
        if (group == GetCurrentObject()) {
            // A group cut off by the end of the record yields fewer items than its wiring calls
            // for.
            const std::uint32_t found = std::min(size, elements - x);
            for (std::uint32_t j = 0; j < found; ++j) {
                if (voltages)
                    voltages->push_back({101, static_cast<std::int32_t>(x + j), -1, nullptr});
                if (currents)
                    currents->push_back({102, static_cast<std::int32_t>(x + j), -1, nullptr});
            }
            if (count)
                *count = found;
            return true;
        }
        ++group;
        x += size;
    }
    return true;
}
