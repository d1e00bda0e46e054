#pragma once

// One QW750-series recording stored as several record files, read as one sequence: the file names in
// recording order, one shared loader per file in a cache, the total record count, random access by
// record number and a sequential read across the file boundaries. Every read fills the one record
// reference inside the reader, which the next read overwrites; the record bytes point into the loader's
// mapping and stay valid while the loaders stay mapped (the keep-mapped flag, set from construction).
// No lock: one thread at a time.

#include "data/Qw75FileLoad.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class IQwInfo;

namespace data {

// The current record of a reader.
struct Qw75RecordRef {
    bytes::Bytes data; // empty when the record lies beyond the end of its file
    int position = 0;  // the record's number + 1
    int total = 0;     // the reader's total record count
    Qw75RecordTime time;
};

class QW75_multi_file_reader {
public:
    QW75_multi_file_reader() = default;
    virtual ~QW75_multi_file_reader() = default;
    QW75_multi_file_reader(const QW75_multi_file_reader&) = delete;
    QW75_multi_file_reader& operator=(const QW75_multi_file_reader&) = delete;

    // Takes the set in recording order and opens every file through OpenFile, adding up their record
    // counts; the first file's device information goes into info (when given) through its Deserialize.
    // False, naming the first file that cannot be read and why in failure, when a file fails, the device
    // information does not read, or the total passes what one recording may hold.
    bool LoadFileSet(const std::vector<std::string>& names, IQwInfo* info, std::string& failure);

    // The total record count.
    virtual int GetRecordCount() const { return m_total; }

    // The cached loader of that file, opened on first use; empty when the file cannot be opened (tried
    // again on its next use).
    std::shared_ptr<CFileLoad_75> OpenFile(const std::string& name);
    // Record number (0-based) of the whole set, or null; the sequential position is not changed.
    const Qw75RecordRef* GetRecordAt(int number);
    // The next record of a sequential pass, or null at the end (until Rewind).
    const Qw75RecordRef* NextRecord();
    void Rewind();
    // Fills the reference from record local of loader; null without a loader.
    const Qw75RecordRef* ReadRecord(int local, CFileLoad_75* loader);

    const std::vector<std::string>& FileNames() const { return m_files; }
    bool keepMapped = true;

private:
    std::vector<std::string> m_files;
    std::map<std::string, std::shared_ptr<CFileLoad_75>> m_cache;
    Qw75RecordRef m_ref;
    int m_total = 0;
    int m_next = 0;
    int m_file = -1;
    int m_inFile = 0;
    int m_cumulative = 0;
};

} // namespace data
