#pragma once

// The device information of a QW750-series instrument as the views, data filters and record-file readers
// see it: ten fixed-size sections (QwInfoLayout.h gives their bytes) and the group table derived from the
// wiring. Header only, so that plug-ins can read a device's information without linking the device code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One entry of the group table: the elements first..last are wired together with the given kind
// (1 1P3W, 2 3P3W, 3 3P4W, 4 3V3A).
struct QwGroupEntry {
    std::int32_t wiring = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// The ranges an input card offers, kept under a 32-bit key (the card kind). Their smallest values fill the
// smallest ranges of the element records.
struct QwRangeList {
    std::vector<float> voltage;
    std::vector<float> current;
    std::vector<float> extSensor;
};

// Told of every change of a device information. Called on the thread that changed it (the owner's thread),
// synchronously: value points at the changed value (or is null) and is valid only during the call. A
// listener may remove itself from within the call.
class IQwInfoListener {
public:
    // code: the field id of the changed setting (6 wiring, 21 sensor ratio, 25 synchronisation source,
    // 28/55 line filters, 29/56 frequency filters, 48 measurement-mode code, and the ids the device's
    // controller reports).
    virtual void OnInfoChanged(int code, const void* value) = 0;

protected:
    ~IQwInfoListener() = default;
};

// Read side of the device information. The object belongs to its device (or to the reader that filled it
// from a file); holders of this interface borrow it and never delete it. It has no lock: it is read and
// changed on its owner's thread.
class IQwInfo {
public:
    using Bytes = std::span<const std::uint8_t>;

    // Section type 1 to 10; types 2 (elements) and 5 (motor groups) take the record index. Empty when the
    // type is outside 1 to 10 or the index is out of range.
    virtual Bytes GetSection(int type, int index) const = 0;
    // Writes the tagged blob into out, which offers *size bytes: 1 for a null buffer (or size), 2 when
    // *size is below the room the blob needs (*size unchanged), else 0 with *size set to the blob length.
    virtual int Serialize(void* out, std::size_t* size) const = 0;
    virtual Bytes GetGeneralInfo() const = 0;
    // Empty when index is not below the number of element records.
    virtual Bytes GetElementInfo(int index) const = 0;
    virtual Bytes GetMeasureInfo() const = 0;
    virtual Bytes GetConfigBlock() const = 0;
    // Empty when index is not below the number of group records.
    virtual Bytes GetGroupInfo(int index) const = 0;
    virtual Bytes GetSystemInfo() const = 0;
    // The range list under key; the first list (lowest key) when key is absent; null when there is none.
    // The pointer stays valid until the list under that key is replaced.
    virtual const QwRangeList* FindItem(std::uint32_t key) const = 0;
    // Fills this object from a tagged blob of length bytes and returns it; null when a block lacks the
    // magic or the blob is cut short or malformed (the blocks before that point are kept).
    virtual IQwInfo* Deserialize(const void* blob, std::size_t length) = 0;
    // Number of entries of the group table.
    virtual std::size_t GetItemCount() const = 0;
    virtual std::optional<QwGroupEntry> GetItem(std::size_t index) const = 0;
    // Reserved; always 0.
    virtual int GetDigitMode() const = 0;

protected:
    virtual ~IQwInfo() = default;
};
