/*
 * Turns the index of flicker result files into rows for a list view and keeps that index in step
 * with the disk. Reload parses the index and sends folder entries through ScanFolder and single
 * files through ReportFile; both end in AddRow, which reads just the file's header. AddFile loads
 * the index afresh, appends one entry and saves it. Paths are UTF-8 in memory and ANSI in the
 * index, so each crossing goes through ToAnsi or FromAnsi. Attach has to come first, as it sets
 * the index path the other two load from.
 */
#include "views/iec61000_3_3/core/DataList.h"

#include "base/TextConvert.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace glimmer33 {

namespace {

std::string ToAnsi(const std::string& utf8)
{
    return Unicode2MBCS(UTF8ToUnicode(utf8.c_str()).c_str());
}

std::string FromAnsi(const char* ansi)
{
    return Utility::wstringToString(MBCS2Unicode(ansi ? ansi : ""), Utility::lenientConversion);
}

// Only regular files are opened: tinyxml sizes its buffer from the file's length, which a folder does not
// have.
bool Load(TiXmlDocument& document, const std::string& path)
{
    // The error_code overload reports a missing or unreachable path as "not a regular file"
    // instead of throwing.
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec))
        return false;
    // The legacy encoding makes the parser take bytes as they stand, so ANSI attribute values
    // reach FromAnsi unaltered.
    return document.LoadFile(path.c_str(), TIXML_ENCODING_LEGACY);
}

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for the negative values a plain
    // char can hold. The lowered text serves comparisons only and is never stored.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The folder part of a path, with its separator (either kind).
std::string FolderOf(const std::string& path)
{
    // "D:/data/a.f33" gives "D:/data/"; a bare file name gives an empty string, which AddFile
    // takes as no folder to match.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string WithSeparator(const std::string& folder)
{
    // An empty folder stays empty; appending the separator would turn it into the root folder.
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder;
    return folder + "/";
}

std::time_t Modified(const std::string& path)
{
    std::error_code ec;
    const auto t = fs::last_write_time(path, ec);
    if (ec)
        return 0;
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
}

} // namespace

void DataListStore::Attach(const std::string& indexPath, const std::string& dataFolder)
{
    m_indexPath = indexPath;
    m_dataFolder = WithSeparator(dataFolder);
    Reload();
}

bool DataListStore::Reload()
{
    m_entries.clear();
    TiXmlDocument document;
    if (!Load(document, m_indexPath))
        return false;
    TiXmlElement* root = document.RootElement();
    if (!root)
        return false;
    bool changed = false;
    if (!root->FirstChildElement()) {
        // A new index lists the default data folder.
        std::error_code ec;
        fs::create_directories(m_dataFolder, ec);
        auto* entry = new TiXmlElement("Path");
        entry->SetAttribute("path", ToAnsi(m_dataFolder).c_str());
        root->LinkEndChild(entry);
        changed = true;
    }
    for (TiXmlElement* e = root->FirstChildElement(); e;) {
        // Fetched before the entry is handled, because RemoveChild deletes the element and its
        // sibling link with it.
        TiXmlElement* next = e->NextSiblingElement();
        if (const char* folder = e->Attribute("path")) {
            ScanFolder(FromAnsi(folder));
        } else if (const char* file = e->Attribute("file")) {
            // A single file deleted outside the program leaves the index.
            if (ReportFile(FromAnsi(file)) == 1)
                changed = root->RemoveChild(e) || changed;
        }
        e = next;
    }
    // Written back only when it changed: views that merely show the list leave the file alone.
    if (changed)
        document.SaveFile();
    return true;
}

void DataListStore::ScanFolder(const std::string& folder)
{
    std::error_code ec;
    std::vector<std::string> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code per entry: a file whose type cannot be read is skipped without
        // ending the walk, which stops on ec.
        std::error_code kind;
        if (it->is_regular_file(kind) && Lower(it->path().extension().string()) == ".f33")
            files.push_back(it->path().string());
    }
    // Directory iteration has no defined order, so sorting keeps the rows stable between
    // refreshes. It applies within one folder; the folders themselves follow the index.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files)
        AddRow(f);
}

int DataListStore::ReportFile(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return 1;
    AddRow(path);
    return 0;
}

void DataListStore::AddRow(const std::string& path)
{
    DataListEntry entry;
    entry.path = path;
    const size_t cut = path.find_last_of("/\\");
    entry.name = cut == std::string::npos ? path : path.substr(cut + 1);
    entry.modified = Modified(path);
    // A file with an unreadable header still gets its row, with zeros in the header fields.
    entry.header = ReadFlickerFileHeader(path);
    m_entries.push_back(std::move(entry));
}

AddResult DataListStore::AddFile(const std::string& path)
{
    TiXmlDocument document;
    if (!Load(document, m_indexPath) || !document.RootElement())
        return AddResult::IndexUnreadable;
    TiXmlElement* root = document.RootElement();
    const std::string ansi = ToAnsi(path);
    const std::string folder = Lower(FolderOf(ansi));
    for (TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* file = e->Attribute("file");
        if (file && ansi == file)
            return AddResult::AlreadyListed;
        const char* listed = e->Attribute("path");
        // Case and a missing end separator don't matter: a listed "D:/Data" matches
        // "D:/data/a.f33", both becoming "d:/data/". A file in "D:/data/sub/" does not match, just
        // as ScanFolder does not descend into subfolders.
        if (listed && !folder.empty() && Lower(WithSeparator(listed)) == folder)
            return AddResult::InListedFolder;
    }
    auto* entry = new TiXmlElement("File");
    entry->SetAttribute("file", ansi.c_str());
    root->LinkEndChild(entry);
    ReportFile(path);
    document.SaveFile();
    return AddResult::Added;
}

std::vector<std::string> DataListStore::RowTexts(const DataListEntry& entry)
{
    const FlickerSettings& s = entry.header.settings;
    char period[64], count[32], date[64] = "";
    std::snprintf(period, sizeof period, "%d分%d秒", s.periodMinutes, s.periodSeconds);
    std::snprintf(count, sizeof count, "%d", s.periodCount);
    std::tm local{};
    // When the time cannot be converted, the date cell keeps its initial empty text.
    if (localtime_r(&entry.modified, &local))
        std::strftime(date, sizeof date, "%Y - %m - %d %X", &local);
    return {entry.name, s.testMode == TEST_MODE_FLICKER ? "常规模式" : "手动模式",
            "",         period,
            count,      FromAnsi(entry.header.resultText.c_str()),
            date};
}

bool DataListStore::IsResultFile(const std::string& path)
{
    std::error_code ec;
    // The extension is compared without case, so "A.F33" counts. A file named just ".f33" has no
    // extension by the library's rules and is refused.
    return Lower(fs::path(path).extension().string()) == ".f33" && fs::is_regular_file(path, ec);
}

} // namespace glimmer33
