#include "base/records/QwInfoWrapper.h"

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
    adoptRecordTexts();
    m_strings[tableBase + index] = text;
    bytes::writeAt<uint32_t>(m_record->m_bytes, qwinfo::TextSlots()[tableBase + index],
                             tableBase + index + 1);
    bindStrings();
    return 1;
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
