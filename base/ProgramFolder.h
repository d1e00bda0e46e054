#pragma once

#include <string>

namespace Utility {

// The folder of the running program (UTF-8, '/' separators, no trailing '/'). Libraries, plug-in folders,
// Language/ and skin/ are found here. Empty only when /proc/self/exe cannot be read.
ORVIX_EXPORT std::string GetProgramFolder();

// The folder that holds the writable data folders (Config/, app_data/, TempLog/): the program folder, or
// the folder named by the environment variable ORVIX_DATA_DIR when it is set. The variable is read once, at
// the first call, so that tests running in parallel can each point the data at a temporary folder.
ORVIX_EXPORT std::string GetDataRoot();

// <data root>/Config, <data root>/app_data and <data root>/TempLog, without trailing '/'.
ORVIX_EXPORT std::string GetConfigFolder();
ORVIX_EXPORT std::string GetAppDataFolder();

// Joins two path pieces with exactly one '/' between them; '\' in either piece becomes '/'.
// An empty piece gives the other one unchanged (apart from the separators).
ORVIX_EXPORT std::string JoinPath(const std::string& first, const std::string& second);

// Turns every '\' into '/' (paths read from configuration files may hold either).
ORVIX_EXPORT std::string NormaliseSeparators(std::string path);

} // namespace Utility

// The "TempLog" folder of the log files, created when missing; ends with '/'. Returns false (and leaves
// out empty) when the folder can neither be found nor created.
ORVIX_EXPORT bool GetTempLogFolder(std::string& out);

// True only when the path exists and is a folder.
ORVIX_EXPORT bool IsFolderExist(const std::string& path);
