#pragma once

#include <istream>
#include <string>

namespace remote {

// A password typed on the command line shows in the process list of every user of the machine. The
// argument "-" in its place makes the viewer read it from the first line of its standard input instead.
inline constexpr const char* kPasswordFromInput = "-";

// The password the command-line argument stands for: the argument itself, or for "-" the first line of in
// without its line end. False when "-" finds no line to read.
bool PasswordFromArgument(const std::string& argument, std::istream& in, std::string& password);

} // namespace remote
