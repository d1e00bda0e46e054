#pragma once

// The histogram and vector displays draw on the user-interface thread from frames the device hands them on
// its acquisition thread, valid only during the call. They keep deep copies of the header and extended
// records of one update, made under the display's frame lock.
//
// Each display copies with its own counts (FrameCounts, from its own device record), and every copy is
// bounded by both those counts and the sizes the update itself gives: a copy has min(display, update)
// channels and groups. Counts beyond the records' limits are refused (the copy fails, nothing is
// allocated). The functions take no lock.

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
