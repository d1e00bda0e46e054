/*
 * Turns what an instrument's listing says into what the browser shows and stores: filter
 * decisions, column texts, local file names and joined paths. The functions keep no state between
 * calls, so the UI thread and the download workers can both use them; a few ask the disk through
 * stat. A filter text goes through ParseFilter once, and PassesFilter then judges names by the
 * result. A listed name has to go through SafeLocalName before it becomes part of a local path.
 */
#include "tools/Pickerdeck/BrowserText.h"

#include "base/TextConvert.h"

#include <sys/stat.h>

#include <cstdio>
#include <cwchar>
#include <ctime>

namespace pickerdeck {

Filter ParseFilter(const std::wstring& text)
{
    Filter filter;
    if (text == L"Folder")
        filter.showAll = true;
    // A text without '|' is kept as one pattern if it holds a '.', so "Folder" leaves the list
    // empty. "*.qwd|*.csv" is cut at index 5 into "*.qwd" and then, from start 6, into "*.csv".
    if (text.find(L'|') == std::wstring::npos) {
        if (text.find(L'.') != std::wstring::npos)
            filter.patterns.push_back(text);
    } else {
        std::size_t start = 0;
        for (;;) {
            const std::size_t bar = text.find(L'|', start + (start == 0 ? 1 : 0));
            std::wstring piece =
                text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start);
            if (!piece.empty())
                filter.patterns.push_back(piece);
            if (bar == std::wstring::npos)
                break;
            start = bar + 1;
        }
    }
    for (const std::wstring& pattern : filter.patterns)
        if (pattern == L"*.*")
            filter.showAll = true;
    return filter;
}

std::wstring StripCr(const std::wstring& name)
{
    if (!name.empty() && name.back() == L'\r')
        return name.substr(0, name.size() - 1);
    return name;
}

std::wstring ExtensionOf(const std::wstring& name)
{
    const std::wstring plain = StripCr(name);
    const std::size_t dot = plain.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : plain.substr(dot + 1);
}

// The name alone is judged here, not the entry's type: ListFolder lets folders through before it
// asks.
bool PassesFilter(const Filter& filter, const std::wstring& name)
{
    if (filter.showAll)
        return true;
    const std::wstring plain = StripCr(name);
    const std::size_t dot = plain.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    // The name is cut at its last '.', a pattern at its first, and both keep the dot: "run.1.qwd"
    // gives ".qwd", which is also what "*.qwd" gives.
    const std::wstring extension = plain.substr(dot);
    for (const std::wstring& pattern : filter.patterns) {
        const std::size_t at = pattern.find(L'.');
        if (at != std::wstring::npos && pattern.substr(at) == extension)
            return true;
    }
    return false;
}

std::wstring SizeText(const std::wstring& size)
{
    if (size.empty() || size.size() > 20)
        return size;
    int64_t v = 0;
    for (wchar_t c : size) {
        if (c < L'0' || c > L'9')
            return size;
        // With v at most (INT64_MAX - 9) / 10, v * 10 + 9 still fits; a larger number is shown as
        // its plain digits.
        if (v > (INT64_MAX - 9) / 10)
            return size;
        v = v * 10 + (c - L'0');
    }
    wchar_t text[64];
    if (v <= 1024)
        return size + L" byte";
    // A limit belongs to the smaller unit: 1048576 gives "1024.00 kb", one byte more gives "1.00
    // M".
    if (v <= (int64_t(1) << 20))
        std::swprintf(text, 64, L"%.2lf kb", static_cast<double>(v) / 1024.0);
    else if (v > (int64_t(1) << 30))
        std::swprintf(text, 64, L"%.2lf G", static_cast<double>(v) / static_cast<double>(int64_t(1) << 30));
    else
        std::swprintf(text, 64, L"%.2lf M", static_cast<double>(v) / static_cast<double>(int64_t(1) << 20));
    return text;
}

std::wstring TimeText(const std::wstring& stamp)
{
    if (stamp.size() != 14)
        return stamp;
    int field[6] = {};
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < widths[i]; ++k, ++at) {
            const wchar_t c = stamp[at];
            if (c < L'0' || c > L'9')
                return stamp;
            field[i] = field[i] * 10 + (c - L'0');
        }
    }
    if (field[0] < 1900 || field[1] < 1 || field[1] > 12 || field[2] < 1 || field[2] > 31 || field[3] > 23 ||
        field[4] > 59 || field[5] > 59)
        return stamp;
    std::tm utc{};
    // tm counts years from 1900 and months from 0. timegm reads the fields as UTC whatever zone
    // the PC is in; localtime_r then applies that zone.
    utc.tm_year = field[0] - 1900;
    utc.tm_mon = field[1] - 1;
    utc.tm_mday = field[2];
    utc.tm_hour = field[3];
    utc.tm_min = field[4];
    utc.tm_sec = field[5];
    const std::time_t instant = ::timegm(&utc);
    std::tm local{};
    if (!::localtime_r(&instant, &local))
        return stamp;
    wchar_t text[32];
    if (std::wcsftime(text, 32, L"%Y-%m-%d %H:%M:%S", &local) == 0)
        return stamp;
    return text;
}

std::wstring SafeLocalName(const std::wstring& listed)
{
    std::wstring name = StripCr(listed);
    // Both kinds of separator count, so "a/b\c.qwd" becomes "c.qwd". A name that ends in a
    // separator becomes empty and is refused below.
    const std::size_t cut = name.find_last_of(L"/\\");
    if (cut != std::wstring::npos)
        name = name.substr(cut + 1);
    if (name.empty() || name == L"." || name == L"..")
        return {};
    for (wchar_t c : name)
        if (c < 0x20 || c == 0x7F)
            return {};
    return name;
}

namespace {

bool Exists(const std::wstring& path)
{
    struct stat st {};
    return ::stat(Utility::wstringToString(path, Utility::lenientConversion).c_str(), &st) == 0;
}

std::wstring WithSlash(const std::wstring& folder)
{
    if (folder.empty() || folder.back() == L'/' || folder.back() == L'\\')
        return folder;
    return folder + L'/';
}

} // namespace

std::wstring FreeCopyPath(const std::wstring& folder, const std::wstring& name,
                          const std::function<bool(const std::wstring&)>& taken)
{
    // For "a.qwd" this tries "复件 a.qwd", then "复件 复件 a.qwd" and so on. The path is not created
    // here, so a caller with several threads must reserve it itself, as ClaimLocalPath does.
    std::wstring copy = L"复件 " + name;
    while (Exists(WithSlash(folder) + copy) || (taken && taken(WithSlash(folder) + copy)))
        copy = L"复件 " + copy;
    return WithSlash(folder) + copy;
}

int LocalFileState(const std::wstring& path)
{
    struct stat st {};
    const std::string file = Utility::wstringToString(path, Utility::lenientConversion);
    // A folder counts as no file, and so does a path that cannot be read.
    if (::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    return ::stat((file + ".dhm").c_str(), &st) == 0 ? 2 : 1;
}

std::wstring JoinRemote(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty() || folder == L"\\")
        return L"\\" + name;
    return folder + L"\\" + name;
}

std::wstring ParentRemote(const std::wstring& folder)
{
    // "\a\b" gives "\a"; "\a", whose only separator is at index 0, gives the root, and so does the
    // root itself.
    const std::size_t cut = folder.rfind(L'\\');
    if (cut == std::wstring::npos || cut == 0)
        return L"\\";
    return folder.substr(0, cut);
}

} // namespace pickerdeck
