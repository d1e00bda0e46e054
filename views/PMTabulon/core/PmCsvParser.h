#pragma once

// CPMCsvFileParaser: the power-meter report's one entry to a recording. It loads one to ten CSV files
// through a PM_mutil_file_reader, recognises the model from the column names, measures the frame interval
// and turns each frame into a qw40::MeasureData laid out as the live views read it.
//
// Threads: not locked; one user at a time (the view's thread, or a worker behind a modal dialog). All
// frame requests share the reader's position and the one frame object, overwritten by every request.

#include "app/scpi/PmMeasureData.h"
#include "base/SmartPtr.h"
#include "views/PMTabulon/core/PmMultiFileReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pmtabulon {

class CPMCsvFileParaser {
public:
    CPMCsvFileParaser() = default;
    virtual ~CPMCsvFileParaser() = default;
    CPMCsvFileParaser(const CPMCsvFileParaser&) = delete;
    CPMCsvFileParaser& operator=(const CPMCsvFileParaser&) = delete;

    // Loads the paths (UTF-8); message = the load result's text. A refused load changes nothing: the
    // recording loaded before stays as it was.
    bool Load(const std::vector<std::string>& paths, std::string& message);

    int ModelType() const { return m_modelType; }
    int GetElementCount() const;
    int GetSigmaCount() const;
    std::string GetModelName() const;
    uint32_t FrameInterval() const { return m_frameInterval; }
    uint32_t GetFrameCount() const { return m_reader ? m_reader->GetFrameCount() : 0; }
    PM_mutil_file_reader* Reader() const { return m_reader.get(); }
    const std::vector<std::string>& Columns() const { return m_columns; }

    // The next frame read raw; null without a reader.
    const PMCsvRecord* ReadNextRecord();
    bool Rewind();

    // The column of item name for element (1-based) or, when element is false, the sigma group; order
    // code -1 none, 0 total, 1 DC, c >= 2 harmonic order c - 1. UTF-8 ("Σ").
    std::string MakeColumnName(const std::string& name, int element, int orderCode, bool isElement) const;
    // Six decimals and true for a number; a state text and false for the numbers of the state texts.
    static bool FormatValue(double value, std::string& text);
    // Position of the value column of name (UTF-8; matched byte for byte in the files' code page), or -1.
    int FindColumn(const std::string& name) const;
    bool GetColumnValue(const PMCsvRecord* record, const std::string& name, std::string& text,
                        double& value) const;

    // The frame filled from the next or from frame n, a new reference each; null without a loaded
    // recording. Past the last frame every value is 9.89e37.
    Utility::SmartPtr<qw40::MeasureData> GetNextFrame();
    Utility::SmartPtr<qw40::MeasureData> GetFrameAt(uint32_t n);
    // The time of the last frame filled.
    const QwFrameTime& FrameTime() const { return m_record.time; }

private:
    void DetectModel();
    void MeasureInterval();
    void BuildFieldMap();
    void FillMeasureData();

    int m_modelType = 1;
    uint32_t m_frameInterval = 1000;
    PmReaderRef m_reader;
    Utility::SmartPtr<qw40::MeasureData> m_frame;
    std::vector<std::string> m_columns;
    PMCsvRecord m_record;
    // Every field of the frame that a value column fills: value position, then the field. The other
    // fields a file may fill hold 9.89e37 from the load on.
    std::vector<std::pair<size_t, double*>> m_fieldMap;
};

} // namespace pmtabulon
