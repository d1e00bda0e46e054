#pragma once
// One channel of a stored recording: codes by sample index, extremes over a range, trigger and zero
// entries, and the display points of a range translated to physical values.
#include "compat/basekit/ObserverList.h"
#include "compat/datavault/FileInfoReader.h"
#include "compat/datavault/Interfaces.h"

#include <utility>

namespace Datavault {

class FileDataSet;

class ORVIX_EXPORT BasicDataReader : public IDataReader {};

// A min-max point per p samples: point n covers [begin + n*p, begin + (n+1)*p) and is built from at most
// four of its samples (all of them below four).
class ORVIX_EXPORT FileMinMaxDataPusher : public IDataReader::MinMaxDataPusher {
public:
    explicit FileMinMaxDataPusher(FileInfoReader* info, double coefficient)
        : m_info(info), m_coefficient(coefficient)
    {
    }
    void SetSamplesPerPoint(int samples) override { m_samples = samples; }
    void PushData(DataFreshInfo* info, MinMaxData* receiver) override;

private:
    int m_samples = 0;
    FileInfoReader* m_info;
    double m_coefficient;
};

// Every p-th sample of the range.
class ORVIX_EXPORT FileInterpolateDataPusher : public IDataReader::InterpolateDataPusher {
public:
    explicit FileInterpolateDataPusher(FileInfoReader* info, double coefficient)
        : m_info(info), m_coefficient(coefficient)
    {
    }
    void SetSamplesPerPoint(int samples) override { m_samples = samples; }
    void PushData(DataFreshInfo* info, InterpolateData* receiver) override;

private:
    int m_samples = 0;
    FileInfoReader* m_info;
    double m_coefficient;
};

class ORVIX_EXPORT FileDataRangeGenerator : public DataRangeGenerator {
public:
    explicit FileDataRangeGenerator(double coefficient) : m_coefficient(coefficient) {}
    void GenerateTranslator(const std::pair<int64_t, int64_t>& range,
                            DataTranslatorContainer* container) override;

private:
    double m_coefficient;
};

class ORVIX_EXPORT FileDataReader : public BasicDataReader {
public:
    static constexpr int kSampleCount = 4;
    static constexpr int kGranularity = 128;

    explicit FileDataReader(FileDataSet* set);

    bool GetAt(int64_t index, uint8_t* out) override;
    bool GetAt(int64_t index, uint16_t* out)
    {
        // Sequential reads stay in the cached frame's codes.
        if (m_codes && index >= m_codesFirst && index < m_codesEnd) {
            *out = m_codes[index - m_codesFirst];
            return true;
        }
        return GetAtSlow(index, out);
    }
    bool GetMinValueAt(int64_t block, uint16_t* out);
    bool GetMaxValueAt(int64_t block, uint16_t* out);
    void GetMinValue(const int64_t& begin, const int64_t& end, uint8_t* out) override;
    void GetMaxValue(const int64_t& begin, const int64_t& end, uint8_t* out) override;
    void GetMinAndMaxValue(const int64_t& begin, const int64_t& end, uint8_t* minOut,
                           uint8_t* maxOut) override;
    MinMaxDataPusher* GetMinMaxDataPusher() override { return &m_minMax; }
    InterpolateDataPusher* GetInterpolatePusher() override { return &m_interpolate; }
    int GetTriggerDataCount() override;
    bool GetTriggerDataAt(int entry, int64_t* out) override;
    int GetZeroDataCount() override;
    bool GetZeroDataAt(int entry, int64_t* out) override;
    int64_t GetBeginIndex() override;
    int64_t GetEndIndex() override;
    void AddDataSetObserver(DataSetObserver* obs) override { m_observers.AddObserver(obs); }
    void RemoveDataSetObserver(DataSetObserver* obs) override { m_observers.RemoveObserver(obs); }
    DataRangeGenerator* GetDataRangeGenerator() override { return &m_generator; }
    int GetStatisticsGranularity() override { return kGranularity; }

    // The first trigger at or after begin as (entry, sample); true when that sample is at most end.
    bool FindTriggerIndexInRange(const int64_t& begin, const int64_t& end, std::pair<int64_t, int64_t>* out);
    void UpdateData();

protected:
    ~FileDataReader() override;

private:
    // Extremes over [begin, end): the codes found, 65535 and 0 when none.
    bool GetAtSlow(int64_t index, uint16_t* out);
    void RangeExtremes(int64_t begin, int64_t end, uint16_t* minimum, uint16_t* maximum);
    bool ReadEntry(EntryFramePtr& cache, bool zero, int64_t entry, uint64_t* out);
    static int Count(int64_t first, int64_t end);

    SampleFramePtr m_dataCache;
    const uint16_t* m_codes = nullptr; // m_dataCache's codes when they lie in one array
    int64_t m_codesFirst = 0;
    int64_t m_codesEnd = 0;
    MinMaxFramePtr m_minMaxCache;
    EntryFramePtr m_triggerCache;
    EntryFramePtr m_zeroCache;
    FileInfoReader* m_info;
    FileMinMaxDataPusher m_minMax;
    FileInterpolateDataPusher m_interpolate;
    FileDataRangeGenerator m_generator;
    basekit::ObserverList<DataSetObserver> m_observers;
};

} // namespace Datavault
