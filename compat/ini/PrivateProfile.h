#pragma once

#include <cstdint>
#include <string>

// The private-profile ini functions, with the behaviour the suite's settings code was written against:
// - Section and key names compare without regard to ASCII letter case; blanks around names and values are
//   ignored; a value written between matching quotes ("..." or '...') is read without them; lines that
//   begin with ';' are comments.
// - The file is UTF-8 (a leading UTF-8 byte-order mark is skipped). '\' in the file path is taken as '/'.
//   A missing file reads as an empty one.
// - Narrow functions take and give UTF-8; the wide ones take and give wide text; buffer sizes and results
//   count characters of the buffer's type (bytes or wchar_t).
// - Writes keep every other line of the file as it was and replace the file in one step (a new file
//   renamed over the old), so a reader never sees half a file. Calls are serialised process-wide (the code
//   lives in one shared library, so every module shares one lock).

// Copies the value of key in section into buffer (size characters, NUL included) and returns the
// characters copied without the NUL. A value that does not fit is cut to size - 1 characters (the result is
// then size - 1). A missing key gives def (null = "", trailing blanks removed). A null key gives the names
// of the section's keys, a null section the names of all sections, each ending in NUL and the list in a
// second NUL; a list that does not fit is cut and ends in two NULs, and the result is then size - 2.
// A null buffer or size 0 gives 0.
ORVIX_EXPORT uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                              char* buffer, uint32_t size, const char* file);
ORVIX_EXPORT uint32_t GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                                              wchar_t* buffer, uint32_t size, const wchar_t* file);

// The value as a decimal number: optional blanks and sign, then the leading digits ("12abc" is 12, "abc"
// is 0), with 32-bit wrap-around, returned as unsigned ("-1" gives 0xFFFFFFFF). A missing or empty value
// gives def.
ORVIX_EXPORT unsigned GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
ORVIX_EXPORT unsigned GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int def,
                                           const wchar_t* file);

// Sets key in section to value, creating the section (at the end of the file) and the file as needed; a
// null value removes the key, a null key removes the whole section. False for a null section or file, or
// when the file cannot be written (its folder must exist).
ORVIX_EXPORT bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                                            const char* file);
ORVIX_EXPORT bool WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                            const wchar_t* file);

namespace compat {

// The whole value (never cut), or def when the key is missing. For code of our own that reads settings.
ORVIX_EXPORT std::string GetProfileText(const std::string& section, const std::string& key,
                                        const std::string& def, const std::string& file);

} // namespace compat
