/*
 * Turns a recording's meta-data database into a list of channel data sets. Init takes the folder
 * from the path, loads the meta-data, describes the union and then creates one FileDataSet per
 * channel; the order matters because the later steps read m_directory and m_meta. Samples are not
 * read through the union itself but through the reader that each set creates.
 */
#include "history/Archivist/HistoryDataSetUnionReader.h"

#include "compat/basekit/Time.h"
#include "history/Archivist/FileDataReader.h"

#include <cstdio>

namespace Datavault {

FileDataSet::FileDataSet()
{
    // Replaces the description's default type of 2. Every channel gets the same name, so channels
    // are told apart by their index.
    m_description.SetSourceType(1);
    m_description.SetName(L"CH");
}

FileDataSet::~FileDataSet() = default;

IDataReader* FileDataSet::CreateDataReader()
{
    return new FileDataReader(this);
}

bool FileDataSet::Open(const std::wstring& file, const std::wstring& directory)
{
    // A reopen destroys the previous reader here, so a pointer taken earlier from InfoReader()
    // must not be used afterwards. The observers are told below even when Init fails.
    m_info = std::make_unique<FileInfoReader>();
    m_info->SetPrefixDirectory(directory);
    const bool ok = m_info->Init(file, this);
    const double rate = m_description.GetSampleRate();
    m_observers.ForEach([&](Observer& o) { o.OnSampleRate(rate); });
    const double coefficient = m_description.GetCoefficient();
    m_observers.ForEach([&](Observer& o) { o.OnCoefficient(coefficient); });
    return ok;
}

HistoryDataSetUnionReader::HistoryDataSetUnionReader() = default;

HistoryDataSetUnionReader::~HistoryDataSetUnionReader()
{
    for (FileDataSet* set : m_list)
        delete set;
}

bool HistoryDataSetUnionReader::Init(const std::wstring& path)
{
    m_directory = GetDirectory(path);
    if (!m_meta.Init(path))
        return false;
    InitDataDescription(path);
    InitChannelInfo();
    return true;
}

bool HistoryDataSetUnionReader::InitDataDescription(const std::wstring& path)
{
    const auto slash = path.rfind(L'/');
    const auto dot = path.rfind(L'.');
    // Init goes on to list the channels in this case too; only the name, path and meta values stay
    // unset.
    if (slash == std::wstring::npos || dot == std::wstring::npos)
        return false;
    DataSetUnionDescription* des = GetDataSetUnionDes();
    // A stem of digits is the recording's start, microseconds since 1601; any other name stands as it is.
    int64_t micros = 0;
    // In "/a.b/123" the last dot belongs to the folder, so the name becomes "123" unconverted.
    if (dot > slash && basekit::StringToInt64(path.substr(slash + 1, dot - slash - 1), &micros)) {
        const basekit::Exploded t = basekit::UTCExplode(micros);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day_of_month,
                      t.hour, t.minute, t.second);
        des->name.assign(text, text + std::char_traits<char>::length(text));
    } else {
        des->name = path.substr(slash + 1);
    }
    des->path = path;
    des->first = m_meta.first_value;
    des->second = m_meta.second_value;
    return true;
}

void HistoryDataSetUnionReader::InitChannelInfo()
{
    ChannelInfoMetaDataIterator it(m_meta);
    while (const ChannelInfoMetaData::ChannelInfo* channel = it.GetNextChannelInfo())
        CreateNewDataSet(*channel, m_meta);
}

void HistoryDataSetUnionReader::CreateNewDataSet(const ChannelInfoMetaData::ChannelInfo& channel,
                                                 const ChannelInfoMetaData& meta)
{
    auto* set = new FileDataSet();
    DataSourceDes& des = set->Description();
    des.SetChannelIndex(channel.index);
    des.SetCoefficient(channel.coefficient);
    des.SetSampleRate(static_cast<double>(meta.rate));
    des.SetMetaValues(meta.first_value, meta.second_value);
    // Every channel writes the same meta-data rate; a recording without channels leaves this field
    // untouched.
    GetDataSetUnionDes()->sample_rate = des.GetSampleRate();
    // A channel whose database cannot be opened (or whose name leaves the folder) is listed without data.
    set->Open(GetAbsFileName(m_directory, channel.file), m_directory);
    PushDataSetIntoList(set);
}

std::unique_ptr<IDataSetUnion::Iterator> HistoryDataSetUnionReader::GetIterator()
{
    return std::make_unique<HistoryDataSetUnionIterator>(m_list.cbegin(), m_list.cend());
}

IDataSet* HistoryDataSetUnionReader::GetTriggerDataSet()
{
    // The trigger set is the first channel listed, whatever its index.
    return m_list.empty() ? nullptr : m_list.front();
}

void HistoryDataSetUnionReader::ReleaseCache()
{
    for (FileDataSet* set : m_list) {
        if (FileInfoReader* info = set->InfoReader())
            info->Clear();
    }
}

} // namespace Datavault
