#pragma once

// What a shell command writes on its standard output, for the tests that read a file back through a
// program written apart (python readers, xmllint, the dump tools); empty when the command cannot start.
#include <cstdio>
#include <string>

namespace pm_tests {

inline std::string RunText(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

} // namespace pm_tests
