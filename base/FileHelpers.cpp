/*
 * Turns wide-character paths, with either slash, into normalised UTF-8 names and runs file system
 * work on them: existence tests, creation, deletion, folder sums, path splitting, plus HTML
 * resource decoding and a process test. Many of the public helpers first trim the path through
 * normalised() and then let kindOf() choose file or folder from the last character alone, so a
 * trailing slash decides which branch runs. Deletion and summing both walk folders through
 * listFolder(), which expects a folder name ending in '/'. No state is kept between calls, and the
 * int helpers return 1 for success and 0 for failure, except FormatFilePathHelper, which returns
 * the path kind.
 */
#include "base/FileHelpers.h"
#include "base/HtmlResourceText.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/bytes/Codec.h"
#include "compat/resource/Resource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// The text goes over as a zero-terminated pointer, so anything after an embedded null character is
// dropped.
std::string toFs(const std::wstring& path)
{
    return wcpWideChar2MultiByte(path.c_str(), kCodePageUtf8);
}
std::wstring fromFs(const std::string& path)
{
    return UTF8ToUnicode(path.c_str());
}

// Null becomes empty text, which kindOf() reports as kPathEmpty; callers therefore need no null
// test of their own.
std::wstring normalised(const wchar_t* path)
{
    std::wstring text = path ? path : L"";
    FormatFilePathHelper(text);
    return text;
}

// Judges the text and never looks at the disk: an existing folder written without its final '/'
// counts as a file. Expects '/' separators, so backslashes must have been replaced before.
int kindOf(const std::wstring& path)
{
    if (path.empty())
        return kPathEmpty;
    return path.back() == L'/' ? kPathFolder : kPathFile;
}

enum class EntryKind { File, Folder, Other };

struct DirEntry {
    std::string name;
    // Stays Other when lstat fails; the walks treat everything that is not Folder as a file.
    EntryKind kind;
    uint64_t size;
};

