/*
 * Stands in for an instrument's device information by keeping raw byte records and handing out
 * views of them. The constructor lays out zeroed general, measure and configuration sections and
 * one record per element, then gives the elements usable ranges. Setters write single fields at
 * their byte offsets, and the getters show the result at once because nothing is cached. Motor
 * records exist only after SetMotors, which therefore comes before the motor units.
 */
#pragma once

// A device information for the tests: the records the data family reads, laid out at their documented
// byte positions and filled through setters. Sections left empty read as absent.

#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "base/bytes/Codec.h"

#include <cstring>
#include <string>
#include <vector>

namespace data::test {

class FakeQwInfo : public IQwInfo {
public:
    using Record = std::vector<uint8_t>;

    // elements element records with the given voltage and current ranges, no motor card.
    explicit FakeQwInfo(uint32_t elements = 7)
    {
        general.assign(device::layout::kGeneralSize, 0);
        Put<uint32_t>(general, device::layout::general::kChannel, elements);
        for (uint32_t i = 0; i < elements; ++i) {
            Record e(device::layout::kElementSize, 0);
            elementRecords.push_back(e);
            // SetRanges looks the record up with at(), so the record has to be appended first. The
            // defaults are 600 V and 5 A.
            SetRanges(i, 600.0, 5.0);
        }
        measure.assign(device::layout::kMeasureSize, 0);
        // Word 0 of this section is the update period in milliseconds, the same place
        // SetUpdatePeriod writes.
        Put<uint32_t>(measure, 0, 500);
        config.assign(device::layout::kConfigSize, 0);
    }

    // The fixture writes its bytes itself, apart from the readers under test.
    template <class T> static void Put(Record& r, size_t offset, T v) { bytes::writeAt<T>(r, offset, v); }
    // An 8-bit text into a field of `size` bytes, NUL-terminated inside it.
    static void PutText(Record& r, size_t offset, size_t size, const std::string& text)
    {
        // All bytes of the field are written, so a shorter text leaves nothing of an earlier one
        // behind. The last byte is always 0: a field of 10 holds at most 9 characters and longer
        // text is cut. Bytes that would fall past the record's end are left out.
        for (size_t k = 0; k < size && offset + k < r.size(); ++k)
            r[offset + k] = k + 1 < size && k < text.size() ? static_cast<uint8_t>(text[k]) : 0;
    }
    // Takes a layout entry that carries its own offset; a plain number goes to the overload above.
    // T decides how many bytes are written, so callers name it explicitly and it has to match the
    // field's width.
    template <class T, class Field>
    requires requires(Field f) { f.offset; }
    static void Put(Record& r, Field field, T v) { Put<T>(r, field.offset, v); }

