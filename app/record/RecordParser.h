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

class ORVIX_EXPORT IRecordParser {
public:
    virtual ~IRecordParser() = default;
    // The file's device information: the owner's record with the settings of the header laid over it;
    // nullopt without a header or an owner record.
    virtual std::optional<QwInfo> FillInfo(bytes::Bytes header) = 0;
    // Fills the frame's header, sample and processed records from one data record (in the frame's pool
    // when it has one); false when the header or record is too short to be read at all, or when the pool
    // has no room for the records.
    virtual bool FillFrame(bytes::Bytes header, bytes::Bytes record, qwdata::qwdata_frame& frame) = 0;
};

// The parser of the device that opens the file (the owner's record gives the channel count n); for type 0
// (.qwd) and 1 (CSV), null for any other type. The owner must outlive the parser.
ORVIX_EXPORT std::unique_ptr<IRecordParser> CreateRecordInfoParser(int type, const CQwInfoWrapper* owner);

} // namespace record
