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

    // The texts of the speed unit, torque unit and power unit (record offsets 688, 692, 696): stored and
    // the slot pointed at them (an empty text is still a text). Nothing without a record.
    void SetSpeedUnit(const std::string& text) { setSlotText(kSpeedUnitString, text); }
    void SetTorqueUnit(const std::string& text) { setSlotText(kSpeedUnitString + 1, text); }
    void SetPmUnit(const std::string& text) { setSlotText(kSpeedUnitString + 2, text); }

    // The twenty texts of a name table (table 0 the units at 268, table 1 the expressions at 348) from a
    // table of 20 C strings (a null one an empty text). Nothing for a null table, a table beyond 1 or
    // without a record.
    void CopyNameTable(unsigned table, const char* const* source);

    // Applies one change a host reports by field code (a row of QwInfoFieldTable), data pointing at:
    //   0           the rectangle, four int32 (x, y, width, height); the window word stays
    //   9           one int32, the word at 716
    //   53, 54      a table of 20 C strings (CopyNameTable)
    //   87 to 89    one C string: the speed, torque or power unit
    //   kBulkDevice, kBulkMath, kBulkMotor  a whole QwInfo (the device record the change came from),
    //               whose device settings (32 to 147), mathematics (152 to 247 and 431 to 471) or motor
    //               settings (472 to 687, the three unit texts, the word at 700) are taken; an array by
    //               content, as many entries as both records have
    //   any other code of the table  the field's bytes: a value, or for a per-element array
    //               size x element count bytes
    // Nothing without a record, for a record without elements, null data, or a code outside the table or
    // without a field there.
    static constexpr uint32_t kBulkDevice = 0xFFFC, kBulkMath = 0xFFFD, kBulkMotor = 0xFFFE;
    void Update(const void* data, uint32_t code);

    // The record (null when there is none) and its size in bytes.
    const QwInfo* record() const { return m_record ? &*m_record : nullptr; }
    // For changing fields of the record in place. A text set there (QwInfo::setText) is taken into the
    // owned strings by the next SetUserDefUnit or SetUserDefExpression.
    QwInfo* mutableRecord() { return m_record ? &*m_record : nullptr; }
    uint32_t recordSize() const { return m_record ? static_cast<uint32_t>(m_record->size()) : 0; }

    const std::string& userDefUnit(unsigned index) const { return m_strings.at(index); }
    const std::string& userDefExpression(unsigned index) const { return m_strings.at(20 + index); }

private:
    static constexpr unsigned kSpeedUnitString = 44; // index of the speed unit in the slot order
    int setTableText(unsigned tableBase, unsigned index, const std::string& text);
    void setSlotText(unsigned string, const std::string& text);
    void copyRange(const QwInfo& source, uint32_t from, uint32_t to);
    void adoptRecordTexts();
    void bindStrings();

    std::optional<QwInfo> m_record;
    std::array<std::string, 50> m_strings;
};
