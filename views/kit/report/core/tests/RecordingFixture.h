#pragma once

// Recordings for the tests, written by the fixture script through protoc and python3-protobuf (never
// through our own serializer), in a temporary folder of the test's own.

#include "base/records/QwInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabulon-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Writes <folder>/<prefix>1.qwd .. <prefix>N.qwd with the script's options; the paths in file order.
inline std::vector<std::string> MakeRecording(const TempFolder& folder, const std::string& prefix, int files,
                                              const std::string& options = {})
{
    const std::string command = std::string("/usr/bin/python3 ") + TABULON_RECORDING_SCRIPT + " " +
                                folder.path(prefix) + " --files " + std::to_string(files) + " " + options +
                                " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> paths;
    for (int f = 1; f <= files; ++f)
        paths.push_back(folder.path(prefix + std::to_string(f) + ".qwd"));
    return paths;
}

// The information of the analyser the recordings are opened for (its element and Σ-group counts are the
// recording's).
inline QwInfo AnalyserInfo(uint32_t elements = 4, const char* model = "QW760", uint32_t groups = 0)
{
    QwInfo info = *QwInfo::Create(elements, groups);
    info.setText(qwinfo::device_name, model);
    for (uint32_t e = 0; e < elements; ++e)
        info.set(qwinfo::card_exist, e, int8_t{1});
    return info;
}
