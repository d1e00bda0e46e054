#pragma once

// The data objects of one QW750 frame, one per data class. Each files the blocks of its class by the
// section they stand in (element, wiring group or motor channel) and hands out views into the frame buffer:
// nothing is copied, so every result stays valid only while the caller keeps that buffer alive and
// unchanged and until the next Reset of the container. An absent block gives an empty view (or a count of
// 0). The objects belong to their CQwDataContainer; one owner thread uses them.

#include "base/records/RecordBytes.h"
#include "data/QwFrame.h"

#include <cstdint>
#include <array>
#include <optional>
#include <vector>

namespace data {

// The largest section indexes a frame may carry. A frame's index word is outside input: blocks of a
// section beyond these counts are not filed, so one corrupt word cannot make a table grow without bound.
struct Qw75FrameLimits {
    uint32_t elements = 7;
    uint32_t wiringGroups = 3;
    uint32_t motors = 8;
};

// The data class of a block id; None for ids without a class (0, 31 and above).
Qw75DataClass Qw75BlockClass(uint32_t blockId);
// True for the block ids whose payload word 2 gives the offset of the record their accessors read.
bool Qw75BlockHasRecord(uint32_t blockId);

class CQwData {
public:
    virtual ~CQwData() = default;
    CQwData(const CQwData&) = delete;
    CQwData& operator=(const CQwData&) = delete;

    // Files the block at offset of frame under section (null before the first section header). The
    // container has checked that the block head and its next offset lie inside the frame. The result says
    // whether the class handles the block id; the container does not act on it.
    virtual bool Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset) = 0;
    // Empties the three tables.
    virtual void Clear();

    Qw75DataClass dataClass() const { return m_class; }
    void SetLimits(const Qw75FrameLimits& limits) { m_limits = limits; }
    // The wiring-group indexes the frame's blocks of this class reach: the highest filed group + 1.
    uint32_t GetGroupCount() const { return static_cast<uint32_t>(m_groups.size()); }

protected:
    explicit CQwData(Qw75DataClass dataClass) : m_class(dataClass) {}

    enum class Table { Element, Group, Motor };
    // Files the block by the block table (table, form, record size); false when its id is not of this
    // class. Blocks the table does not keep under the section's kind, blocks without a section, blocks of a
    // section beyond the limits and blocks whose record lies outside the frame are skipped.
    bool FileBlock(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset);
    const Qw75Block* Find(Table table, uint32_t index, uint32_t blockId) const;
    // The block's data view, empty when absent.
    bytes::Bytes DataOf(Table table, uint32_t index, uint32_t blockId) const;
    // Payload word n of the block, 0 when absent or outside the block.
    uint32_t WordOf(Table table, uint32_t index, uint32_t blockId, uint64_t n) const;
    // The frame from the offset held in payload word n, to the end of the frame; empty when absent.
    bytes::Bytes FrameFromWord(Table table, uint32_t index, uint32_t blockId, uint64_t n) const;

    bytes::Bytes m_frame;
    // Frame-wide records (blocks 21 and 22); only the normal data uses them.
    std::optional<Qw75Block> m_userValues;
    std::optional<Qw75Block> m_userFunctions;

private:
    // Block ids run from 1 to 30. Each table entry holds, per id, 1 + the place of its block in m_blocks
    // (0: absent). A frame is filed and looked up item by item many times a second, so the entries and the
    // block list keep their storage from frame to frame and a look-up is one index.
    static constexpr uint32_t kBlockIds = 31;
    struct BlockSlots {
        std::array<uint32_t, kBlockIds> slot{};
    };
    std::vector<BlockSlots>& TableOf(Table table);
    const std::vector<BlockSlots>& TableOf(Table table) const;

    Qw75DataClass m_class;
    Qw75FrameLimits m_limits;
    std::vector<BlockSlots> m_elements;
    std::vector<BlockSlots> m_groups;
    std::vector<BlockSlots> m_motors;
    std::vector<Qw75Block> m_blocks;
};

class CQwDataStatus : public CQwData {
public:
    static constexpr Qw75DataClass kClass = Qw75DataClass::Status;
    CQwDataStatus() : CQwData(kClass) {}
    bool Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset) override;

    // The status payload (byte 12 voltage or torque over range, 13 current or speed over range, 14 nonzero
    // when the element carries valid data).
    bytes::Bytes GetElementStatus(uint32_t i) const { return DataOf(Table::Element, i, 1); }
    bytes::Bytes GetMotorStatus(uint32_t m) const { return DataOf(Table::Motor, m, 1); }
    bool IsVoltageOverRange(uint32_t i) const;
    bool IsCurrentOverRange(uint32_t i) const;
};

class CQwNormalData : public CQwData {
public:
    static constexpr Qw75DataClass kClass = Qw75DataClass::Normal;
    CQwNormalData() : CQwData(kClass) {}
    bool Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset) override;
    // Also forgets the frame and the frame-wide records.
    void Clear() override;

    records::Array<float> GetElementWave(uint32_t i) const { return Wave(Table::Element, i); }
    records::Array<float> GetAuxWave(uint32_t m) const { return Wave(Table::Motor, m); }
    bytes::Bytes GetElementValues(uint32_t i) const { return DataOf(Table::Element, i, 3); }
    bytes::Bytes GetMotorValues(uint32_t m) const { return DataOf(Table::Motor, m, 4); }
    bytes::Bytes GetElementValuesEx(uint32_t i) const { return DataOf(Table::Element, i, 20); }
    bytes::Bytes GetGroupValues(uint32_t k) const { return DataOf(Table::Group, k, 23); }
    bytes::Bytes GetGroupValuesEx(uint32_t k) const { return DataOf(Table::Group, k, 24); }
    bytes::Bytes GetElementExtra(uint32_t i) const { return DataOf(Table::Element, i, 27); }
    bytes::Bytes GetUserValues() const { return m_userValues ? m_userValues->data : bytes::Bytes{}; }
    bytes::Bytes GetUserFunctions() const { return m_userFunctions ? m_userFunctions->data : bytes::Bytes{}; }

