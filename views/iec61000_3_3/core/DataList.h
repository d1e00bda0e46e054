#pragma once

// The index of the stored flicker result files (DataList.xml) and the rows it gives: "Path" elements name
// folders whose *.f33 files are listed, "File" elements single files, listed while they exist. Attribute
// values are in the ANSI code page (GBK). The index is part of the installed configuration: the list
// never creates it, and an index that cannot be read gives an empty list.
//
// Each refresh (Reload) rebuilds the rows from the index: an index whose root has no entry gets a "Path"
// element for the default data folder (created when missing), "File" entries whose file is gone are
// removed, and the index is written back. One thread (the window's) uses a list.

#include "views/iec61000_3_3/core/FlickerDataStore.h"

#include <ctime>
#include <string>
#include <vector>

namespace glimmer33 {

struct DataListEntry {
    std::string name; // UTF-8, the file name
    std::string path; // UTF-8, as the file system names it
    std::time_t modified = 0;
    FlickerFileHeader header; // zeros when the header could not be read
};

enum class AddResult {
    Added,          // a "File" entry was appended and its row added
    InListedFolder, // the file lies in a listed folder; nothing added
    AlreadyListed,  // a "File" entry names exactly this path
    IndexUnreadable // the index could not be loaded; nothing added
};

class DataListStore {
public:
    // indexPath: DataList.xml; dataFolder: the folder a new index lists (ends in '/').
    void Attach(const std::string& indexPath, const std::string& dataFolder);
    // False (no rows) when the index cannot be loaded.
    bool Reload();
    AddResult AddFile(const std::string& path);

    const std::vector<DataListEntry>& Entries() const { return m_entries; }
    const std::string& IndexPath() const { return m_indexPath; }

    // The texts of a row's cells: name, mode, wiring, period time, period count, result, date.
    static std::vector<std::string> RowTexts(const DataListEntry& entry);
    // Only flicker result files may be deleted from the list: a regular file whose name ends in ".f33".
    static bool IsResultFile(const std::string& path);

private:
    void ScanFolder(const std::string& folder);
    // 1 when the file does not exist, else 0 (its row added).
    int ReportFile(const std::string& path);
    void AddRow(const std::string& path);

    std::string m_indexPath;
    std::string m_dataFolder;
    std::vector<DataListEntry> m_entries;
};

} // namespace glimmer33
