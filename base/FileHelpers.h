#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Program folder, path, folder-tree, resource and process helpers. Paths are wide text (converted to UTF-8
// on the way to the file system) with '/' as the separator; '\' is accepted and turned into '/'. A folder
// path ends in '/'. Results: 1 success, 0 failure (bool where stated). None of them shows a message or
// throws.

// Path kinds returned by FormatFilePathHelper.
constexpr int kPathEmpty = 0;
constexpr int kPathFile = 1;   // does not end in '/'
constexpr int kPathFolder = 2; // ends in '/'

// The folder of the running program without a trailing '/' (callers append "/Config/App.ini" and the
// like). The same string on every call.
ORVIX_EXPORT std::wstring GetCurrentModulePath();

// The folder of the running program with its trailing '/'; 0 when it cannot be read.
ORVIX_EXPORT int GetAppFolderHelper(std::wstring& folder);

// Removes spaces (only ' ') at both ends and turns every '\' into '/'; returns the path kind.
ORVIX_EXPORT int FormatFilePathHelper(std::wstring& path);

// Normalises the path and makes it absolute (relative to the working folder, "." and ".." resolved
// without touching the disk, a folder path keeps its '/'). 0 for an empty path or one longer than the
// system's path limit; the result goes to fullPath when it is given.
ORVIX_EXPORT int GetFileFullPathHelper(const wchar_t* path, std::wstring* fullPath = nullptr);

// Splits a file path (kind 1 after normalising, else 0) into its folder (ending in '/', empty when the path
// has none), its file name with extension, and the extension without its leading dots. Each output is
// optional.
ORVIX_EXPORT int SplitFilePathHelper(const wchar_t* path, std::wstring* folder = nullptr,
                                     std::wstring* fileName = nullptr, std::wstring* extension = nullptr);

// 1 when the path names an existing file that is not a folder.
ORVIX_EXPORT int IsFileExistHelper(const wchar_t* path);
// True when the path names an existing folder.
ORVIX_EXPORT bool isDirectory(const wchar_t* path);

// A file path: creates or truncates the file (its folder must exist). A folder path: creates the folder
// and every missing parent; an existing folder is success. 1 when the file or folder is there afterwards.
ORVIX_EXPORT int CreateNullFileHelper(const wchar_t* path);

// A file path: deletes the file. A folder path: deletes the whole tree, the folder included (symbolic links
// inside are removed, never followed). The first failure ends with 0; what was deleted stays deleted.
ORVIX_EXPORT int RemoveFileHelper(const wchar_t* path);

// Deletes the files directly in folder; when recursive is non-zero also the files of every subfolder,
// keeping the subfolders themselves. 0 for a non-folder path, a folder that cannot be read, or the first
// failure.
ORVIX_EXPORT int CleanFolderHelper(const wchar_t* folder, int recursive);

// Counts and sums the files of folder whose names match pattern ('*' and '?' wildcards; "*.*" matches
// every name), in name order: files add to count and size (full 64-bit sizes) and their paths go to paths;
// matching subfolders go to paths with a final '/', followed by their own contents when recursive is
// non-zero. 0 when folder is not a folder path (outputs untouched), when nothing matches (the folder's own
// "." and ".." match "*"), or when a subfolder's call fails.
ORVIX_EXPORT int SumDirFilesHelper(const wchar_t* folder, const wchar_t* pattern, int recursive, int& count,
                                   uint64_t& size, std::vector<std::wstring>& paths);

// The HTML resource (type 23) with the given id of the module instance (a compat/module handle, or
// compat::CurrentModule()), as text: UTF-16LE after an FF FE mark, otherwise UTF-8 (a leading EF BB BF
// skipped) up to the first zero byte. 0, with text unchanged, when there is no such resource.
ORVIX_EXPORT int GetHtmlResource(void* moduleInstance, unsigned resourceId, std::wstring& text);

// True when a process with that id exists.
ORVIX_EXPORT bool IsProcessExist(uint32_t processId);
