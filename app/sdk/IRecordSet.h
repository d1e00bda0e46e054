#pragma once

#include <cstdint>

struct QW_FRAME;

// An opened recording seen as a sequence of frames with a cursor. Created opened by the record code for a
// device; reference counted inside, released through Release(), never deleted by its user (hold it in an
// Utility::ReleasePtr). Used by one thread at a time.
class IRecordSet {
protected:
    // Slot 0. Only Release() ends a record set.
    virtual ~IRecordSet() = default;

public:
    // Slot 1: number of records in the file.
    virtual std::uint32_t GetRecordCount() = 0;
    // Slot 2: the cursor, from 0.
    virtual std::uint32_t GetCurrentIndex() = 0;
    // Slot 3: 0 (cursor unchanged) when index is not below the record count; otherwise moves there, 1.
    virtual int SetCurrentIndex(std::uint32_t index) = 0;
    // Slot 4: moves to the next record, wrapping from the last to the first; 1.
    virtual int MoveNext() = 0;
    // Slot 5: reads the current record as a frame, or null. The frame stays valid until the next
    // ReadCurrentFrame or Release.
    virtual QW_FRAME* ReadCurrentFrame() = 0;
    // Slot 6: frees everything the set holds and drops the creator's reference.
    virtual void Release() = 0;
    // Slot 7: the file's version: 6003, 60000, 3003, 30000, or 0xDFADFADF for the indexed container.
    virtual std::uint32_t GetVersion() = 0;
    // Slot 8: reads the file's device information and lets the opening device adopt it; that result, or 0.
    virtual int ReadHeader() = 0;
};

// The file versions a device accepts from IRecordSet::GetVersion.
constexpr std::uint32_t kRecordVersionIndexed = 0xDFADFADF;
