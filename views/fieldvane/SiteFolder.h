#pragma once

// The site folder of the inverter test terminal's record files: <data folder>/app_data/InverterTest. The
// terminal names each file by the time its test began ("20150723-161559.qwd"), so the files group by the
// date their name begins with and sort by name into time order. No Qt.

#include <string>
#include <vector>

namespace fieldvane {

struct SiteFile {
    std::string name; // the file name, shown in the list
    std::string path; // the full path (UTF-8) handed to the loader
};

struct SiteDate {
    std::string date;            // "20150723"
    std::vector<SiteFile> files; // in time order
};

// <data folder>/app_data/InverterTest.
std::string SiteFolder();

// The record files (.qwd and the instrument's .csv, either case) directly in folder whose name begins with
// an eight-digit date, grouped by that date, dates and files in ascending order. A missing folder gives
// none; other files and sub-folders are left out.
std::vector<SiteDate> ScanSiteFolder(const std::string& folder);

} // namespace fieldvane
