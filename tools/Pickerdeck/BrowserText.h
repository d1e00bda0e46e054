#pragma once

// The browser's rules on listing entries and local names, without windows: the file filter, the texts of
// the file list's columns and the local paths made from names the instrument sends.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pickerdeck {

// The file filter: "Folder" or a pattern "*.*" shows every entry; otherwise folders and the files whose
// extension equals one pattern's. Several patterns are joined with '|'.
struct Filter {
    std::vector<std::wstring> patterns;
    bool showAll = false;
};
Filter ParseFilter(const std::wstring& text);
// True when a file of that name passes the filter (folders always do). The comparison is exact: ".QWD"
// does not pass "*.qwd".
bool PassesFilter(const Filter& filter, const std::wstring& name);

// The name as listed without the carriage return a listing may leave at its end.
std::wstring StripCr(const std::wstring& name);
// The text after the name's last '.', empty without one.
std::wstring ExtensionOf(const std::wstring& name);

// The size column: the decimal size text read in 64 bits, as "<n> byte" up to 1024, then kb, M and G with
// two decimals. A text that is not a number is shown as it stands.
std::wstring SizeText(const std::wstring& size);

// The time column of a file: the listing's 14 digits (year to second) are a time in UTC, shown in the PC's
// local time as "YYYY-MM-DD hh:mm:ss". A text that is not such a time is shown as it stands.
std::wstring TimeText(const std::wstring& stamp);

// The file name under which a listed name is stored on the PC: its last path component. Empty when nothing
// safe is left ("", "." or ".." or a name that still holds a control character): such an entry is never
// stored.
std::wstring SafeLocalName(const std::wstring& listed);

// The path of a copy beside files already there: folder + "复件 " + name, with "复件 " put in front once
// more while a file or folder of that name exists, or `taken` says the path is spoken for. Nothing is
// deleted.
std::wstring FreeCopyPath(const std::wstring& folder, const std::wstring& name,
                          const std::function<bool(const std::wstring&)>& taken = {});

// 0 no file, 1 a complete file, 2 a file whose ".dhm" resume file lies beside it (a partial download).
int LocalFileState(const std::wstring& path);

// Remote paths: the instrument's root is "\" and names are joined with '\'.
std::wstring JoinRemote(const std::wstring& folder, const std::wstring& name);
std::wstring ParentRemote(const std::wstring& folder);

} // namespace pickerdeck
