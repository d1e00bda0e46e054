#include "base/records/QwInfoWrapper.h"

#include <algorithm>
#include <cstring>

CQwInfoWrapper::CQwInfoWrapper() = default;

bool CQwInfoWrapper::Create(uint32_t channels, uint32_t groups)
{
    std::optional<QwInfo> info = QwInfo::Create(channels, groups);
    if (!info)
        return false;
    m_record = std::move(info);
    bindStrings();
    return true;
}

int CQwInfoWrapper::Assign(const QwInfo* source)
{
    if (!source || source->channel() == 0)
        return 0;
    QwInfo copy;
    if (CopyQwInfo(&copy, source) == 0)
        return 0;
    const auto& slots = qwinfo::TextSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        m_strings[i] = source->text(qwinfo::Text{slots[i]}).value_or(std::string());
        bytes::writeAt<uint32_t>(copy.m_bytes, slots[i], static_cast<uint32_t>(i + 1));
    }
    m_record = std::move(copy);
    bindStrings();
    return 1;
}

int CQwInfoWrapper::SetUserDefUnit(unsigned index, const std::string& text)
{
    return setTableText(0, index, text);
}

int CQwInfoWrapper::SetUserDefExpression(unsigned index, const std::string& text)
{
    return setTableText(20, index, text);
}

int CQwInfoWrapper::setTableText(unsigned tableBase, unsigned index, const std::string& text)
{
    if (!m_record || index >= 20)
        return 0;
    setSlotText(tableBase + index, text);
    return 1;
}

void CQwInfoWrapper::setSlotText(unsigned string, const std::string& text)
{
    if (!m_record)
        return;
    adoptRecordTexts();
    m_strings[string] = text;
    bytes::writeAt<uint32_t>(m_record->m_bytes, qwinfo::TextSlots()[string], string + 1);
    bindStrings();
}

void CQwInfoWrapper::CopyNameTable(unsigned table, const char* const* source)
{
    if (!m_record || !source || table > 1)
        return;
    adoptRecordTexts();
    for (unsigned i = 0; i < 20; ++i) {
        const unsigned string = 20 * table + i;
        m_strings[string] = source[i] ? source[i] : "";
        bytes::writeAt<uint32_t>(m_record->m_bytes, qwinfo::TextSlots()[string], string + 1);
    }
    bindStrings();
}

// Record bytes [from, to) of source: plain fields byte for byte, each per-element array whose slot lies in
// the range by content (the entries both records have); the slots themselves stay this record's.
void CQwInfoWrapper::copyRange(const QwInfo& source, uint32_t from, uint32_t to)
{
    std::vector<uint8_t>& bytes = m_record->m_bytes;
    std::vector<uint32_t> slots;
    for (const qwinfo::PackedArray& array : qwinfo::kPackedArrays)
        if (array.offset >= from && array.offset < to)
            slots.push_back(array.offset);
    for (uint32_t at = from; at < to; ++at)
        if (std::none_of(slots.begin(), slots.end(),
                         [at](uint32_t slot) { return at >= slot && at < slot + 4; }))
            bytes[at] = source.m_bytes[at];
    for (uint32_t slot : slots) {
        for (uint32_t code = 0; code < kQwInfoFieldCount; ++code)
            if (QwInfoFieldTable[code].per_element && QwInfoFieldTable[code].offset == slot) {
                CopyQwInfoField(*m_record, source, code);
                break;
            }
    }
}

void CQwInfoWrapper::Update(const void* data, uint32_t code)
{
    const bool bulk = code == kBulkDevice || code == kBulkMath || code == kBulkMotor;
    if (!bulk && (code >= kQwInfoFieldCount || QwInfoFieldTable[code].size == 0))
        return;
    if (!m_record || m_record->channel() == 0 || !data)
        return;
    std::vector<uint8_t>& bytes = m_record->m_bytes;
    switch (code) {
    case 0:
        std::memcpy(bytes.data(), data, 16); // x, y, width, height; the window word at 16 stays
        return;
    case 53:
    case 54:
        CopyNameTable(code - 53, static_cast<const char* const*>(data));
        return;
    case 87:
    case 88:
    case 89:
        setSlotText(kSpeedUnitString + (code - 87), static_cast<const char*>(data));
        return;
    case kBulkDevice:
        copyRange(*static_cast<const QwInfo*>(data), 32, 148);
        return;
    case kBulkMath:
        copyRange(*static_cast<const QwInfo*>(data), 152, 248);
        copyRange(*static_cast<const QwInfo*>(data), 431, 472);
        return;
    case kBulkMotor: {
        const auto& source = *static_cast<const QwInfo*>(data);
        copyRange(source, 472, 688);
        const qwinfo::Text units[] = {qwinfo::speed_unit, qwinfo::torque_unit, qwinfo::pm_unit};
        for (unsigned i = 0; i < 3; ++i)
            if (std::optional<std::string> text = source.text(units[i])) // no text keeps the text
                setSlotText(kSpeedUnitString + i, *text);
        std::memcpy(bytes.data() + 700, source.m_bytes.data() + 700, 4);
        return;
    }
    default:
        break;
    }
    const QwInfoFieldRow& row = QwInfoFieldTable[code];
    if (!row.per_element) {
        std::memcpy(bytes.data() + row.offset, data, row.size);
        return;
    }
    const uint32_t array = *bytes::readAt<uint32_t>(bytes, row.offset);
    const uint64_t size = uint64_t(row.size) * m_record->channel();
    if (array != 0 && array + size <= bytes.size())
        std::memcpy(bytes.data() + array, data, size);
}

// Texts set straight into the record (setText) give it a compact table of its own, whose indices no longer
// follow the slot order. Before the record is bound to the owned strings again, take every text it holds
// into the owned string of its slot, so that no text is lost or read through another slot's index; slots
// without a text stay without one.
void CQwInfoWrapper::adoptRecordTexts()
{
    const auto& slots = qwinfo::TextSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        std::optional<std::string> text = m_record->text(qwinfo::Text{slots[i]});
        if (text)
            m_strings[i] = std::move(*text);
        bytes::writeAt<uint32_t>(m_record->m_bytes, slots[i], text ? static_cast<uint32_t>(i + 1) : 0u);
    }
}

// The record's string table is the wrapper's 50 strings in slot order, so slot i names index i + 1.
void CQwInfoWrapper::bindStrings()
{
    if (m_record)
        m_record->m_strings = std::make_shared<const QwInfo::StringTable>(m_strings.begin(), m_strings.end());
}
