/*
 * Presents several recordings as one run of records, numbered across the files in the order of the
 * name list. Loading opens each file once to add up the counts; after that, records come either by
 * number or one after another. Both ways go through the same cache of open loaders and fill the
 * same m_ref, so a returned pointer shows the new record after the next read.
 */
#include "data/Qw75MultiFileReader.h"

#include "app/device/IQwInfo.h"

#include <limits>

namespace data {

bool QW75_multi_file_reader::LoadFileSet(const std::vector<std::string>& names, IQwInfo* info,
                                         std::string& failure)
{
    // The total stays 0 until every file has passed, so after a failed load both read methods
    // return null.
    m_files = names;
    m_total = 0;
    Rewind();
    int64_t total = 0;
    for (size_t i = 0; i < m_files.size(); ++i) {
        const std::string& name = m_files[i];
        auto loader = OpenFile(name);
        if (!loader) {
            // OpenFile gives back no loader on failure, so a second one is opened just to obtain
            // the reason.
            CFileLoad_75 probe;
            probe.SetFileName(name);
            probe.Open();
            failure = name + ": " + probe.GetFailure();
            return false;
        }
        total += loader->GetRecordCount();
        // Summed in 64 bits because record numbers and m_total are int.
        if (total > std::numeric_limits<int>::max()) {
            failure = name + ": more records than one recording holds";
            return false;
        }
        // Only the first file's device information is read into info; it then stands for the whole
        // set.
        if (i == 0 && info) {
            const bytes::Bytes blob = loader->GetDeviceInfo();
            if (!info->Deserialize(blob.data(), blob.size())) {
                failure = name + ": the device information does not read";
                return false;
            }
        }
    }
    m_total = static_cast<int>(total);
    return true;
}

std::shared_ptr<CFileLoad_75> QW75_multi_file_reader::OpenFile(const std::string& name)
{
    if (auto it = m_cache.find(name); it != m_cache.end())
        return it->second;
    auto loader = std::make_shared<CFileLoad_75>();
    loader->SetUnmapFlag(!keepMapped);
    loader->SetFileName(name);
    if (!loader->Open())
        return {};
    // Only successful opens are cached, so a file that failed is tried again on the next call.
    m_cache.emplace(name, loader);
    return loader;
}

const Qw75RecordRef* QW75_multi_file_reader::ReadRecord(int local, CFileLoad_75* loader)
{
    if (!loader)
        return nullptr;
    const auto record = local >= 0 ? loader->GetRecord(static_cast<uint64_t>(local)) : std::nullopt;
    // A record that can't be read gives empty data, not a null result.
    m_ref.data = record.value_or(bytes::Bytes{});
    if (local >= 0)
        GetRecordIndexInfo(m_ref.time, loader, static_cast<uint64_t>(local));
    return &m_ref;
}

// Takes a zero-based number and leaves the sequential position alone. With files of 3 and 5
// records, number 4 skips the first file and reads local record 1 of the second, at position 5.
const Qw75RecordRef* QW75_multi_file_reader::GetRecordAt(int number)
{
    if (number < 0 || number >= m_total)
        return nullptr;
    int64_t running = 0;
    for (const std::string& name : m_files) {
        auto loader = OpenFile(name);
        if (!loader)
            return nullptr;
        if (running + loader->GetRecordCount() > number) {
            const Qw75RecordRef* ref = ReadRecord(static_cast<int>(number - running), loader.get());
            m_ref.position = number + 1;
            m_ref.total = m_total;
            return ref;
        }
        running += loader->GetRecordCount();
    }
    return nullptr;
}

const Qw75RecordRef* QW75_multi_file_reader::NextRecord()
{
    if (m_next >= m_total)
        return nullptr;
    std::shared_ptr<CFileLoad_75> loader;
    if (m_next < m_cumulative && m_file >= 0) {
        loader = OpenFile(m_files[static_cast<size_t>(m_file)]);
    } else {
        // Move on to the next file that holds records, releasing the one read to its end.
        while (m_next >= m_cumulative) {
            if (m_file >= 0)
                if (auto done = OpenFile(m_files[static_cast<size_t>(m_file)]))
                    done->UnmapFile();
            ++m_file;
            if (static_cast<size_t>(m_file) >= m_files.size())
                return nullptr;
            loader = OpenFile(m_files[static_cast<size_t>(m_file)]);
            if (!loader)
                return nullptr;
            loader->MapFile();
            m_cumulative += loader->GetRecordCount();
            m_inFile = 0;
        }
    }
    if (!loader)
        return nullptr;
    const Qw75RecordRef* ref = ReadRecord(m_inFile, loader.get());
    ++m_next;
    ++m_inFile;
    m_ref.position = m_next;
    m_ref.total = m_total;
    return ref;
}

void QW75_multi_file_reader::Rewind()
{
    m_next = 0;
    // The first NextRecord increments this to 0.
    m_file = -1;
    m_cumulative = 0;
    m_inFile = 0;
}

} // namespace data
