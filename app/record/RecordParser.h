#pragma once

// The parser of legacy binary record files (versions 3xxx and 6xxx): the file header (STOR_FILEHEADER)
// becomes the file's QwInfo and each data record (STOR_FILECONTENT) a data frame. Item-id lists in the
// header say which values each record holds and in which order; the item table says where each value goes.
//
// Everything read from a file is bounded by the file: arrays of the header are taken for at most the file's
// own channel count (and the device's), every offset and count of a record is checked against the record
// before a value is read, and a value area that ends early leaves the rest of its part as prepared (zero or
// not-a-number). Each recorded channel reads its own harmonic arrays, and recorded phase arrays are kept.

#include "app/record/Frame.h"
#include "base/bytes/Codec.h"
#include "base/records/QwInfo.h"
#include "base/records/QwInfoWrapper.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace record {

// The operations in their fixed order: the parser's integer properties and item-id lists (kept for callers
// that set or read them; nothing in the parser itself depends on them), the sizes of a record's parts, and
// the two reading operations.
class ORVIX_EXPORT IRecordParser {
public:
    virtual ~IRecordParser() = default;

    // Integer properties: a new parser has them 0, except the sixth, which is 1. The second, third and
    // fourth are read only.
    virtual void SetProperty1(int32_t value) = 0;
    virtual int32_t GetProperty1() const = 0;
    virtual int32_t GetProperty2() const = 0;
    virtual int32_t GetProperty3() const = 0;
    virtual int32_t GetProperty4() const = 0;
    // Seven lists of 16-bit item ids, each read as its first id (null for an empty list) and its number
    // of ids; a new parser has them empty.
    virtual const uint16_t* GetItemList1() const = 0;
    virtual uint32_t GetItemList1Size() const = 0;
    virtual const uint16_t* GetItemList2() const = 0;
    virtual uint32_t GetItemList2Size() const = 0;
    virtual const uint16_t* GetItemList3() const = 0;
    virtual uint32_t GetItemList3Size() const = 0;
    virtual const uint16_t* GetItemList4() const = 0;
    virtual uint32_t GetItemList4Size() const = 0;
    virtual const uint16_t* GetItemList5() const = 0;
    virtual uint32_t GetItemList5Size() const = 0;
    virtual const uint16_t* GetItemList6() const = 0;
    virtual uint32_t GetItemList6Size() const = 0;
    virtual int32_t GetProperty5() const = 0;
    virtual int32_t GetProperty6() const = 0;
    virtual const uint16_t* GetItemList7() const = 0;
    virtual uint32_t GetItemList7Size() const = 0;

    // Bytes of the parts of one data record laid out as one block behind its 600 bytes of records (the
    // frame root, QW_DATA_HDR, QW_DATA and QW_DATA_EX heads), in 64 bits; a size that 64 bits cannot
    // hold (only a damaged file announces one) reads as the largest value. Each is at least what the
    // part of that record takes. n is the owner's channel count (at most 64).
    // Header part: 0 when the record is too short to name its QW_DATA_HDR image or has none; else
    // 72 + 27 n.
    virtual uint64_t GetHeaderSectionSize(bytes::Bytes record) const = 0;
    // Sample part: 0 unless the file records samples (record kind 1 or 2); else 20 + 4 n and, per sample
    // code, 8 bytes a sample, a voltage or current code only for the first code of its channel.
    virtual uint64_t GetSampleSectionSize(bytes::Bytes header) const = 0;
    // Processed part: 0 unless the file records processed values (record kind 0 or 2); else
    // 584 + 4 (166 n + 126 g + n x orders x (harmonic items + 9)) + 12 n + 8 g + the cycle entries
    // (96, 48 and 56 bytes each for the recorded channels, the groups and the motor); g, the order count
    // and the entry counts are the record's, bounded as the reading bounds them.
    virtual uint64_t GetProcessedSectionSize(bytes::Bytes header, bytes::Bytes record) const = 0;
    // Bytes of the owner's device information with its texts; 0 without an owner record.
    virtual uint32_t GetInfoSize(bytes::Bytes header) const = 0;

    // The file's device information: the owner's record with the settings of the header laid over it;
    // nullopt without a header or an owner record.
    virtual std::optional<QwInfo> FillInfo(bytes::Bytes header) = 0;
    // Fills the frame's header, sample and processed records from one data record (in the frame's pool
    // when it has one); false when the header or record is too short to be read at all, or when the pool
    // has no room for the records.
    virtual bool FillFrame(bytes::Bytes header, bytes::Bytes record, qwdata::qwdata_frame& frame) = 0;

    virtual void SetProperty5(int32_t value) = 0;
    virtual void SetProperty6(int32_t value) = 0;
};

// The parser of the device that opens the file (the owner's record gives the channel count n); for type 0
// (.qwd) and 1 (CSV), null for any other type. The owner must outlive the parser.
ORVIX_EXPORT std::unique_ptr<IRecordParser> CreateRecordInfoParser(int type, const CQwInfoWrapper* owner);

} // namespace record
