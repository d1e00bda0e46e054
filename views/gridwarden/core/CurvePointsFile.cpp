/*
 * Reads the curve's points from an INI file: the count first, limited by the file's size, then
 * each coordinate under its generated key.
 */
#include "views/gridwarden/core/CurvePointsFile.h"

#include "compat/ini/PrivateProfile.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

double ReadNumber(const char* key, const std::string& iniPath)
{
    // Holds 19 characters and the terminator: a longer value is cut, and one that is no number
    // reads as 0.
    char buffer[20] = {};
    GetPrivateProfileString(kCurvePointsSection, key, "0", buffer, sizeof buffer, iniPath.c_str());
    return std::atof(buffer);
}

} // namespace

std::vector<CurvePoint> ReadCurvePoints(const std::string& iniPath)
{
    const int count =
        static_cast<int>(GetPrivateProfileInt(kCurvePointsSection, "Count", 0, iniPath.c_str()));
    if (count <= 0)
        return {};
    // The shortest point the file can hold is "point0_x=\npoint0_y=\n": 20 bytes.
    struct stat st {};
    // A failed stat allows no points; a 100-byte file allows 5, so a Count of 1000 yields 5.
    const long long fits = ::stat(iniPath.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) / 20 : 0;
    const int points = static_cast<int>(count < fits ? count : fits);
    std::vector<CurvePoint> out;
    out.reserve(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "point%d_x", i);
        const double x = ReadNumber(key, iniPath);
        std::snprintf(key, sizeof key, "point%d_y", i);
        out.push_back({x, ReadNumber(key, iniPath)});
    }
    return out;
}
