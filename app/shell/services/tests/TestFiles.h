/*
 * Builds paths under the data root and writes or reads whole files in binary mode, so bytes pass
 * unchanged.
 */
#pragma once

#include "base/ProgramFolder.h"

#include <fstream>
#include <string>

// Files of one test, in the test program's own data folder.
inline std::string TestFilePath(const std::string& name)
{
    return Utility::JoinPath(Utility::GetDataRoot(), name);
}

inline std::string WriteTestFile(const std::string& name, const std::string& content)
{
    const std::string path = TestFilePath(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

inline std::string ReadTestFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
