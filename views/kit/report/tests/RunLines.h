#pragma once

// The lines a shell command writes on its standard output, for the tests that read what a view saved back
// through a program written apart (the python readers of workbooks, documents and settings files). The
// command must end with status 0; a line of any length is one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tabulon_tests {

inline std::vector<std::string> RunLines(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    std::string text;
    bool open = false;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, pipe)) {
        text += chunk;
        open = true;
        if (text.back() == '\n') {
            text.pop_back();
            lines.push_back(text);
            text.clear();
            open = false;
        }
    }
    if (open)
        lines.push_back(text);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return lines;
}

} // namespace tabulon_tests
