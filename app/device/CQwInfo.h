#pragma once

#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

// Device-information cache of a QW750-series instrument: the ten sections of the instrument's own
// information, the group table derived from the wiring, and the range lists of its input cards.
//
// Every device (and every record-file reader) owns its own CQwInfo; nothing is shared between two
// instruments. Not thread-safe: the owner changes it on one thread, and listeners run on that thread.
class CQwInfo final : public IQwInfo {
public:
    // Blob framing.
    static constexpr std::uint32_t kMagic = 0x11223344;
    static constexpr std::size_t kBlockHeaderSize = 28;
    // The most element or group records one object keeps; a blob or an instrument claiming more is not
    // believed (the hardware identity has room for seven cards).
    static constexpr std::size_t kMaxRecords = 64;

    // The defaults for no element and one (absent-count) motor record.
    CQwInfo();
    ~CQwInfo() override = default;
    CQwInfo(const CQwInfo&) = delete;
    CQwInfo& operator=(const CQwInfo&) = delete;

    // ---- IQwInfo, in slot order.
    Bytes GetSection(int type, int index) const override;
    int Serialize(void* out, std::size_t* size) const override;
    Bytes GetGeneralInfo() const override;
    Bytes GetElementInfo(int index) const override;
    Bytes GetMeasureInfo() const override;
    Bytes GetConfigBlock() const override;
    Bytes GetGroupInfo(int index) const override;
    Bytes GetSystemInfo() const override;
    const QwRangeList* FindItem(std::uint32_t key) const override;
    IQwInfo* Deserialize(const void* blob, std::size_t length) override;
    std::size_t GetItemCount() const override;
    std::optional<QwGroupEntry> GetItem(std::size_t index) const override;
    int GetDigitMode() const override { return 0; }

    // ---- Owner's side.

    // Writable view of a section (same rules as GetSection). The owner tells the listeners itself
    // (NotifyChange) after writing a field directly.
    std::span<std::uint8_t> MutableSection(int type, int index = 0);

    // Resets every section to its defaults for that many elements and motor inputs (at least one motor
    // record is kept; both counts are limited to kMaxRecords), then recomputes the derived settings.
    // The general record keeps the group count as given, so a device without a motor card reads 0 there.
    void InitDeviceInfoDefaults(std::uint32_t elements, std::uint32_t windowHandle, std::uint32_t groups);

    std::size_t ElementCount() const { return m_elements.size(); }
    std::size_t GroupRecordCount() const { return m_groups.size(); }

    // Bytes the caller of Serialize must offer.
    std::size_t SerializedRoom() const;

    // Element setters: element -1 selects every element record, any other element outside the records
    // changes nothing (false). Ranges and the sensor switches recompute the element's effective ranges.
    bool SetVoltageRange(int element, float range);
    bool SetCurrentRange(int element, float range);
    bool SetExtSensorRange(int element, float range);
    bool SetVoltageAutoRange(int element, std::uint8_t on);
    bool SetCurrentAutoRange(int element, std::uint8_t on);
    bool SetExtSensor(int element, std::uint8_t on);
    bool SetSyncSource(int element, std::uint8_t source);        // tells 25
    bool SetVoltageLineFilter(int element, std::uint8_t filter); // tells 28
    bool SetCurrentLineFilter(int element, std::uint8_t filter); // tells 55
    bool SetVoltageFreqFilter(int element, std::uint8_t filter); // tells 29
    bool SetCurrentFreqFilter(int element, std::uint8_t filter); // tells 56
    bool SetExtSensorRatio(int element, double ratio);           // tells 21

    // Wires element with kind (0 to 4): kinds 1 and 2 span two elements, 3 and 4 three. Refused (false,
    // nothing changed) when the element or kind is out of range, the span runs past the last element or
    // over an element that is not available, or, unless the measurement record's independent word is
    // set, over elements of another card kind. Rebuilds the group table and tells 6.
    bool SetWiring(int element, int kind);

    // Stores the update interval and the measurement-mode code it gives; tells 48.
    void SetUpdateInterval(std::uint32_t ms);
    // Measurement-mode code of an update interval in ms (135 for an interval the instrument does not
    // offer), from the shared table of the mode codes (base/records/MeasModes.h).
    static std::uint8_t ModeCodeFromInterval(std::uint32_t ms);

    // Stores the range list of a card kind.
    void SetRangeList(std::uint32_t key, QwRangeList list);
    // Recomputes what follows from the sections: the smallest ranges of the elements whose card kind has a
    // range list, the effective ranges, the group table, the formula codes and the card-kind flag.
    void UpdateDerivedSettings();

    // Formula code of each group-table entry: 1 for wiring kinds 1 and 2, 2 for kind 3, 3 for kind 4.
    const std::vector<int>& FormulaCodes() const { return m_formulaCodes; }
    // True when the elements of some group differ in card kind.
    bool GroupCardKindsDiffer() const { return m_cardKindsDiffer; }

    // Listeners are borrowed; each is told once per change, in the order added.
    void AddListener(IQwInfoListener* listener);
    void RemoveListener(IQwInfoListener* listener);
    void NotifyChange(int code, const void* value);

private:
    using ElementRecord = std::array<std::uint8_t, device::layout::kElementSize>;
    using GroupRecord = std::array<std::uint8_t, device::layout::kGroupSize>;

    // The fixed sections by type (types 2 and 5 have no entry here).
    std::span<std::uint8_t> FixedSection(int type);
    std::span<const std::uint8_t> FixedSection(int type) const;

    // Applies fn to the element records that element selects; false when it selects none.
    template <typename Fn> bool ForElements(int element, Fn fn);
    // Sets one byte of the selected element records and tells code with a pointer to the value.
    bool SetElementByte(int element, device::layout::Scalar<std::uint8_t> field, std::uint8_t value,
                        int code);

    void RecomputeEffectiveRanges(ElementRecord& record);
    void FillSmallestRanges(ElementRecord& record) const;
    void RebuildGroups();

    std::array<std::uint8_t, device::layout::kGeneralSize> m_general{};
    std::vector<ElementRecord> m_elements;
    std::array<std::uint8_t, device::layout::kMeasureSize> m_measure{};
    std::array<std::uint8_t, device::layout::kConfigSize> m_config{};
    std::vector<GroupRecord> m_groups;
    std::array<std::uint8_t, device::layout::kOtherSize> m_other{};
    std::array<std::uint8_t, device::layout::kFontsSize> m_fonts{};
    std::array<std::uint8_t, device::layout::kNetworkSize> m_network{};
    std::array<std::uint8_t, device::layout::kRemoteSize> m_remote{};
    std::array<std::uint8_t, device::layout::kHardwareSize> m_hardware{};

    std::vector<QwGroupEntry> m_groupTable;
    std::vector<int> m_formulaCodes;
    bool m_cardKindsDiffer = false;
    std::vector<IQwInfoListener*> m_listeners;
    std::map<std::uint32_t, QwRangeList> m_rangeLists;
};