private:
    records::Array<float> Wave(Table table, uint32_t index) const;
};

class CQwHarmonicData : public CQwData {
public:
    static constexpr Qw75DataClass kClass = Qw75DataClass::Harmonic;
    CQwHarmonicData() : CQwData(kClass) {}
    bool Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset) override;

    bytes::Bytes GetElementHarmonics(uint32_t i) const { return DataOf(Table::Element, i, 5); }
    // Number of orders 0 to n of block 6 (its highest order n + 1); 0 when absent.
    uint64_t GetOrderCount(uint32_t i) const;
    // The n + 1 values of quantity kind `kind`; empty when absent or outside the frame.
    records::Array<float> GetOrderArray(uint32_t i, uint32_t kind) const { return Orders(6, i, kind); }
    records::Array<float> GetOrderArrayEx(uint32_t i, uint32_t kind) const { return Orders(28, i, kind); }

private:
    records::Array<float> Orders(uint32_t blockId, uint32_t i, uint32_t kind) const;
};

class CQwFFTData : public CQwData {
public:
    static constexpr Qw75DataClass kClass = Qw75DataClass::FFT;
    CQwFFTData() : CQwData(kClass) {}
    bool Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset) override;

    uint32_t GetElementPointCount(uint32_t i) const { return WordOf(Table::Element, i, 8, 2); }
    uint32_t GetGroupPointCount(uint32_t k) const { return WordOf(Table::Group, k, 25, 2); }
    // kind 0 U, 1 I, 2 P, 3 Q (empty when its length is 0); any other kind: all four spectra.
    records::Array<float> GetElementSpectrum(uint32_t i, uint32_t kind) const;
    // kind 0 P, 1 Q (empty when its length is 0); any other kind: both spectra.
    records::Array<float> GetGroupSpectrum(uint32_t k, uint32_t kind) const;

private:
    records::Array<float> Spectrum(Table table, uint32_t index, uint32_t blockId, uint32_t firstLengthWord,
                                   uint32_t lengthCount, uint32_t kind) const;
};

class CQwIECHarmonicData : public CQwData {
public:
    static constexpr Qw75DataClass kClass = Qw75DataClass::IECHarmonic;
    CQwIECHarmonicData() : CQwData(kClass) {}
    bool Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset) override;

    bytes::Bytes GetStatValues(uint32_t i) const { return DataOf(Table::Element, i, 15); }
    bytes::Bytes GetInterStatValues(uint32_t i) const { return DataOf(Table::Element, i, 16); }
    // The row counts of the sub-group tables (payload word 2, as for the phases); 0 when absent. A count is
    // the frame's word: readers keep to the rows the values' bytes hold as well.
    uint32_t GetSubGroupCount(uint32_t i) const { return WordOf(Table::Element, i, 17, 2); }
    uint32_t GetISubGroupCount(uint32_t i) const { return WordOf(Table::Element, i, 18, 2); }
    bytes::Bytes GetSubGroupValues(uint32_t i) const { return FrameFromWord(Table::Element, i, 17, 3); }
    bytes::Bytes GetISubGroupValues(uint32_t i) const { return FrameFromWord(Table::Element, i, 18, 3); }
    uint32_t GetPhaseCount(uint32_t i) const { return WordOf(Table::Element, i, 19, 2); }
    bytes::Bytes GetPhaseValues(uint32_t i) const { return FrameFromWord(Table::Element, i, 19, 3); }
};

class CQwCycleData : public CQwData {
public:
    static constexpr Qw75DataClass kClass = Qw75DataClass::Cycle;
    CQwCycleData() : CQwData(kClass) {}
    bool Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset) override;

    // The doubles of the cycle values, to the end of the frame.
    bytes::Bytes GetCycleValues(uint32_t i) const { return FrameFromWord(Table::Element, i, 10, 4); }
    bytes::Bytes GetCycleMotorValues(uint32_t m) const { return FrameFromWord(Table::Motor, m, 11, 4); }
    bytes::Bytes GetCycleValuesEx(uint32_t k) const { return FrameFromWord(Table::Group, k, 26, 4); }
};

class CQwFlickerData : public CQwData {
public:
    static constexpr Qw75DataClass kClass = Qw75DataClass::Flicker;
    CQwFlickerData() : CQwData(kClass) {}
    bool Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset) override;

    bytes::Bytes GetFlickerValues(uint32_t i) const { return DataOf(Table::Element, i, 12); }
    uint32_t GetIfsCount(uint32_t i) const { return WordOf(Table::Element, i, 13, 2); }
    records::Array<float> GetIfsValues(uint32_t i) const;
    uint32_t GetCpfCount(uint32_t i) const { return WordOf(Table::Element, i, 14, 2); }
    records::Array<records::FloatPair> GetCpfValues(uint32_t i) const;
};

} // namespace data
