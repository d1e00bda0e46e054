#pragma once

// Narrow-to-wide conversion of record texts and the byte-pattern search that the record-file readers use
// to find their markers ("Store No.", "***************", line feeds) in raw file bytes.

#include <string>

// Converts a text in the ANSI code page (GBK) to wide text, up to its first NUL. 1 with out set; 0 when the
// conversion fails (out unchanged).
ORVIX_EXPORT int MultiByteToWideBuffer(const std::string& ansi, std::wstring& out);
// The converted text, or an empty text when the conversion fails.
ORVIX_EXPORT std::wstring MultiByteToWideString(const std::string& ansi);

// Offset of the first occurrence of the pattern in data, or -1 (also for null or empty arguments). Reads
// nothing outside data[0 .. dataLength - 1]; bytes are compared as unsigned values.
ORVIX_EXPORT int FindBytes(unsigned patternLength, const unsigned char* data, unsigned dataLength,
                           const char* pattern);
