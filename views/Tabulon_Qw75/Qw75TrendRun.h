#pragma once

// The QW750 offline trend's analysis run for normal recordings (data kind 1): which QW750 item each normal
// trend row shows, and the walk over every frame of a recording. Like the numeric report view's run it
// touches no chart: its points go to a sink in batches (the same sink and points), which the trend model
// applies to its rows on the user-interface thread. Values are in the item's base unit, so a curve does not
// step when the instrument's prefix changes. No Qt.

#include "views/kit/report/core/OfflineTrendRun.h"
#include "data/Qw75UpdateData.h"
#include "views/kit/report/core/Qw75Reader.h"

#include <atomic>
#include <vector>

namespace tabulon75 {

struct Qw75NormalTrendRow {
    int function; // the QW750 item number
    bool hasOrder;
    bool motor;
};

// The 133 normal trend rows in the order of Qw75TrendItemNames(1).
const std::vector<Qw75NormalTrendRow>& Qw75NormalTrendRows();

// What a cycle item (0 to 18) is read for: 0 an element, 1 an element or a wiring group, 2 a motor; -1
// outside the table.
int Qw75CycleItemType(int item);

// The unit of an item of a data kind ("" where it has none or outside the table); normal items take their
// catalogue item's base unit.
std::wstring Qw75TrendItemUnit(int kind, int item);

// Seconds each frame advances the trend of a recording of the data kind (its frame interval; 0.2 s for
// IEC harmonic, 2 s for flicker recordings).
double Qw75TrendSecondsPerFrame(const IQwInfo& info, int kind);

// The update record a normal recording's values are read through, made once before the first frame: the
// low-signal masks of its channels and the wiring groups its elements form. A record without groups leaves
// every Σ value missing.
data::Qw75UpdateData Qw75NormalUpdateData(const IQwInfo& info, int channels);

// Walks every record of the reader from the first (rewinding before and after) and gives each entry one
// point per frame at which its value exists; a record that does not parse gives no point and does not
// advance the time, nor does a frame without the kind's block (IEC harmonic, cycle or flicker); a value that
// cannot be drawn gives no point. Kind 4 (FFT) and unknown kinds give no points. Stops before the next frame
// once cancel is set; true when every frame was walked. Reports in the sink's order.
bool RunQw75TrendAnalysis(tabulon::QW75_multi_file_reader& reader, int kind,
                          const std::vector<tabulon::TrendRunEntry>& entries, const std::atomic<bool>& cancel,
                          tabulon::TrendRunSink& sink);

} // namespace tabulon75
