#pragma once

// The QW750 report's frame table, without Qt: the columns a recording of each report kind shows for the
// item configuration, and the analysis that runs the kind's data filter over every frame and hands its
// rows, abnormal, normal and CPF frames to the numeric report view's table content, which the frame table,
// its filters and its workbook export show as they show the analysers' rows. Also the entry availability
// the view sets from a recording's device information, and the shape its item lists follow.
//
// The analysis runs on the view's worker behind the modal progress dialog; nothing else touches the
// reader, the configuration or the filter meanwhile.

#include "views/kit/report/core/FrameTableData.h"
#include "views/kit/report/core/ItemListModel.h"

#include <atomic>
#include <vector>

class IQwInfo;

namespace data {
class CDataFilterBase;
}

namespace tabulon {
class ItemConfiguration;
class QW75_multi_file_reader;
} // namespace tabulon

namespace tabulon75 {

// The orders an FFT analysis always reads: the ten largest lines, each a value and a frequency column.
inline constexpr int kFftOrderCount = 20;

// Elements (no more than the information holds records of), sigma groups from the wiring, motor channels
// and the present elements of a recording's device information.
tabulon::RecordingShape ShapeOf(const IQwInfo& info);

// Enables the entries a recording has: the motor categories' channel entry i exactly when i is below the
// motor count; the user categories as they are; every other category's channel entry i when element record
// i is present, disabled when it is marked -1, unchanged without a record; group entry g exactly when g is
// below the sigma-group count. Only the first seven channel and first three group entries.
void AlignEntriesWithRecording(tabulon::ItemConfiguration& config, const IQwInfo& info);

// The columns of a recording of that kind ("帧序列", "帧时间", then one per cell the kind's filter writes
// for the shown items), captions of per-order items through the filter's order suffix; empty when no item
// is shown or for kind 0. The units come with the analysis.
std::vector<tabulon::TableColumn> BuildQw75Columns(int kind, const IQwInfo& info,
                                                   const tabulon::ItemConfiguration& config,
                                                   const data::CDataFilterBase& filter);

// Walks every frame of the reader (rewound before and after) through the filter into content, whose
// columns come from BuildQw75Columns; after a complete walk the captions get the filter's units, and the
// filter's tables are handed over (emptied). False when cancel stopped it: the filter's tables are emptied
// and content keeps no rows.
bool RunQw75Analysis(tabulon::QW75_multi_file_reader& reader, const tabulon::ItemConfiguration& config,
                     data::CDataFilterBase& filter, tabulon::FrameTableContent& content,
                     const std::atomic<bool>& cancel, tabulon::AnalysisProgress* progress);

} // namespace tabulon75
