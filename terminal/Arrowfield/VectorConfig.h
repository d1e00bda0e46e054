#pragma once

// The vector display's settings: two vector entries (one per graph: the wiring group shown, the read-out
// flag, the voltage and current magnifications, the magnification link) and the format (1 "Single", 2
// "Dual"), kept in section "Vector" of a host settings store. Read at every load with the corrections
// below; written to the store and saved at every set. User-interface thread.

#include "terminal/items/TerminalItem.h"

#include <array>
#include <cstdint>
#include <vector>

class DisplayConfiger;
class QwInfo;

struct VectorEntry {
    std::int32_t object = 0; // 0 group A, 1 B, 2 C
    bool numeric = true;
    float umag = 1.0f; // 1 .. 100
    float imag = 1.0f;
    bool magSync = false;
};

class CVectorConfig {
public:
    static constexpr std::uint32_t kEntries = 2;

    // The record gives the group count and the wiring; it is the display's holder's and outlives this.
    void SetRecord(const QwInfo* record) { m_record = record; }

    // False without store or record. Otherwise reads "format" (0 becomes 1), "object"i (clamped to 0 ..
    // the record's group count), "numeric"i, "umag"i and "imag"i (clamped to 1 .. 100) and "magSync"i.
    bool Load(DisplayConfiger* store);

    // Entry setters: false for i >= 2; else the field is set, written and saved (the result of Save). No
    // range check.
    bool SetObject(std::uint32_t i, std::int32_t value);
    bool SetNumeric(std::uint32_t i, bool value);
    bool SetUMag(std::uint32_t i, float value);
    bool SetIMag(std::uint32_t i, float value);
    bool SetMagSync(std::uint32_t i, bool value);
    // False above 2; 0 is accepted and stored (the next Load reads it as 1).
    bool SetFormat(std::uint32_t format);
    bool SetCurrent(std::uint32_t i);

    std::int32_t GetObject(std::uint32_t i) const { return i < kEntries ? m_entries[i].object : 0; }
    bool GetNumeric(std::uint32_t i) const { return i < kEntries && m_entries[i].numeric; }
    float GetUMag(std::uint32_t i) const { return i < kEntries ? m_entries[i].umag : 0.0f; }
    float GetIMag(std::uint32_t i) const { return i < kEntries ? m_entries[i].imag : 0.0f; }
    bool GetMagSync(std::uint32_t i) const { return i < kEntries && m_entries[i].magSync; }
    std::uint32_t GetFormat() const { return m_format; }
    // The format graphs are laid out by: a stored 0 draws as 1, what the next Load makes of it.
    std::uint32_t GetLayoutFormat() const { return m_format == 0 ? 1 : m_format; }
    std::uint32_t GetCurrent() const { return m_current; }
    std::int32_t GetCurrentObject() const { return GetObject(m_current); }
    bool GetCurrentNumeric() const { return GetNumeric(m_current); }
    float GetCurrentUMag() const { return GetUMag(m_current); }
    float GetCurrentIMag() const { return GetIMag(m_current); }

    // The voltage (PhaseU) and current (PhaseI) items of the wiring group the current entry names, in
    // element order; count 0 when no group has that number. False without a record.
    bool FindGroupItems(std::vector<TerminalItem>* voltages, std::vector<TerminalItem>* currents,
                        std::uint32_t* count) const;

private:
    bool save(std::uint32_t i, const char* key, double value, int kind);

    const QwInfo* m_record = nullptr;
    DisplayConfiger* m_store = nullptr;
    int m_section = 0;
    std::array<VectorEntry, kEntries> m_entries{};
    std::uint32_t m_current = 0;
    std::uint32_t m_format = 1;
};
