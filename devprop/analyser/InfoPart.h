#pragma once

// One part of a device's information record, as IDevice::GetInfoData copies it: the part's bytes, then the
// per-element arrays its pointer slots name, each slot holding its array's offset from the start of the
// copy (0 = absent). Fields are named by the record's descriptors (base/records/QwInfo.h); every read is
// bounds-checked and gives nullopt for what the copy does not hold.

#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/bytes/Codec.h"
#include "base/records/QwInfo.h"

#include <cstdint>
#include <optional>

namespace devprop {

class InfoPart {
public:
    InfoPart() = default;
    InfoPart(const InfoPart&) = delete;
    InfoPart& operator=(const InfoPart&) = delete;

    // The parts' first byte in the record (parts 0 to 6).
    static constexpr std::uint32_t kPartOffsets[] = {20,
                                                     24,
                                                     qwinfo::kDeviceInfoOffset,
                                                     qwinfo::kMathParamOffset,
                                                     qwinfo::kMotorConfigOffset,
                                                     qwinfo::kNetworkConfigOffset,
                                                     qwinfo::kHardwareInfoOffset};

    // Reads part `part` of the device afresh; false (and an empty part) when the device gives none.
    bool Read(IDevice* device, int part)
    {
        m_offset = kPartOffsets[part];
        Utility::MemBuffer* buffer = &m_buffer;
        m_valid = device && device->GetInfoData(part, &buffer, 0) == 0;
        return m_valid;
    }

    template <class T> std::optional<T> Get(qwinfo::Scalar<T> field) const
    {
        return At<T>(field.offset - m_offset);
    }

    // Entry `element` of a per-element array, of a record of `elements` elements.
    template <class T>
    std::optional<T> Get(qwinfo::PerElement<T> field, std::uint32_t element, std::uint32_t elements) const
    {
        if (element >= elements)
            return std::nullopt;
        const auto slot = At<std::uint32_t>(field.offset - m_offset);
        if (!slot || *slot == 0)
            return std::nullopt;
        const std::uint64_t end = std::uint64_t(*slot) + std::uint64_t(elements) * sizeof(T);
        if (end > Size())
            return std::nullopt;
        return At<T>(*slot + element * sizeof(T));
    }

private:
    template <class T> std::optional<T> At(std::uint64_t at) const
    {
        if (at + sizeof(T) > Size())
            return std::nullopt;
        return bytes::Codec<T>::read(static_cast<const std::uint8_t*>(m_buffer.GetBuffer()) + at);
    }

    std::uint64_t Size() const { return m_valid ? m_buffer.GetSize() : 0; }

    Utility::MemBuffer m_buffer;
    bool m_valid = false;
    std::uint32_t m_offset = 0;
};

} // namespace devprop
