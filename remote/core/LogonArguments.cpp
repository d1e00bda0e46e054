/*
 * Resolves a password argument, consuming input just for the marker value.
 */
#include "remote/core/LogonArguments.h"

namespace remote {

bool PasswordFromArgument(const std::string& argument, std::istream& in, std::string& password)
{
    if (argument != kPasswordFromInput) {
        password = argument;
        return true;
    }
    std::string line;
    if (!std::getline(in, line))
        return false;
    // getline drops the LF but leaves the CR of a CR LF ending.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    password = line;
    return true;
}

} // namespace remote
