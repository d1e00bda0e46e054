#pragma once

// The frame table of the power-meter report without Qt: one row of texts per frame of the loaded
// recording, one column per shown item of the item configuration (per element, per Σ group, and 52 order
// columns for the per-order harmonic items), the out-of-range cells of every frame, and the lists of
// abnormal and normal frames the filters show.
//
// One walk over the configuration gives the columns, and the cells of every frame follow the columns, so
// a missing category, list or item gives neither a column nor a cell.
//
// Threads: Analyse runs on a worker while the view shows a modal progress dialog; the view reads the table
// only after it ended. The cancel flag is the one thing both threads touch.

#include "views/PMTabulon/core/PmCsvParser.h"
#include "views/PMTabulon/core/PmDisplayConfig.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace pmtabulon {

struct PmTableColumn {
    std::string caption;    // with "[unit]" unless the unit is "----" or empty
    std::string columnName; // the CSV column (UTF-8)
    const PMItemSetting* item = nullptr;
    int position = -1; // value position in the records, -1 when the files lack the column
};

struct AbnormalFrame {
    int frame = 0;
    std::vector<int> columns; // table columns (2 for the first data column) of its out-of-range cells
};

class PmFrameTable {
public:
    // Which frames the table shows.
    enum Mode : int { kAll = 0, kAbnormal = 1, kNormal = 2 };

    // Builds the columns of the configuration over the parser's recording and empties the rows; the
    // number of data columns (0: nothing to show).
    int Prepare(PMDisplayConfig& config, CPMCsvFileParaser& parser);
    // Reads every frame from the first: progress(k) after frame k (0-based); false when cancel was set
    // before the last frame (the rows read stay).
    bool Analyse(const std::atomic<bool>& cancel, const std::function<void(int)>& progress = {});

    // Captions of every table column: "帧序列", "帧时间", then the data columns.
    std::vector<std::string> Captions() const;
    const std::vector<PmTableColumn>& Columns() const { return m_columns; }

    void ShowFrames(int mode) { m_mode = mode; }
    int ShownMode() const { return m_mode; }
    // Rows of the shown mode.
    int RowCount() const;
    int FrameOfRow(int row) const;
    // The text of a visible cell: column 0 the frame number (from 1), 1 its time, then the data columns.
    std::string CellText(int column, int row) const;
    const AbnormalFrame* FindAbnormalFrame(int frame) const;
    bool IsAbnormalCell(int column, int row) const;

    int FrameCount() const { return static_cast<int>(m_rows.size()); }
    const std::vector<std::string>& Row(int frame) const { return m_rows[static_cast<size_t>(frame)]; }
    const std::vector<AbnormalFrame>& AbnormalFrames() const { return m_abnormal; }
    const std::vector<int>& NormalFrames() const { return m_normal; }
    bool Analysed() const { return m_analysed; }

private:
    CPMCsvFileParaser* m_parser = nullptr;
    std::vector<PmTableColumn> m_columns;
    std::vector<std::vector<std::string>> m_rows; // per frame: its time, then one text per data column
    std::vector<AbnormalFrame> m_abnormal;        // in the order found
    std::vector<int> m_abnormalIndex;             // per frame: position in m_abnormal, or -1
    std::vector<int> m_normal;
    int m_mode = kAll;
    bool m_analysed = false;
};

// A frame time as the table shows it: "%u-%u-%u  %.2u:%.2u:%.2u:%.3u".
std::string FrameTimeText(const QwFrameTime& time);

} // namespace pmtabulon
