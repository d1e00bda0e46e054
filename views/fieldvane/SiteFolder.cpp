/*
 * Scans a folder once for record files: two name filters pick them, a map keyed by the first eight
 * characters groups them and keeps the dates ascending, and a last loop sorts each group by name.
 */
#include "views/fieldvane/SiteFolder.h"

#include "base/ProgramFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

namespace fieldvane {

namespace {

bool IsRecordFile(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "qwd" || ext == "csv";
}

bool BeginsWithDate(const std::string& name)
{
    // The size test comes first, so the eight-character range stays inside the name. Only digits
    // are checked, not the calendar: 99999999.csv passes.
    return name.size() > 8 &&
           std::all_of(name.begin(), name.begin() + 8, [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

std::string SiteFolder()
{
    return Utility::JoinPath(Utility::GetAppDataFolder(), "InverterTest");
}

std::vector<SiteDate> ScanSiteFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::vector<SiteFile>> byDate;
    std::error_code error;
    // The error-code overloads report a missing folder or a failed step without throwing; either
    // ends the loop, and the dates gathered so far are returned.
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        const std::string name = it->path().filename().string();
        if (!IsRecordFile(name) || !BeginsWithDate(name))
            continue;
        byDate[name.substr(0, 8)].push_back({name, it->path().string()});
    }
    std::vector<SiteDate> dates;
    for (auto& [date, files] : byDate) {
        std::sort(files.begin(), files.end(),
                  [](const SiteFile& a, const SiteFile& b) { return a.name < b.name; });
        dates.push_back({date, std::move(files)});
    }
    return dates;
}

} // namespace fieldvane
