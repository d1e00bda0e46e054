#pragma once

// The frame table's data: the columns the item configuration asks for, one row of texts per frame of a
// recording, the abnormal frames (cells outside their limits) and the normal frames, and the rows the
// filter modes show. The analysis runs on a worker thread into a content object of its own, which the
// user-interface thread takes over whole when the worker has finished (units in the captions included),
// so nothing shown is written while it is read.

#include "views/kit/report/core/ItemConfiguration.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QwInfo;
struct QW_FRAME;

namespace tabulon {

class QW_multi_file_reader;

// Report kind of a recording by its storage mode: 2 IEC harmonic (131), 1 normal (0 to 11), 0 neither
// (also without information).
ORVIX_EXPORT int ReportKindOf(const QwInfo* info);

// Filter modes of the table.
enum FilterMode : int { kAllFrames = 0, kAbnormalFrames = 1, kNormalFrames = 2 };

struct AbnormalFrame {
    int frame = 0;            // 0-based frame index
    std::vector<int> columns; // table columns whose cells failed, each once, in the order found
};

struct TableColumn {
    std::string caption; // UTF-8
    int width = 100;
};

// What one analysis produced.
struct ORVIX_EXPORT FrameTableContent {
    // Column 0 the frame number, 1 the frame time, then one per item cell.
    std::vector<TableColumn> columns;
    // rows[f][0] the time text of frame f, rows[f][k] the text of table column k + 1.
    std::vector<std::vector<std::string>> rows;
    std::vector<AbnormalFrame> abnormal; // ascending by frame
    std::vector<int> normal;             // ascending
    // Frames that carry a flicker CPF table (QW750 flicker recordings), ascending: their frame-number
    // cells are drawn orange.
    std::vector<int> cpf;

    // The abnormal entry of a frame, or null.
    const AbnormalFrame* FindAbnormal(int frame) const;
    bool IsCpfFrame(int frame) const { return std::binary_search(cpf.begin(), cpf.end(), frame); }
};

// The columns of a recording of that kind for the configuration; empty when there is nothing to show
// (kind 0, or no shown item). info bounds the elements and groups considered.
ORVIX_EXPORT std::vector<TableColumn> BuildColumns(int kind, const QwInfo* info,
                                                   const ItemConfiguration& config);

// Told by the analysis of its progress, on the worker thread.
class AnalysisProgress {
public:
    virtual void Started(uint32_t frames) = 0;
    virtual void FrameDone() = 0;

protected:
    ~AnalysisProgress() = default;
};

// Where the per-channel ranges of an instrument CSV recording's frames come from: FromInfo gives every
// frame the ranges and scaling ratios of the recording's device information (the numeric report view),
// AsRecorded takes the values the file gives (the inverter test terminal's files carry their own).
enum class CsvRanges { FromInfo, AsRecorded };

// Walks every frame of the reader (rewound before and after) and fills content's rows, abnormal and
// normal frames; content's columns must come from BuildColumns for the same reader and configuration,
// and receive the units of the first frame. Reads cancel before each frame: false when it stopped there.
// The reader and the configuration are not touched by any other thread meanwhile. A long recording is
// analysed on up to `threads` threads (0: as many as the frames and the machine make worth it), the
// others through readers of their own opened over the reader's files; the content is the same however
// many, and progress is told on the calling thread only.
ORVIX_EXPORT bool RunAnalysis(QW_multi_file_reader& reader, const ItemConfiguration& config,
                              FrameTableContent& content, const std::atomic<bool>& cancel,
                              AnalysisProgress* progress, CsvRanges csvRanges = CsvRanges::FromInfo,
                              unsigned threads = 0);

// The factor of the SI prefix the value formatting put in front of a unit ("k" 1e3, "m" 1e-3, ...); 1
// for none or an unknown one.
ORVIX_EXPORT double SiPrefixFactor(const std::wstring& prefix);

// The recording's update interval in seconds, in floating point so that sub-second intervals keep their
// value (0 without information).
ORVIX_EXPORT double UpdateIntervalSeconds(const QwInfo* info);

// The time text of a frame: "%u-%u-%u  %.2u:%.2u:%.2u:%.3u".
ORVIX_EXPORT std::string FrameTimeText(const QW_FRAME& frame);

// The rows the table shows: the content of the last finished analysis through the filter mode. User-
// interface thread.
class ORVIX_EXPORT FrameTableData {
public:
    void SetContent(std::shared_ptr<const FrameTableContent> content);
    void Clear();
    const FrameTableContent* content() const { return m_content.get(); }
    bool HasRows() const { return m_content && !m_content->rows.empty(); }

    // False (nothing changed) when mode 1 or 2 is already current or there are no rows; mode 0 always
    // applies again.
    bool SetFilterMode(int mode);
    int FilterMode() const { return m_mode; }
    int RowCount() const;
    int ColumnCount() const;
    // The frame row r shows, -1 outside the rows.
    int FrameOfRow(int row) const;
    // Column 0 the frame number, column c > 0 the stored text c - 1 of the frame's row; empty outside.
    std::string CellText(int column, int row) const;
    // The cell failed its limits.
    bool CellAbnormal(int column, int row) const;
    bool RowAbnormal(int row) const;

private:
    std::shared_ptr<const FrameTableContent> m_content;
    int m_mode = kAllFrames;
};

} // namespace tabulon
