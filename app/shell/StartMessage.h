#pragma once

#include <string>

namespace shell {

// The start page's mailslot and the message that tells it the main window exists.
constexpr const char* kStartMailslot = "\\\\.\\mailslot\\Orvix_COMMAND";
constexpr const wchar_t* kStartText = L"Orvix_START";

// Writes the start message: the text in the ANSI code page and one NUL. When no start page holds the
// mailslot nothing is written and nothing is reported; the result says whether it was written.
bool WriteStartMessage();

} // namespace shell
