#pragma once

// CQwInfoWrapper: the owner of one QwInfo record together with every text its text slots name.
//
// Invariant: whenever the wrapper holds a record that it filled (Assign), each of the 50 text slots names
// the wrapper's own string for that slot (an empty string where the source had no text), so the texts
// live exactly as long as the wrapper and change only through its setters. The strings are kept in the
// slot order of qwinfo::TextSlots(): 20 unit texts, 20 expression texts, then the ten texts
// (mode_text_font_name, update_text_font_name, dialog_font_name, func_btn_font_name, speed_unit,
// torque_unit, pm_unit, device_name, func_options, inter_options).
//
// Not thread-safe: one owner changes it; readers on other threads take a copy of record().

#include "base/records/QwInfo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class ORVIX_EXPORT CQwInfoWrapper {
public:
    // Empty: no record, size 0, every string empty.
    CQwInfoWrapper();

    // Replaces the record by a zero-filled packed record for that many elements with `channel` and
    // `max_element_group` set and every array present (none for 0 elements); the text slots stay 0.
    // False (nothing changed) above QwInfo::kMaxChannels.
    bool Create(uint32_t channels, uint32_t groups);

    // 0 when the source is null or has no elements (the wrapper keeps its record). Otherwise replaces the
    // record by a packed copy of the source and copies every source text into the owned strings (a
    // missing text becoming an empty one), pointing each slot at its string. Returns 1.
    int Assign(const QwInfo* source);

    // 0 when there is no record or index >= 20; otherwise stores the text as string `index` of the unit
    // (expression) table and points that slot at it (an empty text is still a text); 1.
    int SetUserDefUnit(unsigned index, const std::string& text);
    int SetUserDefExpression(unsigned index, const std::string& text);

    // The record (null when there is none) and its size in bytes.
    const QwInfo* record() const { return m_record ? &*m_record : nullptr; }
    // For changing fields of the record in place. A text set there (QwInfo::setText) is taken into the
    // owned strings by the next SetUserDefUnit or SetUserDefExpression.
    QwInfo* mutableRecord() { return m_record ? &*m_record : nullptr; }
    uint32_t recordSize() const { return m_record ? static_cast<uint32_t>(m_record->size()) : 0; }

    const std::string& userDefUnit(unsigned index) const { return m_strings.at(index); }
    const std::string& userDefExpression(unsigned index) const { return m_strings.at(20 + index); }

private:
    int setTableText(unsigned tableBase, unsigned index, const std::string& text);
    void adoptRecordTexts();
    void bindStrings();

    std::optional<QwInfo> m_record;
    std::array<std::string, 50> m_strings;
};
