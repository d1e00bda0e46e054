#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// True for an empty value, for "TRUE" or "yes" in any letter case, and for a value whose leading decimal
// number (after blanks and a sign) is not 0; false otherwise ("no", "0", "abc").
bool ParseIniBool(std::string_view text);

// One ini file of the suite, read and written through the private-profile functions (compat/ini): section
// and key names compare without letter case, the file is UTF-8 and a missing file reads as empty. Texts
// are UTF-8. Each call opens the file anew, so a CIni sees what others wrote in between.
class CIni {
public:
    // The buffer of GetString: 63 characters and a terminating NUL.
    static constexpr std::size_t kShortValueSize = 64;

    // The path is copied; '\' in it is taken as '/'.
    explicit CIni(std::string path);

    // Copies the value (empty when missing) into *out, cut to 63 characters and a NUL, and returns the
    // value's length, at most 64. With a null out nothing is copied and the full length is returned.
    int GetString(const char* section, const char* key, std::array<char, kShortValueSize>* out) const;
    // The whole value, never cut; def when the key is missing.
    std::string ReadString(const char* section, const char* key, const char* def) const;
    // The value as a decimal number (leading digits, 32-bit wrap-around); def when missing or empty.
    int GetInt(const char* section, const char* key, int def) const;
    // Writes the value as "%d"; false when the file cannot be written.
    bool WriteInt(const char* section, const char* key, int value) const;
    // The "SplitStore" switch of section "SAVE_CFG" (ParseIniBool; missing counts as on).
    bool GetBool() const;
    // "Version" of section "App"; when missing, the version this suite was built as (ORVIX_VERSION, set
    // once, in the top CMakeLists.txt).
    std::string GetAppVersion() const;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
