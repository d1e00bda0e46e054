#pragma once

// The stored tests of a harmonic test's folder as records: the test store's folder index (what the stored
// tests' browser lists and deletes from) and, for each entry, the standard's record read from the entry's
// header alone. The records follow the index: an entry the browser removed is gone from them the next time
// they are asked for, and an entry added to the index gets its record then.
//
// Record names the standard's test record: static FileFormat() (its layout) and ReadEntry(entry), which
// reads an entry's header into a fresh record (its path set whatever the entry's status, its fields only
// from a header the store read).
//
// Threads: one thread at a time, as the index.

#include "views/kit/test/core/TestStore.h"

#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace overtonia {

template <class Record> class StoredTests {
public:
    using Removal = testkit::TestFolderIndex::Removal;

    StoredTests() : m_index(testkit::TestStore(Record::FileFormat())) {}

    // The index under the records, for the browser.
    testkit::TestFolderIndex& Index() { return m_index; }

    // Lists every test-data file directly in folder, in name order; an unreadable file still gets an entry.
    // Returns the count.
    int Rescan(const std::string& folder)
    {
        m_records.clear();
        const int count = m_index.Rescan(folder);
        Follow();
        return count;
    }
    int Count() const { return m_index.Count(); }
    // A file added by hand (a test from elsewhere): its index, one above the highest so far.
    int Add(const std::string& path)
    {
        const int index = m_index.Add(path);
        Follow();
        return index;
    }
    Record* Find(int index)
    {
        Follow();
        const auto it = m_records.find(index);
        return it == m_records.end() ? nullptr : it->second.get();
    }
    const std::map<int, std::unique_ptr<Record>>& Files()
    {
        Follow();
        return m_records;
    }
    // Deletes the entry's file and then the entry; a file the system refuses to delete keeps its entry.
    Removal Remove(int index)
    {
        const Removal removal = m_index.Remove(index);
        Follow();
        return removal;
    }

    // The record of one entry of the index.
    static std::unique_ptr<Record> RecordOf(const testkit::TestFolderIndex::Entry& entry)
    {
        auto record = std::make_unique<Record>();
        record->ReadEntry(entry);
        return record;
    }

private:
    void Follow()
    {
        const auto& entries = m_index.Entries();
        for (auto it = m_records.begin(); it != m_records.end();)
            it = entries.count(it->first) ? std::next(it) : m_records.erase(it);
        for (const auto& [index, entry] : entries) {
            auto& record = m_records[index];
            if (!record || record->GetFilePath() != entry.path)
                record = RecordOf(entry);
        }
    }

    testkit::TestFolderIndex m_index;
    std::map<int, std::unique_ptr<Record>> m_records;
};

} // namespace overtonia
