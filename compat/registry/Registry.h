#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The suite's stand-in for the per-user registry: "<XDG config folder>/Orvix/registry.ini" (XDG_CONFIG_HOME,
// else ~/.config). A key path ("Software\Tarvel\OnLineSaveCfgPath") is an ini section, a value name a key in
// it; names compare without regard to ASCII letter case. Values carry their type in the text:
//   plain text          a string (what earlier versions wrote, and still written for ordinary texts)
//   sz:<escaped>        a string that would not survive plain (blanks at an end, quotes, line ends, or a
//                       text that starts like a type), with %XX escapes
//   dword:<8 hex>       a 32-bit number
//   hex:<hex pairs>     binary bytes
//   multi:<a>|<b>|...   a list of strings, each %XX-escaped ('|' and '%' always)
// Every write goes through the ini functions, so it replaces the file in one step.
namespace compat {

enum class RegistryType { None, String, Dword, Binary, MultiString };

class RegistryKey {
public:
    // The key at path; with create it is made when missing (its folder too), without it a key that holds no
    // value does not exist (nullopt).
    static std::optional<RegistryKey> Open(const std::string& path, bool create);
    // The same in the registry file given (DataFolderRegistryFile).
    static std::optional<RegistryKey> Open(const std::string& path, bool create, const std::string& file);

    RegistryType TypeOf(const std::string& name) const;
    // Each Get is false when the value is missing or of another type.
    bool GetString(const std::string& name, std::string& value) const;
    bool GetDword(const std::string& name, uint32_t& value) const;
    bool GetBinary(const std::string& name, std::vector<uint8_t>& value) const;
    bool GetMultiString(const std::string& name, std::vector<std::string>& value) const;
    bool SetString(const std::string& name, const std::string& value);
    bool SetDword(const std::string& name, uint32_t value);
    bool SetBinary(const std::string& name, const std::vector<uint8_t>& value);
    bool SetMultiString(const std::string& name, const std::vector<std::string>& value);
    bool DeleteValue(const std::string& name);
    std::vector<std::string> ValueNames() const;
    const std::string& Path() const { return m_path; }

private:
    RegistryKey(std::string path, std::string file) : m_path(std::move(path)), m_file(std::move(file)) {}
    std::optional<std::string> Raw(const std::string& name) const;
    bool WriteRaw(const std::string& name, const std::string& text);

    std::string m_path;
    std::string m_file;
};

// The file that holds the values.
std::string RegistryFile();

// The registry of the data folder: "<data root>/Config/registry.ini" while ORVIX_DATA_DIR names a data folder
// of its own, else RegistryFile(). Values remembered with the data a run works on (the report cover) live
// there, so a test or a demo run with a private data folder leaves the user's own values alone.
std::string DataFolderRegistryFile();

} // namespace compat
