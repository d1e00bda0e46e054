#pragma once

// Memory records: what a loader finds in a record file turned into the forms the rest of the suite reads,
// the file's device information as a QwInfo and each data record as a data frame. One class per file
// generation: CMemRecord (legacy binary records, through the record parser), CQwdMemRecord (protobuf-era
// chained files, falling back to CMemRecord for legacy versions), CQwdminiMemRecord (the mini models'
// indexed files) and CCsvMemRecord (instrument CSV files, through the CSV scanner and parser).
//
// A header or frame handed out stays valid until it is given back through the same memory record
// (FreeHeader, FreeFrame) or the memory record is destroyed; a pointer it did not hand out is ignored.
// Results are 1 for success and 0 for failure; nothing is shown or thrown. One thread at a time.

#include "app/record/FileLoad.h"
#include "app/record/Frame.h"
#include "app/record/MemPool.h"
#include "app/record/RecordParser.h"
#include "base/records/QwInfoWrapper.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IAllocator;

namespace record {

class ORVIX_EXPORT IQwMemRecord {
public:
    virtual ~IQwMemRecord() = default;
    // 0 when a pool exists already or the allocator is null; otherwise makes the pool, 1.
    virtual int CreatePool(IAllocator* allocator) = 0;
    virtual void DestroyPool() = 0;
    virtual void SetPoolBlockSize(uint32_t size) = 0;
    virtual uint32_t GetPoolBlockSize() = 0;
    virtual int Reserved() { return 0; }
    // The parser is not owned; it must outlive the memory record's reads.
    virtual void SetRecordParser(IRecordParser* parser) = 0;
    virtual int ReadHeader(IFileLoad* loader, const QwInfo** out) = 0;
    virtual void FreeHeader(const QwInfo* info) = 0;
    virtual int ReadFrame(IFileLoad* loader, uint32_t index, QW_FRAME** out) = 0;
    virtual int ReadFrameTime(IFileLoad* loader, uint32_t index, QwFrameTime* out) = 0;
    virtual void FreeFrame(QW_FRAME* frame) = 0;
};

// What every memory record shares: the opening device's information, the pool, the parser, and the
// headers and frames handed out.
class ORVIX_EXPORT CMemRecBase : public IQwMemRecord {
public:
    explicit CMemRecBase(const CQwInfoWrapper* device) : m_device(device) {}
    ~CMemRecBase() override;
    int CreatePool(IAllocator* allocator) override;
    void DestroyPool() override { m_pool.reset(); }
    void SetPoolBlockSize(uint32_t size) override { m_blockSize = size; }
    uint32_t GetPoolBlockSize() override { return m_blockSize; }
    void SetRecordParser(IRecordParser* parser) override { m_parser = parser; }
    void FreeHeader(const QwInfo* info) override;
    void FreeFrame(QW_FRAME* frame) override;

    // Headers and frames still handed out.
    size_t liveHeaders() const { return m_headers.size(); }
    size_t liveFrames() const { return m_frames.size(); }

protected:
    bool hasPool() const { return m_pool != nullptr; }
    // An empty frame whose records will be cut from the pool.
    std::unique_ptr<qwdata::qwdata_frame> newFrame() const
    {
        return std::make_unique<qwdata::qwdata_frame>(m_pool.get());
    }
    const QwInfo* keepHeader(QwInfo info);
    QW_FRAME* keepFrame(std::unique_ptr<qwdata::qwdata_frame> frame, uint32_t index, const IFileLoad& loader);

