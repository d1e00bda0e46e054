#pragma once
// The data manager's interfaces: a union of data sets (one per recorded channel), each described by its
// source description and read through a data reader; translators turn a channel's 16-bit codes into
// physical values for a requested index range.
#include "compat/basekit/RefCounted.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Datavault {

class IDataSet;
class IDataReader;
class DataTranslatorUnion;
class DataTranslatorContainer;

enum DataType : int { kRealTimeData = 1, kHistoryData = 2 };

// The request a translator union is generated for and the pushers serve: the index range [first, second).
struct DataFreshInfo {
    int64_t first = 0;
    int64_t second = 0;
    DataTranslatorUnion* translators = nullptr;
};

class IDataSourceDescription {
public:
    virtual void SetSourceType(int type) = 0;
    virtual int GetChannelIndex() const = 0;
    virtual int64_t GetFirstMetaValue() const = 0;
    virtual int64_t GetSecondMetaValue() const = 0;
    virtual int GetSourceType() const = 0;
    virtual std::wstring GetName() const = 0;
    virtual double GetSampleRate() const = 0;
    virtual double GetCoefficient() const = 0;
    virtual void SetName(const std::wstring& name) = 0;
    virtual ~IDataSourceDescription() = default;
};

class IDataSet {
public:
    class Observer {
    public:
        virtual void OnSampleRate(const double& rate) = 0;
        virtual void OnCoefficient(const double& coefficient) = 0;

    protected:
        virtual ~Observer() = default;
    };
    // A new reader with no reference; the caller takes the first.
    virtual IDataReader* CreateDataReader() = 0;
    virtual void AddObserver(Observer* obs) = 0;
    virtual void RemoveObserver(Observer* obs) = 0;
    virtual IDataSourceDescription* GetDataSourceDescription() = 0;
    virtual ~IDataSet() = default;
};

// Makes the translators of one data set for a range.
class DataRangeGenerator {
public:
    virtual void GenerateTranslator(const std::pair<int64_t, int64_t>& range,
                                    DataTranslatorContainer* container) = 0;
    virtual ~DataRangeGenerator() = default;
};

class IDataReader : public basekit::RefCountedThreadSafe {
public:
    class MinMaxDataPusher {
    public:
        class MinMaxData {
        public:
            virtual void Begin() {}
            virtual void PushMinMax(const double& minimum, const double& maximum) = 0;

        protected:
            virtual ~MinMaxData() = default;
        };
        virtual void SetSamplesPerPoint(int samples) = 0;
        virtual void PushData(DataFreshInfo* info, MinMaxData* receiver) = 0;
        virtual ~MinMaxDataPusher() = default;
    };
    class InterpolateDataPusher {
    public:
        class InterpolateData {
        public:
            virtual void PushValue(double value) = 0;

        protected:
            virtual ~InterpolateData() = default;
        };
        virtual void SetSamplesPerPoint(int samples) = 0;
        virtual void PushData(DataFreshInfo* info, InterpolateData* receiver) = 0;
        virtual ~InterpolateDataPusher() = default;
    };
    class DataSetObserver {
    public:
        virtual void OnDataUpdated() = 0;

    protected:
        virtual ~DataSetObserver() = default;
    };

    virtual bool GetAt(int64_t index, uint8_t* out) = 0;
    virtual void GetMinValue(const int64_t& begin, const int64_t& end, uint8_t* out) = 0;
    virtual void GetMaxValue(const int64_t& begin, const int64_t& end, uint8_t* out) = 0;
    virtual void GetMinAndMaxValue(const int64_t& begin, const int64_t& end, uint8_t* minOut,
                                   uint8_t* maxOut) = 0;
    virtual MinMaxDataPusher* GetMinMaxDataPusher() = 0;
    virtual InterpolateDataPusher* GetInterpolatePusher() = 0;
    virtual int GetTriggerDataCount() = 0;
    virtual bool GetTriggerDataAt(int entry, int64_t* out) = 0;
    virtual int GetZeroDataCount() = 0;
    virtual bool GetZeroDataAt(int entry, int64_t* out) = 0;
    virtual int64_t GetBeginIndex() = 0;
    virtual int64_t GetEndIndex() = 0;
    virtual void AddDataSetObserver(DataSetObserver* obs) = 0;
    virtual void RemoveDataSetObserver(DataSetObserver* obs) = 0;
    ~IDataReader() override = default;
    virtual DataRangeGenerator* GetDataRangeGenerator() = 0;
    virtual int GetStatisticsGranularity() = 0;
};

struct DataSetUnionDescription {
    int64_t first = 0;
    int64_t second = 0;
    std::wstring name;
    std::wstring path;
    double sample_rate = 0.0;
};

class IDataSetUnion : public basekit::RefCountedThreadSafe {
public:
    class Iterator {
    public:
        virtual bool HasNext() = 0;
        virtual IDataSet* Next() = 0;
        virtual void Reset() = 0;
        virtual ~Iterator() = default;
    };
    class TriggerObserver {
    public:
        virtual void OnTrigger(int64_t sample) = 0;

    protected:
        virtual ~TriggerObserver() = default;
    };

    virtual DataType GetDataType() = 0;
    virtual DataSetUnionDescription* GetDataSetUnionDes() { return &m_description; }
    virtual std::unique_ptr<Iterator> GetIterator() = 0;
    virtual void AddTriggerObserver(TriggerObserver* obs) = 0;
    virtual void RemoveTriggerObserver(TriggerObserver* obs) = 0;
    virtual IDataSet* GetTriggerDataSet() = 0;

protected:
    ~IDataSetUnion() override = default;

private:
    DataSetUnionDescription m_description;
};

// Code to physical value of one channel over one index range: (code - 32768) x coefficient, the codes being
// offset binary about mid-scale.
class ORVIX_EXPORT DataTranslator {
public:
    void SetIndexRange(const int64_t& begin, const int64_t& end)
    {
        m_begin = begin;
        m_end = end;
    }
    void SetCoefficient(const double* coefficient) { m_coefficient = coefficient ? *coefficient : 1.0; }
    double Translate(uint16_t code) const { return (static_cast<double>(code) - 32768.0) * m_coefficient; }
    int64_t Begin() const { return m_begin; }
    int64_t End() const { return m_end; }

private:
    int64_t m_begin = 0;
    int64_t m_end = 0;
    double m_coefficient = 1.0;
};

class ORVIX_EXPORT DataTranslatorContainer {
public:
    void Push(DataTranslator* translator) { m_list.emplace_back(translator); }
    DataTranslator* begin() const { return m_list.empty() ? nullptr : m_list.front().get(); }
    size_t size() const { return m_list.size(); }

private:
    std::vector<std::unique_ptr<DataTranslator>> m_list;
};

// The translators of every data set of a union for one range.
class ORVIX_EXPORT DataTranslatorUnion {
public:
    // Asks each data set's range generator for its translators over [info->first, info->second) and points
    // info at this union.
    void Generate(IDataSetUnion* dataSets, DataFreshInfo* info);
    // The container for the data set, or null when Generate did not reach it.
    DataTranslatorContainer* GetDataTranslator(IDataSet* set);

private:
    std::map<IDataSet*, DataTranslatorContainer> m_map;
};

} // namespace Datavault