// The entries of a folder (UTF-8 path ending in '/'), "." and ".." included, sorted by name so that every
// listing comes out in one order. Symbolic links are reported as files: deleting them removes the link,
// and the tree walks never follow them. false when the folder cannot be read.
bool listFolder(const std::string& folder, std::vector<DirEntry>& entries)
{
    // The unique_ptr closes the directory on every way out.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return false;
    while (dirent* e = ::readdir(dir.get())) {
        DirEntry entry{e->d_name, EntryKind::Other, 0};
        struct stat st {};
        if (::lstat((folder + entry.name).c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                entry.kind = EntryKind::Folder;
            } else {
                entry.kind = EntryKind::File;
                // Non-regular entries such as links, sockets and devices count as zero bytes.
                entry.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
            }
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

bool isDotName(const std::string& name)
{
    return name == "." || name == "..";
}

// Deletes the files of folder (and, when recursive, of its sub-folders); removeFolders also removes every
// folder it emptied, folder itself included.
bool clearTree(const std::string& folder, bool recursive, bool removeFolders)
{
    std::vector<DirEntry> entries;
    if (!listFolder(folder, entries))
        return false;
    for (const DirEntry& e : entries) {
        // The listing includes "." and "..", and without this test a recursive delete would walk
        // back into the same folder and up into its parent.
        if (isDotName(e.name))
            continue;
        std::string path = folder + e.name;
        // Without recursive, sub-folders are passed over and do not count as a failure. The first
        // entry that cannot be deleted ends the walk, and what was deleted before it stays
        // deleted.
        if (e.kind == EntryKind::Folder) {
            if (recursive && !clearTree(path + '/', true, removeFolders))
                return false;
        } else if (::unlink(path.c_str()) != 0) {
            return false;
        }
    }
    // rmdir accepts an empty folder only, so it has to come after the loop; in a recursive run
    // each sub-folder has already removed itself by then.
    return !removeFolders || ::rmdir(folder.c_str()) == 0;
}

bool removeTree(const std::string& folder)
{
    return clearTree(folder, true, true);
}

bool cleanTree(const std::string& folder, bool recursive)
{
    return clearTree(folder, recursive, false);
}

// Wildcards as the platform's file search knows them: '*' any run, '?' any one character; "*.*" is every
// name. Letter case counts, as it does for file names here.
bool matches(const char* pattern, const char* name)
{
    if (std::string_view(pattern) == "*.*")
        return true;
    // star is the last '*' met and resume the place in name where its run currently ends. On a
    // mismatch the run takes in one more character and matching restarts just after the star. With
    // "a*bc" and "abbc", the star first takes nothing, 'c' fails against the second 'b', the star
    // then takes one 'b' and "bc" matches. Remembering the latest star is enough, because an
    // earlier one never needs to grow again.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up; trailing stars may still match nothing, while any other character left
    // in the pattern means no match.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

bool sumFiles(const std::string& folder, const std::string& pattern, bool recursive, int& count,
              uint64_t& size, std::vector<std::wstring>& paths)
{
    // The outputs are reset on entry, which is why the recursive call below gets its own variables
    // and adds them afterwards. On failure they may hold a partial sum.
    count = 0;
    size = 0;
    paths.clear();
    std::vector<DirEntry> entries;
    if (!listFolder(folder, entries))
        return false;
    bool any = false;
    for (const DirEntry& e : entries) {
        if (!matches(pattern.c_str(), e.name.c_str()))
            continue;
        // Set before the dot test below, so "." and ".." count as matches: an empty folder listed
        // with "*.*" gives true with a count of 0.
        any = true;
        if (e.kind != EntryKind::Folder) {
            ++count;
            size += e.size;
            // Sub-folder paths are added too but not counted, so paths can be longer than count.
            paths.push_back(fromFs(folder + e.name));
        } else if (e.name[0] != '.') {
            std::string sub = folder + e.name + '/';
            paths.push_back(fromFs(sub));
            if (recursive) {
                int subCount = 0;
                uint64_t subSize = 0;
                std::vector<std::wstring> subPaths;
                if (!sumFiles(sub, pattern, true, subCount, subSize, subPaths))
                    return false;
                count += subCount;
                size += subSize;
                paths.insert(paths.end(), subPaths.begin(), subPaths.end());
            }
        }
    }
    return any;
}

} // namespace

std::wstring GetCurrentModulePath()
{
    return fromFs(Utility::GetProgramFolder());
}

int GetAppFolderHelper(std::wstring& folder)
{
    std::string program = Utility::GetProgramFolder();
    if (program.empty() || program.find('/') == std::string::npos)
        return 0;
    folder = fromFs(program);
    if (folder.back() != L'/')
        folder += L'/';
    return 1;
}

// Trims spaces but no other white space, and rewrites the caller's string in place.
int FormatFilePathHelper(std::wstring& path)
{
    size_t first = path.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        path.clear();
        return kPathEmpty;
    }
    path = path.substr(first, path.find_last_not_of(L' ') - first + 1);
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return kindOf(path);
}

// Works on the text alone: links are not resolved and the path need not exist. From "/home",
// "a/./b/../c" becomes "/home/a/c". On failure *fullPath is left untouched.
int GetFileFullPathHelper(const wchar_t* path, std::wstring* fullPath)
{
    std::wstring text = normalised(path);
    if (text.empty())
        return 0;
    // Remembered here because splitting at '/' loses the trailing slash, which is put back at the
    // end.
    bool folder = kindOf(text) == kPathFolder;
    if (text[0] != L'/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return 0;
        text = fromFs(cwd) + L'/' + text;
    }
    std::vector<std::wstring> parts;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(L'/', pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring part = text.substr(pos, end - pos);
        // A ".." at the root has nothing to remove and is ignored, so the result never climbs
        // above "/".
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::wstring result;
    for (const auto& part : parts)
        result += L'/' + part;
    if (result.empty() || folder)
        result += L'/';
    // PATH_MAX counts bytes including the terminating zero, so the UTF-8 length is measured, not
    // the wide one.
    if (toFs(result).size() >= PATH_MAX)
        return 0;
    if (fullPath)
        *fullPath = result;
    return 1;
}

// "/a/b.tar.gz" gives folder "/a/", name "b.tar.gz" and extension "gz". The name keeps its
// extension, and each output may be null.
int SplitFilePathHelper(const wchar_t* path, std::wstring* folder, std::wstring* fileName,
                        std::wstring* extension)
{
    std::wstring text = normalised(path);
    if (kindOf(text) != kPathFile)
        return 0;
    size_t slash = text.rfind(L'/');
    std::wstring dir = slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
    std::wstring name = slash == std::wstring::npos ? text : text.substr(slash + 1);
    size_t dot = name.rfind(L'.');
    std::wstring ext = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
    if (folder)
        *folder = dir;
    if (fileName)
        *fileName = name;
    // With no dot, or nothing after it, the search finds nothing and min() clamps the start to the
    // length, giving an empty extension instead of an out-of-range substr.
    if (extension)
        *extension = ext.substr(std::min(ext.find_first_not_of(L'.'), ext.size()));
    return 1;
}

// Does not trim spaces, unlike the helpers built on normalised(). stat follows links, so a
// dangling link reads as missing.
int IsFileExistHelper(const wchar_t* path)
{
    if (!path || !*path)
        return 0;
    struct stat st {};
    std::wstring text(path);
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return ::stat(toFs(text).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? 1 : 0;
}

bool isDirectory(const wchar_t* path)
{
    if (!path || !*path)
        return false;
    std::wstring text(path);
    std::replace(text.begin(), text.end(), L'\\', L'/');
    struct stat st {};
    return ::stat(toFs(text).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CreateNullFileHelper(const wchar_t* path)
{
    std::wstring text = normalised(path);
    int kind = kindOf(text);
    if (kind == kPathEmpty)
        return 0;
    std::string fs = toFs(text);
    if (kind == kPathFile) {
        // Mode "w" empties a file that already exists.
        std::FILE* f = std::fopen(fs.c_str(), "w");
        if (!f)
            return 0;
        std::fclose(f);
        return 1;
    }
    fs.pop_back();
    if (!fs.empty() && ::mkdir(fs.c_str(), 0777) != 0) {
        // Runs when the single mkdir failed, perhaps for want of a parent. For "/a/b" it tries
        // "/a", then "/a/b"; starting at 1 skips the leading slash.
        for (size_t i = 1; i <= fs.size(); ++i) {
            if (i < fs.size() && fs[i] != '/')
                continue;
            std::string part = fs.substr(0, i);
            // A missing part of the path (or a part that is a file) ends the walk; "already exists" and
            // the like are passed over.
            if (::mkdir(part.c_str(), 0777) != 0 && (errno == ENOENT || errno == ENOTDIR))
                return 0;
        }
    }
    // Success only when the folder is really there (a refused creation must not read as success).
    struct stat st {};
    return ::stat(fs.empty() ? "/" : fs.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int RemoveFileHelper(const wchar_t* path)
{
    std::wstring text = normalised(path);
    int kind = kindOf(text);
    if (kind == kPathEmpty)
        return 0;
    // unlink does not follow a link: the link goes and its target stays.
    if (kind == kPathFile)
        return ::unlink(toFs(text).c_str()) == 0 ? 1 : 0;
    return removeTree(toFs(text)) ? 1 : 0;
}

int CleanFolderHelper(const wchar_t* folder, int recursive)
{
    std::wstring text = normalised(folder);
    if (kindOf(text) != kPathFolder)
        return 0;
    return cleanTree(toFs(text), recursive != 0) ? 1 : 0;
}

int SumDirFilesHelper(const wchar_t* folder, const wchar_t* pattern, int recursive, int& count,
                      uint64_t& size, std::vector<std::wstring>& paths)
{
    std::wstring text = normalised(folder);
    if (kindOf(text) != kPathFolder)
        return 0;
    return sumFiles(toFs(text), toFs(pattern ? pattern : L""), recursive != 0, count, size, paths) ? 1 : 0;
}

int GetHtmlResource(void* moduleInstance, unsigned resourceId, std::wstring& text)
{
    compat::ResourceData res;
    if (!compat::FindModuleResource(moduleInstance, compat::kResourceHtml, resourceId, res))
        return 0;
    return HtmlResourceText(res.data, res.size, text);
}

int HtmlResourceText(const unsigned char* data, size_t size, std::wstring& text)
{
    const unsigned char* p = data;
    size_t n = size;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        std::wstring out;
        // An odd last byte is dropped.
        size_t units = (n - 2) / 2;
        for (size_t i = 0; i < units; ++i) {
            uint32_t c = bytes::Codec<uint16_t>::read(p + 2 + 2 * i);
            // The bound on i + 1 keeps the second read inside the data. The units D83D DE00 give
            // 0x10000 + 0xF400 + 0x200 = 0x1F600, one wide character; a surrogate without its
            // partner is passed on unchanged.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
                uint32_t low = bytes::Codec<uint16_t>::read(p + 4 + 2 * i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
            out.push_back(static_cast<wchar_t>(c));
        }
        text = out;
        return 1;
    }
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        p += 3;
        n -= 3;
    }
    std::string utf8(reinterpret_cast<const char*>(p), n);
    text = UTF8ToUnicode(utf8.c_str()); // stops at the first zero byte
    return 1;
}

bool IsProcessExist(uint32_t processId)
{
    if (processId == 0)
        return false;
    // /proc/<id> answers for the id of every thread too, not only for the processes it lists; an id names
    // a process only when it is its own thread group.
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    // A thread 1205 of process 1200 shows Tgid 1200, so 1205 gives false. When the id does not
    // exist the file fails to open, the first getline fails and the answer is false.
    while (std::getline(status, line))
        if (line.compare(0, 5, "Tgid:") == 0)
            return std::strtoul(line.c_str() + 5, nullptr, 10) == processId;
    return false;
}
