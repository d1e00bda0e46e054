#pragma once

#include <tinyxml.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace shell::detail {

// Loads path into document with the encoding detected (or the one given); false, with the document
// empty, when the file cannot be read or is not well-formed. Only regular files are opened: tinyxml sizes
// its buffer from the file's length, and a folder (which opens for reading) reports an absurd length.
inline bool LoadXmlFile(TiXmlDocument& document, const std::string& path,
                        TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING)
{
    document.Clear();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    if (!document.LoadFile(path.c_str(), encoding)) {
        document.Clear(); // what tinyxml read up to the error is no document
        return false;
    }
    return true;
}

} // namespace shell::detail
