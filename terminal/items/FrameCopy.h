#pragma once

// The histogram and vector displays draw on the user-interface thread from frames the device hands them on
// its acquisition thread, valid only during the call. They keep deep copies of the header and extended
// records of one update, made under the display's frame lock.
//
// Each display copies with its own counts (FrameCounts, from its own device record), and every copy is
// bounded by both those counts and the sizes the update itself gives: a copy has min(display, update)
// channels and groups. Counts beyond the records' limits are refused (the copy fails, nothing is
// allocated). The functions take no lock.

#include "app/sdk/LiveFrame.h"
#include "base/SmartPtr.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"

#include <cstdint>

class QwInfo;

struct FrameCounts {
    std::uint32_t channels = 0; // the device record's element count
    std::uint32_t groups = 0;   // its wiring-group count
};

// The counts of a device record (element count and wiring-group count); zero for null.
FrameCounts CountsOf(const QwInfo* record);
// Counts a display may copy with: at most QW_DATA_HDR::kMaxElements channels and QW_DATA_EX::kMaxGroups
// groups.
bool CountsAcceptable(const FrameCounts& counts);

// The header record with min(counts.channels, source's) channels. False (destination unchanged) for a null
// argument or counts that are not acceptable.
bool CopyHeaderFrame(const QW_DATA_HDR* source, QW_DATA_HDR* destination, const FrameCounts& counts);
// Empties a copy; false for null.
bool FreeHeaderFrame(QW_DATA_HDR* frame);

// The normal, power, harmonic (values and by-order arrays), sigma-group and integration parts of the
// extended record, for min(counts.channels, source's) channels and min(counts.groups, source's group
// records) groups; the group count is bounded likewise and the reserved word at 16 is cleared. Sections a
// display does not read (FFT, IEC, flicker, cycle) are not copied. False (destination unchanged) for a null
// argument or counts that are not acceptable.
bool CopyExtFrame(const QW_DATA_EX* source, QW_DATA_EX* destination, const FrameCounts& counts);
bool FreeExtFrame(QW_DATA_EX* frame);

// The header and extended records a display reads from its latest update. Taken from the device's shared
// frame, it keeps the frame's reference when the frame already is what the copies would be, byte for
// byte: no more channels or groups than the display's counts, no section the display does not read, a
// group count within the group records and the reserved word clear (the normal, power, harmonic and
// integration updates of a device whose counts match the display's). Otherwise it holds the bounded copies
// above. Under the display's frame lock, like the copies; the frame itself is never written.
class TakenFrame {
public:
    // Keeps or copies frame; false (and empty afterwards) for a null frame or counts that are not
    // acceptable.
    bool Take(const Utility::SmartPtr<QwLiveFrame>& frame, const FrameCounts& counts);
    // Copies the records, valid only during the call; false (and empty afterwards) as the copies refuse.
    bool Take(const QW_DATA_HDR* header, const QW_DATA_EX* extended, const FrameCounts& counts);
    void Clear();

    const QW_DATA_HDR& Header() const { return m_frame ? m_frame->Header() : m_header; }
    const QW_DATA_EX& Extended() const { return m_frame ? m_frame->Extended() : m_extended; }
    // True while the records are the shared frame's.
    bool Shared() const { return static_cast<bool>(m_frame); }

private:
    Utility::SmartPtr<QwLiveFrame> m_frame;
    QW_DATA_HDR m_header;
    QW_DATA_EX m_extended;
    bool m_copies =
        false; // the copies hold an update's records (emptied only then: an empty record is made anew)
};
