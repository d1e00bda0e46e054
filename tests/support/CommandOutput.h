// What a shell command prints on its standard output, for tests that read a file back with a program of
// their own (python-docx, xmllint, ...).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace support {

// The command's whole standard output; empty when it could not start.
inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    char buffer[4096];
    size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    return out;
}

} // namespace support