    const CQwInfoWrapper* m_device;
    std::shared_ptr<mempool_lite> m_pool;
    uint32_t m_blockSize = 0;
    IRecordParser* m_parser = nullptr;

private:
    // A frame handed out keeps the pool its records were cut from: the frame goes first, the pool (when
    // DestroyPool has dropped the record's own reference) with it.
    struct HeldFrame {
        std::shared_ptr<mempool_lite> pool;
        std::unique_ptr<qwdata::qwdata_frame> frame;
    };
    std::map<const QwInfo*, std::unique_ptr<QwInfo>> m_headers;
    std::map<QW_FRAME*, HeldFrame> m_frames;
};

// Legacy binary files (versions 3xxx and 6xxx).
class ORVIX_EXPORT CMemRecord : public CMemRecBase {
public:
    using CMemRecBase::CMemRecBase;
    int ReadHeader(IFileLoad* loader, const QwInfo** out) override;
    int ReadFrame(IFileLoad* loader, uint32_t index, QW_FRAME** out) override;
    int ReadFrameTime(IFileLoad* loader, uint32_t index, QwFrameTime* out) override;
};

// Chained .qwd files of either era. One deserialiser serves the whole recording, so the memory of its
// message is reused from frame to frame.
class ORVIX_EXPORT CQwdMemRecord : public CMemRecord {
public:
    explicit CQwdMemRecord(const CQwInfoWrapper* device);
    ~CQwdMemRecord() override;
    int ReadHeader(IFileLoad* loader, const QwInfo** out) override;
    int ReadFrame(IFileLoad* loader, uint32_t index, QW_FRAME** out) override;
    int ReadFrameTime(IFileLoad* loader, uint32_t index, QwFrameTime* out) override;

private:
    struct Messages;
    bool legacy(IFileLoad& loader);
    bool readFileHeader(IFileLoad& loader);
    std::unique_ptr<Messages> m_messages;
    bool m_legacy = false;
};

// The mini models' indexed files.
class ORVIX_EXPORT CQwdminiMemRecord : public CMemRecord {
public:
    using CMemRecord::CMemRecord;
    int ReadHeader(IFileLoad* loader, const QwInfo** out) override;
    int ReadFrame(IFileLoad* loader, uint32_t index, QW_FRAME** out) override;
    int ReadFrameTime(IFileLoad* loader, uint32_t index, QwFrameTime* out) override;

private:
    uint32_t m_channels = 0;
    uint32_t m_groups = 0;
};

// Instrument CSV files.
class ORVIX_EXPORT CCsvMemRecord : public CMemRecBase {
public:
    using CMemRecBase::CMemRecBase;
    int ReadHeader(IFileLoad* loader, const QwInfo** out) override;
    int ReadFrame(IFileLoad* loader, uint32_t index, QW_FRAME** out) override;
    int ReadFrameTime(IFileLoad* loader, uint32_t index, QwFrameTime* out) override;

    // The error text of the last failed parse.
    const std::string& lastError() const { return m_error; }

private:
    std::string tableLines(std::string_view header, uint32_t index);

    CQwInfoWrapper m_file; // the file's own information, from the first header read
    bool m_table = false;  // the header holds a record table ("Store No.")
    bool m_iec = false;    // the first record holds an IEC section
    std::string m_error;
    const char* m_linesOf = nullptr; // the header whose table lines are known
    size_t m_linesLength = 0;
    std::vector<size_t> m_lines;
};

// 0 (.qwd): by the file's first word, a CQwdminiMemRecord for the indexed container, else a CQwdMemRecord;
// 1 (CSV): a CCsvMemRecord; any other type: null. The device information must outlive the result.
ORVIX_EXPORT std::unique_ptr<IQwMemRecord> CreateMemRecord(const CQwInfoWrapper* device,
                                                           const std::string& path, int type);

// Versions of the legacy binary records: 3xxx below 30000 and 6xxx below 60000.
ORVIX_EXPORT bool IsLegacyRecordVersion(uint32_t version);

// The time of record `index` of an indexed file, derived from the start and end times of its header
// (local time); zeros when the header cannot be read or the times it needs cannot be dates (a year outside
// 1601 to 30827, a month, day, hour, minute or second outside the calendar).
ORVIX_EXPORT QwFrameTime MiniRecordTime(const IFileLoad& loader, uint32_t index);

} // namespace record
