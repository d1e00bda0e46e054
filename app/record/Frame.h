#pragma once

// The in-memory data frame: every record read from a record file, whatever its format, becomes one frame
// whose root QW_FRAME holds the record's time stamp and points to one QW_DATA_HDR, one QW_DATA and one
// QW_DATA_EX, the same three records a live analyser update fills, so that the views handle recorded and
// live updates alike. The three records are the base library's own; the frame holder owns them and the
// root points at them. A frame made over a pool (the memory record's mempool_lite) has its builders lay
// the records out in blocks of that pool, so that the memory a recording takes is bounded by its pool;
// a frame without a pool keeps them on the heap. The pool must outlive the frame. A frame is built, read
// and freed on one thread.

#include "app/record/MemPool.h"
#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"

#include <cstdint>
#include <optional>

// Time stamp of a record: year, month, day of week, day, hour, minute, second, milliseconds.
struct QwFrameTime {
    uint16_t year = 0, month = 0, day_of_week = 0, day = 0, hour = 0, minute = 0, second = 0,
             milliseconds = 0;
    bool operator==(const QwFrameTime&) const = default;
};

struct QW_FRAME {
    QwFrameTime frame_time;
    const QW_DATA_HDR* hdr = nullptr; // null until a header is attached
    const QW_DATA* data = nullptr;
    const QW_DATA_EX* ex = nullptr;
    uint32_t frame_number = 0; // 1-based index of the record in its file
    uint32_t record_count = 0; // records in the file when the frame was read
    // 1 when the record did not parse whole: the frame holds what could be read, zeros elsewhere, and
    // the reader is told so.
    uint32_t damaged = 0;
};

namespace qwdata {

// Owner of one frame: the root and the three records it points at.
class ORVIX_EXPORT qwdata_frame {
public:
    qwdata_frame() = default;
    // Records built for this frame come from pool (null: from the heap).
    explicit qwdata_frame(record::mempool_lite* pool) : m_pool(pool) {}
    qwdata_frame(const qwdata_frame&) = delete;
    qwdata_frame& operator=(const qwdata_frame&) = delete;

    QW_FRAME* frame() { return &m_root; }
    const QW_FRAME* frame() const { return &m_root; }
    record::mempool_lite* pool() const { return m_pool; }
    // Channel count of the section attached last.
    uint32_t count() const { return m_count; }

    // Drops the header, sample and processed records (their blocks go back to the pool) and clears the
    // root's pointers to them; the time stamp and numbers stay. A builder starts with it, so that a holder
    // read again shows nothing of the record before.
    void ReleaseRecords();
    // Each replaces the frame's previous record of that kind and points the root at the new one.
    void AttachFrameHeader(QW_DATA_HDR header);
    void AttachSampleData(QW_DATA samples);
    void AttachProcessedData(QW_DATA_EX processed);
    QW_DATA_HDR* header() { return m_header ? &*m_header : nullptr; }
    QW_DATA* samples() { return m_samples ? &*m_samples : nullptr; }
    QW_DATA_EX* processed() { return m_processed ? &*m_processed : nullptr; }

private:
    record::mempool_lite* m_pool = nullptr;
    QW_FRAME m_root;
    uint32_t m_count = 0;
    std::optional<QW_DATA_HDR> m_header;
    std::optional<QW_DATA> m_samples;
    std::optional<QW_DATA_EX> m_processed;
};

} // namespace qwdata
