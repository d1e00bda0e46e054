#pragma once

// The frame table of the power-meter report without Qt: one column per shown item of the item
// configuration (per element, per Σ group, and 52 order columns for the per-order harmonic items), and the
// analysis that fills the numeric report view's table content with one row of texts per frame, the
// out-of-range cells of every frame and the abnormal and normal frames the filters show.
//
// One walk over the configuration gives the columns, and the cells of every frame follow the columns, so
// a missing category, list or item gives neither a column nor a cell.
//
// Threads: Analyse runs on a worker while the view shows a modal progress dialog; the view reads the table
// only after it ended. The cancel flag is the one thing both threads touch.

#include "views/PMTabulon/core/PmCsvParser.h"
#include "views/PMTabulon/core/PmDisplayConfig.h"
#include "views/kit/report/core/FrameTableData.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pmtabulon {

struct PmTableColumn {
    std::string caption;    // with "[unit]" unless the unit is "----" or empty
    std::string columnName; // the CSV column (UTF-8)
    const PMItemSetting* item = nullptr;
    int position = -1; // value position in the records, -1 when the files lack the column
};

class PmFrameTable {
public:
    // Builds the columns of the configuration over the parser's recording and empties the rows; the
    // number of data columns (0: nothing to show).
    int Prepare(PMDisplayConfig& config, CPMCsvFileParaser& parser);
    // Reads every frame from the first: progress(k) after frame k (0-based); false when cancel was set
    // before the last frame (the rows read stay).
    bool Analyse(const std::atomic<bool>& cancel, const std::function<void(int)>& progress = {});

    const std::vector<PmTableColumn>& Columns() const { return m_columns; }
    // The table's columns ("帧序列", "帧时间", then the data columns) and the rows, abnormal and normal
    // frames of the last analysis, which the numeric report view's table data shows and exports.
    std::shared_ptr<tabulon::FrameTableContent> Content() const { return m_content; }
    bool Analysed() const { return m_analysed; }

private:
    CPMCsvFileParaser* m_parser = nullptr;
    std::vector<PmTableColumn> m_columns;
    std::shared_ptr<tabulon::FrameTableContent> m_content;
    bool m_analysed = false;
};

// A frame time as the table shows it: "%u-%u-%u  %.2u:%.2u:%.2u:%.3u".
std::string FrameTimeText(const QwFrameTime& time);

} // namespace pmtabulon
