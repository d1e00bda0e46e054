/*
 * Models a stored recording as a list of channel data sets, each pairing a description with the
 * reader of one database. HistoryDataSetUnionReader fills the list in Init and hands it out
 * through iterators, and a set's CreateDataReader leads on to the samples. The union owns the
 * sets, so set pointers and iterators may be used only while the union lives.
 */
#pragma once
// A stored recording as a union of channel data sets, in the order its meta-data lists the channels.
#include "compat/basekit/ObserverList.h"
#include "compat/datavault/FileInfoReader.h"
#include "compat/datavault/Interfaces.h"
#include "compat/datavault/MetaData.h"

#include <list>
#include <memory>
#include <string>

namespace Datavault {

// The interface can change only the source type and the name. The other setters exist on this
// class alone, so the code that builds a set fills them in through FileDataSet::Description().
class ORVIX_EXPORT DataSourceDes : public IDataSourceDescription {
public:
    void SetSourceType(int type) override { m_sourceType = type; }
    int GetChannelIndex() const override { return m_channel; }
    int64_t GetFirstMetaValue() const override { return m_first; }
    int64_t GetSecondMetaValue() const override { return m_second; }
    int GetSourceType() const override { return m_sourceType; }
    std::wstring GetName() const override { return m_name; }
    double GetSampleRate() const override { return m_rate; }
    double GetCoefficient() const override { return m_coefficient; }
    void SetName(const std::wstring& name) override { m_name = name; }

    void SetChannelIndex(int index) { m_channel = index; }
    void SetSampleRate(double rate) { m_rate = rate; }
    void SetCoefficient(double coefficient) { m_coefficient = coefficient; }
    void SetMetaValues(int64_t first, int64_t second)
    {
        m_first = first;
        m_second = second;
    }

private:
    int32_t m_channel = 0;
    int32_t m_sourceType = 2;
    std::wstring m_name;
    double m_rate = 0.0;
    double m_coefficient = 0.0;
    int64_t m_first = 0;
    int64_t m_second = 0;
};

class ORVIX_EXPORT BasicDataSet : public IDataSet {
public:
    void AddObserver(Observer* obs) override { m_observers.AddObserver(obs); }
    void RemoveObserver(Observer* obs) override { m_observers.RemoveObserver(obs); }

protected:
    // FileDataSet::Open is what notifies these observers, so one added after it hears nothing
    // until the next Open.
    basekit::ObserverList<Observer> m_observers;
};

// One channel: its description and the reader of its database.
class ORVIX_EXPORT FileDataSet : public BasicDataSet {
public:
    FileDataSet();
    ~FileDataSet() override;
    // Makes a new reader on each call. Its destructor is protected, so callers hold it by
    // reference count instead of deleting it.
    IDataReader* CreateDataReader() override;
    IDataSourceDescription* GetDataSourceDescription() override { return &m_description; }

    DataSourceDes& Description() { return m_description; }
    // Null until the first Open, and replaced by each later one.
    FileInfoReader* InfoReader() { return m_info.get(); }
    // Opens (or reopens) the channel database and tells the observers the rate, then the coefficient.
    bool Open(const std::wstring& file, const std::wstring& directory);

private:
    DataSourceDes m_description;
    std::unique_ptr<FileInfoReader> m_info;
};

class ORVIX_EXPORT HistoryDataSetUnionIterator : public IDataSetUnion::Iterator {
public:
    using List = std::list<FileDataSet*>;
    // Keeps positions in the union's list, not a copy of it. Appending to a std::list leaves these
    // iterators valid.
    HistoryDataSetUnionIterator(List::const_iterator begin, List::const_iterator end)
        : m_begin(begin), m_end(end), m_current(begin)
    {
    }
    bool HasNext() override { return m_current != m_end; }
    IDataSet* Next() override
    {
        if (m_current == m_end)
            return nullptr;
        // Hands out the current set, then steps on; the check above keeps the end position from
        // being dereferenced.
        return *m_current++;
    }
    void Reset() override { m_current = m_begin; }

private:
    List::const_iterator m_begin;
    List::const_iterator m_end;
    List::const_iterator m_current;
};

class ORVIX_EXPORT HistoryDataSetUnionReader : public IDataSetUnion {
public:
    HistoryDataSetUnionReader();

    // Opens the recording whose meta-data database is path; false when that cannot be read.
    bool Init(const std::wstring& path);
    DataType GetDataType() override { return kHistoryData; }
    std::unique_ptr<Iterator> GetIterator() override;
    // Trigger observers are neither stored nor called.
    void AddTriggerObserver(TriggerObserver*) override {}
    void RemoveTriggerObserver(TriggerObserver*) override {}
    IDataSet* GetTriggerDataSet() override;
    // Lets every channel drop its cached frames; later reads load them again.
    void ReleaseCache();

    // Loads the meta-data alone: the directory, the description and the channel list stay as they
    // were.
    bool InitChannelInfoMetaDataReader(const std::wstring& path) { return m_meta.Init(path); }
    const std::wstring& Directory() const { return m_directory; }

protected:
    ~HistoryDataSetUnionReader() override;

private:
    bool InitDataDescription(const std::wstring& path);
    void InitChannelInfo();
    void CreateNewDataSet(const ChannelInfoMetaData::ChannelInfo& channel, const ChannelInfoMetaData& meta);
    // Ownership passes to the list here; the destructor deletes each set.
    void PushDataSetIntoList(FileDataSet* set) { m_list.push_back(set); }

    std::wstring m_directory;
    HistoryDataSetUnionIterator::List m_list;
    ChannelInfoMetaDataReader m_meta;
};

} // namespace Datavault
