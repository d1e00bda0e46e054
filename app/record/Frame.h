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
    friend void MoveFrame(qwdata_frame* source, qwdata_frame* target);

    record::mempool_lite* m_pool = nullptr;
    QW_FRAME m_root;
    uint32_t m_count = 0;
    std::optional<QW_DATA_HDR> m_header;
    std::optional<QW_DATA> m_samples;
    std::optional<QW_DATA_EX> m_processed;
};

// Moves a whole frame from one holder to another: the target's records go first (back to their pool),
// then the target takes the source's time stamp, numbers, records, channel count and pool, and the source
// is left empty (its root zeroed, no records, its pool kept). Nothing changes without a target, without a
// source, or when both are the same holder. The root moves with the holder: QW_FRAME pointers taken from
// the source before the move name an empty frame afterwards.
ORVIX_EXPORT void MoveFrame(qwdata_frame* source, qwdata_frame* target);

// Sections that one frame's processed record hands to another's, as when the parts of one record are read
// as frames of their own and merged into one. Here the harmonic arrays, the motor values and the IEC
// harmonic tables lie inside the one processed record (QW_DATA_EX), so taking a section out leaves the
// donor's record without it and putting one in lays the receiver's record out again with room for it, in
// the receiver's pool when it has one. A section taken out is a value of its own: the motor values, or a
// processed record that holds only the IEC tables (its shape has the IEC section and nothing else; it
// lives in the donor's pool, which must outlive it). Every operation works on one thread, on frames that
// no other thread reads.

// The motor values of the frame's processed record, taken out of it: the record's motor field reads zero
// afterwards. nullopt when the frame has no processed record (the motor values always lie in place in
// one, so a processed record always has them).
ORVIX_EXPORT std::optional<QwMotorData> DetachMotorData(qwdata_frame& frame);
// Stores the motor values into the frame's processed record, or zeroes them for nullopt. False (nothing
// changed) when the frame has no processed record.
ORVIX_EXPORT bool AttachMotorData(qwdata_frame& frame, const std::optional<QwMotorData>& motor);

// Takes the IEC harmonic tables out of the frame's processed record into `section` (nullopt when the frame
// has no processed record or its record has no IEC tables); the frame's record is laid out again without
// them, so its five IEC table slots read 0 and every other value stays. False when the pool has no room
// for the section and the record laid out again: the frame is then unchanged and `section` nullopt.
ORVIX_EXPORT bool DetachIecHarmonicData(qwdata_frame& frame, std::optional<QW_DATA_EX>& section);
// Gives the frame's processed record the IEC tables of `section` (a record that has them, such as one
// DetachIecHarmonicData gave): the record is laid out again with the section's room and takes, for every
// element both have, the three table counts, their entries and the two state blocks; elements the section
// lacks get empty tables. A null section, or one without IEC tables, drops the record's IEC tables. False
// (nothing changed) without a processed record or when the pool has no room.
ORVIX_EXPORT bool AttachIecHarmonicData(qwdata_frame& frame, const QW_DATA_EX* section);

// Clears the harmonic arrays of the first n harmonic records of `processed` (at most its element count):
// both order counts become 0, so every by-order array and both spectra read empty, and their values are
// zeroed; the 20 harmonic values of each record stay. Done to a donor whose arrays another frame took, so
// that the donor no longer shows them.
ORVIX_EXPORT void ResetHarmonicArrays(uint32_t n, QW_DATA_EX& processed);
// Gives the frame's processed record the harmonic arrays of `harmonic` (another processed record, such as
// a donor's): the record is laid out again with the source's orders and spectrum entries and takes, for
// every element both have, both order counts and the 21 arrays; elements the source lacks get none. The
// record's own 20 harmonic values of each element stay. A null source, or one without harmonic records,
// drops the record's arrays (order counts 0). False (nothing changed) without a processed record or when
// the pool has no room.
ORVIX_EXPORT bool AttachHarmonicData(qwdata_frame& frame, const QW_DATA_EX* harmonic);

} // namespace qwdata