    // Writes each range twice, as the effective range in double and as the range itself in float,
    // to keep the two in agreement. To get an element on its lowest range, pass 1.5 for the
    // voltage or 0.01 for the current.
    void SetRanges(uint32_t i, double voltage, double current)
    {
        Record& e = elementRecords.at(i);
        Put<double>(e, device::layout::element::kEffectiveVoltageRange, voltage);
        Put<double>(e, device::layout::element::kEffectiveCurrentRange, current);
        // a range above the lowest one, so thresholds are not tripled unless a test asks
        Put<float>(e, device::layout::element::kVoltageRange, static_cast<float>(voltage));
        Put<float>(e, device::layout::element::kMinVoltageRange, 1.5f);
        Put<float>(e, device::layout::element::kCurrentRange, static_cast<float>(current));
        Put<float>(e, device::layout::element::kMinCurrentRange, 0.01f);
    }
    // Element i's slot holds no card: the record's first word is -1.
    void SetEmptySlot(uint32_t i) { Put<int32_t>(elementRecords.at(i), 0, -1); }
    // Codes beyond the last element are ignored, and elements without a code keep the one they
    // had, 0 after construction.
    void SetWiring(const std::vector<int32_t>& codes)
    {
        for (size_t i = 0; i < codes.size() && i < elementRecords.size(); ++i)
            Put<int32_t>(elementRecords[i], device::layout::element::kWiring, codes[i]);
    }
    void SetModes(uint32_t i, int32_t voltageMode, int32_t currentMode)
    {
        Put<int32_t>(elementRecords.at(i), device::layout::element::kVoltageMode, voltageMode);
        Put<int32_t>(elementRecords.at(i), device::layout::element::kCurrentMode, currentMode);
    }
    // Keeps the count in the general section equal to the number of records. All motor records are
    // replaced by zeroed ones, so units set earlier are lost.
    void SetMotors(uint32_t count)
    {
        Put<uint32_t>(general, device::layout::general::kGroupCount, count);
        motorRecords.assign(count, Record(device::layout::kGroupSize, 0));
    }
    // Each unit field is 10 bytes, which leaves 9 for the text. A motor number that SetMotors did
    // not create makes at() throw.
    void SetMotorUnits(uint32_t m, const std::string& speed, const std::string& torque, const std::string& pm)
    {
        Record& r = motorRecords.at(m);
        PutText(r, device::layout::group::kSpeedUnit.offset, 10, speed);
        PutText(r, device::layout::group::kTorqueUnit.offset, 10, torque);
        PutText(r, device::layout::group::kPmUnit.offset, 10, pm);
    }
    void SetHarmonicMode(uint8_t mode) { Put<uint8_t>(measure, 11, mode); }
    void SetUpdatePeriod(uint32_t ms) { Put<uint32_t>(measure, 0, ms); }
    // Harmonic group k of the configuration block.
    void SetHarmonicGroup(uint32_t k, uint8_t pll, int8_t lowest, int32_t highest, uint8_t thd)
    {
        // Groups are 12 bytes apart, so group 2 starts 24 bytes after group 0. Bytes 2 and 3 of a
        // group are not written, which puts the 32-bit highest order at a multiple of 4 within it.
        const size_t at = device::layout::config::kHarmonicGroup + 12 * k;
        Put<uint8_t>(config, at, pll);
        Put<int8_t>(config, at + 1, lowest);
        Put<int32_t>(config, at + 4, highest);
        Put<uint8_t>(config, at + 8, thd);
    }
    void SetCommonHarmonic(int8_t lowest, int32_t highest, uint8_t thd)
    {
        // The same spacing as in a harmonic group, counted from 1840: lowest order at +1, highest
        // at +4 and the last byte at +8.
        Put<int8_t>(config, 1841, lowest);
        Put<int32_t>(config, 1844, highest);
        Put<uint8_t>(config, 1848, thd);
    }
    void SetUserFunction(uint32_t n, bool enabled, const std::string& unit, const std::string& name)
    {
        // One entry takes 87 bytes: the flag at 0, the unit in bytes 1 to 10 and the name in bytes
        // 11 to 30. Entry 2 therefore starts 174 bytes after entry 0.
        const size_t at = device::layout::config::kUserFunction + 87 * n;
        Put<uint8_t>(config, at, enabled ? 1 : 0);
        PutText(config, at + 1, 10, unit);
        PutText(config, at + 11, 20, name);
    }

    Bytes GetSection(int, int) const override { return {}; }
    int Serialize(void*, std::size_t*) const override { return 1; }
    Bytes GetGeneralInfo() const override { return general; }
    // An index without a record gives an empty view. That differs from SetEmptySlot, where the
    // record is present and its first word says that no card is fitted.
    Bytes GetElementInfo(int index) const override
    {
        return index >= 0 && static_cast<size_t>(index) < elementRecords.size() ? Bytes(elementRecords[index])
                                                                                : Bytes{};
    }
    Bytes GetMeasureInfo() const override { return measure; }
    Bytes GetConfigBlock() const override { return config; }
    Bytes GetGroupInfo(int index) const override
    {
        return index >= 0 && static_cast<size_t>(index) < motorRecords.size() ? Bytes(motorRecords[index])
                                                                              : Bytes{};
    }
    Bytes GetSystemInfo() const override { return {}; }
    const QwRangeList* FindItem(std::uint32_t) const override { return nullptr; }
    // Always null: the contents come from the constructor and the setters, not from a blob.
    IQwInfo* Deserialize(const void*, std::size_t) override { return nullptr; }
    std::size_t GetItemCount() const override { return 0; }
    std::optional<QwGroupEntry> GetItem(std::size_t) const override { return std::nullopt; }
    int GetDigitMode() const override { return digitMode; }

    // The records are public so that a test can patch bytes no setter covers. Views handed out
    // earlier see such a change, but stop being valid when a record is resized.
    Record general;
    std::vector<Record> elementRecords;
    Record measure;
    Record config;
    std::vector<Record> motorRecords;
    int digitMode = 0;
};

} // namespace data::test
